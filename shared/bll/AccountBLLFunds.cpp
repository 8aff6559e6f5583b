// Accounts, their summary and the money-record list of the funds module.
#include "AccountBLL.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "JsonHelper.h"
#include "SuperLog.h"
#include "Util.h"

#include <cwchar>

namespace {

// Looks up accounts, lists and totals the money lines booked on them, and saves account rows, all
// through the one CDBAdapter instance. Reads come back as JSON, as a query or as a string, while
// SaveAccount runs its step as one unit and hands out a new id only on success. The bill type
// decides the meaning of a T_Receipts line: it selects the amount column, the side it is summed on
// and its label. BillTypeName supplies the labels that GetRecPayList builds into its SQL, and
// GetRecPayOwner names the document through which a record has to be changed.
CDBAdapter& ListDb() { return *CDBAdapter::GetInstance(); }

// A null pointer becomes an empty string, so callers can test IsEmpty or bind it directly; a null
// name therefore searches for an empty name.
CString ListText(LPCTSTR sz) { return sz ? sz : L""; }

// The local date nDaysBack days before today, year-month-day.
CString DaysBack(int nDaysBack)
{
    return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() - COleDateTimeSpan(nDaysBack, 0, 0, 0));
}

// The amount a line moved its account, signed; the SQL twin of
// CAccountBLL::AccountSign × CAccountBLL::LineAmount.
const wchar_t* const kSignedLine =
    L"(CASE WHEN A.BillType IN(17,18) THEN -IFNULL(A.BalanceAmount,0) ELSE IFNULL(A.RecAmount,0) END)";

} // namespace

Json::Value CAccountBLL::GetAccountList() { return CJsonHelper::Query2JsonVal(GetAccountListQuery()); }

// Only rows with Status=0 are listed. The lookups by id or name below have no such filter and also
// find accounts with another status.
CppSQLite3Query CAccountBLL::GetAccountListQuery() { return ListDb().ExecQuery(L"SELECT * FROM T_Account WHERE Status=0"); }

Json::Value CAccountBLL::GetAccountByID(LPCTSTR szAccID)
{
    return CJsonHelper::Query2JsonVal(ListDb().QueryBound(L"SELECT * FROM T_Account WHERE AccID=?", {ListText(szAccID)}));
}

Json::Value CAccountBLL::GetAccountByName(LPCTSTR szName, LPCTSTR szBankNo)
{
    // Without a bank number the name alone decides, so several accounts sharing it can come back;
    // with one, both must match.
    if (ListText(szBankNo).IsEmpty())
        return CJsonHelper::Query2JsonVal(ListDb().QueryBound(L"SELECT * FROM T_Account WHERE AccName=?", {ListText(szName)}));
    return CJsonHelper::Query2JsonVal(
        ListDb().QueryBound(L"SELECT * FROM T_Account WHERE AccName=? AND AccBankNo=?", {ListText(szName), ListText(szBankNo)}));
}

CString CAccountBLL::GetAccountIDByName(LPCTSTR szName)
{
    // Should two accounts share the name, the first in AccID order is taken, so repeated calls
    // agree.
    return ListDb().ScalarBound(L"SELECT AccID FROM T_Account WHERE AccName=? ORDER BY AccID LIMIT 1", {ListText(szName)});
}

CppSQLite3Query CAccountBLL::GetAccInfoByName(LPCTSTR szName)
{
    // The left join keeps an account whose currency has no row in T_Currency; its ExRate is then
    // NULL.
    const wchar_t* sql = L"SELECT a.*,b.ExRate FROM T_Account a LEFT JOIN T_Currency b ON a.CurID=b.CurID "
                         L"WHERE a.AccName=?";
    try {
        return ListDb().QueryBound(sql, {ListText(szName)});
    } catch (CppSQLite3Exception&) {
        // A database exception ends here: it is logged and the caller gets a default-constructed
        // query instead.
        CSuperLog::WriteLog(CString(L"GetAccInfoByName 错误+") + sql, 1, true);
        return CppSQLite3Query();
    }
}

BOOL CAccountBLL::SaveAccount(const AccountInfo& info, CString& strAccID)
{
    // The row, its adjustment records and the recount go together; a new id
    // is given back only when they went in.
    CString id = strAccID;
    if (!vel::db::RunWhole([&] { return SaveAccountStep(info, id) != FALSE; })) return FALSE;
    strAccID = id;
    return TRUE;
}

BOOL CAccountBLL::SaveAccountStep(const AccountInfo& info, CString& strAccID)
{
    CDBAdapter& db = ListDb();
    const CString given = CString(strAccID).Trim();
    int id = 0;
    // An id without a row in T_Account is treated like an empty one: id stays 0 and a new number
    // is drawn below, so the given number is not used for the new account.
    if (!given.IsEmpty() && db.ScalarBound(L"SELECT COUNT(1) FROM T_Account WHERE AccID=?", {given}) != L"0")
        id = static_cast<int>(std::wcstol(given, nullptr, 10));
    if (id <= 0) {
        // With a highest AccID of 12 the new account gets 13; on an empty table IFNULL yields 0
        // and the first one gets 1.
        id = std::wcstol(db.ScalarBound(L"SELECT IFNULL(MAX(AccID),0) FROM T_Account", {}), nullptr, 10) + 1;
        strAccID.Format(L"%d", id);
    }
    return SaveAccountRow(id, info, true);
}

int CAccountBLL::GetAccountRecordCount(LPCTSTR szAccID)
{
    const CString id = ListText(szAccID);
    if (id.IsEmpty()) return 0;
    // Types 7 and 8, the adjustments, are not counted, so an account that was only ever adjusted
    // reports 0.
    return std::wcstol(ListDb().ScalarBound(L"SELECT COUNT(*) FROM T_Receipts WHERE AccountID=? AND BillType NOT IN(7,8)",
                                        {id}, L"0"),
                       nullptr, 10);
}

BOOL CAccountBLL::GetAccountSummary(LPCTSTR szAccID, AccountSummary& sum)
{
    // All six texts are set first, so an empty id returns TRUE with zeros and not with whatever
    // the struct held before.
    sum.in1 = sum.out1 = sum.in7 = sum.out7 = sum.in30 = sum.out30 = L"0.00 元";
    const CString id = ListText(szAccID);
    if (id.IsEmpty()) return TRUE;
    // "Last 7 days" is today and the six days before, "last 30 days" thirty
    // dates. Transfers and adjustments are no income or expense.
    const CString today = DaysBack(0), from7 = DaysBack(6), from30 = DaysBack(29);
    // The numbered parameters are ?1 account, ?2 today, ?3 start of the 7 days and ?4 start of the
    // 30 days. On 30 March these starts are 24 March and 1 March. The WHERE clause already cuts
    // the lines to 30 days, so the last two sums need no date test of their own. A type 17 line
    // with a BalanceAmount of -200 counts as 200 of income.
    CString sql;
    sql.Format(L"SELECT "
               L"SUM(CASE WHEN A.RecDate=?2 AND A.BillType IN(1,3,5,11,9,12,10,17) THEN %s END),"
               L"SUM(CASE WHEN A.RecDate=?2 AND A.BillType IN(2,4,6,18) THEN %s END),"
               L"SUM(CASE WHEN A.RecDate>=?3 AND A.BillType IN(1,3,5,11,9,12,10,17) THEN %s END),"
               L"SUM(CASE WHEN A.RecDate>=?3 AND A.BillType IN(2,4,6,18) THEN %s END),"
               L"SUM(CASE WHEN A.BillType IN(1,3,5,11,9,12,10,17) THEN %s END),"
               L"SUM(CASE WHEN A.BillType IN(2,4,6,18) THEN %s END) "
               L"FROM T_Receipts A WHERE A.AccountID=?1 AND A.RecDate>=?4 AND A.RecDate<=?2",
               kSignedLine, kSignedLine, kSignedLine, kSignedLine, kSignedLine, kSignedLine);
    CppSQLite3Query q = ListDb().QueryBound(sql, {id, today, from7, from30});
    if (q.eof()) return TRUE;
    // The pointers must stay in the order of the SELECT columns. A sum without matching lines is
    // NULL, which the 0.0 default turns into "0.00 元".
    CString* out[] = {&sum.in1, &sum.out1, &sum.in7, &sum.out7, &sum.in30, &sum.out30};
    for (int i = 0; i < 6; ++i) out[i]->Format(L"%0.2lf 元", q.getFloatField(i, 0.0));
    return TRUE;
}

CString CAccountBLL::BillTypeName(int nBillType)
{
    switch (nBillType) {
    case 1: return L"销售收款";
    case 2: return L"采购付款";
    case 3: return L"业务收款";
    case 4: return L"业务付款";
    case 5: return L"其他收入";
    case 6: return L"其他支出";
    case 7: return L"调整当前";
    case 8: return L"调整期初";
    case 9: return L"服务收款";
    case 10: return L"服务后续收款";
    case 11: return L"开卡收款";
    case 12: return L"开卡后续收款";
    case 13: return L"账户转入";
    case 14: return L"账户转出";
    case 17: return L"客户订金";
    case 18: return L"供应商订金";
    // Numbers without a label, such as 15 and 16, give an empty string, by which GetRecPayList
    // leaves them out of its CASE.
    default: return CString();
    }
}

CppSQLite3Query CAccountBLL::GetRecPayList(const RecPayFilter& filter, int nAll)
{
    const int item = GetProjectIDByName(filter.ProjectName);
    // A named item overrides both nType and nAll. Without one, nAll widens type 5 or 6 from that
    // single kind to everything on its side, here including transfers 13 and 14, which the summary
    // leaves out. The adjustments 7 and 8 show only with nAll and some other nType.
    CString kinds;
    if (item == 0)
        kinds = L"?4 IS NULL"; // a name no item has finds nothing, not the lines without an item
    else if (item > 0)
        kinds = L"B.ProjectID=?4";
    else if (filter.nType == 5)
        kinds = nAll ? L"B.BillType IN(1,5,3,11,12,9,10,13,17)" : L"B.BillType=5";
    else if (filter.nType == 6)
        kinds = nAll ? L"B.BillType IN(2,6,4,14,18)" : L"B.BillType=6";
    else
        kinds = nAll ? L"B.BillType IN(1,2,3,4,5,6,8,7,11,12,9,10,13,14,17,18)" : L"B.BillType IN(5,6)";
    // Every parameter stays in the text, whichever clauses are taken.
    if (item < 0) kinds += L" AND ?4=?4";
    CString names = L"CASE B.BillType";
    // A type above 18 needs this bound raised, or the list shows it with an empty name. The labels
    // go into quoted SQL literals, so none may contain a single quote.
    for (int t = 1; t <= 18; ++t) {
        const CString n = BillTypeName(t);
        if (n.IsEmpty()) continue;
        CString w;
        w.Format(L" WHEN %d THEN '%s'", t, n.GetString());
        names += w;
    }
    names += L" ELSE '' END";
    // Lines whose record has no header row still moved their account: the
    // header is joined, not required.
    CString sql;
    // The header has to match in code and bill type, and its company name goes before the line's.
    // Lines of the same date are ordered by descending ID.
    sql.Format(L"SELECT B.BillType AS BillType,B.RecCode AS RecCode,%s AS BillTypeName,"
               L"CASE WHEN B.BillType IN(17,18) THEN -IFNULL(B.BalanceAmount,0) ELSE B.RecAmount END AS RecAmount,"
               L"B.RecDate AS RecDate,B.AccountID AS AccountID,B.ProjectID AS ProjectID,C.AccName AS AccountName,"
               L"D.ProjectName AS ProjectName,B.Remark AS Remark,IFNULL(A.CompanyName,B.CompanyName) AS CompanyName "
               L"FROM T_Receipts B LEFT JOIN T_ReceiptsMain A ON B.RecCode=A.RecCode AND A.BillType=B.BillType "
               L"LEFT JOIN T_Account C ON B.AccountID=C.AccID LEFT JOIN T_Project D ON B.ProjectID=D.ID "
               L"WHERE %s AND %s AND B.RecDate>=?2 AND B.RecDate<=?3 ORDER BY B.RecDate DESC,B.ID DESC",
               names.GetString(), // Every account: the period's lines are found by date, not by account.
               filter.AccountID.IsEmpty() ? L"+B.AccountID>0 AND ?1 IS NULL" : L"B.AccountID=?1",
               kinds.GetString());
    // Without an account filter ?1 is bound as NULL, which makes "?1 IS NULL" true. The unary plus
    // in that clause keeps SQLite from using an index on AccountID.
    CppSQLite3Value acc = filter.AccountID.IsEmpty() ? CppSQLite3Value::Null() : CppSQLite3Value(filter.AccountID);
    return ListDb().QueryBound(sql, {acc, filter.DateFrom, filter.DateTo, item});
}

CppSQLite3Query CAccountBLL::GetRecPayByCode(LPCTSTR szRecCode)
{
    // One row comes back per line, yet amount, date and remark are the header's: three lines
    // repeat the same header amount three times. Without a header these columns are NULL.
    return ListDb().QueryBound(L"SELECT B.CompanyCode,B.CompanyName,B.BillType,A.RecCode,A.RecAmount,A.RecDate,B.AccountID,"
                           L"B.ProjectID,A.Remark FROM T_Receipts B LEFT JOIN T_ReceiptsMain A ON A.RecCode=B.RecCode "
                           L"WHERE B.RecCode=?",
                           {ListText(szRecCode)});
}

CString CAccountBLL::GetRecCodeByBillCode(LPCTSTR szBillCode)
{
    const CString code = CString(ListText(szBillCode)).Trim();
    // An empty code stops here, as it would otherwise match a line stored with an empty BillCode.
    if (code.IsEmpty()) return CString();
    return ListDb().ScalarBound(L"SELECT RecCode FROM T_Receipts WHERE BillCode=?", {code});
}

CString CAccountBLL::GetRecPayOwner(LPCTSTR szRecCode)
{
    CDBAdapter& db = ListDb();
    // The bill number may stand in the header, in a line or in both. MAX skips NULL and ranks any
    // text above the empty one, so a single filled BillCode is enough to be found.
    const CString bill = CString(db.ScalarBound(L"SELECT IFNULL(MAX(TRIM(BillCode)),'') FROM (SELECT BillCode FROM "
                                                L"T_ReceiptsMain WHERE RecCode=?1 UNION ALL SELECT BillCode FROM "
                                                L"T_Receipts WHERE RecCode=?1)",
                                                {ListText(szRecCode)}, L""))
                             .Trim();
    if (bill.IsEmpty()) return CString();
    CString text;
    // The default L"\x1" stands for no row, so a row found with an empty CardNo still counts as a
    // card record.
    const CString card = db.ScalarBound(L"SELECT CardNo FROM T_VipCardOptList WHERE OptID=? LIMIT 1", {bill}, L"\x1");
    if (card != L"\x1") {
        text.Format(L"该收支记录是会员卡[%s]的充值或退卡收支，请在会员卡记录中删除！", card.GetString());
        return text;
    }
    // Bills whose fees or receipts are booked with their number.
    struct Owner {
        const wchar_t* sql;
        const wchar_t* name;
    };
    static const Owner owners[] = {
        {L"SELECT COUNT(*) FROM T_Purchase WHERE BillCode=?", L"进货单"},
        {L"SELECT COUNT(*) FROM T_Sale WHERE BillCode=?", L"销售单"},
        {L"SELECT COUNT(*) FROM T_PurOrderMain WHERE BillCode=?", L"采购订单"},
        {L"SELECT COUNT(*) FROM T_SaleOrderMain WHERE BillCode=?", L"销售订单"},
    };
    // The first table that knows the number decides the wording; the general text below is left
    // for numbers found in none of them.
    for (const Owner& o : owners)
        if (db.ScalarBound(o.sql, {bill}, L"0") != L"0") {
            text.Format(L"该收支记录属于%s[%s]，请在%s中修改或删除！", o.name, bill.GetString(), o.name);
            return text;
        }
    text.Format(L"该收支记录由单据[%s]生成，请在原单据中修改或删除！", bill.GetString());
    return text;
}
