// The spreadsheet object model as the generated dispatch wrappers give it:
// _Application, Workbooks, _Workbook, Worksheets, _Worksheet and Range for
// "Excel.Application", and the same classes in namespace _WPSEXCEL for
// "ET.Application". Saving writes .xlsx or Excel 97-2003 .xls by the
// extension of the name; opening reads both.
#pragma once

#include "OleAuto.h"

class _Application : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    void SetVisible(BOOL bNewValue);
    BOOL GetVisible();
    void SetDisplayAlerts(BOOL bNewValue);
    void SetUserControl(BOOL bNewValue);
    LPDISPATCH GetWorkbooks();
    LPDISPATCH GetActiveSheet();
    void Quit();
};

class Workbooks : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    LPDISPATCH Add(const VARIANT& Template);
    // Opens an existing .xlsx or .xls; the optional arguments are not read.
    LPDISPATCH Open(LPCTSTR Filename, const VARIANT& UpdateLinks = VARIANT(), const VARIANT& ReadOnly = VARIANT(),
                    const VARIANT& Format = VARIANT(), const VARIANT& Password = VARIANT(),
                    const VARIANT& WriteResPassword = VARIANT(), const VARIANT& IgnoreReadOnlyRecommended = VARIANT(),
                    const VARIANT& Origin = VARIANT(), const VARIANT& Delimiter = VARIANT(),
                    const VARIANT& Editable = VARIANT(), const VARIANT& Notify = VARIANT(),
                    const VARIANT& Converter = VARIANT(), const VARIANT& AddToMru = VARIANT());
    long GetCount();
    LPDISPATCH GetItem(const VARIANT& Index);
    void Close();
    void Close(const VARIANT& unused) { (void)unused; Close(); }
};

class _Workbook : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    LPDISPATCH GetWorksheets();
    LPDISPATCH GetSheets() { return GetWorksheets(); }
    // Writes the workbook: ".xlsx" as Office Open XML, anything else as an
    // Excel 97-2003 workbook.
    void SaveAs(const VARIANT& Filename, const VARIANT& FileFormat, const VARIANT& Password,
                const VARIANT& WriteResPassword, const VARIANT& ReadOnlyRecommended, const VARIANT& CreateBackup,
                long AccessMode, const VARIANT& ConflictResolution, const VARIANT& AddToMru,
                const VARIANT& TextCodepage, const VARIANT& TextVisualLayout, const VARIANT& Local);
    void Save();
    void Close(const VARIANT& SaveChanges, const VARIANT& Filename, const VARIANT& RouteWorkbook);
    CString GetFullName();
};

class Worksheets : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    // By 1-based number or by name (letter case does not matter).
    LPDISPATCH GetItem(const VARIANT& Index);
    long GetCount();
    LPDISPATCH Add(const VARIANT& Before, const VARIANT& After, const VARIANT& Count, const VARIANT& Type);
};

class _Worksheet : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    LPDISPATCH GetCells();
    // A reference such as "A1" or "B2:D9"; Cell2 may be omitted.
    LPDISPATCH GetRange(const VARIANT& Cell1, const VARIANT& Cell2);
    LPDISPATCH GetUsedRange();
    CString GetName();
    void SetName(LPCTSTR lpszNewValue);
};

class Range : public COleDispatchDriver {
public:
    using COleDispatchDriver::COleDispatchDriver;
    // Value of the first cell: VT_R8, VT_BSTR or VT_EMPTY. Setting it writes
    // every cell of the range; a text is read as the program reads typing
    // (a leading apostrophe keeps it text, a number text becomes a number).
    VARIANT GetValue();
    void SetValue(const VARIANT& newValue);
    VARIANT GetValue2() { return GetValue(); }
    void SetValue2(const VARIANT& newValue) { SetValue(newValue); }
    CString GetText();
    // The cell at (row, column) relative to the range, as a dispatch variant.
    VARIANT GetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex);
    void SetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex, const VARIANT& newValue);
    LPDISPATCH GetRows();
    LPDISPATCH GetColumns();
    long GetCount();
    long GetRow();
    long GetColumn();
    void Clear();
    // Ctrl+arrow from the first cell: only xlUp (the nearest cell with a
    // value above an empty one, the top of the block of a filled one; row 1
    // when none) is known.
    LPDISPATCH GetEnd(long Direction);
};

namespace _WPSEXCEL {
class _Application : public ::_Application {
public:
    using ::_Application::_Application;
};
class Workbooks : public ::Workbooks {
public:
    using ::Workbooks::Workbooks;
};
class _Workbook : public ::_Workbook {
public:
    using ::_Workbook::_Workbook;
};
class Worksheets : public ::Worksheets {
public:
    using ::Worksheets::Worksheets;
};
class _Worksheet : public ::_Worksheet {
public:
    using ::_Worksheet::_Worksheet;
};
class Range : public ::Range {
public:
    using ::Range::Range;
};
} // namespace _WPSEXCEL
