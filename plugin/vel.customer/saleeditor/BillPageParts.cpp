/*
 * Pops up the row menu, switches a page's controls with the lock, and limits a picked date. The
 * functions keep no state of their own: each works on the window or picker its caller hands in.
 */
#include "BillPageParts.h"

#include "MenuMgr.h"

#include <utility>

namespace vel::billpage {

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
    // Skinning is switched on for this popup alone and off again after TrackPopupMenu returns. The
    // second call needs the menu handle, so DestroyMenu must stay last.
    CMenuMgr::GetInstance()->EnableSkinMenu(1, menu.m_hMenu, owner->m_hWnd);
    menu.TrackPopupMenu(TPM_LEFTBUTTON, pt.x, pt.y, owner);
    CMenuMgr::GetInstance()->EnableSkinMenu(0, menu.m_hMenu, owner->m_hWnd);
    menu.DestroyMenu();
}

void EnableForLock(CWnd* page, bool locked)
{
    static const wchar_t* const kinds[] = {L"Button", L"Edit", L"SysDateTimePick32", L"SysListView32", L"VelSelectWnd",
                                           L"VelEditPanel"};
    for (CWnd* w = page->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
        wchar_t cls[64] = {};
        ::GetClassName(w->m_hWnd, cls, 64);
        for (const wchar_t* k : kinds)
            if (CString(cls).CompareNoCase(k) == 0) w->EnableWindow(!locked);
    }
}

COleDateTime KeepBillDateInRange(CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    // An unreadable date is treated like one before 2000: both become the first day of 2000, and
    // the picker is set to match.
    if (t.GetStatus() != COleDateTime::valid || t.GetYear() < 2000) {
        t = COleDateTime(2000, 1, 1, 0, 0, 0);
        picker.SetTime(t);
    } else if (t.GetYear() > 2100) {
        t = COleDateTime(2099, 12, 31, 0, 0, 0);
        picker.SetTime(t);
    }
    return t;
}

} // namespace vel::billpage
