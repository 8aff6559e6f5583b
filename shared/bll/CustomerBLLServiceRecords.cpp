// Service records (one service done for a customer, perhaps on a course or
// box card) with their card use, first payment, owed amount and reminders;
// and the removal of a service item.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "MainBLLSupport.h"
#include "SuperLog.h"
#include "Util.h"

#include <cmath>
#include <cwchar>

namespace {

using RecordValue = CppSQLite3Value;

// Used to draw a record's bill number and to move the counter on; both calls also pass the done
// date, so number and counter refer to the same day.
constexpr int kRecordBillKind = 12;  // "FWJL"
constexpr int kRecordReceiptKind = 4; // "SKD"
// Marks the receipt and its item line as payment for a service record, where a card's opening
// receipt carries 11.
constexpr int kRecordPaymentType = 9;

// Text without a leading number gives 0, so a missing amount is treated as nothing due or nothing
// paid.
double RecordNumber(const CString& text) { return text.IsEmpty() ? 0.0 : std::wcstod(text.GetString(), nullptr); }
int RecordWhole(const CString& text) { return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)); }

// The step is the value of running at the time of the failure, which names the statement or method
// that did not succeed.
void LogRecordError(const CString& step, const CString& message)
{
    CSuperLog::WriteLog(L"CCustomerBLL::SaveCustServiceRecord:" + step + L" " + message, 1, true);
}

} // namespace

// Inserts a record or updates it in place, then brings card use, receipt, customer balance and
// reminders into line. On an edit the old first receipt and the old debt are taken back before the
// new ones are booked. The fields are positional: 0 customer, 1 card, 2 service, 3 times, 4 list
// price, 5 amount due, 6 paid, 7 done date, 8 next date, 9 remark, 10 and 11 staff, 12 free, 13
// account, 14 and 15 client data.
bool CCustomerBLL::SaveCustServiceRecord(CString& strRecordID, const std::vector<CString>& fields)
{
    // Index 15 is the last one read below, so sixteen entries are required before any of them is
    // touched.
    if (fields.size() < 16) {
        LogRecordError(L"", L"field list too short");
        return false;
    }
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const CString login = CUtil::GetCurUser();
    const CString now = CUtil::GetCurDateTimeString();
    const CString& custID = fields[0];
    // The trimmed copy is used for look-ups, counting and comparing, so an id made only of blanks
    // means no card. The row itself stores fields[1] as received.
    CString cardID = fields[1];
    cardID.Trim();
    const CString& doneDate = fields[7];
    const CString& nextDate = fields[8];
    const CString& accName = fields[13];
    CString running;
    try {
        // All of the record's effects or none of them, inside the caller's
        // transaction.
        vel::mainbll::Savepoint txn(L"SaveCustServiceRecord");

        running = L"SELECT AccID FROM T_Account WHERE AccName=?";
        const CString accID = db.ScalarBound(running, {accName});
        // Without a card the bonus is based on the amount due. With a card it is the price of one
        // use: a card sold at 1000 for 10 uses gives 100. An unknown card, or one with no uses,
        // gives 0.
        double bonus = RecordNumber(fields[5]);
        if (!cardID.IsEmpty()) {
            bonus = 0;
            running = L"SELECT DiscountPrice,TotalTime FROM T_CustSerCard WHERE CSCID=?";
            CppSQLite3Query q = db.QueryBound(running, {cardID});
            // A card without uses has no price per use.
            if (!q.eof() && q.getIntField(1, 0) != 0) bonus = q.getFloatField(0, 0.0) / q.getIntField(1, 0);
        }
        const double paid = RecordNumber(fields[6]);
        const double due = RecordNumber(fields[5]);
        const bool free = fields[12] == L"1";

        bool exists = false;
        // An id that is given but not stored leads to an insert under that id, so a filled id
        // alone does not mean an edit.
        if (!strRecordID.IsEmpty()) {
            running = L"SELECT COUNT(*) FROM T_CSRecords WHERE CSRecordID=?";
            exists = RecordWhole(db.ScalarBound(running, {strRecordID})) > 0;
        }
        CString oldCard, billCode, recCode;
        double oldOwed = 0, owed = 0;
        if (exists) {
            // The old card, debt and bill code must be read before the update below overwrites the
            // row; they are needed later to undo the old effects.
            running = L"SELECT CSCID,OweAmount,BillCode FROM T_CSRecords WHERE CSRecordID=?";
            {
                CppSQLite3Query q = db.QueryBound(running, {strRecordID});
                oldCard = q.getStringField(0, L"");
                oldOwed = q.getFloatField(1, 0.0);
                billCode = q.getStringField(2, L"");
            }
            oldCard.Trim();
            // Receipts with AmountType 2 are payments made after the first one. They stay when the
            // record is edited, so they must come off the new debt: 500 due, 100 paid at first and
            // 150 paid later leave 250 owed.
            double later = 0;
            if (!billCode.IsEmpty()) {
                running = L"SELECT IFNULL(SUM(RecAmount),0) FROM T_Receipts WHERE BillCode=? AND AmountType=2";
                later = RecordNumber(db.ScalarBound(running, {billCode}));
            }
            owed = free ? 0 : due - paid - later;
            // BillCode is left out of the update on purpose of linkage: receipts find their record
            // through it, so an edit must keep it. CreateDate is not touched either.
            running = L"UPDATE T_CSRecords SET CustID=?,CSCID=?,ServiceID=?,Times=?,SalePrice=?,DiscountPrice=?,"
                      L"BonusPrice=?,GetAmount=?,OweAmount=?,DoneDate=?,NextDate=?,Remark=?,AdviserID=?,DoUserID=?,"
                      L"IsFree=?,UserID=?,UpdateDate=? WHERE CSRecordID=?";
            db.ExecBound(running, {custID, fields[1], fields[2], RecordNumber(fields[3]), RecordNumber(fields[4]), due,
                                   RecordValue::Fixed(bonus, 2), paid, RecordValue::Fixed(owed, 2), doneDate, nextDate,
                                   fields[9], RecordWhole(fields[10]), RecordWhole(fields[11]),
                                   RecordWhole(fields[12]), login, now, strRecordID});
        } else {
            // A new record has no later receipts to subtract, and a free one owes nothing whatever
            // its price.
            owed = free ? 0 : due - paid;
            if (strRecordID.IsEmpty()) strRecordID = CUtil::GetMiliSecondTime();
            billCode = db.GetNewBillCode(kRecordBillKind, doneDate, 0);
            running = L"INSERT INTO T_CSRecords(CSRecordID,CustID,CSCID,ServiceID,BillCode,Times,SalePrice,DiscountPrice,"
                      L"BonusPrice,GetAmount,OweAmount,DoneDate,NextDate,Remark,AdviserID,DoUserID,IsFree,UserID,"
                      L"CreateDate,UpdateDate,SaleCount,Amount,SaleBillCode,IsClient,ClientNo,ClientBillCode) VALUES "
                      L"(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1,?,'',?,?,?)";
            // The literals in the statement are SaleCount 1 and an empty SaleBillCode. The amount
            // due is bound twice, as DiscountPrice and as Amount, and the record id also serves as
            // ClientBillCode.
            db.ExecBound(running, {strRecordID, custID, fields[1], fields[2], billCode, RecordNumber(fields[3]),
                                   RecordNumber(fields[4]), due, RecordValue::Fixed(bonus, 2), paid,
                                   RecordValue::Fixed(owed, 2), doneDate, nextDate, fields[9],
                                   RecordWhole(fields[10]), RecordWhole(fields[11]), RecordWhole(fields[12]), login,
                                   now, now, due, RecordWhole(fields[14]), fields[15], strRecordID});
        }
        CString remark;
        remark.Format(L"%s[%s]账户收款%0.2lf", doneDate.GetString(), accName.GetString(), paid);

        if (!exists) {
            db.IncBillCodeNo(kRecordBillKind, doneDate, 0);
            // One record takes one use from the card, whatever number stands in the Times field.
            running = L"UPDATE T_CustSerCard SET UsedTime=UsedTime+1 WHERE CSCID=?";
            if (!cardID.IsEmpty()) db.ExecBound(running, {cardID});
        } else {
            // The first payment's own number is reused; a later receipt's
            // would give two receipts one number.
            running = L"SELECT RecCode FROM T_Receipts WHERE BillCode=? AND AmountType=1 AND BillCode<>'' LIMIT 1";
            // Read before the receipts are deleted, because the number is gone afterwards. If
            // there was no first payment the result is empty, and SaveServiceRecordReceipt draws a
            // new number.
            recCode = db.ScalarBound(running, {billCode});
            running = L"DeleteBillReceipts " + billCode;
            // Without a bill code there can be no linked receipts, so only the old debt is taken
            // off the balance. Otherwise DeleteBillReceipts is handed the old debt along with the
            // receipts to remove.
            if (billCode.IsEmpty()) {
                db.ExecBound(L"Update t_customer set CurAmount=CurAmount-(?) where CustCode=?",
                             {RecordValue::Fixed(oldOwed, 2), custID});
            } else if (!DeleteBillReceipts(custID, billCode, 1, oldOwed)) {
                CSuperLog::WriteLog(L"删除收款纪录失败！", 1, true);
                return false;
            }
            // A use moves only when the card changed: the old card gets one back and the new one
            // loses one. Either may be empty, when a card was added to the record or removed from
            // it. With the same card the count stays as it was.
            if (oldCard != cardID) {
                running = L"UPDATE T_CustSerCard SET UsedTime=UsedTime-1 WHERE CSCID=?";
                if (!oldCard.IsEmpty()) db.ExecBound(running, {oldCard});
                running = L"UPDATE T_CustSerCard SET UsedTime=UsedTime+1 WHERE CSCID=?";
                if (!cardID.IsEmpty()) db.ExecBound(running, {cardID});
            }
            // Callbacks store the customer themselves, so they must follow when a record is moved
            // to another customer.
            running = L"UPDATE T_Callback SET CustID=? WHERE CSRecordID=?";
            db.ExecBound(running, {custID, strRecordID});
        }

        // Both values must be "1": a client that is applying received data. It books no receipt in
        // this method, but the card count and the balance are still changed.
        const bool clientApplying =
            CUtil::GetMemoryValue(L"_CLIENT_UPDATE") == L"1" && CUtil::GetMemoryValue(L"_ISCLIENT") == L"1";
        // The small tolerance keeps a rounding remainder from producing a receipt. A free record
        // books no money even if a paid amount was entered.
        if (std::fabs(paid) > 0.00001 && !free && !clientApplying) {
            running = L"SaveServiceRecordReceipt " + billCode;
            if (!SaveServiceRecordReceipt(recCode, custID, billCode, doneDate, accID, accName, remark, due, paid)) {
                LogRecordError(running, L"the payment was not booked on " + accName);
                return false;
            }
        }
        // The test looks at due against paid, but the amount added is owed, which is 0 for a free
        // record and on an edit has the later payments taken off as well.
        if (std::fabs(due - paid) > 0.00001) {
            running = L"Update t_customer set CurAmount=CurAmount+(?) where CustCode=?";
            db.ExecBound(running, {RecordValue::Fixed(owed, 2), custID});
        }

        const CString custName = GetCompanyNameByCode(custID);
        CString text;
        running = L"AddWarning " + strRecordID;
        text.Format(L"客户[%s]将在[%s]进行护理服务，请提前预约！", custName.GetString(), nextDate.GetString());
        // Deleting first makes a repeated save replace the reminder instead of adding a second
        // one. Type 1 announces the next service and type 0, below, asks for a follow-up call;
        // both hang on the record id, so the type keeps them apart.
        if (!db.DeleteWarning(1, strRecordID) || !db.AddWarning(custID, strRecordID, nextDate, text, 1)) return false;
        text.Format(L"客户[%s]已于[%s]进行护理服务，请进行电话回访！", custName.GetString(), doneDate.GetString());
        if (!db.DeleteWarning(0, strRecordID) || !db.AddWarning(custID, strRecordID, nextDate, text, 0)) return false;
        // Reached only when both reminders are stored, so a failed reminder also gives up the
        // record, the payment and the card use.
        txn.Release();
        return true;
    } catch (CppSQLite3Exception& e) {
        LogRecordError(running, CString(e.errorMessage()));
    } catch (const std::exception& e) {
        LogRecordError(running, CString(std::string(e.what())));
    }
    return false;
}

// Books the first payment of a record: receipt, item line and account. A number passed in is
// reused, and an empty one makes the method draw its own. It opens no savepoint and catches
// nothing itself, so it relies on the caller's savepoint and handlers.
bool CCustomerBLL::SaveServiceRecordReceipt(CString strRecCode, LPCTSTR szCustID, LPCTSTR szBillCode,
                                            LPCTSTR szDoneDate, LPCTSTR szAccID, LPCTSTR szAccName,
                                            LPCTSTR szRemark, double dDue, double dPaid)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const bool newNumber = strRecCode.IsEmpty();
    if (newNumber) strRecCode = db.GetNewBillCode(kRecordReceiptKind, szDoneDate, 0);
    const CString today = CUtil::GetCurDateTimeString().Left(10);
    const CString custName = GetCustomerNameByCode(szCustID);
    // The "0" stands where a card's receipt passes its row ID; a service record's receipt is tied
    // to it by the bill code alone.
    const CString mainID = InsertReceiptMain(strRecCode, L"0", szBillCode, kRecordPaymentType, szCustID, custName,
                                             CUtil::GetCurUser(), szRemark, today, dDue, dPaid, dDue - dPaid, 0);
    if (dPaid != 0) {
        // Money taken must land on an account, or the save is not done.
        if (mainID.IsEmpty() || mainID == L"0") return false;
        const int accID = RecordWhole(szAccID ? szAccID : L"");
        // The account is credited only after the item line is stored, and each call must report
        // more than 0. A false result makes the caller leave without releasing its savepoint.
        if (InsertReceiptItem(mainID, strRecCode, L"0", szBillCode, kRecordPaymentType, szCustID, custName, 1, today,
                              szRemark, accID, szAccName, 1, L"销售收入", dDue, dPaid, dDue - dPaid, 0, 0) <= 0 ||
            UpdateAccountAmount(accID, szAccName, dPaid) <= 0)
            return false;
    }
    // A reused number was counted when it was first drawn, so only a new one moves the counter on.
    if (newNumber) db.IncBillCodeNo(kRecordReceiptKind, szDoneDate, 0);
    return true;
}

// Counts the service records that name the item; cards sold for it are not looked at. An empty id
// counts as not used. Database errors are not caught here and reach the caller.
BOOL CCustomerBLL::IsServiceUsed(LPCTSTR szServiceID)
{
    const CString id = szServiceID ? szServiceID : L"";
    if (id.IsEmpty()) return FALSE;
    return RecordWhole(CDBAdapter::GetInstance()->ScalarBound(L"SELECT COUNT(*) FROM T_CSRecords WHERE ServiceID=?",
                                                               {id})) > 0;
}

// The caller states whether the item is in use, and this method does not check it. An item in use
// is only renamed and set to Status 1, so old records still find it while GetServiceList no longer
// shows it; an unused one is deleted outright. TRUE means that no error occurred, even if no row
// matched.
BOOL CCustomerBLL::DeleteService(LPCTSTR szServiceID, BOOL bInUse)
{
    const CString id = szServiceID ? szServiceID : L"";
    if (id.IsEmpty()) return FALSE;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    try {
        if (bInUse) {
            // Records keep naming the item; its name is freed for a new one.
            // An item marked already keeps its first mark.
            db.ExecBound(L"UPDATE T_Services SET ServiceName=ServiceName||'-删除'||?,Status=1 WHERE ServiceID=? AND "
                         L"IFNULL(Status,0)=0",
                         {CUtil::GetCurDateTimeString(0), id});
        } else {
            db.ExecBound(L"DELETE FROM T_Services WHERE ServiceID=?", {id});
        }
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(L"CCustomerBLL::DeleteService:" + CString(e.errorMessage()), 1, true);
        return FALSE;
    }
}
