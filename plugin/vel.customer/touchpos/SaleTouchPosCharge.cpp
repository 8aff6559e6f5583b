/*
 * Shows the change due in large type and reports how the window was left. The text must be set
 * before the dialog opens, since OnInitDialog formats it once. Buttons arrive through OnCommand
 * and keys through PreTranslateMessage, and both lead to the same two endings: a plain close or
 * OnSaveChange. A timer started with the window ends it like a cancel, so the caller needs
 * m_bSaveChange to tell the two apart.
 */
#include "SaleTouchPosCharge.h"

#include "PaintDC.h"
#include "VelImageMgr.h"
#include "VelSubClassWnd.h"

namespace {

// The rectangle is a placeholder; OnInitDialog moves the controls to their real places.
DialogItem TouchChargeItem(const wchar_t* cls, const wchar_t* text, UINT id, DWORD style = 0)
{
    return {cls, text, id, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE | style, 0};
}

} // namespace

CSaleTouchPosCharge::CSaleTouchPosCharge(CWnd* pParent) : CDialog(IDD, pParent) {}

CSaleTouchPosCharge::~CSaleTouchPosCharge() = default;

DialogTemplate CSaleTouchPosCharge::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"找零";
    t.rect = CRect(0, 0, 360, 160);
    t.inPixels = true;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    t.items = {TouchChargeItem(L"STATIC", L"", IDC_CHANGE, SS_CENTER),
               TouchChargeItem(L"BUTTON", L"关闭(&F5)", IDOK, WS_TABSTOP | BS_OWNERDRAW),
               TouchChargeItem(L"BUTTON", L"存零(&F6)", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW)};
    return t;
}

BOOL CSaleTouchPosCharge::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"找零");
    // Attached first, because the font, colour and text calls below act on these windows.
    m_label.SubclassDlgItem(IDC_CHANGE, this);
    m_close.SubclassDlgItem(IDOK, this);
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_font.CreateFont(50, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"微软雅黑");
    m_label.SetTextFont(&m_font);
    m_label.SetTextColor(RGB(0, 0, 255));
    m_label.SetAlignCenter();
    CString text;
    text.Format(L"找零：%s", m_strChange.GetString());
    m_label.SetWindowTextW(text);
    m_close.SetRedBtn(1);
    m_save.EnableWindow(m_bEnableSaveChange ? TRUE : FALSE);

    CRect rc;
    GetClientRect(&rc);
    m_label.MoveWindow(0, 30, rc.Width(), 70);
    // Two buttons of 80 with a gap of 10 make 170. In a client 360 wide, left is 95 and the second
    // button ends at 265, 95 from the right.
    const int left = (rc.Width() - 170) / 2;
    m_close.MoveWindow(left, 110, 80, 30);
    m_save.MoveWindow(left + 90, 110, 80, 30);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, true, L"\\images\\main\\touchscpos\\dlg_topbg.png");
    SetTimer(TIMER_CLOSE, CLOSE_AFTER_MS, nullptr);
    m_close.SetFocus();
    // FALSE keeps the focus set above; TRUE would let the dialog manager choose its own.
    return FALSE;
}

void CSaleTouchPosCharge::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    CVelImage* line = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\CloudLogin\\line.png");
    CRect band(rc.left + 15, 100, rc.right - 15, 102);
    if (!line || !line->Draw(dc.GetSafeHdc(), band)) dc.FillSolidRect(&band, RGB(220, 226, 235));
}

// Also while the button is shown disabled: the key still stores the change.
void CSaleTouchPosCharge::OnSaveChange()
{
    KillTimer(TIMER_CLOSE);
    // Set before the dialog ends, since IDCANCEL alone also means the timer ran out.
    m_bSaveChange = 1;
    EndDialog(IDCANCEL);
}

void CSaleTouchPosCharge::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_CLOSE) return CDialog::OnTimer(nIDEvent);
    KillTimer(TIMER_CLOSE);
    EndDialog(IDCANCEL);
}

BOOL CSaleTouchPosCharge::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // IDC_SAVE is 2, the value of the standard IDCANCEL, so a command with that id stores the
    // change.
    if (LOWORD(wParam) == IDC_SAVE) {
        OnSaveChange();
        return TRUE;
    }
    if (LOWORD(wParam) == IDOK) {
        KillTimer(TIMER_CLOSE);
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSaleTouchPosCharge::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        switch (pMsg->wParam) {
        // Swallowed, so Esc cannot turn into the cancel command, whose id is the save button's.
        case VK_ESCAPE:
        case VK_F1:
            return TRUE;
        // Caught before the dialog sees it, so Enter closes even with the focus on the save
        // button.
        case VK_RETURN:
        case VK_F5:
            KillTimer(TIMER_CLOSE);
            EndDialog(IDOK);
            return TRUE;
        case VK_F6:
            OnSaveChange();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}
