/*
 * Works the coupon entry of the touch payment dialog as a cashier does and checks how coupons
 * lower the amount due. Pay shows the dialog for a bill and a customer, runs the callback while it
 * is open and returns its result; the tests then read the amounts and the coupon list from the
 * dialog object. The coupon entry keeps its own list and total, and the payment dialog takes the
 * total over when the entry is closed, when it is told to report, or at OK. The coupons Q1 to Q6
 * come from the fixture, so the expected sums rest on their amounts and dates.
 */
#include <gtest/gtest.h>

#include "TouchPayFixture.h"

namespace vel::testing {
namespace {

class TouchPayCouponTest : public TouchPayTest {
protected:
    static CString CouponCell(CSaleTouchSCCoupon& c, int row, int col) { return c.List().GetItemText(row, col); }
};

// All steps run in one open entry, so rows and total build up: Q1 gives 10.00, Q2 adds 5.50 for
// 15.50, Q4 adds 6.00 for 21.50 and Q6 adds 2.25 for 23.75. Refused or declined coupons leave both
// as they were. Inserting or reordering steps changes every total after them.
TEST_F(TouchPayCouponTest, EachCouponIsCheckedAndSpentOnce)
{
    const struct {
        const wchar_t* no;
        int answer;            // to the date question; -1 when none is asked
        const wchar_t* text;   // the tip or the question
        const wchar_t* total;  // afterwards
        int rows;
    } steps[] = {
        {L"", -1, L"优惠券号不能为空！", L"0.00", 0},
        {L"NOPE", -1, L"该优惠券不存在！", L"0.00", 0},
        {L"Q3", -1, L"优惠券已经使用！", L"0.00", 0},         // spent on a bill
        {L"Q1", -1, nullptr, L"10.00", 1},
        {L"Q1", -1, L"优惠券已经使用！", L"10.00", 1},        // already in the list
        {L"Q2", 2, L"该优惠券已经过期，是否继续使用？", L"10.00", 1},
        {L"Q2", 1, L"该优惠券已经过期，是否继续使用？", L"15.50", 2},
        {L"Q4", 1, L"该优惠券还没有生效，是否继续使用？", L"21.50", 3},
        {L"Q5", 0, L"该优惠券已经过期，是否继续使用？", L"21.50", 3}, // no end date reads as 1970
        {L"Q6", -1, nullptr, L"23.75", 4},
    };
    CSaleTouchSCPosRec dlg(&m_content);
    CString dueBeforeClose, dueAfterClose, link;
    const INT_PTR result = Pay(dlg, L"100.00", L"", [&](CSaleTouchSCPosRec& pay) {
        Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_COUPON)->GetSafeHwnd());
        CSaleTouchSCCoupon& coupon = *pay.GetCouponDlg();
        ASSERT_TRUE(coupon.IsWindowVisible());
        CRect rc;
        coupon.GetWindowRect(&rc);
        EXPECT_EQ(rc.Size(), CSize(560, 360));
        for (const auto& s : steps) {
            SCOPED_TRACE(CString(s.no).ToUtf8() + " " + std::to_string(s.answer));
            ClearTips();
            // Earlier questions stay in MessageTexts, so each step compares against the count it
            // started with.
            const size_t asked = m_answers->MessageTexts().size();
            // Queued before the number is entered, because the question comes up and is answered
            // inside EnterCoupon.
            if (s.answer >= 0) m_answers->ShowMessageBox(s.answer);
            EnterCoupon(coupon, s.no);
            if (s.answer >= 0) {
                ASSERT_EQ(m_answers->MessageTexts().size(), asked + 1);
                EXPECT_EQ(m_answers->MessageTexts().back(), CString(s.text));
            } else {
                EXPECT_EQ(m_answers->MessageTexts().size(), asked);
                // A null text means the coupon was taken silently, so the tip must be empty;
                // ClearTips above keeps the previous step's tip from being read here.
                EXPECT_EQ(ToolTipText(), s.text ? CString(s.text) : CString());
            }
            EXPECT_EQ(coupon.GetCouponAmount(), CString(s.total));
            EXPECT_EQ(Item(coupon, CSaleTouchSCCoupon::IDC_SUM), CString(s.total));
            EXPECT_EQ(coupon.GetRowCount(), s.rows);
        }
        // Newest first, every row numbered 1, the end date (not the remark) beside the amount.
        const wchar_t* order[] = {L"Q6", L"Q4", L"Q2", L"Q1"};
        // Runs parallel to the numbers above. Q2's 2020 date is the one that raised the expiry
        // question; Q1's cell is empty, though its step asked nothing.
        const wchar_t* ends[] = {L"2099-12-31", L"2099-12-31", L"2020-12-31", L""};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(CouponCell(coupon, i, 0), CString(L"1"));
            EXPECT_EQ(CouponCell(coupon, i, 1), CString(order[i]));
            EXPECT_EQ(CouponCell(coupon, i, 3), CString(ends[i]));
            EXPECT_EQ(CouponCell(coupon, i, 4), CString(L"删除"));
        }
        EXPECT_EQ(CouponCell(coupon, 3, 2), CString(L"10.00"));
        Picture(coupon.GetSafeHwnd(), "touchpay_coupons.png");
        // The list's link: the row goes and the total follows at once.
        coupon.SendMessage(CSaleTouchSCCoupon::WM_LIST_LINK, 1, 4);
        // The link message named row 1, column 4, which is the delete link of Q4 with its 6.00:
        // 23.75 - 6.00 = 17.75, leaving Q6, Q2 and Q1.
        EXPECT_EQ(coupon.GetRowCount(), 3);
        EXPECT_EQ(coupon.GetCouponAmount(), CString(L"17.75"));
        // Still 100.00, because the payment dialog has not yet been told the entry's total.
        dueBeforeClose = Item(pay, CSaleTouchSCPosRec::IDC_DISC);
        ClearTips();
        // IDCANCEL here does not discard the coupons: the entry hides itself and its total reaches
        // the payment dialog, 100.00 - 17.75 = 82.25.
        Click(coupon.GetDlgItem(IDCANCEL)->GetSafeHwnd());
        EXPECT_FALSE(coupon.IsWindowVisible());
        dueAfterClose = Item(pay, CSaleTouchSCPosRec::IDC_DISC);
        link = Item(pay, CSaleTouchSCPosRec::IDC_COUPON);
        Type(pay, CSaleTouchSCPosRec::IDC_CASH, L"82.25");
        Picture(pay.GetSafeHwnd(), "touchpay_payment.png");
        Click(pay.GetDlgItem(IDOK)->GetSafeHwnd());
    });
    EXPECT_EQ(dueBeforeClose, CString(L"100.00"));
    EXPECT_EQ(dueAfterClose, CString(L"82.25"));
    EXPECT_EQ(link, CString(L"优惠17.75元"));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetCouponAmount(), CString(L"17.75"));
    // The coupons come back in the order of the list, newest first, without the deleted Q4.
    ASSERT_EQ(dlg.m_vecCoupons.size(), 3u);
    const wchar_t* nos[] = {L"Q6", L"Q2", L"Q1"};
    const wchar_t* amounts[] = {L"2.25", L"5.50", L"10.00"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dlg.m_vecCoupons[i].strCouponNo, CString(nos[i]));
        EXPECT_EQ(dlg.m_vecCoupons[i].strAmount, CString(amounts[i]));
        EXPECT_EQ(dlg.m_vecCoupons[i].strNote, CString());
    }
}

TEST_F(TouchPayCouponTest, CouponsPointsAndWipeZeroTogetherSetTheAmountDue)
{
    SetIni(L"WIPETOZERO", L"0");
    CSaleTouchSCPosRec dlg(&m_content);
    std::vector<CString> dues;
    const INT_PTR result = Pay(dlg, L"100.37", L"张三", [&](CSaleTouchSCPosRec& pay) {
        // Notes the due shown after each step, so one comparison at the end covers the whole
        // course.
        auto due = [&] { dues.push_back(Item(pay, CSaleTouchSCPosRec::IDC_DISC)); };
        Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_WIPEZERO)->GetSafeHwnd());
        due();
        Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_COUPON)->GetSafeHwnd());
        EnterCoupon(*pay.GetCouponDlg(), L"Q1");
        Click(pay.GetCouponDlg()->GetDlgItem(IDCANCEL)->GetSafeHwnd());
        due();
        Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_USESCORE)->GetSafeHwnd());
        // The pad has a key for two zeros, so 3 and 00 make 300 points, worth 3.00 here.
        Keys(pay, pay.KeyPad(), CSaleTouchSCPosRec::IDC_SCORE, {L"3", L"00"});
        due();
        Keys(pay, pay.KeyPad(), CSaleTouchSCPosRec::IDC_CASH, {L"8", L"7", L".", L"4"});
        Click(pay.GetDlgItem(IDOK)->GetSafeHwnd());
    });
    const std::vector<CString> expected = {L"100.40", L"90.40", L"87.40"};
    EXPECT_EQ(dues, expected);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetDiscountAmount(), CString(L"87.40"));
    EXPECT_EQ(dlg.GetCashAmount(), CString(L"87.40"));
    EXPECT_EQ(dlg.GetCouponAmount(), CString(L"10.00"));
    EXPECT_EQ(dlg.GetScoreAmount(), CString(L"3.00"));
    EXPECT_EQ(dlg.GetUseScore(), CString(L"300"));
    EXPECT_EQ(dlg.m_bUseScore, 1);
    ASSERT_EQ(dlg.m_vecCoupons.size(), 1u);
    EXPECT_EQ(dlg.m_vecCoupons[0].strCouponNo, CString(L"Q1"));
    // The checkout's own reckoning from what the dialog hands back agrees.
    const double due = vel::touchpos::TouchAmountDue(100.37, std::wcstod(dlg.GetCouponAmount(), nullptr),
                                                     std::wcstod(dlg.GetScoreAmount(), nullptr), true, L"0");
    EXPECT_NEAR(due, 87.40, 1e-9);
}

// Coupons entered but never reported by closing the entry still lower the
// amount due at OK: they are handed back as spent.
TEST_F(TouchPayCouponTest, CouponsLeftInTheOpenEntryLowerTheAmountAtOk)
{
    // The coupon makes the due 90.00: cash of 90 just covers it, and 85 is refused although the
    // entry was never closed.
    const struct {
        const wchar_t* cash;
        const wchar_t* refusal;
        const wchar_t* change;
    } cases[] = {
        {L"90", nullptr, L"0.00"},
        {L"85", L"收款金额小于折后金额！", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.cash).ToUtf8());
        CVelPopupTips::DestroyInstance();
        CSaleTouchSCPosRec dlg(&m_content);
        CString popup, due;
        const INT_PTR result = Pay(dlg, L"100.00", L"", [&](CSaleTouchSCPosRec& pay) {
            Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_COUPON)->GetSafeHwnd());
            EnterCoupon(*pay.GetCouponDlg(), L"Q1");
            // The entry is still open, so the screen shows the full bill until F5 makes the dialog
            // collect the coupons itself.
            EXPECT_EQ(Item(pay, CSaleTouchSCPosRec::IDC_DISC), CString(L"100.00"));
            Type(pay, CSaleTouchSCPosRec::IDC_CASH, c.cash);
            KeyPress(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_CASH)->GetSafeHwnd(), VK_F5);
            due = Item(pay, CSaleTouchSCPosRec::IDC_DISC);
            popup = PopupText();
            // A refusal leaves the dialog open, and Pay returns only once it is closed.
            if (c.refusal) Close(pay);
        });
        EXPECT_EQ(due, CString(L"90.00"));
        if (c.refusal) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(popup, CString(c.refusal));
            continue;
        }
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.GetDiscountAmount(), CString(L"90.00"));
        EXPECT_EQ(dlg.GetChangeAmount(), CString(c.change));
        EXPECT_EQ(dlg.GetCouponAmount(), CString(L"10.00"));
        ASSERT_EQ(dlg.m_vecCoupons.size(), 1u);
        EXPECT_EQ(dlg.m_vecCoupons[0].strAmount, CString(L"10.00"));
    }
}

// WM_COUPON_REPORT passes the total on while the entry stays open: 50.00 less Q6's 2.25 gives
// 47.75. The import button only posts a request to the main window, message 5030 with 101 and 14,
// and adds no coupon by itself.
TEST_F(TouchPayCouponTest, ImportAsksTheMainWindowAndMessage1556Reports)
{
    CSaleTouchSCPosRec dlg(&m_content);
    CString due;
    Pay(dlg, L"50.00", L"", [&](CSaleTouchSCPosRec& pay) {
        Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_COUPON)->GetSafeHwnd());
        CSaleTouchSCCoupon& coupon = *pay.GetCouponDlg();
        Click(coupon.GetDlgItem(CSaleTouchSCCoupon::IDC_IMPORT)->GetSafeHwnd());
        EnterCoupon(coupon, L"Q6");
        coupon.SendMessage(CSaleTouchSCCoupon::WM_COUPON_REPORT, 0, 0);
        EXPECT_TRUE(coupon.IsWindowVisible());
        due = Item(pay, CSaleTouchSCPosRec::IDC_DISC);
        Close(pay);
    });
    ASSERT_EQ(m_mainRec.messages.size(), 1u);
    EXPECT_EQ(m_mainRec.messages[0].message, 5030u);
    EXPECT_EQ(m_mainRec.messages[0].wParam, 101u);
    EXPECT_EQ(m_mainRec.messages[0].lParam, 14);
    EXPECT_EQ(due, CString(L"47.75"));
}

} // namespace
} // namespace vel::testing
