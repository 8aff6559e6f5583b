#include "PurListCommon.h"

#include "SuperLog.h"
#include "Util.h"
#include "VelImageMgr.h"

namespace vel::purlist {

void SetListCell(CVelListCtrlData& row, int col, const wchar_t* text, COLORREF color)
{
    row.SetItemText(0, col, text, color, color == kListRed ? RGB(255, 255, 255) : kListBack);
}

void SetListLink(CVelListCtrlData& row, int col, const wchar_t* text, unsigned style)
{
    row.SetLinkItemText(0, col, text, style, kListText, kListBack);
}

CString WindowText(const CVelSelectWnd& w)
{
    CString s;
    w.GetWindowTextW(s);
    return s;
}

CString PickerDate(const CVelDateTime& d)
{
    COleDateTime t;
    const_cast<CVelDateTime&>(d).GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

CString Money(double v, const wchar_t* unit)
{
    CString s;
    s.Format(L"%.02lf%s", v, unit);
    return s;
}

bool HasFocusIn(const CWnd& w, HWND focus)
{
    return w.m_hWnd && focus && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus));
}

void LogFailure(const wchar_t* source, const wchar_t* operation, int line)
{
    CString text;
    text.Format(L"%s %s %d 出错", source, operation, line);
    CSuperLog::WriteLog(text, 1, true);
}

void PaintListBands(CDC& dc, const CRect& rc)
{
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    CRect bar(rc.left, 0, rc.right, 72);
    if (CVelImage* bg = CVelImageMgr::GetInstance()->GetImage(L"\\images\\toolbar\\toolbar_bg.png"))
        bg->Draw(dc.GetSafeHdc(), bar);
    else
        dc.FillSolidRect(&bar, RGB(244, 247, 252));
    CRect band(rc.left, 97, rc.right, 130);
    dc.FillSolidRect(&band, RGB(226, 233, 248));
    if (CVelImage* top = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png")) {
        CRect strip(rc.left, 59, rc.right, 99);
        top->Draw(dc.GetSafeHdc(), strip);
    }
}

int DrawTotal(CDC& dc, int x, const CRect& caption, const wchar_t* label, const CString& value, COLORREF color)
{
    dc.SetBkMode(TRANSPARENT);
    CRect r(x, caption.top - 4, x + 400, caption.bottom + 4);
    dc.SetTextColor(RGB(60, 60, 60));
    dc.DrawText(label, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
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

} // namespace vel::purlist
