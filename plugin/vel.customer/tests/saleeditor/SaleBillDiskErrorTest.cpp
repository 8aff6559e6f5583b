// Disk errors at every open, write and sync of a sale bill saved in the
// editor page, new and edited: a save that fails tells the clerk and leaves
// the shop as it was; the next save goes through.
#include "../salebill/SaleWalkFixture.h"

#include "saleeditor/SaleBillDlg.h"

namespace vel::testing {
namespace {

using namespace vel::saleeditor;

using SaleBillDiskErrorTest = SaleWalkTest;

TEST_F(SaleBillDiskErrorTest, FailedSaveLeavesNothingAndTheNextOneSaves)
{
    auto* page = OpenSettled<CSaleBillDlg>(L"FKHXSD02");
    ASSERT_NE(page, nullptr);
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
    walk.save = [&](CString& message) { return SaveTelling([&] { return page->SaveBill(); }, message); };
    walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
    walk.check = [&] { ExpectWholeSaleBills(); };
    walk.ci = 2;
    WalkDiskErrors("sale bill page", walk);
}

} // namespace
} // namespace vel::testing
