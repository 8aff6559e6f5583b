// The sale lines a cashier hands to the bill save, read from its grid: both
// cashiers keep the same cells, only at other columns.
#pragma once

#include "AfxWin.h"

#include <functional>
#include <vector>

namespace vel::pos {

struct SaleLineColumns {
    int product, property, baseUnit, unit, factor, baseCount, count, basePrice, price, rate, discPrice, amount,
        remark, itemId, prodId, typeFlag, sno;
};

// One line a grid row; a row without a product gives an empty line, which
// the save passes over. The rate cell reads "85%" and is saved as 0.8500.
std::vector<std::vector<CString>> BuildSaleLines(int rows, const std::function<CString(int row, int col)>& cell,
                                                 const SaleLineColumns& cols);

}  // namespace vel::pos
