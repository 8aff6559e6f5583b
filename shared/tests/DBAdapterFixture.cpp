#include "DBAdapterFixture.h"

#include "Util.h"

#include <filesystem>

namespace vel::testing {

void DBAdapterTest::SetUp()
{
    ProgramFolderTest::SetUp();
    m_db = CDBAdapter::GetInstance();
    ASSERT_NE(m_db, nullptr);
    m_db->OpenDB(Folder() + L"/VelDB.db");
    m_db->InitDBTables();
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
