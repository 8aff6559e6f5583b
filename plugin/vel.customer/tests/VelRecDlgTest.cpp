// Receipt entry for one bill: checks, cuts to the stored debt, the excess
// onto the prepaid balance, and several accounts for a course card.
#include "CustTestFixture.h"

#include "VelRecDlg.h"

namespace vel::testing {
namespace {

class VelRecDlgTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        Exec(L"DELETE FROM T_Customer");
        AddCustomer(L"C1", L"顾客", 140, 0, 0);
        Seed({L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,BillAmount,DiscountAmount,"
              L"Copies,DiscountRate,GetAmount,OweAmount) VALUES (5,'XS0005','2024-02-01','C1','顾客',0,100,100,1,1,0,100)",
              L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleContent,SaleCount,"
              L"SaleShowCount,SaleAmount,Copies,IsSystem) VALUES (5,'XS0005','C1','顾客','P1','茶',1,1,100,1,0)",
              L"INSERT INTO T_CustSerCard(CSCID,CustID,BillCode,ProdID,StartDate,SalePrice,DiscountPrice,GetAmount,OweAmount)"
              L" VALUES ('CARD1','C1','KK0001','P1','2024-03-01',100,100,0,100)"});
        CCustomerBLL bll;
        CString acc;
        ASSERT_TRUE(bll.AddCustBalance(L"顾客", L"", acc, L"预存", L"2024-01-01", L"", 30, 0));
        Exec(L"UPDATE T_Account SET CurAmount=100");
    }
    // Runs the dialog for a bill; the action fills it and presses OK.
    bool Run(int kind, const wchar_t* id, const wchar_t* owe, const std::function<bool(CVelRecDlg&)>& action)
    {
        CVelRecDlg dlg(&m_content);
        dlg.SetBillInfo(L"顾客", id, owe, L"");
        dlg.m_nBillKind = kind;
        m_answers->Dialog([&](CDialog*) {
            const bool saved = action(dlg);
            m_last = dlg.LastMessage();
            // A written receipt has ended the dialog with OK.
            if (!saved) dlg.EndDialog(IDCANCEL);
        });
        return dlg.DoModal() == IDOK;
    }
    static bool Fill(CVelRecDlg& d, const wchar_t* cash, const wchar_t* deduct)
    {
        d.Cash().SetWindowText(cash);
        d.Deduct().SetWindowText(deduct);
        return d.SaveReceipt();
    }
    double Cust(const wchar_t* col) { return Num(CString(L"SELECT ") + col + L" FROM T_Customer WHERE CustCode='C1'"); }
    CString m_last;
};

TEST_F(VelRecDlgTest, CutsToTheStoredDebtAndBooksTheExcess)
{
    // More than the bill owes is refused before anything is written.
    EXPECT_FALSE(Run(1, L"5", L"100", [](CVelRecDlg& d) {
        EXPECT_EQ(1, d.DeductCheck().GetCheck());
        return Fill(d, L"100", L"30");
    }));
    EXPECT_EQ(CString(L"收款金额不能大于欠款金额！"), m_last);
    EXPECT_FALSE(Run(1, L"5", L"100", [](CVelRecDlg& d) { return Fill(d, L"0", L"0"); }));
    EXPECT_EQ(CString(L"收款金额不能为零！"), m_last);
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType<>17"));

    // Shown 110, stored 100: 80 cash and the balance cut from 30 to 20.
    EXPECT_TRUE(Run(1, L"5", L"110", [](CVelRecDlg& d) { return Fill(d, L"80", L"30"); }));
    EXPECT_DOUBLE_EQ(0, Num(L"SELECT OweAmount FROM T_Sale WHERE SaleID=5"));
    EXPECT_DOUBLE_EQ(180, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    EXPECT_DOUBLE_EQ(10, Cust(L"BalanceAmount"));
    EXPECT_DOUBLE_EQ(40, Cust(L"CurAmount"));
}

TEST_F(VelRecDlgTest, ExcessGoesOntoTheBalanceWithTheReceipt)
{
    // Shown 120, stored 100, cash 120: 100 received, 20 onto the balance.
    EXPECT_TRUE(Run(1, L"5", L"120", [](CVelRecDlg& d) {
        d.DeductCheck().SetCheck(0);
        return Fill(d, L"120", L"0");
    }));
    EXPECT_DOUBLE_EQ(0, Num(L"SELECT OweAmount FROM T_Sale WHERE SaleID=5"));
    EXPECT_DOUBLE_EQ(50, Cust(L"BalanceAmount"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Receipts WHERE Remark='单据[XS0005]收款超过欠款，充余额20.00！'"));
    EXPECT_DOUBLE_EQ(220, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
}

TEST_F(VelRecDlgTest, SeveralAccountsForACourseCard)
{
    EXPECT_TRUE(Run(2, L"CARD1", L"100", [](CVelRecDlg& d) {
        d.DeductCheck().SetCheck(0);
        d.OnMultiAccount();
        EXPECT_EQ(2, d.Accounts().GetItemCount());
        d.SetAccountAmount(0, L"60");
        d.SetAccountAmount(1, L"40");
        EXPECT_EQ(CString(L"100.00"), d.Cash().GetWindowStr());
        return d.SaveReceipt();
    }));
    // The card, looked up by its own key, is paid.
    EXPECT_DOUBLE_EQ(0, Num(L"SELECT OweAmount FROM T_CustSerCard WHERE CSCID='CARD1'"));
    EXPECT_DOUBLE_EQ(160, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    EXPECT_DOUBLE_EQ(140, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=2"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Receipts WHERE Remark='60.00/100.00'"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Receipts WHERE Remark='40.00/100.00'"));
}

} // namespace
} // namespace vel::testing
