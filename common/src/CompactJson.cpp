#include "CompactJson.h"

#include <cstdint>
#include <cstring>

namespace vel::packet {

namespace {

// The bytes a JSON string cannot hold as they are: control characters, the
// quote and the backslash.
struct JsonEscapedBytes {
    bool escaped[256] = {};
    constexpr JsonEscapedBytes()
    {
        for (int c = 0; c < 0x20; ++c) escaped[c] = true;
        escaped[static_cast<unsigned char>('"')] = true;
        escaped[static_cast<unsigned char>('\\')] = true;
    }
};
constexpr JsonEscapedBytes kJsonEscaped;

// True when one of a word's eight bytes needs escaping. Each test is exact
// for the word as a whole: a borrow only starts at a byte that matches.
inline bool AnyEscaped(std::uint64_t w)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const std::uint64_t quote = w ^ (kOnes * '"'), slash = w ^ (kOnes * '\\');
    const std::uint64_t control = (w - kOnes * 0x20) & ~w;
    return ((control | ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash)) & kHighs) != 0;
}

} // namespace

void AppendJsonString(std::string& out, const char* text, size_t length)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0; // start of the characters written as they are
    size_t i = 0;
    while (i < length) {
        // A relay text is mostly names and numbers: eight bytes a step while
        // none of them needs escaping.
        for (std::uint64_t w; i + 8 <= length; i += 8) {
            std::memcpy(&w, text + i, 8);
            if (AnyEscaped(w)) break;
        }
        if (i >= length) break;
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        if (!kJsonEscaped.escaped[c]) continue;
        // Plain runs go in whole: most texts have nothing to escape.
        out.append(text + plain, i - 1 - plain);
        plain = i;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out.append(text + plain, length - plain);
    out += '"';
}

namespace {

// How a tree is written: its spliced values, and what separates elements
// and members.
struct CompactJsonStyle {
    const JsonSplices& splices;
    const char* comma;
};

// False when the value holds something only jsoncpp's own writer formats
// (a floating-point number).
bool Append(std::string& out, const Json::Value& v, const CompactJsonStyle& style)
{
    const JsonSplices& splices = style.splices;
    for (const auto& [at, text] : splices) {
        if (at == &v) {
            out += *text;
            return true;
        }
    }
    switch (v.type()) {
    case Json::nullValue: out += "null"; return true;
    case Json::booleanValue: out += v.asBool() ? "true" : "false"; return true;
    case Json::intValue: out += std::to_string(v.asLargestInt()); return true;
    case Json::uintValue: out += std::to_string(v.asLargestUInt()); return true;
    case Json::realValue: return false;
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        // A string value without a text is written as nothing, as jsoncpp does.
        if (v.getString(&begin, &end)) AppendJsonString(out, begin, static_cast<size_t>(end - begin));
        return true;
    }
    case Json::arrayValue: {
        out += '[';
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
            if (i > 0) out += style.comma;
            if (!Append(out, v[i], style)) return false;
        }
        out += ']';
        return true;
    }
    case Json::objectValue: {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += style.comma;
            first = false;
            const char* end = nullptr;
            const char* name = it.memberName(&end);
            AppendJsonString(out, name, static_cast<size_t>(end - name));
            out += ':';
            if (!Append(out, *it, style)) return false;
        }
        out += '}';
        return true;
    }
    }
    return false;
}

// jsoncpp's compact text with the suite's line breaks; commas inside strings
// are left alone.
std::string SuiteJsonLayout(const std::string& compact)
{
    std::string out;
    out.reserve(compact.size() + compact.size() / 4 + 2);
    bool inString = false, escaped = false;
    for (char c : compact) {
        out += c;
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',') {
            out += "\r\n";
        }
    }
    out += "\r\n";
    return out;
}

std::string JsoncppCompact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

} // namespace

std::string CompactJson(const Json::Value& value)
{
    std::string out;
    out.reserve(4096);
    if (Append(out, value, CompactJsonStyle{JsonSplices(), ","})) return out;
    return JsoncppCompact(value);
}

bool CompactJsonSpliced(std::string& out, const Json::Value& value, const JsonSplices& splices)
{
    return Append(out, value, CompactJsonStyle{splices, ","});
}

std::string SuiteJson(const Json::Value& value)
{
    std::string out;
    out.reserve(4096);
    if (!Append(out, value, CompactJsonStyle{JsonSplices(), ",\r\n"})) return SuiteJsonLayout(JsoncppCompact(value));
    out += "\r\n";
    return out;
}

} // namespace vel::packet
