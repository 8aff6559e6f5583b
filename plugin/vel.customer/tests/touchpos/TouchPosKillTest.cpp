// The touch cashier killed at any moment while it checks out bills with
// coupons and points: afterwards every coupon used by a saved bill is marked
// with it, no coupon of a bill that is not there is marked, and every saved
// bill has its log row. The cashier runs in a process of its own (this test
// program started again with TouchKillChild), which the test kills.
#include "TouchPosFixture.h"

#include <csignal>
#include <cstdlib>
#include <random>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::testing {
namespace {

constexpr int kTouchKillCoupons = 400;
constexpr const char* kTouchKillDbEnv = "VEL_TOUCH_KILL_DB";
constexpr const char* kTouchKillFdEnv = "VEL_TOUCH_KILL_FD";

struct TouchKillRecord {
    char code[40];
};

// The child: checks out bills on the parent's database until it is killed,
// telling the number of each saved bill through the pipe.
class TouchKillChild : public TouchPosTest {};

TEST_F(TouchKillChild, ChecksOutUntilKilled)
{
    const char* path = std::getenv(kTouchKillDbEnv);
    const char* fdText = std::getenv(kTouchKillFdEnv);
    if (!path || !fdText) GTEST_SKIP() << "started by the kill test only";
    const int fd = std::atoi(fdText);
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->CloseDB();
    db->OpenDB(CString(path));
    CSaleTouchScPosBill* pos = OpenTouch();
    ASSERT_NE(nullptr, pos);
    const wchar_t* const codes[] = {L"6901001", L"6901002", L"12345"};
    std::mt19937 rnd(static_cast<unsigned>(::getpid()));
    for (int coupon = static_cast<int>(rnd() % 50);; coupon = (coupon + 1) % kTouchKillCoupons) {
        const int n = 1 + static_cast<int>(rnd() % 3);
        for (int i = 0; i < n; ++i) {
            pos->CodeEdit().SetWindowTextW(codes[rnd() % 3]);
            pos->EnterSearchText();
        }
        pos->GetDlgItem(CSaleTouchScPosBill::IDC_CUST)->SetWindowText(L"张三");
        const double total = std::wcstod(pos->TotalAmount().GetString(), nullptr);
        vel::touchpos::TouchPayment pay;
        pay.due.Format(L"%.02lf", total - 2);
        pay.cash = pay.due;
        pay.useScore = L"100";
        pay.scoreAmount = L"1.00";
        pay.couponAmount = L"1.00";
        CString no;
        no.Format(L"K%d", coupon);
        pay.coupons = {{no, L"1.00", L""}};
        pos->SetPayment(pay);
        const CString id = pos->SaveCashierBill();
        if (id.IsEmpty() || id == L"0") {
            pos->NewBill();
            continue;
        }
        TouchKillRecord r{};
        const std::string code =
            db->ExecForScalarStr(L"SELECT BillCode FROM T_Sale WHERE SaleID=" + id).ToUtf8();
        std::snprintf(r.code, sizeof r.code, "%s", code.c_str());
        if (::write(fd, &r, sizeof r) != sizeof r) ::_exit(3);
    }
}

class TouchKillTest : public TouchPosTest {
protected:
    void CheckWhole(const std::vector<std::string>& reported)
    {
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), CString(L"ok"));
        struct Rule {
            const char* what;
            const wchar_t* sql; // counts what breaks it
        } const rules[] = {
            {"a marked coupon belongs to a saved bill that names it",
             L"SELECT COUNT(*) FROM T_Coupons c WHERE c.Status=1 AND NOT EXISTS (SELECT 1 FROM T_Sale s WHERE "
             L"s.BillCode=c.BillCode AND instr(s.Remark, c.CouponNo||'优惠')>0)"},
            {"a saved bill's coupon is marked with it",
             L"SELECT COUNT(*) FROM T_Sale s JOIN T_Coupons c ON instr(s.Remark, c.CouponNo||'优惠')=1 WHERE "
             L"c.Status<>1 OR c.BillCode<>s.BillCode"},
            {"a saved bill has its log row",
             L"SELECT COUNT(*) FROM T_Sale s WHERE NOT EXISTS (SELECT 1 FROM T_Log l WHERE l.FuncName='收银台' AND "
             L"instr(l.OperateRemark, '单据号：'||s.BillCode||'，')>0)"},
            {"a log row names a saved bill",
             L"SELECT COUNT(*) FROM T_Log l WHERE l.FuncName='收银台' AND NOT EXISTS (SELECT 1 FROM T_Sale s WHERE "
             L"instr(l.OperateRemark, '单据号：'||s.BillCode||'，')>0)"},
            {"a bill has all its money", L"SELECT COUNT(*) FROM T_Sale WHERE abs(BillAmount-DiscountAmount-2)>0.001"},
        };
        for (const Rule& r : rules) EXPECT_EQ(0, Num(r.sql)) << r.what;
        for (const std::string& code : reported) {
            CString sql;
            sql.Format(L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='%s'", CString(code.c_str()).GetString());
            EXPECT_EQ(1, Num(sql)) << "bill " << code << " reported saved is missing";
        }
    }
};

TEST_F(TouchKillTest, KilledWhileCheckingOutLeavesCouponsWithTheirBills)
{
    for (int i = 0; i < kTouchKillCoupons; ++i) {
        CString sql;
        sql.Format(L"INSERT INTO T_Coupons(FileKey,CouponNo,Amount,Status) VALUES ('F%d','K%d',1,0)", i, i);
        Exec(sql);
    }
    Exec(L"UPDATE T_Customer SET CurScore=1000000 WHERE CustCode='M1'");
    Exec(L"UPDATE T_Prod SET CurStock=1000000");
    const std::string dbPath = CString(Folder() + L"/VelDB.db").ToUtf8();
    std::mt19937 rnd(20261214);
    std::vector<std::string> reported;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(0, ::pipe(fds));
        CDBAdapter::GetInstance()->CloseDB();
        ::setenv(kTouchKillDbEnv, dbPath.c_str(), 1);
        ::setenv(kTouchKillFdEnv, std::to_string(fds[1]).c_str(), 1);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            ::execl("/proc/self/exe", "customer_touchpos_tests", "--gtest_filter=TouchKillChild.*", nullptr);
            ::_exit(4);
        }
        ::unsetenv(kTouchKillDbEnv);
        ::unsetenv(kTouchKillFdEnv);
        ::close(fds[1]);
        // A few bills saved, then the kill somewhere in the next one.
        const int commits = 1 + static_cast<int>(rnd() % 2);
        bool stuck = false;
        for (int k = 0; k < commits && !stuck; ++k) {
            pollfd p = {fds[0], POLLIN, 0};
            TouchKillRecord r{};
            stuck = ::poll(&p, 1, 60000) != 1 || ::read(fds[0], &r, sizeof r) != sizeof r;
            if (!stuck) reported.emplace_back(r.code, strnlen(r.code, sizeof r.code));
        }
        ::usleep(rnd() % 200000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Bills the child told of before it died.
        for (;;) {
            pollfd p = {fds[0], POLLIN, 0};
            TouchKillRecord r{};
            if (::poll(&p, 1, 0) != 1 || ::read(fds[0], &r, sizeof r) != sizeof r) break;
            reported.emplace_back(r.code, strnlen(r.code, sizeof r.code));
        }
        ::close(fds[0]);
        ASSERT_FALSE(stuck) << "the cashier saved nothing";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the cashier stopped by itself";
        CDBAdapter::GetInstance()->OpenDB(Folder() + L"/VelDB.db");
        CheckWhole(reported);
        if (HasFailure()) return;
    }
    EXPECT_GE(Num(L"SELECT COUNT(*) FROM T_Coupons WHERE Status=1"), 2);
}

} // namespace
} // namespace vel::testing
