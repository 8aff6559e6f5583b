/*
 * Checks the touch payment dialog, from the bare arithmetic of the amount due up to the whole
 * dialog worked by keys, clicks and card numbers. The first two tests call TouchWipeZero and
 * TouchAmountDue directly. The others go through Pay, which shows the dialog for a bill and a
 * customer, runs the callback while it is open and returns its result; the amounts are then read
 * back from the dialog object. Settings are written before the dialog is made. A refused payment
 * leaves the dialog open, so the callback has to close it or Pay would not return.
 */
#include <gtest/gtest.h>

#include "TouchPayFixture.h"

#include "PaintDC.h"
#include "PtyPeer.h"
#include "SerialPort.h"
#include "pos/PosDevices.h"

#include <cmath>
#include <cstdlib>

namespace vel::testing {
namespace {

using vel::touchpos::TouchAmountDue;
using vel::touchpos::TouchWipeZero;

// Rule 0 rounds to the nearest tenth with halves going up, 1 always up and 2 always down; another
// text leaves the amount alone and reports the rule as unknown. Tenths are not exact in binary, so
// 12.30 is tried with rules 1 and 2 to show that a whole tenth neither climbs to 12.40 nor drops
// to 12.20.
TEST(TouchPayAmountDue, WipeZeroRoundsToTenthsByTheRuleAndLeavesUnknownRulesAlone)
{
    const struct {
        double amount;
        const wchar_t* rule;
        double expected;
        bool known;
    } cases[] = {
        {12.35, L"0", 12.40, true},   {12.34, L"0", 12.30, true},  {12.31, L"1", 12.40, true},
        {12.30, L"1", 12.30, true},   {12.39, L"2", 12.30, true},  {12.30, L"2", 12.30, true},
        {0.05, L"0", 0.10, true},     {1234567.89, L"2", 1234567.80, true}, {9876543.21, L"1", 9876543.30, true},
        {12.37, L"", 12.37, false},   {12.37, L"3", 12.37, false}, {12.37, L"x", 12.37, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so a call that never sets the flag fails.
        bool known = !c.known;
        EXPECT_NEAR(TouchWipeZero(c.amount, c.rule, &known), c.expected, 1e-9) << c.amount << " " << CString(c.rule).ToUtf8();
        EXPECT_EQ(known, c.known) << c.amount;
    }
}

// Coupon and points come off first and the rounding is done last. The fourth case tells the orders
// apart: 100.37 - 2.65 = 97.72 goes up to 97.80, while rounding the bill first would give 100.40 -
// 2.65 = 97.75. In the last case 20 - 15 - 8 is -3 and is held at 0.
TEST(TouchPayAmountDue, CouponsPointsAndWipeZeroCombine)
{
    const struct {
        double bill, coupon, points;
        bool wipe;
        const wchar_t* rule;
        double expected;
    } cases[] = {
        {100.37, 10, 3, true, L"0", 87.40},  // 87.37 rounded half up
        {100.37, 10, 3, false, L"0", 87.37}, // no wipe-zero asked for
        {100.37, 10, 0, true, L"2", 90.30},
        {100.37, 0, 2.65, true, L"1", 97.80},
        {100.37, 10, 3, true, L"", 87.37},   // an unknown rule leaves the amount due
        {20, 15, 8, true, L"0", 0},          // never below nothing
    };
    for (const auto& c : cases)
        EXPECT_NEAR(TouchAmountDue(c.bill, c.coupon, c.points, c.wipe, c.rule), c.expected, 1e-9)
            << c.bill << " " << c.coupon << " " << c.points << " " << CString(c.rule).ToUtf8();
}

// Which rule applies depends on the fields used. With a bank amount the sum must equal the bill
// exactly, so both 50 + 40 = 90 and 130 + 10 = 140 are refused. With a card amount 70 + 40 = 110
// is refused as unequal, and 60 + 40 = 100 passes the sum but fails on the card's balance. Cash
// alone only has to reach the bill.
TEST_F(TouchPayTest, OkRulesAsACashierMeetsThem)
{
    const struct {
        const wchar_t* cash;
        const wchar_t* bank; // typed on the key pad
        const wchar_t* card;
        const wchar_t* refusal;
        // The field that holds the focus after the refusal, where the cashier is to correct the
        // amount; 0 skips the check.
        UINT focus;
    } cases[] = {
        {L"60", L"40", L"", nullptr, 0},
        {L"100", L"", L"", nullptr, 0},
        {L"50", L"40", L"", L"使用刷卡收款金额必须等于单据金额！", CSaleTouchSCPosRec::IDC_BANK},
        {L"130", L"10", L"", L"使用刷卡收款金额必须等于单据金额！", CSaleTouchSCPosRec::IDC_BANK},
        {L"80", L"", L"", L"收款金额小于折后金额！", CSaleTouchSCPosRec::IDC_CASH},
        {L"70", L"", L"40", L"收款金额不等于折后金额！", CSaleTouchSCPosRec::IDC_CASH},
        {L"60", L"", L"40", L"扣余额大于卡余额！", CSaleTouchSCPosRec::IDC_CARDPAY}, // no card read: balance 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.cash).ToUtf8() + " / " + CString(c.bank).ToUtf8() + " / " + CString(c.card).ToUtf8());
        CVelPopupTips::DestroyInstance();
        CSaleTouchSCPosRec dlg(&m_content);
        CString popup, focus, total;
        const INT_PTR result = Pay(dlg, L"100.00", L"", [&](CSaleTouchSCPosRec& pay) {
            Type(pay, CSaleTouchSCPosRec::IDC_CASH, c.cash);
            if (*c.bank) {
                // The pad has a key for 10 but 40 is typed as 4 and 0. Any bank text other than 10
                // is keyed as 40, so a case with a new amount needs its own keys here.
                const std::vector<const wchar_t*> keys =
                    CString(c.bank) == L"10" ? std::vector<const wchar_t*>{L"10"} : std::vector<const wchar_t*>{L"4", L"0"};
                Keys(pay, pay.KeyPad(), CSaleTouchSCPosRec::IDC_BANK, keys);
            }
            if (*c.card) Type(pay, CSaleTouchSCPosRec::IDC_CARDPAY, c.card);
            // Read before F5: the total follows each field as it is typed, even for sums that are
            // refused afterwards.
            total = Item(pay, CSaleTouchSCPosRec::IDC_RECVSUM);
            KeyPress(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_CASH)->GetSafeHwnd(), VK_F5);
            Pump();
            // An accepted payment has already closed the dialog, so nothing more is read from its
            // controls.
            if (!c.refusal) return;
            popup = PopupText();
            if (c.focus) EXPECT_EQ(CWnd::GetFocus(), pay.GetDlgItem(c.focus));
            Close(pay);
        });
        // wcstod reads an empty field as 0, so unused columns add nothing.
        const double sum = std::wcstod(c.cash, nullptr) + std::wcstod(c.bank, nullptr) + std::wcstod(c.card, nullptr);
        CString expectedTotal;
        expectedTotal.Format(L"%.02lf", sum);
        EXPECT_EQ(total, expectedTotal);
        if (c.refusal) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(popup, CString(c.refusal));
            continue;
        }
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.GetDiscountAmount(), CString(L"100.00"));
        EXPECT_EQ(dlg.GetChangeAmount(), CString(L"0.00"));
        CString cash, bank;
        cash.Format(L"%.02lf", std::wcstod(c.cash, nullptr));
        bank.Format(L"%.02lf", std::wcstod(c.bank, nullptr));
        EXPECT_EQ(dlg.GetCashAmount(), cash);
        EXPECT_EQ(dlg.GetBankCardAmount(), bank);
        EXPECT_EQ(dlg.GetCardPayAmount(), CString(L"0.00"));
        // The bank account is handed back even when cash paid everything, as in the second case;
        // the bank amount tells whether it was used.
        EXPECT_EQ(dlg.GetPosAccID(), CString(L"2"));
        EXPECT_EQ(dlg.GetPosAccName(), CString(L"银行"));
        EXPECT_TRUE(dlg.m_vecCoupons.empty());
    }
}

// By default a Windows dialog takes Escape as cancel and Enter as OK. The cash of 10 is short of
// 30.00, so an Enter that reached OK would show a refusal; the empty pop-up proves that OK was not
// even tried.
TEST_F(TouchPayTest, EscapeAndEnterOutsideTheCardNumberLeaveTheDialogOpen)
{
    CSaleTouchSCPosRec dlg(&m_content);
    bool open = false;
    const INT_PTR result = Pay(dlg, L"30.00", L"", [&](CSaleTouchSCPosRec& pay) {
        Type(pay, CSaleTouchSCPosRec::IDC_CASH, L"10");
        KeyPress(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_CASH)->GetSafeHwnd(), VK_ESCAPE);
        KeyPress(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_CASH)->GetSafeHwnd(), VK_RETURN);
        Pump();
        open = pay.IsWindowVisible() != FALSE;
        EXPECT_EQ(PopupText(), CString());
        Close(pay);
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(result, IDCANCEL);
}

// Each case pays 120 on a bill of 100.00 and leaves the change window in another way.
// m_bChangeToCard becomes 1 only when F6 is pressed and a card was accepted before; F6 without a
// card still closes the window but leaves the flag at 0.
TEST_F(TouchPayTest, ChangeIsShownAndKeptOnTheCardOnlyByF6AfterAnAcceptedCard)
{
    const struct {
        const char* name;
        bool readCard;
        std::function<void(CSaleTouchPosCharge&)> leave;
        int changeToCard;
    } cases[] = {
        {"F6 with a card", true, [](CSaleTouchPosCharge& c) { KeyPress(c.GetDlgItem(IDOK)->GetSafeHwnd(), VK_F6); }, 1},
        {"F6 without a card", false, [](CSaleTouchPosCharge& c) { KeyPress(c.GetDlgItem(IDOK)->GetSafeHwnd(), VK_F6); }, 0},
        {"close", true, [](CSaleTouchPosCharge& c) { Click(c.GetDlgItem(IDOK)->GetSafeHwnd()); }, 0},
        {"F5", true, [](CSaleTouchPosCharge& c) { KeyPress(c.GetDlgItem(IDOK)->GetSafeHwnd(), VK_F5); }, 0},
        {"its timer", true, [](CSaleTouchPosCharge& c) { c.OnTimer(CSaleTouchPosCharge::TIMER_CLOSE); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CString shown;
        bool saveEnabled = true;
        CSaleTouchSCPosRec dlg(&m_content);
        const INT_PTR result = Pay(dlg, L"100.00", L"李四", [&](CSaleTouchSCPosRec& pay) {
            if (c.readCard) {
                EXPECT_EQ(Item(pay, CSaleTouchSCPosRec::IDC_CARDNO), CString(L"8802"));
                // Reading the card proposes the whole bill as the card payment, even above the
                // 50.00 this card holds in the card test below. It is set back to 0 so that cash
                // covers everything and change is due.
                pay.OnReadCard();
                EXPECT_EQ(Item(pay, CSaleTouchSCPosRec::IDC_CARDPAY), CString(L"100.00"));
                Type(pay, CSaleTouchSCPosRec::IDC_CARDPAY, L"0");
            }
            Type(pay, CSaleTouchSCPosRec::IDC_CASH, L"120");
            // Queued before OK is clicked, because the change window opens and closes inside that
            // click.
            m_answers->Dialog([&](CDialog* d) {
                auto* charge = dynamic_cast<CSaleTouchPosCharge*>(d);
                ASSERT_NE(nullptr, charge);
                shown = Item(*charge, CSaleTouchPosCharge::IDC_CHANGE);
                saveEnabled = charge->GetDlgItem(CSaleTouchPosCharge::IDC_SAVE)->IsWindowEnabled() != FALSE;
                if (std::string(c.name) == "F6 with a card") Picture(charge->GetSafeHwnd(), "touchpay_change.png");
                c.leave(*charge);
                Pump();
            });
            Click(pay.GetDlgItem(IDOK)->GetSafeHwnd());
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(shown, CString(L"找零：20.00"));
        EXPECT_FALSE(saveEnabled);
        EXPECT_EQ(dlg.GetChangeAmount(), CString(L"20.00"));
        // The cash handed back is what the shop keeps, 120 - 20 = 100.00, not what the customer
        // gave.
        EXPECT_EQ(dlg.GetCashAmount(), CString(L"100.00"));
        // An accepted card is reported even though it paid nothing, which lets the change be
        // booked to it.
        EXPECT_EQ(dlg.GetCardID(), c.readCard ? CString(L"C2") : CString());
        EXPECT_EQ(dlg.m_bChangeToCard, c.changeToCard);
    }
}

// Every round first accepts card 8802 and then tries the number under test, so a refusal must also
// wipe out the earlier card's balance and payment.
TEST_F(TouchPayTest, ACardCountsOnlyOnceReadAndAccepted)
{
    // Queues an answer for the password window: a text is entered and confirmed, null cancels.
    // Cancelling, an empty password and a wrong one all end in the same refusal.
    auto password = [this](const wchar_t* typed) {
        m_answers->Dialog([typed](CDialog* d) {
            auto* psw = dynamic_cast<CVipCardPswDlg*>(d);
            ASSERT_NE(nullptr, psw);
            if (!typed) return psw->EndDialog(IDCANCEL);
            psw->PasswordEdit().SetWindowTextW(typed);
            Click(psw->GetDlgItem(IDOK)->GetSafeHwnd());
        });
    };
    const struct {
        // 8801 asks for its password and 8802 does not, so the cases with an empty answer function
        // are also those where no password window may come up.
        const wchar_t* number;
        std::function<void()> answer;
        const wchar_t* refusal; // tool tip or pop-up
        const wchar_t* cardID;
        const wchar_t* balance;
    } cases[] = {
        {L"8801", [&] { password(L"123"); }, nullptr, L"C1", L"500.00"},
        {L"8801", [&] { password(L"999"); }, L"消费密码不正确！", L"", L"0.00"},
        {L"8801", [&] { password(L""); }, L"消费密码不正确！", L"", L"0.00"},
        {L"8801", [&] { password(nullptr); }, L"消费密码不正确！", L"", L"0.00"},
        {L"8802", [] {}, nullptr, L"C2", L"50.00"},
        {L"8803", [] {}, L"会员卡不是储值卡，不能在收银台使用！", L"", L"0.00"},
        {L"8804", [] {}, L"会员卡已经退卡，不能使用！", L"", L"0.00"},
        {L"9999", [] {}, L"会员卡号不存在！", L"", L"0.00"},
        {L"", [] {}, L"会员卡号不能为空！", L"", L"0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.number).ToUtf8());
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        CSaleTouchSCPosRec dlg(&m_content);
        CString tip, cardPay, cash, balance, prefilled, shortText, okPopup;
        const INT_PTR result = Pay(dlg, L"40.00", L"张三", [&](CSaleTouchSCPosRec& pay) {
            prefilled = Item(pay, CSaleTouchSCPosRec::IDC_CARDNO);
            // A card accepted before: a refused one afterwards leaves nothing of it.
            pay.GetDlgItem(CSaleTouchSCPosRec::IDC_CARDNO)->SetWindowText(L"8802");
            pay.OnReadCard();
            ASSERT_EQ(Item(pay, CSaleTouchSCPosRec::IDC_BAL), CString(L"50.00"));
            // Queued only after 8802 has been read, so the answer is kept for the card under test.
            c.answer();
            CWnd* no = pay.GetDlgItem(CSaleTouchSCPosRec::IDC_CARDNO);
            no->SetWindowText(c.number);
            no->SetFocus();
            // In the card number field Enter reads the card; in the cash field the same key does
            // nothing.
            KeyPress(no->GetSafeHwnd(), VK_RETURN);
            Pump();
            // Refusals that begin with the words for the card number (empty or not found) come as
            // a pop-up at the field, the others as a tool tip. A new refusal text has to fit this
            // split or the wrong window is read.
            tip = c.refusal && CString(c.refusal).Find(L"会员卡号") == 0 ? PopupText() : ToolTipText();
            cardPay = Item(pay, CSaleTouchSCPosRec::IDC_CARDPAY);
            cash = Item(pay, CSaleTouchSCPosRec::IDC_CASH);
            balance = Item(pay, CSaleTouchSCPosRec::IDC_BAL);
            if (!c.refusal) {
                // Acceptance moves the focus on to the card amount, already filled with the 40.00
                // due, so OK can follow at once.
                EXPECT_EQ(CWnd::GetFocus(), pay.GetDlgItem(CSaleTouchSCPosRec::IDC_CARDPAY));
                Click(pay.GetDlgItem(IDOK)->GetSafeHwnd());
                okPopup = PopupText();
            } else {
                ClearTips();
                Click(pay.GetDlgItem(IDOK)->GetSafeHwnd()); // 0 cash, nothing from the card: short
                shortText = PopupText();
                Close(pay);
            }
        });
        // Taken from the customer passed to Pay, before any card is read.
        EXPECT_EQ(prefilled, CString(L"8801"));
        EXPECT_EQ(balance, CString(c.balance));
        if (c.refusal) {
            EXPECT_EQ(tip, CString(c.refusal));
            // The 40.00 proposed for 8802 must be gone; were it left, OK would charge a card that
            // is no longer shown.
            EXPECT_EQ(cardPay, CString(L"0.00"));
            EXPECT_EQ(shortText, CString(L"收款金额小于折后金额！"));
            continue;
        }
        EXPECT_EQ(result, IDOK) << okPopup.ToUtf8();
        EXPECT_EQ(cardPay, CString(L"40.00"));
        EXPECT_EQ(cash, CString(L"0.00"));
        EXPECT_EQ(dlg.GetCardID(), CString(c.cardID));
        EXPECT_EQ(dlg.GetCardPayAmount(), CString(L"40.00"));
        EXPECT_EQ(dlg.GetCashAmount(), CString(L"0.00"));
        EXPECT_EQ(dlg.GetChangeAmount(), CString(L"0.00"));
    }
}

// With no card left whose CardType has bit 1024 set, the card fields are off and no number is
// filled in for the customer. With no account marked IsPOS the bank field is off and the account
// id comes back empty. Cash remains usable.
TEST_F(TouchPayTest, NoStoredValueCardOrCashierAccountDisablesTheirFields)
{
    Exec(L"DELETE FROM T_VipCard WHERE CardType & 1024");
    Exec(L"UPDATE T_Account SET IsPOS=0");
    CSaleTouchSCPosRec dlg(&m_content);
    Pay(dlg, L"10.00", L"张三", [&](CSaleTouchSCPosRec& pay) {
        for (UINT id : {CSaleTouchSCPosRec::IDC_CARDNO, CSaleTouchSCPosRec::IDC_READ, CSaleTouchSCPosRec::IDC_BAL,
                        CSaleTouchSCPosRec::IDC_CARDPAY, CSaleTouchSCPosRec::IDC_BANK})
            EXPECT_FALSE(pay.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_TRUE(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_CASH)->IsWindowEnabled());
        EXPECT_EQ(static_cast<CVelEdit*>(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_CARDNO))->GetWindowStr(), CString());
        Close(pay);
    });
    EXPECT_EQ(dlg.GetPosAccID(), CString());
}

// Checks the geometry of tick and caption: the tick starts inside the button, the caption begins
// to the right of it and ends within the button's width.
TEST_F(TouchPayTest, TheOkCaptionStandsBesideItsTickNotOverIt)
{
    CSaleTouchSCPosRec dlg(&m_content);
    Pay(dlg, L"10.00", L"张三", [&](CSaleTouchSCPosRec& pay) {
        auto* ok = static_cast<CVelBtn*>(pay.GetDlgItem(IDOK));
        CRect rc;
        ok->GetClientRect(&rc);
        const CVelImage* tick = ok->GetLogoImage(CVelBtn::STATE_NORMAL);
        ASSERT_TRUE(tick != nullptr && tick->IsValid());
        CFont font;
        // The caption is measured with this font and not with one taken from the button, so the
        // widths hold only while the button draws with the same face and size.
        font.CreateFont(22, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"微软雅黑");
        CClientDC dc(ok);
        CFont* old = dc.SelectObject(&font);
        const int textWidth = dc.GetTextExtent(CString(L"结账(F5)")).cx;
        // Puts the old font back before the local one is destroyed, since a GDI font must not be
        // deleted while a device context still has it selected.
        dc.SelectObject(old);
        const CPoint at = ok->GetLogoPos(), text = ok->GetTextPos();
        EXPECT_GE(at.x, 0);
        EXPECT_GT(text.x, at.x + tick->GetWidth());
        EXPECT_LE(text.x + textWidth, rc.Width());
        // Compares the space left of the tick with the space right of the caption; 2 pixels are
        // allowed for rounding.
        EXPECT_LE(std::abs(at.x - (rc.Width() - text.x - textWidth)), 2) << "the pair is not centred";
        EXPECT_GE(at.y, 0);
        EXPECT_LE(at.y + tick->GetHeight(), rc.Height());
        Picture(pay.GetSafeHwnd(), "touchpay_ok.png");
        Close(pay);
    });
}

// Money is points divided by the rate: 300 / 100 = 3.00 and 100 / 50 = 2.00. A rate of 0 counts as
// 100, so 250 points give 2.50 and nothing is divided by zero. The first case keys in 1000 and is
// cut to the 300 available, with a pop-up naming the limit.
TEST_F(TouchPayTest, PointsAreCappedAndWorthTheirNumberOverTheRate)
{
    const struct {
        const wchar_t* rate;
        std::vector<const wchar_t*> keys;
        const wchar_t* points;
        const wchar_t* money;
        const wchar_t* due;
        bool capped;
    } cases[] = {
        {L"100", {L"1", L"00", L"0"}, L"300", L"3.00", L"97.00", true},
        {L"50", {L"100"}, L"100", L"2.00", L"98.00", false},
        {L"0", {L"2", L"5", L"0"}, L"250", L"2.50", L"97.50", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.rate).ToUtf8());
        SetIni(L"MOBSCORESET", c.rate);
        // Drops the pop-up of the capped round, which the next rounds would otherwise read as
        // their own.
        CVelPopupTips::DestroyInstance();
        CSaleTouchSCPosRec dlg(&m_content);
        CString available, popup, points, money, due, dueUnticked, dueTicked;
        bool hidden = false, shown = false;
        const INT_PTR result = Pay(dlg, L"100.00", L"张三", [&](CSaleTouchSCPosRec& pay) {
            available = Item(pay, CSaleTouchSCPosRec::IDC_AVAILSCORE);
            hidden = !pay.GetDlgItem(CSaleTouchSCPosRec::IDC_SCORE)->IsWindowVisible();
            Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_USESCORE)->GetSafeHwnd());
            shown = pay.GetDlgItem(CSaleTouchSCPosRec::IDC_SCORE)->IsWindowVisible() != FALSE;
            Keys(pay, pay.KeyPad(), CSaleTouchSCPosRec::IDC_SCORE, c.keys);
            popup = PopupText();
            ClearTips();
            points = Item(pay, CSaleTouchSCPosRec::IDC_SCORE);
            money = Item(pay, CSaleTouchSCPosRec::IDC_SCOREMONEY);
            due = Item(pay, CSaleTouchSCPosRec::IDC_DISC);
            if (std::wstring(c.rate) == L"100") Picture(pay.GetSafeHwnd(), "touchpay_points.png");
            // Points not to be spent take nothing off.
            Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_USESCORE)->GetSafeHwnd());
            // Unticking brings back the full bill but keeps the points in their field, so ticking
            // again gives the same due without typing.
            dueUnticked = Item(pay, CSaleTouchSCPosRec::IDC_DISC);
            Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_USESCORE)->GetSafeHwnd());
            dueTicked = Item(pay, CSaleTouchSCPosRec::IDC_DISC);
            // Pays exactly the reduced due, so the dialog closes with OK and no change window.
            Type(pay, CSaleTouchSCPosRec::IDC_CASH, due);
            Click(pay.GetDlgItem(IDOK)->GetSafeHwnd());
        });
        EXPECT_EQ(available, CString(L"(可用300分)"));
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(shown);
        EXPECT_EQ(popup, c.capped ? CString(L"本次最多可用300") : CString());
        EXPECT_EQ(points, CString(c.points));
        EXPECT_EQ(money, CString(c.money));
        EXPECT_EQ(due, CString(c.due));
        EXPECT_EQ(dueUnticked, CString(L"100.00"));
        EXPECT_EQ(dueTicked, CString(c.due));
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_bUseScore, 1);
        EXPECT_EQ(dlg.GetUseScore(), CString(c.points));
        EXPECT_EQ(dlg.GetScoreAmount(), CString(c.money));
        EXPECT_EQ(dlg.GetDiscountAmount(), CString(c.due));
    }
}

// GetUseScore still returns the 200 typed before the box was unticked. A caller has to look at
// m_bUseScore first, or it would take points the customer chose to keep.
TEST_F(TouchPayTest, UntickedPointsAreNotSpent)
{
    CSaleTouchSCPosRec dlg(&m_content);
    Pay(dlg, L"100.00", L"张三", [&](CSaleTouchSCPosRec& pay) {
        Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_USESCORE)->GetSafeHwnd());
        Type(pay, CSaleTouchSCPosRec::IDC_SCORE, L"200");
        Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_USESCORE)->GetSafeHwnd());
        EXPECT_FALSE(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_SCORE)->IsWindowVisible());
        Type(pay, CSaleTouchSCPosRec::IDC_CASH, L"100");
        Click(pay.GetDlgItem(IDOK)->GetSafeHwnd());
    });
    EXPECT_EQ(dlg.m_bUseScore, 0);
    EXPECT_EQ(dlg.GetDiscountAmount(), CString(L"100.00"));
    EXPECT_EQ(dlg.GetUseScore(), CString(L"200"));
}

// The rules tested directly above, here through the WIPETOZERO setting and the button. With 7 or
// an empty setting the button leaves 12.37 as it is, and the payment still goes through.
TEST_F(TouchPayTest, WipeZeroByTheSetting)
{
    const struct {
        const wchar_t* bill;
        const wchar_t* rule;
        const wchar_t* due;
    } cases[] = {
        {L"12.35", L"0", L"12.40"}, {L"12.34", L"0", L"12.30"}, {L"12.31", L"1", L"12.40"},
        {L"12.39", L"2", L"12.30"}, {L"12.37", L"7", L"12.37"}, {L"12.37", L"", L"12.37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.bill).ToUtf8() + " " + CString(c.rule).ToUtf8());
        SetIni(L"WIPETOZERO", c.rule);
        CSaleTouchSCPosRec dlg(&m_content);
        CString due;
        const INT_PTR result = Pay(dlg, c.bill, L"", [&](CSaleTouchSCPosRec& pay) {
            Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_WIPEZERO)->GetSafeHwnd());
            Pump();
            due = Item(pay, CSaleTouchSCPosRec::IDC_DISC);
            Type(pay, CSaleTouchSCPosRec::IDC_CASH, due);
            Click(pay.GetDlgItem(IDOK)->GetSafeHwnd());
        });
        EXPECT_EQ(due, CString(c.due));
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.GetDiscountAmount(), CString(c.due));
    }
}

// Builds the bytes expected for one shown value: an indicator, then the value, closed by a
// carriage return. The closing return makes a search for 80 miss a longer number that starts the
// same way. Hex escapes in C++ run on over every following hex digit; they end properly here
// because s and Q are not hex digits.
std::string TouchPayPoleShows(char indicator, const char* value)
{
    return std::string("\x1bs") + indicator + "\x1bQA" + value + "\r";
}

// A pseudo-terminal stands in for the serial port, so the test reads the very bytes the display
// would get. In this sequence indicator 0 goes with the bank amount, 3 with cash and 4 with the
// change.
TEST_F(TouchPayTest, ThePoleDisplayFollowsCashBankCardAndChange)
{
    PtyPeer peer;
    // Maps COM7 to the pseudo-terminal; this has to come before pole.Open, which looks the port up
    // from the settings.
    vel::SetSerialPortDevice(L"COM7", CString(peer.SlavePath().c_str()));
    SetIni(L"USECUSTOMERDISPLAY", L"1");
    SetIni(L"CUSTOMERDISPLAYPORT", L"COM7");
    vel::pos::CPosPoleDisplay pole; // the cashier opens it; the dialog only writes
    pole.Open();
    ASSERT_TRUE(pole.IsOpen());
    CSaleTouchSCPosRec dlg(&m_content);
    const INT_PTR result = Pay(dlg, L"100.00", L"", [&](CSaleTouchSCPosRec& pay) {
        Keys(pay, pay.KeyPad(), CSaleTouchSCPosRec::IDC_BANK, {L"2", L"0"});
        Type(pay, CSaleTouchSCPosRec::IDC_CASH, L"80");
        Click(pay.GetDlgItem(IDOK)->GetSafeHwnd());
    });
    EXPECT_EQ(result, IDOK);
    const std::string last = TouchPayPoleShows('4', "0.00");
    // The bytes arrive with a delay, so the test waits for the last value expected. Once that is
    // in, everything written before it has arrived too.
    EXPECT_TRUE(PumpUntil([&] { return peer.Received().find(last) != std::string::npos; }, kEventBoundMs)) << peer.Received();
    const std::string bytes = peer.Received();
    const size_t bank = bytes.find(TouchPayPoleShows('0', "20"));
    const size_t cash = bytes.find(TouchPayPoleShows('3', "80"));
    EXPECT_NE(bank, std::string::npos);
    EXPECT_NE(cash, std::string::npos);
    // Bank was typed before cash, and the change comes only at OK, so the display must have
    // followed in that order.
    EXPECT_LT(bank, cash);
    EXPECT_LT(cash, bytes.find(last));
}

// With POSRECALL at 1 the cash starts as the due and follows it when wiping turns 12.35 into
// 12.40. The second case, with POSRECALL at 0 and a version value set, fills the cash once but
// does not follow. With neither, cash stays 0.00. WIPETOZERO is not set here, so the 12.40 rests
// on the rule already in force.
TEST_F(TouchPayTest, RecallPrefillsTheCashAndFollowsTheAmountDue)
{
    const struct {
        const wchar_t* recall;
        const wchar_t* version;
        const wchar_t* cashAtFirst;
        const wchar_t* cashAfterWipe;
    } cases[] = {
        {L"1", L"", L"12.35", L"12.40"},
        {L"0", L"TAMWERIK", L"12.35", L"12.35"},
        {L"0", L"", L"0.00", L"0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.recall).ToUtf8() + " " + CString(c.version).ToUtf8());
        SetIni(L"POSRECALL", c.recall);
        // Set in every round, also to an empty text, so that the second case's version does not
        // carry over into the third.
        SetValue(L"_VELCUSTVER", c.version);
        CSaleTouchSCPosRec dlg(&m_content);
        CString first, after, total;
        Pay(dlg, L"12.35", L"", [&](CSaleTouchSCPosRec& pay) {
            first = Item(pay, CSaleTouchSCPosRec::IDC_CASH);
            Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_WIPEZERO)->GetSafeHwnd());
            after = Item(pay, CSaleTouchSCPosRec::IDC_CASH);
            total = Item(pay, CSaleTouchSCPosRec::IDC_RECVSUM);
            Close(pay);
        });
        EXPECT_EQ(first, CString(c.cashAtFirst));
        EXPECT_EQ(after, CString(c.cashAfterWipe));
        // The received total equals the cash field in each case, so it moves along when the dialog
        // itself changes the cash.
        EXPECT_EQ(total, CString(c.cashAfterWipe));
    }
}

} // namespace
} // namespace vel::testing
