// The write-ahead log copied back into the database file by a thread of its
// own: the copies happen, the log does not grow without end, a forked child
// copies by itself, and closing the adapter leaves no log behind.
#include "DBAdapterFixture.h"
#include "WalCheckpointer.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace vel::testing {
namespace {

// Rows of about one page each.
constexpr int kRowBytes = 3500;

class WalCheckpointTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        m_file = Path("shop.db");
        m_db = Open();
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        Exec("CREATE TABLE Rows(id INTEGER PRIMARY KEY, data BLOB)");
    }
    void TearDown() override
    {
        sqlite3_close(m_db);
        ProgramFolderTest::TearDown();
    }
    sqlite3* Open() const
    {
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open(m_file.c_str(), &h), SQLITE_OK);
        return h;
    }
    void Exec(const char* sql, sqlite3* h = nullptr) const
    {
        ASSERT_EQ(sqlite3_exec(h ? h : m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    // The thread asked for a log past the mark, its copy held back by a
    // reader's snapshot (as a copy still under way would be): the log is not
    // started again, and the thread counts one copy.
    void AskTheThreadForALogItCannotCopyWhole(vel::db::WalCheckpointer& checkpointer) const
    {
        sqlite3* reader = Open();
        Exec("BEGIN", reader);
        Exec("SELECT COUNT(*) FROM Rows", reader);
        WritePastTheMark();
        EXPECT_EQ(checkpointer.WaitBeyond(0, 20s), 1u);
        Exec("COMMIT", reader);
        sqlite3_close(reader);
    }
    // One transaction that puts more pages in the log than the mark (`rows`
    // of about a page each).
    void WritePastTheMark(sqlite3* h = nullptr, int rows = vel::db::WalCheckpointer::kPages + 100) const
    {
        h = h ? h : m_db;
        Exec("BEGIN", h);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h, "INSERT INTO Rows(data) VALUES (zeroblob(?))", -1, &st, nullptr), SQLITE_OK);
        for (int i = 0; i < rows; ++i) {
            sqlite3_bind_int(st, 1, kRowBytes);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec("COMMIT", h);
    }
    long long FileSize(const std::string& path) const
    {
        std::error_code ec;
        const auto n = std::filesystem::file_size(path, ec);
        return ec ? 0 : static_cast<long long>(n);
    }
    long long Rows() const
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT COUNT(*) FROM Rows", -1, &st, nullptr);
        sqlite3_step(st);
        const long long n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }

    std::string m_file;
    sqlite3* m_db = nullptr;
};

TEST_F(WalCheckpointTest, TheThreadCopiesTheLogIntoTheFileAndTheLogIsReused)
{
    vel::db::WalCheckpointer checkpointer(m_file);
    checkpointer.Watch(m_db);
    const long long round = static_cast<long long>(vel::db::WalCheckpointer::kPages + 100) * kRowBytes;
    unsigned long long copies = 0;
    for (int r = 1; r <= 5; ++r) {
        WritePastTheMark();
        const unsigned long long now = checkpointer.WaitBeyond(copies, 20s);
        ASSERT_GT(now, copies) << "no copy after round " << r;
        copies = now;
        // The rows are in the database file itself...
        EXPECT_GT(FileSize(m_file), r * round) << r;
    }
    // ...and each round wrote the log from its start again: five rounds
    // appended one after another would make it five times as long.
    EXPECT_LT(FileSize(m_file + "-wal"), 2 * round);
    EXPECT_EQ(Rows(), 5 * (vel::db::WalCheckpointer::kPages + 100));
}

TEST_F(WalCheckpointTest, AForkedChildCopiesOnItsOwnThread)
{
    vel::db::WalCheckpointer checkpointer(m_file);
    checkpointer.Watch(m_db);
    // The parent's thread exists and is waiting.
    WritePastTheMark();
    ASSERT_GT(checkpointer.WaitBeyond(0, 20s), 0u);
    const long long before = FileSize(m_file);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A connection of its own, watched by the object it inherited.
        sqlite3* h = nullptr;
        if (sqlite3_open(m_file.c_str(), &h) != SQLITE_OK) ::_exit(3);
        checkpointer.Watch(h);
        WritePastTheMark(h);
        // Copied before the commit returned: there is no thread to wait for.
        const bool copied = FileSize(m_file) > before + static_cast<long long>(vel::db::WalCheckpointer::kPages) * kRowBytes;
        sqlite3_close(h);
        ::_exit(copied && !checkpointer.Owned() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Rows(), 2 * (vel::db::WalCheckpointer::kPages + 100));
}

TEST_F(WalCheckpointTest, FarPastTheMarkTheCommittingThreadCopies)
{
    // Commits that keep finding the log not wholly copied would keep it from
    // starting again: once the thread was asked, at four times the mark the
    // writer copies by itself. A reader's snapshot holds the thread's copy
    // back here, as a copy under way would.
    vel::db::WalCheckpointer checkpointer(m_file);
    checkpointer.Watch(m_db);
    AskTheThreadForALogItCannotCopyWhole(checkpointer);
    const int rows = 3 * vel::db::WalCheckpointer::kPages + 200;
    WritePastTheMark(m_db, rows);
    EXPECT_GT(FileSize(m_file), static_cast<long long>(vel::db::WalCheckpointer::kPages + 100 + rows) * kRowBytes);
    EXPECT_EQ(checkpointer.WaitBeyond(1, std::chrono::milliseconds(0)), 1u);
}

TEST_F(WalCheckpointTest, OneCommitPastFourMarksIsCopiedByTheThread)
{
    // A batch of received packets fills the log past four marks in one
    // commit: the commit returns without copying it (nor syncing the
    // database file), and the thread copies it.
    vel::db::WalCheckpointer checkpointer(m_file);
    checkpointer.Watch(m_db);
    const int rows = 4 * vel::db::WalCheckpointer::kPages + 100;
    WritePastTheMark(m_db, rows);
    ASSERT_GT(checkpointer.WaitBeyond(0, 20s), 0u) << "the thread was not asked";
    EXPECT_GT(FileSize(m_file), static_cast<long long>(rows) * kRowBytes);
    EXPECT_EQ(Rows(), rows);
}

TEST_F(WalCheckpointTest, AWriteThatLeavesItsCopyToTheThreadIsCopiedThere)
{
    // Far past the mark of a log the thread was already asked for, a writer
    // copies by itself; under LeaveCopyToThread it asks the thread instead.
    vel::db::WalCheckpointer checkpointer(m_file);
    checkpointer.Watch(m_db);
    AskTheThreadForALogItCannotCopyWhole(checkpointer);
    const int rows = 3 * vel::db::WalCheckpointer::kPages + 200;
    {
        vel::db::WalCheckpointer::LeaveCopyToThread left;
        WritePastTheMark(m_db, rows);
    }
    // Had the writer copied, the thread would not have been asked again.
    EXPECT_EQ(checkpointer.WaitBeyond(1, 20s), 2u);
    EXPECT_GT(FileSize(m_file), static_cast<long long>(vel::db::WalCheckpointer::kPages + 100 + rows) * kRowBytes);
}

class AdapterCheckpointTest : public DBAdapterTest {};

TEST_F(AdapterCheckpointTest, TheAdaptersLogIsCopiedAndClosingRightAfterAFullLogLeavesNoLog)
{
    Exec(L"CREATE TABLE Rows(id INTEGER PRIMARY KEY, data BLOB)");
    const auto fill = [this] {
        db().BeginTransaction();
        for (int i = 0; i < vel::db::WalCheckpointer::kPages + 100; ++i)
            db().ExecDML(L"INSERT INTO Rows(data) VALUES (zeroblob(3500))");
        db().CommitTransaction();
    };
    fill();
    ASSERT_GE(db().LogCopies(0, 20s), 1u);
    EXPECT_GT(std::filesystem::file_size(Path("VelDB.db")), static_cast<uintmax_t>(vel::db::WalCheckpointer::kPages) * 3500);
    fill();
    // A copy may be under way: the close waits for it, and the connection it
    // used is gone before the adapter's own closes (the last one removes
    // the log).
    db().CloseDB();
    EXPECT_FALSE(std::filesystem::exists(Path("VelDB.db-wal")));
    CppSQLite3DB again;
    again.open(Folder() + L"/VelDB.db");
    EXPECT_EQ(again.execScalar(L"SELECT COUNT(*) FROM Rows"), 2 * (vel::db::WalCheckpointer::kPages + 100));
    EXPECT_EQ(again.execScalarStr(L"PRAGMA integrity_check"), L"ok");
}

} // namespace
} // namespace vel::testing
