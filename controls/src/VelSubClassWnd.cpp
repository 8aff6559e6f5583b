/*
 * Gives an existing dialog window a skinned background, title, logo and close button by replacing
 * its window procedure. SubClassWnd creates one object per window and stores it as a window
 * property, where WindowProc finds it again for each message. NewWindowProc handles what the skin
 * needs and passes the rest to the previous procedure. Painting records the close button's
 * rectangle, which the mouse handlers and the hit test then use. The object belongs to the window
 * and deletes itself on WM_NCDESTROY.
 */
#include "VelSubClassWnd.h"

#include "Dialog.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"

namespace {

const wchar_t* const kProp = L"proc_subclass";

// The pictures are borrowed from the manager and not freed by this class. DoPaint calls them
// without a null test, so GetImage must hand back an object even for a picture that cannot be
// used.
CVelImage* VelSubClassWndSkin(const wchar_t* key) { return CVelImageMgr::GetInstance()->GetImage(key); }

} // namespace

CVelSubClassWnd::CVelSubClassWnd(HWND hWnd, bool bShowClose, bool bShowTitleBand, bool bDrag, bool bShowLogo,
                                 const CString& strTitleImage)
    : m_hWnd(hWnd),
      m_pCloseNormal(VelSubClassWndSkin(L"\\mainframe\\skin\\dialog\\close_normal.png")),
      m_pCloseHover(VelSubClassWndSkin(L"\\mainframe\\skin\\dialog\\close_on.png")),
      m_pClosePressed(VelSubClassWndSkin(L"\\mainframe\\skin\\dialog\\close_press.png")),
      m_pBack(VelSubClassWndSkin(L"\\mainframe\\skin\\dialog\\dialog_bg.png")),
      m_pTitle(VelSubClassWndSkin(strTitleImage.IsEmpty() ? CString(L"\\mainframe\\skin\\CloudLogin\\top_bk.png") : strTitleImage)),
      m_pLogo(VelSubClassWndSkin(L"\\mainframe\\skin\\dialog\\logo16.png")),
      m_bShowClose(bShowClose ? 1 : 0),
      m_bShowTitleBand(bShowTitleBand ? 1 : 0),
      m_bDrag(bDrag ? 1 : 0),
      m_bShowLogo(bShowLogo ? 1 : 0)
{
    m_hTitleFont = ::CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

// Reached through the delete in OnNcDestroy. Removing the property makes FromHandle return null
// for this handle from then on.
CVelSubClassWnd::~CVelSubClassWnd()
{
    ::RemoveProp(m_hWnd, kProp);
    if (m_hTitleFont) ::DeleteObject(m_hTitleFont);
}

CVelSubClassWnd* CVelSubClassWnd::FromHandle(HWND hWnd)
{
    return static_cast<CVelSubClassWnd*>(::GetProp(hWnd, kProp));
}

BOOL CVelSubClassWnd::SubClassWnd(HWND hWnd, bool bShowClose, bool bShowTitleBand, bool bDrag, bool bShowLogo,
                                  CString strTitleImage)
{
    // The property doubles as a mark that the window is already skinned. A second skin would save
    // our own WindowProc as the previous procedure and call itself without end.
    if (!::IsWindow(hWnd) || ::GetProp(hWnd, kProp)) return FALSE;
    // Nobody else holds this pointer. The property must be set before the procedure is swapped,
    // because WindowProc answers with the default procedure when it finds no object.
    auto* skin = new CVelSubClassWnd(hWnd, bShowClose, bShowTitleBand, bDrag, bShowLogo, strTitleImage);
    ::SetProp(hWnd, kProp, skin);
    skin->m_pPrevProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CVelSubClassWnd::WindowProc)));
    return TRUE;
}

LRESULT CALLBACK CVelSubClassWnd::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CVelSubClassWnd* skin = FromHandle(hWnd);
    if (!skin) return ::DefWindowProc(hWnd, message, wParam, lParam);
    LRESULT result = 0;
    // True asks for the default procedure's answer, false means result is final. The object may be
    // gone by the time NewWindowProc returns, so from here on only hWnd, the message arguments and
    // result are used.
    if (skin->NewWindowProc(message, wParam, lParam, result)) return ::DefWindowProc(hWnd, message, wParam, lParam);
    // Passed on: the window's own procedure answered it (the default one is
    // the dialog's last resort here, so answering twice would close twice).
    return result;
}

bool CVelSubClassWnd::NewWindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Copied to locals because a handler below can delete this object before the function ends.
    const HWND hWnd = m_hWnd;
    const WNDPROC prev = m_pPrevProc;
    switch (message) {
    // The default procedure still runs after OnPaint. On the branch that draws through a window DC
    // this is what validates the update region; otherwise WM_PAINT would keep coming.
    case WM_PAINT: OnPaint(); return true;
    case WM_ERASEBKGND:
    case WM_HELP: return true;
    case WM_NCDESTROY: result = OnNcDestroy(wParam, lParam); return false;
    case WM_NCHITTEST: {
        CRect rcWnd;
        ::GetWindowRect(hWnd, &rcWnd);
        // Made relative to the window's corner, while m_rcClose is in client coordinates, so the
        // test relies on the client area starting at that corner. With the window at (100,100), a
        // cursor at (490,110) becomes (390,10).
        const CPoint pt(GET_X_LPARAM(lParam) - rcWnd.left, GET_Y_LPARAM(lParam) - rcWnd.top);
        // Over the button the default procedure decides instead of the window's own, so a window
        // that reports its surface as caption still gets client mouse messages there.
        if (m_rcClose.PtInRect(pt)) return true;
        break;
    }
    case WM_MOUSEMOVE: OnMouseMove(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); break;
    case WM_LBUTTONDOWN: OnLButtonDown(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), lParam); break;
    case WM_LBUTTONUP:
        // The close handler may have destroyed the window and this object with it.
        if (!OnLButtonUp()) return false;
        break;
    case WM_MOUSELEAVE: OnMouseLeave(); break;
    default: break;
    }
    result = ::CallWindowProc(prev, hWnd, message, wParam, lParam);
    return false;
}

void CVelSubClassWnd::SetRegion() { CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4); }

void CVelSubClassWnd::OnPaint()
{
    CRect rcWnd;
    ::GetWindowRect(m_hWnd, &rcWnd);
    CRect rc;
    // At an unchanged size the paint is buffered and clipped by BeginPaint. After a resize, say
    // from 400x300 to 500x300, the code below draws the whole client area through a window DC,
    // which no update region clips, and the next paint at 500x300 comes back here.
    if (rcWnd.Width() == m_nLastWidth && rcWnd.Height() == m_nLastHeight) {
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(m_hWnd, &ps);
        SetRegion();
        ::GetClientRect(m_hWnd, &rc);
        CDC* pDC = CDC::FromHandle(hdc);
        CDC mem;
        mem.CreateCompatibleDC(pDC);
        CBitmap bmp;
        bmp.CreateCompatibleBitmap(pDC, rc.Width(), rc.Height());
        CBitmap* old = mem.SelectObject(&bmp);
        DoPaint(&mem, rc);
        pDC->BitBlt(rc.left, rc.top, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
        // A bitmap still selected into a DC cannot be deleted, and bmp is destroyed before mem.
        mem.SelectObject(old);
        ::EndPaint(m_hWnd, &ps);
        return;
    }
    SetRegion();
    m_nLastWidth = rcWnd.Width();
    m_nLastHeight = rcWnd.Height();
    HDC hdc = ::GetWindowDC(m_hWnd);
    ::GetClientRect(m_hWnd, &rc);
    DoPaint(CDC::FromHandle(hdc), rc);
    ::ReleaseDC(m_hWnd, hdc);
}

// Layers go from back to front: white, background picture, title band, the window's own
// MSG_PAINT_BACK drawing, logo, title, close button, and last MSG_PAINT_TOP. Both messages carry
// the address of the local rc, valid just for the duration of the call.
void CVelSubClassWnd::DoPaint(CDC* pDC, CRect rc)
{
    const HWND hWnd = m_hWnd;
    pDC->FillSolidRect(&rc, RGB(255, 255, 255));
    if (m_pBack->IsValid()) {
        // 225 is the sum of the 5 and 220 given as top and bottom margins.
        if (rc.Height() >= 225) {
            m_pBack->Draw9grid(pDC->GetSafeHdc(), rc, CRect(5, 5, 5, 220));
        } else {
            // A short window takes the top 20 rows of the picture and its last g rows, leaving out
            // the middle. At height 120 with a picture 300 high, g is 100 and the source rows are
            // 200 to 299. Across, 4 columns at either side keep their width and the 3 between them
            // are stretched.
            const int g = rc.Height() - 20, H = m_pBack->GetHeight(), w = rc.Width();
            HDC hdc = pDC->GetSafeHdc();
            m_pBack->StretchBlt(hdc, rc.left, rc.top, 4, 20, 0, 0, 4, 20);
            m_pBack->StretchBlt(hdc, rc.left + 4, rc.top, w - 8, 20, 4, 0, 3, 20);
            m_pBack->StretchBlt(hdc, rc.right - 4, rc.top, 4, 20, 7, 0, 4, 20);
            m_pBack->StretchBlt(hdc, rc.left, rc.top + 20, 4, g, 0, H - g, 4, g);
            m_pBack->StretchBlt(hdc, rc.left + 4, rc.top + 20, w - 8, g, 4, H - g, 3, g);
            m_pBack->StretchBlt(hdc, rc.right - 4, rc.top + 20, 4, g, 7, H - g, 4, g);
        }
    }
    if (m_pTitle->IsValid() && m_bShowTitleBand)
        m_pTitle->Draw9grid(pDC->GetSafeHdc(), CRect(rc.left, rc.top, rc.right, rc.top + m_pTitle->GetHeight()),
                            CRect(5, 5, 5, 5));
    ::SendMessage(hWnd, MSG_PAINT_BACK, reinterpret_cast<WPARAM>(pDC->GetSafeHdc()), reinterpret_cast<LPARAM>(&rc));
    // The handler may have destroyed the window and, with it, this object, so no member may be
    // touched after a failed test.
    if (!::IsWindow(hWnd)) return;
    int titleLeft = rc.left + 10;
    if (m_pLogo->IsValid() && m_bShowLogo) {
        m_pLogo->Draw(pDC->GetSafeHdc(), 10, 5, 0, 0);
        titleLeft = rc.left + 30;
    }
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_bShowTitleBand ? RGB(255, 255, 255) : RGB(60, 60, 60));
    HGDIOBJ oldFont = ::SelectObject(pDC->GetSafeHdc(), m_hTitleFont);
    wchar_t title[256] = {};
    ::GetWindowText(hWnd, title, 255);
    CRect rcTitle(titleLeft, rc.top + 5, rc.right - 30, rc.top + 19);
    pDC->DrawText(title, -1, &rcTitle, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    ::SelectObject(pDC->GetSafeHdc(), oldFont);
    if (m_bShowClose && m_pCloseNormal->IsValid() && m_pCloseHover->IsValid() && m_pClosePressed->IsValid()) {
        // Set during painting, so hit tests use the place where the button was last drawn. With a
        // client width of 400 and a 20 by 20 picture it spans (378,2) to (398,22).
        m_rcClose = CRect(rc.right - 2 - m_pCloseNormal->GetWidth(), rc.top + 2, rc.right - 2,
                          rc.top + 2 + m_pCloseNormal->GetHeight());
        CVelImage* pic = m_bHover && m_bPressed ? m_pClosePressed : m_bHover ? m_pCloseHover : m_pCloseNormal;
        pic->Draw(pDC->GetSafeHdc(), m_rcClose.left, m_rcClose.top, 0, 0);
    }
    ::SendMessage(hWnd, MSG_PAINT_TOP, reinterpret_cast<WPARAM>(pDC->GetSafeHdc()), reinterpret_cast<LPARAM>(&rc));
}

void CVelSubClassWnd::InvalidateClose() { ::InvalidateRect(m_hWnd, &m_rcClose, FALSE); }

void CVelSubClassWnd::OnMouseMove(CPoint pt)
{
    // One request yields one WM_MOUSELEAVE. OnMouseLeave clears the flag so that the next move
    // asks again.
    if (!m_bTracking) {
        m_bTracking = 1;
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, HOVER_DEFAULT};
        ::TrackMouseEvent(&tme);
    }
    const int over = m_rcClose.PtInRect(pt) ? 1 : 0;
    if (over != m_bHover) {
        m_bHover = over;
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        InvalidateClose();
    }
}

void CVelSubClassWnd::OnMouseLeave()
{
    m_bTracking = 0;
    // Forgetting the press here means that leaving the window with the button down and coming back
    // to release it does not close anything.
    m_bPressed = 0;
    if (m_bHover) {
        m_bHover = 0;
        InvalidateClose();
    }
}

void CVelSubClassWnd::OnLButtonDown(CPoint pt, LPARAM lParam)
{
    if (m_bHover) {
        m_bPressed = 1;
        InvalidateClose();
    }
    // A press in the top 30 rows outside the close button is turned into a caption press, which
    // starts the system's move loop. It is posted so that the window's own procedure gets the
    // original click first.
    if (!m_rcClose.PtInRect(pt) && pt.y < 30 && m_bDrag) ::PostMessage(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
}

// Closing needs both press and release over the button. The return value says whether the window,
// and therefore this object, still exists.
bool CVelSubClassWnd::OnLButtonUp()
{
    if (!m_bPressed) return true;
    m_bPressed = 0;
    if (!m_bHover || !m_bShowClose) return true;
    const HWND hWnd = m_hWnd;
    InvalidateClose();
    if (!::IsWindow(hWnd)) return false;
    ::SetWindowLongPtr(hWnd, DWLP_MSGRESULT, 0);
    ::SendMessage(hWnd, MSG_CLOSE, 0, 0);
    // A handler that destroyed its window took this object with it: end here.
    if (!::IsWindow(hWnd)) return false;
    // The slot was zeroed before MSG_CLOSE was sent, so a non-zero value means the handler wants
    // the dialog kept open. DWLP_MSGRESULT exists for dialogs, so the skinned window has to be
    // one.
    if (::GetWindowLongPtr(hWnd, DWLP_MSGRESULT) == 0) {
        // A dialog wrapped by a CDialog is ended through that object, which also runs its modal
        // loop. A plain Win32 dialog has no permanent wrapper and is ended by handle.
        if (auto* dlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd))) dlg->EndDialog(IDCANCEL);
        else ::EndDialog(hWnd, IDCANCEL);
    }
    return ::IsWindow(hWnd) != FALSE;
}

LRESULT CVelSubClassWnd::OnNcDestroy(WPARAM wParam, LPARAM lParam)
{
    const HWND hWnd = m_hWnd;
    const WNDPROC prev = m_pPrevProc;
    ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
    // The previous procedure gets this last message while the object still exists. After the
    // delete only the saved result is returned, and NewWindowProc leaves at once without reading a
    // member.
    const LRESULT result = ::CallWindowProc(prev, hWnd, WM_NCDESTROY, wParam, lParam);
    delete this; // removes the property and the font
    return result;
}
