// The shared report shop: what its parts wrote adds up to what their tables say.
#include "RptShopFixture.h"

#include "PacketTestFixture.h"

namespace vel::testing {
namespace {

// Builds the report shop in a fresh test database and checks that its tables agree with the row
// lists and constants it was built from. The test first adds up the expected figures from those
// lists, then compares them with stock, accounts, debts, cards and reminders as stored. SetUp puts
// the login, the user and the machine number in place before the shop is built. Other report tests
// take their expected amounts from the same shop, so an error here would spread to them.
class ShopFixtureTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        SetValue(L"_CURLOGIN", L"1");
        SetValue(L"_ISADMIN", L"1");
        SetValue(L"_CURUSERNAME", L"老板");
        SetValue(L"MACHNO", L"M01");
    }
    // Goes through the text of a single value; text that is not a number reads as 0.
    double Number(const wchar_t* sql) { return std::wcstod(Scalar(sql).GetString(), nullptr); }
};

TEST_F(ShopFixtureTest, TheShopsTotalsMatchItsTables)
{
    CRptShop shop;
    ASSERT_TRUE(shop.Build()) << shop.Error().ToUtf8() << "\n" << CString(LogText().c_str()).ToUtf8();

    double sold = 0, soldP1 = 0, salePaid = 0, owedC2 = 0;
    // An amount is count times price, and what was paid is kept apart: paid money moves the cash
    // account, and the unpaid rest of 顾客乙 becomes that customer's debt.
    for (const ShopSale& s : CRptShop::SaleRows()) {
        sold += s.count * s.price;
        salePaid += s.paid;
        if (CString(s.prod) == L"P1") soldP1 += s.count;
        if (CString(s.cust) == L"顾客乙") owedC2 += s.count * s.price - s.paid;
    }
    double bought = 0, boughtP1 = 0, purPaid = 0;
    for (const ShopPurchase& p : CRptShop::PurchaseRows()) {
        bought += p.count * p.price;
        purPaid += p.paid;
        if (CString(p.prod) == L"P1") boughtP1 += p.count;
    }
    double cashIn = 0, bankIn = 0;
    for (const ShopMoney& m : CRptShop::MoneyRows()) {
        // Types 5 and 13 bring money in and count as plus, the others as minus. Each account but
        // 现金 is added to the bank figure.
        const double sign = m.billType == 5 || m.billType == 13 ? 1 : -1;
        (CString(m.account) == L"现金" ? cashIn : bankIn) += sign * m.amount;
    }

    EXPECT_EQ(static_cast<int>(CRptShop::SaleRows().size()), Count(L"SELECT COUNT(*) FROM T_Sale"));
    EXPECT_DOUBLE_EQ(sold, Number(L"SELECT SUM(SaleAmount) FROM T_SaleList"));
    EXPECT_EQ(static_cast<int>(CRptShop::PurchaseRows().size()), Count(L"SELECT COUNT(*) FROM T_Purchase"));
    EXPECT_DOUBLE_EQ(bought, Number(L"SELECT SUM(BillAmount) FROM T_Purchase"));
    // Stock: the opening stock, what came in and went out, and the adjustment.
    EXPECT_DOUBLE_EQ(CRptShop::kOpeningStock + boughtP1 - soldP1 + CRptShop::kAdjustCount,
                     Number(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"));
    // The stock movements leave out the opening stock, so this sum is lower than CurStock above by
    // exactly kOpeningStock.
    EXPECT_DOUBLE_EQ(boughtP1 - soldP1 + CRptShop::kAdjustCount,
                     Number(L"SELECT SUM(Count) FROM T_ProdStock WHERE ProdID='P1'"));
    EXPECT_GT(Count(L"SELECT COUNT(*) FROM T_ProdCost WHERE ProdID='P1'"), 0);
    // Money: every record of every kind moved its account.
    for (int type : {5, 6, 13, 14})
        EXPECT_EQ(1, Count((L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=" + std::to_wstring(type)).c_str()))
            << type;
    // Cash starts at kCash, loses what purchases and the supplier payment took, and gains paid
    // sales, other cash records, the deposit and the paid part of the course.
    EXPECT_DOUBLE_EQ(CRptShop::kCash - purPaid - CRptShop::kSupplierPayment + salePaid + cashIn + CRptShop::kDeposit +
                         CRptShop::kCoursePaid,
                     Number(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    EXPECT_DOUBLE_EQ(CRptShop::kBank + bankIn, Number(L"SELECT CurAmount FROM T_Account WHERE AccID=2"));
    // What customers and the supplier owe.
    EXPECT_DOUBLE_EQ(CRptShop::kDeposit + CRptShop::kDepositGift,
                     Number(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C1'"));
    // The debt of C2 has two sources: unpaid sales and the unpaid part of the course.
    EXPECT_DOUBLE_EQ(owedC2 + CRptShop::kCoursePrice - CRptShop::kCoursePaid,
                     Number(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C2'"));
    EXPECT_DOUBLE_EQ(bought - purPaid - CRptShop::kSupplierPayment,
                     Number(L"SELECT CurAmount FROM T_Customer WHERE CustCode='S1'"));
    // Cards, care and reminders.
    EXPECT_DOUBLE_EQ(CRptShop::kCardOpen + CRptShop::kCardTopUp - CRptShop::kCardUse,
                     Number(L"SELECT LeaveAmount FROM T_VipCard WHERE CardNo='V0001'"));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE CardID='K1' AND OptType IN (1,2)"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_CustSerCard"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_CSRecords"));
    EXPECT_EQ(CRptShop::kReminders,
              Count(L"SELECT COUNT(*) FROM T_Warning WHERE FrmCode IN ('FYYTX','FHFTX','FSRTX') AND "
                    L"WarningContent LIKE '顾客%'"));
}

} // namespace
} // namespace vel::testing
