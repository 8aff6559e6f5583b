// Product look-ups for bill editors, the existence check of quick product
// creation, and the bill-to-bill log.
#include "VelDataCommon.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

namespace {

// Answers questions about products and logs links between pairs of bill ids, by building SQL and
// running it on the shared connection. Text from callers passes through SqlEscape before it is
// quoted into a statement, while the order code search binds its key. CheckProdExists tells
// whether a quick product would clash; GetProdIDByName finds the product that a new SKU joins in
// AddProduct. No state is kept between calls.
CDBAdapter* VelDataCommonCustProdDB() { return CDBAdapter::GetInstance(); }

CString VelDataCommonCustProdField(const std::vector<CString>& f, size_t i) { return i < f.size() ? f[i] : CString(); }

} // namespace

// Reads name, code, SKU flag and SKU value from positions 0, 1, 9 and 10. TRUE means that a clash
// was found or that the check threw, so a database error also reads as existing.
BOOL CVelDataCommon::CheckProdExists(std::vector<CString> fields)
{
    CDBAdapter* db = VelDataCommonCustProdDB();
    const CString name = SqlEscape(VelDataCommonCustProdField(fields, 0));
    const CString code = VelDataCommonCustProdField(fields, 1);
    const bool codesUnique = CUtil::GetMemoryValue(L"ProdCodeRepeat") == L"1";
    CString sql;
    try {
        if (VelDataCommonCustProdField(fields, 9) == L"0") {
            // An empty code stays out of the condition, since it would match products stored
            // without a code.
            if (code.IsEmpty() || !codesUnique) {
                sql.Format(L"SELECT count(1) FROM T_Prod WHERE ProdName='%s' ;", name);
            } else {
                sql.Format(L"SELECT count(1) FROM T_Prod WHERE ProdName='%s' OR ProdCode='%s' ;", name, SqlEscape(code));
            }
            return db->ExecForScalarInt(sql) > 0 ? TRUE : FALSE;
        }
        if (!code.IsEmpty() && codesUnique) {
            sql.Format(L"SELECT count(1) FROM T_ProdItem WHERE ProdItemCode='%s' ;", SqlEscape(code));
            if (db->ExecForScalarInt(sql) > 0) return TRUE;
        }
        // A plain product of the name (empty SKUID) blocks any SKU under it; otherwise the SKU
        // value must match too. With "Shirt" stored in Red, Blue passes this name test and Red
        // does not.
        sql.Format(L"SELECT count(1) FROM T_Prod WHERE ProdName='%s' and SKUID='' ;", name);
        if (db->ExecForScalarInt(sql) > 0) return TRUE;
        sql.Format(L"SELECT count(1) FROM V_PRODLISTEX WHERE ProdName = '%s' and SKUVal='%s';", name,
                   SqlEscape(VelDataCommonCustProdField(fields, 10)));
        return db->ExecForScalarInt(sql) > 0 ? TRUE : FALSE;
    } catch (...) {
        return TRUE;
    }
}

CString CVelDataCommon::GetProdIDByName(LPCTSTR szProdName)
{
    CString sql;
    sql.Format(L"SELECT ProdID FROM T_Prod WHERE ProdName='%s';", SqlEscape(szProdName));
    try {
        CppSQLite3Query q = VelDataCommonCustProdDB()->ExecQuery(sql);
        return q.eof() ? CString() : q.getStringField(0);
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

// Turns the unit name into an extra condition on MuUnitID. An unknown unit leaves that condition
// empty, so the first price row of any unit is taken, for an item the one with the lowest ExRate.
// No row gives a formatted zero; a database error gives an empty string.
CString CVelDataCommon::GetMultiUnitInPrice(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szUnitName)
{
    CDBAdapter* db = VelDataCommonCustProdDB();
    CString sql;
    try {
        sql.Format(L"Select * from T_Unit where UnitName='%s';", SqlEscape(szUnitName));
        CString unitCond;
        {
            CppSQLite3Query q = db->ExecQuery(sql);
            if (!q.eof()) unitCond.Format(L" AND MuUnitID = '%s' ", SqlEscape(q.getStringField(L"UnitID")));
        }
        if (szProdItemID && *szProdItemID) {
            sql.Format(L"SELECT A.InPrice AS InPrice FROM T_ProdItem AS B LEFT JOIN T_MultiUnit AS A ON B.ProdID=A.ProdID "
                       L"LEFT JOIN T_Unit AS C ON A.MuUnitID=C.UnitID WHERE B.ProdID='%s' AND B.ProdItemID='%s' %s ORDER "
                       L"BY ExRate",
                       SqlEscape(szProdID), SqlEscape(szProdItemID), unitCond);
        } else {
            sql.Format(L"select InPrice from T_MultiUnit where ProdID='%s' %s", SqlEscape(szProdID), unitCond);
        }
        CppSQLite3Query q = db->ExecQuery(sql);
        const double price = q.eof() ? 0.0 : q.getFloatField(0);
        return CUtil::GetFormatString(price, CUtil::GetPriceDecimalDot(), 0);
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

CString CVelDataCommon::GetProdItemByID(LPCTSTR szProdItemID)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_ProdItem WHERE ProdItemID='%s'", SqlEscape(szProdItemID));
    CppSQLite3Query q = VelDataCommonCustProdDB()->ExecQuery(sql);
    return q.eof() ? CString() : q.getStringField(L"SKUVal");
}

// Hands over the open query: the caller tests eof() before reading a column, and database errors
// reach it as exceptions.
CppSQLite3Query CVelDataCommon::GetProdViewRow(LPCTSTR szProdID, LPCTSTR szProdItemID)
{
    CString sql;
    sql.Format(L"SELECT * FROM V_PRODLISTEX WHERE ProdID='%s' And ProdItemID='%s'", SqlEscape(szProdID),
               SqlEscape(szProdItemID));
    return VelDataCommonCustProdDB()->ExecQuery(sql);
}

// Deleting first keeps one row per source, target and type, so logging the same pair again just
// renews its CreateDate. Types below 1 are not logged.
void CVelDataCommon::SaveBill2BillLog(LPCTSTR szFromID, LPCTSTR szToID, int nExBillType)
{
    if (nExBillType < 1) return;
    CDBAdapter* db = VelDataCommonCustProdDB();
    CString sql;
    sql.Format(L"DELETE FROM S_Bill2BillLog WHERE FromID='%s' AND ToID='%s' AND ExBillType=%d", SqlEscape(szFromID),
               SqlEscape(szToID), nExBillType);
    db->ExecDML(sql);
    sql.Format(L"INSERT INTO S_Bill2BillLog(FromID,ToID,ExBillType,CreateDate)VALUES('%s','%s',%d,'%s')",
               SqlEscape(szFromID), SqlEscape(szToID), nExBillType, CUtil::GetCurDateTimeString(1));
    db->ExecDML(sql);
}

void CVelDataCommon::SaveBill2BillLogs(const CString& strFromIDs, LPCTSTR szToID, int nExBillType)
{
    if (strFromIDs.Find(L',') < 0) {
        SaveBill2BillLog(strFromIDs, szToID, nExBillType);
        return;
    }
    int start = 0;
    for (;;) {
        const int comma = strFromIDs.Find(L',', start);
        const CString code = strFromIDs.Mid(start, comma < 0 ? strFromIDs.GetLength() - start : comma - start);
        if (!code.IsEmpty()) SaveBill2BillLog(code, szToID, nExBillType);
        if (comma < 0) break;
        start = comma + 1;
    }
}

CString CVelDataCommon::GetOrderCodesOfRows(const std::vector<CString>& rowIDs, bool bPurchase)
{
    CDBAdapter* db = VelDataCommonCustProdDB();
    const wchar_t* sql = bPurchase ? L"SELECT BillCode FROM T_PurOrderMain WHERE FileKey=? AND FileKey<>''"
                                   : L"SELECT BillCode FROM T_SaleOrderMain WHERE FileKey=? AND FileKey<>''";
    CString codes;
    for (const CString& rowID : rowIDs) {
        // The key is everything before the last dash: "AB-12-3" gives "AB-12". A row id with no
        // dash or only a leading one has no key and is skipped.
        const int dash = rowID.ReverseFind(L'-');
        if (dash <= 0) continue;
        CString code = db->ScalarBound(sql, {rowID.Left(dash)}, L"");
        code.Trim();
        // Commas around both sides make whole codes compare: "A1" is not taken for a repeat when
        // the list holds "A10".
        if (code.IsEmpty() || (L"," + codes + L",").Find(L"," + code + L",") >= 0) continue;
        if (!codes.IsEmpty()) codes += L",";
        codes += code;
    }
    return codes;
}
