// Registration scripts and version scripts.
#include "DBAdapterFixture.h"

#include "Util.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace vel::testing {
namespace {

// Writes small script databases and lets the adapter apply them, then checks which tables exist,
// which version is stored and what was logged. Registration files lie in pluginreg and are removed
// once applied; version files lie in plugindb, are named after their target version and are
// compared with the version kept in the settings. A row carries an order number, a version, a
// statement, a type and two values for the type's condition. A file is applied as a whole or not
// at all, so a failed one can be tried again.
class UpgradeTest : public DBAdapterTest {
protected:
    void WriteScript(const std::string& relative, std::initializer_list<ScriptRow> rows)
    {
        WriteScriptFile(Path(relative), rows);
    }
    bool Has(const wchar_t* table)
    {
        // SQLite compares with = by exact case, so the name has to be written as in the CREATE
        // statement. sqlite_master also holds views and indexes, which would count as well.
        return Count((CString(L"SELECT COUNT(*) FROM sqlite_master WHERE name='") + table + L"'")) > 0;
    }
    void SetVersion(int v)
    {
        CString s;
        s.Format(L"%d", v);
        db().SaveSysSetting(L"APPDBCURVER", s);
    }
    // The fallback ? is no version number, so a missing setting fails a comparison rather than
    // passing for some version.
    CString Version() { return db().GetSysSetting(L"APPDBCURVER", L"?"); }
};

// An empty type and 0 run without a condition, 1 runs when the column is missing, 2 when the table
// is missing, and 3 when the query gives the expected value. Types 9 and 5 are passed over here
// without failing the file, and so is the row with an empty statement.
TEST_F(UpgradeTest, RegistrationConditions)
{
    // The mixed case and the brackets matter: skuval7 has to find SKUVal7, and a check value may
    // carry brackets and a type, as [ProdID] nvarchar does. A condition on a table that does not
    // exist counts as a missing column, so R_NoTable is made.
    Exec(L"CREATE TABLE T_Prod2([ProdID] nvarchar(50), SKUVal7 nvarchar(50))");
    WriteScript("pluginreg/app.db",
                {
                    {1, 1, L"CREATE TABLE R_Plain(a)", L"", L"", L""},
                    {2, 1, L"CREATE TABLE R_Zero(a)", L"0", L"", L""},
                    {3, 1, L"CREATE TABLE R_ColPresent(a)", L"1", L"T_Prod2", L"skuval7"},
                    {4, 1, L"CREATE TABLE R_ColMissing(a)", L"1", L"T_Prod2", L"SKUVal8"},
                    {5, 1, L"CREATE TABLE R_Bracketed(a)", L"1", L"T_Prod2", L"[ProdID] nvarchar"},
                    {6, 1, L"CREATE TABLE R_NoTable(a)", L"1", L"T_Nothing", L"x"},
                    {7, 1, L"CREATE TABLE R_TablePresent(a)", L"2", L"", L"t_prod2"},
                    {8, 1, L"CREATE TABLE R_TableMissing(a)", L"2", L"", L"T_Other"},
                    {9, 1, L"CREATE TABLE R_DataOne(a)", L"3", L"SELECT ' 1 '", L"1"},
                    {10, 1, L"CREATE TABLE R_DataZeroOne(a)", L"3", L"SELECT 1", L"01"},
                    {11, 1, L"CREATE TABLE R_After(a)", L"9", L"", L""},
                    {12, 1, L"CREATE TABLE R_Unknown(a)", L"5", L"", L""},
                    {13, 1, L"", L"", L"", L""},
                });
    EXPECT_TRUE(db().RegisterPluginDB());
    struct Expect {
        const wchar_t* table;
        bool made;
    } expected[] = {
        {L"R_Plain", true},        {L"R_Zero", true},          {L"R_ColPresent", false},
        {L"R_ColMissing", true},   {L"R_Bracketed", false},    {L"R_NoTable", true},
        {L"R_TablePresent", false}, {L"R_TableMissing", true}, {L"R_DataOne", true},
        {L"R_DataZeroOne", false}, {L"R_After", false},        {L"R_Unknown", false},
    };
    // For type 3 the blanks around ' 1 ' are ignored, so it equals 1, but 1 and 01 differ because
    // the comparison is one of text.
    for (const Expect& e : expected) EXPECT_EQ(Has(e.table), e.made) << CString(e.table);
    EXPECT_FALSE(fs::exists(Path("pluginreg/app.db")));
}

TEST_F(UpgradeTest, AFailingRegistrationFileIsUndoneAndKept)
{
    // The second row fails after the first has made its table. Undoing the whole file matters
    // because a later try runs CREATE TABLE R_First again, which would fail if the table were
    // still there.
    WriteScript("pluginreg/a_bad.db", {{1, 1, L"CREATE TABLE R_First(a)", L"", L"", L""},
                                       {2, 1, L"INSERT INTO T_Nowhere VALUES (1)", L"", L"", L""},
                                       {3, 1, L"CREATE TABLE R_Third(a)", L"", L"", L""}});
    WriteScript("pluginreg/b_good.db", {{1, 1, L"CREATE TABLE R_Good(a)", L"", L"", L""}});
    fs::create_directories(Path("pluginreg"));
    WriteFileBytes(Path("pluginreg/c_broken.db"), "not a database at all, not at all");
    // True although two of the three files failed: a bad file does not stop the others, and its
    // failure shows in the log and in the file being kept.
    EXPECT_TRUE(db().RegisterPluginDB());
    EXPECT_FALSE(Has(L"R_First"));
    EXPECT_FALSE(Has(L"R_Third"));
    EXPECT_TRUE(Has(L"R_Good"));
    EXPECT_TRUE(fs::exists(Path("pluginreg/a_bad.db")));
    EXPECT_TRUE(fs::exists(Path("pluginreg/c_broken.db")));
    EXPECT_FALSE(fs::exists(Path("pluginreg/b_good.db")));
    EXPECT_NE(LogText().find(L"Registe Plugin ERROR : no such table: T_Nowhere;\r\n INSERT INTO T_Nowhere VALUES (1)"),
              std::wstring::npos);
    // Once the cause is gone the kept file applies at the next start.
    Exec(L"CREATE TABLE T_Nowhere(a)");
    db().RegisterPluginDB();
    EXPECT_TRUE(Has(L"R_First"));
    EXPECT_TRUE(Has(L"R_Third"));
    // One row: the statement that failed before took effect once, on the second try.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Nowhere"), 1);
    EXPECT_FALSE(fs::exists(Path("pluginreg/a_bad.db")));
}

TEST_F(UpgradeTest, VersionFileAppliesNewerRowsAndStoresTheVersion)
{
    // Only rows above 50 are applied, so the row of version 49 is left out although its statement
    // would work.
    SetVersion(50);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"old");
    // T_Sale already has ClientBillCode, so its row must be skipped: adding a column twice is an
    // error in SQLite and would undo the whole upgrade. Extra1 is missing and is added.
    WriteScript("plugindb/56.db", {{1, 49, L"CREATE TABLE U_Old(a)", L"", L"", L""},
                                   {2, 51, L"CREATE TABLE U_51(a)", L"0", L"", L""},
                                   {3, 52, L"ALTER TABLE T_Sale ADD COLUMN Extra1 TEXT", L"1", L"T_Sale", L"Extra1"},
                                   {4, 53, L"ALTER TABLE T_Sale ADD COLUMN ClientBillCode TEXT", L"1", L"T_Sale",
                                    L"[ClientBillCode]"},
                                   {5, 55, L"CREATE TABLE U_After(a)", L"9", L"", L""},
                                   {6, 56, L"CREATE TABLE U_56(a)", L"2", L"", L"U_56"}});
    EXPECT_TRUE(db().UpgradeDBVersion(56, 0));
    EXPECT_FALSE(Has(L"U_Old"));
    EXPECT_TRUE(Has(L"U_51"));
    EXPECT_TRUE(Has(L"U_56"));
    EXPECT_FALSE(Has(L"U_After"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM pragma_table_info('T_Sale') WHERE name='Extra1'"), 1);
    EXPECT_EQ(Version(), L"56");
    // The identity is held in the settings table, the ini file and the memory value, and the three
    // must agree after an upgrade. The ini file starts with another value, so a write left out
    // would show.
    const CString id = db().GetSysSetting(L"CLTDBVER", L"");
    EXPECT_FALSE(id.IsEmpty());
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L""), id);
    EXPECT_EQ(CUtil::GetMemoryValue(L"CLTDBVER"), id);
    EXPECT_NE(LogText().find(L"BEGIN UPDATE VER 50 TO 56  DB:"), std::wstring::npos);
    EXPECT_NE(LogText().find(L"END UPDATE VER 50 TO 56  DB:"), std::wstring::npos);

    // Mode 1 runs the rows meant for after the upgrade, when their table is there.
    WriteScript("plugindb/57.db", {{1, 55, L"CREATE TABLE U_After(a)", L"9", L"", L""},
                                   {2, 55, L"CREATE TABLE U_NeedsTable(a)", L"9", L"", L"T_Missing"},
                                   {3, 55, L"CREATE TABLE U_WithTable(a)", L"9", L"", L"T_Sale"},
                                   {4, 55, L"CREATE TABLE U_Plain(a)", L"", L"", L""}});
    // The rows of version 55 run although the database already stands at 56; the call passes 50 as
    // its starting point. For type 9 a named table must exist, the reverse of type 2, and rows of
    // other types are skipped.
    EXPECT_TRUE(db().UpgradeDBVersion(57, 1, 50));
    EXPECT_TRUE(Has(L"U_After"));
    EXPECT_FALSE(Has(L"U_NeedsTable"));
    EXPECT_TRUE(Has(L"U_WithTable"));
    EXPECT_FALSE(Has(L"U_Plain"));
    // Mode 1 leaves the stored version alone, so it stays at 56 and does not become 57.
    EXPECT_EQ(Version(), L"56");
}

TEST_F(UpgradeTest, AFailingStatementLeavesTheVersionAndTheSchemaAsTheyWere)
{
    SetVersion(50);
    // The first statement succeeds before the second fails. SQLite can roll back schema changes,
    // so U_51 disappears again and the stored version stays at 50.
    WriteScript("plugindb/56.db", {{1, 51, L"CREATE TABLE U_51(a)", L"", L"", L""},
                                   {2, 52, L"ALTER TABLE T_Nowhere ADD COLUMN x", L"", L"", L""},
                                   {3, 56, L"CREATE TABLE U_56(a)", L"", L"", L""}});
    EXPECT_FALSE(db().UpgradeDBVersion(56, 0));
    EXPECT_EQ(Version(), L"50");
    EXPECT_FALSE(Has(L"U_51"));
    EXPECT_FALSE(Has(L"U_56"));
    EXPECT_NE(LogText().find(L"UPDATE DB ERROR : no such table: T_Nowhere;\r\n ALTER TABLE T_Nowhere ADD COLUMN x"),
              std::wstring::npos);
    EXPECT_TRUE(fs::exists(Path("plugindb/56.db")));
    // Mended, the same file upgrades at the next start.
    Exec(L"CREATE TABLE T_Nowhere(a)");
    // This run makes U_51 again from the first row, which works only because the failed run left
    // no such table.
    EXPECT_TRUE(db().UpgradeDBVersion(56, 0));
    EXPECT_EQ(Version(), L"56");
    EXPECT_TRUE(Has(L"U_51"));
}

TEST_F(UpgradeTest, VersionRules)
{
    // Nothing newer than the database: no statement, the target is stored.
    SetVersion(50);
    // The row's version equals the stored one, and only higher versions count as newer. With no
    // row applied, the target 56 is stored instead of a row's version.
    WriteScript("plugindb/56.db", {{1, 50, L"CREATE TABLE U_50(a)", L"", L"", L""}});
    EXPECT_TRUE(db().UpgradeDBVersion(56, 0));
    EXPECT_FALSE(Has(L"U_50"));
    EXPECT_EQ(Version(), L"56");
    // Up to date: nothing to do.
    EXPECT_FALSE(db().UpgradeDBVersion(56, 0));
    // No file for the target.
    SetVersion(50);
    // Read before the call so that a failed upgrade can be shown to leave the identity unchanged,
    // not only the version.
    const CString id = db().GetSysSetting(L"CLTDBVER", L"");
    EXPECT_FALSE(db().UpgradeDBVersion(60, 0));
    EXPECT_EQ(Version(), L"50");
    EXPECT_EQ(db().GetSysSetting(L"CLTDBVER", L""), id);
    EXPECT_NE(LogText().find(L"升级库失败，找不到对应的升级DB文件:"), std::wstring::npos);
    // The version of the last row read is stored, even when it is lower.
    WriteScript("plugindb/58.db", {{1, 57, L"CREATE TABLE U_57(a)", L"", L"", L""},
                                   {2, 53, L"CREATE TABLE U_53(a)", L"", L"", L""}});
    // Both rows are above the stored 50, so both run, 57 first and 53 second. The version ends at
    // 53, below the target 58 and below the highest row.
    EXPECT_TRUE(db().UpgradeDBVersion(58, 0));
    EXPECT_EQ(Version(), L"53");
    // Client machines apply no version files.
    SetValue(L"_ISCLIENT", L"1");
    // Set back from 53 so that 58.db again has newer rows. U_57 exists by now, so running the file
    // again would fail; the true result and the unchanged 50 show that a client skips it.
    SetVersion(50);
    EXPECT_TRUE(db().UpgradeDBVersion(58, 0));
    EXPECT_EQ(Version(), L"50");
}

} // namespace
} // namespace vel::testing
