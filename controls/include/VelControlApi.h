// The plain functions of the controls library that every module uses to talk
// to the user, and the library's application object.
#pragma once

#include "AfxWin.h"

enum ARROW_DIRECTION {
    ARROW_TOP_LEFT = 0,
    ARROW_TOP_RIGHT = 1,
    ARROW_TOP_CENTER = 2,
    ARROW_BOTTOM_LEFT = 16,
    ARROW_BOTTOM_RIGHT = 17,
    ARROW_BOTTOM_CENTER = 18,
    ARROW_LEFT_TOP = 32,
    ARROW_LEFT_BOTTOM = 33,
    ARROW_LEFT_CENTER = 34,
    ARROW_RIGHT_TOP = 48,
    ARROW_RIGHT_BOTTOM = 49,
    ARROW_RIGHT_CENTER = 50,
};

extern "C" {
// Runs the skinned message box and returns 1 (first button or Enter), 2
// (second button), 8 (command 9000) or 0 (the frame's close box, Escape or
// the window closed otherwise: no answer).
int ShowMessageBox(const wchar_t* text, int icon, int style, CWnd* parent);
// A self-fading notice, centred on the main window when x and y are 0.
void ShowToolTips(const wchar_t* text, CWnd* parent, int kind, int x, int y, int displayMs, int cx, int cy);
// The local picture chooser; path (below the program folder) goes in and the
// chosen picture's comes back. All callers pass free aspect 1.
void ShowPictureDlg(CWnd* parent, CString& path, int freeAspect);
// The photo dialog; the photo reaches the parent as 0x2290. Always 0.
int ShowCameraDlg(CWnd* parent, CString callerText);
// A tip bubble pointing at (x, y); a hint with a code shows until one of its links is clicked.
void ShowPopupTips(const wchar_t* text, CWnd* parent, int x, int y, ARROW_DIRECTION direction, const wchar_t* code,
                   int displayMs);
}

// The question a bill page asks before its tab closes with unsaved changes:
// SAVE_BILL (是), DISCARD_BILL (否 only) or BACK_TO_BILL (the box closed
// unanswered, by its close box or Escape: nothing is lost).
enum SaveBillAnswer { BACK_TO_BILL = 0, SAVE_BILL = 1, DISCARD_BILL = 2 };
inline SaveBillAnswer AskSaveBill(CWnd* parent)
{
    const int result = ShowMessageBox(L"单据是否保存？", 32, 4, parent);
    return result == 1 ? SAVE_BILL : result == 2 ? DISCARD_BILL : BACK_TO_BILL;
}

// The library's application object: default start and end only. Not a
// CWinApp: a process has one application object, the program's.
class CVelControlApp {
public:
    BOOL InitInstance() { return TRUE; }
    int ExitInstance() { return 0; }
};
