/*
 * Compares dotted version numbers and drives the small upgrade dialog. LoadPendingUpdate fills the
 * public members from VelUpdate.ini, and VersionText and the choice of button follow from them.
 * With an update waiting, OnUpdateNow starts the updater program. Otherwise CheckWebVersion
 * fetches the version list, tests it with ListsProduct, asks NewerVersion for something to offer
 * and opens the installer's address. The installing itself is left to those other programs.
 */
#include "UpdateDlg.h"

#include "AdminUi.h"

#include "DBAdapter.h"
#include "HttpHelper.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "Profile.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelServerUrlEx.h"

#include <cwchar>
#include <vector>

namespace {

constexpr COLORREF kTextColour = RGB(112, 118, 128);

CString UpdateIni() { return CUtil::GetCurrentPath() + L"\\VelUpdate.ini"; }

CString IniText(const wchar_t* key)
{
    // The buffer takes 255 characters and the closing zero; a longer value is cut, and a missing
    // key gives empty text.
    wchar_t buf[256] = {0};
    ::GetPrivateProfileString(L"SYSUPDATE", key, L"", buf, 256, UpdateIni());
    return CString(buf);
}

std::vector<long> Numbers(const CString& version)
{
    std::vector<long> parts;
    const wchar_t* p = version.GetString();
    while (*p) {
        wchar_t* end = nullptr;
        parts.push_back(std::wcstol(p, &end, 10));
        p = end;
        while (*p && *p != L'.') ++p;
        if (*p == L'.') ++p;
    }
    while (!parts.empty() && parts.back() == 0) parts.pop_back();
    return parts;
}

} // namespace

CString& CUpdateDlg::WebSite()
{
    // Copied from the server settings at the first call. The reference lets a caller set another
    // site, which the link and the version check then use.
    static CString site = CVelServerUrlEx::m_BRM_HOME_PAGE;
    return site;
}

CString CUpdateDlg::NewerVersion(const CString& strList, const CString& strProduct, const CString& strInstalled)
{
    int pos = 0;
    CString best;
    // Tokenize sets pos to a negative value once no token is left, so pos ends the loop and not an
    // empty line.
    for (CString line = strList.Tokenize(L";", pos); pos >= 0; line = strList.Tokenize(L";", pos)) {
        line.Trim();
        // An entry needs a three-character product code, "=" and at least one more character. In
        // "STD=1.2.3" the version starts at index 4.
        if (line.GetLength() <= 4 || line.Left(3) != strProduct || line[3] != L'=') continue;
        const CString version = line.Mid(4).Trim();
        // Only a newer version is offered: a list that lags behind must not
        // talk the shop into installing an older program.
        if (Numbers(version) > Numbers(strInstalled) && (best.IsEmpty() || Numbers(version) > Numbers(best)))
            best = version;
    }
    return best;
}

// Lets CheckWebVersion tell "nothing newer" from "not a version list", since NewerVersion returns
// empty text for both. The test for an entry has to stay the same as the one there.
bool CUpdateDlg::ListsProduct(const CString& strList, const CString& strProduct)
{
    int pos = 0;
    for (CString line = strList.Tokenize(L";", pos); pos >= 0; line = strList.Tokenize(L";", pos)) {
        line.Trim();
        if (line.GetLength() > 4 && line.Left(3) == strProduct && line[3] == L'=') return true;
    }
    return false;
}

CUpdateDlg::CUpdateDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    auto* mgr = CVelImageMgr::GetInstance();
    m_pBack = mgr->GetImage(L"\\mainframe\\skin\\CloudLogin\\bg.png");
    m_pTop = mgr->GetImage(L"\\mainframe\\skin\\CloudLogin\\top_bk.png");
    m_pLogo = mgr->GetImage(L"\\mainframe\\skin\\dialog\\logo64.png");
    MapCommand(IDC_UPDATENOW, &CUpdateDlg::OnUpdateNow);
    MapCommand(IDC_CHECK, &CUpdateDlg::CheckWebVersion);
    MapCommand(IDC_CLOSE, &CUpdateDlg::OnClose);
    // Loaded before the window exists, because OnInitDialog picks the visible button from these
    // members.
    LoadPendingUpdate();
}

CUpdateDlg::~CUpdateDlg() = default;

// Returns 1 only when UPDATE is 1 or 2, the named file is in the update folder and OLDVERSION
// equals the version of the installed VelClient.exe. m_strNewVersion is read last, after these
// checks have passed.
int CUpdateDlg::LoadPendingUpdate()
{
    m_strInstalled = CUtil::GetAppVersionInfo(CUtil::GetCurrentPath() + L"\\VelClient.exe");
    const int update = static_cast<int>(::GetPrivateProfileInt(L"SYSUPDATE", L"UPDATE", 0, UpdateIni()));
    if (update != 1 && update != 2) {
        m_bPending = 0;
        return 0;
    }
    m_bPending = 1;
    const CString file = IniText(L"UPDATEFILE");
    if (file.IsEmpty()) {
        CSuperLog::WriteLog(L"升级配置文件不存在!", 1, true);
        return 0;
    }
    m_strUpdateFile.Format(L"%s\\update\\%s", CUtil::GetCurrentPath().GetString(), file.GetString());
    if (!CUtil::FileIsExist(m_strUpdateFile)) {
        CSuperLog::WriteLog(m_strUpdateFile + L"升级文件或升级配置文件不存在!!", 1, true);
        return 0;
    }
    // The update was prepared for one particular installed version. Once the program has been
    // replaced the two differ, and a leftover ini file no longer makes this return 1.
    if (IniText(L"OLDVERSION") != m_strInstalled) return 0;
    m_strNewVersion = IniText(L"NEWVERSION");
    return m_bPending;
}

DialogTemplate CUpdateDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 493, 150);
    t.inPixels = true;
    t.style = WS_POPUP;
    t.caption = L"系统升级";
    // The first two buttons share one rectangle and start without WS_VISIBLE; OnInitDialog shows
    // exactly one of them.
    t.items = {
        {L"BUTTON", L"立即升级", IDC_UPDATENOW, CRect(393, 110, 473, 134), WS_TABSTOP},
        {L"BUTTON", L"检查升级", IDC_CHECK, CRect(393, 110, 473, 134), WS_TABSTOP},
        {L"BUTTON", L"", IDC_CLOSE, CRect(449, 1, 492, 25), WS_VISIBLE},
        {L"STATIC", L"下载地址：", IDC_ADDRLABEL, CRect(20, 120, 80, 140), WS_VISIBLE},
        {L"STATIC", L"", IDC_LINK, CRect(85, 120, 313, 140), WS_VISIBLE | SS_NOTIFY},
    };
    return t;
}

BOOL CUpdateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowPos(nullptr, 0, 0, 493, 150, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    m_btnNow.SubclassDlgItem(IDC_UPDATENOW, this);
    m_btnCheck.SubclassDlgItem(IDC_CHECK, this);
    m_btnClose.SubclassDlgItem(IDC_CLOSE, this);
    m_stLabel.SubclassDlgItem(IDC_ADDRLABEL, this);
    m_stLink.SubclassDlgItem(IDC_LINK, this);
    // The same condition as in VersionText, so that button and text agree.
    const bool pending = m_bPending && !m_strUpdateFile.IsEmpty();
    m_btnNow.ShowWindow(pending ? SW_SHOW : SW_HIDE);
    m_btnCheck.ShowWindow(pending ? SW_HIDE : SW_SHOW);
    vel::admin::SkinCloseButton(m_btnClose);
    CRect rc;
    GetClientRect(&rc);
    vel::admin::PlaceCloseButton(m_btnClose, rc.right);
    m_stLabel.SetTextColor(kTextColour);
    m_stLink.SetWindowTextW(WebSite());
    m_stLink.SetHyLink(WebSite(), RGB(0, 0, 255));
    m_stLink.SetHyTextColor(RGB(74, 154, 227));
    SetWindowText(L"系统升级");
    LoadPendingUpdate();
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
    return TRUE;
}

CString CUpdateDlg::VersionText() const
{
    CString s;
    if (m_bPending && !m_strUpdateFile.IsEmpty())
        s.Format(L"您当前的版本是：%s，可以升级至最新版本%s", m_strInstalled.GetString(), m_strNewVersion.GetString());
    else
        s.Format(L"您当前的版本是：%s", m_strInstalled.GetString());
    return s;
}

void CUpdateDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages arrive before OnInitDialog has attached the controls, and there is nothing to
    // move then.
    if (!m_btnClose.IsWindow() || IsIconic()) return;
    vel::admin::PlaceCloseButton(m_btnClose, cx);
    // At the dialog's own size of 493 by 150 this gives 393,110, the place the template uses. The
    // controls below keep their distance from the bottom edge in the same way.
    m_btnNow.MoveWindow(cx - 100, cy - 40, 80, 24);
    m_btnCheck.MoveWindow(cx - 100, cy - 40, 80, 24);
    m_stLabel.MoveWindow(20, cy - 30, 60, 20);
    m_stLink.MoveWindow(85, cy - 30, cx - 180, 20);
}

// Reports the background as erased, since OnPaint covers the window; erasing first would only
// flicker.
BOOL CUpdateDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CUpdateDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    vel::admin::PaintSkinnedDialog(this, &dc, m_pBack, m_pTop, m_pLogo, CPoint(10, 40), CRect(5, 5, rc.right, 25),
                                   L"系统升级", [&](CDC& mem, const CRect& rcClient) {
                                       mem.SetTextColor(kTextColour);
                                       CRect rcText(80, 60, rcClient.right - 30, 80);
                                       mem.DrawText(VersionText(), &rcText,
                                                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT);
                                   });
}

void CUpdateDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    CDialog::OnLButtonDown(nFlags, point);
    // The popup has no caption bar, so a press on its bare surface is passed on as one on a
    // caption, and Windows then drags the window.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CUpdateDlg::OnUpdateNow()
{
    // Replacing the program is the system settings' to do.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"06")) {
        vel::client::ShowToolTip(this, L"您没有权限，请联系管理员！");
        return;
    }
    CUtil::StartProcess(L"VelUpdate.exe  SHOW");
}

void CUpdateDlg::OnClose() { EndDialog(IDCANCEL); }

// Runs from the check button and reports each outcome to the user as a tip or a question. An
// exception ends the check without a message, so it does not escape into the message handling.
void CUpdateDlg::CheckWebVersion()
{
    try {
        // The product code, such as STD, selects both the line in the version list and the
        // installer's name.
        const CString product = CUtil::GetMemoryValue(L"_VELSOFTVER");
        CHttpHelper http;
        const CString answer = http.SendRequestByGetAsync(WebSite() + L"/version.txt", 10000, 0);
        // No answer, or one without this product's line (an error page), is
        // no news of the versions: the shop is not told it is up to date.
        if (answer == L"Error") {
            vel::client::ShowToolTip(this, L"无法连接升级服务器，请检查网络后重试！");
            return;
        }
        if (!ListsProduct(answer, product)) {
            // An error page can be long, so only its first 200 characters go to the log.
            CSuperLog::WriteLog(L"升级服务器的版本信息无法识别：" + answer.Left(200), 1, true);
            vel::client::ShowToolTip(this, L"未能取得最新版本信息，请稍后重试！");
            return;
        }
        const CString newer = NewerVersion(answer, product, m_strInstalled);
        if (newer.IsEmpty()) {
            vel::client::ShowToolTip(this, L"您已经是最新版本了！");
            return;
        }
        CString question;
        question.Format(L"官网有新版本V%s，升级不影响数据，您确认要下载安装新版吗？", newer.GetString());
        // Results other than 1 count as a refusal and leave the dialog open as it was.
        if (vel::client::ShowBox(this, question, 32, 4) != 1) return;
        // STD has the plain name VelSetup.exe; a product ABC would give VelSetup_ABC.exe.
        CString installer = product == L"STD" ? CString(L"VelSetup.exe") : L"VelSetup_" + product + L".exe";
        CHttpHelper::OpenUrl(WebSite() + L"/" + installer);
    } catch (...) {
    }
}
