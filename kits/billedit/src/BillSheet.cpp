/*
 * Paints the background of a bill page and the totals line that lies on it. The totals band falls
 * inside the sheet, so the sheet has to be drawn first or it would cover the figures. All
 * positions are offsets from the edges of the page rectangle, with side as the margin left and
 * right.
 */
#include "BillSheet.h"

#include "VelImage.h"
#include "VelImageMgr.h"

namespace vel::billedit {

namespace {
const COLORREF kSheetTotalsColour = 3506974;
}

void DrawSheet(CDC& dc, const CRect& rc, int side)
{
    dc.FillSolidRect(rc, RGB(236, 240, 245));
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    const CRect sheet(rc.left + side, rc.top + 60, rc.right - side, rc.bottom - 15);
    // Without its image the sheet is plain white; a missing pin or bottom band is simply left out.
    if (CVelImage* bk = images->GetImage(L"\\images\\salebill\\bill_top_bk.png"))
        bk->Draw9grid(dc.m_hDC, sheet, CRect(10, 10, 10, 10));
    else
        dc.FillSolidRect(sheet, RGB(255, 255, 255));
    if (CVelImage* pin = images->GetImage(L"\\images\\customer\\Pin.png"))
        pin->Draw(dc.m_hDC, rc.left + side, rc.top + 52, 24, 24);
    if (CVelImage* band = images->GetImage(L"\\images\\customer\\common_top_bg.png"))
        band->Draw9grid(dc.m_hDC, CRect(rc.left + side, rc.bottom - 85, rc.right - side, rc.bottom - 18), CRect(5, 5, 5, 5));
}

CRect TotalsBand(const CRect& rc, int side)
{
    // For a bottom of 600 the band runs from 490 to 517, two pixels into the bottom image that
    // starts at 515.
    return CRect(rc.left + side, rc.bottom - 110, rc.right - side, rc.bottom - 83);
}

void DrawTotals(CDC& dc, const CRect& band, int width, CFont& font, const CString& count, const CString& amount,
                const TotalsPlaces& places, bool clip)
{
    dc.FillSolidRect(band, RGB(245, 248, 252));
    // The caller's font, mode and colour are kept here and put back at the end, as the DC is used
    // further.
    CFont* old = dc.SelectObject(&font);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(kSheetTotalsColour);
    const UINT line = DT_VCENTER | DT_SINGLELINE;
    CRect label(band.left + 15, band.top, band.left + 120, band.bottom);
    dc.DrawText(L"合计", -1, &label, DT_LEFT | line);
    // Places are shares of width counted from the band's left edge: 0.25 to 0.5 of 800 gives 200
    // to 400.
    auto at = [&](double from, double to) {
        return CRect(band.left + static_cast<int>(from * width), band.top, band.left + static_cast<int>(to * width),
                     band.bottom);
    };
    // With clip a long figure is cut at its rectangle; otherwise it ends in an ellipsis.
    const UINT number = DT_RIGHT | line | (clip ? 0u : static_cast<UINT>(DT_END_ELLIPSIS));
    CRect c = at(places.countFrom, places.countTo), a = at(places.amountFrom, places.amountTo);
    dc.DrawText(count, -1, &c, number);
    dc.DrawText(amount, -1, &a, number);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    dc.SelectObject(old);
}

} // namespace vel::billedit
