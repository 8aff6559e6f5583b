/*
 * Builds a flat JSON object by pairing two string lists by index, with names and values going
 * through the same quoting routine.
 */
#include "SkuValText.h"

namespace vel::product {

namespace {

CString JsonString(const CString& text)
{
    CString out = L"\"";
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        switch (c) {
        case L'"': out += L"\\\""; break;
        case L'\\': out += L"\\\\"; break;
        case L'\n': out += L"\\n"; break;
        case L'\r': out += L"\\r"; break;
        case L'\t': out += L"\\t"; break;
        default:
            if (c < 0x20) {
                CString u;
                u.Format(L"\\u%04x", static_cast<unsigned>(c));
                out += u;
            } else {
                out += c;
            }
        }
    }
    out += L"\"";
    return out;
}

} // namespace

CString MakeSkuValText(const CStringArray& titles, const CStringArray& values)
{
    CString members;
    for (int i = 0; i < titles.GetSize(); ++i) {
        if (i) members += L",";
        // The titles set the length: two titles with one value give the second member "", and
        // surplus values are dropped.
        members += JsonString(titles[i]) + L":" + JsonString(i < values.GetSize() ? values[i] : CString());
    }
    return L"{" + members + L"}";
}

} // namespace vel::product
