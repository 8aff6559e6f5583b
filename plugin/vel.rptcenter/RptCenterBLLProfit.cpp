// The sales profit work table and the two profit reports read from it.
#include "RptCenterBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

namespace {

// ",IFNULL(EXT.Text1,''),...,IFNULL(EXT.Num20,'0')": a bill without
// extension row gives empty texts and zeros.
CString ExtensionValues(const wchar_t* alias)
{
    CString out, one;
    for (int i = 1; i <= 20; ++i) {
        one.Format(L",IFNULL(%s.Text%d,'')", alias, i);
        out += one;
    }
    for (int i = 1; i <= 20; ++i) {
        one.Format(L",IFNULL(%s.Num%d,'0')", alias, i);
        out += one;
    }
    return out;
}

// ",Text1,...,Text20,Num1,...,Num20", each prefixed by `alias.` when given.
CString ExtensionColumns(const wchar_t* alias = nullptr)
{
    CString out, one;
    for (const wchar_t* kind : {L"Text", L"Num"})
        for (int i = 1; i <= 20; ++i) {
            one.Format(alias ? L",%s.%s%d" : L",%s%s%d", alias ? alias : L"", kind, i);
            out += one;
        }
    return out;
}

void LogFailure(const CString& sql, const CString& error)
{
    CString line;
    line.Format(L"sql=%s;err:%s", sql.GetString(), error.GetString());
    CSuperLog::WriteLog(line, 1, true);
}

} // namespace

CString CRptCenterBLL::SaleProfitCostSql()
{
    // Correlated look-ups that the cost index (product, item, date) answers
    // row by row: the whole table priced in one statement.
    return L"UPDATE T_SaleProfitData SET CostPrice=IFNULL("
           L"(SELECT C.Price FROM T_ProdCost AS C WHERE C.ProdID=T_SaleProfitData.ProdID"
           L" AND C.ProdItemID=T_SaleProfitData.ProdItemID AND C.ChangeDate<=T_SaleProfitData.BillDate"
           L" ORDER BY C.ChangeDate DESC,C.ID DESC LIMIT 1),IFNULL("
           L"(SELECT C.Price FROM T_ProdCost AS C WHERE C.ProdID=T_SaleProfitData.ProdID"
           L" AND C.ProdItemID=T_SaleProfitData.ProdItemID AND C.ChangeDate>T_SaleProfitData.BillDate"
           L" ORDER BY C.ChangeDate ASC,C.ID ASC LIMIT 1),0))";
}

int CRptCenterBLL::FillSaleProfitData(const CString& strBegin, const CString& strEnd, const CString& strUserName)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->ExecDML(L"DELETE FROM T_SaleProfitData;");
    // The salesperson is the bill's: the sale line names none.
    CString filter = L" 1=1 ";
    if (!strUserName.IsEmpty())
        filter.Format(L" C.UserID IN (SELECT ID FROM T_User WHERE UserName='%s') ", SqlEscape(strUserName).GetString());
    CString insert;
    insert.Format(
        L"INSERT INTO T_SaleProfitData(BillDate,BillCode,CustName,ProdID,ProdItemID,ProdCode,ProdName,SKUVal,"
        L"ProdCount,UnitName,SalePrice,SaleAmount,CostPrice,ProdTypeID,ProdTypeName,ProdTypeFullName,CurName,ExRate,"
        L"PaymentTime%s) SELECT A.SaleDate,A.SaleBillCode,A.CompanyName,A.SaleCode,A.SaleItemID,B.ProdCode,"
        L"A.SaleContent,B.SKUVal,A.SaleCount*A.Copies,B.UnitName,A.SaleDiscountPrice*C.DiscountRate,"
        L"A.SaleAmount*C.DiscountRate*A.Copies,(A.SaleCost + A.Bonus),B.TypeID,P.ProdTypeName,P.Remark,"
        L"IFNULL(EXT.CurName,''),IFNULL(EXT.ExRate,''),IFNULL(EXT.PaymentTime,'')%s"
        L" FROM T_SaleList AS A LEFT JOIN T_Sale AS C ON A.SaleBillCode = C.BillCode"
        L" LEFT JOIN V_PRODLISTEX AS B ON A.SaleCode=B.ProdID AND A.SaleItemID=B.ProdItemID"
        L" LEFT JOIN T_ProdType AS P ON B.TypeID = P.ProdTypeID"
        L" LEFT JOIN T_BillExtend AS EXT ON C.BillCode=EXT.BillID"
        L" WHERE %s AND A.SaleDate>='%s' AND A.SaleDate<='%s' AND A.IsSystem =0",
        ExtensionColumns().GetString(), ExtensionValues(L"EXT").GetString(), filter.GetString(),
        SqlEscape(strBegin).GetString(), SqlEscape(strEnd).GetString());
    std::vector<CString> statements{insert};
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0") != L"1")
        statements.push_back(SaleProfitCostSql());
    return ExecWrite(statements) ? 1 : 0;
}

double CRptCenterBLL::GetCostPriceAtDate(const CString& strProdID, const CString& strItemID, const CString& strDate)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const wchar_t* const queries[] = {
        L"SELECT Price FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? AND ChangeDate<=?"
        L" ORDER BY ChangeDate DESC ,ID DESC LIMIT 1",
        L"SELECT Price FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? AND ChangeDate >?"
        L" ORDER BY ChangeDate ASC,ID ASC LIMIT 1",
    };
    for (const wchar_t* sql : queries) {
        CppSQLite3Query q = db->QueryBound(sql, {strProdID, strItemID, strDate});
        if (!q.eof()) return q.getFloatField(0, 0.0);
    }
    return 0;
}

CppSQLite3Query CRptCenterBLL::GetSaleProfitList(const CString& strBegin, const CString& strEnd,
                                                 const CString& strMode, CString strKeyword)
{
    CString sql;
    try {
        FillSaleProfitData(strBegin, strEnd, L"");
        const wchar_t* const sums = L"SUM(ProdCount) AS ProdCount,0 AS SalePrice,SUM(SaleAmount) AS SaleAmount,"
                                    L"SUM(CostPrice*ProdCount) AS CostAmount,SUM(SaleAmount-CostPrice*ProdCount) AS Profit";
        CString group;
        if (strMode == L"CUST")
            group.Format(L"SELECT '' AS BillDate,'' AS BillCode,CustName,'' AS ProdName,'' AS ProdID,'' AS ProdItemID,"
                         L"'' AS ProdCode,'' AS SKUVal,'' AS UnitName,'' AS ProdTypeID,'' AS ProdTypeName,"
                         L"'' AS ProdTypeFullName,%s FROM T_SaleProfitData GROUP BY CustName",
                         sums);
        else if (strMode == L"BILL")
            group.Format(L"SELECT BillDate,BillCode,CustName,'' AS ProdName,'' AS ProdID,'' AS ProdItemID,"
                         L"'' AS ProdCode,'' AS SKUVal,'' AS UnitName,'' AS ProdTypeID,'' AS ProdTypeName,"
                         L"'' AS ProdTypeFullName,%s FROM T_SaleProfitData GROUP BY BillCode",
                         sums);
        else if (strMode == L"PROD")
            group.Format(L"SELECT '' AS BillDate,'' AS BillCode,'' AS CustName,ProdName,ProdID,ProdItemID,ProdCode,"
                         L"SKUVal,UnitName,ProdTypeID,ProdTypeName,ProdTypeFullName,%s FROM T_SaleProfitData"
                         L" GROUP BY ProdID,ProdItemID",
                         sums);
        else
            group.Format(L"SELECT '' AS BillDate,'' AS BillCode,'' AS CustName,'' AS ProdName,'' AS ProdID,"
                         L"'' AS ProdItemID,'' AS ProdCode,'' AS SKUVal,'' AS UnitName,ProdTypeID,ProdTypeName,"
                         L"ProdTypeFullName,%s FROM T_SaleProfitData GROUP BY ProdTypeID",
                         sums);
        CUtil::GetSafeString(strKeyword);
        const CString key = SqlEscape(strKeyword);
        CString where;
        if (!key.IsEmpty()) {
            if (strMode == L"CUST") where.Format(L" WHERE CustName LIKE '%%%s%%'", key.GetString());
            else if (strMode == L"BILL") where.Format(L" WHERE BillCode LIKE '%%%s%%'", key.GetString());
            else if (strMode == L"PROD")
                where.Format(L" WHERE (ProdCode LIKE '%%%s%%' OR ProdName LIKE '%%%s%%' OR SKUVal LIKE '%%%s%%')",
                             key.GetString(), key.GetString(), key.GetString());
            else
                where.Format(L" WHERE (ProdTypeName LIKE '%%%s%%' OR ProdTypeFullName LIKE '%%%s%%')", key.GetString(),
                             key.GetString());
        }
        sql.Format(L"SELECT BillDate,BillCode,CustName,ProdName,ProdID,ProdItemID,ProdCode,SKUVal,ProdCount,UnitName,"
                   L"ProdTypeID,ProdTypeName,ProdTypeFullName,SalePrice,SaleAmount,CostAmount,Profit FROM (%s)%s"
                   L" ORDER BY %s DESC",
                   group.GetString(), where.GetString(), L"SaleAmount");
        return CDBAdapter::GetInstance()->ExecQuery(sql);
    } catch (CppSQLite3Exception& e) {
        LogFailure(sql, e.errorMessage());
        return CppSQLite3Query();
    }
}

int CRptCenterBLL::FillPurchaseProfitData(const CString& strBegin, const CString& strEnd)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->ExecDML(L"DELETE FROM T_SaleProfitData;");
    const CString begin = SqlEscape(strBegin), end = SqlEscape(strEnd);
    // One group per purchase bill, product and item: its lines' counts and
    // costs add up, and the product's sales are taken once, however many
    // lines of the bill name it.
    CString fees, one;
    for (int i = 1; i <= 20; ++i) {
        one.Format(L",SUM(CASE WHEN S.FieldKey='Num%d' THEN R.RecAmount*IFNULL(CU.ExRate,1.0) ELSE 0 END) AS Num%d", i,
                   i);
        fees += one;
    }
    CString numbers;
    for (int i = 1; i <= 20; ++i) {
        one.Format(L",IFNULL(EXT.Num%d,0)", i);
        numbers += one;
    }
    CString texts;
    for (int i = 1; i <= 20; ++i) {
        one.Format(L",IFNULL(E.Text%d,'')", i);
        texts += one;
    }
    CString textColumns, numColumns;
    for (int i = 1; i <= 20; ++i) {
        one.Format(L",Text%d", i);
        textColumns += one;
        one.Format(L",Num%d", i);
        numColumns += one;
    }
    CString insert;
    insert.Format(
        L"INSERT INTO T_SaleProfitData(BillDate,BillCode,CustName,ProdID,ProdItemID,ProdCode,ProdName,SKUVal,"
        L"UnitName,ProdCount,SalePrice,SaleAmount,CostPrice,ProdTypeID,ProdTypeName,ProdTypeFullName,CurName,ExRate,"
        L"PaymentTime%s%s)"
        L" SELECT G.BillDate,G.PurBillCode,G.CustName,G.ProdCode,G.ProdItemID,B.ProdCode,B.ProdName,B.SKUVal,"
        L"B.UnitName,G.ProdCount,0,IFNULL(SOLD.SaleAmount,0)*IFNULL(E.ExRate,1.0),G.PurAmount*IFNULL(E.ExRate,1.00),"
        L"B.TypeID,P.ProdTypeName,P.Remark,IFNULL(E.CurName,''),IFNULL(E.ExRate,1.0),IFNULL(E.PaymentTime,'')%s%s"
        L" FROM (SELECT MIN(A.BillDate) AS BillDate,A.PurBillCode AS PurBillCode,MIN(A.CompanyName) AS CustName,"
        L"A.ProdCode AS ProdCode,A.ProdItemID AS ProdItemID,SUM(A.ProdCount) AS ProdCount,"
        L"SUM(A.ProdAmount*IFNULL(Pur.DiscountRate,1)) AS PurAmount"
        L" FROM T_PurchaseList AS A LEFT JOIN T_Purchase AS Pur ON A.PurBillCode=Pur.BillCode"
        L" WHERE A.BillDate>='%s' AND A.BillDate<='%s' AND A.IsSystem =0"
        L" GROUP BY A.PurBillCode,A.ProdCode,A.ProdItemID) AS G"
        L" LEFT JOIN (SELECT C.SaleCode AS SaleCode,C.SaleItemID AS SaleItemID,"
        L"SUM(C.SaleAmount*IFNULL(SB.DiscountRate,1)) AS SaleAmount"
        L" FROM T_SaleList AS C LEFT JOIN T_Sale AS SB ON C.SaleBillCode=SB.BillCode"
        L" WHERE C.SaleCode IN (SELECT ProdCode FROM T_PurchaseList WHERE BillDate>='%s' AND BillDate<='%s'"
        L" AND IsSystem =0) GROUP BY C.SaleCode,C.SaleItemID) AS SOLD"
        L" ON G.ProdCode=SOLD.SaleCode AND G.ProdItemID=SOLD.SaleItemID"
        L" LEFT JOIN T_BillExtend AS E ON G.PurBillCode=E.BillID"
        L" LEFT JOIN V_PRODLISTEX AS B ON G.ProdCode=B.ProdID AND G.ProdItemID=B.ProdItemID"
        L" LEFT JOIN T_ProdType AS P ON B.TypeID=P.ProdTypeID"
        L" LEFT JOIN (SELECT R.BillCode AS BillCode%s FROM T_Receipts AS R"
        L" JOIN T_BillExtendSet AS S ON S.BillType='进货单' AND R.ProjectName=S.Caption"
        L" LEFT JOIN T_Account AS AC ON R.AccountID=AC.AccID LEFT JOIN T_Currency AS CU ON AC.CurID=CU.CurID"
        L" WHERE IFNULL(R.BillCode,'')<>'' GROUP BY R.BillCode) AS EXT ON G.PurBillCode=EXT.BillCode",
        textColumns.GetString(), numColumns.GetString(), texts.GetString(), numbers.GetString(), begin.GetString(),
        end.GetString(), begin.GetString(), end.GetString(), fees.GetString());
    return ExecWrite({insert}) ? 1 : 0;
}

CppSQLite3Query CRptCenterBLL::GetSaleProfitExList(const CString& strBegin, const CString& strEnd)
{
    CString sql;
    try {
        FillPurchaseProfitData(strBegin, strEnd);
        sql.Format(L"SELECT BillDate,BillCode,CustName,'' AS ProdName,SUM(ProdCount) AS ProdCount,"
                   L"SUM(SaleAmount)AS SaleAmount,SUM(CostPrice) AS PurCost%s FROM T_SaleProfitData"
                   L" GROUP BY BillCode ORDER BY BillDate,BillCode",
                   ExtensionColumns().GetString());
        return CDBAdapter::GetInstance()->ExecQuery(sql);
    } catch (CppSQLite3Exception& e) {
        LogFailure(sql, e.errorMessage());
        return CppSQLite3Query();
    }
}

int CRptCenterBLL::MakeSaleProfitExPrintSql(const CString& strBegin, const CString& strEnd, CStringArray& arrSql)
{
    arrSql.RemoveAll();
    arrSql.Add(L"DELETE FROM R_SaleProfitData;");
    CppSQLite3Query q = GetSaleProfitExList(strBegin, strEnd);
    if (q.isNull()) return 1;
    static const wchar_t* const kFixed[] = {L"BillDate", L"BillCode", L"CustName", L"ProdName",
                                            L"ProdCount", L"SaleAmount", L"PurCost"};
    CString columns = L"BillDate,BillCode,CustName,ProdName,ProdCount,SaleAmount,CostPrice" + ExtensionColumns();
    try {
        for (; !q.eof(); q.nextRow()) {
            // The read texts go in as literals whatever they hold.
            CString values;
            auto add = [&](const wchar_t* field) {
                values += values.IsEmpty() ? L"'" : L",'";
                values += SqlEscape(CString(q.getStringField(field, L"")));
                values += L"'";
            };
            for (const wchar_t* f : kFixed) add(f);
            CString name;
            for (const wchar_t* kind : {L"Text", L"Num"})
                for (int i = 1; i <= 20; ++i) {
                    name.Format(L"%s%d", kind, i);
                    add(name);
                }
            CString insert;
            insert.Format(L"INSERT INTO R_SaleProfitData(%s) VALUES(%s);", columns.GetString(), values.GetString());
            arrSql.Add(insert);
        }
    } catch (CppSQLite3Exception& e) {
        LogFailure(L"R_SaleProfitData", e.errorMessage());
    }
    return 1;
}
