// Window records, classes, creation and destruction, relations, styles, text,
// geometry and the other per-window state of the window manager.
#include "WindowImpl.h"
#include "Monitors.h"
#include "RemoteWindows.h"
#include "Wnd.h"
#include "UiQt.h"
#include "AfxGdi.h"

#include <atomic>

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <unordered_map>

namespace vel::ui {
namespace {

// Implements the Win32 window calls on top of Qt widgets, with one record per window in a table
// keyed by handle. CreateWindowEx makes the record and widget and sends the creation messages;
// later calls go from handle to record through Lookup, act on the widget and report changes with
// SendMessage. DestroyTree sends the closing messages and DestroyRecord frees what is left. A
// message handler may destroy the window, so code looks the handle up again after sending.
// g_tableMutex guards the table and is not recursive: release it before calling Lookup, sending
// messages or running callbacks.
std::mutex g_tableMutex;
// Owns the records. Because each sits behind a unique_ptr, its address survives a rehash, and a
// pointer from Lookup stays good until DestroyRecord.
std::unordered_map<HWND, std::unique_ptr<Window>> g_windows;
// The way back from a widget to its handle. The key is used only as an address and is not
// dereferenced.
std::unordered_map<const QObject*, HWND> g_byWidget;
// Handles count up by 4 (0x10000, 0x10004 and so on), so sorting by handle gives creation order.
uintptr_t g_nextHandle = 0x10000;

std::mutex g_classMutex;
// The caller must hold g_classMutex. Windows keep raw pointers to their class, so each class is
// allocated separately and does not move when the vector grows.
std::vector<std::unique_ptr<WindowClass>>& Classes()
{
    static std::vector<std::unique_ptr<WindowClass>> classes;
    return classes;
}

// The CWnd that CWnd::CreateEx is creating, attached before WM_NCCREATE.
thread_local CWnd* t_pendingWnd = nullptr;

Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle)
{
    Qt::WindowFlags f = Qt::Window;
    if (exStyle & WS_EX_TOOLWINDOW) f = Qt::Tool;
    // A topmost tool window that never takes activation is a tip: the tip
    // type is the one no window system (nor the offscreen one the tests use)
    // activates when it shows, so a tip fading in cannot take the focus, or
    // a half-done click, from the window the user works in.
    const DWORD tip = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    // All three bits are needed: a topmost tool window that may be activated stays Qt::Tool and
    // only gets the stay-on-top hint below.
    if ((exStyle & tip) == tip) f = Qt::ToolTip;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared. A
    // window with WS_BORDER alone is still frameless.
    if ((style & WS_CAPTION) != WS_CAPTION) f |= Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    return f;
}

// Takes no lock itself, so the caller must hold g_tableMutex. Windows being destroyed are left
// out, and the sort turns the hash table's arbitrary order into creation order.
std::vector<HWND> ChildrenOf(HWND parent)
{
    std::vector<HWND> out;
    for (auto& [h, w] : g_windows)
        if (w->parent == parent && !w->destroying) out.push_back(h);
    std::sort(out.begin(), out.end(), [](HWND a, HWND b) { return a < b; });
    return out;
}

// Needs g_tableMutex held, like ChildrenOf. Owned pop-ups are included, since an owner is kept
// apart from the parent.
std::vector<HWND> TopLevels()
{
    std::vector<HWND> out;
    for (auto& [h, w] : g_windows)
        if (!w->parent && !w->destroying) out.push_back(h);
    std::sort(out.begin(), out.end(), [](HWND a, HWND b) { return a < b; });
    return out;
}

} // namespace

void RaiseWidget(QWidget* q)
{
    // The offscreen platform has no stacking of its own and says so on every call.
    if (q->isWindow() && QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    q->raise();
}

bool SameClassName(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

QString ToQ(LPCTSTR s) { return s ? QString::fromWCharArray(s) : QString(); }
std::wstring FromQ(const QString& s) { return s.toStdWString(); }

// Every message looks its window up, often the same one many times in a
// row: each thread remembers its last hit until any window is destroyed.
std::atomic<unsigned> g_destroyed{0};
thread_local struct {
    HWND handle = nullptr;
    Window* window = nullptr;
    unsigned generation = 0;
} t_lastLookup;

// The returned pointer belongs to the table and dies with the window, so don't keep it across a
// sent message. A call that misses the per-thread cache takes g_tableMutex and must not be made
// with that lock held.
Window* Lookup(HWND h)
{
    if (!h) return nullptr;
    // Read before the table is searched. If a window is destroyed in between, the remembered
    // generation is already out of date and the next call searches again instead of using a dead
    // pointer.
    const unsigned generation = g_destroyed.load(std::memory_order_acquire);
    if (t_lastLookup.handle == h && t_lastLookup.generation == generation) return t_lastLookup.window;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = g_windows.find(h);
    Window* w = it == g_windows.end() ? nullptr : it->second.get();
    // Only hits are remembered; an unknown handle is searched for each time.
    if (w) t_lastLookup = {h, w, generation};
    return w;
}

HWND HandleOfWidget(const QObject* o)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = g_byWidget.find(o);
    return it == g_byWidget.end() ? nullptr : it->second;
}

Window* LookupWidget(const QObject* o) { return Lookup(HandleOfWidget(o)); }

QWidget* WidgetOf(HWND h)
{
    Window* w = Lookup(h);
    return w ? w->widget.data() : nullptr;
}

bool IsUiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

// The pointer stays valid after the lock is released, because classes are never removed, only
// overwritten in place.
const WindowClass* FindClass(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(g_classMutex);
    for (auto& c : Classes())
        if (SameClassName(c->name, name)) return c.get();
    return nullptr;
}

// Registering a known name again replaces the class in place, so existing windows see its new
// contents through their class pointer. Their window procedure was copied at creation and stays as
// it was.
void RegisterBuiltinClass(WindowClass cls)
{
    std::lock_guard<std::mutex> lock(g_classMutex);
    for (auto& c : Classes())
        if (SameClassName(c->name, cls.name)) {
            *c = std::move(cls);
            return;
        }
    Classes().push_back(std::make_unique<WindowClass>(std::move(cls)));
}

// A new record in the table under a handle never used before.
Window* NewRecord()
{
    auto rec = std::make_unique<Window>();
    Window* w = rec.get();
    std::lock_guard<std::mutex> lock(g_tableMutex);
    // The handle is stored in the record before the table publishes it, so other threads cannot
    // find a record without one.
    w->handle = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 4;
    g_windows.emplace(w->handle, std::move(rec));
    return w;
}

void MapWidget(const QObject* o, HWND h)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    g_byWidget[o] = h;
}

void UnmapWidget(const QObject* o)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    g_byWidget.erase(o);
}

// Holds for one creation only: the next CreateWindowEx on this thread takes the pointer and clears
// it.
void SetPendingWnd(CWnd* wnd) { t_pendingWnd = wnd; }

// Compares the widget with the size and position last reported and sends messages only for what
// differs, so calling it without a change costs nothing.
void NotifyGeometry(HWND h)
{
    Window* w = Lookup(h);
    if (!w || !w->widget || w->destroying) return;
    QWidget* q = w->widget;
    const QSize size = q->size();
    // For a top-level window this is the corner of the area inside the frame, in screen
    // coordinates; for a child it is relative to the parent widget.
    const QPoint pos = q->isWindow() ? q->geometry().topLeft() : q->pos();
    const bool sized = size != w->lastSize;
    const bool moved = pos != w->lastPos;
    if (!sized && !moved) return;
    // Stored before anything is sent, so a handler that ends up here again does not report the
    // same change a second time.
    w->lastSize = size;
    w->lastPos = pos;
    WINDOWPOS wp{h, nullptr, q->x(), q->y(), q->width(), q->height(), 0};
    if (!sized) wp.flags |= SWP_NOSIZE;
    if (!moved) wp.flags |= SWP_NOMOVE;
    ::SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    // The handler of the previous message may have destroyed the window, hence the new lookup
    // before each further message.
    if (sized && Lookup(h)) {
        UINT type = q->isMaximized() ? SIZE_MAXIMIZED : q->isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED;
        ::SendMessage(h, WM_SIZE, type, MAKELPARAM(size.width(), size.height()));
    }
    if (moved && Lookup(h)) ::SendMessage(h, WM_MOVE, 0, MAKELPARAM(pos.x(), pos.y()));
}

// Frees the record and what it holds without sending any message. DestroyTree calls it last, and
// CreateWindowEx calls it when no widget could be made.
void DestroyRecord(HWND h)
{
    Window* w = Lookup(h);
    if (!w) return;
    for (auto& [id, t] : w->timers) delete t.timer;
    w->timers.clear();
    delete w->hoverTimer;
    w->hoverTimer = nullptr;
    if (w->region) ::DeleteObject(w->region);
    // An adopted widget belongs to someone else, so it loses its record here but is neither hidden
    // nor deleted.
    QWidget* q = w->ownsWidget ? w->widget.data() : nullptr;
    // Copied out because the temporary CWnd objects are deleted only after the record has left the
    // table.
    std::vector<CWnd*> temps = w->oldTemps;
    if (w->tempWnd) temps.push_back(w->tempWnd);
    std::unique_ptr<Window> owned;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        // Searches by handle rather than by widget, so every object mapped to this window is
        // removed, even if the widget pointer is already null.
        for (auto it = g_byWidget.begin(); it != g_byWidget.end();)
            it = it->second == h ? g_byWidget.erase(it) : std::next(it);
        auto it = g_windows.find(h);
        // Moving the record out delays its destructor until the function ends, after the lock has
        // been released.
        owned = std::move(it->second);
        g_windows.erase(it);
        // Makes the remembered lookup of every thread stale, so none of them returns the record
        // that is about to be freed.
        g_destroyed.fetch_add(1, std::memory_order_release);
    }
    for (CWnd* temp : temps) {
        // Cleared first so that the destructor sees a CWnd that no longer names a window.
        temp->m_hWnd = nullptr;
        delete temp;
    }
    if (q) {
        q->hide();
        // Deletion is deferred because the call may come from inside one of this widget's own
        // event handlers; hiding takes effect at once.
        q->deleteLater();
    }
}

} // namespace vel::ui

using namespace vel::ui;

// --- Classes --------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName) return 0;
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    // A class without a procedure of its own gets the default one, so a window's proc can be
    // called without a null test.
    c.proc = wc->lpfnWndProc ? wc->lpfnWndProc : ::DefWindowProc;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    RegisterBuiltinClass(std::move(c));
    // The same value for every class: it only says that registration worked and cannot be used to
    // tell classes apart.
    return 1;
}

BOOL GetClassInfo(HINSTANCE, LPCTSTR name, WNDCLASS* wc)
{
    const WindowClass* c = name ? FindClass(name) : nullptr;
    if (!c || !wc) return FALSE;
    *wc = WNDCLASS{};
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    // Points into the registered class, so registering the same name again can invalidate it.
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}

int GetClassName(HWND h, LPTSTR buf, int max)
{
    Window* w = Lookup(h);
    if (!w || !buf || max <= 0) return 0;
    // The limit includes the terminator: with max 5, "Button" is cut to "Butt" and 4 is returned.
    std::wstring n = w->cls->name.substr(0, max - 1);
    std::copy(n.begin(), n.end(), buf);
    buf[n.size()] = 0;
    return static_cast<int>(n.size());
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON)
{
    // One class per combination, named as the class library names them.
    static std::mutex m;
    // Callers keep the returned name pointer. Map nodes do not move and nothing is erased, so the
    // text stays put while the program runs.
    static std::map<std::tuple<UINT, HCURSOR, HBRUSH>, std::wstring> names;
    std::lock_guard<std::mutex> lock(m);
    auto key = std::make_tuple(nClassStyle, hCursor, hbrBackground);
    auto it = names.find(key);
    if (it != names.end()) return it->second.c_str();
    wchar_t buf[64];
    // Style 3 with no cursor and no brush gives "Afx:3:0:0".
    swprintf(buf, 64, L"Afx:%x:%lx:%lx", nClassStyle, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hCursor)),
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hbrBackground)));
    WNDCLASS wc{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = buf;
    // Takes g_classMutex while the local lock is held, so code holding g_classMutex must not call
    // this function.
    RegisterClass(&wc);
    return names.emplace(key, buf).first->second.c_str();
}

// --- Creation and destruction ---------------------------------------------

HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND hParent, HMENU hMenu, HINSTANCE, LPVOID param)
{
    // Taken and cleared before any check can fail. Otherwise a refused creation, or a window made
    // by a handler during this one, would attach the CWnd to the wrong window.
    CWnd* pending = t_pendingWnd;
    t_pendingWnd = nullptr;
    // Qt allows widgets to be created only on the application's thread.
    if (!IsUiThread()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    EnsureBuiltinClasses();
    const WindowClass* cls = FindClass(className && !IS_INTRESOURCE(className) ? className : L"");
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    if (child && !Lookup(hParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A default x discards the given y as well, and a default width discards the height; the
    // window then starts at 0,0 or with no size.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;

    // CREATESTRUCT lists height before width and y before x, hence the reversed order of the
    // arguments.
    CREATESTRUCT cs{param, nullptr, hMenu, hParent, cy, cx, y, x, static_cast<LONG>(style), windowName, className, exStyle};

    Window* w = NewRecord();
    HWND h = w->handle;
    w->cls = cls;
    w->proc = cls->proc;
    // Visibility and the disabled state are kept in the widget and in the enabled field.
    // GetWindowLongPtr adds both bits back, so storing them here would create a second, stale
    // copy.
    w->style = style & ~(WS_VISIBLE | WS_DISABLED);
    w->exStyle = exStyle;
    w->enabled = (style & WS_DISABLED) == 0;
    if (child) {
        w->parent = hParent;
        // For a child window the menu argument carries the control id that GetDlgItem searches
        // for.
        w->id = static_cast<UINT>(reinterpret_cast<uintptr_t>(hMenu));
    } else if (hParent) {
        // A top-level window's "parent" is its owner.
        w->owner = GetAncestor(hParent, GA_ROOT);
    }
    w->text = windowName ? windowName : L"";

    QWidget* parentWidget = child ? WidgetOf(hParent) : (w->owner ? WidgetOf(w->owner) : nullptr);
    QWidget* q = cls->makeWidget ? cls->makeWidget(h, cs) : new QWidget();
    // No message has been sent yet, so the bare record is dropped without WM_DESTROY or
    // WM_NCDESTROY.
    if (!q) {
        DestroyRecord(h);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Such a class returns a widget that already lives elsewhere, so its Qt parent and flags are
    // left alone.
    if (cls->adopts) {
        w->ownsWidget = false;
    } else if (child) {
        q->setParent(parentWidget);
    } else {
        // The window flags keep this a window of its own although it has a Qt parent; that parent
        // is the owner's widget, or null without an owner.
        q->setParent(parentWidget, TopLevelFlags(style, exStyle));
        q->setWindowTitle(ToQ(windowName));
        if (exStyle & WS_EX_NOACTIVATE) q->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // Without tracking Qt reports mouse moves only while a button is held.
    q->setMouseTracking(true);
    q->setAttribute(Qt::WA_Hover, false);
    w->widget = q;
    // The mapping must be in place before messages are sent, since handlers may go from the widget
    // back to the handle.
    MapWidget(q, h);
    InstallBridge(h, q);
    q->setGeometry(x, y, std::max(cx, 0), std::max(cy, 0));
    if (!w->enabled) q->setEnabled(false);
    // Kept hidden until WM_CREATE has been accepted; the ShowWindow call at the end makes it
    // appear if WS_VISIBLE was asked for.
    q->setVisible(false);

    if (pending) {
        pending->m_hWnd = h;
        w->wnd = pending;
        // The class's own procedure is remembered as the one to fall back on, and AfxWndProc takes
        // its place, so the CWnd sees messages from WM_NCCREATE onwards.
        pending->m_pfnSuper = w->proc;
        w->proc = AfxWndProc;
        // As on the original, a created window is subclassed before it sees WM_NCCREATE.
        pending->PreSubclassWindow();
        // PreSubclassWindow is overridable code and may have destroyed the window.
        if (!Lookup(h)) return nullptr;
    }

    // A zero result refuses the window. It is destroyed only if the handler has not already done
    // so.
    if (!::SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) && Lookup(h)) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!Lookup(h)) return nullptr;
    // Only -1 counts as a refusal here, unlike WM_NCCREATE, where zero does.
    if (::SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (Lookup(h)) DestroyWindow(h);
        return nullptr;
    }
    // Fetched again because the old pointer may have died while the handlers ran.
    w = Lookup(h);
    if (!w) return nullptr;
    w->created = true;
    if (!w->parent) PublishTopLevelWindows();
    NotifyGeometry(h);
    // A window that must not take activation is shown with SW_SHOWNA, which leaves the active
    // window as it is.
    if (style & WS_VISIBLE) ShowWindow(h, (exStyle & WS_EX_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    return h;
}

// Goes from the top down and back: owned windows first, then WM_DESTROY to the window itself, then
// its children, and WM_NCDESTROY once they are gone. A handler can therefore still reach its
// children during WM_DESTROY, but not during WM_NCDESTROY.
static void DestroyTree(HWND h)
{
    Window* w = Lookup(h);
    if (!w || w->destroying) return;
    // Set before any message goes out, so a handler that destroys this window again returns early
    // instead of starting over.
    w->destroying = true;
    // Owned windows go first, as the system does.
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        for (auto& [oh, ow] : g_windows)
            if (ow->owner == h && !ow->destroying) owned.push_back(oh);
    }
    // Done after the lock is released, since DestroyWindow takes it again. An entry that an
    // earlier one took down with it simply fails its lookup.
    for (HWND o : owned) DestroyWindow(o);
    if (GetCapture() == h) ReleaseCapture();
    if (w->widget && w->widget->isVisible()) w->widget->hide();
    ::SendMessage(h, WM_DESTROY, 0, 0);
    std::vector<HWND> kids;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        for (auto& [ch, cw] : g_windows)
            if (cw->parent == h) kids.push_back(ch);
    }
    for (HWND k : kids) DestroyTree(k);
    ::SendMessage(h, WM_NCDESTROY, 0, 0);
    // Focus is dropped while the handle still has a record; after the next call w and the handle
    // are dead.
    if (GetFocus() == h) ForgetFocus(h);
    DestroyRecord(h);
}

BOOL DestroyWindow(HWND h)
{
    Window* w = Lookup(h);
    if (!w || !IsUiThread()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A second call from one of the closing handlers counts as success, because the destruction is
    // already under way.
    if (w->destroying) return TRUE;
    DestroyTree(h);
    return TRUE;
}

// --- Relations ------------------------------------------------------------

BOOL IsWindow(HWND h)
{
    if (!h) return FALSE;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    return g_windows.count(h) ? TRUE : FALSE;
}

HWND GetParent(HWND h)
{
    Window* w = Lookup(h);
    if (!w) return nullptr;
    // A child reports its parent. Otherwise only a WS_POPUP window reports its owner, so an owned
    // window without that style gives null.
    if (w->parent) return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Three cases: a child moves under the new parent, a missing new parent turns the window into a
// top-level one, and a top-level window given an existing one only changes its owner.
HWND SetParent(HWND h, HWND newParent)
{
    Window* w = Lookup(h);
    if (!w || !w->widget) return nullptr;
    HWND old = w->parent ? w->parent : w->owner;
    Window* p = Lookup(newParent);
    if (p && (w->style & WS_CHILD)) {
        // Qt hides a widget when its parent changes, so its own shown state is noted first and
        // restored afterwards.
        const bool visible = !w->widget->isHidden();
        w->parent = newParent;
        w->widget->setParent(p->widget);
        w->widget->setVisible(visible);
    } else if (!p) {
        const bool visible = !w->widget->isHidden();
        w->parent = nullptr;
        // Dropped before the flags are worked out, since the window now stands on its own.
        w->style &= ~WS_CHILD;
        w->widget->setParent(nullptr, TopLevelFlags(w->style, w->exStyle));
        w->widget->setVisible(visible);
    } else {
        w->owner = newParent;
    }
    return old;
}

HWND GetAncestor(HWND h, UINT flags)
{
    Window* w = Lookup(h);
    if (!w) return nullptr;
    switch (flags) {
    case GA_PARENT: return w->parent;
    case GA_ROOT:
        while (w->parent) w = Lookup(w->parent);
        return w->handle;
    // Alternates between climbing to the root and stepping to its owner. For a button in a dialog
    // owned by the main window it goes from the button to the dialog, then to the main window, and
    // stops there.
    case GA_ROOTOWNER: {
        HWND r = GetAncestor(h, GA_ROOT);
        while (Window* rw = Lookup(r)) {
            if (!rw->owner) break;
            r = GetAncestor(rw->owner, GA_ROOT);
        }
        return r;
    }
    }
    return nullptr;
}

// Climbs the parent chain, so grandchildren count too. Owned windows do not, and a window is not
// its own child.
BOOL IsChild(HWND parent, HWND h)
{
    Window* w = Lookup(h);
    while (w && w->parent) {
        if (w->parent == parent) return TRUE;
        w = Lookup(w->parent);
    }
    return FALSE;
}

HWND GetWindow(HWND h, UINT cmd)
{
    Window* w = Lookup(h);
    if (!w) return nullptr;
    std::vector<HWND> list;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        if (cmd == GW_CHILD) {
            list = ChildrenOf(h);
            return list.empty() ? nullptr : list.front();
        }
        // The owner is read straight from the record, with no need for a sibling list.
        if (cmd == GW_OWNER) return w->owner;
        // Siblings come in creation order, so next and previous do not follow the stacking on
        // screen.
        list = w->parent ? ChildrenOf(w->parent) : TopLevels();
    }
    auto it = std::find(list.begin(), list.end(), h);
    switch (cmd) {
    case GW_HWNDFIRST: return list.empty() ? nullptr : list.front();
    case GW_HWNDLAST: return list.empty() ? nullptr : list.back();
    case GW_HWNDNEXT: return (it == list.end() || it + 1 == list.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list.end() || it == list.begin()) ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetTopWindow(HWND h) { return h ? GetWindow(h, GW_CHILD) : GetWindow(nullptr, GW_HWNDFIRST); }

// Looks at direct children only; if several share an id, the one created first is returned.
HWND GetDlgItem(HWND hDlg, int id)
{
    // The lock is held throughout, so the ids are read from the table directly; Lookup would try
    // to lock again.
    std::lock_guard<std::mutex> lock(g_tableMutex);
    for (HWND c : ChildrenOf(hDlg))
        if (g_windows[c]->id == static_cast<UINT>(id)) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND h)
{
    Window* w = Lookup(h);
    return w ? static_cast<int>(w->id) : 0;
}

// Null also stands for the top level in EnumChildWindows and FindWindowEx, so the result can be
// passed on to them as a parent.
HWND GetDesktopWindow() { return nullptr; }

// Visits each child before its own children. The list is a snapshot taken under the lock, which is
// released before the callback runs.
static BOOL EnumChildrenDeep(HWND parent, WNDENUMPROC fn, LPARAM lp)
{
    std::vector<HWND> kids;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        kids = ChildrenOf(parent);
    }
    for (HWND k : kids) {
        // An earlier callback may have destroyed this window after the snapshot was taken.
        if (!IsWindow(k)) continue;
        // A false result is passed up through the recursion and ends the whole walk, not just this
        // branch.
        if (!fn(k, lp)) return FALSE;
        if (!EnumChildrenDeep(k, fn, lp)) return FALSE;
    }
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp)
{
    if (!fn) return FALSE;
    if (!parent) return EnumWindows(fn, lp);
    EnumChildrenDeep(parent, fn, lp);
    // Reported even when the callback stopped the walk early; EnumWindows returns FALSE in that
    // case.
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lp)
{
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        tops = TopLevels();
    }
    for (HWND t : tops)
        if (IsWindow(t) && !fn(t, lp)) return FALSE;
    return TRUE;
}

// A null class or title matches anything, and a class given as an atom is not compared. Class
// names ignore case, while the title must match exactly.
static bool WindowMatches(Window* w, LPCTSTR cls, LPCTSTR title)
{
    if (cls && !IS_INTRESOURCE(cls) && !SameClassName(w->cls->name, cls)) return false;
    if (title && w->text != title) return false;
    return true;
}

HWND FindWindowEx(HWND parent, HWND after, LPCTSTR cls, LPCTSTR title)
{
    std::vector<HWND> list;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        list = parent ? ChildrenOf(parent) : TopLevels();
    }
    auto it = list.begin();
    // The search resumes behind this window, so passing in the last result finds the next match.
    // If it is not in the list, nothing is found.
    if (after) {
        it = std::find(list.begin(), list.end(), after);
        if (it != list.end()) ++it;
    }
    for (; it != list.end(); ++it)
        if (Window* w = Lookup(*it); w && WindowMatches(w, cls, title)) return *it;
    return nullptr;
}

HWND FindWindow(LPCTSTR cls, LPCTSTR title)
{
    if (HWND h = FindWindowEx(nullptr, nullptr, cls, title)) return h;
    // A window of another program is found by its title.
    return (!cls && title) ? FindRemoteWindow(title) : nullptr;
}

// Takes the point in the parent's client coordinates. Outside the client area gives null, and a
// point over no child gives the parent itself.
HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    Window* w = Lookup(parent);
    if (!w || !w->widget) return nullptr;
    if (!w->widget->rect().contains(QPoint(pt.x, pt.y))) return nullptr;
    std::vector<HWND> kids;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        kids = ChildrenOf(parent);
    }
    // Children are tried in creation order, and hidden ones count too; where two overlap, the
    // older one is returned.
    for (HWND k : kids)
        if (QWidget* q = WidgetOf(k); q && q->geometry().contains(QPoint(pt.x, pt.y))) return k;
    return parent;
}

// Whether a top-level window shaped by SetWindowRgn leaves the screen point
// out of its shape.
static bool OutsideShape(const QWidget* top, QPoint global)
{
    // An empty mask means the window has no special shape. The mask is in the window's own
    // coordinates, so the screen point is converted first.
    return top && !top->mask().isEmpty() && !top->mask().contains(top->mapFromGlobal(global));
}

HWND WindowFromPoint(POINT pt)
{
    const QPoint at(pt.x, pt.y);
    QWidget* q = QApplication::widgetAt(at);
    // A window is only where its shape is, as on Windows: a folded panel
    // shaped to its tab leaves the tool bar under the rest of it to the
    // pointer. Platforms without window masks (offscreen) report the whole
    // rectangle, so the windows under it are looked at in the same order.
    if (q && OutsideShape(q->window(), at)) {
        q = nullptr;
        const QWindowList tops = QGuiApplication::topLevelWindows();
        for (auto it = tops.crbegin(); it != tops.crend() && !q; ++it) {
            const QWindow* win = *it;
            if (!win->isVisible() || !win->geometry().contains(at)) continue;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->windowHandle() != win || OutsideShape(top, at)) continue;
                // childAt gives null where no child lies under the point; the top-level widget
                // itself is the hit then.
                q = top->childAt(top->mapFromGlobal(at));
                if (!q) q = top;
                break;
            }
        }
    }
    // The widget found may be an inner part without a record, such as the viewport of a scroll
    // area, so this climbs to the nearest ancestor with a handle.
    while (q) {
        if (HWND h = HandleOfWidget(q)) return h;
        q = q->parentWidget();
    }
    return nullptr;
}

// --- Window data ----------------------------------------------------------

LONG_PTR GetWindowLongPtr(HWND h, int index)
{
    Window* w = Lookup(h);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE: {
        DWORD s = w->style;
        // Tests the window's own shown state: a shown child of a hidden parent still has
        // WS_VISIBLE, although IsWindowVisible says no.
        if (w->widget && !w->widget->isHidden()) s |= WS_VISIBLE;
        if (!w->enabled) s |= WS_DISABLED;
        return static_cast<LONG_PTR>(s);
    }
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_ID: return w->id;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA: return w->userData;
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case DWLP_MSGRESULT: return w->msgResult;
    }
    return 0;
}

LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR v)
{
    Window* w = Lookup(h);
    if (!w) return 0;
    // Read through the getter, so an old style includes the computed visible and disabled bits.
    LONG_PTR old = GetWindowLongPtr(h, index);
    switch (index) {
    case GWL_STYLE: {
        // These two bits are ignored on writing; only ShowWindow and EnableWindow change the
        // states behind them.
        const DWORD keep = WS_VISIBLE | WS_DISABLED;
        w->style = static_cast<DWORD>(v) & ~keep;
        ::SendMessage(h, 0x007D /* WM_STYLECHANGED */, GWL_STYLE, 0);
        break;
    }
    case GWL_EXSTYLE: {
        const DWORD before = w->exStyle;
        w->exStyle = static_cast<DWORD>(v);
        // Without the layered style the alpha no longer applies, so a window left translucent is
        // made opaque again.
        if ((before & WS_EX_LAYERED) && !(w->exStyle & WS_EX_LAYERED) && w->widget && w->widget->isWindow())
            w->widget->setWindowOpacity(1.0);
        // The exclusive or is nonzero only if the topmost bit changed, so other style changes
        // don't disturb the stacking.
        if ((before ^ w->exStyle) & WS_EX_TOPMOST) {
            ::SetWindowPos(h, (w->exStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        break;
    }
    case GWLP_ID: w->id = static_cast<UINT>(v); break;
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(v); break;
    case GWLP_USERDATA: w->userData = v; break;
    // Changes the owner of a top-level window; for a child the value is ignored, and SetParent is
    // the way to move it.
    case GWLP_HWNDPARENT: if (!w->parent) w->owner = reinterpret_cast<HWND>(v); break;
    case DWLP_MSGRESULT: w->msgResult = v; break;
    default: return 0;
    }
    return old;
}

BOOL SetProp(HWND h, LPCTSTR name, HANDLE data)
{
    Window* w = Lookup(h);
    if (!w || !name) return FALSE;
    w->props[name] = data;
    return TRUE;
}

HANDLE GetProp(HWND h, LPCTSTR name)
{
    Window* w = Lookup(h);
    if (!w || !name) return nullptr;
    auto it = w->props.find(name);
    return it == w->props.end() ? nullptr : it->second;
}

// Only the entry is removed. The handle goes back to the caller, and nothing here frees what it
// refers to.
HANDLE RemoveProp(HWND h, LPCTSTR name)
{
    Window* w = Lookup(h);
    if (!w || !name) return nullptr;
    auto it = w->props.find(name);
    if (it == w->props.end()) return nullptr;
    HANDLE v = it->second;
    w->props.erase(it);
    return v;
}

// --- Text -----------------------------------------------------------------

int GetWindowText(HWND h, LPTSTR buf, int max)
{
    if (!buf || max <= 0) return 0;
    // Ensures the caller has a terminated string even if the message writes nothing.
    buf[0] = 0;
    return static_cast<int>(::SendMessage(h, WM_GETTEXT, max, reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLength(HWND h) { return static_cast<int>(::SendMessage(h, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowText(HWND h, LPCTSTR s)
{
    if (!Lookup(h)) return FALSE;
    return ::SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s ? s : L"")) ? TRUE : FALSE;
}

// When there is no such control, GetDlgItem gives null and SetWindowText returns FALSE.
BOOL SetDlgItemText(HWND hDlg, int id, LPCTSTR s) { return SetWindowText(GetDlgItem(hDlg, id), s); }

UINT GetDlgItemText(HWND hDlg, int id, LPTSTR buf, int max)
{
    return static_cast<UINT>(GetWindowText(GetDlgItem(hDlg, id), buf, max));
}

BOOL SetDlgItemInt(HWND hDlg, int id, UINT v, BOOL bSigned)
{
    wchar_t buf[32];
    // The same bits read two ways: 0xFFFFFFFF is written as -1 when signed and as 4294967295 when
    // not.
    if (bSigned) swprintf(buf, 32, L"%d", static_cast<int>(v));
    else swprintf(buf, 32, L"%u", v);
    return SetDlgItemText(hDlg, id, buf);
}

UINT GetDlgItemInt(HWND hDlg, int id, BOOL* ok, BOOL bSigned)
{
    wchar_t buf[64];
    GetDlgItemText(hDlg, id, buf, 64);
    wchar_t* end = nullptr;
    // Blanks are skipped by hand so that p ends on the sign or first digit, which the check below
    // looks at.
    const wchar_t* p = buf;
    while (*p == L' ') ++p;
    long long v = bSigned ? std::wcstoll(p, &end, 10) : static_cast<long long>(std::wcstoull(p, &end, 10));
    // At least one digit must be read and the value must fit 32 bits. The minus sign needs its own
    // test because wcstoull accepts it and wraps, so "-5" fails when unsigned. Text after the
    // number is ignored: "12abc" gives 12.
    const bool good = end && end != p && (!bSigned || (v >= INT32_MIN && v <= INT32_MAX)) &&
                      (bSigned || (v >= 0 && v <= UINT32_MAX && *p != L'-'));
    // Failure also returns 0, so this flag is the only way to tell it from a real zero.
    if (ok) *ok = good ? TRUE : FALSE;
    return good ? static_cast<UINT>(v) : 0;
}

// --- Show, enable, geometry -------------------------------------------------

BOOL ShowWindow(HWND h, int cmd)
{
    if (IsRemoteHandle(h)) return RemoteShowWindow(h, cmd);
    Window* w = Lookup(h);
    if (!w || !w->widget) return FALSE;
    QWidget* q = w->widget;
    // The return value is the earlier state, as in Win32, and does not say whether the call
    // succeeded.
    const BOOL wasVisible = !q->isHidden();
    const bool show = cmd != SW_HIDE;
    // WM_SHOWWINDOW goes out only when the state really changes, and before the widget does.
    if (show != static_cast<bool>(wasVisible)) {
        ::SendMessage(h, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        // The handler may have destroyed the window, so the record is fetched again before the
        // widget is touched.
        if (!(w = Lookup(h)) || !w->widget) return wasVisible;
    }
    // Both the command and the window's own style can forbid activation; WS_EX_NOACTIVATE wins
    // even over SW_SHOW.
    const bool activate = cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
                          !(w->exStyle & WS_EX_NOACTIVATE);
    switch (cmd) {
    case SW_HIDE: q->hide(); break;
    case SW_SHOWMAXIMIZED: q->showMaximized(); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: q->showMinimized(); break;
    case SW_RESTORE:
    // showNormal applies to windows of their own; a child is simply shown.
    case SW_SHOWNORMAL: q->isWindow() ? q->showNormal() : q->show(); break;
    default:
        if (q->isWindow() && !activate) q->setAttribute(Qt::WA_ShowWithoutActivating);
        q->show();
        break;
    }
    if (show && q->isWindow() && activate) {
        RaiseWidget(q);
        ActivateTopLevel(q);
    }
    NotifyGeometry(h);
    return wasVisible;
}

BOOL IsWindowVisible(HWND h)
{
    Window* w = Lookup(h);
    // True only if the ancestors are visible too, as Qt defines isVisible.
    return w && w->widget && w->widget->isVisible();
}

// Returns whether the window was disabled before the call. Setting the state it already has sends
// no WM_ENABLE.
BOOL EnableWindow(HWND h, BOOL enable)
{
    Window* w = Lookup(h);
    if (!w) return FALSE;
    const BOOL wasDisabled = !w->enabled;
    if (static_cast<bool>(enable) == w->enabled) return wasDisabled;
    w->enabled = enable != FALSE;
    if (w->widget) {
        w->widget->setEnabled(w->enabled);
        // Disabling a window leaves the windows it owns as they were (a wait
        // pop-up over a disabled main window keeps its buttons), while the
        // toolkit would pass the state on to every window made under it.
        if (!w->enabled)
            for (QWidget* c : w->widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (Window* cw = c->isWindow() ? Lookup(HandleOfWidget(c)) : nullptr; cw && cw->enabled) c->setEnabled(true);
    }
    // A disabled window must not keep the keyboard, whether the focus is on it or on one of its
    // descendants.
    if (!w->enabled && (GetFocus() == h || IsChild(h, GetFocus()))) ForgetFocus(GetFocus());
    ::SendMessage(h, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND h)
{
    Window* w = Lookup(h);
    return w && w->enabled;
}

BOOL IsIconic(HWND h)
{
    Window* w = Lookup(h);
    return w && w->widget && w->widget->isMinimized();
}

BOOL IsZoomed(HWND h)
{
    Window* w = Lookup(h);
    return w && w->widget && w->widget->isMaximized();
}

static void ApplyMinMax(HWND h, int& cx, int& cy)
{
    Window* w = Lookup(h);
    // Children have no tracking limits; they keep the size they were given.
    if (!w || w->parent) return;
    QScreen* s = QGuiApplication::primaryScreen();
    const QRect g = s ? s->geometry() : QRect(0, 0, 1024, 768);
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{g.width(), g.height()};
    mmi.ptMaxTrackSize = POINT{g.width() + 8, g.height() + 8};
    mmi.ptMinTrackSize = POINT{0, 0};
    ::SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The inner max keeps the bounds in order, which std::clamp requires. If a handler asks for a
    // minimum of 300 and a maximum of 200, the upper bound becomes 300 and the minimum wins.
    cx = std::clamp<int>(cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
    cy = std::clamp<int>(cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = Lookup(h);
    if (!w || !w->widget) return FALSE;
    QWidget* q = w->widget;
    // The limits are applied before the resize, so the widget never passes through a size the
    // window refuses.
    if (!(flags & SWP_NOSIZE)) ApplyMinMax(h, cx, cy);
    if (!(flags & SWP_NOMOVE)) q->move(x, y);
    if (!(flags & SWP_NOSIZE)) q->resize(std::max(cx, 0), std::max(cy, 0));
    if (!(flags & SWP_NOZORDER)) {
        if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
            const bool top = after == HWND_TOPMOST;
            if (top) w->exStyle |= WS_EX_TOPMOST;
            else w->exStyle &= ~WS_EX_TOPMOST;
            if (q->isWindow() && q->testAttribute(Qt::WA_WState_Created) &&
                static_cast<bool>(q->windowFlags() & Qt::WindowStaysOnTopHint) != top) {
                // Changing a window flag hides a window that already exists, so a visible one has
                // to be shown again.
                const bool vis = q->isVisible();
                q->setWindowFlag(Qt::WindowStaysOnTopHint, top);
                if (vis) q->show();
            } else if (q->isWindow()) {
                // Before the native window exists the flag is only recorded and takes effect when
                // it is created.
                q->setWindowFlag(Qt::WindowStaysOnTopHint, top);
            }
            RaiseWidget(q);
        } else if (after == HWND_TOP) {
            RaiseWidget(q);
        } else if (after == HWND_BOTTOM) {
            q->lower();
        } else if (QWidget* a = WidgetOf(after)) {
            // Places the window directly below the given one, which is what a handle in this
            // argument means in Win32.
            q->stackUnder(a);
        }
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
    NotifyGeometry(h);
    return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint)
{
    if (!SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE)) return FALSE;
    if (repaint) InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

BOOL GetWindowRect(HWND h, LPRECT r)
{
    QWidget* q = WidgetOf(h);
    if (!q || !r) return FALSE;
    // A top-level rectangle includes the frame, a child has none. The right edge is left plus
    // width, because QRect::right is one less: left 10 and width 100 give 110, not 109.
    const QRect g = q->isWindow() ? q->frameGeometry() : QRect(q->mapToGlobal(QPoint(0, 0)), q->size());
    *r = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT r)
{
    QWidget* q = WidgetOf(h);
    if (!q || !r) return FALSE;
    *r = RECT{0, 0, q->width(), q->height()};
    return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p)
{
    QWidget* q = WidgetOf(h);
    if (!q || !p) return FALSE;
    QPoint g = q->mapToGlobal(QPoint(p->x, p->y));
    *p = POINT{g.x(), g.y()};
    return TRUE;
}

BOOL ScreenToClient(HWND h, LPPOINT p)
{
    QWidget* q = WidgetOf(h);
    if (!q || !p) return FALSE;
    QPoint c = q->mapFromGlobal(QPoint(p->x, p->y));
    *p = POINT{c.x(), c.y()};
    return TRUE;
}

// Shifts points by the distance between two client origins, with null meaning the screen. From a
// window at 100,50 to one at 30,20 the shift is 70,30, so point 5,5 becomes 75,35. The shift is
// also returned, packed into one value.
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n)
{
    POINT o{0, 0};
    if (from) ClientToScreen(from, &o);
    POINT t{0, 0};
    if (to) ClientToScreen(to, &t);
    const int dx = o.x - t.x, dy = o.y - t.y;
    for (UINT i = 0; pts && i < n; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    return MAKELONG(dx, dy);
}

BOOL BringWindowToTop(HWND h)
{
    QWidget* q = WidgetOf(h);
    if (!q) return FALSE;
    RaiseWidget(q);
    // A child is only raised among its siblings; activation applies to top-level windows.
    if (q->isWindow()) ActivateTopLevel(q);
    return TRUE;
}

HWND GetActiveWindow()
{
    QWidget* a = QApplication::activeWindow();
    return a ? HandleOfWidget(a) : nullptr;
}

HWND SetActiveWindow(HWND h)
{
    HWND old = GetActiveWindow();
    // Activation belongs to whole windows, so a child handle activates the top-level window around
    // it.
    if (QWidget* q = WidgetOf(h)) ActivateTopLevel(q->window());
    return old;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }
BOOL SetForegroundWindow(HWND h) { return IsRemoteHandle(h) ? RemoteSetForegroundWindow(h) : BringWindowToTop(h); }
// Nothing flashes; the result only tells whether the handle names a window.
BOOL FlashWindow(HWND h, BOOL) { return IsWindow(h); }

// --- Layered windows and metrics -------------------------------------------

BOOL SetLayeredWindowAttributes(HWND h, COLORREF key, BYTE alpha, DWORD flags)
{
    Window* w = Lookup(h);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->layeredFlags = flags;
    w->layeredKey = key;
    // Alpha counts only with LWA_ALPHA; otherwise the window is opaque at 255. A value of 51 gives
    // an opacity of 0.2.
    w->alpha = (flags & LWA_ALPHA) ? alpha : 255;
    if (w->widget && w->widget->isWindow()) w->widget->setWindowOpacity(w->alpha / 255.0);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND h, COLORREF* key, BYTE* alpha, DWORD* flags)
{
    Window* w = Lookup(h);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    if (key) *key = w->layeredKey;
    if (alpha) *alpha = w->alpha;
    if (flags) *flags = w->layeredFlags;
    return TRUE;
}

static QRect ScreenRect(bool work)
{
    QScreen* s = QGuiApplication::primaryScreen();
    // A fixed size stands in when there is no screen, so callers don't divide by or lay out into
    // an empty rectangle.
    if (!s) return QRect(0, 0, 1024, 768);
    return work ? s->availableGeometry() : s->geometry();
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: return ScreenRect(false).width();
    case SM_CYSCREEN: return ScreenRect(false).height();
    // Subtracts the same 23 pixels that SM_CYCAPTION reports: a work area 1040 high gives 1017.
    case SM_CYFULLSCREEN: return ScreenRect(true).height() - 23;
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: case SM_CXVIRTUALSCREEN: case SM_CYVIRTUALSCREEN: {
        QRect v;
        // The union of all screens. Its left or top is negative when a screen lies left of or
        // above the primary one.
        for (QScreen* s : QGuiApplication::screens()) v |= s->geometry();
        if (v.isEmpty()) v = ScreenRect(false);
        switch (index) {
        case SM_XVIRTUALSCREEN: return v.left();
        case SM_YVIRTUALSCREEN: return v.top();
        case SM_CXVIRTUALSCREEN: return v.width();
        }
        return v.height();
    }
    case SM_CXMAXIMIZED: return ScreenRect(true).width() + 16;
    case SM_CYMAXIMIZED: return ScreenRect(true).height() + 16;
    case SM_CMONITORS: return std::max<int>(1, static_cast<int>(QGuiApplication::screens().size()));
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CXHSCROLL: case SM_CYVSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    }
    return 0;
}

BOOL SystemParametersInfo(UINT action, UINT, PVOID param, UINT)
{
    if (action == SPI_GETWORKAREA && param) {
        const QRect r = ScreenRect(true);
        *static_cast<RECT*>(param) = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return TRUE;
    }
    // Menus here neither fade nor slide: switching those off succeeds and changes nothing.
    if (action == SPI_SETMENUFADE || action == SPI_SETMENUANIMATION) return TRUE;
    return FALSE;
}

// The handle is the screen's list position plus one, which keeps null free to mean no monitor.
// Adding or removing a screen can shift the positions, so don't keep these handles for long.
static HMONITOR MonitorOf(QScreen* s)
{
    const auto list = QGuiApplication::screens();
    const auto i = list.indexOf(s);
    return i < 0 ? nullptr : reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(i + 1));
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags)
{
    if (QScreen* s = QGuiApplication::screenAt(QPoint(pt.x, pt.y))) return MonitorOf(s);
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    // Any flag other than MONITOR_DEFAULTTONULL leads to the primary screen when the point is on
    // none.
    return MonitorOf(QGuiApplication::primaryScreen());
}

HMONITOR MonitorFromWindow(HWND h, DWORD flags)
{
    RECT r{};
    if (!GetWindowRect(h, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorOf(QGuiApplication::primaryScreen());
    // The centre decides: a window from 1800 to 2200 has its middle at 2000, so it belongs to the
    // right one of two screens 1920 wide placed side by side.
    return MonitorFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, flags);
}

BOOL GetMonitorInfo(HMONITOR m, LPMONITORINFO mi)
{
    // Asked first, and when it answers, the Qt screens are not consulted.
    if (vel::ui::StandInMonitorInfo(m, mi)) return TRUE;
    const auto list = QGuiApplication::screens();
    // Undoes the plus one of MonitorOf. A null handle becomes -1 and is refused below, as is a
    // position past the end of the list.
    const auto i = static_cast<qsizetype>(reinterpret_cast<uintptr_t>(m)) - 1;
    if (!mi || i < 0 || i >= list.size()) return FALSE;
    const QRect g = list[i]->geometry(), a = list[i]->availableGeometry();
    mi->rcMonitor = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    mi->rcWork = RECT{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
    mi->dwFlags = list[i] == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

QWidget* vel::ui::WindowWidget(HWND h) { return WidgetOf(h); }

HWND vel::ui::WidgetWindow(const QObject* o)
{
    // Starts with the object itself and climbs its QObject parents, so an object that is not a
    // widget also finds the window it belongs to.
    for (; o; o = o->parent())
        if (HWND h = HandleOfWidget(o)) return h;
    return nullptr;
}

namespace vel::ui {

// Gives an existing widget a child record so that the window calls work on it. No WM_NCCREATE or
// WM_CREATE is sent, and the widget's Qt parent, geometry and visibility stay as they are.
HWND AdoptWidget(QWidget* q, HWND parent, LPCTSTR className, UINT id)
{
    EnsureBuiltinClasses();
    const WindowClass* cls = FindClass(className);
    if (!cls || !q || !Lookup(parent)) return nullptr;
    Window* w = NewRecord();
    HWND h = w->handle;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = WS_CHILD;
    w->parent = parent;
    w->id = id;
    w->widget = q;
    // Destroying the record leaves the widget alive for whoever owns it.
    w->ownsWidget = false;
    w->created = true;
    // The present geometry counts as already reported, so NotifyGeometry speaks up only at the
    // next real change.
    w->lastSize = q->size();
    w->lastPos = q->pos();
    q->setMouseTracking(true);
    MapWidget(q, h);
    InstallBridge(h, q);
    return h;
}

} // namespace vel::ui
