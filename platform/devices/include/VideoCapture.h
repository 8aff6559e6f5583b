// The video capture window: a child window that connects to a camera (V4L2
// device /dev/video<index>), previews it, saves the current frame as a bitmap
// file and records the frames into a capture file, driven by the capture
// window messages as the Windows capture window was.
#pragma once

#include "AfxWin.h"

#include <QImage>

#define WM_CAP_START WM_USER
#define WM_CAP_SET_CALLBACK_STATUSA (WM_CAP_START + 3)
#define WM_CAP_SET_CALLBACK_VIDEOSTREAM (WM_CAP_START + 6)
#define WM_CAP_DRIVER_CONNECT (WM_CAP_START + 10)
#define WM_CAP_DRIVER_DISCONNECT (WM_CAP_START + 11)
#define WM_CAP_SET_PREVIEW (WM_CAP_START + 50)
#define WM_CAP_SET_OVERLAY (WM_CAP_START + 51)
#define WM_CAP_SET_PREVIEWRATE (WM_CAP_START + 52)
#define WM_CAP_SET_SCALE (WM_CAP_START + 53)
#define WM_CAP_SEQUENCE (WM_CAP_START + 62)
#define WM_CAP_STOP (WM_CAP_START + 68)
#define WM_CAP_SET_CALLBACK_ERRORW (WM_CAP_START + 102)
#define WM_CAP_FILE_SET_CAPTURE_FILEW (WM_CAP_START + 120)
#define WM_CAP_FILE_SAVEDIBW (WM_CAP_START + 125)

// A capture window as a child (or pop-up) of the parent; null when it cannot be made.
HWND capCreateCaptureWindowW(LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                             HWND hwndParent, int nID);
// The name and version of the capture driver of an index (0..9 on Windows;
// here any device number); FALSE when no device answers there.
BOOL capGetDriverDescriptionW(UINT wDriverIndex, LPWSTR lpszName, int cbName, LPWSTR lpszVer, int cbVer);

namespace vel::devices {

// Puts a stand-in camera at a device number that delivers the picture as
// every frame (tests); a null picture takes it away.
void SetCaptureStandIn(int index, const QImage& picture);
void ClearCaptureStandIns();

// Capture files start with this line; each frame follows as a 4-byte
// little-endian length and a JPEG picture.
constexpr const char* kCaptureFileMagic = "VELCAP1\n";

} // namespace vel::devices
