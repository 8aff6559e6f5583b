/*
 * Runs the modal dialog that registers a cloud account or logs in to one. m_nMode, set before it
 * opens, selects the fields, captions and painting. OnConfirm checks the input, posts the
 * encrypted parameters and passes the reply to Register or Login, which search it for result
 * codes. Only when Store has saved the account do these publish its name, refresh the main window
 * and close the dialog; a refusal shows a tip and leaves it open for another try.
 */
#include "CloudLogin.h"

#include "AESHelper.h"
#include "CharsetTransfer.h"
#include "CloudHost.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"
#include "VelServerUrlEx.h"
#include "admin/AdminUi.h"

#include <cwchar>

namespace {

const wchar_t kLoginBadName[] = L"云帐号不能包含标点等特殊字符！";

CVelImage* LoginSkin(const wchar_t* path) { return CVelImageMgr::GetInstance()->GetImage(path); }

} // namespace

// The main window comes from VelMainDlg() and not from the parent. It may be null, so the direct
// calls on it are tested first. The two fonts made here are released in OnDestroy.
CCloudLogin::CCloudLogin(CWnd* pParent) : CDialog(IDD, pParent), m_pMain(VelMainDlg())
{
    MapCommand(IDC_REGISTER, &CCloudLogin::OnRegisterMode);
    MapCommand(IDC_LOGIN, &CCloudLogin::OnLoginMode);
    MapCommand(IDC_CLOSE, &CCloudLogin::OnCancel);
    vel::cloud::MakeSongFont(m_fontMode, 14, FW_MEDIUM);
    vel::cloud::MakeSongFont(m_fontBold, 13, FW_BOLD);
    m_pBack = LoginSkin(L"\\mainframe\\skin\\CloudLogin\\bg.png");
    m_pTop = LoginSkin(L"\\mainframe\\skin\\CloudLogin\\top_bk.png");
    m_pInfoBack = LoginSkin(L"\\mainframe\\skin\\CloudLogin\\info_bg.png");
    m_pLine = LoginSkin(L"\\mainframe\\skin\\CloudLogin\\line.png");
    m_pInfoHead = LoginSkin(L"\\mainframe\\skin\\CloudLogin\\info_head.png");
}

CCloudLogin::~CCloudLogin() = default;

DialogTemplate CCloudLogin::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"注册与登录";
    t.rect = CRect(0, 0, 493, 366);
    t.inPixels = true;
    // A bare popup has no title bar: OnPaint draws the title and OnLButtonDown makes the window
    // movable.
    t.style = WS_POPUP;
    return t;
}

// The sizes given to most controls here are provisional; the call of OnSize near the end puts them
// in place.
BOOL CCloudLogin::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"注册与登录");
    const DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    m_rdoRegister.Create(L"新账号注册", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, CRect(0, 0, 150, 20), this,
                         IDC_REGISTER);
    m_rdoLogin.Create(L"我已经有Brenmora云账号", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 150, 20), this,
                      IDC_LOGIN);
    m_edAccount.Create(edit, CRect(0, 0, 190, 22), this, IDC_ACCOUNT);
    m_edPassword.Create(edit | ES_PASSWORD, CRect(0, 0, 190, 22), this, IDC_PASSWORD);
    m_edConfirm.Create(edit | ES_PASSWORD, CRect(0, 0, 190, 22), this, IDC_CONFIRM);
    m_edContact.Create(edit, CRect(0, 0, 250, 22), this, IDC_CONTACT);
    for (CVelEdit* e : {&m_edAccount, &m_edPassword, &m_edConfirm, &m_edContact})
        e->SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    m_stWelcome.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 15), this, IDC_WELCOME);
    m_stWelcome.SetWindowTextW(L"欢迎免费注册Brenmora云帐号，您是否已经注册了云帐号？");
    m_stAccountHint.Create(L"（4-20个字符，支持中文名）", WS_CHILD | WS_VISIBLE, CRect(0, 0, 210, 14), this,
                           IDC_ACCOUNT_HINT);
    m_stPasswordHint.Create(L"（由6-20个数字、字符组成）", WS_CHILD | WS_VISIBLE, CRect(0, 0, 170, 22), this,
                            IDC_PASSWORD_HINT);
    m_stContactHint.Create(L"（手机号、邮箱、QQ号均可）", WS_CHILD | WS_VISIBLE, CRect(0, 0, 170, 22), this,
                           IDC_CONTACT_HINT);
    for (CVelStatic* s : {&m_stAccountHint, &m_stPasswordHint, &m_stContactHint}) s->SetTextColor(RGB(146, 156, 168));
    // The note on the shop's home page is not shown in this version.
    m_stNote.Create(L"（注册成功后会自动打开您的店铺主页，免费推广您的店铺！）", WS_CHILD, CRect(20, 310, 300, 324),
                    this, IDC_NOTE);
    m_stNote.SetTextColor(RGB(255, 0, 0));
    m_btnOK.Create(L"登录", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(0, 0, 70, 26), this, IDOK);
    m_btnOK.SetRedBtn(1);
    m_btnCancel.Create(L"取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(0, 0, 70, 26), this, IDCANCEL);
    m_btnCancel.SetRedBtn(0);
    m_btnClose.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 43, 24), this, IDC_CLOSE);
    vel::admin::SkinCloseButton(m_btnClose);
    // The checked button has to match m_nMode, because OnConfirm reads the button while the
    // painting reads the mode.
    CheckDlgButton(m_nMode == MODE_REGISTER ? IDC_REGISTER : IDC_LOGIN, 1);
    UpdateModeControls();
    CRect rc;
    GetClientRect(&rc);
    // Called by hand because a size message that came before the controls existed was dropped by
    // the test in OnSize.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    CenterWindow(GetParent());
    m_edAccount.SetFocus();
    // FALSE keeps the focus just given to the account box; TRUE would let the dialog set its own
    // first focus.
    return FALSE;
}

void CCloudLogin::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can come before OnInitDialog has made the controls; the account box stands for
    // all of them here.
    if (nType == SIZE_MINIMIZED || !m_edAccount.IsWindow()) return;
    CRect rc;
    GetClientRect(&rc);
    const int l = rc.left, t = rc.top, r = rc.right;
    m_stWelcome.MoveWindow(l + 20, t + 45, r - l - 25, 15);
    m_rdoRegister.MoveWindow(l + 20, t + 75, 150, 20);
    // Wide enough for its text in the fonts of this system.
    m_rdoLogin.MoveWindow(l + 235, t + 75, 200, 20);
    // Box and hint share a row: the box ends at 80 + 190 = 270 and its hint starts at 276. The
    // label OnPaint draws for it, from 30 on, follows the same row, so moving a box means moving
    // the hint and the painted label too.
    m_edAccount.MoveWindow(l + 80, t + 150, 190, 22);
    m_stAccountHint.MoveWindow(l + 276, t + 150, 210, 14);
    m_edPassword.MoveWindow(l + 80, t + 184, 190, 22);
    m_stPasswordHint.MoveWindow(l + 276, t + 184, 170, 22);
    m_edConfirm.MoveWindow(l + 80, t + 221, 190, 22);
    m_edContact.MoveWindow(l + 20, t + 285, 250, 22);
    m_stContactHint.MoveWindow(l + 276, t + 285, 170, 22);
    m_btnOK.MoveWindow(l + 320, t + 325, 70, 26);
    m_btnCancel.MoveWindow(l + 400, t + 325, 70, 26);
    // At the picture's own size: stretched over 43 by 24 the cross could not be read.
    vel::admin::PlaceCloseButton(m_btnClose, r - l);
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
}

// The painting covers the background, so it is not erased beforehand.
BOOL CCloudLogin::OnEraseBkgnd(CDC*) { return TRUE; }

void CCloudLogin::OnPaint()
{
    CPaintDC dc(this);
    CString title;
    GetWindowText(title);
    CRect rc;
    GetClientRect(&rc);
    const bool reg = m_nMode == MODE_REGISTER;
    // The function passed along paints the content over the skin. It captures this method's locals
    // by reference, so it may run only during this call and must not be kept.
    vel::admin::PaintSkinnedDialog(
        this, &dc, m_pBack, m_pTop, nullptr, CPoint(), CRect(rc.left + 10, rc.top + 5, rc.right - 30, rc.top + 19), title,
        [&](CDC& mem, const CRect& c) {
            const int l = c.left, t = c.top, r = c.right;
            // A picture that could not be loaded is left out; the texts are drawn all the same.
            if (m_pInfoBack && m_pInfoBack->IsValid()) m_pInfoBack->Draw(mem.GetSafeHdc(), CRect(l + 10, t + 110, r - 10, t + 137));
            if (m_pInfoHead && m_pInfoHead->IsValid())
                m_pInfoHead->Draw(mem.GetSafeHdc(), l + 18, t + 116, m_pInfoHead->GetWidth(), m_pInfoHead->GetHeight());
            if (reg && m_pLine && m_pLine->IsValid())
                m_pLine->Draw(mem.GetSafeHdc(), l + 200, t + 265, m_pLine->GetWidth(), m_pLine->GetHeight());
            const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT;
            // The first font is remembered and selected again at the end, since m_fontMode and
            // m_fontBold belong to the dialog and must not stay selected in a device context when
            // they are deleted.
            CFont* old = mem.SelectObject(&m_fontMode);
            mem.SetTextColor(RGB(54, 54, 66));
            CRect word(l + 45, t + 115, l + 75, t + 132);
            mem.DrawText(reg ? L"注册" : L"登录", &word, fmt);
            mem.SelectObject(vel::admin::ShellFont());
            mem.SetTextColor(RGB(80, 81, 85));
            CRect label(l + 30, t + 155, l + 90, t + 170);
            mem.DrawText(L"云帐号", &label, fmt);
            // Level with its box, as the account's label is with its own.
            CRect pswLabel(l + 30, t + 189, l + 90, t + 204);
            mem.DrawText(L"密码", &pswLabel, fmt);
            if (reg) {
                // Client co-ordinates start at 0, so the fixed 21 and 81 are offsets from the left
                // edge like the sums with l above.
                CRect confirm(21, t + 227, 81, t + 242);
                mem.DrawText(L"确认密码", &confirm, fmt);
                mem.SelectObject(&m_fontBold);
                mem.SetTextColor(RGB(60, 60, 60));
                CRect head(19, t + 258, 109, t + 276);
                mem.DrawText(L"安全联络方式", &head, fmt);
                mem.SelectObject(vel::admin::ShellFont());
                CRect note(109, t + 260, 209, t + 275);
                mem.DrawText(L"(用于找回密码)", &note, fmt);
            }
            mem.SelectObject(old);
        });
}

void CCloudLogin::OnLButtonDown(UINT nFlags, CPoint point)
{
    CDialog::OnLButtonDown(nFlags, point);
    // Reports the press as one on a title bar, so the system starts moving the window. That makes
    // every spot not covered by a control a handle for dragging.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CCloudLogin::OnDestroy()
{
    CDialog::OnDestroy();
    m_fontMode.DeleteObject();
    m_fontBold.DeleteObject();
}

// Escape is swallowed, since the dialog would otherwise take it as Cancel and close. Return
// confirms whichever control has the focus; TRUE ends the handling there, so the default button
// does not act on the same key again.
BOOL CCloudLogin::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        OnConfirm();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Both the cancel button and the cross arrive here, the cross through the command mapped in the
// constructor, so either one counts event "34".
void CCloudLogin::OnCancel()
{
    vel::cloud::AddEventLog(m_pMain, L"34");
    EndDialog(IDCANCEL);
}

void CCloudLogin::OnRegisterMode()
{
    CheckDlgButton(IDC_REGISTER, 1);
    // Button and mode change together: OnConfirm goes by the button, while the painting and
    // UpdateModeControls go by m_nMode.
    m_nMode = MODE_REGISTER;
    UpdateModeControls();
    Invalidate();
}

void CCloudLogin::OnLoginMode()
{
    CheckDlgButton(IDC_LOGIN, 1);
    m_nMode = MODE_LOGIN;
    UpdateModeControls();
    Invalidate();
}

// Fields are hidden, not emptied. A contact typed for a registration is still read by OnConfirm
// after a change to login, and goes into the saved record.
void CCloudLogin::UpdateModeControls()
{
    const bool reg = m_nMode == MODE_REGISTER;
    m_btnOK.SetWindowTextW(reg ? L"注册" : L"登录");
    const int show = reg ? SW_SHOW : SW_HIDE;
    for (CWnd* w : std::initializer_list<CWnd*>{&m_edConfirm, &m_edContact, &m_stAccountHint, &m_stPasswordHint,
                                                &m_stContactHint})
        w->ShowWindow(show);
    if (!reg) m_stNote.ShowWindow(SW_HIDE);
}

void CCloudLogin::Tip(const CString& strText) { vel::client::ShowToolTip(this, strText); }

bool CCloudLogin::HasRefusedChar(const CString& strText)
{
    static const wchar_t kRefused[] = L"，。、‘’：；“”＝－（）—￥·！？'!,;:~`$%^&-=/|?\"\\";
    // The Chinese ellipsis is two characters long and is looked for as a pair; a single one
    // passes.
    if (strText.Find(L"\u2026\u2026") >= 0) return true;
    for (int i = 0; i < strText.GetLength(); ++i)
        if (std::wcschr(kRefused, strText[i])) return true;
    return false;
}

// Checks from the cheapest on and stops at the first failure with its tip, so nothing is sent
// before all the checks have passed. The request runs on this thread, and the dialog does not
// respond until it returns.
void CCloudLogin::OnConfirm()
{
    const bool reg = IsDlgButtonChecked(IDC_REGISTER) != 0;
    vel::cloud::AddEventLog(m_pMain, reg ? L"32" : L"33");
    CString account = m_edAccount.GetWindowStr();
    const CString password = m_edPassword.GetWindowStr();
    const CString confirm = m_edConfirm.GetWindowStr();
    const CString contact = m_edContact.GetWindowStr();
    // Tip returns void, which lets a failed check show its text and leave the method in one
    // statement.
    if (account.IsEmpty()) return Tip(L"云帐号不能为空！");
    if (HasRefusedChar(account)) return Tip(kLoginBadName);
    // "Abc" is sent and saved as "abc", so the request and the stored record carry the same name.
    // The password keeps its case.
    account.MakeLower();
    // Only a new account's password has to meet these rules. One typed for a login was set
    // earlier, so it is tested here for nothing but the "|" below.
    if (reg) {
        if (HasRefusedChar(password)) return Tip(L"密码不能包含标点等特殊字符！");
        if (password.IsEmpty()) return Tip(L"密码不能为空！");
        if (confirm != password) return Tip(L"两次输入的密码不一致！");
        if (contact.IsEmpty()) return Tip(L"手机、邮箱或ＱＱ号不能为空！");
    }
    const CString referrer = CVelMainBLL::GetFirstCloudReferrer();
    CString plain;
    // The values go in by position, so their order must fit the parameter text of each request.
    // When registering, account and password have already been refused a "|" by HasRefusedChar,
    // which leaves the contact as the typed field that can still hold one. When logging in it is
    // the password. The tips below name the field accordingly.
    const bool filled =
        reg ? CVelServerUrlEx::FillParam(plain, CVelServerUrlEx::m_VELSERVER_REG_PARAM, {account, password, contact, referrer})
            : CVelServerUrlEx::FillParam(plain, CVelServerUrlEx::m_VELSERVER_LOGIN_PARAM, {account, password});
    // A "|" would split a field of the request in two: the server would read
    // another password or contact than the one typed.
    if (!filled) return Tip(reg ? L"手机、邮箱或ＱＱ号不能包含“|”！" : L"密码不能包含“|”！");
    CString body;
    body.Format(L"param=%s", CAESHelper::EncryptParam(plain).GetString());
    // The size passed on is that of the UTF-8 bytes, not of the characters, and `bytes` has to
    // live until the request has returned.
    const std::string bytes = body.ToUtf8();
    // Starts empty, and an empty reply is what Register and Login report as no connection.
    CString reply;
    CHttpHelper::SendRequestByPost(CVelServerUrlEx::m_VELSERVER_URL_ROOT_POST,
                                   reg ? CVelServerUrlEx::m_VELSERVER_REG : CVelServerUrlEx::m_VELSERVER_LOGIN,
                                   bytes.data(), static_cast<DWORD>(bytes.size()), reply, 0,
                                   static_cast<int>(std::wcstol(CVelServerUrlEx::m_VELSERVER_URL_POINT.GetString(), nullptr, 10)));
    if (reg) Register(account, password, contact, referrer, reply);
    else Login(account, password, contact, reply);
}

// Turns the reply into a tip or a saved account. The codes are searched anywhere in the text, so
// the order of the tests is part of the result.
bool CCloudLogin::Register(const CString& strAccount, const CString& strPassword, const CString& strContact,
                           const CString& strReferrer, const CString& strReply)
{
    // "-10" holds "-1": the existing account is told first.
    if (strReply.Find(L"-10") >= 0) {
        Tip(L"云帐号已存在，请重新输入！");
        m_edAccount.SetFocus();
        return false;
    }
    if (strReply.Find(L"-1") >= 0) {
        Tip(L"注册失败，云帐号或密码错误！");
        return false;
    }
    // "-20" does not contain "-1", so unlike "-10" it can safely be tested after it.
    if (strReply.Find(L"-20") >= 0) {
        Tip(L"安全联系方式已经被注册了，请重新输入！");
        m_edAccount.SetFocus();
        return false;
    }
    // Each failure says what failed; a server's page is for the log.
    if (strReply.IsEmpty()) {
        Tip(L"注册失败，无法连接云服务器，请检查网络后重试！");
        return false;
    }
    // A valid answer is short: 50 characters still pass, 51 do not. The test stands before the one
    // for "OK", so a long server page that happens to hold those letters is not taken for a
    // success. The log gets its first 200 characters.
    if (strReply.GetLength() > 50) {
        CSuperLog::WriteLog(L"云帐号注册，服务器答复无法识别：" + strReply.Left(200), 1, true);
        Tip(L"注册失败，服务器错误！");
        return false;
    }
    if (strReply.Find(L"OK") < 0) {
        CSuperLog::WriteLog(L"云帐号注册，服务器未确认：" + strReply, 1, true);
        Tip(L"注册失败，服务器未确认注册，请稍后重试！");
        return false;
    }
    // Reply and referrer are saved as one field: the reply "OK" with the referrer "abc" becomes
    // "OK|abc". The last argument is "1" for a registration and "0" for a login. If saving fails,
    // the steps below are skipped and the dialog stays open.
    if (!Store(strAccount, strPassword, strContact, strReply + L"|" + strReferrer, L"1")) return false;
    // Published only after the save, so other readers of APPACCOUNT never see an account without a
    // stored record.
    CUtil::CreateMemoryMapping(L"APPACCOUNT", strAccount);
    if (m_pMain) m_pMain->UpdateCloudUserButton();
    EndDialog(IDOK);
    return true;
}

bool CCloudLogin::Login(const CString& strAccount, const CString& strPassword, const CString& strContact,
                        const CString& strReply)
{
    // A search for "-1" also matches "-10", so both give the same tip here. An empty reply matches
    // nothing and goes on to the next test.
    if (strReply.Find(L"-1") >= 0) {
        Tip(L"登录失败，云帐号或密码错误！");
        return false;
    }
    if (strReply.IsEmpty()) {
        Tip(L"登录失败，无法连接云服务器，请检查网络后重试！");
        return false;
    }
    if (strReply.GetLength() > 50) {
        Tip(L"登录失败，服务器错误！");
        return false;
    }
    if (strReply.Find(L"OK") < 0) {
        CSuperLog::WriteLog(L"云帐号登录，服务器未确认：" + strReply, 1, true);
        Tip(L"登录失败，服务器未确认登录，请稍后重试！");
        return false;
    }
    // Saved without a referrer, unlike a registration; the contact is whatever its hidden box
    // still holds.
    if (!Store(strAccount, strPassword, strContact, strReply, L"0")) return false;
    CUtil::CreateMemoryMapping(L"APPACCOUNT", strAccount);
    CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    // Only with a shop name set is the mobile switch called, with the state it already has: "1"
    // sets its timers anew, any other value switches it off. Register calls neither this switch
    // nor the one for the web.
    if (!shop.IsEmpty()) vel::cloud::SetMobDataSyncOnOff(m_pMain, CUtil::GetMemoryValue(L"_MOBDATASTATUS") == L"1");
    CUtil::UpdateMemoryValue(L"_CLTATASTATUS", L"");
    // A login turns the web synchronisation on whatever its earlier state; this sets the upload
    // and download timers on the main window.
    vel::cloud::SetWebSyncOnOff(m_pMain, true);
    if (m_pMain) m_pMain->UpdateCloudUserButton();
    EndDialog(IDOK);
    return true;
}

// Builds the record for SaveCloudUser in a fixed order: account, password, contact, reply text,
// kind. The fields carry no names, so the order must not change here alone.
bool CCloudLogin::Store(const CString& strAccount, const CString& strPassword, const CString& strContact,
                        const CString& strReplyText, const wchar_t* pszKind)
{
    CStringArray record;
    record.Add(strAccount);
    // The password goes into the record as Base64, unlike the other fields, which are stored as
    // they are.
    record.Add(CEncode::EncodeBase64(strPassword, CCharsetTransfer::GetLengthOfUnicodeString(strPassword)));
    record.Add(strContact);
    record.Add(strReplyText);
    record.Add(pszKind);
    // Just the result 1 counts as saved; for anything else the callers leave the dialog open.
    return CVelMainBLL::SaveCloudUser(record) == 1;
}
