// The save of a cashier checkout, the same for the keyboard and the touch
// cashier: the checks that refuse a bill before anything is written, then
// one transaction that holds the sale bill, the stored-value card payment,
// the serial numbers, the spent coupons and points, the log row and the
// removal of a resumed held bill; points earned follow the commit.
#pragma once

#include "CustomerBLL.h"

#include <utility>
#include <vector>

namespace vel::pos {

struct CheckoutBill {
    CString billCode;        // the number drawn for the bill on screen
    CString customer;        // as shown; empty sells to the default customer
    CString billDate;
    CString remark;
    CString totalAmount;     // the lines' total, as shown
    CString discount;        // what the bill is settled at
    double received = 0;     // everything paid: cash, bank card, stored-value card
    std::vector<std::vector<CString>> lines;
    CCustomerBLL::SaleBillAccountRows accounts;
    Json::Value extension = Json::Value(0);
    std::vector<Json::Value> lineExtends;
    // The part paid from a stored-value card, and change kept on it.
    CString cardID, cardPay = L"0.00", change = L"0.00";
    int changeToCard = 0;
    std::vector<CString> coupons; // numbers of the coupons the bill spends
    CString heldCode;             // the held bill this one was resumed from
    // Points spent on the bill and the money they stood for.
    double usedScore = 0;
    CString scoreAmount;
};

struct CheckoutOutcome {
    enum Kind { Refused, RefusedAtRow, Failed, Saved };
    Kind kind = Refused;
    CString text;      // what to tell the cashier (empty when saved)
    int row = -1;      // the failing list row of RefusedAtRow
    CString saleID;    // the saved bill's id; "0" when failed, empty when refused
    CString billCode;  // the number the bill was saved under
};

// The account row of the cash account (id 1) with the amount given.
std::vector<CString> CashAccountRow(const CString& amount);

// The bill's extension values of a checkout: number fields (such as Num14
// cash tendered, Num20 change) that are no fee, so none becomes a receipt.
Json::Value CheckoutExtension(const std::vector<std::pair<const char*, CString>>& numbers);

// The bill is taken whole: its lines and accounts move into the save.
CheckoutOutcome SaveCheckout(CCustomerBLL& bll, CheckoutBill bill);

// A saved checkout's mobile-report records are written by this timer of the
// cashier window, once the cashier is idle; the window also writes those
// still waiting when it opens (a process that ended first left them) and
// when it closes. WriteCheckoutRecords is true when records still wait (the
// database was busy): the window tries again after kMobileRecordsRetryMs.
constexpr UINT_PTR kMobileRecordsTimer = 11;
constexpr UINT kMobileRecordsIdleMs = 200;
constexpr UINT kMobileRecordsRetryMs = 2000;
bool WriteCheckoutRecords(bool bAtOpen = false);

// The cashier window after the save: a saved bill makes way for a new one
// and an open sale list is told (host command 105); a refusal or failure is
// told to the cashier, at the failing row when there is one. Answers what
// SaveCashierBill answers: the SaleID, "0" or empty.
template <class Cashier>
CString EndCheckout(Cashier& cashier, const CheckoutOutcome& out)
{
    if (out.kind == CheckoutOutcome::Saved) {
        cashier.m_strResumedCode.Empty();
        cashier.SetTimer(kMobileRecordsTimer, kMobileRecordsIdleMs, nullptr);
        cashier.NewBill();
        cashier.HostCommand(105, Cashier::Arg(L"FKHXSL01"));
    } else if (out.kind == CheckoutOutcome::RefusedAtRow) {
        cashier.LinePopup(out.row, out.text);
    } else {
        cashier.Tip(out.text);
    }
    return out.saleID;
}

// Time spent in the sale-bill save and in the commit of checkouts, summed
// over the process: what the benchmark tells apart from the rest of a checkout.
struct CheckoutSaveCost {
    double saleSaveMs = 0;
    double restOfTransactionMs = 0; // the other steps from BEGIN to COMMIT
    double commitMs = 0;
    double namingMs = 0; // of the commit: the packet files given their names
    double pointsMs = 0; // the member's points of the sale, after the commit
};
CheckoutSaveCost& CheckoutCost();

} // namespace vel::pos
