// Disk errors at every open, write and sync of a checkout: a checkout that
// fails tells the cashier and leaves the shop as it was, with no packet and
// no mobile record; the next checkout goes through.
#include "DiskErrorWalk.h"
#include "PosFixture.h"

#include "pos/PosCheckoutSave.h"

namespace vel::testing {
namespace {

class CheckoutDiskErrorTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        AddCard(L"KC1", L"8801", 1000, L"");
        ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    }
};

TEST_F(CheckoutDiskErrorTest, FailedCheckoutLeavesNothingAndTheNextOneSaves)
{
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(pos, nullptr);
    int round = 0;
    DiskErrorWalk walk;
    walk.prepare = [&] {
        pos->NewBill();
        Scan(*pos, L"6901001");
        Scan(*pos, L"6901002");
        // Every other bill pays partly from the card.
        vel::pos::CashierPayment pay;
        pay.discount = pos->TotalAmount();
        const double total = std::wcstod(pos->TotalAmount().GetString(), nullptr);
        const double card = ++round % 2 ? 2.0 : 0.0;
        CString s;
        s.Format(L"%.2f", total - card);
        pay.cash = s;
        if (card > 0) {
            pay.cardPay = L"2.00";
            pay.cardID = L"KC1";
        }
        pos->SetPayment(pay);
    };
    walk.save = [&](CString& message) { return SaveCheckoutTelling(*pos, message); };
    walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
    walk.check = [&] {
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale s WHERE (SELECT COUNT(*) FROM T_SaleList WHERE SaleID=s.SaleID)<>2 "
                        L"OR (SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=1 AND BillCode=s.BillCode)<>1"),
                  0)
            << "a bill without its lines or receipt";
        EXPECT_EQ(Count(L"SELECT (SELECT COUNT(*) FROM T_VipCardOptList WHERE OptType=1)-(SELECT COUNT(*) FROM "
                        L"T_Receipts WHERE BillType=20 AND BillCode IN (SELECT BillCode FROM T_Sale))"),
                  0)
            << "card use without a saved bill";
        EXPECT_NEAR(Num(L"SELECT LeaveAmount FROM T_VipCard WHERE CardID='KC1'"),
                    1000 - Num(L"SELECT IFNULL(SUM(AddAmount),0) FROM T_VipCardOptList WHERE OptType=1"), 0.005);
    };
    walk.ci = 2;
    WalkDiskErrors("keyboard checkout", walk);
}

} // namespace
} // namespace vel::testing
