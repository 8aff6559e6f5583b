// Serial numbers of products.
#include "StockFixture.h"

#include <algorithm>

namespace vel::testing {
namespace {

class StockSerialTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        AddItem(L"PH", L"PH1", 0, L"1", L"{\"规格\":\"黑\"}");
        AddItem(L"PH", L"PH2", 0, L"1", L"{\"规格\":\"白\"}");
        // 11 is the 3 that AddItem gives plus 8, the bit that marks a product kept by serial
        // number. P1 below has the same bit in 9 = 1 + 8.
        Exec(L"UPDATE T_Prod SET TypeFlag=11,ProdName='手机' WHERE ProdID='PH'");
        AddProd(L"P1", L"O'Neil表", 0, 9);
        // number, item, count, kind, date
        Row(L"A100", L"PH", L"PH1", 1, L"进货单", L"2026-01-01");
        // The two rows of A100 add up to 0, which is how a number counts as sold.
        Row(L"A100", L"PH", L"PH1", -1, L"销售单", L"2026-01-05"); // sold
        Row(L"A200", L"PH", L"PH1", 1, L"手动添加", L"2026-01-02");
        // With no incoming row the sum is -1, neither sold out nor in stock.
        Row(L"A300", L"PH", L"PH1", -1, L"销售单", L"2026-01-03"); // only ever sold
        Row(L"B100", L"PH", L"PH2", 1, L"进货单", L"2026-01-01");
        // One number with a count of 2 tells counting numbers apart from adding up pieces.
        Row(L"B200", L"PH", L"PH2", 2, L"进货单", L"2026-01-01");
        Row(L"W1", L"P1", L"", 1, L"进货单", L"2026-01-01");
    }
    // Writes one movement of a number. Incoming goods have a positive count and sales a negative
    // one, and the lists sum them by number.
    void Row(const wchar_t* no, const wchar_t* prod, const wchar_t* item, int count, const wchar_t* kind,
             const wchar_t* date)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_ProdIMEI(ProdID,ProdItemID,IMEINO,IMEICount,BillType,BillDate) VALUES "
                   L"('%s','%s','%s',%d,'%s','%s')",
                   prod, item, no, count, kind, date);
        Exec(sql);
    }
    // Flattens a result to "number:count" pairs in the order the query gives them, so the expected
    // texts check the order too. It uses up the query and finalizes it.
    static CString Rows(CppSQLite3Query q, const wchar_t* numberCol, const wchar_t* countCol)
    {
        CString out;
        for (; !q.eof(); q.nextRow()) {
            if (!out.IsEmpty()) out += L",";
            out += q.getStringField(numberCol, L"");
            out += L":";
            out += q.getStringField(countCol, L"");
        }
        q.finalize();
        return out;
    }
};

TEST_F(StockSerialTest, ListsOfAnItemLeaveOutSoldNumbersUnlessAllAreAsked)
{
    // Without "all", only a sum of exactly 0 is left out, so A300 with -1 stays in. The lists rise
    // by count: -1, 0, 1. The filter matches inside the number, as "2" finds A200, and a lone
    // quote is plain text that matches nothing.
    struct Case {
        const wchar_t* item;
        const wchar_t* filter;
        int all;
        const wchar_t* expected;
    } cases[] = {
        {L"PH1", L"", 0, L"A300:-1,A200:1"},
        {L"PH1", L"", 1, L"A300:-1,A100:0,A200:1"},
        {L"PH1", L"2", 1, L"A200:1"},
        {L"PH1", L"'", 1, L""},
        {L"PH2", L"", 0, L"B100:1,B200:2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(bll.GetProdIMEIList(L"PH", c.item, c.filter, c.all), L"IMEINO", L"IMEICount"), c.expected)
            << c.item << "/" << c.filter << "/" << c.all;
    // The history does not sum: the purchase and the sale of A100 are separate rows, oldest first.
    EXPECT_EQ(Rows(bll.GetProdIMEIHistory(L"PH", L"PH1", L"A100"), L"BillType", L"IMEICount"), L"进货单:1,销售单:-1");
}

TEST_F(StockSerialTest, CountingNumbersInStock)
{
    // Of PH1's three numbers only A200 has a positive sum; the -1 of A300 is not taken off the
    // result.
    EXPECT_EQ(bll.CountProdIMEIInStock(L"PH", L"PH1"), 1);
    // B100 and B200 count as two numbers, although their pieces add up to 3.
    EXPECT_EQ(bll.CountProdIMEIInStock(L"PH", L"PH2"), 2);
    // An empty item id covers the whole product: 1 from PH1 and 2 from PH2.
    EXPECT_EQ(bll.CountProdIMEIInStock(L"PH", L""), 3);
    EXPECT_EQ(bll.CountProdIMEIInStock(L"P1", L""), 1);
    EXPECT_EQ(bll.CountProdIMEIInStock(L"NONE", L""), 0);
}

TEST_F(StockSerialTest, NumbersAlreadyBroughtIn)
{
    struct Case {
        const wchar_t* number;
        int expected;
    } cases[] = {
        {L"A100", 1}, {L" A200 ", 1}, {L"A300", 0}, // known only from a sale
        {L"   ", 0},  {L"", 0},       {L"X'1", 0},
    };
    // The number is trimmed before the lookup, so " A200 " is found. A100 still gives 1 after its
    // sale, because having come in once is what matters.
    for (const Case& c : cases) EXPECT_EQ(bll.CountManualIMEI(c.number), c.expected) << CString(c.number);
}

TEST_F(StockSerialTest, SwitchingSerialKeepingKeepsTheOtherBits)
{
    // Style 0 clears bit 8, so 11 becomes 3, and style 1 sets it again. Setting it twice must
    // leave 11, which adding 8 each time would not.
    EXPECT_EQ(bll.ChangeProdIMEIStyle(L"PH", 0), 1);
    EXPECT_EQ(Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='PH'"), 3);
    EXPECT_EQ(bll.ChangeProdIMEIStyle(L"PH", 1), 1);
    EXPECT_EQ(Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='PH'"), 11);
    EXPECT_EQ(bll.ChangeProdIMEIStyle(L"PH", 1), 1);
    EXPECT_EQ(Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='PH'"), 11);

    // From here on each update of T_Prod fails, so the call has to return 0, log the product id
    // and leave the flag at 11.
    Exec(L"CREATE TRIGGER NoFlag BEFORE UPDATE ON T_Prod BEGIN SELECT RAISE(ABORT,'no'); END");
    EXPECT_EQ(bll.ChangeProdIMEIStyle(L"PH", 0), 0);
    EXPECT_NE(LogText().find(L"ChangeProdIMEIStyle ERROR ProdID=PH"), std::wstring::npos);
    EXPECT_EQ(Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='PH'"), 11);
}

TEST_F(StockSerialTest, DeletingARowByItsId)
{
    const CString id = Scalar(L"SELECT ID FROM T_ProdIMEI WHERE IMEINO='B200'");
    // The other arguments are empty, so the row id alone picks the row. SetUp wrote seven rows,
    // and six remain.
    EXPECT_EQ(bll.DeleteProdIMEI(L"", L"", id, L""), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE IMEINO='B200'"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdIMEI"), 6);
    // Only a row number: anything else deletes nothing.
    for (const wchar_t* bad : {L"", L"1 OR 1=1", L"-1", L"1.5", L"abc"}) EXPECT_EQ(bll.DeleteProdIMEI(L"", L"", bad, L""), 0) << bad;
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdIMEI"), 6);
}

TEST_F(StockSerialTest, SearchingAllSerialProducts)
{
    // "00" is found inside A200, A300, B100 and B200 but not in W1, and A100 is missing because
    // its sum is 0. The last filter is compared as plain text and finds nothing, even with "all"
    // set.
    struct Case {
        const wchar_t* name;
        const wchar_t* filter;
        int all;
        const wchar_t* expected;
    } cases[] = {
        {L"", L"", 0, L"A200:1,A300:-1,B100:1,B200:2,W1:1"}, // O'Neil表 sorts before 手机
        {L"", L"", 1, L"A100:0,A200:1,A300:-1,B100:1,B200:2,W1:1"},
        {L"手机", L"", 0, L"A200:1,A300:-1,B100:1,B200:2"},
        {L"O'Neil表", L"W", 0, L"W1:1"},
        {L"", L"00", 0, L"A200:1,A300:-1,B100:1,B200:2"},
        {L"", L"%' OR '1'='1", 1, L""},
    };
    for (const Case& c : cases) {
        CppSQLite3Query q;
        // The call returns 1 even when the search finds no row, so an empty result is not a
        // failure.
        EXPECT_EQ(bll.SearchIMEIList(q, c.name, c.filter, c.all), 1);
        CString got;
        // Sorted by number for a stable comparison of the sets; the order of
        // products is checked below.
        std::vector<std::wstring> rows;
        for (; !q.eof(); q.nextRow())
            rows.push_back((CString(q.getStringField(L"IMEINO", L"")) + L":" + q.getStringField(L"SCNOCount", L"")).str());
        q.finalize();
        std::sort(rows.begin(), rows.end());
        for (const auto& r : rows) got += (got.IsEmpty() ? L"" : L",") + CString(r.c_str());
        EXPECT_EQ(got, c.expected) << CString(c.name) << "/" << CString(c.filter) << "/" << c.all;
    }
    // The query object is used again after its finalize, and this time the rows are read unsorted
    // to see the order of the search itself.
    CppSQLite3Query q;
    bll.SearchIMEIList(q, L"", L"", 0);
    CString order;
    for (; !q.eof(); q.nextRow()) order += CString(q.getStringField(L"IMEINO", L"")) + L" ";
    q.finalize();
    // By name, then attribute values (白 before 黑), then number.
    EXPECT_EQ(order, L"W1 B100 B200 A200 A300 ");
    // A product that is not kept by serial number is not searched.
    Exec(L"UPDATE T_Prod SET TypeFlag=1 WHERE ProdID='P1'");
    // "All" is set, so W1 can be missing only because bit 8 is gone from the flag.
    bll.SearchIMEIList(q, L"O'Neil表", L"", 1);
    EXPECT_TRUE(q.eof());
    q.finalize();
}

} // namespace
} // namespace vel::testing
