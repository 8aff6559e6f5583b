// The line list of both cashiers: the selected line, the tips shown over the
// window and its lines, and the number edit laid over a count cell. The
// keyboard and the touch cashier keep their lines in the same list, only
// with other columns.
#pragma once

#include "AfxWin.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"

namespace vel::pos {

// The selected row, or -1.
int SelectedListRow(const CVelListCtrl& list);
// Selects and shows that one row alone; a row outside the list changes nothing.
void SelectListRow(CVelListCtrl& list, int row);
// The rows whose cell in col is not empty (the lines with a product).
int FilledListRows(const CVelListCtrl& list, int col);
// The short tip over the cashier window.
void CashierTip(CWnd* cashier, const CString& text, int displayMs);
// The arrow tip at a line (at the list's top for a row it does not have).
void CashierLinePopup(CWnd* cashier, CVelListCtrl& list, int row, const CString& text);
// Lays the number edit over the cell, with the cell's text selected in it.
void ShowCountEdit(CWnd* cashier, CVelListCtrl& list, CVelNumberEdit& edit, int row, int col);

} // namespace vel::pos
