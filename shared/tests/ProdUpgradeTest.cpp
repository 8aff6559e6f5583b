// A database made by an older version gets the product list's view, the
// ledger indexes and the words table of product searches when it is opened.
#include "ProdFixture.h"

#include "DBSchema.h"

namespace vel::testing {
namespace {

// The product view as older versions made it: it joined every attribute row
// of the template, so common values repeated the product's rows.
const wchar_t kOldView[] =
    L"CREATE VIEW V_PRODLISTEX AS SELECT A.ProdID AS ProdID, IFNULL(B.ProdItemID,'') AS ProdItemID,"
    L" CASE WHEN LENGTH(A.SKUID) > 0 AND A.SKUID <> '0' THEN IFNULL(B.ProdItemCode,'') ELSE A.ProdCode END AS ProdCode,"
    L" A.ProdName AS ProdName, IFNULL(B.ProdItemID,A.ProdID) AS Img, (A.TypeFlag | IFNULL(B.TypeFlag,0)) AS TypeFlag,"
    L" A.SearchCode || IFNULL(B.SearchCode,'') AS SearchCode, IFNULL(B.SalePrice,A.SalePrice) AS SalePrice,"
    L" IFNULL(B.CurStock,A.CurStock) AS CurStock, IFNULL(B.SKUVal,'') AS SKUVal, A.SKUID AS SKUID,"
    L" IFNULL(C.SKUVal,'') AS SKUValName, IFNULL(B.Status,A.Status) AS Status, A.TypeID AS TypeID"
    L" FROM T_Prod A LEFT JOIN T_ProdItem B ON A.ProdID = B.ProdID LEFT JOIN T_SKU C ON A.SKUID = C.SKUID";

class ProdUpgradeTest : public ProdTest {
protected:
    // Takes away what older versions did not have, and fills the tables the
    // way those versions did (no triggers to follow the rows).
    void MakeOldLayout()
    {
        for (const wchar_t* sql : {L"DROP INDEX PROD_STOCK_PRODINDEX", L"DROP INDEX PROD_COST_PRODINDEX",
                                   L"DROP TABLE T_ProdWordsFTS", L"DROP TABLE T_ProdWords", L"DROP VIEW V_PRODLISTEX"})
            Exec(sql);
        for (const wchar_t* t : {L"PROD_AI", L"PROD_AU", L"PROD_AD", L"ITEM_AI", L"ITEM_AU", L"ITEM_AD"})
            Exec(CString(L"DROP TRIGGER TR_PRODWORDS_") + t);
        Exec(kOldView);
        AddProd(L"P1", L"华美衬衫", L"6901");
        AddProd(L"P2", L"金星长裤", L"6902");
        AddProd(L"A", L"东方毛衣", L"", L"111", L"DFT100", 0, 3);
        AddItem(L"A", L"A1", L"A-1", L"{\"颜色\":\"灰\"}");
        AddItem(L"A", L"A2", L"A-2", L"{\"颜色\":\"红\"}");
        Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('DFT100','颜色','灰|红',5)");
    }
    int Objects(const wchar_t* type, const wchar_t* name)
    {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM sqlite_master WHERE type='%s' AND name='%s'", type, name);
        return Count(sql);
    }
    vel::db::SchemaReport Upgrade() { return vel::db::CreateTablesAndSeeds(m_db->m_db, {}); }
};

TEST_F(ProdUpgradeTest, AnOldDatabaseIsBroughtUpToDate)
{
    MakeOldLayout();
    ASSERT_EQ(Count(L"SELECT COUNT(*) FROM V_PRODLISTEX WHERE ProdID='A'"), 4);

    const vel::db::SchemaReport report = Upgrade();
    EXPECT_EQ(report.viewsCreated, std::vector<CString>{L"V_PRODLISTEX"});
    EXPECT_EQ(report.upgraded,
              (std::vector<CString>{L"PROD_STOCK_PRODINDEX", L"PROD_COST_PRODINDEX", L"T_ProdWords"}));
    for (const wchar_t* index : {L"PROD_STOCK_PRODINDEX", L"PROD_COST_PRODINDEX", L"PRODWORDS_PID"})
        EXPECT_EQ(Objects(L"index", index), 1) << CString(index).ToUtf8();
    // One row per item again, with the view's full set of columns.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM V_PRODLISTEX WHERE ProdID='A'"), 2);
    EXPECT_EQ(Scalar(L"SELECT UnitName FROM V_PRODLISTEX WHERE ProdID='P1'"), L"个");

    // The rows already there are found by searches, and later changes too.
    SetValue(L"_QUERYMODEL", L"");
    for (const wchar_t* keyword : {L"衬衫", L"华美衬衫", L"灰", L"a-2", L"东方毛衣"}) {
        const CString order = L" ORDER BY TSearchCode,SKUVal";
        EXPECT_EQ(Joined(bll.MakeProdListSQL(keyword, L"", 1, 0, 50) + order),
                  Joined(bll.MakeProdListSQL(keyword, L"", 1, 0, 50, 0) + order))
            << CString(keyword).ToUtf8();
    }
    EXPECT_EQ(Joined(bll.QueryProdList(L"灰", L"", 1, 0, 50), L"ProdItemID"), L"A1");
    Exec(L"UPDATE T_ProdItem SET SKUVal='{\"颜色\":\"灰\"}' WHERE ProdItemID='A2'");
    EXPECT_EQ(Joined(bll.QueryProdList(L"灰", L"", 1, 0, 50), L"ProdItemID"), L"A1|A2");

    // Up to date: the next opening changes nothing.
    const vel::db::SchemaReport again = Upgrade();
    EXPECT_FALSE(again.Changed());
}

TEST_F(ProdUpgradeTest, WordsAreMadeAgainWhenATriggerIsMissingOrOld)
{
    // A table made again loses its triggers, and an older version's trigger
    // may leave changes out: rows written meanwhile are not in the words.
    const wchar_t* const damages[] = {
        L"DROP TRIGGER TR_PRODWORDS_PROD_AI",
        L"DROP TRIGGER TR_PRODWORDS_PROD_AI; CREATE TRIGGER TR_PRODWORDS_PROD_AI AFTER INSERT ON T_Prod WHEN 0 BEGIN "
        L"SELECT 1; END",
    };
    for (const wchar_t* damage : damages) {
        SCOPED_TRACE(CString(damage).ToUtf8());
        Exec(L"DELETE FROM T_Prod");
        AddProd(L"P1", L"华美衬衫", L"6901");
        Exec(damage);
        AddProd(L"P2", L"华美长裤", L"6902");
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdWords WHERE Words LIKE '%长裤%'"), 0);

        EXPECT_EQ(Upgrade().upgraded, std::vector<CString>{L"T_ProdWords"});
        EXPECT_EQ(Joined(bll.QueryProdList(L"华美", L"", 1, 0, 50), L"ProdID"), L"P1|P2");
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdWords"), 2);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdWordsFTS WHERE T_ProdWordsFTS MATCH '\"华美长\"'"), 1);
        EXPECT_FALSE(Upgrade().Changed());
    }
}

// The previous version rewrote a product's words at every update of a word
// column, changed or not: its triggers are replaced alone (what they wrote is
// whole), and from then on an update that restates the texts keeps the row.
TEST_F(ProdUpgradeTest, UnchangedTextsKeepTheirWordsAndThePreviousTriggersAreReplacedAlone)
{
    AddProd(L"A", L"东方毛衣", L"", L"111", L"DFT100", 0, 3);
    AddItem(L"A", L"A1", L"A-1", L"{\"颜色\":\"灰\"}");
    for (const wchar_t* name : {L"TR_PRODWORDS_PROD_AU", L"TR_PRODWORDS_ITEM_AU"}) {
        std::wstring sql = Scalar(L"SELECT sql FROM sqlite_master WHERE name='" + CString(name) + L"'").GetString();
        const size_t when = sql.find(L" WHEN "), begin = sql.find(L" BEGIN ");
        ASSERT_TRUE(when != std::wstring::npos && begin != std::wstring::npos && when < begin) << CString(name).ToUtf8();
        sql.erase(when, begin - when);
        Exec(L"DROP TRIGGER " + CString(name) + L"; " + CString(sql.c_str()));
    }
    // A mark a rebuild of the words would drop.
    Exec(L"UPDATE T_ProdWords SET Words=Words||' 标记'");
    EXPECT_EQ(Upgrade().upgraded, std::vector<CString>{L"TR_PRODWORDS"});
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdWords WHERE Words LIKE '%标记'"), 2);
    EXPECT_FALSE(Upgrade().Changed());

    const wchar_t* const rows = L"SELECT group_concat(ID||':'||Words,'|') FROM (SELECT ID,Words FROM T_ProdWords ORDER BY RowKey)";
    const CString before = Scalar(rows);
    Exec(L"UPDATE T_Prod SET ProdName=ProdName,ProdCode=ProdCode,SearchCode=SearchCode,Remark=Remark,CurStock=5 "
         L"WHERE ProdID='A'");
    Exec(L"UPDATE T_ProdItem SET ProdItemCode=ProdItemCode,SKUVal=SKUVal,CurStock=5 WHERE ProdItemID='A1'");
    EXPECT_EQ(Scalar(rows), before);
    const struct {
        const wchar_t* change;
        const wchar_t* gone;
        const wchar_t* come;
    } changes[] = {
        {L"UPDATE T_Prod SET ProdName='西方毛衣',SearchCode='XFMY' WHERE ProdID='A'", L"东方毛衣", L"西方毛衣"},
        {L"UPDATE T_ProdItem SET SKUVal='{\"颜色\":\"红\"}' WHERE ProdItemID='A1'", L"灰", L"红"},
        {L"UPDATE T_Prod SET Remark='秋季款' WHERE ProdID='A'", nullptr, L"秋季款"},
    };
    for (const auto& c : changes) {
        Exec(c.change);
        const auto holding = [this](const CString& text) {
            return Count(L"SELECT COUNT(*) FROM T_ProdWords WHERE instr(Words,'" + text + L"')>0");
        };
        EXPECT_EQ(holding(c.come), 1) << CString(c.change).ToUtf8();
        if (c.gone) EXPECT_EQ(holding(c.gone), 0) << CString(c.change).ToUtf8();
    }
    EXPECT_EQ(Joined(bll.QueryProdList(L"西方毛衣", L"", 1, 0, 50), L"ProdID"), L"A");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdWords WHERE Words LIKE '%标记'"), 0);
}

TEST_F(ProdUpgradeTest, TheIndexDoesNotMergeAtEveryCommit)
{
    const wchar_t* const setting = L"SELECT v FROM T_ProdWordsFTS_config WHERE k='automerge'";
    EXPECT_EQ(Scalar(setting), L"0");
    Exec(L"INSERT INTO T_ProdWordsFTS(T_ProdWordsFTS,rank) VALUES('automerge',4)");
    EXPECT_EQ(Upgrade().upgraded, std::vector<CString>{L"T_ProdWordsFTS"});
    EXPECT_EQ(Scalar(setting), L"0");
    EXPECT_FALSE(Upgrade().Changed());
}

TEST_F(ProdUpgradeTest, ADatabaseWithoutTheWordsTableIsSearchedThePlainWay)
{
    AddProd(L"P1", L"华美衬衫", L"6901");
    Exec(L"DROP TABLE T_ProdWordsFTS");
    EXPECT_EQ(bll.MakeProdListSQL(L"衬衫", L"", 1, 0, 50), bll.MakeProdListSQL(L"衬衫", L"", 1, 0, 50, 0));
    EXPECT_EQ(Joined(bll.QueryProdList(L"衬衫", L"", 1, 0, 50), L"ProdID"), L"P1");
}

} // namespace
} // namespace vel::testing
