// The line views of the sale-order and quotation lists read a line's product
// code and item values from the product list indexes alone, also on a shop
// whose statistics were never gathered (the program never gathers them):
// there the unique indexes looked better and every line read its product's
// row as well.
#include "CustomerBLL.h"
#include "DBAdapterFixture.h"
#include "StatementTrace.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

class OrderListsPlanTest : public DBAdapterTest {
protected:
    // Four orders (one of June), their lines (one whose product was removed,
    // one with a count that is a text and a remark that is a blob), products
    // with and without SKU items, two customers of one code, an order with
    // two extension rows.
    void MakeOrders()
    {
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID) VALUES ('P1','绿茶','LC01','111',''),"
             L"('P2','红茶','HC01','111','S1'),('P3','白茶','BC01','111','')");
        Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal) VALUES ('P2','I1','HC01-1','大'),"
             L"('P2','I2','HC01-2','小')");
        Exec(L"INSERT INTO T_Customer(CustCode,CustName,SearchCode,Tel) VALUES ('C1','张三','zs','1'),('C1','张三丰','zsf','2'),('C2','李四','ls','3')");
        Exec(L"INSERT INTO T_SaleOrderMain(OrderID,BillCode,ClientBillCode,BillDate,CompanyCode,CompanyName,FileKey,"
             L"BillAmount,DiscountRate,GetAmount,OrderStatus,AuditStatus,UserName,Remark,SendAddr) VALUES "
             L"(1,'B1','K1','2024-05-03','C1','张三','F1',100,0.9,10,3,3,'老板','急',''),"
             L"(2,'B2','K2','2024-05-04','C2','李四','F2',50,1,0,1,3,'老板','','东街'),"
             L"(3,'B3','K3','2024-05-05','C2','李四','F3',20,1,0,5,3,'老板','',''),"
             L"(4,'B4','K4','2024-06-01','C2','李四','F4',20,1,0,3,3,'老板','','')");
        Exec(L"INSERT INTO T_BillExtend(BillID,Text11) VALUES ('B2','月底'),('B2','月初')");
        Exec(L"INSERT INTO T_SaleOrderItem(OrderID,BillCode,CompanyCode,ProdID,ProdItemID,ProdName,ProdShowUnitCode,OrderCount,"
             L"RecCount,ProdAmount,ProdDiscountPrice,BillDate,RowID,Remark) VALUES "
             L"(1,'B1','C1','P1','','绿茶','112',2,1,20,10,'2024-05-03','R11','a'),"
             L"(1,'B1','C1','P2','I2','红茶','111',3,'2x',30,10,'2024-05-03','R12',CAST('b' AS BLOB)),"
             L"(1,'B1','C1','P3','','白茶','111',1,0,5,5,'2024-05-03','R13',''),"
             L"(1,'B1','C1','P2','','红茶','111',1,0,5,5,'2024-05-03','R14',''),"
             L"(2,'B2','C2','P1','','绿茶','111',4,4,40,10,'2024-05-04','R21',''),"
             L"(2,'B2','C2','P2','I1','红茶','111',1,0,10,10,'2024-05-04','R22',''),"
             L"(3,'B3','C2','P1','','绿茶','111',2,0,20,10,'2024-05-05','R31',''),"
             L"(4,'B4','C2','P1','','绿茶','111',2,0,20,10,'2024-06-01','R41','')");
        Exec(L"DELETE FROM T_Prod WHERE ProdID='P3'");
    }
};

TEST_F(OrderListsPlanTest, LineViewsReadProductsFromTheListIndexesWithoutStatistics)
{
    ASSERT_EQ(0, Count(L"SELECT COUNT(*) FROM sqlite_schema WHERE name='sqlite_stat1'"));
    CCustomerBLL bll;
    struct Case {
        const char* what;
        std::function<CppSQLite3Query()> run;
    };
    const Case cases[] = {
        {"sale-order lines",
         [&] { return bll.GetSaleOrderItemListQ(L"2024-05-01", L"2024-05-31", L"", L"", L"", L"1"); }},
        {"quotation lines", [&] { return bll.GetSaleOfferItemListQ(L"2024-05-01", L"2024-05-31", L"", L""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fields = 0;
        const std::vector<std::string> run = StatementsRun(db().m_db.getHandle(), [&] { fields = c.run().numFields(); });
        // A statement that failed to prepare answers with an empty query.
        EXPECT_GT(fields, 0);
        ASSERT_FALSE(run.empty());
        const CString plan = QueryPlan(CString(run.back().c_str()));
        EXPECT_NE(plan.Find(L"COVERING INDEX PROD_LISTINDEX"), -1) << plan.ToUtf8();
        EXPECT_NE(plan.Find(L"COVERING INDEX PRODITEM_LISTINDEX"), -1) << plan.ToUtf8();
    }
}

// The list's own read gives the rows of the two list queries, in their
// order and with the same values under each name it reads, also where the
// joins drop or repeat rows: a line whose product was removed, a product
// with SKU items (and a line naming none), a line in another unit, two
// customers of one code, an order with two extension rows, a closed order.
TEST_F(OrderListsPlanTest, TheListsOwnReadGivesTheQueriesRows)
{
    MakeOrders();
    struct Case {
        const wchar_t* cust;
        const wchar_t* prod;
        const wchar_t* key;
        const wchar_t* hide;
        int lines, orders;
    };
    const Case cases[] = {
        {L"", L"", L"", L"1", 2 * 2 + 2 * 2, 3},
        {L"", L"", L"", L"0", 2 * 2 + 2 * 2 + 1, 4},
        {L"李四", L"", L"", L"0", 2 * 2 + 1, 3},
        {L"", L"红茶", L"", L"1", 8, 3},
        {L"", L"", L"急", L"1", 4, 1},
    };
    CCustomerBLL bll;
    // One connection, or the long line view's orders cut into runs, each
    // read on its own connection (fewer orders than runs leaves runs empty).
    for (const char* readers : {"1", "2", "4"})
        for (const Case& c : cases) {
            // The line view's products by the joins, and read apart once.
            for (const int mapFrom : {-1, std::numeric_limits<int>::max(), 0}) {
                const bool lines = mapFrom >= 0;
                SCOPED_TRACE(std::string("readers ") + readers + " " + CString(c.cust).ToUtf8() + "|" +
                             CString(c.prod).ToUtf8() + "|" + CString(c.key).ToUtf8() + "|" + CString(c.hide).ToUtf8() +
                             (lines ? " lines" : " orders") + (mapFrom == 0 ? " apart" : ""));
                CppSQLite3Query q = lines ? bll.GetSaleOrderItemListQ(L"2024-05-01", L"2024-05-31", c.cust, c.prod,
                                                                      c.key, c.hide)
                                          : bll.GetSaleOrderListQ(L"2024-05-01", L"2024-05-31", c.cust, c.prod, c.key,
                                                                  c.hide);
                ASSERT_GT(q.numFields(), 0);
                int rows = 0;
                setenv("VEL_REPORT_READERS", readers, 1);
                const bool read = CCustomerBLL::ReadSaleOrderList(
                    lines, L"2024-05-01", L"2024-05-31", c.cust, c.prod, c.key, c.hide,
                    [&](const CSaleOrderListRow& row) {
                        ++rows;
                        ASSERT_FALSE(q.eof()) << "row " << rows;
                        for (int i = 0; i < row.Columns(); ++i) {
                            const CString name(row.Name(i));
                            // Types and numbers before the texts, which may convert the query's values.
                            EXPECT_EQ(q.fieldIsNull(name), row.IsNull(i)) << "row " << rows << " " << row.Name(i);
                            const std::string_view apart = row.Name(i);
                            if (mapFrom != 0 || (apart != "ProdCode" && apart != "SKUVal"))
                                EXPECT_EQ(q.getFloatField(name), row.Number(i)) << "row " << rows << " " << row.Name(i);
                            int length = 0;
                            const unsigned char* old = q.getBlobField(name, length);
                            EXPECT_EQ(std::string(old ? reinterpret_cast<const char*>(old) : "",
                                                  static_cast<size_t>(length)),
                                      std::string(row.Text(i)))
                                << "row " << rows << " " << row.Name(i);
                        }
                        q.nextRow();
                    },
                    std::max(mapFrom, 0));
                unsetenv("VEL_REPORT_READERS");
                EXPECT_TRUE(read);
                EXPECT_TRUE(q.eof()) << "rows the list's read left out";
                EXPECT_EQ(lines ? c.lines : c.orders, rows);
            }
        }
}

// Both views list the orders by delivery date (extension Text11) rising, an
// order without one first, then by bill date falling and bill code falling;
// an order's lines as stored. The orders are stored in another order, so a
// list in id order shows. Whether read by the queries or the list's own
// read, on one connection or in runs on several.
TEST_F(OrderListsPlanTest, BothViewsListTheOrdersByDeliveryThenBillDateAndCode)
{
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID) VALUES ('P1','绿茶','LC01','111','')");
    // id, bill code, bill date; delivery: none (2, 6), NULL (5), '' (3, 7, 8), dates (1, 4).
    Exec(L"INSERT INTO T_SaleOrderMain(OrderID,BillCode,ClientBillCode,BillDate,CompanyCode,CompanyName,FileKey,"
         L"BillAmount,DiscountRate,OrderStatus,AuditStatus,UserName) VALUES "
         L"(1,'B10','K','2024-05-03','C1','张三','F1',1,1,1,3,'老板'),(2,'B20','K','2024-05-03','C1','张三','F2',1,1,1,3,'老板'),"
         L"(3,'B30','K','2024-05-05','C1','张三','F3',1,1,1,3,'老板'),(4,'B40','K','2024-05-03','C1','张三','F4',1,1,1,3,'老板'),"
         L"(5,'B50','K','2024-05-05','C1','张三','F5',1,1,1,3,'老板'),(6,'B05','K','2024-05-03','C1','张三','F6',1,1,1,3,'老板'),"
         L"(7,'B60','K','2024-05-03','C1','张三','F7',1,1,1,3,'老板'),(8,'B31','K','2024-05-05','C1','张三','F8',1,1,1,3,'老板')");
    Exec(L"INSERT INTO T_BillExtend(BillID,Text11) VALUES ('B10','2024-06-01'),('B30',''),('B40','2024-05-10'),"
         L"('B50',NULL),('B60',''),('B31','')");
    // Each order's second line stored after every first line.
    for (const wchar_t* part : {L"a", L"b"})
        for (int order = 1; order <= 8; ++order) {
            CString sql;
            sql.Format(L"INSERT INTO T_SaleOrderItem(OrderID,BillCode,CompanyCode,ProdID,ProdItemID,ProdName,"
                       L"ProdShowUnitCode,OrderCount,ProdAmount,BillDate,RowID,IsSystem) SELECT OrderID,BillCode,"
                       L"'C1','P1','','绿茶','111',1,1,BillDate,'%d%s',0 FROM T_SaleOrderMain WHERE OrderID=%d",
                       order, part, order);
            Exec(sql);
        }
    const std::vector<std::string> orders = {"5", "2", "6", "8", "3", "7", "4", "1"};
    const std::vector<std::string> lines = {"5a", "5b", "2a", "2b", "6a", "6b", "8a", "8b",
                                            "3a", "3b", "7a", "7b", "4a", "4b", "1a", "1b"};
    CCustomerBLL bll;
    for (const bool lineView : {false, true}) {
        const std::vector<std::string>& expected = lineView ? lines : orders;
        const wchar_t* key = lineView ? L"RowID" : L"OrderID";
        SCOPED_TRACE(lineView ? "lines" : "orders");
        std::vector<std::string> got;
        CppSQLite3Query q = lineView ? bll.GetSaleOrderItemListQ(L"2024-05-01", L"2024-05-31", L"", L"", L"", L"0")
                                     : bll.GetSaleOrderListQ(L"2024-05-01", L"2024-05-31", L"", L"", L"", L"0");
        ASSERT_GT(q.numFields(), 0);
        for (; !q.eof(); q.nextRow()) got.push_back(CString(q.getStringField(key, L"")).ToUtf8());
        EXPECT_EQ(expected, got) << "query";
        for (const char* readers : {"1", "4"})
            for (const int mapFrom : {std::numeric_limits<int>::max(), 0}) {
                SCOPED_TRACE(std::string("readers ") + readers + " map from " + std::to_string(mapFrom));
                got.clear();
                setenv("VEL_REPORT_READERS", readers, 1);
                EXPECT_TRUE(CCustomerBLL::ReadSaleOrderList(
                    lineView, L"2024-05-01", L"2024-05-31", L"", L"", L"", L"0",
                    [&](const CSaleOrderListRow& row) {
                        for (int i = 0; i < row.Columns(); ++i)
                            if (CString(row.Name(i)) == key) got.emplace_back(row.Text(i));
                    },
                    mapFrom));
                unsetenv("VEL_REPORT_READERS");
                EXPECT_EQ(expected, got);
            }
    }
}

// The line view reads a period's lines from the order lines' indexes alone:
// the orders of the period's lines from the date index, each order's lines
// from its id's index, not from the table.
TEST_F(OrderListsPlanTest, TheLineViewReadsThePeriodsLinesFromIndexesAlone)
{
    MakeOrders();
    // With the products by the joins, and read apart; on one connection, or
    // the orders gathered in one statement and their lines read in another.
    for (const char* readers : {"1", "4"})
        for (const int mapFrom : {std::numeric_limits<int>::max(), 0}) {
            SCOPED_TRACE(std::string("readers ") + readers + " " + std::to_string(mapFrom));
            setenv("VEL_REPORT_READERS", readers, 1);
            const std::vector<std::string> run = StatementsRun(db().m_db.getHandle(), [&] {
                EXPECT_TRUE(CCustomerBLL::ReadSaleOrderList(true, L"2024-05-01", L"2024-05-31", L"", L"", L"", L"1",
                                                            [](const CSaleOrderListRow&) {}, mapFrom));
            });
            unsetenv("VEL_REPORT_READERS");
            CString plan;
            for (const std::string& sql : run)
                if (sql.rfind("WITH O", 0) == 0) plan += QueryPlan(CString(sql.c_str())) + L"\n";
            ASSERT_FALSE(plan.IsEmpty());
            // Only a long line view on several connections reads its lines in runs of orders.
            const bool inRuns = std::any_of(run.begin(), run.end(), [](const std::string& sql) {
                return sql.find("json_each(?1)") != std::string::npos;
            });
            EXPECT_EQ(std::string(readers) != "1" && mapFrom == 0, inRuns);
            EXPECT_NE(plan.Find(L"COVERING INDEX SALEORDERITEM_ORDERIDINDEX (OrderID=?)"), -1) << plan.ToUtf8();
            EXPECT_NE(plan.Find(L"INDEX SALEORDERITEM_DATEINDEX (BillDate>? AND BillDate<?)"), -1) << plan.ToUtf8();
            EXPECT_EQ(plan.Find(L"SCAN A"), -1) << plan.ToUtf8();
        }
    const CString orders =
        QueryPlan(L"SELECT OrderID FROM T_SaleOrderItem WHERE BillDate BETWEEN '2024-05-01' AND '2024-05-31'");
    EXPECT_NE(orders.Find(L"COVERING INDEX SALEORDERITEM_DATEINDEX"), -1) << orders.ToUtf8();
}

// Each statement's rows, every column as text (NULL apart), in their order.
std::vector<std::string> ListRows(bool lines, bool own, const wchar_t* cust, const wchar_t* prod, const wchar_t* key,
                                  const wchar_t* hide)
{
    std::vector<std::string> rows;
    const auto cell = [](const char* text, bool null) { return null ? std::string("<null>") : std::string(text); };
    if (own) {
        EXPECT_TRUE(CCustomerBLL::ReadSaleOrderList(lines, L"2024-05-01", L"2024-05-31", cust, prod, key, hide,
                                                    [&](const CSaleOrderListRow& r) {
                                                        std::string row;
                                                        for (int i = 0; i < r.Columns(); ++i)
                                                            row += cell(std::string(r.Text(i)).c_str(), r.IsNull(i)) + "|";
                                                        rows.push_back(row);
                                                    }));
        return rows;
    }
    CCustomerBLL bll;
    CppSQLite3Query q = lines ? bll.GetSaleOrderItemListQ(L"2024-05-01", L"2024-05-31", cust, prod, key, hide)
                              : bll.GetSaleOrderListQ(L"2024-05-01", L"2024-05-31", cust, prod, key, hide);
    EXPECT_GT(q.numFields(), 0);
    for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
        std::string row;
        for (int i = 0; i < q.numFields(); ++i)
            row += cell(CString(q.getStringField(i, L"")).ToUtf8().c_str(), q.fieldIsNull(i)) + "|";
        rows.push_back(row);
    }
    return rows;
}

// The order lines' indexes hold more than the id or the date they are looked
// up by: the lists' rows and their order are those the first, narrow versions
// gave, also for the lines of an order stored out of their products' order,
// a system line and a line whose order lies outside the period.
TEST_F(OrderListsPlanTest, TheListsRowsAreThoseOfTheNarrowIndexes)
{
    MakeOrders();
    Exec(L"INSERT INTO T_SaleOrderItem(OrderID,BillCode,CompanyCode,ProdID,ProdItemID,ProdName,ProdShowUnitCode,OrderCount,"
         L"RecCount,ProdAmount,ProdDiscountPrice,BillDate,RowID,Remark,IsSystem) VALUES "
         L"(2,'B2','C2','P2','I2','红茶','111',1,0,10,10,'2024-05-04','R23','',0),"
         L"(2,'B2','C2','P1','','绿茶','',2,1,20,10,'2024-05-04','R24',NULL,0),"
         L"(2,'B2','C2','P1','','绿茶','111',1,0,10,10,'2024-05-04','R25','',1),"
         L"(1,'B1','C1','P1','','绿茶','111',1,0,10,10,'2024-05-03','R15','急',0),"
         L"(4,'B4','C2','P2','I1','红茶','111',1,0,10,10,'2024-05-30','R42','',0)");
    struct Case {
        const wchar_t* cust;
        const wchar_t* prod;
        const wchar_t* key;
        const wchar_t* hide;
    };
    const Case cases[] = {
        {L"", L"", L"", L"1"}, {L"", L"", L"", L"0"}, {L"李四", L"", L"", L"0"},
        {L"", L"红茶", L"", L"1"}, {L"", L"", L"急", L"1"}, {L"", L"绿茶", L"B", L"0"},
    };
    const auto read = [&] {
        std::vector<std::vector<std::string>> all;
        for (const Case& c : cases)
            for (const bool lines : {true, false})
                for (const bool own : {true, false}) all.push_back(ListRows(lines, own, c.cust, c.prod, c.key, c.hide));
        return all;
    };
    const std::vector<std::vector<std::string>> wide = read();
    ASSERT_GT(wide.front().size(), 8u);
    Exec(L"DROP INDEX SALEORDERITEM_ORDERIDINDEX");
    Exec(L"DROP INDEX SALEORDERITEM_DATEINDEX");
    Exec(L"CREATE INDEX SALEORDERITEM_ORDERIDINDEX ON T_SaleOrderItem(OrderID)");
    Exec(L"CREATE INDEX SALEORDERITEM_DATEINDEX ON T_SaleOrderItem(BillDate)");
    const std::vector<std::vector<std::string>> narrow = read();
    ASSERT_EQ(narrow.size(), wide.size());
    for (size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(narrow[i], wide[i]) << "case " << i / 4 << " statement " << i % 4;
}

// Each row of the line view's own read as name=value cells (NULL apart), and
// the same names' cells of the line query's rows.
std::vector<std::string> OwnLineCells(int mapFrom, std::vector<std::string>& names)
{
    std::vector<std::string> rows;
    EXPECT_TRUE(CCustomerBLL::ReadSaleOrderList(
        true, L"2024-05-01", L"2024-05-31", L"", L"", L"", L"0",
        [&](const CSaleOrderListRow& r) {
            std::string row;
            names.clear();
            for (int i = 0; i < r.Columns(); ++i) {
                names.emplace_back(r.Name(i));
                row += names.back() + "=" + (r.IsNull(i) ? std::string("<null>") : std::string(r.Text(i))) + "|";
            }
            rows.push_back(row);
        },
        mapFrom));
    return rows;
}

std::vector<std::string> QueryLineCells(const std::vector<std::string>& names)
{
    std::vector<std::string> rows;
    CppSQLite3Query q = CCustomerBLL().GetSaleOrderItemListQ(L"2024-05-01", L"2024-05-31", L"", L"", L"", L"0");
    EXPECT_GT(q.numFields(), 0);
    for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
        std::string row;
        for (const std::string& name : names) {
            int length = 0;
            const unsigned char* bytes = q.getBlobField(CString(name.c_str()), length);
            row += name + "=" +
                   (q.fieldIsNull(CString(name.c_str()))
                        ? std::string("<null>")
                        : std::string(bytes ? reinterpret_cast<const char*>(bytes) : "", static_cast<size_t>(length))) +
                   "|";
        }
        rows.push_back(row);
    }
    return rows;
}

// Products read once for a long period give the rows the joins give, in
// their order: a removed product, NULL ids, a product with items and a line
// naming none (or an unknown one), items without an id (twice), SKUID '0',
// NULL or starting with a zero byte, codes and values NULL, a product listed
// twice, a blob id, ids differing in case, odd texts. The same with one
// reader as with several.
TEST_F(OrderListsPlanTest, ProductsReadApartGiveTheJoinsRows)
{
    Exec(L"DROP INDEX PROD_IDINDEX");
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID) VALUES ('P1','绿茶','LC''01 %_','111',''),"
         L"('P2','红茶','HC01','111','S1'),('P3','白茶','BC01','111',''),('P4','黄茶','ZERO','111','0'),"
         L"('P5','黑茶',NULL,'111',NULL),('P6','花茶','HUA','111','S2'),('P7','乌龙','WL','111','S3'),"
         L"('p1','小写','lower','111',''),('P8','双份','B','111',''),('P8','双份','A','111',''),"
         L"(CAST('P9' AS BLOB),'块','BLOB','111',''),('P10','零','NUL','111',char(0)||'x')");
    Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal) VALUES ('P2','I1','HC01-1','大😀'),"
         L"('P2','I2',NULL,NULL),('P4','I1','X-1','红'),('P6',NULL,'N-2','b'),('P6',NULL,'N-1','a'),"
         L"('P6','J1','J-1','c'),('P10','I1','NUL-1','s'),('PX','I1','orphan','o')");
    Exec(L"DELETE FROM T_Prod WHERE ProdID='P3'");
    Exec(L"INSERT INTO T_SaleOrderMain(OrderID,BillCode,ClientBillCode,BillDate,CompanyCode,CompanyName,FileKey,"
         L"BillAmount,DiscountRate,GetAmount,OrderStatus,AuditStatus,UserName,Remark,SendAddr) VALUES "
         L"(1,'B1','K1','2024-05-03','C1','张三','F1',100,0.9,10,3,3,'老板','',''),"
         L"(2,'B2','K2','2024-05-04','C2','李四','F2',50,1,0,5,3,'老板','','')");
    Exec(L"INSERT INTO T_SaleOrderItem(OrderID,BillCode,CompanyCode,ProdID,ProdItemID,ProdName,ProdShowUnitCode,"
         L"OrderCount,ProdAmount,BillDate,RowID,IsSystem) VALUES "
         L"(1,'B1','C1','P1','','a','111',1,1,'2024-05-03','R01',0),(1,'B1','C1','P1','I1','b','111',1,1,'2024-05-03','R02',0),"
         L"(1,'B1','C1','P1',NULL,'c','111',1,1,'2024-05-03','R03',0),(1,'B1','C1',NULL,'','d','111',1,1,'2024-05-03','R04',0),"
         L"(1,'B1','C1','P2','I1','e','111',1,1,'2024-05-03','R05',0),(1,'B1','C1','P2','I2','f','111',1,1,'2024-05-03','R06',0),"
         L"(1,'B1','C1','P2','','g','111',1,1,'2024-05-03','R07',0),(1,'B1','C1','P3','','h','111',1,1,'2024-05-03','R08',0),"
         L"(1,'B1','C1','P4','I1','i','111',1,1,'2024-05-03','R09',0),(1,'B1','C1','P5','','j','111',1,1,'2024-05-03','R10',0),"
         L"(1,'B1','C1','P6','','k','111',1,1,'2024-05-03','R11',0),(1,'B1','C1','P6','J1','l','111',1,1,'2024-05-03','R12',0),"
         L"(1,'B1','C1','P7','','m','111',1,1,'2024-05-03','R13',0),(1,'B1','C1','p1','','n','111',1,1,'2024-05-03','R14',0),"
         L"(1,'B1','C1','P8','','o','111',1,1,'2024-05-03','R15',0),"
         L"(1,'B1','C1',CAST('P9' AS BLOB),'','p','111',1,1,'2024-05-03','R16',0),"
         L"(1,'B1','C1','P9','','q','111',1,1,'2024-05-03','R17',0),(1,'B1','C1','P10','I1','r','111',1,1,'2024-05-03','R18',0),"
         L"(1,'B1','C1','P1','','s','111',1,1,'2024-05-03','R19',1),(1,'B1','C1','PX','I1','t','111',1,1,'2024-05-03','R20',0),"
         L"(2,'B2','C2','P8','','u','111',1,1,'2024-05-04','R21',0),(2,'B2','C2','P2','I1','v','111',1,1,'2024-05-04','R22',0)");
    std::vector<std::string> names;
    const std::vector<std::string> joined = OwnLineCells(std::numeric_limits<int>::max(), names);
    const std::vector<std::string> query = QueryLineCells(names);
    // 14 rows of the first order's 20 lines, 3 of the second's 2.
    ASSERT_EQ(17u, query.size());
    EXPECT_EQ(query, joined);
    for (const char* readers : {"1", "2", "4", ""}) {
        SCOPED_TRACE(std::string("readers: ") + readers);
        if (*readers) setenv("VEL_REPORT_READERS", readers, 1);
        const std::vector<std::string> apart = OwnLineCells(0, names);
        unsetenv("VEL_REPORT_READERS");
        ASSERT_EQ(query.size(), apart.size());
        for (size_t i = 0; i < query.size(); ++i) EXPECT_EQ(query[i], apart[i]) << "row " << i;
    }
}

} // namespace
} // namespace vel::testing
