/*
 * Queries the mobile service for cards and runs the slower photo and deletion work on worker
 * threads. Fetching and reconciling share QueryAndStore, which sorts out error replies before it
 * opens a transaction, and they tell the window of success through callbacks. The Start methods
 * queue a card number under a mutex and then start a thread, whose Run takes one number of its
 * kind. Database and standard exceptions end in the log at these outer methods, so they do not
 * reach the window or the thread's caller.
 */
#include "VipCardServer.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MainBLLSupport.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelServerUrlEx.h"

#include <atomic>
#include <exception>

namespace {

void Log(const CString& text) { CSuperLog::WriteLog(text, 1, true); }

// A name the service gives is used as a file name only when it is one.
bool IsPlainFileName(const CString& name)
{
    // Two dots are refused anywhere, so "a..b.jpg" fails as well as a path that climbs out of the
    // folder.
    if (name.IsEmpty() || name == L"." || name.Find(L"..") >= 0) return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name[i];
        // A colon could name a drive or a file stream, and characters below 32 are control
        // characters that Windows does not allow in names.
        if (c == L'/' || c == L'\\' || c == L':' || c < 32) return false;
    }
    return true;
}

// Shared by all objects of the class and atomic, because several workers may draw a number at the
// same moment.
std::atomic<unsigned> g_downloadSerial{0};

} // namespace

CVipCardServer::CVipCardServer(CWnd* pOwner, HWND hNotify, UINT uPhotoMsg)
    : m_pOwner(pOwner), m_hNotify(hNotify), m_uPhotoMsg(uPhotoMsg)
{
}

// Waits here, while the mutex, the queues and the window handle still exist; Run uses them, and
// they are gone by the time the base destructor runs.
CVipCardServer::~CVipCardServer() { WaitForThreads(); }

void CVipCardServer::Tip(const CString& text)
{
    if (onTip) {
        onTip(text);
        return;
    }
    ShowToolTips(text, m_pOwner, 96, 0, 0, 1000, 380, 32);
}

bool CVipCardServer::QueryAndStore(const CString& strCardNo, Use use, const CString& strCardID)
{
    const bool fetch = use == Use::Fetch;
    const CString tag = fetch ? L"CVipCardDlg::GetWebVipCard()" : L"CVipCardDlg::OnStnClickedStaticGetbal()";
    const CString strUrl = CCustomerBLL::MobServiceUrl(CVelServerUrlEx::m_VELVIPCARDOPT_DOWNLOAD, L"userName=%s|fileKey=%s",
                                                       {CUtil::GetMemoryValue(L"APPACCOUNT"), strCardNo});
    if (strUrl.IsEmpty()) return false;
    CString reply = fetch ? CHttpHelper().SendRequestByGetAsync(strUrl, 5000, 0, CHttpHelper::kCardReplyMax)
                                : CHttpHelper::SendRequestByGet(strUrl, 0, CHttpHelper::kCardReplyMax);
    reply.Trim();
    if (reply == L"001") {
        Log(L"账号密码错误或不存在。");
        return false;
    }
    // This and the checks around it look at the raw reply; only what passes them is decoded.
    if (reply == CVelServerUrlEx::m_VELSERVER_RESULT_SERERR || reply.Find(CVelServerUrlEx::m_VELSERVER_RESULT_ERROR) >= 0) {
        Log(fetch ? L"CVipCardDlg::GetWebVipCard()服务器异常。" : L"CVipCardDlg::OnStnClickedStaticGetbal() 服务器异常。");
        return false;
    }
    if (reply.Find(L"-3") > 0) {
        Tip(L"会员资料不存在，请稍候重试！");
        return false;
    }
    const CString text = CCustomerBLL::DecodeMobReply(reply);
    // The name must stand after the first character, as in {"cardInfo": where it is found at 2.
    // Anything else is logged as it came and stores nothing.
    if (text.Find(L"cardInfo") <= 0) {
        Log(tag + reply);
        return false;
    }
    Json::Value data;
    if (!CJsonHelper::ParseJsonData(text, data)) return false;

    CDBAdapter* db = CDBAdapter::GetInstance();
    // Opened only after the reply has arrived and been parsed, so no transaction stays open while
    // the network is waited for.
    db->BeginTransaction();
    try {
        const BOOL stored = fetch ? CVelDataCommon::SaveWebVipCardInfo(data)
                                  : CVelDataCommon::UpdateVipCardInfo(strCardID, data);
        // The store functions can refuse with FALSE as well as raise; this path handles the
        // refusal, the catch below the exception.
        if (!stored) {
            db->RollbackTransaction();
            return false;
        }
        db->CommitTransaction(); // raises when it fails
        return true;
    } catch (...) {
        // Nothing half-stored stays behind a failure.
        if (vel::mainbll::InTransaction()) db->RollbackTransaction();
        // Passed on so that the callers log it and skip the callbacks meant for a stored card.
        throw;
    }
}

int CVipCardServer::GetWebVipCard(const CString& strCardNo)
{
    if (CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty()) return 0;
    try {
        if (QueryAndStore(strCardNo, Use::Fetch, CString())) {
            // Runs after the commit, and so does the photo download: its worker finds the member
            // through the card's row in T_VipCard, which must be there first.
            if (onCardListChanged) onCardListChanged();
            StartPhotoDownload(strCardNo);
        }
    } catch (CppSQLite3Exception&) {
        Log(L"CVipCardDlg::GetWebVipCard() ERROR!");
    } catch (std::exception&) {
        Log(L"CVipCardDlg::GetWebVipCard() ERROR!");
    }
    return 1;
}

// Works in two ways. A card not stored here is fetched and looked up again, and that ends the
// call; a stored card is updated from the service, but only when no local operations wait to be
// sent.
void CVipCardServer::ReconcileBalance(const CString& strCardNo)
{
    if (strCardNo.IsEmpty()) {
        Tip(L"请先读卡！");
        return;
    }
    try {
        CString strCardID;
        auto find = [&] {
            CppSQLite3Query q = CVelDataCommon::GetVipCardInfo(strCardNo, L"");
            // A query without fields has no row to ask about, so that is tested before eof. On
            // success the lambda also fills strCardID, which the update needs.
            if (q.numFields() == 0 || q.eof()) return false;
            strCardID = q.getStringField(L"CardID", L"");
            return true;
        };
        if (!find()) {
            GetWebVipCard(strCardNo);
            // A card fetched just now is already the service's.
            if (!find() && onBlankCard) onBlankCard();
            return;
        }
        CString range;
        // The call is not given the card's number, so waiting operations of another card hold this
        // one back too. Taking over the service's totals now would leave out what it has not yet
        // received.
        if (!CVelDataCommon::GetVipOptUploadJson(range).IsEmpty()) {
            Tip(L"您还有会员卡操作数据没有同步，请稍候重试！");
            return;
        }
        if (QueryAndStore(strCardNo, Use::Reconcile, strCardID)) {
            Tip(L"校对会员卡余额成功！");
            if (onShowCard) onShowCard();
        }
    } catch (CppSQLite3Exception&) {
        Log(L"CVipCardDlg::OnStnClickedStaticGetbal() ERROR!");
    } catch (std::exception&) {
        Log(L"CVipCardDlg::OnStnClickedStaticGetbal() ERROR!");
    }
}

BOOL CVipCardServer::StartPhotoDownload(const CString& strCardNo)
{
    {
        // The number is queued before the thread starts, so the worker finds it, and the inner
        // block frees the mutex before StartThread.
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        m_photoJobs.push_back(strCardNo);
    }
    return StartThread(kRunPhoto);
}

BOOL CVipCardServer::StartCardDeletion(const CString& strCardNo)
{
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        m_deleteJobs.push_back(strCardNo);
    }
    return StartThread(kRunDelete);
}

bool CVipCardServer::TakeJob(int nKind, CString& strCardNo)
{
    // Taking and removing happen under one lock, so no two workers get the same entry. Which
    // worker takes which number does not matter, as long as the kind is right.
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    std::deque<CString>& jobs = nKind == kRunPhoto ? m_photoJobs : m_deleteJobs;
    if (jobs.empty()) return false;
    strCardNo = jobs.front();
    jobs.pop_front();
    return true;
}

void CVipCardServer::Run(int nThreadType)
{
    CString strCardNo;
    if ((nThreadType != kRunPhoto && nThreadType != kRunDelete) || !TakeJob(nThreadType, strCardNo)) return;
    try {
        if (nThreadType == kRunPhoto) {
            CString strPhoto;
            {
                // The two reads follow each other on the shared connection.
                auto hold = CDBAdapter::GetInstance()->Lock();
                const CString strCode = CVelDataCommon::GetTableFieldStr(L"CustCode", L"T_VipCard", L"CardNo", strCardNo);
                strPhoto = CVelDataCommon::GetTableFieldStr(L"CustPhotoName", L"T_Customer", L"CustCode", strCode);
            }
            if (strPhoto.IsEmpty()) return;
            // Posted, not sent: the destructor waits for this thread, and a sent message could
            // make both wait for each other.
            if (DownloadMemberPhoto(strPhoto + L".jpg") && m_hNotify) ::PostMessage(m_hNotify, m_uPhotoMsg, 0, 0);
        } else {
            CCustomerBLL().DeleteWebVipCard(strCardNo);
            CString line;
            line.Format(L"发送%s卡号删除信息！", strCardNo.GetString());
            Log(line);
        }
    } catch (CppSQLite3Exception&) {
        Log(L"CVipCardDlg::Run() ERROR!");
    } catch (std::exception&) {
        Log(L"CVipCardDlg::Run() ERROR!");
    }
}

int CVipCardServer::DownloadMemberPhoto(const CString& strFileName)
{
    if (!IsPlainFileName(strFileName)) {
        Log(L"CVipCardDlg::DownloadMemberPhoto() 文件名无效：" + strFileName);
        return 1;
    }
    const CString folder = CUtil::GetCurrentPath() + L"\\userPicFolder\\";
    CUtil::DirIsExist(folder, 1);
    const CString strUrl = CCustomerBLL::MobServiceUrl(
        CVelServerUrlEx::m_VELSERVER_DOWNLOAD_METHOD, CVelServerUrlEx::m_VELSERVER_PICDOWNLOAD_PARAM,
        {CUtil::GetMemoryValue(L"APPACCOUNT"), CUtil::GetMemoryValue(L"APPACCOUNTPSW"), strFileName});
    if (strUrl.IsEmpty()) return 1;
    // Into a file of its own first: the member keeps the old photo unless a
    // real one arrives, and overlapping runs do not share a file.
    CString temp;
    // Serial 7 turns "1001.jpg" into "1001.jpg.7.part", in the same folder as the final file so
    // that the move is a plain rename.
    temp.Format(L"%s%s.%u.part", folder.GetString(), strFileName.GetString(), ++g_downloadSerial);
    ::DeleteFile(temp);
    // A file of one byte or less does not count as a picture and never replaces the old one. The
    // delete that follows removes a rejected download; after a move it finds nothing.
    if (CHttpHelper::HttpDownLoadFile(strUrl, temp, nullptr, CHttpHelper::kPictureMax) && vel::GetFileSize(temp) > 1) {
        ::MoveFileEx(temp, folder + strFileName, MOVEFILE_REPLACE_EXISTING);
    }
    ::DeleteFile(temp);
    return 1;
}
