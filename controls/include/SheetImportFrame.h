// The frame of the dialogs that import a bill's lines from a spreadsheet:
// the file box with its 浏览 button, 确定, the note that the file must keep
// the template's columns and the link that writes the template. Each import
// dialog gives its control ids and keeps its own reading of the rows.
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

} // namespace vel::controls
