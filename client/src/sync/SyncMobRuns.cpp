// The runs of the mobile service: the product pictures of the shop's
// machines, the member cards shared between shops, the mobile-report
// upload, and the switches that arm their timers.
#include "SyncRuns.h"

#include "CustomerBLL.h"
#include "FileIdentity.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MD5Checksum.h"
#include "ProductBLLTransferCommon.h"
#include "ServerListReplies.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"

#include <cstdio>
#include <vector>

namespace {

using U = CVelServerUrlEx;

void Log(const CString& text) { CSuperLog::WriteLog(text); }

// SENDMOBDB held for the whole of one send, given back on every way out.
class CSendLock {
public:
    // Tries for the lock once, without waiting: when another sender has it, the object still
    // exists with Held() false, so callers have to test Held() before they send.
    explicit CSendLock(IMobReportSender& sender) : m_sender(sender), m_bHeld(sender.TakeSendLock()) {}
    ~CSendLock()
    {
        // An attempt that failed gives nothing back here; releasing anyway would free a lock that
        // another sender is still using.
        if (m_bHeld) m_sender.ReleaseSendLock();
    }
    // A copy would carry the same m_bHeld and release the lock a second time when it is destroyed.
    CSendLock(const CSendLock&) = delete;
    CSendLock& operator=(const CSendLock&) = delete;
    bool Held() const { return m_bHeld; }

private:
    IMobReportSender& m_sender;
    bool m_bHeld;
};

} // namespace

// Works on the timers alone: a packet run that has already started goes on to its end. The periods
// are 120000 ms (two minutes) for the check, 1014, and 240000 ms (four minutes) for the upload,
// 1013.
void CSyncRuns::SetWebSyncOnOff(ISyncTimers& timers, bool bOn)
{
    if (bOn) {
        timers.SetTimer(1014, kCheckPeriodMs);
        timers.SetTimer(1013, kUploadPeriodMs);
    } else {
        timers.KillTimer(1013);
        timers.KillTimer(1014);
    }
}

// Switches three timers together with the named value _MOBDATASTATUS. The value is set to "1"
// before the timers are armed and to "0" after they are killed, so it reads "1" for as long as
// this method has them armed.
void CSyncRuns::SetMobDataSyncOnOff(ISyncTimers& timers, bool bOn)
{
    if (bOn) {
        CUtil::CreateMemoryMapping(L"_MOBDATASTATUS", L"1");
        Log(L"UPDATE _MOBDATASTATUS  SetMobDataSyncOnOff  TRUE");
        timers.SetTimer(1010, kMobDataPeriodMs);
        timers.SetTimer(1017, kCardUploadPeriodMs);
        timers.SetTimer(1018, kCardDownloadPeriodMs);
        Log(L"MOB STARTING......");
    } else {
        timers.KillTimer(1010);
        timers.KillTimer(1017);
        timers.KillTimer(1018);
        CUtil::CreateMemoryMapping(L"_MOBDATASTATUS", L"0");
        Log(L"UPDATE _MOBDATASTATUS  SetMobDataSyncOnOff  FALSE");
        Log(L"MOB STOP......");
    }
}

// Chooses between sending the change files and sending the whole report database, by asking the
// server about this machine's base version. It does not clear the mobile busy flag; Run does that
// after the call, which covers the early returns here.
void CSyncRuns::SendMobData()
{
    const SyncHostTexts host = m_hostTexts();
    if (host.strShopAlias.IsEmpty()) {
        Log(L"店铺别名为空，不允许自动上传");
        return;
    }
    // With no sender bound through SetMobSender the run only puts its timer back, so a sender
    // bound later is picked up by the next run.
    if (!m_mobSender) {
        m_timers.SetTimer(1010, kMobDataPeriodMs);
        return;
    }
    {
        // One send at a time, whoever starts it; the lock is held for the
        // whole of the send, the whole database included.
        CSendLock lock(*m_mobSender);
        if (!lock.Held()) {
            m_timers.SetTimer(1010, kMobDataPeriodMs);
            return;
        }
        // The base version is made once from the current time and stored before the server is
        // asked, so later runs present the same value instead of a new one each time.
        CString base = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"");
        if (base.IsEmpty()) {
            base = CUtil::GetMiliSecondTime();
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", base);
        }
        const int answer = CHttpHelper::CheckMobSerDBVer(host.strUser, host.strShopAlias, base);
        // Both 1 and -1 lead to the change files, and only the log text tells them apart. Every
        // other answer, 0 for example, builds and sends the whole database.
        if (answer == 1 || answer == -1) {
            Log(answer == 1 ? L"MOB JSON RUN" : L"MOB SEND ERROR !");
            m_mobSender->SendChanges();
        } else {
            m_timers.SetTimer(1020, 100);
            m_sink.Post(ISyncSink::kLoading, 1, L"正在同步移动报表数据,请稍等......");
            Log(L"CHECK BASEDBVER : " + base);
            Log(L"MOB DB RUN");
            // The destructor hides the loading pop-up on each way out of this block, including an
            // exception from BuildBase or SendBase. It runs before the send lock is released,
            // because hide is declared in the inner scope.
            struct Hide {
                ISyncSink& sink;
                ~Hide() { sink.Post(ISyncSink::kLoading, 0, CString()); }
            } hide{m_sink};
            // A failed build sends nothing; the method still goes on to arm the timer for another
            // try.
            if (m_mobSender->BuildBase()) m_mobSender->SendBase();
        }
    }
    // Armed after the lock's scope has closed, so the 300000 ms (five minutes) start when the send
    // is over, however long it took. If the send raises, this line is skipped and RecoverFromRaise
    // arms the timer.
    m_timers.SetTimer(1010, kMobDataPeriodMs);
}

// Clears the busy flag before arming the timer, as the next card run may start only once the flag
// is free. An exception in either send skips both steps, and RecoverFromRaise makes up for them.
void CSyncRuns::SendVipCards()
{
    CVelMainBLL::SendVipCardInfo();
    CVelMainBLL::SendVipCardOpt();
    ClearMobBusy();
    m_timers.SetTimer(1017, kCardUploadPeriodMs);
}

// The records and the card details are fetched independently, and each result of 1 posts its own
// kMobHot message, so one run can post two. Any other result is passed over without a log line
// here.
void CSyncRuns::GetVipCards()
{
    if (CUtil::GetMemoryValue(L"_VELCUSTVER") == L"TAMWERIK") CVelMainBLL::GetVipCardQCOpt();
    if (CVelMainBLL::GetVipCardOpt() == 1) {
        Log(L"CVelMainDlg 提示有消费记录文件更新！");
        m_sink.Post(ISyncSink::kMobHot, 1, CString());
    }
    if (CVelMainBLL::GetVipCardBaseInfo() == 1) {
        Log(L"CVelMainDlg 提示有卡信息文件更新！");
        m_sink.Post(ISyncSink::kMobHot, 1, CString());
    }
    ClearMobBusy();
    m_timers.SetTimer(1018, kCardDownloadPeriodMs);
}

// Returns 1 both for a picture just fetched and for one that was already current, so the result
// alone does not say whether anything was transferred.
int CSyncRuns::DownloadPicture(const CString& strFileName, const CString& strMD5, const CString& strLocalPath)
{
    // The digests are compared as text, so strMD5 must be written the same way as GetMD5 writes
    // it, letter case included.
    if (CUtil::FileIsExist(strLocalPath) && CMD5Checksum::GetMD5(strLocalPath) == strMD5) return 1;
    const SyncHostTexts host = m_hostTexts();
    const CString url = CCustomerBLL::MobServiceUrl(U::m_VELSERVER_DOWNLOAD_METHOD, U::m_VELSERVER_PICDOWNLOAD_PARAM,
                                                    {host.strUser, host.strPassword, strFileName});
    if (url.IsEmpty()) return 0;
    // Received beside the picture and put in place only when whole and
    // right: the old picture stays until then, and a failed transfer
    // leaves nothing half-written under the picture's name.
    const CString part = strLocalPath + L".part";
    ::DeleteFile(part);
    if (!CHttpHelper::HttpDownLoadFile(url, part, nullptr, CHttpHelper::kPictureMax)) {
        ::DeleteFile(part);
        Log(L">>>DownloadPic DATA FILE ERROR " + strFileName);
        return 0;
    }
    m_timers.Pause(10);
    const CString got = CUtil::FileIsExist(part) ? CMD5Checksum::GetMD5(part) : CString();
    if (got != strMD5) {
        ::DeleteFile(part);
        CString line;
        line.Format(L">>>DownloadPic DATA FILE MD5 ERROR %s: FileMD5=%s,SerMD5=%s", strFileName.GetString(),
                    got.GetString(), strMD5.GetString());
        Log(line);
        return 0;
    }
    // The part file lies in the same folder as the picture, so this is a rename that replaces the
    // old file. If it fails, the old picture stays and the result is 0.
    if (!::MoveFileEx(part, strLocalPath, MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFile(part);
        return 0;
    }
    return 1;
}

// Works in two independent halves: first it fetches the pictures the server lists, then it sends
// the finished ones from the upload folder. A failed check or download does not stop the uploads.
void CSyncRuns::PictureAutoSync()
{
    const SyncHostTexts host = m_hostTexts();
    const CString last = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PICTUREUPDATETIME", L"");
    const CString url = CCustomerBLL::MobServiceUrl(U::m_VELSERVER_PICUPDATECHECK_URL, U::m_VELSERVER_PICUPDATECHECK_PARAM,
                                                    {host.strUser, host.strPassword, last, host.strShopAlias});
    CString reply = url.IsEmpty() ? CString() : CHttpHelper::SendRequestByGet(url, 0);
    reply.Trim();
    // These branches only write the log. The same reply still goes to ReadPictureList below, which
    // decides whether there is a list to work through.
    if (reply == L"001") Log(L"账号密码错误或不存在。");
    else if (reply == U::m_VELSERVER_RESULT_SERERR || reply.Find(U::m_VELSERVER_RESULT_ERROR) >= 0)
        Log(L"CVelMainDlg::PictureAutoSync() 服务器异常。");
    else if (reply == U::m_VELSERVER_RESULT_OK) Log(L"没有数据需要更新。pic ");

    CString next;
    std::vector<vel::replies::ListedPicture> pictures;
    const CString picFolder = CUtil::GetCurrentPath() + L"\\userPicFolder";
    CUtil::CreateDirRecur(picFolder + L"\\");
    if (vel::replies::ReadPictureList(reply, next, pictures)) {
        int received = 0;
        bool incomplete = false;
        for (const vel::replies::ListedPicture& picture : pictures) {
            m_timers.Pause(100);
            // A name from the server never leads out of the folder.
            if (!picture.plain) {
                Log(L"PictureAutoSync 文件名无效：" + picture.name);
                incomplete = true;
                continue;
            }
            const CString local = picFolder + L"\\" + picture.name;
            // Current pictures are passed over here, although DownloadPicture tests the same
            // thing, because its result of 1 would count them as received.
            if (CUtil::FileIsExist(local) && CMD5Checksum::GetMD5(local) == picture.md5) continue;
            if (DownloadPicture(picture.name, picture.md5, local) == 1) ++received;
            else incomplete = true;
        }
        // The new time is stored only after a run in which no picture failed. If one of five
        // fails, the old time stays, the next run asks with it again, and the four that arrived
        // are skipped by their digests.
        if (received > 0 && !incomplete && !next.IsEmpty())
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PICTUREUPDATETIME", next);
    }

    const CString upFolder = CUtil::GetCurrentPath() + L"\\userPicFolderUp";
    CUtil::CreateDirRecur(upFolder + L"\\");
    // The identity check and the removal take a UTF-8 path, while the other calls take the CString
    // path. Both are built from the same folder and name and must keep naming the same file.
    const std::string upNative = vel::NativePath(upFolder);
    for (const CString& name : ListFiles(upFolder, L"*")) {
        // Writers put a picture here under another name and rename it when
        // whole, so only a finished ".jpg" (exactly) goes up.
        if (name.GetLength() < 4 || name.Right(4) != L".jpg") continue;
        const CString path = upFolder + L"\\" + name;
        if (!CUtil::FileIsExist(path)) continue;
        m_timers.Pause(500);
        const std::string native = upNative + "/" + name.ToUtf8();
        vel::sync::FileIdentity before;
        // Read before the size and the transfer, so that a change at any moment from here on shows
        // up in the comparison after the upload. A file whose identity cannot be read is left for
        // a later run.
        if (!vel::sync::ReadIdentity(native, before)) continue;
        CString size;
        // In bytes: the service checks it against what arrived.
        size.Format(L"%lld", static_cast<long long>(vel::GetFileSize(path)));
        const CString upUrl = CCustomerBLL::MobUploadUrl(U::m_VELSERVER_PICUPLOAD_PARAM,
                                                         {host.strUser, host.strPassword, name, size, host.strShopAlias});
        CString reply;
        const bool sent = !upUrl.IsEmpty() && CHttpHelper::HttpUpLoadFile(upUrl, path, reply, CString()) != 0;
        // A failed upload leaves the picture in the folder, and the loop goes on with the next
        // one.
        if (!sent) {
            reply.Trim();
            Log(L"PictureAutoSync Error:" + reply);
            continue;
        }
        CString line;
        line.Format(L"PictureAutoSync FILE OK  %s", name.GetString());
        Log(line);
        // Deleted only while it is still the picture that was sent: a new
        // one saved under the name meanwhile goes up next time.
        vel::sync::FileIdentity now;
        // An identity that cannot be read now counts as changed: the file is kept, at the cost of
        // perhaps sending it twice.
        if (!vel::sync::ReadIdentity(native, now) || !(now == before)) {
            Log(L"上传期间已更新，留待下次上传：" + name);
            continue;
        }
        CUtil::DeleteReadOnly(path);
        std::remove(native.c_str());
    }
    m_timers.SetTimer(1019, kPicturePeriodMs);
}
