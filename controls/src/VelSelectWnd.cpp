/*
 * Combines an edit, painted drop and add buttons, and a pop-up grid into one selector control. The
 * edit passes its messages to the owner first, and a released key filters the grid by the typed
 * text. A pick arrives as MSG_PICK, is written to the edit and sent on to the parent; text that
 * fits no row is reported as a pick without text. The pop-up does not travel with the main window,
 * so one hook shared by all live selectors forwards main window moves and page changes, on which
 * they hide their lists.
 */
#include "VelSelectWnd.h"

#include "MainTabItem.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "SelectRows.h"
#include "SkinWindowClass.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <algorithm>
#include <vector>

namespace {

const wchar_t kVelSelectWndClass[] = L"VelSelectWnd";
const wchar_t kVelSelectWndProp[] = L"proc_selectclass";
int g_nextEditId = 8000;
// Windows of the selectors now alive. The list decides how long the hook stays and whom it
// notifies.
std::vector<HWND> g_selectors;
HHOOK g_velSelectWndHook = nullptr;

CVelImage* VelSelectWndImage(const wchar_t* key) { return CVelImageMgr::GetInstance()->GetImage(key); }

} // namespace

// The owner decides first: true means the message is used up and result is the answer; otherwise
// the edit handles it as usual.
LRESULT CVelSelectEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (m_pOwner && m_pOwner->OnEditMessage(message, wParam, lParam, &result)) return result;
    return CVelEdit::WindowProc(message, wParam, lParam);
}

CVelSelectWnd::CVelSelectWnd()
{
    vel::skin::RegisterSkinClass(kVelSelectWndClass);
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, GB2312_CHARSET, 0, 0, 0, FF_SWISS, L"宋体");
    // Set before any window exists, so the edit forwards messages from its creation on.
    m_edit.m_pOwner = this;
}

// Called from the destructor, from WM_DESTROY and from a repeated Create; m_hSelf is null once the
// window is off the list, which makes a second call do nothing. It keeps its own copy of the
// handle for the lookup.
void CVelSelectWnd::Unlist()
{
    if (!m_hSelf) return;
    g_selectors.erase(std::remove(g_selectors.begin(), g_selectors.end(), m_hSelf), g_selectors.end());
    m_hSelf = nullptr;
    // The hook stays while any selector lives: the others still follow the main window.
    if (g_velSelectWndHook && g_selectors.empty()) {
        UnhookWindowsHookEx(g_velSelectWndHook);
        g_velSelectWndHook = nullptr;
    }
}

CVelSelectWnd::~CVelSelectWnd()
{
    // Leaving the list first stops the hook from sending to a window that is being taken apart.
    // The font goes last because the edit uses it.
    Unlist();
    if (m_edit.m_hWnd) {
        ::RemoveProp(m_edit.m_hWnd, kVelSelectWndProp);
        m_edit.DestroyWindow();
    }
    if (m_drop.m_hWnd) m_drop.DestroyWindow();
    if (m_hWnd) DestroyWindow();
    m_font.DeleteObject();
}

bool CVelSelectWnd::HookInstalled() { return g_velSelectWndHook != nullptr; }
int CVelSelectWnd::LiveCount() { return static_cast<int>(g_selectors.size()); }

// Can be called again: the old windows are then destroyed and built anew, and the edit takes the
// control id this window had instead of a new number. Returns 0 if the window cannot be created,
// in which case there is no edit, pop-up or list entry either.
int CVelSelectWnd::Create(CWnd* parent, UINT id, int listType, int style)
{
    UINT editId = 0;
    if (m_hWnd) {
        editId = static_cast<UINT>(GetDlgCtrlID());
        Unlist();
        if (m_edit.m_hWnd) m_edit.DestroyWindow();
        if (m_drop.m_hWnd) m_drop.DestroyWindow();
        DestroyWindow();
    }
    m_hParent = parent ? parent->m_hWnd : nullptr;
    m_nListType = listType;
    m_nStyle = style;
    if (!CWnd::CreateEx(0, kVelSelectWndClass, L"VelSelectWnd", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hParent,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return 0;
    if (!editId) editId = static_cast<UINT>(g_nextEditId++);
    m_edit.SetEnableEdge(0);
    m_edit.Create(0x50000080, CRect(0, 0, 10, 10), this, editId);
    m_edit.SetFont(&m_font);
    m_drop.Create(this, listType);
    m_drop.SetMultiSel(style == 0 ? 1 : 0);
    // Ticks are the way to take several; a click takes one.
    m_drop.SetClickPicks(style == 0 ? 1 : 0);
    if (listType == 1) SetListSize(520, 300);
    if (listType == 0 || listType == 1 || listType == 10) m_bAdd = 1;
    // Installed by the first selector and bound to the calling thread, so selectors have to be
    // created on the thread of the main window.
    if (!g_velSelectWndHook) g_velSelectWndHook = SetWindowsHookEx(WH_CALLWNDPROC, &CVelSelectWnd::HookProc, nullptr, GetCurrentThreadId());
    g_selectors.push_back(m_hWnd);
    m_hSelf = m_hWnd;
    ::SetProp(m_edit.m_hWnd, kVelSelectWndProp, reinterpret_cast<HANDLE>(this));
    // Last, because the width of the edit depends on m_bAdd, which the list type has just set.
    PlaceEdit();
    return 1;
}

// Position of the id within the fields of a row, by list type. Rows may be shorter, so callers
// compare it with the field count before using it.
int CVelSelectWnd::IdField() const { return m_nListType == 1 ? 14 : m_nListType == 14 ? 9 : 3; }

void CVelSelectWnd::SetListData(const CStringArray& rows)
{
    m_drop.SetRows(rows);
    // Hides a list still open on the old rows. The text in the edit stays as it is.
    if (m_hWnd) ShowListCtrl(HIDE_LIST);
}

void CVelSelectWnd::SetListData(const std::shared_ptr<const CVelProdRows>& rows)
{
    m_drop.SetRows(rows);
    if (m_hWnd) ShowListCtrl(HIDE_LIST);
}

void CVelSelectWnd::SetListSource(CVelSelectWndEx::RowSource source)
{
    m_drop.SetRowSource(std::move(source));
    if (m_hWnd) ShowListCtrl(HIDE_LIST);
}

void CVelSelectWnd::DeleteAllItem() { m_drop.DeleteAllRows(); }
int CVelSelectWnd::GetItemCount() const { return const_cast<CVelSelectWndEx&>(m_drop).RowCount(); }

CString CVelSelectWnd::GetItemByIndex(int index) const
{
    if (index < 0 || index >= GetItemCount()) return CString();
    return const_cast<CVelSelectWndEx&>(m_drop).Row(index);
}

// Leaves first and second untouched when the row has fewer than two fields; the result is 0 either
// way.
int CVelSelectWnd::GetItemByIndex(int index, CString& first, CString& second) const
{
    const CString row = GetItemByIndex(index);
    const std::vector<CString> f = vel::select::Fields(row);
    if (f.size() >= 2) {
        first = f[0];
        second = f[1];
    } else {
        vel::select::RefuseShortRow(row, f.size(), 2, L"first two fields");
    }
    return 0;
}

// Reads the last pick, not the list: row counts the rows of that pick, which may be several after
// a multiple choice. The field comes first in the argument list. After LostSelection there is no
// pick left to read.
CString CVelSelectWnd::GetSelValByIndex(int field, int row) const
{
    const std::vector<CString> rows = vel::select::Rows(m_strLastSel);
    if (row < 0 || row >= static_cast<int>(rows.size())) return CString();
    const std::vector<CString> f = vel::select::Fields(rows[static_cast<size_t>(row)]);
    if (field < 0 || field >= static_cast<int>(f.size())) return CString();
    return f[static_cast<size_t>(field)];
}

CString CVelSelectWnd::GetCurrentID() const
{
    if (!m_drop.m_hWnd) return L"-1";
    return m_drop.GetCurrentID();
}

// Changes the text of the edit and nothing else: the current id and the last pick stay, and the
// parent is not told. A bad index clears the edit.
int CVelSelectWnd::SetSelItemByIndex(int index)
{
    const std::vector<CString> f = vel::select::Fields(GetItemByIndex(index));
    if (index >= 0 && index < GetItemCount() && !f.empty()) {
        m_edit.SetWindowTextW(f[0]);
        return 1;
    }
    m_edit.SetWindowTextW(L"");
    return 0;
}

// Ignores case and takes the first row that matches; rows too short to have the field are passed
// over. The matching row needs at least two fields, otherwise the edit is cleared as if nothing
// had been found.
int CVelSelectWnd::SetSelItemByVal(CString value, int field)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        const std::vector<CString> f = vel::select::Fields(GetItemByIndex(i));
        if (field < 0 || field >= static_cast<int>(f.size())) continue;
        if (f[static_cast<size_t>(field)].CompareNoCase(value) != 0) continue;
        if (f.size() > 1) {
            m_edit.SetWindowTextW(f[0]);
            return 1;
        }
        break;
    }
    m_edit.SetWindowTextW(L"");
    return 0;
}

int CVelSelectWnd::SetSelItemWithSelOK(CString value, int field)
{
    // Removing the filter first makes the loop search the whole list.
    m_drop.Filter(L"");
    for (int line = 0; line < m_drop.Grid().GetItemCount(); ++line) {
        // Grid column c shows field c - 1.
        if (m_drop.Grid().GetItemText(line, field + 1).CompareNoCase(value) != 0) continue;
        m_drop.MoveCurrent(CVelSelectWndEx::MOVE_DOWN);
        while (m_drop.GetCurrentRow() != line) m_drop.MoveCurrent(CVelSelectWndEx::MOVE_DOWN);
        if (m_drop.IsMultiSel()) m_drop.PickHighlighted();
        else m_drop.Pick();
        break;
    }
    return 1;
}

void CVelSelectWnd::SetWindowTextW(const wchar_t* text)
{
    if (!m_edit.m_hWnd) return;
    m_edit.SetWindowTextW(text);
    const int len = m_edit.GetWindowTextLength();
    m_edit.SetSel(len, len);
    // Brings the current id into line with the text, so that RowMatchesCurrent accepts it when the
    // edit loses focus. If no row has this text, the old id stays.
    const int row = m_drop.FindFirstField(CString(text));
    if (row < 0) return;
    const std::vector<CString> f = vel::select::Fields(GetItemByIndex(row));
    if (f.size() >= 4 && IdField() < static_cast<int>(f.size())) m_drop.SetCurrentID(f[static_cast<size_t>(IdField())]);
}

void CVelSelectWnd::GetWindowTextW(CString& text) const
{
    text = m_edit.m_hWnd ? m_edit.GetWindowStr() : CString();
}

void CVelSelectWnd::SetWindowTips(CString tips)
{
    if (m_edit.m_hWnd) m_edit.SetTips(tips);
}

// Places the pop-up and shows or hides it; hiding also moves it. It is never narrower than the
// control.
void CVelSelectWnd::ShowListCtrl(int flag)
{
    if (!m_hWnd || !m_drop.m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    ClientToScreen(&rc);
    CRect work;
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const int width = static_cast<int>(m_nListWidth) > rc.Width() ? static_cast<int>(m_nListWidth) : rc.Width();
    const int height = static_cast<int>(m_nListHeight);
    const CPoint probe(rc.left, rc.bottom + height + 1);
    // Below if the list fits in the work area, else above. With a work area ending at 1040 and a
    // height of 300, a control ending at 700 probes 1001 and opens at 701; one from 776 to 800
    // probes 1101 and opens at 475.
    const int y = work.PtInRect(probe) ? rc.bottom + 1 : rc.top - height - 1;
    const bool show = flag == SHOW_LIST;
    // Showing the grid must not take the typing away from the edit.
    const HWND focus = ::GetFocus();
    // While this is set OnEditLostFocus ignores focus changes, which would otherwise hide the list
    // being shown. It is cleared after the focus has been put back.
    m_bPlacing = 1;
    ::SetWindowPos(m_drop.m_hWnd, HWND_TOP, rc.left, y, width, height,
                        SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    m_bListShown = show ? 1 : 0;
    // The window system may have moved the keyboard to the shown pop-up.
    if (show && focus && ::IsWindow(focus)) ::SetFocus(focus);
    m_bPlacing = 0;
}

void CVelSelectWnd::HideDropWnd(int hide)
{
    if (!m_drop.m_hWnd) return;
    if (hide) {
        m_drop.ShowWindow(SW_HIDE);
        m_bListShown = 0;
    } else {
        ShowListCtrl(SHOW_LIST);
    }
}

void CVelSelectWnd::SetEditEnable(int enable)
{
    // Read-only also stops filtering by typed text and makes OnPaint use the disabled arrow.
    m_bReadOnly = enable ? 0 : 1;
    if (m_edit.m_hWnd) m_edit.SetReadOnly(m_bReadOnly);
}

void CVelSelectWnd::SetEditFocus()
{
    if (m_edit.m_hWnd && m_edit.IsWindowEnabled()) m_edit.SetFocus();
}

// The edit and the control itself count; focus inside the pop-up grid does not.
int CVelSelectWnd::IsFocus() const
{
    const HWND f = ::GetFocus();
    return f && (f == m_edit.m_hWnd || f == m_hWnd) ? 1 : 0;
}

// Takes effect when the list is next placed.
void CVelSelectWnd::SetListSize(unsigned width, unsigned height)
{
    m_nListWidth = width;
    m_nListHeight = height;
}

void CVelSelectWnd::SetListMulSel(int on)
{
    // Asked for on purpose: several rows are ticked before 确定.
    m_drop.SetMultiSel(on);
    m_drop.SetClickPicks(on ? 0 : 1);
}

int CVelSelectWnd::SetDrawDropDownBtn(int on)
{
    m_bDrawDrop = on;
    PlaceEdit();
    return 1;
}

void CVelSelectWnd::SetBkImage(CString normal, CString focused)
{
    m_strBkNormal = normal;
    m_strBkFocus = focused.IsEmpty() ? normal : focused;
    if (m_hWnd) Invalidate();
}

// In a control 200 wide with an add button, the drop button spans 148 to 169 and the add button
// 175 to 200. Painting and hit testing share these rectangles.
CRect CVelSelectWnd::GetDropBtnRect() const
{
    CRect rc;
    GetClientRect(&rc);
    const int r = rc.right - (m_bAdd ? 30 : 0);
    return CRect(r - 22, rc.top, r - 1, rc.bottom);
}

CRect CVelSelectWnd::GetAddBtnRect() const
{
    CRect rc;
    GetClientRect(&rc);
    return CRect(rc.right - 25, rc.top, rc.right, rc.bottom);
}

void CVelSelectWnd::PlaceEdit()
{
    if (!m_hWnd || !m_edit.m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    // Ends the edit where the drop button begins: at width 200 with an add button, 2 + (200 - 54)
    // = 148. The control is created 10 wide, where the subtraction goes negative, hence the lower
    // limit of 0.
    const int less = m_bAdd ? 54 : m_bDrawDrop ? 24 : 5;
    m_edit.MoveWindow(rc.left + 2, rc.top + 5, std::max(0, rc.Width() - less), std::max(0, rc.Height() - 7));
    // In styles 2 and 3 the edit is hidden but still holds the text, which OnPaint reads and
    // draws.
    m_edit.ShowWindow(m_nStyle == 2 || m_nStyle == 3 ? SW_HIDE : SW_SHOW);
}

// Tells the parent that nothing is chosen, by a MSG_PICK whose text pointer is null; the parent
// has to expect that. The text in the edit is left alone.
void CVelSelectWnd::LostSelection()
{
    m_strLastSel.Empty();
    if (m_hParent) ::SendMessage(m_hParent, MSG_PICK, 0, GetDlgCtrlID());
}

bool CVelSelectWnd::OnEditMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_KEYDOWN:
        // The arrow keys move the highlight in the grid and then still go on to the edit.
        if (wParam == VK_DOWN) m_drop.MoveCurrent(CVelSelectWndEx::MOVE_DOWN);
        else if (wParam == VK_UP) m_drop.MoveCurrent(CVelSelectWndEx::MOVE_UP);
        else if (wParam == VK_ESCAPE) {
            // Escape closes an open list and nothing more.
            if (m_drop.m_hWnd && m_drop.IsWindowVisible()) HideDropWnd(1);
            // Used up even when no list is open, so Escape does not reach the edit.
            return true;
        } else if (wParam == VK_F1) {
            if (HWND main = CUtil::GetVelMainDlgHwnd()) ::PostMessage(main, WM_KEYDOWN, VK_F1, 0);
            return true;
        } else if (wParam == VK_RETURN && m_drop.m_hWnd && m_drop.IsWindowVisible()) {
            m_drop.PickHighlighted();
            return true;
        }
        return false;
    case WM_GETDLGCODE: {
        // An open list keeps Escape and Enter from the dialog around it, as a
        // dropped-down combo box does: they close the list or pick from it.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        // For WM_GETDLGCODE lParam points to the key message in question, or is null when the
        // dialog asks in general.
        const bool listKey = key && key->message == WM_KEYDOWN && (key->wParam == VK_ESCAPE || key->wParam == VK_RETURN);
        if (!listKey || !m_drop.m_hWnd || !m_drop.IsWindowVisible()) return false;
        *result = DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        return true;
    }
    case WM_CHAR:
        // The character message is separate from WM_KEYDOWN, so using up the key press does not
        // stop it.
        return wParam == VK_ESCAPE || (wParam == VK_RETURN && m_bListShown);
    case WM_KEYUP:
        // The release is used because the edit has taken in the character by then. Enter is left
        // out, since it picks and must not filter again.
        if (wParam != VK_RETURN) OnKeyReleased(static_cast<UINT>(wParam));
        return false;
    case 0x0302: // paste
        return m_nStyle == 2 || m_nStyle == 3;
    case WM_KILLFOCUS:
        OnEditLostFocus(reinterpret_cast<HWND>(wParam));
        return false;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (m_bShowOnClick && m_drop.Filter(L"")) ShowListCtrl(SHOW_LIST);
        return false;
    }
    (void)lParam;
    (void)result;
    return false;
}

void CVelSelectWnd::OnKeyReleased(UINT key)
{
    const CString text = m_edit.GetWindowStr();
    int matched = 0;
    const int placing = m_bPlacing;
    m_bPlacing = 1;
    // Filters when the text has changed since the last release or pick. A read-only or unchanged
    // edit that is empty gets the full list back.
    if (!m_bReadOnly && text != m_strLastTyped) matched = m_drop.Filter(text);
    else if (text.IsEmpty()) matched = m_drop.Filter(L"");
    m_strLastTyped = text;
    if (matched) ShowListCtrl(SHOW_LIST);
    // ShowListCtrl has reset the flag to 0, so it is raised again for the focus change below; the
    // value found on entry is restored after that.
    m_bPlacing = 1;
    if (m_edit.m_hWnd && ::GetFocus() != m_edit.m_hWnd) m_edit.SetFocus();
    m_bPlacing = placing;
    if (key == VK_BACK || key == VK_DELETE) {
        // Shortening the text is not yet a lost selection; emptying it is.
        if (text.IsEmpty()) LostSelection();
    } else if (!matched && m_nListType != 16) {
        LostSelection();
    }
}

// Several rows may share a name, so the id has to agree too: with "Bolt" under ids 7 and 9 and a
// current id of 9, the second row matches. While there is no current id, a row with this name and
// any id will do.
bool CVelSelectWnd::RowMatchesCurrent(const CString& text) const
{
    const CString cur = m_drop.GetCurrentID();
    const size_t idf = static_cast<size_t>(IdField());
    for (int i = 0; i < GetItemCount(); ++i) {
        const std::vector<CString> f = vel::select::Fields(GetItemByIndex(i));
        if (f.empty() || f[0] != text) continue;
        if (idf < f.size() && (f[idf] == cur || (cur.IsEmpty() && !f[idf].IsEmpty()))) return true;
    }
    return false;
}

void CVelSelectWnd::OnEditLostFocus(HWND newFocus)
{
    if (m_bPlacing) return;
    // Moving to the pop-up, its children or the control itself is not leaving. A null newFocus
    // counts as leaving and closes the list.
    if (newFocus && (newFocus == m_drop.m_hWnd || ::IsChild(m_drop.m_hWnd, newFocus) || newFocus == m_edit.m_hWnd ||
                     newFocus == m_hWnd))
        return;
    HideDropWnd(1);
    if (m_nListType == 16) return;
    if (!RowMatchesCurrent(m_edit.GetWindowStr())) LostSelection();
}

// A single row, also when it comes from a multiple choice, goes into the edit. Several rows leave
// the edit as it is and are just passed on.
void CVelSelectWnd::OnPicked(const wchar_t* ptext, int multi)
{
    const CString text(ptext ? ptext : L"");
    if (!text.IsEmpty()) {
        CString row;
        std::vector<CString> f;
        if (multi) {
            const std::vector<CString> rows = vel::select::Rows(text);
            if (rows.size() == 1) {
                row = rows[0];
                f = vel::select::Fields(row);
            }
        } else {
            row = text;
            f = vel::select::Fields(row);
            // A refused row ends here: the last pick is unchanged and the parent hears nothing.
            if (vel::select::RefuseShortRow(row, f.size(), 2, L"pick")) return;
        }
        if (f.size() >= 2) {
            m_strCurrency = m_nStyle == 2 && f.size() > 2 ? f[2] : CString();
            // A picked row carries the text to show in field 1, whereas SetSelItemByIndex takes it
            // from field 0 of a list row.
            m_edit.SetWindowTextW(f[1]);
            // The whole text is selected, so typing replaces it.
            m_edit.SetSel(0, -1);
            if (m_nStyle != 2) {
                m_hFocusAtPick = ::GetFocus();
                SetTimer(TIMER_FOCUS, 50, nullptr);
            }
        }
        Invalidate();
        m_nSelectAll = m_drop.GetSelectAllState();
    }
    // Stored before the parent is told, so that its handler can already call GetSelValByIndex.
    m_strLastSel = text;
    // Keeps the next key release from taking the picked text for typed text.
    m_strLastTyped = m_edit.GetWindowStr();
    // The pointer is valid during this call; a parent that needs the text later must copy it.
    if (m_hParent) ::SendMessage(m_hParent, MSG_PICK, reinterpret_cast<WPARAM>(static_cast<const wchar_t*>(text)),
                                 GetDlgCtrlID());
    m_bListShown = 0;
}

void CVelSelectWnd::OnAddButton()
{
    CString text = m_edit.GetWindowStr();
    if (m_nListType == 1) {
        const int sel = m_drop.Grid().m_hWnd ? m_drop.Grid().GetCurSel() : -1;
        // Grid column 15 shows field 14, which is the id field of list type 1. Without a
        // highlighted row the typed text is sent instead.
        CString arg = sel >= 0 ? m_drop.Grid().GetItemText(sel, 15) : text;
        if (m_hParent) ::SendMessage(m_hParent, MSG_ADD, reinterpret_cast<WPARAM>(static_cast<const wchar_t*>(arg)),
                                     GetDlgCtrlID());
        return;
    }
    if (m_nListType == 0 && CUtil::GetMemoryValue(L"_VELSOFTVER") == L"EYE") {
        if (m_hParent) ::SendMessage(m_hParent, MSG_ADD_CUST, reinterpret_cast<WPARAM>(static_cast<const wchar_t*>(text)), 0);
        return;
    }
    CString code = m_nListType == 10 ? L"FXJGYS01" : L"FKHGLXZ01";
    if (m_nListType == 0 && text == L"默认客户") {
        // The system's default customer may not be changed: the user gets a tip, and the function
        // code is dropped from the message.
        ShowToolTips(L"系统默认客户不能修改！", this, 96, 0, 0, 1000, 380, 32);
        code.Empty();
    }
    if (HWND main = CUtil::GetVelMainDlgHwnd())
        ::SendMessage(main, MSG_OPEN_FUNC, reinterpret_cast<WPARAM>(static_cast<const wchar_t*>(text)),
                      reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(code)));
}

LRESULT CALLBACK CVelSelectWnd::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
    const HWND main = CUtil::GetVelMainDlgHwnd();
    // Reacts to messages sent to the main window alone, so the messages sent on to the selectors
    // below do not trigger it again.
    if (code >= 0 && cwp && main && cwp->hwnd == main) {
        UINT forward = 0;
        if (cwp->message == WM_MOVE) forward = WM_MOVE;
        else if (cwp->message == MSG_PAGE || cwp->message == MSG_PAGE2) forward = MSG_PAGE;
        if (forward) {
            // A copy, because a selector destroyed while handling the message removes itself from
            // g_selectors. IsWindow skips those that have gone in the meantime.
            const std::vector<HWND> all = g_selectors;
            for (HWND h : all)
                if (::IsWindow(h)) ::SendMessage(h, forward, cwp->wParam, cwp->lParam);
        }
    }
    return CallNextHookEx(g_velSelectWndHook, code, wParam, lParam);
}

LRESULT CVelSelectWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_PICK:
        OnPicked(reinterpret_cast<const wchar_t*>(wParam), static_cast<int>(lParam));
        return 0;
    case MSG_PAGE:
        if (wParam) {
            HideDropWnd(1);
            CWnd* page = MainTabPage(wParam);
            // Answers 1 when the page named by wParam is the parent of this selector.
            return page && page->m_hWnd == m_hParent ? 1 : 0;
        }
        return 0;
    case WM_DESTROY:
        // Destroyed with its parent before the object goes: leave the list now.
        Unlist();
        break;
    case WM_MOVE:
    case WM_SIZE:
        // WM_MOVE also comes from HookProc when the main window moves. Both messages can arrive
        // during CreateEx, before edit and pop-up exist, so the two calls check the handles
        // themselves.
        HideDropWnd(1);
        PlaceEdit();
        break;
    case WM_TIMER:
        if (wParam == TIMER_FOCUS) {
            // One shot: OnPicked starts the timer anew for the next pick.
            KillTimer(TIMER_FOCUS);
            // The edit takes the keyboard back after a pick, but not from a
            // field the user has gone on to since.
            const HWND f = ::GetFocus();
            const bool ours = !f || f == m_hFocusAtPick || f == m_hWnd || f == m_edit.m_hWnd ||
                              (m_drop.m_hWnd && (f == m_drop.m_hWnd || ::IsChild(m_drop.m_hWnd, f)));
            if (ours && m_edit.m_hWnd && m_edit.IsWindowEnabled()) m_edit.SetFocus();
            return 0;
        }
        break;
    case WM_MOUSEMOVE: {
        const CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        // 2 is the add button, 1 the drop button and 3 the rest of the control. m_nPressed uses
        // the same numbers, with 0 for neither button.
        const int hover = m_bAdd && GetAddBtnRect().PtInRect(pt) ? 2 : GetDropBtnRect().PtInRect(pt) ? 1 : 3;
        if (hover != m_nHover) {
            m_nHover = hover;
            Invalidate();
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        const CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        m_nPressed = m_bAdd && GetAddBtnRect().PtInRect(pt) ? 2 : GetDropBtnRect().PtInRect(pt) ? 1 : 0;
        Invalidate();
        return 0;
    }
    case WM_LBUTTONUP: {
        const CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        const int was = m_nPressed;
        m_nPressed = 0;
        Invalidate();
        // A button acts when press and release both fall on it.
        if (was == 2 && GetAddBtnRect().PtInRect(pt)) {
            OnAddButton();
        } else if (was == 1 && GetDropBtnRect().PtInRect(pt) && m_nStyle != 2 && m_nStyle != 3) {
            // The arrow offers the full list whatever has been typed. A second click closes an
            // open list, and an empty list is not opened.
            const int had = m_drop.Filter(L"");
            SetEditFocus();
            if (m_bListShown || !had) HideDropWnd(1);
            else ShowListCtrl(SHOW_LIST);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_F1) {
            if (HWND main = CUtil::GetVelMainDlgHwnd()) ::PostMessage(main, WM_KEYDOWN, VK_F1, 0);
            return 0;
        }
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CVelSelectWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelSelectWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDC dc(&paint, client, 1);
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    const HDC hdc = dc->GetSafeHdc();
    // Styles 2 and 3 show plain text on a flat ground in place of the edit and its frame.
    const bool display = m_nStyle == 2 || m_nStyle == 3;
    if (!display) {
        const bool focused = m_nHover || IsFocus();
        CRect back = client;
        if (m_bAdd) back.right -= 30;
        if (CVelImage* img = VelSelectWndImage(focused ? m_strBkFocus : m_strBkNormal); img && img->IsValid())
            img->Draw9grid(hdc, back, CRect(4, 4, 4, 4));
    } else {
        CRect inner = client;
        inner.DeflateRect(2, 2);
        dc->FillSolidRect(&inner, RGB(244, 245, 250));
        CRect textRc = inner;
        if (m_nStyle == 2) {
            CString key;
            key.Format(L"\\images\\currency\\%s.png", static_cast<const wchar_t*>(m_strCurrency));
            if (CVelImage* img = VelSelectWndImage(key); img && img->IsValid())
                img->Draw(hdc, inner.left, inner.top, 28, inner.Height());
            // The 33 pixels for the picture are reserved even if the currency has none, so the
            // text keeps its place.
            textRc.left += 28 + 5;
        } else {
            textRc.left += 5;
        }
        CFont* old = dc->SelectObject(&m_font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(60, 60, 60));
        dc->DrawText(m_edit.m_hWnd ? m_edit.GetWindowStr() : CString(), &textRc,
                     DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        dc->SelectObject(old);
    }
    if (m_bDrawDrop) {
        const CRect drop = GetDropBtnRect();
        const bool disabled = !IsWindowEnabled() || m_bReadOnly;
        const wchar_t* key;
        if (display)
            key = m_nPressed == 1 ? L"\\images\\main\\edit\\Arrow_press.png"
                  : m_nHover == 1 ? L"\\images\\main\\edit\\Arrow_on.png"
                                  : L"\\images\\main\\edit\\Arrow_normal.png";
        else
            key = disabled           ? L"\\images\\main\\edit\\dropArrow_disable.png"
                  : m_nPressed == 1 ? L"\\images\\main\\edit\\dropArrow_press.png"
                  : m_nHover == 1   ? L"\\images\\main\\edit\\dropArrow_on.png"
                                    : L"\\images\\main\\edit\\dropArrow_normal.png";
        if (CVelImage* img = VelSelectWndImage(key); img && img->IsValid()) {
            if (display) img->Draw(hdc, drop.left, drop.top + 2, 20, 20);
            else img->Draw(hdc, drop.left, drop.top, drop.Width(), drop.Height());
        }
    }
    if (m_bAdd) {
        const CRect add = GetAddBtnRect();
        const wchar_t* key = m_nPressed == 2 ? L"\\images\\main\\edit\\add_Item_press.png"
                             : m_nHover == 2 ? L"\\images\\main\\edit\\add_Item_on.png"
                                             : L"\\images\\main\\edit\\add_Item_normal.png";
        if (CVelImage* img = VelSelectWndImage(key); img && img->IsValid()) img->Draw(hdc, add.left, add.top, add.Width(), add.Height());
    }
}
