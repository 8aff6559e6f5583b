// Service items and course cards of a service shop, the look-ups around
// them, and the service record list.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <cmath>

namespace {

// The shared runner for the queries below: an error is logged under the name in op and turned into
// an empty query, so callers see no exception and cannot tell a failure from no rows.
CppSQLite3Query RunServiceQuery(const wchar_t* op, const CString& sql,
                                std::initializer_list<CppSQLite3Value> values)
{
    try {
        return CDBAdapter::GetInstance()->QueryBound(sql, values);
    } catch (CppSQLite3Exception& e) {
        CString log;
        log.Format(L"%s:%s", op, e.errorMessage());
        CSuperLog::WriteLog(log, 1, true);
        return CppSQLite3Query();
    }
}

// Numbers of an item as written with "%lf".
CppSQLite3Value Fixed(double d) { return CppSQLite3Value::Fixed(d, 6); }

// Null pointers from callers become empty text here, so they can be bound like other values.
CString Text(LPCTSTR sz) { return sz ? CString(sz) : CString(); }

// A filter text cleaned as every list filter is.
CString Filter(LPCTSTR sz)
{
    // GetSafeString changes its argument in place, so it works on a copy and the caller's text
    // stays as it was.
    CString s = Text(sz);
    CUtil::GetSafeString(s);
    return s;
}

} // namespace

// Whether to insert or update is decided by looking the id up, not by its being empty, so an id
// that is given but not stored is inserted as it stands. A new id goes back to the caller through
// strServiceID.
BOOL CCustomerBLL::SaveService(int nSerType, CString strName, CString strCode, CString strTypeID, CString strRemark,
                               double dSalePrice, double dCostPrice, double dTimes, CString& strServiceID)
{
    // Rejects NaN, infinities and sizes above 1e12 before anything else happens, so a refused call
    // also leaves strServiceID unchanged. Negative numbers within that range pass.
    for (double d : {dSalePrice, dCostPrice, dTimes})
        if (!std::isfinite(d) || std::fabs(d) > 1e12) return FALSE;
    const CString user = CUtil::GetCurUser();
    const CString now = CUtil::GetCurDateTimeString(1);
    if (strServiceID.IsEmpty()) strServiceID = CUtil::GetMiliSecondTime();
    // GetServiceList searches this column. It is rebuilt at each save, so that a changed name or
    // code can be found at once.
    const CString search = CUtil::GetFirstLetter(strName) + strCode;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    try {
        // The count comes back as text and is compared as text. The update leaves SerType, Status
        // and CreateDate alone, so editing an item neither changes its type nor revives one marked
        // as removed. A result of zero or more counts as success.
        if (db.ScalarBound(L"SELECT COUNT(0) FROM T_Services WHERE ServiceID=?", {strServiceID}, L"0") != L"0")
            return db.ExecBound(L"UPDATE T_Services SET TypeID=?,ServiceCode=?,ServiceName=?,SearchCode=?,SalePrice=?,"
                                L"CostPrice=?,Times=?,Remark=?,UserID=?,UpdateDate=? WHERE ServiceID=?",
                                {strTypeID, strCode, strName, search, Fixed(dSalePrice), Fixed(dCostPrice), Fixed(dTimes), strRemark,
                                 user, now, strServiceID}) >= 0;
        // The literal 0 is Status, which GetServiceList requires for an item to be shown. Both
        // dates start with the same time.
        return db.ExecBound(L"INSERT INTO T_Services(ServiceID,SerType,TypeID,ServiceCode,ServiceName,SearchCode,"
                            L"SalePrice,CostPrice,Times,Remark,UserID,Status,CreateDate,UpdateDate) "
                            L"VALUES (?,?,?,?,?,?,?,?,?,?,?,0,?,?)",
                            {strServiceID, nSerType, strTypeID, strCode, strName, search, Fixed(dSalePrice), Fixed(dCostPrice),
                             Fixed(dTimes), strRemark, user, now, now}) >= 0;
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"CCustomerBLL::SaveService:") + e.errorMessage(), 1, true);
        return FALSE;
    }
}

// The item's own id is left out, so saving it under its present name is no clash; with an empty
// id, as for a new item, all stored ids are compared. Items that DeleteService marked carry a
// changed name and no longer block the old one.
BOOL CCustomerBLL::IsServiceNameTaken(LPCTSTR szServiceID, LPCTSTR szName)
{
    try {
        return CDBAdapter::GetInstance()->ScalarBound(
                   L"SELECT COUNT(*) FROM T_Services WHERE ServiceName=? AND ServiceID<>?", {Text(szName), Text(szServiceID)},
                   L"0") != L"0";
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"CCustomerBLL::IsServiceNameTaken:") + e.errorMessage(), 1, true);
        return FALSE;
    }
}

// One keyword is tried as a substring of the name, code, search code and remark, and an empty one
// lists everything. Only Status 0 is shown, which hides items that were removed while in use.
// SerType 0 is labelled as a service item and other values as a course card.
CppSQLite3Query CCustomerBLL::GetServiceList(LPCTSTR szKeyword)
{
    const CString key = Filter(szKeyword);
    return RunServiceQuery(
        L"CCustomerBLL::GetServiceList",
        L"SELECT SerType,ServiceID,ServiceName,ServiceCode,SearchCode,SalePrice,CostPrice,Times,Remark,"
        L"CASE SerType WHEN 0 THEN '服务项目' ELSE '服务疗程卡' END AS TypeName FROM T_Services AS A WHERE A.Status=0"
        L" AND (?1='' OR A.ServiceName LIKE '%'||?1||'%' OR A.ServiceCode LIKE '%'||?1||'%' OR A.SearchCode LIKE "
        L"'%'||?1||'%' OR A.Remark LIKE '%'||?1||'%') ORDER BY A.ServiceName ASC",
        {key});
}

// Returns the stored row without joins; the caller has to test for the end of the query, since an
// unknown id and a failed query both come back without a row.
CppSQLite3Query CCustomerBLL::GetCustSerCardRow(LPCTSTR szCardID)
{
    return RunServiceQuery(L"CCustomerBLL::GetCustSerCardRow", L"SELECT * FROM T_CustSerCard WHERE CSCID=?", {Text(szCardID)});
}

// Users that are either deleted or disabled are left out, so both marks must be 0.
CppSQLite3Query CCustomerBLL::GetActiveUsers()
{
    return RunServiceQuery(L"CCustomerBLL::GetActiveUsers", L"SELECT * from T_User WHERE IsDelete=0 and IsDisable=0 ", {});
}

// A record counts as part of a sale when its SaleBillCode is filled. SaveCustServiceRecord inserts
// that column empty, so records it creates answer FALSE, and a null is treated the same way.
BOOL CCustomerBLL::IsServiceRecordOfSaleBill(LPCTSTR szRecordID)
{
    try {
        return !CDBAdapter::GetInstance()
                    ->ScalarBound(L"SELECT IFNULL(SaleBillCode,'') FROM T_CSRecords WHERE CSRecordID=?", {Text(szRecordID)})
                    .IsEmpty();
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"CCustomerBLL::IsServiceRecordOfSaleBill:") + e.errorMessage(), 1, true);
        return FALSE;
    }
}

// Despite the name, no receipt is returned: the answer is whether the receipt with this ID has a
// bill code. The question is put to the database only when _VELSOFTVER is ZHY; otherwise the
// result is FALSE at once.
BOOL CCustomerBLL::GetReceiptByID(int nReceiptID)
{
    if (CUtil::GetMemoryValue(L"_VELSOFTVER") != L"ZHY") return FALSE;
    try {
        return !CDBAdapter::GetInstance()
                    ->ScalarBound(L"SELECT IFNULL(BillCode,'') FROM T_Receipts WHERE ID=?", {nReceiptID})
                    .IsEmpty();
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"CCustomerBLL::GetReceiptByID:") + e.errorMessage(), 1, true);
        return FALSE;
    }
}

// One record with its names, card item and account. The card id is trimmed in the join because
// SaveCustServiceRecord stores it as received, blanks included. A record without a card joins
// nothing, and its product name ends up empty through the outer IFNULL. The account is that of the
// earliest receipt with the same bill code; empty bill codes are excluded, or a record without one
// could pick up an unrelated receipt.
CppSQLite3Query CCustomerBLL::GetCSRecordByID(LPCTSTR szRecordID)
{
    // The card's item: a box card names a product, a course card a service.
    return RunServiceQuery(
        L"CCustomerBLL::GetCSRecordByID",
        L"SELECT a.*,IFNULL(c.CustName,'') AS CustName,IFNULL(s.ServiceName,'') AS ServiceName,"
        L"IFNULL(u1.UserName,'') AS AdvUserName,IFNULL(u2.UserName,'') AS DoUserName,"
        L"IFNULL(CASE WHEN k.CSCID IS NULL THEN (SELECT ServiceName FROM T_Services WHERE ServiceID=k.ProdID)"
        L" WHEN IFNULL(k.SerCardType,0)=0 THEN (SELECT ProdName FROM V_PRODLISTEX WHERE ProdID=k.ProdID AND "
        L"ProdItemID=IFNULL(k.ProdItemID,'') LIMIT 1) ELSE (SELECT ServiceName FROM T_Services WHERE ServiceID=k.ProdID) "
        L"END,'') AS ProdName,"
        L"IFNULL((SELECT AccountID FROM T_Receipts WHERE BillCode=a.BillCode AND a.BillCode<>'' ORDER BY ID LIMIT 1),'') "
        L"AS AccID,"
        L"IFNULL((SELECT AccountName FROM T_Receipts WHERE BillCode=a.BillCode AND a.BillCode<>'' ORDER BY ID LIMIT 1),'')"
        L" AS AccName "
        L"FROM T_CSRecords a LEFT JOIN T_Customer c ON a.CustID=c.CustCode LEFT JOIN T_Services s ON "
        L"a.ServiceID=s.ServiceID LEFT JOIN T_User u1 ON a.AdviserID=u1.ID LEFT JOIN T_User u2 ON a.DoUserID=u2.ID "
        L"LEFT JOIN T_CustSerCard k ON k.CSCID=TRIM(a.CSCID) AND TRIM(a.CSCID)<>'' WHERE a.CSRecordID=?",
        {Text(szRecordID)});
}

// The inner select applies the dates and turns missing names into empty text; the outer one
// filters on those names, which exist only as its aliases. Text filters match substrings, and an
// empty one matches everything. The two flags add their conditions to the end of the text.
CppSQLite3Query CCustomerBLL::GetCustServiceRecordList(LPCTSTR szType, LPCTSTR szCust, LPCTSTR szService,
                                                       LPCTSTR szAdviser, LPCTSTR szDoUser, LPCTSTR szFrom,
                                                       LPCTSTR szTo, BOOL bNoCallBack, BOOL bOwing)
{
    // The date range is on the record itself, so that it can use the
    // record's date index before the joins.
    CString sql =
        L"SELECT * FROM (SELECT A.CSRecordID AS CSRID,A.CustID AS CustID,A.SalePrice AS SalePrice,"
        L"A.DiscountPrice AS DisPrice,A.AdviserID AS AdvUserID,A.DoUserID AS DoUserID,A.Times AS Times,"
        L"A.GetAmount AS GetAmount,IFNULL(A.LastPayAmount,0) AS LastPayAmount,A.OweAmount AS OweAmount,"
        L"A.Remark AS Remark,A.DoneDate AS DoneDate,IFNULL(B.ServiceCode,'') AS ServiceCode,"
        L"IFNULL(B.ServiceName,'') AS ServiceName,IFNULL(B.TypeID,'') AS TypeID,"
        L"CASE WHEN A.IsFree='1' THEN '√' ELSE '' END AS IsFree,IFNULL(D.UserName,'') AS AdvUserName,"
        L"IFNULL(E.UserName,'') AS DoUserName,IFNULL(F.CustName,'') AS CustName,IFNULL(C.ProdTypeName,'') AS TypeName,"
        L"IFNULL(A.CallbackID,'') AS Callback FROM T_CSRecords AS A LEFT JOIN T_Services AS B ON A.ServiceID=B.ServiceID"
        L" LEFT JOIN T_ProdType AS C ON B.TypeID=C.ProdTypeID LEFT JOIN T_User AS D ON A.AdviserID=D.ID"
        L" LEFT JOIN T_User AS E ON A.DoUserID=E.ID LEFT JOIN T_Customer AS F ON A.CustID=F.CustCode"
        L" WHERE A.DoneDate>=?6 AND A.DoneDate<=?7) WHERE 1=1"
        L" AND (?1='' OR TypeName LIKE '%'||?1||'%') AND (?2='' OR CustName LIKE '%'||?2||'%')"
        L" AND (?3='' OR ServiceName LIKE '%'||?3||'%') AND (?4='' OR AdvUserName LIKE '%'||?4||'%')"
        L" AND (?5='' OR DoUserName LIKE '%'||?5||'%')";
    // Both columns are already free of nulls here: the inner select maps a missing callback to ''
    // and IsFree to either a tick or ''. That is why comparing with '' is enough.
    if (bNoCallBack) sql += L" AND Callback ='' AND IsFree=''";
    // A small threshold instead of 0, so that a rounding remainder in a floating-point amount is
    // not listed as a debt.
    if (bOwing) sql += L" AND OweAmount>0.0000001";
    // Has to be appended after the optional conditions. The record id settles the order among
    // records with the same date.
    sql += L" ORDER BY DoneDate DESC,CSRID DESC";
    // The values follow ?1 to ?7, so the dates come last although the inner select uses them
    // first. Both ends of the range are included, and an empty end date leaves no dated record in
    // the list.
    return RunServiceQuery(L"CCustomerBLL::GetCustServiceRecordList", sql,
                           {Filter(szType), Filter(szCust), Filter(szService), Filter(szAdviser), Filter(szDoUser),
                            Text(szFrom), Text(szTo)});
}
