// The packet writer's JSON text against jsoncpp's own writer set up as the
// packets were written before: the bytes peers read must not change.
#include "CompactJson.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Reference(const Json::Value& v)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v);
}

Json::Value Object(std::initializer_list<std::pair<const char*, Json::Value>> members)
{
    Json::Value o(Json::objectValue);
    for (const auto& [k, v] : members) o[k] = v;
    return o;
}

TEST(CompactJsonTest, SameBytesAsTheStreamWriter)
{
    Json::Value arr(Json::arrayValue);
    arr.append(1);
    arr.append("x");
    arr.append(Json::Value(Json::objectValue));
    arr.append(Json::Value(Json::arrayValue));
    const struct {
        const char* name;
        Json::Value value;
        const char* expected;  // nullptr: only the same as the reference
    } cases[] = {
        {"null", Json::Value(), "null"},
        {"booleans", Object({{"t", true}, {"f", false}}), "{\"f\":false,\"t\":true}"},
        {"integers", Object({{"a", Json::Int64(-9223372036854775807LL - 1)}, {"b", Json::UInt64(18446744073709551615ULL)}, {"c", 0}}),
         "{\"a\":-9223372036854775808,\"b\":18446744073709551615,\"c\":0}"},
        {"escapes", Json::Value(std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f", 14)),
         "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
        {"text with a zero byte", Json::Value(std::string("a\0b", 3)), "\"a\\u0000b\""},
        {"UTF-8 kept", Object({{"名称", "货品\xF0\x9F\x98\x80"}}), "{\"名称\":\"货品\xF0\x9F\x98\x80\"}"},
        {"bytes that are not UTF-8", Json::Value("\xff\xc3("), "\"\xff\xc3(\""},
        {"keys sorted as the writer sorts them", Object({{"b", 1}, {"B", 2}, {"a", 3}, {"ab", 4}, {"", 5}}), nullptr},
        {"empty containers", Object({{"o", Json::Value(Json::objectValue)}, {"a", Json::Value(Json::arrayValue)}}),
         "{\"a\":[],\"o\":{}}"},
        {"nested", Object({{"Data", arr}, {"k\"ey", Object({{"x", Json::Value()}})}}), nullptr},
        {"floating point (jsoncpp formats it)", Object({{"r", 0.1}, {"s", "t"}, {"n", 1e300}}), nullptr},
        {"string value without a text", Object({{"s", Json::Value(Json::stringValue)}}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vel::packet::CompactJson(c.value), Reference(c.value));
        if (c.expected) EXPECT_EQ(vel::packet::CompactJson(c.value), c.expected);
    }
}

// Texts are looked at several bytes at a time: a byte to escape at any place
// of a word, beside bytes that are near it but plain, is still escaped.
TEST(CompactJsonTest, EveryPlaceOfAnEscapedByteInTextsOfAnyLength)
{
    const unsigned char marks[] = {0x00, 0x01, 0x1f, '"', '\\', 0x20, '!', '#', '[', ']', 0x7f, 0x80, 0xa2, 0xdc, 0xff};
    const char fills[] = {'a', '\x5b', '\x21', '\xe8', '\xa0'};
    for (const char fill : fills) {
        for (size_t length = 1; length <= 27; ++length) {
            for (size_t at = 0; at < length; ++at) {
                for (const unsigned char mark : marks) {
                    std::string text(length, fill);
                    text[at] = static_cast<char>(mark);
                    if (at + 9 < length) text[at + 9] = '"'; // a second one a word further on
                    const Json::Value v(text);
                    ASSERT_EQ(vel::packet::CompactJson(v), Reference(v))
                        << "fill " << int(fill) << " length " << length << " at " << at << " byte " << int(mark);
                }
            }
        }
    }
}

// Trees of every kind of value, texts of any bytes.
Json::Value RandomValue(std::mt19937& rnd, int depth)
{
    const int kind = static_cast<int>(rnd() % (depth > 3 ? 6 : 8));
    switch (kind) {
    case 0: return Json::Value();
    case 1: return Json::Value(rnd() % 2 == 0);
    case 2: return Json::Value(static_cast<Json::Int64>(rnd()) - static_cast<Json::Int64>(rnd()) * 4096);
    case 3: return Json::Value(static_cast<Json::UInt64>(rnd()) << 32 | rnd());
    case 4:
    case 5: {
        std::string s;
        for (unsigned n = rnd() % 12; n > 0; --n) s += static_cast<char>(rnd() % 256);
        return Json::Value(s);
    }
    case 6: {
        Json::Value a(Json::arrayValue);
        for (unsigned n = rnd() % 5; n > 0; --n) a.append(RandomValue(rnd, depth + 1));
        return a;
    }
    default: {
        Json::Value o(Json::objectValue);
        for (unsigned n = rnd() % 5; n > 0; --n) {
            std::string key;
            for (unsigned k = rnd() % 6; k > 0; --k) key += static_cast<char>(rnd() % 256);
            o[key] = RandomValue(rnd, depth + 1);
        }
        return o;
    }
    }
}

TEST(CompactJsonTest, RandomTreesGiveTheSameBytes)
{
    std::mt19937 rnd(2026);
    for (int i = 0; i < 2000; ++i) {
        const Json::Value v = RandomValue(rnd, 0);
        ASSERT_EQ(vel::packet::CompactJson(v), Reference(v)) << "tree " << i;
    }
}

// Commas that separate elements or members in the tree.
size_t Separators(const Json::Value& v)
{
    if (!v.isArray() && !v.isObject()) return 0;
    size_t n = v.size() > 0 ? v.size() - 1 : 0;
    for (const Json::Value& child : v) n += Separators(child);
    return n;
}

// The suite's layout: the writer's text with a CR LF after each separating
// comma and at the end. A raw CR LF can only be layout: the writer escapes
// both inside strings.
TEST(CompactJsonTest, SuiteLayoutBreaksAfterEachSeparator)
{
    std::mt19937 rnd(2027);
    std::vector<Json::Value> trees = {Json::Value(), Json::Value(0.5),
                                      Object({{"a,b", Json::Value("x,\r\ny")}, {"r", 1.25}, {"n", Json::Value()}})};
    for (int i = 0; i < 500; ++i) trees.push_back(RandomValue(rnd, 0));
    for (size_t i = 0; i < trees.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string text = vel::packet::SuiteJson(trees[i]);
        std::string joined;
        size_t breaks = 0;
        for (size_t at = 0; at < text.size(); ++at) {
            if (text.compare(at, 2, "\r\n") == 0) {
                ++breaks;
                const bool last = at + 2 == text.size();
                EXPECT_TRUE(last || (at > 0 && text[at - 1] == ',')) << at;
                ++at;
                continue;
            }
            joined += text[at];
        }
        EXPECT_EQ(joined, Reference(trees[i]));
        EXPECT_EQ(breaks, Separators(trees[i]) + 1);
    }
}

} // namespace
