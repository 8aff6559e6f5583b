/*
 * Reads bill lines from an Excel sheet: the title row is checked against the expected header, then
 * each row below it goes to the callback. The work runs inside ReadActiveSheet, so a wrong header
 * is reported through a captured flag and a failed opening through the returned WorkbookOpen. A
 * row with a bad number is still delivered, with the reason in its refusal, and AddSheetRefusal
 * can collect such reasons into a short list.
 */
#include "BillLineSheet.h"

#include "Excel.h"
#include "ImportWorkbook.h"
#include "Util.h"

#include <cmath>
#include <cwchar>

namespace vel::import {

namespace {

// The whole text is an optional sign, digits and at most one point.
bool PlainDecimal(const CString& text, double& value)
{
    // wcstod alone would also accept exponents, hexadecimal, "inf" or a number followed by other
    // text. This scan lets through forms such as "-12.5", ".5" and "7.".
    const int n = text.GetLength();
    int i = (n > 0 && (text[0] == L'-' || text[0] == L'+')) ? 1 : 0;
    int digits = 0, points = 0;
    for (; i < n; ++i) {
        if (text[i] >= L'0' && text[i] <= L'9') ++digits;
        else if (text[i] == L'.' && ++points == 1) continue;
        else return false;
    }
    // A lone sign or point passes the scan but is no number.
    if (digits == 0) return false;
    value = std::wcstod(text.GetString(), nullptr);
    // A very long run of digits overflows to infinity and is refused here.
    return std::isfinite(value);
}

constexpr int kListedRefusals = 5;

} // namespace

// An empty cell passes, and both limits are themselves allowed. why is written only on a refusal.
bool SheetNumberFits(CString text, double low, const wchar_t* what, CString& why)
{
    text.Trim();
    if (text.IsEmpty()) return true;
    double v = 0;
    if (!PlainDecimal(text, v)) {
        why.Format(L"%s[%s]不是有效的数字", what, text.GetString());
        return false;
    }
    if (v < low || v > kSheetNumberLimit) {
        why.Format(L"%s[%s]超出范围", what, text.GetString());
        return false;
    }
    return true;
}

bool SheetNumbersFit(const CString& count, const CString& price, CString& why)
{
    // A count may be negative, a price may not. When both are wrong, why names the count, as the
    // price is then not checked.
    return SheetNumberFits(count, -kSheetNumberLimit, L"数量", why) && SheetNumberFits(price, 0, L"价格", why);
}

void AddSheetRefusal(CString& list, int& listed, long row, const CString& why)
{
    // Counts refusals beyond the listed ones too, so the caller must keep it between calls. The
    // sixth adds the dots and later ones leave the list unchanged.
    ++listed;
    if (listed <= kListedRefusals) {
        CString one;
        one.Format(L"\r\n第%d行：%s", static_cast<int>(row), why.GetString());
        list += one;
    } else if (listed == kListedRefusals + 1) {
        list += L"\r\n……";
    }
}

BillSheetResult ReadBillSheet(const CString& strPath, const CString& strHeader,
                              const std::function<void(const BillSheetLine&)>& onLine, bool* bWps)
{
    bool wrongHeader = false;
    const WorkbookOpen opened = ReadActiveSheet(strPath, [&](_Worksheet& sheet) {
        Range used(sheet.GetUsedRange());
        // The used range may start below the first row (empty rows above
        // the titles): titles and lines are read from where it starts.
        const long firstRow = used.GetRow(), firstCol = used.GetColumn();
        Range usedRows(used.GetRows());
        const long rowCount = usedRows.GetCount();
        Range cells;
        CStringArray titles;
        CUtil::splitString(strHeader, '|', titles);
        CString found;
        for (long i = 0; i < titles.GetSize(); ++i) {
            CString cell = CUtil::GetExcelCellValue(sheet, cells, firstRow, firstCol + i, 50, true);
            cell.Trim();
            found += cell + L"|";
        }
        // The header is compared before any line is delivered, so a wrong sheet never reaches
        // onLine.
        if (!CUtil::CheckImportFileTitle(strHeader, found)) {
            wrongHeader = true;
            return;
        }
        CStringArray skuNames;
        const CString skuVal = CUtil::GetMemoryValue(L"SKUVAL");
        if (!skuVal.IsEmpty()) CUtil::splitString(skuVal, '|', skuNames);
        // The names in SKUVAL decide how many columns lie between name and unit. With two names,
        // unit, count and price are the fifth, sixth and seventh columns.
        const long nSku = static_cast<long>(skuNames.GetSize());
        // A used range of 4 rows starting at row 3 has its titles in row 3 and lines in rows 4 to
        // 6.
        for (long row = firstRow + 1; row < firstRow + rowCount; ++row) {
            BillSheetLine line;
            line.row = row;
            long col = firstCol;
            line.code = CUtil::GetExcelCellValue(sheet, cells, row, col++, 50, true);
            line.name = CUtil::GetExcelCellValue(sheet, cells, row, col++, 50, true);
            CString sku;
            bool anySku = false;
            for (long k = 0; k < nSku; ++k) {
                CString v = CUtil::GetExcelCellValue(sheet, cells, row, col++, 50, true);
                if (!v.IsEmpty()) anySku = true;
                CString pair;
                pair.Format(L"\"%s\":\"%s\",", skuNames[k].GetString(), CUtil::GetSafeString(v).GetString());
                sku += pair;
            }
            // Left drops the comma after the last pair. If every SKU cell is empty, the text is
            // empty rather than an object of empty values.
            line.sku = anySku ? L"{" + sku.Left(sku.GetLength() - 1) + L"}" : CString();
            line.unit = CUtil::GetExcelCellValue(sheet, cells, row, col++, 30, true);
            line.count = CUtil::GetExcelCellValue(sheet, cells, row, col++, 30, true);
            line.price = CUtil::GetExcelCellValue(sheet, cells, row, col++, 30, true);
            // The result can be ignored because line.refusal stays empty when both numbers fit.
            SheetNumbersFit(line.count, line.price, line.refusal);
            onLine(line);
        }
    }, bWps);
    switch (opened) {
    case WorkbookOpen::NoProgram: return BillSheetResult::NoProgram;
    case WorkbookOpen::Failed: return BillSheetResult::Failed;
    case WorkbookOpen::Read: break;
    }
    return wrongHeader ? BillSheetResult::WrongHeader : BillSheetResult::Done;
}

} // namespace vel::import
