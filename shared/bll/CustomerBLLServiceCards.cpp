// Customers' course and box cards: opening (or re-opening after an edit)
// with the box's stock-out, the opening receipt and the customer's debt, and
// the card read back with its names.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "MainBLLSupport.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <cwchar>

namespace {

using CardValue = CppSQLite3Value;

// This kind goes to both GetNewBillCode and IncBillCodeNo for a card. The two calls must name the
// same kind, or one series would hand out numbers while another moves on.
constexpr int kCardBillKind = 11;    // "FWKK"
constexpr int kReceiptBillKind = 4;  // "SKD"
// Written on the receipt and on its item line to say what the money was for. It has the same value
// as kCardBillKind but belongs to a different set of codes, so the two must not be swapped or
// merged.
constexpr int kCardOpeningReceipt = 11;

// Reads the leading number and ignores what follows, so "12.5x" gives 12.5; empty or non-numeric
// text gives 0 and raises no error.
double ServiceCardNumber(const CString& text) { return std::wcstod(text.GetString(), nullptr); }
// Stops at the first character that is not a digit, so "3.7" gives 3 and empty text gives 0.
int ServiceCardWhole(const CString& text) { return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)); }

// What an edit keeps of the card it replaces.
struct KeptCard {
    // Tells a card that is not stored from one stored without a bill code: the first needs no
    // deletion, the second does, and both get a new number.
    bool found = false;
    CString billCode;
    double lastPay = 0;
    int usedTime = 0;
};

// Must run before the old card is deleted, since the row it reads goes away then. Card id and
// customer code both have to match; otherwise the defaults come back with found left false.
KeptCard ReadKeptCard(CDBAdapter& db, const CString& cardID, const CString& custCode)
{
    KeptCard k;
    CppSQLite3Query q =
        db.QueryBound(L"select BillCode,LastPayAmount,UsedTime from T_CustSerCard where CSCID=? And CustID=?",
                      {cardID, custCode});
    if (!q.eof()) {
        k.found = true;
        k.billCode = q.getStringField(0, L"");
        k.lastPay = q.getFloatField(1, 0.0);
        k.usedTime = q.getIntField(2, 0);
    }
    q.finalize();
    return k;
}

// The first argument is the SQL or the named step that was under way, so the log shows where a
// save stopped.
void LogCardError(const CString& sql, const CString& message)
{
    CSuperLog::WriteLog(L"CCustomerBLL::SaveCustCardItem:" + sql + L" " + message, 1, true);
}

} // namespace

// Returns 1 when saved, -1 when no item is named and 0 for other failures. An edit is not an
// update: the old card is deleted and a new row is written under the same card id and bill code,
// with the used count and later payments carried over. strCardID is both input and output, and an
// empty one is filled with a new id. The fields are positional: 0 to 2 item and stock, 3 content,
// 4 and 5 dates, 6 uses, 7 to 9 amounts, 10 adviser, 11 account, 12 and 13 client data.
int CCustomerBLL::SaveCustCardItem(int nCardType, LPCTSTR szCustName, CString& strCardID,
                                   const std::vector<CString>& fields)
{
    // The highest index read below is 13, so fourteen entries are the least that can be indexed
    // without running past the end.
    if (fields.size() < 14) {
        LogCardError(L"", L"field list too short");
        return 0;
    }
    // A card without its item would be a bill for nothing: refused before
    // anything is written.
    if (fields[0].IsEmpty() || fields[0] == L"0") return -1;

    CDBAdapter& db = *CDBAdapter::GetInstance();
    const CString custName = szCustName ? szCustName : L"";
    const CString now = CUtil::GetCurDateTimeString();
    // Only the date part. Receipts, the paid-off date and the counters use it, while the card's
    // create and update times take the full value.
    const CString today = now.Left(10);
    CString running;
    try {
        // All of it or nothing: a savepoint inside the caller's transaction.
        vel::mainbll::Savepoint txn(L"SaveCustCardItem");

        // The variable running is set before each step because the catch blocks log it; a new step
        // that leaves it unchanged would be reported under the previous step's name.
        running = L"Select ID from T_User where UserName=?";
        const int adviserID = ServiceCardWhole(db.ScalarBound(running, {fields[10]}));
        // An account name that is not found leaves the id at 0 and keeps the name as typed. It
        // matters only when money is booked further down.
        int accID = 0;
        CString accName = fields[11];
        running = L"SELECT AccID,AccName FROM T_Account WHERE AccName=?";
        {
            CppSQLite3Query q = db.QueryBound(running, {fields[11]});
            if (!q.eof()) {
                accID = q.getIntField(0, 0);
                accName = q.getStringField(1, L"");
            }
        }
        CString login = CUtil::GetCurUser();
        if (login.IsEmpty()) login = L"1";
        const int userID = ServiceCardWhole(login);
        // The caller gives a customer name, but cards, receipts and the balance are keyed by code,
        // so the code is looked up once here and used for all of them.
        const CString custCode = GetCustCodeByName(custName);
        const double price = ServiceCardNumber(fields[8]);
        const double paidNow = ServiceCardNumber(fields[9]);

        // For a new card the defaults stand: no bill code, no earlier payments and no used times.
        KeptCard kept;
        if (!strCardID.IsEmpty()) {
            kept = ReadKeptCard(db, strCardID, custCode);
            // The old card's stock and opening receipt go back; later
            // payments stay with the card.
            running = L"DeleteCustCardItem " + strCardID;
            // An id that came in but is not stored for this customer skips the deletion, and the
            // card is then inserted under that id.
            if (kept.found && !DeleteCustCardItem(strCardID, TRUE)) {
                LogCardError(running, L"the earlier card was not taken back");
                return 0;
            }
        }
        // Remembered because a reused number must not advance the counter at the end, while a
        // fresh one must.
        const bool newNumber = kept.billCode.IsEmpty();
        CString billCode = kept.billCode;
        if (newNumber) billCode = db.GetNewBillCode(kCardBillKind, today, 0);
        if (strCardID.IsEmpty()) strCardID = CUtil::GetMiliSecondTime();

        // Later payments count against the price too. With a price of 1000, 300 paid now and 200
        // paid later on the old card, 500 is owed. Paying more than the price makes the figure
        // negative, which lowers the customer's balance below.
        const double owed = price - paidNow - kept.lastPay;
        // A card settled in full gets today as its paid-off date; one with an open or negative
        // amount gets an empty date.
        const CString payEndDate = owed == 0 ? today : CString();
        running = L"INSERT INTO T_CustSerCard(CSCID,SerCardType,CustID,BillCode,ProdID,ProdItemID,ServiceContent,StartDate,"
                  L"EndDate,TotalTime,UsedTime,SalePrice,DiscountPrice,GetAmount,LastPayAmount,OweAmount,PayEndDate,"
                  L"AdviserID,Remark,UserID,CreateDate,UpdateDate,IsClient,ClientNo,ClientBillCode) VALUES "
                  L"(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
        // The values must stay in the order of the column list. UsedTime takes the kept count, so
        // an edit does not give back uses already consumed. The card id is bound twice, first as
        // CSCID and last as ClientBillCode, and both times are now, so an edited card gets a new
        // creation time.
        db.ExecBound(running, {strCardID, nCardType, custCode, billCode, fields[0], fields[1], fields[3], fields[4],
                               fields[5], ServiceCardWhole(fields[6]), kept.usedTime, CardValue::Fixed(ServiceCardNumber(fields[7]), 6),
                               CardValue::Fixed(price, 6), CardValue::Fixed(paidNow, 2),
                               CardValue::Fixed(kept.lastPay, 2), CardValue::Fixed(owed, 2), payEndDate, adviserID,
                               L"", userID, now, now, ServiceCardWhole(fields[12]), fields[13], strCardID});

        // Type 0 is the box card, which hands over a product and so takes it from stock under the
        // card's bill code. An empty result means the stock was not moved, and the whole save
        // fails.
        if (nCardType == 0) {
            running = L"SELECT UnitID FROM V_PRODLISTEX where ProdID=? And ProdItemID=?";
            const CString unitID = db.ScalarBound(running, {fields[0], fields[1]});
            running = L"UpdateProdStockForSale " + fields[0];
            if (UpdateProdStockForSale(fields[0], fields[2], fields[1], unitID, billCode, now, ServiceCardNumber(fields[7]),
                                       price, 1)
                    .IsEmpty()) {
                LogCardError(running, L"the box's stock was not taken out");
                return 0;
            }
        }

        // On a client applying received data the host's receipt follows in
        // its own packet.
        const bool clientApplying =
            CUtil::GetMemoryValue(L"_CLIENT_UPDATE") == L"1" && CUtil::GetMemoryValue(L"_ISCLIENT") == L"1";
        // Money taken is booked whatever the price: a card given away with
        // money paid still put that money into an account.
        if (!clientApplying && paidNow != 0) {
            // The receipt links to the row's numeric ID, not to the card id, and that ID exists
            // only after the insert above. The newest row is taken if several share the card id.
            running = L"SELECT ID FROM T_CustSerCard WHERE CSCID=? ORDER BY ID DESC LIMIT 1";
            const CString rowID = db.ScalarBound(running, {strCardID});
            const CString recCode = db.GetNewBillCode(kReceiptBillKind, now, 0);
            running = L"InsertReceiptMain " + recCode;
            const CString mainID = InsertReceiptMain(recCode, rowID, billCode, kCardOpeningReceipt, custCode, custName,
                                                     fields[10], L"", today, price, paidNow, owed, 0);
            // Both an empty id and "0" mean that no receipt row was made; going on would attach
            // the item line to nothing.
            if (mainID.IsEmpty() || mainID == L"0") {
                LogCardError(running, L"the receipt was not written");
                return 0;
            }
            CString remark;
            remark.Format(L"%s[%s]账户收款%.02lf", today.GetString(), accName.GetString(), paidNow);
            running = L"InsertReceiptItem " + recCode;
            // The order matters: the account is credited only once the item line is written,
            // because the second call is not reached when the first fails. If either fails, the
            // save returns without releasing the savepoint.
            if (InsertReceiptItem(mainID, recCode, rowID, billCode, kCardOpeningReceipt, custCode, custName, 1, today,
                                  remark, accID, accName, 1, L"销售收入", price, paidNow, owed, 0, 0) <= 0 ||
                UpdateAccountAmount(accID, accName, paidNow) <= 0) {
                LogCardError(running, L"the account " + accName + L" was not booked");
                return 0;
            }
            db.IncBillCodeNo(kReceiptBillKind, today, 0);
        }

        // The debt is added to the running balance rather than set, so this must happen exactly
        // once per save.
        running = L"Update t_customer set CurAmount=CurAmount+(?) where CustCode=?";
        db.ExecBound(running, {CardValue::Fixed(owed, 2), custCode});
        // A new card moves the bill counter on. An edited card keeps its number, and the records
        // of its uses are given the changed price instead.
        if (newNumber)
            db.IncBillCodeNo(kCardBillKind, today, 0);
        else if (!UpdateCardRecordBonusPrice(strCardID, price))
            return 0;
        // Must stay the last step: each return above leaves the savepoint unreleased, and that is
        // what makes the save all or nothing.
        txn.Release();
        return 1;
    } catch (CppSQLite3Exception& e) {
        LogCardError(running, CString(e.errorMessage()));
    } catch (const std::exception& e) {
        LogCardError(running, CString(std::string(e.what())));
    }
    return 0;
}

// Sets one price on all records of the card. A card without records still gives TRUE, because the
// number of changed rows is not looked at; only a database error gives FALSE.
BOOL CCustomerBLL::UpdateCardRecordBonusPrice(LPCTSTR szCardID, double dBonusPrice)
{
    try {
        CDBAdapter::GetInstance()->ExecBound(L"UPDATE T_CSRecords SET BonusPrice=? WHERE CSCID=?",
                                             {CardValue::Fixed(dBonusPrice, 2), szCardID});
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(L"CCustomerBLL::UpdateCardRecordBonusPrice:" + CString(e.errorMessage()), 1, true);
        return FALSE;
    }
}

// Two small look-ups run first and shape the main query: the card type decides where the item name
// comes from, and the payment decides whether receipts are joined. The caller gets the card's own
// columns after the four looked-up names.
CppSQLite3Query CCustomerBLL::GetCustCardItemByID(LPCTSTR szCardID)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const CString id = szCardID ? szCardID : L"";
    CString sql;
    try {
        // An unknown card reads as -1 and so takes the service branch; the main query then simply
        // finds no row.
        const int kind = ServiceCardWhole(db.ScalarBound(L"SELECT SerCardType FROM T_CustSerCard Where CSCID=?", {id}, L"-1"));
        const bool paid =
            ServiceCardWhole(db.ScalarBound(L"SELECT count(1) FROM T_CustSerCard Where CSCID=? And GetAmount>0", {id})) > 0;
        const CString item = kind == 0 ? L"(SELECT ProdName FROM V_PRODLISTEX p WHERE p.ProdID=a.ProdID AND "
                                         L"p.ProdItemID=a.ProdItemID LIMIT 1)"
                                       : L"(SELECT ServiceName FROM T_Services s WHERE s.ServiceID=a.ProdID LIMIT 1)";
        // The id is placed in the text between quotes, so it must go through SqlEscape; the other
        // inserted parts are fixed strings from this method. The receipt join is limited to
        // AmountType 1, the opening payment, so later payments do not repeat the card's row.
        // AdviserID is compared as text, hence the cast of the user's ID.
        sql.Format(L"SELECT u.UserName,%s AS ProdName,c.CustName,%s AS AccountName,a.* FROM T_CustSerCard a LEFT JOIN "
                   L"T_User u ON a.AdviserID=CAST(u.ID AS TEXT) LEFT JOIN T_Customer c ON a.CustID=c.CustCode %s WHERE "
                   L"a.CSCID='%s';",
                   item.GetString(), paid ? L"IFNULL(r.AccountName,'')" : L"''",
                   paid ? L"LEFT JOIN T_Receipts r ON r.BillCode=a.BillCode AND r.AmountType=1" : L"",
                   SqlEscape(id).GetString());
        return db.ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        // The logged text is empty when one of the two look-ups failed, since the main query had
        // not been built yet.
        CSuperLog::WriteLog(L"CCustomerBLL::GetCustCardItemByID:" + sql, 1, true);
        return CppSQLite3Query();
    }
}

// The uses made of one card, newest first. Card and customer must both match. The left joins keep
// a record in the list when its service, users or customer can no longer be found, with empty
// names.
CppSQLite3Query CCustomerBLL::GetCustCardUsedItemByID(LPCTSTR szCardID, LPCTSTR szCustCode)
{
    const wchar_t* sql =
        L"SELECT A.CSRecordID AS CSRID,A.CSCID,A.CustID,A.DiscountPrice AS DisPrice,A.AdviserID AS AdvUserID,"
        L"A.DoUserID,A.Times,A.GetAmount,A.Remark,A.DoneDate,s.ServiceCode,s.ServiceName,s.TypeID,"
        L"CASE WHEN A.IsFree='1' THEN '\u221a' ELSE '' END AS IsFree,u1.UserName AS AdvUserName,"
        L"u2.UserName AS DoUserName,c.CustName,A.CallbackID AS Callback FROM T_CSRecords A "
        L"LEFT JOIN T_Services s ON A.ServiceID=s.ServiceID "
        L"LEFT JOIN T_User u1 ON A.AdviserID=CAST(u1.ID AS TEXT) "
        L"LEFT JOIN T_User u2 ON A.DoUserID=CAST(u2.ID AS TEXT) "
        L"LEFT JOIN T_Customer c ON A.CustID=c.CustCode "
        L"WHERE A.CSCID=? AND A.CustID=? ORDER BY A.DoneDate DESC,A.ID DESC;";
    try {
        return CDBAdapter::GetInstance()->QueryBound(sql, {szCardID ? szCardID : L"", szCustCode ? szCustCode : L""});
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(CString(L"CCustomerBLL::GetCustCardUsedItemByID:") + sql, 1, true);
        return CppSQLite3Query();
    }
}

// An empty customer, item or keyword switches that filter off. Flag bit 1 keeps cards that still
// owe money, and bit 2 keeps cards with uses left that have not ended. With nFlags 3, a card with
// 4 of 10 uses taken but nothing owed is dropped by the first bit.
CppSQLite3Query CCustomerBLL::GetOpenedCardList(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szCustName,
                                                LPCTSTR szItemName, LPCTSTR szKeyword, int nFlags)
{
    // One parameter list for both halves: ?1..?2 the dates, ?3 customer, ?4
    // item, ?5 keyword (matched inside the card's content), ?6 flags, ?7 today.
    // Box cards join the product tables themselves: the product view computes
    // its SKU item id and so takes no index.
    const wchar_t* filters =
        L" AND A.StartDate BETWEEN ?1 AND ?2 AND (?3='' OR e.CustName=?3)"
        L" AND (?5='' OR instr(A.ServiceContent,?5)>0) AND ((?6&1)=0 OR A.OweAmount>0)"
        L" AND ((?6&2)=0 OR (A.TotalTime>A.UsedTime AND A.EndDate>=?7))";
    CString sql;
    // The same filter text goes into both halves, and its numbered parameters let one list of
    // seven values serve both. The halves split on SerCardType, so UNION ALL cannot show a card
    // twice. A column added to one half must be added to the other.
    sql.Format(L"SELECT u.UserName,e.CustName,p.ProdName AS ProdName,A.* FROM T_CustSerCard A "
               L"LEFT JOIN T_Prod p ON A.ProdID=p.ProdID "
               L"LEFT JOIN T_User u ON A.AdviserID=CAST(u.ID AS TEXT) LEFT JOIN T_Customer e ON A.CustID=e.CustCode "
               L"WHERE A.SerCardType=0 AND (?4='' OR p.ProdName=?4)%s "
               L"UNION ALL "
               L"SELECT u.UserName,e.CustName,d.ServiceName AS ProdName,A.* FROM T_CustSerCard A "
               L"LEFT JOIN T_Services d ON A.ProdID=d.ServiceID "
               L"LEFT JOIN T_User u ON A.AdviserID=CAST(u.ID AS TEXT) LEFT JOIN T_Customer e ON A.CustID=e.CustCode "
               L"WHERE A.SerCardType=1 AND (?4='' OR d.ServiceName=?4)%s "
               L"ORDER BY StartDate DESC,ID DESC;",
               filters, filters);
    const CString today = CUtil::GetCurDateTimeString().Left(10);
    try {
        // The list follows ?1 to ?7. The dates have no "empty means all" test: an empty end date
        // leaves out every card that has a start date.
        return CDBAdapter::GetInstance()->QueryBound(
            sql, {szFrom ? szFrom : L"", szTo ? szTo : L"", szCustName ? szCustName : L"", szItemName ? szItemName : L"",
                  szKeyword ? szKeyword : L"", nFlags, today});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}
