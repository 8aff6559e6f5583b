// A bill written by the sale-bill save read back by the loading, printing,
// account and stock-check operations.
#include "SaleQueryFixture.h"
#include "SaleSaveFixture.h"

#include <gtest/gtest.h>

namespace vel::testing {
namespace {

// Saves one bill through SaveSaleBill in SetUp and hands its id and number to the tests, which
// check what the reading operations make of the stored rows. A change in what the save writes
// therefore shows up here as a reading failure. The bill takes 24 of the 100 P1 in stock and
// receives 100, split 60 and 40 over two accounts, and the figures the tests expect follow from
// these.
class SavedSaleBillTest : public SaleSaveTest {
protected:
    void SetUp() override
    {
        SaleSaveTest::SetUp();
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_CURUSERNAME", L"老板");
        Exec(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate) VALUES('P1','111','116',12)");
        Json::Value extend;
        Json::Value cur;
        cur["FieldKey"] = "CurName";
        cur["Value"] = "人民币";
        extend["Text"].append(cur);
        Json::Value lineExt;
        lineExt["SKUVal0"] = "红";
        // The line extensions pair with the lines by position, so the second line gets an empty
        // object.
        m_id = Save({.get = 100}, {{.name = L"苹果", .prod = L"P1", .showCount = 24, .showPrice = 10},
                                   {.name = L"衬衫", .prod = L"P2", .item = L"I1", .showPrice = 50, .rate = 0.9}},
                    {{L"现金", L"60", L"1"}, {L"银行", L"40", L"2"}}, extend, {lineExt, Json::Value(Json::objectValue)});
        ASSERT_NE(m_id, L"0") << m_error.GetString();
        m_code = Of(m_id, L"BillCode");
    }
    CString m_id;
    CString m_code;
};

TEST_F(SavedSaleBillTest, LoadedWithLinesAndExtensions)
{
    CppSQLite3Query q = m_bll.GetSaleBillDetailQ(m_id);
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getStringField(L"SaleContent"), L"苹果");
    EXPECT_EQ(q.getStringField(L"SKUVal0"), L"红");
    EXPECT_EQ(q.getStringField(L"CurName"), L"人民币");
    EXPECT_EQ(q.getStringField(L"BillCode"), m_code);
    q.nextRow();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getStringField(L"SaleContent"), L"衬衫");
    // The save was given the rate as 0.9; the loading gives it back as a percentage.
    EXPECT_DOUBLE_EQ(q.getFloatField(L"SaleDiscountRate"), 90);
    q.nextRow();
    EXPECT_TRUE(q.eof());
}

TEST_F(SavedSaleBillTest, PrintedWithSecondUnitCounts)
{
    CStringArray arr;
    ASSERT_EQ(m_bll.MakeSaleBillPrintData(arr, m_code), 1);
    auto rows = RunPrint(arr);
    ASSERT_EQ(rows.size(), 2u);
    // 24 pieces at the ExRate of 12 inserted in SetUp make 2 boxes.
    EXPECT_EQ(std::stod(rows[1].at(L"MuUnitCount")), 2);
    EXPECT_EQ(rows[1].at(L"MuUnitName"), L"箱");
    EXPECT_EQ(rows[2].at(L"MuUnitName"), L"个");
    EXPECT_EQ(rows[1].at(L"MakeUserName"), L"老板");
}

TEST_F(SavedSaleBillTest, AccountsThatReceivedTheMoney)
{
    const Json::Value paid = m_bll.GetSaleBillAccountList(m_id);
    ASSERT_EQ(paid.size(), 2u);
    // The cash entry was saved first, yet the bank is expected first: the list does not keep the
    // order of saving.
    EXPECT_EQ(paid[0]["AccName"].asString() + "|" + paid[1]["AccName"].asString(), "银行|现金");
}

TEST_F(SavedSaleBillTest, EditingTheBillCountsWhatItAlreadyTook)
{
    // 100 in stock, 24 sold by the bill.
    struct Case {
        // With id 0 the 76 left are the limit; naming the saved bill adds back its own 24, so 76 +
        // 24 = 100 passes and 101 does not.
        const wchar_t* saleID;
        double count;
        bool ok;
    } cases[] = {{L"0", 76, true}, {L"0", 77, false}, {m_id, 100, true}, {m_id, 101, false}};
    for (const Case& c : cases) {
        int first = 0;
        CString msg;
        std::vector<std::vector<CString>> lines = {MakeLine({.prod = L"P1", .showCount = c.count})};
        EXPECT_EQ(m_bll.CheckNegativeStock(c.saleID, first, msg, lines) != FALSE, c.ok) << c.count;
    }
}

} // namespace
} // namespace vel::testing
