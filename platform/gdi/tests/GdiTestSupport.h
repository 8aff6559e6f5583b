// What the drawing tests share: a Qt application and a memory context over a
// bitmap of a given size whose pixels the tests read.
#pragma once

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "AfxGdi.h"
#include "VelTest.h"
#include "GdiQt.h"

namespace vel::testing {

// Fonts and pictures need a Qt application; one lives for the whole run.
inline void EnsureGuiApp()
{
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char name[] = "platform_gdi_tests";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
}

class GdiTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { EnsureGuiApp(); }
};

// A memory context with a compatible bitmap filled with one colour.
struct Canvas {
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255))
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    ~Canvas() { dc.SelectObject(old); }
    QImage Picture() const { return vel::gdi::BitmapImage(bitmap); }
    COLORREF At(int x, int y) const { return vel::gdi::FromQRgb(Picture().pixel(x, y)); }
    // Pixels inside r (device pixels) that are not the colour c.
    int CountNot(const QRect& r, COLORREF c) const
    {
        const QImage img = Picture();
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.valid(x, y) && vel::gdi::FromQRgb(img.pixel(x, y)) != c) ++n;
        return n;
    }
};

} // namespace vel::testing
