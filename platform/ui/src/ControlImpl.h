// What the system's control classes share. Private to the window layer.
#pragma once

#include "CommCtrl.h"
#include "WindowImpl.h"

#include <QPalette>
#include <QWidget>

class QAbstractItemView;
class QPainter;

namespace vel::ui {

// WM_COMMAND with the control's id and a notification code, to the parent.
void NotifyCommand(HWND h, UINT code);
// WM_NOTIFY to the parent; hdr's window, id and code are filled in.
LRESULT NotifyParent(HWND h, NMHDR* hdr, UINT code);
// The default processing of a control: Qt handles its own input and paint.
LRESULT ControlDefault(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Sends WM_DRAWITEM for the control to its parent, drawing on the paint in
// progress (or a scratch picture).
void SendDrawItem(HWND h, UINT ctlType, UINT itemId, UINT itemState, RECT rc, ULONG_PTR itemData);
// Copies text into a caller's buffer of max characters; the copied length.
int CopyText(const std::wstring& s, LPTSTR buf, int max);
// Window text from a WM_SETTEXT lParam.
inline QString TextArg(LPARAM lp) { return lp ? QString::fromWCharArray(reinterpret_cast<LPCTSTR>(lp)) : QString(); }
// Maps an extra widget (a viewport) to the control's window.
void AddControlWidget(HWND h, QWidget* w);
template <class T> T* ControlWidget(HWND h) { return qobject_cast<T*>(WidgetOf(h)); }
DWORD StyleOf(HWND h);

// The parent's answer to WM_CTLCOLOR*: the brush's colour and the text
// colour, background colour and mode it left in the context.
struct CtlColors {
    bool answered = false;  // the parent returned a brush
    bool hollow = false;    // ... a hollow one
    COLORREF back = 0;
    COLORREF text = 0;
    int bkMode = 0;
    COLORREF bk = 0;
};
CtlColors QueryCtlColor(HWND h, UINT msg);
// Asks the parent (msg is the WM_CTLCOLOR* of the control's kind) and puts
// the answer on the widget's palette: the brush on backRole, the text colour
// on the text roles when text is set; no answer restores the widget's own.
void ApplyCtlColor(HWND h, UINT msg, QWidget* target, QPalette::ColorRole backRole, bool text = true);

// Owner-drawn items (CBS_/LBS_OWNERDRAWFIXED or VARIABLE; the bits are the
// same for both classes). InstallOwnerDraw asks the parent for the heights
// (item -1 is a combo box's selection field) and draws the view's items
// through WM_DRAWITEM.
bool IsOwnerDrawn(HWND h);
// Owner-drawn without CBS_HASSTRINGS/LBS_HASSTRINGS: "strings" are item data.
bool HasNoStrings(HWND h, DWORD hasStrings);
void InstallOwnerDraw(HWND h, QAbstractItemView* view, UINT type);
int MeasureOwnerItem(HWND h, UINT type, int item, int height, ULONG_PTR data);
// -1 when the window has no owner-drawn items.
int OwnerDrawItemHeight(HWND h, bool field = false);
void SetOwnerDrawItemHeight(HWND h, int height, bool field = false);
void DrawOwnerItem(HWND h, QPainter* painter, UINT item, UINT type, UINT state, RECT rc, ULONG_PTR data);

// A list view brings its rows, header and scroll bars up to date before its
// bars are read (nothing for other windows).
void SyncListLayout(HWND h);

void RegisterButtonClass();
void RegisterEditClass();
void RegisterStaticClass();
void RegisterComboBoxClass();
void RegisterListBoxClass();
void RegisterListViewClasses();
void RegisterTreeViewClass();
void RegisterDateTimeClass();
void RegisterProgressClass();
void RegisterScrollBarClass();
void RegisterUpDownClass();
void RegisterTabClass();
void RegisterToolTipClass();
void RegisterMonthCalClass();

} // namespace vel::ui
