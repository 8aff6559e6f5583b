// The arithmetic of a bill line shared by the sale and purchase line editors:
// the shop's number texts, the fields that follow when count, price, rate,
// discounted price or amount change, and the cleaning of typed serial
// numbers. Nothing here touches a window or the database.
#pragma once

#include "afx.h"

namespace vel::billline {

// Texts of numbers, with the shop's decimals.
CString CountText(double v);
CString PriceText(double v);
CString MoneyText(double v);
double Num(const CString& s);

// The results an editor writes back into its fields; empty when untouched.
struct Amounts {
    CString rate;      // percent, 2 decimals
    CString discPrice; // price decimals
    CString amount;    // 2 decimals
    CString price;     // undiscounted price
    CString secAmount; // second-unit amount
};
// The amount follows the unrounded discounted price.
Amounts OnPriceOrRateChanged(double count, double price, double ratePercent);
Amounts OnCountChanged(double count, double discPrice);
Amounts OnDiscountPriceLeft(double count, double price, double discPrice);
Amounts OnAmountLeft(double count, double price, double amount);

// Serial numbers as typed, made SQL-safe (a "|" becomes "｜" and stays in
// its number), split at any of "，" ";" "；" "." "。" "," and joined with
// single ","; n their number.
CString CleanSerials(CString text, int& n);

} // namespace vel::billline
