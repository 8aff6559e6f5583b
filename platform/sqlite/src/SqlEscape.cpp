/*
 * Doubles each single quote and drops NUL characters, so that text fits inside a quoted SQL
 * literal: it's becomes it''s.
 */
#include "SqlEscape.h"

namespace {

CString Escape(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size() + 8);
    for (wchar_t ch : text) {
        if (ch == L'\0') continue;
        out += ch;
        if (ch == L'\'') out += L'\'';
    }
    return CString(std::move(out));
}

} // namespace

CString SqlEscape(LPCTSTR text)
{
    // A null pointer yields an empty string.
    return Escape(text ? std::wstring_view(text) : std::wstring_view());
}

CString SqlEscape(const CString& text)
{
    return Escape(text.str());
}
