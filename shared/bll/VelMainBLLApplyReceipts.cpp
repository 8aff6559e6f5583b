// Received receipts and payments: an own packet takes the final number
// over; a foreign one replaces the local copy of the same record and is
// saved through the operation a user's entry of that kind goes through, so
// bills, partner amounts and accounts move as they did at the sender.
#include "VelMainBLLApply.h"

#include "AccountBLL.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "SupplierBll.h"
#include "VelDataCommon.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace vel::apply {

namespace {

using vel::packet::ToInt;
using vel::packet::ToNumber;

bool ReceiptKindIn(int kind, std::initializer_list<int> kinds)
{
    for (int k : kinds)
        if (k == kind) return true;
    return false;
}

struct ReceiptPacket {
    int kind = 0;
    CString recCode, fileKey;
    CString companyCode, companyName, billID, billCode, userName, remark, recDate, clientBillCode, clientNo;
    double billAmount = 0, recAmount = 0, oweAmount = 0, balance = 0, freeAmount = 0;
    int isClient = 1;
    CString projectName, accountName, srcBillFileKey;
    int projectID = 0, accountID = 0;
    std::vector<std::vector<CString>> accounts; // payment rows
    // The points the sender booked for the receipt, when the packet says.
    bool hasPoints = false;
    CString scoreBillCode;
    double scoreAmount = 0;
    // A sale receipt's lines paid by a stored-value card: amount and remark.
    std::vector<std::pair<double, CString>> cardLines;
    Json::Value bills{Json::arrayValue};       // paid-bill rows
};

ReceiptPacket ReadReceipt(const Envelope& env)
{
    const Fields d(env.data);
    ReceiptPacket r;
    r.recCode = d.Text("RecCode");
    r.fileKey = d.Text("FileKey");
    r.kind = ToInt(d.Text("BillType"), 0, "BillType");
    if (env.own) return r;
    // Adjustments and kinds this machine does not know are never booked
    // half: the packet is kept aside.
    if (!ReceiptKindIn(r.kind, {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 17, 18}))
        throw Refusal("no receipt kind " + std::to_string(r.kind));
    r.companyCode = d.Text("CompanyCode");
    r.companyName = d.Text("CompanyName");
    r.billID = d.Text("BillID");
    r.billCode = d.Text("BillCode");
    r.userName = d.Text("UserName");
    r.remark = d.Text("Remark");
    r.recDate = d.Text("RecDate");
    r.billAmount = d.Number("BillAmount");
    r.recAmount = d.Number("RecAmount");
    r.oweAmount = d.Number("OweAmount");
    r.clientBillCode = d.Text("ClientBillCode");
    r.clientNo = d.Text("ClientNo", L"1");
    r.isClient = d.Has("IsClient") ? ToInt(d.Text("IsClient"), 0, "IsClient") : 1;
    r.hasPoints = d.Has("ScoreAmount");
    if (r.hasPoints) {
        r.scoreBillCode = d.Text("ScoreBillCode");
        r.scoreAmount = d.Number("ScoreAmount");
    }

    const Json::Value& rows = d.Value("BillData");
    if (!rows.isNull() && !rows.isArray()) throw Refusal("BillData is not a list");
    const bool payments = ReceiptKindIn(r.kind, {1, 2, 9, 11});
    bool first = true;
    for (const Json::Value& e : rows) {
        const Fields row(e, "BillData");
        if (first) {
            r.projectID = ToInt(row.Text("ProjectID"), 0, "ProjectID");
            r.projectName = row.Text("ProjectName");
            r.accountID = ToInt(row.Text("AccountID"), 0, "AccountID");
            r.accountName = row.Text("AccountName");
            r.freeAmount = row.Number("FreeAmount");
            first = false;
        }
        const CString amount = row.Text("RecAmount", L"0.0");
        CheckNumber(amount, "RecAmount");
        const CString accID = row.Text("AccountID", L"0");
        ToInt(accID, 0, "AccountID");
        // A card line holds the card's part in its balance column: it moved
        // no account and no deposit, and is written back as it stands.
        if (r.kind == 1 && ToInt(row.Text("BillType"), 0, "BillType") == 20) {
            r.cardLines.push_back({ToNumber(amount, "RecAmount"), row.Text("Remark")});
            continue;
        }
        r.balance = row.Number("BalanceAmount");
        r.srcBillFileKey = row.Text("SrcBillFileKey");
        if (payments) {
            r.accounts.push_back({row.Text("AccountName"), amount, accID});
            continue;
        }
        for (const char* m : {"BillAmount", "OweAmount"}) CheckNumber(row.Text(m, L"0"), m);
        Json::Value bill;
        bill["BillID"] = row.Text("BillID", L"0").ToUtf8();
        bill["BillCode"] = row.Text("BillCode").ToUtf8();
        bill["DisAmount"] = row.Text("BillAmount", L"0.00").ToUtf8();
        bill["OweAmount"] = row.Text("OweAmount", L"0.00").ToUtf8();
        bill["GetAmount"] = row.Text("RecAmount", L"0.00").ToUtf8();
        bill["AccountName"] = row.Text("AccountName").ToUtf8();
        bill["AccountID"] = accID.ToUtf8();
        bill["Remark"] = row.Text("Remark").ToUtf8();
        bill["SrcBillFileKey"] = row.Text("SrcBillFileKey").ToUtf8();
        r.bills.append(bill);
    }
    return r;
}

int TakeReceiptNumberOver(const ReceiptPacket& r)
{
    if (r.fileKey.IsEmpty() || r.recCode.IsEmpty()) return 1;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const CString id = db.ScalarBound(L"SELECT ID FROM T_ReceiptsMain WHERE FileKey=? LIMIT 1", {r.fileKey});
    if (id.IsEmpty()) return 1;
    const int nID = static_cast<int>(std::wcstol(id.GetString(), nullptr, 10));
    db.ExecBound(L"Update T_ReceiptsMain set RecCode=? where ID=?", {r.recCode, nID});
    db.ExecBound(L"Update T_Receipts set RecCode=? where MainBillID=?", {r.recCode, nID});
    return 1;
}

CString ReceiptIdText(int id)
{
    CString s;
    s.Format(L"%d", id);
    return s;
}

// The local sale (or purchase) bill a receipt pays: by number, or for a
// client's provisional number by the bill that carries it as client number.
void FindPaidBill(bool sale, bool provisional, ReceiptPacket& r)
{
    CCustomerBLL cust;
    CSupplierBll sup;
    if (!provisional) {
        r.billID = sale ? cust.GetSaleIDByCode(r.billCode) : sup.GetPurIDByCode(r.billCode);
        return;
    }
    r.billID = sale ? ReceiptIdText(cust.GetSaleIDByClientBillCode(r.billCode, L""))
                    : sup.GetPurIDByClientBillCode(r.billCode, L"");
    const CString number = sale ? cust.GetBillCodeByID(r.billID, 1) : sup.GetPurBillCodeByID(r.billID);
    if (!number.IsEmpty()) r.billCode = number;
}

// A sale bill's number here: the sender's, or for a client's provisional
// number the bill that carries it as client number; as sent when neither.
CString LocalSaleNumber(const CString& code)
{
    CCustomerBLL cust;
    if (code.IsEmpty() || !cust.GetSaleIDByCode(code).IsEmpty() || code.Left(1) != L"L") return code;
    const CString number = cust.GetBillCodeByID(ReceiptIdText(cust.GetSaleIDByClientBillCode(code, L"")), 1);
    return number.IsEmpty() ? code : number;
}

// The head of a receipt by its number: its row id and kind; 0 when there is none.
int ReceiptHead(CDBAdapter& db, const CString& recCode, int* kind = nullptr)
{
    CppSQLite3Query q = db.QueryBound(L"SELECT ID,BillType FROM T_ReceiptsMain WHERE RecCode=? LIMIT 1", {recCode});
    if (q.eof()) return 0;
    if (kind) *kind = q.getIntField(1, 0);
    return q.getIntField(0, 0);
}

// What the lines of a receipt (of one kind, or all of them) moved on their
// accounts goes back.
void TakeLinesOffAccounts(CDBAdapter& db, int headID, int kind = 0)
{
    std::vector<std::pair<int, double>> moved;
    {
        CppSQLite3Query q = db.QueryBound(L"SELECT AccountID,BillType,RecAmount,BalanceAmount FROM T_Receipts WHERE "
                                          L"MainBillID=? AND (?=0 OR BillType=?)",
                                          {headID, kind, kind});
        for (; !q.eof(); q.nextRow()) {
            const int type = q.getIntField(1, 0);
            moved.push_back({q.getIntField(0, 0), CAccountBLL::AccountSign(type) *
                                                      CAccountBLL::LineAmount(type, q.getFloatField(2, 0.0),
                                                                              q.getFloatField(3, 0.0))});
        }
    }
    for (const auto& [account, amount] : moved)
        if (account > 0)
            db.ExecBound(L"UPDATE T_Account SET CurAmount=IFNULL(CurAmount,0)-(?) WHERE AccID=?",
                         {CppSQLite3Value::Fixed(amount, 2), account});
}

// An earlier copy of a bill's own receipt or payment goes with what it moved
// on the accounts and the deposits; the bill and the partner keep what it
// paid, since saving the new copy books only rows, accounts and deposits,
// as the first copy's save did.
void TakeBillReceiptBack(CDBAdapter& db, int headID, const CString& recCode)
{
    TakeLinesOffAccounts(db, headID);
    db.ExecBound(L"DELETE FROM T_Receipts WHERE BillID=? AND BillCode=? AND MainBillID IN (SELECT ID FROM "
                 L"T_ReceiptsMain WHERE BillType IN (17,18))",
                 {headID, recCode});
    db.ExecBound(L"DELETE FROM T_Receipts WHERE MainBillID=?", {headID});
    db.ExecBound(L"DELETE FROM T_ReceiptsMain WHERE ID=?", {headID});
}

// An earlier copy of a deposit goes with what it brought to its account and
// to the partner's prepaid balance; the lines by which receipts used it
// stay (their ids are answered) to be hung under the new copy, so what was
// spent of it stays spent.
std::vector<long long> TakeDepositBack(CDBAdapter& db, int headID, int kind)
{
    TakeLinesOffAccounts(db, headID, kind);
    const CString partner = db.ScalarBound(L"SELECT CompanyCode FROM T_ReceiptsMain WHERE ID=?", {headID});
    const double brought = -std::wcstod(
        db.ScalarBound(L"SELECT IFNULL(SUM(BalanceAmount+IFNULL(FreeAmount,0)),0) FROM T_Receipts WHERE MainBillID=? "
                       L"AND BillType=?",
                       {headID, kind}, L"0")
            .GetString(),
        nullptr);
    db.ExecBound(L"UPDATE T_Customer SET BalanceAmount=IFNULL(BalanceAmount,0)-(?) WHERE CustCode=? AND CustType=?",
                 {CppSQLite3Value::Fixed(brought, 2), partner, kind == 17 ? 1 : 2});
    std::vector<long long> uses;
    {
        CppSQLite3Query q = db.QueryBound(L"SELECT ID FROM T_Receipts WHERE MainBillID=? AND BillType<>?", {headID, kind});
        for (; !q.eof(); q.nextRow()) uses.push_back(q.getInt64Field(0, 0));
    }
    db.ExecBound(L"DELETE FROM T_Receipts WHERE MainBillID=? AND BillType=?", {headID, kind});
    db.ExecBound(L"DELETE FROM T_ReceiptsMain WHERE ID=?", {headID});
    return uses;
}

// Works on the packet read for its one step, as it is applied once.
int SaveForeignReceipt(ReceiptPacket& r, const Envelope& env)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CCustomerBLL cust;
    CSupplierBll sup;
    const int k = r.kind;
    const CString sentProject = r.projectName, sentAccount = r.accountName;
    if (r.projectName.IsEmpty() && r.projectID > 0)
        r.projectName = db.ScalarBound(L"SELECT ProjectName FROM T_Project WHERE ID=?", {r.projectID});
    if (r.accountName.IsEmpty() && r.accountID > 0)
        r.accountName = db.ScalarBound(L"SELECT AccName FROM T_Account WHERE AccID=?", {r.accountID});

    // The local copy of this record goes first, inside the packet's
    // transaction: a save that fails keeps it.
    std::vector<long long> depositUses;
    bool again = false;
    if (!r.fileKey.IsEmpty()) {
        const CString old = db.ScalarBound(L"SELECT RecCode FROM T_ReceiptsMain WHERE FileKey=? LIMIT 1", {r.fileKey});
        again = !old.IsEmpty();
        int oldKind = 0;
        const int oldHead = old.IsEmpty() ? 0 : ReceiptHead(db, old, &oldKind);
        if (oldHead > 0 && oldKind == k && ReceiptKindIn(k, {1, 2})) {
            TakeBillReceiptBack(db, oldHead, old);
        } else if (oldHead > 0 && oldKind == k && ReceiptKindIn(k, {17, 18})) {
            depositUses = TakeDepositBack(db, oldHead, k);
        } else if (!old.IsEmpty()) {
            BOOL removed = TRUE;
            if (ReceiptKindIn(k, {1, 3, 9, 10, 11, 12, 17}))
                removed = cust.DeleteReceiptByClientCode(old, L"");
            else if (ReceiptKindIn(k, {2, 4, 18}))
                removed = sup.DeletePaymentByClientCode(old, L"");
            else
                removed = CVelDataCommon::DeleteReceiptByCode(old);
            if (!removed) {
                Log(L"ApplySyncFile RECBILL: the earlier copy was not removed " + old);
                return 0;
            }
        }
    }

    // The host's number is the shop's: kept as sent, as bill numbers are.
    // A client's provisional number, or one taken here by another receipt,
    // gets a number of this machine's series.
    const int type = ReceiptKindIn(k, {13, 14}) ? 8 : ReceiptKindIn(k, {2, 4, 6, 18}) ? 6 : 4;
    CString number = r.recCode;
    if (number.IsEmpty() || number.Left(1) == L"L" ||
        db.ScalarBound(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode=?", {number}) != L"0")
        number = db.GetNewBillCode(type, r.recDate, 0);
    if (type != 8) MoveClientSeriesPast(type, r.clientBillCode, r.recDate);

    CString error;
    int saved = 0;
    // These kinds' rows (and the card lines below) are written with the
    // sender's stamps at once; the other saves' rows are stamped after them.
    const bool stampedAtOnce = ReceiptKindIn(k, {1, 2, 9, 11});
    const CCustomerBLL::ReceiptOrigin origin{number, r.clientNo, r.clientBillCode, r.fileKey, r.isClient};
    if (stampedAtOnce) {
        cust.SetReceiptOrigin(&origin);
        if (k == 1 || k == 2) {
            const CString byKey = CVelDataCommon::GetFieldByFileKey(r.srcBillFileKey, k == 1 ? L"T_Sale" : L"T_Purchase",
                                                                    L"BillCode");
            if (!r.srcBillFileKey.IsEmpty() && !byKey.IsEmpty() && byKey != L"0") r.billCode = byKey;
            FindPaidBill(k == 1, false, r);
            if ((r.billID.IsEmpty() || r.billID == L"0") && r.clientBillCode.Left(1) == L"L")
                FindPaidBill(k == 1, true, r);
        } else if (!r.srcBillFileKey.IsEmpty()) {
            // The record's or card's key is a text (a GUID), the same on
            // every machine; the bill number is this machine's.
            r.billCode = db.ScalarBound(k == 9 ? L"SELECT BillCode FROM T_CSRecords WHERE CSRecordID=?"
                                               : L"SELECT BillCode FROM T_CustSerCard WHERE CSCID=?",
                                        {r.srcBillFileKey});
        }
        saved = cust.SaveBillReceipt(r.billID, r.billCode, number, k, r.companyCode, r.companyName, r.userName,
                                     r.remark, r.recDate, r.billAmount, 1, r.recAmount, r.oweAmount, r.balance,
                                     r.accounts);
    } else if (ReceiptKindIn(k, {3, 4})) {
        FindPaidBill(k == 3, r.billCode.Left(1) == L"L", r);
        saved = k == 3 ? cust.SaveSaleReceipt(r.companyName, r.billID, number, 1, r.remark, error, r.userName,
                                              r.recDate, r.bills, r.recAmount, r.balance)
                       : sup.SavePurPayment(r.companyName, r.billID, number, r.remark, error, r.userName, r.recDate,
                                            r.bills, r.recAmount, r.balance);
    } else if (k == 10 || k == 12) {
        // The record or card is named by its text key (the same on every
        // machine): the receipt's bill id, else its lines' source key, else
        // its bill code. Its number here replaces the sender's on the lines.
        CString key = r.billID;
        if (key.IsEmpty() || key == L"0") key = r.srcBillFileKey;
        if (key.IsEmpty()) key = r.billCode;
        r.billID = key;
        r.billCode = db.ScalarBound(k == 10 ? L"SELECT BillCode FROM T_CSRecords WHERE CSRecordID=?"
                                            : L"SELECT BillCode FROM T_CustSerCard WHERE CSCID=?",
                                    {key});
        for (Json::Value& bill : r.bills) {
            bill["BillID"] = key.ToUtf8();
            bill["BillCode"] = r.billCode.ToUtf8();
            bill["SrcBillFileKey"] = "";
        }
        saved = cust.SaveSaleReceipt(r.companyName, r.billID, number, k == 10 ? 3 : 2, r.remark, error, r.userName,
                                     r.recDate, r.bills, r.recAmount, r.balance);
    } else if (k == 17) {
        saved = cust.ReceiveDeposit(r.companyName, number, L"", r.billCode, r.accountName, r.remark, r.recDate,
                                    r.userName, 1, std::fabs(r.recAmount), std::fabs(r.freeAmount));
    } else if (k == 18) {
        saved = sup.PayDeposit(r.companyName, number, L"", r.billCode, r.accountName, r.remark, r.recDate, r.userName,
                               1, std::fabs(r.recAmount));
    } else {
        saved = CVelDataCommon::SaveBillReceipt(k, number, r.billCode, r.accountName, r.projectName, r.recDate,
                                                r.remark, L"", r.recAmount);
        // Booked on the item and account the sender's ids name; the line
        // keeps the names as the sender stored them (empty for its defaults).
        if (saved > 0)
            db.ExecBound(L"Update T_Receipts set ProjectName=?,AccountName=? where RecCode=?",
                         {sentProject, sentAccount, number});
    }
    // Some saves answer -1 for a refusal.
    if (saved <= 0) {
        Log(L"ApplySyncFile RECBILL: the receipt was not saved " + number + L" " + error);
        return 0;
    }
    // The points the sender booked for the receipt, once: a later copy finds
    // them booked. A packet that does not say books a later sale receipt's
    // points on its amount.
    if (!again && (r.hasPoints || k == 3)) {
        CCustomerBLL::RepaymentPoints points{r.billCode, r.recAmount};
        if (r.hasPoints) points = {LocalSaleNumber(r.scoreBillCode), r.scoreAmount};
        cust.SaveRepaymentScore(r.companyName, points);
    }
    if (!r.cardLines.empty()) {
        const CString head = ReceiptIdText(ReceiptHead(db, number));
        for (const auto& [amount, remark] : r.cardLines)
            if (cust.InsertReceiptItem(head, number, r.billID, r.billCode, 20, r.companyCode, r.companyName, 1,
                                       r.recDate, remark, 0, L"", 1, L"销售收入", r.billAmount, amount, 0, amount,
                                       0) < 0)
                return 0;
    }
    cust.SetReceiptOrigin(nullptr);
    // A later payment's head names the bill paid, its amount and what it
    // still owed as the paying machine saw them; the save of paid-bill rows
    // leaves them empty.
    if (ReceiptKindIn(k, {3, 4, 10, 12}))
        db.ExecBound(L"Update T_ReceiptsMain set BillCode=?,BillAmount=?,OweAmount=? where RecCode=?",
                     {r.billCode, r.billAmount, r.oweAmount, number});
    if (!stampedAtOnce) {
        db.ExecBound(L"Update T_ReceiptsMain set IsClient=?,ClientNo=?,ClientBillCode=?,FileKey=? where RecCode=?",
                     {r.isClient, r.clientNo, r.clientBillCode, r.fileKey, number});
        db.ExecBound(L"Update T_Receipts set IsClient=?,ClientNo=?,ClientBillCode=? where RecCode=?",
                     {r.isClient, r.clientNo, r.clientBillCode, number});
    }
    // The uses of a replaced deposit, under the new copy and its number.
    if (!depositUses.empty()) {
        const int head = ReceiptHead(db, number);
        for (long long id : depositUses)
            db.ExecBound(L"UPDATE T_Receipts SET MainBillID=?,RecCode=? WHERE ID=?", {head, number, id});
    }
    if (env.Relays() && !(r.hasPoints ? CVelDataCommon::MakeRecBillFile(number, 1, env.dataKey, r.scoreBillCode,
                                                                         r.scoreAmount)
                                      : CVelDataCommon::MakeRecBillFile(number, 1, env.dataKey)))
        return 0;
    CVelDataCommon::MakeMobRecFile(number, 0);
    return 1;
}

Step ParseReceipt(const Envelope& env)
{
    auto r = std::make_shared<ReceiptPacket>(ReadReceipt(env));
    if (env.own) return [r] { return TakeReceiptNumberOver(*r); };
    return [r, &env] { return SaveForeignReceipt(*r, env); };
}

} // namespace

void AddReceiptHandlers(HandlerTable& t) { t.update.push_back({L"RECBILL", &ParseReceipt, true}); }

} // namespace vel::apply
