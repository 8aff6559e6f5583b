/*
 * Works out the dependent amounts of a bill line after one of its values changes, and tidies a
 * typed list of serial numbers. Each calculation sets just the Amounts members that follow from
 * the change. Rates are percentages, so 90 multiplies a price by 0.9.
 */
#include "BillLineMath.h"

#include "Util.h"

namespace vel::billline {

CString CountText(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot(), 0); }
CString PriceText(double v) { return CUtil::GetFormatString(v, CUtil::GetPriceDecimalDot(), 0); }
CString MoneyText(double v) { return CUtil::GetFormatString(v, 2, 0); }
double Num(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

Amounts OnPriceOrRateChanged(double count, double price, double ratePercent)
{
    const double r = ratePercent / 100.0;
    Amounts a;
    a.discPrice = PriceText(price * r);
    // Taken from the unrounded product, so rounding in discPrice is not multiplied by the count.
    a.amount = MoneyText(price * count * r);
    return a;
}

Amounts OnCountChanged(double count, double discPrice)
{
    Amounts a;
    a.amount = MoneyText(discPrice * count);
    return a;
}

Amounts OnDiscountPriceLeft(double count, double price, double discPrice)
{
    Amounts a;
    // 60 against a price of 80 gives 75; without a price above 0 the rate is 100.
    a.rate = MoneyText((price > 0 ? discPrice / price : 1.0) * 100.0);
    a.amount = MoneyText(discPrice * count);
    return a;
}

Amounts OnAmountLeft(double count, double price, double amount)
{
    // The unit price is only worked out for a count above 0.
    const double q = count > 0 ? amount / count : 0.0;
    Amounts a;
    // Count 4, price 50 and amount 150 give q = 37.5 and a rate of 75.
    a.rate = MoneyText((count > 0 && q > 0 && price > 0 ? q / price : 1.0) * 100.0);
    a.discPrice = PriceText(q);
    return a;
}

CString CleanSerials(CString text, int& n)
{
    text.Trim();
    CUtil::GetSafeString(text);
    for (const wchar_t* sep : {L"，", L";", L"；", L".", L"。"}) text.Replace(sep, L",");
    CStringArray parts;
    CUtil::splitString(text, ',', parts);
    n = 0;
    return CUtil::GetArraySizeNotEmpty(parts, n);
}

} // namespace vel::billline
