// What the purchase bill and purchase order editors share: the sheet their
// page draws with its totals line, the layout of the parts they both have,
// the grid filled from their lines, the line editor opened on a row, the
// grid's row commands, the print items of their tool bar, the fill of the print table and the
// currency values a save stores.
#pragma once

#include "AfxWin.h"
#include "BillPage.h"
#include "BillSheet.h"
#include "JsonHelper.h"
#include "PurLineEditor.h"
#include "VelEditPanel.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

#include <functional>
#include <vector>

// The wait cursor while a bill or order loads or saves.
class CPurWaitCursor {
public:
    CPurWaitCursor() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~CPurWaitCursor() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }
    CPurWaitCursor(const CPurWaitCursor&) = delete;
    CPurWaitCursor& operator=(const CPurWaitCursor&) = delete;

private:
    HCURSOR m_old;
};

// The lines grid of a purchase editor.
class CPurBillGrid : public CVelListCtrlNew {
public:
    CString Cell(int nRow, int nCol) const { return nRow >= 0 && nRow < RowCount() ? CellText(nRow, nCol) : CString(); }
};

namespace vel::purbill {

// Where the totals line shows the count and the amount, as fractions of the
// page width less 16.
using vel::billedit::TotalsPlaces;

// The background, the sheet with its pin and lower band, and the totals
// line ("合计", count, amount) of an editor page. The skinned controls read
// their background by painting the whole page again, a few times each time
// the page shows: the drawing without the totals is kept for the page's
// size.
class CBillSheet {
public:
    void Draw(CDC& dc, const CRect& rc, CFont& totalsFont, const CString& count, const CString& amount,
              const TotalsPlaces& places);

private:
    CBitmap m_back;
    CSize m_size;
};

// Print (200, with one drop-down entry per template when there are several)
// and preview (201) after the tool bar's last item, when the report
// catalogue lists the function code. current becomes the stored default
// template, or defaultName (then stored). The catalogue's names; empty
// without a catalogue.
std::vector<CString> AddPrintTools(CVelToolBar& bar, const CString& code, const wchar_t* defaultName, CString& current);

// Runs make's statements on the print database. False when make gives no
// printable row or the print database refuses them: nothing may print then.
bool FillPrintTable(const std::function<int(std::vector<CString>&)>& make);

void SelectLastRow(CVelListCtrlNew& list);

// The grid's rows from the lines (Row(r).col of each): number, picture,
// texts and the three links (columns 15 to 17, the same in both editors),
// the product's name spanning its property, and each further span given.
template <class Lines>
void FillGrid(CVelListCtrlNew& list, const Lines& lines, std::initializer_list<std::pair<int, int>> spans = {})
{
    enum { kNo = 0, kPic = 1, kName = 2, kProp = 3, kAdd = 15, kDelete = 17 };
    list.DeleteAllItems();
    for (int r = 0; r < lines.RowCount(); ++r) {
        const auto& col = lines.Row(r).col;
        list.InsertItem(r, col[kNo]);
        list.SetItemText(r, kNo, col[kNo]);
        for (int c = 1; c < static_cast<int>(col.size()); ++c) {
            if (c == kPic) list.SetItemImage(r, c, L"", col[kPic]);
            else if (c >= kAdd && c <= kDelete) list.SetLinkItemText(r, c, col[static_cast<size_t>(c)], 1);
            else list.SetItemText(r, c, col[static_cast<size_t>(c)]);
        }
        list.SetColSpan(r, kName, kProp);
        for (const auto& [from, to] : spans) list.SetColSpan(r, from, to);
    }
    list.SetItemCount(lines.RowCount());
    list.Invalidate(FALSE);
}

// The row in the line editor: its fields, or a new line at that row when
// it has no product.
template <class Lines>
void ShowRowInEditor(CPurLineEditor* editor, const Lines& lines, int row)
{
    enum { kName = 2 };
    if (!editor) return;
    if (lines.Cell(row, kName).IsEmpty()) editor->SetLineData(row, CString(), {});
    else editor->SetLineData(row, lines.Cell(row, kName), lines.EditorFields(row));
}

// A command of the grid's row menu or links (vel::billedit::ID_ADD_ROW ..
// ID_CLEAR_ROW) on the selected row sel: a new line, the line editor opened
// on the row, or the row deleted or emptied (nothing without such a row).
// True when the lines changed: the grid and the totals then follow them.
template <class Lines>
bool RunRowCommand(int cmd, int sel, Lines& lines, const std::function<void()>& addLine,
                   const std::function<void(int)>& editRow)
{
    switch (cmd) {
    case vel::billedit::ID_ADD_ROW: addLine(); return false;
    case vel::billedit::ID_EDIT_ROW: editRow(sel); return false;
    case vel::billedit::ID_DELETE_ROW:
    case vel::billedit::ID_CLEAR_ROW:
        if (sel < 0 || sel >= lines.RowCount()) return false;
        if (cmd == vel::billedit::ID_DELETE_ROW) lines.DeleteRow(sel);
        else lines.ClearRow(sel);
        return true;
    }
    return false;
}

// The parts of a page both editors lay out alike: the title row, the
// supplier row, the grid with its add button and the edit panel, and the
// remark, salesman and address of the lower rows.
struct PageParts {
    CWnd *title, *curLabel, *currency, *exRate, *exRateEdit, *billNo, *textBtn;
    CWnd *suppLabel, *supp, *owedLabel, *owed, *dateLabel, *date, *dateBtn;
    CVelListCtrlNew* list;
    CWnd* addLine;
    CVelEditPanel* panel;
    CWnd *remarkLabel, *remark, *userLabel, *user, *addrLabel, *addr;
};

// Where the lower rows start: their column width and left edge, the top of
// their first row.
struct LowerRows {
    int col, x0, top;
};

// Moves a window that exists, never narrower than 1.
void MoveIfMade(CWnd* w, int x, int y, int cx, int cy);

// Lays the parts out on a page cx by cy: the title titleWidth wide, the
// grid's columns at widths (fractions of its width less 16), the open edit
// panel panelTop below the grid's top. The lower rows' places.
LowerRows LayoutPage(const PageParts& p, int cx, int cy, int titleWidth, const double* widths, int columns, int panelTop);

// The currency chosen, its id and its rate, as a save stores them with the
// text extension values.
void AppendCurrency(Json::Value& text, const CString& curName, const CString& exRate);

// The edit panel shown with a new empty line after the last one.
void StartNewLine(CVelEditPanel& panel, CPurLineEditor* editor);

// The top of the edit panel opened for a row: under it, or above it when
// the row is too near the grid's bottom.
int PanelTopForRow(CVelListCtrlNew& list, int row);

// The line import dialog over a page: each line arrives as a message while
// it runs, with importing set. False when there is no such dialog.
bool RunLineImport(CWnd* page, int& importing);
// The scanner's dialog over a page, when there is one.
void RunScanDialog(CWnd* page);

// The keys both editors answer alike. Tab and Enter run the action of the
// first window in chain that holds the focus, but Enter is left to an open
// list of lists; Escape is swallowed. Up and down in the cell editor end
// the edit on row editRow and, when there is a row above or below, select
// it and call editRow with it. F5 adds a line, F6 scans, F7 imports.
struct PageKeys {
    std::vector<std::pair<const CWnd*, std::function<void()>>> chain;
    std::vector<const CVelSelectWnd*> lists;
    const CWnd* cell;
    CVelListCtrlNew* list;
    int editRow;
    std::function<void(int)> editRowAt;
    std::function<void()> addLine, scan, import;
};

// TRUE or FALSE for a key down handled, -1 for a message the page's base
// class takes.
int HandlePageKey(const MSG& msg, const PageKeys& keys);

} // namespace vel::purbill
