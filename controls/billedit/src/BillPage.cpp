/*
 * Carries out the window chores that bill pages share: building the grid and its cell editor,
 * showing the row menu, locking fields, reading texts and dates, and asking before a tab closes.
 * The functions keep no state between calls; each works on the windows passed in, so those must
 * already exist, except the grid and the cell editor, which are created here. Choices go back to
 * the page, as a menu command or as a return value.
 */
#include "BillPage.h"

#include "MenuMgr.h"
#include "Util.h"
#include "VelControlApi.h"

#include <utility>

namespace vel::billedit {

void CreateLineGrid(CVelListCtrlNew& grid, CWnd* page, UINT nID, const GridColumn* columns, int count, int picColumn,
                    CWnd& addLine)
{
    grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 0, 100, 100), page, nID);
    for (int i = 0; i < count; ++i) grid.InsertColumn(i, columns[i].title, columns[i].align, 0);
    grid.SetItemHeight(40);
    grid.SetHeaderShow(1, 24);
    grid.SetSortEnable(0);
    grid.SetShowProdPic(picColumn, 1);
    // Needs the grid's window, so it follows Create; from here on the button's position counts
    // from the grid's client area.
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
    CMenuMgr::GetInstance()->EnableSkinMenu(1, menu.m_hMenu, owner->m_hWnd);
    // Without TPM_RETURNCMD the choice is posted to the owner as WM_COMMAND. The call returns once
    // the menu has closed, so unskinning and destroying it afterwards is in order.
    menu.TrackPopupMenu(TPM_LEFTBUTTON, pt.x, pt.y, owner);
    CMenuMgr::GetInstance()->EnableSkinMenu(0, menu.m_hMenu, owner->m_hWnd);
    menu.DestroyMenu();
}

void EnableForLock(CWnd& page, bool locked)
{
    static const wchar_t* const kinds[] = {L"Button", L"Edit", L"SysDateTimePick32", L"SysListView32", L"VelSelectWnd",
                                           L"VelEditPanel"};
    // Visits direct children only; controls nested in a panel keep their own enabled flag.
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
    // The status is tested first because an invalid date has no usable year. For example,
    // 1999-12-31 becomes 2000-01-01 at midnight.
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
    // Screen coordinates: with a bottom edge at 300 and dy 5, the tip points at 305.
    ShowPopupTips(text, page, rc.left + 15, (fromBottom ? rc.bottom : rc.top) + dy, ARROW_TOP_LEFT, L"", 2000);
}

std::optional<int> AskBeforeClose(CWnd* page, bool anyProduct, bool changed)
{
    if (!anyProduct || !changed) return CLOSE_TAB;
    switch (AskSaveBill(page)) {
    case BACK_TO_BILL: return KEEP_TAB;
    case DISCARD_BILL: return CLOSE_TAB;
    case SAVE_BILL: break;
    }
    // CLOSE_TAB is 0, so callers must test whether a value is present, not whether it is zero.
    return std::nullopt;
}

} // namespace vel::billedit
