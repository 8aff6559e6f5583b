// What the system's control classes share. Private to the window layer.
#pragma once

#include "CommCtrl.h"
#include "WindowImpl.h"

#include <QWidget>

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

} // namespace vel::ui
