// One-column updates, receipt removal by code and small look-ups of the
// customer module.
#include "VelDataCommon.h"

#include "AccountBLL.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <vector>

namespace {

CDBAdapter* VelDataCommonCustFieldDB() { return CDBAdapter::GetInstance(); }

void VelDataCommonCustFieldLogError(LPCTSTR format, LPCTSTR tag, const CString& sql)
{
    CString log;
    log.Format(format, tag, sql);
    CSuperLog::WriteLog(log, 1, true);
}

bool IsPlainName(const CString& name)
{
    if (name.IsEmpty()) return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name[i];
        if (!(iswalnum(c) || c == L'_') || c > 0x7f) return false;
    }
    return true;
}

// True when the table exists and has those columns. Table and column names
// come from callers' code, never from a person; anything else is refused
// before it can reach the statement text.
bool IsKnownColumn(const CString& table, std::initializer_list<CString> columns)
{
    if (!IsPlainName(table)) return false;
    if (VelDataCommonCustFieldDB()->ScalarBound(L"SELECT COUNT(1) FROM sqlite_master WHERE type IN ('table','view') AND name=? COLLATE NOCASE;",
                          {table}) == L"0")
        return false;
    for (const CString& column : columns) {
        if (!IsPlainName(column)) return false;
        if (VelDataCommonCustFieldDB()->ScalarBound(L"SELECT COUNT(1) FROM pragma_table_info(?) WHERE name=? COLLATE NOCASE;",
                              {table, column}) == L"0")
            return false;
    }
    return true;
}

// One update of one column of the rows whose key column holds a value, with
// the names checked first; run writes the statement into sql and executes it.
template <class Run>
BOOL VelDataCommonCustFieldUpdateColumn(LPCTSTR tag, LPCTSTR szColumn, LPCTSTR szTable, LPCTSTR szKeyColumn, Run run)
{
    const CString column(szColumn ? szColumn : L""), table(szTable ? szTable : L""), key(szKeyColumn ? szKeyColumn : L"");
    CString sql;
    try {
        if (!IsKnownColumn(table, {column, key})) {
            VelDataCommonCustFieldLogError(L"%s:Error +%s", tag, table + L"." + column);
            return FALSE;
        }
        return run(table, column, key, sql) >= 0 ? TRUE : FALSE;
    } catch (CppSQLite3Exception&) {
        VelDataCommonCustFieldLogError(L"%s:Error +%s", tag, sql);
        return FALSE;
    }
}

} // namespace

BOOL CVelDataCommon::UpdateTableFieldStr(LPCTSTR szColumn, LPCTSTR szValue, LPCTSTR szTable, LPCTSTR szKeyColumn,
                                         LPCTSTR szKeyValue)
{
    return VelDataCommonCustFieldUpdateColumn(
        L"CVelDataCommon::UpdateTableFieldStr", szColumn, szTable, szKeyColumn,
        [&](const CString& table, const CString& column, const CString& key, CString& sql) {
            // The names are checked; the text is the same for each table and column.
            sql.Format(L"Update %s set %s=? where %s=?;", table, column, key);
            return VelDataCommonCustFieldDB()->ExecBound(sql, {szValue, szKeyValue});
        });
}

BOOL CVelDataCommon::UpdateTableFieldFloat(LPCTSTR szColumn, LPCTSTR szTable, LPCTSTR szKeyColumn, LPCTSTR szKeyValue,
                                           double dValue)
{
    return VelDataCommonCustFieldUpdateColumn(
        L"CVelDataCommon::UpdateTableFieldFloat", szColumn, szTable, szKeyColumn,
        [&](const CString& table, const CString& column, const CString& key, CString& sql) {
            sql.Format(L"Update %s set %s=%.08lf where %s='%s';", table, column, dValue, key, SqlEscape(szKeyValue));
            return VelDataCommonCustFieldDB()->ExecDML(sql);
        });
}

BOOL CVelDataCommon::DeleteReceiptByCode(LPCTSTR szRecCode)
{
    if (!szRecCode || !*szRecCode) return FALSE;
    // Every line moved its own account; each gets its own amount back.
    return CAccountBLL().DeleteRecPayRecord(szRecCode);
}

CString CVelDataCommon::GetCurrencyID(LPCTSTR szCurName)
{
    CString sql;
    sql.Format(L"SELECT CurID from T_Currency where CurName='%s';", SqlEscape(szCurName));
    try {
        CppSQLite3Query q = VelDataCommonCustFieldDB()->ExecQuery(sql);
        return q.eof() ? CString() : q.getStringField(0);
    } catch (CppSQLite3Exception&) {
        VelDataCommonCustFieldLogError(L"%s:Error + %s", L"CVelDataCommon::GetCurrencyID", sql);
        return CString();
    }
}

CString CVelDataCommon::GetBaseCurrencyName()
{
    const CString sql = L"SELECT CurName from T_Currency where IsBase = 1;";
    try {
        CppSQLite3Query q = VelDataCommonCustFieldDB()->ExecQuery(sql);
        return q.eof() ? CString() : q.getStringField(0);
    } catch (CppSQLite3Exception&) {
        VelDataCommonCustFieldLogError(L"%s:Error + %s", L"CVelDataCommon::GetBaseCurrencyName", sql);
        return CString();
    }
}

int CVelDataCommon::GetProdSecPrice(LPCTSTR szProdID, CString& strUnitName, CString& strPrice)
{
    CString sql;
    sql.Format(L"select p.Price,u.UnitName from T_ProdSecPrice p left join T_Unit u on p.UnitID=u.UnitID where "
               L"p.ProdID='%s'",
               SqlEscape(szProdID));
    try {
        CppSQLite3Query q = VelDataCommonCustFieldDB()->ExecQuery(sql);
        if (!q.eof()) {
            strUnitName = q.getStringField(1);
            strPrice = CUtil::GetFormatString(q.getFloatField(0), CUtil::GetPriceDecimalDot(), 0);
        }
    } catch (CppSQLite3Exception&) {
        VelDataCommonCustFieldLogError(L"%s+%s", L"CVelDataCommon::GetProdSecPrice", sql);
    }
    return 1;
}
