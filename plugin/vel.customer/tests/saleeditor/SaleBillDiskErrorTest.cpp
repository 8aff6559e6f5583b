// Disk errors at every open, write and sync of a sale bill saved in the
// editor page, new and edited: a save that fails tells the clerk and leaves
// the shop as it was; the next save goes through.
#include "../salebill/SaleEntryFixture.h"

#include "DiskErrorWalk.h"
#include "KillWhileSaving.h"

#include "saleeditor/SaleBillDlg.h"

namespace vel::testing {
namespace {

using namespace vel::saleeditor;

class SaleBillDiskErrorTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        AddCustomer(L"C9", L"张三");
        CVelGetSelData::ClearCustList();
        fault::InstallFaultVfs();
        db().CloseDB();
        db().OpenDB(Folder() + L"/VelDB.db");
    }
};

TEST_F(SaleBillDiskErrorTest, FailedSaveLeavesNothingAndTheNextOneSaves)
{
    auto* page = Open<CSaleBillDlg>(L"FKHXSD02");
    ASSERT_NE(page, nullptr);
    Pump(150);
    int round = 0;
    DiskErrorWalk walk;
    walk.prepare = [&] {
        // New bills and edits of the one on the page, by turns.
        const bool edit = ++round % 2 == 0 && page->SaleID() != L"0" && !page->SaleID().IsEmpty();
        if (!edit) {
            page->NewBill();
            page->Customer().SetWindowTextW(L"张三");
            page->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"张三"), CSaleBillDlg::IDC_CUST);
            const CString line = L"[{\"SaleContent\":\"绿茶\",\"ProdID\":\"P1\",\"SaleCount\":\"2\",\"SaleShowCount\":\"2\","
                                 L"\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"SalePrice\":\"50\",\"SaleShowPrice\":\"50\","
                                 L"\"SaleDiscountPrice\":\"50\",\"SaleDiscountRate\":\"100\",\"SaleAmount\":\"100.00\"}]";
            page->SendMessage(CSaleBillDlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
        }
        page->Amount(CSaleBillDlg::IDC_RECEIVED).SetWindowTextW(round % 4 < 2 ? L"100" : L"60");
    };
    walk.save = [&](CString& message) {
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        const int saved = page->SaveBill();
        message = ToolTipText();
        if (message.IsEmpty()) message = PopupText();
        return saved == 1;
    };
    walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
    walk.check = [&] {
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        for (const SavedRule& r : kNothingOfABillWithoutIt) EXPECT_EQ(Count(r.sql), 0) << r.what;
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale s WHERE NOT EXISTS (SELECT 1 FROM T_SaleList WHERE "
                        L"SaleID=s.SaleID) OR (SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=1 AND "
                        L"BillCode=s.BillCode)<>1"),
                  0)
            << "a bill without its lines or receipt";
        EXPECT_NEAR(Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C9'"),
                    Num(L"SELECT IFNULL(SUM(OweAmount),0) FROM T_Sale"), 0.005)
            << "the customer owes what the bills owe";
    };
    walk.ci = 2;
    WalkDiskErrors("sale bill page", walk);
}

} // namespace
} // namespace vel::testing
