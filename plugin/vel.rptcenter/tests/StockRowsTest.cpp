// The stock lists' rows, summed in one pass over the ledger, against the
// statements the exports still run: the same rows with the same numbers,
// also in the cases the page tests do not meet (a ledger line whose product
// was deleted, two cost rows on one date, a bill dated apart from its lines,
// a missing or NULL discount, fractions, lines without a product, a bill or
// a quantity, names that sort by their bytes, a name twice, none at all).
#include "DBAdapterFixture.h"
#include "RptCenterBLL.h"
#include "RptShopFixture.h"
#include "StatementTrace.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

struct Row {
    std::vector<std::string> texts;
    std::vector<double> numbers;
    bool operator<(const Row& o) const { return texts != o.texts ? texts < o.texts : numbers < o.numbers; }
};
using Rows = std::vector<Row>;
using Names = std::vector<const wchar_t*>;

Rows FromQuery(CppSQLite3Query q, const Names& texts, const Names& numbers)
{
    Rows out;
    for (; !q.eof(); q.nextRow()) {
        Row r;
        for (const wchar_t* t : texts) r.texts.push_back(q.getStringField(t).ToUtf8());
        for (const wchar_t* n : numbers) r.numbers.push_back(q.getFloatField(n));
        out.push_back(r);
    }
    return out;
}

// What a reader gives: the texts asked for and its numbers.
CRptCenterBLL::StockRowSink Into(Rows& out, int numbers)
{
    return [&out, numbers](const std::vector<std::string_view>& t, const double* n) {
        Row r;
        for (std::string_view s : t) r.texts.emplace_back(s);
        r.numbers.assign(n, n + numbers);
        out.push_back(r);
    };
}

void ExpectSame(const Rows& read, const Rows& statement)
{
    ASSERT_EQ(statement.size(), read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(statement[i].texts, read[i].texts);
        ASSERT_EQ(statement[i].numbers.size(), read[i].numbers.size());
        for (size_t n = 0; n < read[i].numbers.size(); ++n)
            EXPECT_DOUBLE_EQ(statement[i].numbers[n], read[i].numbers[n]) << "number " << n;
    }
}

Rows Sorted(Rows rows)
{
    std::stable_sort(rows.begin(), rows.end());
    return rows;
}

class StockRowsTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        CRptShop shop;
        ASSERT_TRUE(shop.Basics() && shop.StockLedger()) << shop.Error().ToUtf8();
        // A sale bill dated in April with a May line and a discount of 0.8;
        // a bill without a discount; two cost rows of one day (the later
        // written wins); fractions; a line of a deleted product, lines
        // without an item, a bill or a quantity, and an SKU product's line
        // without its item.
        // Names that sort by their bytes ("B" before "a"), a name twice and
        // a product without a name.
        Exec(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,Status,Remark) "
             L"VALUES ('KTA','KA','a货','a','T31','111','',1,'1',''),('KTB','KB','B货','b','T31','111','',1,'1',''),"
             L"('KTC','KC','库存01','kc','T31','111','',1,'1',''),('KTD','KD',NULL,'kd','T31','111','',1,'1','')");
        // A second template row of the SKU products' template: the product
        // view lists each of their items twice, and each copy gets the sums.
        Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('DFT100','另一模版','颜色',1)");
        Exec(L"INSERT INTO T_Sale(BillCode,BillType,BillDate,DiscountRate) VALUES ('KX2',1,'2024-04-28',0.8),"
             L"('KX3',1,'2024-05-02',NULL)");
        Exec(L"INSERT INTO T_Purchase(BillCode,BillType,BillDate,DiscountRate) VALUES ('KJ2',1,'2024-05-02',0.75)");
        Exec(L"INSERT INTO T_ProdCost(ProdID,ProdItemID,ChangeDate,ChangeType,Price,Status) VALUES "
             L"('KT02','','2024-05-05','采购进货',4,1),('KT02','','2024-05-05','采购进货',6,1),"
             L"('KT03','','2024-06-02','采购进货',7,1)");
        Exec(L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,BillCode,ChangeDate,Count,Price) VALUES "
             L"('KT02','','销售出货','KX2','2024-05-03',-1.5,2.25),"
             L"('KT02','','销售出货','KX3','2024-05-04',-2,3),"
             L"('KT02','','采购进货','KJ2','2024-05-06',3.5,1.1),"
             L"('KT02','','销售出货',NULL,'2024-05-07',-1,4),"
             L"('KT03','','库存调拨','DB9','2024-05-08',-0.25,3),"
             L"('KT03','','销售出货','KX2','2024-05-09',NULL,3),"
             L"('KT03','','销售出货','KX2','2024-04-09',-4,3),"
             L"('KGONE','','销售出货','KX1','2024-05-09',-9,3),"
             L"('KT04',NULL,'调拨入库','DB8','2024-05-09',30,3),"
             L"('KS','','采购进货','KJ1','2024-05-09',40,3),"
             L"('KT05','','手动调整','','2024-05-31',-0.5,1),('KTA','','手动调整','','2024-05-02',1,1),"
             L"('KTC','','手动调整','','2024-05-02',2,1),('KTD','','手动调整','','2024-05-02',3,1)");
    }

    // Each range with each category and keyword.
    void EachCase(const std::function<void(const wchar_t* type, const wchar_t* key, const wchar_t* from,
                                           const wchar_t* to)>& f)
    {
        for (const auto& range : kRanges)
            for (const auto& filter : kFilters) {
                SCOPED_TRACE(CString(range[0]).ToUtf8() + " " + CString(filter[0]).ToUtf8() + " " +
                             CString(filter[1]).ToUtf8());
                f(filter[0], filter[1], range[0], range[1]);
            }
    }

    static constexpr const wchar_t* kRanges[][2] = {
        {L"2024-05-01", L"2024-05-31"}, {L"2024-01-01", L"2024-12-31"}, {L"2024-05-12", L"2024-05-12"},
        {L"2025-01-01", L"2025-12-31"}, {L"2024-05-10", L"2024-06-05"},
    };
    // Category and keyword.
    static constexpr const wchar_t* kFilters[][2] = {
        {L"", L""}, {L"T3", L""}, {L"T31", L"库存0"}, {L"", L"O'Neil"}, {L"", L" Neil "}, {L"", L"kc1"},
    };
};

TEST_F(StockRowsTest, TheStatisticsRowsAreTheStatementsRows)
{
    const Names texts = {L"ProdID", L"ProdItemID", L"ProdName", L"SKUVal", L"UnitName"};
    const Names numbers = {L"OutCount",  L"OutAmount",  L"InCount",   L"InAmount",  L"RInCount",
                           L"RInAmount", L"ROutCount",  L"ROutAmount", L"SOutCount", L"SOutAmount",
                           L"SInCount",  L"SInAmount",  L"CostPrice", L"LastAmount", L"LastStock"};
    ASSERT_EQ(numbers.size(), size_t(CRptCenterBLL::PS_COUNT));
    CRptCenterBLL bll;
    EachCase([&](const wchar_t* type, const wchar_t* key, const wchar_t* from, const wchar_t* to) {
        Rows read;
        bll.ReadProdStockRows(type, key, from, to, texts, Into(read, CRptCenterBLL::PS_COUNT));
        ExpectSame(read, FromQuery(bll.GetProdStockRpt(type, key, from, to), texts, numbers));
    });
    // The cases themselves, May: the April bill's discount on a May line,
    // nothing for the bill without a discount or without a code; the later
    // of one day's two cost rows.
    Rows may;
    bll.ReadProdStockRows(L"", L"库存02", L"2024-05-01", L"2024-05-31", texts, Into(may, CRptCenterBLL::PS_COUNT));
    ASSERT_EQ(1u, may.size());
    const std::vector<double>& n = may[0].numbers;
    EXPECT_DOUBLE_EQ(4.5, n[CRptCenterBLL::PS_OUT]);
    EXPECT_DOUBLE_EQ(1.5 * 2.25 * 0.8, n[CRptCenterBLL::PS_OUT_AMT]);
    EXPECT_DOUBLE_EQ(7.5, n[CRptCenterBLL::PS_IN]);
    EXPECT_DOUBLE_EQ(4 * 5 * 0.5 + 3.5 * 1.1 * 0.75, n[CRptCenterBLL::PS_IN_AMT]);
    EXPECT_DOUBLE_EQ(6, n[CRptCenterBLL::PS_COST]);
    EXPECT_DOUBLE_EQ(3, n[CRptCenterBLL::PS_STOCK]);
}

// Changes entered late with earlier dates (3.5 on the day of an
// earlier-entered 05-20 change, then 9.5 dated 05-05) do not hide the
// latest-dated one, and a change stamped with a time of that day (4.5,
// entered first) is later than the day's changes without one:
// the cost at a date is the latest change dated on or before it, the later
// entered of one day, in the stock statistics, the settlement at cost and
// the profit's cost look-up alike.
TEST_F(StockRowsTest, EveryReportTakesTheCostOfTheLatestDatedChange)
{
    Exec(L"INSERT INTO T_ProdCost(ProdID,ProdItemID,ChangeDate,ChangeType,Price,Status) VALUES "
         L"('KT01','','2024-05-20 08:00:00','库存调整',4.5,1)");
    Exec(L"INSERT INTO T_ProdCost(ProdID,ProdItemID,ChangeDate,ChangeType,Price,Status) VALUES "
         L"('KT01','','2024-05-20','采购进货',3.5,1)");
    Exec(L"INSERT INTO T_ProdCost(ProdID,ProdItemID,ChangeDate,ChangeType,Price,Status) VALUES "
         L"('KT01','','2024-05-05','采购进货',9.5,1)");
    Exec(L"INSERT INTO T_Sale(BillCode,BillType,BillDate,DiscountRate,IsSystem) VALUES ('KX9',1,'2024-05-28',1,0)");
    Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleDate,SaleCount,SaleAmount,"
         L"SaleDiscountPrice,Copies,IsSystem) VALUES ((SELECT SaleID FROM T_Sale WHERE BillCode='KX9'),'KX9','C1',"
         L"'KT01','','2024-05-28',2,40,20,1,0)");
    // The changes in the order entered; the latest dated on or before the end.
    const CString end = L"2024-05-31";
    std::string bestDate;
    double expected = -1;
    for (CppSQLite3Query q = db().ExecQuery(L"SELECT ChangeDate,Price FROM T_ProdCost WHERE ProdID='KT01' AND "
                                            L"ProdItemID='' ORDER BY ID");
         !q.eof(); q.nextRow()) {
        const std::string date = q.getStringField(0).ToUtf8();
        if (date <= end.ToUtf8() && date >= bestDate) {
            bestDate = date;
            expected = q.getFloatField(1);
        }
    }
    ASSERT_DOUBLE_EQ(4.5, expected); // the fixture is one that shows the rule

    CRptCenterBLL bll;
    const Names texts = {L"ProdID", L"ProdItemID"};
    Rows read;
    bll.ReadProdStockRows(L"", L"", L"2024-05-01", end, texts, Into(read, CRptCenterBLL::PS_COUNT));
    size_t found = 0;
    for (const Row& r : read)
        if (r.texts[0] == "KT01") {
            EXPECT_DOUBLE_EQ(expected, r.numbers[CRptCenterBLL::PS_COST]);
            ++found;
        }
    EXPECT_EQ(1u, found);
    for (CppSQLite3Query q = bll.GetProdStockRpt(L"", L"", L"2024-05-01", end); !q.eof(); q.nextRow())
        if (q.getStringField(L"ProdID") == L"KT01") EXPECT_DOUBLE_EQ(expected, q.getFloatField(L"CostPrice"));

    found = 0;
    ASSERT_TRUE(CRptCenterBLL::ReadSaleCheckRows(L"3", L"2024-05-01", end, [&](const CRptCenterBLL::SaleCheckRow& r) {
        if (r[CRptCenterBLL::SC_PROD_ID] != "KT01") return;
        EXPECT_DOUBLE_EQ(expected, std::atof(std::string(r[CRptCenterBLL::SC_CHECK_PRICE]).c_str()));
        ++found;
    }));
    EXPECT_GE(found, 1u);
    found = 0;
    for (CppSQLite3Query q = CRptCenterBLL::GetSaleCheckData(L"3", L"2024-05-01", end); !q.eof(); q.nextRow())
        if (q.getStringField(L"ProdID") == L"KT01") {
            EXPECT_DOUBLE_EQ(expected, q.getFloatField(L"CheckPrice"));
            ++found;
        }
    EXPECT_GE(found, 1u);
    EXPECT_DOUBLE_EQ(expected, CRptCenterBLL::GetCostPriceAtDate(L"KT01", L"", end));
}

// The sales' discounts by bill code: thousands of bills, codes just under,
// at and over the length kept in place, codes that are the start of another
// or hold a zero byte, bills without a discount or whose
// discount is 1, and lines whose bill is missing.
TEST_F(StockRowsTest, TheStatisticsAmountsFindEachBillsDiscount)
{
    Exec(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
         L"INSERT INTO T_Sale(BillCode,BillType,BillDate,DiscountRate) SELECT 'KB'||i,1,'2024-05-01',"
         L"CASE WHEN i%7=0 THEN 0.5 WHEN i%11=0 THEN NULL ELSE 1 END FROM n");
    Exec(L"INSERT INTO T_Sale(BillCode,BillType,BillDate,DiscountRate) VALUES ('KBILLCODE00014',1,'2024-05-01',0.9),"
         L"('KBILLCODE000015',1,'2024-05-01',0.8),('KBILLCODE0000016',1,'2024-05-01',0.7),"
         L"('KBILLCODE000015X',1,'2024-05-01',0.6),('K'||char(0)||'Z',1,'2024-05-01',0.4)");
    // Lines of every bill, and of codes no bill has.
    Exec(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3010) "
         L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,BillCode,ChangeDate,Count,Price) "
         L"SELECT CASE WHEN i%2=0 THEN 'KT02' ELSE 'KT03' END,'','销售出货','KB'||i,'2024-05-20',-1,i FROM n");
    Exec(L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,BillCode,ChangeDate,Count,Price) VALUES "
         L"('KT02','','销售出货','KBILLCODE00014','2024-05-21',-1,10),"
         L"('KT02','','销售出货','KBILLCODE000015','2024-05-21',-1,100),"
         L"('KT02','','销售出货','KBILLCODE0000016','2024-05-21',-1,1000),"
         L"('KT03','','销售出货','KBILLCODE000015X','2024-05-21',-1,10),"
         L"('KT03','','销售出货','KBILLCODE00001','2024-05-21',-1,100),"
         L"('KT03','','销售出货','K'||char(0)||'Z','2024-05-21',-1,1000),"
         L"('KT03','','销售出货','K','2024-05-21',-1,10000),('KT03','','销售出货','','2024-05-21',-1,30000)");
    const Names texts = {L"ProdID", L"ProdItemID", L"ProdName"};
    const Names numbers = {L"OutCount",  L"OutAmount",  L"InCount",   L"InAmount",  L"RInCount",
                           L"RInAmount", L"ROutCount",  L"ROutAmount", L"SOutCount", L"SOutAmount",
                           L"SInCount",  L"SInAmount",  L"CostPrice", L"LastAmount", L"LastStock"};
    CRptCenterBLL bll;
    for (const auto& range : kRanges) {
        SCOPED_TRACE(CString(range[0]).ToUtf8());
        Rows read;
        bll.ReadProdStockRows(L"", L"", range[0], range[1], texts, Into(read, CRptCenterBLL::PS_COUNT));
        ExpectSame(read, FromQuery(bll.GetProdStockRpt(L"", L"", range[0], range[1]), texts, numbers));
    }
}

// The ledger walked on one to four connections at once: the same rows to
// the last bit, which are the statement's; the products at the runs' cuts
// keep all their rows. Many lines of fractions a product, sums whose order
// shows in the last bit.
TEST_F(StockRowsTest, TheRowsAreTheSameWhateverTheNumberOfReaders)
{
    Exec(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<600) "
         L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,BillCode,ChangeDate,Count,Price) "
         L"SELECT CASE WHEN i%23=0 THEN 'KS' ELSE printf('KT%02d',i%20+1) END,CASE WHEN i%23=0 THEN 'KS1' ELSE '' END,"
         L"CASE i%5 WHEN 0 THEN '销售出货' WHEN 1 THEN '采购进货' WHEN 2 THEN '库存调拨' WHEN 3 THEN '报废出库'"
         L" ELSE '成品入库' END,CASE i%5 WHEN 0 THEN 'KX2' WHEN 1 THEN 'KJ2' ELSE 'DB'||i END,"
         L"printf('2024-%02d-%02d',i%7+3,i%28+1),(CASE WHEN i%2=0 THEN -0.1 ELSE 0.7 END)*i/3.0,0.1+i/7.0 FROM n");
    const Names texts = {L"ProdID", L"ProdItemID", L"ProdName", L"SKUVal"};
    const Names statNumbers = {L"OutCount",  L"OutAmount",  L"InCount",   L"InAmount",  L"RInCount",
                               L"RInAmount", L"ROutCount",  L"ROutAmount", L"SOutCount", L"SOutAmount",
                               L"SInCount",  L"SInAmount",  L"CostPrice", L"LastAmount", L"LastStock"};
    const Names costNumbers = {L"OutCount",  L"OutAmount", L"InCount",   L"InAmount",
                               L"LastStock", L"CostPrice", L"LastAmount"};
    struct Unset {
        ~Unset() { ::unsetenv("VEL_REPORT_READERS"); }
    } unset;
    CRptCenterBLL bll;
    for (const auto& range : kRanges) {
        SCOPED_TRACE(CString(range[0]).ToUtf8());
        std::vector<Rows> stats, costs;
        for (const char* readers : {"1", "2", "3", "4"}) {
            ::setenv("VEL_REPORT_READERS", readers, 1);
            stats.emplace_back();
            costs.emplace_back();
            const std::vector<std::string> run = StatementsRun(db().m_db.getHandle(), [&] {
                bll.ReadProdStockRows(L"", L"", range[0], range[1], texts, Into(stats.back(), CRptCenterBLL::PS_COUNT));
                bll.ReadStockCostRows(L"", L"", range[0], range[1], texts, Into(costs.back(), CRptCenterBLL::SC_COUNT));
            });
            // Past one reader the ledger is walked on the readers' connections.
            const bool walked = std::any_of(run.begin(), run.end(), [](const std::string& sql) {
                return sql.find("FROM T_ProdStock") != std::string::npos;
            });
            EXPECT_EQ(walked, std::string(readers) == "1") << readers << " readers";
        }
        ExpectSame(stats[0], FromQuery(bll.GetProdStockRpt(L"", L"", range[0], range[1]), texts, statNumbers));
        ExpectSame(costs[0], FromQuery(bll.GetStockCostRpt(L"", L"", range[0], range[1]), texts, costNumbers));
        for (size_t k = 1; k < stats.size(); ++k) {
            SCOPED_TRACE(k + 1);
            ASSERT_EQ(stats[0].size(), stats[k].size());
            ASSERT_EQ(costs[0].size(), costs[k].size());
            for (size_t i = 0; i < stats[0].size(); ++i) {
                EXPECT_EQ(stats[0][i].texts, stats[k][i].texts);
                EXPECT_EQ(stats[0][i].numbers, stats[k][i].numbers) << stats[0][i].texts[0];
            }
            for (size_t i = 0; i < costs[0].size(); ++i) EXPECT_EQ(costs[0][i].numbers, costs[k][i].numbers);
        }
    }
}

TEST_F(StockRowsTest, TheAmountRowsAreTheStatementsRows)
{
    const Names texts = {L"ProdID", L"ProdItemID", L"ProdName", L"SKUVal", L"ProdCode"};
    const Names numbers = {L"OutCount", L"OutAmount", L"InCount", L"InAmount", L"LastStock", L"CostPrice", L"LastAmount"};
    ASSERT_EQ(numbers.size(), size_t(CRptCenterBLL::SC_COUNT));
    // Today's cost prices, one of them a fraction.
    Exec(L"UPDATE T_Prod SET CostPrice=2.5 WHERE ProdID='KT02'");
    Exec(L"UPDATE T_ProdItem SET CostPrice=1.25 WHERE ProdItemID='KS2'");
    CRptCenterBLL bll;
    EachCase([&](const wchar_t* type, const wchar_t* key, const wchar_t* from, const wchar_t* to) {
        Rows read;
        bll.ReadStockCostRows(type, key, from, to, texts, Into(read, CRptCenterBLL::SC_COUNT));
        ExpectSame(read, FromQuery(bll.GetStockCostRpt(type, key, from, to), texts, numbers));
    });
}

TEST_F(StockRowsTest, TheChangeSummaryRowsAreTheStatementsRows)
{
    const Names texts = {L"ProdID", L"ProdItemID", L"Img", L"ProdName", L"SKUVal", L"ProdCode"};
    const Names numbers = {L"SaleCount", L"PurCount", L"ROutCount", L"RInCount", L"SCount"};
    ASSERT_EQ(numbers.size(), size_t(CRptCenterBLL::CHG_COUNT));
    CRptCenterBLL bll;
    EachCase([&](const wchar_t* type, const wchar_t* key, const wchar_t* from, const wchar_t* to) {
        Rows read;
        bll.ReadStockChangeSums(type, key, from, to, texts, Into(read, CRptCenterBLL::CHG_COUNT));
        // Both in the ledger's product order.
        const Rows statement = FromQuery(bll.GetStockChangeRpt(type, key, from, to, 0), texts, numbers);
        EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
        ExpectSame(read, Sorted(statement));
    });
}

TEST_F(StockRowsTest, TheChangeDetailRowsAreTheStatementsRows)
{
    const Names texts = {L"ProdID", L"Img", L"ProdName", L"SKUVal", L"ProdCode"};
    CRptCenterBLL bll;
    EachCase([&](const wchar_t* type, const wchar_t* key, const wchar_t* from, const wchar_t* to) {
        std::vector<std::vector<std::string>> products;
        Rows read;
        bll.ReadStockChangeLines(
            type, key, from, to, texts,
            [&](uint32_t p, const std::vector<std::string_view>& t) {
                if (products.size() <= p) products.resize(p + 1);
                EXPECT_TRUE(products[p].empty()) << "a product's texts come once";
                for (std::string_view s : t) products[p].emplace_back(s);
            },
            [&](const CRptCenterBLL::StockChangeLine& l) {
                ASSERT_LT(l.product, products.size());
                ASSERT_FALSE(products[l.product].empty()) << "the texts come before the product's first line";
                Row r{products[l.product], {l.count}};
                for (std::string_view s : {l.type, l.date, l.bill}) r.texts.emplace_back(s);
                read.push_back(r);
            });
        const Rows statement = FromQuery(bll.GetStockChangeRpt(type, key, from, to, 1),
                                         {L"ProdID", L"Img", L"ProdName", L"SKUVal", L"ProdCode", L"ChangeType",
                                          L"ChangeDate", L"BillCode"},
                                         {L"Count"});
        ExpectSame(Sorted(read), Sorted(statement));
    });
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// The detail read a page at a time gives the rows of one read of the whole
// ledger, in the ledger's order (product and item, then date, type,
// quantity, bill), whichever row is asked for first: a product with three
// pages of rows, an item the product view lists twice whose rows cross a
// page, more products than pages kept, rows of no quantity, and a range
// that cuts a product's rows.
class StockChangePagesTest : public StockRowsTest {
protected:
    void SetUp() override
    {
        StockRowsTest::SetUp();
        Exec(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<700) "
             L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,BillCode,ChangeDate,Count,Price) "
             L"SELECT 'KT07','',CASE i%3 WHEN 0 THEN '销售出货' WHEN 1 THEN '采购进货' ELSE '库存调拨' END,"
             L"'PG'||(i%50),printf('2024-06-%02d',1+i%28),(i%7)-3,i%5 FROM n");
        Exec(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
             L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,BillCode,ChangeDate,Count,Price) "
             L"SELECT 'KS','KS1','销售出货','PS'||i,printf('2024-06-%02d',1+i%20),-(1+i%4),1 FROM n");
        Exec(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
             L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,BillCode,ChangeDate,Count,Price) "
             L"SELECT printf('KT%02d',1+i%20),'','手动调整','PM'||i,printf('2024-06-%02d',1+i%25),0.5*(i%9),1 "
             L"FROM n");
    }
    struct Line {
        std::vector<std::string> texts; // the product's, then type, date and bill
        double count;
        bool operator==(const Line& o) const { return texts == o.texts && count == o.count; }
    };
    // The whole ledger's rows of the days [from, to) as one statement reads them.
    std::vector<Line> Whole(const wchar_t* from, const wchar_t* toExcluded)
    {
        std::vector<Line> out;
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
            L"SELECT P.Img, P.ProdName, P.SKUVal, P.ProdCode, L.ChangeType, L.ChangeDate, L.BillCode, L.Count"
            L" FROM T_ProdStock L JOIN V_PRODLISTEX P ON P.ProdID=L.ProdID AND P.ProdItemID=L.ProdItemID"
            L" WHERE L.ChangeDate>=? AND L.ChangeDate<? AND L.Count<>0 AND P.Status='1' AND (P.TypeFlag&1808)=0"
            L" ORDER BY L.ProdID, L.ProdItemID, L.ChangeDate, L.ChangeType, L.Count, L.BillCode, L.Price, L.ID",
            {CString(from), CString(toExcluded)});
        for (; !q.eof(); q.nextRow()) {
            Line l;
            for (int f = 0; f < 7; ++f) l.texts.push_back(q.getStringField(f).ToUtf8());
            l.count = q.getFloatField(7);
            out.push_back(l);
        }
        return out;
    }
    static Line Read(CRptCenterBLL::StockChangePages& pages, size_t i)
    {
        CRptCenterBLL::StockChangeLine l{};
        EXPECT_TRUE(pages.Row(i, l)) << i;
        Line out;
        for (std::string_view t : pages.Texts(l.product)) out.texts.emplace_back(t);
        for (std::string_view t : {l.type, l.date, l.bill}) out.texts.emplace_back(t);
        out.count = l.count;
        return out;
    }
};

TEST_F(StockChangePagesTest, EachRowIsTheWholeLedgersRowOfItsPlace)
{
    const struct {
        const wchar_t *from, *to, *toExcluded;
    } ranges[] = {{L"2024-01-01", L"2024-12-31", L"2025-01-01"}, {L"2024-06-03", L"2024-06-20", L"2024-06-21"}};
    struct Unset {
        ~Unset() { ::unsetenv("VEL_REPORT_READERS"); }
    } unset;
    // The ledger counted on one connection, or on several at once.
    for (const char* readers : {"1", "2", "4"}) {
        for (const auto& r : ranges) {
            ::setenv("VEL_REPORT_READERS", readers, 1);
            SCOPED_TRACE(CString(r.from).ToUtf8() + " readers " + readers);
            const std::vector<Line> whole = Whole(r.from, r.toExcluded);
            ASSERT_GT(whole.size(), size_t(1000)); // pages of several products
            CRptCenterBLL::StockChangePages pages;
            const std::vector<std::string> run = StatementsRun(db().m_db.getHandle(), [&] {
                pages.Read(L"", L"", r.from, r.to, {L"Img", L"ProdName", L"SKUVal", L"ProdCode"});
            });
            // Past one reader the ledger is counted on the readers' connections.
            const bool counted = std::any_of(run.begin(), run.end(), [](const std::string& sql) {
                return sql.find("FROM T_ProdStock") != std::string::npos;
            });
            EXPECT_EQ(counted, std::string(readers) == "1");
            ASSERT_EQ(whole.size(), pages.Size());
            double total = 0;
            for (const Line& l : whole) total += l.count;
            EXPECT_NEAR(total, pages.Total(), 1e-9);
            // In order, from the last row back, and leaping about (a stride
            // prime to the count visits every row once).
            std::vector<size_t> orders[3];
            for (size_t i = 0; i < whole.size(); ++i) {
                orders[0].push_back(i);
                orders[1].push_back(whole.size() - 1 - i);
                orders[2].push_back(i * 613 % whole.size());
            }
            ASSERT_NE(0u, whole.size() % 613);
            for (const auto& order : orders)
                for (size_t i : order) {
                    const Line l = Read(pages, i);
                    ASSERT_EQ(whole[i], l)
                        << "row " << i << ": " << l.texts[4] << " " << l.texts[5] << " " << l.texts[6];
                }
            // Past the end there is none.
            CRptCenterBLL::StockChangeLine none{};
            EXPECT_FALSE(pages.Row(whole.size(), none));
        }
    }
}

// The summary of the same ledger, walked on one connection or on several at
// once, is the statement's.
TEST_F(StockChangePagesTest, TheSummaryIsTheStatementsWhateverTheNumberOfReaders)
{
    const Names texts = {L"ProdID", L"ProdItemID", L"Img", L"ProdName", L"SKUVal", L"ProdCode"};
    const Names numbers = {L"SaleCount", L"PurCount", L"ROutCount", L"RInCount", L"SCount"};
    struct Unset {
        ~Unset() { ::unsetenv("VEL_REPORT_READERS"); }
    } unset;
    CRptCenterBLL bll;
    for (const char* readers : {"1", "2", "4"}) {
        ::setenv("VEL_REPORT_READERS", readers, 1);
        SCOPED_TRACE(readers);
        EachCase([&](const wchar_t* type, const wchar_t* key, const wchar_t* from, const wchar_t* to) {
            Rows read;
            bll.ReadStockChangeSums(type, key, from, to, texts, Into(read, CRptCenterBLL::CHG_COUNT));
            EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
            ExpectSame(read, Sorted(FromQuery(bll.GetStockChangeRpt(type, key, from, to, 0), texts, numbers)));
        });
    }
}

} // namespace
} // namespace vel::testing
