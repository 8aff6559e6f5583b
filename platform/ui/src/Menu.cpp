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

struct HMENU__ {
    struct Item {
        UINT flags = 0;
        UINT_PTR id = 0;
        std::wstring text;
        HMENU sub = nullptr;
        ULONG_PTR data = 0;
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
HMENU g_tracking = nullptr;

bool Valid(HMENU h) { return h && Menus().count(h); }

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
    if (flags & MF_OWNERDRAW) it.data = reinterpret_cast<ULONG_PTR>(text);
    else if (text && !(flags & MF_SEPARATOR)) it.text = text;
    return it;
}

// An owner-drawn item: measured and painted by the owner window.
class OwnerDrawItem : public QWidget {
public:
    OwnerDrawItem(HMENU menu, const HMENU__::Item& item, HWND owner, QMenu* parentMenu, UINT* chosen)
        : m_menu(menu), m_item(item), m_owner(owner), m_parentMenu(parentMenu), m_chosen(chosen)
    {
        setMouseTracking(true);
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, static_cast<UINT>(item.id), 0, 0, item.data};
        ::SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        m_size = QSize(std::max<int>(static_cast<int>(mis.itemWidth), 1), std::max<int>(static_cast<int>(mis.itemHeight), 1));
        setFixedSize(m_size);
    }
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        CDC dc;
        dc.AttachPainter(&p, this);
        UINT state = 0;
        if (underMouse()) state |= ODS_SELECTED;
        if (m_item.flags & MF_GRAYED) state |= ODS_GRAYED;
        if (m_item.flags & MF_CHECKED) state |= ODS_CHECKED;
        DRAWITEMSTRUCT dis{ODT_MENU, 0, static_cast<UINT>(m_item.id), ODA_DRAWENTIRE, state,
                           reinterpret_cast<HWND>(m_menu), dc.GetSafeHdc(), RECT{0, 0, width(), height()}, m_item.data};
        ::SendMessage(m_owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
        dc.DetachPainter();
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (m_item.flags & (MF_GRAYED | MF_DISABLED)) return;
        *m_chosen = static_cast<UINT>(m_item.id);
        for (QWidget* w = m_parentMenu; w; w = w->parentWidget())
            if (auto* m = qobject_cast<QMenu*>(w)) m->close();
    }

private:
    HMENU m_menu;
    HMENU__::Item m_item;
    HWND m_owner;
    QMenu* m_parentMenu;
    UINT* m_chosen;
    QSize m_size;
};

void Build(QMenu* q, HMENU h, HWND owner, UINT* chosen)
{
    for (const auto& it : h->items) {
        if (it.flags & MF_SEPARATOR) {
            q->addSeparator();
        } else if ((it.flags & MF_POPUP) && Valid(it.sub)) {
            QMenu* sub = q->addMenu(QString::fromStdWString(it.text));
            Build(sub, it.sub, owner, chosen);
            sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        } else if (it.flags & MF_OWNERDRAW) {
            auto* wa = new QWidgetAction(q);
            wa->setDefaultWidget(new OwnerDrawItem(h, it, owner, q, chosen));
            wa->setData(static_cast<qulonglong>(it.id));
            q->addAction(wa);
        } else {
            QAction* a = q->addAction(QString::fromStdWString(it.text));
            a->setData(static_cast<qulonglong>(it.id));
            a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            if (it.flags & MF_CHECKED) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            QObject::connect(a, &QAction::triggered, q, [chosen, id = it.id] { *chosen = static_cast<UINT>(id); });
        }
    }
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
    Menus().erase(h);
    for (auto& it : h->items)
        if (it.flags & MF_POPUP) DestroyMenu(it.sub);
    if (h->wrapper) h->wrapper->m_hMenu = nullptr;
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
    const size_t n = std::min<size_t>(it->text.size(), static_cast<size_t>(max - 1));
    std::copy(it->text.begin(), it->text.begin() + static_cast<std::ptrdiff_t>(n), buf);
    buf[n] = 0;
    return static_cast<int>(n);
}

BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, LPCRECT)
{
    if (!Valid(h)) return FALSE;
    ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(h), 0);
    if (!Valid(h)) return FALSE;
    HMENU previous = g_tracking;
    g_tracking = h;
    UINT chosen = 0;
    {
        QMenu menu(WidgetOf(owner));
        Build(&menu, h, owner, &chosen);
        MenuWindows windows(&menu, owner);
        QPoint at(x, y);
        const QSize size = menu.sizeHint();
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
    if (chosen && !(flags & TPM_NONOTIFY)) ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

CMenu::~CMenu() { DestroyMenu(); }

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
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
