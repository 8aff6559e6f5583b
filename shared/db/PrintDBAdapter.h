// CPrintDBAdapter: each module's one gateway to PrintDB.db, the scratch
// database whose print tables feed the report engine. The report catalogue
// (T_RptList, T_RptDefine) is read from the main database through the
// module's CDBAdapter.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"

#include <json/json.h>

#include <utility>
#include <vector>

class CPrintDBAdapter {
public:
    static CPrintDBAdapter* GetInstance();
    static void DestroyInstance();
    // Start of the main program: deletes the file, opens it anew and creates
    // the print tables.
    static void RecreatePrintDB(LPCTSTR path);

    CPrintDBAdapter(const CPrintDBAdapter&) = delete;
    CPrintDBAdapter& operator=(const CPrintDBAdapter&) = delete;
    virtual ~CPrintDBAdapter();

    // Failures are swallowed: later statements fail and are logged.
    void OpenDB(LPCTSTR path);
    void CloseDB();
    CString GetPath() const { return m_strPath; }
    // Creates each missing print table; a failing one is logged and the
    // others are still created. FALSE when any failed.
    BOOL CreatePrintTables();

    // Errors are logged; an empty query object or -1.
    CppSQLite3Query ExecQuery(LPCTSTR sql);
    int ExecDML(LPCTSTR sql);
    void RollbackTransaction();

    // The print table of a report, or an empty text.
    CString GetRptTableName(LPCTSTR szRptName);
    // Runs the list in one transaction. FALSE for an empty list, and when a
    // statement fails: then nothing of the list stays.
    BOOL ExecSqlList(CStringArray arrSql);
    // Copies the query's rows into the report's print table, the columns as
    // the catalogue lists them (those the print table lacks left out),
    // IndexNo numbered 1..n, every value quoted. One transaction: a failing
    // row leaves the table as it was and gives FALSE.
    BOOL SavePrintData(LPCTSTR szRptName, CppSQLite3Query& query, BOOL bClear);

    // The quick-export request handed to the main program.
    BOOL SetQuickExportInfo(LPCTSTR szTitles, LPCTSTR szColNames, LPCTSTR szTypes, LPCTSTR szSql);
    BOOL GetQuickExportInfo(CString& strTitles, CString& strColNames, CString& strTypes, CString& strSql);
    BOOL ClearQuickExportInfo();

    // The report catalogue. GetRptList: the rows of one function; a null
    // value when it has none. Database errors pass to the caller.
    static Json::Value GetRptList(LPCTSTR szFuncCode);
    Json::Value GetAllRptList();
    // A catalogue row for a new template made from an existing one; FALSE
    // (logged) when the existing one is unknown or the insert fails.
    BOOL AddNewRpt(LPCTSTR szOldRptName, LPCTSTR szNewRptName);

    // The print tables in creation order, as (name, CREATE statement).
    static const std::vector<std::pair<const wchar_t*, const wchar_t*>>& PrintTables();

private:
    CPrintDBAdapter() = default;
    CString m_strPath;
    CppSQLite3DB m_db;
};
