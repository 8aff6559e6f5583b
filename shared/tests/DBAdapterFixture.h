// A program folder with an open adapter on a fresh VelDB.db, for the tests of
// the database adapter.
#pragma once

#include "DBAdapter.h"
#include "VelTest.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace vel::testing {

// One row of a script file (pluginreg\*.db, plugindb\<version>.db).
struct ScriptRow {
    int id;
    int version;
    const wchar_t* script;
    const wchar_t* kind = L"";
    const wchar_t* condition = L"";
    const wchar_t* checkVal = L"";
};
// Writes a script file with its table VelUpdate; folders are made as needed.
void WriteScriptFile(const std::string& path, std::initializer_list<ScriptRow> rows);

// Every column of every row of the query, named, one text per row (NULL as
// "<null>"), in the query's order.
std::vector<std::wstring> AllRowsAsText(CppSQLite3Query q);

class DBAdapterTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CDBAdapter& db() { return *m_db; }
    // Runs statements straight on the connection.
    void Exec(const wchar_t* sql);
    CString Scalar(const wchar_t* sql);
    int Count(const wchar_t* sql);
    // How the engine would run the statement (EXPLAIN QUERY PLAN, joined).
    CString QueryPlan(const wchar_t* sql);
    // Sets a process-wide value for this test; every key set is emptied again
    // afterwards.
    void SetValue(const wchar_t* key, const wchar_t* value);
    // Everything the log has received in this test.
    std::wstring LogText() const;

    CDBAdapter* m_db = nullptr;
    std::vector<CString> m_valuesSet;
};

} // namespace vel::testing
