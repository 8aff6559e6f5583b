// Pop-up menu windows (class "#32768"). The window's default processing is
// the Qt menu's own; a procedure that takes it over (a skin) may give it a
// frame (WM_NCCALCSIZE, WM_NCPAINT), paint its background (WM_ERASEBKGND,
// then Qt leaves the panel and plain items unpainted: owner-drawn items show
// on it), a region and layered alpha.
#include "MenuWindow.h"
#include "ControlImpl.h"

#include <QMenu>

#include <set>

namespace vel::ui {
namespace {

constexpr const wchar_t* kMenuClass = L"#32768";
thread_local QMenu* t_adopt = nullptr;
// Menu windows whose last background erase was the default one.
std::set<HWND> g_defaultErase;

LRESULT MenuWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_ERASEBKGND: g_defaultErase.insert(h); return 0;
    case WM_PAINT: {
        const bool qtPaints = g_defaultErase.erase(h) > 0;
        ::SendMessage(h, WM_NCPAINT, 1, 0);
        if (qtPaints) PassToQt(h, msg);
        ValidateRect(h, nullptr);
        return 0;
    }
    case WM_NCCALCSIZE: return 0;  // no frame of its own: the client is the window
    case WM_NCPAINT: return 0;
    case WM_NCDESTROY: g_defaultErase.erase(h); break;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* AdoptMenu(HWND, const CREATESTRUCT&) { return t_adopt; }

} // namespace

void RegisterMenuWindowClass()
{
    WindowClass c;
    c.name = kMenuClass;
    c.style = CS_DBLCLKS | CS_SAVEBITS;
    c.proc = MenuWindowProc;
    c.native = true;
    c.adopts = true;
    c.makeWidget = AdoptMenu;
    RegisterBuiltinClass(std::move(c));
}

MenuWindows::MenuWindows(QMenu* top, HWND owner) : m_owner(owner) { Watch(top); }

MenuWindows::~MenuWindows()
{
    while (!m_windows.empty()) Close(m_windows.begin()->first);
}

void MenuWindows::Watch(QMenu* menu)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { Open(menu); });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this, menu] { Close(menu); });
}

void MenuWindows::Open(QMenu* menu)
{
    if (m_windows.count(menu)) return;
    t_adopt = menu;
    const QSize size = menu->sizeHint();
    HWND h = ::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, kMenuClass, L"",
                              WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER, menu->x(), menu->y(), size.width(),
                              size.height(), m_owner, nullptr, nullptr, nullptr);
    t_adopt = nullptr;
    if (!h) return;
    m_windows[menu] = h;
    // Sent to a menu window as it comes up; a hook may take it over here too.
    ::SendMessage(h, 0x01E2, 0, 0);
    if (!IsWindow(h)) return;
    // A procedure that draws a frame says how wide it is.
    RECT client{0, 0, size.width(), size.height()};
    ::SendMessage(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    if (IsWindow(h))
        menu->setContentsMargins(client.left, client.top, size.width() - client.right, size.height() - client.bottom);
}

void MenuWindows::Close(QMenu* menu)
{
    auto it = m_windows.find(menu);
    if (it == m_windows.end()) return;
    const HWND h = it->second;
    m_windows.erase(it);
    if (IsWindow(h)) ::DestroyWindow(h);
}

} // namespace vel::ui
