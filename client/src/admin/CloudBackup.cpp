/*
 * Builds a zip of the database, settings and pictures, and uploads it from a dialog.
 * OnStartCloudBackup checks the fields, stores them encrypted, makes the archive on the window's
 * thread and then starts Upload on a worker. The worker leaves its outcome in m_nUpload (0
 * running, 1 done, 2 failed), which OnTimer polls to finish or reset the dialog. m_bRunning is set
 * from the start until the outcome: it blocks a second start and makes closing ask first. The
 * worker uses the dialog's members, so it is joined before they go.
 */
#include "CloudBackup.h"

#include "AESHelper.h"
#include "AdminUi.h"
#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "DBBackupDlgs.h"
#include "DBRestore.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "MemDC.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainDlg.h"
#include "VelServerUrlEx.h"
#include "VelSubClassWnd.h"
#include "XZipHelper.h"

#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace vel::admin {

// Key and IV must be the same for saving and loading: once either INI value changes, a DBBACKUP
// setting stored earlier can no longer be read back.
CString BackupSettingKey() { return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"DBBackupKey", L"D41B07AE-6C2F-3A"); }
CString BackupSettingIV() { return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"DBBackupIV", L"95E2C7B1-0A4D-6F"); }

CString CloudStagingFolder() { return CUtil::GetCurrentPath() + L"\\cloudData"; }

// Every file of the folder matching the extension (no folders, no names
// beginning with "."), copied into the target folder over what is there.
int CopyMatching(const CString& strFolder, const wchar_t* szExtension, const CString& strTarget)
{
    int n = 0;
    std::error_code ec;
    const fs::path from(vel::NativePath(strFolder));
    // A missing folder counts as nothing to copy, so callers need not check for one.
    if (!fs::is_directory(from, ec)) return 0;
    const fs::path to(vel::NativePath(strTarget));
    for (const auto& e : fs::directory_iterator(from, ec)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file(ec) || name.empty() || name[0] == '.') continue;
        // The extension is compared with its dot and without regard to case: ".jpg" takes both
        // a.jpg and B.JPG.
        if (CString(e.path().extension().string().c_str()).CompareNoCase(szExtension) != 0) continue;
        // copy_file gives true or false, so n grows by one for each file copied; a failure goes
        // into ec instead of throwing.
        n += fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing, ec);
    }
    return n;
}

CString CloudUrl(const CString& strPath)
{
    // No slash is added between the parts, so strPath must bring its own.
    CString url;
    url.Format(L"%s:%s%s", CVelServerUrlEx::m_VELCLOUD_ROOT_GET.GetString(),
               CVelServerUrlEx::m_VELCLOUD_URL_POINT.GetString(), strPath.GetString());
    return url;
}

namespace {

CString NowStamp(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // Holds 31 characters and the terminator; the longest format used here, date and time with
    // separators, gives 19.
    char buf[32];
    std::strftime(buf, sizeof buf, format, &t);
    return CString(buf);
}

} // namespace

CString CloudAccount()
{
    CVelMainDlg* main = VelMainDlg();
    // Without a main window the account is empty, which callers treat as not signed in.
    return main ? main->m_strCloudUser : CString();
}

// Gathers the files in Src, zips them into Upload and returns the archive's path, or an empty
// string when the database copy, the zip or the trial unpacking fails. It runs on the caller's
// thread and returns only when all of this is done.
CString MakeCloudArchive(bool bTemplates)
{
    const CString root = CloudStagingFolder();
    // The root comes first in the list, since the three folders lie inside it.
    for (const wchar_t* sub : {L"", L"\\Src", L"\\Test", L"\\Upload"}) CUtil::DirIsExist(root + sub, 1);
    const CString src = root + L"\\Src";
    const CString app = CUtil::GetCurrentPath();
    // The database is in use and in WAL mode: its backup API copies one
    // committed state, whatever others write meanwhile.
    bool copied = false;
    try {
        CppSQLite3DB db;
        db.open(app + L"\\VelDB.db");
        // A locked database is retried for up to 10 seconds before the copy gives up.
        db.setBusyTimeout(10000);
        db.backupTo(src + L"\\VelDB.db");
        db.close();
        copied = true;
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"云备份数据库复制失败：") + e.errorMessage(), 1, true);
    }
    // The database is the one part that must be there; the settings file, templates and pictures
    // are copied as far as they can be, and a failure there does not stop the archive.
    if (!copied) return CString();
    std::error_code ec;
    fs::copy_file(vel::NativePath(app + L"\\VelClient.ini"), vel::NativePath(src + L"\\VelClient.ini"),
                  fs::copy_options::overwrite_existing, ec);
    if (bTemplates) CopyMatching(app + L"\\Report\\Desgin", L".grf", src);
    CopyMatching(app + L"\\userPicFolder", L".jpg", src);

    CString archive;
    // The name is the local time to the second, so a backup made at 14:07:09 ends in 140709.zip.
    archive.Format(L"%s\\Upload\\%s.zip", root.GetString(), NowStamp("%Y%m%d%H%M%S").GetString());
    CString names;
    const bool zipped = CXZipHelper::ZipMultiFile(archive, src, names) == 1;
    if (!zipped) CSuperLog::WriteLog(L"ZipMultiFile ERROR", 1, true);
    // The archive is unpacked again as a test, over the files it was made from; a path is returned
    // only if that works.
    if (zipped && CXZipHelper::UnzipFile(archive, src + L"\\") == 1) return archive;
    CSuperLog::WriteLog(L"UnzipFile ERROR", 1, true);
    return CString();
}

} // namespace vel::admin

using namespace vel::admin;

CDBBackUpNetDlg::CDBBackUpNetDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
    MapCommand(IDC_START, &CDBBackUpNetDlg::OnStartCloudBackup);
    MapCommand(IDC_TEMPLATES, &CDBBackUpNetDlg::OnTemplates);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CDBBackUpNetDlg::OnCloseQuery);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CDBBackUpNetDlg::OnDrawBack);
}

// The thread's lambda holds this dialog's pointer, and destroying a std::thread that is still
// joinable ends the program, so the worker is joined here at the latest.
CDBBackUpNetDlg::~CDBBackUpNetDlg() { StopWorker(); }

DialogTemplate CDBBackUpNetDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 480, 420);
    t.inPixels = true;
    t.style = WS_POPUP;
    t.caption = L"设置云备份保护密码";
    const DWORD edit = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    // The three labels take consecutive ids from IDC_LABEL_FIRST, which the loop in OnInitDialog
    // relies on. The progress label and bar lack WS_VISIBLE and stay hidden until a backup runs.
    t.items = {
        {L"STATIC", L"保护密码：", IDC_LABEL_FIRST, CRect(30, 214, 110, 234), WS_VISIBLE},
        {L"EDIT", L"", IDC_PASSWORD, CRect(110, 210, 330, 236), edit | ES_PASSWORD, WS_EX_CLIENTEDGE},
        {L"STATIC", L"确认密码：", IDC_LABEL_FIRST + 1, CRect(30, 252, 110, 272), WS_VISIBLE},
        {L"EDIT", L"", IDC_CONFIRM, CRect(110, 248, 330, 274), edit | ES_PASSWORD, WS_EX_CLIENTEDGE},
        {L"STATIC", L"备注说明：", IDC_LABEL_FIRST + 2, CRect(30, 290, 110, 310), WS_VISIBLE},
        {L"EDIT", L"", IDC_REMARK, CRect(110, 286, 450, 312), edit, WS_EX_CLIENTEDGE},
        {L"BUTTON", L"同时备份打印模版", IDC_TEMPLATES, CRect(110, 324, 300, 344), WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX},
        {L"STATIC", L"", IDC_SIZE, CRect(110, 348, 450, 368), WS_VISIBLE},
        {L"STATIC", L"完成进度", IDC_PROGRESS_LABEL, CRect(30, 380, 110, 398), 0},
        {L"msctls_progress32", L"", IDC_PROGRESS, CRect(110, 380, 330, 398), 0},
        {L"BUTTON", L"开始云备份", IDC_START, CRect(350, 374, 450, 404), WS_VISIBLE | WS_TABSTOP},
    };
    return t;
}

BOOL CDBBackUpNetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_edPassword.SubclassDlgItem(IDC_PASSWORD, this);
    m_edConfirm.SubclassDlgItem(IDC_CONFIRM, this);
    m_edRemark.SubclassDlgItem(IDC_REMARK, this);
    m_chkTemplates.SubclassDlgItem(IDC_TEMPLATES, this);
    m_stProgress.SubclassDlgItem(IDC_PROGRESS_LABEL, this);
    m_stSize.SubclassDlgItem(IDC_SIZE, this);
    for (int i = 0; i < 3; ++i) m_lbl[i].SubclassDlgItem(IDC_LABEL_FIRST + i, this);
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    m_btnStart.SubclassDlgItem(IDC_START, this);
    m_stProgress.SetTextColor(RGB(255, 0, 0));
    for (CVelEdit* e : {&m_edPassword, &m_edConfirm, &m_edRemark}) e->SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    m_edPassword.SendMessage(EM_LIMITTEXT, 30);
    m_edConfirm.SendMessage(EM_LIMITTEXT, 30);
    m_edRemark.SendMessage(EM_LIMITTEXT, 200);
    m_btnStart.SetRedBtn(1);
    SetWindowText(L"设置云备份保护密码");

    // The stored values must be loaded before the fields are filled and before CalcBackupSize,
    // which looks at m_bTemplates.
    LoadBackupSetting();
    // A remark is suggested only when none was stored and an account is signed in; it names the
    // shop, or the account when the shop has no name.
    if (m_strRemark.IsEmpty() && !CloudAccount().IsEmpty()) {
        const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
        m_strRemark.Format(L"%s的云备份数据", (shop.IsEmpty() ? CloudAccount() : shop).GetString());
    }
    m_edRemark.SetWindowTextW(m_strRemark);
    m_edPassword.SetWindowTextW(m_strPassword);
    m_edConfirm.SetWindowTextW(m_strPassword);
    m_chkTemplates.SetCheck(m_bTemplates ? 1 : 0);
    CalcBackupSize();
    // Clears what an earlier backup left in the staging folder, since all files in Src go into the
    // next archive.
    CUtil::DeleteDirectory(CloudStagingFolder());
    m_progress.SetRange(0, 100);
    m_progress.SetStep(1);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, true, L"");
    CenterWindow();
    return TRUE;
}

// Reads the fields back from the encrypted setting. If it is absent, unreadable or has fewer than
// two fields, password and remark stay as they were and templates stay on. Plain text "abc|note|1"
// gives password abc, remark note and templates on.
void CDBBackUpNetDlg::LoadBackupSetting()
{
    m_bTemplates = TRUE;
    const CString stored = CDBAdapter::GetInstance()->GetSysSetting(L"DBBACKUP", L"");
    if (stored.IsEmpty()) return;
    CAESHelper aes;
    const CString plain = aes.AESDecryption(stored, BackupSettingKey(), BackupSettingIV());
    if (plain.IsEmpty()) return;
    CStringArray fields;
    CUtil::splitString(plain, '|', fields);
    if (fields.GetSize() <= 1) return;
    m_strPassword = fields[0];
    m_strRemark = fields[1];
    // The length is tested first, so a setting of only two fields turns templates off rather than
    // reading past the end.
    m_bTemplates = fields.GetSize() > 2 && fields[2] == L"1";
}

// The order of the fields, password then remark, must match LoadBackupSetting, which picks them by
// position.
void CDBBackUpNetDlg::SaveBackupSetting()
{
    CString plain;
    plain.Format(L"%s|%s|%s", m_strPassword.GetString(), m_strRemark.GetString(), L"0");
    CAESHelper aes;
    CDBAdapter::GetInstance()->SaveSysSetting(L"DBBACKUP",
                                              aes.AESEncryption(plain, BackupSettingKey(), BackupSettingIV(), 0));
}

// Adds up the source files before any zipping, so the size shown is not that of the finished
// archive. Templates count only while their box is ticked, and OnTemplates calls this again at
// each change.
void CDBBackUpNetDlg::CalcBackupSize()
{
    const CString app = CUtil::GetCurrentPath();
    uint64_t kb = CUtil::GetFileSize(app + L"\\VelDB.db");
    if (m_bTemplates && CUtil::DirIsExist(app + L"\\Report\\Desgin", 0))
        kb += CUtil::GetDirFilesSize(app + L"\\Report\\Desgin", L"*.grf");
    if (CUtil::DirIsExist(app + L"\\userPicFolder", 0)) kb += CUtil::GetDirFilesSize(app + L"\\userPicFolder", L"*.jpg");
    m_nSizeKB = static_cast<unsigned long>(kb);
    // The check lets the sum be made without the label's window.
    if (m_stSize.IsWindow()) m_stSize.SetWindowTextW(L"备份文件大小为：" + DBSizeText(m_nSizeKB));
}

void CDBBackUpNetDlg::OnTemplates()
{
    m_bTemplates = m_chkTemplates.GetCheck() ? TRUE : FALSE;
    CalcBackupSize();
}

void CDBBackUpNetDlg::OnStartCloudBackup()
{
    // Also protects m_worker: assigning to a std::thread that is still joinable would end the
    // program.
    if (m_bRunning) return;
    if (!CDBBackDlg::CheckCloudAccount(this)) return;
    CString password, confirm, remark;
    m_edPassword.GetWindowText(password);
    // '|' separates the fields both in the stored setting and in the upload parameters, so one
    // inside a value would shift the fields after it.
    password.Remove(L'|');
    m_edConfirm.GetWindowText(confirm);
    confirm.Trim();
    m_edRemark.GetWindowText(remark);
    remark.Remove(L'|');
    if (password.IsEmpty()) return ShowTip(this, L"请输入保护密码！");
    if (confirm.IsEmpty()) return ShowTip(this, L"请再次输入保护密码！");
    if (confirm != password) return ShowTip(this, L"两次输入的保护密码不一致，请确认！");
    if (remark.IsEmpty()) return ShowTip(this, L"请输入备注说明，以方便在恢复数据时区分备份文件！");
    m_strPassword = password;
    m_strRemark = remark;
    // Saved before the archive is made, so the entries are kept even if the backup then fails.
    SaveBackupSetting();

    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    m_bRunning = TRUE;
    // Making the archive blocks this thread, so the timer's message is handled only afterwards. On
    // failure the timer is killed first, and the fields are never disabled.
    SetTimer(TIMER_RUNNING, 100, nullptr);
    m_strArchive = MakeCloudArchive(m_bTemplates != FALSE);
    ::SetCursor(old ? old : ::LoadCursor(nullptr, IDC_ARROW));
    if (m_strArchive.IsEmpty()) {
        KillTimer(TIMER_RUNNING);
        ResetProgress();
        ShowTip(this, L"云备份文件生成失败，请稍后重试！");
        return;
    }

    CString plain, size, query;
    plain.Format(L"password=%s|userName=%s|shopName=%s|remark=%s", m_strPassword.GetString(),
                 CloudAccount().GetString(),
                 CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"").GetString(), m_strRemark.GetString());
    size.Format(L"%d", static_cast<int>(CUtil::GetFileSize(m_strArchive)));
    // The format comes from the server settings and must take two strings, the encrypted
    // parameters and then the size, which is why the size was turned into text.
    query.Format(CVelServerUrlEx::m_VELCLOUND_UPLOAD_PARAM, CAESHelper::EncryptParam(plain).GetString(),
                 size.GetString());
    const CString url = CloudUrl(CVelServerUrlEx::m_VELCLOUND_UPLOAD + query);
    m_task.Init();
    m_task.Start();
    // Must be 0 before the timer and the worker start: a 2 left from a failed run would end the
    // new one at the first tick.
    m_nUpload = 0;
    SetTimer(TIMER_PROGRESS, 50, nullptr);
    // The address and the archive path are captured by value, so the worker does not depend on
    // this function's locals or on later changes to m_strArchive.
    m_worker = std::thread([this, url, archive = m_strArchive] { Upload(url, archive); });
}

// The worker touches only the job and its own result: the dialog reads them
// on its timer, and waits for the worker before it goes.
void CDBBackUpNetDlg::Upload(CString strUrl, CString strArchive)
{
    CString reply;
    const int ok = CHttpHelper::HttpUpLoadFile(strUrl, strArchive, reply, &m_task, CString());
    {
        std::lock_guard lock(m_replyLock);
        // Trim works on reply itself, so the log line below gets the trimmed text too.
        m_strReply = reply.Trim();
    }
    if (!ok) CSuperLog::WriteLog(L"云备份上传失败：" + reply, 1, true);
    // Set last, because OnTimer takes any value but 0 to mean that the worker is done and joins
    // it.
    m_nUpload = ok ? 1 : 2;
}

void CDBBackUpNetDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_RUNNING) {
        // Runs once per backup: it locks the fields and puts the progress bar in place of the
        // start button.
        KillTimer(TIMER_RUNNING);
        m_chkTemplates.EnableWindow(FALSE);
        m_edPassword.EnableWindow(FALSE);
        m_edConfirm.EnableWindow(FALSE);
        m_edRemark.EnableWindow(FALSE);
        m_stProgress.ShowWindow(SW_SHOW);
        m_btnStart.ShowWindow(SW_HIDE);
        m_progress.SetPos(0);
        m_progress.ShowWindow(SW_SHOW);
        return;
    }
    if (nIDEvent != TIMER_PROGRESS) return CDialog::OnTimer(nIDEvent);
    m_progress.SetPos(m_task.GetPos());
    // Read once, so that the tests below all judge the same value even if the worker finishes in
    // between.
    const int result = m_nUpload;
    if (result == 0) return;
    // Stopped before the message box opens, so that no further tick can handle the same outcome
    // again while the box waits.
    KillTimer(TIMER_PROGRESS);
    if (m_worker.joinable()) m_worker.join();
    // Success is the server's word, not the count of bytes sent.
    if (result == 1) {
        m_progress.SetPos(100);
        // Cleared before the box, so closing the dialog from now on does not ask about a running
        // backup.
        m_bRunning = FALSE;
        vel::client::ShowBox(this, L"恭喜您，本次云备份成功！\r\n可以在数据恢复时找到此备份文件。", 96, 0);
        CUtil::SetVelClientINIVal(L"DataBackup", L"CLOUNDBAKUPTIME", NowStamp("%Y-%m-%d %H:%M:%S"));
        EndDialog(IDCANCEL);
        return;
    }
    // The worker is already joined, so clearing m_bRunning here allows a new try with the same
    // entries.
    ResetProgress();
    m_chkTemplates.EnableWindow(TRUE);
    m_edPassword.EnableWindow(TRUE);
    m_edConfirm.EnableWindow(TRUE);
    m_edRemark.EnableWindow(TRUE);
    ShowTip(this, L"云备份上传失败，请检查网络后重试！");
}

// Returns the dialog to its state before the start, for a failed archive as well as a failed
// upload. It does not enable the fields; OnTimer does that, as only its first tick disables them.
void CDBBackUpNetDlg::ResetProgress()
{
    m_bRunning = FALSE;
    m_progress.ShowWindow(SW_HIDE);
    m_stProgress.ShowWindow(SW_HIDE);
    m_btnStart.ShowWindow(SW_SHOW);
    m_progress.SetPos(0);
    KillTimer(TIMER_PROGRESS);
}

// May be called repeatedly: after the join the thread is no longer joinable and the call returns
// at once. The job is told to stop before the join, which blocks the window until Upload returns.
void CDBBackUpNetDlg::StopWorker()
{
    if (!m_worker.joinable()) return;
    m_task.Stop();
    m_worker.join();
}

// The answer goes into DWLP_MSGRESULT, not the return value: 0 lets the window close, 1 keeps it
// open. With no backup running it is 0 without a question.
LRESULT CDBBackUpNetDlg::OnCloseQuery(WPARAM, LPARAM)
{
    LONG_PTR stay = 0;
    if (m_bRunning) {
        if (vel::client::ShowBox(this, L"云备份正在进行中，您是否要强制退出？", 32, 4) == 1) StopWorker();
        else stay = 1;
    }
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, stay);
    return 0;
}

void CDBBackUpNetDlg::OnCancel()
{
    // Escape asks as the close button does.
    OnCloseQuery(0, 0);
    // Reads the answer OnCloseQuery has just stored, so the two must stay together.
    if (::GetWindowLongPtr(m_hWnd, DWLP_MSGRESULT) == 0) EndDialog(IDCANCEL);
}

void CDBBackUpNetDlg::OnDestroy()
{
    // The worker is joined while the window still exists, before the base class handles the
    // destruction; the destructor's later call then finds nothing to do.
    StopWorker();
    CDialog::OnDestroy();
}

LRESULT CDBBackUpNetDlg::OnDrawBack(WPARAM wParam, LPARAM)
{
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    if (!dc) return 1;
    // The DC belongs to the sender of the message, so its old font is put back before returning;
    // m_font must not stay selected in it.
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(112, 118, 128));
    CRect rc(30, 45, 460, 65);
    dc->DrawText(L"云备份将数据库、系统设置、打印模版和图片打包上传到云服务器。", &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // Moves the same rectangle down one line, from y 45..65 to 69..89, well above the first field
    // at 210.
    rc.OffsetRect(0, 24);
    dc->DrawText(L"保护密码用于恢复云备份数据时验证身份，请牢记。", &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    dc->SelectObject(old);
    return 1;
}
