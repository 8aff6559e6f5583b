// Removing receipts: the receipts of a bill, one receipt with its lines, and
// the lines by which receipts used deposits up. Every amount a receipt moved
// (accounts, the bill, the customer's debt and prepaid balance) moves back.
#include "CustomerBLL.h"

#include "AccountBLL.h"
#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "VelDataCommon.h"

#include <cmath>
#include <vector>

namespace {

CDBAdapter* CustomerBLLCustRecDeleteDB() { return CDBAdapter::GetInstance(); }

// Takes what a money line moved off its account again. The account is
// found by its id alone: its name may have changed since. False when no
// account row moved, or the money would be reported as given back and stay.
bool CustomerBLLCustRecDeleteAccountBack(double amount, int accID)
{
    // A deduction from the prepaid balance moved no account.
    if (accID == 0 || amount == 0.0) return true;
    if (CustomerBLLCustRecDeleteDB()->ExecBound(L"Update T_Account set CurAmount=IFNULL(CurAmount,0)-(?) where AccID=?",
                                                 {CppSQLite3Value::Fixed(amount, 2), accID}) > 0)
        return true;
    CString log;
    log.Format(L"CCustomerBLL: account %d of a deleted receipt not found", accID);
    CSuperLog::WriteLog(log, 1, true);
    return false;
}

struct AccountMove {
    double amount;
    int accID;
};

bool TakeOffAccounts(const std::vector<AccountMove>& moves)
{
    for (const AccountMove& m : moves)
        if (!CustomerBLLCustRecDeleteAccountBack(m.amount, m.accID)) return false;
    return true;
}

// Takes the amount of every line the query gives back off its account;
// answers the heads of the lines (and their receipt codes) as lists. False
// when an account did not move.
bool TakeLinesOffAccounts(const CString& sql, CString& ids, CStringArray* recCodes)
{
    int lastHead = -1;
    std::vector<AccountMove> moves;
    {
        CppSQLite3Query q = CustomerBLLCustRecDeleteDB()->ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            const int head = q.getIntField(L"MainBillID");
            if (head != lastHead) {
                CString part;
                part.Format(ids.IsEmpty() ? L"%d" : L",%d", head);
                ids += part;
                lastHead = head;
                if (recCodes) recCodes->Add(q.getStringField(L"RecCode"));
            }
            // A deposit line holds its amount in BalanceAmount.
            const int type = q.getIntField(L"BillType");
            const double moved = CAccountBLL::AccountSign(type) *
                                 CAccountBLL::LineAmount(type, q.getFloatField(L"RecAmount"), q.getFloatField(L"BalanceAmount"));
            moves.push_back({moved, q.getIntField(L"AccountID")});
        }
    }
    return TakeOffAccounts(moves);
}

// Receipt heads of money taken for sale bills, service records and cards.
const LPCTSTR kBillReceiptKinds = L"1,3,9,10,11,12";

} // namespace

bool CCustomerBLL::DeleteBillReceipts(LPCTSTR szCustCode, LPCTSTR szBillCode, int bOwnOnly, double dOweAmount,
                                      const double* pBalanceTaken)
{
    CString strBill = szBillCode ? szBillCode : L"";
    strBill.Trim();
    // Lines without a bill code belong to no bill: an empty code would
    // take every one of them.
    if (strBill.IsEmpty()) return false;
    CDBAdapter* db = CustomerBLLCustRecDeleteDB();
    const CString eBill = SqlEscape(szBillCode);
    const CString ownOnly = bOwnOnly ? L" And a.AmountType=1" : L"";
    CString sql;

    // What the removed receipts took from the prepaid balance: the deduction
    // is repeated on every line of a receipt, so one value per receipt.
    sql.Format(L"select sum(BalanceAmount) as BalanceAmount from (select a.BalanceAmount as BalanceAmount from t_receipts "
               L"a left join t_receiptsMain b on a.MainBillID=b.ID  where a.BillCode='%s' And a.BillType = %d And "
               L"b.BillType in (%s)%s group by a.MainBillID) t",
               eBill, 19, kBillReceiptKinds, ownOnly);
    double balanceUsed = 0.0;
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        if (!q.eof()) balanceUsed = q.getFloatField(0);
    }
    sql.Format(L" Update t_customer set CurAmount=CurAmount-(%.02lf),BalanceAmount=BalanceAmount+(%.02lf) where "
               L"CustCode='%s'",
               dOweAmount, pBalanceTaken ? *pBalanceTaken : balanceUsed, SqlEscape(szCustCode));
    db->ExecDML(sql);

    sql.Format(L"select a.* from T_Receipts a inner join T_ReceiptsMain b on a.RecCode=b.RecCode where a.BillCode='%s' "
               L"And b.BillType in (%s)%s order by a.MainBillID,a.ID",
               eBill, kBillReceiptKinds, ownOnly);
    CStringArray recCodes;
    CString ids;
    if (!TakeLinesOffAccounts(sql, ids, &recCodes)) return false;

    if (!ids.IsEmpty()) {
        // Only this bill's lines go: a receipt for a list of bills keeps the
        // lines of the other bills, and its head while it has any.
        sql.Format(L"Delete from T_Receipts where MainBillID in(%s) And BillCode='%s'%s", ids, eBill,
                   bOwnOnly ? L" And AmountType=1" : L"");
        db->ExecDML(sql);
        sql.Format(L"Delete from T_ReceiptsMain where ID in (%s) And BillType not in(%d,%d) And ID not in (select "
                   L"MainBillID from T_Receipts);",
                   ids, 6, 17);
        db->ExecDML(sql);
    }

    if (std::fabs(balanceUsed) > 1e-9) {
        for (int i = 0; i < recCodes.GetSize(); ++i) {
            if (DeleteAccountByCustBalance(recCodes[i]) < 0) return false;
        }
    }

    if (!bOwnOnly) {
        const CString name = GetCompanyNameByCode(szCustCode);
        if (!DeleteBillScore(name, szBillCode, 3) || !DeleteBillScore(name, szBillCode, 4)) return false;
    }
    return true;
}

int CCustomerBLL::DeleteReceiptsByBillCode(LPCTSTR szCustCode, LPCTSTR szBillCode, int bOwnOnly)
{
    CDBAdapter* db = CustomerBLLCustRecDeleteDB();
    const CString eBill = SqlEscape(szBillCode);
    const CString ownOnly = bOwnOnly ? L" And AmountType=1" : L"";
    CString sql;
    sql.Format(L"select sum(BalanceAmount) as BalanceAmount from (select Max(BalanceAmount) as BalanceAmount from "
               L"t_receipts where BillCode='%s' group by MainBillID) t",
               eBill);
    double balanceUsed = 0.0;
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        if (!q.eof()) balanceUsed = q.getFloatField(0);
    }
    sql.Format(L" Update t_customer set BalanceAmount=BalanceAmount+(%.02lf) where CustCode='%s'",
               bOwnOnly ? 0.0 : balanceUsed, SqlEscape(szCustCode));
    db->ExecDML(sql);

    sql.Format(L"Select * from T_Receipts where BillCode='%s'%s", eBill, ownOnly);
    CStringArray recCodes;
    CString ids;
    if (!TakeLinesOffAccounts(sql, ids, &recCodes)) return 0;
    sql.Format(L"Delete from T_Receipts where BillCode='%s'%s", eBill, ownOnly);
    db->ExecDML(sql);
    if (!ids.IsEmpty()) {
        sql.Format(L"Delete from T_ReceiptsMain where BillCode='%s' And ID in(%s)", eBill, ids);
        db->ExecDML(sql);
    }
    // The balance given back above must be in the deposits again too, or the
    // customer's balance and what the deposits hold drift apart.
    if (!bOwnOnly && balanceUsed != 0.0) {
        for (int i = 0; i < recCodes.GetSize(); ++i) {
            if (DeleteAccountByCustBalance(recCodes[i]) < 0) return 0;
        }
    }
    if (!bOwnOnly) {
        const CString name = GetCompanyNameByCode(szCustCode);
        if (!DeleteBillScore(name, szBillCode, 3) || !DeleteBillScore(name, szBillCode, 4)) return 0;
    }
    return 1;
}

int CCustomerBLL::DeleteServiceRecordsBySaleBill(LPCTSTR szSaleBillCode)
{
    if (!szSaleBillCode || !*szSaleBillCode) return 1;
    CString sql;
    sql.Format(L"Delete from T_CSRecords where SaleBillCode='%s';", SqlEscape(szSaleBillCode));
    CustomerBLLCustRecDeleteDB()->ExecDML(sql);
    return 1;
}

int CCustomerBLL::DeleteAccountByCustBalance(LPCTSTR szCode)
{
    CDBAdapter* db = CustomerBLLCustRecDeleteDB();
    CString sql;
    try {
        sql.Format(L"Select a.ID from T_Receipts a inner join T_ReceiptsMain b on a.MainBillID=b.ID where a.BillCode='%s' "
                   L"And b.BillType=%d",
                   SqlEscape(szCode), 17);
        CString ids;
        {
            CppSQLite3Query q = db->ExecQuery(sql);
            for (; !q.eof(); q.nextRow()) {
                CString part;
                part.Format(ids.IsEmpty() ? L"%d" : L",%d", q.getIntField(0));
                ids += part;
            }
        }
        if (ids.IsEmpty()) return 0;
        sql.Format(L"Delete from T_Receipts where BillCode = '%s' And BillCode<>'' And ID in(%s);", SqlEscape(szCode), ids);
        return db->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        CString log;
        log.Format(L"%s_Error SQL:%s", L"CCustomerBLL::DeleteAccountByCustBalance", sql);
        CSuperLog::WriteLog(log, 1, true);
        return -1;
    }
}

BOOL CCustomerBLL::DeleteReceipt(LPCTSTR szRecLineID)
{
    CDBAdapter* db = CustomerBLLCustRecDeleteDB();
    CString sql;
    try {
        sql.Format(L"select b.* from T_Receipts a inner join T_ReceiptsMain b on a.RecCode=b.RecCode where a.ID = %d",
                   vel::cust::ToInt(szRecLineID ? szRecLineID : L"0"));
        CString custCode, recCode;
        double headAmount = 0.0;
        int headID = 0;
        int headKind = 0;
        {
            CppSQLite3Query q = db->ExecQuery(sql);
            if (q.eof()) return FALSE;
            custCode = q.getStringField(L"CompanyCode");
            headAmount = q.getFloatField(L"RecAmount");
            headID = q.getIntField(L"ID");
            recCode = q.getStringField(L"RecCode");
            headKind = q.getIntField(L"BillType");
        }

        sql.Format(L"Select * from T_Receipts where MainBillID=%d order by ID", headID);
        std::vector<CString> statements;
        std::vector<AccountMove> moves;
        CString billCode;
        {
            CppSQLite3Query q = db->ExecQuery(sql);
            for (; !q.eof(); q.nextRow()) {
                const int kind = q.getIntField(L"BillType");
                const double r = q.getFloatField(L"RecAmount");
                billCode = q.getStringField(L"BillCode");
                const CString eBill = SqlEscape(billCode);
                double taken = r;
                CString s;
                switch (kind) {
                case 1:
                    s.Format(L"Update T_Sale set GetAmount=GetAmount-(%.02lf),OweAmount=OweAmount+(%.02lf) where "
                             L"BillCode='%s' ",
                             r, r, eBill);
                    break;
                case 3:
                    s.Format(L"Update T_Sale set RecBillGetAmount=RecBillGetAmount-(%.02lf),OweAmount=OweAmount+(%.02lf) "
                             L"where BillCode='%s' ",
                             r, r, eBill);
                    break;
                case 9:
                    s.Format(L"Update T_CSRecords set GetAmount=GetAmount-(%.02lf),OweAmount=OweAmount+(%.02lf) where "
                             L"BillCode='%s';",
                             r, r, eBill);
                    break;
                case 10:
                    s.Format(L"Update T_CSRecords set LastPayAmount=LastPayAmount-(%.02lf),OweAmount=OweAmount+(%.02lf) "
                             L"where BillCode='%s';",
                             r, r, eBill);
                    break;
                case 11:
                    s.Format(L"Update T_CustSerCard set GetAmount=GetAmount-(%.02lf),OweAmount=OweAmount+(%.02lf) where "
                             L"BillCode='%s';",
                             r, r, eBill);
                    break;
                case 12:
                    s.Format(L"Update T_CustSerCard set LastPayAmount=LastPayAmount-(%.02lf),OweAmount=OweAmount+"
                             L"(%.02lf) where BillCode='%s';",
                             r, r, eBill);
                    break;
                case 19:
                    if (q.getIntField(L"AmountType") == 2) {
                        s.Format(L"Update T_Sale set RecBillGetAmount=RecBillGetAmount-(%.02lf),OweAmount=OweAmount+"
                                 L"(%.02lf) where BillCode='%s' ",
                                 r, r, eBill);
                    } else {
                        s.Format(L"Update T_Sale set GetAmount=GetAmount-(%.02lf),BalAmount=BalAmount-(%.02lf),"
                                 L"OweAmount=OweAmount+(%.02lf) where BillCode='%s' ",
                                 r, r, r, eBill);
                    }
                    break;
                case 17:
                    taken = -q.getFloatField(L"BalanceAmount");
                    if (!billCode.IsEmpty()) {
                        s.Format(L"Update T_SaleOrderMain set GetAmount=GetAmount-(%.02lf),OweAmount=OweAmount+(%.02lf) "
                                 L"where BillCode='%s' ",
                                 taken, taken, eBill);
                        billCode.Empty();
                    }
                    break;
                default:
                    break;
                }
                if (!s.IsEmpty()) statements.push_back(s);
                moves.push_back({taken, q.getIntField(L"AccountID")});
            }
        }
        for (const CString& s : statements) db->ExecDML(s);
        if (!TakeOffAccounts(moves)) return FALSE;
        // A deposit is judged by its head: the lines by which other receipts
        // used it up carry those receipts' codes.
        if (headKind == 17) billCode.Empty();

        // A receipt for bills repeats its deduction on every line. A deposit
        // takes off the balance all its own lines put on it, as its account
        // gives back the whole amount: what receipts used of it stays taken
        // from the balance, and comes back there if they are deleted.
        if (headKind == 17) {
            sql.Format(L"select -IFNULL(sum(BalanceAmount+IFNULL(FreeAmount,0)),0) from t_receipts where MainBillID =%d "
                       L"And BillType=17",
                       headID);
        } else if (billCode.IsEmpty()) {
            sql.Format(L"select -IFNULL(sum(BalanceAmount+IFNULL(FreeAmount,0)),0) from t_receipts where MainBillID =%d",
                       headID);
        } else {
            sql.Format(L"select BalanceAmount from (select Max(BalanceAmount+(FreeAmount)) as BalanceAmount from "
                       L"t_receipts where MainBillID =%d ) t",
                       headID);
        }
        double b = 0.0;
        {
            CppSQLite3Query q = db->ExecQuery(sql);
            if (!q.eof()) b = q.getFloatField(0);
        }
        if (std::fabs(b) > 1e-9 && !billCode.IsEmpty()) {
            if (DeleteAccountByCustBalance(recCode) < 0) return FALSE;
        }

        const CString eCust = SqlEscape(custCode);
        if (billCode.IsEmpty()) {
            if (recCode.Left(5) == L"QCSKD") {
                sql.Format(L" Update t_customer set InitBalAmount=InitBalAmount-(%.02lf) where CustCode='%s';",
                           std::fabs(b), eCust);
            } else {
                sql.Format(L" Update t_customer set BalanceAmount=BalanceAmount-(%.02lf) where CustCode='%s';",
                           std::fabs(b), eCust);
            }
        } else {
            sql.Format(L" Update t_customer set CurAmount=CurAmount+(%.02lf),BalanceAmount=BalanceAmount+(%.02lf) where "
                       L"CustCode='%s';",
                       headAmount, std::fabs(b), eCust);
        }
        db->ExecDML(sql);
        sql.Format(L"Delete from T_Receipts where MainBillID = %d ", headID);
        db->ExecDML(sql);
        sql.Format(L"Delete from T_ReceiptsMain where ID =%d ", headID);
        db->ExecDML(sql);

        // Announced only once everything it moved has moved back.
        if (!vel::cust::IsClientApplying()) CVelDataCommon::MakeDelRecFile(recCode, CString());
        return TRUE;
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
}

CppSQLite3Query CCustomerBLL::GetReceiptPrintData(LPCTSTR szRecCode, LPCTSTR szLabel)
{
    CString sql;
    sql.Format(L"SELECT RecCode AS BillCode,CompanyName AS CustName,RecDate AS BillDate,'%s' AS RecText,-RecAmount AS "
               L"RecAmount,-RecAmount AS RecAmountBig,UserName,Remark FROM T_ReceiptsMain WHERE RecCode='%s';",
               SqlEscape(szLabel), SqlEscape(szRecCode));
    try {
        return CustomerBLLCustRecDeleteDB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}
