/*
 * Puts a skinned button in a topmost window of its own and reports clicks to the window it was
 * made for. One hook, shared by all buttons, watches the main window and passes its moves and page
 * changes on to them; a button answers a move by sending its notify window a WM_SIZE, and a page
 * change by showing or hiding itself. The button list, the hook and the main window handle are
 * shared state that Create fills and the last button to go clears.
 */
#include "VelPopupBtn.h"

#include "MainTabItem.h"
#include "MemDC.h"
#include "SkinWindowClass.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <algorithm>
#include <vector>

namespace {

HWND g_hMain = nullptr;        // the watched main window
std::vector<HWND> g_buttons;   // every pop-up button's window
HHOOK g_velPopupBtnHook = nullptr;

// A button's window is gone. The hook and the watched main window go with
// the last button: a main window held past its buttons may be gone too, and
// the next button is told of the main window it is made for.
void VelPopupBtnForget(HWND h)
{
    // May run twice for one button, from WM_DESTROY and from the destructor; erasing a handle that
    // is no longer listed does nothing.
    if (h) std::erase(g_buttons, h);
    if (!g_buttons.empty()) return;
    if (g_velPopupBtnHook) {
        ::UnhookWindowsHookEx(g_velPopupBtnHook);
        g_velPopupBtnHook = nullptr;
    }
    g_hMain = nullptr;
}

CVelImage* VelPopupBtnSkin(const wchar_t* key) { return CVelImageMgr::GetInstance()->GetImage(key); }

} // namespace

CVelPopupBtn::CVelPopupBtn()
    : m_pImage{VelPopupBtnSkin(L"\\images\\btn\\public\\popupbtn_normal.png"), VelPopupBtnSkin(L"\\images\\btn\\public\\popupbtn_over.png"),
               VelPopupBtnSkin(L"\\images\\btn\\public\\popupbtn_press.png")}
{
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    vel::skin::RegisterSkinClass(L"VelPopupBtn");
}

CVelPopupBtn::~CVelPopupBtn()
{
    const HWND h = m_hWnd;
    if (::IsWindow(h)) DestroyWindow();
    VelPopupBtnForget(h);
}

int CVelPopupBtn::Create(CString caption, CWnd* pNotify, HWND hMain, int)
{
    // The first button's main window counts for all later ones until the last button is gone.
    if (!g_hMain) g_hMain = hMain;
    m_hNotify = pNotify ? pNotify->m_hWnd : nullptr;
    m_strCaption = caption;
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"VelPopupBtn", L"", WS_POPUP, 0, 0, 0, 0, m_hNotify, nullptr))
        return 0;
    // This kind of hook sees messages sent to windows of this thread, not posted ones. The main
    // window has to belong to the thread, and a page change has to be sent to be noticed.
    if (!g_velPopupBtnHook) g_velPopupBtnHook = ::SetWindowsHookEx(WH_CALLWNDPROC, &CVelPopupBtn::Hook, nullptr, ::GetCurrentThreadId());
    g_buttons.push_back(m_hWnd);
    return 1;
}

LRESULT CALLBACK CVelPopupBtn::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && cwp && cwp->hwnd && cwp->hwnd == g_hMain) {
        const std::vector<HWND> buttons = g_buttons; // a button may go while told
        if (cwp->message == WM_MOVE)
            for (HWND h : buttons) ::SendMessage(h, MSG_PANEL_MOVE, cwp->wParam, cwp->lParam);
        else if (cwp->message == MSG_PAGE || cwp->message == MSG_PAGE2)
            for (HWND h : buttons) ::SendMessage(h, MSG_PAGE, cwp->wParam, cwp->lParam);
    }
    return ::CallNextHookEx(g_velPopupBtnHook, code, wParam, lParam);
}

void CVelPopupBtn::ShowWindowEx(int bShow)
{
    // Remembers what the caller asked for, so a page change can hide the window and a later one
    // can bring it back.
    m_bVisible = bShow ? 1 : 0;
    ShowWindow(m_bVisible ? SW_SHOW : SW_HIDE);
}

BOOL CVelPopupBtn::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CVelPopupBtn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_PANEL_MOVE: return OnPanelMove(wParam, lParam);
    case MSG_PAGE: return OnPopupBtnSetItem(wParam, lParam);
    case WM_HELP: return TRUE;
    case WM_DESTROY: VelPopupBtnForget(m_hWnd); break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CVelPopupBtn::OnPanelMove(WPARAM, LPARAM)
{
    // The WM_SIZE carries a size of zero, so its handler has to fetch the real one itself.
    if (::IsWindow(m_hNotify)) ::SendMessage(m_hNotify, WM_SIZE, SIZE_RESTORED, 0);
    return 1;
}

// A zero wParam changes nothing. Otherwise the button shows only if the tab's page is its notify
// window, that page is visible and ShowWindowEx last asked for it to show.
LRESULT CVelPopupBtn::OnPopupBtnSetItem(WPARAM wParam, LPARAM)
{
    if (!wParam) return 0;
    // The page's window object is a field of the tab record, read as such.
    CWnd* page = MainTabPage(wParam);
    if (!page || page->m_hWnd != m_hNotify) {
        ShowWindow(SW_HIDE);
        return 0;
    }
    ShowWindow(::IsWindowVisible(m_hNotify) && m_bVisible ? SW_SHOW : SW_HIDE);
    return 1;
}

void CVelPopupBtn::OnMouseMove(UINT nFlags, CPoint point)
{
    // Tracking is asked for once per visit, until OnMouseLeave clears the flag. The repaint for
    // the hover look waits for the hover notice after 25 ms.
    if (!m_bHover) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, m_hWnd, 25};
        ::TrackMouseEvent(&tme);
        m_bHover = 1;
    }
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    CWnd::OnMouseMove(nFlags, point);
}

void CVelPopupBtn::OnMouseHover(UINT, CPoint)
{
    if (m_bHover) Invalidate(FALSE);
}

void CVelPopupBtn::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_bHover) {
        m_bPressed = 1;
        Invalidate(FALSE);
    }
    CWnd::OnLButtonDown(nFlags, point);
}

// Leaving the button clears m_bPressed, so a press that is dragged off sends no click. The
// receiver gets a pointer to the button's own caption and has to copy the text to keep it.
void CVelPopupBtn::OnLButtonUp(UINT nFlags, CPoint point)
{
    // The pressed look stays until the pointer leaves.
    if (m_bPressed && ::IsWindow(m_hNotify))
        ::SendMessage(m_hNotify, MSG_CLICK, reinterpret_cast<WPARAM>(m_strCaption.GetString()), 0);
    CWnd::OnLButtonUp(nFlags, point);
}

void CVelPopupBtn::OnMouseLeave()
{
    m_bHover = 0;
    m_bPressed = 0;
    Invalidate(FALSE);
}

BOOL CVelPopupBtn::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelPopupBtn::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, CRect(0, 0, 0, 0), 1);
    if (!dc.IsMemDC()) return;
    // This colour has to match the key set at the end of the paint; a pixel left in it turns
    // see-through.
    dc.FillSolidRect(&rc, RGB(248, 249, 254));
    CFont* old = dc.SelectObject(&m_font);
    HDC hdc = dc.GetSafeHdc();
    CVelImage* pic = m_bPressed ? m_pImage[2] : m_bHover ? m_pImage[1] : m_pImage[0];
    const int W = pic->GetWidth(), H = pic->GetHeight();
    // A wide button keeps the picture's last 30 columns at their own width. With a picture 90 wide
    // on a button 150 wide, the first 60 columns are stretched over 120 and the last 30 fill 120
    // to 150.
    if (W < rc.Width()) {
        pic->StretchBlt(hdc, rc.left, rc.top, rc.Width() - 30, rc.Height(), 0, 0, W - 30, H);
        pic->StretchBlt(hdc, rc.right - 30, rc.top, 30, rc.Height(), W - 30, 0, 30, H);
    } else {
        pic->StretchBlt(hdc, rc.left, rc.top, rc.Width(), rc.Height(), 0, 0, W, H);
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    CRect text(rc.left + 10, rc.top + 5, rc.right - 10, rc.top + 21);
    dc.DrawText(m_strCaption, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    dc.SelectObject(old);
    // What the picture leaves uncovered is see-through.
    CUtil::SetLayeredWindowAplha(m_hWnd, 0, LWA_COLORKEY, RGB(248, 249, 254));
}
