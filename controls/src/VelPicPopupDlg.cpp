/*
 * Shows a picture in a small borderless pop-up shaped like a speech bubble, with its pointer on
 * the left or right side. The constructor registers the window class, Create makes a hidden window
 * of zero size, and ShowPicture loads the picture, then moves, sizes and shows the window. The
 * size change cuts the window to the bubble, and painting draws the picture and an outline in the
 * same shape. m_nDirection picks the side for placing, shaping and painting alike, so it has to be
 * set before ShowPicture.
 */
#include "VelPicPopupDlg.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "SkinLook.h"

#include <cwchar>

namespace {

constexpr COLORREF kOutline = RGB(200, 213, 229);
constexpr int kPointerSide = 15;
constexpr int kOtherSides = 10;

// A class that is already registered is reused. When registration fails the flag stays false, so
// the next constructor tries again.
void RegisterPopupClass()
{
    static bool registered = false;
    if (registered) return;
    WNDCLASS existing{};
    if (!::GetClassInfo(nullptr, CVelPicPopupDlg::kClassName, &existing)) {
        WNDCLASS wc{};
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = nullptr;
        wc.lpszClassName = CVelPicPopupDlg::kClassName;
        if (!::RegisterClass(&wc)) throw new CVelPicPopupClassException;
    }
    registered = true;
}

} // namespace

BOOL CVelPicPopupClassException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT) const
{
    if (!lpszError || nMaxError == 0) return FALSE;
    // wcsncpy writes no terminator when it cuts the text, so the last slot is kept for one.
    std::wcsncpy(lpszError, L"CVelPicPopupDlg: window class not registered", nMaxError - 1);
    lpszError[nMaxError - 1] = L'\0';
    return TRUE;
}

CVelPicPopupDlg::CVelPicPopupDlg()
{
    RegisterPopupClass();
}

CVelPicPopupDlg::~CVelPicPopupDlg()
{
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CVelPicPopupDlg::Create(CWnd* pParentWnd, UINT)
{
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, nullptr, WS_POPUP, CRect(0, 0, 0, 0), pParentWnd, 0)
               ? 1
               : 0;
}

int CVelPicPopupDlg::ShowPicture(CString strPath, CPoint point, int cx, int cy)
{
    m_pImage = vel::skin::Picture(strPath);
    if (::IsWindow(m_hWnd)) {
        InvalidateRect(&m_rcPicture, TRUE);
        // The pointer's tip stays at point.x either way: with x 300 and a width of 200 the window
        // spans 300 to 500 for direction 1 and 100 to 300 otherwise.
        const int x = m_nDirection == 1 ? point.x : point.x - cx;
        SetWindowPos(CWnd::FromHandle(HWND_NOTOPMOST), x, point.y, cx, cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // The side may have changed while the size stayed.
        if (m_nShapeDirection != m_nDirection) OnSize(0, cx, cy);
        Invalidate(FALSE);
    }
    return 1;
}

CRect CVelPicPopupDlg::PictureRect(int cx, int cy) const
{
    // For 200 by 150, direction 1 gives (15, 10, 190, 140) and the other side (10, 10, 185, 140);
    // the wider margin leaves room for the pointer.
    return m_nDirection == 1 ? CRect(kPointerSide, kOtherSides, cx - kOtherSides, cy - kOtherSides)
                             : CRect(kOtherSides, kOtherSides, cx - kPointerSide, cy - kOtherSides);
}

void CVelPicPopupDlg::MakeShape(CRgn& rgn, int cx, int cy) const
{
    CRgn body, pointer;
    POINT tri[3];
    if (m_nDirection == 1) {
        body.CreateRoundRectRgn(5, 0, cx, cy, 5, 5);
        tri[0] = {5, cy / 2 - 8};
        tri[1] = {0, cy / 2};
        tri[2] = {5, cy / 2 + 8};
    } else {
        // The body ends where the pointer starts, as on the other side: an
        // overlap would cut a notch into the exclusive-or.
        body.CreateRoundRectRgn(0, 0, cx - 5, cy, 5, 5);
        tri[0] = {cx - 5, cy / 2 - 8};
        tri[1] = {cx, cy / 2};
        tri[2] = {cx - 5, cy / 2 + 8};
    }
    pointer.CreatePolygonRgn(tri, 3, ALTERNATE);
    // CombineRgn needs an existing region as its target, so an empty one is made first.
    rgn.CreateRectRgn(0, 0, 0, 0);
    rgn.CombineRgn(&body, &pointer, RGN_XOR);
}

void CVelPicPopupDlg::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (cx <= 0 || cy <= 0) return;
    CRgn shape;
    MakeShape(shape, cx, cy);
    // The window keeps the region.
    SetWindowRgn(static_cast<HRGN>(shape.Detach()), TRUE);
    m_nShapeDirection = m_nDirection;
}

BOOL CVelPicPopupDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CVelPicPopupDlg::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty()) return;
    CMemDC dc(&paint, rc);
    dc->FillSolidRect(&rc, RGB(255, 255, 255));
    m_rcPicture = PictureRect(rc.Width(), rc.Height());
    if (m_pImage && m_pImage->IsValid()) m_pImage->Draw(dc->GetSafeHdc(), m_rcPicture);
    CRgn shape;
    MakeShape(shape, rc.Width(), rc.Height());
    CBrush outline(kOutline);
    dc->FrameRgn(&shape, &outline, 1, 1);
}

void CVelPicPopupDlg::OnTimer(UINT_PTR nIDEvent)
{
    CWnd::OnTimer(nIDEvent);
}
