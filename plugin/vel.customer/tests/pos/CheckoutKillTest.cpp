// The keyboard cashier checking out offscreen in a child process that is
// killed at random moments: cash, a card part, change kept on the card,
// serial numbers, assembled products, scale codes and resumed held bills.
#include "CheckoutKill.h"

#include "pos/SalePosBillDialogs.h"

#include <cmath>

namespace vel::testing {
namespace {

class KeyboardCheckoutKillTest : public CheckoutKillTest {
protected:
    [[noreturn]] void KeyboardCheckoutsForever(int fd, unsigned seed)
    {
        CSalePosBill* pos = OpenCashier();
        if (!pos) ::_exit(5);
        std::mt19937 rnd(seed);
        int serial = 0;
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
                static const wchar_t* const codes[] = {L"6901001", L"6901002", L"2012345015006", L"6901009",
                                                       L"6901010"};
                const int n = 1 + static_cast<int>(rnd() % 4);
                for (int i = 0; i < n; ++i) {
                    const int k = static_cast<int>(rnd() % 5);
                    if (k == 3) {
                        // One or two serial numbers, none sold before.
                        CString sno;
                        sno.Format(L"SN%u-%d", seed, ++serial);
                        if (rnd() % 2) {
                            CString more;
                            more.Format(L",SN%u-%d", seed, ++serial);
                            sno += more;
                        }
                        m_answers->Dialog([sno](CDialog* d) {
                            auto* dlg = dynamic_cast<CSalePosBillSnoDlg*>(d);
                            if (!dlg) ::_exit(6);
                            dlg->Edit().SetWindowTextW(sno);
                            dlg->OnTakeSerials();
                        });
                    }
                    Scan(*pos, codes[k]);
                }
                // Now and then the bill waits for later; held bills are
                // named by the second they were held in, one a second.
                if (rnd() % 4 == 0 && CUtil::GetCurDateTimeString(1) != lastHold) {
                    pos->HoldBill();
                    lastHold = CUtil::GetCurDateTimeString(1);
                    continue;
                }
            }
            const double total = std::wcstod(pos->TotalAmount().GetString(), nullptr);
            vel::pos::CashierPayment pay;
            pay.discount = pos->TotalAmount();
            double cardPay = 0, change = 0;
            CString s;
            switch (rnd() % 3) {
            case 0: break; // cash, no change
            case 1:
                cardPay = std::min(total, 1.0 + static_cast<double>(rnd() % 5));
                s.Format(L"%.2f", cardPay);
                pay.cardPay = s;
                pay.cardID = kCardID;
                break;
            default:
                change = 1.0 + static_cast<double>(rnd() % 9);
                s.Format(L"%.2f", change);
                pay.change = s;
                pay.changeToCard = 1;
                pay.cardID = kCardID;
                break;
            }
            s.Format(L"%.2f", total - cardPay);
            pay.cash = s;
            pos->SetPayment(pay);
            const CString code = pos->BillCode();
            TellParent(fd, CheckoutIntent(code, held, cardPay, change));
            const CString id = pos->SaveCashierBill();
            TellParent(fd, CheckoutDone(code, !id.IsEmpty() && id != L"0"));
        }
    }
};

TEST_F(KeyboardCheckoutKillTest, KilledWhileCheckingOutLeavesOnlyWholeBills)
{
    const CounterCheckoutKind keyboard{"keyboard cashier", "KeyboardCheckoutKillTest.ChildChecksOutUntilKilled", {}};
    KillWhileCheckingOut(keyboard, 3, 36u);
}

TEST_F(KeyboardCheckoutKillTest, ChildChecksOutUntilKilled)
{
    int fd = -1;
    unsigned seed = 0;
    if (!BecomeCheckoutChild(fd, seed)) GTEST_SKIP() << "run by KilledWhileCheckingOutLeavesOnlyWholeBills";
    KeyboardCheckoutsForever(fd, seed);
}

} // namespace
} // namespace vel::testing
