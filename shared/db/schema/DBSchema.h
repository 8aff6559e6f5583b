// The schema of VelDB.db: every table, index and view with the rows a new
// database starts with. Creation only ever adds what is missing, so it is safe
// to run at every start, after a restore and from every plug-in.
#pragma once

#include <functional>
#include <vector>

#include "afx.h"

class CppSQLite3DB;

namespace vel::db {

// The schema version this code writes into S_SysSetting/APPDBCURVER.
inline constexpr int kSchemaVersion = 56;
// Views are made only once the stored version has reached this.
inline constexpr int kViewsFromVersion = 55;

// Industry codes (_VELSOFTVER) that choose industry-dependent seed rows; any
// other value, the empty text included, gives the general seeds.
inline constexpr const wchar_t* kIndustryOptician = L"EYE";
inline constexpr const wchar_t* kIndustryClothing = L"FUZ";

struct SchemaOptions {
    // The industry code, as published under _VELSOFTVER.
    CString industry;
    // Runs one statement. The adapter passes its own ExecDML so that a failing
    // statement is logged; when empty, statements run straight on the connection.
    std::function<int(const CString& sql)> execDML;
    // Called when S_VelApp had to be created, i.e. the database is new: the
    // caller stores the new identity as CLTDBVER (VelClient.ini and the
    // process-wide store). It is called inside the transaction and is not
    // undone by a rollback.
    std::function<void(const CString& identity)> onNewIdentity;
    // Told how far the building of indexes over rows already stored has
    // come, in thousandths: 0 before the first, then as it goes (also within
    // a long index, and now and then while a figure stands still), 1000 when
    // all are built. Not called when there is none to build. It runs inside
    // the engine's work: it must not use this connection. When empty, the
    // innermost IndexProgressScope of the thread is told.
    std::function<void(int perMille)> onIndexProgress;
};

// While one lives, the creation runs of this thread tell it how far the
// building of indexes has come (as SchemaOptions::onIndexProgress), however
// deep in a start they run.
class IndexProgressScope {
public:
    explicit IndexProgressScope(std::function<void(int perMille)> report);
    ~IndexProgressScope();
    IndexProgressScope(const IndexProgressScope&) = delete;
    IndexProgressScope& operator=(const IndexProgressScope&) = delete;
    // The innermost one's; empty when there is none.
    static std::function<void(int perMille)> Current();

private:
    std::function<void(int perMille)> m_report;
    IndexProgressScope* m_outer;
};

struct SchemaReport {
    std::vector<CString> tablesCreated;   // in creation order
    std::vector<CString> viewsCreated;
    std::vector<CString> columnsAdded;    // "Table.Column"
    int seedRowsAdded = 0;                // rows put back into existing catalogue tables included
    CString newIdentity;                  // the new CLTDBVER when the database was new
    std::vector<CString> upgraded;        // indexes and search tables an older layout lacked
    bool Changed() const
    {
        return !tablesCreated.empty() || !viewsCreated.empty() || !columnsAdded.empty() || seedRowsAdded > 0 ||
               !upgraded.empty();
    }
};

// Creates, in one transaction, every missing table (with its indexes and seed
// rows), the missing columns of existing tables, the missing rows of the
// system catalogues (modules, privilege catalogue, report catalogue and
// print-field dictionary) and the views. Rows already stored are never
// changed, and seed rows of other tables are not put back: a user's deleted
// unit or revoked privilege stays deleted, and a function row removed to
// switch it off (expiry dates) stays off. Must not be called inside an open
// transaction. On failure it rolls back and rethrows the exception.
SchemaReport CreateTablesAndSeeds(CppSQLite3DB& db, const SchemaOptions& options);

// The same, for callers that want a result instead of an exception: false and
// the engine's message in *error on failure (nothing of the run stays).
bool TryCreateTablesAndSeeds(CppSQLite3DB& db, const SchemaOptions& options,
                             SchemaReport* report = nullptr, CString* error = nullptr);

// The views step alone (no transaction of its own): reads APPDBCURVER and,
// from version 55 on, makes the views whose base tables exist and replaces
// one whose definition is not the current one (an older version's). Returns
// the names of the views it made.
std::vector<CString> CreateViews(CppSQLite3DB& db, const SchemaOptions& options);

// Every table of the schema, in creation order, and the views.
const std::vector<CString>& TableNames();
const std::vector<CString>& ViewNames();

} // namespace vel::db
