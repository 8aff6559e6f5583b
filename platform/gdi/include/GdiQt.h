// Where the drawing layer meets Qt: for the window layer and for tests that
// look at pixels. Include the Qt headers before the Windows names.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>

class QPaintDevice;

#include "GdiTypes.h"

namespace vel::gdi {

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
inline COLORREF FromQRgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }

// The font a handle stands for (the default GUI font for a null or stale handle).
QFont FontOf(HFONT h);
// A copy of a bitmap's pixels; a null picture for a null or stale handle.
QImage BitmapImage(HBITMAP h);
// A new bitmap holding a copy of the picture, in ARGB32 premultiplied.
HBITMAP CreateBitmapFromImage(const QImage& image);
// The region a handle stands for (empty for a null or stale handle).
QRegion RegionOf(HRGN h);
HRGN CreateRegion(const QRegion& region);

// Icons and cursors are pictures with alpha here.
HICON CreateIconFromImage(const QImage& image, QPoint hotSpot = QPoint());
QImage IconImage(HICON h);
QPoint IconHotSpot(HICON h);

// The installed family that draws a face name of the original platform
// (Chinese faces fall back to an installed CJK font).
QString ResolveFamily(const QString& faceName);

// Contexts over a picture read their pixels themselves (GetPixel, a blit
// from them). For other devices, such as a window, the window layer may give
// a reader that returns the device's pixels in a rectangle of its own
// coordinates; without one such reads fail as on a printer.
using DeviceReader = QImage (*)(QPaintDevice* device, const QRect& rect);
void SetDeviceReader(DeviceReader reader);

} // namespace vel::gdi

BOOL DestroyIcon(HICON hIcon);
inline BOOL DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }
