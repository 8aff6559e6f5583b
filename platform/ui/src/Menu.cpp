// Menus built in code and shown with TrackPopupMenu over QMenu.
#include "Menu.h"
#include "Wnd.h"
#include "WindowImpl.h"
#include "MenuWindow.h"

#include "AfxGdi.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

#include <map>
#include <memory>
#include <set>

// Keeps menus as heap records whose address serves as the handle, and turns one into Qt menus
// while TrackPopupMenu runs. The free functions find an item with Find and edit the record; CMenu
// forwards to them with its m_hMenu. Tracking passes the record to Build, which makes one action
// or widget per item and leaves sub-menus to be filled when they open. The choice travels back
// through a pointer to a local of TrackPopupMenu, which returns it or posts WM_COMMAND. The set of
// live handles is checked along the way, since the owner's message handlers may destroy a menu.
struct HMENU__ {
    struct Item {
        UINT flags = 0;
        UINT_PTR id = 0;
        std::wstring text;
        HMENU sub = nullptr;
        ULONG_PTR data = 0;
        HBITMAP checked = nullptr;   // check-mark bitmaps, as the owner set them
        HBITMAP unchecked = nullptr;
        HBITMAP bitmap = nullptr;    // the item's own bitmap
    };
    std::vector<Item> items;
    CMenu* wrapper = nullptr;   // the object attached to the handle
    CMenu* temp = nullptr;      // made by FromHandle
};

namespace vel::ui {
namespace {

std::set<HMENU>& Menus()
{
    static std::set<HMENU> m;
    return m;
}

MenuHook g_menuHook;
// The menu of the innermost running TrackPopupMenu, null outside one. WM_MEASUREITEM names an item
// by id alone, so MenuMeasureItem starts its search from here.
HMENU g_tracking = nullptr;

bool Valid(HMENU h) { return h && Menus().count(h); }

// By position it looks in h alone; by command it searches depth first through sub-menus, so owner
// and index tell which list the hit is in. With items 10, a sub-menu holding 20 and 21, then 21, a
// search for 21 gives the sub-menu's item, index 1. The pointer is into a vector and goes stale
// once that list is inserted into or erased from.
HMENU__::Item* Find(HMENU h, UINT pos, UINT flags, HMENU* owner = nullptr, size_t* index = nullptr)
{
    if (!Valid(h)) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (pos >= h->items.size()) return nullptr;
        if (owner) *owner = h;
        if (index) *index = pos;
        return &h->items[pos];
    }
    for (size_t i = 0; i < h->items.size(); ++i) {
        auto& it = h->items[i];
        if (!(it.flags & MF_POPUP) && it.id == pos) {
            if (owner) *owner = h;
            if (index) *index = i;
            return &it;
        }
        if (it.flags & MF_POPUP)
            if (auto* found = Find(it.sub, pos, flags, owner, index)) return found;
    }
    return nullptr;
}

HMENU__::Item MakeItem(UINT flags, UINT_PTR id, LPCTSTR text)
{
    HMENU__::Item it;
    it.flags = flags;
    if (flags & MF_POPUP) it.sub = reinterpret_cast<HMENU>(id);
    else it.id = id;
    // With MF_OWNERDRAW the text argument is the owner's own value, passed back in WM_MEASUREITEM
    // and WM_DRAWITEM; it may not point to a string, so it is stored as a number.
    if (flags & MF_OWNERDRAW) it.data = reinterpret_cast<ULONG_PTR>(text);
    else if (text && !(flags & MF_SEPARATOR)) it.text = text;
    return it;
}

// What one tracking shares: the owner, the chosen command and the menu windows.
struct Tracking {
    HWND owner;
    // Points at a local of TrackPopupMenu, 0 while nothing is chosen. Slots and item widgets may
    // hold copies of this pointer because the QMenu they belong to dies before that local.
    UINT* chosen;
    MenuWindows* windows;
};

void Build(QMenu* q, HMENU h, const Tracking& t);

// Tells the owner an item is highlighted, as the system does while the pointer moves.
void MenuSelect(HWND owner, HMENU menu, const HMENU__::Item& item, size_t index)
{
    // The low word names a command by its id but a sub-menu item by its position: the third item,
    // a sub-menu, is sent as 2, and command 105 as 105.
    const bool popup = (item.flags & MF_POPUP) != 0;
    const UINT flags = (item.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_OWNERDRAW | MF_POPUP)) | MF_HILITE |
                       MF_MOUSESELECT;
    const UINT id = popup ? static_cast<UINT>(index) : static_cast<UINT>(item.id);
    ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(menu));
}

// A sub-menu is built when it opens, after its owner was told (WM_INITMENUPOPUP)
// and could change its items; it says WM_UNINITMENUPOPUP when it closes.
QMenu* SubMenu(QMenu* parent, HMENU sub, size_t index, const Tracking& t)
{
    auto* q = new QMenu(parent);
    // The tracking data is captured by value, since t may refer to a temporary of the caller. This
    // slot is connected ahead of the one made by Watch, and Qt runs slots in connection order, so
    // the items are in place when MenuWindows measures the menu for its window.
    QObject::connect(q, &QMenu::aboutToShow, q, [q, sub, index, t] {
        if (!Valid(sub)) return;
        ::SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(index, 0));
        // The same QMenu can open many times in one tracking; the actions of the last opening go
        // before the current items are added. The handle is checked again because the owner may
        // have destroyed the sub-menu in its handler.
        q->clear();
        if (Valid(sub)) Build(q, sub, t);
    });
    QObject::connect(q, &QMenu::aboutToHide, q, [sub, t] {
        ::SendMessage(t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(sub), 0);
    });
    t.windows->Watch(q);
    return q;
}

// An owner-drawn item: measured and painted by the owner window. A separator
// is only painted; a sub-menu item opens its sub-menu while the pointer is on it.
class OwnerDrawItem : public QWidget {
public:
    // Measuring happens here, before the menu is laid out, and the sub-menu is made here too but
    // stays empty until it opens. A sub-menu item has no command id, so the owner gets the low 32
    // bits of the sub-menu handle as itemID, as in WM_DRAWITEM later.
    OwnerDrawItem(HMENU menu, const HMENU__::Item& item, size_t index, QMenu* parentMenu, const Tracking& t)
        : m_menu(menu), m_item(item), m_index(index), m_parentMenu(parentMenu), m_t(t)
    {
        setMouseTracking(true);
        const UINT id = (item.flags & MF_POPUP) ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(item.sub))
                                                : static_cast<UINT>(item.id);
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, id, 0, 0, item.data};
        ::SendMessage(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        m_size = QSize(std::max<int>(static_cast<int>(mis.itemWidth), 1), std::max<int>(static_cast<int>(mis.itemHeight), 1));
        setFixedSize(m_size);
        if ((item.flags & MF_POPUP) && Valid(item.sub)) m_sub = SubMenu(parentMenu, item.sub, index, t);
    }
    QSize sizeHint() const override { return m_size; }
    void SetWidth(int w)
    {
        m_size.setWidth(w);
        setFixedSize(m_size);
    }
    QMenu* Sub() const { return m_sub; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The owner draws through an HDC bound to this painter, so its output lands in this
        // widget. The painter must outlive that binding, hence DetachPainter at the end while p
        // still exists.
        QPainter p(this);
        CDC dc;
        dc.AttachPainter(&p, this);
        UINT state = 0;
        const bool separator = (m_item.flags & MF_SEPARATOR) != 0;
        // An item whose sub-menu is open stays selected after the pointer has moved into that
        // sub-menu, where underMouse is false.
        if (!separator && (underMouse() || (m_sub && m_sub->isVisible()))) state |= ODS_SELECTED;
        if (m_item.flags & MF_GRAYED) state |= ODS_GRAYED;
        if (m_item.flags & MF_CHECKED) state |= ODS_CHECKED;
        const UINT id = (m_item.flags & MF_POPUP) ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(m_item.sub))
                                                  : static_cast<UINT>(m_item.id);
        DRAWITEMSTRUCT dis{ODT_MENU, 0, id, ODA_DRAWENTIRE, state,
                           reinterpret_cast<HWND>(m_menu), dc.GetSafeHdc(), RECT{0, 0, width(), height()}, m_item.data};
        ::SendMessage(m_t.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
        dc.DetachPainter();
    }
    void enterEvent(QEnterEvent*) override
    {
        if (m_item.flags & MF_SEPARATOR) return;
        CloseSiblingSub(m_parentMenu, m_sub);
        MenuSelect(m_t.owner, m_menu, m_item, m_index);
        if (m_sub && !m_sub->isVisible() && !(m_item.flags & (MF_GRAYED | MF_DISABLED))) {
            m_parentMenu->setProperty("velOpenSub", QVariant::fromValue<QObject*>(m_sub));
            m_sub->popup(mapToGlobal(QPoint(width(), 0)));
        }
        update();
    }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (m_sub || (m_item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))) return;
        *m_t.chosen = static_cast<UINT>(m_item.id);
        // Climbs from the innermost menu to the top one, closing as it goes; closing the top menu
        // ends exec in TrackPopupMenu, so the choice is stored beforehand.
        for (QWidget* w = m_parentMenu; w; w = w->parentWidget())
            if (auto* m = qobject_cast<QMenu*>(w)) m->close();
    }

public:
    // A sub-menu opened by another item of the same menu closes when this one is hovered.
    static void CloseSiblingSub(QMenu* menu, QMenu* keep)
    {
        auto* open = qobject_cast<QMenu*>(menu->property("velOpenSub").value<QObject*>());
        if (open && open != keep && open->isVisible()) open->close();
    }

private:
    HMENU m_menu;
    HMENU__::Item m_item;
    size_t m_index;
    QMenu* m_parentMenu;
    Tracking m_t;
    QSize m_size;
    QMenu* m_sub = nullptr;
};

// Adds exactly one action per item, in order, so an action's position in q equals the item's index
// in h; the hovered slot below counts on that. A sub-menu item with a dead handle falls to the
// last branch and becomes a plain action rather than being left out.
void Build(QMenu* q, HMENU h, const Tracking& t)
{
    std::vector<OwnerDrawItem*> drawn;
    for (size_t i = 0; i < h->items.size(); ++i) {
        const HMENU__::Item& it = h->items[i];
        if (it.flags & MF_OWNERDRAW) {
            auto* item = new OwnerDrawItem(h, it, i, q, t);
            auto* wa = new QWidgetAction(q);
            wa->setDefaultWidget(item);
            wa->setData(static_cast<qulonglong>(it.id));
            q->addAction(wa);
            drawn.push_back(item);
        } else if (it.flags & MF_SEPARATOR) {
            q->addSeparator();
        } else if ((it.flags & MF_POPUP) && Valid(it.sub)) {
            QMenu* sub = SubMenu(q, it.sub, i, t);
            sub->setTitle(QString::fromStdWString(it.text));
            QAction* a = q->addMenu(sub);
            a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        } else {
            QAction* a = q->addAction(QString::fromStdWString(it.text));
            a->setData(static_cast<qulonglong>(it.id));
            a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            if (it.flags & MF_CHECKED) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            QObject::connect(a, &QAction::triggered, q, [chosen = t.chosen, id = it.id] { *chosen = static_cast<UINT>(id); });
        }
    }
    // Every owner-drawn item takes the menu's width, the widest item's.
    int widest = 0;
    for (OwnerDrawItem* d : drawn) widest = std::max(widest, d->sizeHint().width());
    for (OwnerDrawItem* d : drawn) d->SetWidth(widest);
    QObject::connect(q, &QMenu::hovered, q, [q, h, t](QAction* a) {
        // Owner-drawn items report the pointer from their enterEvent; going on here would send
        // WM_MENUSELECT twice.
        if (qobject_cast<QWidgetAction*>(a)) return;
        OwnerDrawItem::CloseSiblingSub(q, a->menu());
        const int index = static_cast<int>(q->actions().indexOf(a));
        if (Valid(h) && index >= 0 && static_cast<size_t>(index) < h->items.size())
            MenuSelect(t.owner, h, h->items[static_cast<size_t>(index)], static_cast<size_t>(index));
    });
}

} // namespace

void SetMenuHook(MenuHook hook) { g_menuHook = std::move(hook); }

bool MenuDrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!dis || dis->CtlType != ODT_MENU) return false;
    CMenu* m = CMenu::FromHandle(reinterpret_cast<HMENU>(dis->hwndItem));
    if (!m || !Valid(m->m_hMenu) || m->m_hMenu->wrapper != m) return false;
    m->DrawItem(dis);
    return true;
}

// Searches the whole tracked tree, because the item may sit in a sub-menu, and calls the object
// attached to the menu that directly holds it.
bool MenuMeasureItem(LPMEASUREITEMSTRUCT mis)
{
    if (!mis || mis->CtlType != ODT_MENU || !Valid(g_tracking)) return false;
    HMENU owner = nullptr;
    if (!Find(g_tracking, mis->itemID, MF_BYCOMMAND, &owner) || !owner->wrapper) return false;
    owner->wrapper->MeasureItem(mis);
    return true;
}

} // namespace vel::ui

using namespace vel::ui;

HMENU CreatePopupMenu()
{
    auto* m = new HMENU__;
    Menus().insert(m);
    return m;
}

HMENU CreateMenu() { return CreatePopupMenu(); }

BOOL DestroyMenu(HMENU h)
{
    if (!Valid(h)) return FALSE;
    // Taken out before the recursion, so a sub-menu reached twice, or one that contains its own
    // parent, is not destroyed a second time.
    Menus().erase(h);
    for (auto& it : h->items)
        if (it.flags & MF_POPUP) DestroyMenu(it.sub);
    if (h->wrapper) h->wrapper->m_hMenu = nullptr;
    // Before the record itself: the temporary object's destructor reads temp through its m_hMenu
    // to learn that it does not own the menu.
    delete h->temp;
    delete h;
    return TRUE;
}

BOOL IsMenu(HMENU h) { return Valid(h); }

BOOL AppendMenu(HMENU h, UINT flags, UINT_PTR id, LPCTSTR text)
{
    if (!Valid(h)) return FALSE;
    h->items.push_back(MakeItem(flags, id, text));
    return TRUE;
}

// Inserts before the item named by pos. By command that item may be in a sub-menu, and the new one
// goes there; an unknown command appends to h. By position a number past the end is cut back, so 9
// in a menu of three items inserts at 3.
BOOL InsertMenu(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCTSTR text)
{
    if (!Valid(h)) return FALSE;
    if (pos == static_cast<UINT>(-1)) return AppendMenu(h, flags & ~MF_BYPOSITION, id, text);
    HMENU owner = h;
    size_t index = h->items.size();
    if (!(flags & MF_BYPOSITION)) {
        if (!Find(h, pos, MF_BYCOMMAND, &owner, &index)) return AppendMenu(h, flags, id, text);
    } else {
        index = std::min<size_t>(pos, h->items.size());
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), MakeItem(flags & ~MF_BYPOSITION, id, text));
    return TRUE;
}

BOOL ModifyMenu(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCTSTR text)
{
    auto* it = Find(h, pos, flags);
    if (!it) return FALSE;
    *it = MakeItem(flags & ~MF_BYPOSITION, id, text);
    return TRUE;
}

// Takes the item out but leaves its sub-menu alive, for the caller to reuse or destroy; DeleteMenu
// destroys it.
BOOL RemoveMenu(HMENU h, UINT pos, UINT flags)
{
    HMENU owner = nullptr;
    size_t index = 0;
    if (!Find(h, pos, flags, &owner, &index)) return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT pos, UINT flags)
{
    HMENU owner = nullptr;
    size_t index = 0;
    auto* it = Find(h, pos, flags, &owner, &index);
    if (!it) return FALSE;
    if (it->flags & MF_POPUP) DestroyMenu(it->sub);
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

// The check argument carries both the lookup mode and the new state. Returns the state before the
// change, MF_CHECKED or 0, and -1 when there is no such item.
DWORD CheckMenuItem(HMENU h, UINT id, UINT check)
{
    auto* it = Find(h, id, check);
    if (!it) return static_cast<DWORD>(-1);
    const DWORD old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU h, UINT id, UINT enable)
{
    auto* it = Find(h, id, enable);
    if (!it) return -1;
    const BOOL old = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

int GetMenuItemCount(HMENU h) { return Valid(h) ? static_cast<int>(h->items.size()) : -1; }

UINT GetMenuItemID(HMENU h, int pos)
{
    if (!Valid(h) || pos < 0 || pos >= static_cast<int>(h->items.size())) return static_cast<UINT>(-1);
    const auto& it = h->items[static_cast<size_t>(pos)];
    return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(it.id);
}

UINT GetMenuState(HMENU h, UINT id, UINT flags)
{
    auto* it = Find(h, id, flags);
    return it ? (it->flags & ~MF_BYPOSITION) : static_cast<UINT>(-1);
}

HMENU GetSubMenu(HMENU h, int pos)
{
    if (!Valid(h) || pos < 0 || pos >= static_cast<int>(h->items.size())) return nullptr;
    const auto& it = h->items[static_cast<size_t>(pos)];
    return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

int GetMenuString(HMENU h, UINT id, LPTSTR buf, int max, UINT flags)
{
    auto* it = Find(h, id, flags);
    if (!it) return 0;
    if (!buf || max <= 0) return static_cast<int>(it->text.size());
    // max counts the terminator: with max 5, the nine characters of "Paste all" are cut to four
    // plus the null, and 4 is returned.
    const size_t n = std::min<size_t>(it->text.size(), static_cast<size_t>(max - 1));
    std::copy(it->text.begin(), it->text.begin() + static_cast<std::ptrdiff_t>(n), buf);
    buf[n] = 0;
    return static_cast<int>(n);
}

BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, LPCRECT)
{
    if (!Valid(h)) return FALSE;
    ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(h), 0);
    // The owner may fill the menu or destroy it in answer to WM_INITMENUPOPUP, so it is checked
    // again and built only now.
    if (!Valid(h)) return FALSE;
    HMENU previous = g_tracking;
    g_tracking = h;
    UINT chosen = 0;
    {
        QMenu menu(WidgetOf(owner));
        // Made before Build, since the tracking data points at it, and destroyed before menu,
        // being declared after it: the menu windows are closed while their QMenu still exists.
        MenuWindows windows(&menu, owner);
        Build(&menu, h, Tracking{owner, &chosen, &windows});
        QObject::connect(&menu, &QMenu::aboutToHide, &menu, [owner, h] {
            ::SendMessage(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(h), 0);
        });
        QPoint at(x, y);
        const QSize size = menu.sizeHint();
        // x and y are the anchor, not the corner: at x 300 with a width of 120, right alignment
        // starts at 180 and centering at 240. The size is known because Build has run.
        if (flags & TPM_RIGHTALIGN) at.rx() -= size.width();
        else if (flags & TPM_CENTERALIGN) at.rx() -= size.width() / 2;
        if (flags & TPM_BOTTOMALIGN) at.ry() -= size.height();
        else if (flags & TPM_VCENTERALIGN) at.ry() -= size.height() / 2;
        if (g_menuHook) {
            menu.popup(at);
            chosen = g_menuHook(h, &menu);
            menu.close();
        } else {
            menu.exec(at);
        }
    }
    g_tracking = previous;
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // Posted, not sent, so the command's handler runs after this function has returned.
    if (chosen && !(flags & TPM_NONOTIFY)) ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

BOOL GetMenuItemInfo(HMENU h, UINT item, BOOL byPosition, LPMENUITEMINFO mii)
{
    auto* it = Find(h, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it || !mii) return FALSE;
    const UINT typeBits = MF_OWNERDRAW | MFT_RADIOCHECK | MF_SEPARATOR | MF_BITMAP;
    if (mii->fMask & (MIIM_FTYPE | MIIM_TYPE)) mii->fType = it->flags & typeBits;
    if (mii->fMask & MIIM_STATE) mii->fState = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (mii->fMask & MIIM_ID) mii->wID = (it->flags & MF_POPUP) ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(it->sub)) : static_cast<UINT>(it->id);
    if (mii->fMask & MIIM_SUBMENU) mii->hSubMenu = (it->flags & MF_POPUP) ? it->sub : nullptr;
    if (mii->fMask & MIIM_CHECKMARKS) {
        mii->hbmpChecked = it->checked;
        mii->hbmpUnchecked = it->unchecked;
    }
    if (mii->fMask & MIIM_DATA) mii->dwItemData = it->data;
    if (mii->fMask & MIIM_BITMAP) mii->hbmpItem = it->bitmap;
    if (mii->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (mii->dwTypeData && mii->cch > 0) {
            // On entry cch is the buffer size with terminator, on return the copied length: 8 for
            // "Properties" copies seven characters and sets cch to 7.
            const size_t n = std::min<size_t>(it->text.size(), mii->cch - 1);
            std::copy(it->text.begin(), it->text.begin() + static_cast<std::ptrdiff_t>(n), mii->dwTypeData);
            mii->dwTypeData[n] = 0;
            mii->cch = static_cast<UINT>(n);
        } else {
            mii->cch = static_cast<UINT>(it->text.size());
        }
    }
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU h, UINT item, BOOL byPosition, LPCMENUITEMINFO mii)
{
    auto* it = Find(h, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it || !mii) return FALSE;
    if (mii->fMask & (MIIM_FTYPE | MIIM_TYPE)) {
        const UINT typeBits = MF_OWNERDRAW | MFT_RADIOCHECK | MF_SEPARATOR | MF_BITMAP;
        it->flags = (it->flags & ~typeBits) | (mii->fType & typeBits);
    }
    if (mii->fMask & MIIM_STATE) {
        const UINT stateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
        it->flags = (it->flags & ~stateBits) | (mii->fState & stateBits);
    }
    if (mii->fMask & MIIM_SUBMENU) {
        // Handled before the id: an item turned back into a command by a null hSubMenu has lost
        // MF_POPUP by then and can take wID in the same call.
        it->sub = mii->hSubMenu;
        it->flags = mii->hSubMenu ? (it->flags | MF_POPUP) : (it->flags & ~MF_POPUP);
    }
    if ((mii->fMask & MIIM_ID) && !(it->flags & MF_POPUP)) it->id = mii->wID;
    if (mii->fMask & MIIM_CHECKMARKS) {
        it->checked = mii->hbmpChecked;
        it->unchecked = mii->hbmpUnchecked;
    }
    if (mii->fMask & MIIM_DATA) it->data = mii->dwItemData;
    if (mii->fMask & MIIM_BITMAP) it->bitmap = mii->hbmpItem;
    // An owner-drawn item keeps its text: the owner reads it back to draw it.
    if ((mii->fMask & (MIIM_STRING | MIIM_TYPE)) && mii->dwTypeData && !(it->flags & MF_SEPARATOR) &&
        ((mii->fMask & MIIM_STRING) || !(it->flags & MF_OWNERDRAW)))
        it->text = mii->dwTypeData;
    return TRUE;
}

BOOL SetMenuItemBitmaps(HMENU h, UINT pos, UINT flags, HBITMAP unchecked, HBITMAP checked)
{
    auto* it = Find(h, pos, flags);
    if (!it) return FALSE;
    it->checked = checked;
    it->unchecked = unchecked;
    return TRUE;
}

// Takes an attached menu down with the object; a caller that wants to keep the menu calls Detach
// first. For a temporary object DestroyMenu just lets go.
CMenu::~CMenu() { DestroyMenu(); }

// The attached object comes first. Otherwise one temporary object is made and kept in the record,
// so repeated calls give the same pointer; it lives until the menu is destroyed and is not the
// caller's to delete.
CMenu* CMenu::FromHandle(HMENU h)
{
    if (!Valid(h)) return nullptr;
    if (h->wrapper) return h->wrapper;
    if (!h->temp) {
        h->temp = new CMenu;
        h->temp->m_hMenu = h;
    }
    return h->temp;
}

BOOL CMenu::Attach(HMENU h)
{
    if (m_hMenu || !Valid(h) || h->wrapper) return FALSE;
    m_hMenu = h;
    h->wrapper = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    if (Valid(h) && h->wrapper == this) h->wrapper = nullptr;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu) return FALSE;
    if (m_hMenu->temp == this) {
        m_hMenu = nullptr;
        return FALSE;
    }
    HMENU h = Detach();
    return ::DestroyMenu(h);
}

BOOL CMenu::AppendMenu(UINT f, UINT_PTR id, LPCTSTR t) { return ::AppendMenu(m_hMenu, f, id, t); }
BOOL CMenu::InsertMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR t) { return ::InsertMenu(m_hMenu, p, f, id, t); }
BOOL CMenu::ModifyMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR t) { return ::ModifyMenu(m_hMenu, p, f, id, t); }
BOOL CMenu::RemoveMenu(UINT p, UINT f) { return ::RemoveMenu(m_hMenu, p, f); }
BOOL CMenu::DeleteMenu(UINT p, UINT f) { return ::DeleteMenu(m_hMenu, p, f); }
UINT CMenu::CheckMenuItem(UINT id, UINT c) { return ::CheckMenuItem(m_hMenu, id, c); }
UINT CMenu::EnableMenuItem(UINT id, UINT e) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, id, e)); }
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int p) const { return ::GetMenuItemID(m_hMenu, p); }
UINT CMenu::GetMenuState(UINT id, UINT f) const { return ::GetMenuState(m_hMenu, id, f); }
CMenu* CMenu::GetSubMenu(int p) const { return FromHandle(::GetSubMenu(m_hMenu, p)); }
int CMenu::GetMenuString(UINT id, CString& s, UINT f) const
{
    const int n = ::GetMenuString(m_hMenu, id, nullptr, 0, f);
    // The first call measures and the second copies, with one extra place for the terminator; got
    // drops it again, so s does not end in a null.
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    const int got = ::GetMenuString(m_hMenu, id, buf.data(), n + 1, f);
    buf.resize(static_cast<size_t>(got));
    s = CString(buf);
    return got;
}
BOOL CMenu::TrackPopupMenu(UINT f, int x, int y, CWnd* w, LPCRECT r)
{
    return ::TrackPopupMenu(m_hMenu, f, x, y, 0, w ? w->m_hWnd : nullptr, r);
}
BOOL CMenu::GetMenuItemInfo(UINT i, LPMENUITEMINFO mii, BOOL byPos) { return ::GetMenuItemInfo(m_hMenu, i, byPos, mii); }
BOOL CMenu::SetMenuItemInfo(UINT i, LPCMENUITEMINFO mii, BOOL byPos) { return ::SetMenuItemInfo(m_hMenu, i, byPos, mii); }
BOOL CMenu::SetMenuItemBitmaps(UINT pos, UINT flags, const CBitmap* unchecked, const CBitmap* checked)
{
    return ::SetMenuItemBitmaps(m_hMenu, pos, flags, unchecked ? static_cast<HBITMAP>(unchecked->GetSafeHandle()) : nullptr,
                                checked ? static_cast<HBITMAP>(checked->GetSafeHandle()) : nullptr);
}
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
