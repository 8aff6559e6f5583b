// What waits for the end of a transaction follows savepoints: work undone by
// a rollback to a savepoint never counts as committed. Steps before the
// commit can refuse it. The connection runs with a write-ahead log.
#include "DBAdapterFixture.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace vel::testing {
namespace {

using SavepointTest = DBAdapterTest;

TEST_F(SavepointTest, OpenSetsWriteAheadLogWithFullSync)
{
    EXPECT_EQ(Scalar(L"PRAGMA journal_mode"), L"wal");
    EXPECT_EQ(Count(L"PRAGMA synchronous"), 2); // FULL
}

// Each case is a script: "S name" opens a savepoint, "R name" releases it,
// "U name" rolls back to it, "A x" registers an end action named x, "B"
// begins, "W" writes a row, "C" commits, "X" rolls the whole transaction back. The outcome is
// what each action was told, in the order the actions ran.
struct ScriptCase {
    const char* what;
    std::vector<std::string> steps;
    std::vector<std::string> told; // "x+" committed, "x-" not
};

TEST_F(SavepointTest, EndActionsFollowSavepoints)
{
    const ScriptCase cases[] = {
        {"undone savepoint inside a committed transaction",
         {"B", "A a", "S s1", "A b", "U s1", "A c", "R s1", "C"},
         {"b-", "a+", "c+"}},
        {"released savepoint joins the transaction",
         {"B", "S s1", "A a", "R s1", "C"},
         {"a+"}},
        {"inner undone, outer kept", {"B", "S o", "A a", "S i", "A b", "R i", "U o", "A c", "R o", "C"}, {"a-", "b-", "c+"}},
        {"rollback to the inner of two names", {"B", "S s", "A a", "S s", "A b", "U s", "R s", "R s", "C"}, {"b-", "a+"}},
        {"savepoint outside a transaction opens and commits one", {"S top", "W", "A a", "R top"}, {"a+"}},
        {"savepoint outside a transaction undone", {"S top", "W", "A a", "U top", "R top"}, {"a-"}},
        {"whole rollback after a released savepoint", {"B", "S s1", "A a", "R s1", "X"}, {"a-"}},
        {"a savepoint of another transaction is forgotten",
         {"B", "S s1", "C", "B", "A a", "U s1", "C"},
         {"a+"}},
    };
    Exec(L"CREATE TABLE Work(a)");
    // The savepoint statements as texts run once, and as kept statements run
    // again and again; the kept ones also across a closed and reopened
    // connection, which must not run the first connection's statements.
    for (const int pass : {0, 1, 2})
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (pass == 0 ? "" : pass == 1 ? " (kept)" : " (kept, reopened)"));
        if (pass == 2 && &c == &cases[0]) {
            const CString path = db().m_strDBPath;
            db().CloseDB();
            db().OpenDB(path);
        }
        const auto run = [this, pass](const CString& sql) {
            if (pass == 0) db().ExecDML(sql);
            else db().ExecBound(sql, {});
        };
        std::vector<std::string> told;
        for (const std::string& step : c.steps) {
            const std::string arg = step.size() > 2 ? step.substr(2) : "";
            const CString name(arg.c_str());
            try {
                switch (step[0]) {
                case 'B': db().BeginTransaction(); break;
                case 'C': db().CommitTransaction(); break;
                case 'X': db().RollbackTransaction(); break;
                case 'W': db().ExecDML(L"INSERT INTO Work VALUES (1)"); break;
                case 'S': run(L"SAVEPOINT " + name); break;
                case 'R': run(L"RELEASE SAVEPOINT " + name + L";"); break;
                case 'U': run(L" rollback to " + name); break;
                case 'A':
                    db().AtTransactionEnd([&told, arg](bool ok) { told.push_back(arg + (ok ? "+" : "-")); });
                    break;
                }
            } catch (CppSQLite3Exception&) {
                // "U s1" in the last case names a savepoint the engine no
                // longer has: it fails and changes nothing.
            }
        }
        EXPECT_EQ(told, c.told);
        EXPECT_NE(db().m_db.getHandle(), nullptr);
        EXPECT_NE(sqlite3_get_autocommit(db().m_db.getHandle()), 0) << "left a transaction open";
    }
}

TEST_F(SavepointTest, StepBeforeCommitRunsOnceAndCanRefuseTheCommit)
{
    Exec(L"CREATE TABLE T(a)");
    int runs = 0;
    db().BeginTransaction();
    db().ExecDML(L"INSERT INTO T VALUES (1)");
    ASSERT_TRUE(db().BeforeCommit([&runs] { return ++runs > 0; }));
    EXPECT_EQ(runs, 0);
    db().CommitTransaction();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T"), 1);

    // Refused: the commit fails, nothing of the transaction stays, and what
    // waited for its end is told it was not committed.
    bool told = true;
    db().BeginTransaction();
    db().ExecDML(L"INSERT INTO T VALUES (2)");
    db().AtTransactionEnd([&told](bool ok) { told = ok; });
    db().BeforeCommit([] { return false; });
    EXPECT_THROW(db().CommitTransaction(), CppSQLite3Exception);
    EXPECT_FALSE(told);
    EXPECT_NE(sqlite3_get_autocommit(db().m_db.getHandle()), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T"), 1);

    // A rollback drops the step; the next commit does not run it.
    db().BeginTransaction();
    db().BeforeCommit([&runs] { return ++runs > 0; });
    db().RollbackTransaction();
    db().BeginTransaction();
    db().ExecDML(L"INSERT INTO T VALUES (3)");
    db().CommitTransaction();
    EXPECT_EQ(runs, 1);

    // Outside a transaction it runs at once and tells its answer.
    EXPECT_FALSE(db().BeforeCommit([] { return false; }));
    EXPECT_TRUE(db().BeforeCommit([&runs] { return ++runs > 0; }));
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace vel::testing
