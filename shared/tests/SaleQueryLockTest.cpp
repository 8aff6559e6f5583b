// Period locks of sale bills and their settlements.
#include "SaleQueryFixture.h"

#include <gtest/gtest.h>

namespace vel::testing {
namespace {

// Checks how sale bills are locked up to a date and how the money of the period is settled.
// SaveMonthBalance writes one lock into T_MonthBalance and, tied to it by BalID, one row per
// receipt user into T_MonthBalanceAmount. A period begins where the last sale lock ended, so the
// order in which a test saves its locks decides what each of them counts. SetUp adds a second
// account next to the seeded cash account, so that receipts can be split into cash and other
// money.
class SaleLockTest : public SaleQueryTest {
protected:
    void SetUp() override
    {
        SaleQueryTest::SetUp();
        Exec(L"INSERT INTO T_Account(AccID,AccName) VALUES(2,'银行卡')");
        AddCustomer(L"C1", L"甲");
    }
    CString LockID(const wchar_t* date)
    {
        // Gives the ID that DeleteMonthBalance expects. The settlement rows are fetched by BalID,
        // which is another column.
        return Scalar(CString(L"SELECT ID FROM T_MonthBalance WHERE BalDate='") + date + L"'");
    }
};

TEST_F(SaleLockTest, SettlementPerUserAndAccount)
{
    // An earlier period that the lock must leave out.
    AddSale(L"XSD0", L"C1", L"甲", 0, 1000, 1000, L"2024-01-15 10:00:00");
    AddReceipt(L"R0", L"A", 1, 1, L"现金", 500, L"2024-01-15 10:00:00");
    // This lock sets the start of the period under test. Without it the January bill and receipt
    // would fall into February's figures.
    ASSERT_TRUE(cust.SaveMonthBalance(L"2024-01-31 23:59:59", L""));

    AddSale(L"XSD1", L"C1", L"甲", 130, 200, 70, L"2024-02-10 10:00:00");
    // The three receipts that count are 100 and 30 in cash and 50 by card: 130 for Amount1, 50 for
    // Amount2, 180 together.
    AddReceipt(L"RA1", L"A", 1, 1, L"现金", 100, L"2024-02-10 10:00:00");
    AddReceipt(L"RA2", L"A", 3, 2, L"银行卡", 50, L"2024-02-11 10:00:00");
    AddReceipt(L"RB1", L"B", 1, 1, L"现金", 30, L"2024-02-12 10:00:00");
    // Other kinds of money and receipts after the lock date do not count.
    AddReceipt(L"RX", L"A", 6, 1, L"现金", 999, L"2024-02-12 10:00:00");
    AddReceipt(L"RL", L"B", 1, 1, L"现金", 999, L"2024-03-02 10:00:00");

    ASSERT_TRUE(cust.SaveMonthBalance(L"2024-02-29 23:59:59", L"二月"));
    CppSQLite3Query lock = cust.GetLastMonthBalance(TRUE);
    ASSERT_FALSE(lock.eof());
    EXPECT_EQ(lock.getStringField(L"BalDate"), L"2024-02-29 23:59:59");
    EXPECT_DOUBLE_EQ(lock.getFloatField(L"Amount1"), 130);
    EXPECT_DOUBLE_EQ(lock.getFloatField(L"Amount2"), 50);
    // The account sums are appended straight to the note, each followed by a blank, the last one
    // included.
    EXPECT_EQ(lock.getStringField(L"Remark"), L"二月现金:130.00 银行卡:50.00 ");
    EXPECT_EQ(lock.getStringField(L"UserName"), L"老板");
    // Copied before the query is finalized, as the settlement rows are fetched with it afterwards.
    const CString balID = lock.getStringField(L"BalID");
    lock.finalize();

    CppSQLite3Query rows = cust.GetMonthBalAmtListQ(balID);
    struct Row {
        const wchar_t* user;
        double cash;
        double other;
        const wchar_t* items;
    } expected[] = {{L"A", 100, 50, L"现金:100.00 银行卡:50.00 "}, {L"B", 30, 0, L"现金:30.00 "}};
    for (const Row& r : expected) {
        ASSERT_FALSE(rows.eof());
        EXPECT_EQ(rows.getStringField(L"UserName"), r.user);
        EXPECT_DOUBLE_EQ(rows.getFloatField(L"Amount1"), r.cash);
        EXPECT_DOUBLE_EQ(rows.getFloatField(L"Amount2"), r.other);
        EXPECT_EQ(rows.getStringField(L"ItemRemark"), r.items);
        EXPECT_EQ(rows.getStringField(L"Remark"), L"二月");
        // The sale figures belong to the whole lock and repeat on each user's row. Totals reach
        // back over all periods: 1000 + 200 = 1200 sold and 1000 + 70 = 1070 owed, against 200 and
        // 70 in this period.
        EXPECT_DOUBLE_EQ(rows.getFloatField(L"TotalSaleAmt"), 1200);
        EXPECT_DOUBLE_EQ(rows.getFloatField(L"SaleAmt"), 200);
        EXPECT_DOUBLE_EQ(rows.getFloatField(L"TotalOweAmt"), 1070);
        EXPECT_DOUBLE_EQ(rows.getFloatField(L"OweAmt"), 70);
        // Sums the receipts of all users, 100 + 50 + 30, and not the 130 stored on the bill.
        EXPECT_DOUBLE_EQ(rows.getFloatField(L"GetAmt"), 180);
        rows.nextRow();
    }
    EXPECT_TRUE(rows.eof());
}

TEST_F(SaleLockTest, LockingTheSameDateTwiceChangesNothing)
{
    ASSERT_TRUE(cust.SaveMonthBalance(L"2024-01-31 23:59:59", L"r"));
    const int locks = Count(L"SELECT COUNT(*) FROM T_MonthBalance");
    const int rows = Count(L"SELECT COUNT(*) FROM T_MonthBalanceAmount");
    // A refused lock must leave no settlement rows behind either, so both tables are counted.
    EXPECT_FALSE(cust.SaveMonthBalance(L"2024-01-31 23:59:59", L"r"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_MonthBalance"), locks);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_MonthBalanceAmount"), rows);
}

TEST_F(SaleLockTest, FirstLockCoversEverythingAndWithoutReceiptsWritesOneEmptyRow)
{
    // With no earlier lock the period has no lower bound, so even a bill of 1999 counts.
    AddSale(L"XSD0", L"C1", L"甲", 0, 40, 40, L"1999-05-01 10:00:00");
    ASSERT_TRUE(cust.SaveMonthBalance(L"2024-01-31 23:59:59", L"it's"));
    CppSQLite3Query rows = cust.GetMonthBalAmtListQ(Scalar(L"SELECT BalID FROM T_MonthBalance"));
    ASSERT_FALSE(rows.eof());
    // Sales without receipts still need a row to carry their figures, so one is written with an
    // empty user and zero amounts.
    EXPECT_EQ(rows.getStringField(L"UserName"), L"");
    EXPECT_DOUBLE_EQ(rows.getFloatField(L"Amount1"), 0);
    EXPECT_DOUBLE_EQ(rows.getFloatField(L"SaleAmt"), 40);
    EXPECT_EQ(rows.getStringField(L"Remark"), L"it's");
    rows.nextRow();
    EXPECT_TRUE(rows.eof());
    EXPECT_EQ(Rows(cust.GetMonthBalAmtListQ(L"0")), 0);
    EXPECT_EQ(Rows(cust.GetMonthBalAmtListQ(L"")), 0);
}

TEST_F(SaleLockTest, RemovingALockRemovesLaterSaleLocksOnly)
{
    ASSERT_TRUE(cust.SaveMonthBalance(L"2024-01-31 23:59:59", L""));
    ASSERT_TRUE(cust.SaveMonthBalance(L"2024-02-29 23:59:59", L""));
    // A lock of another bill kind, made after the sale locks.
    Exec(L"INSERT INTO T_MonthBalance(BalID,BillType,BalDate) VALUES('P1',2,'2024-02-15 00:00:00')");
    ASSERT_TRUE(cust.SaveMonthBalance(L"2024-03-31 23:59:59", L""));

    // Anything that is not a positive number is refused; the count of 4 below shows that nothing
    // was deleted on the way.
    for (const wchar_t* id : {L"0", L"", L"abc", L"-3"}) EXPECT_FALSE(cust.DeleteMonthBalance(id)) << id;
    // The other kind's lock is no sale lock to remove.
    EXPECT_FALSE(cust.DeleteMonthBalance(LockID(L"2024-02-15 00:00:00")));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_MonthBalance"), 4);

    EXPECT_TRUE(cust.DeleteMonthBalance(LockID(L"2024-02-29 23:59:59")));
    // Removing February takes March with it, since March's period was built on that lock. The lock
    // of type 2 was also made after February but stays.
    EXPECT_EQ(Joined(L"SELECT BalDate FROM T_MonthBalance ORDER BY ID"), L"2024-01-31 23:59:59|2024-02-15 00:00:00");
    // The settlement rows go with their locks. No receipts were seeded, so each lock had one row
    // and only January's is left.
    EXPECT_EQ(Joined(L"SELECT BalDate FROM T_MonthBalanceAmount ORDER BY ID"), L"2024-01-31 23:59:59");
}

} // namespace
} // namespace vel::testing
