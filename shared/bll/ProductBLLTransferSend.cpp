// CProductBLL: sending a saved transfer bill, and the statuses of answered
// requests whose upload has to be tried again.
#include "ProductBLL.h"

#include "ProductBLLStockCommon.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <algorithm>

using namespace vel::stock;

namespace {

// Keys of answered requests whose status 2 the server has not taken yet,
// each followed by "|".
const wchar_t kPendingKey[] = L"REQSTOREPENDINGSTATUS";

std::vector<CString> PendingKeys()
{
    std::vector<CString> keys;
    CStringArray parts;
    CUtil::splitString(DB().GetSysSetting(kPendingKey, L""), '|', parts);
    for (int i = 0; i < parts.GetSize(); ++i) {
        CString k = parts[i];
        k.Trim();
        if (!k.IsEmpty() && std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    }
    return keys;
}

void StorePendingKeys(const std::vector<CString>& keys)
{
    CString text;
    for (const CString& k : keys) text += k + L"|";
    DB().SaveSysSetting(kPendingKey, text);
}

} // namespace

int CProductBLL::SendReqStoreBill(CString strFileKey, CString strBillCode, CString strRecShopName, int iDataType,
                                  CString strReqFileKey, CString strUser, CString strPassword, CString& strMessage)
{
    strMessage.Empty();
    strReqFileKey.Trim();
    CDBAdapter& db = DB();
    // Only an unsent bill goes: a second send would take its stock out
    // again and put a second copy on the server.
    {
        CString sql;
        sql.Format(L"SELECT IFNULL((SELECT Status FROM T_ReqStore WHERE FileKey='%s' LIMIT 1),-1)", SqlEscape(strFileKey));
        int status = -1;
        try {
            // ExecQuery raises on an error, where the scalar helper answers 0.
            CppSQLite3Query q = db.ExecQuery(sql);
            if (!q.eof()) status = q.getIntField(0, -1);
            q.finalize();
        } catch (CppSQLite3Exception&) {
            status = -1;
        }
        if (status != 0) {
            strMessage = status < 0 ? L"调拨单不存在！" : L"调拨单已经调出，不能再次调出！";
            Log(L"SEND REQSTORE REFUSED STATUS " + strFileKey);
            return REQSEND_FAILED;
        }
    }
    // Everything local is written first: a step that fails after the
    // server took the bill would leave a sent bill there that this shop
    // never sent.
    db.BeginTransaction();
    try {
        if (!strReqFileKey.IsEmpty() && !SetReqStoreStatus(2, strReqFileKey)) {
            db.RollbackIfOpen();
            Log(L"SEND REQSTORE REQUEST MARK ERROR " + strReqFileKey);
            return REQSEND_STOPPED;
        }
        // The stock taken out and the packets telling the other machines
        // of it are written with the bill's status, before the upload (a
        // bill of services alone moves no stock and has none to tell).
        auto stockOut = [&] {
            if (!TakeOutReqStoreStock(strFileKey, strBillCode, strRecShopName)) return false;
            CString sql;
            sql.Format(L"SELECT COUNT(*) FROM T_ProdStock WHERE FileKey='%s'", SqlEscape(strFileKey));
            CppSQLite3Query moved = db.ExecQuery(sql);
            const bool any = !moved.eof() && moved.getIntField(0, 0) > 0;
            moved.finalize();
            return !any || (CVelDataCommon::MakeStockChangeFile(strFileKey, 1, CString()) &&
                            CVelDataCommon::MakeMobStockChangeFile(strFileKey));
        };
        if (!SetReqStoreStatus(1, strFileKey) || (iDataType == 0 && !stockOut())) {
            db.RollbackIfOpen();
            Log(L"SEND REQSTORE LOCAL ERROR " + strFileKey);
            return REQSEND_FAILED;
        }
        if (!UploadReqStoreBill(strMessage, strFileKey, strUser, strPassword, L"1")) {
            db.RollbackIfOpen();
            return REQSEND_FAILED;
        }
        db.CommitTransaction();
    } catch (CppSQLite3Exception& e) {
        db.RollbackIfOpen();
        Log(L"SEND REQSTORE EXCEPTION " + CString(e.errorMessage()));
        return REQSEND_FAILED;
    }
    if (strReqFileKey.IsEmpty()) return REQSEND_OK;
    // The request's new status goes up only now that the answer is on the
    // server; when it does not, it is kept and sent again later.
    CString requestMessage;
    BOOL sent = FALSE;
    try {
        sent = UploadReqStoreBill(requestMessage, strReqFileKey, strUser, strPassword, L"2");
    } catch (CppSQLite3Exception&) {
        sent = FALSE;
    }
    if (sent) return REQSEND_OK;
    std::vector<CString> keys = PendingKeys();
    if (std::find(keys.begin(), keys.end(), strReqFileKey) == keys.end()) keys.push_back(strReqFileKey);
    StorePendingKeys(keys);
    strMessage = requestMessage;
    Log(L"SEND REQSTORE REQUEST STATUS PENDING " + strReqFileKey + L" " + requestMessage);
    return REQSEND_REQUEST_PENDING;
}

int CProductBLL::UploadPendingReqStatuses(CString strUser, CString strPassword)
{
    std::vector<CString> left;
    for (const CString& key : PendingKeys()) {
        CString sql;
        sql.Format(L"SELECT Status FROM T_ReqStore WHERE FileKey='%s'", SqlEscape(key));
        CString status;
        try {
            status = DB().ExecForScalarStr(sql);
        } catch (CppSQLite3Exception&) {
            left.push_back(key);
            continue;
        }
        status.Trim();
        // A request removed here has nothing left to tell.
        if (status.IsEmpty()) continue;
        CString message;
        BOOL sent = FALSE;
        try {
            sent = UploadReqStoreBill(message, key, strUser, strPassword, status);
        } catch (CppSQLite3Exception&) {
            sent = FALSE;
        }
        if (!sent) left.push_back(key);
    }
    StorePendingKeys(left);
    return static_cast<int>(left.size());
}

std::vector<CString> CProductBLL::PendingReqStatusKeys() { return PendingKeys(); }
