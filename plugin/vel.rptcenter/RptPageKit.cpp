/*
 * Gives the report pages their common template, header painting, list layout and handling of
 * ticked rows. A page calls PageTemplate when it is created, SetUpPlainList once for its list, and
 * PlaceList at each size change. SmsToTicked builds on TickedTexts and passes the result to the
 * host.
 */
#include "RptPageKit.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "RptCenterBLL.h"
#include "VelListCtrl.h"

namespace vel::rpt {

DialogTemplate PageTemplate()
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    return t;
}


void TickAll(CVelListCtrl& list, int nCheckCol, int nState)
{
    for (int r = 0; r < list.GetItemCount(); ++r) list.SetCheckbox(r, nCheckCol, nState ? 1 : 0);
    list.Invalidate();
}

// With a minimum length of 5, ticked rows holding " 12345 ", "12" and "67890" give "12345,67890":
// the length is checked after trimming. A minimum of at least 1 is what keeps empty texts out.
CString TickedTexts(CVelListCtrl& list, int nCheckCol, int nTextCol, int nMinLength)
{
    CString out;
    for (int r = 0; r < list.GetItemCount(); ++r) {
        if (list.GetCheckbox(r, nCheckCol) != 1) continue;
        CString text = list.GetItemText(r, nTextCol);
        text.Trim();
        if (text.GetLength() < nMinLength) continue;
        if (!out.IsEmpty()) out += L",";
        out += text;
    }
    return out;
}

// For a WM_PAINT handler only, as CPaintDC needs. The buffer is declared after the paint DC and so
// is destroyed before it.
void PaintPage(CWnd* pPage)
{
    CPaintDC dc(pPage);
    CRect rc;
    pPage->GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CRptCenterBLL::PaintPageTop(mem, rc, 72);
}

void SmsToTicked(CWnd* pPage, CVelListCtrl& list, int nCheckCol, int nTelCol, int nMinLength, const wchar_t* strNoneTip)
{
    const CString numbers = TickedTexts(list, nCheckCol, nTelCol, nMinLength);
    if (numbers.IsEmpty()) {
        CRptCenterBLL::ToolTip(pPage, strNoneTip);
        return;
    }
    // The pointer is to a local string, so it is valid just during this call.
    if (CPluginMain* host = CRptCenterBLL::HostOf(pPage))
        host->OnPluginCommand(101, reinterpret_cast<INT_PTR>(L"FKFFDX01"), reinterpret_cast<INT_PTR>(numbers.GetString()),
                              0, 0);
}

void SetUpPlainList(CVelListCtrlBase& list, bool bTotals)
{
    list.SetItemHeight(35);
    list.SetBkColor(RGB(255, 255, 255));
    list.SetSortEnable(0);
    CRptCenterBLL::SetUpList(list, bTotals);
}

void PlaceList(CVelListCtrlBase& list, int top, int cx, int height, const double* shares, int count)
{
    list.MoveWindow(0, top, cx, height > 0 ? height : 0);
    CRect inner;
    list.GetClientRect(&inner);
    for (int c = 0; c < count; ++c) list.SetColumnWidth(c, static_cast<int>(inner.Width() * shares[c]));
}

} // namespace vel::rpt
