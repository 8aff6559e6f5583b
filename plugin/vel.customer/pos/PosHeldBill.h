// The held cashier bill: the bill on a cashier's screen as the JSON text kept
// in T_TempPosBill.BillItem. Both cashier windows write and read this form.
#pragma once

#include "afx.h"

#include <vector>

class CCustomerBLL;

namespace vel::pos {

// The cells of one cashier line, by the column index of the cashier's list
// (0 row number, 1 product, 2 SKU and code, 3 base count, 4 count, 5 base
// unit, 6 unit, 7 factor, 8 base price, 9 price, 10 discounted price,
// 11 rate with "%", 12 amount, 13 remark, 14 TypeFlag, 15 serials,
// 16 ProdItemID, 17 ProdID).
enum CashierColumn {
    COL_ROWNO = 0, COL_PRODUCT, COL_PROPERTY, COL_BASECOUNT, COL_COUNT, COL_BASEUNIT, COL_UNIT, COL_FACTOR,
    COL_BASEPRICE, COL_PRICE, COL_DISCPRICE, COL_RATE, COL_AMOUNT, COL_REMARK, COL_TYPEFLAG, COL_SNO, COL_ITEMID,
    COL_PRODID, COL_COUNT_ALL
};
using CashierLine = std::vector<CString>; // COL_COUNT_ALL cells

struct HeldCashierBill {
    CString billCode, custName, billDate, billAmount;
    std::vector<CashierLine> lines; // only lines with a product
    // Per line, the options chosen at the touch cashier as a JSON object
    // text ("SKUVal0", "SKUVal1"); empty for none. Held bills written
    // before options were kept read as lines without options.
    std::vector<CString> options;
};

// The stored text: compact JSON, every value a string.
CString HeldBillToText(const HeldCashierBill& bill);
// False for text that is not a JSON object or whose BillItem is there but
// not an array; missing line keys give empty cells.
bool HeldBillFromText(const CString& text, HeldCashierBill& bill);
// The stored text of the held bill of that number; empty when there is
// none or it cannot be read (the reason is logged).
CString HeldBillTextOf(CCustomerBLL& bll, const CString& code);
// Stores the bill held at a cashier; holding a resumed bill again (its
// number resumedCode) replaces that one in the same step. A number already
// held gets "-2", "-3", ... appended. False for a bill
// without lines or a failed store; tip says what to tell the cashier.
bool StoreHeldBill(CCustomerBLL& bll, const HeldCashierBill& bill, const CString& resumedCode, CString& tip);

} // namespace vel::pos
