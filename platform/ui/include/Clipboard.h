// The system clipboard as the system's code calls it: a movable memory block
// filled under GlobalLock and handed over with SetClipboardData while the
// clipboard is open. Only Unicode text (CF_UNICODETEXT) is carried; it goes
// to the desktop's clipboard, where other programs paste it.
#pragma once

#include "WinUser.h"

typedef HANDLE HGLOBAL;

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

#define CF_TEXT 1
#define CF_UNICODETEXT 13

HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
HGLOBAL GlobalFree(HGLOBAL hMem);
size_t GlobalSize(HGLOBAL hMem);

// One owner at a time: a second OpenClipboard fails until CloseClipboard.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Takes the block (the clipboard owns it after success); only while open.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// A block the clipboard owns and frees, valid until the clipboard changes.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
