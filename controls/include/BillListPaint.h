// What the bill list pages paint around their list: the tool bar band, the
// strip behind the tool bar and the view boxes, the band above the list,
// and the totals written after the period line.
#pragma once

#include "AfxWin.h"

namespace vel::billlist {

struct ListBands {
    COLORREF band = RGB(226, 234, 248); // the band above the list
    int stripOverhang = 0;              // how far the strip reaches past each side
};

void PaintListBands(CDC& dc, const CRect& client, const ListBands& look = ListBands());
// A label and its value after x, on the line of the caption; the x after them.
int DrawTotal(CDC& dc, int x, const CRect& caption, const wchar_t* label, const CString& value, COLORREF color);

} // namespace vel::billlist
