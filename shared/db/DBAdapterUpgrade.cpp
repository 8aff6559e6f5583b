// CDBAdapter: registration scripts (pluginreg\*.db) and version scripts
// (plugindb\<version>.db).
#include "DBAdapter.h"

#include "DBAdapterLog.h"
#include "SqlEscape.h"
#include "Util.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One row of a script file's VelUpdate table. ReadRow leaves id, versionText and version alone;
// only UpgradeDBVersion fills them.
struct ScriptRow {
    CString id, versionText, script, kind, condition, checkVal;
    int version = 1;
};

// Trimming lets a script of blanks count as empty, which both callers skip, and lets a kind such
// as " 0" match "0".
ScriptRow ReadRow(CppSQLite3Query& q)
{
    ScriptRow r;
    r.script = q.getStringField(L"DoScript", L"");
    // The column name is spelled this way in the script files and has to stay so.
    r.kind = q.getStringField(L"SriptType", L"");
    r.condition = q.getStringField(L"Condition", L"");
    r.checkVal = q.getStringField(L"CheckVal", L"");
    r.script.Trim();
    r.kind.Trim();
    r.condition.Trim();
    r.checkVal.Trim();
    return r;
}

// Makes quoted and plain names comparable: "[T_Log]" becomes "T_Log".
CString StripBrackets(CString s)
{
    s.Remove(L'[');
    s.Remove(L']');
    return s;
}

// A savepoint around one script file: its statements land together or not
// at all, also when the caller already has a transaction open.
class ScriptTransaction {
public:
    // Outside a transaction SAVEPOINT starts one; inside one it nests, so a rollback here leaves
    // the caller's earlier work in place.
    explicit ScriptTransaction(CDBAdapter& db) : m_db(db) { m_db.ExecDML(L"SAVEPOINT vel_script;"); }
    ~ScriptTransaction()
    {
        // Covers an exception that leaves the scope before Commit or Rollback was called.
        if (m_open) Rollback();
    }
    ScriptTransaction(const ScriptTransaction&) = delete;
    ScriptTransaction& operator=(const ScriptTransaction&) = delete;
    void Commit()
    {
        m_open = false;
        m_db.ExecDML(L"RELEASE vel_script;");
    }
    void Rollback()
    {
        m_open = false;
        // This also runs from the destructor while another exception may be under way, so a
        // database error must not escape.
        try {
            // ROLLBACK TO undoes the changes but keeps the savepoint open; the RELEASE after it is
            // what ends it.
            m_db.ExecDML(L"ROLLBACK TO vel_script;");
            m_db.ExecDML(L"RELEASE vel_script;");
        } catch (CppSQLite3Exception&) {
        }
    }

private:
    CDBAdapter& m_db;
    bool m_open = true;
};

} // namespace

// Kind "2": skip when a table of that name exists (brackets and letter case
// do not count).
static bool TableNamed(CDBAdapter& db, const CString& checkVal)
{
    CString want(checkVal);
    want.MakeUpper();
    CppSQLite3Query q = db.ExecQuery(L"select name from sqlite_master where type='table' order by name;");
    bool found = false;
    for (; !q.eof() && !found; q.nextRow()) {
        // Brackets are taken off the stored name only, so CheckVal has to be written without them.
        CString name = StripBrackets(q.getStringField(0, L""));
        name.MakeUpper();
        found = name == want;
    }
    q.finalize();
    return found;
}

// Fetches the CREATE statement SQLite keeps for a table. The name is compared with its letter
// case, and sqlOut stays untouched when there is no such table.
static bool CreateSqlOf(CDBAdapter& db, const CString& table, CString& sqlOut)
{
    CString sql;
    sql.Format(L"select sql  from sqlite_master  where type='table'  and tbl_name = '%s'", SqlEscape(table));
    CppSQLite3Query q = db.ExecQuery(sql);
    const bool found = !q.eof();
    if (found) sqlOut = q.getStringField(0, L"");
    q.finalize();
    return found;
}

// Applies each script file in its own savepoint and deletes it once it is committed. A failing
// file is logged and does not stop the next one; the result is TRUE in either case.
BOOL CDBAdapter::RegisterPluginDB()
{
    const fs::path folder = fs::path(vel::GetProgramFolder().ToUtf8()) / "pluginreg";
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code passed in, a missing folder simply yields no files instead of an
    // exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        CString ext(p.extension().string());
        if (ext.CompareNoCase(L".db") == 0 && it->is_regular_file(ec)) files.push_back(p);
    }
    // Directory order is unspecified; sorting by path makes the order of application repeatable.
    std::sort(files.begin(), files.end());

    auto hold = Lock();
    for (const fs::path& file : files) {
        bool failed = false;
        try {
            CppSQLite3DB script;
            script.open(CString(file.string()));
            CppSQLite3Query q = script.execQuery(L"SELECT * FROM  VelUpdate ");
            // Opened only after the file and its VelUpdate table could be read, so an unreadable
            // file never touches the shop database.
            ScriptTransaction txn(*this);
            for (; !q.eof() && !failed; q.nextRow()) {
                const ScriptRow r = ReadRow(q);
                if (r.script.IsEmpty()) continue;
                try {
                    // Stays false for a kind not listed below, which passes the row over.
                    bool run = false;
                    if (r.kind.IsEmpty() || r.kind == L"0") {
                        run = true;
                    } else if (r.kind == L"1") {
                        CString createSql;
                        // Kind "1" runs when the table in Condition is missing or its CREATE text
                        // does not contain CheckVal. The match is a plain substring without regard
                        // to case: CheckVal "UserName" is skipped once the table has that column.
                        run = true;
                        if (CreateSqlOf(*this, r.condition, createSql)) {
                            CString want(r.checkVal);
                            createSql.MakeUpper();
                            want.MakeUpper();
                            run = createSql.Find(want) < 0;
                        }
                    } else if (r.kind == L"2") {
                        run = !TableNamed(*this, r.checkVal);
                    } else if (r.kind == L"3") {
                        // For kind "3" Condition is itself a query, and its first value must equal
                        // CheckVal exactly.
                        run = ExecForScalarStr(r.condition) == r.checkVal;
                    }
                    if (run) ExecDML(r.script);
                } catch (CppSQLite3Exception& e) {
                    CString strLog;
                    strLog.Format(L"Registe Plugin ERROR : %s;\r\n %s", e.errorMessage(), vel::db::SqlForLog(r.script));
                    vel::db::WriteDBLog(strLog);
                    // Ends the row loop; the error is held here so that the query can still be
                    // closed and the file rolled back below.
                    failed = true;
                }
            }
            // SQLite does not fully close a connection that still has open statements, so the
            // query goes before script.close().
            q.finalize();
            // A file with a failing statement is undone and kept, so that it
            // is applied whole at a later start.
            if (failed)
                txn.Rollback();
            else
                txn.Commit();
            script.close();
        } catch (CppSQLite3Exception& e) {
            CString strLog;
            strLog.Format(L"Registe Plugin ERROR : %s;\r\n %s", e.errorMessage(), CString(file.string()));
            vel::db::WriteDBLog(strLog);
            failed = true;
        }
        // Deleting comes after the commit and after closing, so a file is never lost before its
        // statements are in. A failed delete is ignored and leaves the file for the next call.
        if (!failed) fs::remove(file, ec);
    }
    return TRUE;
}

CString CDBAdapter::NewDatabaseIdentity()
{
    // The engine's own random source gives the 128 bits of a new identifier.
    return ExecForScalarStr(L"SELECT lower(hex(randomblob(16)));");
}

// The identity lives in three places, the settings table, the INI file and shared memory, and all
// are written here with the same value.
void CDBAdapter::RenewDatabaseIdentity()
{
    const CString strID = NewDatabaseIdentity();
    SaveSysSetting(L"CLTDBVER", strID);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", strID);
    CUtil::CreateMemoryMapping(L"CLTDBVER", strID);
}

// Mode 0 applies all kinds but "9" and moves the stored version; mode 1 then runs only kind "9".
// Mode 0 reads the version itself, but mode 1 needs the old one in nCurVer, since APPDBCURVER has
// moved by then. From 5 to 8, both passes read the rows with Version above 5.
BOOL CDBAdapter::UpgradeDBVersion(int nTargetVer, int nMode, int nCurVer)
{
    if (CUtil::GetMemoryValue(L"_ISCLIENT") == L"1") return TRUE;
    auto hold = Lock();
    if (nMode == 0) {
        nCurVer = static_cast<int>(std::wcstol(GetSysSetting(L"APPDBCURVER", L"1").GetString(), nullptr, 10));
        // FALSE also stands for nothing to do, so StartUpDatabase does not go on to mode 1.
        if (nCurVer >= nTargetVer) return FALSE;
    }
    CString strPath;
    strPath.Format(L"%s/plugindb/%d.db", vel::GetProgramFolder(), nTargetVer);
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(strPath.ToUtf8()), ec)) {
        vel::db::WriteDBLog(L"升级库失败，找不到对应的升级DB文件:" + strPath);
        return FALSE;
    }
    CString strLog;
    strLog.Format(L"BEGIN UPDATE VER %d TO %d  DB:%s", nCurVer, nTargetVer, strPath);
    vel::db::WriteDBLog(strLog);

    int nRowsRead = 0;
    bool ok = true;
    // Used as it is only when no row is read; otherwise the last row's version is stored. With
    // target 8 and rows for 6 and 7, 7 is stored; the next start finds no row above 7 and stores
    // 8.
    int nLastVer = nTargetVer;
    try {
        CppSQLite3DB script;
        script.open(strPath);
        CString sql;
        // Versions the database already has are filtered out; ID, not Version, sets the order of
        // execution.
        sql.Format(L"SELECT * FROM  VelUpdate  WHERE  Version > %d   ORDER BY ID ASC", nCurVer);
        CppSQLite3Query q = script.execQuery(sql);
        // Mode 0 changes the schema: all of it or none of it, so that the
        // version is stored only when every statement succeeded.
        std::unique_ptr<ScriptTransaction> txn;
        // Mode 1 has no savepoint: its statements stand alone, and a failing one is logged and
        // passed over.
        if (nMode == 0) txn = std::make_unique<ScriptTransaction>(*this);
        for (; !q.eof() && ok; q.nextRow()) {
            ScriptRow r = ReadRow(q);
            r.id = q.getStringField(L"ID", L"");
            r.versionText = q.getStringField(L"Version", L"");
            r.version = q.getIntField(L"Version", 1);
            ++nRowsRead;
            nLastVer = r.version;
            if (r.script.IsEmpty()) continue;
            try {
                if (nMode == 1) {
                    if (r.kind != L"9") continue;
                    if (!r.checkVal.IsEmpty()) {
                        // A kind "9" row with a CheckVal runs only if that table exists, compared
                        // with letter case; an empty CheckVal means no condition.
                        sql.Format(L"select count(*)  from sqlite_master  where  tbl_name = '%s'", SqlEscape(r.checkVal));
                        if (ExecForScalarInt(sql) < 1) continue;
                    }
                    ExecDML(r.script);
                    strLog.Format(L"UPDATE DB  ID=%s BaseVr=%s,SQL=%s", r.id, r.versionText, vel::db::SqlForLog(r.script));
                    vel::db::WriteDBLog(strLog);
                    continue;
                }
                if (r.kind == L"9") continue;
                if (r.kind.IsEmpty() || r.kind == L"0") {
                    ExecDML(r.script);
                } else if (r.kind == L"1") {
                    CString createSql;
                    bool run = true;
                    if (CreateSqlOf(*this, r.condition, createSql)) {
                        // The stored text is normalised before the search: "[Remark] TEXT,
                        // [UserID] INTEGER" becomes "REMARK TEXT,USERID INTEGER" ahead of
                        // GetStandardSql. CheckVal only loses brackets and case, so it must have
                        // no blanks around its commas.
                        createSql = StripBrackets(createSql);
                        createSql.MakeUpper();
                        createSql.Replace(L", ", L",");
                        createSql.Replace(L" ,", L",");
                        createSql = CUtil::GetStandardSql(createSql);
                        CString want = StripBrackets(r.checkVal);
                        want.MakeUpper();
                        run = createSql.Find(want) < 0;
                    }
                    if (run) ExecDML(r.script);
                } else if (r.kind == L"2") {
                    if (!TableNamed(*this, r.checkVal)) ExecDML(r.script);
                }
            } catch (CppSQLite3Exception& e) {
                strLog.Format(L"UPDATE DB ERROR : %s;\r\n %s", e.errorMessage(), vel::db::SqlForLog(r.script));
                vel::db::WriteDBLog(strLog);
                if (nMode == 0) ok = false;
            }
        }
        q.finalize();
        if (nMode == 0) {
            if (ok) {
                CString strVer;
                strVer.Format(L"%d", nLastVer);
                // Written inside the savepoint, so version and schema changes are kept or undone
                // together. SaveSysSetting reports errors by its result, hence the check.
                if (!SaveSysSetting(L"APPDBCURVER", strVer)) ok = false;
            }
            if (ok) {
                txn->Commit();
                strLog.Format(L"END UPDATE VER %d TO %d  DB:%s", nCurVer, nTargetVer, strPath);
                vel::db::WriteDBLog(strLog);
            } else {
                txn->Rollback();
                strLog.Format(L"UPDATE VER %d TO %d FAILED, NOTHING APPLIED  DB:%s", nCurVer, nTargetVer, strPath);
                vel::db::WriteDBLog(strLog);
            }
        }
        script.close();
    } catch (CppSQLite3Exception& e) {
        strLog.Format(L"AppUpdateDB ERROR ：%s", e.errorMessage());
        vel::db::WriteDBLog(strLog);
        vel::db::WriteDBLog(L"END UPDATE DB:" + strPath);
        // The savepoint was already undone when the exception left the try block. Mode 1 still
        // answers TRUE if at least one row had been read.
        return nMode == 0 ? FALSE : (nRowsRead > 0 ? TRUE : FALSE);
    } catch (std::exception&) {
        strLog.Format(L"AppUpdateDB ERROR： ReqDBVer:%d", nTargetVer);
        vel::db::WriteDBLog(strLog);
        vel::db::WriteDBLog(L"END UPDATE DB:" + strPath);
        return nMode == 0 ? FALSE : (nRowsRead > 0 ? TRUE : FALSE);
    }
    // The early returns above keep the old identity; both modes come through here, also after a
    // logged rollback.
    RenewDatabaseIdentity();
    return ok ? TRUE : FALSE;
}
