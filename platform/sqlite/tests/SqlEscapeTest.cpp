// Outside text put into SQL text with the quoting helper stays one literal.
#include "CppSQLite3U.h"
#include "SqlEscape.h"
#include "VelTest.h"

namespace {

// Checks that SqlEscape doubles single quotes and drops NUL characters, first on bare strings and
// then through a real database. The database test puts each name into a quoted literal, inserts
// it, looks it up with the same literal and reads it back by row id. A quote that ended the
// literal early would show as an SQL error, a wrong row count or a missing table.
TEST(SqlEscape, DoublesEverySingleQuoteAndNothingElse)
{
    struct Case {
        CString in;
        CString out;
    } cases[] = {
        {L"", L""},
        {L"张三", L"张三"},
        {L"O'Brien", L"O''Brien"},
        {L"'", L"''"},
        {L"''", L"''''"},
        {L"x' OR '1'='1", L"x'' OR ''1''=''1"},
        {L"a\"b\\c%d_e;--", L"a\"b\\c%d_e;--"},
        {CString(L"a\0'b", 4), L"a''b"}, // the NUL is left out, the rest kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.ToUtf8());
        EXPECT_EQ(c.out, SqlEscape(c.in));
        // c_str() ends at the first NUL, so for the a\0'b case both sides see just "a".
        EXPECT_EQ(SqlEscape(c.in.str().c_str()), SqlEscape(CString(c.in.str().c_str())));
    }
    EXPECT_EQ(CString(L""), SqlEscape(static_cast<LPCTSTR>(nullptr)));
}

class SqlEscapeDbTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        db.open(CString(Path("VelDB.db")));
        db.execDML(L"CREATE TABLE T_Customer (ID INTEGER PRIMARY KEY, CustName TEXT)");
        db.execDML(L"INSERT INTO T_Customer (CustName) VALUES ('甲'), ('乙')");
    }
    CppSQLite3DB db;
};

TEST_F(SqlEscapeDbTest, HostileTextIsStoredAndFoundAsItIs)
{
    const CString names[] = {
        L"O'Brien",
        L"x' OR '1'='1",
        L"'); DROP TABLE T_Customer; --",
        L"''",
        L"王'五",
        CString(L"nul\0'; DELETE FROM T_Customer; --", 34),
    };
    for (const CString& name : names) {
        SCOPED_TRACE(name.ToUtf8());
        CString sql;
        sql.Format(L"INSERT INTO T_Customer (CustName) VALUES ('%s')", SqlEscape(name));
        EXPECT_EQ(1, db.execDML(sql));
        const long long id = db.lastInsertRowId();

        // Found by itself, and only itself.
        sql.Format(L"SELECT ID FROM T_Customer WHERE CustName='%s'", SqlEscape(name));
        CppSQLite3Query q = db.execQuery(sql);
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(id, q.getInt64Field(0));
        // Exactly one row may match. Unescaped, x' OR '1'='1 would also return the two rows from
        // SetUp.
        q.nextRow();
        EXPECT_TRUE(q.eof());

        // SqlEscape leaves NULs out, so the expected text must lose them too.
        CString stored = name;
        stored.Remove(L'\0');
        sql.Format(L"SELECT CustName FROM T_Customer WHERE ID=%I64d", id);
        EXPECT_EQ(stored, db.execScalarStr(sql));
    }
    EXPECT_TRUE(db.tableExists(L"T_Customer"));
    // Two rows from SetUp and one for each of the six names make 8.
    EXPECT_EQ(2 + static_cast<int>(std::size(names)), db.execScalar(L"SELECT count(*) FROM T_Customer"));
}

} // namespace
