// Disk errors at every open, write and sync of a sale order saved in the
// editor page, as a draft, changed, and submitted with its deposit: a save
// that fails tells the clerk and leaves the shop as it was (its log row
// aside), the connection outside a transaction; the next save goes through.
#include "salebill/SaleWalkFixture.h"

#include "order/OrderEditDlg.h"

#include <QTest>

namespace vel::testing {
namespace {

using OrderDiskErrorTest = SaleWalkTest;

TEST_F(OrderDiskErrorTest, AFailedSaveLeavesNothingAndTheNextOneSaves)
{
    SetValue(L"_CLIENT_UPDATE", L"0");
    auto* page = OpenSettled<COrderEditDlg>(L"FKHDD01");
    ASSERT_NE(page, nullptr);
    int round = 0;
    bool submit = false;
    DiskErrorWalk walk;
    walk.prepare = [&] {
        // A new draft, that draft changed, a new order submitted, by turns.
        const int kind = round++ % 3;
        submit = kind == 2;
        const bool saved = !page->OrderID().IsEmpty() && page->OrderID() != L"0";
        if (kind == 1 && saved && page->OrderStatus() == 0) {
            page->Amount(COrderEditDlg::IDC_DEPOSIT).SetWindowTextW(round % 2 ? L"10" : L"20");
            return;
        }
        page->ToolCommand(101);
        page->Customer().SetWindowTextW(L"张三");
        page->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"张三"), COrderEditDlg::IDC_CUST);
        const CString line = L"[{\"SaleContent\":\"绿茶\",\"ProdID\":\"P1\",\"ProdItemID\":\"\",\"SaleCount\":\"2\","
                             L"\"SaleShowCount\":\"2\",\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"Coffient\":\"1\","
                             L"\"SalePrice\":\"30\",\"SaleShowPrice\":\"30\",\"SaleDiscountPrice\":\"30\","
                             L"\"SaleDiscountRate\":\"100\",\"SaleAmount\":\"60.00\",\"SKUVal0\":\"绿茶\"}]";
        page->SendMessage(COrderEditDlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
        page->Amount(COrderEditDlg::IDC_DEPOSIT).SetWindowTextW(L"15");
    };
    walk.save = [&](CString& message) {
        const int key = submit ? Qt::Key_C : Qt::Key_S;
        m_answers->Dialog([key](CDialog*) { QTest::keyClick(KeyboardFocus(), static_cast<Qt::Key>(key), Qt::AltModifier); });
        return SaveTelling([&] { return page->SaveOrder(); }, message);
    };
    walk.state = [&] { return WithoutLog(ShopState(db(), {Path("CSDataUp"), Path("MobData")})); };
    walk.check = [&] {
        ExpectSoundConnection(db());
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_SaleOrderMain m WHERE NOT EXISTS (SELECT 1 FROM T_SaleOrderItem "
                        L"WHERE OrderID=m.OrderID)"),
                  0)
            << "an order without its lines";
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_SaleOrderMain m WHERE OrderStatus>0 AND EXISTS (SELECT 1 FROM "
                        L"T_SaleOrderItem WHERE OrderID=m.OrderID AND OrderStatus<>m.OrderStatus)"),
                  0)
            << "a submitted order with lines of another status";
    };
    walk.ci = 2;
    EXPECT_GT(WalkDiskErrors("sale order page", walk), 0) << "no error made the save fail";
}

} // namespace
} // namespace vel::testing
