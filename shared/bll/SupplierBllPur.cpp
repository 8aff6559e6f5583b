#include "SupplierBll.h"

#include "SupplierBllPurCommon.h"

#include "AccountBLL.h"
#include "CustomerBLL.h"
#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelDataCommonBillHelpers.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

const int kSupplierBllPurPurPayment = 2;    // paid with the bill
const int kSupplierBllPurLaterPayment = 4;  // paid later
const int kSupplierBllPurDeposit = 18;      // paid into the prepaid balance
const int kFromBalance = 19;  // taken from the prepaid balance
const int kOrderPartly = 1;   // purchase order partly received
const int kSupplierBllPurOrderReceived = 5; // purchase order fully received or closed

CString Quoted(const std::set<CString>& codes)
{
    CString list;
    for (const CString& code : codes) list += (list.IsEmpty() ? L"'" : L",'") + SqlEscape(code) + L"'";
    return list;
}

// Takes a money line's movement off its account again. False when no
// account row moved: the money would be reported as given back and stay.
bool AccountBack(CDBAdapter& db, int nBillType, double dRecAmount, double dBalanceAmount, int nAccID)
{
    const double dMoved = CAccountBLL::AccountSign(nBillType) * CAccountBLL::LineAmount(nBillType, dRecAmount,
                                                                                          dBalanceAmount);
    if (nAccID == 0 || dMoved == 0.0) return true;
    CString sql;
    sql.Format(L"UPDATE T_Account SET CurAmount=IFNULL(CurAmount,0)-(%0.8lf) WHERE AccID=%d", dMoved, nAccID);
    if (db.ExecDML(sql) > 0) return true;
    sql.Format(L"CSupplierBll: account %d of a deleted payment not found", nAccID);
    CSuperLog::WriteLog(sql, 1, true);
    return false;
}

// The lines by which the payment of that code used the supplier's deposits
// up go, so the deposits hold that balance again. Each line's header is
// looked up by its code, rather than every deposit header being listed.
void GiveDepositsBack(CDBAdapter& db, const CString& strRecCode)
{
    if (strRecCode.IsEmpty()) return;
    db.ExecBound(L"DELETE FROM T_Receipts WHERE BillCode=?1 AND RecCode<>?1 AND EXISTS (SELECT 1 FROM T_ReceiptsMain "
                 L"M WHERE M.RecCode=T_Receipts.RecCode AND M.BillType=?2)",
                 {strRecCode, kSupplierBllPurDeposit});
}

// True when the latest purchase-period lock covers the bill's date.
bool IsPurchaseLocked(const CString& strBillDate)
{
    CppSQLite3Query q = CCustomerBLL().GetLastMonthBalance(TRUE, 2);
    if (q.eof()) return false;
    const CString strLock = q.getStringField(L"BalDate", L"");
    q.finalize();
    if (strLock.IsEmpty()) return false;
    return CUtil::CString2COleDateTime(strBillDate) <= CUtil::CString2COleDateTime(strLock);
}

// With the bill's cost rows gone, the cost price is the one the newest
// remaining row (other purchases, opening stock, a manual change) left; with
// none left the price stays as it is.
void CostPriceFromRemainingRows(CDBAdapter& db, const CString& strProd, const CString& strItem)
{
    double dPrice = 0;
    {
        CppSQLite3Query q =
            !strItem.IsEmpty()
                ? db.QueryBound(L"SELECT Price FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? ORDER BY ChangeDate DESC,"
                                L"ID DESC LIMIT 1",
                                {strProd, strItem})
                : db.QueryBound(L"SELECT Price FROM T_ProdCost WHERE ProdID=? AND IFNULL(ProdItemID,'')='' ORDER BY "
                                L"ChangeDate DESC,ID DESC LIMIT 1",
                                {strProd});
        if (q.eof()) return;
        dPrice = q.getFloatField(0, 0.0);
        q.finalize();
    }
    const CppSQLite3Value price = CppSQLite3Value::Fixed(dPrice, 8);
    if (!strItem.IsEmpty())
        db.ExecBound(L"UPDATE T_ProdItem SET CostPrice=? WHERE ProdID=? AND ProdItemID=?", {price, strProd, strItem});
    else
        db.ExecBound(L"UPDATE T_Prod SET CostPrice=? WHERE ProdID=?", {price, strProd});
}

// The stock, the order counts and the cost rows that the bill's lines
// booked go back; FALSE when a cost row cannot be removed.
bool RemovePurStock(CDBAdapter& db, const CString& strPurID, const CString& strCode)
{
    struct Line {
        CString prod, item, rowID;
        double count, showCount;
    };
    std::vector<Line> lines;
    {
        CppSQLite3Query q = db.QueryBound(
            L"SELECT ProdCode,ProdItemID,ProdCount,ProdShowCount,RowID FROM T_PurchaseList WHERE PurID=?", {strPurID});
        for (; !q.eof(); q.nextRow()) {
            lines.push_back({q.getStringField(0, L""), q.getStringField(1, L""), q.getStringField(4, L""),
                             q.getFloatField(2, 0.0), q.getFloatField(3, 0.0)});
        }
        q.finalize();
    }
    using V = CppSQLite3Value;
    // One rule for saving and deleting: every line moves T_Prod's stock by
    // its base count, service items included (their stock is never shown),
    // so that a delete always takes back exactly what the save booked.
    for (const Line& l : lines) {
        db.ExecBound(L"UPDATE T_Prod SET CurStock=CurStock-(?) WHERE ProdID=?", {V::Fixed(l.count, 8), l.prod});
        if (!l.item.IsEmpty())
            db.ExecBound(L"UPDATE T_ProdItem SET CurStock=CurStock-(?) WHERE ProdItemID=?", {V::Fixed(l.count, 8), l.item});
        const int nDash = l.rowID.ReverseFind(L'-');
        const CString strOrderKey = nDash > 0 ? l.rowID.Left(nDash) : CString();
        if (!strOrderKey.IsEmpty() && l.showCount > 0) {
            // A line no longer fully received is open again.
            db.ExecBound(L"UPDATE T_PurOrderItem SET RecCount=RecCount-(?1),OrderStatus=CASE WHEN OrderStatus=?2 AND "
                         L"RecCount-(?1)<OrderCount THEN ?3 ELSE OrderStatus END WHERE RowID=?4",
                         {V::Fixed(l.showCount, 8), kSupplierBllPurOrderReceived, kOrderPartly, l.rowID});
            db.ExecBound(L"UPDATE T_PurOrderMain SET RecCount=RecCount-(?),OrderStatus=? WHERE FileKey=? AND FileKey<>''",
                         {V::Fixed(l.showCount, 8), kOrderPartly, strOrderKey});
        }
    }
    CString sql;
    sql.Format(L"DELETE FROM T_ProdStock WHERE BillCode='%s'", SqlEscape(strCode));
    db.ExecDML(sql);
    std::set<std::pair<CString, CString>> costed;
    for (const Line& l : lines) {
        if (!db.DeleteProdCostByBill(l.prod, l.item, L"采购进货", strCode)) return false;
        costed.emplace(l.prod, l.item);
    }
    for (const auto& [prod, item] : costed) CostPriceFromRemainingRows(db, prod, item);
    sql.Format(L"DELETE FROM T_ProdPrice WHERE BillCode='%s'", SqlEscape(strCode));
    db.ExecDML(sql);
    return true;
}

} // namespace

BOOL CSupplierBll::DeletePurBill(LPCTSTR szPurID, int bKeepLaterPayments, int bSkipLockCheck)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    sql.Format(L"SELECT * FROM T_Purchase WHERE PurID='%s'", SqlEscape(szPurID));
    CString strCode, strSupplier, strDate;
    double dOwe = 0;
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        if (q.eof()) return TRUE;
        strCode = q.getStringField(L"BillCode", L"");
        strSupplier = q.getStringField(L"CompanyCode", L"");
        strDate = q.getStringField(L"BillDate", L"");
        dOwe = q.getFloatField(L"OweAmount", 0.0);
        q.finalize();
    }
    if (!bSkipLockCheck && !vel::billdata::IsSet(L"_CLIENT_UPDATE") && IsPurchaseLocked(strDate)) return FALSE;
    const CString code = SqlEscape(strCode);

    // The payments that go with the bill: the one made with it and, unless
    // they stay, the later ones. Only this bill's lines of them are taken.
    CString kinds;
    kinds.Format(bKeepLaterPayments ? L"%d" : L"%d,%d", kSupplierBllPurPurPayment, kSupplierBllPurLaterPayment);
    sql.Format(L"SELECT a.RecCode,a.BillType,a.AccountID,a.RecAmount,a.BalanceAmount FROM T_Receipts a INNER JOIN "
               L"T_ReceiptsMain m ON m.RecCode=a.RecCode WHERE a.BillCode='%s' AND m.BillType IN (%s) ORDER BY a.ID",
               code, kinds);
    struct PayLine {
        CString recCode;
        int type, account;
        double amount, balance;
    };
    std::vector<PayLine> payLines;
    std::set<CString> recCodes;
    std::map<CString, double> paidPerRecord;
    double dBalanceUsed = 0;
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            payLines.push_back({q.getStringField(0, L""), q.getIntField(1, 0), q.getIntField(2, 0),
                                q.getFloatField(3, 0.0), q.getFloatField(4, 0.0)});
            recCodes.insert(payLines.back().recCode);
            paidPerRecord[payLines.back().recCode] += payLines.back().amount;
            if (payLines.back().type == kFromBalance) dBalanceUsed += payLines.back().amount;
        }
        q.finalize();
    }

    sql.Format(L"UPDATE T_Customer SET CurAmount=IFNULL(CurAmount,0)-(%0.8lf),BalanceAmount=IFNULL(BalanceAmount,0)+"
               L"(%0.8lf) WHERE CustCode='%s' AND CustType=2",
               dOwe, dBalanceUsed, SqlEscape(strSupplier));
    db->ExecDML(sql);
    if (!RemovePurStock(*db, szPurID, strCode)) return FALSE;
    // The mobile record reads the bill's payment, products and supplier, so
    // it comes before the rows go; it is published only if this commits.
    // An edited bill written again under its number and supplier gets its
    // bill, products and supplier records from the save: of the deletion's
    // records only the removal of the payment made with it stays.
    const vel::purchase::RewrittenBill* rewritten = vel::purchase::tlsPurRewrittenBill;
    if (bKeepLaterPayments && rewritten && !strCode.IsEmpty() && rewritten->billCode == strCode &&
        rewritten->supplierCode == strSupplier) {
        const CString rec = db->ScalarBound(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillCode=? ", {strCode});
        if (!rec.IsEmpty()) CVelDataCommon::MakeMobRecFile(rec, 1);
    } else {
        CVelDataCommon::MakeMobPurBillFile(strCode, 1);
    }

    sql.Format(L"DELETE FROM T_PurchaseList WHERE PurID='%s'", SqlEscape(szPurID));
    db->ExecDML(sql);
    sql.Format(L"DELETE FROM T_Purchase WHERE PurID='%s'", SqlEscape(szPurID));
    db->ExecDML(sql);

    for (const PayLine& l : payLines)
        if (!AccountBack(*db, l.type, l.amount, l.balance, l.account)) return FALSE;
    if (!recCodes.empty()) {
        if (dBalanceUsed != 0) {
            for (const CString& rec : recCodes) GiveDepositsBack(*db, rec);
        }
        // A payment for several bills keeps the lines of the others, and its
        // header while it has any.
        sql.Format(L"DELETE FROM T_Receipts WHERE BillCode='%s' AND RecCode IN (%s)", code, Quoted(recCodes));
        db->ExecDML(sql);
        // A payment that stays for other bills no longer counts this one's
        // part, or deleting it later would give the supplier that part twice.
        for (const auto& [rec, paid] : paidPerRecord) {
            sql.Format(L"UPDATE T_ReceiptsMain SET RecAmount=RecAmount-(%0.8lf) WHERE RecCode='%s' AND BillType=%d AND "
                       L"RecCode IN (SELECT RecCode FROM T_Receipts)",
                       paid, SqlEscape(rec), kSupplierBllPurLaterPayment);
            db->ExecDML(sql);
        }
        sql.Format(L"DELETE FROM T_ReceiptsMain WHERE RecCode IN (%s) AND BillType IN (%s) AND RecCode NOT IN (SELECT "
                   L"RecCode FROM T_Receipts)",
                   Quoted(recCodes), kinds);
        db->ExecDML(sql);
    }

    CVelDataCommon::DeletePurBillIMEI(strCode);
    if (!CVelDataCommon::DeleteBillExtend(strCode) || !CVelDataCommon::DeleteBillListEx(strCode))
        throw CppSQLite3Exception(CPPSQLITE_ERROR, L"bill extension not removed");
    // An edited bill is rewritten under its number: the other machines get
    // the new version, not a deletion.
    if (!bKeepLaterPayments && !strCode.IsEmpty() && !vel::cust::IsClientApplying())
        CVelDataCommon::MakePURBILL(strCode, CString());
    return TRUE;
}

BOOL CSupplierBll::DeletePurOrder(LPCTSTR szPurID)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const int nPurID = vel::cust::ToInt(szPurID);
    CString sql;
    sql.Format(L"SELECT BillCode,GetAmount,CompanyCode FROM T_PurOrderMain WHERE PurID=%d", nPurID);
    CString strCode, strSupplier;
    double dDeposit = 0;
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        if (q.eof()) return TRUE;
        strCode = q.getStringField(0, L"");
        dDeposit = q.getFloatField(1, 0.0);
        strSupplier = q.getStringField(2, L"");
        q.finalize();
    }
    const CString code = SqlEscape(strCode);
    sql.Format(L" UPDATE T_Customer SET BalanceAmount=IFNULL(BalanceAmount,0)-(%.02lf) WHERE CustCode='%s' AND "
               L"CustType=2",
               dDeposit, SqlEscape(strSupplier));
    db->ExecDML(sql);
    if (!strCode.IsEmpty()) {
        // The deposit goes back to the account it was paid from, as when the
        // deposit record alone is deleted.
        sql.Format(L"SELECT BillType,RecAmount,BalanceAmount,AccountID FROM T_Receipts WHERE BillCode='%s' AND "
                   L"BillType=%d",
                   code, kSupplierBllPurDeposit);
        {
            CppSQLite3Query q = db->ExecQuery(sql);
            for (; !q.eof(); q.nextRow())
                if (!AccountBack(*db, q.getIntField(0, 0), q.getFloatField(1, 0.0), q.getFloatField(2, 0.0),
                                 q.getIntField(3, 0)))
                    return FALSE;
            q.finalize();
        }
        sql.Format(L"DELETE FROM T_Receipts WHERE BillCode='%s'", code);
        db->ExecDML(sql);
        sql.Format(L"DELETE FROM T_ReceiptsMain WHERE BillCode='%s'", code);
        db->ExecDML(sql);
    }
    sql.Format(L"DELETE FROM T_PurOrderMain WHERE PurID=%d", nPurID);
    db->ExecDML(sql);
    sql.Format(L"DELETE FROM T_PurOrderItem WHERE PurID=%d", nPurID);
    db->ExecDML(sql);
    if (!strCode.IsEmpty() && !CVelDataCommon::DeleteBillExtend(strCode))
        throw CppSQLite3Exception(CPPSQLITE_ERROR, L"order extension not removed");
    return TRUE;
}

BOOL CSupplierBll::DeleteReceipt(LPCTSTR szRecLineID)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    sql.Format(L"SELECT RecCode,CompanyCode FROM T_Receipts WHERE ID='%s'", SqlEscape(szRecLineID));
    CString strRecCode, strSupplier;
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        if (q.eof()) return FALSE;
        strRecCode = q.getStringField(0, L"");
        strSupplier = q.getStringField(1, L"");
        q.finalize();
    }
    const CString eRec = SqlEscape(strRecCode);
    int nHeadKind = 0;
    bool bHead = false;
    double dHeadAmount = 0;
    sql.Format(L"SELECT BillType,RecAmount,CompanyCode FROM T_ReceiptsMain WHERE RecCode='%s'", eRec);
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        if (!q.eof()) {
            bHead = true;
            nHeadKind = q.getIntField(0, 0);
            dHeadAmount = q.getFloatField(1, 0.0);
            const CString strCode = q.getStringField(2, L"");
            if (!strCode.IsEmpty()) strSupplier = strCode;
        }
        q.finalize();
    }

    sql.Format(L"SELECT * FROM T_Receipts WHERE RecCode='%s' ORDER BY ID", eRec);
    std::vector<CString> updates;
    double dLinesPaid = 0, dBalanceUsed = 0, dDeposit = 0;
    bool bDeposit = nHeadKind == kSupplierBllPurDeposit;
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            const int nType = q.getIntField(L"BillType", 0);
            const double r = q.getFloatField(L"RecAmount", 0.0);
            const double b = q.getFloatField(L"BalanceAmount", 0.0);
            const CString eBill = SqlEscape(q.getStringField(L"BillCode", L""));
            CString s;
            if (nType == kSupplierBllPurDeposit || bDeposit) {
                // A deposit takes off the balance all its own lines put on it,
                // as its account gives back the whole amount: what payments
                // used of it (the lines naming them) stays taken from the
                // balance, and comes back there if they are deleted.
                bDeposit = true;
                if (nType == kSupplierBllPurDeposit) dDeposit -= b;
                if (nType == kSupplierBllPurDeposit && !eBill.IsEmpty()) {
                    s.Format(L"UPDATE T_PurOrderMain SET GetAmount=GetAmount-(%0.8lf),OweAmount=OweAmount+(%0.8lf) "
                             L"WHERE BillCode='%s'",
                             -b, -b, eBill);
                }
            } else if (nType == kSupplierBllPurPurPayment) {
                s.Format(L"UPDATE T_Purchase SET GetAmount=IFNULL(GetAmount,0)-(%0.8lf),OweAmount=IFNULL(OweAmount,0)+"
                         L"(%0.8lf) WHERE BillCode='%s'",
                         r, r, eBill);
            } else if (nType == kFromBalance && nHeadKind == kSupplierBllPurPurPayment) {
                // The balance part of the payment made with the bill.
                s.Format(L"UPDATE T_Purchase SET GetAmount=IFNULL(GetAmount,0)-(%0.8lf),BalAmount=IFNULL(BalAmount,0)-"
                         L"(%0.8lf),OweAmount=IFNULL(OweAmount,0)+(%0.8lf) WHERE BillCode='%s'",
                         r, r, r, eBill);
            } else if (nType == kSupplierBllPurLaterPayment || nType == kFromBalance) {
                s.Format(L"UPDATE T_Purchase SET PayBillGetAmount=IFNULL(PayBillGetAmount,0)-(%0.8lf),OweAmount=IFNULL("
                         L"OweAmount,0)+(%0.8lf) WHERE BillCode='%s'",
                         r, r, eBill);
            }
            if (!s.IsEmpty()) updates.push_back(s);
            if (nType == kFromBalance) dBalanceUsed += r;
            if (nType != kSupplierBllPurDeposit) dLinesPaid += r;
            if (!AccountBack(*db, nType, r, b, q.getIntField(L"AccountID", 0))) return FALSE;
        }
        q.finalize();
    }
    for (const CString& s : updates) db->ExecDML(s);

    const CString eSupplier = SqlEscape(strSupplier);
    if (bDeposit) {
        sql.Format(L"UPDATE T_Customer SET %s=IFNULL(%s,0)-(%0.8lf) WHERE CustCode='%s' AND CustType=2",
                   strRecCode.Left(5) == L"QCFKD" ? L"InitBalAmount" : L"BalanceAmount",
                   strRecCode.Left(5) == L"QCFKD" ? L"InitBalAmount" : L"BalanceAmount", dDeposit, eSupplier);
    } else {
        // The supplier owes again what the payment paid, its balance part too.
        GiveDepositsBack(*db, strRecCode);
        sql.Format(L"UPDATE T_Customer SET CurAmount=IFNULL(CurAmount,0)+(%0.8lf),BalanceAmount=IFNULL(BalanceAmount,0)+"
                   L"(%0.8lf) WHERE CustCode='%s' AND CustType=2",
                   bHead ? dHeadAmount : dLinesPaid, dBalanceUsed, eSupplier);
    }
    db->ExecDML(sql);
    sql.Format(L"DELETE FROM T_Receipts WHERE RecCode='%s'", eRec);
    db->ExecDML(sql);
    sql.Format(L"DELETE FROM T_ReceiptsMain WHERE RecCode='%s'", eRec);
    db->ExecDML(sql);
    // Other machines learn of it only once the deletion has committed.
    if (!vel::billdata::IsSet(L"_CLIENT_UPDATE")) {
        db->AtTransactionEnd([strRecCode](bool bCommitted) {
            if (!bCommitted) return;
            try {
                CVelDataCommon::MakeDelRecFile(strRecCode, L"");
            } catch (...) {
            }
        });
    }
    return TRUE;
}

CString CSupplierBll::GetPurIDByClientBillCode(LPCTSTR szClientBillCode, LPCTSTR szClientNo)
{
    const CString sql = vel::billdata::ByClientCode(
        L"select PurID from T_Purchase where ClientBillCode='%s' And ClientBillCode<>'' And ClientNo='%s' ",
        L"select PurID from T_Purchase where ClientBillCode='%s' And ClientBillCode<>'' ", szClientBillCode, szClientNo);
    return vel::billdata::FirstText(*CDBAdapter::GetInstance(), sql, L"0");
}

CString CSupplierBll::GetPurIDByCode(LPCTSTR szBillCode)
{
    CString sql;
    sql.Format(L"select PurID from T_Purchase where BillCode='%s';", SqlEscape(szBillCode));
    return vel::billdata::FirstText(*CDBAdapter::GetInstance(), sql, L"0");
}

BOOL CSupplierBll::DeletePurBillByClientCode(LPCTSTR szCode, LPCTSTR szClientNo, int bKeepLaterPayments,
                                             int bSkipLockCheck)
{
    const CString sql = vel::billdata::ByClientCode(
        L"Select PurID from T_Purchase where ClientBillCode='%s'  And ClientBillCode<>'' And ClientNo='%s'",
        L"Select PurID from T_Purchase where BillCode='%s';", szCode, szClientNo);
    const CString strID = vel::billdata::FirstText(*CDBAdapter::GetInstance(), sql, L"0");
    if (strID == L"0" || strID.IsEmpty()) return TRUE;
    return DeletePurBill(strID, bKeepLaterPayments, bSkipLockCheck);
}

BOOL CSupplierBll::DeletePaymentByClientCode(LPCTSTR szCode, LPCTSTR szClientNo)
{
    const CString sql = vel::billdata::ByClientCode(
        L"Select ID from T_Receipts where ClientBillCode='%s'  And ClientBillCode<>'' And ClientNo='%s' limit 1;",
        L"Select ID from T_Receipts where RecCode='%s' limit 1;", szCode, szClientNo);
    const CString strID = vel::billdata::FirstText(*CDBAdapter::GetInstance(), sql);
    if (strID.IsEmpty()) return TRUE;
    return DeleteReceipt(strID);
}
