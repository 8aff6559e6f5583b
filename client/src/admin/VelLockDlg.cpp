/*
 * Runs the lock window and, apart from it, removes operator rows. OnPaint fills the dialog with
 * the colour that OnInitDialog declares transparent, so the buttons are what remains to be seen.
 * Layout centres them and is called both at the start and at each size change. The dialog ends
 * only through OnUnlock, which may ask for a login first. DeleteUserRow shares no state with the
 * dialog.
 */
#include "VelLockDlg.h"

#include "DBAdapter.h"
#include "LocalLogin.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelMainBLL.h"

CVelLockDlg::CVelLockDlg(int nWidth, int nHeight, CWnd* pParent)
    : CDialog(IDD, pParent), m_nWidth(nWidth), m_nHeight(nHeight)
{
    MapCommand(IDC_UNLOCK, &CVelLockDlg::OnUnlock);
}

DialogTemplate CVelLockDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, m_nWidth, m_nHeight);
    t.inPixels = true;
    t.style = WS_POPUP;
    t.items = {
        {L"BUTTON", L"", IDC_UNLOCK, CRect(0, 0, 109, 110), WS_VISIBLE},
        {L"BUTTON", L"", IDC_LOCKTIP, CRect(0, 0, 198, 25), WS_VISIBLE},
        // Laid out but never shown: the lock is left only by unlocking, and a
        // close or hide box that does nothing misleads.
        {L"BUTTON", L"", IDC_CLOSEBTN, CRect(0, 0, 45, 23), 0},
        {L"BUTTON", L"", IDC_HIDEBTN, CRect(0, 0, 31, 23), 0},
    };
    return t;
}

BOOL CVelLockDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    m_btnUnlock.SubclassDlgItem(IDC_UNLOCK, this);
    m_btnTip.SubclassDlgItem(IDC_LOCKTIP, this);
    m_btnClose.SubclassDlgItem(IDC_CLOSEBTN, this);
    m_btnHide.SubclassDlgItem(IDC_HIDEBTN, this);
    const CString dlg = L"\\mainframe\\skin\\dialog\\";
    const CString sys = L"\\mainframe\\skin\\SysButton\\";
    m_btnUnlock.SetBackgroundImage(dlg + L"lock_normal.png", dlg + L"lock_over.png", dlg + L"lock_press.png");
    m_btnUnlock.SetButtonTip(L"点击按钮解锁");
    // The same picture for all three states keeps the tip from changing under the mouse.
    m_btnTip.SetBackgroundImage(dlg + L"lock_tip.png", dlg + L"lock_tip.png", dlg + L"lock_tip.png");
    m_btnTip.SetStaticMode();
    m_btnClose.SetBackgroundImage(sys + L"button_colse_normal.png", sys + L"button_close_highlightbackground.png",
                                  sys + L"button_close_pushedbackground.png");
    m_btnClose.SetButtonTip(L"关闭窗口");
    m_btnHide.SetBackgroundImage(sys + L"button_min_normalbackground.png", sys + L"button_min_highlightbackground.png",
                                 sys + L"button_min_pushedbackground.png");
    m_btnHide.SetButtonTip(L"隐藏窗口");
    // This must be the colour OnPaint fills with; with another one the fill would hide the window
    // behind.
    CUtil::SetLayeredWindowAplha(m_hWnd, 0, LWA_COLORKEY, kKeyColour);
    Layout();
    return TRUE;
}

void CVelLockDlg::Layout()
{
    // A size message can come before OnInitDialog has attached the buttons, which is why that
    // method calls Layout again at its end.
    if (!m_btnUnlock.IsWindow()) return;
    CRect rc;
    GetClientRect(&rc);
    const int x = rc.left + (rc.Width() - 109) / 2;
    // The button sits 20 pixels below the middle to leave room for the tip. In an area of 1000 by
    // 600 it goes to 445,265 and the tip to 401,220, ending 20 pixels above the button.
    const int y = rc.top + (rc.Height() - 110) / 2 + 20;
    m_btnUnlock.MoveWindow(x, y, 109, 110);
    m_btnTip.MoveWindow(rc.left + (rc.Width() - 198) / 2, y - 45, 198, 25);
    m_btnClose.MoveWindow(rc.right - 45, rc.top, 45, 23);
    m_btnHide.MoveWindow(rc.right - 45 - 31, rc.top, 31, 23);
}

void CVelLockDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout();
}

BOOL CVelLockDlg::PreTranslateMessage(MSG* pMsg)
{
    // Escape and Return are stopped before the dialog's own key handling, which could treat them
    // as Cancel or as a button press.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CVelLockDlg::OnUnlock()
{
    // HasUserPassword answers TRUE when the database cannot tell, so a read
    // error asks for the login rather than unlocking.
    if (CVelMainBLL::HasUserPassword()) {
        CLocalLoginDlg dlg(this);
        dlg.m_nLockMode = 1;
        // A login that is cancelled leaves the lock in place.
        if (dlg.DoModal() == IDOK) EndDialog(IDOK);
        return;
    }
    // Without a password there is nothing to ask for, so one click unlocks.
    EndDialog(IDOK);
}

BOOL CVelLockDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelLockDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, kKeyColour);
}

void DeleteUserRow(CString strUserID, int bHard)
{
    CUtil::GetSafeString(strUserID);
    if (strUserID.IsEmpty()) return;
    // The id comes from a downloaded change: anything but a whole number is refused.
    for (int i = 0; i < strUserID.GetLength(); ++i)
        if (strUserID[i] < L'0' || strUserID[i] > L'9') return;
    // The id is pasted into the statement as text, so the digit test above has to stay ahead of
    // this. "17" passes, while "17a" and "-3" do not.
    CString sql;
    if (bHard) sql.Format(L"Delete from T_User where ID=%s; ", strUserID.GetString());
    else sql.Format(L"Update T_User set IsDelete=1 where ID='%s'; ", strUserID.GetString());
    try {
        // A database error ends here, and with no return value the caller cannot tell it from a
        // refused id.
        CDBAdapter::GetInstance()->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
    }
}
