// What the pages sent to a customer (statement, quotation) share: texts put
// into the HTML escaped, and a customer name made safe as part of a file name.
#pragma once

#include "afx.h"

namespace vel::cust {

inline CString HtmlEscape(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A name as part of a file name: no folder steps, no separators, nothing a
// file name cannot hold.
inline CString FileNamePart(CString name)
{
    for (const wchar_t* bad : {L"\\", L"/", L":", L"*", L"?", L"\"", L"<", L">", L"|"}) name.Replace(bad, L"_");
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] < 0x20) name.SetAt(i, L'_');
    while (name.Find(L"..") >= 0) name.Replace(L"..", L"_");
    name.Trim();
    return name;
}

} // namespace vel::cust
