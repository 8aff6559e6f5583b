/*
 * Builds a one-line password prompt from a template in memory, swaps its plain controls for the
 * skinned ones and hands the trimmed entry back in m_strPassword. Enter and the OK button both
 * pass through TakeText, so the opener reads the member after the run and never the edit control.
 */
#include "VipCardPswDlg.h"

#include "VelSubClassWnd.h"

CVipCardPswDlg::CVipCardPswDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CVipCardPswDlg::~CVipCardPswDlg() = default;

DialogTemplate CVipCardPswDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 300, 100);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"请输入密码", IDC_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"", IDC_PSW, CRect(0, 0, 10, 10), vis | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL,
                       WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"确定", IDOK, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW | BS_DEFPUSHBUTTON});
    return t;
}

BOOL CVipCardPswDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"密码输入");
    m_label.SubclassDlgItem(IDC_LABEL, this);
    m_edit.SubclassDlgItem(IDC_PSW, this);
    m_btnOK.SubclassDlgItem(IDOK, this);
    m_btnOK.SetRedBtn(1);
    LayoutControls();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_edit.SetFocus();
    // FALSE keeps the focus just set; TRUE would let the dialog choose the control itself.
    return FALSE;
}

void CVipCardPswDlg::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    // Below the frame's title band.
    const int mid = 32 + (rc.Height() - 32) / 2;
    // All three controls are centred on mid: a client height of 100 gives 66, so the label spans
    // 58 to 74.
    m_label.MoveWindow(12, mid - 8, 60, 16);
    // At a client width of 300 the edit is 146 wide and ends at 222, six pixels before the button.
    m_edit.MoveWindow(76, mid - 12, rc.Width() - 90 - 76 + 12, 23);
    m_btnOK.MoveWindow(rc.Width() - 72, mid - 12, 60, 24);
}

void CVipCardPswDlg::TakeText()
{
    CString text;
    m_edit.GetWindowText(text);
    // An entry of blanks alone becomes empty and so counts as nothing entered.
    text.Trim();
    m_strPassword = text;
}

BOOL CVipCardPswDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // Escape does not close: the opener needs an answer or the close button.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_RETURN) TakeText();
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CVipCardPswDlg::OnOK()
{
    TakeText();
    CDialog::OnOK();
}
