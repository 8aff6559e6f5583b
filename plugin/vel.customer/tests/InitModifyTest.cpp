// The initial debt and prepaid balance editor: opening documents with the
// signs of the change, one transaction for all of it, extension PCs.
#include "CustTestFixture.h"

#include "CustInitModify.h"
#include "CustomerBLL.h"

#include <json/json.h>

namespace vel::testing {
namespace {

// Drives the editor for one customer, C1, in mode 0 for the debt and mode 1 for the prepaid
// balance, then compares the dialog's texts with the tables. Run sets the mode and the customer
// before DoModal and queues the test body as the dialog's answer. Save works the single button
// twice, once to start editing and once to store. The tests cover stored differences, a refused
// write, the recalculation on opening and the deletion of repayments from the list.
class InitModifyTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        Exec(L"DELETE FROM T_Customer");
        AddCustomer(L"C1", L"顾客", 0, 0, 0);
        // Not an extension PC, so changes are allowed; one test sets this to 1 to see them
        // refused.
        SetValue(L"_ISCLIENT", L"0");
    }
    void Run(int mode, const std::function<void(CCustInitModify&)>& action)
    {
        CCustInitModify dlg(&m_content);
        dlg.m_nMode = mode;
        dlg.m_strCustName = L"顾客";
        dlg.m_strCustCode = L"C1";
        m_answers->Dialog([&](CDialog*) {
            action(dlg);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    // The button's caption tells its state, and the edit box is visible after the first click. The
    // caption returns to 修改 even when storing fails, so this also serves the failure test.
    void Save(CCustInitModify& d, const wchar_t* value)
    {
        d.SendMessage(WM_COMMAND, CCustInitModify::IDC_MODIFY, 0); // 修改
        EXPECT_EQ(CString(L"保存"), d.Text(CCustInitModify::IDC_MODIFY));
        EXPECT_TRUE(d.InitEdit().IsWindowVisible());
        d.InitEdit().SetWindowText(value);
        d.SendMessage(WM_COMMAND, CCustInitModify::IDC_MODIFY, 0); // 保存
        EXPECT_EQ(CString(L"修改"), d.Text(CCustInitModify::IDC_MODIFY));
    }
    double Cust(const wchar_t* col) { return Num(CString(L"SELECT ") + col + L" FROM T_Customer WHERE CustCode='C1'"); }
};

TEST_F(InitModifyTest, DebtChangesBecomeOpeningSaleBills)
{
    Run(0, [&](CCustInitModify& d) {
        EXPECT_EQ(CString(L"客户欠款"), [&] { CString t; d.GetWindowText(t); return t; }());
        // Each document holds the difference from the stored amount: 0 to 120 books +120, then 120
        // to 100 books -20.
        Save(d, L"120");
        EXPECT_EQ(CString(L"120.00"), d.Text(CCustInitModify::IDC_TOTAL));
        Save(d, L"100");
        // The same amount again: no new document.
        Save(d, L"100");
        EXPECT_EQ(CString(L"100.00"), d.Text(CCustInitModify::IDC_INIT_SHOW));
        Picture(d.GetSafeHwnd(), "customer_initial_debt.png");
    });
    // +120 then -20, each an opening bill of the difference with one line.
    EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_Sale WHERE IsSystem=1 AND CompanyCode='C1'"));
    // The largest and the smallest amount pick out the two bills without relying on their order.
    EXPECT_DOUBLE_EQ(120, Num(L"SELECT MAX(DiscountAmount) FROM T_Sale WHERE IsSystem=1"));
    EXPECT_DOUBLE_EQ(-20, Num(L"SELECT MIN(OweAmount) FROM T_Sale WHERE IsSystem=1"));
    EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_SaleList WHERE IsSystem=1 AND SaleContent='期初欠款修改'"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Sale WHERE BillCode LIKE 'QCXSD%' AND Remark='修改客户期初欠款系统自动生成' AND OweAmount=120"));
    EXPECT_DOUBLE_EQ(100, Cust(L"InitAmount"));
    // The list's running total (120 - 20) less the initial amount.
    EXPECT_DOUBLE_EQ(0, Cust(L"CurAmount"));
    EXPECT_FALSE(Files().empty());
}

TEST_F(InitModifyTest, PrepaidChangesBecomeOpeningReceipts)
{
    Run(1, [&](CCustInitModify& d) {
        Save(d, L"50");
        EXPECT_EQ(CString(L"50.00"), d.Text(CCustInitModify::IDC_TOTAL));
    });
    // The sign is reversed for prepaid money: raising the balance from 0 to 50 books -50, while
    // InitBalAmount holds +50.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType=17 AND RecCode LIKE 'QCSKD%' AND RecAmount=-50"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Receipts WHERE BillType=17 AND BalanceAmount=-50 AND AccountID=0"));
    EXPECT_DOUBLE_EQ(50, Cust(L"InitBalAmount"));
    // No account moved.
    EXPECT_DOUBLE_EQ(200, Num(L"SELECT SUM(CurAmount) FROM T_Account"));
}

TEST_F(InitModifyTest, AFailureLeavesNothingAndExtensionsMayNotChange)
{
    // The opening bill's line is refused: neither the bill nor the amount stays.
    Exec(L"CREATE TRIGGER no_lines BEFORE INSERT ON T_SaleList BEGIN SELECT RAISE(ABORT,'refused'); END");
    CString message;
    Run(0, [&](CCustInitModify& d) {
        Save(d, L"80");
        message = d.LastMessage();
    });
    EXPECT_EQ(CString(L"保存失败！"), message);
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Sale"));
    EXPECT_DOUBLE_EQ(0, Cust(L"InitAmount"));
    EXPECT_TRUE(Files().empty());
    // Removed first, so that the refusal below comes from the extension setting and not from the
    // trigger.
    Exec(L"DROP TRIGGER no_lines");

    SetValue(L"_ISCLIENT", L"1");
    Run(0, [&](CCustInitModify& d) {
        // Save cannot be used here, as it expects the caption to change to 保存 and on an extension
        // PC it stays 修改.
        d.SendMessage(WM_COMMAND, CCustInitModify::IDC_MODIFY, 0);
        message = d.LastMessage();
        EXPECT_EQ(CString(L"修改"), d.Text(CCustInitModify::IDC_MODIFY));
    });
    EXPECT_EQ(CString(L"分机不允许修改期初数据！"), message);
}

TEST_F(InitModifyTest, ADetailThatCannotBeReadRewritesNoRunningAmount)
{
    // The stored 55 has no receipt behind it. A recalculation would turn it into 0, which tells a
    // kept amount from a recalculated one.
    Seed({L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,BillAmount,DiscountAmount,"
          L"Copies,DiscountRate,GetAmount,OweAmount) VALUES (5,'XS0005','2024-02-01','C1','顾客',0,100,100,1,1,0,100)",
          L"UPDATE T_Customer SET CurAmount=100,BalanceAmount=55 WHERE CustCode='C1'"});
    // The money lines cannot be read: the detail stops with a database error.
    Exec(L"ALTER TABLE T_Receipts RENAME TO T_Receipts_away");
    for (const auto& [mode, column, kept] : {std::tuple{0, L"CurAmount", 100.0}, std::tuple{1, L"BalanceAmount", 55.0}}) {
        SCOPED_TRACE(mode);
        CString message, total;
        Run(mode, [&](CCustInitModify& d) {
            // Message and total are copied out while the dialog is open, for the checks after it
            // has ended.
            message = d.LastMessage();
            total = d.Text(CCustInitModify::IDC_TOTAL);
            if (d.m_nMode == 0) Picture(d.GetSafeHwnd(), "customer_debt_unread.png");
        });
        EXPECT_EQ(CString(L"读取明细出错，余额未重新计算！"), message);
        EXPECT_DOUBLE_EQ(kept, Cust(column));
        // The total shown is the stored one.
        EXPECT_DOUBLE_EQ(kept, std::wcstod(total.GetString(), nullptr));
    }
    Exec(L"ALTER TABLE T_Receipts_away RENAME TO T_Receipts");
    // Read whole, the detail sets the running amount again.
    Run(0, [](CCustInitModify&) {});
    EXPECT_DOUBLE_EQ(100, Cust(L"CurAmount"));
    Run(1, [](CCustInitModify&) {});
    EXPECT_DOUBLE_EQ(0, Cust(L"BalanceAmount"));
}

TEST_F(InitModifyTest, ARepaymentIsDeletedFromTheDebtList)
{
    Seed({L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,BillAmount,DiscountAmount,"
          L"Copies,DiscountRate,GetAmount,OweAmount) VALUES (5,'XS0005','2024-02-01','C1','顾客',0,100,100,1,1,0,100)",
          L"UPDATE T_Customer SET CurAmount=100 WHERE CustCode='C1'"});
    CCustomerBLL bll;
    CString error;
    // Pays 40 on bill 5, which leaves 100 - 40 = 60 owed.
    ASSERT_EQ(1, bll.ReceiveBillAmount(L"顾客", L"5", L"", 1, L"", error, L"", L"2024-03-01", Json::Value(), 40, 0));
    ASSERT_DOUBLE_EQ(60, Num(L"SELECT OweAmount FROM T_Sale WHERE SaleID=5"));
    // Answers the question asked before a deletion. It is queued once, for the click on the
    // repayment's row.
    m_answers->ShowMessageBox(1);
    Run(0, [&](CCustInitModify& d) {
        ASSERT_EQ(2, d.List().GetItemCount());
        EXPECT_EQ(CString(L"欠"), d.List().GetItemText(0, CCustInitModify::COL_TYPE));
        EXPECT_EQ(CString(L"还"), d.List().GetItemText(1, CCustInitModify::COL_TYPE));
        EXPECT_EQ(CString(L"60.00"), d.Text(CCustInitModify::IDC_TOTAL));
        // An owed bill has no delete link: nothing happens.
        d.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CCustInitModify::COL_LINK);
        EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType<>17"));
        d.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 1, CCustInitModify::COL_LINK);
        // The repayment's row is gone and its 40 is owed again: 60 + 40 = 100.
        EXPECT_EQ(1, d.List().GetItemCount());
        EXPECT_EQ(CString(L"100.00"), d.Text(CCustInitModify::IDC_TOTAL));
    });
    EXPECT_EQ(CString(L"您是否确认要删除收款记录？"), m_answers->MessageTexts().back());
    // The deletion has to show in three places: the receipt, the bill's owed amount and the
    // customer's running amount.
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType<>17"));
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT OweAmount FROM T_Sale WHERE SaleID=5"));
    EXPECT_DOUBLE_EQ(100, Cust(L"CurAmount"));
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// In the clinic edition a repayment booked on a bill goes with that bill;
// every other edition deletes it here.
TEST_F(InitModifyTest, OnlyTheClinicEditionSendsABillsRepaymentToItsBill)
{
    const struct {
        const wchar_t* edition;
        bool deleted;
    } cases[] = {{L"ZHY", false}, {L"MER", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.edition).ToUtf8());
        // Both rounds insert SaleID 5 and count the receipts, so the rows of the round before must
        // go first.
        Exec(L"DELETE FROM T_Sale; DELETE FROM T_Receipts; DELETE FROM T_ReceiptsMain WHERE BillType<>17");
        Seed({L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,BillAmount,DiscountAmount,"
              L"Copies,DiscountRate,GetAmount,OweAmount) VALUES (5,'XS0005','2024-02-01','C1','顾客',0,100,100,1,1,0,100)",
              L"UPDATE T_Customer SET CurAmount=100 WHERE CustCode='C1'"});
        CString error;
        ASSERT_EQ(1, CCustomerBLL().ReceiveBillAmount(L"顾客", L"5", L"", 1, L"", error, L"", L"2024-03-01", Json::Value(),
                                                      40, 0));
        SetValue(L"_VELSOFTVER", c.edition);
        // Discards the tip of the round before; otherwise the text from ZHY could be read again in
        // the MER round, which expects none.
        CVelToolTips::DestroyInstance();
        // The question is expected just where the deletion goes ahead; the clinic edition shows a
        // tip instead, so no answer is queued for it.
        if (c.deleted) m_answers->ShowMessageBox(1);
        Run(0, [&](CCustInitModify& d) {
            ASSERT_EQ(2, d.List().GetItemCount());
            d.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 1, CCustInitModify::COL_LINK);
        });
        EXPECT_EQ(c.deleted ? 0 : 1, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType<>17"));
        EXPECT_EQ(c.deleted ? CString() : CString(L"请删除关联销售单！"), ToolTipText());
    }
}

} // namespace
} // namespace vel::testing
