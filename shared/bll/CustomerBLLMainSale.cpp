/*
 * Writes the header of a sale bill, takes back the stock effects of a bill, and answers small
 * lookups for units and client codes. The header insert uses bound values and returns the new
 * SaleID as text. The stock rollback works from the bill's stored lines and also lowers the
 * received counts of the sale order they came from, so it needs those lines still in T_SaleList.
 */
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "MainBLLSupport.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"

#include <cwchar>
#include <vector>

using namespace vel::billdata;

namespace {

int CustomerBLLMainSaleToInt(const CString& s) { return static_cast<int>(std::wcstol(s.GetString(), nullptr, 10)); }

// The name is bound, so quotes in it need no escaping. The same lookup serves the user and the
// employee of a bill.
int CustomerBLLMainSaleUserIDByName(CDBAdapter& db, LPCTSTR szName)
{
    return CustomerBLLMainSaleToInt(db.ScalarBound(L"Select ID from T_User where UserName=?", {szName}));
}

} // namespace

// Stores the bill's header and returns its SaleID as text. pTail may be null; when given, it
// supplies the client code pair, cost, bonus and file key.
CString CCustomerBLL::InsertSaleBill(LPCTSTR szBillCode, LPCTSTR szBillType, LPCTSTR szBillDate, LPCTSTR szCustCode,
                                     LPCTSTR szCustName, LPCTSTR szUserName, LPCTSTR szRemark, LPCTSTR szSendAddr,
                                     LPCTSTR szEmpName, LPCTSTR szPaymentType, LPCTSTR szLogisticsName,
                                     double dBillAmount, double dDiscountAmount, double dDiscountRate,
                                     double dGetAmount, double dRecBillGetAmount, double dCopies, double dBalAmount,
                                     const SaleHeadTail* pTail)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const int nUserID = CustomerBLLMainSaleUserIDByName(*db, szUserName);
    const int nEmpID = CustomerBLLMainSaleUserIDByName(*db, szEmpName);
    const CString strIsClient = CUtil::GetMemoryValue(L"_ISCLIENT");
    const int nIsClient = strIsClient.IsEmpty() ? 0 : CustomerBLLMainSaleToInt(strIsClient);
    const CString strNow = Now();
    // Copies are whole, and the debt is counted on the copies written.
    const int nCopies = static_cast<int>(dCopies);
    // For 3 copies at 100 each, with 150 received and 50 through receipts, 100 stays owed. A
    // dCopies of 2.7 counts as 2, here and in the Copies column alike.
    const double dOwe = nCopies * dDiscountAmount - dGetAmount - dRecBillGetAmount;
    using V = CppSQLite3Value;
    long long nID = 0;
    {
        // The lock spans the insert and the reading of its row ID. Another insert on the same
        // connection in between would make lastInsertRowId return that row instead.
        auto hold = db->Lock();
        // Without a tail the last columns get what their defaults would.
        static const SaleHeadTail kNoTail;
        const SaleHeadTail& tail = pTail != nullptr ? *pTail : kNoTail;
        // Client code and client number are chosen as a pair. Without a client code in the tail,
        // the bill's own code and this machine's number are stored, and a clientNo in the tail is
        // ignored.
        const bool bClient = !tail.clientBillCode.IsEmpty();
        db->ExecBound(
            L"Insert into T_Sale(BillCode,BillType,BillDate,CompanyCode,CompanyName,BillAmount,DiscountAmount,"
            L"DiscountRate,GetAmount,RecBillGetAmount,OweAmount,BalAmount,UserID,UserName,Remark,SendAddr,CreateDate,"
            L"LastUpdateDate,Copies,EmpID,EmpName,PaymentType,LogisticsName,IsClient,ClientBillCode,ClientNo,"
            L"TotalSaleCost,TotalBonus,FileKey)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
            {szBillCode, CustomerBLLMainSaleToInt(szBillType ? szBillType : L""), szBillDate, szCustCode, szCustName,
             V::Fixed(dBillAmount, 2), V::Fixed(dDiscountAmount, 2), V::Fixed(dDiscountRate, 6),
             V::Fixed(dGetAmount, 2), V::Fixed(dRecBillGetAmount, 2), V::Fixed(dOwe, 2), V::Fixed(dBalAmount, 2),
             nUserID, szUserName, szRemark, szSendAddr, strNow, strNow, nCopies, nEmpID, szEmpName, szPaymentType,
             szLogisticsName, nIsClient, bClient ? tail.clientBillCode : CString(szBillCode ? szBillCode : L""),
             bClient ? tail.clientNo : CUtil::GetMemoryValue(L"MACHNO"), V::Fixed(tail.totalCost, 2),
             V::Fixed(tail.totalBonus, 2), tail.fileKey});
        nID = db->m_db.lastInsertRowId();
    }
    CString strID;
    strID.Format(L"%lld", nID);
    return strID;
}

// Returns the stock of every line of the bill, corrects the linked orders and removes the bill's
// T_ProdStock rows. The lines themselves stay and are not marked, so a second call would add the
// stock again. The result is that of the last statement run.
int CCustomerBLL::RollbackSaleBillStock(LPCTSTR szBillCode)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    sql.Format(L"select * from T_SaleList where SaleBillCode='%s'", SqlEscape(szBillCode));
    // The updates are collected first and run after the query is finalized, so nothing is written
    // while the read is still open.
    std::vector<CString> statements;
    CppSQLite3Query q = db->ExecQuery(sql);
    for (; !q.eof(); q.nextRow()) {
        // The quantity that left stock: 2 copies of 5 with 1 deducted give back 2 * 5 - 1 = 9.
        const double dCount = q.getIntField(L"Copies", 1) * q.getFloatField(L"SaleCount", 0.0) -
                              q.getFloatField(L"DeductCount", 0.0);
        const CString strRowID = q.getStringField(L"RowID", L"");
        // The last dash splits the key, so an order code may hold dashes itself: "A-12-7" belongs
        // to order "A-12". Without a dash, or with one only at the front, the line has no order.
        const int nDash = strRowID.ReverseFind(L'-');
        const CString strOrderCode = nDash > 0 ? strRowID.Left(nDash) : CString();
        const CString strItemID = q.getStringField(L"SaleItemID", L"");
        // A product without stock (a service or a member card) gets nothing back.
        sql.Format(L"UPDATE T_Prod SET CurStock=CurStock+(%0.8lf) WHERE (TypeFlag&%d)=0 AND ProdID='%s'", dCount,
                   16 | 256 | 512 | 1024,
                   SqlEscape(q.getStringField(L"SaleCode", L"")));
        statements.push_back(sql);
        // A SKU line has a second stock figure on its item, which must move by the same count as
        // the product's.
        if (!strItemID.IsEmpty()) {
            sql.Format(L"UPDATE T_ProdItem SET CurStock=CurStock+(%0.8lf) WHERE ProdItemID='%s'", dCount,
                       SqlEscape(strItemID));
            statements.push_back(sql);
        }
        // Takes the count off both the order line and the order header so that the two stay in
        // step, and sets both to status 1. A zero or negative count leaves the order alone.
        if (!strOrderCode.IsEmpty() && !strRowID.IsEmpty() && dCount > 0) {
            sql.Format(L"UPDATE T_SaleOrderItem SET RecCount = RecCount -(%0.8lf), OrderStatus=%d  WHERE RowID='%s' ",
                       dCount, 1, SqlEscape(strRowID));
            statements.push_back(sql);
            sql.Format(L"UPDATE T_SaleOrderMain SET RecCount = RecCount -(%0.8lf), OrderStatus=%d WHERE BillCode='%s' ",
                       dCount, 1, SqlEscape(strOrderCode));
            statements.push_back(sql);
        }
    }
    q.finalize();
    sql.Format(L"Delete from T_ProdStock where BillCode='%s';", SqlEscape(szBillCode));
    int n = db->ExecDML(sql);
    for (const CString& s : statements) n = db->ExecDML(s);
    return n;
}

int CCustomerBLL::AddSaleScore(LPCTSTR szCustName, LPCTSTR szBillCode, int nScoreType, LPCTSTR szRemark,
                               double dAmount, double dScore)
{
    return SaveBillScore(szCustName, szBillCode, nScoreType, szRemark, dAmount, dScore) ? 1 : 0;
}

CString CCustomerBLL::GetUnitName(LPCTSTR szUnitID)
{
    // Asked for once per received bill line: a bound key keeps the statement
    // prepared.
    return CDBAdapter::GetInstance()->ScalarBound(L"SELECT UnitName FROM T_Unit WHERE UnitID=? LIMIT 1",
                                                  {CString(szUnitID ? szUnitID : L"")});
}

// Returns 0 both when no bill matches and when the query fails. The test for a non-empty
// ClientBillCode keeps an empty code from matching bills that have none.
int CCustomerBLL::GetSaleIDByClientBillCode(LPCTSTR szClientBillCode, LPCTSTR szClientNo)
{
    CString strCode = szClientBillCode ? szClientBillCode : L"";
    CUtil::GetSafeString(strCode);
    const CString sql = ByClientCode(
        L"select SaleID from T_Sale where ClientBillCode='%s' And ClientBillCode<>'' And ClientNo='%s' ",
        L"select SaleID from T_Sale where ClientBillCode='%s' And ClientBillCode<>'' ", strCode, szClientNo);
    try {
        int n = 0;
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        if (!q.eof()) n = q.getIntField(0, 0);
        q.finalize();
        return n;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}
