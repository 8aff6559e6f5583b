#include "GdiTestSupport.h"

#include <QPainter>
#include <QPixmap>

using vel::testing::GdiTest;

namespace {

class PainterTest : public GdiTest {};

// How a window paints: the window layer begins a painter (here on a picture,
// moved and clipped as for a child window) and hands it to a context.
TEST_F(PainterTest, ContextDrawsThroughAnAttachedPainter)
{
    QImage surface(40, 40, QImage::Format_RGB32);
    surface.fill(Qt::white);
    QPainter painter(&surface);
    painter.translate(10, 10);
    painter.setClipRect(QRect(0, 0, 20, 20));
    {
        CDC dc;
        ASSERT_TRUE(dc.AttachPainter(&painter, &surface));
        EXPECT_EQ(CDC::FromHandle(dc.m_hDC), &dc);
        EXPECT_EQ(dc.GetDevice(), &surface);
        dc.FillSolidRect(0, 0, 100, 100, RGB(0, 0, 255)); // limited by the painter's clip
        dc.SetPixel(1, 1, RGB(255, 0, 0));
        EXPECT_EQ(dc.GetPixel(1, 1), RGB(255, 0, 0));
        EXPECT_EQ(dc.GetPixel(25, 25), CLR_INVALID); // outside the clip
        CRect box;
        dc.GetClipBox(&box);
        EXPECT_EQ(box, CRect(0, 0, 20, 20));

        // A memory context made from it copies back through BitBlt.
        CDC mem;
        ASSERT_TRUE(mem.CreateCompatibleDC(&dc));
        CBitmap bmp;
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 5, 5));
        CBitmap* old = mem.SelectObject(&bmp);
        mem.FillSolidRect(0, 0, 5, 5, RGB(0, 255, 0));
        ASSERT_TRUE(mem.BitBlt(0, 0, 2, 2, &dc, 0, 0, SRCCOPY)); // read back from the window
        EXPECT_EQ(mem.GetPixel(1, 1), RGB(255, 0, 0));
        EXPECT_EQ(mem.GetPixel(0, 0), RGB(0, 0, 255));
        ASSERT_TRUE(dc.BitBlt(15, 15, 5, 5, &mem, 0, 0, SRCCOPY));
        mem.SelectObject(old);
        dc.DetachPainter();
        EXPECT_EQ(dc.m_hDC, nullptr);
    }
    EXPECT_TRUE(painter.isActive()); // the context never ends someone else's painter
    painter.end();
    EXPECT_EQ(surface.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(surface.pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(surface.pixel(11, 11), qRgb(255, 0, 0));
    EXPECT_EQ(surface.pixel(29, 29), qRgb(0, 255, 0));
    EXPECT_EQ(surface.pixel(30, 30), qRgb(255, 255, 255));
    EXPECT_EQ(surface.pixel(26, 26), qRgb(255, 0, 0));
}

// A window is not a picture: its pixels come through the window layer's reader.
TEST_F(PainterTest, PixelsOfOtherDevicesComeThroughTheReader)
{
    QPixmap window(10, 10);
    window.fill(Qt::white);
    QPainter painter(&window);
    CDC dc;
    ASSERT_TRUE(dc.AttachPainter(&painter, &window));
    dc.FillSolidRect(2, 2, 3, 3, RGB(0, 0, 255));
    vel::testing::Canvas copy(4, 4, RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(3, 3), CLR_INVALID);
    EXPECT_FALSE(copy.dc.BitBlt(0, 0, 4, 4, &dc, 1, 1, SRCCOPY));

    vel::gdi::SetDeviceReader([](QPaintDevice* device, const QRect& rect) {
        return static_cast<QPixmap*>(device)->toImage().copy(rect);
    });
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(0, 0, 255));
    EXPECT_TRUE(copy.dc.BitBlt(0, 0, 4, 4, &dc, 1, 1, SRCCOPY));
    vel::gdi::SetDeviceReader(nullptr);
    EXPECT_EQ(copy.At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(copy.At(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(copy.At(3, 3), RGB(0, 0, 255));
    dc.DetachPainter();
}

TEST_F(PainterTest, ContextWithoutAPainterRefusesToDraw)
{
    CDC dc;
    EXPECT_FALSE(dc.AttachPainter(nullptr, nullptr));
    QPainter idle;
    EXPECT_FALSE(dc.AttachPainter(&idle, nullptr));
    EXPECT_EQ(dc.m_hDC, nullptr);
    EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
    EXPECT_FALSE(dc.Rectangle(0, 0, 5, 5));
}

} // namespace
