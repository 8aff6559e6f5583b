/*
 * Exchanges order files with the mobile service in both directions. Sending writes an order to a
 * file under a new key, uploads it and then records it as sent. Receiving takes two steps that
 * share a CloudOrderRun: CollectCloudOrders asks for the listing and downloads the files into
 * CloudRec, and ApplyCloudOrderFiles then stores what it finds there. The two steps meet in the
 * LASTRCLOUDORDERDATETIME setting, which is read when the listing is asked for and moved on after
 * applying, so a run must be collected before it is applied.
 */
#include "CloudOrderExchange.h"

#include "AESHelper.h"
#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "DownLoadTask.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "CloudOrderFile.h"
#include "MD5Checksum.h"
#include "ProductBLLTransferCommon.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelServerUrlEx.h"

#include <json/json.h>

#include <cwchar>

namespace vel::cloud {

namespace {

using U = CVelServerUrlEx;

void ExchangeLog(const CString& text) { CSuperLog::WriteLog(text, 1, true); }

// "root:port" of the mobile service and the path.
CString ExchangeMobUrl(const CString& pathAndQuery)
{
    CString url;
    url.Format(L"%s:%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(),
               pathAndQuery.GetString());
    return url;
}

CString ExchangeText(const Json::Value& entry, const char* name)
{
    return cloudorder::ListedText(entry, name);
}

// The listed status as a number, 0 for anything but the codes 1 to 4.
int ExchangeStatus(const CString& text)
{
    // The length test comes first, so text[0] is not read from an empty text and "12" is not taken
    // for 1. "3" gives 3; "", "5" and "12" give 0, which ApplyCloudOrderFiles treats as a bad
    // entry.
    if (text.GetLength() != 1 || text[0] < L'1' || text[0] > L'4') return 0;
    return text[0] - L'0';
}

} // namespace

std::vector<CString> OrderShopRows(const CString& strShopList, const CString& strOwnShop)
{
    // Both sides are lower-cased before they are compared, so the rows carry the lower-cased names
    // too. "Shop A|shop b||SHOP C" with the own shop "Shop B" gives "shop a|||" and "shop c|||".
    CString own = strOwnShop;
    own.MakeLower();
    CStringArray names;
    CUtil::splitString(strShopList, '|', names);
    std::vector<CString> rows;
    for (int i = 0; i < names.GetSize(); ++i) {
        CString name = names[i];
        name.MakeLower();
        if (name.IsEmpty() || name == own) continue;
        rows.push_back(name + L"|||");
    }
    return rows;
}

bool UploadOrderFile(const CloudShop& from, const CString& strToAccount, const CString& strToShop,
                     const CString& strOrderKey, const CString& strFilePath, const CString& strBillCode,
                     CString& strReply)
{
    // Emptied first, so a refused parameter or a successful upload leaves strReply empty; text in
    // it comes from an upload the server did not accept.
    strReply.Empty();
    CString plain;
    // A value holding "|" would add fields of its own: such a request is never sent.
    if (!U::FillParam(plain, U::m_VELSERVER_UPLOADDATA_PARAM_CLOUDORDER,
                      {from.account, from.shop, from.password, strToAccount, strToShop, strOrderKey, L"200", L"1"})) {
        ExchangeLog(L"SendOrderDataFile PARAM ERROR Code=" + strBillCode);
        return false;
    }
    CString query, url;
    // The configured text serves as the format string and gets one string argument, so it must
    // hold exactly one string placeholder.
    query.Format(U::m_VELSERVER_UPLOADDATA_PARAM.GetString(), CAESHelper::EncryptParam(plain).GetString());
    url.Format(L"%s:%s%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(),
               U::m_VELSERVER_UPLOADDATA_METHOD.GetString(), query.GetString());
    CString reply;
    if (CHttpHelper::HttpUpLoadFile(url, strFilePath, reply, CString())) {
        ExchangeLog(L"UPLOAD FILE OK  " + strFilePath);
        return true;
    }
    reply.Trim();
    strReply = reply;
    if (reply == L"003")
        ExchangeLog(PathFileExists(strFilePath) ? CString(L"SendOrderDataFile Res:003")
                                                : L"SendOrderDataFile Not Exist:" + strFilePath);
    ExchangeLog(L"SendUpdateFiles Error:" + reply);
    CString line;
    line.Format(L"Cloud Order Code=%s,FileName:%s,Send:%s,To:%s", strBillCode.GetString(), strFilePath.GetString(),
                from.shop.GetString(), strToShop.GetString());
    ExchangeLog(line);
    return false;
}

SendResult SendCloudOrder(const CloudShop& from, int nOrderType, const CString& strBillCode,
                          const CString& strToAccount, const CString& strToShop, const CString& strCompanyName,
                          const CString& strAddress, CString& strReply)
{
    strReply.Empty();
    // One key ties the whole sending together: it goes into the order file, into the upload and
    // into the record of the sent order, so it is made once and passed along.
    const CString key = CUtil::GetMiliSecondTime();
    const CString path =
        nOrderType == 7
            ? CVelDataCommon::MakeSaleOrderExchangeData(strBillCode, from.account, from.shop, strToAccount, strToShop,
                                                        key)
            : CVelDataCommon::MakePurOrderExchangeData(strBillCode, from.account, from.shop, strToAccount, strToShop,
                                                       key, strCompanyName, strAddress);
    if (path.IsEmpty() || !CUtil::FileIsExist(path)) {
        // Both failure exits drop what belongs to the key before returning. A later attempt makes
        // a new key and does not continue this one.
        CVelDataCommon::DeleteCloudOrder(key);
        return SendResult::NoFile;
    }
    if (!UploadOrderFile(from, strToAccount, strToShop, key, path, strBillCode, strReply)) {
        CVelDataCommon::DeleteCloudOrder(key);
        return SendResult::UploadFailed;
    }
    // From here on the server has the file, so nothing below turns the result into a failure. If
    // the order's head is missing or cannot be read, the record is still saved, with zeros and
    // empty texts.
    double amount = 0, count = 0;
    CString remark, fileKey;
    try {
        // The two queries differ in the table alone and list their columns in the same order,
        // because the reads by index 0 to 3 serve both. The bill code is bound to the "?", so a
        // quote in it cannot change the statement.
        CppSQLite3Query head = CDBAdapter::GetInstance()->QueryBound(
            nOrderType == 7 ? L"SELECT BillAmount,OrderCount,Remark,FileKey FROM T_SaleOrderMain WHERE BillCode=?"
                            : L"SELECT BillAmount,OrderCount,Remark,FileKey FROM T_PurOrderMain WHERE BillCode=?",
            {strBillCode});
        if (!head.eof()) {
            amount = head.getFloatField(0);
            count = head.getFloatField(1);
            remark = head.getStringField(2);
            fileKey = head.getStringField(3);
        }
    } catch (const CppSQLite3Exception& e) {
        ExchangeLog(L"SendCloudOrder READ ERROR " + CString(e.errorMessage()));
    }
    if (!CVelDataCommon::SaveSentCloudOrder(key, from.account, from.shop, strToAccount, strToShop, fileKey,
                                            strBillCode, remark, nOrderType, amount, count, 1))
        ExchangeLog(L"SaveSentCloudOrder ERROR Key=" + key);
    return SendResult::Sent;
}

// Download and application both build their paths from this folder; they must agree, since a file
// lying here is the sign that an entry was fetched.
CString CloudRecFolder() { return CUtil::GetCurrentPath() + L"\\CloudRec"; }

CString CheckCloudOrders(const CloudShop& shop)
{
    // The setting holds the search time of the last run that was finished with; the default is
    // empty when no such run has been stored.
    const CString since = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTRCLOUDORDERDATETIME", L"");
    CString plain;
    if (!U::FillParam(plain, U::m_VELSERVER_GETRCLOUDORDERLSTATUS_PARAM,
                      {shop.account, shop.password, shop.shop, since})) {
        ExchangeLog(L"CheckCloudOrders PARAM ERROR");
        return CString();
    }
    CString path;
    path.Format(U::m_VELSERVER_GETRCLOUDORDERSTATUS_URL.GetString(), CAESHelper::EncryptParam(plain).GetString());
    const CString url = ExchangeMobUrl(path);
    CString reply = CHttpHelper::SendRequestByGet(url, 0);
    reply.Trim();
    // Besides the known error replies, anything shorter than 10 characters counts as a failure, as
    // it is too short for a listing. The caller sees "" in all these cases, and the details are in
    // the log.
    if (reply == L"Error" || reply == L"001" || reply == L"002" || reply.GetLength() < 10) {
        // The query carries the account and its password.
        const int query = url.Find(L'?');
        ExchangeLog(query < 0 ? url : url.Left(query));
        ExchangeLog(reply);
        return CString();
    }
    return reply;
}

bool DownloadCloudOrderFile(const CloudShop& shop, const CString& strFileName, const CString& strMD5,
                            CDownLoadTask* pTask)
{
    // The name comes from the server: a folder part or ".." would put the
    // file outside CloudRec.
    if (!vel::transfer::IsPlainFileName(strFileName)) {
        ExchangeLog(L">>>CLOUDORDER BAD FILE NAME " + strFileName);
        return false;
    }
    const CString folder = CloudRecFolder();
    if (!CUtil::DirIsExist(folder, 1)) return false;
    CString target;
    target.Format(L"%s\\%s", folder.GetString(), strFileName.GetString());
    // A file left from an earlier run, for example after a failed save, is used again without a
    // download if its digest still matches. With another digest, or with none listed, it is
    // deleted so that the download starts from nothing.
    if (CUtil::FileIsExist(target)) {
        if (!strMD5.IsEmpty() && CMD5Checksum::GetMD5(target) == strMD5) return true;
        DeleteFile(target);
    }
    CString plain;
    if (!U::FillParam(plain, U::m_VELSERVER_DOWNLOAD_RSBILLDATA_PARAM, {shop.account, shop.password, strFileName}))
        return false;
    CString path;
    path.Format(U::m_VELSERVER_DOWNLOAD_CLOUDDATA.GetString(), CAESHelper::EncryptParam(plain).GetString());
    const bool got =
        CHttpHelper::HttpDownLoadFile(ExchangeMobUrl(path), target, pTask, CHttpHelper::kDataFileMax) != 0;
    // A failed download may leave part of a file behind. It has to go, because
    // ApplyCloudOrderFiles takes any file under this name for a fetched one and would set a broken
    // one aside for good.
    if (!got || !CUtil::FileIsExist(target)) {
        if (CUtil::FileIsExist(target)) DeleteFile(target);
        ExchangeLog(L">>>CLOUDORDER DATA FILE DOWNLOAD ERROR " + strFileName);
        return false;
    }
    // The digests are compared as text, letter case included. Deleting the file on a mismatch
    // leaves the entry unfetched, so it is tried again on a later run.
    if (CMD5Checksum::GetMD5(target) != strMD5) {
        DeleteFile(target);
        CString line;
        line.Format(L">>>CLOUDORDER DATA FILE MD5 ERROR %s", strFileName.GetString());
        ExchangeLog(line);
        return false;
    }
    return true;
}

CloudOrderRun CollectCloudOrders(const CloudShop& shop, const std::atomic<bool>* pStop, CDownLoadTask* pTask)
{
    // Returned as it stands, with listed false, when the request or the parsing fails; that tells
    // a failed check from a listing without entries.
    CloudOrderRun run;
    const CString reply = CheckCloudOrders(shop);
    if (reply.IsEmpty()) return run;
    cloudorder::OrderFileList list;
    CString why;
    if (!cloudorder::ReadCloudOrderList(reply, list, why)) {
        ExchangeLog(L"解析文件失败");
        ExchangeLog(reply);
        return run;
    }
    run.listed = true;
    run.searchTime = list.searchTime;
    for (const Json::Value& entry : list.contents) {
        if (pStop && pStop->load()) break;
        // An own order nobody received yet has nothing new for this shop.
        if (ExchangeText(entry, "userName") == shop.account && ExchangeText(entry, "fromShopName") == shop.shop &&
            ExchangeText(entry, "fileStatus") == L"1")
            continue;
        // The entry is added before its download is tried. A failed one therefore stays in the run
        // and counts towards the total that ApplyCloudOrderFiles must reach before it moves the
        // search time.
        run.files.append(entry);
        if (DownloadCloudOrderFile(shop, ExchangeText(entry, "fileName"), ExchangeText(entry, "md5key"), pTask))
            ++run.fetched;
    }
    return run;
}

namespace {

// A received order file that can never be applied goes to CloudRec\Error
// (as a refused packet goes to CSDataDown\Error): the next check lists it
// again with the same digest, and it must not hold back the orders after it.
void SetOrderFileAside(const CString& strPath, const CString& strName)
{
    const CString error = CloudRecFolder() + L"\\Error";
    CUtil::CreateDirRecur(error + L"\\");
    const CString target = error + L"\\" + strName;
    // An older file of the same name in Error is overwritten. If the move fails the file is
    // deleted instead, so that it does not stay in CloudRec.
    if (!::MoveFileEx(strPath, target, MOVEFILE_REPLACE_EXISTING)) DeleteFile(strPath);
    ExchangeLog(L"GetCloudDataFromFile SET ASIDE " + strName);
}

} // namespace

ApplyResult ApplyCloudOrderFiles(const CloudOrderRun& run, int* pApplied)
{
    int applied = 0;
    int refused = 0; // entries that can never apply: logged, their files set aside
    if (pApplied) *pApplied = 0;
    for (const Json::Value& entry : run.files) {
        const CString key = ExchangeText(entry, "fileKey");
        const CString name = ExchangeText(entry, "fileName");
        const int listed = ExchangeStatus(ExchangeText(entry, "fileStatus"));
        // Checked again here because the run also keeps entries whose download was turned down for
        // their name. No path is built from such a name, and there is no file to set aside.
        if (!vel::transfer::IsPlainFileName(name)) {
            ++refused;
            continue;
        }
        CString path;
        path.Format(L"%s\\%s", CloudRecFolder().GetString(), name.GetString());
        // A missing file means the download failed. The entry counts neither as applied nor as
        // refused, which leaves the total short and the search time where it was.
        if (!CUtil::FileIsExist(path)) continue;
        Json::Value order;
        if (!CJsonHelper::ParseJsonData(CUtil::ReadDataFromUFT8File(path), order) || !order.isObject()) {
            CString line;
            line.Format(L"GetCloudDataFromFile ERROR FileName=%s", path.GetString());
            ExchangeLog(line);
            SetOrderFileAside(path, name);
            ++refused;
            continue;
        }
        if (key.IsEmpty() || listed == 0) {
            ExchangeLog(L"GetCloudDataFromFile BAD ENTRY " + name);
            SetOrderFileAside(path, name);
            ++refused;
            continue;
        }
        // With 3 listed and 3 stored there is nothing to do, and the entry counts as applied. With
        // 3 listed and 2 stored the order goes on to be saved with its new status.
        if (CVelDataCommon::GetCloudOrderStatus(key) == listed) {
            DeleteFile(path);
            ++applied;
            continue;
        }
        // A new order arriving at the receiver waits for its decision.
        const int status = listed == 1 ? 2 : listed;
        CString error;
        const bool stored = vel::db::InTransaction(
            [&] { return CVelDataCommon::SaveCloudOrder(status, order) != FALSE; }, &error);
        // The file stays in CloudRec and the entry is not counted, so the next run lists it again
        // and can use the same file.
        if (!stored) {
            ExchangeLog(L"GetCloudDataFromFile SAVE ERROR " + name + L" " + error);
            continue;
        }
        // Reported after the transaction has succeeded, so the server is not told of a status that
        // was not stored here.
        CVelDataCommon::SendCloudOrderStatus(key, status);
        DeleteFile(path);
        ++applied;
    }
    if (pApplied) *pApplied = applied;
    // Of 5 entries, 4 applied and 1 refused make 5: the time moves on, yet the result is
    // Incomplete because 4 is not 5. With 3 applied, 1 refused and 1 failed save the sum is 4, and
    // the time stays for another try.
    const int toFetch = static_cast<int>(run.files.size());
    // The search time moves past what was refused for good, but not past
    // what may still apply on the next run (a failed download or save).
    if (applied + refused > 0 && applied + refused == toFetch)
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTRCLOUDORDERDATETIME", run.searchTime);
    if (applied > 0 && applied == toFetch) return ApplyResult::Complete;
    ExchangeLog(L"解析云订单数据有错误发生！");
    return ApplyResult::Incomplete;
}

} // namespace vel::cloud
