// The checks a sale bill's lines pass before the bill is saved.
#include "SaleQueryFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

using Lines = std::vector<std::vector<CString>>;

// Runs the checks on a sale bill's lines for negative stock, lowest price and used member cards.
// SetUp stores products whose stock and price limits sit just beside the tested values, plus one
// saved bill for the editing cases. Tests build lines with CheckLine and pass them to a check,
// which returns whether they pass and fills in the first failing row and a message. Rows count
// from 1, and a first row of 0 means that none failed. Row messages end in "|" and are appended to
// the caller's text, while a database error replaces that text.
class SaleCheckTest : public SaleQueryTest {
protected:
    void SetUp() override
    {
        SaleQueryTest::SetUp();
        AddProd(L"S1", L"Soap", L"", L"111", L"", 3);
        // The product's stock of 9 differs from the 5 of its item S2A below. Selling 6 therefore
        // fails only if the item's stock is the one compared.
        AddProd(L"S2", L"Shirt", L"", L"111", L"DFT100", 9);
        AddItem(L"S2", L"S2A", L"", L"红", 5);
        // Its stock is 0, yet flag 16 takes it out of stock keeping, so selling 100 must pass.
        AddProd(L"SVC", L"Service", L"", L"111", L"", 0, 1 | 16);
        // Stock that is already negative separates a quantity of 0, which is flagged, from a
        // return, which is not.
        AddProd(L"NEG", L"Owed", L"", L"111", L"", -1);
        AddProd(L"L1", L"Lamp", L"", L"111", L"", 100);
        Exec(L"UPDATE T_Prod SET LowSalePrice=10 WHERE ProdID='L1'");
        AddProd(L"L2", L"Lens", L"", L"111", L"DFT100", 100);
        AddItem(L"L2", L"L2A", L"", L"蓝", 100);
        // The limit is set on the item alone, so the price test shows that an item's own lowest
        // price is used.
        Exec(L"UPDATE T_ProdItem SET LowSalePrice=8 WHERE ProdItemID='L2A'");
        AddCustomer(L"C1", L"甲");
        // A stored bill that sold 4 of S1 in two lines.
        m_storedID = AddSale(L"XSD9", L"C1", L"甲");
        AddLine(m_storedID, L"XSD9", L"C1", L"甲", {.prod = L"S1", .count = 1});
        // Splitting the 4 into 1 and 3 shows that all stored lines of the product are given back
        // when the bill is edited, not just one.
        AddLine(m_storedID, L"XSD9", L"C1", L"甲", {.prod = L"S1", .count = 3});
    }

    int m_storedID = 0;
};

// Sales of one product or item add up line by line, and the line that passes the available stock
// is flagged: with 3 in stock, 2 + 2 fails on the second sale. A blank line still counts as a row,
// hence row 3. Editing the stored bill adds back its 4, so 7 passes and 8 fails. Returns count
// wherever they stand: 5 on row 1 passes because the 2 returned on row 2 make 3 + 2 = 5.
TEST_F(SaleCheckTest, NegativeStock)
{
    // Bill ID 0 stands for a bill not saved yet, which has no stored lines to give back.
    const CString stored = [this] {
        CString s;
        s.Format(L"%d", m_storedID);
        return s;
    }();
    struct Case {
        const char* what;
        CString saleID;
        Lines lines;
        bool ok;
        int firstRow;
        const wchar_t* msg;
    } cases[] = {
        {"more than in stock", L"0", {CheckLine(L"Soap", L"S1", L"", 5)}, false, 1, L"第【1】行货品出现负库存出库。|"},
        {"exactly the stock", L"0", {CheckLine(L"Soap", L"S1", L"", 3)}, true, 0, L""},
        {"edited bill gives back all its stored lines", stored, {CheckLine(L"Soap", L"S1", L"", 7)}, true, 0, L""},
        {"edited bill, too much", stored, {CheckLine(L"Soap", L"S1", L"", 8)}, false, 1,
         L"第【1】行货品出现负库存出库。|"},
        {"lines of one product add up", L"0",
         {CheckLine(L"Soap", L"S1", L"", 2), CheckLine(L"", L"", L"", 0), CheckLine(L"Soap", L"S1", L"", 2)}, false, 3,
         L"第【3】行货品出现负库存出库。|"},
        {"a return on the bill puts stock back", L"0",
         {CheckLine(L"Soap", L"S1", L"", 5), CheckLine(L"Soap", L"S1", L"", -2)}, true, 0, L""},
        {"a return alone is never flagged", L"0", {CheckLine(L"Owed", L"NEG", L"", -2)}, true, 0, L""},
        {"quantity 0 is tested", L"0", {CheckLine(L"Owed", L"NEG", L"", 0)}, false, 1,
         L"第【1】行货品出现负库存出库。|"},
        {"SKU item stock", L"0", {CheckLine(L"Shirt", L"S2", L"S2A", 6)}, false, 1, L"第【1】行货品出现负库存出库。|"},
        {"SKU item lines add up, other products apart", L"0",
         {CheckLine(L"Shirt", L"S2", L"S2A", 4), CheckLine(L"Soap", L"S1", L"", 3),
          CheckLine(L"Shirt", L"S2", L"S2A", 2)},
         false, 3, L"第【3】行货品出现负库存出库。|"},
        {"product without stock keeping", L"0", {CheckLine(L"Service", L"SVC", L"", 100)}, true, 0, L""},
        {"product still to be created", L"0", {CheckLine(L"New", L"0", L"", 100), CheckLine(L"New", L"", L"", 100)},
         true, 0, L""},
        {"missing product", L"0", {CheckLine(L"Gone", L"NOPE", L"", 100)}, true, 0, L""},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the check writes the row itself, including 0 when everything
        // passes.
        int first = -1;
        CString msg = L"before|";
        const BOOL ok = cust.CheckNegativeStock(c.saleID, first, msg, c.lines);
        EXPECT_EQ(ok != FALSE, c.ok) << c.what;
        EXPECT_EQ(first, c.firstRow) << c.what;
        EXPECT_EQ(msg, CString(L"before|") + c.msg) << c.what;
    }
}

// Both checks give up after five failing lines, so a long bill yields a message of bounded length.
// Of the seven failing rows, 2 to 8, rows 2 to 6 are reported.
TEST_F(SaleCheckTest, ChecksStopAfterFiveFailingLines)
{
    Lines lines(7, CheckLine(L"Soap", L"S1", L"", 5));
    // A passing line in front moves the first failure to row 2, so a check that reported 1 by
    // default would be caught.
    lines.insert(lines.begin(), CheckLine(L"Service", L"SVC", L"", 1));
    Lines cheap(7, CheckLine(L"Lamp", L"L1", L"", 1, 1, 1));
    cheap.insert(cheap.begin(), CheckLine(L"Lamp", L"L1", L"", 1, 1, 50));
    // The lambdas hide the differing parameters, so one loop can apply the same expectations to
    // both checks.
    const std::vector<std::function<BOOL(int&, CString&)>> checks = {
        [&](int& f, CString& m) { return cust.CheckNegativeStock(L"0", f, m, lines); },
        [&](int& f, CString& m) { return cust.CheckLowSalePrice(f, m, cheap); },
    };
    for (const auto& check : checks) {
        int first = 0;
        CString msg;
        EXPECT_FALSE(check(first, msg));
        EXPECT_EQ(first, 2);
        CStringArray parts;
        CUtil::splitString(msg, '|', parts);
        // Five messages and the empty rest after the last "|".
        ASSERT_EQ(parts.GetSize(), 6) << msg.GetString();
        EXPECT_NE(parts[0].Find(L"第【2】行"), -1);
        EXPECT_NE(parts[4].Find(L"第【6】行"), -1);
    }
}

// The limit is held per base unit and multiplied by the line's coefficient before comparing. For a
// dozen of L1 it is 12 * 10 = 120, so 119 fails; for L2A it is 12 * 8 = 96, so 90 fails. A price
// equal to the limit passes. Lines with product ID 0 or an empty name are skipped, even at price
// 0.
TEST_F(SaleCheckTest, LowestPriceComparedInTheLineUnit)
{
    struct Case {
        const char* what;
        std::vector<CString> line;
        bool ok;
    } cases[] = {
        {"at the lowest price", CheckLine(L"Lamp", L"L1", L"", 1, 1, 10), true},
        {"under it", CheckLine(L"Lamp", L"L1", L"", 1, 1, 9.99), false},
        {"a dozen under 12 times the lowest price", CheckLine(L"Lamp", L"L1", L"", 12, 12, 119), false},
        {"a dozen at 12 times the lowest price", CheckLine(L"Lamp", L"L1", L"", 12, 12, 120), true},
        {"SKU item at its own lowest price", CheckLine(L"Lens", L"L2", L"L2A", 1, 1, 8), true},
        {"SKU item under it", CheckLine(L"Lens", L"L2", L"L2A", 1, 1, 7.5), false},
        {"SKU item by the dozen", CheckLine(L"Lens", L"L2", L"L2A", 12, 12, 90), false},
        {"product still to be created", CheckLine(L"New", L"0", L"", 1, 1, 0), true},
        {"blank row", CheckLine(L"", L"L1", L"", 1, 1, 0), true},
    };
    for (const Case& c : cases) {
        int first = -1;
        CString msg;
        const BOOL ok = cust.CheckLowSalePrice(first, msg, {c.line});
        EXPECT_EQ(ok != FALSE, c.ok) << c.what;
        EXPECT_EQ(first, c.ok ? 0 : 1) << c.what;
        EXPECT_EQ(msg, c.ok ? CString() : CString(L"第【1】行货品价格低于最低售价！|")) << c.what;
    }
}

// A card counts as used once it has an operation of type 2 that is not marked deleted. The issue
// record of type 0 does not block it, and neither does the stored sale line that already carries
// number NO1.
TEST_F(SaleCheckTest, MemberCardAlreadyUsed)
{
    AddProd(L"CARD", L"Card", L"", L"111", L"", 0, 1 | 256);
    AddLine(m_storedID, L"XSD9", L"C1", L"甲", {.prod = L"CARD", .sno = L"NO1"});
    Exec(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,ShopName) VALUES('K1','C1','甲','NO1','店')");
    Exec(L"INSERT INTO T_VipCardOptList(OptID,CardID,CardNo,OptType,ShopName,IsDelete) VALUES('O1','K1','NO1',0,'店',0)");
    Exec(L"INSERT INTO T_VipCardOptList(OptID,CardID,CardNo,OptType,ShopName,IsDelete) VALUES('O2','K1','NO1',2,'店',1)");
    // Folds both results into one number: 0 for a pass, otherwise the failing row. A failure that
    // set no row would show as -1.
    auto run = [&](const Lines& lines, CString& msg) {
        int first = -1;
        const BOOL ok = cust.CheckVipCardItemUsed(L"0", first, msg, lines);
        return ok ? 0 : first;
    };
    CString msg;
    // Only the issue and a removed use: the card may be sold again.
    EXPECT_EQ(run({CheckLine(L"Card", L"CARD", L"", 1, 1, 0, L"NO1")}, msg), 0);
    EXPECT_EQ(msg, L"");
    // Matches O2 except for its ID and IsDelete, so the changed result comes from the deletion
    // mark alone.
    Exec(L"INSERT INTO T_VipCardOptList(OptID,CardID,CardNo,OptType,ShopName,IsDelete) VALUES('O3','K1','NO1',2,'店',0)");
    EXPECT_EQ(run({CheckLine(L"Soap", L"S1", L"", 1), CheckLine(L"Card", L"CARD", L"", 1, 1, 0, L"NO1")}, msg), 2);
    EXPECT_EQ(msg, L"第【2】行关联会员卡已经消费，请先删除会员卡记录再保存！|");
    // A line without its card number field.
    msg.Empty();
    EXPECT_EQ(run({CheckLine(L"Card", L"CARD", L"", 1)}, msg), 0);
}

// A check that cannot read its tables must fail, so that an unreadable database never lets a bill
// through. The exact comparisons also show that the error text replaces earlier messages and has
// no closing "|".
TEST_F(SaleCheckTest, DatabaseErrorStopsEachCheckWithItsMessage)
{
    // The line carries a product, a price and a card number so that all three checks have
    // something to look up and reach the renamed tables.
    const Lines lines = {CheckLine(L"Soap", L"S1", L"", 1, 1, 10, L"NO1")};
    Exec(L"ALTER TABLE T_Prod RENAME TO T_Prod_gone");
    Exec(L"ALTER TABLE T_VipCard RENAME TO T_VipCard_gone");
    int first = 0;
    CString msg = L"earlier|";
    EXPECT_FALSE(cust.CheckNegativeStock(L"0", first, msg, lines));
    EXPECT_EQ(msg, L"检查货品负库存出库出现错误！");
    EXPECT_FALSE(cust.CheckVipCardItemUsed(L"0", first, msg, lines));
    EXPECT_EQ(msg, L"检查货品已经删除出现错误！");
    EXPECT_FALSE(cust.CheckLowSalePrice(first, msg, lines));
    EXPECT_EQ(msg, L"检查货品销售价格出现错误！");
}

} // namespace
} // namespace vel::testing
