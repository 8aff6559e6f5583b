// CProductBLL: transfer bills through the server's mobile service.
#include "ProductBLL.h"

#include "AESHelper.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MD5Checksum.h"
#include "ProductBLLStockCommon.h"
#include "ProductBLLTransferCommon.h"
#include "Util.h"
#include "VelServerUrlEx.h"

using namespace vel::stock;
using namespace vel::transfer;
using U = CVelServerUrlEx;

namespace {

// "root:port" and the path with its query.
CString MobAddress(const CString& pathAndQuery)
{
    CString url;
    // The path goes in as an argument and not as part of the format, so a "%2F" in an encoded
    // query stays as it is.
    url.Format(L"%s:%s%s", U::m_VELSERVER_URL_MOB_GET, U::m_VELSERVER_MOB_PORT, pathAndQuery);
    return url;
}

} // namespace

// The bill file is made anew on each call, and its digest and both shop names go into the request.
// The local status is not changed here: SendReqStoreBill sets it first and rolls back on FALSE.
// strMessage may still be empty on FALSE, so a caller cannot tell failure by the message.
BOOL CProductBLL::UploadReqStoreBill(CString& strMessage, CString strFileKey, CString strUser, CString strPassword,
                                     CString strFileStatus)
{
    strMessage.Empty();
    CString path, send, rec, md5;
    if (!MakeReqStoreFile(strFileKey, path, send, rec, md5)) {
        Log(L"MAKR FILE ERROR  FileKey:" + strFileKey);
        return FALSE;
    }
    CString plain;
    // A value holding "|" would add fields of its own: such a request is
    // never sent.
    if (!U::FillParam(plain, U::m_VELSERVER_UPLOADDATA_PARAM_REQSTORE,
                      {strUser, rec, strPassword, strFileKey, L"200", send, strFileStatus, md5})) {
        // Only the key is logged, as the filled parameters hold the password.
        Log(L"UPLOAD PARAM ERROR FileKey:" + strFileKey);
        return FALSE;
    }
    CString query, url;
    // The parameters are encrypted as one text, so they must be complete before this step.
    query.Format(U::m_VELSERVER_UPLOADDATA_PARAM, CAESHelper::EncryptParam(plain));
    url.Format(L"%s:%s%s%s", U::m_VELSERVER_URL_MOB_GET, U::m_VELSERVER_MOB_PORT, U::m_VELSERVER_UPLOADDATA_METHOD,
               query);
    if (!PathFileExists(path)) {
        Log(L"DATA.........11111.........");
        Log(L"DATA........111111..........");
        return FALSE;
    }
    CString reply;
    // Success is decided by the helper's result alone; the reply is read only after a failure.
    if (CHttpHelper::HttpUpLoadFile(url, path, reply, CString())) {
        Log(L"UPLOAD FILE OK  " + path);
        return TRUE;
    }
    Log(L"DATA.........2222.........");
    Log(CUtil::ReadDataFromUFT8File(path));
    Log(L"DATA.........222222.........");
    reply.Trim();
    // These three replies have a text for the user. Any other one, an empty reply included, only
    // reaches the log.
    if (reply == L"-3") {
        strMessage = L"调拨单已被修改，请更新调拨单最新状态后再处理！";
    } else if (reply == L"001") {
        strMessage = L"云账号和密码不匹配，请联系管理员确认，或重新登录本地云账号！";
    } else if (reply == L"003") {
        strMessage = L"调拨单签收状态更新失败！";
        Log(PathFileExists(path) ? CString(L"SendUpdateFiles Res:003") : L"SendUpdateFiles Not Exist:" + path);
    }
    CString log;
    log.Format(L"FileName:%s,Send:%s,To:%s", path, send, rec);
    Log(L"SendUpdateFiles Error:" + reply);
    Log(log);
    return FALSE;
}

// Gives "001" or "002" as they came, a reply of ten or more characters whole, and otherwise an
// empty text. The time sent along is only read here, not moved forward.
CString CProductBLL::CheckReqStoreUpdates(CString strUser, CString strPassword, CString strShopName)
{
    const CString since = DB().GetSysSetting(L"LASTRSUPDATETIME", L"");
    CString plain;
    if (!U::FillParam(plain, U::m_VELSERVER_GETRSBILLSTATUS_PARAM, {strUser, strPassword, strShopName, since}))
        return CString();
    CString path;
    path.Format(U::m_VELSERVER_GETRSBILLSTATUS_URL, CAESHelper::EncryptParam(plain));
    CString reply = CHttpHelper::SendRequestByGet(MobAddress(path), 0);
    reply.Trim();
    // The codes have to be tested before the length, which would drop them as too short.
    if (reply == L"001" || reply == L"002") return reply;
    return reply.GetLength() >= 10 ? reply : CString();
}

// Returns the names each followed by "|", such as "A|B|", or an empty text when the reply is
// short, cannot be parsed or has no names.
CString CProductBLL::RefreshShopList(CString strUser)
{
    CString path;
    path.Format(U::m_VELSERVER_GETSHOPLIST, CEncode::EncodeURL(strUser));
    CString reply = CHttpHelper::SendRequestByGet(MobAddress(path), 0);
    reply.Trim();
    Log(reply);
    if (reply.GetLength() <= 9) return CString();
    Json::Value v;
    if (!CJsonHelper::ParseJsonData(reply, v) || !v.isObject()) return CString();
    CString shops;
    try {
        // An entry without a shopName text is skipped and the rest are still taken.
        if (v.isMember("contents") && v["contents"].isArray())
            for (const Json::Value& e : v["contents"])
                if (e.isObject() && e["shopName"].isString() && !e["shopName"].asString().empty())
                    shops += CString(e["shopName"].asString().c_str()) + L"|";
    } catch (const std::exception&) {
        return CString();
    }
    // A single one-letter name already gives two characters, "A|". With no names the stored list
    // stays as it was.
    if (shops.GetLength() > 1) DB().SaveSysSetting(L"SHOPLIST", shops);
    return shops;
}

// Leaves the file in RSUpdate, where SaveRSJsonData looks for it under the same name and digest.
// TRUE means that the file there has the digest strMD5.
BOOL CProductBLL::DownloadReqStoreFiles(CString strUser, CString strPassword, CString strFileName, CString strMD5)
{
    // The name comes from the server: a folder part or ".." would put the
    // file outside RSUpdate.
    if (!IsPlainFileName(strFileName)) {
        Log(L"DOWNLOAD REQSTORE BAD FILE NAME " + strFileName);
        return FALSE;
    }
    const CString folder = FolderOf(L"RSUpdate");
    if (!PathFileExists(folder)) CreateDirectory(folder, nullptr);
    CString target;
    target.Format(L"%s\\%s", folder, strFileName);
    // A file that already has the right digest is not fetched again; one with another digest is
    // downloaded anew. The comparison is case-sensitive, so strMD5 must use the same letter case
    // as GetMD5.
    if (PathFileExists(target) && CMD5Checksum::GetMD5(target) == strMD5) return TRUE;
    CString plain;
    if (!U::FillParam(plain, U::m_VELSERVER_DOWNLOAD_RSBILLDATA_PARAM, {strUser, strPassword, strFileName}))
        return FALSE;
    CString path;
    path.Format(U::m_VELSERVER_DOWNLOAD_RSBILLDATA, CAESHelper::EncryptParam(plain));
    // The existence test can also be met by an older file of that name, so the digest test below
    // is still needed.
    if (!CHttpHelper::HttpDownLoadFile(MobAddress(path), target) || !PathFileExists(target)) {
        Log(L"DOWNLOAD REQSTORE FILE ERROR " + strFileName);
        return FALSE;
    }
    if (CMD5Checksum::GetMD5(target) != strMD5) {
        Log(L"DOWNLOAD REQSTORE MD5 ERROR " + strFileName);
        DeleteFile(target);
        return FALSE;
    }
    return TRUE;
}
