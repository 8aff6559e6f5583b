// Disk errors at every open, write and sync of a touch checkout paid with a
// coupon and points, some resumed from a held bill: a checkout that fails
// tells the cashier and leaves the shop as it was (the coupon unused, the
// points and the held bill where they were, no packet, no mobile record);
// the next checkout goes through.
#include "DiskErrorWalk.h"
#include "TouchPosFixture.h"

#include "SqlEscape.h"
#include "pos/PosCheckoutSave.h"

namespace vel::testing {
namespace {

class TouchCheckoutDiskErrorTest : public TouchPosTest {
protected:
    void SetUp() override
    {
        TouchPosTest::SetUp();
        Exec(L"UPDATE T_Customer SET CurScore=1000000 WHERE CustCode='M1'");
        ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    }
};

TEST_F(TouchCheckoutDiskErrorTest, FailedCheckoutLeavesNothingAndTheNextOneSaves)
{
    CSaleTouchScPosBill* pos = OpenTouch();
    ASSERT_NE(pos, nullptr);
    int round = 0, coupons = 0, resumes = 0;
    CString lastHold, resumed;
    DiskErrorWalk walk;
    walk.prepare = [&] {
        ++round;
        pos->NewBill();
        // Every third checkout resumes a bill held before: a failed one
        // must leave it held.
        resumed = Scalar(L"SELECT BillCode FROM T_TempPosBill ORDER BY BillCode LIMIT 1");
        if (round % 3 == 0 && !resumed.IsEmpty() && pos->ResumeHeldBill(resumed)) {
            ++resumes;
        } else {
            resumed.Empty();
            Scan(*pos, L"6901001");
            Scan(*pos, L"6901002");
            // Held bills are named by the second they were held in.
            if (round % 3 == 1 && CUtil::GetCurDateTimeString(1) != lastHold) {
                lastHold = CUtil::GetCurDateTimeString(1);
                pos->HoldBill();
                pos->NewBill();
                Scan(*pos, L"6901002");
            }
        }
        pos->GetDlgItem(CSaleTouchScPosBill::IDC_CUST)->SetWindowText(L"张三");
        CString coupon;
        coupon.Format(L"W%d", ++coupons);
        Exec(L"INSERT INTO T_Coupons(FileKey,CouponNo,Amount,Status) VALUES ('F" + coupon + L"','" + coupon +
             L"',1,0)");
        pos->SetPayment(CouponAndPointsPayment(pos->TotalAmount(), coupon));
    };
    walk.save = [&](CString& message) {
        const bool saved = SaveCheckoutTelling(*pos, message);
        if (saved && !resumed.IsEmpty())
            EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_TempPosBill WHERE BillCode='" + SqlEscape(resumed) + L"'"), 0)
                << "the held bill outlived its checkout";
        return saved;
    };
    walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
    walk.check = [&] {
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        const std::pair<const char*, const wchar_t*> rules[] = {
            {"a bill without its lines or receipt",
             L"SELECT COUNT(*) FROM T_Sale s WHERE NOT EXISTS (SELECT 1 FROM T_SaleList WHERE SaleID=s.SaleID) OR "
             L"(SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=1 AND BillCode=s.BillCode)<>1"},
            {"a marked coupon without the saved bill that names it",
             L"SELECT COUNT(*) FROM T_Coupons c WHERE c.Status=1 AND NOT EXISTS (SELECT 1 FROM T_Sale s WHERE "
             L"s.BillCode=c.BillCode AND s.Remark=c.CouponNo||'优惠1.00;')"},
            {"a saved bill whose coupon is not marked",
             L"SELECT COUNT(*) FROM T_Sale s LEFT JOIN T_Coupons c ON c.Status=1 AND c.BillCode=s.BillCode AND "
             L"s.Remark=c.CouponNo||'优惠1.00;' WHERE c.rowid IS NULL"},
            {"points spent without a saved bill, or a saved bill without them",
             L"SELECT (SELECT COUNT(*) FROM T_Sale s WHERE (SELECT COUNT(*) FROM T_VipMemberScore WHERE ScoreType=1 "
             L"AND Score=-100 AND Remark='抵扣['||s.BillCode||']单据1.00元')<>1)+(SELECT COUNT(*) FROM "
             L"T_VipMemberScore WHERE ScoreType=1 AND IFNULL(Remark,'') NOT IN (SELECT '抵扣['||BillCode||']单据1.00元' "
             L"FROM T_Sale))"},
            {"the member's points differ from the movements booked",
             L"SELECT COUNT(*) FROM T_Customer c WHERE c.CustCode='M1' AND abs(c.CurScore-1000000-IFNULL((SELECT "
             L"SUM(Score) FROM T_VipMemberScore WHERE CompanyCode='M1'),0))>0.005"},
        };
        for (const auto& [what, sql] : rules) EXPECT_EQ(Count(sql), 0) << what;
    };
    // CI walks a full disk and a failing commit; the soak walks every kind.
    walk.ci = 2;
    walk.ciKinds = 2;
    EXPECT_GT(WalkDiskErrors("touch checkout", walk), 0) << "no error made a checkout fail";
    EXPECT_GT(resumes, 0) << "no checkout resumed a held bill";
}

} // namespace
} // namespace vel::testing
