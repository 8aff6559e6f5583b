/*
 * Supplies the steps that bill list pages share: building the dialog template and the list,
 * keeping the view setting, handling keys in the filter row, acting on ticked rows, painting
 * totals and exporting. The free functions keep no state; the page hands in its window, list,
 * column numbers and callbacks. Closing and deleting walk the list's rows, run each order in a
 * transaction of its own through a callback, then refill the list and name the orders that were
 * left. Row numbers hold only until that refill.
 */
#include "BillListCore.h"

#include "BillListPaint.h"
#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"

#include <algorithm>
#include <cwchar>

namespace vel::billlist {

void CreateList(CBillListCtrl& list, CWnd* page, UINT id, std::span<const Column> columns, bool totalsRow)
{
    // With LVS_OWNERDATA the control stores no row texts and asks for them when it draws, so rows
    // come from the list class's own data.
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 0, 100, 100), page, id);
    // Columns start with width 0 and show nothing until SetColumnShares has run with the same
    // column table.
    for (size_t i = 0; i < columns.size(); ++i)
        list.InsertColumn(static_cast<int>(i), columns[i].title, columns[i].align, 0);
    list.SetItemHeight(40);
    list.SetHeaderShow(1, 24);
    if (totalsRow) list.SetSumShow(1, 24);
}

// A share is a fraction of width, taken from the detail or the bill figures of the table. The
// result is cut to whole pixels: 0.25 of 990 is 247.5 and gives 247, so shares adding up to 1 do
// not run past the width.
void SetColumnShares(CVelListCtrlNew& list, std::span<const Column> columns, double width, bool detail,
                     const std::function<double(int col, double share)>& adjust)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        const int col = static_cast<int>(i);
        double share = detail ? columns[i].detail : columns[i].bill;
        // adjust is optional; when given, its answer replaces the table's share, so it must return
        // the share unchanged for columns it does not care about.
        if (adjust) share = adjust(col, share);
        list.SetColumnWidth(col, static_cast<int>(width * share));
    }
}

DialogTemplate PageFrame()
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 600);
    t.inPixels = true;
    // Without WS_VISIBLE the page is created hidden. WS_CLIPCHILDREN keeps the page's own painting
    // off its controls, which matters for totals drawn straight on the page.
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    return t;
}

void AddLabels(DialogTemplate& t, std::initializer_list<std::pair<UINT, const wchar_t*>> labels)
{
    // Every label starts at the same corner with the same size, so the page has to move them into
    // place or they cover each other.
    for (const auto& [id, text] : labels) t.items.push_back({L"STATIC", text, id, CRect(0, 0, 25, 16), WS_CHILD | WS_VISIBLE});
}

void AddKeywordAndQuery(DialogTemplate& t, UINT keyword, UINT query)
{
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"EDIT", L"", keyword, CRect(0, 0, 100, 23), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"查询(&S)", query, CRect(0, 0, 70, 25), vis | WS_TABSTOP});
}

void AddCheck(DialogTemplate& t, UINT id, const wchar_t* text, int width)
{
    t.items.push_back({L"BUTTON", text, id, CRect(0, 0, width, 16), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX});
}

CString SelectorText(const CVelSelectWnd& w)
{
    CString s;
    w.GetWindowTextW(s);
    return s;
}

CString PickerDate(const CVelDateTime& d)
{
    COleDateTime t;
    // GetTime is not const, hence the cast that lets callers pass a const picker.
    const_cast<CVelDateTime&>(d).GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

// The fallback goes into the INI read as text and is not applied to the parsed number: a stored
// text without leading digits reads as 0.
int ReadViewSetting(const wchar_t* key, const wchar_t* fallback)
{
    return static_cast<int>(std::wcstol(CUtil::GetVelClientINIVal(L"BILLSETTING", key, fallback), nullptr, 10));
}

void SaveViewSetting(const wchar_t* key, const CVelCheckBox& box)
{
    // Uses the same section as ReadViewSetting, which reads these texts back as 1 or 0.
    CUtil::SetVelClientINIVal(L"BILLSETTING", key, box.GetCheck() ? L"1" : L"0");
}

bool HasFocusIn(const CWnd& w, HWND focus)
{
    // Both handles are tested first, because a window not yet created and a missing focus are both
    // null and would otherwise count as equal. The child test covers controls made of several
    // windows.
    return w.m_hWnd && focus && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus));
}

// Has three answers: -1 for a message it does not deal with, TRUE for an Escape or Enter it has
// used up, and FALSE for Enter while a selector's drop list is open, so that the key can still
// reach that list.
int FilterKeys(const MSG* pMsg, std::initializer_list<CVelSelectWnd*> selectors, std::initializer_list<EnterStep> steps)
{
    if (pMsg->message != WM_KEYDOWN) return -1;
    if (pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->wParam != VK_RETURN) return -1;
    const HWND focus = ::GetFocus();
    for (CVelSelectWnd* s : selectors)
        if (HasFocusIn(*s, focus) && s->IsListShown() && s->GetDropWnd().IsWindowVisible()) return FALSE;
    // The first step whose window holds the focus ends the search, even when it has no action.
    // Enter is used up in any case, so it does not go on to a default button.
    for (const EnterStep& step : steps) {
        if (!HasFocusIn(*step.from, focus)) continue;
        if (step.go) step.go();
        break;
    }
    return TRUE;
}

void Tip(CWnd* page, const CString& text) { ShowToolTips(text, page, 96, 0, 0, 1000, 380, 32); }

// Tells the user about the refusal itself, so a caller only has to stop on false.
bool Allowed(CWnd* page, const wchar_t* priv)
{
    if (CDBAdapter::GetInstance()->CheckPrivilege(priv)) return true;
    Tip(page, kNoRight);
    return false;
}

// The first three figures are the gaps between neighbouring marks, the last runs from the start to
// this call. Marks at 0, 120, 150 and 155 ms, asked at 200 ms, give 120, 30, 5 and 200.
FillTimes FillClock::Times() const
{
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    return {ms(m_queried - m_began), ms(m_read - m_queried), ms(m_handed - m_read), ms(Now() - m_began)};
}

void WriteTotalsRow(CVelListCtrlNew& list, std::initializer_list<std::pair<int, CString>> figures)
{
    const COLORREF text = RGB(60, 60, 60);
    // Clearing first keeps a column without a figure this time from showing its earlier one.
    list.ClearSumList();
    list.SetSumText(0, L"合计", text, 0, DT_CENTER);
    for (const auto& [col, figure] : figures) list.SetSumText(col, figure, text, 0, DT_RIGHT);
}

bool Ticked(CBillListCtrl& list, int row, int checkCol) { return list.GetCheckbox(row, checkCol) == 1; }

std::vector<int> TickedRows(CBillListCtrl& list, int checkCol)
{
    std::vector<int> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (Ticked(list, row, checkCol)) rows.push_back(row);
    return rows;
}

// Carries the tick of a bill's first line down to its other lines, which must stand directly below
// it. With rows 3 to 5 of one bill, a click on 3 sets 4 and 5 alike, while a click on 4 changes
// that line alone.
void TickBillLines(CBillListCtrl& list, int row, int checkCol, int codeCol)
{
    const CString code = list.Cell(row, codeCol);
    if (row != 0 && list.Cell(row - 1, codeCol) == code) return;
    const int state = list.GetCheckbox(row, checkCol);
    for (int i = row + 1; i < list.GetItemCount() && list.Cell(i, codeCol) == code; ++i)
        list.SetCheckbox(i, checkCol, state);
    list.Invalidate(FALSE);
}

// The question comes once, at the first order that can be closed, so declining leaves everything
// as it was. Each order has its own transaction, and a failure does not undo those closed before
// it.
void CloseTickedOrders(CBillListCtrl& list, CWnd* page, const OrderColumns& c,
                       const std::function<bool(int row, const CString& id)>& closeOne,
                       const std::function<void()>& refill)
{
    bool asked = false, tried = false;
    CString lastClosed, notClosed;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const CString status = list.Cell(row, c.status);
        // Closed orders and drafts are passed over and do not count as tried. The status is
        // compared as shown text, so these words must match what the list displays.
        if (!Ticked(list, row, c.check) || status == L"已关闭" || status == L"草案") continue;
        CString id = list.Cell(row, c.id);
        id.Trim();
        // The other lines of an order just closed.
        if (!lastClosed.IsEmpty() && id == lastClosed) continue;
        if (!asked) {
            if (ShowMessageBox(L"您确认要关闭选中的订单吗？", 32, 4, page) != 1) return;
            asked = true;
        }
        tried = true;
        if (vel::db::InTransaction([&] { return closeOne(row, id); }))
            lastClosed = id;
        else if (notClosed.Find(list.Cell(row, c.code) + L"\r\n") < 0)
            notClosed += list.Cell(row, c.code) + L"\r\n";
    }
    // tried is still false when nothing was ticked or only passed-over rows were; nothing has
    // changed then and no refill is needed.
    if (!tried) Tip(page, L"请勾选需要关闭的订单！");
    else refill();
    if (!notClosed.IsEmpty()) ShowMessageBox(L"以下订单关闭失败，没有关闭：\r\n" + notClosed, 48, 0, page);
}

// Works on row numbers collected beforehand, so the list must not be refilled between collecting
// them and the end of the loop.
void DeleteTickedOrders(CBillListCtrl& list, CWnd* page, const std::vector<int>& ticked, const OrderColumns& c,
                        const wchar_t* question, const wchar_t* keptNote,
                        const std::function<bool(const CString& id)>& keep,
                        const std::function<bool(int row, const CString& id)>& deleteOne,
                        const std::function<void()>& refill)
{
    if (ticked.empty()) {
        Tip(page, L"请勾选需要删除的订单！");
        return;
    }
    if (ShowMessageBox(question, 32, 4, page) != 1) return;
    std::vector<CString> done;
    CString notDeleted;
    for (int row : ticked) {
        CString id = list.Cell(row, c.id);
        id.Trim();
        // Several ticked lines of one order delete it once.
        if (id.IsEmpty() || std::find(done.begin(), done.end(), id) != done.end()) continue;
        // Noted before the outcome is known, so an order that is kept or fails is neither tried
        // nor reported again for its other lines.
        done.push_back(id);
        const CString code = list.Cell(row, c.code);
        if (keep(id)) {
            notDeleted += code + keptNote + L"\r\n";
            continue;
        }
        if (!vel::db::InTransaction([&] { return deleteOne(row, id); })) notDeleted += code + L"（删除失败）\r\n";
    }
    refill();
    if (!notDeleted.IsEmpty()) ShowMessageBox(L"以下订单没有删除：\r\n" + notDeleted, 48, 0, page);
}

Deleted DeleteBill(CWnd* parent, const std::function<bool()>& body)
{
    if (ShowMessageBox(L"确认删除单据？", 32, 1, parent) != 1) return Deleted::Declined;
    // SetCursor returns the cursor it replaces, or null when there was none, which is why the
    // arrow stands in when it is put back.
    const HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    const bool done = vel::db::InTransaction(body);
    ::SetCursor(old ? old : ::LoadCursor(nullptr, IDC_ARROW));
    return done ? Deleted::Done : Deleted::Failed;
}

CString ExportTitle(const wchar_t* kind, const CString& key, const CString& start, const CString& end)
{
    CString title;
    title.Format(L"%s_%s_从%s至%s", kind, key.GetString(), start.GetString(), end.GetString());
    return title;
}

int WriteSheet(const CString& title, CppSQLite3Query& q, const Sheet& sheet, const CString& skuNames)
{
    if (!skuNames.IsEmpty()) return CUtil::WriteExcelForSKU(title, q, sheet.captions, sheet.names, sheet.codes, skuNames);
    return CUtil::WriteExcel(title, q, sheet.captions, sheet.names, sheet.codes);
}

void CreateExtend(CBillExtendWnd& extend, CWnd* page, UINT id, const wchar_t* kind, bool editable)
{
    extend.Create(L"扩展信息", page, id);
    extend.SetReadOnly(1);
    extend.SetJsonVal(CVelDataCommon::GetBillExtend(L"", kind, 0), editable);
}

void ShowRowExtend(CBillExtendWnd& extend, CBillListCtrl& list, int row, int codeCol, const wchar_t* table,
                   const wchar_t* kind)
{
    // The list shows the client's bill code, while the extension is looked up by BillCode, so the
    // one is translated into the other first.
    const CString code = CVelDataCommon::GetTableFieldStr(L"BillCode", table, L"ClientBillCode", list.Cell(row, codeCol));
    extend.SetJsonVal(CVelDataCommon::GetBillExtend(code, kind, 0), false);
    CRect item, rc;
    list.CListCtrl::GetItemRect(row, &item, LVIR_BOUNDS);
    list.GetWindowRect(&rc);
    // The item's position is relative to the list and is moved by the list's screen corner: a list
    // at (200, 300) with the row at (0, 80) opens the window at (200, 380).
    extend.ShowExtendWnd(CPoint(rc.left + item.left, rc.top + item.top), 2);
}

// Starts at the right edge of the period control and lets each DrawTotal return the x from which
// the next total, after its gap, goes on.
void PaintTotals(CDC& dc, CWnd* page, CWnd& period, const std::vector<Total>& totals)
{
    CRect line;
    period.GetWindowRect(&line);
    page->ScreenToClient(&line);
    CFont font;
    font.CreateFont(12, 0, 0, 0, 600, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"微软雅黑");
    CFont* old = dc.SelectObject(&font);
    int x = line.right;
    for (const Total& t : totals) x = DrawTotal(dc, x + t.gap, line, t.label, t.value, t.color);
    // The font must leave the device context before it is destroyed at the end of the function.
    dc.SelectObject(old);
}

// Covers the strip PaintTotals draws in, from the period control to the page's right edge with 4
// pixels spare above and below. A control ending at x 400, from y 10 to 33, on a page 1000 wide
// gives (400, 6) to (1000, 37).
void InvalidateTotals(CWnd* page, CWnd& period)
{
    CRect band, client;
    period.GetWindowRect(&band);
    page->ScreenToClient(&band);
    page->GetClientRect(&client);
    page->InvalidateRect(CRect(band.right, band.top - 4, client.right, band.bottom + 4), FALSE);
}

CString WindowText(const CWnd& w)
{
    CString s;
    w.GetWindowText(s);
    return s;
}

} // namespace vel::billlist
