// CProductBLL: attribute templates, card-number rules and remembered
// attribute values.
#include "ProductBLL.h"

#include "ProductBLLStockCommon.h"
#include "SqlEscape.h"
#include "Util.h"

using namespace vel::stock;

// Saves by deleting the row with the same ID, name and type and inserting it anew, so CreateDate
// also becomes the time of this save. strSKUID goes both ways: when empty, it returns the new key
// to the caller.
BOOL CProductBLL::SaveSKUTemplate(CString strSKUName, CString strSKUVal, int iType, CString& strSKUID)
{
    if (strSKUName.IsEmpty()) return FALSE;
    CDBAdapter& db = DB();
    CString sql;
    sql.Format(L"DELETE FROM T_SKU WHERE SKUID='%s' AND SKUName='%s' AND Type=%d", SqlEscape(strSKUID),
               SqlEscape(strSKUName), iType);
    db.ExecDML(sql);
    if (strSKUID.IsEmpty()) strSKUID = NewKey();
    const CString now = Now();
    sql.Format(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type,CreateDate,UpdateDate) VALUES ('%s','%s','%s',%d,'%s','%s')",
               SqlEscape(strSKUID), SqlEscape(strSKUName), SqlEscape(strSKUVal), iType, now, now);
    return db.ExecDML(sql) >= 0 ? TRUE : FALSE;
}

// Fills in the defaults first and replaces them only when a stored rule splits into three or four
// parts. The rule "6|2|20" gives 6, 2 and 20 and keeps the default card length 12; a fourth part
// would replace that as well.
void CProductBLL::GetCardRule(CString strProdID, CString strKey2, CString& strPosition, CString& strLength,
                              CString& strTypeValue, CString& strCardLength)
{
    strPosition = L"5";
    strLength = L"1";
    strTypeValue.Empty();
    strCardLength = L"12";
    if (strProdID.IsEmpty() && strKey2.IsEmpty()) return;
    CString sql;
    // Product "P1" has its rule under SKUID "P1-CARDRULE"; SaveCardRule builds the same key.
    sql.Format(L"SELECT SKUVal FROM T_SKU WHERE SKUID='%s' AND Type=4", SqlEscape(strProdID + L"-CARDRULE"));
    const CString strRule = DB().ExecForScalarStr(sql);
    if (strRule.IsEmpty()) return;
    CStringArray parts;
    const int n = CUtil::splitString(strRule, '|', parts);
    if (n != 3 && n != 4) return;
    strPosition = parts[0];
    strLength = parts[1];
    strTypeValue = parts[2];
    if (n == 4) strCardLength = parts[3];
}

BOOL CProductBLL::SaveCardRule(CString strProdID, CString strKey2, CString strRuleText)
{
    if (strProdID.IsEmpty() && strKey2.IsEmpty()) return FALSE;
    CDBAdapter& db = DB();
    // Escaped once here, so the statements below insert it as it is.
    const CString strRuleID = SqlEscape(strProdID + L"-CARDRULE");
    CString sql;
    // A rule text may belong to one product only. The product's own row is left out of the check,
    // so saving an unchanged rule again succeeds.
    sql.Format(L"SELECT COUNT(*) FROM T_SKU WHERE Type=4 AND SKUID<>'%s' AND SKUVal='%s'", strRuleID,
               SqlEscape(strRuleText));
    if (db.ExecForScalarInt(sql) > 0) return FALSE;
    sql.Format(L"SELECT COUNT(*) FROM T_SKU WHERE Type=4 AND SKUID='%s'", strRuleID);
    const CString now = Now();
    // The update branch leaves CreateDate as it was.
    if (db.ExecForScalarInt(sql) > 0)
        sql.Format(L"UPDATE T_SKU SET SKUVal='%s',UpdateDate='%s' WHERE Type=4 AND SKUID='%s'", SqlEscape(strRuleText),
                   now, strRuleID);
    else
        sql.Format(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type,CreateDate,UpdateDate) VALUES "
                   L"('%s','%s','%s',4,'%s','%s')",
                   strRuleID, SqlEscape(strProdID), SqlEscape(strRuleText), now, now);
    db.ExecDML(sql);
    return TRUE;
}

// Stores a value with the current time, which moves it to the front of the list from
// GetSKUFilterValues. Both methods must join the two key parts in the same way.
BOOL CProductBLL::SaveSKUFilterValue(CString strKeyPart1, CString strKeyPart2, CString strValue)
{
    if (strKeyPart1.IsEmpty() || strKeyPart2.IsEmpty() || strValue.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"INSERT OR REPLACE INTO T_SKUFilter(SKUName,SKUVal,UpdateDate) VALUES ('%s','%s','%s')",
               SqlEscape(strKeyPart1 + strKeyPart2), SqlEscape(strValue), Now());
    DB().ExecDML(sql);
    return TRUE;
}

// Returns up to 50 values, latest first, after clearing arrRows. Having no values is still TRUE.
BOOL CProductBLL::GetSKUFilterValues(CString strKeyPart1, CString strKeyPart2, CStringArray& arrRows)
{
    arrRows.RemoveAll();
    CString sql;
    // ROWID breaks ties between values used within the same second.
    sql.Format(L"SELECT SKUVal FROM T_SKUFilter WHERE SKUName='%s' ORDER BY UpdateDate DESC,ROWID DESC LIMIT 50",
               SqlEscape(strKeyPart1 + strKeyPart2));
    CppSQLite3Query q = DB().ExecQuery(sql);
    for (; !q.eof(); q.nextRow()) {
        const CString v = q.getStringField(0, L"");
        CString row;
        // Four fields divided by bars: the value twice, its first letter, and an empty last field.
        row.Format(L"%s|%s|%s|%s", v, v, CUtil::GetFirstLetter(v), L"");
        arrRows.Add(row);
    }
    q.finalize();
    return TRUE;
}
