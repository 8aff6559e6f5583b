// Employee performance and the commission earned on it.
#include "RptCenterBLL.h"
#include "RptLineSums.h"

#include "DBAdapter.h"
#include "SqlEscape.h"

#include <sqlite3.h>

#include <cwchar>

// Works out commission from a stored setting, and lists what employees achieved in a period. For
// commission, the setting's type and value are read first and then applied to an amount; a missing
// setting or a failed read ends as a commission of zero. The lists are built as SQL, per employee
// or per employee and product. Where lines are summed in memory, the sums reach the SQL through
// temp.T_EmpProdRows, so that step has to succeed before the query runs. Errors from the list
// queries go up to the caller.
void CRptCenterBLL::GetBonusSetting(int nTypeID, CString& strType, CString& strVal)
{
    strType = L"固定比例";
    strVal = L"0";
    try {
        CString sql;
        sql.Format(L"select * from T_BonusSetting where TypeID=%d;", nTypeID);
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        if (!q.eof()) {
            strType = q.getStringField(L"BonusType", L"固定比例");
            strVal = q.getStringField(L"BonusVal", L"0");
        }
    } catch (CppSQLite3Exception&) {
        // Both values are set again because strType may already hold the stored type when reading
        // BonusVal throws; a tiered type must not be left paired with the value 0.
        strType = L"固定比例";
        strVal = L"0";
    }
}

// Applies one setting to an amount and hands back the rate used in dRate, which stays 0 when no
// rate applies. A percentage of 5 on 2000 gives 100. Any type other than the two fixed ones is
// taken as tiers held in strVal as a JSON array.
double CRptCenterBLL::CalcBonusFor(const CString& strType, const CString& strVal, double dAmount, double& dRate)
{
    dRate = 0;
    if (strType == L"固定比例") {
        dRate = std::wcstod(strVal.GetString(), nullptr);
        return dRate * dAmount / 100;
    }
    if (strType == L"固定金额") {
        // Here the rate is money per unit, so there is no division by 100: a rate of 20 on an
        // amount of 3 gives 60.
        dRate = std::wcstod(strVal.GetString(), nullptr);
        return dRate * dAmount;
    }
    Json::Value tiers;
    Json::Reader reader;
    if (strVal.IsEmpty() || !reader.parse(strVal.ToUtf8(), tiers) || !tiers.isArray()) return 0;
    // Rows missing from the array keep limit 0, and the tests for limits above 0 below keep such
    // rows from being chosen.
    double limit[4] = {}, rate[4] = {};
    for (Json::ArrayIndex i = 0; i < 4 && i < tiers.size(); ++i) {
        const Json::Value& t = tiers[i];
        // Numbers are accepted as JSON numbers or as text. The isObject test comes first because a
        // member can only be looked up by key in an object; anything else reads as 0.
        auto number = [&t](const char* key) {
            const Json::Value& v = t.isObject() ? t[key] : Json::Value();
            if (v.isNumeric()) return v.asDouble();
            return v.isString() ? std::strtod(v.asString().c_str(), nullptr) : 0.0;
        };
        limit[i] = number("RefAmt");
        rate[i] = number("BonusRate");
    }
    // The whole amount earns the rate of the one tier it falls in; it is not split across tiers.
    // An upper limit belongs to its own tier. With limits 1000, 5000, 10000, 20000 and rates 1, 2,
    // 3, 4, an amount of 5000 earns 2% or 100, 15000 earns 3% or 450, and 25000 earns 4% or 1000.
    // An amount that fits no branch leaves tier at -1 and earns nothing.
    int tier = -1;
    if (dAmount <= limit[0] && limit[0] > 0) tier = 0;
    else if (dAmount > limit[0] && dAmount <= limit[1] && limit[1] > 0) tier = 1;
    else if (dAmount > limit[1] && dAmount <= limit[2] && limit[2] > 0) tier = 2;
    // Past the third limit the third rate holds up to the fourth limit:
    // the settings read row four as "above", so nothing lies between.
    else if (dAmount > limit[2] && dAmount <= limit[3] && limit[2] > 0) tier = 2;
    else if (dAmount > limit[3] && limit[3] > 0) tier = 3;
    if (tier < 0) return 0;
    dRate = rate[tier];
    return dAmount * dRate / 100;
}

// Reads the setting from the database on each call. To rate many amounts of one type, call
// GetBonusSetting once and pass its results to CalcBonusFor.
double CRptCenterBLL::CalcBonus(int nTypeID, double dAmount, double& dRate)
{
    CString type, val;
    GetBonusSetting(nTypeID, type, val);
    return CalcBonusFor(type, val, dAmount, dRate);
}

// Returns the id as text, or an empty string for an empty or unknown name, an id that is not
// positive, or a failed read. Callers cannot tell these cases apart. The name is bound as a
// parameter, so it must not be escaped first.
CString CRptCenterBLL::GetUserIDByName(const CString& strUserName)
{
    if (strUserName.IsEmpty()) return CString();
    try {
        CppSQLite3Query q =
            CDBAdapter::GetInstance()->QueryBound(L"select * from T_User where UserName = ?;", {strUserName});
        if (q.eof()) return CString();
        const int id = q.getIntField(L"ID", 0);
        CString out;
        if (id > 0) out.Format(L"%d", id);
        return out;
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

CppSQLite3Query CRptCenterBLL::GetEmpPerformList(const CString& strCategory, const CString& strMeasure,
                                                 const CString& strBegin, const CString& strEnd,
                                                 const CString& strUserName)
{
    const CString begin = SqlEscape(strBegin), end = SqlEscape(RangeEnd(strEnd));
    // A name that is nobody's lists nobody, not everybody.
    CString who = L" ";
    if (!strUserName.IsEmpty()) {
        const CString id = GetUserIDByName(strUserName);
        // The blanks at both ends matter: the summing statement below puts this text directly
        // between its alias T and GROUP BY. The default of a single blank serves the same purpose.
        who.Format(L" WHERE T.UserID=%s ", id.IsEmpty() ? L"-1" : id.GetString());
    }
    CString sql;
    // Counts are grouped per user inside each inner query, so the outer one only adds the name and
    // the filter. Any other measure is treated as an amount and takes the path further down.
    if (strMeasure == L"次数") {
        CString inner;
        if (strCategory == L"开卡")
            inner.Format(L"SELECT '开卡' AS BillType,AdviserID AS UserID,COUNT(*) AS Amount FROM T_CustSerCard"
                         L" WHERE StartDate>='%s' AND StartDate<='%s' GROUP BY AdviserID",
                         begin.GetString(), end.GetString());
        else if (strCategory == L"产品")
            inner.Format(L"SELECT '产品' AS BillType,UserID AS UserID,COUNT(*) AS Amount FROM T_Sale"
                         L" WHERE BillDate>='%s' AND BillDate<='%s' GROUP BY UserID",
                         begin.GetString(), end.GetString());
        else if (strCategory == L"服务")
            inner.Format(L"SELECT '服务' AS BillType,DoUserID AS UserID,COUNT(*) AS Amount FROM T_CSRecords"
                         L" WHERE DoneDate>='%s' AND DoneDate<='%s' GROUP BY DoUserID",
                         begin.GetString(), end.GetString());
        else
            return CppSQLite3Query();
        // The left join keeps counts whose user id has no row in T_User; their UserName is null.
        sql.Format(L"SELECT T.BillType AS BillType,T.Amount AS Amount,T.UserID AS UserID,B.UserName AS UserName"
                   L" FROM (%s ORDER BY Amount) AS T LEFT JOIN T_User AS B ON T.UserID = B.ID%s",
                   inner.GetString(), who.GetString());
        return CDBAdapter::GetInstance()->ExecQuery(sql);
    }
    CString inner;
    // Each branch yields BillType, UserID, UserName and Amount, one row per record, for the shared
    // sum at the end. The profit branch must stand before the plain 产品 one, which takes every
    // other PerformBase value. 服务 credits DoUserID with money received, while 服务2 credits
    // AdviserID with BonusPrice.
    if (strCategory == L"开卡")
        inner.Format(L"SELECT '开卡' AS BillType,B.AdviserID AS UserID,C.UserName AS UserName,A.RecAmount AS Amount"
                     L" FROM T_Receipts AS A JOIN T_CustSerCard AS B ON A.BillCode=B.BillCode"
                     L" LEFT JOIN T_User AS C ON B.AdviserID=C.ID WHERE A.BillType IN(11,12) AND A.ProjectID=1"
                     L" AND A.RecDate>='%s' AND A.RecDate<='%s'",
                     begin.GetString(), end.GetString());
    else if (strCategory == L"产品" && CDBAdapter::GetInstance()->GetSysSetting(L"PerformBase", L"1") == L"2") {
        // The profit of the period's lines, summed in memory per salesperson
        // as the work table's rows would be: nothing is copied.
        CString failedSql, error;
        // This must run before the statement below reads temp.T_EmpProdRows. It takes the dates as
        // the caller gave them, not the escaped begin and end. Failure is thrown as the exception
        // type a failed ExecQuery raises, so callers handle one kind.
        if (!vel::rpt::SumEmployeeProfits(strBegin, strEnd, L"", false, failedSql, error))
            throw CppSQLite3Exception(SQLITE_ERROR, (error + L" (" + failedSql + L")").GetString());
        inner = L"SELECT '产品' AS BillType,A.UserID AS UserID,C.UserName AS UserName,A.Amount AS Amount"
                L" FROM temp.T_EmpProdRows AS A LEFT JOIN T_User AS C ON A.UserID=C.ID";
    }
    else if (strCategory == L"产品")
        inner.Format(L"SELECT '产品' AS BillType,B.UserID AS UserID,C.UserName AS UserName,A.RecAmount AS Amount"
                     L" FROM T_Receipts AS A JOIN T_Sale AS B ON A.BillCode=B.BillCode"
                     L" LEFT JOIN T_User AS C ON B.UserID=C.ID WHERE A.BillType IN(1,3) AND A.ProjectID=1"
                     L"  AND B.BillCode <>'' AND A.RecDate>='%s' AND A.RecDate<='%s'",
                     begin.GetString(), end.GetString());
    else if (strCategory == L"服务")
        inner.Format(L"SELECT '服务' AS BillType,B.DoUserID AS UserID,C.UserName AS UserName,A.RecAmount AS Amount"
                     L" FROM T_Receipts AS A JOIN T_CSRecords AS B ON A.BillCode=B.CSRecordID"
                     L" LEFT JOIN T_User AS C ON B.DoUserID=C.ID WHERE A.BillType IN(9,10) AND A.ProjectID=1"
                     L" AND A.RecDate>='%s' AND A.RecDate<='%s'",
                     begin.GetString(), end.GetString());
    else if (strCategory == L"服务2")
        inner.Format(L"SELECT '服务2' AS BillType,A.AdviserID AS UserID,C.UserName AS UserName,A.BonusPrice AS Amount"
                     L" FROM T_CSRecords AS A LEFT JOIN T_User AS C ON A.AdviserID=C.ID"
                     L" WHERE A.DoneDate>='%s' AND A.DoneDate<='%s'",
                     begin.GetString(), end.GetString());
    else if (strCategory == L"充值")
        inner.Format(L"SELECT '产品' AS BillType,A.UserID AS UserID,C.UserName AS UserName,A.RecAmount*(-1) AS Amount"
                     L" FROM T_ReceiptsMain AS A JOIN T_Receipts AS B ON A.RecCode=B.RecCode AND B.ProjectID=3"
                     L" LEFT JOIN T_User AS C ON A.UserID=C.ID WHERE A.BillType=3"
                     L" AND A.RecDate>='%s' AND A.RecDate<='%s'",
                     begin.GetString(), end.GetString());
    else
        return CppSQLite3Query();
    // Rows are added up per user: 300 and 200 for one UserID become 500. ORDER BY Amount refers to
    // the summed output column, so the highest total comes first.
    sql.Format(L"SELECT T.BillType AS BillType,T.UserID AS UserID,T.UserName AS UserName ,SUM(T.Amount) AS Amount"
               L" FROM (%s) AS T%sGROUP BY T.UserID ORDER BY Amount DESC",
               inner.GetString(), who.GetString());
    return CDBAdapter::GetInstance()->ExecQuery(sql);
}

// Wraps strInner, which must supply ProdName, UserID, Remark, ProdID, ProdItemID and Amount, and
// adds product and user columns. The name filter is applied to the finished rows, so users who
// share a name are all listed.
CString vel::rpt::EmpProdPerformSql(const CString& strInner, const CString& strUserName)
{
    CString who = L" 1=1 ";
    if (!strUserName.IsEmpty()) who.Format(L"  C.UserName='%s'", SqlEscape(strUserName).GetString());
    // An inner join lets the product view be searched by its index for each
    // row; a left join would build the whole view first. Rows of products
    // the view does not know keep empty product columns.
    CString sql;
    // T is read by both halves of the union, and MATERIALIZED has strInner evaluated just once for
    // them. The halves exclude each other: a row with a match in the view comes from the join, the
    // rest from NOT EXISTS. A null ProdID or ProdItemID equals nothing, so such a row lands in the
    // second half instead of vanishing.
    sql.Format(L"WITH T AS MATERIALIZED (%s)"
               L" SELECT X.ProdName AS ProdName,X.UserID AS UserID,C.UserName AS UserName,X.Remark AS Remark,"
               L"X.Amount AS Amount,X.ProdCode AS ProdCode,X.SKUVal AS SKUVal,X.TypeName AS TypeName"
               L" FROM (SELECT T.ProdName AS ProdName,T.UserID AS UserID,T.Remark AS Remark,T.Amount AS Amount,"
               L"E.ProdCode AS ProdCode,E.SKUVal AS SKUVal,E.ProdTypeName AS TypeName FROM T"
               L" JOIN V_PRODLISTEX AS E ON T.ProdID=E.ProdID AND T.ProdItemID=E.ProdItemID"
               L" UNION ALL SELECT T.ProdName,T.UserID,T.Remark,T.Amount,NULL,NULL,NULL FROM T WHERE NOT EXISTS"
               L" (SELECT 1 FROM V_PRODLISTEX AS E WHERE T.ProdID=E.ProdID AND T.ProdItemID=E.ProdItemID)) AS X"
               L" LEFT JOIN T_User AS C ON X.UserID=C.ID WHERE %s ORDER BY C.UserName,TypeName,Amount DESC",
               strInner.GetString(), who.GetString());
    return sql;
}

CppSQLite3Query CRptCenterBLL::GetEmpProdPerformList(const CString& strBegin, const CString& strEnd,
                                                     const CString& strUserName)
{
    // The lines are summed per employee and product name first; the
    // product's code, SKU and category are then looked up once per row
    // shown, from the line the sum kept (as a per-line look-up would give).
    // A year's lines are summed in memory, each read once, rather than
    // sorted by a statement (on profit: rather than copied into the work
    // table first); the groups come in its order. A failed read fails as
    // the statement would have.
    CString failedSql, error;
    // Only the profit sum is given the user name. The sales sum covers all employees, so the name
    // passed to EmpProdPerformSql below is what narrows the list in that case.
    const bool ok = CDBAdapter::GetInstance()->GetSysSetting(L"PerformBase", L"1") == L"2"
                        ? vel::rpt::SumEmployeeProfits(strBegin, strEnd, strUserName, true, failedSql, error)
                        : vel::rpt::SumEmployeeProductSales(strBegin, strEnd, failedSql, error);
    // Stop here on failure, since the query below would otherwise report whatever the table
    // happens to hold.
    if (!ok) throw CppSQLite3Exception(SQLITE_ERROR, (error + L" (" + failedSql + L")").GetString());
    return CDBAdapter::GetInstance()->ExecQuery(vel::rpt::EmpProdPerformSql(
        L"SELECT ProdName,UserID,Remark,ProdID,ProdItemID,Amount FROM temp.T_EmpProdRows ORDER BY UserID,ProdName",
        strUserName));
}
