// Origin marks (ClientBillCode, ClientNo) and file keys of bill rows, by
// which a re-saved bill keeps its identity across the shop's machines.
#include "VelDataCommon.h"

#include "DBAdapter.h"
#include "SqlEscape.h"

// Answers 1 whenever the query ran, even if no row has the code; both output texts then keep what
// the caller put in them. Only an exception gives 0.
int CVelDataCommon::GetClientBillCode(CString strBillCode, CString strTable, CString& strClientBillCode,
                                      CString& strClientNo)
{
    try {
        CString sql;
        sql.Format(L"Select ClientBillCode,ClientNo from %s where BillCode='%s'", strTable.GetString(),
                   SqlEscape(strBillCode).GetString());
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        if (!q.eof()) {
            strClientBillCode = q.getStringField(0, L"");
            strClientNo = q.getStringField(1, L"");
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int CVelDataCommon::UpdateClientBillCode(CString strBillCode, CString strTable, CString strClientBillCode,
                                         CString strClientNo)
{
    try {
        CString sql;
        // ClientNo comes before ClientBillCode in this statement, the reverse of the parameter
        // order. The arguments must follow the statement, as a swap would still compile.
        sql.Format(L"Update %s set ClientNo ='%s',ClientBillCode ='%s' where BillCode='%s'", strTable.GetString(),
                   SqlEscape(strClientNo).GetString(), SqlEscape(strClientBillCode).GetString(),
                   SqlEscape(strBillCode).GetString());
        // The number of rows changed is not looked at, so 1 means that the statement ran, not that
        // the bill exists.
        CDBAdapter::GetInstance()->ExecDML(sql);
        return 1;
    } catch (...) {
        return 0;
    }
}

// Without a matching row strValue is left untouched, and the result tests strValue itself. True
// therefore means a found, non-empty field only if the caller passed strValue in empty.
bool CVelDataCommon::GetBillField(CString strBillCode, CString strTable, CString strColumn, CString& strValue)
{
    try {
        CString sql;
        sql.Format(L"Select %s from %s where BillCode='%s'", strColumn.GetString(), strTable.GetString(),
                   SqlEscape(strBillCode).GetString());
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        if (!q.eof()) strValue = q.getStringField(0, L"");
        return !strValue.IsEmpty();
    } catch (...) {
        return false;
    }
}

int CVelDataCommon::UpdateFileKey(CString strKeyValue, CString strTable, CString strKeyColumn, CString strFileKey)
{
    try {
        // The names are the callers' own; the values are bound, so a save
        // runs one kept statement per table.
        CString sql;
        sql.Format(L"Update %s set FileKey =? where %s=?", strTable.GetString(), strKeyColumn.GetString());
        // The values fill the question marks in order: the new FileKey first, then the key that
        // selects the row.
        CDBAdapter::GetInstance()->ExecBound(sql, {strFileKey, strKeyValue});
        return 1;
    } catch (...) {
        return 0;
    }
}

CString CVelDataCommon::GetBillCodeByFileKey(CString strFileKey, CString strTable, CString strDefault)
{
    // An empty key identifies no bill, so the default is returned without a query. A database
    // failure gives the same default and cannot be told from a key that is not found.
    if (strFileKey.IsEmpty()) return strDefault;
    try {
        CString sql;
        sql.Format(L"Select BillCode from %s where FileKey=? and FileKey<>''", strTable.GetString());
        return CDBAdapter::GetInstance()->ScalarBound(sql, {strFileKey}, strDefault);
    } catch (...) {
        return strDefault;
    }
}
