/*
 * Shows and edits the company data of the cloud account and handles its login, logout, channel
 * application and head picture. LoadPage is the hub: it copies the first row of
 * CVelMainBLL::GetCurCloudUserJson into the edit boxes and members, picks the pictures and lets
 * UpdateLoginButtons and OnSize arrange the page for the login state. Login, registration and
 * logout change the account first and then reload the page. OnSave goes the other way, from the
 * boxes to CVelMainBLL::SaveCloudUserCompany. The head and level pictures are not child windows;
 * OnPaint draws them in rectangles that OnSize sets.
 */
#include "UserCenterDlg.h"

#include "CloudHost.h"
#include "DBAdapter.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "ShellUi.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"
#include "VelServerUrlEx.h"
#include "admin/AdminUi.h"

#include <algorithm>

namespace {

const wchar_t kCentreNoRight[] = L"您没有权限，请联系管理员！";
const wchar_t kCentreLogo[] = L"\\mainframe\\skin\\dialog\\logo128.png";

// The images stay in the manager's cache and the page holds plain pointers to them, so a pointer
// must be fetched anew after its entry is removed, as OnSave does.
CVelImage* CentreImage(const CString& path) { return CVelImageMgr::GetInstance()->GetImage(path); }

// "\\userPicFolder\\P1.jpg" and "userPicFolder\\P1.jpg" are one picture and one cache entry.
CString BelowProgramFolder(const CString& path) { return path.Left(1) == L"\\" ? path : L"\\" + path; }

// The code a picture path names: its file name without the extension.
CString PictureCodeOf(const CString& path)
{
    const CString name = path.Mid(path.ReverseFind(L'\\') + 1);
    return name.Left(std::max(0, name.GetLength() - 4));
}

} // namespace

CUserCenterDlg::CUserCenterDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_RELOGIN, &CUserCenterDlg::OnRelogin);
    MapCommand(IDC_REGISTER, &CUserCenterDlg::OnRegister);
    MapCommand(IDC_LOGOUT, &CUserCenterDlg::OnLogout);
    MapCommand(IDC_USERCENTER, &CUserCenterDlg::OnUserCenter);
    MapCommand(IDC_APPLY, &CUserCenterDlg::OnApply);
    MapCommand(IDC_TERMS, &CUserCenterDlg::OnTerms);
    MapCommand(IDC_HEAD, &CUserCenterDlg::OnChangeHead);
    MapCommand(IDC_SAVE, &CUserCenterDlg::OnSave);
    MapCommand(IDC_OPEN_HOME, &CUserCenterDlg::OnOpenHome);
    MapCommand(IDC_COPY_HOME, &CUserCenterDlg::OnCopyHome);
    CString logo = kCentreLogo;
    // The customer's own logo replaces the standard one only when the switch is 1, the name is not
    // blank and the file exists; own.png becomes \mainframe\skin\own.png. LoadPage may put the
    // account's picture in its place later.
    if (CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"1") {
        CString own = CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERLOGO", L"");
        own.TrimRight();
        if (!own.IsEmpty() && CUtil::FileIsExist(CUtil::GetCurrentPath() + L"\\mainframe\\skin\\" + own))
            logo = L"\\mainframe\\skin\\" + own;
    }
    m_pHead = CentreImage(logo);
}

CUserCenterDlg::~CUserCenterDlg() = default;

BOOL CUserCenterDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CUserCenterDlg::GetTemplate() const
{ return vel::cloud::PageTemplate(L"公司信息"); }

BOOL CUserCenterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const DWORD shown = WS_CHILD | WS_VISIBLE;
    // Placeholder size; OnSize gives the controls their places.
    const CRect r(0, 0, 60, 27);
    auto label = [&](CVelStatic& s, const wchar_t* text, UINT id, DWORD style = WS_CHILD | WS_VISIBLE) {
        s.Create(text, style, r, this, id);
    };
    label(m_stAccountLabel, L"  云帐号：", IDC_ACCOUNT_LABEL);
    label(m_stAccount, L"", IDC_ACCOUNT);
    label(m_stType, L"账号类型：", IDC_TYPE);
    label(m_stLevelLabel, L"级    别：", IDC_LEVEL_LABEL);
    label(m_stPointsLabel, L"积    分：", IDC_POINTS_LABEL);
    label(m_stBalanceLabel, L"账户余额：", IDC_BALANCE_LABEL, WS_CHILD);
    label(m_stPoints, L"", IDC_POINTS);
    label(m_stBalance, L"", IDC_BALANCE, WS_CHILD);
    label(m_stCompanyLabel, L"公司名称：", IDC_COMPANY_LABEL);
    label(m_stAddressLabel, L"公司地址：", IDC_ADDRESS_LABEL);
    label(m_stContactorLabel, L"负责人 ：", IDC_CONTACTOR_LABEL);
    label(m_stTelLabel, L"联系电话：", IDC_TEL_LABEL);
    label(m_stEmailLabel, L"电子邮箱：", IDC_EMAIL_LABEL);
    label(m_stQQLabel, L"ＱＱ　　：", IDC_QQ_LABEL);
    label(m_stBusinessLabel, L"主营业务：", IDC_BUSINESS_LABEL);
    label(m_stReferrerLabel, L"邀 请 码：", IDC_REFERRER_LABEL, WS_CHILD);
    label(m_stReferrerHint, L"（请向邀请您下载的朋友索取，没有可以不填）", IDC_REFERRER_HINT, WS_CHILD);
    label(m_stHomeLabel, L"我的主页：", IDC_HOME_LABEL, WS_CHILD);
    m_stReferrerLabel.SetTextColor(RGB(0, 0, 255));
    m_stHomeLabel.SetTextColor(RGB(0, 0, 255));
    const DWORD edit = shown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    // The referrer and home boxes start without WS_VISIBLE. The referrer box is still used: it
    // carries the stored code from LoadPage to OnSave.
    const struct {
        CVelEdit* e;
        UINT id;
        DWORD style;
    } edits[] = {{&m_edCompany, IDC_COMPANY, edit},   {&m_edAddress, IDC_ADDRESS, edit}, {&m_edContactor, IDC_CONTACTOR, edit},
                 {&m_edTel, IDC_TEL, edit},           {&m_edEmail, IDC_EMAIL, edit},     {&m_edQQ, IDC_QQ, edit},
                 {&m_edBusiness, IDC_BUSINESS, edit}, {&m_edReferrer, IDC_REFERRER, edit & ~WS_VISIBLE},
                 {&m_edHome, IDC_HOME, edit & ~WS_VISIBLE}};
    for (const auto& e : edits) {
        e.e->Create(e.style, r, this, e.id);
        // On the white page a box shows only by its frame.
        e.e->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
        e.e->SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    }
    m_edReferrer.SetTextLengLimit(50);
    m_edReferrer.LimitText(50);
    const DWORD btn = WS_CHILD | WS_TABSTOP | BS_OWNERDRAW;
    const struct {
        CVelBtn* b;
        const wchar_t* text;
        UINT id;
        bool visible;
        int skin; // 0 plain, 1 red, 2 link
    } buttons[] = {
        {&m_btnRelogin, L"登录云帐号", IDC_RELOGIN, true, 0}, {&m_btnRegister, L"注册新帐号", IDC_REGISTER, true, 0},
        {&m_btnLogout, L"退出登录", IDC_LOGOUT, true, 2},     {&m_btnApply, L"加盟渠道", IDC_APPLY, false, 0},
        {&m_btnTerms, L"有何条件要求？", IDC_TERMS, false, 2}, {&m_btnUserCenter, L"登录用户中心", IDC_USERCENTER, true, 1},
        {&m_btnHead, L"更改头像", IDC_HEAD, true, 0},         {&m_btnSave, L"保存", IDC_SAVE, true, 1},
        {&m_btnCopyHome, L"复制地址", IDC_COPY_HOME, false, 0}, {&m_btnOpenHome, L"打开我的主页", IDC_OPEN_HOME, false, 0},
        {&m_btnTopUp, L"充值", IDC_TOPUP, false, 2},          {&m_btnExchange, L"兑换", IDC_EXCHANGE, false, 2},
        {&m_btnWithdraw, L"提现", IDC_WITHDRAW, false, 2},
    };
    for (const auto& b : buttons) {
        b.b->Create(b.text, btn | (b.visible ? WS_VISIBLE : 0), CRect(0, 0, 80, 27), this, b.id);
        // Skin 2 makes a button look like a link, coloured text on a blank picture. Skins 0 and 1
        // go straight to SetRedBtn as its argument.
        if (b.skin == 2) {
            b.b->SetTextColor(RGB(55, 126, 198), RGB(0, 0, 255), RGB(55, 126, 198), RGB(55, 126, 198), RGB(190, 190, 190));
            b.b->SetBackgroundImage(L"\\blank.png", L"blank.png", L"blank.png", L"", L"");
        } else {
            b.b->SetRedBtn(b.skin);
        }
    }
    for (CVelBtn* b : {&m_btnTopUp, &m_btnExchange, &m_btnWithdraw}) b->EnableWindow(FALSE);
    LoadPage();
    return TRUE;
}

void CUserCenterDlg::Tip(const CString& strText, int nMilliseconds)
{
    vel::client::ShownToolTips().push_back(strText);
    ::ShowToolTips(strText, this, 96, 0, 0, nMilliseconds, 380, 32);
}

// Refills the page from the stored account row. When the read throws or gives no row it returns at
// once, and boxes, members and pictures keep their former content.
void CUserCenterDlg::LoadPage()
{
    Json::Value rows;
    try {
        rows = CVelMainBLL::GetCurCloudUserJson();
    } catch (...) {
        return;
    }
    if (!rows.isArray() || rows.empty()) return;
    const Json::Value& row = rows[0];
    m_edCompany.SetWindowTextW(vel::cloud::RowText(row, "CompanyName"));
    m_edContactor.SetWindowTextW(vel::cloud::RowText(row, "Contactor"));
    m_edAddress.SetWindowTextW(vel::cloud::RowText(row, "Address"));
    m_edBusiness.SetWindowTextW(vel::cloud::RowText(row, "Bussiness"));
    m_edTel.SetWindowTextW(vel::cloud::RowText(row, "Tel"));
    m_edEmail.SetWindowTextW(vel::cloud::RowText(row, "Email"));
    m_edQQ.SetWindowTextW(vel::cloud::RowText(row, "QQ"));
    CString referrer = vel::cloud::RowText(row, "Referrer");
    m_edReferrer.SetWindowTextW(referrer == L"null" ? CString() : referrer);
    // The referrer controls are hidden, but the box keeps its text, which OnSave passes on;
    // emptying the box would send an empty referrer with the next save.
    for (CWnd* w : std::initializer_list<CWnd*>{&m_edReferrer, &m_stReferrerLabel, &m_stReferrerHint}) w->ShowWindow(SW_HIDE);

    m_strAccount = vel::cloud::RowText(row, "UserName");
    const CString psw = vel::cloud::RowText(row, "Password");
    // The row holds this value as Base64; OnUserCenter passes the decoded text to LoginAndGotoUrl.
    m_strPassword = psw.IsEmpty() ? CString() : CEncode::DecodeBase64(psw, psw.GetLength());
    m_strPicPath = vel::cloud::RowText(row, "Logo");
    m_strIntegral = vel::cloud::RowText(row, "Integral");
    m_strLevel = vel::cloud::RowText(row, "Level");
    m_strAmount = vel::cloud::RowText(row, "Amount");
    m_strAgentNo = vel::cloud::RowText(row, "AgentNo");
    m_strUserType = vel::cloud::RowText(row, "UserType");
    m_strUserTypeStatus = vel::cloud::RowText(row, "UserTypeStatus");

    m_stAccount.SetWindowTextW(m_strAccount);
    m_stPoints.SetWindowTextW(m_strIntegral);
    m_stBalance.SetWindowTextW(m_strAmount);
    CUtil::UpdateMemoryValue(L"APPACCOUNT", m_strAccount);
    CUtil::UpdateMemoryValue(L"_CLTATASTATUS", L"");

    // Type 2 with status 2 is an accepted channel. Type 2 with status 1 is an application still
    // under review: it takes the other branch, so a logged-in account is labelled ordinary, the
    // tip appears and the apply button is disabled.
    if (m_strUserType == L"2" && m_strUserTypeStatus == L"2") {
        m_strType = L"2";
        m_stType.SetWindowTextW(L"账号类型：　分销渠道");
        m_btnApply.ShowWindow(SW_HIDE);
        m_btnTerms.ShowWindow(SW_HIDE);
    } else {
        m_stType.SetWindowTextW(LoggedIn() ? L"账号类型：　普通用户" : L"账号类型：");
        // An ordinary account may apply to become a channel.
        m_btnApply.ShowWindow(LoggedIn() ? SW_SHOW : SW_HIDE);
        m_btnTerms.ShowWindow(LoggedIn() ? SW_SHOW : SW_HIDE);
        if (m_strUserType == L"2" && m_strUserTypeStatus == L"1") {
            Tip(L"温馨提示：您的加盟渠道申请还在审核中。");
            m_btnApply.EnableWindow(FALSE);
        }
        m_strType = L"1";
    }
    m_stType.ShowWindow(SW_HIDE);
    m_stType.ShowWindow(SW_SHOW);

    if (!m_strPicPath.IsEmpty()) {
        if (CUtil::FileIsExist(CUtil::GetCurrentPath() + BelowProgramFolder(m_strPicPath))) {
            m_pHead = CentreImage(BelowProgramFolder(m_strPicPath));
        } else {
            const CString byCode = CUtil::GetPicturePathByCode(PictureCodeOf(m_strPicPath));
            if (!byCode.IsEmpty()) m_pHead = CentreImage(byCode);
        }
    }
    // The level comes from the server: only a grade of the star pictures names one.
    CString level = m_strLevel;
    level.Trim();
    // One digit from 0 to 5 passes: 3 gives star_3.png, while an empty text, 7 or 12 gives no star
    // picture. The server's text itself does not enter the path, as %d prints the computed digit.
    if (level.GetLength() == 1 && level[0] >= L'0' && level[0] <= L'5') {
        CString star;
        star.Format(L"\\mainframe\\skin\\AppStore\\star\\star_%d.png", level[0] - L'0');
        m_pLevel = CentreImage(star);
    } else {
        m_pLevel = nullptr;
    }
    UpdateLoginButtons();
    Invalidate();
}

// Sets the texts and visibility that depend on the login, then lays the page out again, since the
// login can change without the window being resized.
void CUserCenterDlg::UpdateLoginButtons()
{
    m_btnRelogin.ShowWindow(SW_SHOW);
    if (LoggedIn()) {
        m_btnRegister.ShowWindow(SW_HIDE);
        m_stAccount.ShowWindow(SW_SHOW);
        m_btnRelogin.SetWindowTextW(L"重新登录");
        m_btnUserCenter.ShowWindow(SW_SHOW);
        m_btnLogout.ShowWindow(SW_SHOW);
    } else {
        m_btnRegister.ShowWindow(SW_SHOW);
        m_stAccount.ShowWindow(SW_SHOW);
        m_btnRelogin.SetWindowTextW(L"登录云帐号");
        m_btnUserCenter.ShowWindow(SW_HIDE);
        // Nothing to log out of.
        m_btnLogout.ShowWindow(SW_HIDE);
    }
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
}

void CUserCenterDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has created the controls; the save button stands for
    // all of them in this test.
    if (nType == SIZE_MINIMIZED || !m_btnSave.IsWindow()) return;
    CRect client;
    GetClientRect(&client);
    const int t = client.top;
    // The top row has two layouts. Logged in, the account spans 270 to 460, then come relogin from
    // 460 to 540 and logout from 541. Logged out, relogin moves to 270 and register stands at 360.
    // A control not wanted in a layout gets the width 0.
    const bool in = LoggedIn();
    m_stAccountLabel.MoveWindow(200, 20, 60, 27);
    m_stAccount.MoveWindow(in ? 270 : 260, 20, in ? 190 : 0, 27);
    m_stAccount.ShowWindow(in ? SW_SHOW : SW_HIDE);
    m_btnRelogin.MoveWindow(in ? 460 : 270, 20, 80, 27);
    m_btnLogout.MoveWindow(in ? 541 : 441, 20, in ? 80 : 0, 27);
    m_btnRegister.MoveWindow(in ? 631 : 360, 20, in ? 0 : 80, 27);
    m_stType.MoveWindow(200, 50, 200, 27);
    m_btnApply.MoveWindow(460, 50, 80, 27);
    m_btnTerms.MoveWindow(541, 50, 100, 27);
    m_stLevelLabel.MoveWindow(200, 80, 60, 27);
    m_rcLevel = CRect(270, 86, 352, 99);
    m_stPointsLabel.MoveWindow(200, 110, 60, 27);
    m_stPoints.MoveWindow(270, 110, 190, 27);
    m_btnExchange.MoveWindow(460, 110, 80, 27);
    m_stBalanceLabel.MoveWindow(200, 140, 60, 27);
    m_stBalance.MoveWindow(270, 140, 190, 27);
    m_btnWithdraw.MoveWindow(460, 140, 80, 27);
    m_btnTopUp.MoveWindow(1, 140, 1, 27);
    m_stCompanyLabel.MoveWindow(40, 200, 60, 27);
    m_edCompany.MoveWindow(110, 200, 482, 27);
    m_stAddressLabel.MoveWindow(40, 235, 60, 27);
    m_edAddress.MoveWindow(110, 235, 482, 27);
    m_stContactorLabel.MoveWindow(40, 270, 60, 27);
    m_edContactor.MoveWindow(110, 270, 200, 27);
    m_stTelLabel.MoveWindow(320, 270, 60, 27);
    m_edTel.MoveWindow(390, 270, 200, 27);
    m_stEmailLabel.MoveWindow(40, 305, 60, 27);
    m_edEmail.MoveWindow(110, 305, 200, 27);
    m_stQQLabel.MoveWindow(320, 305, 60, 27);
    m_edQQ.MoveWindow(390, 305, 200, 27);
    m_stBusinessLabel.MoveWindow(40, 340, 60, 27);
    m_edBusiness.MoveWindow(110, 340, 482, 27);
    m_stReferrerLabel.MoveWindow(40, 375, 60, 27);
    m_edReferrer.MoveWindow(110, 375, 100, 27);
    m_stReferrerHint.MoveWindow(212, 375, 300, 27);
    m_btnSave.MoveWindow(512, 375, 80, 27);
    m_stHomeLabel.MoveWindow(40, 410, 60, 27);
    m_edHome.MoveWindow(110, 410, 318, 27);
    m_btnCopyHome.MoveWindow(430, 410, 80, 27);
    m_btnOpenHome.MoveWindow(512, 410, 80, 27);
    // The top of a client rectangle is 0, so this area is 155 by 128 pixels, the size against
    // which OnPaint centres the picture.
    m_rcHead = CRect(23, t + 25, 178, t + 153);
    m_btnHead.MoveWindow(60, t + 163, 80, 27);
    m_btnUserCenter.MoveWindow(492, t + 138, 100, 27);
}

BOOL CUserCenterDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CUserCenterDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(154, 166, 182));
    if (m_pHead && m_pHead->IsValid()) {
        // A smaller picture keeps its size and is centred; a larger one fills the area.
        CRect at = m_rcHead;
        // Width and height are judged separately. In the area of 155 by 128 a picture of 128 by
        // 128 moves right by 13, from 23 to 36, and keeps its top, since its height is not
        // smaller.
        if (m_pHead->GetWidth() < at.Width()) {
            at.left += (at.Width() - m_pHead->GetWidth()) / 2;
            at.right = at.left + m_pHead->GetWidth();
        }
        if (m_pHead->GetHeight() < at.Height()) {
            at.top += (at.Height() - m_pHead->GetHeight()) / 2;
            at.bottom = at.top + m_pHead->GetHeight();
        }
        m_pHead->Draw(mem.GetSafeHdc(), at);
    }
    if (m_pLevel && m_pLevel->IsValid()) m_pLevel->Draw(mem.GetSafeHdc(), m_rcLevel);
}

void CUserCenterDlg::OnRelogin()
{
    CVelMainDlg* main = VelMainDlg();
    // SendMessage waits until the main window has handled the message, so the agent number is read
    // after that and not before.
    if (main) main->SendMessage(WM_VEL_OPENFUNCMSG, 102, 0);
    const CString agent = CVelMainBLL::GetCurCloudAgentNo();
    // The agent number tells whether the login brought another account; when it is the same,
    // nothing is fetched and the page is not reloaded.
    if (agent == m_strAgentNo) return;
    m_strAgentNo = agent;
    const Json::Value user = CHttpHelper::GetUserInfo(agent, L"1");
    // The server's answer goes into the stored account first, because LoadPage reads it from
    // there. A null answer changes nothing in the store.
    if (!user.isNull()) CVelMainBLL::UpdateCloudUserByJson(user);
    LoadPage();
    vel::cloud::SetMobDataSyncOnOff(main, true);
}

void CUserCenterDlg::OnRegister()
{
    if (CVelMainDlg* main = VelMainDlg()) main->SendMessage(WM_VEL_OPENFUNCMSG, 102, 1);
    LoadPage();
}

void CUserCenterDlg::OnLogout()
{
    if (::ShowMessageBox(L"确认要退出登录吗？", 32, 1, nullptr) != 1) return;
    if (CVelMainBLL::LogoutCloudUser()) {
        // LoadPage keeps these members when it finds no account row, so they are emptied here. A
        // failed logout leaves them alone and just reloads the page.
        m_strAccount.Empty();
        m_strPassword.Empty();
        CVelMainDlg* main = VelMainDlg();
        vel::cloud::ForgetCloudAccount(main);
        // The caption's account button offers the login again.
        if (main) main->UpdateCloudUserButton();
    }
    LoadPage();
}

void CUserCenterDlg::OnUserCenter()
{
    // Privilege 0602 guards the user centre and 0603, in OnSave, the saving of the company data.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"0602")) return Tip(kCentreNoRight);
    CHttpHelper::LoginAndGotoUrl(m_strAccount, m_strPassword, L"userCenter");
}

void CUserCenterDlg::OnApply()
{
    // Without an agent number the application could not name its applicant, so the user is told to
    // log in again first.
    if (m_strAgentNo.IsEmpty()) return Tip(L"请点“重新登录”按钮，重新登录成功后再试！", 5000);
    if (::ShowMessageBox(L"申请渠道至少要推荐5位以上朋友使用Brenmora，是否继续？", 32, 4, this) != 1) return;
    // The agent number comes from the server: it is a query value, never part of the address.
    CString url;
    url.Format(CVelServerUrlEx::m_VELSERVER_URL_APPLY_DEALER.GetString(), CVelServerUrlEx::m_VELSERVER_URL_ROOT_POST.GetString(),
               CVelServerUrlEx::m_VELSERVER_URL_POINT.GetString(), CEncode::EncodeURL(m_strAgentNo).GetString());
    CHttpHelper http;
    const CString reply = http.SendRequestByGetAsync(url, 10000, 0);
    // Only 000 counts as accepted; another or an empty reply is reported as a failure and leaves
    // the button usable for a new try.
    if (reply == L"000") {
        Tip(L"您的申请已提交，将在１个工作日内完成审核。", 5000);
        m_btnApply.EnableWindow(FALSE);
    } else {
        Tip(L"申请提交失败，请稍后再试！");
        m_btnApply.EnableWindow(TRUE);
    }
}

void CUserCenterDlg::OnTerms()
{
    const CString terms = L"1、个人或公司，全职或兼职均可；\n2、无加盟费、不压货；\n3、推荐 5位以上朋友下载使用。";
    vel::admin::ShownPopupTips().push_back(terms);
    CRect rc;
    // GetWindowRect gives screen coordinates; the tip is placed 1 pixel below the apply button and
    // 10 pixels in from its left edge.
    m_btnApply.GetWindowRect(&rc);
    ::ShowPopupTips(terms, this, rc.left + 10, rc.bottom + 1, ARROW_TOP_LEFT, L"", 5000);
}

// This handler itself saves nothing: the chosen path goes to the account with OnSave, and a
// LoadPage that finds a row before that puts the stored path back.
void CUserCenterDlg::OnChangeHead()
{
    ::ShowPictureDlg(this, m_strPicPath, 1);
    if (m_strPicPath.IsEmpty()) return;
    m_pHead = CentreImage(BelowProgramFolder(m_strPicPath));
    Invalidate();
}

void CUserCenterDlg::OnSave()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"0603")) return Tip(kCentreNoRight);
    auto text = [](CVelEdit& e) {
        CString s = e.GetWindowStr();
        CUtil::GetSafeString(s);
        return s;
    };
    const CString company = text(m_edCompany), contactor = text(m_edContactor), qq = text(m_edQQ),
                  business = text(m_edBusiness), tel = text(m_edTel), address = text(m_edAddress),
                  email = text(m_edEmail), referrer = text(m_edReferrer);
    // The nine arguments are all texts, so a swapped pair would still compile: the address comes
    // before the contact person, and the telephone before QQ. When the save fails, neither the
    // upload copy nor the logo reload takes place.
    if (!CVelMainBLL::SaveCloudUserCompany(company, address, contactor, tel, qq, email, m_strPicPath, business, referrer))
        return Tip(L"系统设置保存失败，请稍候重试！");
    if (!m_strPicPath.IsEmpty()) {
        const CString file = PictureCodeOf(m_strPicPath) + L".jpg";
        // The picture run uploads and deletes whatever lies in userPicFolderUp:
        // the copy arrives whole, under a temporary name renamed into place.
        CUtil::CopyPictureToUpload(file);
        // The cache entry goes, so the picture is read again (the head
        // picture may have been that entry: it is taken anew).
        CVelImageMgr::GetInstance()->RemoveItem(L"\\userPicFolder\\" + file);
        m_pHead = CentreImage(BelowProgramFolder(m_strPicPath));
        Invalidate();
    }
    Tip(L"系统设置保存成功！");
    CVelMainDlg* main = VelMainDlg();
    vel::cloud::AddEventLog(main, L"00");
    // The main window reloads its logo last, after the old cache entry has been dropped above.
    if (main) main->LoadShopLogo();
}

void CUserCenterDlg::OnCopyHome()
{
    CString address;
    m_edHome.GetWindowText(address);
    vel::client::CopyText(m_hWnd, address);
    Tip(L"您的专属下载地址已复制，使用 Ctrl+V 粘贴地址分享给朋友。");
}

void CUserCenterDlg::OnOpenHome()
{
    CString url = CVelServerUrlEx::m_BRM_HOME_PAGE;
    // With the agent number 8001 the address is the home page followed by /8001/; without one the
    // home page itself opens.
    if (!m_strAgentNo.IsEmpty()) url.Format(L"%s/%s/", CVelServerUrlEx::m_BRM_HOME_PAGE.GetString(), m_strAgentNo.GetString());
    CHttpHelper::OpenUrl(url);
}
