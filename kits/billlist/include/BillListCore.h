// What the bill list pages (sale bills, purchase bills, purchase and sale
// orders, quotations) share: the list with readable cells and its column
// table, the page frame, the filter values, the view check boxes, the fill
// clock, the ticks, deleting and closing each bill in its own transaction,
// the sheet export, the extension window of a row and the totals line.
// Each page keeps its own columns, queries and commands and calls these.
#pragma once

#include "AfxWin.h"
#include "BillExtendWnd.h"
#include "Dialog.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

class CppSQLite3Query;

// A bill list whose cell texts can be read; a list that keeps its rows
// elsewhere reads them there.
class CBillListCtrl : public CVelListCtrlNew {
public:
    virtual CString Cell(int nRow, int nCol) const
    {
        return nRow >= 0 && nRow < RowCount() ? CellText(nRow, nCol) : CString();
    }
};

namespace vel::billlist {

inline constexpr const wchar_t* kNoRight = L"您没有权限，请联系管理员！";

// A column: its title, alignment and its share of the width in the lines
// view (detail) and in the bills view.
struct Column {
    const wchar_t* title;
    int align;
    double detail, bill;
};

// Makes the list: its columns, rows 40 pixels high, the header and, when
// asked, the totals row below.
void CreateList(CBillListCtrl& list, CWnd* page, UINT id, std::span<const Column> columns, bool totalsRow = false);
// Each column's share of width for the view; adjust may change a share.
void SetColumnShares(CVelListCtrlNew& list, std::span<const Column> columns, double width, bool detail,
                     const std::function<double(int col, double share)>& adjust = {});

// The page's frame: a child of 1000 x 600 pixels in 微软雅黑 9.
DialogTemplate PageFrame();
// Labels 25 x 16 pixels.
void AddLabels(DialogTemplate& t, std::initializer_list<std::pair<UINT, const wchar_t*>> labels);
// The keyword edit and the query button "查询(&S)".
void AddKeywordAndQuery(DialogTemplate& t, UINT keyword, UINT query);
void AddCheck(DialogTemplate& t, UINT id, const wchar_t* text, int width);

// The selector's text, as typed or picked.
CString SelectorText(const CVelSelectWnd& w);
// The picker's day as year-month-day.
CString PickerDate(const CVelDateTime& d);
// A view check box's setting in BILLSETTING: read as a number, written 0 or 1.
int ReadViewSetting(const wchar_t* key, const wchar_t* fallback);
void SaveViewSetting(const wchar_t* key, const CVelCheckBox& box);

// Whether the focus lies in the window or one of its children.
bool HasFocusIn(const CWnd& w, HWND focus);
// Enter in the filter row: the first step whose window holds the focus runs.
struct EnterStep {
    const CWnd* from;
    std::function<void()> go;
};
// The keys of a filter row: Esc is swallowed; Enter in a selector whose
// pick list is open is the pick's (FALSE), else runs its step and is
// swallowed. -1 for any other message, else the pre-translation's answer.
int FilterKeys(const MSG* pMsg, std::initializer_list<CVelSelectWnd*> selectors, std::initializer_list<EnterStep> steps);

// The no-right and other tips of a list page.
void Tip(CWnd* page, const CString& text);
// Whether the operator holds the right; a refusal shows the no-right tip.
bool Allowed(CWnd* page, const wchar_t* priv);

// Where a fill spent its time, in ms: the query to its first row, reading
// the rest into list rows, handing them to the list, and the whole fill.
struct FillTimes {
    double query = 0, rows = 0, list = 0, total = 0;
};
class FillClock {
public:
    void Queried() { m_queried = Now(); }
    void Read() { m_read = Now(); }
    void Handed() { m_handed = Now(); }
    FillTimes Times() const;

private:
    using Clock = std::chrono::steady_clock;
    static Clock::time_point Now() { return Clock::now(); }
    Clock::time_point m_began = Now(), m_queried = m_began, m_read = m_began, m_handed = m_began;
};

// The totals row: "合计" under the row numbers and each figure right-aligned
// under its column.
void WriteTotalsRow(CVelListCtrlNew& list, std::initializer_list<std::pair<int, CString>> figures);

// Ticks: whether a row is ticked, the ticked rows, and the first line of a
// bill in the lines view ticking or clearing all the bill's lines.
bool Ticked(CBillListCtrl& list, int row, int checkCol);
std::vector<int> TickedRows(CBillListCtrl& list, int checkCol);
void TickBillLines(CBillListCtrl& list, int row, int checkCol, int codeCol);

// The columns of an order list that its ticked actions read.
struct OrderColumns {
    int check, id, code, status;
};
// Closes every ticked order that is neither closed nor a draft, once per
// order and each in its own transaction (closeOne runs inside it), after
// one question; tells what was not closed, and refills when any was tried.
void CloseTickedOrders(CBillListCtrl& list, CWnd* page, const OrderColumns& c,
                       const std::function<bool(int row, const CString& id)>& closeOne,
                       const std::function<void()>& refill);
// Deletes the orders of the ticked rows, once per order and each in its own
// transaction (deleteOne runs inside it), after the question; an order that
// keep() names stays with the reason keptNote. Refills, then names the
// orders not deleted and why.
void DeleteTickedOrders(CBillListCtrl& list, CWnd* page, const std::vector<int>& ticked, const OrderColumns& c,
                        const wchar_t* question, const wchar_t* keptNote,
                        const std::function<bool(const CString& id)>& keep,
                        const std::function<bool(int row, const CString& id)>& deleteOne,
                        const std::function<void()>& refill);

// One bill of a row: asks "确认删除单据？" (over parent), then runs body in one
// transaction under the wait cursor.
enum class Deleted { Declined, Failed, Done };
Deleted DeleteBill(CWnd* parent, const std::function<bool()>& body);

// An export's sheet: the captions, the query's columns and their number
// formats.
struct Sheet {
    CString captions, names, codes;
};
// "<kind>_<keyword>_从<start>至<end>".
CString ExportTitle(const wchar_t* kind, const CString& key, const CString& start, const CString& end);
// Writes the rows as a sheet; with the SKU names the SKU column is spread.
int WriteSheet(const CString& title, CppSQLite3Query& q, const Sheet& sheet, const CString& skuNames = CString());

// The extension window of a list page, read-only; and shown at a row with
// the extension of the bill whose listed number the row holds.
void CreateExtend(CBillExtendWnd& extend, CWnd* page, UINT id, const wchar_t* kind, bool editable);
void ShowRowExtend(CBillExtendWnd& extend, CBillListCtrl& list, int row, int codeCol, const wchar_t* table,
                   const wchar_t* kind);

// The totals written after the period line: each label and value after a gap.
struct Total {
    const wchar_t* label;
    CString value;
    COLORREF color;
    int gap;
};
void PaintTotals(CDC& dc, CWnd* page, CWnd& period, const std::vector<Total>& totals);
// Marks the band of the totals for painting; the labels elsewhere paint themselves.
void InvalidateTotals(CWnd* page, CWnd& period);
CString WindowText(const CWnd& w);

} // namespace vel::billlist
