// Loading, browsing and printing stored sale bills, quotations and orders.
#include "SaleQueryFixture.h"
#include "Util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vel::testing {
namespace {

// Stores one sale bill with two lines in a test database and checks what comes back through the
// detail query, the neighbour lookup, the product filter and the print builders. SetUp writes the
// bill, its customer, units and extension rows, and the tests reuse them, adding receipts, further
// bills, a quotation or an order where needed. Detail and card payment lookups take the numeric
// bill ID as text, while neighbour lookups and print builders take the bill code. Print data
// arrives as SQL statements in a string array, which RunPrint executes so that the resulting rows
// can be compared.
class SaleBillQueryTest : public SaleQueryTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to come first, since the calls after it write to the database it
        // prepares.
        SaleQueryTest::SetUp();
        AddProd(L"P1", L"Apple", L"690001");
        Exec(L"UPDATE T_Prod SET ProdSup='果园' WHERE ProdID='P1'");
        AddProd(L"P2", L"Beer", L"690002");
        AddUnitRow(L"P2", L"111", L"111", 1, 1);
        // Beer has a second unit of 12 base units beside its base unit 111. Apple gets no such
        // row, so the print test covers both one-unit and two-unit products.
        AddUnitRow(L"P2", L"111", L"115", 0, 12);
        AddCustomer(L"C1", L"甲客户", L"020-1", L"13800000000", 10, 5, 2, 3, 1, 4, L"V1");
        m_saleID = AddSale(L"XSD001", L"C1", L"甲客户", 99, 120);
        // Beer is stored before Apple on purpose: stored order and name order then differ, and the
        // sorting tests can tell them apart. The returned line ID links the line extension row
        // below to this line.
        m_beerLine = AddLine(m_saleID, L"XSD001", L"C1", L"甲客户",
                             {.prod = L"P2", .name = L"Beer", .count = 24, .showPrice = 5, .discountRate = 0.9});
        AddLine(m_saleID, L"XSD001", L"C1", L"甲客户",
                {.prod = L"P1", .name = L"Apple", .count = 3, .showPrice = 2, .remark = L"line'note"});
        // This row belongs to the whole bill, so its values appear on both lines. The doubled
        // quote stores O'Brien, a value that the print builder must escape again.
        Exec(L"INSERT INTO T_BillExtend(BillID,CurID,CurName,ExRate,Text1,Num1) "
             L"VALUES('XSD001','USD-ID','美元',6.5,'O''Brien',7)");
        CString sql;
        sql.Format(L"INSERT INTO T_BillListExtend(BillListExID,BillID,BillItemID,SKUVal0,SecUnitName) "
                   L"VALUES('LX1','XSD001',%d,'红','箱')",
                   m_beerLine);
        // Apple gets no line extension row, which lets the tests see what a line without one
        // returns.
        Exec(sql);
        // Sets how much money earns one point: the bill's 99 gives 99 / 10 = 9.9, reported as 9
        // points.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"10");
    }

    // Database ID of bill XSD001; tests format it as text because the queries take a string.
    int m_saleID = 0;
    int m_beerLine = 0;
};

TEST_F(SaleBillQueryTest, DetailQueryCarriesHeadLineExtensionAndCustomerColumns)
{
    CString id;
    id.Format(L"%d", m_saleID);
    CppSQLite3Query q = cust.GetSaleBillDetailQ(id);
    ASSERT_FALSE(q.eof());
    // Sorted by product name by default: Apple first.
    EXPECT_EQ(q.getStringField(L"SaleContent"), L"Apple");
    EXPECT_EQ(q.getStringField(L"ItemRemark"), L"line'note");
    // A line without an extension row must still be returned, with an empty SKU value instead of
    // being dropped.
    EXPECT_EQ(q.getStringField(L"SKUVal0"), L"");
    q.nextRow();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getStringField(L"SaleContent"), L"Beer");
    EXPECT_EQ(q.getIntField(L"BillItemID"), m_beerLine);
    EXPECT_EQ(q.getStringField(L"BillCode"), L"XSD001");
    EXPECT_EQ(q.getStringField(L"CurName"), L"美元");
    EXPECT_EQ(q.getStringField(L"SKUVal0"), L"红");
    EXPECT_EQ(q.getStringField(L"SecUnitName"), L"箱");
    // The line stores the rate as the fraction 0.9, and the query returns it as the percentage 90.
    EXPECT_DOUBLE_EQ(q.getFloatField(L"SaleDiscountRate"), 90);
    EXPECT_DOUBLE_EQ(q.getFloatField(L"Score"), 9);
    EXPECT_DOUBLE_EQ(q.getFloatField(L"CurScore"), 5);
    // The customer's first two amounts added together: 10 + 5.
    EXPECT_DOUBLE_EQ(q.getFloatField(L"CompanyOweAmount"), 15);
    // The bill's print rows show 5 under this same column name for the same customer, so the two
    // results are not interchangeable.
    EXPECT_DOUBLE_EQ(q.getFloatField(L"CompanyBalAmount"), 3);
    EXPECT_EQ(q.getStringField(L"ProdCode"), L"690002");
    EXPECT_EQ(q.getStringField(L"UnitName"), L"个");
    q.nextRow();
    EXPECT_TRUE(q.eof());
}

// A stored bill must outlive the master data it refers to. Each case deletes one product, unit or
// customer and expects both lines to remain, with an empty text or 0 where the deleted row
// supplied the value. The last case shows that a remark held by the line itself is unaffected.
TEST_F(SaleBillQueryTest, LinesOfDeletedProductsUnitsAndCustomersStillLoad)
{
    CString id;
    id.Format(L"%d", m_saleID);
    struct Case {
        const wchar_t* removal;
        const wchar_t* column;
        const wchar_t* values; // Apple|Beer
    } cases[] = {
        {L"DELETE FROM T_Prod WHERE ProdID='P2'", L"ProdCode", L"690001|"},
        {L"DELETE FROM T_Prod WHERE ProdID='P2'", L"TypeFlag", L"1|0"},
        {L"DELETE FROM T_Unit WHERE UnitID='111'", L"UnitName", L"|"},
        {L"DELETE FROM T_Customer WHERE CustCode='C1'", L"CompanyTel", L"|"},
        {L"DELETE FROM T_Customer WHERE CustCode='C1'", L"CompanyOweAmount", L"0|0"},
        {L"DELETE FROM T_Customer WHERE CustCode='C1'", L"ItemRemark", L"line'note|"},
    };
    for (const Case& c : cases) {
        // Every case needs the full data again, because several delete the same row. The savepoint
        // undoes one deletion without repeating SetUp.
        Exec(L"SAVEPOINT removal");
        Exec(c.removal);
        EXPECT_EQ(Joined(cust.GetSaleBillDetailQ(id), L"SaleContent"), L"Apple|Beer") << c.removal;
        EXPECT_EQ(Joined(cust.GetSaleBillDetailQ(id), c.column), c.values) << c.removal << " " << c.column;
        // In SQLite, ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE is
        // needed to close it before the next case opens its own.
        Exec(L"ROLLBACK TO removal; RELEASE removal");
    }
}

// Setting 0 keeps the order in which the lines were added, and 1 sorts by product name, which is
// also the result when nothing is set. The setting is changed between two calls on the same
// object, so it must be read afresh and not kept from the first call.
TEST_F(SaleBillQueryTest, LineOrderSettingKeepsDatabaseOrder)
{
    CString id;
    id.Format(L"%d", m_saleID);
    ASSERT_TRUE(db().SaveSysSetting(L"SaleItemOrder", L"0"));
    EXPECT_EQ(Joined(cust.GetSaleBillDetailQ(id), L"SaleContent"), L"Beer|Apple");
    ASSERT_TRUE(db().SaveSysSetting(L"SaleItemOrder", L"1"));
    EXPECT_EQ(Joined(cust.GetSaleBillDetailQ(id), L"SaleContent"), L"Apple|Beer");
}

TEST_F(SaleBillQueryTest, SettingWithDefault)
{
    EXPECT_EQ(cust.GetSysSetting(L"NoSuchKey", L"dflt"), L"dflt");
    // The quote has to survive saving and reading unchanged, so the stored value must be x'y
    // without any doubled quote.
    ASSERT_TRUE(db().SaveSysSetting(L"SomeKey", L"x'y"));
    EXPECT_EQ(cust.GetSysSetting(L"SomeKey", L"dflt"), L"x'y");
}

// The first two receipts match and add up to 30 + 12.5 = 42.5. Each of the next three differs in
// one respect that must exclude it: 1 in place of 20, another bill's ID, or a final argument of 2.
// Their amounts of 100 would make a wrongly included row obvious.
TEST_F(SaleBillQueryTest, CardPayAmountSumsOnlyCardLinesOfTheBill)
{
    AddReceipt(L"R1", L"店员", 20, 1, L"现金", 30, L"2024-03-01", m_saleID);
    // Shares its code R1 with the receipt above, so rows must be summed individually and not once
    // per receipt code.
    AddReceipt(L"R1", L"店员", 20, 1, L"现金", 12.5, L"2024-03-01", m_saleID);
    AddReceipt(L"R2", L"店员", 1, 1, L"现金", 100, L"2024-03-01", m_saleID);
    AddReceipt(L"R3", L"店员", 20, 1, L"现金", 100, L"2024-03-01", m_saleID + 1);
    AddReceipt(L"R4", L"店员", 20, 1, L"现金", 100, L"2024-03-01", m_saleID, 2);
    Exec(L"UPDATE T_Receipts SET MainBillID=1");
    CString id;
    id.Format(L"%d", m_saleID);
    EXPECT_DOUBLE_EQ(cust.GetSaleBillCardPayAmount(id), 42.5);
    // A bill without receipts gives 0, not an error or a missing value.
    EXPECT_DOUBLE_EQ(cust.GetSaleBillCardPayAmount(L"999"), 0);
}

// A second argument of 1 asks for the next higher bill code and 0 for the next lower one. XSD002
// is stored with a final 1 that marks it as a system bill, so going up from XSD001 lands on
// XSD003. At either end no row comes back.
TEST_F(SaleBillQueryTest, NeighbourBillsByNumberSkipSystemBills)
{
    AddSale(L"XSD000", L"C1", L"甲客户");
    AddSale(L"XSD002", L"C1", L"甲客户", 0, 0, 0, L"2024-03-01", 1);
    AddSale(L"XSD003", L"C1", L"甲客户");
    struct Case {
        const wchar_t* code;
        int next;
        const wchar_t* expected;
    } cases[] = {
        {L"XSD001", 1, L"XSD003"}, {L"XSD001", 0, L"XSD000"}, {L"XSD003", 1, L""},
        {L"XSD000", 0, L""},       {L"X' OR '1'='1", 0, L""},
    };
    // The code containing quotes must be compared as plain text. It sorts below the stored codes,
    // so nothing precedes it; read as SQL, its OR condition would be true and could return a bill.
    for (const Case& c : cases) {
        CppSQLite3Query q = cust.GetSaleBillNeighbourQ(c.code, c.next);
        EXPECT_EQ(q.eof() ? CString() : q.getStringField(L"BillCode"), c.expected) << c.code << " " << c.next;
    }
}

TEST_F(SaleBillQueryTest, LinesOfOneProductCode)
{
    EXPECT_EQ(Joined(cust.GetSaleListQ(L"P1"), L"SaleContent"), L"Apple");
    EXPECT_EQ(Rows(cust.GetSaleListQ(L"P'1")), 0);
    // An empty product ID means no filter, so both lines come back.
    EXPECT_EQ(Rows(cust.GetSaleListQ(L"")), 2);
}

TEST_F(SaleBillQueryTest, SaleBillPrintRows)
{
    CStringArray arr;
    ASSERT_EQ(cust.MakeSaleBillPrintData(arr, L"XSD001"), 1);
    // One DELETE that empties the print table, then one statement for each of the two lines. The
    // DELETE must run first, or it would remove the new rows.
    ASSERT_EQ(arr.GetSize(), 3);
    EXPECT_EQ(arr[0], L"DELETE FROM B_SALEBILL;");
    auto rows = RunPrint(arr);
    ASSERT_EQ(rows.size(), 2u); // the stale row is gone
    // Rows are numbered from 1, so rows[2] is the second of two. Apple comes first here as well,
    // although Beer was stored first.
    const auto& apple = rows[1];
    const auto& beer = rows[2];
    EXPECT_EQ(apple.at(L"SaleContent"), L"Apple");
    EXPECT_EQ(beer.at(L"SaleContent"), L"Beer");
    // The customer card keeps the mobile number in Email, the phone in Tel.
    EXPECT_EQ(apple.at(L"CompanyMobile"), L"13800000000");
    EXPECT_EQ(apple.at(L"CompanyTel"), L"020-1");
    EXPECT_EQ(apple.at(L"CompanyQQ"), L"QQ-C1");
    // Amounts are converted before comparing, so the test does not depend on whether the text
    // reads 15 or 15.0.
    EXPECT_EQ(std::stod(apple.at(L"CompanyOweAmount")), 15);
    EXPECT_EQ(std::stod(apple.at(L"CompanyBalAmount")), 5);
    EXPECT_EQ(std::stod(apple.at(L"CurScore")), 5);
    EXPECT_EQ(std::stod(apple.at(L"Score")), 9);
    EXPECT_EQ(apple.at(L"ClientBillCode"), L"C-XSD001");
    EXPECT_EQ(apple.at(L"ItemRemark"), L"line'note");
    EXPECT_EQ(apple.at(L"ProdSup"), L"果园");
    EXPECT_EQ(apple.at(L"PaymentType"), L"月结");
    EXPECT_EQ(apple.at(L"MakeUserName"), L"boss");
    // A product with one unit: its count and its own unit.
    EXPECT_EQ(std::stod(apple.at(L"MuUnitCount")), 3);
    EXPECT_EQ(apple.at(L"MuUnitName"), L"个");
    // 24 pieces of a product sold by the dozen as well: 2 dozen.
    EXPECT_EQ(std::stod(beer.at(L"MuUnitCount")), 2);
    EXPECT_EQ(beer.at(L"MuUnitName"), L"打");
    EXPECT_EQ(std::stod(beer.at(L"SaleDiscountRate")), 90);
    EXPECT_EQ(beer.at(L"SKUVal0"), L"红");
    EXPECT_EQ(beer.at(L"SecUnitName"), L"箱");
    // Extension values of the bill on every row.
    EXPECT_EQ(apple.at(L"CurName"), L"美元");
    // The quote passes through a second SQL statement here. Without escaping it again, the
    // generated text would end early and the statement would fail.
    EXPECT_EQ(beer.at(L"Text1"), L"O'Brien");
    EXPECT_EQ(std::stod(beer.at(L"ExRate")), 6.5);
}

TEST_F(SaleBillQueryTest, PrintDataOfUnknownBillIsEmpty)
{
    CStringArray arr;
    // The leftover entry proves that the builder empties the array even when it finds no bill;
    // otherwise a caller could run statements left from an earlier print.
    arr.Add(L"left over");
    EXPECT_EQ(cust.MakeSaleBillPrintData(arr, L"NOPE"), 0);
    EXPECT_EQ(arr.GetSize(), 0);
    EXPECT_EQ(cust.MakeSaleOfferPrintData(arr, L"NOPE"), 0);
    EXPECT_EQ(cust.MakeSaleOrderPrintData(arr, L"NOPE"), 0);
    EXPECT_EQ(arr.GetSize(), 0);
}

// Without a T_BillExtend row the extension columns are left out of the generated statement, so the
// print table's own defaults apply: an empty currency name and a rate of 1.
TEST_F(SaleBillQueryTest, PrintRowsWithoutExtensionRowKeepDefaults)
{
    Exec(L"DELETE FROM T_BillExtend");
    CStringArray arr;
    ASSERT_EQ(cust.MakeSaleBillPrintData(arr, L"XSD001"), 1);
    auto rows = RunPrint(arr);
    EXPECT_EQ(rows[1].at(L"CurName"), L"");
    EXPECT_EQ(std::stod(rows[1].at(L"ExRate")), 1);
}

TEST_F(SaleBillQueryTest, QuotationAndOrderPrintRows)
{
    Exec(L"INSERT INTO T_SaleOfferMain(BillCode,CompanyCode,CompanyName,BillAmount,DiscountAmount,DiscountRate,"
         L"BillDate,UserName) VALUES('BJD1','C1','甲客户',40,40,1,'2024-03-02','店员')");
    // 24 base units at 1.5 are the same 36 as 2 dozen at 18, so the line agrees in both units.
    Exec(L"INSERT INTO T_SaleOfferItem(SaleID,BillCode,CompanyCode,CompanyName,ProdID,ProdName,ProdUnitCode,"
         L"ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,ProdShowPrice,ProdAmount) "
         L"VALUES(1,'BJD1','C1','甲客户','P2','Beer',111,115,12,24,2,1.5,18,36)");
    Exec(L"INSERT INTO T_SaleOrderMain(BillCode,CompanyCode,CompanyName,BillAmount,DiscountAmount,DiscountRate,"
         L"GetAmount,BillDate,UserName) VALUES('XSDD1','C1','甲客户',40,40,1,55,'2024-03-02','店员')");
    Exec(L"INSERT INTO T_SaleOrderItem(OrderID,BillCode,CompanyCode,CompanyName,ProdID,ProdName,ProdUnitCode,"
         L"ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,ProdShowPrice,ProdAmount,"
         L"ProdDiscountPrice,ProdDiscountRate) VALUES(1,'XSDD1','C1','甲客户','P1','Apple',111,111,1,4,4,2,2,6.4,1.6,0.8)");

    CStringArray arr;
    ASSERT_EQ(cust.MakeSaleOfferPrintData(arr, L"BJD1"), 1);
    auto offer = RunPrint(arr)[1];
    EXPECT_EQ(offer.at(L"SaleContent"), L"Beer");
    EXPECT_EQ(offer.at(L"MuUnitName"), L"打");
    EXPECT_EQ(std::stod(offer.at(L"MuUnitCount")), 2);
    // Quotation rows give 1 here, not a percentage, unlike bills (0.9 becomes 90) and orders (0.8
    // becomes 80).
    EXPECT_EQ(std::stod(offer.at(L"SaleDiscountRate")), 1);
    // A quotation has no received amount, so both this and the points derived from it are 0.
    EXPECT_EQ(offer.at(L"GetAmount"), L"0");
    EXPECT_EQ(offer.at(L"Score"), L"0");
    EXPECT_EQ(std::stod(offer.at(L"CompanyBalAmount")), 3);
    EXPECT_EQ(offer.at(L"MakeUserName"), L"");
    EXPECT_EQ(offer.at(L"CompanyMobile"), L"");

    ASSERT_EQ(cust.MakeSaleOrderPrintData(arr, L"XSDD1"), 1);
    auto order = RunPrint(arr)[1];
    EXPECT_EQ(order.at(L"SaleContent"), L"Apple");
    EXPECT_EQ(std::stod(order.at(L"SaleDiscountRate")), 80);
    EXPECT_EQ(std::stod(order.at(L"GetAmount")), 55);
    // Points follow the amount received: 55 / 10 = 5.5, reported as 5.
    EXPECT_EQ(std::stod(order.at(L"Score")), 5);
    EXPECT_EQ(std::stod(order.at(L"CompanyBalAmount")), 5);
    EXPECT_EQ(order.at(L"MakeUserName"), L"boss");
}

// The function returns two text pieces that are appended to a column list and a value list. An
// empty code returns 0; an unknown code returns 1 with both pieces empty, so 1 does not mean that
// a row was found.
TEST_F(SaleBillQueryTest, ExtensionPiecesOfPrintRows)
{
    // Both strings start with text to prove that the call clears them instead of appending.
    CString cols = L"x", vals = L"x";
    EXPECT_EQ(db().GetBillExtendSql(L"", cols, vals), 0);
    EXPECT_EQ(cols + vals, L"");
    cols = vals = L"x";
    EXPECT_EQ(db().GetBillExtendSql(L"XSD404", cols, vals), 1);
    EXPECT_EQ(cols + vals, L"");
    ASSERT_EQ(db().GetBillExtendSql(L"XSD001", cols, vals), 1);
    // From CurName to Num20: the row's keys, the currency id and the dates
    // are no print columns.
    EXPECT_EQ(cols.Left(31), L",CurName,ExRate,PaymentTime,Tex");
    EXPECT_EQ(cols.Right(6), L",Num20");
    EXPECT_EQ(cols.Find(L"CurID"), -1);
    EXPECT_EQ(cols.Find(L"Date"), -1);
    // Position 0 means the values start in the same order as the columns: name, rate, payment
    // time, then the texts. Numbers are quoted as well, and each piece starts with a comma so it
    // can follow existing entries.
    EXPECT_EQ(vals.Find(L",'美元','6.5','0','O''Brien','',''"), 0) << vals.GetString();
}

// Renaming the tables makes the queries fail while the connection stays usable. Callers then see
// the same result as for an empty bill, so the log line is what tells an error from missing data.
TEST_F(SaleBillQueryTest, DatabaseErrorsGiveEmptyResultsAndALogLine)
{
    Exec(L"ALTER TABLE T_SaleList RENAME TO T_SaleList_gone");
    Exec(L"ALTER TABLE T_SaleOfferItem RENAME TO T_SaleOfferItem_gone");
    CString id;
    id.Format(L"%d", m_saleID);
    EXPECT_EQ(Rows(cust.GetSaleBillDetailQ(id)), 0);
    EXPECT_NE(LogText().find(L"GetSaleBillDetailQ ERROR :"), std::wstring::npos);
    CStringArray arr;
    EXPECT_EQ(cust.MakeSaleBillPrintData(arr, L"XSD001"), 0);
    EXPECT_EQ(arr.GetSize(), 0);
    EXPECT_EQ(cust.MakeSaleOfferPrintData(arr, L"BJD1"), 0);
    EXPECT_EQ(arr.GetSize(), 0);
    // Failures while building print rows are logged under this name, not under that of the print
    // function.
    EXPECT_NE(LogText().find(L"GetProdSKUList ERROR :"), std::wstring::npos);
}

} // namespace
} // namespace vel::testing
