/*
 * Keeps membership cards in T_VipCard and what was done with them in T_VipCardOptList, and holds
 * the two in step. SaveVipCard writes only the card row. SaveVipCardOpt records an operation and
 * then moves the card's amounts, end date or status by it, and DeleteVipOpt marks the operation
 * deleted and applies the reverse, so a change to one of these two needs the matching change in
 * the other. Both choose their arithmetic from the card type's bits. An empty UpdateDate in either
 * table is what the upload functions at the end select by, so clearing it queues a row for
 * sending.
 */
#include "VelDataCommon.h"
#include "VelDataCommonPacket.h"

#include "AccountBLL.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"

#include <cwchar>
#include <vector>

using namespace vel::billdata;

namespace {

enum CardBits { kCountCard = 256, kPeriodCard = 512 };
enum CardKind { kCount, kPeriod, kValue };
// These numbers are stored in OptType, and some statements below spell them out, as in(0,2) and
// in(6) do, so a renumbering would misread the rows already saved.
enum OptKind { kIssue = 0, kUse = 1, kTopUp = 2, kReturn = 3, kLost = 4, kFound = 5, kStop = 6, kEnable = 7 };

// The type is a set of bits, tested in this order: 256 is a count card, 512 a period card, 768 has
// both bits and still counts as a count card, and 0 or another value without them is a value card.
CardKind KindOf(int nCardType)
{
    if (nCardType & kCountCard) return kCount;
    if (nCardType & kPeriodCard) return kPeriod;
    return kValue;
}

// Uses of a count card are whole numbers.
int Uses(double d) { return static_cast<int>(d); }

// Takes a finished statement, so the caller has to escape the values in it. The result is trimmed,
// which lets callers treat a field of blanks as empty.
CString Scalar(CDBAdapter& db, const CString& sql)
{
    CString s = FirstText(db, sql);
    s.Trim();
    return s;
}

// The same of a statement kept prepared, with the values bound (a card used
// at a checkout runs these inside the checkout's transaction).
CString ScalarOf(CDBAdapter& db, LPCTSTR sql, std::initializer_list<CppSQLite3Value> values)
{
    CString s = db.ScalarBound(sql, values, L"");
    s.Trim();
    return s;
}

// The name is copied into the card and operation rows, so each row holds the name as it was at its
// save.
CString CustName(CDBAdapter& db, LPCTSTR szCustCode)
{
    return ScalarOf(db, L"select CustName from T_Customer where CustCode=?;", {szCustCode});
}

CString UserID(CDBAdapter& db, LPCTSTR szUserName)
{
    return ScalarOf(db, L"select ID from T_User where UserName=?;", {szUserName});
}

// A null or empty name falls back to the shop name in the settings, so callers can pass either
// one.
CString ShopName(LPCTSTR szShopName)
{
    CString s = szShopName ? szShopName : L"";
    // Read at every card payment of a checkout.
    if (s.IsEmpty()) s = vel::packet::SettingsValue(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    return s;
}

// The latest end date of the card's issue and top-ups still standing;
// today when there is none.
CString LatestEndDate(CDBAdapter& db, const CString& strCardID)
{
    // Only rows with IsDelete = 0 count, so an operation being undone must be marked deleted
    // before this is asked. With an issue to 2024-06-30 and a top-up to 2025-06-30, undoing the
    // top-up gives 2024-06-30. Max compares text, which finds the latest date as long as dates are
    // stored year first and in equal width.
    CString sql;
    sql.Format(L"select Max(EndDate) as EndDate from T_VipCardOptList where CardID = '%s' And OptType in(0,2)  And "
               L"IsDelete = 0 ",
               SqlEscape(strCardID));
    const CString s = Scalar(db, sql);
    return s.IsEmpty() ? Today() : s;
}

// Removes the money records whose bill code is one of the card's top-ups or
// returns.
// Card money goes back with the points it earned: a receipt's points are
// booked under its code (type 4), to whoever held the card then.
void TakeBackReceipts(const std::vector<CString>& codes)
{
    CAccountBLL account;
    for (const CString& code : codes) {
        // The left joins that collect these codes give an empty one for an operation without a
        // receipt.
        if (code.IsEmpty()) continue;
        CCustomerBLL::TakeBackScore(code, 4);
        account.DeleteRecPayRecord(code);
    }
}

// Reaches every top-up and return matched by one column. szColumn goes into the statement as
// written, so it has to be a column name fixed in the code, while strKey is escaped here.
void DeleteCardMoney(CDBAdapter& db, LPCTSTR szColumn, const CString& strKey)
{
    CString sql;
    sql.Format(L"select b.RecCode as RecCode from T_VipCardOptList a left join T_ReceiptsMain b on a.OptID = "
               L"b.BillCode where %s='%s' And OptType in(%d,%d);",
               szColumn, SqlEscape(strKey), kTopUp, kReturn);
    std::vector<CString> codes;
    // The codes are read to the end and the query closed before a receipt is removed, so nothing
    // is deleted from the table while it is still being read.
    CppSQLite3Query q = db.ExecQuery(sql);
    for (; !q.eof(); q.nextRow()) codes.push_back(q.getStringField(0, L""));
    q.finalize();
    TakeBackReceipts(codes);
}

// Callers put each statement into sql before running it, because this text is how the log shows
// which step failed. A bound statement is logged with its question marks, without the values.
void VelDataCommonBillVipCardLogError(LPCTSTR szWhere, const CString& sql)
{
    CString s;
    s.Format(L"%s:Error +%s", szWhere, sql);
    Log(s);
}

} // namespace

// Creates a card, or overwrites it when the card number already belongs to the same CardID. The
// result is FALSE for an empty number, a number held by another card or a database error, with the
// reason in pstrError, which may be null. No operation row is written here.
BOOL CVelDataCommon::SaveVipCard(LPCTSTR szCardID, LPCTSTR szCardName, LPCTSTR szCustCode, LPCTSTR szUserName,
                                 LPCTSTR szShopName, LPCTSTR szInitPassWord, int nUpload, const Json::Value& card,
                                 CString* pstrError)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    try {
        CString strCardID = szCardID ? szCardID : L"";
        // A card that comes without an id gets a new one from the clock, so if its number is
        // already taken the holder will not match and the save is refused.
        if (strCardID.IsEmpty()) strCardID = CUtil::GetMiliSecondTime();
        const CString strCustName = CustName(*db, szCustCode);
        // The column holds the holder's telephone, by which the card lists
        // find the card; the card's password is PassWord.
        CString strPassWord = szInitPassWord ? szInitPassWord : L"";
        // The caller's value wins, and the customer's telephone only fills a blank.
        if (strPassWord.IsEmpty()) {
            sql.Format(L"select Tel from T_Customer where CustCode='%s';", SqlEscape(szCustCode));
            strPassWord = Scalar(*db, sql);
        }
        const CString strUserID = UserID(*db, szUserName);

        const CString strCardNo = JsonText(card, "SNO");
        const int nCardType = static_cast<int>(TextToNumber(JsonText(card, "SNOFlag", L"0")));
        // These three amounts give the balance when LeaveAmount is missing or blank: 100 added, 20
        // free and 30 used leave 90. A type of exactly 512 starts at 0 instead.
        const double dAdd = JsonNumber(card, "AddAmount");
        const double dFree = JsonNumber(card, "FreeAmount");
        const double dUsed = JsonNumber(card, "UsedAmount");
        // What is left comes with the card when its maker knows it (an
        // imported period card keeps the uses it was sold with).
        const double dLeave = card.isObject() && card.isMember("LeaveAmount") && !JsonText(card, "LeaveAmount").IsEmpty()
                                  ? JsonNumber(card, "LeaveAmount")
                                  : nCardType == kPeriodCard ? 0.0 : dFree + dAdd - dUsed;
        const double dRate = JsonNumber(card, "DiscountRate", 1.0);
        const CString strRemark = JsonText(card, "Remark");
        CString strStart = JsonText(card, "StartDate", Today());
        const CString strEnd = JsonText(card, "EndDate", Today());
        if (strStart.IsEmpty() || strEnd.IsEmpty()) strStart = Today();
        const CString strShop = ShopName(szShopName);

        if (strCardNo.IsEmpty()) {
            if (pstrError) *pstrError = L"卡号不能为空！";
            return FALSE;
        }

        sql.Format(L"select CardID from T_VipCard where CardNo='%s'", SqlEscape(strCardNo));
        // Every holder of the number is collected, not just the first, so that a second card with
        // it cannot hide behind the card being saved.
        std::vector<CString> holders;
        {
            CppSQLite3Query q = db->ExecQuery(sql);
            for (; !q.eof(); q.nextRow()) holders.push_back(q.getStringField(0, L""));
            q.finalize();
        }
        for (const CString& holder : holders) {
            if (holder == strCardID) continue;
            CString strError;
            strError.Format(L"卡号[%s]已被其他会员卡使用，不能保存！", strCardNo.GetString());
            if (pstrError) *pstrError = strError;
            Log(CString(L"CVelDataCommon::SaveVipCard:") + strError);
            return FALSE;
        }

        const CString strNow = Now();
        // With nUpload set the date stays empty and GetVipCardUploadJson will pick the row up.
        // Otherwise the current time keeps the row out of the upload.
        const CString strUpdate = nUpload ? CString() : strNow;
        // The loop above has returned if another card held the number, so whatever is left in
        // holders is this same card.
        if (!holders.empty()) {
            // The same card saved again: its operations, money and state stay.
            sql.Format(L"Update T_VipCard set CustCode='%s',CustName='%s',CardName='%s',DiscountRate=%.08lf,"
                       L"CardType=%d,ShopName='%s',InitPassWord='%s',AddAmount=%.08lf,FreeAmount=%.08lf,"
                       L"UsedAmount=%.08lf,LeaveAmount=%.08lf,StartDate='%s',EndDate='%s',Remark='%s',UserID='%s',"
                       L"UserName='%s',UpdateDate='%s' where CardID='%s';",
                       SqlEscape(szCustCode), SqlEscape(strCustName), SqlEscape(szCardName), dRate, nCardType,
                       SqlEscape(strShop), SqlEscape(strPassWord), dAdd, dFree, dUsed, dLeave, SqlEscape(strStart),
                       SqlEscape(strEnd), SqlEscape(strRemark), SqlEscape(strUserID), SqlEscape(szUserName),
                       strUpdate, SqlEscape(strCardID));
            // The four amounts replace the stored ones, so card must carry the full current
            // figures and not a change. CardNo, Status and CreateDate are absent from the
            // statement and keep their values.
            db->ExecDML(sql);
            return TRUE;
        }
        // A new card starts with Status 1, the same value that finding or enabling a card sets
        // again later.
        sql.Format(L"Insert into T_VipCard(CardID,CustCode,CustName,CardNo,CardName,DiscountRate,CardType,ShopName,"
                   L"InitPassWord,AddAmount,FreeAmount,UsedAmount,LeaveAmount,StartDate,EndDate,Remark,UserID,UserName,"
                   L"Status,CreateDate,UpdateDate)values('%s','%s','%s','%s','%s',%.08lf,%d,'%s','%s',%.08lf,%.08lf,"
                   L"%.08lf,%.08lf,'%s','%s','%s','%s','%s',1,'%s','%s');",
                   SqlEscape(strCardID), SqlEscape(szCustCode), SqlEscape(strCustName), SqlEscape(strCardNo),
                   SqlEscape(szCardName), dRate, nCardType, SqlEscape(strShop), SqlEscape(strPassWord), dAdd, dFree,
                   dUsed, dLeave, SqlEscape(strStart), SqlEscape(strEnd), SqlEscape(strRemark), SqlEscape(strUserID),
                   SqlEscape(szUserName), strNow, strUpdate);
        db->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        VelDataCommonBillVipCardLogError(L"CVelDataCommon::SaveVipCard", sql);
        if (pstrError) *pstrError = L"保存会员卡失败！";
        return FALSE;
    }
    return TRUE;
}

// Records one operation and then applies it to the card. An existing szOptID means a correction:
// the old effect is undone and the row replaced. That undo also takes back the receipts booked
// under the operation when it is a top-up or a return, so new receipts have to be booked after
// this call and not before it.
BOOL CVelDataCommon::SaveVipCardOpt(LPCTSTR szOptID, LPCTSTR szCustCode, LPCTSTR szCardID, LPCTSTR szUserName,
                                    LPCTSTR szShopName, int nOptType, LPCTSTR szOptDate, LPCTSTR szRemark,
                                    int nIsTongji, int nUpload, int nNoCardUpdate, const Json::Value& opt,
                                    double dBillAmount, double dDiscount, double dGetAmount)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    try {
        CString strOptID = szOptID ? szOptID : L"";
        const CString strCardID = szCardID ? szCardID : L"";
        if (strOptID.IsEmpty()) {
            strOptID = CUtil::GetMiliSecondTime();
        } else {
            // With 100 on a value card, a counted use of 30 leaves 70. Saved again as 50, the undo
            // brings back 100 and the new use leaves 50, not 20.
            sql = L"select count(1) from T_VipCardOptList where OptID=?";
            if (std::wcstol(ScalarOf(*db, sql, {strOptID}).GetString(), nullptr, 10) > 0) {
                // Saved again: the old effect goes first, so the card moves
                // only by the difference.
                DeleteVipOpt(strOptID);
                // The undo only marks the row as deleted, so it is removed here to free the OptID
                // for the insert below. A row that was already marked is not undone a second time,
                // just replaced.
                sql.Format(L"delete from T_VipCardOptList where OptID='%s'", SqlEscape(strOptID));
                db->ExecDML(sql);
            }
        }

        const CString strCustName = CustName(*db, szCustCode);
        const CString strUserID = UserID(*db, szUserName);
        const CString strShop = ShopName(szShopName);
        CString strCardNo;
        int nCardType = 0;
        // The number and type are copied into the operation, and DeleteVipOpt later reads the type
        // from there, so the undo uses the same arithmetic even if the card's type has changed
        // since. An unknown card leaves the number empty and the type 0, which counts as a value
        // card.
        sql = L"select CardNo,CardType from T_VipCard where CardID=?;";
        {
            CppSQLite3Query q = db->QueryBound(sql, {strCardID});
            if (!q.eof()) {
                strCardNo = q.getStringField(L"CardNo", L"");
                nCardType = q.getIntField(L"CardType", 0);
            }
            q.finalize();
        }

        const double dAdd = JsonNumber(opt, "AddAmount");
        const double dFree = JsonNumber(opt, "FreeAmount");
        CString strStart = JsonText(opt, "StartDate");
        CString strEnd = JsonText(opt, "EndDate");
        if (strStart.IsEmpty()) strStart = Today();
        if (strEnd.IsEmpty()) strEnd = Today();
        const CString strNow = Now();
        // Names, question marks and the bound values below match by position only, so a new column
        // has to be added at the same place in all three.
        sql = L"Insert into T_VipCardOptList(OptID,CustCode,CustName,CardID,CardNo,CardType,OptType,OptDate,ShopName,"
              L"AddAmount,FreeAmount,StartDate,EndDate,BillAmount,Discount,GetAmount,UserID,UserName,Remark,IsTongji,"
              L"CreateDate,UpdateDate)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
        const CString strUpdate = nUpload ? CString() : strNow;
        // The amounts as the text of the statement had them (eight decimals).
        using V = CppSQLite3Value;
        db->ExecBound(sql, {strOptID, szCustCode, strCustName, strCardID, strCardNo, nCardType, nOptType, szOptDate,
                            strShop, V::Fixed(dAdd, 8), V::Fixed(dFree, 8), strStart, strEnd, V::Fixed(dBillAmount, 8),
                            V::Fixed(dDiscount, 8), V::Fixed(dGetAmount, 8), strUserID, szUserName, szRemark, nIsTongji,
                            strNow, strUpdate});
        // The operation is on record at this point, and with nNoCardUpdate the card row is left as
        // it is.
        if (nNoCardUpdate) return FALSE;

        // Escaped for the formatted statements only. The bound ones take strCardID itself, since
        // an escaped text there would be searched for literally.
        const CString id = SqlEscape(strCardID);
        const CardKind kind = KindOf(nCardType);
        // From here on a text in sql means one statement still to be run after the switch. A case
        // that runs its own last statement has to empty it again.
        sql.Empty();
        switch (nOptType) {
        case kUse:
            // Kept prepared: a card part of a checkout comes here.
            if (kind == kCount && nIsTongji == 1) {
                // Only uses with nIsTongji equal to 1 touch a count card: one use on a card with
                // 10 left gives 9 left and one more used. The number is cut to a whole one, so 1.9
                // counts as 1.
                sql = L"Update T_VipCard set UsedAmount=UsedAmount+?,LeaveAmount=LeaveAmount-? where CardID=?";
                db->ExecBound(sql, {Uses(dAdd), Uses(dAdd), strCardID});
            } else if (kind == kPeriod) {
                // A period card has no balance to lower, so its uses are only counted and
                // LeaveAmount stays untouched.
                sql = L"Update T_VipCard set UsedAmount=UsedAmount+? where CardID=?";
                db->ExecBound(sql, {Uses(dAdd), strCardID});
            } else if (kind == kValue && nIsTongji == 1) {
                // The card moves by the amount at two decimals, while the operation row above
                // keeps eight.
                sql = L"Update T_VipCard set UsedAmount=UsedAmount+?,LeaveAmount=LeaveAmount-? where CardID=?";
                db->ExecBound(sql, {CppSQLite3Value::Fixed(dAdd, 2), CppSQLite3Value::Fixed(dAdd, 2), strCardID});
            }
            // The statement was already run with its values. Left in place, it would be run again
            // after the switch, this time with nothing bound.
            sql.Empty();
            break;
        case kTopUp:
            if (kind == kCount) {
                // Each part is cut to a whole number before the two are added, so LeaveAmount
                // moves by exactly what the other columns gain. With 2.9 added and 1.9 free that
                // is 2 + 1 = 3, where cutting the sum 4.8 would give 4.
                sql.Format(L"Update T_VipCard set EndDate='%s',AddAmount=AddAmount+%d,FreeAmount=FreeAmount+%d,"
                           L"LeaveAmount=LeaveAmount+%d where CardID='%s'",
                           SqlEscape(strEnd), Uses(dAdd), Uses(dFree), Uses(dAdd) + Uses(dFree), id);
            } else if (kind == kPeriod) {
                // For a period card a top-up means just a new end date, which replaces the old one
                // even when it is earlier.
                sql.Format(L"Update T_VipCard set EndDate='%s' where CardID='%s'", SqlEscape(strEnd), id);
            } else {
                sql.Format(L"Update T_VipCard set EndDate='%s',AddAmount=AddAmount+%.02lf,FreeAmount=FreeAmount+%.02lf,"
                           L"LeaveAmount=LeaveAmount+%.02lf where CardID='%s'",
                           SqlEscape(strEnd), dAdd, dFree, dAdd + dFree, id);
            }
            break;
        // A returned card gets Status 2, an end date far in the past and, unless it is a period
        // card, a balance of 0. AddAmount, FreeAmount and UsedAmount must stay as they are,
        // because the undo works the balance out of them again.
        case kReturn: {
            if (kind == kPeriod) {
                sql.Format(L"Update T_VipCard set EndDate='%s',Status=2 where CardID='%s'", L"1970-01-01", id);
            } else {
                sql.Format(L"Update T_VipCard set EndDate='%s',LeaveAmount=0,Status=2 where CardID='%s'", L"1970-01-01",
                           id);
            }
            db->ExecDML(sql);
            // The number is renamed so that it can be issued again.
            const COleDateTime now = COleDateTime::GetCurrentTime();
            CString strNewNo;
            // Card 8001 returned on 5 March 2024 at 14:07 becomes 8001-退卡202403051407. SaveVipCard
            // compares whole numbers, so 8001 no longer counts as taken.
            strNewNo.Format(L"%s-退卡%d%02d%02d%02d%02d", strCardNo, now.GetYear(), now.GetMonth(), now.GetDay(),
                            now.GetHour(), now.GetMinute());
            sql.Format(L"Update T_VipCard set CardNo='%s',UpdateDate='' where CardID='%s'", SqlEscape(strNewNo), id);
            db->ExecDML(sql);
            // The new number goes to all operations of the card, including the return just
            // inserted, and the emptied UpdateDate queues them for upload again.
            sql.Format(L"Update T_VipCardOptList set CardNo='%s',UpdateDate='' where CardID='%s'", SqlEscape(strNewNo),
                       id);
            break;
        }
        // Status is 1 for a card in use, 2 for a returned, 3 for a lost and 4 for a stopped one.
        case kLost:
            sql.Format(L"Update T_VipCard set Status=3,UpdateDate='' where CardID='%s'", id);
            break;
        case kFound:
            sql.Format(L"Update T_VipCard set Status=1,UpdateDate='' where CardID='%s'", id);
            break;
        // EndDate is not changed by a stop. The days the card had left must come in as this
        // operation's AddAmount, since both enabling the card and undoing the stop read them from
        // there.
        case kStop:
            sql.Format(L"Update T_VipCard set Status=4,UpdateDate='' where CardID='%s'", id);
            break;
        case kEnable: {
            // The highest ID is the newest stop, and its AddAmount holds the days saved then.
            // Stopped with 40 days left, the card ends 40 days from today, however long it was
            // stopped.
            sql.Format(L"select AddAmount from T_VipCardOptList where CardID = '%s' And OptType in(6) order by ID desc;",
                       id);
            const int nDays = Uses(TextToNumber(Scalar(*db, sql)));
            sql.Format(L"Update T_VipCard set EndDate='%s',Status=1,UpdateDate='' where CardID='%s'",
                       TodayPlusDays(nDays), id);
            break;
        }
        // An issue lands here too: its operation is recorded, but the card row is left unchanged.
        default:
            break;
        }
        if (!sql.IsEmpty()) db->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        VelDataCommonBillVipCardLogError(L"CVelDataCommon::SaveVipCardOpt", sql);
        return FALSE;
    }
    return TRUE;
}

// Marks the operation deleted and reverses its effect on the card. The result is FALSE when the
// operation is unknown, already taken back or the database fails.
BOOL CVelDataCommon::DeleteVipOpt(LPCTSTR szOptID)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    try {
        // RecCode has to stay the first column because it is read by position below. The join
        // gives one row for each receipt, with the operation's own fields repeated in all of them,
        // or a single row with an empty code when there is no receipt.
        sql.Format(L"select b.RecCode,a.* from T_VipCardOptList a left join T_ReceiptsMain b on a.OptID = b.BillCode "
                   L"where OptID='%s';",
                   SqlEscape(szOptID));
        CppSQLite3Query q = db->ExecQuery(sql);
        if (q.eof()) return FALSE;
        // An operation already taken back has nothing left to undo.
        if (q.getIntField(L"IsDelete", 0) != 0) return FALSE;
        // The operation's fields are taken from the first row, before the loop below moves past it
        // to gather the remaining receipt codes.
        const CString strCardID = q.getStringField(L"CardID", L"");
        const int nOptType = q.getIntField(L"OptType", 0);
        const int nCardType = q.getIntField(L"CardType", 0);
        const double dAdd = q.getFloatField(L"AddAmount", 0.0);
        const double dFree = q.getFloatField(L"FreeAmount", 0.0);
        const int nIsTongji = q.getIntField(L"IsTongji", 1);
        std::vector<CString> codes;
        for (; !q.eof(); q.nextRow()) {
            const CString code = q.getStringField(0, L"");
            if (!code.IsEmpty()) codes.push_back(code);
        }
        q.finalize();

        // This has to come before the switch: LatestEndDate skips deleted rows, and a top-up not
        // yet marked would hand its own end date back to the card.
        sql.Format(L"Update T_VipCardOptList Set IsDelete=1,UpdateDate='' where OptID = '%s'", SqlEscape(szOptID));
        db->ExecDML(sql);

        const CString id = SqlEscape(strCardID);
        const CardKind kind = KindOf(nCardType);
        sql.Empty();
        switch (nOptType) {
        // Undoing the issue undoes the whole card: the receipts and points of its top-ups and
        // returns go, all its operations are marked deleted, and the card row itself is removed,
        // which frees its number.
        case kIssue:
            DeleteCardMoney(*db, L"CardID", strCardID);
            sql.Format(L"Update T_VipCardOptList Set IsDelete=1,UpdateDate='' where CardID='%s';", id);
            db->ExecDML(sql);
            sql.Format(L"delete from T_VipCard where CardID='%s'", id);
            break;
        case kUse:
            // A period card counts every use, free ones too, so its undo
            // always uncounts.
            if (kind == kPeriod) {
                sql.Format(L"Update T_VipCard set UsedAmount=UsedAmount-%d where CardID='%s'", Uses(dAdd), id);
            } else if (nIsTongji != 0 && kind == kCount) {
                sql.Format(L"Update T_VipCard set UsedAmount=UsedAmount-%d,LeaveAmount=LeaveAmount+%d where CardID='%s'",
                           Uses(dAdd), Uses(dAdd), id);
            } else if (nIsTongji != 0) {
                // The same two decimals as in the save, so the undo moves the card by the same
                // figure.
                sql.Format(L"Update T_VipCard set UsedAmount=UsedAmount-%.02lf,LeaveAmount=LeaveAmount+%.02lf where "
                           L"CardID='%s'",
                           dAdd, dAdd, id);
            }
            break;
        case kTopUp:
            if (kind == kCount) {
                // Cut to whole numbers in the same way as the top-up, part by part, or the undo
                // could take off a different count than was added.
                sql.Format(L"Update T_VipCard set AddAmount=AddAmount-%d,FreeAmount=FreeAmount-%d,"
                           L"LeaveAmount=LeaveAmount-%d where CardID='%s'",
                           Uses(dAdd), Uses(dFree), Uses(dAdd) + Uses(dFree), id);
            } else if (kind == kPeriod) {
                // The end date falls back to the latest one among the issue and top-ups that
                // remain, or to today when none does.
                sql.Format(L"Update T_VipCard set EndDate='%s' where CardID='%s'",
                           SqlEscape(LatestEndDate(*db, strCardID)), id);
            } else {
                sql.Format(L"Update T_VipCard set AddAmount=AddAmount-%.02lf,FreeAmount=FreeAmount-%.02lf,"
                           L"LeaveAmount=LeaveAmount-%.02lf where CardID='%s'",
                           dAdd, dFree, dAdd + dFree, id);
            }
            db->ExecDML(sql);
            // The update has been run, and a text left here would subtract the top-up a second
            // time after the switch.
            sql.Empty();
            TakeBackReceipts(codes);
            break;
        case kReturn: {
            const CString strEnd = SqlEscape(LatestEndDate(*db, strCardID));
            if (kind == kPeriod) {
                sql.Format(L"Update T_VipCard set EndDate='%s',Status=1 where CardID='%s'", strEnd, id);
            } else {
                // The return set the balance to 0, so it is worked out again from the columns the
                // return left alone: 100 added plus 20 free minus 30 used gives 90.
                sql.Format(L"Update T_VipCard set LeaveAmount=AddAmount+FreeAmount-UsedAmount,EndDate='%s',Status=1 "
                           L"where CardID='%s'",
                           strEnd, id);
            }
            db->ExecDML(sql);
            sql.Empty();
            TakeBackReceipts(codes);
            break;
        }
        case kLost:
            sql.Format(L"Update T_VipCard set Status=1 where CardID='%s'", id);
            break;
        case kFound:
            // Undoing "found again" leaves the card lost, as it was before.
            sql.Format(L"Update T_VipCard set Status=3 where CardID='%s'", id);
            break;
        case kStop:
            // The stop kept the days the card had left; they count again
            // from today.
            sql.Format(L"Update T_VipCard set EndDate='%s',Status=1 where CardID='%s'", TodayPlusDays(Uses(dAdd)), id);
            break;
        // The card goes back to stopped. Its stop operation is not touched, so the days saved
        // there are available to the next enabling.
        case kEnable:
            sql.Format(L"Update T_VipCard set Status=4 where CardID='%s'", id);
            break;
        default:
            break;
        }
        if (!sql.IsEmpty()) db->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        VelDataCommonBillVipCardLogError(L"CVelDataCommon::DeleteVipOpt", sql);
        return FALSE;
    }
    return TRUE;
}

namespace {

// Builds one upload batch from the rows whose UpdateDate is empty or NULL. Nothing is marked here,
// so the same rows come up again until something fills their UpdateDate. An empty string means
// there was nothing to send or the query failed.
CString UploadJson(LPCTSTR szTable, CString& strRange)
{
    strRange.Empty();
    // The batch size is written out once, so a shop can find and change it,
    // not rewritten with the settings file at every upload.
    CString strCount = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"VIPCARDOPTCOUNT", L"");
    if (strCount.IsEmpty()) {
        strCount = L"1000";
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"VIPCARDOPTCOUNT", strCount);
    }
    // SQLite takes a negative limit as no limit at all, so a setting of -1 is raised to 0 and
    // sends nothing instead of the whole table. A setting that is not a number also gives 0.
    int nCount = static_cast<int>(std::wcstol(strCount.GetString(), nullptr, 10));
    if (nCount < 0) nCount = 0;
    CString sql;
    sql.Format(L"select * from %s where IFNULL(UpdateDate,'')='' limit %d;", szTable, nCount);
    try {
        const Json::Value rows = CJsonHelper::Query2JsonVal(CDBAdapter::GetInstance()->ExecQuery(sql));
        if (!rows.isArray() || rows.size() == 0) {
            Log(CString(L"找不到单据！") + sql);
            return CString();
        }
        Json::Value out(Json::objectValue);
        out["contents"] = rows;
        out["userName"] = CJsonHelper::CString2stdString(CUtil::GetMemoryValue(L"APPACCOUNT"));
        out["ClientNo"] = CJsonHelper::CString2stdString(CUtil::GetMemoryValue(L"MACHNO"));
        // Names the first and last row of the batch, for example 8001-8050, in the order the query
        // gave them, which need not be the lowest and highest number.
        strRange.Format(L"%s-%s", JsonText(rows[0], "CardNo"), JsonText(rows[rows.size() - 1], "CardNo"));
        return CJsonHelper::JsonValue2CString(out);
    } catch (CppSQLite3Exception&) {
        Log(CString(L"找不到单据！") + sql);
        return CString();
    }
}

} // namespace

CString CVelDataCommon::GetVipCardUploadJson(CString& strRange) { return UploadJson(L"T_VipCard", strRange); }

CString CVelDataCommon::GetVipOptUploadJson(CString& strRange) { return UploadJson(L"T_VipCardOptList", strRange); }
