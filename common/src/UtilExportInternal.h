// The machinery the spreadsheet exports share (not exported).
#pragma once

#include <functional>
#include <vector>

#include "CppSQLite3U.h"
#include "Excel.h"
#include "ExportUi.h"
#include "FileSystem.h"
#include "SuperLog.h"

namespace vel::exports {

struct ExcelModel {
    using App = ::_Application;
    using Books = ::Workbooks;
    using Book = ::_Workbook;
    using Sheets = ::Worksheets;
    using Sheet = ::_Worksheet;
    using Cells = ::Range;
    static constexpr const wchar_t* progId = L"Excel.Application";
};

struct WpsModel {
    using App = _WPSEXCEL::_Application;
    using Books = _WPSEXCEL::Workbooks;
    using Book = _WPSEXCEL::_Workbook;
    using Sheets = _WPSEXCEL::Worksheets;
    using Sheet = _WPSEXCEL::_Worksheet;
    using Cells = _WPSEXCEL::Range;
    static constexpr const wchar_t* progId = L"ET.Application";
};

const COleVariant& Omitted();
int ReadCode(const CString& code);
double ReadNumber(const CString& text);
CString NumberCell(const CString& value, int decimals);
CString DefaultName(const CString& fileName, LPCTSTR ext);
// 0 with the path, -2 cancelled, -3 empty path.
int AskPath(const CString& defaultName, LPCTSTR filter, CString& path);
CString ErrorText(CException* e);
void ReportFailure(LPCTSTR where, const CString& why);
int OpenSaved(const CString& path);
// The message and download page shown when WPS is needed and missing.
void NoProgramWps();
std::vector<CString> Split(const CString& text, char sep);
// The item, or an automation-style error naming the short list.
const CString& Item(const std::vector<CString>& list, size_t i, LPCTSTR what);

// One export's automation objects: created in order, released in reverse,
// and the program asked to quit once when the sheet was prepared.
template <class M> class Session {
public:
    ~Session()
    {
        m_cells.ReleaseDispatch();
        m_sheet.ReleaseDispatch();
        m_sheets.ReleaseDispatch();
        m_book.ReleaseDispatch();
        m_books.ReleaseDispatch();
        if (m_prepared) {
            try {
                m_app.Quit();
            } catch (CException* e) {
                e->Delete();
            }
        }
        m_app.ReleaseDispatch();
    }

    bool Start() { return m_app.CreateDispatch(M::progId) != FALSE; }

    void Prepare()
    {
        m_prepared = true;
        m_app.SetVisible(FALSE);
        m_books.AttachDispatch(m_app.GetWorkbooks());
        m_book.AttachDispatch(m_books.Add(Omitted()));
        m_sheets.AttachDispatch(m_book.GetWorksheets());
        m_sheet.AttachDispatch(m_sheets.GetItem(COleVariant(L"sheet1")));
        m_cells.AttachDispatch(m_sheet.GetCells());
        m_cells.SetValue(COleVariant(L""));
    }

    void Put(long row, long col, const CString& text)
    {
        m_cells.SetItem(COleVariant(row), COleVariant(col), COleVariant(text));
    }

    // Saves over any file at the path and closes the workbook; false (after
    // the report) when the program could not save it.
    bool Save(const CString& path, LPCTSTR where)
    {
        try {
            m_app.SetVisible(FALSE);
            if (PathFileExists(path))
                DeleteFile(path);
            const COleVariant& o = Omitted();
            m_book.SaveAs(COleVariant(path), o, o, o, o, o, 0, o, o, o, o, o);
            m_book.Close(o, COleVariant(path), o);
            m_books.Close();
            return true;
        } catch (CException* e) {
            ReportFailure(where, ErrorText(e));
            e->Delete();
        }
        return false;
    }

    // The dialog, the sheet, the rows, the save and the opening of a list
    // export; the result codes of the list exports.
    int Run(const CString& defaultName, LPCTSTR where, const std::function<void()>& writeRows,
            LPCTSTR filter = L"Excel 文件(*.xls)|*.xls||")
    {
        CString path;
        if (int r = AskPath(defaultName, filter, path))
            return r;
        bool saved = false;
        try {
            Prepare();
            writeRows();
            saved = Save(path, where);
        } catch (CException* e) {
            ReportFailure(where, ErrorText(e));
            e->Delete();
        } catch (CppSQLite3Exception& e) {
            ReportFailure(where, e.errorMessage());
        } catch (const std::exception& e) {
            ReportFailure(where, CString(e.what()));
        }
        if (!saved)
            return 0;
        return OpenSaved(path);
    }

private:
    typename M::App m_app;
    typename M::Books m_books;
    typename M::Book m_book;
    typename M::Sheets m_sheets;
    typename M::Sheet m_sheet;
    typename M::Cells m_cells;
    bool m_prepared = false;
};

} // namespace vel::exports
