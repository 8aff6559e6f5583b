/*
 * Builds a bill page's template, grid and fonts, and carries out the steps its windows share:
 * typing into a cell, showing partner facts, opening extension panels, locking fields and asking
 * before closing. The functions keep no state of their own: windows, lookup callbacks and the
 * edited row and column belong to the caller. Creation comes first, since the cell editor and the
 * column widths rely on a grid that has its window. Answers that need the page's own rules go back
 * to it as return values or through the callbacks it passed in.
 */
#include "BillPage.h"

#include "MenuMgr.h"
#include "Util.h"
#include "VelControlApi.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <utility>

namespace vel::billedit {

// Checks run from cheapest to most specific, and each refusal hides the editor, so one left open
// over another cell does not linger.
int OpenCellEditor(CWnd* page, CVelListCtrlNew& grid, CVelNumberEdit& cell, const CellColumns& cols, int nRow,
                   int nCol, int rowCount, const std::function<CString(int, int)>& text, const CellEditWay& way,
                   const std::function<void(const CString&)>& tip, int& editRow, int& editCol)
{
    // A click on the shown price edits the discount price: the text is read from discPrice, while
    // the editor is later placed over shownPrice.
    if (nCol == cols.shownPrice) nCol = cols.discPrice;
    if (nRow < 0 || nRow >= rowCount || (nCol != cols.count && nCol != cols.discPrice)) {
        cell.ShowWindow(SW_HIDE);
        return 0;
    }
    // Written before the serial number and empty cell checks, so these already name the new cell
    // when either of those returns 0; an earlier refusal leaves them untouched.
    editRow = nRow;
    editCol = nCol;
    // Bit test on the marks: 9 (8 + 1) is refused, 7 is not.
    if (way.refuseSerial && (std::wcstol(text(nRow, cols.flag), nullptr, 10) & 8)) {
        tip(L"该行货品有串号，不能直接修改数量，请点“修改”操作！");
        cell.ShowWindow(SW_HIDE);
        return 0;
    }
    CString value = text(nRow, nCol);
    if (value.IsEmpty()) {
        cell.ShowWindow(SW_HIDE);
        return 0;
    }
    const bool price = nCol == cols.discPrice;
    // Drops the two-character prefix so that the number editor receives only the number.
    if (price) value = value.Mid(2);
    // One editor serves both columns, so its decimals are set anew each time, before the text goes
    // in.
    cell.SetDecimalDigits(static_cast<unsigned>(price ? CUtil::GetPriceDecimalDot() : CUtil::GetCountDecimalDot()));
    cell.SetWindowTextW(value);
    CRect rc;
    grid.GetSubItemRect(nRow, price ? cols.shownPrice : nCol, LVIR_LABEL, rc);
    // The rectangle is in the grid's coordinates, but the editor is a child of the page.
    grid.MapWindowPoints(page, &rc);
    ::SetWindowPos(cell.m_hWnd, HWND_TOP, rc.left + 1, rc.top + way.top, rc.Width() - 2, 29, 0);
    // The value was read above, so emptying the cell does not lose what the editor shows.
    if (way.emptyCell) grid.SetItemText(nRow, nCol, CString());
    cell.ShowWindow(SW_SHOW);
    cell.SetFocus();
    cell.SetSel(0, -1);
    return 1;
}

DialogTemplate PageTemplate(std::initializer_list<std::pair<UINT, const wchar_t*>> labels, int labelWidth)
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 640);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    for (const auto& [id, text] : labels)
        t.items.push_back({L"STATIC", text, id, CRect(0, 0, labelWidth, 18), WS_CHILD | WS_VISIBLE});
    return t;
}

void AddHeaderItems(DialogTemplate& t, const HeaderItems& h)
{
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const DWORD edit = vis | WS_TABSTOP | ES_AUTOHSCROLL;
    t.items.push_back({L"STATIC", h.title, h.titleID, CRect(CPoint(0, 0), h.titleSize), vis});
    t.items.push_back({L"STATIC", L"", h.billNoID, CRect(CPoint(0, 0), h.billNoSize), vis});
    t.items.push_back({L"STATIC", L"0.00", h.owedID, CRect(0, 0, 100, 20), vis | SS_NOTIFY});
    if (h.exRateID) {
        t.items.push_back({L"STATIC", L"1", h.exRateID, CRect(0, 0, 60, 20), vis | SS_NOTIFY});
        // Created without WS_VISIBLE, unlike the link before it, so it starts hidden.
        t.items.push_back({L"EDIT", L"", h.exRateEditID, CRect(0, 0, 60, 22), WS_CHILD | WS_TABSTOP});
    }
    for (UINT id : h.amountIDs) t.items.push_back({L"EDIT", L"", id, CRect(0, 0, 100, 22), edit});
    t.items.push_back({L"EDIT", L"", h.remarkID, CRect(0, 0, 200, 22), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"EDIT", L"", h.addrID, CRect(0, 0, 200, 22), edit, WS_EX_CLIENTEDGE});
    // Visible but at negative coordinates, which keeps it out of view.
    if (h.hiddenID) t.items.push_back({L"EDIT", L"", h.hiddenID, CRect(-20, -20, -10, -10), vis});
    t.items.push_back({L"BUTTON", L"", h.addLineID, CRect(0, 0, 152, 53), vis});
}

void CreateHeadingFonts(CFont& title, CFont& billNo, BYTE pitchAndFamily)
{
    title.CreateFont(24, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, 0, 0, 0, 0, 0, pitchAndFamily, L"微软雅黑");
    billNo.CreateFont(20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, pitchAndFamily, L"微软雅黑");
}

std::vector<int> GridColumnWidths(CVelListCtrlNew& grid, const double* shares, int count, int width, int stretch,
                                  std::initializer_list<std::pair<int, const wchar_t*>> widest)
{
    std::vector<int> widths(static_cast<size_t>(std::max(count, 0)));
    for (int c = 0; c < count; ++c) widths[c] = static_cast<int>(width * shares[c]);
    // Without a window there is no font to measure with, and without a valid stretch column
    // nothing to take width from, so the plain shares stand.
    if (!grid.m_hWnd || stretch < 0 || stretch >= count) return widths;
    CClientDC dc(&grid);
    CFont* old = dc.SelectObject(&grid.CellFont());
    for (const auto& [col, sample] : widest) {
        if (col < 0 || col >= count || col == stretch || widths[col] <= 0) continue;
        // The text, the cell's margins of 2 on each side and a grid line.
        const int need = dc.GetTextExtent(sample).cx + 5;
        // A 50-pixel column whose text needs 65 takes 15 from the stretch column. The stretch
        // column never goes below zero, so when it runs short the earlier entries of widest are
        // served first.
        const int more = std::min(need - widths[col], widths[stretch]);
        if (more <= 0) continue;
        widths[col] += more;
        widths[stretch] -= more;
    }
    // The grid's font must be out of the device context before that is destroyed.
    dc.SelectObject(old);
    return widths;
}

bool TakeExtensionNote(const CString& text, HWND from, CVelBtn& accountBtn, CVelBtn& feeBtn, const CWnd& feePanel,
                       const CWnd& balancePanel)
{
    if (!from) {
        // An empty note leaves the button's present caption alone.
        if (!text.IsEmpty()) {
            accountBtn.SetWindowTextW(text);
            accountBtn.Invalidate();
        }
        return false;
    }
    if (from == feePanel.m_hWnd) {
        if (!text.IsEmpty()) feeBtn.SetWindowTextW(text);
        return false;
    }
    return from == balancePanel.m_hWnd;
}

void RefuseBalanceOver(CWnd* page, CWnd& balanceBtn, CBillExtendWnd& panel, double limit)
{
    CRect rc;
    balanceBtn.GetWindowRect(&rc);
    panel.ShowExtendWnd(rc.TopLeft(), 2);
    CString msg;
    msg.Format(L"扣余额不能大于总余额[%.02lf]！", limit);
    ShowPopupTips(msg, page, rc.left + 15, rc.top - 10, ARROW_TOP_LEFT, L"", 2000);
}

void OpenExtensionAt(CWnd* btn, CBillExtendWnd& show, std::initializer_list<CBillExtendWnd*> all, int style)
{
    // The other panels are hidden even when there is no button; a panel whose window was not
    // created is skipped.
    for (CBillExtendWnd* w : all)
        if (w != &show && w->m_hWnd) w->ShowWindow(SW_HIDE);
    if (!btn) return;
    CRect rc;
    btn->GetWindowRect(&rc);
    show.ShowExtendWnd(rc.TopLeft(), style);
}

PartnerFacts ReadPartnerFacts(CppSQLite3Query& q)
{
    PartnerFacts f;
    if (q.numFields() == 0 || q.eof()) return f;
    f.found = true;
    f.curName = q.getStringField(L"CurName", L"");
    // The debt is the sum of both fields: 100 opening and 50 current give 150.
    f.owed = q.getFloatField(L"InitAmount", 0) + q.getFloatField(L"CurAmount", 0);
    f.addr = q.getStringField(L"Addr", L"");
    f.paymentTime = q.getIntField(L"PaymentTime", 0);
    return f;
}

// Does not look at found: for a partner not found the defaults are shown, a debt of 0.00 and a
// term of 0.
void ShowPartnerFacts(const PartnerFacts& f, CVelStatic& owed, CVelEdit& addr, CBillExtendWnd& textPanel,
                      CVelSelectWnd& currency, bool hasSplit, const std::function<void(const CString&)>& fillSplit)
{
    CString text;
    text.Format(L"%.02lf", f.owed);
    owed.SetWindowTextW(text);
    // An address already on the page is kept, so picking another partner does not overwrite it.
    if (addr.GetWindowStr().IsEmpty()) addr.SetWindowTextW(f.addr);
    text.Format(L"%d", f.paymentTime);
    textPanel.SetItemValue(L"PaymentTime", text, false);
    if (f.curName.IsEmpty() || !hasSplit) return;
    fillSplit(f.curName);
    currency.SetSelItemWithSelOK(f.curName, 0);
    currency.EnableWindow(FALSE);
}

void CreateLineGrid(CVelListCtrlNew& grid, CWnd* page, UINT nID, const GridColumn* columns, int count, int picColumn,
                    CWnd& addLine)
{
    // LVS_OWNERDATA makes this a virtual list, which asks its owner for the row texts.
    grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 0, 100, 100), page, nID);
    for (int i = 0; i < count; ++i) grid.InsertColumn(i, columns[i].title, columns[i].align, 0);
    grid.SetItemHeight(40);
    grid.SetHeaderShow(1, 24);
    grid.SetSortEnable(0);
    grid.SetShowProdPic(picColumn, 1);
    // The button becomes the grid's child, so its position counts from the grid's client area and
    // its click notification goes to the grid. The grid must therefore exist first.
    addLine.SetParent(&grid);
}

void CreateCellEditor(CVelNumberEdit& cell, CWnd* page, UINT nID)
{
    cell.Create(WS_CHILD | ES_AUTOHSCROLL | ES_RIGHT, CRect(0, 0, 60, 28), page, nID);
    cell.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    cell.ShowWindow(SW_HIDE);
}

void ShowRowMenu(CWnd* owner)
{
    CMenu menu;
    menu.CreatePopupMenu();
    const std::pair<UINT, const wchar_t*> items[] = {
        {ID_ADD_ROW, L"新增空白行"}, {ID_EDIT_ROW, L"修改当前行"}, {ID_DELETE_ROW, L"删除当前行"}, {ID_CLEAR_ROW, L"清空当前行"}};
    for (const auto& [id, text] : items) {
        if (id != ID_ADD_ROW) menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, id, text);
    }
    CPoint pt;
    ::GetCursorPos(&pt);
    // The skin is switched on just for this menu and off again while its handle is still valid;
    // TrackPopupMenu returns once the menu has closed.
    CMenuMgr::GetInstance()->EnableSkinMenu(1, menu.m_hMenu, owner->m_hWnd);
    menu.TrackPopupMenu(TPM_LEFTBUTTON, pt.x, pt.y, owner);
    CMenuMgr::GetInstance()->EnableSkinMenu(0, menu.m_hMenu, owner->m_hWnd);
    menu.DestroyMenu();
}

void EnableForLock(CWnd& page, bool locked)
{
    static const wchar_t* const kinds[] = {L"Button", L"Edit", L"SysDateTimePick32", L"SysListView32", L"VelSelectWnd",
                                           L"VelEditPanel"};
    // Walks direct children by window class, so controls inside a panel or the grid are not
    // visited themselves. Unlocking enables each listed kind, so a field disabled for another
    // reason has to be disabled again afterwards.
    for (CWnd* w = page.GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
        wchar_t cls[64] = {};
        ::GetClassName(w->m_hWnd, cls, 64);
        for (const wchar_t* k : kinds)
            if (CString(cls).CompareNoCase(k) == 0) w->EnableWindow(!locked);
    }
}

COleDateTime KeepBillDateInRange(CVelDateTime& picker)
{
    COleDateTime t = PickedDate(picker);
    // The status is tested first because an invalid date has no meaningful year; such a date and
    // one in 1999 both become 2000-01-01.
    if (t.GetStatus() != COleDateTime::valid || t.GetYear() < 2000) {
        t = COleDateTime(2000, 1, 1, 0, 0, 0);
        picker.SetTime(t);
    } else if (t.GetYear() > 2100) {
        t = COleDateTime(2099, 12, 31, 0, 0, 0);
        picker.SetTime(t);
    }
    return t;
}

COleDateTime PickedDate(CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    return t;
}

CString WindowText(const CWnd& w)
{
    CString s;
    const_cast<CWnd&>(w).GetWindowText(s);
    return s;
}

CString ItemText(const CWnd& page, UINT nID)
{
    CWnd* w = const_cast<CWnd&>(page).GetDlgItem(nID);
    // A missing item and an empty field both give an empty string, so callers cannot tell them
    // apart.
    return w ? WindowText(*w) : CString();
}

void ShowBillNumber(CVelStatic& label, const CString& code, bool locked)
{
    CString no;
    no.Format(L"No：%s", code.GetString());
    if (locked) no += L"(锁定)";
    label.SetWindowTextW(no);
    label.StaticUpdata();
}

void Bubble(CWnd* page, CWnd& at, const CString& text, bool fromBottom, int dy)
{
    CRect rc;
    at.GetWindowRect(&rc);
    // Screen coordinates grow downwards, so a negative dy lifts the bubble: a bottom edge at 300
    // with dy -5 points at 295.
    ShowPopupTips(text, page, rc.left + 15, (fromBottom ? rc.bottom : rc.top) + dy, ARROW_TOP_LEFT, L"", 2000);
}

std::optional<int> AskBeforeClose(CWnd* page, bool anyProduct, bool changed)
{
    // Either condition alone is enough to close without asking.
    if (!anyProduct || !changed) return CLOSE_TAB;
    switch (AskSaveBill(page)) {
    case BACK_TO_BILL: return KEEP_TAB;
    case DISCARD_BILL: return CLOSE_TAB;
    case SAVE_BILL: break;
    }
    // Reached when the user chose to save: the caller must run its save and decide from the result
    // whether the tab closes.
    return std::nullopt;
}

} // namespace vel::billedit
