// Backing the open database up and putting a backup in its place.
#include "DBAdapterFixture.h"

#include <filesystem>

namespace vel::testing {
namespace {

// Shop starts with the single row 1, so group_concat(a) tells at once whether later rows came or
// went.
class BackupTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"CREATE TABLE Shop(a)");
        Exec(L"INSERT INTO Shop VALUES (1)");
    }
};

TEST_F(BackupTest, BackupIntoAMissingFolderFailsAndLeavesNothing)
{
    // BackupTo does not make missing folders; it answers false and logs the failure.
    EXPECT_FALSE(db().BackupTo(Folder() + L"/nowhere/data_1.bak"));
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));
    EXPECT_NE(LogText().find(L"数据备份失败："), std::wstring::npos);
    EXPECT_EQ(Scalar(L"SELECT group_concat(a) FROM Shop"), L"1");
}

TEST_F(BackupTest, BackupTakesTheLastCommitOnly)
{
    std::filesystem::create_directories(Path("bak"));
    db().BeginTransaction();
    db().ExecDML(L"INSERT INTO Shop VALUES (2)");
    // The backup runs while the adapter's own transaction is open, and that transaction can still
    // be committed afterwards.
    ASSERT_TRUE(db().BackupTo(Folder() + L"\\bak\\data_1.bak"));
    db().CommitTransaction();
    // No log and no unfinished .part stay beside the copy; in journal mode delete it is complete
    // as one file.
    EXPECT_FALSE(std::filesystem::exists(Path("bak/data_1.bak-wal")));
    EXPECT_FALSE(std::filesystem::exists(Path("bak/data_1.bak.part")));
    CppSQLite3DB copy;
    copy.open(CString(Path("bak/data_1.bak")));
    EXPECT_EQ(copy.execScalarStr(L"PRAGMA integrity_check"), L"ok");
    EXPECT_EQ(copy.execScalarStr(L"PRAGMA journal_mode"), L"delete");
    EXPECT_EQ(copy.execScalar(L"SELECT group_concat(a) FROM Shop"), 1);
    EXPECT_TRUE(copy.tableExists(L"S_Func"));
}

TEST_F(BackupTest, RestorePutsTheCopyInPlaceWithoutTheOldLog)
{
    std::filesystem::create_directories(Path("bak"));
    ASSERT_TRUE(db().BackupTo(Folder() + L"/bak/old.bak"));
    // Later work still in the old file's log: another connection keeps the
    // log from being folded in and removed when the adapter closes.
    CppSQLite3DB other;
    other.open(Folder() + L"/VelDB.db");
    // Without automatic checkpoints row 2 stays in VelDB.db-wal; the size check proves that the
    // log holds something before the restore.
    Exec(L"PRAGMA wal_autocheckpoint=0");
    Exec(L"INSERT INTO Shop VALUES (2)");
    ASSERT_GT(std::filesystem::file_size(Path("VelDB.db-wal")), 0u);

    ASSERT_TRUE(db().RestoreFrom(Folder() + L"/bak/old.bak"));
    // "1,2" here would mean that the old log had been replayed over the restored file.
    EXPECT_EQ(Scalar(L"SELECT group_concat(a) FROM Shop"), L"1");
    EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
    EXPECT_EQ(Scalar(L"PRAGMA journal_mode"), L"wal");
    other.close();
    // Opened afresh, it is still the copy.
    db().CloseDB();
    db().OpenDB(Folder() + L"/VelDB.db");
    EXPECT_EQ(Scalar(L"SELECT group_concat(a) FROM Shop"), L"1");
    db().ExecDML(L"INSERT INTO Shop VALUES (3)");
    EXPECT_FALSE(std::filesystem::exists(Path("VelDB.db.restore")));
}

TEST_F(BackupTest, RestoreRefusesWhatIsNoDatabaseOfTheProgram)
{
    WriteFileBytes(Path("junk.bak"), std::string(4096, 'x'));
    {
        // A sound SQLite file, but with S_AppDll as its only table. The block closes it before the
        // restore reads it.
        CppSQLite3DB foreign;
        foreign.open(CString(Path("foreign.bak")));
        foreign.execDML(L"CREATE TABLE S_AppDll(a)");
    }
    for (const char* source : {"missing.bak", "junk.bak", "foreign.bak", ""}) {
        SCOPED_TRACE(source);
        EXPECT_FALSE(db().RestoreFrom(CString(Path(source))));
        // SQLite's plain open creates a missing file, so the check of a source must not leave one
        // behind.
        EXPECT_FALSE(std::filesystem::exists(Path("missing.bak")));
        // Untouched and still open.
        EXPECT_EQ(Scalar(L"SELECT group_concat(a) FROM Shop"), L"1");
        // A write shows that the connection still works after the refusal.
        db().ExecDML(L"UPDATE Shop SET a=1");
    }
    EXPECT_NE(LogText().find(L"数据恢复检查失败："), std::wstring::npos);
}

} // namespace
} // namespace vel::testing
