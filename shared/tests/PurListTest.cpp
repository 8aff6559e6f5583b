// The purchase lists with their filters (quoted), closing orders, the
// deleted-product check and the purchase period locks.
#include "DBAdapterFixture.h"

#include "SupplierBll.h"

namespace vel::testing {
namespace {

// Each test starts from the same few bills, orders, locks and one product, calls the purchase
// methods through bll and compares whole results with expected texts. Those texts rest on the rows
// inserted here, so a changed date, status or remark shifts the results of several tests. Bill 4
// carries IsSystem=1 on the bill and on its line and is expected in no list. The line of bill 2
// names a product id that has no T_Prod row.
class PurListTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // Bills of O'Neil (tea, and a product since deleted) and of 乙厂;
        // orders 1 (open) and 2 (closed) of O'Neil.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (2,'S1','O''Neil','on'),"
             L"(2,'S2','乙厂','yc');"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,Status) VALUES "
             L"('P1','A01','茶','c','111','',1,'1');"
             L"INSERT INTO T_Purchase(PurID,BillCode,BillDate,CompanyCode,CompanyName,Remark,IsSystem,GetAmount,"
             L"PayBillGetAmount) VALUES (1,'JHD1','2024-03-05','S1','O''Neil','',0,10,5),"
             L"(2,'JHD2','2024-03-06','S1','O''Neil','it''s gone',0,0,0),(3,'JHD3','2024-03-07','S2','乙厂','',0,0,0),"
             L"(4,'JHD4','2024-03-07','S2','乙厂','',1,0,0);"
             L"INSERT INTO T_PurchaseList(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdName,ProdSearchCode,"
             L"IsSystem,Remark) VALUES (1,'JHD1','S1','P1','','茶','c',0,''),(2,'JHD2','S1','GONE','','旧货','jh',0,''),"
             L"(3,'JHD3','S2','P1','','茶','c',0,'急'),(4,'JHD4','S2','P1','','茶','c',1,'');"
             L"INSERT INTO T_BillExtend(BillID,Text1) VALUES ('JHD3','合同A7');"
             L"INSERT INTO T_PurOrderMain(PurID,BillCode,BillDate,CompanyCode,CompanyName,OrderStatus,Remark) VALUES "
             L"(1,'CGDD1','2024-03-05','S1','O''Neil',1,'加急'),(2,'CGDD2','2024-03-06','S1','O''Neil',5,'加急');"
             L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,ProdName,BillDate,IsSystem,"
             L"RowID) VALUES (1,'CGDD1','S1','O''Neil','P1','','茶','2024-03-05',0,'K1-0'),"
             L"(2,'CGDD2','S1','O''Neil','P1','','茶','2024-03-06',0,'K2-0');");
    }
    // Joins one column of the rows with commas in the order the query returns them, so an expected
    // text checks the order of the rows as well as which ones come. The comma depends on the text
    // so far, so an empty first value leaves no trace: "" followed by "A" reads as "A".
    static CString Column(CppSQLite3Query q, LPCTSTR column)
    {
        CString all;
        for (; !q.eof(); q.nextRow()) all += CString(all.IsEmpty() ? L"" : L",") + q.getStringField(column, L"");
        return all;
    }
    // GoogleTest builds the fixture object, and this member with it, before SetUp runs, so its
    // constructor can't see the rows inserted above.
    CSupplierBll bll;
};

TEST_F(PurListTest, BillListsFilterByQuotedTexts)
{
    struct Case {
        const char* name;
        const wchar_t *supplier, *product, *keyword;
        const wchar_t* bills;
        const wchar_t* lines;
    } cases[] = {
        // Lines of a deleted product leave the line list, not the bill list.
        {"all", L"", L"", L"", L"JHD3,JHD2,JHD1", L"JHD3,JHD1"},
        {"a supplier with a quote", L"O'Neil", L"", L"", L"JHD2,JHD1", L""},
        {"a supplier by code", L"S2", L"", L"", L"JHD3", L"JHD3"},
        {"a product", L"", L"茶", L"", L"JHD3,JHD1", L"JHD3,JHD1"},
        {"a keyword with a quote", L"", L"", L"it's", L"JHD2", L""},
        {"a line remark", L"", L"", L"急", L"JHD3", L"JHD3"},
        {"an extension field", L"", L"", L"合同A7", L"JHD3", L"JHD3"},
        {"the product's code, in the lines only", L"", L"", L"A01", L"", L"JHD3,JHD1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Column(bll.GetPurBillList(L"2024-03-01", L"2024-03-31", c.supplier, c.product, c.keyword),
                         L"BillCode"),
                  c.bills);
        // The same filters go to the line list, whose answer may differ: O'Neil finds two bills
        // but no lines, although JHD1 has a line of an existing product.
        EXPECT_EQ(Column(bll.GetPurItemListQ(L"2024-03-01", L"2024-03-31", c.supplier, c.product, c.keyword),
                         L"BillCode"),
                  c.lines);
    }
    // The rows come as JHD3, JHD2, JHD1, so the last value belongs to JHD1: GetAmount 10 plus
    // PayBillGetAmount 5 gives 15.
    EXPECT_EQ(Column(bll.GetPurBillList(L"2024-03-01", L"2024-03-31", L"", L"", L""), L"AllGetAmount"), L"0,0,15");
    // JHD4 also holds P1 inside the period, but as a system line, so it stays out here too.
    EXPECT_EQ(Column(bll.GetPurItemListQByID(L"2024-03-01", L"2024-03-31", L"", L"P1", L"", L""), L"BillCode"),
              L"JHD3,JHD1");
}

TEST_F(PurListTest, OrderListsMatchNamesExactlyAndCanHideClosedOrders)
{
    struct Case {
        const char* name;
        const wchar_t *supplier, *product, *keyword, *hide;
        const wchar_t* orders;
    } cases[] = {
        {"all", L"", L"", L"", L"0", L"CGDD2,CGDD1"},
        {"closed hidden, with a keyword", L"", L"", L"加急", L"1", L"CGDD1"},
        // Cleaned as the lists always did: the quote becomes ’ and harms nothing.
        {"a supplier with a quote", L"O'Neil", L"", L"", L"0", L""},
        {"a product by its exact name", L"", L"茶叶", L"", L"0", L""},
        {"a product", L"", L"茶", L"", L"1", L"CGDD1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Column(bll.GetPurOrderList(L"2024-03-01", L"2024-03-31", c.supplier, c.product, c.keyword, c.hide),
                         L"BillCode"),
                  c.orders);
        // Each order has one line, so both lists must name the same orders. The keyword 加急 stands
        // only in the orders' own remarks, and the two lines are inserted without a status, so the
        // line list has to take both from the order.
        EXPECT_EQ(Column(bll.GetPurOrderItemList(L"2024-03-01", L"2024-03-31", c.supplier, c.product, c.keyword,
                                                 c.hide),
                         L"BillCode"),
                  c.orders);
    }
}

// The id text is a comma list in which only whole numbers may count. Order 2 is closed from the
// start, so the first result "5,5" shows only that order 1 was closed.
TEST_F(PurListTest, ClosingOrdersTakesOnlyNumbers)
{
    EXPECT_EQ(bll.SetPurOrderStatusByIDs(L"1, x) OR (1=1"), 1);
    EXPECT_EQ(Scalar(L"SELECT group_concat(OrderStatus) FROM (SELECT OrderStatus FROM T_PurOrderMain ORDER BY PurID)"),
              L"5,5");
    // Both orders are opened again, so that the next call would show if it closed either of them.
    Exec(L"UPDATE T_PurOrderMain SET OrderStatus=1; UPDATE T_PurOrderItem SET OrderStatus=1");
    // No order has id 0, so nothing may be closed; if the rest of the text became part of the
    // condition, both orders would be. The result is 1 all the same, so it doesn't tell how many
    // orders were closed.
    EXPECT_EQ(bll.SetPurOrderStatusByIDs(L"0) OR (1=1"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_PurOrderMain WHERE OrderStatus=5"), 0);
}

TEST_F(PurListTest, DeletedProductsAreReportedByRow)
{
    // Builds a grid row of 17 fields in which the check finds the name at index 0 and the product
    // id at index 15.
    auto line = [](const wchar_t* name, const wchar_t* prod) {
        std::vector<CString> l(17);
        l[0] = name;
        l[15] = prod;
        return l;
    };
    // Row 2 has no name and row 3 has the product id "0"; neither is reported. The seven rows
    // added next are rows 4 to 10, counted from 1.
    std::vector<std::vector<CString>> lines{line(L"茶", L"P1"), line(L"", L"GONE"), line(L"新", L"0")};
    for (int i = 0; i < 7; ++i) lines.push_back(line(L"旧", L"GONE"));
    int first = -1;
    CString msg;
    EXPECT_FALSE(bll.CheckProdDeleted(first, msg, lines));
    EXPECT_EQ(first, 4);
    // Seven rows hold a deleted product, but the message stops after five, rows 4 to 8, each
    // ending with a bar.
    EXPECT_EQ(msg, L"第【4】行货品已经删除！|第【5】行货品已经删除！|第【6】行货品已经删除！|第【7】行货品已经删除！|"
                   L"第【8】行货品已经删除！|");
    msg.Empty();
    EXPECT_TRUE(bll.CheckProdDeleted(first, msg, {line(L"茶", L"P1")}));
    // The 4 left by the call before is overwritten: 0 means that no row was found.
    EXPECT_EQ(first, 0);
}

TEST_F(PurListTest, PurchaseLocksComeAndGoWithoutTouchingSaleLocks)
{
    // BillType 2 is a purchase lock and 1 a sale lock. Both kinds share the table and some dates,
    // so a statement that left out the type would hit the wrong rows.
    Exec(L"INSERT INTO T_MonthBalance(ID,BillType,BalDate) VALUES (1,2,'2024-01-31'),(2,1,'2024-02-29'),"
         L"(3,2,'2024-02-29'),(4,1,'2024-03-31'),(5,2,'2024-03-31')");
    // Lock 5 already covers purchases on this date, so nothing is added.
    EXPECT_EQ(bll.AddMonthBalance(L"2024-03-31", L""), 0);
    EXPECT_EQ(bll.DeleteMonthBalance(L"4"), 0); // a sale lock
    EXPECT_EQ(bll.DeleteMonthBalance(L"0"), 0);
    // Removing the February lock also removes the later purchase lock 5, while sale lock 4 of the
    // same March date stays. That leaves 1, 2 and 4.
    EXPECT_EQ(bll.DeleteMonthBalance(L"3"), 1);
    EXPECT_EQ(Scalar(L"SELECT group_concat(ID) FROM (SELECT ID FROM T_MonthBalance ORDER BY ID)"), L"1,2,4");
    EXPECT_EQ(bll.AddMonthBalance(L"2024-04-30", L"月结"), 1);
    EXPECT_EQ(Scalar(L"SELECT BillType||'|'||BalDate||'|'||Remark FROM T_MonthBalance ORDER BY ID DESC LIMIT 1"),
              L"2|2024-04-30|月结");
}

} // namespace
} // namespace vel::testing
