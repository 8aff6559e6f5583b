// Units of a product and the unit dictionary.
#include "ProdFixture.h"
#include "NewKeyCheck.h"

namespace vel::testing {
namespace {

// ShowUnits joins all marked units with "|", so comparing it with a single id also proves that
// there is exactly one mark: two would read like "111|116" and none would be empty.
class ProdUnitTest : public ProdTest {
protected:
    // The units of P1 that show the stock.
    std::wstring ShowUnits() { return Joined(L"SELECT MuUnitID FROM T_MultiUnit WHERE ProdID='P1' AND IsShowStock=1"); }
};

// One save: the marks before it, the unit being saved, and the unit that must hold the only mark
// afterwards.
struct ShowCase {
    const char* name;
    int baseShows;      // the base row "111" shows the stock
    const wchar_t* aux; // an existing auxiliary unit, "" for none
    int auxShows;
    const wchar_t* newUnit;
    int newShows;
    const wchar_t* expected;
};

// A new unit saved with the mark takes it from whichever row had it. One saved without it changes
// nothing unless no row is marked; then the base row 111 gets it, as in the last case.
TEST_F(ProdUnitTest, SavingAUnitKeepsExactlyOneStockDisplayUnit)
{
    const ShowCase cases[] = {
        {"new shown unit takes the mark from the base", 1, L"", 0, L"116", 1, L"116"},
        {"new shown unit takes it from another auxiliary", 0, L"112", 1, L"116", 1, L"116"},
        {"unshown unit leaves the base's mark", 1, L"", 0, L"116", 0, L"111"},
        {"unshown unit leaves another auxiliary's mark", 0, L"112", 1, L"116", 0, L"112"},
        {"nobody shows: the base takes it", 0, L"112", 0, L"116", 0, L"111"},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(L"DELETE FROM T_MultiUnit");
        AddUnitRow(L"P1", L"111", L"111", c.baseShows);
        if (*c.aux) AddUnitRow(L"P1", L"111", c.aux, c.auxShows, 6);
        // The empty first argument is the row ID and means a new row.
        EXPECT_TRUE(bll.SaveMultiUnit(L"", L"P1", L"111", c.newUnit, c.newShows, 12, 11, 10, 12));
        EXPECT_EQ(c.expected, ShowUnits());
    }
}

TEST_F(ProdUnitTest, SavingWritesPricesWithThePriceDecimalsAndUpdatesByRowId)
{
    AddUnitRow(L"P1", L"111", L"111", 1);
    // The last four arguments are sale price, wholesale price, purchase price and exchange rate.
    // Prices are rounded to two decimals, so 2.456 becomes 2.46 and 1.004 becomes 1, while the
    // rate keeps six: 12.3456789 becomes 12.345679.
    ASSERT_TRUE(bll.SaveMultiUnit(L"", L"P1", L"111", L"116", 0, 2.456, 2.3, 1.004, 12.3456789));
    EXPECT_EQ(L"2.46|2.3|1|12.345679",
              Joined(L"SELECT SalePrice||'|'||WholeSalePrice||'|'||InPrice||'|'||ExRate FROM T_MultiUnit "
                     L"WHERE MuUnitID='116'"));
    const CString id = Scalar(L"SELECT ID FROM T_MultiUnit WHERE MuUnitID='116'");
    // With a row ID the same row changes its unit from 116 to 112, and the mark moves to it from
    // the base.
    ASSERT_TRUE(bll.SaveMultiUnit(id, L"P1", L"111", L"112", 1, 30, 29, 28, 10));
    EXPECT_EQ(L"112", Joined(L"SELECT MuUnitID FROM T_MultiUnit WHERE UnitID<>MuUnitID"));
    EXPECT_EQ(L"112", ShowUnits());
    // Still the base and one auxiliary row: the second save did not insert.
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_MultiUnit"));
}

// Two kinds of failure: a missing product, main unit or auxiliary unit returns FALSE and writes
// nothing, while a unit the product already has raises a database exception. A caller that wants
// to avoid the exception asks ExistsAuxUnit first.
TEST_F(ProdUnitTest, SavingRefusesMissingIdsAndAnExistingUnitRaises)
{
    EXPECT_FALSE(bll.SaveMultiUnit(L"", L"", L"111", L"116", 0, 1, 1, 1, 2));
    EXPECT_FALSE(bll.SaveMultiUnit(L"", L"P1", L"", L"116", 0, 1, 1, 1, 2));
    EXPECT_FALSE(bll.SaveMultiUnit(L"", L"P1", L"111", L"", 0, 1, 1, 1, 2));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_MultiUnit"));
    AddUnitRow(L"P1", L"111", L"116", 0, 6);
    EXPECT_TRUE(bll.ExistsAuxUnit(L"P1", L"116"));
    EXPECT_THROW(bll.SaveMultiUnit(L"", L"P1", L"111", L"116", 0, 1, 1, 1, 2), CppSQLite3Exception);
}

TEST_F(ProdUnitTest, DeletingAUnitLeavesOneStockDisplayUnit)
{
    struct Case {
        const char* name;
        const wchar_t* shown; // the unit that shows before
        const wchar_t* deleted;
        const wchar_t* expected;
    } cases[] = {
        {"deleting the shown unit gives the mark to the base", L"116", L"116", L"111"},
        {"another auxiliary keeps its mark", L"112", L"116", L"112"},
        {"the base keeps its mark", L"111", L"116", L"111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(L"DELETE FROM T_MultiUnit");
        // Exactly one of the three rows gets the mark. The CString makes this a comparison of
        // text; comparing the bare pointers would depend on whether equal literals share storage.
        for (const wchar_t* u : {L"111", L"112", L"116"}) AddUnitRow(L"P1", L"111", u, CString(u) == c.shown, 6);
        EXPECT_TRUE(bll.DeleteMultiUnit(L"P1", c.deleted));
        EXPECT_EQ(0, Count(CString(L"SELECT COUNT(*) FROM T_MultiUnit WHERE MuUnitID='") + c.deleted + L"'"));
        EXPECT_EQ(c.expected, ShowUnits());
    }
    EXPECT_FALSE(bll.DeleteMultiUnit(L"P1", L""));
}

// One sale line or one purchase line is enough. Unit 113 appears only on a line of P2, so it does
// not count for P1.
TEST_F(ProdUnitTest, AUnitIsInUseWhenABillLineOfTheProductShowsIt)
{
    AddSaleLine(L"P1", L"", L"XS1", L"2020-01-01", 1, 1, L"116");
    AddPurchaseLine(L"P1", L"", L"CG1", L"2020-01-01", 1, 1, L"112");
    AddSaleLine(L"P2", L"", L"XS2", L"2020-01-01", 1, 1, L"113");
    struct {
        const wchar_t* prod;
        const wchar_t* unit;
        BOOL used;
    } cases[] = {{L"P1", L"116", TRUE}, {L"P1", L"112", TRUE}, {L"P1", L"113", FALSE}, {L"P1", L"", FALSE}};
    for (const auto& c : cases) EXPECT_EQ(c.used, bll.IsMultiUnitUsed(c.prod, c.unit)) << c.unit;
}

TEST_F(ProdUnitTest, AuxiliaryUnitChecks)
{
    // A base row is one whose UnitID and MuUnitID are equal.
    AddUnitRow(L"P1", L"111", L"111", 1);
    EXPECT_FALSE(bll.HasAuxUnit(L"P1"));
    EXPECT_FALSE(bll.ExistsAuxUnit(L"P1", L"111")); // the base row is no auxiliary unit
    AddUnitRow(L"P1", L"111", L"116", 0, 6);
    EXPECT_TRUE(bll.HasAuxUnit(L"P1"));
    EXPECT_TRUE(bll.ExistsAuxUnit(L"P1", L"116"));
    EXPECT_FALSE(bll.ExistsAuxUnit(L"", L"116"));
    EXPECT_FALSE(bll.HasAuxUnit(L""));
    EXPECT_EQ(1, bll.GetMultiUnitShowStock(L"P1", L"111"));
    EXPECT_EQ(0, bll.GetMultiUnitShowStock(L"P1", L"116"));
    // A unit without a row gives 0, the same as an unmarked one, so the result cannot tell the two
    // apart.
    EXPECT_EQ(0, bll.GetMultiUnitShowStock(L"P1", L"999"));

    // The base row is left out of the list. The rows hold only unit ids, so both names have to be
    // looked up in the unit dictionary.
    Json::Value list = bll.GetMultiUnitList(L"P1");
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("116", list[0]["MuUnitID"].asString());
    EXPECT_EQ("箱", list[0]["MuUnitName"].asString());
    EXPECT_EQ("个", list[0]["UnitName"].asString());
}

// The main unit is stored in the product, its base row and its bill lines, and all of them must
// change together.
TEST_F(ProdUnitTest, ChangingTheMainUnitRewritesTheBaseRowAndTheBillLines)
{
    AddProd(L"P1", L"Tea");
    AddUnitRow(L"P1", L"111", L"111", 1);
    AddSaleLine(L"P1", L"", L"XS1", L"2020-01-01", 1);
    AddPurchaseLine(L"P1", L"", L"CG1", L"2020-01-01", 1);
    AddSaleLine(L"P2", L"", L"XS2", L"2020-01-01", 1);
    ASSERT_TRUE(bll.ChangeProdMainUnit(L"P1", L"119"));
    EXPECT_EQ(L"119", std::wstring(Scalar(L"SELECT UnitID FROM T_Prod WHERE ProdID='P1'")));
    // Both columns change; if only one did, the base row would pass for an auxiliary unit.
    EXPECT_EQ(L"119|119", Joined(L"SELECT UnitID||'|'||MuUnitID FROM T_MultiUnit WHERE ProdID='P1'"));
    // SaleCode holds the product's id here, not the bill's number, which is XS1.
    EXPECT_EQ(L"119|119", Joined(L"SELECT SaleUnitCode||'|'||SaleShowUnitCode FROM T_SaleList WHERE SaleCode='P1'"));
    EXPECT_EQ(L"119|119",
              Joined(L"SELECT ProdUnitCode||'|'||ProdShowUnitCode FROM T_PurchaseList WHERE ProdCode='P1'"));
    EXPECT_EQ(L"111", Joined(L"SELECT SaleUnitCode FROM T_SaleList WHERE SaleCode='P2'"));
    EXPECT_FALSE(bll.ChangeProdMainUnit(L"", L"119"));
}

TEST_F(ProdUnitTest, UnitDictionary)
{
    // The dictionary already has units, so places and the final size are measured from this count.
    const int seeded = Count(L"SELECT COUNT(*) FROM T_Unit");
    CString id;
    ASSERT_TRUE(bll.SaveUnit(L"盒子", id));
    EXPECT_TRUE(IsNewKey(id));
    EXPECT_EQ(seeded + 1, Count(CString(L"SELECT SortID FROM T_Unit WHERE UnitID='") + id + L"'"));
    EXPECT_EQ(L"hz", std::wstring(Scalar(CString(L"SELECT SearchCode FROM T_Unit WHERE UnitID='") + id + L"'")));

    CString same = id;
    // The quote in the name must reach the table intact.
    ASSERT_TRUE(bll.SaveUnit(L"O'Box", same));
    EXPECT_EQ(id, same);
    EXPECT_EQ(L"O'Box|" + std::to_wstring(seeded + 1),
              Joined(CString(L"SELECT UnitName||'|'||SortID FROM T_Unit WHERE UnitID='") + id + L"'"));

    // The first argument is the unit to leave out of the check; an empty one leaves out none, so
    // the same name then counts as taken.
    EXPECT_FALSE(bll.ExistsUnitName(id, L"O'Box"));
    EXPECT_TRUE(bll.ExistsUnitName(L"", L"O'Box"));
    EXPECT_TRUE(bll.ExistsUnitName(id, L"个"));
    EXPECT_FALSE(bll.ExistsUnitName(id, L""));
    CString none;
    EXPECT_FALSE(bll.SaveUnit(L"", none));

    AddUnitRow(L"P1", L"111", L"111", 1);
    EXPECT_TRUE(bll.IsUnitInMultiUnit(L"111"));
    EXPECT_FALSE(bll.IsUnitInMultiUnit(id));
    EXPECT_TRUE(bll.DeleteUnit(id));
    EXPECT_FALSE(bll.DeleteUnit(L""));
    Json::Value units = bll.GetUnitListJson();
    ASSERT_EQ(static_cast<unsigned>(seeded), units.size());
    EXPECT_EQ("个", units[0]["UnitName"].asString());
}

TEST_F(ProdUnitTest, PricePerAuxiliaryPricingUnit)
{
    AddProd(L"P1", L"Tea");
    // The cases run in order on one product, each starting from what the last one left. The switch
    // sets or clears bit 0x20 of TypeFlag and keeps bit 1, giving 33 or 1. An empty unit name
    // removes the stored row.
    struct {
        int enabled;
        const wchar_t* unit;
        double price;
        int flag;
        const wchar_t* row; // unit name and price of the stored row
    } cases[] = {
        {1, L"箱", 3.5, 1 | 0x20, L"箱|3.5"},
        {0, L"", 0, 1, L""},
        {0, L"提", 2, 1, L"提|2"}, // a new unit is added; the row is kept whatever the switch says
        {1, L"", 0, 1 | 0x20, L""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(1, bll.SaveProdSecPrice(L"P1", c.enabled, c.unit, c.price));
        EXPECT_EQ(c.flag, Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='P1'")) << c.unit;
        CppSQLite3Query q = bll.GetProdSecPriceList(L"P1");
        std::wstring row;
        if (!q.eof()) row = std::wstring(q.getStringField(L"UnitName").GetString()) + L"|" + q.getStringField(L"Price").GetString();
        q.finalize();
        EXPECT_EQ(c.row, row) << c.unit;
    }
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitName='提'"));

    // A failing write leaves the product as it was.
    Exec(L"CREATE TRIGGER NoPrice BEFORE INSERT ON T_ProdSecPrice BEGIN SELECT RAISE(ABORT,'refused'); END");
    EXPECT_THROW(bll.SaveProdSecPrice(L"P1", 0, L"箱", 1), CppSQLite3Exception);
    // The last case left the flag at 33 and the refused save would have cleared 0x20, so 33 here
    // means that the flag change was undone together with the failed insert.
    EXPECT_EQ(1 | 0x20, Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='P1'"));
}

} // namespace
} // namespace vel::testing
