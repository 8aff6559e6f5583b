#include "SupplierBll.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "VelDataCommon.h"
#include "VelDataCommonBillHelpers.h"

#include <set>
#include <vector>

namespace {

const int kPurPayment = 2;   // paid with the bill
const int kLaterPayment = 4; // paid later
const int kFromBalance = 19; // taken from the prepaid balance

struct PayLine {
    CString recCode;
    int type;
    int account;
    double amount;
};

// The payment lines of a purchase bill, or of one payment.
std::vector<PayLine> ReadLines(CDBAdapter& db, const CString& sql)
{
    std::vector<PayLine> lines;
    CppSQLite3Query q = db.ExecQuery(sql);
    for (; !q.eof(); q.nextRow()) {
        lines.push_back({q.getStringField(L"RecCode", L""), q.getIntField(L"BillType", 0),
                         q.getIntField(L"AccountID", 0), q.getFloatField(L"RecAmount", 0.0)});
    }
    q.finalize();
    return lines;
}

// Money paid out goes back into its account, and the whole payment with the
// deposit lines it took goes away.
void RemovePayments(CDBAdapter& db, const std::vector<PayLine>& lines)
{
    CString sql;
    std::set<CString> codes;
    for (const PayLine& l : lines) {
        sql.Format(L"UPDATE T_Account SET CurAmount=IFNULL(CurAmount,0)+(%0.8lf) WHERE AccID=%d", l.amount, l.account);
        db.ExecDML(sql);
        codes.insert(l.recCode);
    }
    for (const CString& code : codes) {
        sql.Format(L"DELETE FROM T_Receipts WHERE RecCode='%s' OR BillCode='%s'", SqlEscape(code), SqlEscape(code));
        db.ExecDML(sql);
        sql.Format(L"DELETE FROM T_ReceiptsMain WHERE RecCode='%s'", SqlEscape(code));
        db.ExecDML(sql);
    }
}

} // namespace

BOOL CSupplierBll::DeletePurBill(LPCTSTR szPurID, int bKeepLaterPayments, int /*bSkipLockCheck*/)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    sql.Format(L"SELECT * FROM T_Purchase WHERE PurID='%s'", SqlEscape(szPurID));
    CString strCode, strSupplier;
    double dOwe = 0, dBal = 0;
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        if (q.eof()) return TRUE;
        strCode = q.getStringField(L"BillCode", L"");
        strSupplier = q.getStringField(L"CompanyCode", L"");
        dOwe = q.getFloatField(L"OweAmount", 0.0);
        dBal = q.getFloatField(L"BalAmount", 0.0);
        q.finalize();
    }
    const CString code = SqlEscape(strCode);

    if (bKeepLaterPayments) {
        sql.Format(L"SELECT * FROM T_Receipts WHERE BillCode='%s' AND BillType IN (%d,%d)", code, kPurPayment,
                   kFromBalance);
    } else {
        sql.Format(L"SELECT * FROM T_Receipts WHERE BillCode='%s' AND BillType IN (%d,%d,%d)", code, kPurPayment,
                   kLaterPayment, kFromBalance);
    }
    RemovePayments(*db, ReadLines(*db, sql));

    sql.Format(L"UPDATE T_Customer SET CurAmount=IFNULL(CurAmount,0)-(%0.8lf),BalanceAmount=IFNULL(BalanceAmount,0)+"
               L"(%0.8lf) WHERE CustCode='%s' AND CustType=2",
               dOwe, dBal, SqlEscape(strSupplier));
    db->ExecDML(sql);

    // The stock the bill brought in leaves again.
    sql.Format(L"SELECT ProdCode,ProdItemID,ProdCount FROM T_PurchaseList WHERE PurID='%s'", SqlEscape(szPurID));
    struct Line {
        CString prod, item;
        double count;
    };
    std::vector<Line> lines;
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        for (; !q.eof(); q.nextRow())
            lines.push_back({q.getStringField(0, L""), q.getStringField(1, L""), q.getFloatField(2, 0.0)});
        q.finalize();
    }
    for (const Line& l : lines) {
        sql.Format(L"UPDATE T_Prod SET CurStock=CurStock-(%0.8lf) WHERE (TypeFlag&16)=0 AND ProdID='%s'", l.count,
                   SqlEscape(l.prod));
        db->ExecDML(sql);
        if (!l.item.IsEmpty()) {
            sql.Format(L"UPDATE T_ProdItem SET CurStock=CurStock-(%0.8lf) WHERE ProdItemID='%s'", l.count,
                       SqlEscape(l.item));
            db->ExecDML(sql);
        }
        db->DeleteProdCostByBill(l.prod, l.item, L"采购进货", strCode);
    }
    sql.Format(L"DELETE FROM T_ProdStock WHERE BillCode='%s'", code);
    db->ExecDML(sql);
    sql.Format(L"DELETE FROM T_PurchaseList WHERE PurID='%s'", SqlEscape(szPurID));
    db->ExecDML(sql);
    sql.Format(L"DELETE FROM T_Purchase WHERE PurID='%s'", SqlEscape(szPurID));
    db->ExecDML(sql);
    CVelDataCommon::DeletePurBillIMEI(strCode);
    if (!CVelDataCommon::DeleteBillExtend(strCode) || !CVelDataCommon::DeleteBillListEx(strCode))
        throw CppSQLite3Exception(CPPSQLITE_ERROR, L"bill extension not removed");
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
    sql.Format(L"SELECT * FROM T_Receipts WHERE RecCode='%s'", SqlEscape(strRecCode));
    const std::vector<PayLine> lines = ReadLines(*db, sql);
    double dPaid = 0, dBalance = 0;
    for (const PayLine& l : lines) {
        (l.type == kFromBalance ? dBalance : dPaid) += l.amount;
    }
    {
        // The bill owes again what this payment had paid.
        CppSQLite3Query q = db->ExecQuery(sql);
        std::vector<CString> updates;
        for (; !q.eof(); q.nextRow()) {
            const double dAmount = q.getFloatField(L"RecAmount", 0.0);
            const int nType = q.getIntField(L"BillType", 0);
            LPCTSTR column = nType == kFromBalance ? L"BalAmount" : nType == kPurPayment ? L"GetAmount" : L"PayBillGetAmount";
            CString s;
            s.Format(L"UPDATE T_Purchase SET %s=IFNULL(%s,0)-(%0.8lf),OweAmount=IFNULL(OweAmount,0)+(%0.8lf) WHERE "
                     L"BillCode='%s'",
                     column, column, dAmount, dAmount, SqlEscape(q.getStringField(L"BillCode", L"")));
            updates.push_back(s);
        }
        q.finalize();
        for (const CString& s : updates) db->ExecDML(s);
    }
    // Balance lines name no account; the deposits they drew on are given back
    // with the lines that drew on them.
    RemovePayments(*db, lines);
    sql.Format(L"UPDATE T_Customer SET CurAmount=IFNULL(CurAmount,0)+(%0.8lf),BalanceAmount=IFNULL(BalanceAmount,0)+"
               L"(%0.8lf) WHERE CustCode='%s' AND CustType=2",
               dPaid + dBalance, dBalance, SqlEscape(strSupplier));
    db->ExecDML(sql);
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
