// Row texts of the selectors: fields joined by "|", rows of a multi-row
// pick joined by "~" (which never belongs to a row).
#pragma once

#include "WinTypes.h"
#include "afx.h"

#include <vector>

namespace vel::select {

// The fields of a row, empty ones kept, after removing any "~".
inline std::vector<CString> Fields(CString row)
{
    row.Remove(L'~');
    std::vector<CString> out;
    int start = 0;
    for (;;) {
        const int at = row.Find(L'|', start);
        if (at < 0) {
            out.push_back(row.Mid(start));
            return out;
        }
        out.push_back(row.Mid(start, at - start));
        start = at + 1;
    }
}

// The fields of a selector's pick as its owner gets it (the text in
// wParam); none when nothing is picked (no text, or only "~").
inline std::vector<CString> PickFields(WPARAM wParam)
{
    if (!wParam) return {};
    CString text(reinterpret_cast<const wchar_t*>(wParam));
    text.Remove(L'~');
    if (text.IsEmpty()) return {};
    return Fields(text);
}

// The rows of a pick text; empty pieces dropped.
inline std::vector<CString> Rows(const CString& text)
{
    std::vector<CString> out;
    int start = 0;
    for (;;) {
        const int at = text.Find(L'~', start);
        const CString piece = at < 0 ? text.Mid(start) : text.Mid(start, at - start);
        if (!piece.IsEmpty()) out.push_back(piece);
        if (at < 0) return out;
        start = at + 1;
    }
}

// A row too short for what a caller asks of it: refused with a log line.
bool RefuseShortRow(const CString& row, size_t have, size_t need, const wchar_t* what);

} // namespace vel::select
