// The touch cashier checking out in a child process killed at random
// moments, as the keyboard cashier's kill test does, with a coupon and
// points on every bill: afterwards every coupon used by a saved bill is
// marked with it and no coupon of an absent bill is, and the points spent
// went with the saved bills only.
#include "../pos/CheckoutKill.h"
#include "TouchPosFixture.h"

#include "touchpos/SaleTouchScPosBill.h"

namespace vel::testing {
namespace {

constexpr int kTouchKillCoupons = 300;

class TouchCheckoutKillTest : public CheckoutKillTest {
protected:
    void SetUp() override
    {
        CheckoutKillTest::SetUp();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", L"1");
        if (std::getenv("VEL_CHECKOUT_CHILD")) return; // the parent's database has them
        for (int i = 0; i < kTouchKillCoupons; ++i) {
            CString sql;
            sql.Format(L"INSERT INTO T_Coupons(FileKey,CouponNo,Amount,Status) VALUES ('F%d','K%d',1,0)", i, i);
            Exec(sql);
        }
        Exec(L"UPDATE T_Customer SET CurScore=1000000 WHERE CustCode='M1'");
    }

    [[noreturn]] void TouchCheckoutsForever(int fd, unsigned seed)
    {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", L"1");
        auto* pos = dynamic_cast<CSaleTouchScPosBill*>(
            CVelCustomerApp::Get().LoadPluginItem(m_posHost.get(), L"FKHXSD03"));
        if (!pos) ::_exit(5);
        pos->MoveWindow(0, 0, 1000, 700);
        pos->ShowWindow(SW_SHOW);
        Pump();
        std::mt19937 rnd(seed);
        // Not in the second this child started in either: the child killed
        // before it may have held a bill in it (a number the parent checks).
        CString lastHold = CUtil::GetCurDateTimeString(1);
        for (;;) {
            pos->NewBill();
            CString held;
            if (rnd() % 3 == 0) {
                held = db().ExecForScalarStr(L"SELECT BillCode FROM T_TempPosBill ORDER BY RANDOM() LIMIT 1");
                if (!held.IsEmpty() && !pos->ResumeHeldBill(held)) held.Empty();
            }
            if (held.IsEmpty()) {
                static const wchar_t* const codes[] = {L"6901001", L"6901002", L"2012345015006"};
                const int n = 1 + static_cast<int>(rnd() % 3);
                for (int i = 0; i < n; ++i) {
                    pos->CodeEdit().SetWindowTextW(codes[rnd() % 3]);
                    pos->EnterSearchText();
                }
                if (rnd() % 4 == 0 && CUtil::GetCurDateTimeString(1) != lastHold) {
                    pos->HoldBill();
                    lastHold = CUtil::GetCurDateTimeString(1);
                    continue;
                }
            }
            pos->GetDlgItem(CSaleTouchScPosBill::IDC_CUST)->SetWindowText(L"张三");
            // A long soak spends the first coupons: one more for each
            // checkout once they are gone (a bill without one broke the
            // coupon rules in the 77th round of a soak).
            if (db().ExecForScalarStr(L"SELECT COUNT(*) FROM T_Coupons WHERE Status=0") == L"0")
                db().ExecDML(L"INSERT INTO T_Coupons(FileKey,CouponNo,Amount,Status) SELECT 'F'||(MAX(ID)+1),"
                             L"'K'||(MAX(ID)+1),1,0 FROM T_Coupons");
            const CString coupon =
                db().ExecForScalarStr(L"SELECT CouponNo FROM T_Coupons WHERE Status=0 ORDER BY RANDOM() LIMIT 1");
            pos->SetPayment(CouponAndPointsPayment(pos->TotalAmount(), coupon));
            const CString code = pos->BillCode();
            TellParent(fd, CheckoutIntent(code, held, 0, 0));
            const CString id = pos->SaveCashierBill();
            TellParent(fd, CheckoutDone(code, !id.IsEmpty() && id != L"0"));
        }
    }
};

TEST_F(TouchCheckoutKillTest, KilledWhileCheckingOutLeavesCouponsWithTheirBills)
{
    const CounterCheckoutKind touch{
        "touch cashier",
        "TouchCheckoutKillTest.ChildChecksOutUntilKilled",
        {{"a marked coupon belongs to a saved bill that names it",
          L"SELECT COUNT(*) FROM T_Coupons c WHERE c.Status=1 AND NOT EXISTS (SELECT 1 FROM T_Sale s WHERE "
          L"s.BillCode=c.BillCode AND s.Remark=c.CouponNo||'优惠1.00;')"},
         {"a saved bill's coupon is marked with it",
          L"SELECT COUNT(*) FROM T_Sale s LEFT JOIN T_Coupons c ON c.Status=1 AND c.BillCode=s.BillCode AND "
          L"s.Remark=c.CouponNo||'优惠1.00;' WHERE c.rowid IS NULL"},
         {"a saved bill has its payment values",
          L"SELECT COUNT(*) FROM T_Sale s WHERE NOT EXISTS (SELECT 1 FROM T_BillExtend e WHERE e.BillID=s.BillCode "
          L"AND abs(e.Num19-1)<0.001 AND abs(e.Num17-100)<0.001)"},
         {"a saved bill's points spent are booked with it, and only a saved bill's",
          L"SELECT (SELECT COUNT(*) FROM T_Sale s LEFT JOIN (SELECT Remark,COUNT(*) AS n FROM T_VipMemberScore "
          L"WHERE ScoreType=1 AND Score=-100 GROUP BY Remark) g ON g.Remark='抵扣['||s.BillCode||']单据1.00元' WHERE "
          L"IFNULL(g.n,0)<>1)+(SELECT COUNT(*) FROM T_VipMemberScore v WHERE v.ScoreType=1 AND IFNULL(v.Remark,'') NOT "
          L"IN (SELECT '抵扣['||BillCode||']单据1.00元' FROM T_Sale WHERE BillCode IS NOT NULL))"},
         {"the member's points are what the movements booked",
          L"SELECT COUNT(*) FROM T_Customer c WHERE c.CustCode='M1' AND abs(c.CurScore-1000000-IFNULL((SELECT "
          L"SUM(Score) FROM T_VipMemberScore WHERE CompanyCode='M1'),0))>0.005"}}};
    KillWhileCheckingOut(touch, 3, 1214u);
}

TEST_F(TouchCheckoutKillTest, ChildChecksOutUntilKilled)
{
    int fd = -1;
    unsigned seed = 0;
    if (!BecomeCheckoutChild(fd, seed)) GTEST_SKIP() << "run by KilledWhileCheckingOutLeavesCouponsWithTheirBills";
    TouchCheckoutsForever(fd, seed);
}

} // namespace
} // namespace vel::testing
