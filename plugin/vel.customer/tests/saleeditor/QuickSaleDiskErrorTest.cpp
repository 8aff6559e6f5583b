// Disk errors at every open, write and sync of a sale saved from the sales
// journal's quick-sale panel, new and changed: a save that fails tells the
// clerk, leaves the shop as it was and the connection outside a
// transaction; the next save goes through.
#include "../salebill/SaleWalkFixture.h"

#include "saleeditor/NewSaleDlg.h"
#include "saleeditor/VelSaleJournal.h"

namespace vel::testing {
namespace {

class QuickSaleDiskErrorTest : public SaleWalkTest {
protected:
    void SetUp() override
    {
        SaleWalkTest::SetUp();
        Exec(L"UPDATE T_Account SET CurName='人民币'");
    }
};

TEST_F(QuickSaleDiskErrorTest, FailedSaveLeavesNothingAndTheNextOneSaves)
{
    auto* journal = OpenSettled<CVelSaleJournal>(L"FKHXSD01");
    ASSERT_NE(journal, nullptr);
    ASSERT_TRUE(PumpUntilTimersFired(journal->QuickSale()->m_hWnd, {CNewSaleDlg::TIMER_FOCUS}));
    CNewSaleDlg& panel = *journal->QuickSale();
    int round = 0;
    DiskErrorWalk walk;
    walk.prepare = [&] {
        // New sales and changes of the last one saved, by turns.
        if (++round % 2 == 0 && journal->List().GetItemCount() > 0) {
            journal->OnRowAction(0, CVelSaleJournal::COL_MODIFY);
            panel.Remark().SetWindowTextW(round % 4 == 0 ? L"改甲" : L"改乙");
            return;
        }
        panel.Customer().SetWindowTextW(L"张三");
        panel.Product().SetWindowTextW(L"绿茶");
        panel.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"绿茶|绿茶|LC01|个|100.00|备注甲|||P1|||0"),
                          CNewSaleDlg::IDC_PROD);
        panel.Field(CNewSaleDlg::IDC_QTY).SetWindowTextW(L"2");
        panel.Field(CNewSaleDlg::IDC_DISCOUNT).SetWindowTextW(L"100");
        panel.Field(CNewSaleDlg::IDC_RECEIVED).SetWindowTextW(round % 3 == 0 ? L"150" : L"200");
    };
    walk.save = [&](CString& message) { return SaveTelling([&] { return panel.Save(); }, message); };
    walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
    walk.check = [&] {
        ExpectWholeSaleBills();
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"),
                  Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='记销售' AND OperateType='新增'"))
            << "a sale without its log row, or a log row without its sale";
    };
    walk.ci = 2;
    EXPECT_GT(WalkDiskErrors("quick sale", walk), 0);
}

} // namespace
} // namespace vel::testing
