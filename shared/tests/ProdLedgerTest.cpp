// The stock ledger of a product: rebuild from bill lines, counted stock, and
// the history queries.
#include "ProdFixture.h"
#include "NewKeyCheck.h"

namespace vel::testing {
namespace {

using ProdLedgerTest = ProdTest;

TEST_F(ProdLedgerTest, RebuildKeepsManualAndOtherRowsAndRewritesBillRows)
{
    AddProd(L"P1", L"Tea", L"100", L"111", L"", 99);
    AddStockRow(L"P1", L"", L"初始库存", 10);
    AddStockRow(L"P1", L"", L"手动调整", 2);
    AddStockRow(L"P1", L"", L"报废出库", -1);
    AddStockRow(L"P1", L"", L"销售出货", -50, L"OLD"); // stale: no such line any more
    AddSaleLine(L"P1", L"", L"XS2", L"2020-02-02", 3, 4.5);
    AddSaleLine(L"P1", L"", L"XS1", L"2020-02-01", 1, 4);
    AddPurchaseLine(L"P1", L"", L"CG1", L"2020-01-15", 5, 2);
    AddProd(L"P2", L"Other");
    AddSaleLine(L"P2", L"", L"XS3", L"2020-02-01", 7);

    CString stock;
    ASSERT_TRUE(bll.RebuildProdStock(L"P1", L"", stock));
    // 10 + 2 - 1 - 3 - 1 + 5
    EXPECT_EQ(L"12.00", std::wstring(stock));
    EXPECT_DOUBLE_EQ(12, ProdStock(L"P1"));
    EXPECT_EQ(L"初始库存|手动调整|报废出库|销售出货 XS1 -1|销售出货 XS2 -3|采购进货 CG1 5",
              Joined(L"SELECT ChangeType||IFNULL(' '||NULLIF(BillCode,'')||' '||Count,'') FROM T_ProdStock "
                     L"WHERE ProdID='P1' ORDER BY ID"));
    EXPECT_EQ(L"2020-02-01|4", Joined(L"SELECT ChangeDate||'|'||Price FROM T_ProdStock WHERE BillCode='XS1'"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ProdID='P2'"));
}

TEST_F(ProdLedgerTest, RebuildSumsEveryItemAndSkipsServiceAndVanishedItems)
{
    AddProd(L"A1", L"Shirt", L"", L"111", L"DFT100");
    AddItem(L"A1", L"I1", L"S1", L"{\"颜色\":\"红\"}");
    AddItem(L"A1", L"I2", L"S2", L"{\"颜色\":\"蓝\"}", 0, L"0"); // deleted items count in a rebuild
    AddStockRow(L"A1", L"I1", L"初始库存", 4);
    AddStockRow(L"A1", L"I2", L"初始库存", 1);
    AddPurchaseLine(L"A1", L"I1", L"CG1", L"2020-01-01", 2.236);
    AddSaleLine(L"A1", L"I9", L"XS9", L"2020-01-01", 1); // item gone from the view
    AddProd(L"S1", L"Haircut", L"", L"111", L"", 0, 1 | 16);
    AddSaleLine(L"S1", L"", L"XS1", L"2020-01-01", 1);

    CString stock;
    ASSERT_TRUE(bll.RebuildProdStock(L"A1", L"I1", stock));
    EXPECT_EQ(L"6.24", std::wstring(stock)); // rounded to the count decimals
    EXPECT_DOUBLE_EQ(6.24, ItemStock(L"I1"));
    EXPECT_DOUBLE_EQ(1, ItemStock(L"I2"));
    EXPECT_DOUBLE_EQ(7.24, ProdStock(L"A1"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE BillCode='XS9'"));

    EXPECT_EQ(1, bll.RebuildProdStock(L"S1", L""));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ProdID='S1'"));
    EXPECT_EQ(0, bll.RebuildProdStock(L"", L""));
}

TEST_F(ProdLedgerTest, RebuildFailureRaisesOrAnswersFalseByForm)
{
    AddProd(L"P1", L"Tea");
    Exec(L"DROP TABLE T_PurchaseList");
    EXPECT_THROW(bll.RebuildProdStock(L"P1", L""), CppSQLite3Exception);
    CString stock;
    EXPECT_FALSE(bll.RebuildProdStock(L"P1", L"", stock));
}

TEST_F(ProdLedgerTest, SettingCountedStockOfAnItem)
{
    AddProd(L"A1", L"Shirt", L"", L"111", L"DFT100", 9);
    AddItem(L"A1", L"I1", L"S1", L"{}", 3);
    AddItem(L"A1", L"I2", L"S2", L"{}", 4, L"1", L"已盘点");
    AddItem(L"A1", L"I3", L"S3", L"{}", 2, L"0"); // deleted: neither summed nor needed for the mark

    ASSERT_TRUE(bll.SetProdCurStock(L"A1", L"I1", 1, 5));
    EXPECT_DOUBLE_EQ(5, ItemStock(L"I1"));
    EXPECT_DOUBLE_EQ(9, ProdStock(L"A1"));
    EXPECT_EQ(L"已盘点", std::wstring(Scalar(L"SELECT CheckStock FROM T_Prod WHERE ProdID='A1'")));
    EXPECT_EQ(L"手动调整|I1|2|从[3.00]调整为[5.00]  操作:boss",
              Joined(L"SELECT ChangeType||'|'||ProdItemID||'|'||Count||'|'||Remark FROM T_ProdStock"));
    EXPECT_TRUE(IsNewKey(Scalar(L"SELECT FileKey FROM T_ProdStock")));

    // Unchecking one item unchecks the product; an unchanged count writes no row.
    ASSERT_TRUE(bll.SetProdCurStock(L"A1", L"I2", 0, 4 + 1e-13));
    EXPECT_EQ(L"", std::wstring(Scalar(L"SELECT CheckStock FROM T_Prod WHERE ProdID='A1'")));
    EXPECT_EQ(L"", std::wstring(Scalar(L"SELECT CheckStock FROM T_ProdItem WHERE ProdItemID='I2'")));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdStock"));
    EXPECT_FALSE(bll.SetProdCurStock(L"", L"I1", 1, 1));
}

TEST_F(ProdLedgerTest, SettingCountedStockOfASimpleProductAndRebuildingKeepsIt)
{
    AddProd(L"P1", L"Tea", L"100", L"111", L"", 10);
    AddStockRow(L"P1", L"", L"初始库存", 10);
    ASSERT_TRUE(bll.SetProdCurStock(L"P1", L"", 1, 7.5));
    EXPECT_DOUBLE_EQ(7.5, ProdStock(L"P1"));
    EXPECT_EQ(L"已盘点", std::wstring(Scalar(L"SELECT CheckStock FROM T_Prod WHERE ProdID='P1'")));
    EXPECT_EQ(L"-2.5", Joined(L"SELECT Count FROM T_ProdStock WHERE ChangeType='手动调整'"));
    AddSaleLine(L"P1", L"", L"XS1", L"2020-03-01", 1);
    ASSERT_EQ(1, bll.RebuildProdStock(L"P1", L""));
    EXPECT_DOUBLE_EQ(6.5, ProdStock(L"P1"));
}

TEST_F(ProdLedgerTest, BillMadeRowsAreThoseWithABillCode)
{
    AddStockRow(L"P1", L"", L"初始库存", 1);
    AddStockRow(L"A1", L"I1", L"销售出货", -1, L"XS1");
    EXPECT_FALSE(bll.HasProdBillStock(L"P1"));
    EXPECT_TRUE(bll.HasItemBillStock(L" A1 ", L"I1 "));
    EXPECT_FALSE(bll.HasItemBillStock(L"A1", L"I2"));
    EXPECT_FALSE(bll.HasItemBillStock(L"", L"I1"));
    AddStockRow(L"P1", L"", L"采购进货", 1, L"CG1");
    EXPECT_TRUE(bll.HasProdBillStock(L"P1"));
}

TEST_F(ProdLedgerTest, StockHistoryFiltersByDateAndAttributeNewestFirst)
{
    AddProd(L"A1", L"Shirt", L"", L"111", L"DFT100");
    AddItem(L"A1", L"I1", L"S1", L"{\"颜色\":\"红\"}");
    AddItem(L"A1", L"I2", L"S2", L"{\"颜色\":\"蓝\"}");
    AddStockRow(L"A1", L"I1", L"初始库存", 1, L"", L"2020-01-01");
    AddStockRow(L"A1", L"I2", L"初始库存", 1, L"", L"2020-01-02");
    AddStockRow(L"A1", L"I1", L"销售出货", -1, L"XS1", L"2020-01-02");
    AddStockRow(L"A1", L"I1", L"销售出货", -1, L"XS2", L"2020-03-01");
    AddStockRow(L"A1", L"I7", L"初始库存", 1, L"", L"2020-01-02"); // no view row

    EXPECT_EQ(L"XS1|", Joined(bll.GetProdStockHistory(L"A1", L"2020-01-01", L"2020-02-01", L"红"), L"BillCode"));
    EXPECT_EQ(L"", Joined(bll.GetProdStockHistory(L"A1", L"2020-01-01", L"2020-02-01", L"绿"), L"BillCode"));
    EXPECT_EQ(L"I1|I2|I1", Joined(bll.GetProdStockHistory(L"A1", L"2020-01-01", L"2020-02-01", L""), L"ProdItemID"));
    EXPECT_TRUE(bll.GetProdStockHistory(L"", L"2020-01-01", L"2020-12-31", L"").isNull());
}

TEST_F(ProdLedgerTest, OtherStockRecordsSplitInAndOutAndQuoteTheTypeList)
{
    AddProd(L"P1", L"Tea");
    AddProd(L"P2", L"Gone", L"", L"111", L"", 0, 1, L"0");
    AddStockRow(L"P1", L"", L"成品入库", 3, L"", L"2020-01-01");
    AddStockRow(L"P1", L"", L"报废出库", -2, L"", L"2020-01-02");
    AddStockRow(L"P1", L"", L"销售出货", -1, L"XS1", L"2020-01-03");
    AddStockRow(L"P2", L"", L"报废出库", -5, L"", L"2020-01-02");

    CppSQLite3Query q = bll.QueryOtherStockRecords(L"", L"", L"", L"2020-01-01", L"2020-12-31", L"");
    std::wstring seen;
    for (; !q.eof(); q.nextRow())
        seen += std::wstring(q.getStringField(L"ChangeType").GetString()) + L" in " +
                q.getStringField(L"InCount").GetString() + L" out " + q.getStringField(L"OutCount").GetString() + L";";
    q.finalize();
    EXPECT_EQ(L"报废出库 in 0 out -2;成品入库 in 3 out 0;", seen);

    EXPECT_EQ(1, Rows(bll.QueryOtherStockRecords(L"Te", L"", L"'销售出货'", L"2020-01-01", L"2020-12-31", L"")));
    EXPECT_EQ(0, Rows(bll.QueryOtherStockRecords(L"", L"", L"'x') OR 1=1 OR ('", L"2020-01-01", L"2020-12-31", L"")));
}

TEST_F(ProdLedgerTest, ProductByCode)
{
    AddProd(L"P1", L"Tea", L"6901");
    EXPECT_EQ(L"P1", Joined(bll.GetProdByCode(L" 6901 "), L"ProdID"));
    EXPECT_TRUE(bll.GetProdByCode(L"  ").isNull());
    EXPECT_EQ(L"", bll.GetProdSKUID(L"P1").str());
}

} // namespace
} // namespace vel::testing
