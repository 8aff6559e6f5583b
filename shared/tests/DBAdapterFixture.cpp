#include "DBAdapterFixture.h"

#include "VelGetSelData.h"

#include "SqlEscape.h"
#include "Util.h"

#include <cstdlib>
#include <filesystem>
#include <map>

namespace vel::testing {

void WriteScriptFile(const std::string& path, std::initializer_list<ScriptRow> rows)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CppSQLite3DB f;
    f.open(CString(path));
    f.execDML(L"CREATE TABLE VelUpdate(ID INTEGER, Version INTEGER, DoScript TEXT, SriptType TEXT, "
              L"Condition TEXT, CheckVal TEXT)");
    for (const ScriptRow& r : rows) {
        CString sql;
        sql.Format(L"INSERT INTO VelUpdate VALUES (%d,%d,'%s','%s','%s','%s')", r.id, r.version, SqlEscape(r.script),
                   SqlEscape(r.kind), SqlEscape(r.condition), SqlEscape(r.checkVal));
        f.execDML(sql);
    }
    f.close();
}

namespace {

// A new database as the schema makes it, made once per test program and
// industry in a folder of its own, and what its making left outside it.
struct FreshDatabase {
    std::string folder;
    CString identity;
};

struct FreshDatabases {
    std::map<std::wstring, FreshDatabase> byIndustry;
    ~FreshDatabases()
    {
        for (const auto& [industry, fresh] : byIndustry) RemoveTree(fresh.folder);
    }
};

// Making the tables and seed rows took a quarter of a short database test's
// time under the sanitizers; a copy of the file made once costs next to
// nothing. A second making on the copy would change nothing (the schema's
// own tests show that), so the test's adapter just opens it.
// A child the test runs as a second process of its program (the kill
// scenarios start one per round) takes the database its parent made: the
// parent names it in its environment, and keeps it until it ends.
std::string FreshDatabaseVariable(const CString& industry) { return "VEL_TEST_FRESH_DB_" + industry.ToUtf8(); }

const FreshDatabase& FreshDatabaseFor(const CString& industry, const CString& testFolder)
{
    static FreshDatabases made;
    static std::map<std::wstring, FreshDatabase> inherited;
    auto found = made.byIndustry.find(industry.GetString());
    if (found != made.byIndustry.end()) return found->second;
    found = inherited.find(industry.GetString());
    if (found != inherited.end()) return found->second;
    if (const char* parent = std::getenv(FreshDatabaseVariable(industry).c_str())) {
        const std::string text = parent;
        const size_t bar = text.find('|');
        if (bar != std::string::npos && std::filesystem::exists(text.substr(0, bar) + "/VelDB.db")) {
            FreshDatabase fresh{text.substr(0, bar), CString(text.substr(bar + 1).c_str())};
            return inherited.emplace(industry.GetString(), std::move(fresh)).first->second;
        }
    }
    FreshDatabase fresh;
    fresh.folder = MakeTempFolder("velfreshdb");
    vel::SetProgramFolder(CString(fresh.folder));
    vel::SetRegistryFile(CString((fresh.folder + "/registry.json").c_str()));
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->OpenDB(CString(fresh.folder) + L"/VelDB.db");
    db->InitDBTables();
    db->CloseDB();
    CDBAdapter::DestroyInstance();
    fresh.identity = CUtil::GetMemoryValue(L"CLTDBVER");
    vel::SetProgramFolder(testFolder);
    vel::SetRegistryFile(testFolder + L"/registry.json");
    ::setenv(FreshDatabaseVariable(industry).c_str(), (fresh.folder + "|" + fresh.identity.ToUtf8()).c_str(), 1);
    return made.byIndustry.emplace(industry.GetString(), std::move(fresh)).first->second;
}

} // namespace

void DBAdapterTest::SetUp()
{
    ProgramFolderTest::SetUp();
    const FreshDatabase& fresh = FreshDatabaseFor(CUtil::GetMemoryValue(L"_VELSOFTVER"), Folder());
    ASSERT_FALSE(fresh.identity.IsEmpty()) << "the schema gave the new database no identity";
    std::error_code ec;
    for (const char* name : {"VelDB.db", "VelDB.db-wal"}) {
        const std::filesystem::path from = std::filesystem::path(fresh.folder) / name;
        if (std::filesystem::exists(from)) std::filesystem::copy_file(from, Path(name), ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", fresh.identity);
    CUtil::CreateMemoryMapping(L"CLTDBVER", fresh.identity);
    m_db = CDBAdapter::GetInstance();
    ASSERT_NE(m_db, nullptr);
    m_db->OpenDB(Folder() + L"/VelDB.db");
    // The selectors' lists are kept for the process: an earlier test's
    // customers and products are not this database's.
    CVelGetSelData::ClearCustList();
    CVelGetSelData::ClearSupList();
    CVelGetSelData::ClearProdList();
    CVelGetSelData::ClearPurProdList();
    CVelGetSelData::ClearVipCard();
}

void DBAdapterTest::TearDown()
{
    for (const CString& key : m_valuesSet) CUtil::CreateMemoryMapping(key, L"");
    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();
    m_db = nullptr;
    ProgramFolderTest::TearDown();
}

void DBAdapterTest::Exec(const wchar_t* sql) { m_db->m_db.execDML(sql); }

CString DBAdapterTest::Scalar(const wchar_t* sql) { return m_db->m_db.execScalarStr(sql); }

int DBAdapterTest::Count(const wchar_t* sql) { return m_db->m_db.execScalar(sql); }

std::vector<std::wstring> AllRowsAsText(CppSQLite3Query q)
{
    std::vector<std::wstring> rows;
    for (; !q.eof(); q.nextRow()) {
        std::wstring row;
        for (int i = 0; i < q.numFields(); ++i)
            row += std::wstring(q.fieldName(i).GetString()) + L"=" + q.getStringField(i, L"<null>").GetString() + L"|";
        rows.push_back(row);
    }
    return rows;
}

CString DBAdapterTest::QueryPlan(const wchar_t* sql)
{
    CppSQLite3Query q = m_db->m_db.execQuery(CString(L"EXPLAIN QUERY PLAN ") + sql);
    CString plan;
    for (; !q.eof(); q.nextRow()) plan += q.getStringField(3, L"");
    return plan;
}

void DBAdapterTest::SetValue(const wchar_t* key, const wchar_t* value)
{
    CUtil::CreateMemoryMapping(key, value);
    m_valuesSet.emplace_back(key);
}

std::wstring DBAdapterTest::LogText() const
{
    std::wstring all;
    for (const char* name : {"log1.txt", "log2.txt", "log3.txt"}) {
        if (std::filesystem::exists(Path(name))) all += ReadTextFile(Path(name));
    }
    return all;
}

} // namespace vel::testing
