// Member-card checks and look-ups of the customer module.
#include "VelDataCommon.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

namespace {

// Answers questions about member cards from the SQLite tables: whether a card covers a purchase,
// who holds it, what was done with it and which product its number belongs to. Each query method
// puts caller text through SqlEscape, formats one SELECT and runs it on the shared CDBAdapter
// instance; nothing here changes a balance or a status. Small look-ups copy values out and return
// them, while the list methods hand the open CppSQLite3Query to the caller to step through. Apart
// from GetVipOptStat, which has no catch, a database exception is logged with its statement and
// turned into FALSE, an empty string or an empty query.
CDBAdapter* VelDataCommonCustCardDB() { return CDBAdapter::GetInstance(); }

// The catch blocks pass their own method name and the statement text, so the log line shows which
// query failed.
void LogError(LPCTSTR tag, const CString& sql)
{
    CString log;
    log.Format(L"%s:Error +%s", tag, sql);
    CSuperLog::WriteLog(log, 1, true);
}

// SQL expression that turns an operation number into its label: 2 gives '充值', and a number outside
// 0 to 7 gives '操作'. The column stands without a table alias, so a query that joins tables has to
// qualify it, as MakeVipOptStatSql does.
const LPCTSTR kOptName = L"CASE OptType WHEN 0 THEN '开卡' WHEN 1 THEN '消费' WHEN 2 THEN '充值' WHEN 3 THEN '退卡' "
                         L"WHEN 4 THEN '挂失' WHEN 5 THEN '解挂' WHEN 6 THEN '停用' WHEN 7 THEN '启用' ELSE '操作' END";

} // namespace

// Compares the purchase with the stored balance and end date without booking anything. The type
// bits are tested in the order 256, 512, 1024 and the first one set decides. An unknown card, or a
// type with none of these bits, returns FALSE and leaves strError as the caller passed it.
BOOL CVelDataCommon::VipCardValidate(LPCTSTR szCardID, LPCTSTR szValue, LPCTSTR szUseDate, CString& strError)
{
    CString sql;
    sql.Format(L"SELECT CardType,LeaveAmount,StartDate,EndDate FROM T_VipCard WHERE CardID='%s';", SqlEscape(szCardID));
    try {
        int cardType = 0;
        CString leave, endDate;
        {
            // The inner block ends the query's life once its fields are copied, so no statement
            // stays open during the checks.
            CppSQLite3Query q = VelDataCommonCustCardDB()->ExecQuery(sql);
            if (q.eof()) return FALSE;
            cardType = q.getIntField(0);
            leave = q.getStringField(1);
            endDate = q.getStringField(3);
        }
        const CString useDate(szUseDate ? szUseDate : L"");
        const CString value(szValue ? szValue : L"");
        // A count or stored-value card without an end date never expires.
        if (endDate.IsEmpty() && (cardType & 1280)) endDate = useDate;
        // Where the end date was filled in from the use date, this compares a day with itself, so
        // the test passes for a valid date.
        const COleDateTime use = CUtil::CString2COleDateTime(useDate);
        const COleDateTime end = CUtil::CString2COleDateTime(endDate);
        bool dateOk = false;
        if (use.GetStatus() == COleDateTime::valid && end.GetStatus() == COleDateTime::valid) {
            // The end date itself still counts: a card ending on the day of use is accepted.
            dateOk = use <= end;
        } else if (use.GetStatus() == COleDateTime::null && end.GetStatus() == COleDateTime::null) {
            // Two null dates mean there is nothing to compare, so the date does not block the
            // purchase. With just one of them null, or one invalid, dateOk stays false.
            dateOk = true;
        }

        // Count card: the value is a number of uses. With 3 left, a value of 3 passes and 4 is
        // refused.
        if (cardType & 256) {
            const int n = vel::cust::ToInt(value);
            if (dateOk && n >= 1 && vel::cust::ToInt(leave) >= n) return TRUE;
            strError = n == 0 ? L"本次消费不能为0，请输入合适次数！" : L"剩余次数小于本次次数，请充值或输入合适次数！";
            return FALSE;
        }
        // This type is bound by its date alone; the remaining amount is not looked at, but the
        // value must still be at least 1.
        if (cardType & 512) {
            const int n = vel::cust::ToInt(value);
            if (dateOk && n >= 1) return TRUE;
            strError = n == 0 ? L"本次消费不能为0，请输入合适次数！" : L"会员卡已到期，请续费或者重新购买！";
            return FALSE;
        }
        // Stored-value card: amounts are compared as decimals, so 50 passes against a balance of
        // 50 and 50.01 does not. Text that is not a number reads as 0 in wcstod and gets the zero
        // message.
        if (cardType & 1024) {
            const double v = wcstod(value, nullptr);
            if (dateOk && v > 0 && v <= wcstod(leave, nullptr)) return TRUE;
            strError = v == 0.0 ? L"本次消费不能为0，请输入合适的金额！" : L"剩余金额小于本次消费，请充值或者重新购买！";
            return FALSE;
        }
        return FALSE;
    } catch (CppSQLite3Exception&) {
        LogError(L"CVelDataCommon::VipCardValidate", sql);
        strError.Format(L"%s:Error +%s", L"CVelDataCommon::VipCardValidate", sql);
        return FALSE;
    }
}

// TRUE means the serial number has a row in T_ProdIMEI; the password copied from it may be empty.
// On FALSE strPassword keeps its old content.
BOOL CVelDataCommon::VipCardIsHavePsw(LPCTSTR szSerialNo, CString& strPassword)
{
    CString sql;
    sql.Format(L"SELECT IMEIPwd FROM T_ProdIMEI WHERE IMEINO='%s';", SqlEscape(szSerialNo));
    try {
        CppSQLite3Query q = VelDataCommonCustCardDB()->ExecQuery(sql);
        if (q.eof()) return FALSE;
        strPassword = q.getStringField(0);
        return TRUE;
    } catch (CppSQLite3Exception&) {
        LogError(L"CVelDataCommon::VipCardIsHavePsw", sql);
        return FALSE;
    }
}

// Tells whether a bill other than szBillID refers to the card, so a bill being edited does not
// count itself. The left join can repeat rows but not remove them, which does not matter for a
// test above zero. A database error also gives FALSE.
BOOL CVelDataCommon::VipCardIsUsed(LPCTSTR szCardNo, LPCTSTR szBillID)
{
    CString sql;
    sql.Format(L"SELECT COUNT(1) FROM T_BillListExtend a INNER JOIN T_VipCard b ON a.BillListExID=b.CardID LEFT JOIN "
               L"T_VipCardOptList c ON b.CardID=c.CardID WHERE b.CardNo='%s' AND a.BillID<>'%s';",
               SqlEscape(szCardNo), SqlEscape(szBillID));
    try {
        CppSQLite3Query q = VelDataCommonCustCardDB()->ExecQuery(sql);
        return !q.eof() && q.getIntField(0) > 0 ? TRUE : FALSE;
    } catch (CppSQLite3Exception&) {
        LogError(L"CVelDataCommon::VipCardIsUsed", sql);
        return FALSE;
    }
}

CString CVelDataCommon::GetVIPCardNoByCustName(LPCTSTR szCustName)
{
    if (!szCustName || !*szCustName) return CString();
    CString sql;
    // Several cards can carry one customer name; the descending ID puts the latest first, and that
    // row alone is read.
    sql.Format(L"select * from T_VipCard where CustName='%s' order by ID desc; ", SqlEscape(szCustName));
    try {
        CppSQLite3Query q = VelDataCommonCustCardDB()->ExecQuery(sql);
        return q.eof() ? CString() : q.getStringField(L"CardNo");
    } catch (CppSQLite3Exception&) {
        LogError(L"CVelDataCommon::GetVIPCardNoByCustName", sql);
        return CString();
    }
}

CppSQLite3Query CVelDataCommon::GetVipCardInfo(LPCTSTR szCardNo, LPCTSTR szCardID)
{
    const CString cardNo(szCardNo ? szCardNo : L"");
    const CString cardID(szCardID ? szCardID : L"");
    // With neither key there is nothing to search for, so the database is not asked.
    if (cardNo.IsEmpty() && cardID.IsEmpty()) return CppSQLite3Query();
    CString sql;
    // The card ID takes precedence when both keys are given; the card number is then ignored.
    if (!cardID.IsEmpty()) {
        sql.Format(L"SELECT * FROM T_VipCard WHERE CardID='%s';", SqlEscape(cardID));
    } else {
        sql.Format(L"SELECT * FROM T_VipCard WHERE CardNo='%s';", SqlEscape(cardNo));
    }
    try {
        return VelDataCommonCustCardDB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        LogError(L"CVelDataCommon::GetVipCardInfo", sql);
        return CppSQLite3Query();
    }
}

CppSQLite3Query CVelDataCommon::GetCustCardList(LPCTSTR szSearch, int bAllCards, CString& strSql)
{
    // The condition that is always true lets the later filter begin with AND even without a search
    // text.
    CString where = L" 1=1 ";
    if (szSearch && *szSearch) {
        // The search replaces the whole condition, and its OR terms sit in brackets so that the
        // AND added below applies to all of them.
        const CString text = SqlEscape(szSearch);
        where.Format(L" (A.CardNo LIKE '%%%s%%' OR A.CustName LIKE '%%%s%%' OR A.CardName LIKE '%%%s%%' OR "
                     L"A.InitPassWord LIKE '%%%s%%') ",
                     text, text, text, text);
    }
    if (!bAllCards) {
        CString live;
        // The dates are compared as text by their first ten characters, which orders them
        // correctly only when the year comes first.
        live.Format(L" AND A.Status=1  AND A.EndDate >='%s'", CUtil::GetCurDateTimeString(1).Left(10));
        where += live;
    }
    // Bit 1024 picks the unit: a balance of 50 reads '50元' with it and '50次' without. The filter
    // goes in as an argument, so its percent signs are not read as format codes. The caller gets
    // the text in strSql even when the query fails.
    strSql.Format(L"SELECT A.*,A.InitPassWord AS Tel,A.CustName AS C_CustName,A.CustCode AS C_CustCode,"
                  L"(A.UsedAmount || CASE WHEN (A.CardType & 1024)<>0 THEN '元' ELSE '次' END) AS UsedAmountTxt,"
                  L"(A.LeaveAmount || CASE WHEN (A.CardType & 1024)<>0 THEN '元' ELSE '次' END) AS LeaveAmountTxt,"
                  L"CASE A.Status WHEN 4 THEN '停用' WHEN 2 THEN '退卡' WHEN 0 THEN '过期' WHEN 3 THEN '挂失' ELSE '正常' "
                  L"END AS CardStatus FROM T_VipCard A WHERE %s ORDER BY A.EndDate DESC,A.Status ASC;",
                  where);
    try {
        return VelDataCommonCustCardDB()->ExecQuery(strSql);
    } catch (CppSQLite3Exception&) {
        LogError(L"CVelDataCommon::GetCustCardList", strSql);
        return CppSQLite3Query();
    }
}

// A negative nOptType means all operations and an empty shop name all shops. Both dates are
// inclusive, and rows marked as deleted are left out.
CppSQLite3Query CVelDataCommon::GetVipOptHis(LPCTSTR szCardID, int nOptType, LPCTSTR szShopName, LPCTSTR szDateFrom,
                                             LPCTSTR szDateTo)
{
    CString filter;
    if (nOptType >= 0) {
        CString part;
        part.Format(L" And OptType=%d ", nOptType);
        filter += part;
    }
    if (szShopName && *szShopName) {
        CString part;
        part.Format(L" And ShopName='%s' ", SqlEscape(szShopName));
        filter += part;
    }
    CString sql;
    sql.Format(L"SELECT *,%s AS OptName,(AddAmount || CASE WHEN (CardType & 1024)<>0 THEN '元' ELSE '次' END) AS "
               L"AddAmountTxt,CASE WHEN IsTongji=0 THEN '免单' ELSE (GetAmount || '元') END AS GetAmountTxt,CASE WHEN "
               L"IsTongji=0 THEN '免单' ELSE '' END AS IsFree FROM T_VipCardOptList WHERE CardID='%s' %s AND IsDelete=0 "
               L"AND OptDate BETWEEN '%s' AND '%s' ORDER BY OptDate DESC,CardNo,CreateDate DESC;",
               kOptName, SqlEscape(szCardID), filter, SqlEscape(szDateFrom), SqlEscape(szDateTo));
    try {
        return VelDataCommonCustCardDB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        LogError(L"CVelDataCommon::GetVipOptHis", sql);
        return CppSQLite3Query();
    }
}

// Builds the text without running it; GetVipOptStat executes it. A negative nOptType and an empty
// search each add no filter.
CString CVelDataCommon::MakeVipOptStatSql(int nOptType, LPCTSTR szDateFrom, LPCTSTR szDateTo, LPCTSTR szSearch,
                                          int bOtherShops, int bSummary)
{
    CString filter;
    if (nOptType >= 0) {
        CString part;
        part.Format(L" And A.OptType=%d ", nOptType);
        filter += part;
    }
    CString search(szSearch ? szSearch : L"");
    // The test for empty text follows this call, so a search that it empties adds no filter.
    CUtil::GetSafeString(search);
    if (!search.IsEmpty()) {
        const CString text = SqlEscape(search);
        CString part;
        part.Format(L" AND A.CardID IN (SELECT CardID FROM T_VipCard WHERE CardNo LIKE '%%%s%%' OR CustName LIKE "
                    L"'%%%s%%' OR InitPassWord LIKE '%%%s%%') ",
                    text, text, text);
        filter += part;
    }
    if (bOtherShops) {
        const CString shop = SqlEscape(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L""));
        CString part;
        // Keeps operations that cross shops and involve this one. For shop X, a card opened at X
        // and used at Y passes, as does the reverse; opened and used at X does not. An operation
        // without a matching card has a null D.ShopName and drops out.
        part.Format(L" AND (A.ShopName ='%s' OR D.ShopName='%s') AND A.ShopName<> D.ShopName", shop, shop);
        filter += part;
    }
    CString optName(kOptName);
    // Both joined tables are in play below, so the label must read the operation's column through
    // alias A.
    optName.Replace(L"OptType", L"A.OptType");
    CString detail;
    // The text has no ORDER BY or semicolon because the summary nests it as a subquery.
    // RelGetAmount is 0 for operation type 1, which keeps consumption out of the summed money.
    detail.Format(L"SELECT A.OptID,A.CustCode,A.CustName,A.CardID,A.CardNo,A.CardType,A.OptType,A.OptDate,A.ShopName AS "
                  L"UsedShopName,A.AddAmount,A.FreeAmount,A.StartDate,A.EndDate,A.BillAmount,A.Discount,CASE WHEN "
                  L"A.IsTongji=0 THEN 0 ELSE A.GetAmount END AS GetAmount,A.UserID,A.UserName,A.Remark,A.IsDelete,"
                  L"A.IsTongji,D.InitPassWord AS Tel,(A.OptDate || ' ' || substr(A.CreateDate,12,8)) AS OptDateTime,%s AS "
                  L"OptName,CASE WHEN A.IsTongji=0 THEN '免单' ELSE '' END AS IsFree,D.CardName AS CardName,D.ShopName AS "
                  L"StartShopName,CASE WHEN A.OptType=1 THEN 0 ELSE A.GetAmount END AS RelGetAmount,"
                  // The export's texts, with the units the list shows.
                  L"(A.AddAmount || CASE WHEN (A.CardType & 1024)<>0 THEN ' 元' ELSE ' 次' END) AS AddAmountTxt,"
                  L"((CASE WHEN A.OptType=1 THEN 0 ELSE A.GetAmount END) || ' 元') AS RelGetAmountTxt,"
                  L"A.CreateDate AS CreateDate FROM T_VipCardOptList A LEFT JOIN T_VipCard D ON A.CardNo=D.CardNo WHERE A.IsDelete=0 AND "
                  L"A.OptDate BETWEEN '%s' AND '%s' %s",
                  optName, SqlEscape(szDateFrom), SqlEscape(szDateTo), filter);
    CString sql;
    if (bSummary) {
        // In the summary AddAmount is the number of operations, not the amount added: three
        // top-ups of 100 under one card name give 3 and a RelGetAmount of 300. Operation numbers
        // that share a label fall into one group.
        sql.Format(L"SELECT CardName,CardType,OptType,OptName,COUNT(1) AS AddAmount,SUM(RelGetAmount) AS RelGetAmount FROM "
                   L"(%s) T GROUP BY CardName,OptName ORDER BY RelGetAmount DESC,AddAmount DESC;",
                   detail);
    } else {
        sql.Format(L"%s ORDER BY A.OptDate DESC,A.CreateDate DESC;", detail);
    }
    return sql;
}

CppSQLite3Query CVelDataCommon::GetVipOptStat(int nOptType, LPCTSTR szDateFrom, LPCTSTR szDateTo, LPCTSTR szSearch,
                                              int bOtherShops, int bSummary, CString& strSql)
{
    // The caller's strSql is set before execution, so it holds the statement even if ExecQuery
    // throws.
    strSql = MakeVipOptStatSql(nOptType, szDateFrom, szDateTo, szSearch, bOtherShops, bSummary);
    return VelDataCommonCustCardDB()->ExecQuery(strSql);
}

// Finds the product for a card number in two stages: first by the number rules in T_SKU, then,
// when no rule fits, by a manually added serial number in T_ProdIMEI.
CppSQLite3Query CVelDataCommon::GetVipInfoByNo(LPCTSTR szCardNo)
{
    const CString cardNo(szCardNo ? szCardNo : L"");
    CString sql = L"SELECT SKUName,SKUVal FROM T_SKU WHERE Type=4 ORDER BY rowid;";
    try {
        CString prodID;
        {
            CppSQLite3Query q = VelDataCommonCustCardDB()->ExecQuery(sql);
            // Rules are tried in rowid order and the first match ends the loop, so the order of
            // the rows decides between overlapping rules.
            for (; !q.eof() && prodID.IsEmpty(); q.nextRow()) {
                CStringArray parts;
                // A rule reads start|length|text|total, with the start counted from 1. For
                // example, 1|3|888|12 accepts a twelve-character number beginning with 888.
                CUtil::splitString(q.getStringField(1), '|', parts);
                if (parts.GetSize() < 3) continue;
                const int start = vel::cust::ToInt(parts[0]);
                const int length = vel::cust::ToInt(parts[1]);
                // The total length is optional. Without it the value is -1, which no string length
                // equals, so the rule is skipped unless the next line supplies 12.
                int total = parts.GetSize() >= 4 ? vel::cust::ToInt(parts[3]) : -1;
                if (total < 0 && CUtil::GetMemoryValue(L"_VELCUSTVER") == L"TAMWERIK") total = 12;
                // A start below 1 would give Mid a negative position, so such a rule is passed
                // over.
                if (start < 1 || cardNo.GetLength() != total) continue;
                if (cardNo.Mid(start - 1, length) == parts[2]) prodID = q.getStringField(0);
            }
        }
        if (!prodID.IsEmpty()) {
            // The same sql variable is reused for each statement, so the catch block logs the one
            // that was running.
            sql.Format(L"SELECT A.*,B.SKUVal AS SKUVal2 FROM V_PRODLISTEX A LEFT JOIN T_SKU B ON B.SKUID=A.ProdID WHERE "
                       L"A.ProdID='%s' AND A.Status='1';",
                       SqlEscape(prodID));
        } else {
            sql.Format(L"SELECT A.*,B.SKUVal AS SKUVal2 FROM V_PRODLISTEX A INNER JOIN T_ProdIMEI C ON A.ProdID=C.ProdID "
                       L"LEFT JOIN T_SKU B ON B.SKUID=A.ProdID WHERE C.IMEINO='%s' AND C.BillType='手动添加' AND "
                       L"A.Status='1';",
                       SqlEscape(cardNo));
        }
        return VelDataCommonCustCardDB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        LogError(L"CVelDataCommon::GetVipInfoByNo", sql);
        return CppSQLite3Query();
    }
}
