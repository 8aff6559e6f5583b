// What every spreadsheet import shares: the workbook opened with Excel, or
// with WPS Spreadsheets when Excel does not start, its active sheet handed
// to the reader and the program ended whatever happens; and the open-file
// dialog that chooses the file.
#pragma once

#include "Excel.h"
#include "afx.h"

#include <functional>

class CWnd;

namespace vel::import {

enum class WorkbookOpen { NoProgram, Failed, Read };

// Read: `read` ran to its end. Failed: the file could not be opened or an
// automation error ended the reading (its text in `error`). bWps tells which
// program read it.
WorkbookOpen ReadActiveSheet(const CString& strPath, const std::function<void(_Worksheet& sheet)>& read,
                             bool* bWps = nullptr, CString* error = nullptr);

// The chosen file's path, or the empty text when the user cancelled.
CString ChooseImportFile(CWnd* pParent);

} // namespace vel::import
