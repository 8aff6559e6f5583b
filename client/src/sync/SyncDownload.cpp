// Run 1014 (update check and download of the other machines' packets) and
// the application of the downloaded packets (run 1016).
#include "SyncRuns.h"

#include "AESHelper.h"
#include "DBAdapter.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"
#include "XZipHelper.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace {

using U = CVelServerUrlEx;

// One application at a time in the process: a second call (run 1016 while
// run 1014 applies at once) returns at once.
std::atomic_flag g_syncApplyRunning = ATOMIC_FLAG_INIT;

CString SyncDownExtension(const CString& name)
{
    const int dot = name.Find(L'.');
    return dot < 0 ? CString() : name.Mid(dot);
}

// Removes the file, its read-only attribute cleared when that stood in the way.
void SyncDownRemove(const CString& path)
{
    const std::string native = vel::NativePath(path);
    if (std::remove(native.c_str()) == 0) return;
    CUtil::DeleteReadOnly(path);
    std::remove(native.c_str());
}

CString EncryptedUrl(const wchar_t* pathTemplate, const wchar_t* paramTemplate, std::initializer_list<CString> values,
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
    CFileFind finder;
    BOOL more = finder.FindFile(strFolder + L"\\" + pszPattern);
    while (more) {
        more = finder.FindNextFile();
        const CString name = finder.GetFileName();
        if (finder.IsDirectory() || name.IsEmpty() || name[0] == L'.') continue;
        names.push_back(name);
    }
    return names;
}

long long CSyncRuns::PacketSequence(const CString& strName)
{
    const int dot = strName.Find(L'.');
    const CString stem = dot < 0 ? strName : strName.Left(dot);
    const CString tail = stem.Mid(stem.ReverseFind(L'_') + 1);
    long long seq = 0;
    for (int i = 0; i < tail.GetLength() && std::iswdigit(tail[i]); ++i) {
        if (seq > (LLONG_MAX - 9) / 10) break;
        seq = seq * 10 + (tail[i] - L'0');
    }
    return seq;
}

std::vector<CString> CSyncRuns::OrderedPackets(const CString& strFolder)
{
    std::vector<CString> names = CSyncRuns::ListFiles(strFolder, L"*.json");
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const CString& n) { return SyncDownExtension(n) != L".json"; }),
                names.end());
    std::vector<std::pair<long long, CString>> keyed;
    keyed.reserve(names.size());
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

void CSyncRuns::CheckAndDownload()
{
    m_flags.applyAllowed = 0;
    const SyncHostTexts host = m_hostTexts();
    const CString machine = CUtil::GetMemoryValue(L"MACHNO");
    const bool isHost = std::wcstol(CUtil::GetMemoryValue(L"_ISCLIENT").GetString(), nullptr, 10) != 1;
    const CString lastTime = CUtil::GetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", L"");
    const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    const CString baseline = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0");
    const CString jsonVer = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"0");

    bool ok = false;
    const CString checkUrl =
        EncryptedUrl(U::m_VELCLIENT_WEBUPDATE_URL, U::m_VELCLIENT_WEBUPDATE_PARAM,
                     {host.strUser, shop, host.strPassword, machine, isHost ? L"1" : L"0", lastTime, baseline, jsonVer},
                     ok);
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
                EncryptedUrl(U::m_VELCLIENT_DOWNLOAD, U::m_VELCLIENT_DOWNLOAD_PARAM,
                             {host.strUser, host.strPassword, zipName, shop}, ok);
            const CString down = CUtil::GetCurrentPath() + L"\\CSDataDown";
            CUtil::CreateDirRecur(down + L"\\");
            const CString zipPath = down + L"\\client.zip";
            if (!ok || !CHttpHelper::HttpDownLoadFile(downUrl, zipPath)) {
                CSuperLog::WriteLog(L"CVelMainDlg 自动读取网络版更新文件失败!" + list);
            } else {
                CSuperLog::WriteLog(L"CVelMainDlg::读取网络版更新文件成功！");
                int unpacked = CXZipHelper::UnzipFile(zipPath, down + L"\\");
                SyncDownRemove(zipPath);
                if (unpacked) {
                    for (const CString& inner : CSyncRuns::ListFiles(down, L"*.zip")) {
                        unpacked = CXZipHelper::UnzipFile(down + L"\\" + inner, down + L"\\");
                        SyncDownRemove(down + L"\\" + inner);
                    }
                    for (const CString& db : CSyncRuns::ListFiles(down, L"*.db")) {
                        if (SyncDownExtension(db) == L".db" && !isHost) {
                            m_sink.Post(ISyncSink::kMsgOpenFunc, 301, db);
                            break;
                        }
                    }
                    if (!m_flags.autoApplyDownload) {
                        CSuperLog::WriteLog(L"CVelMainDlg 提示有网络版文件更新！");
                        m_sink.Post(ISyncSink::kMobHot, 1, CString());
                    }
                    if (CUtil::GetVelClientINIVal(L"BILLSETTING", L"SALEBILLPRINTIM", L"0") == L"1")
                        PrintReceivedBills(down);
                    if (unpacked && !searchTime.IsEmpty())
                        CUtil::SetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", searchTime);
                }
            }
        }
        m_flags.applyAllowed = 1;
        if (m_flags.autoApplyDownload) {
            CSuperLog::WriteLog(L"CVelMainDlg 开始执行网络版更新文件");
            DoWebUpdate();
        }
    }
    m_timers.SetTimer(1014, kCheckPeriodMs);
    m_flags.applyAllowed = 1;
    m_flags.webSyncBusy = 0;
}

void CSyncRuns::PrintReceivedBills(const CString& strDown)
{
    CString report = CDBAdapter::GetInstance()->GetDefaultReport(L"FKHXSD02");
    if (report.IsEmpty()) report = L"销售单";
    const CString print = CUtil::GetCurrentPath() + L"\\Install\\Print";
    CUtil::CreateDirRecur(print + L"\\");
    CUtil::CopyDir(strDown, print);
    for (const CString& name : CSyncRuns::ListFiles(print, L"*.json")) {
        const int first = name.Find(L'_');
        const int second = first < 0 ? -1 : name.Find(L'_', first + 1);
        if (second < 0 || name.Mid(first + 1, second - first - 1) != L"SALEBILL") continue;
        const CString text = CUtil::ReadDataFromUFT8File(print + L"\\" + name);
        // The print is made before the next bill is staged: the sink returns
        // once the report engine has read the print table.
        if (CVelMainBLL::FillSaleBillPrintData(text)) m_sink.Post(ISyncSink::kCmdPrint, 1, report);
    }
    CUtil::DeleteDirectory(print, 1);
}

void CSyncRuns::DoWebUpdate()
{
    if (g_syncApplyRunning.test_and_set()) {
        CSuperLog::WriteLog(L"DoWebUpdate Is Running");
        return;
    }
    struct Release {
        ~Release() { g_syncApplyRunning.clear(); }
    } release;
    if (!m_flags.applyAllowed) {
        CSuperLog::WriteLog(L"DoWebUpdate 目前不允许运行！");
        return;
    }
    CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"1");
    const bool isClient = CUtil::GetMemoryValue(L"_ISCLIENT") == L"1";
    const CString down = CUtil::GetCurrentPath() + L"\\CSDataDown";
    const std::vector<CString> packets = OrderedPackets(down);
    m_pApplyCount->store(static_cast<int>(packets.size()));
    m_pApplyPos->store(1);
    const bool quiet = m_flags.autoApplyDownload != 0;
    if (!packets.empty()) {
        m_sink.Post(ISyncSink::kApplying, quiet ? 2 : 1, CString());
        if (!quiet) m_timers.SetTimer(1016, 200);
    }
    for (const CString& name : packets) {
        if (!m_flags.applyAllowed) break;
        const CString path = down + L"\\" + name;
        if (CUtil::FileIsExist(path)) {
            const CString text = CUtil::ReadDataFromUFT8File(path);
            if (m_pApplier && m_pApplier->ApplySyncFile(text, name)) {
                if (isClient) {
                    const int dot = name.Find(L'.');
                    const CString stem = name.Left(dot);
                    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", stem.Mid(stem.ReverseFind(L'_') + 1));
                }
                CSuperLog::WriteLog(L"CVelMainDlg::DoWebUpdate Success,File " + name);
                SyncDownRemove(path);
            } else {
                CString message;
                message.Format(L"同步%s出错，请联系Brenmora客服电话：", CUtil::GetFileDetail(name).GetString());
                m_sink.Post(ISyncSink::kMsgOpenFunc, 302, message + SupportTel());
                const CString error = down + L"\\Error";
                CUtil::CreateDirRecur(error + L"\\");
                SyncDownRemove(error + L"\\" + name);
                ::MoveFileEx(path, error + L"\\" + name, MOVEFILE_REPLACE_EXISTING);
                CSuperLog::WriteLog(L"CVelMainDlg::DoWebUpdate ERROR,File " + name);
                break;
            }
        }
        m_pApplyPos->fetch_add(1);
    }
    m_sink.Post(ISyncSink::kApplying, 0, CString());
    m_pApplyCount->store(0);
    CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"0");
    m_flags.applyAllowed = 1;
}
