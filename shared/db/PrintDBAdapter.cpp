/*
 * Fills the flat tables of a separate SQLite print database from query results, and reads and
 * extends the report catalogue of the main database. The table layouts are kept in a shorthand
 * that is expanded into CREATE TABLE statements once; the database must be opened and its tables
 * created before rows are saved. Saving looks up the report's table and columns in the catalogue
 * through CDBAdapter, turns the rows into a list of INSERT statements and runs that list here in
 * one transaction. The quick export texts use neither database: they pass through named memory
 * values.
 */
#include "PrintDBAdapter.h"

#include "ConnectionMemory.h"
#include "DBAdapter.h"
#include "FileSystem.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <cwctype>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

// Made by the first GetInstance and freed by DestroyInstance, which sets it back to null so that a
// later GetInstance makes a new one.
CPrintDBAdapter* g_pInstance = nullptr;

void Log(const CString& text) { CSuperLog::WriteLog(text, 1, TRUE); }

// SavePrintData folds both the table's and the catalogue's column names with this, because SQLite
// ignores case in column names.
std::wstring Lower(const CString& s)
{
    std::wstring w = s.GetString();
    for (wchar_t& c : w) c = static_cast<wchar_t>(towlower(c));
    return w;
}

// The column types of the print tables in short: V30 VARCHAR(30) NULL, a
// trailing "e" adds DEFAULT '', W for [nvarchar], D5/D2 decimals, N5/N6
// numerics, N5d1 a numeric defaulting to 1, I0 INTEGER DEFAULT 0, I1 INT
// DEFAULT 1, PK the row id, "W50!" not null.
std::wstring TypeClause(const std::wstring& t)
{
    // The fixed codes are compared whole; whatever is left is read below as a letter and a length.
    // An unlisted code is therefore not refused: "D3" would come out as VARCHAR(3) NULL.
    if (t == L"D5") return L"[decimal](10, 5) DEFAULT 0";
    if (t == L"D2") return L"[decimal](10, 2) DEFAULT 0";
    if (t == L"N5") return L"NUMERIC(10,5) DEFAULT 0";
    if (t == L"N5d1") return L"NUMERIC(10,5) DEFAULT 1.00";
    if (t == L"N6") return L"NUMERIC(10,6) DEFAULT 0";
    if (t == L"I0") return L"INTEGER DEFAULT 0";
    if (t == L"I1") return L"INT DEFAULT 1";
    if (t == L"PK") return L"INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT";
    // "W30e" gives [nvarchar](30) NULL DEFAULT '' and "V100" gives VARCHAR(100) NULL. The code
    // must not be empty, since substr(1) throws on an empty string.
    const bool nv = t[0] == L'W';
    std::wstring len = t.substr(1);
    std::wstring tail = L" NULL";
    if (!len.empty() && len.back() == L'e') {
        len.pop_back();
        tail = L" NULL DEFAULT ''";
    } else if (!len.empty() && len.back() == L'!') {
        len.pop_back();
        tail = L" NOT NULL";
    }
    return (nv ? L"[nvarchar](" : L"VARCHAR(") + len + L")" + tail;
}

// "Name Type,Name1..20 Type,..." into a CREATE TABLE statement.
std::wstring CreateStatement(const wchar_t* table, const wchar_t* spec)
{
    std::wstring out = std::wstring(L"CREATE TABLE ") + table + L"(";
    std::wstring s = spec;
    bool first = true;
    // The last entry has no comma, so its end is the text's size and pos becomes size + 1, which
    // ends the loop. A spec must not end with a comma or have a space after one: the entry would
    // then have an empty name or type.
    for (size_t pos = 0; pos <= s.size();) {
        size_t comma = s.find(L',', pos);
        if (comma == std::wstring::npos) comma = s.size();
        const std::wstring entry = s.substr(pos, comma - pos);
        pos = comma + 1;
        const size_t sp = entry.find(L' ');
        std::wstring name = entry.substr(0, sp);
        const std::wstring type = TypeClause(entry.substr(sp + 1));
        const size_t dots = name.find(L"..");
        std::vector<std::wstring> names;
        if (dots == std::wstring::npos) {
            names.push_back(name);
        } else {
            // "Text1..20": the digits before the dots start the run.
            size_t d = dots;
            while (d > 0 && iswdigit(name[d - 1])) --d;
            // For "SKUVal0..7" the dots are at 7 and d stops at 6, so the stem is "SKUVal" and the
            // run 0 to 7 gives eight columns. Both numbers must be present, as stoi throws without
            // digits.
            const std::wstring stem = name.substr(0, d);
            const int from = std::stoi(name.substr(d, dots - d)), to = std::stoi(name.substr(dots + 2));
            for (int i = from; i <= to; ++i) names.push_back(stem + std::to_wstring(i));
        }
        for (const std::wstring& n : names) {
            // The flag lives outside both loops, so commas also fall correctly between one entry's
            // run of names and the next entry.
            if (!first) out += L",";
            first = false;
            out += n + L" " + type;
        }
    }
    return out + L")";
}

// Shared by two tables below, so a column changed here changes in both.
const wchar_t* const kAccountChecking =
    L"IndexNo V30,CompanyName V100,BillCode V30,BillDate V30,SaleContent V300,ProdCode V300,SKUVal0..7 V30,"
    L"SaleShowCount V100,UnitName V30,SaleDiscountPrice V100,BillAmount D5,DiscountAmount D5,GetAmount D5,"
    L"OweAmount D5,SumDisAmount D5,SumGetAmount D5,SumOweAmount D5,Remark V100";

// Table name and column spec. A change here reaches only tables created afterwards, because
// CreatePrintTables leaves an existing table alone; a file already in use needs RecreatePrintDB to
// take it up. A column filled with the running row number must be called IndexNo, the name
// SavePrintData looks for.
const std::pair<const wchar_t*, const wchar_t*> kTableSpecs[] = {
    {L"R_CUSTSALELIST", L"CompanyCode V30,CompanyName V30,SaleCode V30,SaleContent V300,SaleDate V30,SaleCount D5,"
                        L"SaleAmount D5,Status I0,Remark V30,StartDate V30,EndDate V30"},
    {L"R_SALELIST", L"IndexNo V30,SaleContent V300,SaleDate V30,SaleCount D5,SalePrice D5,SaleAmount D5,"
                    L"SaleDiscountAmount D5"},
    {L"B_SALEBILL",
     L"IndexNo V30,CompanyName V300,CompanyTel V30,CompanyMobile V30,CompanyQQ V30,CompanyAddr V30,"
     L"CompanyOweAmount D5,CompanyBalAmount D5,BillCode V30,ClientBillCode V30,BillDate V30,SaleContent V300,"
     L"SaleProperty V100,SKUVal0..7 V100,SecUnitName W30e,SecCount N5,SecPrice N5,AddAmount N5,FreeAmount N5,"
     L"LeaveAmount N5,StartDate W100e,EndDate W100e,ProdCode V100,ProdSNO V100,ProdSup V100,SaleCount D5,"
     L"MuUnitCount D5,MuUnitName V30,UnitName V30,SalePrice D5,SaleShowCount D5,ShowUnitName V30,SaleShowPrice D5,"
     L"SaleDiscountRate D5,SaleDiscountPrice D5,SaleAmount D5,ItemRemark V100,BillAmount D5,DiscountRate D5,"
     L"DiscountAmount D5,GetAmount D5,Remark V100,PaymentType V100,LogisticsName V100,SendAddr V100,VipCard V100,"
     L"CurScore D2,Score D2,UserName V100,MakeUserName W30e,CurName W30e,ExRate N5d1,PaymentTime I0,"
     L"Text1..20 W30e,Num1..20 N5,CashTendered D5"},
    {L"B_PURBILL",
     L"IndexNo V30,CompanyName V300,CompanyTel V30,CompanyMobile V30,CompanyQQ V30,CompanyAddr V30,"
     L"CompanyOweAmount D5,CompanyBalAmount D5,BillCode V30,ClientBillCode V30,BillDate V30,ProdName V300,"
     L"ProdProperty V100,ProdSup V100,SKUVal0..7 V30,ProdCode V100,ProdCount D5,UnitName V30,ProdPrice D5,"
     L"ProdShowCount D5,ShowUnitName V30,MuUnitCount D5,MuUnitName V30,ProdShowPrice D5,ProdDiscountRate D5,"
     L"ProdDiscountPrice D5,ProdAmount D5,ItemRemark V100,BillAmount D5,DiscountRate D5,DiscountAmount D5,"
     L"GetAmount D5,Remark V100,SendAddr V100,UserName V100,MakeUserName W30e,CurName W30e,ExRate N5d1,"
     L"PaymentTime I0,Text1..20 W30e,Num1..20 N5"},
    {L"R_ACCOUNTCHECKING", kAccountChecking},
    {L"R_ACCOUNTCHECKING_S", kAccountChecking},
    {L"R_ACCLIST", L"IndexNo V30,AccNO V100,AccountName V30,StartDate V30,EndDate V30,BillTypeName V30,"
                   L"ProjectName V50,RecCode V300,RecDate V100,RecAmount V30,Rec V30,Pay V30,Remark V100"},
    {L"R_BARCODE", L"IndexNo V30,ProdName V100,SKUVal V30,SalePrice D5,ProdCode V30,UnitName V30,ProdTypeName V30,"
                   L"Remark V30,PROP_1..8 V30"},
    {L"R_SALELISTMER", L"IndexNo V30,CompanyName V100,RecDate V30,ProdName V30,DisPrice D5,ItemCount D5,"
                       L"BillAmount D5,RecAmount D5,Remark V30"},
    {L"R_SALELISTZHY", L"IndexNo V30,CompanyName V100,BillCode V30,Copies V30,BillDate V30,ProdName V30,Price V30,"
                       L"ItemCount V30,ItemAmount V30,ProdAmount V30,OtherAmount V30,TotalAmount V30,CardAmount V30,"
                       L"BlanceAmount V30,CashAmount V30,BackAmount V30,EmpName V30,Doctor V30"},
    {L"R_REQSTOREBILL", L"IndexNo V30,BillCode V300,BillName V300,SendShop V30,RecShop V30,SendCount D5,"
                        L"RecCount D5,SendAmount D5,SendDate V30,RecDate V30,ProdCode V300,ProdName V100,SKUVal V100,"
                        L"UnitName V30,ItemSendCount D5,ItemRecCount D5,ItemSendPrice D5,SalePrice D5,InPrice D5,"
                        L"ItemSendAmount D5,ItemRemark V30"},
    {L"R_EXPRESSBILL", L"ID PK,SenderName V30,SenderAddr V30,SenderTel V30,SenderCompName V30,RecName V30,"
                       L"RecAddr V30,RecTel V30,RecCompName V30,ProdName V30,ProdCount V30,ProdWeight V30,"
                       L"SenderSign V30,Remark V30,Copies I1,SendDate V30"},
    {L"R_RECBILL", L"BillCode V100,BillDate V100,CustName V100,RecText V100,Remark V100,RecAmount V100,"
                   L"RecAmountBig V100,UserName V100"},
    {L"R_SaleProfitData",
     L"ID PK,BillDate W50,BillCode W50,CustName W100,ProdName W100,ProdID W100,ProdItemID W100,ProdCode W100,"
     L"ProdItemCode W100,SKUVal W100e,ProdTypeID W100,ProdTypeName W100,ProdTypeFullName W100,ProdCount N6,"
     L"UnitName W100,SalePrice N6,SaleAmount N6,CostPrice N6,CurName W30e,ExRate N5d1,PaymentTime I0,"
     L"Text1..20 W30e,Num1..20 N5"},
    {L"B_PRODSALERPT", L"IndexNo V30,StartDate V30,EndDate V30,ProdCode V30,ProdName V30,TypeName V30,UnitName V30,"
                       L"ProdCount V30,ProdPrice V30,ProdAmount V30,SKUVal0..7 V30"},
    {L"B_STOCKCHANGE", L"ChangeDate V30,ChangeType V30,CustName V30,BillCode V30,ProdName V30,ProdCode V30,"
                       L"UnitName V30,OutCount V30,InCount V30,ProdPrice V30,Remark V30,UserName V30,SKUVal0..7 V30"},
    {L"R_MONTHBAL", L"IndexNo V30,BalDate W50!,TotalSaleAmt N6,SaleAmt N6,Amount1 N6,Amount2 N6,GetAmt N6,"
                    L"UserName W50,ItemRemark W300,TotalOweAmt N6,OweAmt N6,Remark W300"},
    {L"R_VIPCARDCONSUME", L"IndexNo V30,CustName V100,CardNo V30,CardName V50,OptDate W50,ShopName W50!,"
                          L"AddAmount N6,FreeAmount N6,StartDate W100e,EndDate W100e,BillAmount N6,Discount N6,"
                          L"GetAmount N6,SumAddAmount N6,SumUseAmount N6,SumLeaveAmount N6,CardStartDate W100e,"
                          L"CardEndDate W100e,UserName W100e,Remark W50,IsFree V30"},
    {L"R_DAYSALERPT", L"TypeName V100e,CashAmount V50e,POSAmount V50e,TotalAmount V50e,CashTotal V50e,"
                      L"POSTotal V50e,RptDateStart V50e,RptDate V50e,ShopName V50e,UserName V50e"},
};

// The position in this array ties a key to its text: SetQuickExportInfo and GetQuickExportInfo
// list their parameters in the same order, so a reordering must be made in all three places.
const wchar_t* const kQuickKeys[] = {L"QUICKEMPORT_TITLE", L"QUICKEMPORT_CLODBNAME", L"QUICKEMPORT_DBTYPE",
                                     L"QUICKEMPORT_SQL"};

} // namespace

const std::vector<std::pair<const wchar_t*, const wchar_t*>>& CPrintDBAdapter::PrintTables()
{
    // Built by the first call and kept for the life of the process; later calls return the same
    // list.
    static const std::vector<std::pair<const wchar_t*, const wchar_t*>> tables = [] {
        // Static because the list returned holds bare pointers into these strings, which must live
        // as long as the list does.
        static std::vector<std::wstring> statements;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> out;
        for (const auto& t : kTableSpecs) statements.push_back(CreateStatement(t.first, t.second));
        // The pointers are taken in a second loop, once no more strings are added: a growing
        // vector moves its strings and could leave earlier pointers dangling.
        for (size_t i = 0; i < statements.size(); ++i) out.emplace_back(kTableSpecs[i].first, statements[i].c_str());
        return out;
    }();
    return tables;
}

CPrintDBAdapter* CPrintDBAdapter::GetInstance()
{
    // Without memory this gives null instead of throwing, so callers have to check the result as
    // RecreatePrintDB does.
    if (!g_pInstance) g_pInstance = new (std::nothrow) CPrintDBAdapter();
    return g_pInstance;
}

// The destructor closes the database. Calling this again, or before any GetInstance, does nothing,
// since deleting null is allowed.
void CPrintDBAdapter::DestroyInstance()
{
    try {
        delete g_pInstance;
    } catch (...) {
    }
    g_pInstance = nullptr;
}

CPrintDBAdapter::~CPrintDBAdapter()
{
    // An exception leaving a destructor would end the program, so a failed close is swallowed.
    try {
        m_db.close();
    } catch (...) {
    }
}

// Replaces the print database with a new one that has every table and no rows; whatever was saved
// for printing before is gone.
void CPrintDBAdapter::RecreatePrintDB(LPCTSTR path)
{
    CPrintDBAdapter* p = GetInstance();
    if (!p) return;
    // The connection has to be closed first, because Windows does not delete the database file
    // while SQLite holds it open.
    p->CloseDB();
    // A log left beside an old file would be replayed into the new one.
    ::DeleteFile(path);
    ::DeleteFile(CString(path) + L"-wal");
    ::DeleteFile(CString(path) + L"-shm");
    // The tables are created over the connection opened here, so the order matters.
    p->OpenDB(path);
    p->CreatePrintTables();
}

// A failure is logged and not reported to the caller; it shows up again when the next statement on
// the connection fails. The path is remembered either way.
void CPrintDBAdapter::OpenDB(LPCTSTR path)
{
    m_strPath = path ? path : L"";
    try {
        m_db.open(m_strPath);
        // This mode belongs to an open database, so it follows open. It is also why
        // RecreatePrintDB has to remove the "-wal" and "-shm" files.
        m_db.useWriteAheadLog();
        vel::db::BoundConnectionMemory(m_db);
    } catch (CppSQLite3Exception& e) {
        Log(CString(L"OpenDB Error:") + e.errorMessage());
    }
}

// Errors are dropped so that a caller can go on to delete or reopen the file whatever state the
// connection was in.
void CPrintDBAdapter::CloseDB()
{
    try {
        m_db.close();
    } catch (...) {
    }
}

// Each table has its own try, so one that fails is logged and the rest are still created; the
// result is FALSE if at least one failed. Tables already there keep their rows and their columns,
// which makes repeated calls harmless.
BOOL CPrintDBAdapter::CreatePrintTables()
{
    BOOL ok = TRUE;
    for (const auto& t : PrintTables()) {
        try {
            if (!m_db.tableExists(t.first)) m_db.execDML(t.second);
        } catch (CppSQLite3Exception& e) {
            CString text;
            text.Format(L"CreatePrintTables Error TABLE:%s\r\nError:%s", t.first, e.errorMessage());
            Log(text);
            ok = FALSE;
        }
    }
    return ok;
}

// An error is logged and answered with a query object that holds no result, so the caller cannot
// learn the reason from it. Code that needs the exception calls m_db directly, as SavePrintData
// does.
CppSQLite3Query CPrintDBAdapter::ExecQuery(LPCTSTR sql)
{
    try {
        return m_db.execQuery(sql);
    } catch (CppSQLite3Exception& e) {
        CString text;
        text.Format(L"ExecDML Error SQL:%s\r\nError:%s", sql, e.errorMessage());
        Log(text);
    }
    return CppSQLite3Query();
}

// Gives -1 on an error, after logging it. Zero is a success that changed no row, so callers must
// test for a value below 0 and not for 0.
int CPrintDBAdapter::ExecDML(LPCTSTR sql)
{
    try {
        return m_db.execDML(sql);
    } catch (CppSQLite3Exception& e) {
        CString text;
        text.Format(L"ExecDML Error SQL:%s\r\nError:%s", sql, e.errorMessage());
        Log(text);
    }
    return -1;
}

void CPrintDBAdapter::RollbackTransaction() { ExecDML(L" ROLLBACK TRANSACTION ;"); }

// The catalogue lies in the main database, hence CDBAdapter and not m_db. SavePrintData takes an
// empty result as a report without a table. Several reports may share one table, as AddNewRpt
// makes them do.
CString CPrintDBAdapter::GetRptTableName(LPCTSTR szRptName)
{
    CString sql;
    sql.Format(L"SELECT  RptTName FROM T_RptList WHERE RptName ='%s'", SqlEscape(szRptName ? szRptName : L"").GetString());
    return CDBAdapter::GetInstance()->ExecForScalarStr(sql);
}

// Runs the statements in order, all or nothing. An empty list is answered with FALSE.
BOOL CPrintDBAdapter::ExecSqlList(CStringArray arrSql)
{
    if (arrSql.GetSize() == 0) return FALSE;
    // SQLite does not nest BEGIN, so this must not be called while a transaction is open on this
    // connection. A failed BEGIN returns without a rollback, as this call has started nothing to
    // undo.
    if (ExecDML(L" BEGIN  TRANSACTION ;") < 0) return FALSE;
    for (int i = 0; i < arrSql.GetSize(); ++i)
        if (ExecDML(arrSql[i]) < 0) {
            // Half a bill must not print: the table keeps what it held.
            RollbackTransaction();
            return FALSE;
        }
    // SQLite can leave the transaction open when a COMMIT fails, for instance on a busy database;
    // without the rollback the next BEGIN would fail too.
    if (ExecDML(L" COMMIT  TRANSACTION; ") < 0) {
        RollbackTransaction();
        return FALSE;
    }
    return TRUE;
}

// Writes the query's rows, from its current one to its end, into the report's table. Only columns
// that both the catalogue and the table know are written. The query is used up afterwards, so the
// caller cannot read it again.
BOOL CPrintDBAdapter::SavePrintData(LPCTSTR szRptName, CppSQLite3Query& query, BOOL bClear)
{
    const CString rptName = szRptName ? szRptName : L"";
    // Tested before the DELETE is queued: a report without data leaves the table's former rows in
    // place even with bClear set.
    if (query.eof()) {
        Log(rptName + L" PRINT DATA IS NULL!");
        return FALSE;
    }
    CStringArray arrSql;
    try {
        const CString table = GetRptTableName(rptName);
        if (table.IsEmpty()) {
            Log(rptName + L" TABLE NOTEXIST!");
            return FALSE;
        }
        // Columns the print table really has; a catalogue column it lacks
        // would fail every row.
        std::set<std::wstring> present;
        {
            CppSQLite3Query info = m_db.execQuery(CString(L"PRAGMA table_info(") + table + L")");
            for (; !info.eof(); info.nextRow()) present.insert(Lower(info.getStringField(L"name", L"")));
            info.finalize();
        }
        CString sql;
        sql.Format(L"SELECT * FROM T_RptDefine WHERE RptTName = '%s'", SqlEscape(table).GetString());
        std::vector<CString> columns;
        CppSQLite3Query def = CDBAdapter::GetInstance()->ExecQuery(sql);
        for (; !def.eof(); def.nextRow()) {
            CString col = def.getStringField(L"RptColCode", L"");
            // The catalogue's own spelling is kept, because the same text is used to read the
            // field from the query.
            if (present.count(Lower(col))) columns.push_back(col);
        }
        def.finalize();
        // Without this check each INSERT would have an empty column list, which SQLite rejects.
        if (columns.empty()) {
            Log(rptName + L" TABLE COLUMN NOTEXIST!");
            return FALSE;
        }
        // The DELETE goes first in the same list, so a later failing INSERT brings the old rows
        // back. Without bClear the new rows are added to the old ones, and their numbering starts
        // again at 1.
        if (bClear) {
            sql.Format(L"DELETE FROM %s;", table.GetString());
            arrSql.Add(sql);
        }
        CString colText;
        for (size_t i = 0; i < columns.size(); ++i) colText += (i ? L"," : L"") + columns[i];
        int row = 1;
        for (; !query.eof(); query.nextRow()) {
            CString values;
            // Values follow the order of colText. With the columns IndexNo and ProdName, a first
            // row "Tea" becomes INSERT INTO R_BARCODE(IndexNo,ProdName)VALUES('1','Tea'). Numbers
            // are quoted as well; SQLite converts them by the column's type. As every listed
            // column gets a value, a table DEFAULT takes effect only for columns the catalogue
            // does not list.
            for (size_t i = 0; i < columns.size(); ++i) {
                CString v;
                // The number is counted here and not read from the query. This comparison heeds
                // case, so the catalogue must spell the name exactly this way.
                if (columns[i] == L"IndexNo") v.Format(L"%d", row++);
                else v = SqlEscape(query.getStringField(columns[i], L""));
                values += (i ? L",'" : L"'") + v + L"'";
            }
            sql.Format(L"INSERT INTO %s(%s)VALUES(%s);", table.GetString(), colText.GetString(), values.GetString());
            arrSql.Add(sql);
        }
        // All rows are read and the query is closed before the transaction starts, so a query over
        // the print table itself is not still reading while the table is cleared.
        query.finalize();
    } catch (CppSQLite3Exception& e) {
        CString text;
        text.Format(L"INSERT PRINTDATA ERROR %s", e.errorMessage());
        Log(text);
        // The table is untouched at this point: the statements were only collected, not run.
        return FALSE;
    }
    return ExecSqlList(arrSql);
}

// Leaves the four texts for GetQuickExportInfo to pick up. A null is stored as empty text, so
// nothing from an earlier export stays behind in its place.
BOOL CPrintDBAdapter::SetQuickExportInfo(LPCTSTR szTitles, LPCTSTR szColNames, LPCTSTR szTypes, LPCTSTR szSql)
{
    const LPCTSTR values[] = {szTitles, szColNames, szTypes, szSql};
    for (int i = 0; i < 4; ++i) CUtil::CreateMemoryMapping(kQuickKeys[i], values[i] ? values[i] : L"");
    return TRUE;
}

BOOL CPrintDBAdapter::GetQuickExportInfo(CString& strTitles, CString& strColNames, CString& strTypes, CString& strSql)
{
    CString* out[] = {&strTitles, &strColNames, &strTypes, &strSql};
    for (int i = 0; i < 4; ++i) *out[i] = CUtil::GetMemoryValue(kQuickKeys[i]);
    return TRUE;
}

// Empties the values but keeps the keys, and covers each key in kQuickKeys, so a key added there
// is cleared too.
BOOL CPrintDBAdapter::ClearQuickExportInfo()
{
    for (const wchar_t* key : kQuickKeys) CUtil::UpdateMemoryValue(key, L"");
    return TRUE;
}

// A null function code is looked up as empty text.
Json::Value CPrintDBAdapter::GetRptList(LPCTSTR szFuncCode)
{
    CString sql;
    sql.Format(L"SELECT *  FROM T_RptList WHERE FuncName ='%s'", SqlEscape(szFuncCode ? szFuncCode : L"").GetString());
    return CJsonHelper::Query2JsonVal(CDBAdapter::GetInstance()->ExecQuery(sql));
}

Json::Value CPrintDBAdapter::GetAllRptList()
{
    return CJsonHelper::Query2JsonVal(CDBAdapter::GetInstance()->ExecQuery(L"SELECT *  FROM T_RptList "));
}

// Registers a further report under the function and print table of an existing one. Since
// T_RptDefine lists columns by table and not by report, SavePrintData can fill the new report
// without more catalogue rows.
BOOL CPrintDBAdapter::AddNewRpt(LPCTSTR szOldRptName, LPCTSTR szNewRptName)
{
    try {
        CDBAdapter* db = CDBAdapter::GetInstance();
        CString sql;
        sql.Format(L"SELECT * FROM T_RptList WHERE RptName='%s';", SqlEscape(szOldRptName ? szOldRptName : L"").GetString());
        CppSQLite3Query q = db->ExecQuery(sql);
        if (q.eof()) {
            Log(L"AddNewRpt ERROR CANNOT FIND OLDRPTNAME");
            return FALSE;
        }
        // Copied into strings of their own, because the row can no longer be read once the query
        // is finalized.
        const CString func = q.getStringField(L"FuncName", L""), table = q.getStringField(L"RptTName", L"");
        q.finalize();
        sql.Format(L"INSERT INTO T_RptList(FuncName,RptName,RptTName)VALUES('%s','%s','%s');", SqlEscape(func).GetString(),
                   SqlEscape(szNewRptName ? szNewRptName : L"").GetString(), SqlEscape(table).GetString());
        db->ExecDML(sql);
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        Log(CString(L"AddNewRpt ERROR ") + e.errorMessage());
        return FALSE;
    }
}
