// The sale lines a cashier hands to the bill save, read from its grid: both
// cashiers keep the same cells, only at other columns.
#pragma once

#include "AfxWin.h"

class CCustomerBLL;

#include <functional>
#include <vector>

namespace vel::pos {

// A cell's number, and a number as the cashiers' cells show it: counts and
// prices at the shop's decimals, money at two.
double CellNum(const CString& text);
CString CellFixed(double v, int decimals);
CString CellCount(double v);
CString CellPrice(double v);
CString CellMoney(double v);

struct SaleLineColumns {
    int product, property, baseUnit, unit, factor, baseCount, count, basePrice, price, rate, discPrice, amount,
        remark, itemId, prodId, typeFlag, sno;
};

// One line a grid row; a row without a product gives an empty line, which
// the save passes over. The rate cell reads "85%" and is saved as 0.8500.
std::vector<std::vector<CString>> BuildSaleLines(int rows, const std::function<CString(int row, int col)>& cell,
                                                 const SaleLineColumns& cols);

// The lines the line-edit dialog steps through: name, property, unit, count,
// price, rate (without its "%"), discounted price, remark, item and product
// id; a row without a product gives an empty line.
std::vector<std::vector<CString>> BuildEditLines(int rows, const std::function<CString(int row, int col)>& cell,
                                                 const SaleLineColumns& cols);

// Prices every product row again at the customer's own price, or the
// product's sale price where the customer has none; rows with neither keep
// theirs. The amount is the shown discounted price times the count.
void RepriceSaleLines(CCustomerBLL& bll, const CString& cust, int rows,
                      const std::function<CString(int row, int col)>& cell,
                      const std::function<void(int row, int col, const CString& text)>& setCell,
                      const SaleLineColumns& cols);

}  // namespace vel::pos
