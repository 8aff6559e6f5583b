/*
 * Draws a skinned frame and arrow around the system date picker and reports date changes to the
 * parent. The SetTime overloads keep m_lastTime in step with the control, and OnChanged compares
 * against it to decide whether to jump to the next field. PaintSkin stores the arrow's rectangle,
 * which the mouse handlers use to tell an arrow press from a click in the fields. On request the
 * window is destroyed and built again in the same place.
 */
#include "VelDateTime.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "SkinLook.h"
#include "WindowPlace.h"

using vel::skin::Picture;

CVelDateTime::CVelDateTime()
{
    ::GetLocalTime(&m_lastTime);
    m_pFrame = Picture(L"\\images\\main\\edit\\edit_normal.png");
    m_pFrameHover = Picture(L"\\images\\main\\edit\\edit_on.png");
    m_pArrow = Picture(L"\\images\\main\\edit\\dropArrow_normal.png");
    m_pArrowHover = Picture(L"\\images\\main\\edit\\dropArrow_on.png");
    m_pArrowPressed = Picture(L"\\images\\main\\edit\\dropArrow_press.png");
    m_pArrowDisabled = Picture(L"\\images\\main\\edit\\dropArrow_disable.png");
    vel::skin::CreateCaptionFont(m_font);
    MapReflectNotify(DTN_DATETIMECHANGE, &CVelDateTime::OnChanged);
}

BOOL CVelDateTime::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(L"SysDateTimePick32", nullptr, dwStyle, rect, pParentWnd, nID) ? 1 : 0;
}

BOOL CVelDateTime::SetTime(const COleDateTime& time)
{
    const bool ok = time.GetStatus() == COleDateTime::valid;
    // For an invalid time the fields become 65535, the value of -1 as a WORD, so the stored day
    // matches no real one in OnChanged.
    m_lastTime.wYear = static_cast<WORD>(ok ? time.GetYear() : -1);
    m_lastTime.wMonth = static_cast<WORD>(ok ? time.GetMonth() : -1);
    m_lastTime.wDayOfWeek = static_cast<WORD>(ok ? time.GetDayOfWeek() + 1 : -1);
    m_lastTime.wDay = static_cast<WORD>(ok ? time.GetDay() : -1);
    m_lastTime.wHour = static_cast<WORD>(ok ? time.GetHour() : -1);
    m_lastTime.wMinute = static_cast<WORD>(ok ? time.GetMinute() : -1);
    m_lastTime.wSecond = static_cast<WORD>(ok ? time.GetSecond() : -1);
    return CDateTimeCtrl::SetTime(time);
}

BOOL CVelDateTime::SetTime(const CTime* pTime)
{
    SYSTEMTIME st{};
    if (!pTime || !pTime->GetAsSystemTime(st)) {
        const WORD none = static_cast<WORD>(-1);
        // With no usable time the date fields become 0 and the time fields 65535; day 0 matches no
        // calendar day.
        st = SYSTEMTIME{0, 0, 0, 0, none, none, none, 0};
    }
    m_lastTime.wYear = st.wYear;
    m_lastTime.wMonth = st.wMonth;
    m_lastTime.wDayOfWeek = st.wDayOfWeek;
    m_lastTime.wDay = st.wDay;
    m_lastTime.wHour = st.wHour;
    m_lastTime.wMinute = st.wMinute;
    m_lastTime.wSecond = st.wSecond;
    // A null pointer is passed on, as MFC takes it to mean that no date is set.
    return CDateTimeCtrl::SetTime(pTime);
}

BOOL CVelDateTime::SetTime(SYSTEMTIME* pTime)
{
    if (!pTime) return FALSE;
    // The stored milliseconds survive the copy, as the other two overloads do not touch them
    // either.
    const WORD ms = m_lastTime.wMilliseconds;
    m_lastTime = *pTime;
    m_lastTime.wMilliseconds = ms;
    return CDateTimeCtrl::SetTime(pTime);
}

void CVelDateTime::OnChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    if (pResult) *pResult = 0;
    auto* change = reinterpret_cast<NMDATETIMECHANGE*>(pNMHDR);
    if (m_bAutoJump) {
        // An unchanged day means another field was edited, so a right arrow key moves on to the
        // next one. With 14 stored, a new month still brings day 14 and jumps; day 15 is stored
        // instead and the cursor stays. The key is posted, so it is handled after this
        // notification has finished.
        if (change->st.wDay == m_lastTime.wDay)
            PostMessage(WM_KEYDOWN, VK_RIGHT, 0);
        else
            m_lastTime = change->st;
    }
    // The parent receives a pointer to the notification data, which is good only during the call;
    // it must copy what it wants to keep.
    if (CWnd* parent = GetParent())
        parent->SendMessage(MSG_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(change));
}

void CVelDateTime::PreSubclassWindow()
{
    ModifyStyle(WS_CLIPCHILDREN | WS_BORDER, 0);
    ModifyStyleEx(WS_EX_ACCEPTFILES, WS_EX_CLIENTEDGE);
    CDateTimeCtrl::PreSubclassWindow();
}

void CVelDateTime::PaintSkin(CDC* target)
{
    CRect w;
    GetWindowRect(&w);
    // The window rectangle is moved to the origin, so only its size matters for the drawing below.
    w.OffsetRect(-w.left, -w.top);
    CMemDC dc(target, w);
    const HDC h = dc->GetSafeHdc();
    (m_bHover ? m_pFrameHover : m_pFrame)->Draw9grid(h, w, CRect(2, 2, 2, 2));
    // The arrow takes 21 pixels and leaves one for the frame: in a window 120 wide it runs from 98
    // to 119.
    m_rcArrow = CRect(w.right - 22, w.top, w.right - 1, w.bottom - 1);
    CVelImage* arrow = m_pArrow;
    // The disabled look comes first, so leftover hover or press flags cannot show on a disabled
    // control.
    if (!IsWindowEnabled())
        arrow = m_pArrowDisabled;
    else if (m_bOverArrow)
        arrow = m_bPressed ? m_pArrowPressed : m_pArrowHover;
    arrow->Draw(h, m_rcArrow);
}

void CVelDateTime::OnPaint()
{
    // The frame and arrow stand in for the system's own; the date fields
    // paint themselves over the frame's middle.
    CPaintDC dc(this);
    PaintSkin(&dc);
}

BOOL CVelDateTime::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CVelDateTime::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bHover) {
        m_bHover = 1;
        // The hover frame appears with the hover message after 100 ms, not on the first move.
        vel::skin::TrackMouse(m_hWnd, TME_LEAVE | TME_HOVER, 100);
    }
    // This flag decides whether the next button press counts as an arrow press.
    m_bOverArrow = m_rcArrow.PtInRect(point) ? 1 : 0;
    CDateTimeCtrl::OnMouseMove(nFlags, point);
}

void CVelDateTime::OnMouseHover(UINT, CPoint)
{
    Invalidate(FALSE);
}

void CVelDateTime::OnMouseLeave()
{
    if (m_bHover) {
        m_bOverArrow = m_bPressed = m_bHover = 0;
        Invalidate(FALSE);
    }
    CDateTimeCtrl::OnMouseLeave();
}

void CVelDateTime::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_bOverArrow) {
        m_bPressed = 1;
        InvalidateRect(&m_rcArrow, FALSE);
    }
    CDateTimeCtrl::OnLButtonDown(nFlags, point);
}

void CVelDateTime::OnLButtonUp(UINT nFlags, CPoint point)
{
    // Only a press that began on the arrow has something to undo here.
    if (m_bPressed) {
        m_bPressed = 0;
        InvalidateRect(&m_rcArrow, FALSE);
    }
    CDateTimeCtrl::OnLButtonUp(nFlags, point);
}

LRESULT CVelDateTime::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled before the base class sees it, since Recreate destroys the very window that received
    // the message.
    if (message == MSG_RECREATE) return Recreate();
    return CDateTimeCtrl::WindowProc(message, wParam, lParam);
}

LRESULT CVelDateTime::Recreate()
{
    // Place, style, font and focus must be read while the old window still exists.
    const vel::skin::WindowPlace place = vel::skin::TakePlace(this);
    CWnd* before = GetWindow(GW_HWNDPREV);
    // The neighbour is kept as a handle, so IsWindow can check after the rebuild whether it is
    // still there.
    const HWND after = before ? before->m_hWnd : nullptr;
    DestroyWindow();
    if (!CreateEx(place.exStyle, L"SysDateTimePick32", nullptr, place.style, place.rect, place.parent, place.id))
        return -1;
    if (place.font) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(place.font), TRUE);
    if (place.focused) SetFocus();
    // Inserting the new window behind its former neighbour keeps its place in the z-order, and
    // with it the tab order. Without a neighbour it is just shown.
    if (::IsWindow(after))
        SetWindowPos(CWnd::FromHandle(after), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    else
        ShowWindow(SW_SHOW);
    return 0;
}
