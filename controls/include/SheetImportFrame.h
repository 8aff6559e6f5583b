// The frame of the dialogs that import a bill's lines from a spreadsheet:
// the file box with its 浏览 button, 确定, the note that the file must keep
// the template's columns and the link that writes the template. Each import
// dialog gives its control ids and keeps its own reading of the rows; the
// template link and the file check before reading are shared too.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"

class CVelBtn;
class CVelEdit;
class CVelStatic;

namespace vel::controls {

struct SheetImportIds {
    UINT labelFile, file, browse, ok, labelNote, templateLink;
};

// The dialog's template; bReadOnlyPath: the path is only chosen, not typed.
DialogTemplate SheetImportTemplate(const SheetImportIds& ids, bool bReadOnlyPath);

// The frame's controls of a created dialog, skinned; the template link in
// linkColor.
struct SheetImportControls {
    CVelStatic& labelFile;
    CVelStatic& labelNote;
    CVelStatic& templateLink;
    CVelEdit& file;
    CVelBtn& browse;
    CVelBtn& ok;
};
void SetUpSheetImport(CDialog& dlg, const SheetImportIds& ids, const SheetImportControls& c, COLORREF linkColor);

// What the template link does once the dialog has said whether the folder
// is there: the template of these columns written afresh as
// ImportTemplate\单据导入模板.xls in the program folder, the user asked where
// to keep a copy ("<billName>导入模板.xls" proposed), the copy opened. A
// failure is told naming "<billName>导入模板", with the icon.
void SaveSheetTemplate(CWnd& dlg, const CString& columns, const wchar_t* billName, int icon);
// Whether the path names a file to import; otherwise the user is told:
// nothing chosen, or `missing` with the icon.
bool SheetFileChosen(CWnd& dlg, const CString& path, const wchar_t* missing, int icon);

} // namespace vel::controls
