/*
 * Puts a see-through cover over the main window and runs a login, lock or unattended window
 * modally on top of it. The first time the cover is shown it starts a timer chosen by its mode;
 * the timer opens the inner dialog, whose result becomes the cover's own. While covers exist, one
 * thread hook shared by them watches the main window and moves each cover together with the
 * windows it owns. The login dialog checks the password, makes the operator current and then
 * remembers the name for next time. Its link opens a reminder dialog that posts an encrypted
 * request to the server and judges the reply.
 */
#include "LocalLogin.h"

#include "AESHelper.h"
#include "AdminUi.h"
#include "HttpHelper.h"
#include "LoadingDlg.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelLockDlg.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"

#include <json/json.h>

#include <cwchar>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kLinkColour = RGB(74, 154, 227);
// A stored address without an at-sign is an account number of this mail service.
constexpr const wchar_t* kPublicMailDomain = L"@qq.com";

CVelImage* Image(const wchar_t* path) { return CVelImageMgr::GetInstance()->GetImage(path); }

// Common base of the three dialogs here: sizes in pixels, not dialog units, and a bare pop-up
// without frame or caption, which is why each of them paints itself.
DialogTemplate LocalLoginPixelTemplate(int cx, int cy)
{
    DialogTemplate t;
    t.rect = CRect(0, 0, cx, cy);
    t.inPixels = true;
    t.style = WS_POPUP;
    return t;
}

} // namespace

// ---- backdrop ----------------------------------------------------------------------

bool& CLocalLoginBg::LockShowing()
{
    // One flag for all covers, returned by reference so that OnTimer can set it and other code can
    // ask whether a lock window is up.
    static bool showing = false;
    return showing;
}

bool& CLocalLoginBg::UnattendedShowing()
{
    static bool showing = false;
    return showing;
}

namespace {
// The hook and the list belong together: the first cover installs the hook, the last one to be
// destroyed removes it, and FollowMain acts only on covers found in the list.
HHOOK g_followHook = nullptr;
std::vector<CLocalLoginBg*> g_covers;
} // namespace

// Keeps the plain window handle of the parent for FollowMain to compare with. Without a parent it
// is null, and the cover then follows nothing.
CLocalLoginBg::CLocalLoginBg(int nWidth, int nHeight, CWnd* pParent)
    : CDialog(IDD, pParent), m_nWidth(nWidth), m_nHeight(nHeight), m_hMain(pParent ? pParent->GetSafeHwnd() : nullptr)
{
}

// Runs for messages sent to windows of this thread, before their own procedures see them. WM_MOVE
// is sent after the move has taken place, so Recentre already reads the new position. Other
// messages, and windows that are no cover's main window, simply pass on.
LRESULT CALLBACK CLocalLoginBg::FollowMain(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && cwp && cwp->message == WM_MOVE) {
        const std::vector<CLocalLoginBg*> covers = g_covers; // one may go while told
        for (CLocalLoginBg* c : covers)
            if (c->m_hMain == cwp->hwnd) c->Recentre();
    }
    // Reached on each path, so other hooks in the chain still get the message.
    return ::CallNextHookEx(g_followHook, code, wParam, lParam);
}

void CLocalLoginBg::Recentre()
{
    if (!::IsWindow(m_hWnd) || !::IsWindow(m_hMain)) return;
    CRect main, cover;
    ::GetWindowRect(m_hMain, &main);
    GetWindowRect(&cover);
    // dx and dy are the distance from where the cover is to where it would be centred. With the
    // main window at 100 and 1000 wide, and a cover 800 wide at 150, the target is 100 + 100 = 200
    // and dx is 50.
    const int dx = main.left + (main.Width() - cover.Width()) / 2 - cover.left;
    const int dy = main.top + (main.Height() - cover.Height()) / 2 - cover.top;
    // Already centred, so the search through the top-level windows is spared.
    if (dx == 0 && dy == 0) return;
    // The login or lock window over the cover moves with it.
    std::vector<HWND> owned;
    // EnumWindows passes just one LPARAM to a callback that cannot capture anything, so the owner
    // to look for and the list to fill travel together in a pair. It stays valid because
    // EnumWindows returns only when the walk is over.
    std::pair<HWND, std::vector<HWND>*> walk{m_hWnd, &owned};
    ::EnumWindows(
        [](HWND h, LPARAM lp) {
            auto* out = reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(lp);
            // Matches windows owned directly by the cover. They are collected first and moved
            // afterwards, so the enumeration is not disturbed by moves.
            if (::GetWindow(h, GW_OWNER) == out->first) out->second->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    SetWindowPos(nullptr, cover.left + dx, cover.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Each window is shifted by the cover's own dx and dy, not centred anew, so it keeps its place
    // relative to the cover.
    for (HWND h : owned) {
        CRect r;
        ::GetWindowRect(h, &r);
        ::SetWindowPos(h, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CLocalLoginBg::OnDestroy()
{
    // Must happen before the object goes away, because FollowMain would otherwise call Recentre
    // through a dead pointer.
    std::erase(g_covers, this);
    if (g_covers.empty() && g_followHook) {
        ::UnhookWindowsHookEx(g_followHook);
        // Null tells the next cover's OnInitDialog to install the hook again.
        g_followHook = nullptr;
    }
    CDialog::OnDestroy();
}

DialogTemplate CLocalLoginBg::GetTemplate() const { return LocalLoginPixelTemplate(m_nWidth, m_nHeight); }

BOOL CLocalLoginBg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    // Limited to the current thread, so no separate module handle is needed. The handle check
    // keeps a second cover from adding a second hook, which would recentre everything twice.
    if (!g_followHook) g_followHook = ::SetWindowsHookEx(WH_CALLWNDPROC, &CLocalLoginBg::FollowMain, nullptr, ::GetCurrentThreadId());
    g_covers.push_back(this);
    // An alpha of 150 out of 255 makes the cover about 59 percent opaque, so the main window shows
    // through the dark fill from OnPaint.
    CUtil::SetLayeredWindowAplha(m_hWnd, 150, LWA_ALPHA, 0);
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
    return TRUE;
}

// Starts the timer for the mode on the first showing only; hiding and showing the cover again does
// not open the inner dialog twice. Going through a timer lets the showing finish and the cover
// appear before a modal loop begins.
void CLocalLoginBg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    if (!bShow || m_bTimerSet) return;
    m_bTimerSet = 1;
    switch (m_nMode) {
    case MODE_LOCK: SetTimer(2, 100, nullptr); break;
    case MODE_UNATTENDED: SetTimer(3, 100, nullptr); break;
    default: SetTimer(1, 10, nullptr); break;
    }
}

void CLocalLoginBg::OnTimer(UINT_PTR nIDEvent)
{
    // Stops the timer before a dialog opens. The modal loop keeps dispatching messages, so a
    // running timer would fire again inside it and open another dialog.
    KillTimer(nIDEvent);
    switch (nIDEvent) {
    case 1: {
        CLocalLoginDlg dlg(this);
        // The cover has no buttons of its own; it closes with the inner dialog and reports IDOK
        // only if that did, with other results becoming IDCANCEL.
        EndDialog(dlg.DoModal() == IDOK ? IDOK : IDCANCEL);
        break;
    }
    case 2: {
        if (LockShowing()) break;
        // Raised before the modal loop starts, so that another cover's timer handled inside that
        // loop finds the flag set and opens no second lock window. It has to drop again as soon as
        // DoModal returns.
        LockShowing() = true;
        CVelLockDlg dlg(m_nWidth, m_nHeight, this);
        const INT_PTR r = dlg.DoModal();
        LockShowing() = false;
        EndDialog(r == IDOK ? IDOK : IDCANCEL);
        break;
    }
    case 3: {
        if (UnattendedShowing()) break;
        // The same guard as for the lock window, with its own flag, so the two modes do not block
        // each other.
        UnattendedShowing() = true;
        CLoadingDlg dlg(1, L"程序无人值守模式开启！");
        const INT_PTR r = dlg.DoModal();
        UnattendedShowing() = false;
        EndDialog(r == IDOK ? IDOK : IDCANCEL);
        break;
    }
    default: CDialog::OnTimer(nIDEvent); break;
    }
}

BOOL CLocalLoginBg::OnEraseBkgnd(CDC*) { return TRUE; }

void CLocalLoginBg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(36, 38, 30));
}

// ---- login dialog ------------------------------------------------------------------

CLocalLoginDlg::CLocalLoginDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_pBack = Image(L"\\mainframe\\skin\\dialog\\dialog_bg.png");
    m_pTop = Image(L"\\mainframe\\skin\\CloudLogin\\top_bk.png");
    m_pLogo = Image(L"\\mainframe\\skin\\dialog\\logo16.png");
    // The link is a static control; its SS_NOTIFY style in the template makes a click arrive as a
    // command.
    MapCommand(IDC_FINDPSW, &CLocalLoginDlg::OnFindPassword);
    MapCommand(IDC_CLOSE, &CLocalLoginDlg::OnCloseButton);
}

DialogTemplate CLocalLoginDlg::GetTemplate() const
{
    DialogTemplate t = LocalLoginPixelTemplate(330, 210);
    t.caption = L"登录Brenmora";
    t.items = {
        {L"STATIC", L"操作员：", IDC_USERLABEL, CRect(40, 62, 100, 78), WS_VISIBLE},
        {L"STATIC", L"　密码：", IDC_PSWLABEL, CRect(40, 104, 100, 120), WS_VISIBLE},
        {L"EDIT", L"", IDC_PASSWORD, CRect(100, 100, 290, 124), WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
        {L"STATIC", L"找回密码", IDC_FINDPSW, CRect(15, 180, 75, 196), WS_VISIBLE | SS_NOTIFY},
        {L"BUTTON", L"确定", IDOK, CRect(190, 177, 250, 200), WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {L"BUTTON", L"取消", IDCANCEL, CRect(260, 177, 320, 200), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"", IDC_CLOSE, CRect(285, 1, 330, 24), WS_VISIBLE},
    };
    return t;
}

BOOL CLocalLoginDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"登录Brenmora");
    m_btnOK.SubclassDlgItem(IDOK, this);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnClose.SubclassDlgItem(IDC_CLOSE, this);
    m_stFind.SubclassDlgItem(IDC_FINDPSW, this);
    m_stPsw.SubclassDlgItem(IDC_PSWLABEL, this);
    m_stUser.SubclassDlgItem(IDC_USERLABEL, this);
    m_edPassword.SubclassDlgItem(IDC_PASSWORD, this);
    // Created here, not in the template. The drop-down list style allows no typing, so a name can
    // only come from the user list.
    m_cbUser.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, CRect(100, 58, 290, 82), this, IDC_USERLIST);
    m_btnOK.SetRedBtn(1);
    m_btnClose.SetBackgroundImage(L"\\mainframe\\skin\\SysButton\\button_colse_normal.png",
                                  L"\\mainframe\\skin\\SysButton\\button_close_highlightbackground.png",
                                  L"\\mainframe\\skin\\SysButton\\button_close_pushedbackground.png");
    m_stFind.SetHyLink(L"", kLinkColour);
    m_stFind.SetTextColor(kLinkColour);

    const CString strLast = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSER", L"");
    const Json::Value users = CVelMainBLL::GetUserList();
    // Index 0 is the fallback when the remembered operator is not in the list. With users A, B and
    // C and B remembered, the loop sets it to 1.
    int nSel = 0;
    if (users.isArray() && !users.empty()) {
        for (Json::ArrayIndex i = 0; i < users.size(); ++i) {
            const CString name = CString(users[i]["UserName"].asString().c_str());
            // The combo box does not sort, so its positions equal the JSON positions and nSel can
            // be used directly.
            m_cbUser.InsertString(static_cast<int>(i), name);
            if (name == strLast) nSel = static_cast<int>(i);
        }
        m_cbUser.SetCurSel(nSel);
    }
    // In lock mode the preselected operator is fixed and only the password can be entered.
    if (m_nLockMode) m_cbUser.EnableWindow(FALSE);
    Layout();
    m_edPassword.SetFocus();
    // FALSE keeps the focus that was just given to the password box; TRUE would let the dialog set
    // it to its default control.
    return FALSE;
}

void CLocalLoginDlg::Layout()
{
    // A size message may come before the controls are attached. The password box is the last
    // template control to be attached in OnInitDialog, so once it exists the buttons and the link
    // do too. A minimised window has no useful client area to lay out in.
    if (!m_edPassword.IsWindow() || IsIconic()) return;
    CRect rc;
    GetClientRect(&rc);
    m_stFind.MoveWindow(15, rc.bottom - 30, 60, 16);
    m_btnCancel.MoveWindow(rc.right - 70, rc.bottom - 33, 60, 23);
    m_btnOK.MoveWindow(rc.right - 140, rc.bottom - 33, 60, 23);
    m_btnClose.MoveWindow(rc.right - 45, 1, 45, 23);
}

void CLocalLoginDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout();
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
}

BOOL CLocalLoginDlg::PreTranslateMessage(MSG* pMsg)
{
    // Escape is swallowed so that it does not cancel the login; the cancel and close buttons still
    // do. Enter goes straight to OnOK whichever control has the focus.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        OnOK();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Each check that fails shows a tip at the control concerned and leaves the dialog open. An empty
// user list ends at the first check, since nothing is selected and strUser stays empty.
void CLocalLoginDlg::OnOK()
{
    CString strUser;
    const int nSel = m_cbUser.GetCurSel();
    if (nSel >= 0) m_cbUser.GetLBText(nSel, strUser);
    if (strUser.IsEmpty()) {
        vel::admin::ShowPopupTip(&m_cbUser, L"操作员不能为空，请选择！", 2000);
        m_cbUser.SetFocus();
        return;
    }
    const CString strPassword = m_edPassword.GetWindowStr();
    CString strEmployeeNo;
    // The operator becomes current only once the password matched, so a wrong
    // password never leaves another operator's rights in force.
    if (CVelMainBLL::IsPasswordMissing(strUser)) {
        vel::admin::ShowPopupTip(&m_edPassword, L"该员工未设置密码，请联系管理员设置密码！", 2000);
        return;
    }
    if (!CVelMainBLL::CheckUserLogin(strUser, strPassword, strEmployeeNo)) {
        vel::admin::ShowPopupTip(&m_edPassword, L"密码错误，请重新输入！", 2000);
        return;
    }
    // The password has matched here, but the operator could not be made current. The dialog stays
    // open, and the remembered name is not touched.
    if (!CVelMainBLL::SetCurUser(strUser)) {
        vel::admin::ShowPopupTip(&m_edPassword, L"密码错误，请重新输入！", 2000);
        return;
    }
    // Written only after a complete login, so a failed attempt does not change which operator
    // OnInitDialog preselects next time.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSER", strUser);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", strEmployeeNo);
    EndDialog(IDOK);
}

void CLocalLoginDlg::OnCancel() { EndDialog(IDCANCEL); }

void CLocalLoginDlg::OnCloseButton() { EndDialog(IDCANCEL); }

// The reminder's result is not used; the login dialog stays as it was, and the operator still has
// to sign in.
void CLocalLoginDlg::OnFindPassword()
{
    CLocalLoginFindPsw dlg(this);
    dlg.DoModal();
}

BOOL CLocalLoginDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CLocalLoginDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CString title;
    GetWindowText(title);
    vel::admin::PaintSkinnedDialog(this, &dc, m_pBack, m_pTop, m_pLogo, CPoint(10, 5), CRect(30, 5, rc.right - 30, 19),
                                   title);
}

// ---- password reminder -------------------------------------------------------------

CLocalLoginFindPsw::CLocalLoginFindPsw(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_pBack = Image(L"\\mainframe\\skin\\dialog\\dialog_bg.png");
    m_pTop = Image(L"\\mainframe\\skin\\CloudLogin\\top_bk.png");
    m_pLogo = Image(L"\\mainframe\\skin\\dialog\\logo16.png");
    MapCommand(IDC_CLOSE, &CLocalLoginFindPsw::OnCancel);
}

DialogTemplate CLocalLoginFindPsw::GetTemplate() const
{
    // The edit with the raw address lacks WS_VISIBLE and shares its rectangle with the label that
    // the user sees. OnOK reads the edit, so text put into the label alone is never sent.
    DialogTemplate t = LocalLoginPixelTemplate(360, 190);
    t.caption = L"找回密码";
    t.items = {
        {L"STATIC", L"密码将发送到以下地址，点击\"确定\"后请查收：", IDC_CAPTION, CRect(15, 63, 345, 79), WS_VISIBLE},
        {L"EDIT", L"", IDC_EMAIL, CRect(15, 83, 345, 106), ES_READONLY},
        {L"STATIC", L"", IDC_ADDRESS, CRect(15, 83, 345, 106), WS_VISIBLE},
        {L"STATIC", L"在线客服", IDC_SUPPORT, CRect(15, 160, 95, 176), WS_VISIBLE | SS_NOTIFY},
        {L"BUTTON", L"确定", IDOK, CRect(285, 157, 345, 180), WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {L"BUTTON", L"返回", IDCANCEL, CRect(215, 157, 275, 180), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"", IDC_CLOSE, CRect(315, 1, 358, 25), WS_VISIBLE},
    };
    return t;
}

BOOL CLocalLoginFindPsw::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"找回密码");
    m_btnOK.SubclassDlgItem(IDOK, this);
    m_btnBack.SubclassDlgItem(IDCANCEL, this);
    m_btnClose.SubclassDlgItem(IDC_CLOSE, this);
    m_stAddress.SubclassDlgItem(IDC_ADDRESS, this);
    m_stCaption.SubclassDlgItem(IDC_CAPTION, this);
    m_stSupport.SubclassDlgItem(IDC_SUPPORT, this);
    m_edEmail.SubclassDlgItem(IDC_EMAIL, this);
    m_btnOK.SetRedBtn(1);
    vel::admin::SkinCloseButton(m_btnClose);
    m_stSupport.SetHyLink(L"", kLinkColour);
    m_stSupport.SetTextColor(kLinkColour);
    const CString strEmail = CVelMainBLL::GetBossEmail();
    if (!strEmail.IsEmpty()) {
        m_edEmail.SetWindowText(strEmail);
        m_stAddress.SetWindowTextW(strEmail);
    } else {
        // Only the label gets this hint. The edit stays empty, so OnOK validates an empty address,
        // not the hint text.
        m_stAddress.SetWindowTextW(L"  邮箱为空，老板密码可能为空，请返回直接点确定！");
    }
    Layout();
    return TRUE;
}

void CLocalLoginFindPsw::Layout()
{
    // The address box is attached last in OnInitDialog, so its existence means the other controls
    // can be moved as well.
    if (!m_edEmail.IsWindow()) return;
    CRect rc;
    GetClientRect(&rc);
    // With a client height of 190 this gives (190 - 23) / 2 = 83 for the address and 63 for the
    // caption above it, the same places as in the template.
    const int y = rc.top + (rc.Height() - 23) / 2;
    m_edEmail.MoveWindow(rc.left + 15, y, rc.Width() - 30, 23);
    m_stAddress.MoveWindow(rc.left + 15, y, rc.Width() - 30, 23);
    m_stCaption.MoveWindow(rc.left + 15, y - 20, rc.Width() - 30, 16);
    m_btnOK.MoveWindow(rc.right - 75, rc.bottom - 33, 60, 23);
    m_btnBack.MoveWindow(rc.right - 145, rc.bottom - 33, 60, 23);
    m_stSupport.MoveWindow(15, rc.bottom - 30, 80, 16);
    vel::admin::PlaceCloseButton(m_btnClose, rc.right - 1);
}

void CLocalLoginFindPsw::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout();
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
}

// Adds the mail domain to a bare account number: 12345 gets kPublicMailDomain appended, while an
// address that already has an at-sign is returned unchanged. Empty input would become just the
// domain, so OnOK validates first.
CString CLocalLoginFindPsw::FullAddress(CString strEmail)
{
    if (strEmail.Find(L'@') < 0) strEmail += kPublicMailDomain;
    return strEmail;
}

// Works in strict order: validate the stored address, complete it, fetch the text, fill the
// request template, encrypt, post, then judge the reply. strReply starts empty and stays so if
// nothing is sent, which lets the checks at the end cover that case too.
void CLocalLoginFindPsw::OnOK()
{
    CString strEmail;
    m_edEmail.GetWindowText(strEmail);
    strEmail = CUtil::GetSafeString(strEmail);
    if (!CVelMainBLL::ValidateEmail(strEmail)) {
        vel::admin::ShowPopupTip(&m_stAddress, L"您的找回密码邮箱为空或不正确！", 2000);
        return;
    }
    strEmail = FullAddress(strEmail);
    const CString strText = CVelMainBLL::GetUserPsw();
    if (strText.IsEmpty()) return;
    using U = CVelServerUrlEx;
    CString strFilled;
    CString strReply;
    if (U::FillParam(strFilled, U::m_VELSERVER_FIND_PARAM, {strEmail, strText})) {
        CString strBody;
        strBody.Format(L"param=%s", CAESHelper::EncryptParam(strFilled).GetString());
        // Converted before measuring, because the limit and the posted length count UTF-8 bytes,
        // not characters. A body of more than 8191 bytes is not sent.
        const std::string body = strBody.ToUtf8();
        if (body.size() <= 8191)
            CHttpHelper::SendRequestByPost(U::m_VELSERVER_URL_ROOT_POST, U::m_VELSERVER_FIND, body.c_str(),
                                           static_cast<DWORD>(body.size()), strReply, 0,
                                           static_cast<int>(std::wcstol(U::m_VELSERVER_URL_POINT.GetString(), nullptr, 10)));
    }
    // Only an exact match with the server's success text closes the dialog.
    if (strReply == U::m_VELSERVER_RESULT_OK) {
        vel::admin::ShowTip(this, L"登录密码已经发送到您的邮箱，请注意查看！");
        EndDialog(IDOK);
        return;
    }
    // An empty reply, or one longer than 50 characters, is reported as a failure, and the dialog
    // stays open for another try.
    if (strReply.IsEmpty() || strReply.GetLength() > 50) vel::admin::ShowTip(this, L"发送登录密码失败，请联系客服！");
}

BOOL CLocalLoginFindPsw::OnEraseBkgnd(CDC*) { return TRUE; }

void CLocalLoginFindPsw::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The title is a fixed text here, whereas the login dialog paints its current window text.
    vel::admin::PaintSkinnedDialog(this, &dc, m_pBack, m_pTop, m_pLogo, CPoint(10, 5), CRect(30, 5, rc.right - 30, 19),
                                   L"找回密码");
}
