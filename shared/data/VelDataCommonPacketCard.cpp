// Packets of member cards and their operations, service items, customers'
// course and box cards, service records, employees and their privileges.
#include "VelDataCommonPacket.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommon.h"

using namespace vel::packet;

namespace {

// Turns rows of the shop's database into update packets. A public method builds or picks the
// statement for one ID, a helper reads the row into JSON and hands it to WritePacket, whose empty
// result means failure; a failure is logged and gives 0. Service cards and service records share a
// path that adds the account name from the bill's receipt before writing and, off the client, goes
// on to the receipt's own file. Employee data is written first and the privileges follow in a
// packet of their own.
const LPCTSTR kVelDataCommonPacketCardWriteError = L"WRITE DATA ERROE";

// The helper is given a finished statement and no ID, so the packet's key comes from NewKey() and
// the data type doubles as the label.
int WriteCardRows(const CString& sql, LPCTSTR dataType, int iNotify, const CString& strDataKey)
{
    Json::Value data = MergedRows(sql);
    if (data.isNull()) {
        Log(sql + L"找不到单据！");
        return 0;
    }
    if (WritePacket(dataType, L"U", dataType, NewKey(), data, strDataKey, iNotify != 0).IsEmpty()) {
        Log(L"WRITE C DATA ERROE");
        return 0;
    }
    return 1;
}

// A card or a service record with the account that took money for it; on
// the host the receipt of its bill follows.
// The statements are kept prepared with the key bound: one runs for every
// card or service record received.
int WriteServiceBill(LPCTSTR sql, LPCTSTR dataType, LPCTSTR label, const CString& key, LPCTSTR notFound,
                     int iNotify, const CString& strDataKey)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    Json::Value data = FirstRow(db.QueryBound(sql, {key}));
    if (data.isNull()) {
        // The statement itself holds only a placeholder, so the key is logged beside it to show
        // which record was missing.
        Log(CString(sql) + L" [" + key + L"]" + notFound);
        return 0;
    }
    const CString billCode = CString(data.get("BillCode", "").asString());
    // Set before WritePacket so that the account name travels with the row, replacing any
    // AccountName the row already had. A row without BillCode is looked up with an empty code.
    data["AccountName"] = U8(db.ScalarBound(L"SELECT AccountName FROM T_Receipts WHERE BillCode=?", {billCode}));
    if (WritePacket(dataType, L"U", label, key, data, strDataKey, iNotify != 0).IsEmpty()) {
        Log(kVelDataCommonPacketCardWriteError);
        return 0;
    }
    if (CUtil::GetMemoryValue(L"_ISCLIENT") != L"1") {
        // LIMIT 1 takes a single receipt even when several match. The packet is already written by
        // now, so the outcome of MakeRecBillFile does not change the result.
        const CString recCode =
            db.ScalarBound(L"SELECT RecCode FROM T_Receipts WHERE BillCode=? AND AmountType=1 LIMIT 1", {billCode});
        if (!recCode.IsEmpty()) CVelDataCommon::MakeRecBillFile(recCode, 1, L"");
    }
    return 1;
}

} // namespace

int CVelDataCommon::MakeWebVipCardFile(CString strCardID, int iNotify, CString strDataKey)
{
    CString sql;
    sql.Format(L"select * from T_VipCard where CardID='%s';", SqlEscape(strCardID).GetString());
    return WriteCardRows(sql, L"WEBVIPCARDINFO", iNotify, strDataKey);
}

int CVelDataCommon::MakeWebVipOptFile(CString strOptID, int iNotify, CString strDataKey)
{
    CString sql;
    sql.Format(L"select * from T_VipCardOptList where OptID='%s';", SqlEscape(strOptID).GetString());
    return WriteCardRows(sql, L"WEBVIPCARDOPTLIST", iNotify, strDataKey);
}

int CVelDataCommon::MakeServiceItemFile(CString strServiceID, int iNotify, CString strDataKey)
{
    // An empty ID gives 1 although nothing is read or written; the employee methods below give 0
    // for it.
    if (strServiceID.IsEmpty()) return 1;
    CString sql;
    sql.Format(L"SELECT * FROM T_Services WHERE ServiceID='%s' ", SqlEscape(strServiceID).GetString());
    return WriteRowPacket(sql, L"找不到服务项目单位！", L"SERITEM", L"ASERITEM", strServiceID, iNotify != 0, strDataKey,
                          kVelDataCommonPacketCardWriteError);
}

int CVelDataCommon::MakeSerCardFile(CString strCSCID, int iNotify, CString strDataKey)
{
    if (strCSCID.IsEmpty()) return 1;
    return WriteServiceBill(L"SELECT * FROM T_CustSerCard WHERE CSCID=?", L"SERCARD", L"ASERCARD", strCSCID, L"", iNotify, strDataKey);
}

int CVelDataCommon::MakeSerRecordFile(CString strCSRecordID, int iNotify, CString strDataKey)
{
    if (strCSRecordID.IsEmpty()) return 1;
    return WriteServiceBill(L"SELECT * FROM T_CSRecords WHERE CSRecordID=?", L"SERRECORD", L"SERRECORD", strCSRecordID, L"找不到服务项目记录！", iNotify,
                            strDataKey);
}

int CVelDataCommon::MakeEmpDataFile(CString strUserID, int iNotify, CString strDataKey)
{
    // The ID goes into the statement without quotes, so AcceptIntegerKey has to pass before the
    // Format below.
    if (strUserID.IsEmpty() || !AcceptIntegerKey(L"MakeEmpDataFile", strUserID)) return 0;
    CString sql;
    sql.Format(L"SELECT * FROM T_User WHERE ID=%s", strUserID.GetString());
    if (!WriteRowPacket(sql, L"找不到员工资料！", L"AEMPDATA", L"AEMPDATA", strUserID, iNotify != 0, strDataKey,
                        kVelDataCommonPacketCardWriteError))
        return 0;
    // Reached only once the employee's own packet is written. The privileges go with notify off
    // and their result is dropped, so this method gives 1 even when they fail.
    MakeEmpPrivDataFile(strUserID, 0, strDataKey);
    return 1;
}

int CVelDataCommon::MakeEmpPrivDataFile(CString strUserID, int iNotify, CString strDataKey)
{
    if (strUserID.IsEmpty() || !AcceptIntegerKey(L"MakeEmpPrivDataFile", strUserID)) return 0;
    CString sql;
    sql.Format(L"SELECT * FROM T_User_Privilege WHERE UserID=%s ", strUserID.GetString());
    CString codes;
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        // A comma follows each code, the last one included: rows A1 and B2 give "A1,B2,". No rows
        // leave the text empty, which the check below relies on.
        for (; !q.eof(); q.nextRow()) codes += Column(q, L"PrivCode") + L",";
        q.finalize();
    }
    // An employee left without privileges is sent too, with an empty list,
    // so that taking every privilege away reaches the other machines.
    if (codes.IsEmpty()) {
        // The count tells an employee without privileges from an ID that T_User does not hold: 1
        // goes on to send the empty list, 0 is logged and ends here.
        sql.Format(L"SELECT COUNT(*) FROM T_User WHERE ID=%s", strUserID.GetString());
        if (CDBAdapter::GetInstance()->ExecForScalarInt(sql) <= 0) {
            Log(L"MakeEmpPrivDataFile DATA ERROE");
            return 0;
        }
    }
    Json::Value data(Json::objectValue);
    data["ID"] = U8(strUserID);
    data["PrivCode"] = U8(codes);
    if (WritePacket(L"AEMPPRIV", L"U", L"AEMPPRIV", strUserID, data, strDataKey, iNotify != 0).IsEmpty()) {
        Log(kVelDataCommonPacketCardWriteError);
        return 0;
    }
    return 1;
}
