// Run 1014 (update check and download of the other machines' packets) and
// the application of the downloaded packets (run 1016).
#include "SyncRuns.h"

#include "AESHelper.h"
#include "DBAdapter.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "SuperLog.h"
#include "SyncPacketRead.h"
#include "SyncTransfers.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"
#include "XZipHelper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using U = CVelServerUrlEx;

// One application at a time in the process: a second call (run 1016 while
// run 1014 applies at once) returns at once.
std::atomic_flag g_syncApplyRunning = ATOMIC_FLAG_INIT;

// The extension starts at the first dot, not the last: "a_5.tmp.json" gives ".tmp.json".
// OrderedPackets relies on this to drop names with a second dot. A name without a dot gives an
// empty string.
CString SyncDownExtension(const CString& name)
{
    const int dot = name.Find(L'.');
    return dot < 0 ? CString() : name.Mid(dot);
}

// Removes a file the folder's listing named, so its name is exact: the
// folder's own path is looked up once for all of them.
void SyncDownRemoveListed(const std::string& nativeFolder, const CString& folder, const CString& name);

// Removes the file, its read-only attribute cleared when that stood in the way.
void SyncDownRemove(const CString& path)
{
    const std::string native = vel::NativePath(path);
    if (std::remove(native.c_str()) == 0) return;
    CUtil::DeleteReadOnly(path);
    std::remove(native.c_str());
}

// Folds character by character, so the length stays the same and a suffix can be compared at its
// offset from the end.
std::wstring SyncFoldCase(std::wstring text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// The names of the folder's files ending in the suffix (letter case aside),
// directories and names beginning with "." left out, in the order of the
// folder finder: by name, letter case aside. False when the folder cannot
// be read.
bool SyncListSuffix(const CString& folder, const std::wstring& suffix, std::vector<CString>& names)
{
    const std::string native = vel::NativePath(folder);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(native.c_str()), ::closedir);
    // An unreadable folder is reported as false, not as an empty list, so that ListFiles can try
    // the folder finder instead.
    if (!dir) return false;
    const std::wstring foldedSuffix = SyncFoldCase(suffix);
    std::vector<std::pair<std::wstring, CString>> found;
    while (const dirent* d = ::readdir(dir.get())) {
        if (d->d_name[0] == '.') continue;
        CString name(std::string(d->d_name));
        std::wstring folded = SyncFoldCase(name.GetString());
        // The length is tested first because the subtraction is unsigned: a 3-character name
        // against ".json" would wrap round to a huge offset and make compare throw.
        if (folded.size() < foldedSuffix.size() ||
            folded.compare(folded.size() - foldedSuffix.size(), foldedSuffix.size(), foldedSuffix) != 0)
            continue;
        bool isDir = d->d_type == DT_DIR;
        // Some file systems do not fill in the entry's kind, and a link has to be followed to
        // learn what it points at. Only these entries cost a status call; one that fails, as for a
        // dangling link, leaves the name out.
        if (d->d_type == DT_UNKNOWN || d->d_type == DT_LNK) {
            struct stat st;
            if (::stat((native + "/" + d->d_name).c_str(), &st) != 0) continue;
            isDir = S_ISDIR(st.st_mode);
        }
        if (!isDir) found.emplace_back(std::move(folded), std::move(name));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Names that differ only in letter case fold to the same key. Their exact spelling then
        // decides, because readdir gives no order of its own and the listing must come out the
        // same on each run.
        return a.first != b.first ? a.first < b.first : a.second.str() < b.second.str();
    });
    names.reserve(found.size());
    for (auto& f : found) names.push_back(std::move(f.second));
    return true;
}

void SyncDownRemoveListed(const std::string& nativeFolder, const CString& folder, const CString& name)
{
    // An empty native folder or a failed unlink falls through to SyncDownRemove, which looks up
    // the full path itself and clears a read-only attribute.
    if (!nativeFolder.empty() && ::unlink((nativeFolder + "/" + name.ToUtf8()).c_str()) == 0) return;
    SyncDownRemove(folder + L"\\" + name);
}

// Fills the parameter template with the values, encrypts the result as one text and sets it into
// the path template behind the server's address and port. A URL comes back even when the filling
// failed, so callers must test ok before they use it.
CString SyncDownUrl(const wchar_t* pathTemplate, const wchar_t* paramTemplate, std::initializer_list<CString> values,
                     bool& ok)
{
    CString filled, path, url;
    ok = U::FillParam(filled, paramTemplate, values);
    path.Format(pathTemplate, CAESHelper::EncryptParam(filled).GetString());
    url.Format(L"%s:%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(),
               path.GetString());
    return url;
}

} // namespace

std::vector<CString> CSyncRuns::ListFiles(const CString& strFolder, const wchar_t* pszPattern)
{
    std::vector<CString> names;
    // "*.<ext>", the worker's own patterns: read from the folder without a
    // status call per file where the entry tells its kind, which for a
    // folder of thousands of packets was most of the listing.
    const std::wstring pattern = pszPattern ? pszPattern : L"";
    // Takes the quick way only for a leading star with no further wildcard: "*.json" becomes the
    // suffix ".json", while "*.*" goes to the finder below.
    if (pattern.size() > 2 && pattern[0] == L'*' && pattern.find_first_of(L"*?", 1) == std::wstring::npos) {
        if (SyncListSuffix(strFolder, pattern.substr(1), names)) return names;
        names.clear();
    }
    CFileFind finder;
    BOOL more = finder.FindFile(strFolder + L"\\" + pszPattern);
    while (more) {
        // FindNextFile has to run before the entry's name can be read, and its result says whether
        // another entry follows. The loop therefore still handles the current entry when more has
        // just become false.
        more = finder.FindNextFile();
        const CString name = finder.GetFileName();
        if (finder.IsDirectory() || name.IsEmpty() || name[0] == L'.') continue;
        names.push_back(name);
    }
    return names;
}

// Reads the number after the last underscore of the part before the first dot: "M01_20_153.json"
// gives 153. Without an underscore the whole stem is tried, and a tail that does not begin with a
// digit gives 0, which sorts such a file to the front.
long long CSyncRuns::PacketSequence(const CString& strName)
{
    const int dot = strName.Find(L'.');
    const CString stem = dot < 0 ? strName : strName.Left(dot);
    const CString tail = stem.Mid(stem.ReverseFind(L'_') + 1);
    long long seq = 0;
    for (int i = 0; i < tail.GetLength() && std::iswdigit(tail[i]); ++i) {
        // Stops before the next multiplication could overflow. An overlong number keeps its
        // leading digits instead of turning negative, so it still sorts behind the ordinary ones.
        if (seq > (LLONG_MAX - 9) / 10) break;
        seq = seq * 10 + (tail[i] - L'0');
    }
    return seq;
}

// Packets must be applied by number, not by name: the listing puts "x_10.json" before "x_9.json",
// while the sequences 10 and 9 put the latter first.
std::vector<CString> CSyncRuns::OrderedPackets(const CString& strFolder)
{
    std::vector<CString> names = CSyncRuns::ListFiles(strFolder, L"*.json");
    // The listing ignores letter case and looks only at the end of the name. This second test is
    // stricter: everything from the first dot on must be exactly ".json".
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const CString& n) { return SyncDownExtension(n) != L".json"; }),
                names.end());
    std::vector<std::pair<long long, CString>> keyed;
    keyed.reserve(names.size());
    // The move is only a cast here. The name is emptied inside emplace_back, after PacketSequence
    // has already read it, so the order in which the two arguments are evaluated does not matter.
    for (CString& n : names) keyed.emplace_back(PacketSequence(n), std::move(n));
    // Equal sequences keep the order of the listing.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    names.clear();
    for (auto& k : keyed) names.push_back(std::move(k.second));
    return names;
}

CString CSyncRuns::SupportTel()
{
    if (CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"1")
        return CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERTEL", L"400-000-0000");
    return L"400-000-0000";
}

// Asks the server with the account, the shop and the versions reached so far, fetches and unpacks
// the archive it names, then either applies the packets at once or shows the badge. The failure
// branches only log and run on to the end, where the next check is timed.
void CSyncRuns::CheckAndDownload()
{
    // Keeps DoWebUpdate from starting while the folder is being filled. An application already
    // running tests the flag between packets, commits what it has and ends.
    m_flags.applyAllowed = 0;
    const SyncHostTexts host = m_hostTexts();
    const CString machine = CUtil::GetMemoryValue(L"MACHNO");
    // Only the value 1 marks an extension PC; a missing or unreadable value counts as the host.
    const bool isHost = std::wcstol(CUtil::GetMemoryValue(L"_ISCLIENT").GetString(), nullptr, 10) != 1;
    const CString lastTime = CUtil::GetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", L"");
    const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    const CString baseline = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0");
    const CString jsonVer = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"0");

    bool ok = false;
    const CString checkUrl =
        SyncDownUrl(U::m_VELCLIENT_WEBUPDATE_URL, U::m_VELCLIENT_WEBUPDATE_PARAM,
                     {host.strUser, shop, host.strPassword, machine, isHost ? L"1" : L"0", lastTime, baseline, jsonVer},
                     ok);
    // When the parameters could not be filled no request goes out. The substitute reply is too
    // short to pass the length test below, so nothing is downloaded.
    CString reply = ok ? CHttpHelper::SendRequestByGet(checkUrl, 0) : CString(L"Error");
    reply.Trim();

    bool download = false;
    if (reply == L"001") CSuperLog::WriteLog(L"账号密码错误或不存在。");
    else if (reply == U::m_VELSERVER_RESULT_SERERR || reply.Find(U::m_VELSERVER_RESULT_ERROR) >= 0)
        CSuperLog::WriteLog(L"nThreadType == WEBVER_AUTO_SYNCREC 服务器异常。");
    else if (reply == U::m_VELSERVER_RESULT_OK) CSuperLog::WriteLog(L"没有数据需要更新。");
    else download = reply.GetLength() > 10;

    if (download) {
        Json::Value root;
        // The list serves the log lines only. It starts with a comma, so files a and b read
        // ",a,b", and an entry without a file name leaves an empty place between two commas.
        CString zipName, searchTime, list = L",";
        // Only a listing that names its archive is downloaded.
        if (CJsonHelper::ParseJsonData(reply, root) && root.isObject() && root["zipName"].isString()) {
            zipName = CString(root["zipName"].asString().c_str());
            if (root["searchTime"].isString()) searchTime = CString(root["searchTime"].asString().c_str());
            const Json::Value& contents = root["contents"];
            if (contents.isArray()) {
                bool first = true;
                for (const Json::Value& e : contents) {
                    if (!first) list += L",";
                    first = false;
                    if (e.isObject() && e["fileName"].isString()) list += CString(e["fileName"].asString().c_str());
                }
            }
            CSuperLog::WriteLog(L"CVelMainDlg::需要更新的文件" + list);
        }
        if (zipName.IsEmpty()) {
            CSuperLog::WriteLog(L"CVelMainDlg 网络版更新回复无下载文件：" + reply.Left(200));
        } else {
            m_timers.SetTimer(1, 50);
            const CString downUrl =
                SyncDownUrl(U::m_VELCLIENT_DOWNLOAD, U::m_VELCLIENT_DOWNLOAD_PARAM,
                             {host.strUser, host.strPassword, zipName, shop}, ok);
            const CString down = CUtil::GetCurrentPath() + L"\\CSDataDown";
            CUtil::CreateDirRecur(down + L"\\");
            const CString zipPath = down + L"\\client.zip";
            if (!ok || !CHttpHelper::HttpDownLoadFile(downUrl, zipPath)) {
                CSuperLog::WriteLog(L"CVelMainDlg 自动读取网络版更新文件失败!" + list);
            } else {
                CSuperLog::WriteLog(L"CVelMainDlg::读取网络版更新文件成功！");
                bool whole = false;
                CString database;
                if (vel::sync::UnpackDownload(zipPath, down, whole, database)) {
                    // With the main window's sink this call waits until the window has handled the
                    // request or is closing, so this thread stands still meanwhile. The host skips
                    // it even when the archive brought a database.
                    if (!database.IsEmpty() && !isHost) m_sink.Post(ISyncSink::kMsgOpenFunc, 301, database);
                    // The badge asks the operator to start the application himself, so it is left
                    // out when the packets are applied without him.
                    if (!m_flags.autoApplyDownload) {
                        CSuperLog::WriteLog(L"CVelMainDlg 提示有网络版文件更新！");
                        m_sink.Post(ISyncSink::kMobHot, 1, CString());
                    }
                    // Printing comes before the application, because DoWebUpdate deletes the
                    // packets it has applied from this same folder.
                    if (CUtil::GetVelClientINIVal(L"BILLSETTING", L"SALEBILLPRINTIM", L"0") == L"1")
                        vel::sync::PrintReceivedBills(
                            down, [this](const CString& report) { m_sink.Post(ISyncSink::kCmdPrint, 1, report); });
                    // The next check sends this time back as lastTime. It moves on only after a
                    // complete unpacking; otherwise the next check asks from the old time again.
                    if (whole && !searchTime.IsEmpty())
                        CUtil::SetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", searchTime);
                }
            }
        }
        // Must be set before the call below, since DoWebUpdate returns at once while the flag is
        // 0. This point is also reached when the download failed, so packets left from an earlier
        // run are still applied.
        m_flags.applyAllowed = 1;
        if (m_flags.autoApplyDownload) {
            CSuperLog::WriteLog(L"CVelMainDlg 开始执行网络版更新文件");
            DoWebUpdate();
        }
    }
    // DoWebUpdate runs on this same thread, so the period to the next check counts from the end of
    // the application and not from the start of the check.
    m_timers.SetTimer(1014, kCheckPeriodMs);
    m_flags.applyAllowed = 1;
    m_flags.webSyncBusy = 0;
}

// A refused packet is moved to the Error folder so that the next run does not meet it again. After
// a database failure the file stays where it is and is tried again in its turn.
void CSyncRuns::ReportApplyFailure(const CString& strName, bool bRefused)
{
    CString message;
    if (bRefused) {
        message.Format(L"同步%s出错，请联系Brenmora客服电话：", CUtil::GetFileDetail(strName).GetString());
        message += SupportTel();
    } else {
        message.Format(L"同步%s时数据库忙或出错（如磁盘已满），本次同步已停止，下次同步时将重新执行。",
                       CUtil::GetFileDetail(strName).GetString());
    }
    // Message 302 is posted with its own copy of the text and is not waited for, unlike the other
    // requests under kMsgOpenFunc.
    m_sink.Post(ISyncSink::kMsgOpenFunc, 302, message);
    if (bRefused) {
        const CString down = CUtil::GetCurrentPath() + L"\\CSDataDown";
        const CString error = down + L"\\Error";
        CUtil::CreateDirRecur(error + L"\\");
        // An earlier refusal may have left a file of the same name here, perhaps read-only. It is
        // removed first so that the move finds the place free.
        SyncDownRemove(error + L"\\" + strName);
        ::MoveFileEx(down + L"\\" + strName, error + L"\\" + strName, MOVEFILE_REPLACE_EXISTING);
    }
    CSuperLog::WriteLog(CString(bRefused ? L"CVelMainDlg::DoWebUpdate ERROR,File "
                                         : L"CVelMainDlg::DoWebUpdate DATABASE ERROR,File ") +
                        strName);
}

// Applies the folder's packets in sequence order, batch by batch, until they are used up, one
// fails or applyAllowed is withdrawn. The window is held disabled meanwhile and released by the
// Restore object on each way out.
void CSyncRuns::DoWebUpdate()
{
    if (g_syncApplyRunning.test_and_set()) {
        CSuperLog::WriteLog(L"DoWebUpdate Is Running");
        return;
    }
    struct Release {
        // Declared before restore and so destroyed after it: another application can start only
        // once the flags and the window's state have been put back.
        ~Release() { g_syncApplyRunning.clear(); }
    } release;
    // This return comes before Restore exists, so a refused start leaves applyAllowed as it was
    // and posts nothing to the window.
    if (!m_flags.applyAllowed || (m_flags.loginHeld && *m_flags.loginHeld)) {
        CSuperLog::WriteLog(L"DoWebUpdate 目前不允许运行！");
        return;
    }
    CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"1");
    // However the application ends, the window comes back and saves write
    // their packets again.
    struct Restore {
        CSyncRuns& runs;
        ~Restore()
        {
            // An exception leaving a destructor would end the program. Each risky step has its own
            // try, so a failing one does not keep the later ones from running.
            try {
                runs.m_sink.Post(ISyncSink::kApplying, 0, CString());
            } catch (...) {
            }
            runs.m_pApplyCount->store(0);
            try {
                CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"0");
            } catch (...) {
            }
            runs.m_flags.applyAllowed = 1;
        }
    } restore{*this};
    const bool isClient = CUtil::GetMemoryValue(L"_ISCLIENT") == L"1";
    const CString down = CUtil::GetCurrentPath() + L"\\CSDataDown";
    // The read-ahead thread uses this list and the folder path by reference. Both must stay
    // unchanged during the loop and stay declared before ahead, so that they outlive it.
    const std::vector<CString> packets = OrderedPackets(down);
    const std::string downNative = vel::NativePath(down);
    m_pApplyCount->store(static_cast<int>(packets.size()));
    m_pApplyPos->store(1);
    const bool quiet = m_flags.autoApplyDownload != 0;
    if (!packets.empty()) {
        // The window is disabled for either value, but it opens the loading dialog only for 1; 2
        // keeps an automatic run quiet.
        m_sink.Post(ISyncSink::kApplying, quiet ? 2 : 1, CString());
        if (!quiet) m_timers.SetTimer(1016, 200);
    }
    // Packets are applied in batches, each in one transaction; a file is
    // deleted only once its batch has committed, so after a crash every
    // packet is either in with its journal row or still in the folder.
    // The next few files are read, and their texts parsed, on a thread of
    // their own while a packet is applied; each is applied at its turn.
    vel::apply::PacketReadAhead ahead(packets.size(), [this, &packets, &down](size_t i) {
        vel::ExactNewNames programNames;
        const CString path = down + L"\\" + packets[i];
        // Read first: only an empty text needs a look whether the file went.
        std::string text = CUtil::ReadUtf8FileBytes(path);
        // An empty text can mean an empty file or one that has gone. A missing file is later
        // skipped without counting as a failure, whereas an empty one goes to the applier.
        const bool present = !text.empty() || CUtil::FileIsExist(path);
        vel::apply::ReadPacket packet;
        if (present && m_pApplier) packet = m_pApplier->ReadAhead(std::move(text));
        packet.present = present;
        return packet;
    });
    size_t next = 0;
    bool stop = false;
    while (!stop && next < packets.size() && m_flags.applyAllowed) {
        // Without a batch each round takes at most one packet, so its file is deleted before the
        // next one is applied, and there is no EndBatch to call.
        const bool batched = m_pApplier && m_pApplier->BeginBatch();
        const size_t most = batched ? static_cast<size_t>(kApplyBatchPackets) : 1;
        const auto started = std::chrono::steady_clock::now();
        std::vector<CString> applied;
        CString failed;
        bool databaseFailed = false;
        try {
            while (next < packets.size() && m_flags.applyAllowed) {
                const CString& name = packets[next];
                // The index moves on even for the packet that fails, so the read-ahead is asked
                // for each place once and in rising order.
                vel::apply::ReadPacket packet = ahead.Take(next++);
                if (packet.present) {
                    const int result = m_pApplier ? m_pApplier->ApplyRead(packet, name) : 0;
                    ahead.Free(std::move(packet));
                    // Above 0 the packet is in. Otherwise kDatabaseFailed means the database could
                    // not take it, and another value means the packet itself was refused; the two
                    // are reported differently.
                    if (result <= 0) {
                        failed = name;
                        databaseFailed = result == ISyncApplier::kDatabaseFailed;
                        break;
                    }
                    applied.push_back(name);
                }
                m_pApplyPos->fetch_add(1);
                // Tested after a packet, so a batch takes at least one packet however slow it is,
                // and may run past the time limit by the length of its last one.
                if (applied.size() >= most ||
                    std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(kApplyBatchMs))
                    break;
            }
        } catch (...) {
            // An open batch would keep the connection to itself.
            if (batched) {
                // A failure while undoing the batch is swallowed so that the original exception is
                // the one passed on. The batch's files are still in the folder, since deletion
                // comes only after a commit.
                try {
                    m_pApplier->EndBatch(false);
                } catch (...) {
                }
            }
            throw;
        }
        // The packets before a failing one go in; the failing one alone is
        // undone, and set aside when it was refused.
        const bool committed = !batched || m_pApplier->EndBatch(true);
        if (!committed) {
            // Nothing of the batch is in: its files stay for the next run.
            CSuperLog::WriteLog(L"CVelMainDlg::DoWebUpdate ERROR, batch not committed");
            // When no single packet failed, the first of the batch stands for it in the message.
            // Passing false keeps even a refused packet in the folder, so the next run judges it
            // anew.
            if (failed.IsEmpty() && !applied.empty()) failed = applied.front();
            if (!failed.IsEmpty()) ReportApplyFailure(failed, false);
            break;
        }
        // The batch's lines reach the log file together.
        for (const CString& name : applied) {
            CSuperLog::WriteLog(L"CVelMainDlg::DoWebUpdate Success,File " + name, CSuperLog::enLogInfoNormal, false);
            SyncDownRemoveListed(downNative, down, name);
        }
        CSuperLog::WriteLogToFile();
        if (isClient && !applied.empty()) {
            const CString& last = applied.back();
            // "M01_20_153.json" stores "153", which the next check sends as jsonVer. Packets go in
            // by rising sequence, so the last one applied carries the highest number of the batch.
            const CString stem = last.Left(last.Find(L'.'));
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", stem.Mid(stem.ReverseFind(L'_') + 1));
        }
        // If 7 and 8 went in and 9 was refused, 7 and 8 are committed and deleted by now, 9 goes
        // to the Error folder, and 10 waits for the next run. Stopping here keeps later packets
        // from overtaking a failed one.
        if (!failed.IsEmpty()) {
            ReportApplyFailure(failed, !databaseFailed);
            stop = true;
        }
    }
}

// Folds the business class's result and its database flag into one number: 1 for applied,
// kDatabaseFailed for a failure worth trying again, 0 for a refused packet.
int CBllSyncApplier::ApplySyncFile(const CString& strText, const CString& strFileName)
{
    bool databaseFailed = false;
    if (CVelMainBLL::ApplySyncFile(strText, strFileName, databaseFailed)) return 1;
    return databaseFailed ? kDatabaseFailed : 0;
}

int CBllSyncApplier::ApplySyncBytes(const std::string& utf8, const CString& strFileName)
{
    bool databaseFailed = false;
    if (CVelMainBLL::ApplySyncFileUtf8(utf8, strFileName, databaseFailed)) return 1;
    return databaseFailed ? kDatabaseFailed : 0;
}

// DoWebUpdate calls this on the read-ahead thread while ApplyRead may be busy with an earlier
// packet, so the two must not come to share unguarded state.
vel::apply::ReadPacket CBllSyncApplier::ReadAhead(std::string utf8) { return vel::apply::ReadPacketText(std::move(utf8)); }

int CBllSyncApplier::ApplyRead(vel::apply::ReadPacket& packet, const CString& strFileName)
{
    bool databaseFailed = false;
    if (vel::apply::ApplyReadPacket(packet, strFileName, databaseFailed)) return 1;
    return databaseFailed ? kDatabaseFailed : 0;
}

// False is no error for the caller: DoWebUpdate then goes on packet by packet.
bool CBllSyncApplier::BeginBatch() { return CVelMainBLL::BeginSyncApplyBatch() != FALSE; }

// After a commit request, false makes DoWebUpdate keep the files of the whole batch, so true may
// be returned only when the batch is really in.
bool CBllSyncApplier::EndBatch(bool bCommit) { return CVelMainBLL::EndSyncApplyBatch(bCommit ? TRUE : FALSE) != FALSE; }
