// The system's control classes: what they share.
#include "ControlImpl.h"
#include "MenuWindow.h"
#include "PaintDC.h"

namespace vel::ui {

// Runs once, inside the call_once of EnsureBuiltinClasses. A new control class needs its call here
// to be known without registering.
void RegisterControlClasses()
{
    RegisterButtonClass();
    RegisterEditClass();
    RegisterStaticClass();
    RegisterComboBoxClass();
    RegisterListBoxClass();
    RegisterListViewClasses();
    RegisterDateTimeClass();
    RegisterTreeViewClass();
    RegisterProgressClass();
    RegisterToolTipClass();
    RegisterScrollBarClass();
    RegisterUpDownClass();
    RegisterTabClass();
    RegisterMonthCalClass();
    RegisterMenuWindowClass();
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); }

void NotifyCommand(HWND h, UINT code)
{
    // The id goes in the low word and the code in the high word: id 5 with CBN_SELCHANGE (1) gives
    // 0x00010005. The parent's handler runs before this returns and may destroy the control, so
    // callers must check the window before using it again.
    HWND parent = GetParent(h);
    if (!parent) return;
    ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

LRESULT NotifyParent(HWND h, NMHDR* hdr, UINT code)
{
    HWND parent = GetParent(h);
    // The header is filled in even when there is no parent to receive it; the answer is then 0.
    hdr->hwndFrom = h;
    hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    hdr->code = code;
    if (!parent) return 0;
    return ::SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

LRESULT ControlDefault(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: case WM_MOUSEWHEEL:
    case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_SYSCHAR:
    case WM_PAINT:
        PassToQt(h, msg);
        // Marks the window as painted; left invalid, it would be asked to paint again.
        if (msg == WM_PAINT) ValidateRect(h, nullptr);
        return 0;
    case WM_ERASEBKGND:
        // The control's widget paints its own background.
        return 1;
    }
    return ::DefWindowProc(h, msg, wp, lp);
}

void SendDrawItem(HWND h, UINT ctlType, UINT itemId, UINT itemState, RECT rc, ULONG_PTR itemData)
{
    HWND parent = GetParent(h);
    if (!parent) return;
    HDC dc = AcquirePaintDC(h);
    // The action is ODA_DRAWENTIRE each time, so the parent draws the whole item and never just a
    // change of focus or selection. The struct and the context are good only during the send.
    DRAWITEMSTRUCT dis{ctlType, static_cast<UINT>(GetDlgCtrlID(h)), itemId, ODA_DRAWENTIRE, itemState, h, dc, rc, itemData};
    ::SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    ReleasePaintDC(h, dc);
}

int CopyText(const std::wstring& s, LPTSTR buf, int max)
{
    if (!buf || max <= 0) return 0;
    // One place is kept for the nul: "combo" into a buffer of 4 copies "com" and returns 3.
    const size_t n = std::min<size_t>(s.size(), static_cast<size_t>(max - 1));
    std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), buf);
    buf[n] = 0;
    return static_cast<int>(n);
}

void AddControlWidget(HWND h, QWidget* w)
{
    MapWidget(w, h);
    InstallBridge(h, w);
    // Without tracking Qt reports mouse moves only while a button is down.
    w->setMouseTracking(true);
}

} // namespace vel::ui
