// The adapter's statements, scalar reads, failures, instance and the lock
// that keeps two threads' transactions apart.
#include "DBAdapterFixture.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace vel::testing {
namespace {

// Drives the adapter through db() and checks the outcome with Exec, Scalar and Count, which use
// the wrapped connection directly and so bypass the adapter's own lock and log. The first tests
// cover results, failures, the instance and the cache. In the later ones a transaction holds the
// connection for its thread until commit or rollback, and other threads wait up to the busy limit.
// A second CppSQLite3DB on the same file plays another process, because SQLite locks by
// connection. Those tests wait until the other thread is seen waiting, then release the lock and
// join.
class CoreTest : public DBAdapterTest {};

// A NULL and a missing row both come back as empty text, so a caller cannot tell them apart by
// this call.
TEST_F(CoreTest, ScalarTextIsTrimmedAndEmptyForNoRowOrNull)
{
    struct Case {
        const wchar_t* sql;
        const wchar_t* expected;
    } cases[] = {
        {L"SELECT '  abc  '", L"abc"},
        {L"SELECT NULL", L""},
        {L"SELECT SetVal FROM S_SysSetting WHERE SetType='none'", L""},
        {L"SELECT 42", L"42"},
    };
    for (const Case& c : cases) EXPECT_EQ(db().ExecForScalarStr(c.sql), c.expected) << CString(c.sql);
}

TEST_F(CoreTest, RowsWrittenTogetherKeepTheirOrderAndAnswerTheirIds)
{
    Exec(L"CREATE TABLE T_Rows(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, N INTEGER)");
    // This row takes ID 1, so the IDs returned later differ from plain row positions, and a mix-up
    // of the two would show.
    Exec(L"INSERT INTO T_Rows(Name,N) VALUES ('before',0)");
    // Counts that take each statement size alone and several together.
    int written = 0;
    for (int n : {0, 1, 2, 3, 16, 17, 31, 40}) {
        std::vector<CString> names(static_cast<size_t>(n));
        std::vector<CppSQLite3Value> values;
        // The values form one flat list, row after row: name, then number. The 2 passed to
        // InsertRows says how many belong to a row, so both must be added in the order of the
        // column list.
        for (int i = 0; i < n; ++i) {
            names[i].Format(L"r%d-%d", n, i);
            values.emplace_back(names[i]);
            values.emplace_back(i * 10);
        }
        // The statement stops after VALUES because InsertRows adds the placeholders for as many
        // rows as it sends. For no rows it returns no IDs.
        const std::vector<long long> ids = db().InsertRows(L"INSERT INTO T_Rows(Name,N) VALUES ", 2, values);
        ASSERT_EQ(ids.size(), static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            if (i > 0) EXPECT_GT(ids[i], ids[i - 1]);
            CString sql, expected;
            // Reading each row back by its returned ID proves that the ID belongs to that row and
            // not to a neighbour. For n=3 and i=2 the text is r3-2@20.
            sql.Format(L"SELECT Name||'@'||N FROM T_Rows WHERE ID=%lld", ids[i]);
            expected.Format(L"%s@%d", names[i].GetString(), i * 10);
            EXPECT_EQ(Scalar(sql), expected) << n << " rows, row " << i;
        }
        written += n;
    }
    // The counts add up to 110, so 111 rows with the first one.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Rows"), 1 + written);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Rows WHERE ID<=1"), 1);
}

TEST_F(CoreTest, ScalarReadsAnswerNeutralValuesAndLogFailures)
{
    EXPECT_EQ(db().ExecForScalarInt(L"SELECT 7"), 7);
    // The table is empty here, and a missing table below gives 0 as well; only the log tells a
    // failure from a real 0.
    EXPECT_EQ(db().ExecForScalarInt(L"SELECT ID FROM T_Sale"), 0);
    EXPECT_EQ(db().ExecForScalarInt(L"SELECT x FROM T_Missing"), 0);
    EXPECT_EQ(db().ExecForScalarStr(L"SELECT y FROM T_Missing2"), L"");
    const std::wstring log = LogText();
    // The spelling ERROE is part of the logged text and has to match. One failing read leaves two
    // entries, this one and the statement with its error.
    EXPECT_NE(log.find(L"ExecForScalarInt ERROE :no such table: T_Missing"), std::wstring::npos);
    EXPECT_NE(log.find(L"ExecDML Error SQL:SELECT x FROM T_Missing\r\nError:no such table: T_Missing"),
              std::wstring::npos);
    EXPECT_NE(log.find(L"ExecDML Error SQL:SELECT y FROM T_Missing2"), std::wstring::npos);
}

TEST_F(CoreTest, FailingStatementIsLoggedAndRaisedSoTheCallerCanRollBack)
{
    db().BeginTransaction();
    db().ExecDML(L"INSERT INTO T_Sale(BillCode) VALUES ('A')");
    // The failed statement leaves the transaction open. Row A disappears only through the rollback
    // that follows, which is why the error has to reach the caller.
    EXPECT_THROW(db().ExecDML(L"INSERT INTO T_Nowhere VALUES (1)"), CppSQLite3Exception);
    db().RollbackTransaction();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 0);
    EXPECT_THROW(db().ExecQuery(L"SELECT * FROM T_Nowhere2"), CppSQLite3Exception);
    const std::wstring log = LogText();
    EXPECT_NE(log.find(L"ExecDML Error SQL:INSERT INTO T_Nowhere VALUES (1)\r\nError:no such table: T_Nowhere"),
              std::wstring::npos);
    // A failing ExecQuery is logged under the heading ExecDML Error too.
    EXPECT_NE(log.find(L"ExecDML Error SQL:SELECT * FROM T_Nowhere2"), std::wstring::npos);
    // The rollback succeeded and so wrote nothing.
    EXPECT_EQ(log.find(L"ROLLBACK"), std::wstring::npos);
}

TEST_F(CoreTest, PasswordsOfAFailingStatementNeverReachTheLog)
{
    // Once a statement names a password column, each literal in it is masked, even the one
    // compared with Nope. The doubled quote checks that the mask does not stop in the middle of
    // s3cr'et.
    EXPECT_THROW(db().ExecDML(L"UPDATE T_User SET Password='s3cr''et' WHERE Nope='x'"), CppSQLite3Exception);
    // Here the value stands far from its column name, and the name is spelled PassWord, so neither
    // position nor case may matter.
    EXPECT_THROW(db().ExecDML(L"INSERT INTO T_User(UserName,PassWord,Bad) VALUES ('王','hunter2','y')"),
                 CppSQLite3Exception);
    const std::wstring log = LogText();
    EXPECT_NE(log.find(L"UPDATE T_User SET Password='***' WHERE Nope='***'"), std::wstring::npos);
    EXPECT_EQ(log.find(L"s3cr"), std::wstring::npos);
    EXPECT_EQ(log.find(L"hunter2"), std::wstring::npos);
    // Other statements are logged as they were.
    EXPECT_THROW(db().ExecDML(L"UPDATE T_Sale SET Nope='kept'"), CppSQLite3Exception);
    EXPECT_NE(LogText().find(L"Nope='kept'"), std::wstring::npos);
}

TEST_F(CoreTest, InstanceLifecycle)
{
    CDBAdapter::DestroyInstance();
    CDBAdapter::DestroyInstance(); // without an instance: nothing happens
    CDBAdapter* fresh = CDBAdapter::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(CDBAdapter::GetInstance(), fresh);
    EXPECT_TRUE(fresh->m_strDBPath.IsEmpty());
    // An instance exists before any database is open, and statements raise until OpenDB has been
    // called.
    EXPECT_THROW(fresh->ExecDML(L"SELECT 1"), CppSQLite3Exception);
    // The fixture's pointer still refers to the destroyed adapter and has to be replaced before
    // anything uses it again.
    m_db = fresh;
}

TEST_F(CoreTest, OpenFailureIsLoggedAndLaterStatementsRaise)
{
    CDBAdapter::DestroyInstance();
    m_db = CDBAdapter::GetInstance();
    // SQLite creates a missing file but not a missing folder, so the open fails. OpenDB itself
    // does not raise; the failure shows in the log and at the next statement.
    m_db->OpenDB(Folder() + L"/no/such/folder/VelDB.db");
    EXPECT_NE(LogText().find(L"CDBAdapter::GetInstance()失败,"), std::wstring::npos);
    EXPECT_THROW(m_db->ExecDML(L"CREATE TABLE X(a)"), CppSQLite3Exception);
}

TEST_F(CoreTest, OpenBoundsTheCacheAndSetsTheTemporaryStore)
{
    // SQLite reads a negative cache_size as KiB and a positive one as pages. These settings belong
    // to a connection, so they must be read on the adapter's own.
    EXPECT_EQ(Count(L"PRAGMA cache_size"), -48 * 1024); // KB: 48 MB whatever the page size
    EXPECT_EQ(Count(L"PRAGMA mmap_size"), 0);
    EXPECT_EQ(Count(L"PRAGMA temp_store"), 2); // MEMORY
}

// A read of more than the cache holds leaves no more than the bound in
// memory: an unbounded cache kept every page any list had read for as long
// as the program ran.
TEST_F(CoreTest, AReadLargerThanTheCacheKeepsItsMemoryBounded)
{
    // With pages of 4096 bytes a row of 3500 fills one alone, since two would need 7000; 30000
    // pages are about 120 MB, well over the 48 MB bound.
    constexpr int kPages = 30000; // rows of a page each: about 120 MB
    db().ExecDML(L"CREATE TABLE Big(ID INTEGER PRIMARY KEY, Pad BLOB)");
    CString fill;
    fill.Format(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                L"INSERT INTO Big SELECT i, zeroblob(3500) FROM n",
                kPages);
    db().ExecDML(fill);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM Big WHERE length(Pad)=3500"), kPages);
    int used = 0, highest = 0;
    // Measured after the read has ended, so it shows what stays in memory, not what passed
    // through.
    ASSERT_EQ(sqlite3_db_status(db().m_db.getHandle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0), SQLITE_OK);
    // The bound and the pages' bookkeeping.
    EXPECT_LT(used, 80 << 20);
    EXPECT_GT(used, 32 << 20); // the cache is still used
}

// Another thread's statement must not land inside this thread's transaction:
// when the transaction rolls back, the other thread's row stays.
TEST_F(CoreTest, AnotherThreadsStatementWaitsForTheTransactionToEnd)
{
    std::atomic<bool> begun{false}, otherDone{false};
    std::atomic<long> otherThread{0};
    db().BeginTransaction();
    db().ExecDML(L"INSERT INTO T_Sale(BillCode) VALUES ('mine')");
    std::thread other([&] {
        while (!begun) std::this_thread::yield();
        otherThread = CurrentThreadNumber();
        // An exception that leaves a thread's function ends the whole program, so it is caught
        // here; a missing row then fails the test.
        try {
            CDBAdapter::GetInstance()->ExecDML(L"INSERT INTO T_Sale(BillCode) VALUES ('theirs')");
        } catch (CppSQLite3Exception&) {
        }
        otherDone = true;
    });
    begun = true;
    // A thread number of 0 means the thread has not started yet. Stopping on otherDone as well
    // lets a missing lock fail at once instead of running into the time limit.
    EXPECT_TRUE(PollUntil([&] { return otherDone || (otherThread && ThreadIsWaiting(otherThread)); }));
    // EXPECT and not ASSERT: a return from here would destroy a thread that was not joined, which
    // ends the program.
    EXPECT_FALSE(otherDone) << "the other thread ran inside this transaction";
    db().RollbackTransaction();
    other.join();
    // Had the row been written inside the transaction, the rollback would have removed it together
    // with 'mine'.
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillCode) FROM T_Sale"), L"theirs");
}

TEST_F(CoreTest, TransactionStatementsPassedAsTextHoldTheConnectionToo)
{
    std::atomic<bool> otherDone{false};
    std::atomic<long> otherThread{0};
    // The odd spaces and the semicolon check that BEGIN and ROLLBACK are recognised in whatever
    // form callers write them. The thread starts after this line, so no flag is needed to hold it
    // back.
    db().ExecDML(L" BEGIN  TRANSACTION ;");
    db().ExecDML(L"INSERT INTO T_Sale(BillCode) VALUES ('mine')");
    std::thread other([&] {
        otherThread = CurrentThreadNumber();
        try {
            CDBAdapter::GetInstance()->ExecDML(L"INSERT INTO T_Sale(BillCode) VALUES ('theirs')");
        } catch (CppSQLite3Exception&) {
        }
        otherDone = true;
    });
    EXPECT_TRUE(PollUntil([&] { return otherDone || (otherThread && ThreadIsWaiting(otherThread)); }));
    EXPECT_FALSE(otherDone);
    db().ExecDML(L" ROLLBACK TRANSACTION ;");
    other.join();
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillCode) FROM T_Sale"), L"theirs");
}

TEST_F(CoreTest, WaitingForAnotherThreadIsBounded)
{
    db().SetBusyWait(100ms);
    db().BeginTransaction();
    int code = 0;
    std::thread other([&] {
        try {
            CDBAdapter::GetInstance()->ExecDML(L"INSERT INTO T_Sale(BillCode) VALUES ('late')");
        } catch (CppSQLite3Exception& e) {
            code = e.errorCode();
        }
    });
    // The join comes before the commit, so the transaction is still open when the 100 ms run out.
    // It also makes reading the plain int code safe between the threads.
    other.join();
    db().CommitTransaction();
    EXPECT_EQ(code, SQLITE_BUSY);
    // After the commit the connection is free again.
    std::thread again([] {
        try {
            CDBAdapter::GetInstance()->ExecDML(L"INSERT INTO T_Sale(BillCode) VALUES ('ok')");
        } catch (CppSQLite3Exception&) {
        }
    });
    again.join();
    // Only 'ok' is there; the statement that gave up was not carried out later.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 1);
}

TEST_F(CoreTest, WaitingForAnotherProcessesLockIsBounded)
{
    db().SetBusyWait(150ms);
    CppSQLite3DB other;
    other.open(Folder() + L"/VelDB.db");
    // BEGIN IMMEDIATE takes the write lock at once, before any write.
    other.execDML(L"BEGIN IMMEDIATE");
    const auto start = std::chrono::steady_clock::now();
    try {
        db().ExecDML(L"INSERT INTO T_Sale(BillCode) VALUES ('x')");
        ADD_FAILURE() << "the write did not wait for the other connection";
    } catch (CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorCode(), SQLITE_BUSY);
    }
    // The limit is 150 ms; asking for 100 leaves room for coarse timers while still showing that
    // the write waited.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    other.execDML(L"COMMIT");
    EXPECT_EQ(db().ExecDML(L"INSERT INTO T_Sale(BillCode) VALUES ('y')"), 1);
}

// Another process writes while this one saves: the save waits for it instead
// of failing when both would read first and write later.
TEST_F(CoreTest, ATransactionWaitsForAnotherProcessesWriter)
{
    CppSQLite3DB other;
    other.open(Folder() + L"/VelDB.db");
    other.setBusyTimeout(5000);
    other.execDML(L"BEGIN IMMEDIATE");
    other.execDML(L"INSERT INTO T_Sale(BillCode) VALUES ('other')");
    std::atomic<int> failures{0};
    std::atomic<long> saver{0};
    std::thread save([&] {
        saver = CurrentThreadNumber();
        CDBAdapter* a = CDBAdapter::GetInstance();
        try {
            a->BeginTransaction();
            // The count is read inside the transaction, so it tells when the transaction began: 1
            // means after the other writer's commit, 0 would mean before it.
            CString n = a->ExecForScalarStr(L"SELECT COUNT(*) FROM T_Sale");
            a->ExecDML(CString(L"INSERT INTO T_Sale(BillCode) VALUES ('mine after ") + n + L"')");
            a->CommitTransaction();
        } catch (CppSQLite3Exception&) {
            ++failures;
            try {
                // If the begin itself failed there may be nothing to roll back, and that error
                // must not leave the thread either.
                a->RollbackTransaction();
            } catch (CppSQLite3Exception&) {
            }
        }
    });
    // The save meets the other writer's lock and waits.
    EXPECT_TRUE(PollUntil([&] { return saver && ThreadIsWaiting(saver); }));
    other.execDML(L"COMMIT");
    save.join();
    EXPECT_EQ(failures, 0);
    // The inner query fixes the order, since group_concat alone promises none.
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillCode) FROM (SELECT BillCode FROM T_Sale ORDER BY rowid)"),
              L"other,mine after 1");
}

// Another process took a number and has not committed yet: taking one here
// waits for it and gets the next.
TEST_F(CoreTest, TakingABillNumberWaitsForAnotherProcess)
{
    // The code is XSD, the year and month 201409, and a number of four digits. This call only
    // shows 0001 without using it up: the other connection's increment then accounts for 0001, and
    // the next one taken is 0002.
    EXPECT_EQ(db().GetNewBillCode(0, L"2014-09-06", 0), L"XSD2014090001");
    CppSQLite3DB other;
    other.open(Folder() + L"/VelDB.db");
    other.execDML(L"BEGIN IMMEDIATE");
    other.execDML(L"UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType='XSD'");
    CString taken;
    std::atomic<long> taker{0};
    std::thread take([&] {
        taker = CurrentThreadNumber();
        try {
            // If this raises, taken stays empty and the comparison at the end fails.
            taken = CDBAdapter::GetInstance()->TakeNewBillCode(0, L"2014-09-06", 0);
        } catch (CppSQLite3Exception&) {
        }
    });
    EXPECT_TRUE(PollUntil([&] { return taker && ThreadIsWaiting(taker); }));
    other.execDML(L"COMMIT");
    take.join();
    EXPECT_EQ(taken, L"XSD2014090002");
}

} // namespace
} // namespace vel::testing
