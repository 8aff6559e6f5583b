/*
 * Runs the settings page on which a shop ties its cloud account, shop name and connection password
 * to this PC and from which it starts a synchronisation or opens web pages. OnInitDialog builds
 * the controls at placeholder sizes, loads account, name and password into members and then lets
 * OnSize place everything. The members hold the last saved state, while the edits may hold text
 * not yet saved. Handlers that send a message to the main window or query the server check that
 * the page's window still exists before they touch its controls again. InstallDataSyncPage
 * registers the factory through which the main window obtains the page.
 */
#include "DataSyncDlg.h"

#include "AESHelper.h"
#include "Clipboard.h"
#include "DBAdapter.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "PaintDC.h"
#include "ShellUi.h"
#include "SyncRuns.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelMainDlg.h"
#include "VelServerUrlEx.h"
#include "admin/CloudBackup.h"
#include "admin/MobDataSetDlg.h"


namespace {

const wchar_t kShopKey[] = L"MOBDATASHOPNAME";
const wchar_t kShopPwdKey[] = L"MOBDATASHOPNAME2";
// Set once the connection password is kept encrypted; before, it was Base64 only.
const wchar_t kShopPwdSealedKey[] = L"MOBDATASHOPNAME2AES";
const wchar_t kBadgePicture[] = L"//images//appicons//newdata.png";
const COLORREF kSettingsLinkColour = RGB(0, 102, 204);
// Width in pixels of the block of account, shop and password controls, which OnSize centres. In a
// client area 900 wide it starts at (900 - 852) / 2 = 24, so the first label, 15 further in,
// stands at 39.
constexpr int kBandWidth = 852;

// Only the exact text 1 counts as an extension PC. OnInitDialog keeps the answer in m_bClient, so
// a later change of the value does not reach a page already open.
bool IsExtensionPc() { return CUtil::GetMemoryValue(L"_ISCLIENT") == L"1"; }

} // namespace

// The bold font is made here because OnInitDialog hands it to the account label. The label only
// refers to it, so it has to live as long as the page and is deleted in the destructor.
CDataSyncDlg::CDataSyncDlg(CVelMainDlg* pMain) : CDialog(IDD, pMain), m_pMain(pMain)
{
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    m_pLine = images->GetImage(L"\\mainframe\\skin\\CloudLogin\\line.png");
    m_pPicture = images->GetImage(L"\\images\\mob\\sync.png");
    m_fontBold.CreateFont(13, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
    MapCommand(IDC_ACCOUNT, &CDataSyncDlg::OnAccount);
    MapCommand(IDC_SHOP_SAVE, &CDataSyncDlg::OnSaveShopName);
    MapCommand(IDC_PWD_SAVE, &CDataSyncDlg::OnSaveShopPassword);
    MapCommand(IDC_SYNC, &CDataSyncDlg::OnSync);
    MapCommand(IDC_COPY_DOWNLOAD, &CDataSyncDlg::OnCopyDownload);
    MapCommand(IDC_WEB2, &CDataSyncDlg::OnWeb);
    // 1019 to 1022: the three information links and the first web entry.
    MapCommandRange(IDC_INFO_MOB, IDC_INFO_SHOPS, &CDataSyncDlg::OnLink);
}

CDataSyncDlg::~CDataSyncDlg() { m_fontBold.DeleteObject(); }

BOOL CDataSyncDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

// The size is only a starting one. OnSize derives the positions from the real client area, and the
// controls are created in OnInitDialog, not from the template.
DialogTemplate CDataSyncDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 900, 640);
    t.inPixels = true;
    t.style = WS_CHILD;
    return t;
}

// The index is the one PictureArea returns: 0, 1 and 2 for the areas from left to right. The order
// of the pages must match the order of the rectangles there and the cases in OnLink. An index
// outside 0 to 2 gives an empty string.
CString CDataSyncDlg::InfoPageUrl(int nArea)
{
    static const wchar_t* const pages[] = {L"/help/mobreport.html", L"/help/clientpc.html", L"/help/multishop.html"};
    if (nArea < 0 || nArea > 2) return CString();
    return CVelServerUrlEx::m_BRM_HOME_PAGE + pages[nArea];
}

CString CDataSyncDlg::ClientDownloadUrl() { return CVelServerUrlEx::m_BRM_HOME_PAGE + L"/download/client.html"; }

// The 10 by 10 rectangle is a placeholder, as for the other controls of the page. A new link also
// needs its own MoveWindow in OnSize, or it stays in the top left corner.
void CDataSyncDlg::MakeLink(CVelBtn& btn, const wchar_t* text, UINT id)
{
    btn.Create(text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, id);
    // No face: the caption alone, as a link on the page's background.
    btn.SetBackgroundImage(L"", L"", L"");
    btn.SetTextColor(kSettingsLinkColour, RGB(255, 102, 0), kSettingsLinkColour);
    btn.SetAlignLeft();
    btn.SetCursor(::LoadCursor(nullptr, IDC_HAND));
}

BOOL CDataSyncDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Must be known before ShowAccount runs below, because that decides from it whether the shop
    // name's save button is shown.
    m_bClient = IsExtensionPc();

    m_lblAccount.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, IDC_ACCOUNT_LABEL);
    m_lblAccount.SetFont(&m_fontBold);
    MakeLink(m_btnAccount, L"", IDC_ACCOUNT);
    m_lblShop.Create(L"店铺名称：", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, IDC_SHOP_LABEL);
    m_edShop.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this, IDC_SHOP);
    m_edShop.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    m_edShop.SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    m_edShop.SetTips(L"如店铺A");
    m_lblPwd.Create(L"分机密码：", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, IDC_PWD_LABEL);
    m_edPwd.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, CRect(0, 0, 10, 10),
                   this, IDC_PWD);
    m_edPwd.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    m_edPwd.SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    for (auto [btn, text, id] : {std::tuple{&m_btnShopSave, L"保存", IDC_SHOP_SAVE},
                                 std::tuple{&m_btnPwdSave, L"修改", IDC_PWD_SAVE}}) {
        btn->Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, id);
        btn->SetBackgroundImage(L"\\images\\btn\\public\\btn_normal.png", L"\\images\\btn\\public\\btn_on.png",
                                L"\\images\\btn\\public\\btn_down.png");
    }
    m_btnSync.Create(L"立即同步", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, IDC_SYNC);
    m_btnSync.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_normal.png", L"\\images\\btn\\public\\redbtn_on.png",
                                 L"\\images\\btn\\public\\redbtn_down.png");
    m_btnSync.SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
    MakeLink(m_btnInfoMob, L"查看详情", IDC_INFO_MOB);
    MakeLink(m_btnInfoClient, L"查看详情", IDC_INFO_CLIENT);
    MakeLink(m_btnInfoShops, L"查看详情", IDC_INFO_SHOPS);
    MakeLink(m_btnCopy, L"复制分机版下载地址", IDC_COPY_DOWNLOAD);
    MakeLink(m_btnWeb1, L">>网页版入口", IDC_WEB1);
    MakeLink(m_btnWeb2, L">>网页版入口", IDC_WEB2);

    CopyAccount();
    ShowAccount();
    m_strShopName = CUtil::GetVelClientINIVal(L"SYSCONFIG", kShopKey, L"");
    // Saved and typed names are both put in lower case, so that the comparison in OnSaveShopName
    // is not misled by case: a stored ShopA and a typed SHOPA both become shopa.
    m_strShopName.MakeLower();
    m_edShop.SetWindowTextW(m_strShopName);
    m_strShopPwd = LoadShopPassword();
    m_edPwd.SetWindowTextW(m_strShopPwd);
    // An extension PC may see the shop name and password but not change them. The handlers refuse
    // there as well, so hiding the buttons is not the only barrier.
    if (m_bClient) {
        m_btnShopSave.ShowWindow(SW_HIDE);
        m_btnPwdSave.ShowWindow(SW_HIDE);
        m_edShop.SetReadOnly(TRUE);
        m_edPwd.SetReadOnly(TRUE);
    }
    // The badge on the sync button stands for at least one json file in the download folder. The
    // folder is looked at only here, and before OnSize, which draws the badge through
    // ShowNewDataIcon.
    m_bNewData = !CSyncRuns::ListFiles(CUtil::GetCurrentPath() + L"\\CSDataDown", L"*.json").empty();
    CRect rc;
    GetClientRect(&rc);
    // Sizes that arrived before the buttons existed were ignored by OnSize, so the layout is done
    // once by hand now that all controls are there.
    OnSize(0, rc.Width(), rc.Height());
    // The input-method window the edits may have opened is not kept.
    CUtil::FreeIMEWindow();
    return TRUE;
}

// Refreshes the page's own copy of the main window's account. A non-empty account name is all that
// counts as logged in. The shop text that comes along is dropped, since the page takes its shop
// name from the settings file. Without a main window the old texts stay.
void CDataSyncDlg::CopyAccount()
{
    CString shop;
    if (m_pMain) m_pMain->CopyHostTexts(m_strUser, m_strPassword, shop);
    m_bLoggedIn = !m_strUser.IsEmpty();
}

void CDataSyncDlg::ShowAccount()
{
    if (m_bLoggedIn) {
        m_lblAccount.SetWindowTextW(L"您的云帐号：");
        m_btnAccount.SetWindowTextW(m_strUser);
    } else {
        m_lblAccount.SetWindowTextW(L"请登录您的云帐号：");
        m_btnAccount.SetWindowTextW(L"[登录/注册]");
    }
    m_lblShop.ShowWindow(m_bLoggedIn ? SW_SHOW : SW_HIDE);
    m_edShop.ShowWindow(m_bLoggedIn ? SW_SHOW : SW_HIDE);
    // Needs both conditions: on an extension PC the button stays hidden even when an account is
    // logged in. The password row does not depend on the login and is not touched here;
    // OnSaveShopPassword asks for the account instead.
    m_btnShopSave.ShowWindow(m_bLoggedIn && !m_bClient ? SW_SHOW : SW_HIDE);
    m_lblAccount.Invalidate();
    m_btnAccount.Invalidate();
}

// The badge sits 24 pixels from the button's right edge, at 136 on the 160 wide button, so it has
// to be set again after the button is resized. OnSize therefore calls this after its moves.
void CDataSyncDlg::ShowNewDataIcon()
{
    if (!m_btnSync.IsWindow()) return;
    CRect rc;
    m_btnSync.GetClientRect(&rc);
    if (m_bNewData)
        m_btnSync.SetLogoImage(kBadgePicture, nullptr, nullptr, CPoint(rc.right - 24, 0), CPoint(1, 0));
    else
        m_btnSync.SetLogoImage(nullptr, nullptr, nullptr, CPoint(1, 0), CPoint(1, 0));
    m_btnSync.Invalidate();
}

// The marker value decides how the stored text is read: with 1 it is decrypted, otherwise it is
// decoded from Base64. An empty text is returned as no password before either is tried.
CString CDataSyncDlg::LoadShopPassword()
{
    const CString stored = CUtil::GetVelClientINIVal(L"SYSCONFIG", kShopPwdKey, L"");
    if (stored.IsEmpty()) return CString();
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", kShopPwdSealedKey, L"") == L"1") {
        CAESHelper aes;
        return aes.AESDecryption(stored, vel::admin::BackupSettingKey(), vel::admin::BackupSettingIV());
    }
    // An older installation kept it as Base64 only: read it once and seal it.
    const CString plain = CEncode::DecodeBase64(stored, stored.GetLength());
    // This also sets the marker to 1, so the next load takes the decrypting branch and the
    // conversion happens once.
    StoreShopPassword(plain);
    return plain;
}

// Key and initialisation vector must be the ones LoadShopPassword uses, or passwords already
// stored can no longer be read. An empty password is stored as empty text rather than encrypted,
// which the load recognises by its first test.
void CDataSyncDlg::StoreShopPassword(const CString& strPassword)
{
    CAESHelper aes;
    const CString sealed =
        strPassword.IsEmpty() ? CString() : aes.AESEncryption(strPassword, vel::admin::BackupSettingKey(),
                                                              vel::admin::BackupSettingIV(), 0);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", kShopPwdKey, sealed);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", kShopPwdSealedKey, L"1");
}

void CDataSyncDlg::Tip(const CString& strText) { vel::client::ShowToolTip(this, strText); }

// Shows the refusal itself, so callers simply return on false. It is asked before changing the
// account, the shop name or the password, but not in OnSync.
bool CDataSyncDlg::MaySetUpShop()
{
    // The shop's cloud account, name and extension password are the system
    // settings' to change; running a synchronisation is not.
    if (CDBAdapter::GetInstance()->CheckPrivilege(L"06")) return true;
    Tip(L"您没有权限，请联系管理员！");
    return false;
}

void CDataSyncDlg::OnAccount()
{
    if (m_bClient) {
        Tip(L"为保护数据，分机不能随意切换云帐号！");
        return;
    }
    if (!MaySetUpShop()) return;
    // The main window runs the cloud login; its result is read back after.
    if (m_pMain) m_pMain->SendMessage(WM_VEL_OPENFUNCMSG, 102, m_bLoggedIn ? 0 : 1);
    // SendMessage returns only when the main window has finished, and the page may have been
    // destroyed in the meantime. Nothing of its controls may be used before this test.
    if (!IsWindow()) return;
    CopyAccount();
    ShowAccount();
}

// The name is checked in steps: permission, empty, unchanged, then in use according to the server.
// Only after that is it written to the settings file, the member, the edit and the main window.
// When the server gives no answer or reports the name as taken, the edit goes back to the saved
// name.
void CDataSyncDlg::OnSaveShopName()
{
    if (m_bClient) {
        Tip(L"分机不能修改店铺名称！");
        return;
    }
    if (!MaySetUpShop()) return;
    CString name = m_edShop.GetWindowStr();
    name.MakeLower();
    m_edShop.SetWindowTextW(name);
    if (name.IsEmpty()) {
        Tip(L"店铺名不能为空！");
        m_edShop.SetFocus();
        return;
    }
    // Compares with the last saved name, so an unchanged name costs no request to the server.
    if (name == m_strShopName) {
        Tip(L"店铺名称已保存！");
        return;
    }
    CString reply;
    const bool answered = AskShopNameInUse(CVelServerUrlEx::m_VELSERVER_SHOPNAMECHECK, m_strUser, name, reply);
    if (!IsWindow()) return;
    if (!answered) {
        Tip(L"检查店铺名称失败，请稍后重试！");
        m_edShop.SetWindowTextW(m_strShopName);
        return;
    }
    // The reply 1 means the name is taken. Whatever the user chooses, nothing is saved; agreeing
    // only opens the web login, where the shop can be released, and the user must then save again
    // here.
    if (reply == L"1") {
        if (ShowMessageBox(L"该店铺名称已被使用，如坚持在本机使用该店铺名，请先登录网页版注销该店铺！\r\n\r\n您确认要先注销该店铺吗？",
                           32, 4, this) == 1)
            CHttpHelper::ClientLoginWeb(m_strUser, m_strPassword);
        if (IsWindow()) m_edShop.SetWindowTextW(m_strShopName);
        return;
    }
    CUtil::SetVelClientINIVal(L"SYSCONFIG", kShopKey, name);
    m_strShopName = name;
    m_edShop.SetWindowTextW(name);
    // The runs read the shop name on their own threads: the main window
    // hands it over under its lock.
    if (m_pMain) m_pMain->SetMobShopName(name);
    Tip(L"店铺名称保存成功！");
}

void CDataSyncDlg::OnSaveShopPassword()
{
    if (m_bClient) {
        Tip(L"分机不能修改店铺连接密码！");
        return;
    }
    if (!MaySetUpShop()) return;
    // The server would only answer "参数错误" to a password without the
    // account and shop it belongs to: what is missing is said here.
    if (!m_bLoggedIn) {
        Tip(L"请先登录Brenmora云帐号，再设置分机连接密码！");
        return;
    }
    if (m_strShopName.IsEmpty()) {
        Tip(L"请先保存店铺名称，再设置分机连接密码！");
        m_edShop.SetFocus();
        return;
    }
    const CString pwd = m_edPwd.GetWindowStr();
    if (pwd.IsEmpty()) {
        Tip(L"分机连接密码不能为空！");
        m_edPwd.SetFocus();
        return;
    }
    // Sent even when unchanged: the server may have lost it.
    const CString reply = CHttpHelper::SetShopPwd(m_strUser, m_strPassword, m_strShopName, pwd);
    if (!IsWindow()) return;
    if (reply == L"000") {
        StoreShopPassword(pwd);
        m_strShopPwd = pwd;
        Tip(L"分机连接密码已保存！");
    } else if (reply == L"001") {
        Tip(L"云帐号或密码错误！");
    } else if (reply == L"-2" || reply == L"参数错误") {
        Tip(L"参数错误！");
    } else {
        Tip(L"服务器返回异常，请稍后重试！");
    }
}

void CDataSyncDlg::OnSync()
{
    if (!m_bLoggedIn) {
        CRect rc;
        m_btnAccount.GetWindowRect(&rc);
        // The tip points at the middle of the account link's lower edge, in screen coordinates,
        // because that link is where the user has to log in first.
        ShowPopupTips(L"请登录或免费注册Brenmora云帐号！", this, rc.left + rc.Width() / 2, rc.bottom,
                      ARROW_TOP_CENTER, L"", 2000);
        return;
    }
    // The text travels as a pointer inside the message, and being static it stays valid however
    // long the receiver keeps the pointer.
    static const wchar_t kRunPage[] = L"SYNC";
    if (m_pMain) m_pMain->SendMessage(WM_VEL_OPENFUNCMSG, 500, reinterpret_cast<LPARAM>(kRunPage));
}

void CDataSyncDlg::OnCopyDownload()
{
    if (!vel::client::CopyText(m_hWnd, ClientDownloadUrl())) {
        Tip(L"复制失败，请稍后重试！");
        return;
    }
    ShowMessageBox(L"下载地址已复制到剪贴板！\r\n\r\n请按 Ctrl+V 或鼠标右键->粘贴\r\n粘贴到QQ聊天窗口或网页地址栏下载！", 64, 0,
                   this);
}

// Serves the one range of ids mapped in the constructor. The first web entry falls into that range
// and is passed on to OnWeb, while the second is mapped to OnWeb directly.
void CDataSyncDlg::OnLink(UINT nID)
{
    switch (nID) {
    case IDC_INFO_MOB: CHttpHelper::OpenUrl(InfoPageUrl(0)); break;
    case IDC_INFO_CLIENT: CHttpHelper::OpenUrl(InfoPageUrl(1)); break;
    case IDC_INFO_SHOPS: CHttpHelper::OpenUrl(InfoPageUrl(2)); break;
    case IDC_WEB1: OnWeb(); break;
    default: break;
    }
}

void CDataSyncDlg::OnWeb()
{
    // Read again so that the web login uses the account as it is now, even if it changed in the
    // main window since the page was opened.
    CopyAccount();
    CHttpHelper::ClientLoginWeb(m_strUser, m_strPassword);
}

// Centres the picture across the page at a fixed height of 190. Without a valid picture a width of
// 760 is assumed, so links and click areas keep their places: in 900 pixels the origin is x = (900
// - 760) / 2 = 70. In a page narrower than the picture x becomes negative.
CPoint CDataSyncDlg::PictureOrigin() const
{
    CRect rc;
    GetClientRect(&rc);
    const int cx = m_pPicture && m_pPicture->IsValid() ? m_pPicture->GetWidth() : 760;
    return CPoint((rc.Width() - cx) / 2, 190);
}

CRect CDataSyncDlg::PictureArea(int nArea) const
{
    // Measured from the picture's top left corner, not the page's. With the origin at 70, 190 the
    // first area covers x 70 to 270 and y 437 to 592 on the page. A picture with another layout
    // needs new numbers here.
    static const RECT areas[] = {{0, 247, 200, 402}, {215, 247, 430, 402}, {487, 247, 755, 402}};
    if (nArea < 0 || nArea > 2) return CRect();
    CRect r(areas[nArea]);
    r.OffsetRect(PictureOrigin());
    return r;
}

// Returns the area under a point in client coordinates, or -1. The areas do not overlap, so the
// first hit is the only one. The gaps between them, such as x 200 to 214 of the picture, belong to
// none.
int CDataSyncDlg::PictureArea(CPoint pt) const
{
    for (int i = 0; i < 3; ++i)
        if (PictureArea(i).PtInRect(pt)) return i;
    return -1;
}

// OnPaint fills the whole client area itself, so erasing first would only cause flicker.
BOOL CDataSyncDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CDataSyncDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    if (m_pLine && m_pLine->IsValid())
        m_pLine->Draw9grid(dc.GetSafeHdc(), CRect(15, 95, rc.right - 15, 97), CRect(2, 0, 2, 0));
    if (m_pPicture && m_pPicture->IsValid()) {
        const CPoint at = PictureOrigin();
        m_pPicture->Draw(dc.GetSafeHdc(), at.x, at.y, m_pPicture->GetWidth(), m_pPicture->GetHeight());
    }
}

void CDataSyncDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizes can arrive while the window is being created, before the controls exist.
    if (!m_btnSync.IsWindow()) return;
    const int left = (cx - kBandWidth) / 2;
    m_lblAccount.MoveWindow(left + 15, 20, 130, 20);
    m_btnAccount.MoveWindow(left + 145, 16, 190, 26);
    m_lblShop.MoveWindow(left + 15, 56, 75, 20);
    m_edShop.MoveWindow(left + 90, 52, 150, 26);
    m_btnShopSave.MoveWindow(left + 246, 52, 60, 26);
    m_lblPwd.MoveWindow(left + 320, 56, 75, 20);
    m_edPwd.MoveWindow(left + 395, 52, 120, 26);
    m_btnPwdSave.MoveWindow(left + 521, 52, 60, 26);
    m_btnSync.MoveWindow(cx / 2 + 200, 24, 160, 44);
    // The links follow the picture sideways through its origin, but their heights are fixed page
    // coordinates. They fit the picture's top of 190 and must be changed together with it.
    const CPoint at = PictureOrigin();
    m_btnInfoMob.MoveWindow(at.x + 60, 405, 80, 20);
    m_btnInfoClient.MoveWindow(at.x + 285, 405, 80, 20);
    m_btnInfoShops.MoveWindow(at.x + 580, 405, 80, 20);
    m_btnWeb1.MoveWindow(at.x + 40, 427, 110, 20);
    m_btnCopy.MoveWindow(at.x + 255, 427, 150, 20);
    m_btnWeb2.MoveWindow(at.x + 560, 427, 110, 20);
    ShowNewDataIcon();
    Invalidate();
}

void CDataSyncDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    if (PictureArea(point) >= 0) ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    CDialog::OnMouseMove(nFlags, point);
}

BOOL CDataSyncDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    // Only for the page itself: over a child control the normal handling goes on, so edits and
    // links show their own cursors. Returning TRUE ends the processing, otherwise the default
    // would set the arrow again.
    if (pWnd == this && PictureArea(pt) >= 0) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CDataSyncDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    const int area = PictureArea(point);
    if (area >= 0) CHttpHelper::OpenUrl(InfoPageUrl(area));
    CDialog::OnLButtonUp(nFlags, point);
}

void InstallDataSyncPage()
{
    // The page is not built here but each time the stored function is called. If the window cannot
    // be created the object is deleted and null returned; otherwise the caller receives the
    // pointer to the new page.
    CVelMainDlg::BuiltinPages()[L"mob"] = [](CVelMainDlg* pMain) -> CWnd* {
        auto* page = new CDataSyncDlg(pMain);
        if (!page->Create(pMain)) {
            delete page;
            return nullptr;
        }
        return page;
    };
}
