// The cloud part of the restore dialog and the protection password dialog.
#include "DBBackupDlgs.h"

#include "AESHelper.h"
#include "AdminUi.h"
#include "CloudBackup.h"
#include "DBAdapter.h"
#include "DBRestore.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "VelSubClassWnd.h"
#include "XZipHelper.h"

#include <json/json.h>

#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kServerError = L"服务器异常，无法读取云备份文件，请确认网络畅通！";

// A member that is absent or not a string gives empty text, so an incomplete entry still fills its
// row. A numeric "id" would come out empty as well.
CString CloudRestoreText(const Json::Value& v, const char* name)
{
    const Json::Value& f = v[name];
    return f.isString() ? CString(f.asString().c_str()) : CString();
}

// Uses the same filter as placeMatching in PutBackArchiveFiles: a regular file, a name not
// starting with ".", the extension compared without case. Keep the two alike, or the user is asked
// about templates that are then not copied. A folder that cannot be opened leaves the loop nothing
// to visit, and the answer is false.
bool HasMatching(const CString& strFolder, const wchar_t* szExtension)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(vel::NativePath(strFolder), ec))
        if (e.is_regular_file(ec) && e.path().filename().string()[0] != '.' &&
            CString(e.path().extension().string().c_str()).CompareNoCase(szExtension) == 0)
            return true;
    return false;
}

} // namespace

// Destroying a std::thread that is still joinable ends the process, so the worker is joined here
// too, in case OnDestroy did not run. After an earlier join this does nothing.
CDBRestoreDlg::~CDBRestoreDlg() { StopWorker(); }

// The count from GetBackFileList decides. Below zero the user has already been told of the
// failure; at zero a first backup is offered and this dialog closes afterwards; above zero the
// window grows and shows the list.
void CDBRestoreDlg::OnCloudRestore()
{
    if (!CDBBackDlg::CheckCloudAccount(this)) return;
    const int n = GetBackFileList();
    if (n < 0) return;
    if (n == 0) {
        if (vel::client::ShowBox(this, L"您还没有进行过云备份，是否立刻使用？", 32, 4) != 1) return;
        CDBBackUpDlg backup(this);
        backup.DoModal();
        EndDialog(IDCANCEL);
        return;
    }
    // The button covers y 225 to 255 and the list starts at y 241, so the button has to go before
    // the list appears.
    m_btnCloud.ShowWindow(SW_HIDE);
    if (m_bListShown) return;
    // The enlargement is done once. The window region is dropped next, since a region cut for the
    // smaller window would clip the larger one.
    m_bListShown = TRUE;
    ::SetWindowRgn(m_hWnd, nullptr, TRUE);
    CRect win;
    GetWindowRect(&win);
    SetWindowPos(nullptr, win.left, win.top, 600, 550, SWP_NOZORDER);
    CRect rc;
    GetClientRect(&rc);
    m_list.MoveWindow(40, 241, rc.Width() - 60, rc.Height() - 251);
    // Shares of the client width. At 600 pixels the visible columns get 48, 120, 228 and 120,
    // together 516 of the list's 540. Columns of zero width still hold their text: 7 keeps the
    // archive's id and 8 its encrypted password for OnListClick.
    const double shares[] = {0.08, 0.2, 0, 0.38, 0, 0.2, 0, 0, 0};
    for (int i = 0; i < 9; ++i) m_list.SetColumnWidth(i, static_cast<int>(rc.Width() * shares[i]));
    m_list.ShowWindow(SW_SHOW);
    Invalidate();
}

// Returns the number of backups listed, or -1 once an error has been logged and shown. A reply
// without a "contents" array counts as 0, the same as an empty list. Old rows are cleared only
// after the reply has parsed, so a failed request leaves them standing.
int CDBRestoreDlg::GetBackFileList()
{
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    CString path;
    path.Format(CVelServerUrlEx::m_VELCLOUND_FILELIST, CEncode::EncodeURL(vel::admin::CloudAccount()).GetString());
    const CString url = vel::admin::CloudUrl(path);
    CHttpHelper http;
    CString reply = http.SendRequestByGetAsync(url, 20000, 0);
    reply.Trim();
    ::SetCursor(old ? old : ::LoadCursor(nullptr, IDC_ARROW));
    // Testing these replies before the JSON parse puts the reply itself into the log; the parse
    // failure below logs just the address.
    if (reply == L"0" || reply == L"-1" || reply == L"002") {
        CSuperLog::WriteLog(url, 1, true);
        CSuperLog::WriteLog(L"ERROR:" + reply, 1, true);
        vel::client::ShowBox(this, kServerError, 96, 0);
        return -1;
    }
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::string text = reply.ToUtf8();
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        CString line;
        line.Format(L"GetBackFileList 读取%s失败", url.GetString());
        CSuperLog::WriteLog(line, 1, true);
        vel::client::ShowBox(this, kServerError, 96, 0);
        return -1;
    }
    m_list.DeleteAllItems();
    const Json::Value& contents = root["contents"];
    if (!contents.isArray()) return 0;
    for (Json::ArrayIndex i = 0; i < contents.size(); ++i) {
        const Json::Value& c = contents[i];
        const int row = static_cast<int>(i);
        CString number;
        number.Format(L"%d", row + 1);
        m_list.InsertItem(row, number);
        m_list.SetItemText(row, 1, CloudRestoreText(c, "shopName"));
        m_list.SetColSpan(row, 1, 2);
        m_list.SetItemText(row, 2, CloudRestoreText(c, "createDate"));
        m_list.SetItemText(row, 3, CloudRestoreText(c, "remark"));
        m_list.SetItemText(row, 4, L"");
        m_list.SetLinkItemText(row, 5, L"恢复数据", 1);
        // OnListClick reads these two back by column number, so both places must change together.
        // The password stays encrypted while it sits in the row.
        m_list.SetItemText(row, 7, CloudRestoreText(c, "id"));
        m_list.SetItemText(row, 8, CloudRestoreText(c, "password"));
    }
    return static_cast<int>(contents.size());
}

// wParam is the row and lParam the column; only the link in column 5 reacts. m_bRunning is set
// before the worker starts and, when the download ends, cleared after OnTimer has joined it. That
// keeps a second click from assigning to a thread that is still joinable, which would end the
// process.
LRESULT CDBRestoreDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    if (lParam != 5 || m_bRunning) return 0;
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"0606")) {
        vel::admin::ShowTip(this, L"您没有权限，请联系管理员！");
        return 0;
    }
    m_strArchiveId = m_list.GetItemText(row, 7);
    CAESHelper aes;
    m_strArchivePassword = aes.AESDecryption(m_list.GetItemText(row, 8), CAESHelper::GetParamKey(),
                                             CAESHelper::GetParamIV());
    CDBRestorePwdDlg pwd(m_strArchivePassword, this);
    // The return value of DoModal is not needed: m_bResult stays 0 after a wrong entry or a closed
    // window and becomes 1 on a match.
    pwd.DoModal();
    if (!pwd.m_bResult) {
        vel::client::ShowBox(this, L"保护密码不正确,不允许恢复该云备份数据！", 96, 0);
        return 0;
    }
    m_stCloudText.ShowWindow(SW_HIDE);
    m_stDlLabel.ShowWindow(SW_SHOW);
    m_progress.SetPos(0);
    m_progress.ShowWindow(SW_SHOW);
    m_bRunning = TRUE;

    CString plain, path;
    // The three values are joined with "|" into one text, which is encrypted as a whole and put
    // into the download path as a single parameter.
    plain.Format(L"password=%s|userName=%s|key=%s", m_strArchivePassword.GetString(), vel::admin::CloudAccount().GetString(),
                 m_strArchiveId.GetString());
    path.Format(CVelServerUrlEx::m_VELCLOUND_DOWNLOAD, CAESHelper::EncryptParam(plain).GetString());
    const CString url = vel::admin::CloudUrl(path);
    CUtil::DirIsExist(vel::admin::CloudStagingFolder(), 1);
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    wchar_t stamp[32];
    std::wcsftime(stamp, 32, L"%Y%m%d%H%M%S", &t);
    CString target;
    target.Format(L"%s\\%s.zip", vel::admin::CloudStagingFolder().GetString(), stamp);
    // The job and m_nDownload are reset before the timer and the worker start. Otherwise the first
    // tick could take the result of an earlier download for this one.
    m_task.Init();
    m_task.Start();
    m_nDownload = 0;
    SetTimer(TIMER_DOWNLOAD, 50, nullptr);
    // The worker touches only the job and its result; the timer reads them.
    m_worker = std::thread([this, url, target] {
        const int ok = CHttpHelper::HttpDownLoadFile(url, target, &m_task, CHttpHelper::kBackupMax);
        // The path is stored before the result is set, because a nonzero result is what tells
        // OnTimer to join the worker and use the path.
        m_strDownloaded = target;
        m_nDownload = ok ? 1 : 2;
    });
    return 0;
}

// Polls the worker: 0 means still loading, 1 finished, 2 failed. The controls are touched here on
// the window's thread, not by the worker.
void CDBRestoreDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_DOWNLOAD) return CDialog::OnTimer(nIDEvent);
    m_progress.SetPos(m_task.GetPos());
    const int result = m_nDownload;
    if (result == 0) return;
    // The timer stops before anything else. The steps below can open message boxes, whose message
    // loops would deliver further ticks and handle the same result again.
    KillTimer(TIMER_DOWNLOAD);
    if (m_worker.joinable()) m_worker.join();
    if (result == 1) {
        // SendMessage returns after OnDownloaded is done, so the pointer into m_strDownloaded
        // stays valid for the whole call.
        SendMessage(MSG_DOWNLOADED, reinterpret_cast<WPARAM>(m_strDownloaded.GetString()), 0);
        return;
    }
    // A failed download says so and lets the user choose again.
    m_bRunning = FALSE;
    m_stDlLabel.ShowWindow(SW_HIDE);
    m_progress.ShowWindow(SW_HIDE);
    m_stCloudText.ShowWindow(SW_SHOW);
    vel::admin::ShowTip(this, L"云备份文件下载失败，请检查网络后重试！");
}

LRESULT CDBRestoreDlg::OnDownloaded(WPARAM wParam, LPARAM)
{
    m_stDlLabel.ShowWindow(SW_HIDE);
    m_progress.ShowWindow(SW_HIDE);
    m_stCloudText.ShowWindow(SW_SHOW);
    m_bRunning = FALSE;
    const CString path = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (!path.IsEmpty()) RestoreFromZip(path);
    return 0;
}

// Unpacks the archive into the staging folder, checks its database, asks the user and only then
// hands over to RestoreFromFile. The zip is deleted only if the whole restore succeeded; after a
// refusal or failure it stays.
void CDBRestoreDlg::RestoreFromZip(CString strZip)
{
    if (!CUtil::FileIsExist(strZip)) return;
    const CString staging = vel::admin::CloudStagingFolder();
    CUtil::DirIsExist(staging, 1);
    if (CXZipHelper::UnzipFile(strZip, staging + L"\\") != 1) {
        vel::client::ShowBox(this, L"恢复云备份文件失败！", 96, 0);
        return;
    }
    const CString db = staging + L"\\VelDB.db";
    if (!CUtil::FileIsExist(db)) {
        vel::client::ShowBox(this, L"数据库备份文件不存在！", 96, 0);
        return;
    }
    // The archive's database is proven before anything of this installation changes.
    CString error;
    if (!vel::admin::CheckRestoreSource(db, error)) {
        CSuperLog::WriteLog(L"云备份数据检查失败：" + error, 1, true);
        vel::client::ShowBox(this, L"数据恢复失败，数据备份文件可能已经损坏！", 96, 0);
        return;
    }
    if (vel::client::ShowBox(this, L"将使用该备份覆盖本地所有数据，\r\n您确认要恢复选中的备份文件吗？", 32, 4) != 1) return;
    // The question appears only if the archive holds a template. Declining it skips the templates
    // but not the restore, unlike the question before.
    const bool templates =
        HasMatching(staging, L".grf") &&
        vel::client::ShowBox(this, L"当前云备份文件包含了打印模版，\r\n您是否需要恢复打印模版？", 32, 4) == 1;
    // The database goes first: a swap that fails leaves every file of this
    // installation as it was. The files follow, all or none.
    if (RestoreFromFile(db, [&] { return PutBackArchiveFiles(staging, templates); })) ::DeleteFile(strZip);
}

// Copies templates (if wanted), pictures and settings from staging into the program folder.
// Returning false makes RestoreFromFile bring the previous database back, so files and database
// stay in step.
bool CDBRestoreDlg::PutBackArchiveFiles(const CString& strStaging, bool bTemplates)
{
    const CString app = CUtil::GetCurrentPath();
    std::error_code ec;
    // What is replaced is kept beside it until every file is in.
    std::vector<std::pair<fs::path, fs::path>> replaced; // target, its kept copy
    std::vector<fs::path> added;
    // New files are removed and kept copies renamed over their targets, which also replaces a
    // target that was only partly copied.
    auto putBack = [&] {
        for (const fs::path& p : added) fs::remove(p, ec);
        for (const auto& [target, kept] : replaced) fs::rename(kept, target, ec);
    };
    // An existing "a.jpg" is renamed to "a.jpg.before-restore" and then the new one is copied in.
    // Each target is noted before its copy starts, so putBack also covers a copy that fails
    // midway. If the rename fails, the old file is still in place and nothing is noted.
    auto place = [&](const fs::path& from, const fs::path& to) {
        std::error_code e;
        if (fs::exists(to, e)) {
            fs::path kept = to;
            kept += ".before-restore";
            fs::rename(to, kept, e);
            if (e) return false;
            replaced.emplace_back(to, kept);
        } else {
            added.push_back(to);
        }
        return fs::copy_file(from, to, fs::copy_options::overwrite_existing, e) && !e;
    };
    // Stops at the first file that cannot be placed. Finding no match is a success, but a staging
    // folder that cannot be read is a failure.
    auto placeMatching = [&](const wchar_t* szExtension, const CString& strTarget) {
        CUtil::DirIsExist(strTarget, 1);
        std::error_code e;
        for (const auto& entry : fs::directory_iterator(vel::NativePath(strStaging), e)) {
            if (!entry.is_regular_file(e) || entry.path().filename().string()[0] == '.' ||
                CString(entry.path().extension().string().c_str()).CompareNoCase(szExtension) != 0)
                continue;
            if (!place(entry.path(), fs::path(vel::NativePath(strTarget)) / entry.path().filename())) return false;
        }
        return !e;
    };
    bool ok = (!bTemplates || placeMatching(L".grf", app + L"\\Report\\Desgin")) &&
              placeMatching(L".jpg", app + L"\\userPicFolder");
    const CString stagedIni = strStaging + L"\\VelClient.ini";
    if (ok && CUtil::FileIsExist(stagedIni)) {
        // The settings come back, but not what belongs to this machine: its
        // start-up jobs, its identity in the synchronisation and the packet
        // numbers it has given out.
        static const std::pair<const wchar_t*, const wchar_t*> kLocal[] = {
            {L"SYSCONFIG", L"VELRUNSET"}, {L"SYSCONFIG", L"_RECALSTOCK_"}, {L"SYSCONFIG", L"MACNO"},
            {L"SYSCONFIG", L"CLTDBVER"},  {L"SYSCONFIG", L"JSONVER"},      {L"SYSCONFIG", L"CLTJSONVER"},
            {L"DATAKEY", L"PROD"}};
        const CString localIni = app + L"\\VelClient.ini";
        // The local values are written into the staged file before it is copied. U+001F is the
        // default that marks a missing key: it comes back as one character, equals the marker, and
        // "has" is false. An empty value returns length 0 with the same effect. The null then
        // passed deletes the key, so the archive's value does not slip in.
        for (const auto& [section, key] : kLocal) {
            wchar_t value[1024] = {0};
            const bool has = ::GetPrivateProfileString(section, key, L"\x1f", value, 1024, localIni) > 0 &&
                             CString(value) != L"\x1f";
            ok = ok && ::WritePrivateProfileString(section, key, has ? value : nullptr, stagedIni);
        }
        ok = ok && place(vel::NativePath(stagedIni), vel::NativePath(localIni));
    }
    if (!ok) {
        putBack();
        CSuperLog::WriteLog(L"云备份的设置、图片或打印模版恢复失败，已保留本机原有文件", 1, true);
        return false;
    }
    // The kept copies go only now that every file is in. A failed removal is ignored, as it does
    // not undo the restore.
    for (const auto& entry : replaced) fs::remove(entry.second, ec);
    return true;
}

// Signals the job and then blocks until the download call has returned. Calling it without a
// running worker is harmless, so the destructor, OnDestroy and OnCloseQuery can all use it.
void CDBRestoreDlg::StopWorker()
{
    if (!m_worker.joinable()) return;
    m_task.Stop();
    m_worker.join();
}

// The answer travels in DWLP_MSGRESULT: 1 keeps the dialog open, 0 lets it close. A running
// download is stopped only after the user agrees.
LRESULT CDBRestoreDlg::OnCloseQuery(WPARAM, LPARAM)
{
    LONG_PTR stay = 0;
    if (m_bRunning) {
        if (vel::client::ShowBox(this, L"云恢复数据正在进行中，您是否要强制退出？", 32, 4) == 1) StopWorker();
        else stay = 1;
    }
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, stay);
    return 0;
}

// The timer and the worker both use this dialog, so they end before the base class finishes the
// destruction.
void CDBRestoreDlg::OnDestroy()
{
    KillTimer(TIMER_DOWNLOAD);
    StopWorker();
    CDialog::OnDestroy();
}

// ---- protection password -------------------------------------------------------------

CDBRestorePwdDlg::CDBRestorePwdDlg(CString strExpected, CWnd* pParent)
    : CDialog(IDD, pParent), m_strExpected(std::move(strExpected))
{
    MapCommand(IDC_OK, &CDBRestorePwdDlg::OnOK);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CDBRestorePwdDlg::OnCloseQuery);
}

DialogTemplate CDBRestorePwdDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 360, 190);
    t.inPixels = true;
    t.style = WS_POPUP;
    t.caption = L"云备份保护密码";
    t.items = {
        {L"STATIC", L"请输入该云备份的保护密码：", IDC_LABEL, CRect(30, 50, 330, 70), WS_VISIBLE},
        {L"EDIT", L"", IDC_PASSWORD, CRect(30, 78, 330, 104), WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD,
         WS_EX_CLIENTEDGE},
        {L"BUTTON", L"确定", IDC_OK, CRect(250, 130, 330, 160), WS_VISIBLE | WS_TABSTOP},
    };
    return t;
}

BOOL CDBRestorePwdDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_stLabel.SubclassDlgItem(IDC_LABEL, this);
    m_edPassword.SubclassDlgItem(IDC_PASSWORD, this);
    m_edPassword.SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    m_btnOK.SubclassDlgItem(IDC_OK, this);
    m_btnOK.SetRedBtn(1);
    SetWindowText(L"云备份保护密码");
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, L"");
    CenterWindow();
    m_edPassword.SetFocus();
    return FALSE;
}

// Empty input is only pointed out and does not count as an attempt. Counting from 0, wrong entries
// one to four clear the field for another try, and the fifth closes the dialog with m_bResult at
// 0. The comparison is case-sensitive.
void CDBRestorePwdDlg::OnOK()
{
    CString typed;
    m_edPassword.GetWindowText(typed);
    typed.Trim();
    if (typed.IsEmpty()) {
        vel::admin::ShowTip(this, L"请输入保护密码！");
        return;
    }
    if (typed != m_strExpected) {
        m_bResult = 0;
        if (++m_nWrong >= 5) {
            EndDialog(IDCANCEL);
            return;
        }
        vel::admin::ShowTip(this, L"您输入保护密码错误,请重试！");
        m_edPassword.SetWindowTextW(L"");
        m_edPassword.SetFocus();
        return;
    }
    m_bResult = 1;
    EndDialog(IDOK);
}

// Escape is swallowed so that it cannot close the dialog. Enter confirms only from the password
// field and is swallowed elsewhere.
BOOL CDBRestorePwdDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        if (pMsg->hwnd == m_edPassword.GetSafeHwnd()) OnOK();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Closing the window counts as a wrong password for OnListClick, which reads m_bResult.
LRESULT CDBRestorePwdDlg::OnCloseQuery(WPARAM, LPARAM)
{
    m_bResult = 0;
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, 0);
    return 0;
}
