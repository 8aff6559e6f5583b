#include "PacketFields.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>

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

} // namespace

Json::Value ParsePacketText(const std::string& utf8)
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

CString ToText(const Json::Value& v, const char* name)
{
    switch (v.type()) {
    case Json::nullValue: return CString();
    case Json::stringValue: return CString(v.asString());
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
    if (!Has(name)) return def;
    return ToNumber(Text(name), name);
}

int Fields::Int(const char* name, int def) const { return ToInt(Text(name), def, name); }

const Json::Value& Fields::Value(const char* name) const
{
    static const Json::Value none;
    const Json::Value* v = Find(name);
    return v ? *v : none;
}

} // namespace vel::packet
