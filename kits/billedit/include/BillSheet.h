// The page a bill editor draws behind its controls: the grey ground, the
// white sheet with its pin and the lower band, and the totals strip under
// the grid ("合计", the count, the amount).
#pragma once

#include "AfxWin.h"

namespace vel::billedit {

// Where the strip shows the count and the amount, as fractions of a width.
struct TotalsPlaces {
    double countFrom, countTo, amountFrom, amountTo;
};

// The ground, the sheet, the pin and the lower band of a page rc, the
// sheet side pixels in from the left and right edges.
void DrawSheet(CDC& dc, const CRect& rc, int side);

// The band of the totals strip on a page rc with the sheet side pixels in.
CRect TotalsBand(const CRect& rc, int side);

// The strip: the band filled, "合计" at its left and the count and amount
// right-aligned at places (fractions of width) from the band's left.
// Numbers too wide for their place end in an ellipsis unless clip is set.
void DrawTotals(CDC& dc, const CRect& band, int width, CFont& font, const CString& count, const CString& amount,
                const TotalsPlaces& places, bool clip = false);

} // namespace vel::billedit
