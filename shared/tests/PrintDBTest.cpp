/*
 * Tests the print database, a second SQLite file that is filled from queries on the main one. The
 * main database holds the catalogue: T_RptList ties a report's name to its print table, and
 * T_RptDefine names that table's columns. SavePrintData takes a report name and an open query,
 * looks both up and writes the query's rows into the print table. The tests therefore build their
 * queries with db() and check the outcome through print(). Several of them also look for the
 * logged message, since a refused call itself returns no more than false.
 */
#include "DBAdapterFixture.h"
#include "PrintDBAdapter.h"
#include "ProgramFolder.h"
#include "SqlEscape.h"
#include "Util.h"

#include <map>

namespace {

// Sets up both databases for each test. The base class comes first in SetUp and last in TearDown,
// because the print database is used together with the main one.
class PrintDBTest : public vel::testing::DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        db().InitDBTables();
        CPrintDBAdapter::RecreatePrintDB(vel::GetProgramFolder() + L"/PrintDB.db");
    }
    void TearDown() override
    {
        // The database is closed before the instance goes, as print() reaches it through that
        // instance.
        print().CloseDB();
        CPrintDBAdapter::DestroyInstance();
        DBAdapterTest::TearDown();
    }
    CPrintDBAdapter& print() { return *CPrintDBAdapter::GetInstance(); }
    int PrintCount(const wchar_t* sql)
    {
        CppSQLite3Query q = print().ExecQuery(sql);
        const int n = q.eof() ? -1 : q.getIntField(0);
        q.finalize();
        return n;
    }
    // Reads a whole print table in rowid order, each row as a map from column name to text. NULL
    // is given as "<null>", which lets a test tell it from an empty string.
    std::vector<std::map<std::wstring, std::wstring>> Rows(const wchar_t* table)
    {
        std::vector<std::map<std::wstring, std::wstring>> rows;
        CppSQLite3Query q = print().ExecQuery(CString(L"SELECT * FROM ") + table + L" ORDER BY rowid");
        for (; !q.eof(); q.nextRow()) {
            rows.emplace_back();
            for (int c = 0; c < q.numFields(); ++c)
                rows.back()[q.fieldName(c).GetString()] = q.getStringField(c, L"<null>").GetString();
        }
        q.finalize();
        return rows;
    }
    // A receipt query on the main database with these customer names.
    CppSQLite3Query Receipts(std::initializer_list<const wchar_t*> names)
    {
        // Each name becomes one SELECT, joined by UNION ALL; a null pointer becomes an SQL NULL
        // instead of a quoted text.
        CString sql;
        for (const wchar_t* n : names) {
            if (!sql.IsEmpty()) sql += L" UNION ALL ";
            CString one;
            // The quoted name is a temporary that lives until Format returns, so passing its
            // pointer is enough.
            one.Format(L"SELECT 'R-1' AS BillCode,'2024-03-01' AS BillDate,%s AS CustName,'货款' AS RecText,"
                       L"NULL AS Remark,'100' AS RecAmount,'壹佰元整' AS RecAmountBig,'店员' AS UserName",
                       n ? (L"'" + SqlEscape(n) + L"'").GetString() : L"NULL");
            sql += one;
        }
        return db().ExecQuery(sql);
    }
};

// The print tables take a whole report's rows: the connection's cache is
// bounded as the main database's is.
TEST_F(PrintDBTest, OpenBoundsTheCache)
{
    // A negative cache_size is a size in KiB, not a number of pages: -49152 stands for 48 MiB.
    EXPECT_EQ(PrintCount(L"PRAGMA cache_size"), -48 * 1024);
    EXPECT_EQ(PrintCount(L"PRAGMA mmap_size"), 0);
}

TEST_F(PrintDBTest, CreatesTheNineteenPrintTablesWithTheirColumns)
{
    const std::pair<const wchar_t*, int> tables[] = {
        {L"R_CUSTSALELIST", 11}, {L"R_SALELIST", 7},         {L"B_SALEBILL", 101},     {L"B_PURBILL", 86},
        {L"R_ACCOUNTCHECKING", 25}, {L"R_ACCOUNTCHECKING_S", 25}, {L"R_ACCLIST", 13}, {L"R_BARCODE", 16},
        {L"R_SALELISTMER", 9},   {L"R_SALELISTZHY", 18},     {L"R_REQSTOREBILL", 21}, {L"R_EXPRESSBILL", 16},
        {L"R_RECBILL", 8},       {L"R_SaleProfitData", 61},  {L"B_PRODSALERPT", 18},  {L"B_STOCKCHANGE", 20},
        {L"R_MONTHBAL", 12},     {L"R_VIPCARDCONSUME", 21},  {L"R_DAYSALERPT", 10},
    };
    ASSERT_EQ(19u, CPrintDBAdapter::PrintTables().size());
    for (const auto& t : tables) {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM pragma_table_info('%s')", t.first);
        EXPECT_EQ(t.second, PrintCount(sql)) << CString(t.first);
    }
    // Defaults as the program relies on them.
    print().ExecDML(L"INSERT INTO B_SALEBILL(BillCode) VALUES('X')");
    // Only BillCode was given, so every other value read here is the column's default; CompanyName
    // has none and stays NULL.
    auto row = Rows(L"B_SALEBILL").at(0);
    EXPECT_EQ(L"1", row[L"ExRate"]);
    EXPECT_EQ(L"", row[L"Text20"]);
    EXPECT_EQ(L"0", row[L"Num20"]);
    EXPECT_EQ(L"<null>", row[L"CompanyName"]);
    print().ExecDML(L"INSERT INTO R_EXPRESSBILL(SenderName) VALUES('a')");
    print().ExecDML(L"INSERT INTO R_EXPRESSBILL(SenderName) VALUES('b')");
    EXPECT_EQ(L"2", Rows(L"R_EXPRESSBILL").at(1)[L"ID"]);
    EXPECT_EQ(L"1", Rows(L"R_EXPRESSBILL").at(1)[L"Copies"]);
    // ExecDML answers a failed statement with -1.
    EXPECT_EQ(-1, print().ExecDML(L"INSERT INTO R_MONTHBAL(IndexNo) VALUES('1')")) << "BalDate is required";
}

TEST_F(PrintDBTest, AFailingCreateIsLoggedAndTheOthersAreStillMade)
{
    // The file has to be let go before it can be replaced by one prepared for this test.
    print().CloseDB();
    CppSQLite3DB raw;
    const CString path = vel::GetProgramFolder() + L"/PrintDB.db";
    ::DeleteFile(path);
    raw.open(path);
    // Tables and views share their names in SQLite, so this view stands in the way of the table
    // R_SALELIST.
    raw.execDML(L"CREATE VIEW R_SALELIST AS SELECT 1 AS x");
    raw.close();
    print().OpenDB(path);
    EXPECT_FALSE(print().CreatePrintTables());
    EXPECT_NE(std::wstring::npos, LogText().find(L"R_SALELIST"));
    // Counting 0 rows takes an existing table, so these two were made in spite of the failure.
    EXPECT_EQ(0, PrintCount(L"SELECT COUNT(*) FROM B_SALEBILL"));
    EXPECT_EQ(0, PrintCount(L"SELECT COUNT(*) FROM R_DAYSALERPT"));
}

TEST_F(PrintDBTest, SavePrintDataQuotesValuesAndNumbersTheRows)
{
    // The three names try a quote inside the value, a NULL and text outside ASCII.
    CppSQLite3Query q = Receipts({L"O'Brien", nullptr, L"张三"});
    ASSERT_TRUE(print().SavePrintData(L"收款收据", q, TRUE));
    auto rows = Rows(L"R_RECBILL");
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(L"O'Brien", rows[0][L"CustName"]);
    EXPECT_EQ(L"", rows[1][L"CustName"]) << "NULL is written as ''";
    EXPECT_EQ(L"", rows[1][L"Remark"]);
    EXPECT_EQ(L"张三", rows[2][L"CustName"]);

    // Without the clear flag the rows are added.
    CppSQLite3Query more = Receipts({L"李四"});
    ASSERT_TRUE(print().SavePrintData(L"收款收据", more, FALSE));
    EXPECT_EQ(4, PrintCount(L"SELECT COUNT(*) FROM R_RECBILL"));

    CString cols;
    CppSQLite3Query def = db().ExecQuery(L"SELECT RptColCode FROM T_RptDefine WHERE RptTName='R_ACCLIST'");
    // Builds the select list from the catalogue, 'v' for each column it names, so that the query
    // has all the columns SavePrintData looks for.
    for (; !def.eof(); def.nextRow())
        cols += (cols.IsEmpty() ? L"" : L",") + CString(L"'v' AS ") + def.getStringField(0, L"");
    def.finalize();
    CppSQLite3Query acc = db().ExecQuery(L"SELECT " + cols + L" UNION ALL SELECT " + cols);
    ASSERT_TRUE(print().SavePrintData(L"资金统计报表", acc, TRUE));
    auto accRows = Rows(L"R_ACCLIST");
    ASSERT_EQ(2u, accRows.size());
    // The query holds nothing but 'v', so the numbers 1 and 2 come from SavePrintData.
    EXPECT_EQ(L"1", accRows[0][L"IndexNo"]);
    EXPECT_EQ(L"2", accRows[1][L"IndexNo"]);
}

TEST_F(PrintDBTest, CatalogueColumnsThePrintTableLacksAreLeftOut)
{
    // The catalogue of R_SaleProfitData names IndexNo, which the table lacks.
    CString cols;
    CppSQLite3Query def = db().ExecQuery(L"SELECT RptColCode FROM T_RptDefine WHERE RptTName='R_SaleProfitData'");
    // IndexNo is left out of the query too. Its absence must not fail the save here, whereas a
    // catalogue column that the print table does have is required of the query, as the refusals
    // below show.
    for (; !def.eof(); def.nextRow())
        if (CString(def.getStringField(0, L"")) != L"IndexNo")
            cols += (cols.IsEmpty() ? L"" : L",") + CString(L"'5' AS ") + def.getStringField(0, L"");
    def.finalize();
    CppSQLite3Query q = db().ExecQuery(L"SELECT " + cols);
    ASSERT_TRUE(print().SavePrintData(L"销售利润统计报表EX", q, TRUE));
    auto rows = Rows(L"R_SaleProfitData");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(L"5", rows[0][L"ProdName"]);
}

TEST_F(PrintDBTest, SavePrintDataRefusals)
{
    // This row must outlive every refused save below, although each asks with TRUE for the table
    // to be cleared first.
    print().ExecDML(L"INSERT INTO R_RECBILL(BillCode) VALUES('kept')");
    struct Case {
        const wchar_t* report;
        const wchar_t* sql;
        const wchar_t* log;
    } cases[] = {
        {L"收款收据", L"SELECT 1 AS BillCode WHERE 0", L"收款收据 PRINT DATA IS NULL!"},
        {L"没有的报表", L"SELECT 1 AS BillCode", L"没有的报表 TABLE NOTEXIST!"},
        // A catalogue column that the query lacks.
        {L"收款收据", L"SELECT 1 AS BillCode", L"INSERT PRINTDATA ERROR"},
    };
    for (const Case& c : cases) {
        CppSQLite3Query q = db().ExecQuery(c.sql);
        EXPECT_FALSE(print().SavePrintData(c.report, q, TRUE)) << CString(c.report);
        EXPECT_NE(std::wstring::npos, LogText().find(c.log)) << CString(c.log);
    }
    // The report keeps its row in T_RptList but loses its columns, which is logged differently
    // from an unknown report.
    Exec(L"DELETE FROM T_RptDefine WHERE RptTName='R_RECBILL'");
    CppSQLite3Query q = Receipts({L"a"});
    EXPECT_FALSE(print().SavePrintData(L"收款收据", q, TRUE));
    EXPECT_NE(std::wstring::npos, LogText().find(L"收款收据 TABLE COLUMN NOTEXIST!"));
    ASSERT_EQ(1u, Rows(L"R_RECBILL").size());
    EXPECT_EQ(L"kept", Rows(L"R_RECBILL")[0][L"BillCode"]);
}

TEST_F(PrintDBTest, AFailingStatementRollsTheWholeListBack)
{
    // Leaves exactly one row, 'old', whatever the table held before, so the same list can be run
    // again at the end.
    CStringArray first;
    first.Add(L"DELETE FROM R_RECBILL;");
    first.Add(L"INSERT INTO R_RECBILL(BillCode) VALUES('old');");
    ASSERT_TRUE(print().ExecSqlList(first));

    // The first two statements succeed and only the third fails. Without a rollback the table
    // would be left holding 'new'.
    CStringArray broken;
    broken.Add(L"DELETE FROM R_RECBILL;");
    broken.Add(L"INSERT INTO R_RECBILL(BillCode) VALUES('new');");
    broken.Add(L"INSERT INTO R_RECBILL(NoSuchColumn) VALUES('x');");
    EXPECT_FALSE(print().ExecSqlList(broken));
    auto rows = Rows(L"R_RECBILL");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(L"old", rows[0][L"BillCode"]);
    EXPECT_NE(std::wstring::npos, LogText().find(L"ExecDML Error SQL:INSERT INTO R_RECBILL(NoSuchColumn)"));
    // No transaction is left open: the next list commits.
    EXPECT_TRUE(print().ExecSqlList(first));
    // An empty list counts as a failure, not as a list with nothing to do.
    EXPECT_FALSE(print().ExecSqlList(CStringArray()));
}

// The new report takes over the table and the FuncName of the one it is copied from; only its name
// is new.
TEST_F(PrintDBTest, AddNewRptCopiesTheCatalogueRow)
{
    ASSERT_TRUE(print().AddNewRpt(L"销售单", L"我的销售单"));
    EXPECT_EQ(CString(L"B_SALEBILL"), print().GetRptTableName(L"我的销售单"));
    EXPECT_EQ(CString(L"FKHXSD02"), Scalar(L"SELECT FuncName FROM T_RptList WHERE RptName='我的销售单'"));
    // Both counts are taken after the copy was added and include it.
    EXPECT_EQ(43u, print().GetAllRptList().size());
    EXPECT_EQ(5u, CPrintDBAdapter::GetRptList(L"FKHXSD02").size());

    EXPECT_FALSE(print().AddNewRpt(L"没有", L"新的"));
    EXPECT_NE(std::wstring::npos, LogText().find(L"AddNewRpt ERROR CANNOT FIND OLDRPTNAME"));
    // The trigger aborts any further insert into T_RptList, which makes the copy fail although the
    // old report is found.
    Exec(L"CREATE TRIGGER NoMore BEFORE INSERT ON T_RptList BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(print().AddNewRpt(L"销售单", L"再一个"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_RptList WHERE RptName='再一个'"));
}

TEST_F(PrintDBTest, QuickExportRequestIsHandedOverAndCleared)
{
    print().SetQuickExportInfo(L"名称|数量", L"Name|Qty", L"1|2", L"SELECT 1");
    CString a, b, c, d;
    print().GetQuickExportInfo(a, b, c, d);
    EXPECT_EQ(CString(L"名称|数量"), a);
    EXPECT_EQ(CString(L"Name|Qty"), b);
    EXPECT_EQ(CString(L"1|2"), c);
    EXPECT_EQ(CString(L"SELECT 1"), d);
    print().ClearQuickExportInfo();
    // The four strings still hold the values from the first call, so they end up empty only if
    // this call overwrites them.
    print().GetQuickExportInfo(a, b, c, d);
    EXPECT_TRUE(a.IsEmpty() && b.IsEmpty() && c.IsEmpty() && d.IsEmpty());
}

} // namespace
