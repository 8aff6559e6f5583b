/*
 * Row selection, tips and the in-place count edit for a cashier's line list, all worked out from
 * the list control itself with no state kept between calls.
 */
#include "PosCashierList.h"

#include "VelControlApi.h"

namespace vel::pos {

int SelectedListRow(const CVelListCtrl& list)
{
    POSITION pos = list.GetFirstSelectedItemPosition();
    return pos ? list.GetNextSelectedItem(pos) : -1;
}

void SelectListRow(CVelListCtrl& list, int row)
{
    const int rows = list.GetItemCount();
    if (row < 0 || row >= rows) return;
    // The other rows are cleared one by one, so a list that allows multiple selection also ends
    // with this row alone.
    for (int r = 0; r < rows; ++r)
        if (r != row) list.SetItemState(r, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(row, FALSE);
}

int FilledListRows(const CVelListCtrl& list, int col)
{
    int n = 0;
    for (int r = 0; r < list.GetItemCount(); ++r) n += !list.GetItemText(r, col).IsEmpty();
    return n;
}

void CashierTip(CWnd* cashier, const CString& text, int displayMs)
{
    ShowToolTips(text, cashier, 96, 0, 0, displayMs, 380, 32);
}

void CashierLinePopup(CWnd* cashier, CVelListCtrl& list, int row, const CString& text)
{
    CRect frame, cell;
    list.GetWindowRect(&frame);
    // A zero rectangle stands in for a missing row. With the list at 200,100 and a cell at 0,44
    // the tip points to 240,162; without a row, to 240,118.
    if (row < 0 || row >= list.GetItemCount() || !list.GetItemRect(row, &cell, LVIR_BOUNDS)) cell = CRect(0, 0, 0, 0);
    ShowPopupTips(text, cashier, frame.left + cell.left + 40, frame.top + cell.top + 18,
                  static_cast<ARROW_DIRECTION>(50), L"", 2000);
}

void ShowCountEdit(CWnd* cashier, CVelListCtrl& list, CVelNumberEdit& edit, int row, int col)
{
    CRect cell;
    list.GetSubItemRect(row, col, LVIR_BOUNDS, cell);
    // The cell comes in list coordinates, while MoveWindow needs those of the edit's parent, taken
    // to be the cashier window.
    list.MapWindowPoints(cashier, &cell);
    edit.SetWindowTextW(list.GetItemText(row, col));
    edit.MoveWindow(cell.left + 1, cell.top + 1, cell.Width() - 2, 25);
    edit.ShowWindow(SW_SHOW);
    ::SetWindowPos(edit.GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    edit.SetFocus();
    // With everything selected, the first key typed replaces the old count.
    edit.SetSel(0, -1);
}

} // namespace vel::pos
