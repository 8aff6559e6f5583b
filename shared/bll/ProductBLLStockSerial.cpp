// CProductBLL: serial numbers of products.
#include "ProductBLL.h"

#include "MainBLLSupport.h"
#include "ProductBLLStockCommon.h"
#include "SqlEscape.h"
#include "Util.h"

using namespace vel::stock;

// Switches bit 8 of the product's TypeFlag on or off and leaves its other bits alone.
// SearchIMEIList lists only products with this bit set, so the switch decides whether a product's
// numbers turn up there. Any iOn other than 0 means on.
int CProductBLL::ChangeProdIMEIStyle(CString strProdID, int iOn)
{
    CDBAdapter& db = DB();
    try {
        vel::mainbll::Savepoint txn(L"ChangeProdIMEIStyle");
        CString sql;
        sql.Format(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='%s'", SqlEscape(strProdID));
        int flag = 0;
        {
            CppSQLite3Query q = db.ExecQuery(sql);
            if (!q.eof()) flag = q.getIntField(0, 0);
            q.finalize();
        }
        // With iOn set, a flag of 5 becomes 13; with iOn 0, 13 goes back to 5.
        flag = iOn != 0 ? (flag | 8) : (flag & ~8);
        sql.Format(L"UPDATE T_Prod SET TypeFlag=%d WHERE ProdID='%s'", flag, SqlEscape(strProdID));
        db.ExecDML(sql);
        // Reached only when neither the read nor the update threw.
        txn.Release();
        return 1;
    } catch (CppSQLite3Exception&) {
        Log(L"ChangeProdIMEIStyle ERROR ProdID=" + strProdID);
        return 0;
    }
}

int CProductBLL::CheckProdIMEI(CString, CString) { return 1; }

// Gives a yes/no answer, not a count: 1 when the trimmed number has at least one row of either
// bill type, else 0. A blank number returns 0 without a query.
int CProductBLL::CountManualIMEI(CString strIMEINO)
{
    CString strNo = CUtil::GetSafeString(strIMEINO);
    strNo.Trim();
    if (strNo.IsEmpty()) return 0;
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE IMEINO='%s' AND (BillType='手动添加' OR BillType='进货单')",
               SqlEscape(strNo));
    return DB().ExecForScalarInt(sql) > 0 ? 1 : 0;
}

// Adds up the IMEICount of each number for one product item. A number with rows of +1 and -1 sums
// to 0 and is hidden unless iAll is set. The filter matches anywhere in the number.
CppSQLite3Query CProductBLL::GetProdIMEIList(CString strProdID, CString strProdItemID, CString strFilter, int iAll)
{
    CString strNo = CUtil::GetSafeString(strFilter);
    CString sql;
    sql.Format(L"SELECT ProdID,ProdItemID,IMEINO,SUM(IMEICount) AS IMEICount FROM T_ProdIMEI WHERE ProdID='%s' AND "
               L"ProdItemID='%s' AND IMEINO LIKE '%%%s%%' GROUP BY IMEINO %s ORDER BY SUM(IMEICount) ASC",
               SqlEscape(strProdID), SqlEscape(strProdItemID), SqlEscape(strNo),
               iAll != 0 ? L"" : L"HAVING SUM(IMEICount)<>0");
    return DB().ExecQuery(sql);
}

// Returns the single rows behind a sum of GetProdIMEIList, oldest first.
CppSQLite3Query CProductBLL::GetProdIMEIHistory(CString strProdID, CString strProdItemID, CString strIMEINO)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_ProdIMEI WHERE ProdID='%s' AND ProdItemID='%s' AND IMEINO='%s' ORDER BY BillDate ASC",
               SqlEscape(strProdID), SqlEscape(strProdItemID), SqlEscape(strIMEINO));
    return DB().ExecQuery(sql);
}

int CProductBLL::DeleteProdIMEI(CString, CString, CString strID, CString)
{
    // The id goes into the statement unquoted: only a whole number may.
    strID.Trim();
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so wcstoll cannot overflow.
    if (strID.IsEmpty() || strID.GetLength() > 18) return 0;
    for (int i = 0; i < strID.GetLength(); ++i)
        if (strID[i] < L'0' || strID[i] > L'9') return 0;
    CString sql;
    sql.Format(L"DELETE FROM T_ProdIMEI WHERE ID=%lld", std::wcstoll(strID.GetString(), nullptr, 10));
    return DB().ExecDML(sql) >= 0 ? 1 : 0;
}

// Counts numbers, not units: sums of 2, 1 and 0 give 2. An empty strProdItemID widens the count to
// the whole product.
int CProductBLL::CountProdIMEIInStock(CString strProdID, CString strProdItemID)
{
    CString item;
    if (!strProdItemID.IsEmpty()) item.Format(L" AND ProdItemID='%s'", SqlEscape(strProdItemID));
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM (SELECT IMEINO FROM T_ProdIMEI WHERE ProdID='%s'%s GROUP BY IMEINO HAVING "
               L"SUM(IMEICount)>0)",
               SqlEscape(strProdID), item);
    return DB().ExecForScalarInt(sql);
}

int CProductBLL::SearchIMEIList(CppSQLite3Query& query, CString strProdName, CString strFilter, int iAll)
{
    CString where;
    if (!strProdName.IsEmpty()) {
        CString s;
        // The trailing space is needed, because GROUP BY follows the inserted conditions directly.
        s.Format(L"AND ProdName ='%s' ", SqlEscape(strProdName));
        where += s;
    }
    if (!strFilter.IsEmpty()) {
        CString s;
        s.Format(L"AND B.IMEINO LIKE '%%%s%%' ", SqlEscape(strFilter));
        where += s;
    }
    CString sql;
    sql.Format(L"SELECT A.ProdID,A.ProdItemID,A.ProdCode,A.ProdName,A.SKUVal,A.Img,B.IMEINO,SUM(B.IMEICount) AS "
               L"SCNOCount FROM V_PRODLISTEX AS A INNER JOIN T_ProdIMEI AS B ON A.ProdID=B.ProdID AND "
               L"A.ProdItemID=B.ProdItemID WHERE (A.TypeFlag&8)>0 %sGROUP BY A.ProdID,A.ProdItemID,B.IMEINO %s",
               where,
               iAll != 0 ? L"ORDER BY A.ProdName,A.SKUVal"
                         : L"HAVING SUM(B.IMEICount)<>0 ORDER BY A.ProdName,A.SKUVal,B.IMEINO");
    query = DB().ExecQuery(sql);
    return 1;
}
