// Opening a shop that lacks indexes a later version added tells how far their
// building has come, from its start to its end and within a long index; the
// upgrade runs what it ran before, stays one transaction, and tells nothing
// when there is nothing to build.
#include "DBAdapterFixture.h"

#include "CppSQLite3U.h"
#include "DBSchema.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

class IndexBuildProgressTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // Enough lines that building an index over them takes the engine
        // some hundred thousand steps.
        Exec(L"INSERT INTO T_SaleList(SaleID,SaleDate,CompanyCode,CompanyName,SaleCode,SaleBillCode,SaleCount,SaleAmount,Copies) "
             L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000) "
             L"SELECT i/4, printf('2024-05-%02d 10:00:00', i%28+1), 'K'||(i%50), 'C'||(i%50), 'P'||(i%300), 'XSD'||(i/4), 1, i*0.5, 1 FROM n");
    }

    struct Run {
        std::vector<int> told;           // every figure, in order
        std::vector<std::string> statements;
        std::vector<CString> upgraded;
    };

    // Opens the database again as the start does, following the progress
    // (or not) and recording the statements run.
    Run Open(bool follow)
    {
        Run r;
        vel::db::SchemaOptions o;
        o.execDML = [&](const CString& sql) {
            r.statements.push_back(sql.ToUtf8());
            return m_db->m_db.execDML(sql);
        };
        if (follow) o.onIndexProgress = [&](int perMille) { r.told.push_back(perMille); };
        r.upgraded = vel::db::CreateTablesAndSeeds(m_db->m_db, o).upgraded;
        return r;
    }

    bool IndexExists(const wchar_t* name)
    {
        return Count((CString(L"SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='") + name + L"'")
                         .GetString()) == 1;
    }

    // The stock report index as its first version made it.
    void OldStockIndex()
    {
        Exec(L"DROP INDEX PROD_STOCK_REPORTINDEX");
        Exec(L"CREATE INDEX PROD_STOCK_REPORTINDEX ON T_ProdStock(ProdID,ProdItemID,ChangeDate)");
    }
};

void ExpectWholeRun(const std::vector<int>& told)
{
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), 1000);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    // The end is told once, when everything is built.
    EXPECT_EQ(std::count(told.begin(), told.end(), 1000), 1);
}

TEST_F(IndexBuildProgressTest, ToldFromStartToEndForWhatAnOldShopLacks)
{
    struct Case {
        const char* what;
        std::vector<const wchar_t*> drop;
        bool oldStockIndex;
        std::vector<CString> made;
    };
    const Case cases[] = {
        {"two report indexes", {L"SALELIST_CUSTRPTINDEX", L"SALELIST_DAYRPTINDEX"}, false,
         {L"SALELIST_CUSTRPTINDEX", L"SALELIST_DAYRPTINDEX"}},
        // Dropped and made again in its current form.
        {"the stock report index of the first version", {}, true, {L"PROD_STOCK_REPORTINDEX"}},
        {"indexes of several versions", {L"SALELIST_SALEIDINDEX", L"SALE_DATEINDEX", L"SALELIST_CARDINDEX"}, true,
         {L"SALELIST_SALEIDINDEX", L"SALE_DATEINDEX", L"PROD_STOCK_REPORTINDEX", L"SALELIST_CARDINDEX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const wchar_t* name : c.drop) Exec((CString(L"DROP INDEX ") + name).GetString());
        if (c.oldStockIndex) OldStockIndex();
        const Run r = Open(true);
        EXPECT_EQ(r.upgraded, c.made);
        ExpectWholeRun(r.told);
        for (const CString& name : c.made) EXPECT_TRUE(IndexExists(name)) << name.ToUtf8();
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM pragma_index_info('PROD_STOCK_REPORTINDEX')"), 7);
    }
}

TEST_F(IndexBuildProgressTest, MovesWithinALongIndex)
{
    Exec(L"DROP INDEX SALELIST_CUSTRPTINDEX");
    const Run r = Open(true);
    ExpectWholeRun(r.told);
    // One index: every figure between the two ends comes from inside it.
    std::vector<int> between;
    for (int v : r.told)
        if (v > 0 && v < 1000 && std::find(between.begin(), between.end(), v) == between.end()) between.push_back(v);
    EXPECT_GE(between.size(), 10u) << ::testing::PrintToString(r.told);
    // It starts from its beginning, not in one jump.
    ASSERT_FALSE(between.empty());
    EXPECT_LT(between.front(), 100);
}

// An index that an older shop has in a narrower form is dropped and made
// again: the plan counts it by the form it is made in, so the figure neither
// stands short of the end while a wider index is still being built nor jumps
// to the end from far below it.
TEST_F(IndexBuildProgressTest, AnIndexMadeAgainWiderCountsByItsNewForm)
{
    Exec(L"INSERT INTO T_SaleOrderItem(OrderID,CompanyCode,ProdID,ProdName,BillDate,RowID) "
         L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000) "
         L"SELECT i/5, 'K'||(i%50), 'P'||(i%300), '货品', printf('2024-05-%02d', i%28+1), 'R'||i FROM n");
    Exec(L"DROP INDEX SALEORDERITEM_ORDERIDINDEX");
    Exec(L"DROP INDEX SALEORDERITEM_DATEINDEX");
    Exec(L"CREATE INDEX SALEORDERITEM_ORDERIDINDEX ON T_SaleOrderItem(OrderID)");
    Exec(L"CREATE INDEX SALEORDERITEM_DATEINDEX ON T_SaleOrderItem(BillDate)");
    // The figures, with -1 where the second index starts.
    std::vector<int> told;
    vel::db::SchemaOptions o;
    o.execDML = [&](const CString& sql) {
        if (sql.Find(L"INDEX IF NOT EXISTS SALEORDERITEM_DATEINDEX") != -1) told.push_back(-1);
        return m_db->m_db.execDML(sql);
    };
    o.onIndexProgress = [&](int perMille) { told.push_back(perMille); };
    EXPECT_EQ(vel::db::CreateTablesAndSeeds(m_db->m_db, o).upgraded,
              (std::vector<CString>{L"SALEORDERITEM_ORDERIDINDEX", L"SALEORDERITEM_DATEINDEX"}));
    const auto second = std::find(told.begin(), told.end(), -1);
    ASSERT_NE(second, told.end()) << ::testing::PrintToString(told);
    std::vector<int> figures(told.begin(), second);
    figures.insert(figures.end(), second + 1, told.end());
    ExpectWholeRun(figures);
    // The first holds 13 columns of every line, the second 2: about two
    // thirds of the work is done when the second starts.
    ASSERT_NE(second, told.begin());
    EXPECT_GT(*(second - 1), 550) << ::testing::PrintToString(told);
    EXPECT_LT(*std::max_element(told.begin(), second), 800) << ::testing::PrintToString(told);
    // The last figure before the end comes when the second is built.
    ASSERT_GE(figures.size(), 2u);
    EXPECT_GE(figures[figures.size() - 2], 950) << ::testing::PrintToString(told);
}

TEST_F(IndexBuildProgressTest, NothingToldWhenNothingIsMissing)
{
    EXPECT_TRUE(Open(true).told.empty());
    // Also after an upgrade: the second opening finds everything there.
    Exec(L"DROP INDEX SALELIST_DAYRPTINDEX");
    EXPECT_FALSE(Open(true).told.empty());
    const Run again = Open(true);
    EXPECT_TRUE(again.told.empty());
    EXPECT_TRUE(again.upgraded.empty());
}

TEST_F(IndexBuildProgressTest, RunsTheSameStatementsAsWithoutProgress)
{
    const auto oldShop = [this] {
        for (const wchar_t* name : {L"SALELIST_CUSTRPTINDEX", L"SALELIST_DAYRPTINDEX", L"SALE_BILLRATEINDEX"})
            Exec((CString(L"DROP INDEX ") + name).GetString());
        OldStockIndex();
        Exec(L"DROP TRIGGER TR_PRODWORDS_PROD_AI");
    };
    oldShop();
    const Run plain = Open(false);
    oldShop();
    const Run followed = Open(true);
    EXPECT_FALSE(followed.told.empty());
    EXPECT_EQ(followed.statements, plain.statements);
    EXPECT_EQ(followed.upgraded, plain.upgraded);
    // The words table, made again with its own indexes, is among them.
    EXPECT_NE(std::find(plain.upgraded.begin(), plain.upgraded.end(), CString(L"T_ProdWords")), plain.upgraded.end());
}

// The program's start opens the database deep inside: the window that shows
// the progress is told through the scope around it, and only while it lives.
TEST_F(IndexBuildProgressTest, TheStartTellsTheScopeAroundIt)
{
    Exec(L"DROP INDEX SALELIST_DAYRPTINDEX");
    std::vector<int> told;
    {
        vel::db::IndexProgressScope shown([&](int perMille) { told.push_back(perMille); });
        ASSERT_TRUE(db().StartUpDatabase());
    }
    ExpectWholeRun(told);
    EXPECT_TRUE(IndexExists(L"SALELIST_DAYRPTINDEX"));

    Exec(L"DROP INDEX SALELIST_DAYRPTINDEX");
    const size_t before = told.size();
    ASSERT_TRUE(db().StartUpDatabase());
    EXPECT_EQ(told.size(), before);
    EXPECT_TRUE(IndexExists(L"SALELIST_DAYRPTINDEX"));
}

TEST_F(IndexBuildProgressTest, AFailureInTheMiddleLeavesNoIndexAndNoFollowing)
{
    Exec(L"DROP INDEX SALELIST_CUSTRPTINDEX");
    Exec(L"DROP INDEX SALELIST_DAYRPTINDEX");
    std::vector<int> told;
    vel::db::SchemaOptions o;
    o.execDML = [&](const CString& sql) {
        // The second index fails as a full disk would fail it.
        if (sql.Find(L"SALELIST_DAYRPTINDEX") != -1) m_db->m_db.execDML(L"INSERT INTO NoSuchTable VALUES(1)");
        return m_db->m_db.execDML(sql);
    };
    o.onIndexProgress = [&](int perMille) { told.push_back(perMille); };
    EXPECT_THROW(vel::db::CreateTablesAndSeeds(m_db->m_db, o), CppSQLite3Exception);
    // One transaction: the first index went with the second.
    EXPECT_FALSE(IndexExists(L"SALELIST_CUSTRPTINDEX"));
    EXPECT_FALSE(IndexExists(L"SALELIST_DAYRPTINDEX"));
    ASSERT_FALSE(told.empty());
    EXPECT_LT(told.back(), 1000);
    // The engine no longer calls back into the run that ended.
    const size_t before = told.size();
    Exec(L"CREATE INDEX SCRATCH_INDEX ON T_SaleList(CompanyName,SaleDate,SaleAmount)");
    EXPECT_EQ(told.size(), before);
}

} // namespace
} // namespace vel::testing
