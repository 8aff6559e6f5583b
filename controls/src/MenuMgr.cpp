/*
 * Gives the thread's popup menus a bitmap skin. Items are switched to owner-drawn and tied to
 * records in m_items, and the window owning the menu is subclassed so that OwnerProc can answer
 * its measure and draw messages. Two thread hooks feed this: one hands new menu windows to
 * MenuWndProc, which takes over frame, background and shape; the other converts the items of
 * popups as they open. The static procedures reach their state through hInstance. Skins have to be
 * set before a menu is measured, because item heights come from the bitmap sizes.
 */
#include "MenuMgr.h"

#include "Menu.h"

#include <algorithm>

CMenuMgr* CMenuMgr::hInstance = nullptr;

namespace {

// Slots in m_bmpSkin and m_bmpSize. SetMenuBitmapSkin fills them in the order of its parameters,
// so these numbers and that order must change together.
enum { SKIN_BACK = 0, SKIN_HOT = 1, SKIN_SEPARATOR = 2, SKIN_ARROW = 3 };

// The caller owns the font and deletes it: the manager keeps one for item text, and every window
// record gets its own. A positive height of 12 asks for the cell height, not the character height.
HFONT MenuMgrMakeFont()
{
    return ::CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

// A copy of a bitmap: the pictures handed in belong to the picture cache,
// which frees them itself.
HBITMAP CopyBitmap(HBITMAP src, BITMAP& size)
{
    // Cleared first, so that a null or unreadable source leaves a size of zero rather than that of
    // the previous skin.
    size = BITMAP{};
    if (!src || !::GetObject(src, sizeof(BITMAP), &size)) return nullptr;
    CDC from, to;
    from.CreateCompatibleDC(nullptr);
    to.CreateCompatibleDC(nullptr);
    // The copy is 32 bits a pixel whatever the source's depth; BitBlt converts while copying.
    HBITMAP copy = ::CreateBitmap(size.bmWidth, size.bmHeight, 1, 32, nullptr);
    HGDIOBJ oldFrom = ::SelectObject(from.GetSafeHdc(), src);
    HGDIOBJ oldTo = ::SelectObject(to.GetSafeHdc(), copy);
    to.BitBlt(0, 0, size.bmWidth, size.bmHeight, &from, 0, 0, SRCCOPY);
    ::SelectObject(from.GetSafeHdc(), oldFrom);
    ::SelectObject(to.GetSafeHdc(), oldTo);
    return copy;
}

bool IsMenuWindow(HWND h)
{
    // #32768 is the window class Windows gives popup menus. Ordinary windows of the thread pass
    // through the same hook and are ruled out here.
    wchar_t cls[16] = {};
    return ::GetClassName(h, cls, 16) && std::wstring(cls) == L"#32768";
}

// A memory context with a bitmap selected, for copying pieces of a skin.
class Source {
public:
    // The bitmap stays the caller's and must outlive this object. GDI selects a bitmap into one
    // context at a time, so no second Source on the same bitmap may exist while this one does.
    Source(CDC* target, HBITMAP bmp)
    {
        m_dc.CreateCompatibleDC(target);
        m_old = ::SelectObject(m_dc.GetSafeHdc(), bmp);
    }
    // The bitmap is deselected before m_dc goes, which leaves it free to be selected again or
    // deleted.
    ~Source() { ::SelectObject(m_dc.GetSafeHdc(), m_old); }
    CDC* operator->() { return &m_dc; }
    CDC* get() { return &m_dc; }

private:
    CDC m_dc;
    HGDIOBJ m_old = nullptr;
};

} // namespace

tagMenuWndRecord::~tagMenuWndRecord()
{
    // A record can outlive its window, so the property is removed only from a live one. The font
    // and both bitmaps belong to the record and go with it.
    if (::IsWindow(hWnd)) ::RemoveProp(hWnd, L"CSkinMenuSB");
    if (hFont) ::DeleteObject(hFont);
    if (hClientBack) ::DeleteObject(hClientBack);
    if (hFrame) ::DeleteObject(hFrame);
}

CMenuMgr::CMenuMgr() : m_hFont(MenuMgrMakeFont()) {}

CMenuMgr::~CMenuMgr()
{
    // The owner gets its procedure back and the hooks go before the records are freed, so that
    // neither path leads to them afterwards.
    RestoreOwner();
    RemoveHooks();
    FreeItems();
    m_menuWnds.clear();
    if (m_hFont) ::DeleteObject(m_hFont);
}

CMenuMgr* CMenuMgr::GetInstance()
{
    // Made on first use and without a lock, so first calls must not come from two threads at once.
    if (!hInstance) hInstance = new CMenuMgr;
    return hInstance;
}

void CMenuMgr::DestroyInstance()
{
    // Deleting null does nothing, so a second call is harmless. A later GetInstance makes a fresh
    // manager with no skin and no hooks.
    delete hInstance;
    hInstance = nullptr;
}

void CMenuMgr::SetMenuBitmapSkin(HBITMAP hBack, HBITMAP hHot, HBITMAP hSeparator, HBITMAP hArrow)
{
    const HBITMAP given[4] = {hBack, hHot, hSeparator, hArrow};
    // A null bitmap empties its slot: the old copy is deleted, the size becomes zero, and the
    // drawing code skips the slot because its handle is null.
    for (int i = 0; i < 4; ++i) {
        m_bmpSkin[i].DeleteObject();
        if (HBITMAP copy = CopyBitmap(given[i], m_bmpSize[i])) m_bmpSkin[i].Attach(copy);
    }
}

tagMenuWndRecord* CMenuMgr::FindMenuWnd(HWND hWnd) const
{
    auto it = m_menuWnds.find(hWnd);
    return it == m_menuWnds.end() ? nullptr : it->second.get();
}

// Switching off undoes the owner subclass, the hooks and the item records. Switching on can be
// repeated: existing hooks are kept, and an owner already subclassed is not subclassed again.
// hMenu and hOwner may each be null, which skips their step.
void CMenuMgr::EnableSkinMenu(int bOn, HMENU hMenu, HWND hOwner)
{
    if (!bOn) {
        // Cleared first: menu windows still open keep MenuWndProc, which from now on passes
        // messages to their previous procedure.
        m_bEnabled = 0;
        // The owner's procedure goes back to the window it was taken from, and only there.
        RestoreOwner();
        RemoveHooks();
        FreeItems();
        return;
    }
    m_bEnabled = 1;
    // Tied to the calling thread, so only menus shown by that thread are seen.
    if (!m_hCallHook) m_hCallHook = ::SetWindowsHookEx(WH_CALLWNDPROC, &CallWndProcHook, nullptr, ::GetCurrentThreadId());
    if (!m_hRetHook)
        m_hRetHook = ::SetWindowsHookEx(WH_CALLWNDPROCRET, &CallWndRetProcHook, nullptr, ::GetCurrentThreadId());
    if (hMenu) {
        m_hTracked = m_hCurrent = hMenu;
        m_bSysMenu = 0;
        // OnMeasureItem only ever widens this value, so it starts again from zero for a new menu;
        // otherwise a narrow menu would inherit the width of a wide one.
        m_nItemWidth = 0;
        ModifyMenuDrawOwner(hMenu);
    }
    if (hOwner && hOwner != m_hOwner) SubclassOwner(hOwner);
}

void CMenuMgr::SubclassOwner(HWND hOwner)
{
    // One owner at a time: there is a single saved procedure, so the earlier window must get its
    // own back before the field is overwritten.
    RestoreOwner();
    if (!::IsWindow(hOwner)) return;
    m_pPrevOwnerProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hOwner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CMenuMgr::OwnerProc)));
    // Without a previous procedure there is nothing to forward to, so the window does not count as
    // the owner.
    m_hOwner = m_pPrevOwnerProc ? hOwner : nullptr;
}

void CMenuMgr::RestoreOwner()
{
    // The procedure is put back only while OwnerProc is still the one installed. If someone else
    // subclassed the window later, writing the old value would cut that procedure out. The fields
    // are cleared in either case.
    if (m_hOwner && m_pPrevOwnerProc && ::IsWindow(m_hOwner) &&
        ::GetWindowLongPtr(m_hOwner, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CMenuMgr::OwnerProc))
        ::SetWindowLongPtr(m_hOwner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pPrevOwnerProc));
    m_hOwner = nullptr;
    m_hTracked = nullptr;
    m_pPrevOwnerProc = nullptr;
}

void CMenuMgr::RemoveHooks()
{
    if (m_hCallHook) ::UnhookWindowsHookEx(m_hCallHook);
    if (m_hRetHook) ::UnhookWindowsHookEx(m_hRetHook);
    m_hCallHook = m_hRetHook = nullptr;
}

void CMenuMgr::FreeItems() { m_items.clear(); }

// Converts a menu and, going down through hSubMenu, its submenus. Positions, not ids, address the
// items, since separators and submenus need not have unique ids.
void CMenuMgr::ModifyMenuDrawOwner(HMENU hMenu)
{
    const int count = ::GetMenuItemCount(hMenu);
    for (int pos = 0; pos < count; ++pos) {
        MENUITEMINFO mii{};
    mii.cbSize = sizeof(MENUITEMINFO);
        mii.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_FTYPE | MIIM_DATA | MIIM_BITMAP;
        if (!::GetMenuItemInfo(hMenu, static_cast<UINT>(pos), TRUE, &mii)) continue;
        // Items already owner-drawn are left alone. That makes repeated calls on the same menu
        // cheap, keeps the records of earlier calls in use, and spares items the application draws
        // itself.
        if (mii.fType & MFT_OWNERDRAW) continue;
        auto record = std::make_unique<tagMenuItemRecord>();
        ::GetMenuString(hMenu, static_cast<UINT>(pos), record->szText, 200, MF_BYPOSITION);
        // The type is noted as it was before the owner-draw flag is added, so the separator and
        // radio flags can still be tested when measuring and drawing.
        record->nType = mii.fType;
        record->nState = mii.fState;
        record->nPos = pos;
        record->hSubMenu = mii.hSubMenu;
        record->hbmpItem = mii.hbmpItem;
        record->hbmpChecked = mii.hbmpChecked;
        record->hbmpUnchecked = mii.hbmpUnchecked;
        MENUITEMINFO set{};
    set.cbSize = sizeof(MENUITEMINFO);
        // The string is set along with the type so that the item keeps its text, which OnDrawItem
        // reads back with GetMenuString.
        set.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
        set.fType = mii.fType | MFT_OWNERDRAW;
        // The record's address travels in the item data and comes back in the measure and draw
        // messages. It stays valid while m_items owns the record, as the map moves only the
        // pointer to it.
        set.dwItemData = reinterpret_cast<ULONG_PTR>(record.get());
        set.dwTypeData = record->szText;
        set.cch = static_cast<UINT>(wcslen(record->szText));
        // On failure the record is freed on return, never having entered m_items, and the items
        // after this one stay as they are.
        if (!::SetMenuItemInfo(hMenu, static_cast<UINT>(pos), TRUE, &set)) return;
        tagMenuItemRecord* key = record.get();
        m_items[key] = std::move(record);
        if (mii.hSubMenu) ModifyMenuDrawOwner(mii.hSubMenu);
    }
}

void CMenuMgr::OnInitMenuPopup(HMENU hMenu, UINT, BOOL bSysMenu)
{
    if (!hMenu) return;
    m_hTracked = m_hCurrent = hMenu;
    m_nItemWidth = 0;
    m_bSysMenu = bSysMenu ? 1 : 0;
    ModifyMenuDrawOwner(hMenu);
}

void CMenuMgr::SplitMenuText(const CString& text, CString& label, CString& accelerator)
{
    // Cuts at the first tab: "Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab the whole
    // text is the label and the accelerator is empty.
    const int tab = text.Find(L'\t');
    label = tab < 0 ? text : text.Left(tab);
    accelerator = tab < 0 ? CString() : text.Mid(tab + 1);
}

void CMenuMgr::OnMeasureItem(int, LPMEASUREITEMSTRUCT mis)
{
    const int hot = m_bmpSize[SKIN_HOT].bmHeight;
    auto* record = reinterpret_cast<tagMenuItemRecord*>(mis->itemData);
    // The item data is only looked up as a key before it is read, because a menu may carry a
    // pointer to a freed record or data of the application's own. Such items get a fixed width of
    // 300, which also becomes the minimum for the items measured after them.
    if (!record || !m_items.count(record) || record->nPos > 200) {
        m_nItemWidth = 300;
        mis->itemWidth = 300;
        mis->itemHeight = static_cast<UINT>(hot);
        return;
    }
    if (record->nType & MFT_SEPARATOR) {
        mis->itemWidth = 0;
        mis->itemHeight = static_cast<UINT>(m_bmpSize[SKIN_SEPARATOR].bmHeight);
        return;
    }
    const CString text(record->szText);
    if (!text.IsEmpty()) {
        CDC measure;
        measure.CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(measure.GetSafeHdc(), m_hFont);
        const int width = measure.GetTextExtent(text).cx;
        ::SelectObject(measure.GetSafeHdc(), old);
        // 26 pixels for the mark column, 11 of slack, and the arrow's width for a submenu. A text
        // 80 wide with an arrow of 10 gives 26 + 80 + 11 + 10 = 127.
        int candidate = 26 + width + 11;
        if (record->hSubMenu && m_bmpSkin[SKIN_ARROW].GetSafeHandle()) candidate += m_bmpSize[SKIN_ARROW].bmWidth;
        // A running maximum: items of 90, 127 and 100 report 90, 127 and 127. The popup takes the
        // widest, so the order does not matter.
        m_nItemWidth = std::max(m_nItemWidth, candidate);
    }
    mis->itemWidth = static_cast<UINT>(m_nItemWidth);
    mis->itemHeight = static_cast<UINT>(hot);
}

// Draws a bar in three slices: 2-pixel end caps with the key colour left out, and a 2-pixel strip
// stretched between them. In an item 100 wide the strip covers 96. The height is never stretched,
// so an item taller than the skin keeps its lower part unpainted.
void CMenuMgr::DrawBar(CDC* pDC, int index, CRect rc)
{
    if (!m_bmpSkin[index].GetSafeHandle()) return;
    const BITMAP& bm = m_bmpSize[index];
    const int h = std::min<int>(rc.Height(), bm.bmHeight);
    Source src(pDC, static_cast<HBITMAP>(m_bmpSkin[index].GetSafeHandle()));
    const UINT key = m_style.crKey;
    pDC->TransparentBlt(rc.left, rc.top, 2, h, src.get(), 0, 0, 2, h, key);
    pDC->StretchBlt(rc.left + 2, rc.top, rc.Width() - 4, h, src.get(), 2, 0, 2, h, SRCCOPY);
    pDC->TransparentBlt(rc.right - 2, rc.top, 2, h, src.get(), bm.bmWidth - 2, 0, 2, h, key);
}

void CMenuMgr::OnDrawItem(int, LPDRAWITEMSTRUCT dis)
{
    CDC* pDC = CDC::FromHandle(dis->hDC);
    const CRect rc(dis->rcItem);
    auto* record = reinterpret_cast<tagMenuItemRecord*>(dis->itemData);
    // A pointer not in m_items is dropped before it is read. The item then gets its background but
    // no text, picture or arrow.
    if (record && !m_items.count(record)) record = nullptr;
    if (record && (record->nType & MFT_SEPARATOR)) {
        DrawBar(pDC, SKIN_SEPARATOR, rc);
        return;
    }
    const bool grayed = (dis->itemState & ODS_GRAYED) != 0;
    // A grayed item never counts as selected, so hovering over it leaves the normal background and
    // the disabled text colour.
    const bool selected = (dis->itemState & ODS_SELECTED) && !grayed;
    if (selected) {
        DrawBar(pDC, SKIN_HOT, rc);
    } else if (m_bmpSkin[SKIN_BACK].GetSafeHandle()) {
        const BITMAP& bm = m_bmpSize[SKIN_BACK];
        const int h = rc.Height();
        Source src(pDC, static_cast<HBITMAP>(m_bmpSkin[SKIN_BACK].GetSafeHandle()));
        // Again three slices, taken from inside the skin's border: the 26-pixel mark column, a
        // 2-pixel strip stretched, and 4 pixels at the right. For an item from 0 to 150 they cover
        // 0-26, 26-146 and 146-150.
        pDC->TransparentBlt(rc.left, rc.top, 26, h, src.get(), 2, 4, 26, h, m_style.crKey);
        pDC->StretchBlt(rc.left + 26, rc.top, rc.right - 4 - (rc.left + 26), h, src.get(), 28, 4, 2, h, SRCCOPY);
        pDC->TransparentBlt(rc.right - 4, rc.top, 4, h, src.get(), bm.bmWidth - 2 - 4, 4, 4, h, m_style.crKey);
    }
    const COLORREF colour = grayed ? m_style.crDisabledText : selected ? m_style.crSelectedText : m_style.crText;
    // Serves only as an anchor: the Draw...Logo methods use its left edge and vertical middle, and
    // several of them draw past its right edge.
    const CRect mark(rc.left, rc.top, rc.left + 10, rc.bottom);
    const UINT id = dis->itemID;
    if (m_bSysMenu) {
        if (id == SC_MINIMIZE) DrawMinLogo(pDC, mark, colour);
        else if (id == SC_MAXIMIZE) DrawMaxLogo(pDC, mark, colour);
        else if (id == SC_RESTORE) DrawRestoreLogo(pDC, mark, colour);
        else if (id == SC_CLOSE) DrawExitLogo(pDC, mark, colour);
    } else if (dis->itemState & ODS_CHECKED) {
        // The check or radio mark takes the place of the item's bitmap, as both would land in the
        // same column.
        if (record && (record->nType & MFT_RADIOCHECK)) DrawRadioLogo(pDC, mark, colour);
        else DrawCheckLogo(pDC, mark, colour);
    } else if (record) {
        // A negative coordinate asks for centring on that axis: a bitmap 16 wide starts (26 - 16)
        // / 2 = 5 pixels into the mark column. Handles GetObject cannot describe, such as the
        // predefined HBMMENU values, draw nothing.
        auto drawKeyed = [&](HBITMAP bmp, int x, int y) {
            BITMAP bm{};
            if (!bmp || !::GetObject(bmp, sizeof(BITMAP), &bm)) return;
            Source src(pDC, bmp);
            const int bx = x < 0 ? rc.left + (26 - bm.bmWidth) / 2 : x;
            const int by = y < 0 ? rc.top + (rc.Height() - bm.bmHeight) / 2 : y;
            pDC->TransparentBlt(bx, by, bm.bmWidth, bm.bmHeight, src.get(), 0, 0, bm.bmWidth, bm.bmHeight, m_style.crKey);
        };
        if (record->hbmpItem) {
            drawKeyed(record->hbmpItem, rc.left + 3, rc.top);
        } else {
            drawKeyed(record->hbmpChecked, -1, -1);
            drawKeyed(record->hbmpUnchecked, -1, -1);
        }
    }
    wchar_t text[260] = {};
    // For a menu item hwndItem holds the menu's handle, not a window.
    const HMENU menu = reinterpret_cast<HMENU>(dis->hwndItem);
    // Read from the menu and not from the record, so a text changed since conversion shows up. The
    // item has to be at the position noted then.
    if (record) ::GetMenuString(menu, static_cast<UINT>(record->nPos), text, 259, MF_BYPOSITION);
    const bool arrow = record && record->hSubMenu && m_bmpSkin[SKIN_ARROW].GetSafeHandle();
    if (text[0]) {
        CString label, accelerator;
        SplitMenuText(text, label, accelerator);
        HGDIOBJ old = ::SelectObject(pDC->GetSafeHdc(), m_hFont);
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(colour);
        // Label and accelerator share this rectangle, one aligned left and the other right. The
        // arrow's width is taken off first so that the accelerator ends before it.
        CRect r(rc.left + 29, rc.top - 1, rc.right - 4, rc.bottom - 1);
        if (arrow) r.right -= m_bmpSize[SKIN_ARROW].bmWidth;
        pDC->DrawText(label, &r, DT_SINGLELINE | DT_VCENTER);
        pDC->DrawText(accelerator, &r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        ::SelectObject(pDC->GetSafeHdc(), old);
    }
    if (arrow) {
        DrawMenuArrow(pDC, rc, !grayed);
        // Windows draws its own submenu arrow after the owner has drawn the item. Taking the item
        // out of the clip region keeps that arrow from covering this one.
        pDC->ExcludeClipRect(&rc);
    }
}

void CMenuMgr::DrawMenuArrow(CDC* pDC, CRect rc, bool bEnabled)
{
    const BITMAP& bm = m_bmpSize[SKIN_ARROW];
    const int x = rc.right - bm.bmWidth, y = rc.top + (rc.Height() - bm.bmHeight) / 2;
    CDC fill;
    fill.CreateCompatibleDC(pDC);
    CBitmap fillBmp;
    // Made compatible with pDC and not with fill: a new memory context holds a monochrome bitmap,
    // and the fill would lose its colour.
    fillBmp.CreateCompatibleBitmap(pDC, bm.bmWidth, bm.bmHeight);
    CBitmap* oldFill = fill.SelectObject(&fillBmp);
    fill.FillSolidRect(0, 0, bm.bmWidth, bm.bmHeight, ::GetSysColor(bEnabled ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
    // Inverted under the fill, the arrow's black copied in, inverted back: black
    // comes out in the fill's colour, everything else as it was.
    pDC->BitBlt(x, y, bm.bmWidth, bm.bmHeight, &fill, 0, 0, SRCINVERT);
    {
        Source src(pDC, static_cast<HBITMAP>(m_bmpSkin[SKIN_ARROW].GetSafeHandle()));
        pDC->TransparentBlt(x, y, bm.bmWidth, bm.bmHeight, src.get(), 0, 0, bm.bmWidth, bm.bmHeight, m_style.crKey);
    }
    // In numbers: background F0 and fill 33 give C3 after the first pass, and C3 with 33 gives F0
    // again. Where the arrow put 00, the result is 33, the fill.
    pDC->BitBlt(x, y, bm.bmWidth, bm.bmHeight, &fill, 0, 0, SRCINVERT);
    fill.SelectObject(oldFill);
}

void CMenuMgr::DrawCheckLogo(CDC* pDC, CRect rc, COLORREF cr)
{
    CPen pen(PS_SOLID, 1, cr);
    CPen* old = pDC->SelectObject(&pen);
    const int x = rc.left, yc = rc.top + rc.Height() / 2;
    // Offsets are from the left edge and the middle line. An item at 0,0 and 20 high has its
    // middle at 10 and gets the tick (5,10), (7,12), (13,6).
    const POINT pts[3] = {{x + 5, yc}, {x + 7, yc + 2}, {x + 13, yc - 4}};
    pDC->Polyline(pts, 3);
    // The old pen goes back before the local one is destroyed, since a pen still selected cannot
    // be deleted. The other logo methods keep the same order.
    pDC->SelectObject(old);
}

void CMenuMgr::DrawRadioLogo(CDC* pDC, CRect rc, COLORREF cr)
{
    CPen pen(PS_SOLID, 2, cr);
    CBrush brush(cr);
    CPen* old = pDC->SelectObject(&pen);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    const int cx = rc.left + 5, yc = rc.top + rc.Height() / 2;
    // The two outer columns are shorter than the four between them, which rounds the dot's
    // corners.
    for (int c : {cx, cx + 5}) {
        pDC->MoveTo(c, yc - 2);
        pDC->LineTo(c, yc + 2);
    }
    for (int c = cx + 1; c <= cx + 4; ++c) {
        pDC->MoveTo(c, yc - 3);
        pDC->LineTo(c, yc + 3);
    }
    pDC->SelectObject(oldBrush);
    pDC->SelectObject(old);
}

void CMenuMgr::DrawMinLogo(CDC* pDC, CRect rc, COLORREF cr)
{
    CPen pen(PS_SOLID, 1, cr);
    CPen* old = pDC->SelectObject(&pen);
    const int x = rc.left, yc = rc.top + rc.Height() / 2;
    // Two lines one below the other make a bar 2 pixels thick. LineTo leaves out its end point, so
    // each covers x + 8 to x + 14.
    for (int y : {yc, yc + 1}) {
        pDC->MoveTo(x + 8, y);
        pDC->LineTo(x + 15, y);
    }
    pDC->SelectObject(old);
}

void CMenuMgr::DrawMaxLogo(CDC* pDC, CRect rc, COLORREF cr)
{
    CPen pen(PS_SOLID, 1, cr);
    CPen* old = pDC->SelectObject(&pen);
    // With the null brush Rectangle draws only the outline, and the item's background stays
    // visible inside.
    CBrush* oldBrush = static_cast<CBrush*>(pDC->SelectStockObject(NULL_BRUSH));
    const int x = rc.left, y0 = rc.top + rc.Height() / 2 - 5;
    pDC->Rectangle(x + 7, y0, x + 16, y0 + 8);
    // A line directly above the outline thickens its top edge into a title bar.
    pDC->MoveTo(x + 7, y0 - 1);
    pDC->LineTo(x + 17, y0 - 1);
    pDC->SelectObject(oldBrush);
    pDC->SelectObject(old);
}

void CMenuMgr::DrawRestoreLogo(CDC* pDC, CRect rc, COLORREF cr)
{
    CPen pen(PS_SOLID, 1, cr);
    CPen* old = pDC->SelectObject(&pen);
    CBrush* oldBrush = static_cast<CBrush*>(pDC->SelectStockObject(NULL_BRUSH));
    const int x = rc.left, yc = rc.top + rc.Height() / 2;
    // The back window is drawn first and the front one over it. Neither is filled, so the outlines
    // cross where they overlap.
    pDC->Rectangle(x + 9, yc - 4, x + 17, yc + 2);
    pDC->Rectangle(x + 7, yc, x + 15, yc + 5);
    pDC->MoveTo(x + 7, yc + 1);
    pDC->LineTo(x + 15, yc + 1);
    pDC->SelectObject(oldBrush);
    pDC->SelectObject(old);
}

void CMenuMgr::DrawExitLogo(CDC* pDC, CRect rc, COLORREF cr)
{
    CPen pen(PS_SOLID, 2, cr);
    CPen* old = pDC->SelectObject(&pen);
    const int x = rc.left, y0 = rc.top + rc.Height() / 2 - 5;
    pDC->MoveTo(x + 7, y0);
    pDC->LineTo(x + 15, y0 + 8);
    pDC->MoveTo(x + 7, y0 + 8);
    pDC->LineTo(x + 15, y0);
    pDC->SelectObject(old);
}

// Stands in for the owner's procedure while a skinned menu is in use. Only measure and draw
// messages for menus are answered here; those for owner-drawn controls, and all other messages, go
// on to the previous procedure.
LRESULT CALLBACK CMenuMgr::OwnerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CMenuMgr* mgr = hInstance;
    // Copied before the switch because RestoreOwner clears the field, and the message that
    // triggers it still has to be forwarded.
    WNDPROC prev = mgr ? mgr->m_pPrevOwnerProc : nullptr;
    if (!mgr || !prev || hWnd != mgr->m_hOwner) return ::DefWindowProc(hWnd, message, wParam, lParam);
    switch (message) {
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
        if (mis && mis->CtlType == ODT_MENU) {
            mgr->OnMeasureItem(static_cast<int>(wParam), mis);
            return 1;
        }
        break;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        if (dis && dis->CtlType == ODT_MENU) {
            mgr->OnDrawItem(static_cast<int>(wParam), dis);
            return 1;
        }
        break;
    }
    case WM_INITMENUPOPUP: mgr->m_hCurrent = reinterpret_cast<HMENU>(wParam); break;
    case WM_MENUSELECT:
        if (HIWORD(wParam) & MF_POPUP) mgr->m_hCurrent = reinterpret_cast<HMENU>(lParam);
        break;
    case WM_UNINITMENUPOPUP:
        if (reinterpret_cast<HMENU>(wParam) == mgr->m_hTracked) {
            mgr->RestoreOwner();
            return ::CallWindowProc(prev, hWnd, message, wParam, lParam);
        }
        break;
    }
    return ::CallWindowProc(prev, hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CMenuMgr::CallWndProcHook(int code, WPARAM wParam, LPARAM lParam)
{
    CMenuMgr* mgr = hInstance;
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
    // This hook runs before the message reaches the window, early enough to install MenuWndProc.
    // Two messages can trigger it for the same window; SubMenuClass ignores the second.
    if (mgr && mgr->m_bEnabled && code == HC_ACTION && cwp &&
        (cwp->message == WM_CREATE || cwp->message == 0x01E2) && IsMenuWindow(cwp->hwnd))
        mgr->SubMenuClass(cwp->hwnd, &CMenuMgr::MenuWndProc);
    return ::CallNextHookEx(mgr ? mgr->m_hCallHook : nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CMenuMgr::CallWndRetProcHook(int code, WPARAM wParam, LPARAM lParam)
{
    CMenuMgr* mgr = hInstance;
    auto* ret = reinterpret_cast<CWPRETSTRUCT*>(lParam);
    // This hook runs after the window has handled the message, so whatever the application changed
    // in its WM_INITMENUPOPUP handler is in the menu before its items are converted.
    if (mgr && mgr->m_bEnabled && code == HC_ACTION && ret) {
        if (ret->message == WM_INITMENUPOPUP && ret->hwnd != mgr->m_hOwner) {
            const HMENU menu = reinterpret_cast<HMENU>(ret->wParam);
            mgr->m_hCurrent = menu;
            if (menu) {
                // The high word of lParam tells whether the popup is the window menu, for which
                // OnDrawItem draws the minimise, maximise, restore and close signs.
                mgr->m_bSysMenu = HIWORD(ret->lParam) ? 1 : 0;
                mgr->m_hTracked = menu;
                mgr->m_nItemWidth = 0;
                mgr->ModifyMenuDrawOwner(menu);
                // A window menu can open without anyone having named an owner. Its window is then
                // subclassed here, or the measure and draw messages would not reach OwnerProc.
                if (mgr->m_bSysMenu && !mgr->m_hOwner) mgr->SubclassOwner(ret->hwnd);
            }
        } else if (ret->message == WM_UNINITMENUPOPUP && ret->hwnd == mgr->m_hOwner &&
                   reinterpret_cast<HMENU>(ret->wParam) == mgr->m_hTracked) {
            mgr->RestoreOwner();
        }
    }
    return ::CallNextHookEx(mgr ? mgr->m_hRetHook : nullptr, code, wParam, lParam);
}

void CMenuMgr::SubMenuClass(HWND hWnd, WNDPROC proc)
{
    // Subclassing twice would store MenuWndProc as its own previous procedure, and every forwarded
    // message would then call itself without end.
    if (m_menuWnds.count(hWnd)) return;
    auto rec = std::make_unique<tagMenuWndRecord>();
    rec->hWnd = hWnd;
    // A copy of the style as it is now, so the frame and margins of this window stay consistent if
    // m_style changes while it is open.
    rec->style = m_style;
    rec->crKey = m_style.crKey;
    rec->crText = m_style.crText;
    rec->crSelectedText = m_style.crSelectedText;
    rec->hFont = MenuMgrMakeFont();
    ::SetProp(hWnd, L"CSkinMenuSB", rec.get());
    // The property is set before the procedure is swapped, because MenuWndProc finds its record
    // through it.
    const LONG_PTR prev = ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    if (!prev) {
        ::RemoveProp(hWnd, L"CSkinMenuSB");
        return;
    }
    rec->pPrevProc = reinterpret_cast<WNDPROC>(prev);
    rec->nStyle = ::GetWindowLongPtr(hWnd, GWL_STYLE);
    ::SetWindowLongPtr(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(rec.get()));
    m_menuWnds[hWnd] = std::move(rec);
}

// Draws the whole window's border once into a bitmap, which PaintFrame copies from and SetRegion
// reads for its shape. A window of no size leaves hFrame null.
void CMenuMgr::BuildFrame(tagMenuWndRecord& rec)
{
    if (rec.hFrame) ::DeleteObject(rec.hFrame);
    rec.hFrame = nullptr;
    CRect rcWnd;
    ::GetWindowRect(rec.hWnd, &rcWnd);
    const int Ww = rcWnd.Width(), Hw = rcWnd.Height();
    if (Ww <= 0 || Hw <= 0) return;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    rec.hFrame = ::CreateBitmap(Ww, Hw, 1, 32, nullptr);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), rec.hFrame);
    dc.FillSolidRect(0, 0, Ww, Hw, rec.crBack);
    if (m_bmpSkin[SKIN_BACK].GetSafeHandle()) {
        const int W = m_bmpSize[SKIN_BACK].bmWidth, H = m_bmpSize[SKIN_BACK].bmHeight;
        Source src(&dc, static_cast<HBITMAP>(m_bmpSkin[SKIN_BACK].GetSafeHandle()));
        // Edges are tiled, not stretched, with the skin's 4-pixel corners left out; the skin must
        // therefore be more than 8 pixels wide and high for the steps to advance. A skin 40 high
        // on a window 100 high gives pieces at 4, 36 and 68, of 32, 32 and 28 pixels.
        for (int y = 4; y < Hw - 4; y += H - 8) {
            const int h = std::min(H - 8, Hw - 4 - y);
            dc.BitBlt(0, y, 2, h, src.get(), 0, 4, SRCCOPY);
            dc.BitBlt(Ww - 2, y, 2, h, src.get(), W - 2, 4, SRCCOPY);
        }
        for (int x = 4; x < Ww - 4; x += W - 8) {
            const int w = std::min(W - 8, Ww - 4 - x);
            dc.BitBlt(x, 0, w, 2, src.get(), 4, 0, SRCCOPY);
            dc.BitBlt(x, Hw - 2, w, 2, src.get(), 4, H - 2, SRCCOPY);
        }
        dc.BitBlt(0, 0, 4, 4, src.get(), 0, 0, SRCCOPY);
        dc.BitBlt(Ww - 4, 0, 4, 4, src.get(), W - 4, 0, SRCCOPY);
        dc.BitBlt(0, Hw - 4, 4, 4, src.get(), 0, H - 4, SRCCOPY);
        dc.BitBlt(Ww - 4, Hw - 4, 4, 4, src.get(), W - 4, H - 4, SRCCOPY);
    }
    ::SelectObject(dc.GetSafeHdc(), old);
}

// Shapes the window after the frame bitmap: key-coloured pixels in the outer 2 pixels are cut out
// one by one. Without a frame or skin the window stays a full rectangle. SetWindowRgn hands the
// region to the system, which is why it is not deleted here.
void CMenuMgr::SetRegion(tagMenuWndRecord& rec)
{
    CRect rcWnd;
    ::GetWindowRect(rec.hWnd, &rcWnd);
    const int Ww = rcWnd.Width(), Hw = rcWnd.Height();
    HRGN region = ::CreateRectRgn(0, 0, Ww, Hw);
    if (rec.hFrame && m_bmpSkin[SKIN_BACK].GetSafeHandle()) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), rec.hFrame);
        auto cut = [&](int x, int y) {
            if (dc.GetPixel(x, y) != rec.crKey) return;
            HRGN px = ::CreateRectRgn(x, y, x + 1, y + 1);
            ::CombineRgn(region, region, px, RGN_DIFF);
            ::DeleteObject(px);
        };
        for (int y = 0; y < Hw; ++y) {
            const bool band = y < 2 || y >= Hw - 2;
            for (int x = 0; x < Ww; ++x)
                if (band || x < 2 || x >= Ww - 2) cut(x, y);
        }
        ::SelectObject(dc.GetSafeHdc(), old);
    }
    ::SetWindowRgn(rec.hWnd, region, TRUE);
}

void CMenuMgr::PaintFrame(tagMenuWndRecord& rec, HDC hdc)
{
    // Normally made on WM_SIZE; this covers a paint that comes before it.
    if (!rec.hFrame) BuildFrame(rec);
    if (!rec.hFrame) return;
    CRect rcWnd;
    ::GetWindowRect(rec.hWnd, &rcWnd);
    CDC* pDC = CDC::FromHandle(hdc);
    const int saved = pDC->SaveDC();
    const CRect& f = rec.style.rcFrame;
    // Keeps the client area out of the copy. The insets are those WM_NCCALCSIZE takes off and must
    // stay equal to them, or the frame would cover items or leave a gap. The caller's clipping
    // comes back with RestoreDC.
    pDC->ExcludeClipRect(f.left, f.top + rec.style.nExtraTop, rcWnd.Width() - f.right, rcWnd.Height() - f.bottom);
    CDC src;
    src.CreateCompatibleDC(pDC);
    HGDIOBJ old = ::SelectObject(src.GetSafeHdc(), rec.hFrame);
    pDC->BitBlt(0, 0, rcWnd.Width(), rcWnd.Height(), &src, 0, 0, SRCCOPY);
    ::SelectObject(src.GetSafeHdc(), old);
    pDC->RestoreDC(saved);
}

void CMenuMgr::PaintClient(tagMenuWndRecord& rec, HDC hdc)
{
    CRect rc;
    ::GetClientRect(rec.hWnd, &rc);
    if (rc.IsRectEmpty()) return;
    // Without a context from the caller the window's own is fetched, and released at the end.
    HDC target = hdc ? hdc : ::GetDC(rec.hWnd);
    CDC* pDC = CDC::FromHandle(target);
    CDC dc;
    dc.CreateCompatibleDC(pDC);
    if (rec.hClientBack) ::DeleteObject(rec.hClientBack);
    rec.hClientBack = ::CreateBitmap(rc.Width(), rc.Height(), 1, 32, nullptr);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), rec.hClientBack);
    // Everything is composed in the memory bitmap and copied to the window in one step, so the
    // layers are never seen being built up.
    dc.FillSolidRect(0, 0, rc.Width(), rc.Height(), rec.crBack);
    if (m_bmpSkin[SKIN_BACK].GetSafeHandle()) {
        // The skin without its 2-pixel frame, as a nine-grid: corners copied, edges and centre stretched.
        const int W = m_bmpSize[SKIN_BACK].bmWidth - 4, H = m_bmpSize[SKIN_BACK].bmHeight - 4 - rec.style.nExtraTop;
        const int sx = 2, sy = 2 + rec.style.nExtraTop;
        const CRect& margin = rec.style.rcClientMargin;
        const struct {
            int left, top, right, bottom;
        } m{static_cast<int>(margin.left), static_cast<int>(margin.top), static_cast<int>(margin.right),
            static_cast<int>(margin.bottom)};
        const int w = rc.Width(), h = rc.Height();
        Source src(&dc, static_cast<HBITMAP>(m_bmpSkin[SKIN_BACK].GetSafeHandle()));
        struct Piece {
            int dx, dy, dw, dh, px, py, pw, ph;
        } pieces[] = {
            {0, 0, m.left, m.top, 0, 0, m.left, m.top},
            {w - m.right, 0, m.right, m.top, W - m.right, 0, m.right, m.top},
            {w - m.right, h - m.bottom, m.right, m.bottom, W - m.right, H - m.bottom, m.right, m.bottom},
            {0, h - m.bottom, m.left, m.bottom, 0, H - m.bottom, m.left, m.bottom},
            {0, m.top, m.left, h - m.top - m.bottom, 0, m.top, m.left, H - m.top - m.bottom},
            {m.left, 0, w - m.left - m.right, m.top, m.left, 0, W - m.left - m.right, m.top},
            {w - m.right, m.top, m.right, h - m.top - m.bottom, W - m.right, m.top, m.right, H - m.top - m.bottom},
            {m.left, h - m.bottom, w - m.left - m.right, m.bottom, m.left, H - m.bottom, W - m.left - m.right, m.bottom},
            {m.left, m.top, w - m.left - m.right, h - m.top - m.bottom, m.left, m.top, W - m.left - m.right, H - m.top - m.bottom},
        };
        // Pieces without a positive size are left out, as StretchBlt would mirror a negative one.
        // With margins of 26 and 4, a client area 20 wide gives the centre a width of -10.
        for (const Piece& p : pieces)
            if (p.dw > 0 && p.dh > 0 && p.pw > 0 && p.ph > 0)
                dc.StretchBlt(p.dx, p.dy, p.dw, p.dh, src.get(), sx + p.px, sy + p.py, p.pw, p.ph, SRCCOPY);
    }
    pDC->BitBlt(rc.left, rc.top, rc.Width(), rc.Height(), &dc, 0, 0, SRCCOPY);
    ::SelectObject(dc.GetSafeHdc(), old);
    if (!hdc) ::ReleaseDC(rec.hWnd, target);
}

LRESULT CALLBACK CMenuMgr::MenuWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* rec = static_cast<tagMenuWndRecord*>(::GetProp(hWnd, L"CSkinMenuSB"));
    CMenuMgr* mgr = hInstance;
    if (!rec || !mgr) return 0;
    // Copied now because WM_NCDESTROY frees the record and still has to be forwarded.
    const WNDPROC prev = rec->pPrevProc;
    // WM_NCDESTROY is handled even when skinning is off, or the record would stay in m_menuWnds
    // after its window is gone.
    if (!mgr->m_bEnabled && message != WM_NCDESTROY) return ::CallWindowProc(prev, hWnd, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = ::CallWindowProc(prev, hWnd, message, wParam, lParam);
        ::SystemParametersInfo(SPI_SETMENUFADE, 0, nullptr, SPIF_SENDCHANGE);
        ::SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, SPIF_SENDCHANGE);
        ::SetWindowLongPtr(hWnd, GWL_EXSTYLE, ::GetWindowLongPtr(hWnd, GWL_EXSTYLE) ^ WS_EX_LAYERED);
        ::SetLayeredWindowAttributes(hWnd, 0, rec->style.nAlpha, LWA_ALPHA);
        return r;
    }
    case WM_MOVE: {
        const LRESULT r = ::CallWindowProc(prev, hWnd, message, wParam, lParam);
        // A move leaves the size alone, so the frame bitmap is still right and only the region is
        // set again.
        mgr->SetRegion(*rec);
        return r;
    }
    case WM_SIZE:
        // The frame comes first: SetRegion reads the pixels of the new bitmap.
        mgr->BuildFrame(*rec);
        mgr->SetRegion(*rec);
        return ::CallWindowProc(prev, hWnd, message, wParam, lParam);
    // Returning 1 reports the background as erased, so nothing is painted over the skin.
    case WM_ERASEBKGND: mgr->PaintClient(*rec, reinterpret_cast<HDC>(wParam)); return 1;
    case WM_NCCALCSIZE: {
        const CRect& f = rec->style.rcFrame;
        // Turns the window rectangle into the client rectangle. With insets of 2 and no extra top,
        // a window from 0 to 100 gets a client area from 2 to 98. The previous procedure is not
        // called, so the standard menu border is not reserved as well.
        auto shrink = [&](RECT* r) {
            r->left += f.left;
            r->top += f.top + rec->style.nExtraTop;
            r->right -= f.right;
            r->bottom -= f.bottom;
        };
        if (wParam) shrink(&reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]), shrink(&reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[1]);
        else shrink(reinterpret_cast<RECT*>(lParam));
        return 0;
    }
    case WM_NCPAINT: {
        // The window context has its origin at the window's corner, not the client area's, which
        // matches the coordinates of the frame bitmap.
        HDC hdc = ::GetWindowDC(hWnd);
        mgr->PaintFrame(*rec, hdc);
        ::ReleaseDC(hWnd, hdc);
        return 0;
    }
    case WM_PRINT: {
        const LRESULT r = ::CallWindowProc(prev, hWnd, message, wParam, lParam);
        // Painted after the previous procedure, so that the skin's frame covers the standard one.
        mgr->PaintFrame(*rec, reinterpret_cast<HDC>(wParam));
        return r;
    }
    case WM_NCDESTROY: {
        ::RemoveProp(hWnd, L"CSkinMenuSB");
        mgr->m_menuWnds.erase(hWnd); // frees the record
        return ::CallWindowProc(prev, hWnd, message, wParam, lParam);
    }
    }
    return ::CallWindowProc(prev, hWnd, message, wParam, lParam);
}
