// The spreadsheet behind the bill-line imports: opened with Excel, or with
// WPS Spreadsheets when Excel does not start, its titles checked against the
// template's and each line below them handed over as texts; the program is
// ended whatever happens.
#pragma once

#include "afx.h"

#include <functional>

namespace vel::import {

struct BillSheetLine {
    long row = 0;
    CString code, name, unit, count, price;
    // The attribute values as {"title":"value",...} (SQL-safe), empty when
    // the line has none.
    CString sku;
};

enum class BillSheetResult { NoProgram, WrongHeader, Failed, Done };

// strHeader: the template's titles joined by "|", the attribute titles
// (SKUVAL) between the name and the unit. bWps tells which program read it.
BillSheetResult ReadBillSheet(const CString& strPath, const CString& strHeader,
                              const std::function<void(const BillSheetLine&)>& onLine, bool* bWps = nullptr);

} // namespace vel::import
