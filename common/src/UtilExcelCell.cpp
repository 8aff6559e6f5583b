// Reading one cell of an import spreadsheet through either object model.
#include <cmath>
#include <cwchar>

#include "Excel.h"
#include "Util.h"

namespace {

// Reads one spreadsheet cell as text or as a number with eight decimals. The template holds the
// logic once, and the public members instantiate it for the Excel and the WPS wrapper classes. The
// caller's range object is attached to the sheet's cells on the way. Column 0, an automation error
// or an unusable number gives an empty string, so a caller can't tell these from a blank cell.
template <class Sheet, class Cells>
CString CellValue(Sheet& sheet, Cells& cells, long row, long col, int maxLength, bool asText)
{
    if (col == 0)
        return CString();
    try {
        cells.AttachDispatch(sheet.GetCells());
        COleVariant item = cells.GetItem(COleVariant(row), COleVariant(col));
        // Both the variant and the Cells wrapper release this pointer when they go, so the wrapper
        // needs a reference of its own.
        item.pdispVal->AddRef();
        Cells cell(item.pdispVal);
        COleVariant value = cell.GetValue();
        if (asText) {
            CString text;
            if (value.vt == VT_BSTR)
                text = value.bstrVal;
            else if (value.vt == VT_R8)
                text.Format(L"%.15g", value.dblVal);
            // A limit of zero or less means no cut; the limit has no effect on numbers.
            if (maxLength > 0 && text.GetLength() > maxLength)
                text = text.Left(maxLength);
            return text;
        }
        double number = 0;
        if (value.vt == VT_R8) {
            number = value.dblVal;
        } else if (value.vt == VT_BSTR) {
            CString t = value.bstrVal;
            t.Trim();
            wchar_t* end = nullptr;
            number = std::wcstod(t.GetString(), &end);
            // The whole trimmed text must be a number: "12.5" passes, while "12kg" stops at the k
            // and gives an empty string.
            if (t.IsEmpty() || (end && *end) || !std::isfinite(number))
                return CString(); // not a number: the reader gives up quietly
        }
        CString text;
        // 2.5 becomes "2.50000000".
        text.Format(L"%0.8lf", number);
        return text;
    } catch (CException* e) {
        e->Delete();
    }
    return CString();
}

} // namespace

CString CUtil::GetExcelCellValue(_Worksheet& sheet, Range& range, long lRow, long lCol, int iMaxLen, bool bText)
{
    return CellValue(sheet, range, lRow, lCol, iMaxLen, bText);
}

CString CUtil::GetExcelCellValue(_Worksheet& sheet, Range& range, long lRow, long lCol, bool bText)
{
    // Without a limit from the caller, text is cut to 50 characters.
    return CellValue(sheet, range, lRow, lCol, 50, bText);
}

CString CUtil::GetWPSExcelCellValue(_WPSEXCEL::_Worksheet& sheet, _WPSEXCEL::Range& range, long lRow, long lCol,
                                    int iMaxLen, bool bText)
{
    return CellValue(sheet, range, lRow, lCol, iMaxLen, bText);
}
