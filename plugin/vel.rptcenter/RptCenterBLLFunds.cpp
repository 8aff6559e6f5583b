// The funds statistics report and the pop-ups behind its rows: money lines
// with their header, account and item; the bill, record, service record or
// course card a line came from.
#include "RptCenterBLL.h"

#include "AccountBLL.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"

namespace funds_sql {

// Builds the statements behind the funds report: the list of money lines in a period, the print
// rows made from it, and the look-ups that open what a line came from. GetAccRecPayList is the
// base, and AccListPrintSql walks its rows and turns each into an insert. The look-ups take
// different codes: some match a line's ClientBillCode, others its RecCode or BillCode. Text values
// pass through FundsQ on their way into a statement, and the queries run on the one shared
// adapter.
CDBAdapter& FundsDb() { return *CDBAdapter::GetInstance(); }
// The quotes around the value are the statement's own. The returned CString is a temporary that
// lives to the end of the full expression, so its GetString() may be passed to Format but not
// kept.
CString FundsQ(const CString& text) { return SqlEscape(text); }

// Names of the money lines' bill types; any other type reads as a business receipt.
const wchar_t kBillTypeNames[] =
    L"CASE B.BillType WHEN 1 THEN '销售收款' WHEN 2 THEN '采购付款' WHEN 3 THEN '业务收款' WHEN 4 THEN '业务付款' "
    L"WHEN 5 THEN '其他收入' WHEN 6 THEN '其他支出' WHEN 7 THEN '调整当前' WHEN 8 THEN '调整期初' "
    L"WHEN 9 THEN '服务收款' WHEN 11 THEN '开卡收款' WHEN 13 THEN '账户转入' WHEN 14 THEN '账户转出' "
    L"WHEN 17 THEN '客户订金' WHEN 18 THEN '供应商订金' ELSE  '业务收款' END AS BillTypeName";

} // namespace funds_sql

using namespace funds_sql;

// Type 15 moves no balance of its own (the accounts' sign leaves it out),
// yet money of that type is received: the statistics count it as income.
bool CRptCenterBLL::IsFundsIncome(int nBillType) { return nBillType == 15 || CAccountBLL::AccountSign(nBillType) > 0; }

// Gives -1 for an empty name, 0 for one not found, else the ID of the first match. The list calls
// it only with a name, so an unknown project filters on ProjectID=0 instead of lifting the filter.
int CRptCenterBLL::GetProjectID(const CString& strProject)
{
    if (strProject.IsEmpty()) return -1;
    CString sql;
    sql.Format(L"SELECT * FROM T_Project WHERE ProjectName='%s'", FundsQ(strProject).GetString());
    CppSQLite3Query q = FundsDb().ExecQuery(sql);
    return q.eof() ? 0 : q.getIntField(L"ID", 0);
}

// With a project given, nKind has no effect and the type lists below are not applied. An empty
// strAccID takes every line with an AccountID above 0.
CppSQLite3Query CRptCenterBLL::GetAccRecPayList(const CString& strAccID, const CString& strFrom, const CString& strTo,
                                                const CString& strProject, int nKind)
{
    CString account;
    if (strAccID.IsEmpty()) account = L"B.AccountID>0";
    else account.Format(L"B.AccountID='%s'", FundsQ(strAccID).GetString());
    CString where;
    if (!strProject.IsEmpty()) {
        where.Format(L"B.ProjectID=%d AND %s", GetProjectID(strProject), account.GetString());
    } else {
        // Kind 3 takes the receiving types and kind 4 the paying ones; any other value takes both
        // lists together. Types 7, 8 and 15 are in none of them, so they show only through a
        // project.
        const wchar_t* types = nKind == 3   ? L"1,3,5,9,10,11,12,13,17"
                               : nKind == 4 ? L"2,4,6,14,18"
                                            : L"1,2,3,4,5,6,9,10,11,12,13,14,17,18";
        where.Format(L"B.BillType IN (%s) AND %s", types, account.GetString());
    }
    CString sql;
    // Types 17 and 18 show BalanceAmount with its sign turned, so -200 reads as 200. RecCode in
    // the result is the header's ClientBillCode. Comparing A.BillType with B.BillType in the WHERE
    // drops lines without a header, in spite of the left join. StartDate and EndDate repeat the
    // dates as asked, while the search itself ends at RangeEnd(strTo).
    sql.Format(L"SELECT A.BillType AS BillType, A.ClientBillCode AS RecCode, %s, "
               L"case A.BillType when %d then (-1)*B.BalanceAmount when %d then (-1)*B.BalanceAmount else B.RecAmount end "
               L"AS RecAmount, A.RecDate AS RecDate, B.BillCode AS BillCode, B.AccountID AS AccountID, "
               L"B.ProjectID AS ProjectID, C.AccName AS AccountName, C.AccBankNo AS AccNO, D.ProjectName AS ProjectName, "
               L"B.Remark AS Remark, '%s' AS StartDate, '%s' AS EndDate "
               L"FROM T_Receipts AS B LEFT JOIN T_ReceiptsMain AS A ON B.RecCode=A.RecCode "
               L"LEFT JOIN T_Account AS C ON B.AccountID=C.AccID LEFT JOIN T_Project AS D ON B.ProjectID=D.ID "
               L"WHERE %s AND B.RecDate>='%s' AND B.RecDate<='%s' AND A.BillType = B.BillType ORDER BY B.RecDate DESC",
               kBillTypeNames, 17, 18, FundsQ(strFrom).GetString(), FundsQ(strTo).GetString(), where.GetString(),
               FundsQ(strFrom).GetString(), FundsQ(RangeEnd(strTo)).GetString());
    return FundsDb().ExecQuery(sql);
}

// Only builds the statements and runs none of them. The DELETE must stay first, so that rows of an
// earlier print do not mix with these; a period without lines returns the DELETE alone.
std::vector<CString> CRptCenterBLL::AccListPrintSql(const CString& strAccID, const CString& strFrom,
                                                    const CString& strTo, const CString& strProject, int nKind)
{
    std::vector<CString> out{L"DELETE FROM R_ACCLIST;"};
    for (CppSQLite3Query q = GetAccRecPayList(strAccID, strFrom, strTo, strProject, nKind); !q.eof(); q.nextRow()) {
        const CString amount = q.getStringField(L"RecAmount", L"");
        const int type = q.getIntField(L"BillType", 0);
        // A transfer counts as neither received nor paid: one of 500 goes in with RecAmount 500
        // but Rec 0 and Pay 0, while an income line of 500 has Rec 500 and Pay 0.
        const bool income = IsFundsIncome(type), transfer = IsFundsTransfer(type);
        auto f = [&](const wchar_t* name) { return FundsQ(q.getStringField(name, L"")); };
        CString sql;
        sql.Format(L"INSERT INTO R_ACCLIST(IndexNo, AccNO, AccountName, StartDate, EndDate, BillTypeName, ProjectName, "
                   L"RecCode, RecDate, RecAmount, Rec, Pay, Remark)VALUES(0,'%s','%s','%s','%s','%s','%s','%s','%s','%s',"
                   L"'%s','%s','%s'); ",
                   f(L"AccNO").GetString(), f(L"AccountName").GetString(), FundsQ(strFrom).GetString(),
                   FundsQ(strTo).GetString(), f(L"BillTypeName").GetString(), f(L"ProjectName").GetString(),
                   f(L"RecCode").GetString(), f(L"RecDate").GetString(), FundsQ(amount).GetString(),
                   income && !transfer ? FundsQ(amount).GetString() : L"0",
                   income || transfer ? L"0" : FundsQ(amount).GetString(),
                   f(L"Remark").GetString());
        out.push_back(sql);
    }
    return out;
}

// Matches the line's ClientBillCode, though the result's RecCode is the header's own. Several
// lines under one code give several rows, each repeating the header's amount, date and remark
// beside its own account and project.
CppSQLite3Query CRptCenterBLL::GetRecPayDetail(const CString& strRecCode)
{
    CString sql;
    sql.Format(L"SELECT B.BillType AS BillType, A.RecCode AS RecCode, A.RecAmount AS RecAmount, A.RecDate AS RecDate, "
               L"A.Remark AS Remark, B.AccountID AS AccountID, C.AccName AS AccName, B.ProjectID AS ProjectID, "
               L"D.ProjectName AS ProjectName, B.CompanyName AS CompanyName "
               L"FROM T_Receipts AS B LEFT JOIN T_ReceiptsMain AS A ON B.RecCode=A.RecCode "
               L"LEFT JOIN T_Account AS C ON B.AccountID=C.AccID LEFT JOIN T_Project AS D ON B.ProjectID=D.ID "
               L"WHERE B.ClientBillCode='%s'",
               FundsQ(strRecCode).GetString());
    return FundsDb().ExecQuery(sql);
}

// A transfer's outgoing line has as BillCode the incoming line's ClientBillCode, as the join in
// GetAccExchangeDetail shows. So the incoming line's code leads here to the outgoing line's
// ClientBillCode, the one that method searches by. A blank code returns empty without a query.
CString CRptCenterBLL::GetTransferOutCode(const CString& strCode)
{
    CString code = strCode;
    code.Trim();
    if (code.IsEmpty()) return CString();
    CString sql;
    sql.Format(L"SELECT ClientBillCode FROM T_Receipts WHERE BillCode='%s'", FundsQ(code).GetString());
    return FundsDb().ExecForScalarStr(sql);
}

CppSQLite3Query CRptCenterBLL::GetBillHeadByCode(const CString& strBillCode, bool bSale)
{
    CString sql;
    sql.Format(L"SELECT BillCode,ClientBillCode,CompanyName,DiscountAmount AS Amount,GetAmount,BillDate,OweAmount,"
               L"%s AS ReGetAmount,UserName FROM %s WHERE BillCode='%s'",
               bSale ? L"RecBillGetAmount" : L"PayBillGetAmount", bSale ? L"T_Sale" : L"T_Purchase",
               FundsQ(strBillCode).GetString());
    return FundsDb().ExecQuery(sql);
}

// Both branches return the same column names, so a purchase's price also comes as SalePrice.
// ProdID is the line's own product key, while ProdCode comes from the product view and is null
// when the view lacks the item.
CppSQLite3Query CRptCenterBLL::GetBillLinesByCode(const CString& strBillCode, bool bSale)
{
    CString sql;
    if (bSale)
        sql.Format(L"SELECT A.SaleCode AS ProdID, A.SaleItemID AS ProdItemID, A.SaleDate AS BillDate, "
                   L"A.SaleShowCount AS ProdCount, A.SaleShowPrice AS SalePrice, A.SaleDiscountPrice AS DisSalePrice, "
                   L"A.SaleAmount AS Amount, A.Remark AS Remark, B.ProdCode AS ProdCode, B.ProdName AS ProdName, "
                   L"B.Img AS ProdPic, B.SKUVal AS SKUVal, C.UnitName AS UnitName FROM T_SaleList A "
                   L"LEFT JOIN V_PRODLISTEX B ON A.SaleCode=B.ProdID AND A.SaleItemID=B.ProdItemID "
                   L"LEFT JOIN T_Unit C ON A.SaleShowUnitCode = C.UnitID WHERE SaleBillCode='%s'",
                   FundsQ(strBillCode).GetString());
    else
        sql.Format(L"SELECT A.ProdCode AS ProdID, A.ProdItemID AS ProdItemID, A.BillDate AS BillDate, "
                   L"A.ProdShowCount AS ProdCount, A.ProdShowPrice AS SalePrice, A.ProdDiscountPrice AS DisSalePrice, "
                   L"A.ProdAmount AS Amount, A.Remark AS Remark, B.ProdCode AS ProdCode, B.ProdName AS ProdName, "
                   L"B.Img AS ProdPic, B.SKUVal AS SKUVal, C.UnitName AS UnitName FROM T_PurchaseList A "
                   L"LEFT JOIN V_PRODLISTEX B ON A.ProdCode=B.ProdID AND A.ProdItemID=B.ProdItemID "
                   L"LEFT JOIN T_Unit C ON A.ProdShowUnitCode = C.UnitID WHERE A.PurBillCode='%s'",
                   FundsQ(strBillCode).GetString());
    return FundsDb().ExecQuery(sql);
}

// Joins T_Receipts to itself, A the outgoing line and B the incoming one. strRecCode must be the
// outgoing line's ClientBillCode; without a partner line the incoming account is null.
CppSQLite3Query CRptCenterBLL::GetAccExchangeDetail(const CString& strRecCode)
{
    CString sql;
    sql.Format(L"SELECT A.RecCode AS RecCode, A.RecAmount AS RecAmount, A.Remark AS Remark, A.RecDate AS RecDate, "
               L"A.AccountID AS OutAccID, B.AccountID AS InAccID, C.AccName AS OutAccName, D.AccName AS InAccName "
               L"FROM T_Receipts A LEFT JOIN T_Receipts B ON A.BillCode=B.ClientBillCode "
               L"LEFT JOIN T_Account C ON A.AccountID=C.AccID LEFT JOIN T_Account D ON B.AccountID=D.AccID "
               L"WHERE A.ClientBillCode='%s'",
               FundsQ(strRecCode).GetString());
    return FundsDb().ExecQuery(sql);
}

// Matches the line's RecCode, not ClientBillCode as GetRecPayDetail does, and reaches the service
// record through the BillCode both hold. A receipt without such a record still gives a row, its
// service columns null.
CppSQLite3Query CRptCenterBLL::GetSerItemByRecCode(const CString& strRecCode)
{
    CString sql;
    sql.Format(L"SELECT A.CompanyCode AS CustID, A.CompanyName AS CustName, B.DoneDate AS DoneDate, B.Times AS Times, "
               L"B.SalePrice AS SalePrice, B.DiscountPrice AS DisPrice, B.IsFree AS IsFree, B.GetAmount AS GetAmount, "
               L"B.LastPayAmount AS LastPayAmount, B.OweAmount AS OweAmount, B.Remark AS Remark, "
               L"C.ServiceName AS ServiceName, D.UserName AS AdvUserName, E.UserName AS DoUserName "
               L"FROM T_Receipts A LEFT JOIN T_CSRecords B ON A.BillCode=B.BillCode "
               L"LEFT JOIN T_Services C ON B.ServiceID=C.ServiceID LEFT JOIN T_User D ON B.AdviserID=D.ID "
               L"LEFT JOIN T_User E ON B.DoUserID=E.ID WHERE A.RecCode='%s'",
               FundsQ(strRecCode).GetString());
    try {
        return FundsDb().m_db.execQuery(sql);
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(L"GetSerItemByRecCode！", 1, true);
        return CppSQLite3Query();
    }
}

// Works in two steps, since the card's type decides which table its ProdID points into: the first
// query reads the type, the second joins products or services to match.
CppSQLite3Query CRptCenterBLL::GetNewCardByRecCode(const CString& strRecCode)
{
    const CString code = FundsQ(strRecCode);
    try {
        CString sql;
        sql.Format(L"SELECT IFNULL(B.SerCardType,-1) AS SerType FROM  T_Receipts AS A LEFT JOIN T_CustSerCard AS B "
                   L"ON A.BillCode=B.BillCode WHERE RecCode='%s'",
                   code.GetString());
        CppSQLite3Query type = FundsDb().m_db.execQuery(sql);
        // A receipt without a card gives -1 through the IFNULL. No receipt at all gives 0, and the
        // choice then has no effect: the second query has the same RecCode condition and finds no
        // row either.
        const int serType = type.eof() ? 0 : type.getIntField(0, 0);
        // A box card names its product; a service card, or a receipt without a card, a service.
        const wchar_t* name = serType == 0
                                  ? L"C.ProdName AS ProdName FROM T_Receipts A LEFT JOIN T_CustSerCard B ON "
                                    L"A.BillCode=B.BillCode LEFT JOIN V_PRODLISTEX C ON B.ProdID=C.ProdID AND "
                                    L"B.ProdItemID=C.ProdItemID"
                                  : L"C.ServiceName AS ProdName FROM T_Receipts A LEFT JOIN T_CustSerCard B ON "
                                    L"A.BillCode=B.BillCode LEFT JOIN T_Services C ON B.ProdID=C.ServiceID";
        // The %s before WHERE brings the last column and the whole FROM clause, so further columns
        // must come before it.
        sql.Format(L"SELECT A.CompanyCode AS CustID, A.CompanyName AS CustName, B.ServiceContent AS ServiceContent, "
                   L"B.StartDate AS StartDate, B.EndDate AS EndDate, B.SalePrice AS SalePrice, B.DiscountPrice AS DisPrice, "
                   L"B.TotalTime AS TotalTime, B.UsedTime AS UsedTime, B.GetAmount AS GetAmount, "
                   L"B.LastPayAmount AS LastPayAmount, B.OweAmount AS OweAmount, %s WHERE A.RecCode='%s'",
                   name, code.GetString());
        return FundsDb().m_db.execQuery(sql);
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(L"GetNewCardByRecCode！", 1, true);
        return CppSQLite3Query();
    }
}
