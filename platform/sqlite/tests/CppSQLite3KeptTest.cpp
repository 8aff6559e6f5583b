// Statements kept with the connection, values bound in one call, and the page
// cache under transactions that grow the file, roll back and reorder pages.
#include "CppSQLite3U.h"
#include "VelTest.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

namespace {

class KeptStatementTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        db.open(DbPath());
        db.execDML(L"CREATE TABLE t(k TEXT PRIMARY KEY, n INTEGER, r REAL, s TEXT)");
    }
    CString DbPath() const { return CString(Path("VelDB.db")); }

    CString Text(const CString& k)
    {
        CppSQLite3Statement st = db.cachedStatement(L"SELECT s FROM t WHERE k=?");
        st.bindAll({k});
        CppSQLite3Query q = st.execQuery();
        return q.eof() ? CString(L"<none>") : q.getStringField(0, L"<null>");
    }

    CppSQLite3DB db;
};

TEST_F(KeptStatementTest, AKeptStatementComesBackWithEveryParameterNullAndRunsAgain)
{
    CppSQLite3Statement ins = db.cachedStatement(L"INSERT INTO t(k,n,r,s) VALUES(?,?,?,?)");
    ins.bindAll({L"a", 1, 2.5, L"x"});
    EXPECT_EQ(ins.execDML(), 1);
    ins = CppSQLite3Statement();
    // Only the key bound this time: the other values of the last run must
    // not be carried over.
    CppSQLite3Statement again = db.cachedStatement(L"INSERT INTO t(k,n,r,s) VALUES(?,?,?,?)");
    again.bind(1, L"b");
    EXPECT_EQ(again.execDML(), 1);
    again = CppSQLite3Statement();
    EXPECT_EQ(db.execScalar(L"SELECT COUNT(*) FROM t WHERE k='b' AND n IS NULL AND r IS NULL AND s IS NULL"), 1);
    EXPECT_EQ(db.execScalar(L"SELECT COUNT(*) FROM t WHERE k='a' AND n=1 AND r=2.5 AND s='x'"), 1);
}

// A caller that says how many parameters it binds keeps no value of the last
// run in the ones it leaves out.
TEST_F(KeptStatementTest, ParametersLeftOutByACallerThatBindsSomeAreNull)
{
    const wchar_t* sql = L"INSERT INTO t(k,n,r,s) VALUES(?,?,?,?)";
    const struct {
        const wchar_t* key;
        int bound;
        const wchar_t* stored;
    } cases[] = {
        {L"a", 4, L"a|1|2.5|x"},
        {L"b", 1, L"b|||"},   // the rest of a's values are gone
        {L"c", 4, L"c|1|2.5|x"},
        {L"d", 2, L"d|1||"},
        {L"e", 4, L"e|1|2.5|x"},
        {L"f", 3, L"f|1|2.5|"},
    };
    for (const auto& c : cases) {
        CppSQLite3Statement ins = db.cachedStatement(sql, c.bound);
        switch (c.bound) {
        case 1: ins.bindAll({c.key}); break;
        case 2: ins.bindAll({c.key, 1}); break;
        case 3: ins.bindAll({c.key, 1, 2.5}); break;
        default: ins.bindAll({c.key, 1, 2.5, L"x"});
        }
        EXPECT_EQ(ins.execDML(), 1) << c.bound;
    }
    for (const auto& c : cases) {
        CString q;
        q.Format(L"SELECT k||'|'||IFNULL(n,'')||'|'||IFNULL(r,'')||'|'||IFNULL(s,'') FROM t WHERE k='%s'", c.key);
        EXPECT_EQ(db.execScalarStr(q), c.stored) << c.bound;
    }
}

TEST_F(KeptStatementTest, ANestedRunOfTheSameTextDoesNotDisturbTheOpenQuery)
{
    db.execDML(L"INSERT INTO t(k,s) VALUES('a','first'),('b','second'),('c','third')");
    CppSQLite3Statement outer = db.cachedStatement(L"SELECT k FROM t WHERE k>=? ORDER BY k");
    outer.bindAll({L"a"});
    CppSQLite3Query rows = outer.execQuery();
    std::wstring seen;
    for (; !rows.eof(); rows.nextRow()) {
        // The same text while the outer query is half read.
        CppSQLite3Statement inner = db.cachedStatement(L"SELECT k FROM t WHERE k>=? ORDER BY k");
        inner.bindAll({L"c"});
        CppSQLite3Query last = inner.execQuery();
        ASSERT_FALSE(last.eof());
        EXPECT_EQ(last.getStringField(0), L"c");
        seen += rows.getStringField(0).GetString();
    }
    EXPECT_EQ(seen, L"abc");
    // Both gone: the kept one serves again, from its first row.
    rows = CppSQLite3Query();
    outer = CppSQLite3Statement();
    EXPECT_EQ(Text(L"b"), L"second");
    EXPECT_EQ(Text(L"b"), L"second");
    EXPECT_EQ(Text(L"z"), L"<none>");
}

// Wherever the last run of a kept statement stopped, the next one starts
// from its first row, and a run left behind holds nothing that stops a write
// on another connection.
TEST_F(KeptStatementTest, ARunLeftAnywhereIsStartedAfreshByTheNext)
{
    db.execDML(L"INSERT INTO t(k,n) VALUES('a',1),('b',2),('c',3)");
    const wchar_t* select = L"SELECT k FROM t WHERE n>=? ORDER BY k";
    enum Left { kUnread, kOneRowRead, kAtTheEnd, kQueryDropped, kQueryCopyKept, kRebound, kFailedInsert };
    for (Left left : {kUnread, kOneRowRead, kAtTheEnd, kQueryDropped, kQueryCopyKept, kRebound, kFailedInsert}) {
        SCOPED_TRACE(static_cast<int>(left));
        CppSQLite3Query kept;
        {
            CppSQLite3Statement st = db.cachedStatement(select);
            st.bindAll({1});
            CppSQLite3Query q = st.execQuery();
            if (left == kOneRowRead) q.nextRow();
            if (left == kAtTheEnd)
                while (!q.eof()) q.nextRow();
            if (left == kQueryDropped) q = CppSQLite3Query();
            if (left == kQueryCopyKept) kept = q;
            if (left == kRebound) st.bindAll({2});
            if (left == kFailedInsert) {
                CppSQLite3Statement ins = db.cachedStatement(L"INSERT INTO t(k) VALUES(?)");
                ins.bindAll({L"a"});
                EXPECT_THROW(ins.execDML(), CppSQLite3Exception);
                ins.bindAll({L"d"});
                EXPECT_EQ(ins.execDML(), 1);
                ins.bindAll({L"d"});
                EXPECT_THROW(ins.execDML(), CppSQLite3Exception);
                db.execDML(L"DELETE FROM t WHERE k='d'");
            }
        }
        // The same text again, twice, while the copy of a query (if any) is
        // still held: the kept statement is busy then and a new one serves.
        for (int run = 0; run < 2; ++run) {
            CppSQLite3Statement st = db.cachedStatement(select);
            st.bindAll({1});
            std::wstring seen;
            for (CppSQLite3Query q = st.execQuery(); !q.eof(); q.nextRow()) seen += q.getStringField(0).GetString();
            EXPECT_EQ(seen, L"abc") << run;
        }
        kept = CppSQLite3Query();
        // Nothing read is left open: another connection writes at once.
        CppSQLite3DB other;
        other.open(DbPath());
        other.setBusyTimeout(0);
        EXPECT_EQ(other.execDML(L"UPDATE t SET r=1 WHERE k='a'"), 1);
        other.close();
    }
}

TEST_F(KeptStatementTest, ValuesBindAsTheirKindAndANullPointerIsEmptyText)
{
    CppSQLite3Statement ins = db.cachedStatement(L"INSERT INTO t(k,n,r,s) VALUES(?,?,?,?)");
    ins.bindAll({static_cast<LPCTSTR>(nullptr), 9007199254740993LL, -0.125, CppSQLite3Value::Null()});
    ins.execDML();
    ins = CppSQLite3Statement();
    CppSQLite3Query q = db.execQuery(L"SELECT typeof(k),k,typeof(n),n,typeof(r),r,typeof(s) FROM t");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getStringField(0), L"text");
    EXPECT_EQ(q.getStringField(1, L"<null>"), L"");
    EXPECT_EQ(q.getStringField(2), L"integer");
    EXPECT_EQ(q.getInt64Field(3), 9007199254740993LL);
    EXPECT_EQ(q.getStringField(4), L"real");
    EXPECT_EQ(q.getFloatField(5), -0.125);
    EXPECT_EQ(q.getStringField(6), L"null");
}

TEST_F(KeptStatementTest, WideTextOfAnyLengthIsStoredAsItsUtf8)
{
    // Around the length bound from the stack, and characters of 1 to 4 bytes
    // and none (a lone surrogate becomes U+FFFD).
    const std::wstring cases[] = {L"",
                                  L"abc",
                                  L"销售单 XS-0001",
                                  std::wstring(1, static_cast<wchar_t>(0x1F600)) + L"x",
                                  std::wstring(1, static_cast<wchar_t>(0xD800)),
                                  std::wstring(127, L'a'),
                                  std::wstring(128, L'\x4E2D'),
                                  std::wstring(128, static_cast<wchar_t>(0x1F600)),
                                  std::wstring(129, L'b'),
                                  std::wstring(1000, L'\x4E2D') + L"z"};
    CppSQLite3Statement ins = db.cachedStatement(L"INSERT INTO t(k,n) VALUES(?,?)");
    for (size_t i = 0; i < std::size(cases); ++i) {
        ins.bindAll({cases[i].c_str(), static_cast<long long>(i)});
        ins.execDML();
    }
    CppSQLite3Query q = db.execQuery(L"SELECT k FROM t ORDER BY n");
    for (size_t i = 0; i < std::size(cases); ++i, q.nextRow()) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(q.eof());
        int bytes = 0;
        const auto* k = reinterpret_cast<const char*>(q.getBlobField(0, bytes));
        EXPECT_EQ(std::string(k ? k : "", static_cast<size_t>(bytes)), vel::WideToUtf8(cases[i]));
    }
}

// Bound texts are not copied by the engine but kept with the statement: each
// run must still store the texts of its own binding, whatever the caller did
// with its values after binding and however the next binding differs.
TEST_F(KeptStatementTest, BoundTextsStayTheCallsOwnUntilBoundAgain)
{
    CppSQLite3Statement ins = db.compileStatement(L"INSERT INTO t(k,n,r,s) VALUES(?,?,?,?)");
    const std::wstring longKey = L"k2-" + std::wstring(1000, L'\x4E2D');
    const std::string utf8 = "临时/" + std::string(50, 'u');
    ins.bindAll({L"k1", 1, 2.5, L"short"});
    ins.execDML();
    {
        // A longer binding (the kept bytes grow), and UTF-8 whose source is
        // overwritten before the run.
        std::string source = utf8;
        ins.bindAll({longKey.c_str(), 2, 0.5, CppSQLite3Value::Utf8(source)});
        source.assign(source.size(), '#');
    }
    ins.execDML();
    // Fewer values, the first one longer than any before: the last two keep
    // what the previous binding gave them.
    const std::wstring thirdKey(1010, L'\x4E2D');
    ins.bindAll({thirdKey.c_str(), 3});
    ins.execDML();
    ins.bind(1, L"k4");
    ins.execDML();
    // Empty texts stay empty texts, not NULL.
    ins.bindAll({L"", 5, 1.0, L""});
    ins.execDML();
    ins.bindAll({L"k6", 6, 1.5, L"x"});
    ins.execDML();
    ins = CppSQLite3Statement();

    const CString u(utf8);
    const struct {
        int n;
        CString key, stored;
    } rows[] = {{1, L"k1", L"1|2.5|text:short"}, {2, longKey.c_str(), L"2|0.5|text:" + u},
                {3, thirdKey.c_str(), L"3|0.5|text:" + u}, {3, L"k4", L"3|0.5|text:" + u},
                {5, L"", L"5|1.0|text:"},        {6, L"k6", L"6|1.5|text:x"}};
    CppSQLite3Query q = db.execQuery(L"SELECT k,n||'|'||r||'|'||typeof(s)||':'||IFNULL(s,'') FROM t ORDER BY rowid");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key.ToUtf8());
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.getStringField(0, L"<null>"), row.key);
        EXPECT_EQ(q.getStringField(1), row.stored);
        q.nextRow();
    }
    EXPECT_TRUE(q.eof());
}

TEST_F(KeptStatementTest, Utf8TextIsStoredAsItsOwnBytes)
{
    using namespace std::string_view_literals;
    // The same text as through wide text, and bytes that are no UTF-8 as they are.
    const std::string_view cases[] = {""sv, "abc"sv, "/tmp/销售单/~R1.json.1a.tmp"sv, "a\0b"sv, "\xff\xfe/x"sv};
    CppSQLite3Statement ins = db.cachedStatement(L"INSERT INTO t(k,n) VALUES(?,?)");
    for (size_t i = 0; i < std::size(cases); ++i) {
        ins.bindAll({CppSQLite3Value::Utf8(cases[i]), static_cast<long long>(i)});
        ins.execDML();
    }
    CppSQLite3Query q = db.execQuery(L"SELECT typeof(k),k,n FROM t ORDER BY n");
    for (size_t i = 0; i < std::size(cases); ++i, q.nextRow()) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.getStringField(0), L"text");
        int bytes = 0;
        const auto* k = reinterpret_cast<const char*>(q.getBlobField(1, bytes));
        EXPECT_EQ(std::string_view(k ? k : "", static_cast<size_t>(bytes)), cases[i]);
    }
    // Found by the same text bound as wide text.
    CppSQLite3Statement wide = db.cachedStatement(L"SELECT n FROM t WHERE k=?");
    wide.bindAll({L"/tmp/销售单/~R1.json.1a.tmp"});
    CppSQLite3Query w = wide.execQuery();
    ASSERT_FALSE(w.eof());
    EXPECT_EQ(w.getIntField(0), 2);
}

TEST_F(KeptStatementTest, AFixedValueIsStoredAsTheSameNumberWrittenIntoTheText)
{
    const struct {
        double value;
        int decimals;
    } cases[] = {{2.675, 2}, {1.005, 2}, {-0.005, 2}, {12.3 - 1.1, 8}, {1.0 / 3.0, 8}, {123456789.123456789, 6},
                 {0.1 + 0.2, 2}, {-7.0, 8}, {1e-9, 8}, {99999999.995, 2},
                 // whole numbers, which skip the text
                 {0.0, 8}, {-0.0, 2}, {5.0, 0}, {1000.0, 8}, {123456789012345.0, 8}, {-99999999999999.0, 2},
                 {1e15, 2}, {4503599627370497.0, 8}};
    for (const auto& c : cases) {
        CString literal;
        literal.Format(L"%.*lf", c.decimals, c.value);
        db.execDML(L"DELETE FROM t");
        db.execDML(L"INSERT INTO t(k,r) VALUES('text'," + literal + L")");
        CppSQLite3Statement ins = db.cachedStatement(L"INSERT INTO t(k,r) VALUES('bound',?)");
        ins.bindAll({CppSQLite3Value::Fixed(c.value, c.decimals)});
        ins.execDML();
        ins = CppSQLite3Statement();
        EXPECT_EQ(db.execScalar(L"SELECT (SELECT r FROM t WHERE k='text')=(SELECT r FROM t WHERE k='bound')"), 1)
            << literal.ToUtf8();
    }
}

TEST_F(KeptStatementTest, KeptStatementsGoWithTheConnectionThatPreparedThem)
{
    db.execDML(L"INSERT INTO t(k,s) VALUES('a','old file')");
    EXPECT_EQ(Text(L"a"), L"old file");
    db.close();
    // A new file under the same name: a statement kept from the old
    // connection would still read the old one.
    std::filesystem::remove(Path("VelDB.db"));
    std::filesystem::remove(Path("VelDB.db-wal"));
    std::filesystem::remove(Path("VelDB.db-shm"));
    db.open(DbPath());
    db.execDML(L"CREATE TABLE t(k TEXT PRIMARY KEY, n INTEGER, r REAL, s TEXT)");
    db.execDML(L"INSERT INTO t(k,s) VALUES('a','new file')");
    EXPECT_EQ(Text(L"a"), L"new file");
}

TEST_F(KeptStatementTest, AKeptStatementFollowsAChangedTable)
{
    db.execDML(L"INSERT INTO t(k,s) VALUES('a','x')");
    CppSQLite3Statement st = db.cachedStatement(L"SELECT * FROM t WHERE k=?");
    st.bindAll({L"a"});
    EXPECT_EQ(st.execQuery().numFields(), 4);
    st = CppSQLite3Statement();
    db.execDML(L"ALTER TABLE t ADD COLUMN extra TEXT DEFAULT 'e'");
    st = db.cachedStatement(L"SELECT * FROM t WHERE k=?");
    st.bindAll({L"a"});
    CppSQLite3Query q = st.execQuery();
    ASSERT_EQ(q.numFields(), 5);
    EXPECT_EQ(q.getStringField(4), L"e");
}

// Kept statements are also found by the address of the caller's text: a
// buffer that holds another statement later (same length or not), or a text
// asked for after the kept ones were dropped, must get its own statement.
TEST_F(KeptStatementTest, ABufferHoldingAnotherTextGetsItsOwnStatement)
{
    db.execDML(L"INSERT INTO t(k,n,s) VALUES('a',1,'x'),('b',2,'y')");
    std::wstring sql;
    sql.reserve(256); // one address for every text below
    const wchar_t* const at = sql.data();
    const auto run = [&](const wchar_t* text) {
        sql = text;
        EXPECT_EQ(sql.data(), at);
        CppSQLite3Statement st = db.cachedStatement(sql.c_str());
        st.bindAll({L"a"});
        CppSQLite3Query q = st.execQuery();
        return q.eof() ? CString(L"<none>") : q.getStringField(0, L"<null>");
    };
    const struct {
        const wchar_t* text;
        const wchar_t* result;
    } cases[] = {
        {L"SELECT s FROM t WHERE k=?", L"x"},
        {L"SELECT s FROM t WHERE k=?", L"x"},          // found by its address
        {L"SELECT n FROM t WHERE k=?", L"1"},          // same length, another text
        {L"SELECT s FROM t WHERE k<>?", L"y"},         // another length
        {L"SELECT s FROM t WHERE k=?", L"x"},          // back to the first
        {L"SELECT k||s FROM t WHERE k=?", L"ax"},
        {L"SELECT n FROM t WHERE k=?", L"1"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.text), c.result) << CString(c.text).ToUtf8();
    // More texts than are kept: the kept ones are dropped, and the buffer's
    // address must not lead to a dropped one.
    for (int i = 0; i < 300; ++i) {
        CString other;
        other.Format(L"SELECT %d+n FROM t WHERE k=?", i);
        CppSQLite3Statement st = db.cachedStatement(other);
        st.bindAll({L"b"});
        EXPECT_EQ(st.execQuery().getIntField(0), i + 2);
    }
    for (const auto& c : cases) EXPECT_EQ(run(c.text), c.result) << CString(c.text).ToUtf8();
}

// Pages the cache holds past the end of the file must never come back as the
// content of pages the file grows into later, and pages reordered by splits
// must hold what a fresh connection reads from the file.
TEST_F(KeptStatementTest, TheCacheHoldsTheFilesPagesAfterGrowingRollingBackAndSplitting)
{
    db.execDML(L"PRAGMA journal_mode=WAL");
    db.execDML(L"PRAGMA cache_size=100000");
    db.execDML(L"CREATE TABLE big(id INTEGER PRIMARY KEY, k TEXT, v TEXT)");
    db.execDML(L"CREATE INDEX big_k ON big(k)");
    const auto fill = [&](int from, int to, const char* tag) {
        CppSQLite3Statement ins = db.compileStatement(L"INSERT INTO big(k,v) VALUES(?,?)");
        for (int i = from; i < to; ++i) {
            // Keys out of order: the index splits pages in its middle.
            char key[32];
            std::snprintf(key, sizeof key, "%08d", (i * 7919) % 100003);
            ins.bindAll({CString(key), CString(tag) + CString(std::string(300, 'v'))});
            ins.execDML();
        }
    };
    for (int round = 0; round < 4; ++round) {
        db.execDML(L"BEGIN");
        fill(round * 2000, round * 2000 + 2000, "rolled back ");
        db.execDML(L"ROLLBACK");
        db.execDML(L"BEGIN");
        fill(round * 2000, round * 2000 + 2000, "kept ");
        db.execDML(L"COMMIT");
    }
    EXPECT_EQ(db.execScalarStr(L"PRAGMA integrity_check"), L"ok");
    EXPECT_EQ(db.execScalar(L"SELECT COUNT(*) FROM big"), 8000);
    EXPECT_EQ(db.execScalar(L"SELECT COUNT(*) FROM big WHERE v LIKE 'rolled back%'"), 0);
    const wchar_t* digest = L"SELECT group_concat(id || k || length(v), ',') FROM (SELECT * FROM big ORDER BY k)";
    CppSQLite3DB fresh;
    fresh.open(DbPath());
    EXPECT_EQ(db.execScalarStr(digest), fresh.execScalarStr(digest));
}

} // namespace
