// The wrapper against a real database file in a temporary program folder.
#include "CppSQLite3U.h"
#include "VelTest.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

// Runs the SQLite wrapper against a real database file that the fixture opens before a test body
// starts. The tests fill small tables through execDML, read them back through queries, prepared
// statements and scalar reads, and compare values, row counts and error codes. Raised turns an
// expected exception into a return value, so its code and message can be checked like other
// results. Two sorts of code are kept apart: SQLite's own codes for what the engine rejects, and
// CPPSQLITE_ERROR for calls the wrapper rejects, such as an unknown field or a closed connection.
// Queries and statements depend on the connection they came from and raise once it is closed.
class SQLiteTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The base set-up comes before the open, because DbPath takes the file's place from the
        // base class.
        ProgramFolderTest::SetUp();
        db.open(DbPath());
    }
    CString DbPath() const { return CString(Path("VelDB.db")); }

    // Runs f and hands back the exception it must raise.
    static CppSQLite3Exception Raised(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const CppSQLite3Exception& e) {
            // Returned by value, so the message must live in the copy and not in the caught
            // object, which ends with this handler.
            return e;
        }
        // A non-fatal failure, since gtest's fatal ones cannot be used in a function that returns
        // a value. The code 0 handed back is SQLITE_OK, so a caller that expects an error code
        // reports a mismatch as well. Exceptions of other types pass through to the test runner.
        ADD_FAILURE() << "no CppSQLite3Exception raised";
        return CppSQLite3Exception(0, L"");
    }

    // A fixture member, so it is destroyed after the queries and statements local to a test body.
    // A test that closes it must open it again before the next use.
    CppSQLite3DB db;
};

// Row one is all NULL, row two holds values that look like the usual defaults. The same getters
// with the same defaults must tell the two rows apart, which works only if NULL is checked before
// the value is converted.
TEST_F(SQLiteTest, NullValuesGiveTheDefaultOfEveryGetterAndStoredValuesDoNot)
{
    db.execDML(L"CREATE TABLE T (S TEXT, I INTEGER, R REAL, B BLOB)");
    db.execDML(L"INSERT INTO T VALUES (NULL, NULL, NULL, NULL)");
    // A stored empty text and stored zeros are values, not NULL.
    db.execDML(L"INSERT INTO T VALUES ('', 0, 0.0, x'')");

    CppSQLite3Query q = db.execQuery(L"SELECT S, I, R, B FROM T ORDER BY rowid");
    ASSERT_FALSE(q.eof());
    for (int col = 0; col < 4; ++col) {
        SCOPED_TRACE(col);
        // The name leads to the same column as the index, so the getters with both forms are
        // checked against each other.
        const CString name = q.fieldName(col);
        EXPECT_TRUE(q.fieldIsNull(col));
        EXPECT_TRUE(q.isNull(name));
        EXPECT_EQ(SQLITE_NULL, q.fieldType(col));
        EXPECT_EQ(CString(L""), q.fieldValue(col));
        EXPECT_EQ(CString(L"默认"), q.getStringField(col, L"默认"));
        EXPECT_EQ(CString(L"默认"), q.getStringField(name, L"默认"));
        EXPECT_EQ(CString(L""), q.getStringField(col));
        // For NULL the engine's own integer read gives 0, so -7 can come only from the default
        // that was passed in.
        EXPECT_EQ(-7, q.getIntField(col, -7));
        EXPECT_EQ(-7, q.getIntField(name, -7));
        // Too large for 32 bits: a default narrowed to int on its way would come back changed.
        EXPECT_EQ(-7000000000LL, q.getInt64Field(col, -7000000000LL));
        EXPECT_EQ(-7000000000LL, q.getInt64Field(name, -7000000000LL));
        EXPECT_DOUBLE_EQ(-1.5, q.getFloatField(col, -1.5));
        EXPECT_DOUBLE_EQ(-1.5, q.getFloatField(name, -1.5));
        // Starts at a wrong value to show that the length is written even when the column is NULL
        // and the returned pointer is null.
        int len = 99;
        EXPECT_EQ(nullptr, q.getBlobField(col, len));
        EXPECT_EQ(0, len);
        len = 99;
        EXPECT_EQ(nullptr, q.getBlobField(name, len));
        EXPECT_EQ(0, len);
        EXPECT_TRUE(q.getBlobBytes(col).empty());
    }

    q.nextRow();
    ASSERT_FALSE(q.eof());
    EXPECT_FALSE(q.fieldIsNull(0));
    // The default is passed again but must now be ignored, as the empty text is a stored value.
    EXPECT_EQ(CString(L""), q.getStringField(0, L"默认"));
    EXPECT_EQ(0, q.getIntField(1, -7));
    EXPECT_EQ(0, q.getInt64Field(1, -7));
    EXPECT_DOUBLE_EQ(0.0, q.getFloatField(2, -1.5));
    EXPECT_FALSE(q.fieldIsNull(3)); // an empty blob is not NULL
    EXPECT_EQ(CString(L""), q.getStringField(3, L"默认"));
    // A default of -0.0 for NULL is kept, though the engine reads NULL as +0.0.
    q.finalize();
    q = db.execQuery(L"SELECT R FROM T ORDER BY rowid");
    // The sign bit is tested because 0.0 and -0.0 compare equal, so EXPECT_DOUBLE_EQ would not
    // notice a lost sign. The first row is the NULL one.
    EXPECT_TRUE(std::signbit(q.getFloatField(0, -0.0)));
    q = db.execQuery(L"SELECT S, I, R, B FROM T ORDER BY rowid");
    // Two rows, so the first step goes to row two and the second one past the end.
    q.nextRow();
    q.nextRow();
    EXPECT_TRUE(q.eof());
}

TEST_F(SQLiteTest, TypedReadsConvertLikeTheEngine)
{
    // Columns without a declared type keep a value as it was written: '12.75' stays text, and the
    // number is made only when it is read.
    db.execDML(L"CREATE TABLE T (A, B, C, D)");
    db.execDML(L"INSERT INTO T VALUES (42, '12.75', 9876543210123, 'abc')");
    CppSQLite3Query q = db.execQuery(L"SELECT A, B, C, D FROM T");
    EXPECT_EQ(CString(L"42"), q.getStringField(0));
    // The type is still the stored one, although the line before read the same column as text.
    EXPECT_EQ(SQLITE_INTEGER, q.fieldType(0));
    EXPECT_DOUBLE_EQ(12.75, q.getFloatField(1));
    // Text read as an integer gives its leading whole number, so '12.75' is cut to 12 and not
    // rounded to 13.
    EXPECT_EQ(12, q.getIntField(1));
    EXPECT_EQ(9876543210123LL, q.getInt64Field(2));
    EXPECT_EQ(0, q.getIntField(3)); // text that is no number
    EXPECT_EQ(SQLITE_TEXT, q.fieldType(L"D"));
}

TEST_F(SQLiteTest, FieldsAreFoundByNameIgnoringCaseAndBadLookUpsRaise)
{
    db.execDML(L"CREATE TABLE T_Customer (CustCode TEXT, CustName TEXT)");
    db.execDML(L"INSERT INTO T_Customer VALUES ('C001', '张三')");
    CppSQLite3Query q = db.execQuery(L"SELECT CustCode, CustName AS 名称 FROM T_Customer");
    ASSERT_EQ(2, q.numFields());
    EXPECT_EQ(CString(L"CustCode"), q.fieldName(0));
    // The alias takes the place of the column's own name in the result.
    EXPECT_EQ(CString(L"名称"), q.fieldName(1));
    EXPECT_EQ(1, q.fieldIndex(L"名称"));
    EXPECT_EQ(0, q.fieldIndex(L"custcode"));
    EXPECT_EQ(CString(L"C001"), q.getStringField(L"CUSTCODE"));
    EXPECT_EQ(CString(L"张三"), q.fieldValue(L"名称"));

    // Valid indexes are 0 and 1, so 2 is the first one too high. The names cover an unknown one, a
    // null one and a mere beginning of a real one, CustNam, which must not match CustName. The
    // lambdas hold q by reference and run while it stands on its row, so the lookup itself is what
    // fails.
    const std::function<void()> bad[] = {
        [&] { q.fieldIndex(L"NoSuchField"); },
        [&] { q.fieldIndex(nullptr); },
        [&] { q.getStringField(L"CustNam"); },
        [&] { q.getIntField(2); },
        [&] { q.getFloatField(-1); },
        [&] { q.fieldValue(100); },
        [&] { q.fieldName(2); },
        [&] { q.fieldIsNull(-1); },
        [&] { int n = 0; q.getBlobField(5, n); },
    };
    for (size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CPPSQLITE_ERROR, Raised(bad[i]).errorCode());
    }

    // Past the last row there is nothing to read.
    q.nextRow();
    ASSERT_TRUE(q.eof());
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { q.getStringField(0); }).errorCode());
    q.nextRow(); // stays at the end
    EXPECT_TRUE(q.eof());
}

// A query never given a statement and one already finalized behave alike: both report null and end
// of rows, and reading a field raises. Stepping or finalizing the empty one does nothing.
TEST_F(SQLiteTest, AQueryWithoutStatementIsEmptyAndRaisesOnReads)
{
    CppSQLite3Query none;
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.eof());
    EXPECT_EQ(0, none.numFields());
    none.nextRow();
    none.finalize();
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { none.getStringField(0); }).errorCode());
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { none.fieldIndex(L"A"); }).errorCode());

    CppSQLite3Query q = db.execQuery(L"SELECT 1 AS A");
    EXPECT_FALSE(q.isNull());
    q.finalize();
    EXPECT_TRUE(q.isNull());
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { q.getIntField(0); }).errorCode());
}

TEST_F(SQLiteTest, FailuresCarrySQLitesCodeAndMessage)
{
    // The two constraints and the stored 'A' row set up the failing inserts below: a second 'A'
    // breaks UNIQUE, a NULL name breaks NOT NULL.
    db.execDML(L"CREATE TABLE T (Code TEXT UNIQUE, Name TEXT NOT NULL)");
    db.execDML(L"INSERT INTO T VALUES ('A', 'x')");
    struct Case {
        LPCTSTR sql;
        int code;
        LPCTSTR message;
    } cases[] = {
        {L"SELEC * FROM T", SQLITE_ERROR, L"near \"SELEC\": syntax error"},
        {L"SELECT * FROM 客户表", SQLITE_ERROR, L"no such table: 客户表"},
        {L"SELECT Nope FROM T", SQLITE_ERROR, L"no such column: Nope"},
        {L"INSERT INTO T VALUES ('A', 'y')", SQLITE_CONSTRAINT, L"UNIQUE constraint failed: T.Code"},
        {L"INSERT INTO T VALUES ('B', NULL)", SQLITE_CONSTRAINT, L"NOT NULL constraint failed: T.Name"},
        {L"", CPPSQLITE_ERROR, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.sql).ToUtf8());
        // Three ways to run the same text: 0 is execDML, 1 is execQuery, 2 is a compiled
        // statement. Syntax errors and unknown names show up when SQLite prepares the text,
        // constraint errors only when it runs, and the caller must get the same code either way.
        for (int how = 0; how < 3; ++how) {
            if (c.code == CPPSQLITE_ERROR && how == 0) continue; // an empty text changes nothing
            // execQuery has to raise for the failing inserts too, although nobody calls nextRow,
            // so it must already run the statement's first step itself.
            CppSQLite3Exception e = Raised([&] {
                if (how == 0) db.execDML(c.sql);
                else if (how == 1) db.execQuery(c.sql);
                else db.compileStatement(c.sql).execDML();
            });
            EXPECT_EQ(c.code, e.errorCode());
            // A null message in the table means that only the code is compared.
            if (c.message) {
                EXPECT_EQ(CString(c.message), CString(e.errorMessage()));
            }
        }
    }
    EXPECT_EQ(0, db.execDML(L""));
    // Still the one row from the start: none of the failing inserts, by whichever way, left
    // anything behind.
    EXPECT_EQ(1, db.execScalar(L"SELECT count(*) FROM T"));
    EXPECT_EQ(CString(L"SQLITE_CONSTRAINT"), CString(CppSQLite3Exception::errorCodeAsString(SQLITE_CONSTRAINT)));

    // A copy keeps the message after the original is gone, as the adapter
    // rethrows copies.
    CppSQLite3Exception copy(0, L"");
    {
        CppSQLite3Exception original = Raised([&] { db.execDML(L"DROP TABLE Missing"); });
        copy = original;
    }
    EXPECT_EQ(CString(L"no such table: Missing"), CString(copy.errorMessage()));
}

TEST_F(SQLiteTest, OpeningFailsForWhatIsNoDatabase)
{
    // A SQLite file begins with a fixed header string, which this text does not match.
    vel::testing::WriteFileBytes(Path("text.db"), "this is a text file, not a database, long enough to have a header\n");
    CppSQLite3DB other;
    // SQLite opens a file lazily and looks at the header only on first access. For the error to
    // come from open, the wrapper has to read the database before it returns.
    CppSQLite3Exception e = Raised([&] { other.open(CString(Path("text.db"))); });
    EXPECT_EQ(SQLITE_NOTADB, e.errorCode());
    EXPECT_EQ(CString(L"file is not a database"), CString(e.errorMessage()));
    EXPECT_FALSE(other.isOpen());

    // The same object is used again after its failed open. SQLite creates a missing file but not
    // missing folders, so the path cannot be opened.
    e = Raised([&] { other.open(CString(Path("no/such/folder/x.db"))); });
    EXPECT_EQ(SQLITE_CANTOPEN, e.errorCode());

    // Closed: every operation raises instead of touching a dead handle.
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { other.execDML(L"SELECT 1"); }).errorCode());
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { other.tableExists(L"T"); }).errorCode());
    EXPECT_EQ(nullptr, other.getHandle());
    other.interrupt(); // nothing to stop
}

TEST_F(SQLiteTest, OpenCreatesTheFileAndReopensItWithItsData)
{
    db.execDML(L"CREATE TABLE T (A)");
    db.execDML(L"INSERT INTO T VALUES (5)");
    // Nothing is pending here: outside a transaction SQLite commits a statement as it finishes, so
    // the 5 is in the file before the close.
    db.close();
    EXPECT_FALSE(db.isOpen());
    db.close(); // twice is harmless
    db.open(DbPath());
    EXPECT_EQ(5, db.execScalar(L"SELECT A FROM T"));
}

TEST_F(SQLiteTest, OpenTakesWindowsPathsWithBackslashesAndAnyLetterCase)
{
    db.execDML(L"CREATE TABLE T (A)");
    db.execDML(L"INSERT INTO T VALUES ('kept')");
    db.close();
    // Created with a capital D, while the path below spells it in lower case.
    std::filesystem::create_directories(Path("Data"));

    // The path is what the caller writes, the file is the spelling expected on disk. The first
    // case must find the file SetUp made, the second must create a new one inside the existing
    // folder.
    struct Case {
        CString path;
        std::string file; // what is on the disk afterwards
    } cases[] = {
        {Folder() + L"\\VELDB.DB", "VelDB.db"},
        {Folder() + L"\\data\\Shop.db", "Data/Shop.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.ToUtf8());
        CppSQLite3DB other;
        other.open(c.path);
        // The first case opens a database that already has T, hence IF NOT EXISTS. In the new one
        // this creates the table and so writes the file.
        other.execDML(L"CREATE TABLE IF NOT EXISTS T (A)");
        EXPECT_TRUE(std::filesystem::is_regular_file(Path(c.file)));
    }
    // The stored row proves that the other spelling reached the same database. A second, empty
    // file would have no 'kept' row.
    db.open(Folder() + L"\\VELDB.DB");
    EXPECT_EQ(CString(L"kept"), db.execScalarStr(L"SELECT A FROM T"));
    EXPECT_EQ(1, db.execScalar(L"SELECT count(*) FROM T"));
}

TEST_F(SQLiteTest, ExecDMLCountsTheRowsTheTextChanged)
{
    // The cases run in order on one table, so each count rests on those before. After Qty 1 to 4
    // are inserted, the update hits 3 and 4. The script adds one row and then changes that row, 1
    // + 1 = 2. The delete removes the 4 + 1 = 5 rows.
    struct Case {
        LPCTSTR sql;
        int changed;
    } cases[] = {
        {L"CREATE TABLE T (ID INTEGER PRIMARY KEY, Qty INTEGER)", 0},
        {L"INSERT INTO T (Qty) VALUES (1), (2), (3), (4)", 4},
        {L"UPDATE T SET Qty = Qty + 10 WHERE Qty > 2", 2},
        // Statements that change no rows do not repeat the last count.
        {L"CREATE INDEX IX_T ON T (Qty)", 0},
        {L" BEGIN  TRANSACTION ;", 0},
        {L"SELECT * FROM T", 0},
        {L" COMMIT  TRANSACTION; ", 0},
        {L"UPDATE T SET Qty = 0 WHERE Qty > 1000", 0},
        // A script: the rows of all its statements.
        {L"INSERT INTO T (Qty) VALUES (7); UPDATE T SET Qty = 1 WHERE Qty = 7;\n -- done\n", 2},
        {L"DELETE FROM T", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.sql).ToUtf8());
        EXPECT_EQ(c.changed, db.execDML(c.sql));
    }
}

TEST_F(SQLiteTest, AScriptStopsAtItsFailingStatementAndKeepsWhatRanBefore)
{
    db.execDML(L"CREATE TABLE T (A INTEGER UNIQUE)");
    // The second insert repeats the 1 and fails. The count below would be 0 if the whole script
    // were undone, and 2 if it went on to the third insert.
    CppSQLite3Exception e = Raised([&] { db.execDML(L"INSERT INTO T VALUES (1); INSERT INTO T VALUES (1); INSERT INTO T VALUES (3);"); });
    EXPECT_EQ(SQLITE_CONSTRAINT, e.errorCode());
    EXPECT_EQ(1, db.execScalar(L"SELECT count(*) FROM T"));
    EXPECT_EQ(1, db.execScalar(L"SELECT A FROM T"));
}

TEST_F(SQLiteTest, ScalarsGiveTheDefaultWithoutRowOrValue)
{
    db.execDML(L"CREATE TABLE S_SysSetting (SetType TEXT, SetVal TEXT)");
    db.execDML(L"INSERT INTO S_SysSetting VALUES ('APPDBCURVER', '56'), ('EMPTY', NULL), ('TXT', ' 柜台 ')");
    struct Case {
        LPCTSTR sql;
        int asInt;
        LPCTSTR asText;
    } cases[] = {
        {L"SELECT SetVal FROM S_SysSetting WHERE SetType='APPDBCURVER'", 56, L"56"},
        {L"SELECT SetVal FROM S_SysSetting WHERE SetType='NONE'", -1, L"<none>"},
        {L"SELECT SetVal FROM S_SysSetting WHERE SetType='EMPTY'", -1, L"<none>"},
        {L"SELECT SetVal FROM S_SysSetting WHERE SetType='TXT'", 0, L" 柜台 "},
        {L"SELECT count(1) FROM S_SysSetting WHERE SetType='NONE'", 0, L"0"},
        {L"SELECT max(rowid) FROM S_SysSetting WHERE 0", -1, L"<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.sql).ToUtf8());
        EXPECT_EQ(c.asInt, db.execScalar(c.sql, -1));
        EXPECT_EQ(CString(c.asText), db.execScalarStr(c.sql, L"<none>"));
    }
    // Without a default of the caller's own, a missing row gives 0 or empty text.
    EXPECT_EQ(0, db.execScalar(L"SELECT SetVal FROM S_SysSetting WHERE SetType='NONE'"));
    EXPECT_EQ(CString(L""), db.execScalarStr(L"SELECT SetVal FROM S_SysSetting WHERE SetType='NONE'"));

    // A statement sent to a scalar read is refused, not carried out.
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { db.execScalar(L"DELETE FROM S_SysSetting"); }).errorCode());
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { db.execScalarStr(L"DELETE FROM S_SysSetting"); }).errorCode());
    // All three rows are still there, so neither of the two deletes was run.
    EXPECT_EQ(3, db.execScalar(L"SELECT count(*) FROM S_SysSetting"));
    // An error from the engine is passed on with its own code and not hidden behind the default.
    EXPECT_EQ(SQLITE_ERROR, Raised([&] { db.execScalar(L"SELECT x FROM Missing"); }).errorCode());
}

TEST_F(SQLiteTest, TableExistsForTablesOnlyAndIgnoresCase)
{
    db.execDML(L"CREATE TABLE S_SysSetting (A)");
    db.execDML(L"CREATE VIEW V_Setting AS SELECT A FROM S_SysSetting");
    // The brackets let the table name contain an apostrophe.
    db.execDML(L"CREATE TABLE [O'Brien] (A)");
    // Names are compared as plain data: the apostrophe in O'Brien does not end a text, and the
    // last name is just a name no table has. A null or empty name gives false instead of raising.
    struct Case {
        LPCTSTR name;
        bool exists;
    } cases[] = {
        {L"S_SysSetting", true}, {L"s_syssetting", true}, {L"O'Brien", true}, {L"V_Setting", false},
        {L"S_SysSettin", false}, {L"", false},           {nullptr, false},   {L"x' OR '1'='1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        EXPECT_EQ(c.exists, db.tableExists(c.name));
    }
}

TEST_F(SQLiteTest, AStatementIsRunAgainWithNewBindings)
{
    db.execDML(L"CREATE TABLE T_Product (ID INTEGER PRIMARY KEY, Code TEXT, Qty INTEGER, Price REAL, Big INTEGER)");
    CppSQLite3Statement ins = db.compileStatement(L"INSERT INTO T_Product (Code, Qty, Price, Big) VALUES (?, ?, ?, ?)");
    // Values that show a loss on the way: 1LL << 40 does not fit 32 bits, -5 has a sign, 0.1 has
    // no exact binary form, and the last code is not plain ASCII.
    struct Row {
        LPCTSTR code;
        int qty;
        double price;
        long long big;
    } rows[] = {{L"P1", 1, 1.25, 1LL << 40}, {L"P2", 2, 2.5, -5}, {L"商品3", 3, 0.1, 0}};
    // No reset between the rounds. SQLite takes bindings only on a statement that is not in the
    // middle of a run, so execDML must leave it ready for the next bind.
    for (const Row& r : rows) {
        ins.bind(1, r.code);
        ins.bind(2, r.qty);
        ins.bind(3, r.price);
        ins.bind(4, r.big);
        EXPECT_EQ(1, ins.execDML());
        // ID is an INTEGER PRIMARY KEY and thus the rowid itself, so the newest row has the
        // highest ID.
        EXPECT_EQ(db.execScalar(L"SELECT max(ID) FROM T_Product"), db.lastInsertRowId());
    }
    // Bindings stay after a run; clearBindings makes them NULL.
    EXPECT_EQ(1, ins.execDML());
    EXPECT_EQ(2, db.execScalar(L"SELECT count(*) FROM T_Product WHERE Code='商品3'"));
    // A statement that changes no rows does not repeat the last count.
    EXPECT_EQ(0, db.compileStatement(L"CREATE INDEX IX_Code ON T_Product (Code)").execDML());
    ins.clearBindings();
    // With the bindings cleared this adds a fifth row that has NULL in all columns but ID.
    ins.execDML();
    EXPECT_EQ(1, db.execScalar(L"SELECT count(*) FROM T_Product WHERE Code IS NULL AND Qty IS NULL"));

    CppSQLite3Statement sel = db.compileStatement(L"SELECT Code, Qty, Price, Big, ID FROM T_Product WHERE Qty = :qty ORDER BY ID");
    for (const Row& r : rows) {
        sel.bind(L":qty", r.qty);
        CppSQLite3Query q = sel.execQuery();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(CString(r.code), q.getStringField(0));
        EXPECT_DOUBLE_EQ(r.price, q.getFloatField(2));
        EXPECT_EQ(r.big, q.getInt64Field(3));
    }
    // The last round of the loop left a second matching row unread, and binding must still work
    // after that.
    sel.bind(L":qty", 3);
    CppSQLite3Query first = sel.execQuery();
    EXPECT_EQ(3, first.getIntField(L"ID"));
    first.nextRow();
    ASSERT_FALSE(first.eof());
    EXPECT_EQ(4, first.getIntField(L"ID")); // the repeated 商品3 row
    // Reset starts over: the next run sees the first row again.
    sel.reset();
    // The named parameter can also be reached by its position, counted from 1.
    sel.bind(1, 3);
    CppSQLite3Query again = sel.execQuery();
    EXPECT_EQ(3, again.getIntField(L"ID"));
    // The query of the earlier run neither steps nor resets the current one.
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { first.getStringField(0); }).errorCode());
    first.finalize();
    again.nextRow();
    EXPECT_EQ(4, again.getIntField(L"ID"));
    again.nextRow();
    EXPECT_TRUE(again.eof());

    // An unknown name is the wrapper's own error. A wrong position gets SQLite's SQLITE_RANGE: the
    // statement has one parameter, so 2 is too high, and 0 is too low because positions start at
    // 1.
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { sel.bind(L":nope", 1); }).errorCode());
    EXPECT_EQ(SQLITE_RANGE, Raised([&] { sel.bind(2, 1); }).errorCode());
    EXPECT_EQ(SQLITE_RANGE, Raised([&] { sel.bind(0, L"x"); }).errorCode());

    sel.finalize();
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { sel.execQuery(); }).errorCode());
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { CppSQLite3Statement().execDML(); }).errorCode());
}

TEST_F(SQLiteTest, IntegersOfEveryWidthAreBoundExactly)
{
    db.execDML(L"CREATE TABLE T (N INTEGER)");
    CppSQLite3Statement ins = db.compileStatement(L"INSERT INTO T VALUES (?)");
    // The largest 32-bit unsigned value, which would be stored as -1 if it went through a signed
    // int.
    const DWORD dw = 4294967295u;
    // The largest integer SQLite can store. The literal needs an unsigned long of 64 bits.
    const unsigned long big = 9223372036854775807ul;
    // The smallest 64-bit value, written as a subtraction because 9223372036854775808 alone does
    // not fit a long long.
    const __int64 neg = -9223372036854775807LL - 1;
    ins.bind(1, dw);
    ins.execDML();
    ins.bind(1, big);
    ins.execDML();
    ins.bind(1, neg);
    ins.execDML();
    ins.bind(1, true);
    ins.execDML();
    // One above the largest signed 64-bit value: bind must raise here, not store a negative
    // number. No run follows, so the table keeps its four rows.
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { ins.bind(1, big + 1); }).errorCode());
    CppSQLite3Query q = db.execQuery(L"SELECT N FROM T ORDER BY rowid");
    for (long long expected : {4294967295LL, 9223372036854775807LL, static_cast<long long>(neg), 1LL}) {
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(SQLITE_INTEGER, q.fieldType(0));
        EXPECT_EQ(expected, q.getInt64Field(0));
        q.nextRow();
    }
    EXPECT_TRUE(q.eof());
}

TEST_F(SQLiteTest, AFailingStatementRunCanBeRepeated)
{
    db.execDML(L"CREATE TABLE T (A INTEGER UNIQUE)");
    CppSQLite3Statement st = db.compileStatement(L"INSERT INTO T VALUES (?)");
    st.bind(1, 1);
    st.execDML();
    // The binding from the first run is still in place, so running again inserts a second 1 and
    // breaks UNIQUE.
    EXPECT_EQ(SQLITE_CONSTRAINT, Raised([&] { st.execDML(); }).errorCode());
    // The failed run must have been reset by now, or SQLite would refuse the new value.
    st.bind(1, 2);
    EXPECT_EQ(1, st.execDML());
    EXPECT_EQ(2, db.execScalar(L"SELECT count(*) FROM T"));
}

TEST_F(SQLiteTest, TextAndBlobsRoundTripUnchanged)
{
    db.execDML(L"CREATE TABLE T_UserPicture (ID INTEGER PRIMARY KEY, PictureCode TEXT, Picture BLOB)");
    std::vector<unsigned char> all(512);
    // Multiplying by 7 and keeping the low byte passes through all 256 byte values before
    // repeating, so 512 bytes hold each value twice, zero included.
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned char>(i * 7);
    const std::vector<unsigned char> blobs[] = {all, {0, 0, 0}, {}, {0xFF}, {1, 2, 3}};
    // Includes characters outside the 16-bit range, an empty text, and one with a NUL in the
    // middle. That one needs its length of 3 given, or it would end after the a.
    const CString texts[] = {L"客户张三", L"混合 Text 123 ¥45.60", L"😀 emoji 𠀀", L"", CString(L"a\0b", 3)};

    CppSQLite3Statement ins = db.compileStatement(L"INSERT INTO T_UserPicture (PictureCode, Picture) VALUES (@code, @pic)");
    for (size_t i = 0; i < std::size(blobs); ++i) {
        ins.bind(L"@code", texts[i]);
        // The data pointer of an empty vector may be null. With length 0 it must still be stored
        // as an empty blob and not as NULL, which the fieldIsNull check below confirms.
        ins.bind(L"@pic", blobs[i].data(), static_cast<int>(blobs[i].size()));
        ins.execDML();
    }
    CppSQLite3Query q = db.execQuery(L"SELECT PictureCode, Picture FROM T_UserPicture ORDER BY ID");
    for (size_t i = 0; i < std::size(blobs); ++i, q.nextRow()) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(texts[i], q.getStringField(L"PictureCode"));
        EXPECT_FALSE(q.fieldIsNull(1));
        EXPECT_EQ(SQLITE_BLOB, q.fieldType(1));
        int len = -1;
        const unsigned char* data = q.getBlobField(L"Picture", len);
        ASSERT_EQ(static_cast<int>(blobs[i].size()), len);
        // For an empty blob the returned pointer may be null, so bytes are compared only when
        // there are some.
        EXPECT_TRUE(len == 0 || std::equal(blobs[i].begin(), blobs[i].end(), data));
        EXPECT_EQ(blobs[i], q.getBlobBytes(1));
    }
    EXPECT_TRUE(q.eof());

    // The engine holds UTF-8, so SQL functions and other programs see the same text.
    EXPECT_EQ(CString(L"E5AEA2E688B7"), db.execScalarStr(L"SELECT hex('客户')"));
    // Length counts characters, so the first text gives 4, not the 12 bytes it takes in UTF-8.
    EXPECT_EQ(4, db.execScalar(L"SELECT length(PictureCode) FROM T_UserPicture WHERE ID = 1"));
    EXPECT_EQ(1, db.execScalar(L"SELECT count(*) FROM T_UserPicture WHERE PictureCode = '😀 emoji 𠀀'"));
    // Text with a NUL inside keeps it when bound.
    CppSQLite3Query nul = db.execQuery(L"SELECT PictureCode FROM T_UserPicture WHERE ID = 5");
    EXPECT_EQ(CString(L"a\0b", 3), nul.getStringField(0));

    // A null pointer is accepted with length 0 but not with a length that claims bytes, and a
    // negative length is refused as well.
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { ins.bind(1, nullptr, 3); }).errorCode());
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { ins.bind(1, all.data(), -1); }).errorCode());
    // The cast selects the text overload. A null text is stored as NULL, unlike an empty one.
    ins.bind(1, static_cast<LPCTSTR>(nullptr));
    ins.bindNull(2);
    ins.execDML();
    EXPECT_EQ(1, db.execScalar(L"SELECT count(*) FROM T_UserPicture WHERE PictureCode IS NULL AND Picture IS NULL"));
}

TEST_F(SQLiteTest, WholeRowsAreReadAsTheEngineWritesEachColumn)
{
    // Each column kind with values the engine turns into text in its own
    // way: whole numbers at both ends, reals kept as whole numbers, text
    // that a numeric column makes a number, blobs with zero bytes.
    db.execDML(L"CREATE TABLE T (ID INTEGER PRIMARY KEY, S TEXT, I INTEGER, R REAL, N NUMERIC, B BLOB, X)");
    // The values are for S, I, R, N, B and X, while ID is given by the engine. The column type can
    // change what is stored: '2.50' becomes the number 2.5 in the NUMERIC column and '12' becomes
    // 12, but 'abc' stays text there.
    const wchar_t* rows[] = {
        L"NULL, NULL, NULL, NULL, NULL, NULL",
        L"'', 0, 0, '', x'', ''",
        L"'a\"b\\c', -1, 5, '2.50', x'00ff00', 3.0",
        L"'客户 ¥45.60', 9223372036854775807, 0.1, '12', x'41', -0",
        L"'12', -9223372036854775808, 1e20, 1e-7, NULL, 123456789012345678",
        L"'line\nbreak', 100, -2.5e-7, 'abc', x'e4b8ad', 0.30000000000000004",
        L"'x', 42, 123456789012345678, -7, x'', 1.5e300",
    };
    for (const wchar_t* values : rows) db.execDML(CString(L"INSERT INTO T(S,I,R,N,B,X) VALUES (") + values + L")");
    // Names as written, an alias in Chinese and a name given twice.
    const CString sql = L"SELECT S AS 名称, I, R, N AS S, B, X, I + R AS Sum, S FROM T ORDER BY ID";

    // Two queries over the same rows: one is read a whole row at a time, the other column by
    // column as the yardstick.
    CppSQLite3Query whole = db.execQuery(sql);
    CppSQLite3Query each = db.execQuery(sql);
    const std::vector<std::string> names = whole.fieldNamesUtf8();
    ASSERT_EQ(names.size(), static_cast<size_t>(each.numFields()));
    for (int c = 0; c < each.numFields(); ++c) EXPECT_EQ(names[static_cast<size_t>(c)], each.fieldName(c).ToUtf8());
    // The names compared in place: every difference of a list tells.
    EXPECT_TRUE(each.fieldNamesUtf8Are(names));
    std::vector<std::string> other = names;
    // This comparison minds letter case, so "s" is not "S", although fieldIndex finds fields in
    // any case.
    other.back() = "s";
    EXPECT_FALSE(each.fieldNamesUtf8Are(other));
    other = names;
    other.pop_back();
    EXPECT_FALSE(each.fieldNamesUtf8Are(other));
    other = names;
    other.push_back("S");
    EXPECT_FALSE(each.fieldNamesUtf8Are(other));
    // Swapped while the list is still one name too long. The pop then restores the right count, so
    // only the order of the first two names is wrong.
    std::swap(other[0], other[1]);
    other.pop_back();
    EXPECT_FALSE(each.fieldNamesUtf8Are(other));

    std::vector<std::string_view> views;
    // Both queries step together, so the row compared is the same in each.
    for (size_t r = 0; r < std::size(rows); ++r, whole.nextRow(), each.nextRow()) {
        SCOPED_TRACE(r);
        ASSERT_FALSE(whole.eof());
        // The views own no bytes, so they are compared before the query moves on.
        whole.getRowBytes(views);
        ASSERT_EQ(views.size(), names.size());
        // Every view still holds its column once the whole row was read.
        for (size_t c = 0; c < views.size(); ++c) {
            int len = -1;
            const unsigned char* data = each.getBlobField(static_cast<int>(c), len);
            // A null pointer counts as empty text, so a NULL column and an empty one expect the
            // same bytes here.
            const std::string expected = data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(len)) : std::string();
            EXPECT_EQ(std::string(views[c]), expected) << names[c];
            // Even a NULL column gives a view with a usable pointer and length 0.
            EXPECT_NE(views[c].data(), nullptr);
        }
    }
    EXPECT_TRUE(whole.eof());
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { whole.getRowBytes(views); }).errorCode());
}

TEST_F(SQLiteTest, CopiesOfAQueryShareItsRows)
{
    db.execDML(L"CREATE TABLE T (A)");
    db.execDML(L"INSERT INTO T VALUES (1), (2), (3)");
    CppSQLite3Query q = db.execQuery(L"SELECT A FROM T ORDER BY A");

    // A callee that takes the query by value walks it to the end and finalizes it.
    int sum = 0;
    // The copy and q work on one statement. The walk adds 1 + 2 + 3 = 6, and finalizing the copy
    // finalizes q too, so q is null afterwards and not merely at its end.
    auto walk = [&sum](CppSQLite3Query copy) {
        for (; !copy.eof(); copy.nextRow()) sum += copy.getIntField(0);
        copy.finalize();
    };
    walk(q);
    EXPECT_EQ(6, sum);
    EXPECT_TRUE(q.isNull());
    EXPECT_TRUE(q.eof());

    CppSQLite3Query a = db.execQuery(L"SELECT A FROM T ORDER BY A");
    CppSQLite3Query b = std::move(a);
    EXPECT_TRUE(a.isNull()); // NOLINT(bugprone-use-after-move): moved-from is documented empty
    EXPECT_EQ(1, b.getIntField(0));
    // Assigning over a query that is still open drops its rows. b then stands on the first row of
    // the new result, 3 in descending order.
    b = db.execQuery(L"SELECT A FROM T ORDER BY A DESC");
    EXPECT_EQ(3, b.getIntField(0));
}

TEST_F(SQLiteTest, AQueryThatOutlivesItsConnectionRaisesAndLeaksNothing)
{
    db.execDML(L"CREATE TABLE T (A)");
    db.execDML(L"INSERT INTO T VALUES (1), (2)");
    CppSQLite3Query q = db.execQuery(L"SELECT A FROM T");
    CppSQLite3Statement st = db.compileStatement(L"SELECT A FROM T WHERE A = ?");
    // Closed while q stands on a row and st is compiled. A plain sqlite3_close refuses to close
    // with unfinished statements, so the wrapper has to deal with them first.
    db.close();
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { q.getIntField(0); }).errorCode());
    // Unlike a finalized query, where stepping does nothing, this one raises, so a loop over the
    // rows does not take the closed connection for a normal end.
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { q.nextRow(); }).errorCode());
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { st.bind(1, 1); }).errorCode());
    EXPECT_EQ(CPPSQLITE_ERROR, Raised([&] { st.execQuery(); }).errorCode());
    st.reset();

    // The file is free again, although the query is still held: a new
    // connection writes it at once.
    CppSQLite3DB other;
    other.open(DbPath());
    // With no waiting time, a lock left over from the first connection would make the delete fail
    // at once.
    other.setBusyTimeout(0);
    EXPECT_EQ(1, other.execDML(L"DELETE FROM T WHERE A = 1"));
    // Finalizing is still allowed after the connection is gone and leaves the query empty.
    q.finalize();
    EXPECT_TRUE(q.isNull());
}

} // namespace
