// What a bill editor page does alike with its own windows: the tip bubble
// at a field, reading a field or label, the bill date (kept in range), a
// field written without its change handling running, the bill number line,
// the fields enabled by the lock, the line grid's row menu and the question
// asked before the page's tab closes.
#pragma once

#include "AfxWin.h"
#include "VelDateTime.h"
#include "VelListCtrlNew.h"
#include "VelNumberEdit.h"
#include "VelStatic.h"

#include <initializer_list>
#include <optional>
#include <utility>

namespace vel::billedit {

// A column of a bill page's line grid: its title, its alignment and its
// share of the grid's width (0: hidden, or laid out by the page's own rule).
struct GridColumn {
    const wchar_t* title;
    int align;
    double width;
};

// The line grid of a bill page: report style with one selected row, the
// columns (0 wide until the page lays them out), 40-pixel rows under a
// 24-pixel header, no sorting, the product's picture in picColumn, and the
// add-line button riding on it.
void CreateLineGrid(CVelListCtrlNew& grid, CWnd* page, UINT nID, const GridColumn* columns, int count, int picColumn,
                    CWnd& addLine);
template <size_t N>
void CreateLineGrid(CVelListCtrlNew& grid, CWnd* page, UINT nID, const GridColumn (&columns)[N], int picColumn,
                    CWnd& addLine)
{
    CreateLineGrid(grid, page, nID, columns, static_cast<int>(N), picColumn, addLine);
}

// The number editor a grid's cell is typed into, hidden until a cell is
// edited. A child of the page over the grid, so that its focus loss reaches
// the page; counts take the shop's count decimals.
void CreateCellEditor(CVelNumberEdit& cell, CWnd* page, UINT nID);

// A bill page over its plug-in's page class: it paints its whole ground
// itself (nothing to erase first), and Enter or Escape typed on it neither
// saves nor closes it.
template <class PluginPage>
class CBillPage : public PluginPage {
public:
    explicit CBillPage(UINT nIDTemplate) : PluginPage(nIDTemplate) {}

protected:
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}
};

// The row menu's commands, sent to its owner.
enum { ID_ADD_ROW = 1001, ID_EDIT_ROW = 1002, ID_DELETE_ROW = 1003, ID_CLEAR_ROW = 1004 };

// The skinned menu of a line grid at the cursor; the choice comes to the
// owner as a command (ID_ADD_ROW .. ID_CLEAR_ROW).
void ShowRowMenu(CWnd* owner);

// Buttons, edits, date pickers, lists, selectors and the line editor's
// panel directly on the page enabled when it is not locked; labels, the
// tool bar and the extension panels keep their state.
void EnableForLock(CWnd& page, bool locked);

// The picker's date kept between 2000-01-01 and 2099-12-31 (set back into
// the picker when it was outside), and returned.
COleDateTime KeepBillDateInRange(CVelDateTime& picker);
// The picker's date as it stands.
COleDateTime PickedDate(CVelDateTime& picker);

// The text of a window, or of the page's item nID ("" when there is none).
CString WindowText(const CWnd& w);
CString ItemText(const CWnd& page, UINT nID);
// The text of a control that keeps its own (a selector's edit).
template <class Control>
CString TextOf(const Control& c)
{
    CString s;
    c.GetWindowTextW(s);
    return s;
}

// The page's field of the id nID in table; otherwise when it is none of them.
template <class Field>
Field& ById(UINT nID, std::initializer_list<std::pair<UINT, Field*>> table, Field& otherwise)
{
    for (const auto& [id, field] : table)
        if (id == nID) return *field;
    return otherwise;
}

// Runs write (a field written) while busy is set, so that the field's
// change handling, which returns early while the page is busy, does not
// write the others back.
template <class Write>
void Quietly(int& busy, Write&& write)
{
    const int was = busy;
    busy = 1;
    write();
    busy = was;
}

// "No：<code>" on the bill number line, "(锁定)" after it for a locked bill.
void ShowBillNumber(CVelStatic& label, const CString& code, bool locked = false);

// A tip bubble pointing at a field from below its left corner: dy pixels
// from its top edge, or from its bottom edge when fromBottom is set.
void Bubble(CWnd* page, CWnd& at, const CString& text, bool fromBottom, int dy);

// What the page tells its host when its tab is to close.
enum { CLOSE_TAB = 0, KEEP_TAB = 1 };
// The question before a tab with an unsaved bill closes. Nothing to keep
// (no product, nothing changed) closes; otherwise the user is asked: 否
// closes without saving, a box closed unanswered keeps the tab, and 是
// returns no answer: the page runs its save (its right and its own checks
// first) and answers by that.
std::optional<int> AskBeforeClose(CWnd* page, bool anyProduct, bool changed);

} // namespace vel::billedit
