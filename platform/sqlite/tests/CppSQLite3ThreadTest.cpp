// Waiting for another connection's lock, and stopping a statement from another thread.
#include "CppSQLite3U.h"
#include "VelTest.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long long MillisSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class SQLiteThreadTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        db.open(DbPath());
        db.execDML(L"CREATE TABLE T_Bill (ID INTEGER PRIMARY KEY, Amount REAL)");
        other.open(DbPath());
    }
    CString DbPath() const { return CString(Path("VelDB.db")); }

    CppSQLite3DB db;
    CppSQLite3DB other; // a second connection, as a plug-in process holds one
};

// A query that runs until it is stopped.
constexpr LPCTSTR kEndless =
    L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";

TEST_F(SQLiteThreadTest, TheBusyTimeOutIsBoundedByDefault)
{
    CppSQLite3DB fresh;
    EXPECT_GT(fresh.busyTimeout(), 0);
    EXPECT_LE(fresh.busyTimeout(), 30000);
}

TEST_F(SQLiteThreadTest, AWriterWaitsForTheOtherConnectionsLockAndThenGoesOn)
{
    other.execDML(L"BEGIN IMMEDIATE");
    other.execDML(L"INSERT INTO T_Bill (Amount) VALUES (1)");
    std::atomic<bool> committing{false};
    const long writer = vel::testing::CurrentThreadNumber();
    std::thread committer([this, writer, &committing] {
        // The writer meets the lock and waits for it.
        EXPECT_TRUE(vel::testing::PollUntil([writer] { return vel::testing::ThreadIsWaiting(writer); }));
        committing = true;
        other.execDML(L"COMMIT");
    });
    int changed = -1;
    EXPECT_NO_THROW(changed = db.execDML(L"INSERT INTO T_Bill (Amount) VALUES (2)"));
    const bool afterTheCommit = committing;
    committer.join();
    EXPECT_EQ(1, changed);
    EXPECT_TRUE(afterTheCommit) << "the write went through while the other connection held its lock";
    EXPECT_EQ(2, db.execScalar(L"SELECT count(*) FROM T_Bill"));
}

TEST_F(SQLiteThreadTest, AWriterGivesUpWithBusyAfterItsTimeOut)
{
    other.execDML(L"BEGIN IMMEDIATE");
    other.execDML(L"INSERT INTO T_Bill (Amount) VALUES (1)");
    db.setBusyTimeout(200);
    const auto start = Clock::now();
    try {
        db.execDML(L"INSERT INTO T_Bill (Amount) VALUES (2)");
        ADD_FAILURE() << "the insert did not wait for the lock";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(SQLITE_BUSY, e.errorCode());
        EXPECT_EQ(CString(L"database is locked"), CString(e.errorMessage()));
    }
    EXPECT_GE(MillisSince(start), 150);
    other.execDML(L"COMMIT");
    // The connection is usable again once the lock is gone.
    EXPECT_EQ(1, db.execDML(L"INSERT INTO T_Bill (Amount) VALUES (2)"));
    EXPECT_EQ(2, db.execScalar(L"SELECT count(*) FROM T_Bill"));
}

TEST_F(SQLiteThreadTest, ATimeOutSetBeforeOpeningHolds)
{
    other.execDML(L"BEGIN EXCLUSIVE");
    CppSQLite3DB late;
    late.setBusyTimeout(0);
    const auto start = Clock::now();
    try {
        late.open(DbPath());
        late.execScalar(L"SELECT count(*) FROM T_Bill");
        ADD_FAILURE() << "read through an exclusive lock";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(SQLITE_BUSY, e.errorCode());
    }
    // No wait: the default time-out would have taken all of its time.
    EXPECT_LT(MillisSince(start), CppSQLite3DB::kDefaultBusyTimeoutMs);
    other.execDML(L"ROLLBACK");
}

// Stops the query running on db from another thread until it has stopped.
template <typename Stop>
CppSQLite3Exception RunEndlessAndStop(CppSQLite3DB& db, Stop stop)
{
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        // An interrupt before the query starts is dropped by the engine, so
        // ask until it ends, every few milliseconds.
        while (!done) {
            stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    CppSQLite3Exception result(0, L"");
    try {
        db.execScalar(kEndless);
        ADD_FAILURE() << "the endless query ended by itself";
    } catch (const CppSQLite3Exception& e) {
        result = e;
    }
    done = true;
    stopper.join();
    return result;
}

TEST_F(SQLiteThreadTest, InterruptFromAnotherThreadStopsTheRunningQuery)
{
    CppSQLite3Exception e = RunEndlessAndStop(db, [this] { db.interrupt(); });
    EXPECT_EQ(SQLITE_INTERRUPT, e.errorCode());
    EXPECT_EQ(CString(L"interrupted"), CString(e.errorMessage()));
    // The connection goes on working.
    EXPECT_EQ(1, db.execDML(L"INSERT INTO T_Bill (Amount) VALUES (3)"));
}

TEST_F(SQLiteThreadTest, TheRawHandleServesCallersOfSqliteInterrupt)
{
    sqlite3* handle = db.getHandle();
    ASSERT_NE(nullptr, handle);
    CppSQLite3Exception e = RunEndlessAndStop(db, [handle] { sqlite3_interrupt(handle); });
    EXPECT_EQ(SQLITE_INTERRUPT, e.errorCode());
}

TEST_F(SQLiteThreadTest, TwoThreadsShareOneConnection)
{
    // The main program's interface thread and its synchronisation worker
    // write through the same connection.
    std::thread worker([this] {
        for (int i = 0; i < 200; ++i) db.execDML(L"INSERT INTO T_Bill (Amount) VALUES (0.5)");
    });
    int changed = 0;
    for (int i = 0; i < 200; ++i) {
        changed += db.execDML(L"UPDATE T_Bill SET Amount = Amount WHERE ID < 0");
        changed += db.execDML(L"INSERT INTO T_Bill (Amount) VALUES (2)");
    }
    worker.join();
    // Each text counts only its own rows, whatever the other thread ran.
    EXPECT_EQ(200, changed);
    EXPECT_EQ(400, db.execScalar(L"SELECT count(*) FROM T_Bill"));
    EXPECT_DOUBLE_EQ(500.0, db.execQuery(L"SELECT sum(Amount) FROM T_Bill").getFloatField(0));
}

} // namespace
