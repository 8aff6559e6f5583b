// The arithmetic of a bill's grid and its totals strip, as every bill
// editor does it: a quantity or a discounted price typed into a line's cell
// and the cells that follow, the sums shown under the grid and the
// whole-bill discount. Built on the line editors' arithmetic (the shop's
// count and price decimals, money with two).
#pragma once

#include "BillLineMath.h"

namespace vel::billedit {

using vel::billline::CountText;
using vel::billline::MoneyText;
using vel::billline::Num;
using vel::billline::PriceText;

// The cells a quantity typed on a line sets: the quantity shown (in the
// line's unit), the count in the base unit (times the unit's coefficient)
// and the amount at the discounted price.
struct QuantityCells {
    CString showCount, count, amount;
};
QuantityCells QuantityChanged(double quantity, double coefficient, double discountedPrice);

// The cells a discounted price typed on a line sets. price is the value the
// rate and the amount are worked from; shown is the price as the cell
// shows it. A line whose price before discount is not above zero keeps a
// 100% rate and, when adopt is set, takes the typed price as its own (then
// listPrice and basePrice are set: the shown price and the price per base
// unit).
struct PriceCells {
    CString rate, amount;
    bool adopted = false;
    CString listPrice, basePrice;
};
PriceCells DiscountPriceChanged(double price, const CString& shown, double priceBefore, double coefficient,
                                double quantity, bool adopt);

// The totals strip's sums over the lines with a product.
class CTotals {
public:
    void Add(const CString& count, const CString& amount)
    {
        m_count += Num(count);
        m_amount += Num(amount);
    }
    CString Count() const { return CountText(m_count); }
    CString Amount() const { return MoneyText(m_amount); }

private:
    double m_count = 0, m_amount = 0;
};

// The amount after a whole-bill discount of ratePercent.
double DiscountedAmount(double total, double ratePercent);
// The whole-bill rate (percent, six decimals) that turns total into
// discounted; 100 when the total is zero.
CString RateFromDiscounted(double total, double discounted);
// What a prepaid balance covers of a bill: the part not paid now, at most
// the balance.
double BalanceCover(double discounted, double paid, double balance);

} // namespace vel::billedit
