/*
 * Takes one update check from the service's reply to a pending record. CheckAndDownload drives the
 * dialog: it gets the reply from it, drops replies that hold no update, derives the UPDATE value
 * and hands both back to the dialog. DownloadUpdate turns the reply into a plan first, then
 * fetches into the update folder and writes the record last, so a record only names files whose
 * digests matched. Files fetched by a run that stopped early stay on disk, and a later run keeps
 * those whose digest still fits.
 */
#include "UpdateCheck.h"

#include "FileSystem.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MD5Checksum.h"
#include "NetClient.h"
#include "SuperLog.h"
#include "UpdateProcesses.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "VelUpdateDlg.h"
#include "WinUser.h"

#include <chrono>
#include <thread>

namespace vel::update {

namespace {

// The receiving window has to listen for the same number, so a change here needs one there too.
constexpr UINT kNewVersionMessage = 9001;

void UpdateLog(const CString& line) { CSuperLog::WriteLog(line, 1, true); }

// A wait of zero or less returns at once, so a context with zero waits runs without pauses.
void PauseMs(int ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// An address for a log line: its query may carry the account.
CString LoggedUrl(const CString& url) { return CString(vel::net::UrlWithoutQuery(url.ToUtf8())); }

CString JoinPath(const CString& base, const CString& relative)
{
    // An empty folder part must not leave a trailing separator, because DownloadUpdate adds its
    // own before the file name.
    if (relative.IsEmpty()) return base;
    return base + L"\\" + relative;
}

// The complete download as pending, in one write of the record; 1 when written.
int RecordPending(const DownloadContext& ctx, int type, const CString& file, const CString& newVersion,
                  const CString& notes, const CString& md5)
{
    UpdateRecord record;
    record.update = ctx.updateValue;
    record.type = type;
    record.file = file;
    record.newVersion = newVersion;
    record.oldVersion = ctx.installedVersion;
    record.remark = notes;
    record.md5 = md5;
    // The result becomes DownloadUpdate's own, so a failed write counts as a failed update
    // although the files are on disk.
    if (WriteRecord(StateFile(ctx.folder), record)) return 1;
    UpdateLog(L"升级记录写入失败:" + StateFile(ctx.folder));
    return 0;
}

} // namespace

CString QueryUpdateInfo(const CString& installedVersion)
{
    const CString guid = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"GUID", L"").Left(255);
    const CString prodType = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"VELPRODTYPE", L"");
    if (prodType.IsEmpty() || prodType == L"CLT") return CString();
    CString path;
    // The format has to take exactly four strings in this order: version, product type, GUID and
    // an empty last one.
    path.Format(CVelServerUrlEx::m_VELSERVER_URL_CHECKUPDATE, installedVersion.GetString(), prodType.GetString(),
                guid.GetString(), L"");
    CString url;
    url.Format(L"%s:%s%s", CVelServerUrlEx::m_VELSERVER_URL_ROOT_GET.GetString(),
               CVelServerUrlEx::m_VELSERVER_URL_POINT.GetString(), path.GetString());
    CHttpHelper http;
    return http.SendRequestByGetAsync(url, 30000, 0);
}

int UpdateValueOf(bool enforcePresent, const CString& isEnforce, const CString& updateType)
{
    // A present field wins whatever the type: isEnforce "0" with updateType "2" gives 1, while the
    // same reply without the field gives 2.
    if (enforcePresent) return isEnforce == L"1" ? 2 : 1;
    return updateType == L"1" ? 1 : 2;
}

int DownloadUpdate(const DownloadContext& ctx, const CString& reply)
{
    try {
        // Everything the reply names is checked before the first byte is
        // fetched: one file or address that may not be followed refuses the
        // whole update.
        const UpdatePlan plan = PlanUpdate(reply, CVelServerUrlEx::m_VELSERVER_URL_ROOT_GET);
        if (!plan.refusal.IsEmpty()) {
            UpdateLog(plan.refusal);
            return 0;
        }
        if (plan.kind == UpdatePlan::Kind::Nothing) return 1;
        const CString updateFolder = UpdateFolder(ctx.folder);
        CUtil::DirIsExist(updateFolder, 1);

        if (plan.kind == UpdatePlan::Kind::Installer) {
            const CString& url = plan.installerUrl;
            const CString& md5 = plan.md5;
            const CString path = updateFolder + L"\\VelUpdate.exe";
            bool present = false;
            if (CUtil::FileIsExist(path)) {
                // An installer left by an earlier run is reused only when the reply carries a
                // digest and it matches; otherwise it is deleted and fetched again.
                if (!md5.IsEmpty() && CMD5Checksum::GetMD5(path) == md5) {
                    present = true;
                } else {
                    ::DeleteFile(path);
                    PauseMs(ctx.waits.afterStaleInstaller);
                }
            }
            if (!present) {
                if (!CHttpHelper::HttpDownLoadFile(url, path)) {
                    UpdateLog(L"下载升级文件失败:" + LoggedUrl(url));
                    return 0;
                }
                PauseMs(ctx.waits.afterInstaller);
                // A download that reported success must also have left a file, or there is nothing
                // to take a digest of.
                if (!CUtil::FileIsExist(path)) {
                    UpdateLog(L"下载升级文件失败:" + LoggedUrl(url));
                    return 0;
                }
                if (CMD5Checksum::GetMD5(path) != md5) {
                    UpdateLog(L"升级版检测失败，MD5不一至:MD5:" + path);
                    return 0;
                }
            }
            return RecordPending(ctx, 1, L"VelUpdate.exe", plan.version, plan.notes, md5);
        }

        // A file that fails clears this but does not end the loop, so the remaining files are
        // still fetched and the next run has less to do. A folder that cannot be created ends the
        // update at once.
        bool complete = true;
        for (const PlannedFile& f : plan.files) {
            PauseMs(ctx.waits.beforeLooseFile);
            const CString dir = JoinPath(updateFolder, f.dir);
            CUtil::CreateDirRecur(dir + L"\\");
            if (!CUtil::DirIsExist(dir)) {
                UpdateLog(L"创建升级文件本地目录失败" + dir);
                return 0;
            }
            const CString path = dir + L"\\" + f.name;
            if (CUtil::FileIsExist(path)) {
                const CString have = CMD5Checksum::GetMD5(path);
                CString line;
                line.Format(L"MD5 校验,%s,%s,%s", f.md5.GetString(), have.GetString(), path.GetString());
                UpdateLog(line);
                // This is what lets an interrupted update resume: a file that already fits is
                // neither deleted nor fetched.
                if (have == f.md5) continue;
                ::DeleteFile(path);
                PauseMs(ctx.waits.afterStaleFile);
            }
            if (!CHttpHelper::HttpDownLoadFile(f.url, path)) {
                UpdateLog(L"下载升级文件失败:" + LoggedUrl(f.url));
                complete = false;
                continue;
            }
            if (!CUtil::FileIsExist(path)) {
                UpdateLog(L"下载散包升级文件失败:" + LoggedUrl(f.url));
                complete = false;
                continue;
            }
            const CString got = CMD5Checksum::GetMD5(path);
            if (got != f.md5) {
                CString line;
                line.Format(L"升级文件MD5验证失败,%s,%s,%s", f.md5.GetString(), got.GetString(), path.GetString());
                UpdateLog(line);
                complete = false;
            }
        }
        if (!complete) return 1;

        // The reply is kept as the manifest and the record names it. The record's own digest stays
        // empty, since each file's digest is in the manifest.
        const CString manifest = CUtil::GetMiliSecondTime() + L".JSON";
        if (!CUtil::WriteAnsiStringDataToFile(updateFolder + L"\\" + manifest, reply)) {
            UpdateLog(L"保存升级json失败 " + manifest);
            return 0;
        }
        return RecordPending(ctx, 2, manifest, plan.version, plan.notes, CString());
    } catch (...) {
        return 0;
    }
}

// Every way out, an exception included, ends in Finish(IDCANCEL); a new early return has to call
// it as well.
void CheckAndDownload(CVelUpdateDlg& dlg)
{
    try {
        const CString reply = dlg.QueryUpdateInfo();
        // A "<" anywhere is taken as markup, such as an HTML error page, so an update's JSON may
        // not contain one even in its notes.
        if (reply == CVelServerUrlEx::m_VELSERVER_RESULT_OK || reply.IsEmpty() || reply.Find(L'<') >= 0) {
            dlg.Finish(IDCANCEL);
            return;
        }
        UpdateLog(ReplyForLog(reply));
        // The "Error" of a failed request has five characters and ends here, after it was logged.
        if (reply.GetLength() < 10) {
            dlg.Finish(IDCANCEL);
            return;
        }
        const Json::Value root = CJsonHelper::ParseJsonData(reply);
        if (root.isNull()) {
            UpdateLog(L"升级文件解析失败:" + ReplyForLog(reply));
            dlg.Finish(IDCANCEL);
            return;
        }
        bool typePresent = false;
        const CString type = ReplyField(root, "updateType", &typePresent);
        if (!typePresent) {
            dlg.Finish(IDCANCEL);
            return;
        }
        bool enforcePresent = false;
        const CString enforce = ReplyField(root, "isEnforce", &enforcePresent);
        const int updateValue = UpdateValueOf(enforcePresent, enforce, type);
        const int handled = dlg.DownloadUpdate(reply, updateValue);
        // Only a handled full installer is announced to the main window; loose files are recorded
        // silently. The message is posted, so the check does not wait for the window to process
        // it.
        if (handled && type == L"1") {
            HWND main = ::FindWindow(nullptr, CUtil::GetMainWindowTitle());
            if (main) ::PostMessage(main, kNewVersionMessage, 1, 1);
        }
    } catch (...) {
    }
    dlg.Finish(IDCANCEL);
}

} // namespace vel::update
