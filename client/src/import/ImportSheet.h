// The spreadsheet imports of customers, suppliers and products, without
// their dialog: a sheet is read whole through Excel, or through WPS
// Spreadsheets when Excel does not start, and its rows are then stored in
// one transaction, each row on its own savepoint so that a refused row takes
// back what it had begun. Reading and storing are separate steps so that a
// caller can time or check each.
#pragma once

#include "afx.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace vel::import {

enum class SheetStatus { NoProgram, WrongHeader, TooManyRows, Failed, Done };

// The most data rows one sheet may bring; a longer one is refused before
// anything is stored.
constexpr long kMaxSheetRows = 50000;

struct SheetRow {
    long row = 0;
    std::vector<CString> cells; // in the order of the reading plan
};

struct SheetGrid {
    SheetStatus status = SheetStatus::Failed;
    bool wps = false; // read through WPS Spreadsheets
    std::vector<CString> header;
    std::vector<SheetRow> rows;
    CString error;
};

// One column a data row is read from (0 reads as empty text) and its
// longest kept text.
struct ColumnRead {
    long col = 0;
    int maxLength = 50;
};
// Given the first column and the header row's cells from there on
// (trimmed), the columns to read of every data row; false refuses the
// header.
using ColumnPlan = std::function<bool(long firstCol, const std::vector<CString>& header, std::vector<ColumnRead>& columns)>;

// The columns of the titles (in their order) found in the header: a title
// met twice is taken from its later column, a missing one reads as empty.
std::vector<ColumnRead> ColumnsByTitle(long firstCol, const std::vector<CString>& header,
                                       const std::vector<CString>& titles, const int* maxLengths);
// "a|b|c" as its parts.
std::vector<CString> Split(const CString& text);

// The active sheet of the workbook at strPath: its header is the used
// range's first row (headerCells cells), its data rows all rows after it
// to the last with a value in a column of the plan (more than
// kMaxSheetRows of them: TooManyRows, no rows). The program is ended
// whatever happens.
SheetGrid ReadSheetGrid(const CString& strPath, int headerCells, const ColumnPlan& plan);

// What a run did: its counts, and a line "第%d行 ..." for each row it refused.
struct ImportReport {
    SheetStatus status = SheetStatus::Failed;
    bool wps = false;
    int added = 0, updated = 0, invalid = 0;
    std::vector<CString> lines;
    CString error; // why a failed run was rolled back
    int Total() const { return added + updated + invalid; }
};

// Shared by the kinds' routines: a refused row's line and count; the
// array filled with the values; the run's rows stored in one transaction
// (any error takes all of them back and leaves the report Failed).
CString RowLine(long row, const CString& why);
void Refuse(ImportReport& report, long row, const CString& why);
CStringArray& Fill(CStringArray& arr, std::initializer_list<CString> values);
void RunStore(ImportReport& report, const std::function<void()>& rows);

// ---- customers (kind 1) and suppliers (kind 2) ----
CString PartnerColumnList(int kind);
SheetGrid ReadPartnerSheet(const CString& strPath, int kind);
void StorePartnerRows(int kind, const SheetGrid& grid, ImportReport& report);
ImportReport ImportPartners(const CString& strPath, int kind);

// ---- products (kind 3) ----
struct ProductColumns {
    CString skuID;
    std::vector<CString> properties; // the current SKU template's titles
    CString full;                    // every title the sheet must carry, "|"-joined
};
// From the current SKU template; publishes "SKUID" and "SKUVAL" as well.
ProductColumns CurrentProductColumns();
SheetGrid ReadProductSheet(const CString& strPath, const ProductColumns& columns);
void StoreProductRows(const SheetGrid& grid, const ProductColumns& columns, bool bAddStock, ImportReport& report);
ImportReport ImportProducts(const CString& strPath, const ProductColumns& columns, bool bAddStock);

// The result box's text: the counts, then the refused rows' lines (the
// first kListedLines, then "......").
constexpr size_t kListedLines = 20;
CString ResultText(int kind, const ImportReport& report);

} // namespace vel::import
