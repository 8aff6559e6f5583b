// An app of the app market from its card to the installed app.
#include "AppDownload.h"

#include "AESHelper.h"
#include "AppCatalogue.h"
#include "DBAdapter.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "Process.h"
#include "ProductBLLTransferCommon.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"
#include "VelServerUrlEx.h"
#include "XZipHelper.h"
#include "sync/SyncRuns.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vel::appmarket {

namespace {

// Sent by Install to the page's parent with a pointer to the app code's text as wParam. The
// pointer is good only during the call, so it has to be sent and not posted.
constexpr UINT kTabCloseFunc = 4057;

CString ProgramFolder() { return CUtil::GetCurrentPath(); }

void DeleteDownloaded(const CString& strFile)
{
    std::error_code ec;
    // The error_code form does not throw, so a file that was never written or cannot be removed is
    // passed over silently.
    std::filesystem::remove(vel::NativePath(strFile), ec);
}

// A downloaded installer whose digest checked out is made runnable for its
// owner and started through the process layer.
bool StartInstaller(const CString& strFile, const std::vector<std::string>& args)
{
    const std::string path = vel::NativePath(strFile);
    std::error_code ec;
    // A failure here is not looked at: an installer that could not be made runnable shows up as a
    // failed Start below.
    std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ec);
    DWORD error = 0;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return vel::Processes().Start(path, args, folder, &error) != 0;
}

// Compares contents byte by byte. Both ends are given to std::equal, so a file that is merely the
// beginning of the other counts as different. A file that cannot be opened also counts as
// different, which makes Install keep the existing template.
bool SameTemplateBytes(const CString& a, const CString& b)
{
    std::ifstream fa(vel::NativePath(a), std::ios::binary), fb(vel::NativePath(b), std::ios::binary);
    if (!fa || !fb) return false;
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// A free name beside an existing template: "<stem>_new<ext>", then
// "_new2"… An existing one is the shop's, perhaps edited: never replaced.
CString FreeNameBeside(const CString& strFolder, const CString& strName)
{
    const int dot = strName.ReverseFind(L'.');
    const CString stem = dot < 0 ? strName : strName.Left(dot);
    const CString ext = dot < 0 ? CString() : strName.Mid(dot);
    // For "bill.rpt" the names tried are "bill_new.rpt", "bill_new2.rpt" and so on up to
    // "bill_new99.rpt". When all are taken the empty result makes Install refuse the copy.
    for (int i = 1; i < 100; ++i) {
        CString name = stem + L"_new";
        if (i > 1) name.AppendFormat(L"%d", i);
        name += ext;
        if (!CUtil::FileIsExist(strFolder + L"\\" + name)) return name;
    }
    return CString();
}

// The pack goes into a copy of the help folder beside it, which replaces the
// folder only when every entry unpacked: a bad entry leaves the help as it was.
bool UnpackHelp(const CString& strZip, const CString& strProgramFolder)
{
    namespace fs = std::filesystem;
    const fs::path images = vel::NativePath(strProgramFolder + L"\\images");
    const fs::path help = images / "helpWnd";
    const fs::path fresh = images / "helpWnd.unpacking";
    const fs::path old = images / "helpWnd.replaced";
    std::error_code ec;
    fs::create_directories(images, ec);
    // Leftovers of an earlier run would mix into the new copy or block the renames below.
    fs::remove_all(fresh, ec);
    fs::remove_all(old, ec);
    // Drops whatever the clearing up reported, so that ec speaks only of the copy that follows.
    ec.clear();
    // Starting from the present help keeps the files the pack does not contain; with no help yet
    // the pack goes into an empty folder.
    if (fs::is_directory(help)) fs::copy(help, fresh, fs::copy_options::recursive, ec);
    else fs::create_directories(fresh, ec);
    const CString target = CString(fresh.string().c_str()) + L"/";
    if (ec || !CXZipHelper::UnzipFile(strZip, target)) {
        fs::remove_all(fresh, ec);
        return false;
    }
    // The present folder has to move away first, because a rename onto a folder with contents
    // fails. All the names lie in one parent folder, so the swap is two renames and no second
    // copying.
    if (fs::exists(help)) fs::rename(help, old, ec);
    if (!ec) fs::rename(fresh, help, ec);
    if (ec) {
        // Put the old folder back where the swap stopped half way.
        std::error_code back;
        if (!fs::exists(help) && fs::exists(old)) fs::rename(old, help, back);
        fs::remove_all(fresh, back);
        return false;
    }
    // The new help is already in place, so a replaced folder that cannot be removed does not turn
    // the result into a failure.
    fs::remove_all(old, ec);
    return true;
}

} // namespace

bool ProgramNewEnough(const CString& strProgramVersion, const CString& strNewVersion)
{
    // An entry that names no minimum version suits every program version.
    if (strNewVersion.IsEmpty()) return true;
    // -99 (a text too short to read) refuses nothing.
    return CUtil::IsNeedUpdate(strProgramVersion, strNewVersion) != -1;
}

// Works out the file name under the install folder, and an empty strName is the refusal. An
// address ending in "/tool.exe" gives "tool.exe"; one without a slash gives the app code plus
// ".exe". With a "?" after the last slash, an expanPropt of "a|1;f|pack.zip" gives "pack.zip" and
// sets bAccount, which makes Download add the account to the address.
AppTarget DownloadTarget(const CString& strAppCode, const CString& strUrl, const CString& strExpanPropt)
{
    AppTarget target;
    const int slash = strUrl.ReverseFind(L'/');
    CString name;
    if (slash < 0) {
        name = strAppCode + L".exe";
    } else {
        name = strUrl.Mid(slash + 1);
        if (name.Find(L'?') >= 0) {
            // The server names the file in the last pair of expanPropt.
            name.Empty();
            CStringArray items;
            CUtil::splitString(strExpanPropt, ';', items);
            CStringArray pair;
            if (items.GetSize() > 0 && CUtil::splitString(items[items.GetSize() - 1], '|', pair) == 2) {
                name = pair[1];
                target.bAccount = true;
            }
        }
    }
    // Only a plain name in the install folder; anything else goes nowhere.
    if (!name.IsEmpty() && vel::transfer::IsPlainFileName(name)) target.strName = name;
    return target;
}

// The exact codes are compared first, then "printtmpl" is looked for anywhere in the code, so
// "printtmpl80" is a template. Whatever matches nothing is run as a silent installer, so a new
// kind of app needs its own test before the last line.
InstallKind KindOfApp(const CString& strAppCode)
{
    for (const wchar_t* code : {L"adv", L"mer", L"eye", L"kux", L"jcb"})
        if (strAppCode == code) return InstallKind::FullInstaller;
    if (strAppCode == L"help") return InstallKind::HelpPack;
    if (strAppCode.Find(L"printtmpl") >= 0) return InstallKind::PrintTemplate;
    return InstallKind::SilentInstaller;
}

// Install asks this for silent installers only: these apps get their Installed flag as soon as the
// installer has started.
bool MarkedAtStart(const CString& strAppCode)
{
    return strAppCode.Find(L"callTrack") >= 0 || strAppCode.Find(L"merjlb") >= 0;
}

// The pointers are borrowed. pTask and pNotify are used without a null test and must outlive this
// object, as even the destructor goes through Stop and the task; pList may be null.
CAppDownloader::CAppDownloader(CWnd* pPage, CVelAppListCtrl* pList, CDownLoadTask* pTask, CWnd* pNotify)
    : m_pPage(pPage), m_pList(pList), m_pTask(pTask), m_pNotify(pNotify)
{
}

// Destroying a std::thread that is still joinable ends the program, so the worker is stopped and
// joined first.
CAppDownloader::~CAppDownloader() { Stop(); }

void CAppDownloader::ShowTip(const CString& strText, int nMs) { vel::client::ShowToolTip(m_pPage, strText, nMs); }

void CAppDownloader::EndProgress()
{
    if (m_pNotify && m_pNotify->GetSafeHwnd()) m_pNotify->KillTimer(kProgressTimer);
    // The row test lets this run twice for one download, once from the timer at 100 and once from
    // OnDownloaded.
    if (m_pList && m_pList->GetSafeHwnd() && m_pList->GetProgressRow() >= 0) m_pList->DeleteProgress();
}

// Apps change the program itself: only an operator who may change the
// system settings brings them in.
bool CAppDownloader::MayInstall()
{
    if (CDBAdapter::GetInstance()->CheckPrivilege(L"06")) return true;
    ShowTip(L"您没有权限，请联系管理员！", 1000);
    return false;
}

// Returns 1 only when the worker was started. The local checks come first and the account request
// after them, so a refused card costs no network traffic. The outcome of the download arrives
// later through OnDownloaded.
int CAppDownloader::Download(int nRow, const tagListItemInfo* pCard)
{
    if (!pCard || !MayInstall()) return 0;
    // Stays set until OnDownloaded or Stop, so there is one download at a time and the members
    // describing it do not change under it.
    if (m_bRunning) {
        ShowTip(L"正在下载应用，请稍候再试。", 1000);
        return 0;
    }
    const CString folder = ProgramFolder();
    const CString version = CUtil::GetAppVersionInfo(folder + L"\\VelClient.exe");
    if (!ProgramNewEnough(version, pCard->strNewVersion)) {
        CString tip;
        tip.Format(L"此应用要求Brenmora最低版本为：V%s，请先升级。", pCard->strNewVersion.GetString());
        ShowTip(tip, 1000);
        return 0;
    }
    if (pCard->strUrl.IsEmpty()) {
        CString tip;
        tip.Format(L"[%s]下载地址不存在！", pCard->strAppName.GetString());
        ShowTip(tip, 1000);
        return 0;
    }
    // Nothing is fetched that could not be checked afterwards.
    if (!AppHasChecksum(pCard->strAppCode)) {
        EndProgress();
        ShowTip(L"该应用缺少校验码，不能安装！", 2000);
        return 0;
    }
    const AppTarget target = DownloadTarget(pCard->strAppCode, pCard->strUrl, pCard->strExpanPropt);
    if (target.strName.IsEmpty()) {
        CString tip;
        tip.Format(L"[%s]下载地址不存在！", pCard->strAppName.GetString());
        ShowTip(tip, 1000);
        return 0;
    }
    // Apps come only from the servers the shop configured: an address on any
    // other host is neither asked with the account nor fetched.
    if (!CVelServerUrlEx::IsConfiguredHostUrl(pCard->strUrl)) {
        // The log gets the address only up to its query or fragment, which keeps the parameters
        // out of it.
        const int query = pCard->strUrl.FindOneOf(L"?#");
        CSuperLog::WriteLog(L"应用下载地址不在配置的服务器上：" +
                                (query < 0 ? pCard->strUrl : pCard->strUrl.Left(query)),
                            1, true);
        CString tip;
        tip.Format(L"[%s]下载地址不存在！", pCard->strAppName.GetString());
        ShowTip(tip, 1000);
        return 0;
    }
    CString url = pCard->strUrl;
    if (target.bAccount) {
        CString user, password, shop;
        if (CVelMainDlg* main = VelMainDlg()) main->CopyHostTexts(user, password, shop);
        // Without a main window the three texts stay empty, so that case ends here as well.
        if (user.IsEmpty()) {
            ShowTip(L"您还未注册Brenmora云账号，请先注册新用户。", 1000);
            if (CVelMainDlg* main = VelMainDlg()) main->SendMessage(WM_VEL_OPENFUNCMSG, 102, 1);
            return 0;
        }
        const CString missing = L"找不到要下载的文件，请联系客服 " + CSyncRuns::SupportTel();
        CString fields;
        if (!CVelServerUrlEx::FillParam(fields, L"serviceCode=%s|userName=%s|password=%s",
                                        {pCard->strAppCode, user, password})) {
            ShowTip(missing, 1000);
            return 0;
        }
        // The encrypted fields are appended as they come, so the catalogue's address must already
        // end where their value belongs.
        url += CAESHelper::EncryptParam(fields);
        // The address is asked once for its text before the real download. An error answer is
        // caught here with a tip instead of being saved as the app's file.
        CHttpHelper http;
        const CString answer = http.SendRequestByGetAsync(url, 10000, 0);
        if (answer == L"003" || answer == L"-2" || answer.Find(L"错误") >= 0 || answer.Find(L"Error") >= 0) {
            ShowTip(missing, 1000);
            return 0;
        }
    }
    const CString install = folder + L"\\install";
    if (!CUtil::DirIsExist(install)) CUtil::DirIsExist(install, 1);
    // Assigning to a std::thread that is still joinable ends the program, so an earlier worker is
    // joined before the new one is stored.
    if (m_thread.joinable()) m_thread.join();
    // The task, the names and the flags are all set before the thread starts: Run uses the task
    // and both m_bOk and m_bStopping, and OnDownloaded drops a message that finds m_bRunning
    // false.
    m_pTask->Init();
    m_strCode = pCard->strAppCode;
    m_strName = pCard->strAppName;
    m_strFile = install + L"\\" + target.strName;
    m_nRow = nRow;
    m_bOk = false;
    m_bStopping = false;
    m_bRunning = true;
    if (m_pList) m_pList->SetProgress(nRow, 1, nullptr);
    m_pNotify->SetTimer(kProgressTimer, 50, nullptr);
    // The thread gets its own copies of the address and the path and does not read the members for
    // them.
    m_thread = std::thread(&CAppDownloader::Run, this, url, m_strFile);
    return 1;
}

// The 1 says only that the operator had the privilege: it is also returned when the question was
// declined or Download refused.
int CAppDownloader::Reinstall(int nRow, const tagListItemInfo* pCard)
{
    if (!MayInstall()) return 0;
    if (vel::client::ShowBox(m_pPage, L"确认要重新安装这个应用？", 32, 1)) Download(nRow, pCard);
    return 1;
}

// The worker's body. It leaves the list and the tips alone and only posts the result, because the
// windows belong to the page's thread.
void CAppDownloader::Run(CString strUrl, CString strFile)
{
    CUtil::FreeIMEWindow();
    const bool ok = CHttpHelper::HttpDownLoadFile(strUrl, strFile, m_pTask, CHttpHelper::kDataFileMax) == 1 && CUtil::FileIsExist(strFile);
    // A stop during the transfer counts as a failure even if the file came in whole.
    m_bOk = ok && !m_bStopping;
    // The page's window may be going: a posted message then simply finds none.
    if (!m_bStopping) ::PostMessage(m_pNotify->GetSafeHwnd(), WM_APP_DOWNLOADED, m_bOk ? 1 : 0, 0);
}

void CAppDownloader::OnProgressTimer()
{
    if (!m_pList) return;
    const int pos = m_pTask->GetPos();
    m_pList->UpdateProgress(pos);
    // Reaching 100 only takes the progress bar away; installing waits for the worker's message.
    if (pos >= 100) EndProgress();
}

LRESULT CAppDownloader::OnDownloaded(WPARAM wParam)
{
    // A message posted just before Stop can still be delivered after it; the cleared flag makes it
    // count for nothing.
    if (!m_bRunning) return 0;
    // Posting is the worker's last step, so this wait is short, and after it m_bOk is final.
    if (m_thread.joinable()) m_thread.join();
    m_bRunning = false;
    if (m_bStopping) return 0;
    EndProgress();
    if (!wParam || !m_bOk) {
        // Removes a partly written file, so that it is not left in the install folder.
        DeleteDownloaded(m_strFile);
        CString tip;
        tip.Format(L"[%s]下载失败，请稍后重试！", m_strName.GetString());
        ShowTip(tip, 2000);
        return 0;
    }
    Install(m_strCode, m_strFile);
    return 1;
}

void CAppDownloader::Stop()
{
    // The order matters: the flag keeps the worker from posting, stopping the task ends the
    // transfer, and only then is the join short. As the worker posts and never sends, it cannot be
    // waiting for this thread meanwhile. Calling this again does no harm.
    m_bStopping = true;
    m_pTask->Stop();
    if (m_thread.joinable()) m_thread.join();
    m_bRunning = false;
}

int CAppDownloader::Install(const CString& strAppCode, const CString& strFile)
{
    // The privilege and the checksum are tested again although Download did so, because either may
    // have changed while the file was coming in. A file refused by these checks is deleted.
    if (!MayInstall()) {
        DeleteDownloaded(strFile);
        return 0;
    }
    if (!AppHasChecksum(strAppCode)) {
        DeleteDownloaded(strFile);
        ShowTip(L"该应用缺少校验码，不能安装！", 2000);
        return 0;
    }
    // Has to stay ahead of the switch: below this point the file is started, unpacked or copied.
    if (!AppFileAccepted(strAppCode, strFile)) {
        DeleteDownloaded(strFile);
        CSuperLog::WriteLog(L"应用文件校验失败：" + strAppCode, 1, true);
        ShowTip(L"应用文件校验失败，未安装！", 2000);
        return 0;
    }
    // Being sent, the message is handled by the parent before any installer starts or any file is
    // replaced.
    if (CWnd* parent = m_pPage ? m_pPage->GetParent() : nullptr)
        parent->SendMessage(kTabCloseFunc, reinterpret_cast<WPARAM>(strAppCode.GetString()), 0);
    const CString folder = ProgramFolder();
    switch (KindOfApp(strAppCode)) {
    case InstallKind::FullInstaller:
        // The 1 returned for an installer means that it was started, not that it finished, and
        // this branch sets no Installed flag.
        if (!StartInstaller(strFile, {})) {
            ShowTip(L"应用安装程序无法启动！", 2000);
            return 0;
        }
        ShowTip(L"应用正在安装中。。。", 20000);
        return 1;
    case InstallKind::HelpPack: {
        if (!UnpackHelp(strFile, folder)) {
            ShowTip(L"帮助文件解压失败，未安装！", 2000);
            return 0;
        }
        // Set only after the folder swap succeeded, so a failed unpacking does not mark the pack
        // as installed.
        CVelMainBLL::SetAppFlag(strAppCode, L"Installed", 1);
        ShowTip(L"应用下载安装成功！", 2000);
        return 1;
    }
    case InstallKind::PrintTemplate: {
        const int slash = strFile.ReverseFind(L'\\');
        // Download joins the path with a backslash; a path without one yields no name and ends in
        // the failure tip.
        const CString name = slash < 0 ? CString() : strFile.Mid(slash + 1);
        bool copied = false;
        CString beside; // the name the new template got beside the shop's own
        if (!name.IsEmpty() && vel::transfer::IsPlainFileName(name)) {
            const CString report = folder + L"\\Report";
            if (!CUtil::DirIsExist(report)) CUtil::DirIsExist(report, 1);
            CString target = report + L"\\" + name;
            // An identical template is simply copied over. If the shop's "bill.rpt" differs, the
            // new one goes to "bill_new.rpt" and the tip and the log name it.
            if (CUtil::FileIsExist(target) && !SameTemplateBytes(target, strFile)) {
                beside = FreeNameBeside(report, name);
                target = beside.IsEmpty() ? CString() : report + L"\\" + beside;
            }
            // The target is empty when no free name was left, and then nothing is copied.
            copied = !target.IsEmpty() && ::CopyFile(strFile, target, FALSE) != FALSE;
        }
        if (!copied) {
            ShowTip(L"打印模板下载安装失败，请稍后重试！", 2000);
            return 0;
        }
        CVelMainBLL::AddRptTemplate(strAppCode);
        if (beside.IsEmpty()) {
            ShowTip(L"打印模板下载安装成功！", 2000);
        } else {
            CSuperLog::WriteLog(L"已有打印模板" + name + L"未被替换，新模板保存为" + beside, 1, true);
            ShowTip(L"打印模板下载安装成功！已有的同名模板未被替换，新模板保存为Report\\" + beside, 4000);
        }
        return 1;
    }
    case InstallKind::SilentInstaller:
        // These are Inno Setup switches: the first hides the setup windows, the second drops the
        // question asked before setup begins.
        if (!StartInstaller(strFile, {"/VERYSILENT", "/SP-"})) {
            ShowTip(L"应用安装程序无法启动！", 2000);
            return 0;
        }
        ShowTip(L"应用正在安装中。。。", 20000);
        if (MarkedAtStart(strAppCode)) CVelMainBLL::SetAppFlag(strAppCode, L"Installed", 1);
        return 1;
    }
    return 0;
}

} // namespace vel::appmarket
