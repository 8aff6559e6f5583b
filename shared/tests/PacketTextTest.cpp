// The quick reading of packet text against jsoncpp's strict reader: for every
// text, the same tree (types, bytes, bits of reals, member order) or the same
// refusal.
#include "PacketFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using vel::packet::ParsePacketText;
using vel::packet::ParsePacketTextByJsoncpp;
using vel::packet::ReadStandardJson;
using vel::packet::Refusal;
using vel::packet::SameTree;

// The kind decides what a text has to prove. Jsoncpp must read a Standard or an Odd text and must
// refuse a Refused one. The quick reading may decline an Odd text without failing the test, but
// not a Standard one, and it may not take a text that jsoncpp refuses.
enum class Kind {
    Standard, // standard JSON: the quick reading takes it
    Odd,      // jsoncpp reads it; the quick reading may leave it to jsoncpp
    Refused,  // jsoncpp refuses it
};

// The text is a std::string, not a char pointer, because some cases hold raw nul bytes or bad
// UTF-8 and their length has to survive.
struct Case {
    Kind kind;
    std::string text;
};

// Nested(3) gives "[[[]]]", so the depth counts the innermost array too. The cases use it at
// kMaxDepth and one level beyond; an object around Nested(kMaxDepth) is already one level too
// deep.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The s suffix on "[1]\0trailing" keeps the bytes after the nul. Without it the string would end
// at the nul and leave "[1]", which is a standard text and no longer an odd one.
std::vector<Case> Cases()
{
    using namespace std::string_literals;
    // Two literals must keep their odd layout. The one with \x1f is split before the b, since b is
    // a hex digit and would join the escape. The one with //c runs over two lines because the line
    // break ends the comment; on one line the closing brace would be part of it.
    return {
        {Kind::Standard, R"({"a":1})"},
        {Kind::Standard, "[]"},
        {Kind::Standard, "{}"},
        {Kind::Standard, " \t\r\n{ \"a\" : [ 1 , 2 , { \"b\" : null } ] , \"c\" : {} , \"d\" : [ ] } \n"},
        {Kind::Standard, "[true,false,null,[],{}]"},
        // Integers as jsoncpp types them: signed when they fit, then unsigned,
        // then real; -0 is the integer 0.
        {Kind::Standard, "[0,-0,1,-1,2147483647,2147483648,-2147483648,-2147483649,4294967296]"},
        {Kind::Standard, "[9223372036854775807,9223372036854775808,18446744073709551615,18446744073709551616]"},
        {Kind::Standard, "[-9223372036854775808,-9223372036854775809,123456789012345678901234567890]"},
        {Kind::Standard, "[1.5,-0.0,0.0,-0,1e5,1E+5,1e-5,-1.25e-3,0.1,3.141592653589793,1.7976931348623157e308]"},
        {Kind::Standard, "[2.2250738585072014e-308,12345678901234567890.123456789e-3,5e0,0e7,-0e-0]"},
        {Kind::Standard, R"(["a\"b\\c\/d\b\f\n\r\t","",""])"},
        {Kind::Standard, R"(["\u0041\u00e9\u4e2d\uD83D\uDE00\u007f\u0080\u07ff\u0800\uffff"])"},
        // A lone low surrogate is kept; a high one joins whatever \u follows.
        {Kind::Standard, R"(["\uDC00","x\uD800\u0041y","\uDBFF\uDFFF"])"},
        {Kind::Standard, R"(["a\u0000b","\u0000"])"},
        // Bytes inside strings as they are: control characters, bad UTF-8.
        {Kind::Standard, "[\"a\x01\x1f" "b\",\"\xff\xfe\",\"\xe4\xb8\",\"\t\"]"},
        {Kind::Standard, "{\"\xc0\x80\":\"\x80\"}"},
        {Kind::Standard, R"({"货品":"个","CompanyName":"客户28"})"},
        {Kind::Standard, R"({"a\nb":1,"a\u0000b":2,"":3,"\u00e9":4})"},
        {Kind::Standard, R"({"b":1,"a":2,"c":{"z":1,"y":[2,{"x":3,"w":4}]}})"},
        {Kind::Standard, "{\"" + std::string(200, 'k') + "\":1,\"" + std::string(65, 'k') + "\":2}"},
        // Objects of one shape, and of shapes that differ by one name.
        {Kind::Standard, R"([{"a":1,"b":"x"},{"a":2,"b":"y"},{"a":3},{"a":4,"b":"z","c":5},{"b":6,"a":7},{}])"},
        {Kind::Standard, R"({"Data":{"BillData":[{"ID":"1","Count":"2"},{"ID":"3","Count":"4"}],"ID":"5"},"ID":"6"})"},
        {Kind::Standard, R"({"ab":1,"abc":2,"abd":3,"b":4})"},
        {Kind::Standard, Nested(vel::packet::kMaxDepth)},
        {Kind::Standard, "{\"a\":" + Nested(vel::packet::kMaxDepth - 1) + "}"},

        {Kind::Odd, "[01]"},
        {Kind::Odd, "[-]"},
        {Kind::Odd, "[+1]"},
        {Kind::Odd, "[1.]"},
        {Kind::Odd, "[-.5]"},
        {Kind::Odd, "[1e-400]"},
        {Kind::Odd, "[-1e-400]"},
        {Kind::Odd, "[4.9e-324]"},
        {Kind::Odd, R"({"":1,})"},
        {Kind::Odd, "{/*c*/}"},
        {Kind::Odd, "[1/*c*/]"},
        {Kind::Odd, R"({"a":1//c
})"},
        {Kind::Odd, "\xEF\xBB\xBF[1]"},
        {Kind::Odd, "[1]\0trailing"s},

        {Kind::Refused, ""},
        {Kind::Refused, " "},
        {Kind::Refused, "{"},
        {Kind::Refused, "["},
        {Kind::Refused, R"({"a")"},
        {Kind::Refused, R"({"a":)"},
        {Kind::Refused, R"({"a":1,"a":2})"},
        {Kind::Refused, R"({"b":1,"a":2,"b":3})"},
        {Kind::Refused, R"({"a":1} x)"},
        {Kind::Refused, "[1][2]"},
        {Kind::Refused, R"({'a':1})"},
        {Kind::Refused, "['a']"},
        {Kind::Refused, R"({"a":1,})"},
        {Kind::Refused, "[1,]"},
        {Kind::Refused, "[,1]"},
        {Kind::Refused, "[1 2]"},
        {Kind::Refused, R"({"a" 1})"},
        {Kind::Refused, R"({"a":1 "b":2})"},
        {Kind::Refused, "{1:2}"},
        {Kind::Refused, "// c\n{\"a\":1}"},
        {Kind::Refused, "[/*c*/1]"},
        {Kind::Refused, "{\"a\":1}/*c*/"},
        {Kind::Refused, "[1e400]"},
        {Kind::Refused, "[-1e400]"},
        {Kind::Refused, "[NaN]"},
        {Kind::Refused, "[Infinity]"},
        {Kind::Refused, "[-Infinity]"},
        {Kind::Refused, "[.5]"},
        {Kind::Refused, "[1e]"},
        {Kind::Refused, "[1e+]"},
        {Kind::Refused, "[tru]"},
        {Kind::Refused, "[nul]"},
        {Kind::Refused, "[truex]"},
        {Kind::Refused, "5"},
        {Kind::Refused, "\"s\""},
        {Kind::Refused, "null"},
        {Kind::Refused, "true"},
        {Kind::Refused, R"(["\x"])"},
        {Kind::Refused, R"(["\u12"])"},
        {Kind::Refused, R"(["\u12G4"])"},
        {Kind::Refused, R"(["\uD800"])"},
        {Kind::Refused, R"(["\uD800x"])"},
        {Kind::Refused, R"(["\uD800\n12345"])"},
        {Kind::Refused, R"(["abc)"},
        {Kind::Refused, R"(["abc\)"},
        {Kind::Refused, R"(["abc\"])"},
        {Kind::Refused, Nested(vel::packet::kMaxDepth + 1)},
        {Kind::Refused, "{\"a\":" + Nested(vel::packet::kMaxDepth) + "}"},
        {Kind::Refused, Nested(100000)},
    };
}

// Turns jsoncpp's refusal into an empty optional, so that a verdict can be compared as a value. An
// exception of another type still escapes and fails the test.
std::optional<Json::Value> Judged(const std::string& text)
{
    try {
        return ParsePacketTextByJsoncpp(text);
    } catch (const Refusal&) {
        return std::nullopt;
    }
}

// Keeps failure messages short: Nested(100000) alone is 200000 bytes. The cut is by bytes, so it
// may fall inside a UTF-8 character.
std::string Shown(const std::string& text) { return text.substr(0, 60); }

// A tree from the quick reading is jsoncpp's; the packet reader answers as
// jsoncpp does, quick or not.
void ExpectSameAsJsoncpp(const std::string& text, bool mustBeQuick)
{
    // Jsoncpp's verdict is taken first, because both readings below are measured against it.
    const std::optional<Json::Value> judge = Judged(text);
    Json::Value quick;
    // When the quick reading declines, whatever it left in its output is ignored; only a taken
    // text has a tree to compare.
    const bool taken = ReadStandardJson(text, quick);
    if (mustBeQuick) EXPECT_TRUE(taken) << Shown(text);
    if (taken) {
        // This has to be an ASSERT: it leaves the function before the next line dereferences an
        // empty optional.
        ASSERT_TRUE(judge) << "jsoncpp refuses what the quick reading took: " << Shown(text);
        EXPECT_TRUE(SameTree(quick, *judge)) << Shown(text) << "\nquick: " << quick.toStyledString()
                                             << "jsoncpp: " << judge->toStyledString();
    }
    // The packet reader reports a refusal by throwing, so both outcomes are checked: a tree must
    // equal jsoncpp's, and a Refusal is right only where jsoncpp refused too.
    try {
        const Json::Value read = ParsePacketText(text);
        ASSERT_TRUE(judge) << "read what jsoncpp refuses: " << Shown(text);
        EXPECT_TRUE(SameTree(read, *judge)) << Shown(text);
    } catch (const Refusal&) {
        EXPECT_FALSE(judge) << "refused what jsoncpp reads: " << Shown(text);
    }
}

TEST(PacketTextTest, SameTreeOrRefusalAsJsoncpp)
{
    for (const Case& c : Cases()) {
        // Checks the table itself before the readers. A case filed under the wrong kind fails here
        // and is not mistaken for a difference between the readings.
        if (c.kind == Kind::Refused) {
            EXPECT_FALSE(Judged(c.text)) << "jsoncpp reads " << Shown(c.text);
        } else {
            EXPECT_TRUE(Judged(c.text)) << "jsoncpp refuses " << Shown(c.text);
        }
        ExpectSameAsJsoncpp(c.text, c.kind == Kind::Standard);
        // Again: the second reading finds the names and shapes kept by the first.
        ExpectSameAsJsoncpp(c.text, c.kind == Kind::Standard);
    }
}

// The comparison with jsoncpp would pass if both readings gave the same unexpected type, so this
// test states the types and values outright.
TEST(PacketTextTest, NumbersKeepJsoncppTypes)
{
    const Json::Value v = ParsePacketText("[-0,-0.0,2147483648,9223372036854775808,18446744073709551616,1e2]");
    // Without a fraction or an exponent -0 is an integer, which has no negative zero; -0.0 below
    // is a real and keeps its sign bit.
    EXPECT_EQ(v[0].type(), Json::intValue);
    EXPECT_FALSE(std::signbit(v[0].asDouble()));
    EXPECT_EQ(v[1].type(), Json::realValue);
    EXPECT_TRUE(std::signbit(v[1].asDouble()));
    // 2147483648 is 2^31, too large for 32 bits, yet it is still a signed value because the signed
    // range is 64 bits wide.
    EXPECT_EQ(v[2].type(), Json::intValue);
    EXPECT_EQ(v[2].asLargestInt(), 2147483648LL);
    // 9223372036854775808 is 2^63, one more than the largest signed 64-bit integer, so it becomes
    // unsigned. The next value, 2^64, fits neither type and becomes a real, which holds it
    // exactly.
    EXPECT_EQ(v[3].type(), Json::uintValue);
    EXPECT_EQ(v[3].asLargestUInt(), 9223372036854775808ULL);
    EXPECT_EQ(v[4].type(), Json::realValue);
    EXPECT_EQ(v[4].asDouble(), 18446744073709551616.0);
    // The exponent makes 1e2 a real, though its value is the whole number 100.
    EXPECT_EQ(v[5].type(), Json::realValue);
}

// The comparison the tests rest on tells every kind of difference.
TEST(PacketTextTest, SameTreeTellsEveryDifference)
{
    const std::pair<std::string, std::string> differ[] = {
        {"[0.0]", "[-0.0]"},
        {"[1]", "[1.0]"},
        {"[1]", "[9223372036854775808]"},
        {"[9223372036854775807]", "[9223372036854775808]"},
        {R"(["a"])", R"(["a\u0000"])"},
        {R"(["a"])", R"(["b"])"},
        {R"([""])", "[null]"},
        {"[false]", "[0]"},
        {"[[]]", "[{}]"},
        {"[1,2]", "[2,1]"},
        {"[1]", "[1,1]"},
        {R"({"a":1})", R"({"b":1})"},
        {R"({"a":1})", R"({"a\u0000":1})"},
        {R"({"a":1})", R"({"a":1,"b":1})"},
        {R"({"a":{"b":[1]}})", R"({"a":{"b":[2]}})"},
    };
    for (const auto& [a, b] : differ) {
        const Json::Value x = ParsePacketTextByJsoncpp(a), y = ParsePacketTextByJsoncpp(b);
        EXPECT_FALSE(SameTree(x, y)) << a << " " << b;
        // The pair is compared both ways round. A comparison that walked just the first tree's
        // members would miss the extra b of {"a":1,"b":1} when {"a":1} came first.
        EXPECT_FALSE(SameTree(y, x)) << b << " " << a;
        // The counterpart: two separately read trees of one text must be equal, or a SameTree that
        // answered false to everything would pass this test.
        EXPECT_TRUE(SameTree(x, ParsePacketTextByJsoncpp(a))) << a;
    }
}

// Threads reading at once share the kept names: each gets its own trees.
TEST(PacketTextTest, ThreadsReadingAtOnce)
{
    std::vector<std::string> texts;
    // The SharedNNN names and z occur in all four texts, while the TnNameNNN names belong to one
    // text each. For t=1 and i=2 the member is ,{"Shared002":"2","T1Name002":2,"z":[2]}, so
    // threads meet on the same names while adding their own.
    for (int t = 0; t < 4; ++t) {
        std::string text = "[";
        for (int i = 0; i < 200; ++i) {
            char member[96];
            std::snprintf(member, sizeof member, R"(%s{"Shared%03d":"%d","T%dName%03d":%d,"z":[%d]})", i ? "," : "", i,
                          i, t, i, t * i, i);
            text += member;
        }
        texts.push_back(text + "]");
    }
    // The expected trees are made before a thread starts and are then just read, so the threads
    // can share them without a lock.
    std::vector<Json::Value> judged;
    for (const std::string& t : texts) judged.push_back(ParsePacketTextByJsoncpp(t));
    // One int for each thread, so no two threads write the same element. A vector<bool> would not
    // do here, as its neighbouring elements can share a byte.
    std::vector<int> same(texts.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < texts.size(); ++t)
        threads.emplace_back([&, t] {
            // Matches are counted here and checked after the join. t is captured by value, because
            // the loop changes it while the thread runs.
            for (int round = 0; round < 5; ++round) same[t] += SameTree(ParsePacketText(texts[t]), judged[t]) ? 1 : 0;
        });
    // The joins must come before the counts are read, and before the vectors captured by reference
    // go away.
    for (std::thread& th : threads) th.join();
    for (size_t t = 0; t < texts.size(); ++t) EXPECT_EQ(same[t], 5) << "thread " << t;
}

// More shapes of objects than are kept: the rest are made member by member.
TEST(PacketTextTest, ManyShapes)
{
    std::string text = "[";
    // Each i from 0 to 4095 picks one subset of twelve names, a name being present when its bit is
    // set. i=0 gives {} and i=5 gives {"m00":5,"m02":5}, so no two objects have the same shape.
    for (int i = 0; i < 4096; ++i) {
        text += i ? ",{" : "{";
        bool first = true;
        for (int bit = 0; bit < 12; ++bit) {
            if ((i & (1 << bit)) == 0) continue;
            char member[32];
            std::snprintf(member, sizeof member, "%s\"m%02d\":%d", first ? "" : ",", bit, i);
            text += member;
            first = false;
        }
        text += "}";
    }
    text += "]";
    // The second round reads the same shapes after the first has had its chance to keep some of
    // them. The quick reading must take the text both times.
    for (int round = 0; round < 2; ++round) ExpectSameAsJsoncpp(text, true);
}

// More distinct names than are kept: the rest are copied, the trees the same.
TEST(PacketTextTest, ManyDistinctNames)
{
    std::string text = "{";
    // Adding 100000 gives the names equal length, from "100000" to "104999", and makes them all
    // distinct.
    for (int i = 0; i < 5000; ++i) text += (i ? ",\"" : "\"") + std::to_string(100000 + i) + "\":" + std::to_string(i);
    text += "}";
    for (int round = 0; round < 2; ++round) ExpectSameAsJsoncpp(text, true);
    // Names first seen after the flood must still be read quickly, also when they repeat from
    // object to object.
    ExpectSameAsJsoncpp(R"([{"AfterAll":1,"Name":"x"},{"AfterAll":2,"Name":"y"}])", true);
    // A name given twice must still be noticed after the flood, even with another member in
    // between. It is not required to be quick, since jsoncpp refuses such a text.
    ExpectSameAsJsoncpp(R"({"b":1,"AfterAll":2,"b":3})", false);
}

// A member read as text keeps all its bytes (a nul too); as a number it is
// that text read by wcstod; a missing member gives the default, and what is
// no text, no integer and no null is refused.
TEST(PacketTextTest, MembersReadAsTextAndNumbers)
{
    Json::Value obj(Json::objectValue);
    // The length is given because the constructor would otherwise stop at the nul and store just
    // "a".
    obj["nul"] = std::string("a\0b", 3);
    obj["cn"] = "红色";
    obj["empty"] = "";
    // A string value made from its type alone, with no text assigned; it has to read like the
    // empty string above.
    obj["bare"] = Json::Value(Json::stringValue);
    obj["price"] = "2.50";
    obj["int"] = -7;
    obj["null"] = Json::Value();
    obj["real"] = 2.5;
    obj["inf"] = "inf";
    const vel::packet::Fields f(obj, "test");
    // Number falls back to 0 for text that wcstod cannot read, such as "a\0b". The null member
    // counts as present and gives "" and 0, whereas the missing one gives the defaults "-" and -1.
    const struct {
        const char* name;
        std::wstring text;
        double number;
    } cases[] = {{"nul", std::wstring(L"a\0b", 3), 0},
                 {"cn", L"红色", 0},
                 {"empty", L"", 0},
                 {"bare", L"", 0},
                 {"price", L"2.50", 2.5},
                 {"int", L"-7", -7},
                 {"null", L"", 0},
                 {"missing", L"-", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(f.Text(c.name, L"-").str(), c.text) << c.name;
        EXPECT_EQ(f.Number(c.name, -1), c.number) << c.name;
    }
    EXPECT_THROW(f.Text("real"), Refusal);
    EXPECT_THROW(f.Number("real"), Refusal);
    // wcstod accepts "inf" as infinity, so this refusal shows that Number does not pass on
    // whatever wcstod returns.
    EXPECT_THROW(f.Number("inf"), Refusal);
}

} // namespace
