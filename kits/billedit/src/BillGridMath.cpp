/*
 * Works out the cells that follow a number typed into a bill's grid, and the whole-bill discount
 * and balance figures. The line arithmetic comes from vel::billline; the functions here hold no
 * state.
 */
#include "BillGridMath.h"

namespace vel::billedit {

QuantityCells QuantityChanged(double quantity, double coefficient, double discountedPrice)
{
    return {CountText(quantity), CountText(quantity * coefficient),
            vel::billline::OnCountChanged(quantity, discountedPrice).amount};
}

PriceCells DiscountPriceChanged(double price, const CString& shown, double priceBefore, double coefficient,
                                double quantity, bool adopt)
{
    const auto worked = vel::billline::OnDiscountPriceLeft(quantity, priceBefore, price);
    PriceCells out;
    out.rate = worked.rate + L"%";
    out.amount = worked.amount;
    if (priceBefore <= 0 && adopt) {
        out.adopted = true;
        out.listPrice = shown;
        // With a coefficient of 12, a shown price of 24 gives 2 per base unit; a coefficient not
        // above zero cannot divide, so the shown price stands.
        out.basePrice = coefficient > 0 ? PriceText(Num(shown) / coefficient) : shown;
    }
    return out;
}

double DiscountedAmount(double total, double ratePercent) { return total * ratePercent / 100; }

CString RateFromDiscounted(double total, double discounted)
{
    CString s;
    // 150 out of 200 gives 75.000000; testing for zero first avoids the division.
    s.Format(L"%.6lf", (total == 0 ? 1 : discounted / total) * 100);
    return s;
}

double BalanceCover(double discounted, double paid, double balance)
{
    const double unpaid = discounted - paid;
    return unpaid < balance ? unpaid : balance;
}

} // namespace vel::billedit
