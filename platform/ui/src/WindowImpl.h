// The window records behind HWND handles and the pieces of the window manager
// that the public functions share. Private to the window layer.
#pragma once

#include "WinUser.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CWnd;
class QPainter;
class QTimer;
class QPaintEvent;

namespace vel::ui {

// What a window class contributes: its procedure, its Qt widget and defaults.
struct WindowClass {
    std::wstring name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    // Makes the widget of a new window; null means a plain QWidget.
    std::function<QWidget*(HWND, const CREATESTRUCT&)> makeWidget;
    // True for classes whose Qt widget paints and handles input by itself
    // (the system's controls); their default procedure hands the event back to Qt.
    bool native = false;
    // The widget belongs to someone else (a pop-up menu's QMenu): creation
    // keeps its parent and window flags and destruction leaves it alive.
    bool adopts = false;
};

struct Timer {
    QTimer* timer = nullptr;
    TIMERPROC proc = nullptr;
    unsigned long ticks = 0; // times it fired, for waits on a window's timers
    unsigned long ticksSinceSet = 0; // since it was last set: 0 while its first tick is still to come
};

// One window. Lives in the handle table from creation until its WM_NCDESTROY.
struct Window {
    HWND handle = nullptr;
    QPointer<QWidget> widget;
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    CWnd* wnd = nullptr;       // attached by creation or subclassing
    CWnd* tempWnd = nullptr;   // made by CWnd::FromHandle for an unattached window
    std::vector<CWnd*> oldTemps; // earlier wrappers of another class
    HWND parent = nullptr;     // child windows
    HWND owner = nullptr;      // top-level windows
    UINT id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR userData = 0;
    LONG_PTR msgResult = 0;
    std::map<std::wstring, HANDLE> props;
    HFONT font = nullptr;
    // WM_SETICON: not owned, as the system does not own them either.
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    bool enabled = true;
    bool destroying = false;
    bool created = false;
    std::wstring text;
    QSize lastSize{-1, -1};
    QPoint lastPos{INT32_MIN, INT32_MIN};
    UINT defId = IDOK;
    // A dialog's control that last had the keyboard focus: focus given to the
    // dialog goes on to it, as the dialog manager does.
    HWND dlgFocus = nullptr;
    bool ownsWidget = true;  // false for widgets adopted from a control
    // Mouse tracking
    DWORD trackFlags = 0;
    UINT hoverTime = 400;
    QTimer* hoverTimer = nullptr;
    POINT hoverAnchor{0, 0};
    std::map<UINT_PTR, Timer> timers;
    // Layered windows and regions
    BYTE alpha = 255;
    DWORD layeredFlags = 0;
    COLORREF layeredKey = 0;
    HRGN region = nullptr;
    // Painting
    bool updateNoErase = false;   // pending update asked for no erase only
    bool painting = false;
    QPainter* painter = nullptr;  // valid while a paint event runs
    RECT paintRect{0, 0, 0, 0};
    RECT updateRect{0, 0, 0, 0};
    // Set by the class procedure when the Qt widget should handle the event
    // now being dispatched.
    bool passToQt = false;
    // A control whose rows lie in a viewport below a header (a list view):
    // the viewport paints in the window's client co-ordinates, and a paint of
    // the control's own widget (its frame) is WM_NCPAINT.
    bool viewportInClient = false;
};

// Handle table (the UI thread owns the records; the table is guarded so that
// IsWindow and PostMessage work from any thread).
Window* Lookup(HWND h);
Window* LookupWidget(const QObject* w);
bool IsUiThread();
QWidget* WidgetOf(HWND h);
HWND HandleOfWidget(const QObject* w);

const WindowClass* FindClass(const std::wstring& name);
void RegisterBuiltinClass(WindowClass cls);
// Registers the system's control classes on first use.
void EnsureBuiltinClasses();
void RegisterDialogClass();
void RegisterControlClasses();
void MapWidget(const QObject* o, HWND h);
void UnmapWidget(const QObject* o);
// The next CreateWindowEx of this thread attaches the window to wnd.
void SetPendingWnd(CWnd* wnd);
// Makes a window of a widget that a control already owns (a list's header).
HWND AdoptWidget(QWidget* q, HWND parent, LPCTSTR className, UINT id);
// The focus window is going away: no WM_KILLFOCUS any more.
void ForgetFocus(HWND h);

// Sends WM_WINDOWPOSCHANGED, WM_SIZE and WM_MOVE when the widget's geometry
// differs from what the window last told its procedure.
void NotifyGeometry(HWND h);
void DestroyRecord(HWND h);

// Message plumbing.
LRESULT CallProc(Window* w, UINT msg, WPARAM wp, LPARAM lp);
// Offers the message to the pre-translation chain, then dispatches it;
// true when the chain consumed it.
bool DeliverInput(MSG& msg);
// Called when a window object's window is gone (the application ends its
// loop when that was the main window).
extern void (*g_windowGone)(CWnd*);
void WakeQueue();
DWORD UiThreadId();
POINT LastCursorPos();
void SetLastCursorPos(POINT p);
void SetLastMessage(const MSG& msg);

extern BOOL (*g_appPreTranslate)(MSG*);
extern void (*g_threadMessage)(MSG*);
void NoteFocus(HWND h);
void NoteFocusLost(HWND h);
void SuspendPump(int delta);
HCURSOR CurrentCursor();
bool IsKeyDown(int vk);

// The Qt event now being turned into messages: a class procedure that wants
// Qt's own handling of it (the default processing of a system control) calls
// PassToQt with the window and message it received.
void PassToQt(HWND h, UINT msg);
bool InQtEvent(HWND h, UINT msg);

// The window a typed character is being delivered to. Its synchronous
// repaints (an edit repainting after each character) wait for the loop's next
// paint, which comes after the keys already queued: a scanner's digits are
// painted once, not once each.
class TypingScope {
public:
    explicit TypingScope(HWND h);
    ~TypingScope();
    TypingScope(const TypingScope&) = delete;
    TypingScope& operator=(const TypingScope&) = delete;

private:
    HWND m_outer;
};
bool TypingInto(HWND h);

// Bridge between Qt events and messages.
void InstallBridge(HWND h, QWidget* w);
// Activates a top-level window because the program asked for it; a window
// shown without activation takes the keyboard only once it was asked so.
void ActivateTopLevel(QWidget* top);
void ForgetBridge(QWidget* w);
void TrackHover(Window* w);
void NoteMouseOver(HWND h);
void StopTracking(Window* w);

// Painting: a device context on the paint in progress (or on a snapshot of
// the window when none is), the default erase, and the window's font.
HDC AcquirePaintDC(HWND h);
void ReleasePaintDC(HWND h, HDC dc);
bool EraseBackground(HWND h, HDC dc);
// Reading a window's pixels through its device contexts (set up once).
void InstallWindowReader();
// The default WM_PRINT/WM_PRINTCLIENT: draws the window on hdc.
BOOL PrintTo(HWND h, HDC hdc, UINT flags);
void ApplyFont(HWND h);
void StartCaptionDrag(HWND h);
void StartBorderResize(HWND h, UINT hit);
void RaiseWidget(QWidget* q);
bool MenuDrawItem(LPDRAWITEMSTRUCT dis);
bool MenuMeasureItem(LPMEASUREITEMSTRUCT mis);

// Shared helpers.
QString ToQ(LPCTSTR s);
std::wstring FromQ(const QString& s);
bool SameClassName(const std::wstring& a, const std::wstring& b);

} // namespace vel::ui
