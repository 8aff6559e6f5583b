// Reading what a window shows: WM_PRINT/WM_PRINTCLIENT, PrintWindow and the
// pixels behind a window's device context, so that a skinned control can copy
// its parent's background from the parent's DC as it would on the original.
#include "PaintDC.h"
#include "WindowImpl.h"
#include "Wnd.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>

#include "GdiQt.h"

#include <set>

namespace vel::ui {
namespace {

// Windows being rendered now: a window that reads itself while it renders
// gets nothing instead of recursing.
thread_local std::set<const QWidget*> t_rendering;

// The window's pixels in `area` of its client co-ordinates (the whole client
// when null), its children included or not. Only that part is painted: a
// skinned control reading the few pixels behind it must not pay for a
// rendering of the whole page. Pixels outside the window stay transparent.
QImage RenderWindow(QWidget* widget, bool children, const QRect& area = QRect())
{
    if (!widget || t_rendering.count(widget)) return {};
    const QRect want = area.isNull() ? widget->rect() : area;
    QImage image(want.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRect inside = want & widget->rect();
    // An empty region would make Qt render the whole window.
    if (inside.isEmpty()) return image;
    t_rendering.insert(widget);
    QWidget::RenderFlags flags = QWidget::DrawWindowBackground;
    if (children) flags |= QWidget::DrawChildren;
    widget->render(&image, inside.topLeft() - want.topLeft(), QRegion(inside), flags);
    t_rendering.erase(widget);
    return image;
}

// Pixels of a window device in a rectangle of its client co-ordinates. While
// the window paints they come from the surface being painted (so a child
// erasing its background sees what its parent has painted below it); at
// other times the window is rendered without its children.
QImage ReadWindowPixels(QPaintDevice* device, const QRect& rect)
{
    if (!device || device->devType() != QInternal::Widget) return {};
    auto* widget = static_cast<QWidget*>(device);
    Window* w = LookupWidget(widget);
    if (!w) return {};
    if (w->painting && w->painter && w->painter->isActive()) {
        QPainter* p = w->painter;
        QPaintEngine* engine = p->paintEngine();
        QPaintDevice* store = engine ? engine->paintDevice() : nullptr;
        if (!store) return {};
        // Where the widget lies on that surface (a window's backing store,
        // or the picture a grab renders into).
        const QTransform toStore = p->transform().inverted() * p->deviceTransform();
        const QRect src = toStore.mapRect(rect);
        QImage part;
        if (store->devType() == QInternal::Image) part = static_cast<const QImage*>(store)->copy(src);
        else if (store->devType() == QInternal::Pixmap) part = static_cast<const QPixmap*>(store)->copy(src).toImage();
        if (part.isNull()) return part;
        part.setDevicePixelRatio(1);
        return part.size() == rect.size() ? part : part.scaled(rect.size());
    }
    return RenderWindow(widget, false, rect);
}

} // namespace

void InstallWindowReader()
{
    static const bool installed = [] {
        vel::gdi::SetDeviceReader(ReadWindowPixels);
        return true;
    }();
    (void)installed;
}

BOOL PrintTo(HWND h, HDC hdc, UINT flags)
{
    Window* w = Lookup(h);
    CDC* dc = CDC::FromHandle(hdc);
    if (!w || !w->widget || !dc) return FALSE;
    if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(h)) return FALSE;
    const QImage image = RenderWindow(w->widget, (flags & PRF_CHILDREN) != 0);
    if (image.isNull()) return FALSE;
    QPainter* p = dc->GetPainter();
    if (!p) return FALSE;
    p->drawImage(QPoint(0, 0), image);
    return TRUE;
}

} // namespace vel::ui

BOOL PrintWindow(HWND h, HDC hdc, UINT) { return vel::ui::PrintTo(h, hdc, PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN); }

void CWnd::Print(CDC* pDC, DWORD dwFlags) const
{
    if (pDC) SendMessage(WM_PRINT, reinterpret_cast<WPARAM>(pDC->GetSafeHdc()), static_cast<LPARAM>(dwFlags));
}

void CWnd::PrintClient(CDC* pDC, DWORD dwFlags) const
{
    if (pDC) SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(pDC->GetSafeHdc()), static_cast<LPARAM>(dwFlags));
}
