// Deleting sale bills with every effect of their save undone, course and box
// cards, and the clearing of a customer's opening data.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "MainBLLSupport.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <vector>

namespace {

CDBAdapter* CustomerBLLCustSaleDeleteDB() { return CDBAdapter::GetInstance(); }

struct SaleBillHead {
    bool found = false;
    CString billCode, companyCode, companyName, billDate, createDate;
    double oweAmount = 0.0, balAmount = 0.0;
};

SaleBillHead ReadSaleBill(LPCTSTR szSaleID)
{
    CString sql;
    sql.Format(L"Select * from T_Sale where SaleID=%d", vel::cust::ToInt(szSaleID ? szSaleID : L"0"));
    SaleBillHead h;
    CppSQLite3Query q = CustomerBLLCustSaleDeleteDB()->ExecQuery(sql);
    if (q.eof()) return h;
    h.found = true;
    h.billCode = q.getStringField(L"BillCode");
    h.oweAmount = q.getFloatField(L"OweAmount");
    h.balAmount = q.getFloatField(L"BalAmount", 0.0);
    h.companyCode = q.getStringField(L"CompanyCode");
    h.companyName = q.getStringField(L"CompanyName");
    h.billDate = q.getStringField(L"BillDate");
    h.createDate = q.getStringField(L"CreateDate");
    return h;
}

void DeleteSaleRows(int saleID)
{
    CString sql;
    sql.Format(L"Delete from T_Sale where SaleID=%d", saleID);
    CustomerBLLCustSaleDeleteDB()->ExecDML(sql);
    sql.Format(L"Delete from T_SaleList where SaleID=%d", saleID);
    CustomerBLLCustSaleDeleteDB()->ExecDML(sql);
}

bool IsLocked(const CString& moment) { return CCustomerBLL().IsSalePeriodLocked(moment); }

// A bill paid partly from stored-value cards gives each card its money back
// when it goes: the card's use is found by what it shares with the bill's
// card line (remark with the card number, date and amount; two such uses
// are alike, either may go). False after a database error.
bool ReturnCardPayments(const CString& billCode)
{
    CDBAdapter* db = CustomerBLLCustSaleDeleteDB();
    struct Use {
        CString remark, date;
        double amount;
    };
    std::vector<Use> uses;
    {
        CppSQLite3Query q = db->QueryBound(L"SELECT IFNULL(Remark,''),IFNULL(RecDate,''),RecAmount FROM T_Receipts "
                                           L"WHERE BillCode=? AND BillType=20 AND AmountType=1",
                                           {billCode});
        for (; !q.eof(); q.nextRow()) uses.push_back({q.getStringField(0, L""), q.getStringField(1, L""), q.getFloatField(2, 0.0)});
    }
    for (const Use& u : uses) {
        const CString optID = db->ScalarBound(
            L"SELECT OptID FROM T_VipCardOptList WHERE OptType=1 AND IsDelete=0 AND Remark=? AND OptDate=? AND "
            L"abs(AddAmount-(?))<0.005 ORDER BY ID LIMIT 1",
            {u.remark, u.date, u.amount});
        if (optID.IsEmpty()) {
            // Taken back already (or never recorded here): nothing to give back.
            CSuperLog::WriteLog(L"删除单据：未找到会员卡消费记录 " + u.remark, 1, true);
            continue;
        }
        if (!CVelDataCommon::DeleteVipOpt(optID)) return false;
    }
    return true;
}

} // namespace

bool CCustomerBLL::IsSalePeriodLocked(const CString& strMoment)
{
    CppSQLite3Query q = GetLastMonthBalance(TRUE);
    if (q.numFields() == 0 || q.eof()) return false;
    const CString lockDate = q.getStringField(L"BalDate", L"");
    if (lockDate.IsEmpty()) return false;
    const COleDateTime locked = CUtil::CString2COleDateTime(lockDate);
    return locked.GetStatus() == COleDateTime::valid && locked >= CUtil::CString2COleDateTime(strMoment);
}

int CCustomerBLL::DeleteSaleBill(LPCTSTR szSaleID, int bKeepLaterReceipts, int bSkipLockCheck)
{
    CDBAdapter* db = CustomerBLLCustSaleDeleteDB();
    const SaleBillHead h = ReadSaleBill(szSaleID);
    // No such bill: nothing to undo, and no other bill's rows may be touched.
    if (!h.found) return 1;

    if (!bSkipLockCheck && !vel::cust::IsClientUpdate()) {
        CString moment = h.billDate.Left(10);
        if (h.createDate.GetLength() > 10) moment += h.createDate.Mid(10);
        if (IsLocked(moment)) {
            CSuperLog::WriteLog(L"单据锁定,删除失败！", 1, true);
            return 0;
        }
    }

    if (RestoreSaleBillStock(h.billCode) < 0) return 0;
    // The mobile record reads the bill's receipt, products and customer, so
    // it comes before the rows go; a rollback drops it again.
    CVelDataCommon::MakeMobSaleBillFile(h.billCode, 1);

    // A received deletion brings the card's own change with it.
    if (!bKeepLaterReceipts && !vel::cust::IsClientApplying() && !ReturnCardPayments(h.billCode)) return 0;
    CString sql;
    DeleteSaleRows(vel::cust::ToInt(szSaleID));
    // A received bill replaced by a later copy of it gives the prepaid
    // balance back what its save took, which its receipt, a packet of its own,
    // only mirrors: that receipt may not have come yet, or may come again.
    const bool bReplacingReceived = bKeepLaterReceipts && vel::cust::IsClientApplying();
    // Undoing the receipts only halfway would leave the deposits and the
    // customer's balance apart: the whole deletion fails instead.
    if (!DeleteBillReceipts(h.companyCode, h.billCode, bKeepLaterReceipts, h.oweAmount,
                            bReplacingReceived ? &h.balAmount : nullptr))
        return 0;
    sql.Format(L"Delete from T_ProdPrice where BillCode='%s'", SqlEscape(h.billCode));
    db->ExecDML(sql);

    if (!CVelDataCommon::DeleteBillExtend(h.billCode)) return 0;
    if (!CVelDataCommon::DeleteBillListEx(h.billCode)) return 0;
    // An edited bill is replaced under its number: the other machines get
    // the new version, not a deletion.
    if (!bKeepLaterReceipts && !h.billCode.IsEmpty() && !vel::cust::IsClientApplying())
        CVelDataCommon::MakeSaleBILL(h.billCode, CString());
    CVelDataCommon::DeleteSaleBillIMEI(h.billCode);
    return 1;
}

int CCustomerBLL::DeleteSaleBillOnly(LPCTSTR szSaleID, int bSkipLockCheck)
{
    CDBAdapter* db = CustomerBLLCustSaleDeleteDB();
    const SaleBillHead h = ReadSaleBill(szSaleID);
    if (!h.found) return 1;
    if (!bSkipLockCheck && IsLocked(h.billDate)) return 0;

    if (RestoreSaleBillStock(h.billCode) < 0) return 0;
    CString sql;
    DeleteSaleRows(vel::cust::ToInt(szSaleID));
    sql.Format(L"Delete from T_ProdPrice where BillCode='%s'", SqlEscape(h.billCode));
    db->ExecDML(sql);
    return 1;
}

BOOL CCustomerBLL::DeleteCustCardItem(LPCTSTR szCardID, BOOL bOpeningReceiptsOnly)
{
    CDBAdapter* db = CustomerBLLCustSaleDeleteDB();
    CString sql;
    try {
        // Stock, receipts and row together or not at all.
        vel::mainbll::Savepoint txn(L"DeleteCustCardItem");
        sql.Format(L"select * from T_CustSerCard Where CSCID='%s';", SqlEscape(szCardID));
        CString billCode, custID, prodID, prodItemID;
        double owe = 0.0;
        int kind = 0;
        {
            CppSQLite3Query q = db->ExecQuery(sql);
            if (q.eof()) return FALSE;
            billCode = q.getStringField(L"BillCode");
            owe = q.getFloatField(L"OweAmount");
            custID = q.getStringField(L"CustID");
            kind = q.getIntField(L"SerCardType");
            prodID = q.getStringField(L"ProdID");
            prodItemID = q.getStringField(L"ProdItemID");
        }
        if (kind == 0) {
            sql.Format(L"UPDATE T_Prod SET CurStock=CurStock+(%0.8lf) WHERE ProdID='%s'", 1.0, SqlEscape(prodID));
            db->ExecDML(sql);
            if (!prodItemID.IsEmpty()) {
                sql.Format(L"UPDATE T_ProdItem SET CurStock=CurStock+(%0.8lf) WHERE ProdItemID='%s'", 1.0,
                           SqlEscape(prodItemID));
                db->ExecDML(sql);
            }
            sql.Format(L"Delete from T_ProdStock where BillCode='%s';", SqlEscape(billCode));
            db->ExecDML(sql);
        }
        if (!DeleteBillReceipts(custID, billCode, bOpeningReceiptsOnly, owe)) return FALSE;
        sql.Format(L"Delete from T_CustSerCard where  CSCID='%s';", SqlEscape(szCardID));
        db->ExecDML(sql);
        txn.Release();
        return TRUE;
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
}

int CCustomerBLL::ClearInitData(LPCTSTR szCustName)
{
    CDBAdapter* db = CustomerBLLCustSaleDeleteDB();
    const CString eName = SqlEscape(szCustName);
    // The opening bills, the amounts and the opening prepayments go
    // together; a failed commit (a full disk) clears nothing.
    return vel::db::InTransaction([&] {
        CString sql;
        sql.Format(L"SELECT SaleID FROM T_Sale WHERE IsSystem=1 AND CompanyName='%s';", eName);
        CStringArray saleIDs;
        {
            CppSQLite3Query q = db->ExecQuery(sql);
            for (; !q.eof(); q.nextRow()) saleIDs.Add(q.getStringField(0));
        }
        bool ok = true;
        for (int i = 0; ok && i < saleIDs.GetSize(); ++i) ok = DeleteSaleBill(saleIDs[i], 0, 1) != 0;

        if (ok) {
            sql.Format(L"UPDATE T_Customer SET CurAmount=CurAmount+InitAmount WHERE CustType=1 AND CustName='%s';", eName);
            db->ExecDML(sql);
            sql.Format(L"UPDATE T_Customer SET InitBalAmount=0,InitAmount=0 WHERE CustName='%s';", eName);
            db->ExecDML(sql);
            // The opening prepayments leave the accounts they were paid into,
            // as any deleted deposit does: by the account's id alone (its name
            // may have changed since), and an account that did not move fails
            // the clearing.
            sql.Format(L"SELECT AccountID,BalanceAmount FROM T_Receipts WHERE MainBillID IN (SELECT ID FROM "
                       L"T_ReceiptsMain WHERE CompanyName='%s' AND BillID=0 AND RecCode LIKE 'QCSKD%%') AND BillType=17;",
                       eName);
            std::vector<CString> accountStatements;
            {
                CppSQLite3Query q = db->ExecQuery(sql);
                for (; !q.eof(); q.nextRow()) {
                    if (q.getIntField(0) == 0 || q.getFloatField(1) == 0.0) continue;
                    CString s;
                    s.Format(L"Update T_Account set CurAmount=IFNULL(CurAmount,0)-(%.02lf) where AccID=%d;",
                             -q.getFloatField(1), q.getIntField(0));
                    accountStatements.push_back(s);
                }
            }
            for (const CString& s : accountStatements) ok = ok && db->ExecDML(s) > 0;
            sql.Format(L"DELETE FROM T_Receipts WHERE MainBillID IN (SELECT ID FROM T_ReceiptsMain WHERE "
                       L"CompanyName='%s' AND BillID=0 AND RecCode LIKE 'QCSKD%%');",
                       eName);
            db->ExecDML(sql);
            sql.Format(L"DELETE FROM T_ReceiptsMain WHERE CompanyName='%s' AND BillID=0 AND RecCode LIKE 'QCSKD%%';",
                       eName);
            db->ExecDML(sql);
        }
        return ok;
    }) ? 1 : 0;
}
