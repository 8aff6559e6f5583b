#include "VelBtn.h"

#include "MemDC.h"
#include "SkinLook.h"

using vel::skin::Picture;

CVelBtn::CVelBtn()
{
    const wchar_t* paths[STATE_COUNT] = {L"\\images\\toolbar\\btn_normal.png", L"\\images\\toolbar\\btn_on.png",
                                         L"\\images\\toolbar\\btn_press.png", L"\\images\\toolbar\\btn_normal.png",
                                         L"\\images\\toolbar\\btn_on.png"};
    SetPictures(paths);
    for (int i = 0; i < STATE_COUNT; ++i) m_crText[i] = vel::skin::kTextColour;
    m_crText[STATE_DISABLED] = vel::skin::kDisabledText;
    vel::skin::CreateCaptionFont(m_font);
    m_hCursor = reinterpret_cast<HICON>(::LoadCursor(nullptr, IDC_HAND));
}

CVelBtn::~CVelBtn()
{
    DropTip();
}

void CVelBtn::SetPictures(const wchar_t* const paths[STATE_COUNT])
{
    for (int i = 0; i < STATE_COUNT; ++i) m_pBack[i] = Picture(paths[i]);
}

void CVelBtn::SetBackgroundImage(const wchar_t* normal, const wchar_t* hover, const wchar_t* pressed,
                                 const wchar_t* focused, const wchar_t* disabled)
{
    auto empty = [](const wchar_t* s) { return !s || !*s; };
    const wchar_t* paths[STATE_COUNT] = {normal, hover, pressed, empty(disabled) ? normal : disabled,
                                         empty(focused) ? hover : focused};
    SetPictures(paths);
}

void CVelBtn::SetLogoImage(const wchar_t* normal, const wchar_t* hover, const wchar_t* pressed, CPoint logoPos,
                           CPoint textPos)
{
    m_pLogo[STATE_NORMAL] = Picture(normal);
    m_pLogo[STATE_HOVER] = m_pLogo[STATE_FOCUSED] = Picture(hover ? hover : normal);
    m_pLogo[STATE_PRESSED] = Picture(pressed ? pressed : normal);
    m_pLogo[STATE_DISABLED] = Picture(normal);
    m_ptLogo = logoPos;
    m_ptText = textPos;
}

void CVelBtn::SetTextColor(COLORREF normal, COLORREF hover, COLORREF pressed, COLORREF focused, COLORREF disabled)
{
    m_crText[STATE_NORMAL] = normal;
    m_crText[STATE_HOVER] = hover ? hover : normal;
    m_crText[STATE_PRESSED] = pressed ? pressed : normal;
    m_crText[STATE_FOCUSED] = focused ? focused : normal;
    m_crText[STATE_DISABLED] = disabled ? disabled : normal;
}

void CVelBtn::SetTextFont(CFont* pFont)
{
    if (!pFont) return;
    vel::skin::CopyFont(m_font, pFont);
    if (m_hWnd) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
}

void CVelBtn::SetRedBtn(int bRed)
{
    if (bRed) {
        SetBackgroundImage(L"\\images\\toolbar\\btnsave_normal.png", L"\\images\\toolbar\\btnsave_on.png",
                           L"\\images\\toolbar\\btnsave_press.png", L"", L"");
        for (int s : {STATE_NORMAL, STATE_HOVER, STATE_PRESSED, STATE_FOCUSED}) m_crText[s] = RGB(255, 255, 255);
    } else {
        SetBackgroundImage(L"\\images\\btn\\public\\btn_normal.png", L"\\images\\btn\\public\\btn_on.png",
                           L"\\images\\btn\\public\\btn_down.png", L"", L"");
        for (int s : {STATE_NORMAL, STATE_HOVER, STATE_PRESSED, STATE_FOCUSED}) m_crText[s] = RGB(0, 0, 0);
    }
    m_crText[STATE_DISABLED] = vel::skin::kDisabledText;
}

void CVelBtn::SetLeftButtonMode(int bLeft)
{
    const wchar_t* side = bLeft ? L"left" : L"right";
    CString normal, on, press;
    normal.Format(L"\\images\\toolbar\\more_%s_normal.png", side);
    on.Format(L"\\images\\toolbar\\more_%s_on.png", side);
    press.Format(L"\\images\\toolbar\\more_%s_press.png", side);
    const wchar_t* paths[STATE_COUNT] = {normal, on, press, normal, normal};
    SetPictures(paths);
}

void CVelBtn::SetStaticMode()
{
    m_pBack[STATE_NORMAL] = m_pBack[STATE_DISABLED] = m_pBack[STATE_FOCUSED] = Picture(L"");
}

void CVelBtn::SetWindowTextW(const wchar_t* text)
{
    CWnd::SetWindowText(text);
    m_strTip = text;
}

int CVelBtn::GetDrawState() const
{
    if (!IsWindowEnabled()) return STATE_DISABLED;
    if (m_bTracking) return m_bPressed ? STATE_PRESSED : STATE_HOVER;
    return GetFocus() == this ? STATE_FOCUSED : STATE_NORMAL;
}

void CVelBtn::PreSubclassWindow()
{
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

BOOL CVelBtn::PreCreateWindow(CREATESTRUCT& cs)
{
    return CButton::PreCreateWindow(cs);
}

void CVelBtn::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* target = CDC::FromHandle(dis->hDC);
    CRect item(dis->rcItem);
    CRect client;
    GetClientRect(&client);
    CMemDC dc(target, item);
    const int state = GetDrawState();
    m_back.Put(dc, client.left, client.top, client.Width(), client.Height());
    if (CVelImage* back = m_pBack[state]) {
        if (m_nDrawStyle == 0)
            back->Draw9grid(dc->GetSafeHdc(), item, m_rcBorder);
        else
            back->Draw(dc->GetSafeHdc(), 0, 0, item.right, item.bottom);
    }
    CFont* oldFont = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crText[state]);
    CString caption;
    GetWindowText(caption);
    if (m_strTip.IsEmpty() && !caption.IsEmpty()) m_strTip = caption;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    format |= m_bAlignLeft ? DT_LEFT : (GetStyle() & BS_RIGHT) == BS_RIGHT ? DT_RIGHT : DT_CENTER;
    CRect text = item;
    if (CVelImage* logo = m_pLogo[state]) {
        // Placed once: a later resize does not move the logo or the caption.
        if (m_ptLogo == CPoint(0, 0)) m_ptLogo = CPoint(5, client.top + (client.Height() - logo->GetHeight()) / 2);
        if (logo->IsValid()) logo->Draw(dc->GetSafeHdc(), m_ptLogo.x, m_ptLogo.y, logo->GetWidth(), logo->GetHeight());
        if (m_ptText == CPoint(0, 0)) m_ptText.x = m_ptLogo.x + logo->GetWidth();
        text = CRect(m_ptText.x, client.top, item.right, client.bottom);
    }
    dc->DrawText(caption, &text, format);
    dc->SelectObject(oldFont);
}

BOOL CVelBtn::OnEraseBkgnd(CDC* pDC)
{
    // Keep what the parent painted behind us, so transparent skin parts show it.
    CRect client;
    GetClientRect(&client);
    m_back.Take(pDC, client);
    return TRUE;
}

void CVelBtn::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTracking) {
        m_bTracking = 1;
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE | TME_HOVER;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = 250;
        ::TrackMouseEvent(&tme);
    }
    if (m_hCursor) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        Invalidate(FALSE);
    }
    SetTimer(TIMER_LEAVE, 10);
    CButton::OnMouseMove(nFlags, point);
}

void CVelBtn::OnMouseHover(UINT, CPoint)
{
    // The next move asks for notices again; the hover look stays until a repaint.
    m_bTracking = 0;
    NotifyParent(1);
}

void CVelBtn::OnMouseLeave()
{
    if (!m_bTracking) return;
    m_bPressed = 0;
    m_bTracking = 0;
    Invalidate(FALSE);
    NotifyParent(0);
}

void CVelBtn::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_bPressed = 1;
    Invalidate(FALSE);
    CButton::OnLButtonDown(nFlags, point);
}

void CVelBtn::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bPressed) {
        m_bPressed = 0;
        Invalidate(FALSE);
    }
    CButton::OnLButtonUp(nFlags, point);
}

void CVelBtn::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_LEAVE) {
        CPoint pt;
        ::GetCursorPos(&pt);
        CRect rc;
        GetWindowRect(&rc);
        if (!rc.PtInRect(pt)) {
            KillTimer(TIMER_LEAVE);
            DropTip();
        }
    }
    CButton::OnTimer(nIDEvent);
}

BOOL CVelBtn::PreTranslateMessage(MSG* pMsg)
{
    if (m_pTip && m_pTip->m_hWnd) {
        m_pTip->RelayEvent(pMsg);
    } else if (m_hWnd) {
        m_pTip = std::make_unique<CToolTipCtrl>();
        m_pTip->Create(this);
        m_pTip->AddTool(this, m_strTip);
        m_pTip->Activate(TRUE);
    }
    return CButton::PreTranslateMessage(pMsg);
}

void CVelBtn::DropTip()
{
    if (m_pTip && m_pTip->m_hWnd) m_pTip->DestroyWindow();
    m_pTip.reset();
}

void CVelBtn::NotifyParent(LPARAM lParam)
{
    if (CWnd* parent = GetParent()) parent->SendMessage(MSG_HOVER, GetDlgCtrlID(), lParam);
}
