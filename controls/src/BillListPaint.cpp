/*
 * Paints a list page's fixed background bands and its captioned totals. DrawTotal returns where
 * its text ends, so a caller can chain totals along one line.
 */
#include "BillListPaint.h"

#include "VelImageMgr.h"

namespace vel::billlist {

void PaintListBands(CDC& dc, const CRect& rc, const ListBands& look)
{
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    CRect bar(rc.left, 0, rc.right, 72);
    if (CVelImage* bg = CVelImageMgr::GetInstance()->GetImage(L"\\images\\toolbar\\toolbar_bg.png"))
        bg->Draw(dc.GetSafeHdc(), bar);
    else
        dc.FillSolidRect(&bar, RGB(244, 247, 252));
    CRect band(rc.left, 97, rc.right, 130);
    dc.FillSolidRect(&band, look.band);
    // Drawn last because it spans 59 to 99, overlapping the bar that ends at 72 and the band that
    // starts at 97.
    if (CVelImage* top = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png")) {
        CRect strip(rc.left - look.stripOverhang, 59, rc.right + look.stripOverhang, 99);
        top->Draw(dc.GetSafeHdc(), strip);
    }
}

int DrawTotal(CDC& dc, int x, const CRect& caption, const wchar_t* label, const CString& value, COLORREF color)
{
    dc.SetBkMode(TRANSPARENT);
    CRect r(x, caption.top - 4, x + 400, caption.bottom + 4);
    dc.SetTextColor(RGB(60, 60, 60));
    dc.DrawText(label, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // Measures the label's real width, as r is just a generous 400 pixels. From x 100, a label 40
    // wide and a value 55 wide return 195.
    CRect m(0, 0, 0, 0);
    dc.DrawText(label, -1, &m, DT_SINGLELINE | DT_CALCRECT);
    x += m.Width();
    CRect v(x, r.top, x + 300, r.bottom);
    dc.SetTextColor(color);
    dc.DrawText(value, -1, &v, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    CRect vm(0, 0, 0, 0);
    dc.DrawText(value, -1, &vm, DT_SINGLELINE | DT_CALCRECT);
    return x + vm.Width();
}

} // namespace vel::billlist
