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
    // Why the line's count or price cannot be imported; empty when they can.
    CString refusal;
};

// The largest count or price a bill line's columns hold.
constexpr double kSheetNumberLimit = 99999999.0;

// A count and a price as a bill line takes them: each empty, or a plain
// decimal (no exponent, no grouping, no "inf" or "nan") within the columns'
// range; the count may be negative (return rows), the price may not. The
// reason for the import's summary otherwise.
bool SheetNumbersFit(const CString& count, const CString& price, CString& why);
// One number cell: empty, or a plain decimal from low to kSheetNumberLimit;
// the reason names the column (what) otherwise.
bool SheetNumberFits(CString text, double low, const wchar_t* what, CString& why);
// One refused line's reason added to the list the import's summary shows
// (the first few lines; the number of the rest).
void AddSheetRefusal(CString& list, int& listed, long row, const CString& why);

enum class BillSheetResult { NoProgram, WrongHeader, Failed, Done };

// strHeader: the template's titles joined by "|", the attribute titles
// (SKUVAL) between the name and the unit. bWps tells which program read it.
BillSheetResult ReadBillSheet(const CString& strPath, const CString& strHeader,
                              const std::function<void(const BillSheetLine&)>& onLine, bool* bWps = nullptr);

} // namespace vel::import
