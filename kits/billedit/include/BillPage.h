// What a bill editor page does alike with its own windows: the tip bubble
// at a field, reading a field or label, the bill date (kept in range), a
// field written without its change handling running, the bill number line,
// the fields enabled by the lock, the line grid's row menu, a grid cell typed
// into, the routing of a line-editing page's messages and the question asked
// before the page's tab closes.
#pragma once

#include "AfxWin.h"
#include "BillExtendWnd.h"
#include "CppSQLite3U.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"
#include "VelEditPanel.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace vel::billedit {

// A bill page's template: a 1000 x 640 pixel child in 微软雅黑 9, its
// labels (labelWidth wide, in the order given) first.
DialogTemplate PageTemplate(std::initializer_list<std::pair<UINT, const wchar_t*>> labels, int labelWidth);

// The items every bill page's template has after its labels. The order of
// the items sets which window is on top and the tab order, so they are
// added in one order: the title, the bill number line, the debt link, the
// exchange rate link with its edit (when the page has them), the amount
// edits, the remark and address edits, the hidden focus holder (when the
// page has one) and the add-line button.
struct HeaderItems {
    const wchar_t* title;
    CSize titleSize, billNoSize;
    UINT titleID, billNoID, owedID;
    UINT exRateID, exRateEditID;  // 0: none
    std::vector<UINT> amountIDs;
    UINT remarkID, addrID;
    UINT hiddenID;  // 0: none
    UINT addLineID;
};
void AddHeaderItems(DialogTemplate& t, const HeaderItems& h);

// A page's line messages handed to onLine: one the line editor's panel
// relays (CVelEditPanel::MSG_RELAY) unwrapped, and the page's own
// (lineMessages) as they come. Nothing for any other message.
template <class OnLine>
std::optional<LRESULT> RouteLineMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                        std::initializer_list<UINT> lineMessages, OnLine&& onLine)
{
    if (message == CVelEditPanel::MSG_RELAY) {
        const auto* rec = reinterpret_cast<const tagEditPanelRelay*>(lParam);
        return rec ? onLine(rec->message, rec->wParam, rec->lParam) : 0;
    }
    for (UINT m : lineMessages)
        if (m == message) return onLine(message, wParam, lParam);
    return std::nullopt;
}

// The fonts of a page's title (微软雅黑 24, semibold) and bill number line
// (微软雅黑 20), of the pitch and family given.
void CreateHeadingFonts(CFont& title, CFont& billNo, BYTE pitchAndFamily);

// A note from the bill's extension panels or its accounts split: with no
// sender it is the accounts' text for the account button; the fee panel's
// is the fee for its button. True when it is the balance panel's, which the
// page answers itself.
bool TakeExtensionNote(const CString& text, HWND from, CVelBtn& accountBtn, CVelBtn& feeBtn, const CWnd& feePanel,
                       const CWnd& balancePanel);
// The balance panel opened again at its button, with the tip that the
// balance taken may not be more than limit.
void RefuseBalanceOver(CWnd* page, CWnd& balanceBtn, CBillExtendWnd& panel, double limit);
// The page's other extension panels hidden and show opened at its button
// btn (none: it stays closed) in the given style.
void OpenExtensionAt(CWnd* btn, CBillExtendWnd& show, std::initializer_list<CBillExtendWnd*> all, int style);

// The partner picked on a page, from the first row of its look-up (nothing
// found when there is none): its currency, its debt (opening and current),
// its address and its payment term.
struct PartnerFacts {
    bool found = false;
    CString curName, addr;
    double owed = 0;
    int paymentTime = 0;
};
PartnerFacts ReadPartnerFacts(CppSQLite3Query& q);

// The partner on the page: its debt in owed, its address where the page has
// none yet, its payment term in the text panel. When it has a currency and
// the page an accounts split, fillSplit fills the split in that currency and
// the currency box is fixed to it.
void ShowPartnerFacts(const PartnerFacts& f, CVelStatic& owed, CVelEdit& addr, CBillExtendWnd& textPanel,
                      CVelSelectWnd& currency, bool hasSplit, const std::function<void(const CString&)>& fillSplit);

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

// The widths of a line grid's columns for its inner width: each column its
// share, but never narrower than the widest text it shows (widest: column
// and sample, in the grid's cell font with the cell's margins), so that a
// small window does not cut it; what that takes comes from the stretch
// column. Hidden columns (share 0) stay hidden.
std::vector<int> GridColumnWidths(CVelListCtrlNew& grid, const double* shares, int count, int width, int stretch,
                                  std::initializer_list<std::pair<int, const wchar_t*>> widest);

// The number editor a grid's cell is typed into, hidden until a cell is
// edited. A child of the page over the grid, so that its focus loss reaches
// the page; counts take the shop's count decimals.
void CreateCellEditor(CVelNumberEdit& cell, CWnd* page, UINT nID);

// The columns of a line grid whose count and discount price are typed into
// in place: the shown price stands for the discount price, which is shown
// with a two-character prefix; flag holds the line's marks (8: serial
// numbers).
struct CellColumns {
    int count, shownPrice, discPrice, flag;
};
// What a page does its own way when a cell is typed into: whether a line
// with serial numbers is refused (with the tip), how far below the cell's
// top the editor sits, and whether the cell shows empty while edited.
struct CellEditWay {
    bool refuseSerial;
    int top;
    bool emptyCell;
};
// The cell editor opened over the cell (nRow, nCol) of the grid: the row and
// the column edited are written to editRow and editCol once the cell is one
// that may be typed into. 1 when the editor is open; 0 with it hidden when
// the cell may not be typed into, is empty or the line was refused.
// text(row, col) reads the grid's lines.
int OpenCellEditor(CWnd* page, CVelListCtrlNew& grid, CVelNumberEdit& cell, const CellColumns& cols, int nRow,
                   int nCol, int rowCount, const std::function<CString(int, int)>& text, const CellEditWay& way,
                   const std::function<void(const CString&)>& tip, int& editRow, int& editCol);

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

// A bill page whose lines are kept in a grid with its own line editor (sale
// order, purchase order, purchase bill): its tool bar, a selector's pick and
// a number field left come to the page's answers; the line editor panel's
// relayed messages and the page's own line messages (given at its making)
// come to OnLineMessage; its focus timer puts the caret in the partner's
// selector.
template <class PluginPage>
class CLineBillPage : public CBillPage<PluginPage> {
public:
    enum { TIMER_FOCUS = 1 };

    CLineBillPage(UINT nIDTemplate, CVelSelectWnd& partner, std::initializer_list<UINT> lineMessages)
        : CBillPage<PluginPage>(nIDTemplate), m_partner(partner), m_lineMessages(lineMessages)
    {
        this->MapMessage(CVelToolBar::MSG_COMMAND, &CLineBillPage::OnToolBar);
        this->MapMessage(CVelSelectWnd::MSG_PICK, &CLineBillPage::OnPick);
        this->MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CLineBillPage::OnNumberLeft);
    }

protected:
    virtual LRESULT OnLineMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT OnToolBar(WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT OnPick(WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT OnNumberLeft(WPARAM wParam, LPARAM lParam) = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CVelEditPanel::MSG_RELAY) {
            const auto* rec = reinterpret_cast<const tagEditPanelRelay*>(lParam);
            return rec ? OnLineMessage(rec->message, rec->wParam, rec->lParam) : 0;
        }
        for (UINT m : m_lineMessages)
            if (m == message) return OnLineMessage(message, wParam, lParam);
        return PluginPage::WindowProc(message, wParam, lParam);
    }
    void OnTimer(UINT_PTR nIDEvent) override
    {
        this->KillTimer(nIDEvent);
        if (nIDEvent == TIMER_FOCUS) m_partner.SetEditFocus();
    }

private:
    CVelSelectWnd& m_partner;
    std::vector<UINT> m_lineMessages;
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
