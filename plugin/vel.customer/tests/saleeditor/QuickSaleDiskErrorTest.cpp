// Disk errors at every open, write and sync of a sale saved from the sales
// journal's quick-sale panel, new and changed: a save that fails tells the
// clerk, leaves the shop as it was and the connection outside a
// transaction; the next save goes through.
#include "../salebill/SaleEntryFixture.h"

#include "DiskErrorWalk.h"
#include "KillWhileSaving.h"

#include "MainBLLSupport.h"
#include "saleeditor/NewSaleDlg.h"
#include "saleeditor/VelSaleJournal.h"

namespace vel::testing {
namespace {

class QuickSaleDiskErrorTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        Exec(L"UPDATE T_Account SET CurName='人民币'");
        AddCustomer(L"C9", L"张三");
        CVelGetSelData::ClearCustList();
        fault::InstallFaultVfs();
        db().CloseDB();
        db().OpenDB(Folder() + L"/VelDB.db");
    }
};

TEST_F(QuickSaleDiskErrorTest, FailedSaveLeavesNothingAndTheNextOneSaves)
{
    auto* journal = Open<CVelSaleJournal>(L"FKHXSD01");
    ASSERT_NE(journal, nullptr);
    Pump(300);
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
    walk.save = [&](CString& message) {
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        const int saved = panel.Save();
        message = ToolTipText();
        if (message.IsEmpty()) message = PopupText();
        return saved == 1;
    };
    walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
    walk.check = [&] {
        EXPECT_FALSE(vel::mainbll::InTransaction()) << "the connection was left inside a transaction";
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        for (const SavedRule& r : kNothingOfABillWithoutIt) EXPECT_EQ(Count(r.sql), 0) << r.what;
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale s WHERE NOT EXISTS (SELECT 1 FROM T_SaleList WHERE "
                        L"SaleID=s.SaleID) OR (SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=1 AND "
                        L"BillCode=s.BillCode)<>1"),
                  0)
            << "a bill without its lines or receipt";
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"),
                  Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='记销售' AND OperateType='新增'"))
            << "a sale without its log row, or a log row without its sale";
        EXPECT_NEAR(Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C9'"),
                    Num(L"SELECT IFNULL(SUM(OweAmount),0) FROM T_Sale"), 0.005)
            << "the customer owes what the bills owe";
    };
    walk.ci = 2;
    EXPECT_GT(WalkDiskErrors("quick sale", walk), 0);
}

} // namespace
} // namespace vel::testing
