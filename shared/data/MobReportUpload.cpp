// The change upload of the mobile reports: the change files of MobData are
// packed with a list file into archives and sent to the mobile service.
#include "VelDataCommon.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "DownloadJob.h"
#include "FileIdentity.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MobReportFiles.h"
#include "PacketOutbox.h"
#include "VelDataCommonPacket.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "XZipHelper.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vel::mob {

void Log(const CString& text) { CSuperLog::WriteLog(text, CSuperLog::enLogInfoNormal, true); }

CString Folder(LPCTSTR sub)
{
    CString folder = CUtil::GetCurrentPath() + L"\\MobData";
    if (sub && *sub) folder += CString(L"\\") + sub;
    return folder;
}

bool ReadWhole(const CString& path, std::string& bytes, vel::sync::FileIdentity* id)
{
    const int fd = ::open(vel::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && id) *id = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    bytes.clear();
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

bool WriteDurable(const CString& path, const std::string& bytes)
{
    return vel::packet::WriteNamed(vel::NativePath(path), bytes, true);
}

bool SyncFile(const CString& path)
{
    const int fd = ::open(vel::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SyncFolder(const CString& folder)
{
    const int fd = ::open(vel::NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool Rename(const CString& from, const CString& to)
{
    return ::rename(vel::NativePath(from).c_str(), vel::NativePath(to).c_str()) == 0;
}

CString UploadUrl(const CString& paramFormat, std::initializer_list<CString> values)
{
    return CCustomerBLL::MobUploadUrl(paramFormat, values);
}

std::function<void()>& BatchHookSlot()
{
    static std::function<void()> hook;
    return hook;
}

void SetBatchPackedHook(std::function<void()> hook) { BatchHookSlot() = std::move(hook); }
const std::function<void()>& BatchPackedHook() { return BatchHookSlot(); }

CString Account() { return CUtil::GetMemoryValue(L"APPACCOUNT"); }
CString AccountPassword() { return CUtil::GetMemoryValue(L"APPACCOUNTPSW"); }

} // namespace vel::mob

namespace {

using namespace vel::mob;

// A change file copied into the batch being built, as it was read.
struct MobBatchFile {
    CString path;
    vel::sync::FileIdentity id;
};

// Removes the batch's change files from MobData now that an archive holds
// them; one replaced or written anew since it was read stays for the next
// run. Under the connection: the savers publish their files holding it.
void ReleaseBatchFiles(const std::vector<MobBatchFile>& files)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    for (const MobBatchFile& f : files) {
        const std::string native = vel::NativePath(f.path);
        const auto hold = db.Lock();
        vel::sync::FileIdentity now;
        if (!vel::sync::ReadIdentity(native, now)) continue;
        if (!(now == f.id)) {
            Log(L"上传期间已更新，留待下次上传：" + f.path);
            continue;
        }
        ::unlink(native.c_str());
    }
}

bool IsZipName(const CString& name)
{
    const int dot = name.Find(L'.');
    return dot >= 0 && name.Mid(dot) == L".zip";
}

} // namespace

int CVelDataCommon::SendMobZip(CDownloadJob* pJob, CString strZipPath, CString strListName)
{
    const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    if (pJob) pJob->m_strShopName = shop;
    const CString url =
        UploadUrl(CVelServerUrlEx::m_VELSERVER_UPLOADDATA_MOBJOSN_ZIP, {Account(), AccountPassword(), shop, strListName});
    CString reply;
    if (url.IsEmpty() || CHttpHelper::HttpUpLoadFile(url, strZipPath, reply, CString()) == 0) {
        Log(L"SendUpdateFiles Error");
        return 0;
    }
    ::Sleep(100);
    return 1;
}

int CVelDataCommon::ResendMobZips(CDownloadJob* pJob)
{
    const CString folder = Folder(L"SendJsonZip");
    if (!CUtil::DirIsExist(folder)) return 1;
    CStringArray names;
    CUtil::GetDirFilesList(folder, names);
    for (int i = 0; i < names.GetSize(); ++i) {
        const CString name = names[i];
        if (!IsZipName(name)) continue;
        const CString path = folder + L"\\" + name;
        if (SendMobZip(pJob, path, name.Left(name.GetLength() - 4) + L".lis") == 1) {
            ::Sleep(100);
            ::DeleteFile(path);
        }
    }
    return 1;
}

int CVelDataCommon::SendAllJsonFileZIP(CDownloadJob* pJob, CString strList, const std::function<void()>& packed)
{
    const CString sendFolder = Folder(L"SendJson");
    const CString zipFolder = Folder(L"SendJsonZip");
    CUtil::DirIsExist(sendFolder, 1);
    CUtil::DirIsExist(zipFolder, 1);
    const CString stamp = CUtil::GetMiliSecondTime();
    CString listPath;
    listPath.Format(L"%s\\%s.lis", sendFolder.GetString(), stamp.GetString());
    if (!WriteDurable(listPath, strList.ToUtf8())) {
        Log(L"MAKE MOBZIP FILE ERROR" + strList);
        return 0;
    }
    // Made under a name the resend never takes and named when whole and on
    // the disk: the change files it holds leave MobData once it is there.
    CString zipPath, partPath;
    zipPath.Format(L"%s\\%s.zip", zipFolder.GetString(), stamp.GetString());
    partPath.Format(L"%s\\~%s.zip.tmp", zipFolder.GetString(), stamp.GetString());
    CString names;
    if (!CXZipHelper::ZipMultiFile(partPath, sendFolder, names) || !SyncFile(partPath) || !Rename(partPath, zipPath) ||
        !SyncFolder(zipFolder)) {
        ::DeleteFile(partPath);
        Log(L"SendAllJsonFileZIP MAKE MOBZIP FILE ERROR @" + strList);
        return 0;
    }
    CUtil::DeleteDirFiles(sendFolder);
    if (packed) packed();
    ::Sleep(100);
    if (SendMobZip(pJob, zipPath, stamp + L".lis") != 1) {
        Log(L"SendAllJsonFileZIP SEND MOB ZIP ERROR  @" + zipPath);
        return 0;
    }
    ::Sleep(100);
    Log(L"SEND MOB ZIP OK " + zipPath);
    // Only its own archive: one still waiting from an earlier failure goes
    // at the next run's resend.
    ::DeleteFile(zipPath);
    return 1;
}

int CVelDataCommon::PrepareMobJsonFiles(CDownloadJob* pJob)
{
    ResendMobZips(pJob);
    CString current;
    try {
        // Files of committed saves still in the outbox are written first:
        // one written after the run sent and removed it would go up twice.
        if (!vel::packet::SettleOutbox()) {
            Log(L"PrepareMobJsonFiles: the outbox could not be settled");
            return 0;
        }
        const CString folder = Folder(nullptr);
        const CString sendFolder = Folder(L"SendJson");
        CUtil::DirIsExist(sendFolder, 1);
        // Copies a stopped run left: their originals are still in MobData.
        CUtil::DeleteDirFiles(sendFolder);
        CStringArray names;
        CUtil::GetDirFilesList(folder, names);
        CString list;
        long long bytes = 0;
        std::vector<MobBatchFile> batch;
        auto release = [&] {
            if (BatchPackedHook()) BatchPackedHook()();
            ReleaseBatchFiles(batch);
        };
        auto send = [&] {
            SendAllJsonFileZIP(pJob, list, release);
            ::Sleep(100);
            list.Empty();
            bytes = 0;
            batch.clear();
            CUtil::DeleteDirFiles(sendFolder);
        };
        for (int i = 0; i < names.GetSize(); ++i) {
            const CString name = names[i];
            // A file being written (WriteNamed's temporary name) or another
            // writer's own: not ours to take or remove.
            if (name.Left(1) == L"~") continue;
            if (bytes > 1024) send();
            current.Format(L"%s\\MobData\\%s", CUtil::GetCurrentPath().GetString(), name.GetString());
            if (name.GetLength() < 5 || name.Right(5) != L".json") {
                ::DeleteFile(current);
                continue;
            }
            std::string text;
            MobBatchFile file{current, {}};
            if (!ReadWhole(current, text, &file.id)) continue;
            Json::Value root;
            const bool parsed = !text.empty() && CJsonHelper::ParseJsonData(CString(text), root);
            if (!parsed || !root.isObject() || !root.isMember("DBVer") || root["DBVer"].isNull()) {
                // Only while it is still the file that was read.
                ReleaseBatchFiles({file});
                continue;
            }
            CString copy;
            copy.Format(L"%s\\%s", sendFolder.GetString(), name.GetString());
            if (!WriteDurable(copy, text)) {
                Log(L"DELETE　JSON FILE ERROR" + current);
                continue;
            }
            const Json::Value& ver = root["DBVer"];
            CString version = ver.isString() ? CString(ver.asString()) : CString(ver.toStyledString());
            version.Trim();
            CString entry;
            entry.Format(L"%s@%d@%s|", name.GetString(), static_cast<int>(text.size()), version.GetString());
            list += entry;
            bytes += static_cast<long long>(text.size());
            batch.push_back(file);
        }
        if (!list.IsEmpty()) {
            SendAllJsonFileZIP(pJob, list, release);
            ::Sleep(100);
        }
    } catch (...) {
        Log(L"DELETE　JSON FILE ERROR" + current);
        return 0;
    }
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATALASTUPDATE_JSON", CUtil::GetCurDateTimeString(1));
    return 1;
}
