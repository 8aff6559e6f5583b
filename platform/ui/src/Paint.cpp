// Window device contexts, the default background erase, window fonts and
// regions: where windows meet the drawing layer.
#include "PaintDC.h"
#include "WindowImpl.h"
#include "Wnd.h"

#include <QImage>
#include <QPainter>

#include "GdiQt.h"

#include <map>

namespace vel::ui {
namespace {

// A context of a window that is not painting draws here.
struct Scratch {
    QImage image;
    std::unique_ptr<QPainter> painter;
};
std::map<CDC*, std::unique_ptr<Scratch>> g_scratch;
std::map<CDC*, QPainter*> g_onPaint;
std::map<HDC, std::unique_ptr<CDC>> g_apiDCs;

COLORREF BrushColor(HBRUSH b)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(b);
    if (v > 0 && v <= 31) return GetSysColor(static_cast<int>(v - 1));
    LOGBRUSH lb{};
    if (CBrush* brush = CBrush::FromHandle(b); brush && brush->GetLogBrush(&lb)) return lb.lbColor;
    return GetSysColor(COLOR_BTNFACE);
}

} // namespace

void AttachWindowDC(HWND h, CDC* dc)
{
    // Reads of a window's context show what the window shows, whether it
    // paints now or not; a control copying its parent's background during
    // its first paint needs this before any other context was made.
    InstallWindowReader();
    Window* w = Lookup(h);
    if (w && w->painter && w->widget) {
        w->painter->save();
        dc->AttachPainter(w->painter, w->widget);
        g_onPaint[dc] = w->painter;
        return;
    }
    auto s = std::make_unique<Scratch>();
    // Nothing drawn here is ever read (reads go to the window): a pixel is
    // enough, instead of clearing a surface as large as the window each
    // time a control looks at its parent.
    s->image = QImage(QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    s->image.fill(Qt::transparent);
    s->painter = std::make_unique<QPainter>(&s->image);
    // Drawing goes nowhere, but reads show what the window shows.
    if (w && w->widget) dc->AttachPainter(s->painter.get(), w->widget);
    else dc->AttachPainter(s->painter.get(), &s->image);
    g_scratch[dc] = std::move(s);
}

void DetachWindowDC(HWND, CDC* dc)
{
    dc->DetachPainter();
    if (auto it = g_onPaint.find(dc); it != g_onPaint.end()) {
        it->second->restore();
        g_onPaint.erase(it);
        return;
    }
    g_scratch.erase(dc);
}

HDC AcquirePaintDC(HWND h)
{
    auto dc = std::make_unique<CDC>();
    AttachWindowDC(h, dc.get());
    HDC hdc = dc->GetSafeHdc();
    g_apiDCs[hdc] = std::move(dc);
    return hdc;
}

void ReleasePaintDC(HWND h, HDC hdc)
{
    auto it = g_apiDCs.find(hdc);
    if (it == g_apiDCs.end()) return;
    DetachWindowDC(h, it->second.get());
    g_apiDCs.erase(it);
}

bool EraseBackground(HWND h, HDC hdc)
{
    Window* w = Lookup(h);
    if (!w || !w->cls || !w->cls->background || !hdc || !w->widget) return false;
    CDC* dc = CDC::FromHandle(hdc);
    if (!dc) return false;
    dc->FillSolidRect(0, 0, w->widget->width(), w->widget->height(), BrushColor(w->cls->background));
    return true;
}

void ApplyFont(HWND h)
{
    Window* w = Lookup(h);
    if (w && w->widget && w->font) w->widget->setFont(vel::gdi::FontOf(w->font));
}

} // namespace vel::ui

using namespace vel::ui;

HDC BeginPaint(HWND h, LPPAINTSTRUCT ps)
{
    Window* w = Lookup(h);
    if (!w || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    ps->hdc = AcquirePaintDC(h);
    ps->rcPaint = w->painting ? w->paintRect : RECT{0, 0, 0, 0};
    ps->fErase = FALSE;
    return ps->hdc;
}

BOOL EndPaint(HWND h, const PAINTSTRUCT* ps)
{
    if (!ps) return FALSE;
    ReleasePaintDC(h, ps->hdc);
    ValidateRect(h, nullptr);
    return TRUE;
}

HDC GetDC(HWND h) { return Lookup(h) ? AcquirePaintDC(h) : nullptr; }
HDC GetWindowDC(HWND h) { return GetDC(h); }
int ReleaseDC(HWND h, HDC hdc)
{
    if (!g_apiDCs.count(hdc)) return 0;
    ReleasePaintDC(h, hdc);
    return 1;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    Window* w = Lookup(m_hWnd);
    if (w && w->painting) m_ps.rcPaint = w->paintRect;
    AttachWindowDC(m_hWnd, this);
    m_ps.hdc = GetSafeHdc();
}

CPaintDC::~CPaintDC()
{
    DetachWindowDC(m_hWnd, this);
    ValidateRect(m_hWnd, nullptr);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { AttachWindowDC(m_hWnd, this); }
CClientDC::~CClientDC() { DetachWindowDC(m_hWnd, this); }
CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { AttachWindowDC(m_hWnd, this); }
CWindowDC::~CWindowDC() { DetachWindowDC(m_hWnd, this); }

int SetWindowRgn(HWND h, HRGN rgn, BOOL redraw)
{
    Window* w = Lookup(h);
    if (!w || !w->widget) return 0;
    if (w->region && w->region != rgn) DeleteObject(w->region);
    w->region = rgn;
    const QRegion shape = rgn ? vel::gdi::RegionOf(rgn) : QRegion();
    // Skinned frames set their region again at every paint: redrawing for a
    // shape that did not change would paint them for ever.
    if (shape == w->widget->mask()) return 1;
    if (rgn) w->widget->setMask(shape);
    else w->widget->clearMask();
    if (redraw) InvalidateRect(h, nullptr, TRUE);
    return 1;
}

int GetWindowRgn(HWND h, HRGN dst)
{
    Window* w = Lookup(h);
    if (!w || !w->region || !dst) return ERROR;
    return CombineRgn(dst, w->region, nullptr, RGN_COPY);
}
