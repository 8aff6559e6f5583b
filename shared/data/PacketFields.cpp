#include "PacketFields.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vel::packet {

namespace {

std::string Named(const char* what, const char* name) { return std::string(what) + " " + (name ? name : "?"); }

// Depth of arrays and objects, without recursion deeper than the limit.
bool WithinDepth(const Json::Value& v, int depth)
{
    if (!v.isArray() && !v.isObject()) return true;
    if (depth >= kMaxDepth) return false;
    for (const Json::Value& m : v)
        if (!WithinDepth(m, depth + 1)) return false;
    return true;
}

// Member names of packets come from a small set, and so do most short
// values ("0", "1", "个"): each is kept once for the life of the process and
// shared by every tree, so that jsoncpp neither copies it per member (a name
// twice) nor frees it when the tree goes. Bounded, so that odd peers cannot
// grow it; a text that is not kept is copied as before. Read without a lock:
// a slot, once filled, never changes.
class TextTable {
public:
    explicit TextTable(size_t longest) : m_longest(longest) {}

    // The kept copy (NUL-terminated), or nullptr.
    const char* Keep(const char* b, size_t n)
    {
        if (n == 0 || n > m_longest) return nullptr;
        uint64_t h = 0;
        if (!Hash(b, n, h)) return nullptr; // a NUL inside: jsoncpp would cut it off

        size_t i = h & (kSlots - 1);
        for (const Entry* e; (e = m_slots[i].load(std::memory_order_acquire)) != nullptr; i = (i + 1) & (kSlots - 1))
            if (e->hash == h && e->size == n && std::memcmp(e->text, b, n) == 0) return e->text;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Another thread may have kept it meanwhile: look on from where the
        // search above ended.
        for (const Entry* e; (e = m_slots[i].load(std::memory_order_acquire)) != nullptr; i = (i + 1) & (kSlots - 1))
            if (e->hash == h && e->size == n && std::memcmp(e->text, b, n) == 0) return e->text;
        // At most half full, so that a search stays short.
        if (m_count >= kSlots / 2) return nullptr;
        auto* e = static_cast<Entry*>(std::malloc(sizeof(Entry) + n + 1));
        if (e == nullptr) return nullptr;
        char* text = reinterpret_cast<char*>(e + 1);
        std::memcpy(text, b, n);
        text[n] = '\0';
        e->hash = h;
        e->size = n;
        e->text = text;
        ++m_count;
        m_slots[i].store(e, std::memory_order_release);
        return e->text;
    }

private:
    static constexpr size_t kSlots = 4096;
    struct Entry {
        uint64_t hash;
        size_t size;
        const char* text; // just after the entry
    };
    // Eight bytes at a time; false when one of them is NUL.
    static bool Hash(const char* b, size_t n, uint64_t& h)
    {
        constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        uint64_t nul = 0;
        h = n * 0x9E3779B97F4A7C15ull;
        for (; n >= 8; b += 8, n -= 8) {
            uint64_t w = 0;
            std::memcpy(&w, b, 8);
            nul |= (w - ones) & ~w & highs;
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        if (n > 0) {
            uint64_t w = 0;
            for (size_t i = 0; i < n; ++i) {
                nul |= b[i] == 0;
                w |= uint64_t(static_cast<unsigned char>(b[i])) << (8 * i);
            }
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        return nul == 0;
    }
    const size_t m_longest;
    std::atomic<const Entry*> m_slots[kSlots] = {};
    std::mutex m_mutex;
    size_t m_count = 0;
};

// Never destroyed: trees may outlive every other static.
TextTable& Names()
{
    static TextTable* const table = new TextTable(64);
    return *table;
}

TextTable& ShortValues()
{
    static TextTable* const table = new TextTable(4);
    return *table;
}

// Standard JSON straight into the tree, each string copied once. It takes
// only what strict jsoncpp reads to the same tree and leaves the rest (odd
// numbers, comments, a byte order mark, duplicate keys, errors) to jsoncpp,
// which then answers with its own tree or refusal.
class StandardReader {
public:
    StandardReader(const char* b, const char* e) : m_p(b), m_end(e) {}

    bool Document(Json::Value& out)
    {
        SkipSpace();
        if (m_p == m_end || (*m_p != '{' && *m_p != '[')) return false;
        if (!Value(out, 0)) return false;
        SkipSpace();
        return m_p == m_end;
    }

    // After a text not taken: the members read so far are not kept until the
    // next text.
    void Drop()
    {
        for (std::vector<Member>& members : m_members) members.clear();
    }

private:
    struct Member {
        const char* kept = nullptr; // the kept name, else name
        std::string name;
        Json::Value value;
    };

    struct Shape {
        std::vector<const char*> names; // kept names, in order
        std::vector<size_t> sizes;      // their lengths
        Json::Value object;             // with those members, each null
    };
    struct Shapes {
        std::unordered_map<uint64_t, Shape> byNames; // by a hash of the names
        size_t members = 0;                           // in all of them
    };

    void SkipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
    }

    bool Literal(const char* word, size_t n)
    {
        if (static_cast<size_t>(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0) return false;
        m_p += n;
        return true;
    }

    bool Value(Json::Value& out, int depth)
    {
        if (m_p == m_end) return false;
        switch (*m_p) {
        case '{':
            if (depth >= kMaxDepth) return false;
            ++m_p;
            return Object(out, depth + 1);
        case '[':
            if (depth >= kMaxDepth) return false;
            ++m_p;
            return Array(out, depth + 1);
        case '"': {
            ++m_p;
            const char *b = nullptr, *e = nullptr;
            if (!String(b, e)) return false;
            const char* kept = ShortValue(b, static_cast<size_t>(e - b));
            Json::Value v = kept ? Json::Value(Json::StaticString(kept)) : Json::Value(b, e);
            out.swapPayload(v);
            return true;
        }
        case 't':
            if (!Literal("true", 4)) return false;
            Set(out, true);
            return true;
        case 'f':
            if (!Literal("false", 5)) return false;
            Set(out, false);
            return true;
        case 'n':
            return Literal("null", 4);
        default: return Number(out);
        }
    }

    // Members are read first and the object made after: a packet's objects
    // come in few shapes (the same names in jsoncpp's order), and an object
    // of a known shape is a copy of it filled in order, without a search of
    // its map per member.
    bool Object(Json::Value& out, int depth)
    {
        std::vector<Member>& members = m_members[static_cast<size_t>(depth - 1)];
        members.clear();
        // Most likely the shape of the last object at this depth: its names
        // are compared as they come, without a look in the table.
        const Shape*& guess = LastShapes()[static_cast<size_t>(depth - 1)];
        SkipSpace();
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            Set(out, Json::objectValue);
            return true;
        }
        for (;;) {
            if (m_p == m_end || *m_p != '"') return false;
            ++m_p;
            const char *b = nullptr, *e = nullptr;
            if (!String(b, e)) return false;
            SkipSpace();
            if (m_p == m_end || *m_p != ':') return false;
            ++m_p;
            Member& m = members.emplace_back();
            const size_t i = members.size() - 1, n = static_cast<size_t>(e - b);
            if (guess && i < guess->names.size() && guess->sizes[i] == n && std::memcmp(guess->names[i], b, n) == 0)
                m.kept = guess->names[i];
            else
                m.kept = Names().Keep(b, n);
            if (m.kept == nullptr) m.name.assign(b, e);
            SkipSpace();
            if (!Value(m.value, depth)) return false;
            SkipSpace();
            if (m_p == m_end) return false;
            if (*m_p == '}') {
                ++m_p;
                break;
            }
            if (*m_p != ',') return false;
            ++m_p;
            SkipSpace();
        }
        return Make(members, out, guess);
    }

    // jsoncpp's order of names: bytes, then length.
    static bool Before(const char* a, size_t an, const char* b, size_t bn)
    {
        const int c = std::memcmp(a, b, std::min(an, bn));
        return c < 0 || (c == 0 && an < bn);
    }

    bool Make(std::vector<Member>& members, Json::Value& out, const Shape*& guess)
    {
        bool ordered = true;
        size_t prevSize = 0;
        for (size_t i = 0; i < members.size() && ordered; ++i) {
            const size_t n = members[i].kept ? std::strlen(members[i].kept) : 0;
            ordered = members[i].kept != nullptr && (i == 0 || Before(members[i - 1].kept, prevSize, members[i].kept, n));
            prevSize = n;
        }
        if (!ordered) {
            Set(out, Json::objectValue);
            for (Member& m : members) {
                const Json::ArrayIndex before = out.size();
                Json::Value& slot = m.kept ? out[Json::StaticString(m.kept)]
                                           : *out.demand(m.name.data(), m.name.data() + m.name.size());
                if (out.size() == before) return false; // a duplicate key
                slot.swapPayload(m.value);
            }
            return true;
        }
        const auto same = [&members](const Shape& shape) {
            return shape.names.size() == members.size() &&
                   std::equal(members.begin(), members.end(), shape.names.begin(),
                              [](const Member& m, const char* name) { return m.kept == name; });
        };
        if (guess == nullptr || !same(*guess)) {
            Shapes& shapes = KnownShapes();
            uint64_t h = members.size();
            for (const Member& m : members) h = (h ^ reinterpret_cast<uintptr_t>(m.kept)) * 1099511628211ull;
            auto found = shapes.byNames.find(h);
            if (found != shapes.byNames.end() && same(found->second)) {
                guess = &found->second;
            } else if (found == shapes.byNames.end() && shapes.members + members.size() <= kShapeMembers) {
                shapes.members += members.size();
                Shape& shape = shapes.byNames[h];
                shape.object = Json::Value(Json::objectValue);
                for (const Member& m : members) {
                    shape.object[Json::StaticString(m.kept)];
                    shape.names.push_back(m.kept);
                    shape.sizes.push_back(std::strlen(m.kept));
                }
                guess = &shape;
            } else {
                guess = nullptr;
            }
        }
        if (guess) {
            Set(out, guess->object);
        } else {
            Set(out, Json::objectValue);
            for (const Member& m : members) out[Json::StaticString(m.kept)];
        }
        auto slot = out.begin();
        for (Member& m : members) (*slot++).swapPayload(m.value);
        return true;
    }

    bool Array(Json::Value& out, int depth)
    {
        Set(out, Json::arrayValue);
        SkipSpace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            if (!Value(out.append(Json::Value()), depth)) return false;
            SkipSpace();
            if (m_p == m_end) return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p != ',') return false;
            ++m_p;
            SkipSpace();
        }
    }

    // After the opening quote: the string's bytes, in the text itself when
    // it has no escape, else decoded as jsoncpp decodes them.
    bool String(const char*& b, const char*& e)
    {
        const char* start = m_p;
        SkipPlain();
        if (m_p == m_end) return false;
        if (*m_p == '"') {
            b = start;
            e = m_p++;
            return static_cast<size_t>(e - b) < kLongestString;
        }
        m_text.assign(start, m_p);
        for (;;) {
            if (m_p == m_end) return false;
            const char* plain = m_p;
            SkipPlain();
            m_text.append(plain, m_p);
            if (m_p == m_end) return false;
            if (*m_p++ == '"') break;
            if (m_p == m_end) return false;
            switch (*m_p++) {
            case '"': m_text += '"'; break;
            case '\\': m_text += '\\'; break;
            case '/': m_text += '/'; break;
            case 'b': m_text += '\b'; break;
            case 'f': m_text += '\f'; break;
            case 'n': m_text += '\n'; break;
            case 'r': m_text += '\r'; break;
            case 't': m_text += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!Hex4(cp)) return false;
                // jsoncpp joins a high surrogate with whatever \u follows and
                // keeps a lone low one as it is.
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low = 0;
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') return false;
                    m_p += 2;
                    if (!Hex4(low)) return false;
                    cp = 0x10000 + ((cp & 0x3FF) << 10) + (low & 0x3FF);
                }
                AppendUtf8(cp);
                break;
            }
            default: return false;
            }
        }
        b = m_text.data();
        e = b + m_text.size();
        return m_text.size() < kLongestString;
    }

    // To the next quote or backslash (or the end), eight bytes at a time.
    void SkipPlain()
    {
        constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        while (m_end - m_p >= 8) {
            uint64_t w = 0;
            std::memcpy(&w, m_p, 8);
            const uint64_t quote = w ^ (ones * '"'), slash = w ^ (ones * '\\');
            // The lowest marked byte is the first quote or backslash.
            const uint64_t found = (((quote - ones) & ~quote) | ((slash - ones) & ~slash)) & highs;
            if (found != 0) {
                m_p += __builtin_ctzll(found) / 8;
                return;
            }
            m_p += 8;
        }
        while (m_p != m_end && *m_p != '"' && *m_p != '\\') ++m_p;
    }

    bool Hex4(unsigned& cp)
    {
        if (m_end - m_p < 4) return false;
        for (const char* stop = m_p + 4; m_p != stop; ++m_p) {
            const char c = *m_p, lower = static_cast<char>(c | 0x20);
            if (c >= '0' && c <= '9')
                cp = cp * 16 + static_cast<unsigned>(c - '0');
            else if (lower >= 'a' && lower <= 'f')
                cp = cp * 16 + static_cast<unsigned>(lower - 'a' + 10);
            else
                return false;
        }
        return true;
    }

    void AppendUtf8(unsigned cp)
    {
        if (cp <= 0x7F) {
            m_text += static_cast<char>(cp);
        } else if (cp <= 0x7FF) {
            m_text += static_cast<char>(0xC0 | (cp >> 6));
            m_text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp <= 0xFFFF) {
            m_text += static_cast<char>(0xE0 | (cp >> 12));
            m_text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            m_text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            m_text += static_cast<char>(0xF0 | (cp >> 18));
            m_text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            m_text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            m_text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Into a value that is still null: its payload alone (a plain assignment
    // also swaps comments and offsets, which these values never have).
    template <class T> static void Set(Json::Value& out, const T& v)
    {
        Json::Value made(v);
        out.swapPayload(made);
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // The standard number grammar only. An integer is what jsoncpp makes of
    // it: a signed 64-bit one when it fits, else unsigned when it fits, else
    // real; a real is the nearest double (a finite one, else jsoncpp judges).
    bool Number(Json::Value& out)
    {
        const char* start = m_p;
        const bool negative = *m_p == '-';
        if (negative) ++m_p;
        if (m_p == m_end || !IsDigit(*m_p)) return false;
        uint64_t magnitude = 0;
        bool overflow = false;
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p != m_end && IsDigit(*m_p)) {
                overflow |= __builtin_mul_overflow(magnitude, 10u, &magnitude);
                overflow |= __builtin_add_overflow(magnitude, static_cast<unsigned>(*m_p - '0'), &magnitude);
                ++m_p;
            }
        }
        bool integer = true;
        if (m_p != m_end && *m_p == '.') {
            integer = false;
            ++m_p;
            if (m_p == m_end || !IsDigit(*m_p)) return false;
            while (m_p != m_end && IsDigit(*m_p)) ++m_p;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            integer = false;
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
            if (m_p == m_end || !IsDigit(*m_p)) return false;
            while (m_p != m_end && IsDigit(*m_p)) ++m_p;
        }
        if (integer && !overflow) {
            if (!negative) {
                if (magnitude <= static_cast<uint64_t>(INT64_MAX))
                    Set(out, static_cast<Json::LargestInt>(magnitude));
                else
                    Set(out, static_cast<Json::LargestUInt>(magnitude));
                return true;
            }
            if (magnitude <= uint64_t(1) << 63) {
                Set(out, static_cast<Json::LargestInt>(0 - magnitude));
                return true;
            }
        }
        double d = 0;
        const auto [end, ec] = std::from_chars(start, m_p, d);
        if (ec != std::errc() || end != m_p || !std::isfinite(d)) return false;
        Set(out, d);
        return true;
    }

    // jsoncpp's own bound on a string.
    static constexpr size_t kLongestString = size_t(1) << 30;

    // Per thread, so that no lock is taken; a bound for odd peers (the
    // packets of every kind have fewer than a thousand in all).
    static constexpr size_t kShapeMembers = 16384;
    static Shapes& KnownShapes()
    {
        thread_local Shapes shapes;
        return shapes;
    }
    // The shape last made at each depth (one of the known shapes).
    static std::array<const Shape*, kMaxDepth>& LastShapes()
    {
        thread_local std::array<const Shape*, kMaxDepth> last = {};
        return last;
    }

    // A value of one byte, or a kept short one; nullptr for the others.
    static const char* ShortValue(const char* b, size_t n)
    {
        static constexpr auto kBytes = [] {
            std::array<std::array<char, 2>, 256> bytes = {};
            for (size_t c = 0; c < 256; ++c) bytes[c][0] = static_cast<char>(c);
            return bytes;
        }();
        if (n == 0) return "";
        if (n == 1) return *b != '\0' ? kBytes[static_cast<unsigned char>(*b)].data() : nullptr;
        return ShortValues().Keep(b, n);
    }

    const char* m_p;
    const char* m_end;
    std::string& m_text = Scratch();
    // An object's members per depth, kept between texts for their room.
    std::array<std::vector<Member>, kMaxDepth>& m_members = MemberScratch();

    static std::array<std::vector<Member>, kMaxDepth>& MemberScratch()
    {
        thread_local std::array<std::vector<Member>, kMaxDepth> members;
        return members;
    }

    static std::string& Scratch()
    {
        thread_local std::string text;
        return text;
    }
};

} // namespace

Json::Value ParsePacketTextByJsoncpp(const std::string& utf8)
{
    if (utf8.empty()) throw Refusal("empty text");
    // One reader per thread: making one costs about as much as reading a
    // small packet, and a reader keeps no state between texts.
    thread_local const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder b;
        Json::CharReaderBuilder::strictMode(&b.settings_);
        b["stackLimit"] = kMaxDepth + 4;
        b["allowSpecialFloats"] = false;
        return std::unique_ptr<Json::CharReader>(b.newCharReader());
    }();
    Json::Value v;
    std::string errors;
    bool ok = false;
    try {
        ok = reader->parse(utf8.data(), utf8.data() + utf8.size(), &v, &errors);
    } catch (const std::exception& e) {
        errors = e.what();
    }
    if (!ok) {
        if (errors.size() > 200) errors.resize(200);
        throw Refusal("not JSON: " + errors);
    }
    if (!WithinDepth(v, 0)) throw Refusal("nested too deep");
    return v;
}

bool ReadStandardJson(const std::string& utf8, Json::Value& out)
{
    StandardReader reader(utf8.data(), utf8.data() + utf8.size());
    if (reader.Document(out)) return true;
    reader.Drop();
    return false;
}

Json::Value ParsePacketText(const std::string& utf8)
{
    Json::Value v;
    if (ReadStandardJson(utf8, v)) return v;
    return ParsePacketTextByJsoncpp(utf8);
}

bool SameTree(const Json::Value& a, const Json::Value& b)
{
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Json::realValue: {
        const double x = a.asDouble(), y = b.asDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Json::stringValue: {
        const char *ab = nullptr, *ae = nullptr, *bb = nullptr, *be = nullptr;
        a.getString(&ab, &ae);
        b.getString(&bb, &be);
        return ae - ab == be - bb && std::memcmp(ab, bb, static_cast<size_t>(ae - ab)) == 0;
    }
    case Json::arrayValue:
    case Json::objectValue: {
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            const char *ie = nullptr, *je = nullptr;
            const char* in = a.isObject() ? i.memberName(&ie) : nullptr;
            const char* jn = a.isObject() ? j.memberName(&je) : nullptr;
            if (ie - in != je - jn || (in && std::memcmp(in, jn, static_cast<size_t>(ie - in)) != 0)) return false;
            if (!SameTree(*i, *j)) return false;
        }
        return true;
    }
    default: return a == b;
    }
}

CString ToText(const Json::Value& v, const char* name)
{
    switch (v.type()) {
    case Json::nullValue: return CString();
    case Json::stringValue: {
        // Its bytes read in place, not copied out first.
        const char* begin = nullptr;
        const char* end = nullptr;
        if (!v.getString(&begin, &end)) return CString();
        return CString(vel::Utf8ToWide(std::string_view(begin, static_cast<size_t>(end - begin))));
    }
    case Json::booleanValue: return v.asBool() ? L"true" : L"false";
    case Json::intValue:
    case Json::uintValue:
        if (v.isInt()) {
            CString t;
            t.Format(L"%d", v.asInt());
            return t;
        }
        throw Refusal(Named("integer out of range:", name));
    default: throw Refusal(Named("Type is not convertible to string:", name));
    }
}

double ToNumber(const CString& text, const char* name)
{
    const double d = std::wcstod(text.GetString(), nullptr);
    if (!std::isfinite(d)) throw Refusal(Named("number not finite:", name));
    return d;
}

int ToInt(const CString& text, int def, const char* name)
{
    CString t = text;
    t.Trim();
    if (t.IsEmpty()) return def;
    const int start = (t[0] == L'-' || t[0] == L'+') ? 1 : 0;
    if (t.GetLength() == start || t.GetLength() > 11) throw Refusal(Named("not an integer:", name));
    for (int i = start; i < t.GetLength(); ++i)
        if (!std::iswdigit(t[i])) throw Refusal(Named("not an integer:", name));
    const long long n = std::wcstoll(t.GetString(), nullptr, 10);
    if (n < INT_MIN || n > INT_MAX) throw Refusal(Named("integer out of range:", name));
    return static_cast<int>(n);
}

Fields::Fields(const Json::Value& v, const char* what) : m_v(&v)
{
    if (!v.isNull() && !v.isObject()) throw Refusal(std::string(what) + " is not an object");
}

Fields::Fields(Json::Value&& v, const char* what) : m_own(std::move(v))
{
    if (!m_own.isNull() && !m_own.isObject()) throw Refusal(std::string(what) + " is not an object");
}

const Json::Value* Fields::Find(const char* name) const
{
    return m_v->isObject() ? m_v->find(name, name + std::strlen(name)) : nullptr;
}

CString Fields::Text(const char* name, LPCTSTR def) const
{
    const Json::Value* v = Find(name);
    return v ? ToText(*v, name) : CString(def);
}

double Fields::Number(const char* name, double def) const
{
    // The member found once: every price and amount of a packet comes here.
    const Json::Value* v = Find(name);
    return v ? ToNumber(ToText(*v, name), name) : def;
}

int Fields::Int(const char* name, int def) const { return ToInt(Text(name), def, name); }

const Json::Value& Fields::Value(const char* name) const
{
    static const Json::Value none;
    const Json::Value* v = Find(name);
    return v ? *v : none;
}

} // namespace vel::packet
