/*
 * Shows one shared tip window that fades, places itself and wraps its text. GetInstance makes the
 * object on first use, and Create must give it a window before ShowToolTips can measure text or
 * move it. ShowToolTips stores the text, works out the place and restarts the fade object, which
 * then runs on the timer messages handed over by OnTimer. OnPaint draws the stored text over the
 * background picture.
 */
#include "VelToolTips.h"

#include "MemDC.h"
#include "SkinWindowClass.h"
#include "TipFade.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <algorithm>
#include <cmath>

CVelToolTips* CVelToolTips::s_pInstance = nullptr;

CVelToolTips* CVelToolTips::GetInstance()
{
    if (!s_pInstance) s_pInstance = new CVelToolTips;
    return s_pInstance;
}

void CVelToolTips::DestroyInstance()
{
    // Clearing the pointer lets a later GetInstance build a fresh object, which needs its own
    // Create.
    delete s_pInstance;
    s_pInstance = nullptr;
}

CVelToolTips::CVelToolTips() : m_fade(std::make_unique<vel::skin::TipFade>(1500))
{
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    vel::skin::RegisterSkinClass(L"CVelToolTips");
}

CVelToolTips::~CVelToolTips()
{
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CVelToolTips::Create(CWnd* pParent, UINT)
{
    // Taken with each window: the one tip object outlives windows, and the
    // picture cache may have been emptied since the last one.
    m_pBack = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\dialog\\tipwnd_bg.png");
    // Opened hidden and with no size; ShowToolTips gives it both place and extent.
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"CVelToolTips", L"", WS_POPUP, 0, 0, 0, 0,
                    pParent ? pParent->m_hWnd : nullptr, nullptr)
               ? 1
               : 0;
}

int CVelToolTips::GetAlpha() const { return m_fade->Alpha(); }

int CVelToolTips::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
    m_fade->SetAlpha(*this, 235);
    return 0;
}

int CVelToolTips::TextHeight(const CString& text, int width)
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    // Both side paddings come off the width, and at least 1 pixel remains for a narrow tip.
    // DT_CALCRECT only measures and draws nothing.
    CRect calc(0, 0, std::max(1, width - 2 * kPadding), 0);
    dc.DrawText(text, &calc, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
    dc.SelectObject(old);
    return calc.Height();
}

int CVelToolTips::ShowToolTips(CString text, CPoint pt, int kind, int displayMs, CSize size)
{
    m_strText = text;
    m_nKind = kind;
    m_fade->SetDisplayTime(displayMs);
    m_fade->Stop(*this);
    // A text longer than a line makes the tip as high as its wrapped lines.
    size.cy = std::max<LONG>(size.cy, TextHeight(text, size.cx) + 2 * kPadding);
    CRect target(pt.x, pt.y, pt.x + size.cx, pt.y + size.cy);
    // The point (0, 0) stands for the middle of the main window. With a main window from 100 to
    // 1100 and a tip 200 wide, left is 100 + 500 - 100 = 500.
    if (pt.x == 0 && pt.y == 0) {
        CRect main(0, 0, 0, 0);
        if (HWND hMain = CUtil::GetVelMainDlgHwnd(); ::IsWindow(hMain)) ::GetWindowRect(hMain, &main);
        const int left = main.left + main.Width() / 2 - size.cx / 2, top = main.top + main.Height() / 2 - size.cy / 2;
        target = CRect(left, top, left + size.cx, top + size.cy);
    }
    // A repeated tip with the same place and size skips the move, which would hide the window.
    if ((target.left != m_nLastX || target.top != m_nLastY || target.Size() != m_rcWnd.Size()) && !text.IsEmpty()) {
        m_nLastX = target.left;
        m_nLastY = target.top;
        m_rcWnd = target;
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, target.left, target.top, target.Width(), target.Height(),
                     SWP_HIDEWINDOW | SWP_NOACTIVATE);
    }
    Invalidate();
    m_fade->Start(*this);
    return 1;
}

void CVelToolTips::OnTimer(UINT_PTR nIDEvent)
{
    bool hidden = false;
    if (!m_fade->OnTimer(*this, nIDEvent, hidden)) return CWnd::OnTimer(nIDEvent);
    // Forgetting the last place makes the next tip at that spot go through placement again.
    if (hidden) m_nLastX = m_nLastY = 0;
}

void CVelToolTips::OnMouseMove(UINT nFlags, CPoint point)
{
    m_fade->Hold(*this);
    CWnd::OnMouseMove(nFlags, point);
}

void CVelToolTips::OnMouseLeave()
{
    m_fade->Release(*this);
    Invalidate();
}

// OnPaint fills the client area through a memory DC, so a separate erase would only add flicker.
BOOL CVelToolTips::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelToolTips::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, rc);
    if (m_pBack && m_pBack->IsValid()) m_pBack->Draw9grid(dc.GetSafeHdc(), rc, CRect(8, 8, 8, 8));
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(60, 60, 60));
    CRect box = rc;
    box.DeflateRect(kPadding, kPadding);
    CRect calc = box;
    dc.DrawText(m_strText, &calc, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
    // Text that fits on one line is centred both ways; longer text is wrapped instead.
    if (calc.Width() <= box.Width()) {
        dc.DrawText(m_strText, &box, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    } else {
        CRect need = box;
        dc.DrawText(m_strText, &need, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
        // DT_VCENTER works only with single lines, so wrapped text is centred by hand: 36 pixels
        // of text in a box of 60 start 12 lower. Text taller than the box starts at its top.
        box.top += std::max(0, (box.Height() - need.Height()) / 2);
        dc.DrawText(m_strText, &box, DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
    }
    dc.SelectObject(old);
}
