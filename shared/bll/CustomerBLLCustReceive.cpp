// Money a customer pays: the receipt written with a bill, later receipts for
// owed bills, payments of a sale bill into one account, and deposits.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

// Books customer money as one receipt head plus lines, and moves the accounts along with them.
// InsertReceiptMain comes first because its id ties the InsertReceiptItem lines to the head, and
// an empty id counts as failure. UpdateAccountAmount follows each account line, and the
// bill-number counter is advanced once the lines are in. ReceiveBillAmount then lowers the bill
// and the customer's totals, while ReceiveSaleBillPayment and ReceiveDeposit update only the
// customer's balance. No method here opens a transaction, so rows written before a failure stay
// unless the caller holds one and rolls it back.
CDBAdapter* CustomerBLLCustReceiveDB() { return CDBAdapter::GetInstance(); }

// Bill-number type of receipts (SKD) and of payments (FKD).
constexpr int kReceiptCodeType = 4;
constexpr int kPaymentCodeType = 6;

// Fixes amounts at two decimals with a point, the text form that ReceiveBillAmount puts into its
// bill line and later reads back with wcstod, so 12.5 travels as "12.50".
CString Money(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

// Lets a caller send a value as text or as a number and get the same string. A missing key, a
// null, a non-object or another JSON type gives def, so callers need no checks of their own.
CString CustomerBLLCustReceiveMember(const Json::Value& obj, const char* key, LPCTSTR def = L"")
{
    if (!obj.isObject() || !obj.isMember(key) || obj[key].isNull()) return def;
    const Json::Value& v = obj[key];
    if (v.isString()) return CString(v.asString());
    if (v.isNumeric()) {
        CString s;
        // Whole numbers are printed without decimals so that ids stay usable as keys: 12 gives
        // "12", while 12.5 gives "12.50".
        if (v.isIntegral()) {
            s.Format(L"%lld", static_cast<long long>(v.asInt64()));
        } else {
            s.Format(L"%.02lf", v.asDouble());
        }
        return s;
    }
    return def;
}

// The account that takes the money: the one of the id when there is one,
// else the named one, else the default one.
bool FindAccount(const CString& accName, int& accID, CString& storedName, int byID = 0)
{
    // A positive byID wins over the name. Only the first matching row is read, and accID and
    // storedName keep the caller's values when nothing is found; ReceiveBillAmount relies on this,
    // as its accID then stays 0.
    CString sql;
    if (byID > 0) {
        sql.Format(L"SELECT * FROM T_Account WHERE AccID=%d", byID);
    } else if (accName.IsEmpty()) {
        sql = L"SELECT * FROM T_Account WHERE IsDefault=1";
    } else {
        sql.Format(L"SELECT * FROM T_Account WHERE AccName='%s'", SqlEscape(accName));
    }
    CppSQLite3Query q = CustomerBLLCustReceiveDB()->ExecQuery(sql);
    if (q.eof()) return false;
    accID = q.getIntField(L"AccID");
    storedName = q.getStringField(L"AccName");
    return true;
}

// An empty user name is the logged-in user; an empty date is today.
void FillUserAndDate(CString& userName, CString& recDate)
{
    // Call this before drawing a receipt number, since the number is requested for recDate. The
    // user id that GetCurrentUser also returns is not needed here.
    if (userName.IsEmpty()) {
        int userID = 0;
        CUtil::GetCurrentUser(&CustomerBLLCustReceiveDB()->m_db, userID, userName);
    }
    if (recDate.IsEmpty()) recDate = vel::cust::TodayText();
}

// Builds the update that moves an amount from owed to paid. Kind 2 is a card and kind 3 a service
// record, both found by a text id; every other kind is a sale bill with a numeric id. For 40.00 on
// a bill owing 100.00, the paid column rises by 40.00 and OweAmount falls to 60.00.
CString LowerBillStatement(int nBillKind, double amount, const CString& billID)
{
    CString s;
    // The parentheses around the amounts matter for negative values: without them, subtracting
    // -5.00 would print "--5.00", and "--" starts a comment in SQL.
    if (nBillKind == 2) {
        s.Format(L"Update T_CustSerCard set LastPayAmount=LastPayAmount+(%.02lf),OweAmount=OweAmount-(%.02lf) where "
                 L"CSCID='%s';",
                 amount, amount, SqlEscape(billID));
    } else if (nBillKind == 3) {
        s.Format(L"Update T_CSRecords set LastPayAmount=LastPayAmount+(%.02lf),OweAmount=OweAmount-(%.02lf) where "
                 L"CSRecordID='%s';",
                 amount, amount, SqlEscape(billID));
    } else {
        s.Format(L"Update T_Sale set RecBillGetAmount=RecBillGetAmount+(%.02lf),OweAmount=OweAmount-(%.02lf) where "
                 L"SaleID=%d ",
                 amount, amount, vel::cust::ToInt(billID));
    }
    return s;
}

} // namespace

// Writes the receipt that goes with a bill being saved. Each accounts row holds the account name,
// the amount and the account id, in that order. Returns 1 on success and -1 on a reported failure;
// database exceptions are not caught here and reach the caller. The bill's and the customer's own
// totals are not updated by any statement here.
int CCustomerBLL::SaveBillReceipt(LPCTSTR szBillID, LPCTSTR szBillCode, LPCTSTR szRecCode, int nBillType,
                                  LPCTSTR szCustCode, LPCTSTR szCustName, LPCTSTR szUserName, LPCTSTR szRemark,
                                  LPCTSTR szRecDate, double dBillAmount, double dCopies, double dRecAmount,
                                  double dOweAmount, double dBalance, const std::vector<std::vector<CString>>& accounts)
{
    // The price is per copy, so 100.00 with 2 copies is booked as a bill total of 200.00.
    const double billTotal = dBillAmount * dCopies;
    const CString headID = InsertReceiptMain(szRecCode, szBillID, szBillCode, nBillType, szCustCode, szCustName,
                                             szUserName, szRemark, szRecDate, billTotal, dRecAmount, dOweAmount, 0.0);
    // With nothing received, the head alone is the record: no line is written, no account moves
    // and the number counter is not advanced.
    if (dRecAmount == 0.0) return 1;
    if (headID.IsEmpty()) return -1;
    // An id of "0" counts as success but gives no head to attach lines to, so the lines and
    // account changes are skipped.
    if (headID == L"0") return 1;

    // Only a purchase payment (2) takes money out; sale, service and card
    // receipts (1, 9, 11) bring it in.
    const bool paymentOut = nBillType == 2;
    const int projectID = nBillType == 2 ? 2 : 1;
    const LPCTSTR projectName = nBillType == 2 ? L"进货支出" : L"销售收入";
    for (const std::vector<CString>& row : accounts) {
        // Rows that are too short, have no positive account id or carry a zero amount are passed
        // over, so unused payment rows do no harm. The 1e-9 margin treats rounding remains as
        // zero.
        if (row.size() < 3) continue;
        const int accID = vel::cust::ToInt(row[2]);
        if (accID <= 0) continue;
        const double amount = wcstod(row[1], nullptr);
        if (std::fabs(amount) < 1e-9) continue;
        if (InsertReceiptItem(headID, szRecCode, szBillID, szBillCode, nBillType, szCustCode, szCustName, 1, szRecDate,
                              szRemark, accID, row[0], projectID, projectName, billTotal, amount, dOweAmount, dBalance,
                              0.0) < 0) {
            return -1;
        }
        // The line keeps the amount as entered and only the account change takes the sign: a row
        // of 30.00 moves the account by -30.00 for a purchase payment and by +30.00 otherwise.
        if (UpdateAccountAmount(accID, row[0], paymentOut ? -amount : amount) < 0) return -1;
    }
    // The part paid from the customer's balance gets its own line of type 19 with account 0,
    // because no new money enters an account for it.
    if (dBalance != 0.0) {
        CString remark;
        remark.Format(L"扣余额%.02lf", dBalance);
        InsertReceiptItem(headID, szRecCode, szBillID, szBillCode, 19, szCustCode, szCustName, 1, szRecDate, remark, 0,
                          L"", 3, L"收订金/欠款", billTotal, dBalance, dOweAmount, dBalance, 0.0);
        if (UpdateAccountByCustBalance(szCustCode, vel::cust::ToInt(headID), szRecCode, nBillType, szRecDate, dBalance) < 0) {
            return -1;
        }
    }
    // Purchase payments and receipts are numbered from separate counters. The counter moves only
    // here, after the account lines and the balance step have gone through.
    CustomerBLLCustReceiveDB()->IncBillCodeNo(paymentOut ? kPaymentCodeType : kReceiptCodeType, szRecDate, 0);
    return 1;
}

int CCustomerBLL::ReceiveBillAmount(LPCTSTR szCustName, LPCTSTR szBillID, LPCTSTR szRecCode, int nBillKind,
                                    LPCTSTR szRemark, CString& strError, LPCTSTR szUserName, LPCTSTR szRecDate,
                                    Json::Value bills, double dTotal, double dBalance, const RepaymentPoints* pPoints)
{
    if (dTotal == 0.0 && dBalance == 0.0) return 1;
    CDBAdapter* db = CustomerBLLCustReceiveDB();
    try {
        const CString custName(szCustName ? szCustName : L"");
        const CString custCode = SaveBillCustomer(custName);
        if (custCode.IsEmpty()) throw std::runtime_error("no customer");
        int accID = 0;
        CString accName;
        // A missing account is not yet an error: a payment made wholly from the balance needs
        // none, and the caller's own lines bring their own account ids.
        const bool hasAccount = FindAccount(GetCustAccount(custName), accID, accName);

        const CString today = vel::cust::TodayText();
        CString billCode;
        double billAmount = 0.0, oweAmount = 0.0;
        int recKind = 3;
        CString sql;
        if (!bills.isArray() || bills.empty()) {
            // Money received into no account would vanish from the books.
            if (!hasAccount && dTotal - dBalance != 0.0) throw std::runtime_error("no account");
            const CString billID(szBillID ? szBillID : L"0");
            if (nBillKind == 2) {
                sql.Format(L"Select * from T_CustSerCard where CSCID='%s'", SqlEscape(billID));
                recKind = 12;
            } else if (nBillKind == 3) {
                sql.Format(L"SELECT * FROM T_CSRecords WHERE CSRecordID='%s'", SqlEscape(billID));
                recKind = 10;
            } else {
                sql.Format(L"Select * from T_Sale where SaleID=%d", vel::cust::ToInt(billID));
            }
            {
                // The query lives only in this block, so its statement is closed before the writes
                // below start. A bill that is not found ends the receipt before any head is
                // written.
                CppSQLite3Query q = db->ExecQuery(sql);
                if (q.eof()) throw std::runtime_error("no bill");
                billCode = q.getStringField(L"BillCode");
                // Cards and service records carry one final price, while a sale's amount is per
                // copy: 50.00 with 3 copies gives 150.00. Missing copies count as 1.
                billAmount = nBillKind == 2 || nBillKind == 3
                                 ? q.getFloatField(L"DiscountPrice")
                                 : q.getFloatField(L"DiscountAmount") * q.getFloatField(L"Copies", 1.0);
                oweAmount = q.getFloatField(L"OweAmount");
            }
            // The single bill is put in the same form as a caller's line, so the loop below
            // handles both cases. Its GetAmount leaves out the balance part, which is booked on a
            // line of its own further down.
            Json::Value e(Json::objectValue);
            e["BillID"] = billID.ToUtf8();
            e["BillCode"] = billCode.ToUtf8();
            e["DisAmount"] = Money(billAmount).ToUtf8();
            e["OweAmount"] = Money(oweAmount).ToUtf8();
            e["GetAmount"] = Money(dTotal - dBalance).ToUtf8();
            e["Remark"] = CString(szRemark ? szRemark : L"").ToUtf8();
            CString accIDText;
            accIDText.Format(L"%d", accID);
            e["AccountID"] = accIDText.ToUtf8();
            e["AccountName"] = accName.ToUtf8();
            bills = Json::Value(Json::arrayValue);
            bills.append(e);
        }

        CString userName(szUserName ? szUserName : L""), recDate(szRecDate ? szRecDate : L"");
        FillUserAndDate(userName, recDate);
        CString remark(szRemark ? szRemark : L"");
        if (remark.IsEmpty()) remark.Format(L"%s收款%.02lf", today, dTotal);
        CString recCode(szRecCode ? szRecCode : L"");
        // Remembers whether the number was drawn here: a number supplied by the caller must not
        // advance the counter.
        const bool drawn = recCode.IsEmpty();
        if (drawn) recCode = db->GetNewBillCode(kReceiptCodeType, recDate, 0);

        // For a single bill the head stores what is still owed after this receipt: 250.00 owed
        // less 100.00 gives 150.00. The lines below store the owed amount from before it.
        const CString headID = InsertReceiptMain(recCode, szBillID ? szBillID : L"0", billCode, recKind, custCode,
                                                 custName, userName, remark, recDate, billAmount, dTotal,
                                                 oweAmount - dTotal, 0.0);
        if (headID.IsEmpty()) throw std::runtime_error("no head");

        // Tells one bill paid into several accounts from several bills, by comparing each BillCode
        // with the first. This decides below whether the owed amount is lowered once with the
        // total or line by line.
        bool several = false;
        const CString firstCode = CustomerBLLCustReceiveMember(bills[0], "BillCode");
        for (const Json::Value& e : bills) several = several || CustomerBLLCustReceiveMember(e, "BillCode") != firstCode;

        CString lastBillID = L"0", lastBillCode;
        double lastDis = 0.0, lastOwe = 0.0;
        if (headID != L"0") {
            for (const Json::Value& e : bills) {
                CString billID = CustomerBLLCustReceiveMember(e, "BillID", L"0");
                CString code = CustomerBLLCustReceiveMember(e, "BillCode");
                const CString fileKey = CustomerBLLCustReceiveMember(e, "SrcBillFileKey");
                // When a line carries a file key, the id and code it sent are both replaced by
                // those of the bill stored here under that key.
                if (!fileKey.IsEmpty()) {
                    LPCTSTR table = recKind == 10 ? L"T_CSRecords" : recKind == 12 ? L"T_CustSerCard" : L"T_Sale";
                    LPCTSTR column = recKind == 10 ? L"CSRecordID" : recKind == 12 ? L"CSCID" : L"SaleID";
                    sql.Format(L"SELECT %s FROM %s WHERE FileKey='%s';", column, table, SqlEscape(fileKey));
                    billID = db->ExecForScalarStr(sql);
                    code = GetBillCodeByID(billID, recKind == 10 ? 3 : recKind == 12 ? 2 : 1);
                }
                const int lineAccID = vel::cust::ToInt(CustomerBLLCustReceiveMember(e, "AccountID", L"0"));
                // These are kept before the account check so that a line without an account still
                // names its bill. A payment made wholly from the balance depends on this: its line
                // is skipped, yet the bill is lowered and the balance line refers to it.
                lastBillID = billID;
                lastBillCode = code;
                lastDis = wcstod(CustomerBLLCustReceiveMember(e, "DisAmount", L"0"), nullptr);
                lastOwe = wcstod(CustomerBLLCustReceiveMember(e, "OweAmount", L"0"), nullptr);
                if (lineAccID == 0) continue;
                const double get = wcstod(CustomerBLLCustReceiveMember(e, "GetAmount", L"0"), nullptr);
                const CString lineAccName = CustomerBLLCustReceiveMember(e, "AccountName");
                CString lineRemark = CustomerBLLCustReceiveMember(e, "Remark");
                if (lineRemark.IsEmpty()) lineRemark.Format(L"%s[%s]账户收款%.02lf", today, lineAccName, get);
                if (InsertReceiptItem(headID, recCode, billID, code, recKind, custCode, custName, 2, recDate, lineRemark,
                                      lineAccID, lineAccName, 1, L"销售收入", lastDis, get, lastOwe, dBalance,
                                      0.0) < 0) {
                    throw std::runtime_error("line");
                }
                if (UpdateAccountAmount(lineAccID, lineAccName, get) < 0) throw std::runtime_error("account");
                // With several bills, each is lowered by what its own line received.
                if (several) db->ExecDML(LowerBillStatement(nBillKind, get, billID));
            }
            // One bill is lowered a single time by dTotal, which also covers the balance part.
            // Lines of 40.00 and 30.00 plus 30.00 from the balance lower it by 100.00; lowering it
            // per line would miss the last 30.00.
            if (!several) db->ExecDML(LowerBillStatement(nBillKind, dTotal, lastBillID));
        }

        if (dBalance != 0.0) {
            CString balRemark;
            balRemark.Format(L"扣余额%.02lf", dBalance);
            // Uses account 0 and type 19, as SaveBillReceipt does, and is attached to the last
            // bill of the loop.
            if (InsertReceiptItem(headID, recCode, lastBillID, lastBillCode, 19, custCode, custName, 2, recDate,
                                  balRemark, 0, L"", 3, L"收订金/欠款", lastDis, dBalance, lastOwe, dBalance, 0.0) < 0) {
                throw std::runtime_error("balance line");
            }
            if (UpdateAccountByCustBalance(custCode, vel::cust::ToInt(headID), recCode, recKind, recDate, dBalance) < 0) {
                throw std::runtime_error("deposits");
            }
        }
        if (drawn) db->IncBillCodeNo(kReceiptCodeType, recDate, 0);

        // CurAmount falls by the whole receipt, but BalanceAmount only by the part taken from it.
        sql.Format(L" Update t_customer set CurAmount=CurAmount-(%.02lf),BalanceAmount=BalanceAmount-(%.02lf) where "
                   L"CustCode='%s';",
                   dTotal, dBalance, SqlEscape(custCode));
        db->ExecDML(sql);
        CString log;
        log.Format(L"销售单据号：%s，客户：%s，收款单号:%s，金额%.02lf", lastBillCode, custName, recCode, dTotal);
        db->WriteOperateLog(L"客户", L"销售列表", L"收款", log);
        // The record files are made only after all database updates have passed, and not while
        // IsClientUpdate holds. A null pPoints is replaced by a default RepaymentPoints so the
        // call below needs no second form.
        if (!vel::cust::IsClientUpdate()) {
            const RepaymentPoints none;
            const RepaymentPoints& points = pPoints ? *pPoints : none;
            CVelDataCommon::MakeRecBillFile(recCode, 1, CString(), points.billCode, points.amount);
            CVelDataCommon::MakeMobRecFile(recCode, 0);
            CVelDataCommon::MakeMobCustFile(custCode, 0);
        }
        return 1;
    } catch (CppSQLite3Exception&) {
    } catch (std::exception&) {
    }
    // Database errors and the failures thrown above both end here. They need two handlers because
    // CppSQLite3Exception does not derive from std::exception. The handlers undo nothing; they
    // only lead to this message and the 0.
    strError = L"客户收款失败！";
    return 0;
}

// Books one payment for one sale bill into one account. strAccName goes in as the wanted name,
// where empty means the default account, and comes back as the stored name. No statement here
// changes the bill's OweAmount or the customer's CurAmount; only BalanceAmount is lowered, by
// dBalance.
int CCustomerBLL::ReceiveSaleBillPayment(LPCTSTR szCustName, LPCTSTR szSaleID, LPCTSTR szRemark, CString& strError,
                                         CString& strAccName, LPCTSTR szUserName, LPCTSTR szRecDate, double dAmount,
                                         double dBalance)
{
    if (dAmount == 0.0 && dBalance == 0.0) return 1;
    CDBAdapter* db = CustomerBLLCustReceiveDB();
    try {
        const CString custName(szCustName ? szCustName : L"");
        const CString custCode = SaveBillCustomer(custName);
        if (custCode.IsEmpty()) throw std::runtime_error("no customer");
        int accID = 0;
        CString storedName;
        // Unlike ReceiveBillAmount, an account is required in every case, even when only the
        // balance is used.
        if (!FindAccount(strAccName, accID, storedName)) throw std::runtime_error("no account");
        strAccName = storedName;
        const CString billCode = GetBillCodeByID(szSaleID, 1);
        const CString today = vel::cust::TodayText();
        CString userName(szUserName ? szUserName : L""), recDate(szRecDate ? szRecDate : L"");
        FillUserAndDate(userName, recDate);
        CString remark(szRemark ? szRemark : L"");
        if (remark.IsEmpty()) remark.Format(L"%s单据收款%.02lf", today, dAmount);
        const CString recCode = db->GetNewBillCode(kReceiptCodeType, recDate, 0);

        const CString headID = InsertReceiptMain(recCode, szSaleID, billCode, 3, custCode, custName, userName, remark,
                                                 recDate, dAmount, dAmount, 0.0, 0.0);
        // An id of "0" is a failure here, because the line that follows must have a head.
        if (headID.IsEmpty() || headID == L"0") throw std::runtime_error("no head");
        if (InsertReceiptItem(headID, recCode, szSaleID, billCode, 3, custCode, custName, 2, recDate, remark, accID,
                              strAccName, 1, L"销售收入", dAmount, dAmount, 0.0, dBalance, 0.0) < 0) {
            throw std::runtime_error("line");
        }
        if (UpdateAccountAmount(accID, strAccName, dAmount) < 0) throw std::runtime_error("account");
        db->IncBillCodeNo(kReceiptCodeType, recDate, 0);
        CString sql;
        sql.Format(L" Update t_customer set BalanceAmount=BalanceAmount-(%.02lf) where CustCode='%s';", dBalance,
                   SqlEscape(custCode));
        db->ExecDML(sql);
        return 1;
    } catch (CppSQLite3Exception&) {
    } catch (std::exception&) {
    }
    strError = L"客户收款失败！";
    return 0;
}

// Books prepaid money, with an optional gift on top. For 500.00 with a gift of 50.00 the account
// rises by 500.00 and the customer's balance by 550.00, as the gift is no money received. A
// positive nAccID takes precedence over strAccName, which returns the stored name. Returns 1 or
// -1.
int CCustomerBLL::ReceiveDeposit(LPCTSTR szCustName, LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode,
                                 CString& strAccName, LPCTSTR szRemark, LPCTSTR szRecDate, LPCTSTR szUserName,
                                 int bWritePacket, double dAmount, double dGift, int nAccID)
{
    CDBAdapter* db = CustomerBLLCustReceiveDB();
    int accID = 0;
    CString storedName;
    if (!FindAccount(strAccName, accID, storedName, nAccID)) {
        // A deposit booked on no account would be reported as taken and lost.
        CSuperLog::WriteLog(CString(szRemark ? szRemark : L"") + L"失败：没有账户" + strAccName, 1, true);
        return -1;
    }
    strAccName = storedName;
    CString recDate(szRecDate ? szRecDate : L"");
    if (recDate.IsEmpty()) recDate = vel::cust::TodayText();
    CString recCode(szRecCode ? szRecCode : L"");
    if (recCode.IsEmpty()) recCode = db->GetNewBillCode(kReceiptCodeType, recDate, 0);
    const CString custName(szCustName ? szCustName : L"");
    const CString custCode = GetCustCodeByName(custName);
    CString remark(szRemark ? szRemark : L"");
    if (remark.IsEmpty()) {
        if (dGift > 0) {
            remark.Format(L"%s 增加余额%.02lf,赠送%.02lf", recDate, dAmount, dGift);
        } else {
            remark.Format(L"%s 增加余额%.02lf", recDate, dAmount);
        }
    }
    const CString billID(szBillID ? szBillID : L"0");
    const CString billCode(szBillCode ? szBillCode : L"");

    // Deposits are stored as type 17 with negative amounts, the opposite sign of balance being
    // used up. Keep this sign: ClearInitData negates the BalanceAmount of such lines to find what
    // to take back out of the account.
    const CString headID = InsertReceiptMain(recCode, billID, billCode, 17, custCode, custName, szUserName, remark,
                                             recDate, 0.0, -dAmount, 0.0, -dGift);
    // A zero amount leads to -1 even when there is a gift. From here each step runs only if the
    // one before it succeeded, and the customer's balance is raised last.
    bool ok = dAmount != 0.0 && !headID.IsEmpty() && headID != L"0";
    if (ok) {
        ok = InsertReceiptItem(headID, recCode, billID, billCode, 17, custCode, custName, 2, recDate, remark, accID,
                               strAccName, 3, L"收订金/欠款", 0.0, 0.0, 0.0, -dAmount, -dGift) >= 0;
    }
    if (ok) ok = UpdateAccountAmount(accID, strAccName, dAmount) >= 0;
    if (ok) {
        db->IncBillCodeNo(kReceiptCodeType, recDate, 0);
        CString sql;
        sql.Format(L" Update t_customer set BalanceAmount=BalanceAmount+(%.02lf) where CustCode='%s';", dAmount + dGift,
                   SqlEscape(custCode));
        db->ExecDML(sql);
        CString log;
        log.Format(L"收定金：单据号：%s，客户：%s，备注：%s", billCode, custName, remark);
        db->WriteOperateLog(L"客户", L"客户列表", L"收定金", log);
        // The receipt file is written only on the caller's request and not while IsClientUpdate
        // holds, after the balance has been updated.
        if (bWritePacket && !vel::cust::IsClientUpdate()) CVelDataCommon::MakeRecBillFile(recCode, 1, CString());
        return 1;
    }
    CSuperLog::WriteLog(remark + L"失败", 1, true);
    return -1;
}

BOOL CCustomerBLL::AddCustBalance(LPCTSTR szCustName, LPCTSTR szRecCode, CString& strAccName, LPCTSTR szRemark,
                                  LPCTSTR szRecDate, LPCTSTR szUserName, double dAmount, double dGift)
{
    // Books a deposit that belongs to no bill, hence bill id "0" and an empty bill code. The
    // account is chosen by name, with nAccID left to its default, and the receipt file is
    // requested. ReceiveDeposit's 1 or -1 becomes TRUE or FALSE.
    return ReceiveDeposit(szCustName, szRecCode, L"0", L"", strAccName, szRemark, szRecDate, szUserName, 1, dAmount,
                          dGift) >= 0
               ? TRUE
               : FALSE;
}
