/*
 * Paints a horizontal progress bar from skin pictures over the parent's background, with the
 * window text and an optional percentage centred on it. Position and range stay in the base
 * control; Fraction turns them into a share from which fill width, percentage and text colour all
 * follow. OnPaint draws everything in one pass, so nothing is erased beforehand.
 */
#include "VelProgressCtrl.h"

#include "BackgroundCopy.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "SkinLook.h"

CVelProgressCtrl::CVelProgressCtrl()
{
    m_pTrack = vel::skin::Picture(L"\\mainframe\\skin\\AppStore\\progress_bg.png");
    m_pFill = vel::skin::Picture(L"\\mainframe\\skin\\AppStore\\progress.png");
    vel::skin::CreateCaptionFont(m_font);
}

HBITMAP CVelProgressCtrl::GetBackBitmapW(HWND hWnd)
{
    return vel::skin::ParentBitmap(hWnd);
}

double CVelProgressCtrl::Fraction() const
{
    int lower = 0, upper = 0;
    GetRange(lower, upper);
    // An empty range would divide by zero: it shows as empty.
    if (upper == lower) return 0.0;
    return static_cast<double>(GetPos() - lower) / (upper - lower);
}

CString CVelProgressCtrl::GetCaption() const
{
    CString caption;
    GetWindowText(caption);
    if (m_bShowPercent) {
        CString percent;
        // Adding 0.5 rounds to the nearest whole number: 0.456 shows as 46%.
        percent.Format(L"%d%% ", static_cast<int>(Fraction() * 100 + 0.5));
        caption += percent;
    }
    return caption;
}

COLORREF CVelProgressCtrl::GetCaptionColor() const
{
    // From about the middle on, the fill lies under the centred caption, so the text turns white.
    return Fraction() > 0.45 ? RGB(255, 255, 255) : RGB(67, 67, 67);
}

int CVelProgressCtrl::GetFillWidth() const
{
    CRect rc;
    GetClientRect(&rc);
    // The 10 pixels leave room for two 4 pixel caps and a 1 pixel margin at each side: 210 wide at
    // one half gives 100, and when full the right cap ends at 209.
    return static_cast<int>((rc.Width() - 10) * Fraction());
}

void CVelProgressCtrl::PreSubclassWindow()
{
    ModifyStyle(WS_BORDER, 0);
    ModifyStyleEx(WS_EX_STATICEDGE, 0);
    CProgressCtrl::PreSubclassWindow();
}

BOOL CVelProgressCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CVelProgressCtrl::OnPaint()
{
    // Painted whole here: the window layer shows drawing made while painting only.
    CPaintDC dc(this);
    Paint(&dc);
}

void CVelProgressCtrl::Paint(CDC* target)
{
    CRect r;
    GetClientRect(&r);
    CMemDC dc(target, r);
    if (HBITMAP back = GetBackBitmapW(m_hWnd)) {
        CDC mem;
        mem.CreateCompatibleDC(dc);
        // The bitmap is this method's to free, and it must be deselected before DeleteObject can
        // do so.
        HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), back);
        dc->BitBlt(r.left, r.top, r.Width(), r.Height(), &mem, 0, 0, SRCCOPY);
        ::SelectObject(mem.GetSafeHdc(), old);
        ::DeleteObject(back);
    }
    if (GetStyle() & PBS_VERTICAL) return;
    const HDC h = dc->GetSafeHdc();
    CRect track(r.left, r.top, r.right, r.top + 14);
    m_pTrack->Draw9grid(h, track, CRect(5, 4, 5, 4));
    const int w = GetFillWidth();
    const int fw = m_pFill->GetWidth();
    m_pFill->StretchBlt(h, r.left + 1, r.top, 4, 12, 0, 0, 4, 12);
    if (w > 0) m_pFill->StretchBlt(h, r.left + 5, r.top, w, 12, 8, 0, 2, 12);
    m_pFill->StretchBlt(h, r.left + 5 + w, r.top, 4, 12, 15, 0, fw - 15, 12);
    const CString caption = GetCaption();
    if (caption.IsEmpty()) return;
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetCaptionColor());
    dc->DrawText(caption, &track, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    dc->SelectObject(old);
}
