// A partner's statement: every charge and payment between the shop and one
// customer or supplier by date, after the opening rows, with the totals
// carried on every row for the printout.
#include "RptCenterBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

namespace statement_sql {

// The totals pass and the rows pass of a statement both run on this adapter's one connection.
CDBAdapter& StatementDb() { return *CDBAdapter::GetInstance(); }

// Every source of the union gives SaleID, CreateDate, BillCode, SaleCode,
// SaleItemID, SaleContent, ProdCode, SKUVal, BillDate, UnitName,
// SaleShowCount, SaleDiscountPrice, BillAmount, DiscountAmount, GetAmount,
// OweAmount and Remark, in this order.

// Receipts and card or service receipts of a customer.
const wchar_t kCustRecTypes[] = L"1,3,11,12,9,10";

// The filter shared by the parts of one statement. The strings are pasted between quotes as they
// stand, so they must already be escaped, and `to` must already reach the end of the last day;
// StatementOf fills them that way. Without a range, from and to take no part.
struct StatementSql {
    CString name, from, to;
    bool range;
    // " And <column> between 'from' And 'to'", or nothing without a range.
    CString In(const wchar_t* column) const
    {
        // A condition that always holds, so the WHERE it is appended to stays valid and filters
        // nothing more.
        if (!range) return L" And 1=1 ";
        CString s;
        // BETWEEN takes in both ends, while the opening sums take only dates before `from`: a bill
        // dated exactly `from` is listed as a row and not also counted in the opening balance.
        // Where joined tables share a column name, the caller must pass it with its alias, as with
        // B.BillDate beside A.BillDate.
        s.Format(L" And %s between '%s' And '%s'", column, from.GetString(), to.GetString());
        return s;
    }
};

// One opening row: the sums of its sources.
CString OpeningRow(const wchar_t* saleId, const wchar_t* code, const wchar_t* content, const CString& remark,
                   const CString& sources)
{
    CString s;
    // The outer sums use column names, and a union takes its names from its first SELECT, so
    // sources must begin with one that names its columns; the rest match by position. With no
    // GROUP BY the row appears even when the sources are empty, its sums then NULL. saleId goes in
    // unquoted to sort as a number.
    s.Format(L"SELECT %s AS SaleID,'' AS CreateDate,'' AS BillCode,'%s' AS SaleCode,'' AS SaleItemID,'%s' AS SaleContent,"
             L"'' AS ProdCode,'' AS SKUVal,'' AS BillDate,'' AS UnitName,'' AS SaleShowCount,'' AS SaleDiscountPrice,"
             L"SUM(BillAmount) AS BillAmount,SUM(DiscountAmount) AS DiscountAmount,SUM(GetAmount) AS GetAmount,"
             L"SUM(OweAmount) AS OweAmount,'%s' AS Remark FROM (%s)",
             saleId, code, content, remark.GetString(), sources.GetString());
    return s;
}

// What the opening rows sum over a partner's bills (T_Sale or T_Purchase)
// and the money records of its payment kinds and its deposit kind.
struct OpeningSources {
    // Each member is the text of a SELECT, not an amount. All give four columns in the order
    // charge, discounted charge, received, owed. Only chargedBefore, initial and regular name
    // them, so one of these has to open each union.
    CString chargedBefore, paidBefore, deposits, initial, initialPaid, regular, regularPaid;
};

// Builds the texts only; nothing is read here. `n` and `before` must come in escaped.
OpeningSources Opening(const wchar_t* bills, const wchar_t* payTypes, int depositType, const CString& n,
                       const CString& before)
{
    OpeningSources o;
    // Opening bills (IsSystem=1) count whatever their date, the others only when dated before the
    // range. OweAmount repeats the discounted charge because the totals later add up OweAmount and
    // take GetAmount off: a bill of 100 with 30 received gives 100 and 30, so 70 is owed.
    o.chargedBefore.Format(L"SELECT BillAmount,DiscountAmount,0 AS GetAmount,DiscountAmount AS OweAmount FROM %s "
                           L"WHERE CompanyName='%s' AND (IsSystem=1 OR (IsSystem=0 AND BillDate<'%s'))",
                           bills, n.GetString(), before.GetString());
    // Receipts are taken whole from their heads, whichever bill they paid. Splitting them between
    // opening and regular bills needs the lines in T_Receipts, as below.
    o.paidBefore.Format(L"SELECT 0,0,IFNULL(RecAmount,0),0 FROM T_ReceiptsMain WHERE CompanyName='%s' AND BillType IN (%s) "
                        L"AND RecDate<'%s'",
                        n.GetString(), payTypes, before.GetString());
    // The inner SELECT adds up BalanceAmount over the lines sharing the deposit's RecCode. IFNULL
    // makes a deposit without lines count as 0 instead of NULL.
    o.deposits.Format(L"SELECT 0,0,-(SELECT IFNULL(SUM(R.BalanceAmount),0) FROM T_Receipts R WHERE R.RecCode=B.RecCode),0 "
                      L"FROM T_ReceiptsMain B WHERE B.CompanyName='%s' AND B.BillType=%d AND B.RecDate<'%s'",
                      n.GetString(), depositType, before.GetString());
    // The first pass fills the pair for the opening bills, the second the pair for the regular
    // ones; only the IsSystem value and the date condition differ.
    for (const bool initial : {true, false}) {
        CString& bill = initial ? o.initial : o.regular;
        CString& paid = initial ? o.initialPaid : o.regularPaid;
        // Opening bills get no date condition. The text joined for the regular ones is a temporary
        // that lives until Format returns, so its pointer must not be kept in a variable for later
        // use.
        bill.Format(L"SELECT BillAmount,DiscountAmount,0 AS GetAmount,DiscountAmount AS OweAmount FROM %s "
                    L"WHERE CompanyName='%s' AND IsSystem=%d%s",
                    bills, n.GetString(), initial ? 1 : 0, initial ? L"" : (L" AND BillDate<'" + before + L"'").GetString());
        // The bill named on a payment line decides which pair it falls in, but the date of the
        // receipt head decides whether it counts, for opening bills too. A line whose bill is not
        // among the partner's bills falls in neither pair.
        paid.Format(L"SELECT 0,0,IFNULL(R.RecAmount,0),0 FROM T_Receipts R JOIN T_ReceiptsMain B ON R.RecCode=B.RecCode "
                    L"WHERE B.CompanyName='%s' AND B.BillType IN (%s) AND B.RecDate<'%s' AND R.BillCode IN "
                    L"(SELECT BillCode FROM %s WHERE CompanyName='%s' AND IsSystem=%d)",
                    n.GetString(), payTypes, before.GetString(), bills, n.GetString(), initial ? 1 : 0);
    }
    return o;
}

// The opening row without a range: what the partner's opening bills charged
// (payments against them are rows of their own).
CString InitialDebtRow(const wchar_t* bills, const CString& n)
{
    CString s;
    // An aggregate without GROUP BY gives exactly one row, with NULL sums when there is no opening
    // bill. The column names given here become those of the whole statement, and MAX picks one
    // remark where several bills carry one.
    s.Format(L"SELECT 0 AS SaleID,'' AS CreateDate,'' AS BillCode,'XSD' AS SaleCode,'' AS SaleItemID,"
             L"'期初' AS SaleContent,'' AS ProdCode,'' AS SKUVal,'' AS BillDate,'' AS UnitName,"
             L"'' AS SaleShowCount,'' AS SaleDiscountPrice,SUM(BillAmount) AS BillAmount,"
             L"SUM(DiscountAmount) AS DiscountAmount,0 AS GetAmount,SUM(DiscountAmount) AS OweAmount,"
             L"MAX(Remark) AS Remark FROM %s WHERE IsSystem=1 AND CompanyName='%s'",
             bills, n.GetString());
    return s;
}

// The three opening rows of a range: the balance before it ('期初', counted
// in the totals), then the initial debt and the regular balance apart (not
// counted). `care` and `careOwed` add a customer's cards and services.
CString OpeningRows(const OpeningSources& o, const CString& before, const CString& care, const CString& careOwed,
                    const wchar_t* balanceRemark)
{
    // The joining words are added only when there is text to join, since a trailing UNION ALL
    // would break the statement; the supplier side passes both texts empty.
    const CString more = care.IsEmpty() ? CString() : L" UNION ALL " + care;
    const CString moreOwed = careOwed.IsEmpty() ? CString() : L" UNION ALL " + careOwed;
    // All three rows have an empty BillDate, so they sort ahead of the dated rows, and 0, 1 and
    // 999999 keep them in this order. XSD puts the first into the totals; QCD keeps the other two
    // out, as they show the same money again. UNION ALL matters inside the sums too: two receipts
    // of 50 must add up to 100, and a plain UNION would merge them into one.
    return OpeningRow(L"0", L"XSD", L"期初", before + L"之前欠款汇总",
                      o.chargedBefore + L" UNION ALL " + o.paidBefore + L" UNION ALL " + o.deposits + more) +
           L" UNION ALL " +
           OpeningRow(L"1", L"QCD", L"  期初-初始欠款", CString(), o.initial + L" UNION ALL " + o.initialPaid) +
           L" UNION ALL " +
           OpeningRow(L"999999", L"QCD", L"  期初-期末余额", before + balanceRemark,
                      o.regular + L" UNION ALL " + o.regularPaid + L" UNION ALL " + o.deposits + moreOwed);
}

// Joins the opening row or rows with the sales, their lines, receipts, deposits, course cards and
// services of one customer. Cards and services hold a customer code, so they reach the name
// through T_Customer.
CString CustomerUnion(const StatementSql& p)
{
    const CString n = p.name;
    const CString before = p.from;
    CString open;
    if (!p.range) {
        open = InitialDebtRow(L"T_Sale", n);
    } else {
        const OpeningSources o = Opening(L"T_Sale", kCustRecTypes, 17, n, before);
        CString care, careOwed;
        // Cards and services charge here; what was paid for them came in as receipts.
        care.Format(L"SELECT IFNULL(a.SalePrice,0),IFNULL(a.DiscountPrice,0),0,IFNULL(a.DiscountPrice,0) FROM T_CustSerCard a "
                    L"LEFT JOIN T_Customer b ON a.CustID=b.CustCode WHERE b.CustName='%s' AND a.StartDate<'%s' "
                    L"UNION ALL SELECT CASE WHEN a.IsFree=1 THEN 0 ELSE IFNULL(a.SalePrice,0) END,"
                    L"CASE WHEN a.IsFree=1 THEN 0 ELSE IFNULL(a.DiscountPrice,0) END,0,"
                    L"CASE WHEN a.IsFree=1 THEN 0 ELSE IFNULL(a.DiscountPrice,0) END FROM T_CSRecords a "
                    L"LEFT JOIN T_Customer b ON a.CustID=b.CustCode WHERE b.CustName='%s' AND a.DoneDate<'%s'",
                    n.GetString(), before.GetString(), n.GetString(), before.GetString());
        // The same charges with what was paid on them, for the opening balance row.
        careOwed.Format(L"SELECT IFNULL(a.SalePrice,0),IFNULL(a.DiscountPrice,0),IFNULL(a.GetAmount,0)+IFNULL(a.LastPayAmount,0),"
                        L"IFNULL(a.OweAmount,0) FROM T_CustSerCard a LEFT JOIN T_Customer b ON a.CustID=b.CustCode "
                        L"WHERE b.CustName='%s' AND a.StartDate<'%s' UNION ALL SELECT "
                        L"CASE WHEN a.IsFree=1 THEN 0 ELSE IFNULL(a.SalePrice,0) END,"
                        L"CASE WHEN a.IsFree=1 THEN 0 ELSE IFNULL(a.DiscountPrice,0) END,"
                        L"IFNULL(a.GetAmount,0)+IFNULL(a.LastPayAmount,0),IFNULL(a.OweAmount,0) FROM T_CSRecords a "
                        L"LEFT JOIN T_Customer b ON a.CustID=b.CustCode WHERE b.CustName='%s' AND a.DoneDate<'%s'",
                        n.GetString(), before.GetString(), n.GetString(), before.GetString());
        // The two texts are not interchangeable. The first opening row already has the card and
        // service receipts among its receipt heads, so care reports 0 received. The third row
        // counts only payments on T_Sale bills, so careOwed brings what was paid from the cards'
        // and services' own columns.
        open = OpeningRows(o, before, care, careOwed, L"之前欠款");
    }
    CString rows;
    // The fraction added to an ID tells the sources apart and sets the order within a date: bill
    // 12 sorts as 12, its lines as 12.1, receipt 12 as 12.2, all before bill 13. A receipt
    // covering two bills with 30 and 20 is one row of 50. Lines are filtered by their bill's date,
    // not their own. The arguments match the placeholders by position only, so a changed part
    // needs its arguments moved along with it.
    rows.Format(
        // sale heads
        L" UNION ALL SELECT SaleID,CreateDate,BillCode,'XSD','','销售 '||ClientBillCode,'','',BillDate,'','','',"
        L"BillAmount*Copies,DiscountAmount*Copies,0,DiscountAmount*Copies,Remark FROM T_Sale "
        L"WHERE IsSystem=0 AND CompanyName='%s'%s"
        // their lines
        L" UNION ALL SELECT B.SaleID+0.1,B.CreateDate,B.ClientBillCode,A.SaleCode,A.SaleItemID,A.SaleContent,C.ProdCode,"
        L"C.SKUVal,A.SaleDate,C.UnitName,A.SaleShowCount*A.Copies,A.SaleDiscountPrice*B.DiscountRate,"
        L"A.SaleAmount*A.Copies*B.DiscountRate,0,'','',A.Remark FROM T_Sale B JOIN T_SaleList A ON A.SaleID = b.SaleID "
        L"JOIN V_PRODLISTEX C ON A.SaleCode=C.ProdID AND A.SaleItemID=C.ProdItemID "
        L"WHERE B.CompanyName='%s' AND A.IsSystem=0 AND A.CompanyName='%s'%s"
        // receipts
        L" UNION ALL SELECT B.ID+0.2,B.CreateDate,B.BillCode,'SKD','','收款 '||B.ClientBillCode,'','',B.RecDate,'','','',"
        L"'','',R.Amount,'',IFNULL(B.Remark,'')||' '||IFNULL(B.ClientBillCode,'') FROM T_ReceiptsMain B JOIN "
        L"(SELECT MainBillID,SUM(RecAmount) AS Amount FROM T_Receipts WHERE BillType IN (%s) AND RecAmount<>0 "
        L"AND CompanyName='%s' GROUP BY MainBillID) R ON R.MainBillID=B.ID WHERE B.CompanyName='%s'%s"
        // deposits
        L" UNION ALL SELECT B.ID+0.3,B.CreateDate,B.BillCode,'SKD','','收订金 '||B.ClientBillCode,'','',B.RecDate,'','',"
        L"'','','',(-1)*B.RecAmount,'',B.Remark FROM T_ReceiptsMain B WHERE B.BillType=17 AND B.CompanyName='%s'%s"
        // course cards
        L" UNION ALL SELECT a.ID+0.4,a.CreateDate,a.BillCode,'XSD','','疗程开卡 '||a.BillCode,'','',a.StartDate,'','','',"
        L"a.SalePrice,a.DiscountPrice,0,a.DiscountPrice,a.Remark FROM T_CustSerCard a LEFT JOIN T_Customer b "
        L"ON a.CustID = b.CustCode WHERE b.CustName='%s'%s"
        // service records
        L" UNION ALL SELECT a.ID+0.5,a.CreateDate,a.BillCode,'XSD','','服务项目 '||a.BillCode,'','',a.DoneDate,'','','',"
        L"CASE WHEN a.IsFree=1 THEN 0 ELSE a.SalePrice END,CASE WHEN a.IsFree=1 THEN 0 ELSE a.DiscountPrice END,0,"
        L"CASE WHEN a.IsFree=1 THEN 0 ELSE a.DiscountPrice END,a.Remark FROM T_CSRecords a LEFT JOIN T_Customer b "
        L"ON a.CustID = b.CustCode WHERE b.CustName='%s'%s",
        n.GetString(), p.In(L"BillDate").GetString(), n.GetString(), n.GetString(), p.In(L"B.BillDate").GetString(),
        kCustRecTypes, n.GetString(), n.GetString(), p.In(L"B.RecDate").GetString(), n.GetString(),
        p.In(L"B.RecDate").GetString(), n.GetString(), p.In(L"a.StartDate").GetString(), n.GetString(),
        p.In(L"a.DoneDate").GetString());
    // The rows text starts with UNION ALL and names no columns, so the opening part has to come
    // first.
    return open + rows;
}

// The same layout for a supplier, over T_Purchase with payment kinds 2 and 4 and deposit kind 18.
// There are no cards or services.
CString SupplierUnion(const StatementSql& p)
{
    const CString n = p.name;
    const CString before = p.from;
    const wchar_t* payTypes = L"2,4";
    CString open;
    if (!p.range) open = InitialDebtRow(L"T_Purchase", n);
    else open = OpeningRows(Opening(L"T_Purchase", payTypes, 18, n, before), before, CString(), CString(), L"之前欠款汇总");
    CString rows;
    // Deposits stand before payments here, the reverse of the customer's text, so payTypes comes
    // later among the arguments. The order of the parts does not affect the printed order, which
    // the final ORDER BY sets.
    rows.Format(
        L" UNION ALL SELECT PurID,CreateDate,BillCode,'XSD','','进货 '||ClientBillCode,'','',BillDate,'','','',"
        L"BillAmount,DiscountAmount,0,DiscountAmount,Remark FROM T_Purchase WHERE IsSystem=0 AND CompanyName='%s'%s"
        L" UNION ALL SELECT B.PurID+0.1,B.CreateDate,B.ClientBillCode,A.ProdCode,A.ProdItemID,A.ProdName,C.ProdCode,"
        L"C.SKUVal,A.BillDate,C.UnitName,A.ProdShowCount,A.ProdDiscountPrice*B.DiscountRate,A.ProdAmount*B.DiscountRate,"
        L"0,'','',A.Remark FROM T_Purchase B JOIN T_PurchaseList A ON A.PurID = b.PurID JOIN V_PRODLISTEX C "
        L"ON A.ProdCode = C.ProdID AND A.ProdItemID=C.ProdItemID WHERE B.CompanyName='%s' AND A.IsSystem=0 "
        L"AND A.CompanyName='%s'%s"
        L" UNION ALL SELECT B.ID+0.3,B.CreateDate,B.BillCode,'SKD','','付订金 '||B.ClientBillCode,'','',B.RecDate,'','',"
        L"'','','',(-1)*B.RecAmount,'',B.Remark FROM T_ReceiptsMain B WHERE B.BillType=18 AND B.CompanyName='%s'%s"
        L" UNION ALL SELECT B.ID+0.2,B.CreateDate,B.BillCode,'SKD','','付款 '||B.ClientBillCode,'','',B.RecDate,'','','',"
        L"'','',R.Amount,'',IFNULL(B.Remark,'')||' '||IFNULL(B.ClientBillCode,'') FROM T_ReceiptsMain B JOIN "
        L"(SELECT MainBillID,SUM(RecAmount) AS Amount FROM T_Receipts WHERE BillType IN (%s) AND RecAmount<>0 "
        L"AND CompanyName='%s' GROUP BY MainBillID) R ON R.MainBillID=B.ID WHERE B.CompanyName='%s'%s",
        n.GetString(), p.In(L"BillDate").GetString(), n.GetString(), n.GetString(), p.In(L"B.BillDate").GetString(),
        n.GetString(), p.In(L"B.RecDate").GetString(), payTypes, n.GetString(), n.GetString(),
        p.In(L"B.RecDate").GetString());
    return open + rows;
}

// The statement of the union: the totals first, then every row with them.
CppSQLite3Query Statement(const CString& rows, bool bSupplier, const CString& name)
{
    CString sql;
    // Bill lines carry a product's code as SaleCode and so fall out of both sums: a bill of 100
    // with lines of 60 and 40 adds 100, not 200. SumDisAmount adds the OweAmount column, which
    // holds the discounted charge on XSD rows.
    sql.Format(L"select Sum(Case when SaleCode ='XSD' or SaleCode='SKD' then IFNULL(GetAmount,0) else 0 end) as "
               L"SumGetAmount,Sum(Case when SaleCode='XSD' then IFNULL(OweAmount,0) else 0 end) as SumDisAmount "
               L"FROM (%s)",
               rows.GetString());
    CString sumDis = L"0.00", sumGet = L"0.00", sumOwe = L"0.00";
    {
        // The union is run once here for the totals and again below for the rows, because the
        // totals go into the second statement as fixed text.
        CppSQLite3Query t = StatementDb().m_db.execQuery(sql);
        if (!t.eof()) {
            const double get = t.getFloatField(0, 0.0), dis = t.getFloatField(1, 0.0);
            sumGet = t.fieldIsNull(0) ? CString(L"0") : CString(t.getStringField(0, L"0"));
            sumDis = t.fieldIsNull(1) ? CString(L"0") : CString(t.getStringField(1, L"0"));
            // Charges less receipts: 100 charged and 30 received give 70.00, and a negative result
            // means more came in than was charged. Only this total is rounded to two decimals; the
            // other two keep the text the engine returns.
            sumOwe.Format(L"%.2f", dis - get);
        }
    }
    // For a customer the date is blanked on the bill lines. ORDER BY therefore names U.BillDate,
    // the union's own column: a bare BillDate would mean the blanked output column, and the lines
    // would leave their bills and gather at the top.
    sql.Format(L"SELECT '%s' AS CompanyName,SaleID,CreateDate,BillCode,SaleCode,SaleItemID,SaleContent,ProdCode,SKUVal,"
               L"%s AS BillDate,UnitName,SaleShowCount,SaleDiscountPrice,"
               L"CASE WHEN SaleCode='SKD' OR BillAmount IS NULL THEN '' ELSE BillAmount END AS BillAmount,"
               L"%s AS DiscountAmount,GetAmount,OweAmount,Remark,'%s' AS SumDisAmount,'%s' AS SumGetAmount,"
               L"'%s' AS SumOweAmount FROM (%s) U Order by U.BillDate,U.SaleID,U.CreateDate",
               name.GetString(), bSupplier ? L"BillDate" : L"CASE WHEN SaleCode IN ('XSD','SKD') THEN BillDate ELSE '' END",
               bSupplier ? L"DiscountAmount" : L"IFNULL(DiscountAmount,'')", sumDis.GetString(), sumGet.GetString(),
               sumOwe.GetString(), rows.GetString());
    return StatementDb().m_db.execQuery(sql);
}

CppSQLite3Query StatementOf(bool bSupplier, const CString& name, bool range, const CString& from, const CString& to)
{
    // The one place where the inputs are escaped; everything below pastes them as they are.
    // RangeEnd is applied before escaping. The values must follow the order of the struct's
    // members.
    const StatementSql p{SqlEscape(name), SqlEscape(from), SqlEscape(CRptCenterBLL::RangeEnd(to)), range};
    return Statement(bSupplier ? SupplierUnion(p) : CustomerUnion(p), bSupplier, p.name);
}

} // namespace statement_sql

using namespace statement_sql;

// A database error is logged and an empty query object returned, so the caller sees no exception
// from building or starting the statement. What fails later, while the caller walks the rows, is
// outside this try.
CppSQLite3Query CRptCenterBLL::GetAccountCheckingByCust(const CString& strName, bool bRange, const CString& strFrom,
                                                        const CString& strTo)
{
    try {
        return StatementOf(false, strName, bRange, strFrom, strTo);
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(L"GetAccountCheckingByCust 查询对账单出错！" + CString(e.errorMessage()), 1, true);
        return CppSQLite3Query();
    }
}

// Handles errors as the customer's version does.
CppSQLite3Query CRptCenterBLL::GetAccountCheckingBySupplier(const CString& strName, bool bRange,
                                                            const CString& strFrom, const CString& strTo)
{
    try {
        return StatementOf(true, strName, bRange, strFrom, strTo);
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(L"GetAccountCheckingByCust ！" + CString(e.errorMessage()), 1, true);
        return CppSQLite3Query();
    }
}

// Returns the statements that fill the print table without running them. They must be run in the
// order given, as the first one clears the table and would otherwise remove rows just inserted.
std::vector<CString> CRptCenterBLL::AccountCheckingPrintSql(bool bSupplier, const CString& strName, bool bRange,
                                                            const CString& strFrom, const CString& strTo)
{
    std::vector<CString> out;
    const CString table = bSupplier ? L"R_ACCOUNTCHECKING_S" : L"R_ACCOUNTCHECKING";
    const CString titles = CUtil::GetMemoryValue(L"SKUVAL");
    CppSQLite3Query q = bSupplier ? GetAccountCheckingBySupplier(strName, bRange, strFrom, strTo)
                                  : GetAccountCheckingByCust(strName, bRange, strFrom, strTo);
    for (; !q.eof(); q.nextRow()) {
        // The DELETE is added with the first row, so a statement without rows returns an empty
        // list and leaves the table's old content alone.
        if (out.empty()) out.push_back(L"DELETE FROM " + table + L";");
        // Reads the query's current row, so it is valid only until the next nextRow. NULL becomes
        // an empty text.
        auto f = [&](const wchar_t* field) { return SqlEscape(q.getStringField(field, L"")); };
        CString sku = q.getStringField(L"SKUVal", L"");
        sku.Trim();
        CString v[8];
        // Splits the row's SKU text into the eight values for SKUVal0 to SKUVal7, by the titles
        // read once before the loop.
        CUtil::GetSKUPropValByTitle(sku, titles, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        CString skuValues;
        // Each value brings its own leading comma, which is why the last placeholder of the INSERT
        // follows the remark with no comma between. Eight values must match the eight SKUVal
        // columns.
        for (const CString& s : v) skuValues += L",'" + SqlEscape(s) + L"'";
        CString sql;
        // IndexNo is 0 on each row, so the sequence of the statement is kept only by the order of
        // the INSERTs. Amounts go in as quoted text, which lets the blank amounts of some rows
        // through.
        sql.Format(L"INSERT INTO %s(IndexNo,CompanyName,BillCode,BillDate,SaleContent,ProdCode,SaleShowCount,UnitName,"
                   L"SaleDiscountPrice,BillAmount,DiscountAmount,GetAmount,OweAmount,SumDisAmount,SumGetAmount,"
                   L"SumOweAmount,Remark,SKUVal0,SKUVal1,SKUVal2,SKUVal3,SKUVal4,SKUVal5,SKUVal6,SKUVal7) VALUES(0,'%s',"
                   L"'%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s'%s);",
                   table.GetString(), SqlEscape(strName).GetString(), f(L"BillCode").GetString(),
                   f(L"BillDate").GetString(), f(L"SaleContent").GetString(), f(L"ProdCode").GetString(),
                   f(L"SaleShowCount").GetString(), f(L"UnitName").GetString(), f(L"SaleDiscountPrice").GetString(),
                   f(L"BillAmount").GetString(), f(L"DiscountAmount").GetString(), f(L"GetAmount").GetString(),
                   f(L"OweAmount").GetString(), f(L"SumDisAmount").GetString(), f(L"SumGetAmount").GetString(),
                   f(L"SumOweAmount").GetString(), f(L"Remark").GetString(), skuValues.GetString());
        out.push_back(sql);
    }
    return out;
}
