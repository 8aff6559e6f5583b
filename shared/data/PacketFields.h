// Reading a received data-change packet: the strict parse of its text and
// the one way every applier reads a member. A packet that breaks a rule is
// refused as a whole before anything is written.
#pragma once

#include "afx.h"

#include <json/json.h>

#include <stdexcept>
#include <string>

namespace vel::packet {

// A packet that must not be applied; what() is the reason for the log.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The text as one JSON value: UTF-8, no comments, no trailing text, no
// duplicate keys, nesting at most kMaxDepth deep. Refusal otherwise. The tree
// and the refusals are those of jsoncpp's strict reader.
constexpr int kMaxDepth = 16;
Json::Value ParsePacketText(const std::string& utf8);
// The same by jsoncpp's strict reader alone: the judge of every text the
// quick reading below does not take.
Json::Value ParsePacketTextByJsoncpp(const std::string& utf8);
// The quick reading: standard JSON only (bytes inside strings as they are),
// an object or array at the root, no duplicate key, within kMaxDepth, every
// number finite; false for anything else (out is then to be dropped).
bool ReadStandardJson(const std::string& utf8, Json::Value& out);
// Exactly the same value: types, the bytes of strings and names, the bits of
// reals (negative zero too), members in order.
bool SameTree(const Json::Value& a, const Json::Value& b);

// A member as text: a string as it is, an integer that fits an int as its
// decimal text, a boolean "true"/"false", null "". A real number, a larger
// integer, an array or an object is refused.
CString ToText(const Json::Value& v, const char* name);
// The leading number of the text (0 when it has none); refused when it is
// not finite.
double ToNumber(const CString& text, const char* name);
// An integer text within int; empty gives def; anything else is refused.
int ToInt(const CString& text, int def, const char* name);

// The members of one packet object (or of nothing: every member missing).
// An object given by reference is read where it is, not copied: it must
// outlive the reader. A temporary is kept by the reader.
class Fields {
public:
    Fields() = default;
    // Refused unless the value is an object or null.
    explicit Fields(const Json::Value& v, const char* what = "Data");
    explicit Fields(Json::Value&& v, const char* what = "Data");
    Fields(const Fields& o) : m_own(o.m_own), m_v(o.m_v == &o.m_own ? &m_own : o.m_v) {}
    Fields& operator=(const Fields& o)
    {
        m_own = o.m_own;
        m_v = o.m_v == &o.m_own ? &m_own : o.m_v;
        return *this;
    }

    bool Has(const char* name) const { return Find(name) != nullptr; }
    // def when the member is missing.
    CString Text(const char* name, LPCTSTR def = L"") const;
    double Number(const char* name, double def = 0) const;
    int Int(const char* name, int def = 0) const;
    // The member itself (null when missing).
    const Json::Value& Value(const char* name) const;

private:
    const Json::Value* Find(const char* name) const;

    Json::Value m_own;
    const Json::Value* m_v = &m_own;
};

} // namespace vel::packet
