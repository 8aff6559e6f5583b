// Disk errors at every open, write and sync of a service record saved in
// its editor, new and paid, or edited with another amount: a save that
// fails tells the clerk and leaves the shop as it was; the money stays
// whole (receipts, accounts, the customer's debt); the next save goes
// through.
#include "ServiceFixture.h"

#include "DiskErrorWalk.h"
#include "MainBLLSupport.h"
#include "service/CSRecordEditDlg.h"

#include <memory>

namespace vel::testing {
namespace {

using CSRecordDiskErrorTest = ServiceShopWindowTest;

TEST_F(CSRecordDiskErrorTest, AFailedSaveLeavesNothingAndTheNextOneSaves)
{
    ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    std::unique_ptr<CCSRecordEditDlg> ed;
    CString last;
    int round = 0;
    DiskErrorWalk walk;
    walk.prepare = [&] {
        // A new record picked together, or the last one paid again, by turns.
        if (ed) ed->DestroyWindow();
        const bool edit = round++ % 2 == 1 && !last.IsEmpty();
        ed = std::make_unique<CCSRecordEditDlg>(edit ? last : CString(), L"C1", &m_content);
        ASSERT_TRUE(ed->Create(CCSRecordEditDlg::IDD, &m_content));
        if (edit) {
            ed->GetAmount().SetWindowText(round % 4 == 1 ? L"70" : L"50");
            return;
        }
        HandPicks(*ed, {{ed->Cust(), L"张三", L"zs|张三|13800000001||C1", CCSRecordEditDlg::IDC_CUST},
                     {ed->Service(), L"面部护理", L"面部护理|面部护理|SV1|1.5|mbhlMB01", CCSRecordEditDlg::IDC_SERVICE},
                     {ed->Adviser(), L"小美", L"|小美||3|", CCSRecordEditDlg::IDC_ADVISER},
                     {ed->DoUser(), L"阿芳", L"|阿芳||4|", CCSRecordEditDlg::IDC_DOUSER}});
        ed->DisPrice().SetWindowText(L"100");
        ed->GetAmount().SetWindowText(L"60");
    };
    walk.save = [&](CString& message) {
        const bool saved = SaveAndTell([&] { return ed->SaveRecord(); }, message);
        if (saved) last = ed->RecordID();
        return saved;
    };
    walk.state = [&] { return WithoutLog(ShopState(db(), {Path("CSDataUp")})); };
    walk.check = [&] {
        ExpectSoundAndAccountsWhole();
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CSRecords r WHERE GetAmount>0 AND (SELECT IFNULL(SUM(RecAmount),0) FROM "
                        L"T_Receipts WHERE BillCode=r.BillCode AND AmountType=1)<>GetAmount"),
                  0)
            << "a record whose first payment is not on an account";
        EXPECT_NEAR(Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"),
                    Num(L"SELECT IFNULL(SUM(OweAmount),0) FROM T_CSRecords"), 0.005)
            << "the customer owes what the records owe";
    };
    walk.ci = 2;
    EXPECT_GT(WalkDiskErrors("service record editor", walk), 0) << "no error made the save fail";
    if (ed) ed->DestroyWindow();
}

} // namespace
} // namespace vel::testing
