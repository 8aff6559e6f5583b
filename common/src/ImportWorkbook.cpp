/*
 * Reads the active sheet of a workbook by driving an installed spreadsheet program over COM
 * automation. The sheet goes to the caller's callback, which runs before the book is closed and
 * the program ended. A separate file dialog supplies a path, or an empty string on cancel.
 */
#include "ImportWorkbook.h"

#include "FileDialog.h"

namespace vel::import {

WorkbookOpen ReadActiveSheet(const CString& strPath, const std::function<void(_Worksheet& sheet)>& read, bool* bWps,
                             CString* error)
{
    _Application app;
    bool wps = false;
    if (!app.CreateDispatch(L"Excel.Application")) {
        if (!app.CreateDispatch(L"ET.Application")) return WorkbookOpen::NoProgram;
        wps = true;
    }
    // Set before the book is opened, so the caller learns which program ran even if the read
    // fails; it stays untouched on NoProgram.
    if (bWps) *bWps = wps;
    Workbooks books;
    _Workbook book;
    WorkbookOpen result = WorkbookOpen::Failed;
    try {
        app.SetVisible(FALSE);
        books.AttachDispatch(app.GetWorkbooks());
        book.AttachDispatch(books.Open(strPath));
        _Worksheet sheet(app.GetActiveSheet());
        read(sheet);
        result = WorkbookOpen::Read;
    } catch (CException* e) {
        wchar_t buf[512] = {};
        if (error) *error = e->GetErrorMessage(buf, 512) ? CString(buf) : CString(L"unknown error");
        e->Delete();
    }
    // The program is ended whatever happened above.
    try {
        const COleVariant omitted = COleVariant::Error(DISP_E_PARAMNOTFOUND);
        // Zero declines to save changes, and the null test skips a book that was never opened.
        if (book.m_lpDispatch) book.Close(COleVariant(0L, VT_BOOL), COleVariant(strPath), omitted);
        if (books.m_lpDispatch) books.Close();
        app.Quit();
    } catch (CException* e) {
        e->Delete();
    }
    return result;
}

CString ChooseImportFile(CWnd* pParent)
{
    CFileDialog dlg(TRUE, L"*.xls", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    L"Excel 文件(*.xls;*.xlsx)|*.xls;*.xlsx|Excel 97-2003文件(*.xls)|*.xls|Excel 2007文件(*.xlsx)|*.xlsx||",
                    pParent);
    dlg.m_ofn.lpstrTitle = L"请选择文件";
    return dlg.DoModal() == IDOK ? dlg.GetPathName() : CString();
}

} // namespace vel::import
