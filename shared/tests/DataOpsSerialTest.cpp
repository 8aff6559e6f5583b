// Serial numbers of sale bills, purchase bills and hand entries.
#include "DBAdapterFixture.h"

#include "SqlEscape.h"
#include "VelDataCommon.h"

namespace vel::testing {
namespace {

// Checks how CVelDataCommon keeps serial numbers in T_ProdIMEI. Line puts a sale line with its raw
// list of numbers into T_SaleList, SaveSaleBillIMEI turns the list into one row per number, and
// Rows reads a bill's rows back as one string. Hand entries and purchase rows go into the same
// table and are told apart by BillType.
class SerialTest : public DBAdapterTest {
protected:
    // Only the number list is escaped, since a case has a quote in it; bill and prod go into the
    // SQL as they stand and must not contain one.
    void Line(const wchar_t* bill, const wchar_t* sno, double count, const wchar_t* prod = L"P1")
    {
        CString sql;
        sql.Format(L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleDate,ProdSNO,SaleShowCount) "
                   L"VALUES ('%s','C1','%s','I1','2024-03-05','%s',%f)",
                   bill, prod, SqlEscape(sno), count);
        Exec(sql);
    }
    CString Rows(const wchar_t* bill)
    {
        CString sql;
        // The inner select sorts by ID so that the numbers are joined in the order they were
        // written.
        sql.Format(L"SELECT group_concat(IMEINO||':'||IMEICount||':'||ProdID||':'||CustID||':'||BillDate, ' ') FROM "
                   L"(SELECT * FROM T_ProdIMEI WHERE BillType='销售单' AND BillCode='%s' ORDER BY ID)",
                   bill);
        return Scalar(sql);
    }
};

// The list is split at commas, semicolons and spaces, and empty parts are dropped. The sale count
// sets only the direction, not how many rows are written: with count 2, three numbers give three
// rows of -1. Counts of 0, -1 and 0.5 give +1. A blank list writes nothing but still succeeds.
TEST_F(SerialTest, SaleLinesWriteTheirNumbersByDirection)
{
    struct Case {
        const wchar_t* sno;
        double count;
        const wchar_t* rows;
    } cases[] = {
        {L"A1, A2;;A3", 2, L"A1:-1:P1:C1:2024-03-05 A2:-1:P1:C1:2024-03-05 A3:-1:P1:C1:2024-03-05"},
        {L"R1", 0, L"R1:1:P1:C1:2024-03-05"},
        {L"R2;", -1, L"R2:1:P1:C1:2024-03-05"},
        {L"H1", 0.5, L"H1:1:P1:C1:2024-03-05"},
        {L"  ", 3, L""},
        {L"Q'1", 1, L"Q'1:-1:P1:C1:2024-03-05"},
    };
    for (const Case& c : cases) {
        Exec(L"DELETE FROM T_SaleList; DELETE FROM T_ProdIMEI;");
        Line(L"XSD1", c.sno, c.count);
        ASSERT_TRUE(CVelDataCommon::SaveSaleBillIMEI(L"XSD1"));
        EXPECT_EQ(Rows(L"XSD1"), c.rows) << CString(c.sno);
    }
}

TEST_F(SerialTest, SavingAgainReplacesTheBillsRows)
{
    Line(L"XSD1", L"A1,A2", 2);
    Line(L"XSD2", L"B1", 1);
    ASSERT_TRUE(CVelDataCommon::SaveSaleBillIMEI(L"XSD1"));
    ASSERT_TRUE(CVelDataCommon::SaveSaleBillIMEI(L"XSD2"));
    Exec(L"UPDATE T_SaleList SET ProdSNO='A3' WHERE SaleBillCode='XSD1'");
    ASSERT_TRUE(CVelDataCommon::SaveSaleBillIMEI(L"XSD1"));
    EXPECT_EQ(Rows(L"XSD1"), L"A3:-1:P1:C1:2024-03-05");
    EXPECT_EQ(Rows(L"XSD2"), L"B1:-1:P1:C1:2024-03-05");
    ASSERT_TRUE(CVelDataCommon::DeleteSaleBillIMEI(L"XSD1"));
    EXPECT_EQ(Rows(L"XSD1"), L"");
    EXPECT_EQ(Rows(L"XSD2"), L"B1:-1:P1:C1:2024-03-05");
}

// A blank number is refused, and ' H1 ' is stored trimmed. S1 has a row, but of a sale, so it does
// not count as recorded. Deleting by purchase bill JHD1 must spare both the other purchase and the
// hand entry, whose BillCode is empty.
TEST_F(SerialTest, OnlyHandAndPurchaseEntriesCountAsTakenIn)
{
    EXPECT_FALSE(CVelDataCommon::AddIMEI(L"P1", L"", L"   ", L""));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdIMEI"), 0);
    ASSERT_TRUE(CVelDataCommon::AddIMEI(L"P1", L"I1", L" H1 ", L"pw"));
    EXPECT_EQ(Scalar(L"SELECT BillType||'|'||BillCode||'|'||IMEICount||'|'||IMEIPwd||'|'||(BillDate=date('now','localtime')) "
                     L"FROM T_ProdIMEI WHERE IMEINO='H1'"),
              L"手动添加||1|pw|1");
    Exec(L"INSERT INTO T_ProdIMEI(BillType,BillCode,IMEINO,IMEICount) VALUES ('进货单','JHD1','J1',1),"
         L"('进货单','JHD2','J2',1),('销售单','XSD1','S1',-1)");
    struct Case {
        const wchar_t* no;
        BOOL recorded;
    } cases[] = {{L"H1", TRUE}, {L"J1", TRUE}, {L"S1", FALSE}, {L"", FALSE}, {L"X' OR '1'='1", FALSE}};
    for (const Case& c : cases) EXPECT_EQ(CVelDataCommon::IsIMEIRecorded(c.no), c.recorded) << CString(c.no);

    ASSERT_TRUE(CVelDataCommon::DeletePurBillIMEI(L"JHD1"));
    EXPECT_FALSE(CVelDataCommon::IsIMEIRecorded(L"J1"));
    EXPECT_TRUE(CVelDataCommon::IsIMEIRecorded(L"J2"));
    EXPECT_TRUE(CVelDataCommon::IsIMEIRecorded(L"H1"));
}

} // namespace
} // namespace vel::testing
