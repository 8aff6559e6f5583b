/*
 * Draws lines, shapes, fills, gradients and pixel copies on device contexts through a QPainter,
 * behind the names and return values of the Windows GDI calls. Many CDC methods just hand their
 * handle and arguments to the global function of the same name; the others draw directly or split
 * the work into simpler calls. A drawing call first turns its handle into context data plus a
 * started painter, then sets mix, pen and brush from the state kept in that context, and only then
 * paints. That state is shared between calls: the current position moved by one call is where the
 * next line starts. Copies read their source as an image before painting it, and raster operations
 * that need no source go to the pattern fill instead.
 */
#include "GdiData.h"
#include "GdiQt.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygon>

#include <cmath>

using namespace vel::gdi;

namespace {

// The context of a call, with its painter set up; empty when there is
// nothing to draw on.
struct Drawing {
    // Must stay declared before the painter: members are initialised in declaration order, and the
    // painter is obtained from this pointer.
    DcData* d = nullptr;
    QPainter* p = nullptr;
    explicit Drawing(HDC h) : d(DcOf(h)), p(d ? d->Begin() : nullptr) {}
    // Testing the painter is enough for both members, since it can be non-null only when the
    // context data was found.
    explicit operator bool() const { return p != nullptr; }
};

// Foreground mixes as Qt's raster operations; false for R2_NOP.
bool ApplyRop2(QPainter* p, int rop2)
{
    using P = QPainter;
    // Plain painting is the starting value, so R2_COPYPEN and unknown mixes, which reach the
    // default case, simply cover the destination.
    P::CompositionMode m = P::CompositionMode_SourceOver;
    switch (rop2) {
    // Leaves before the painter is touched; callers must treat false as "done, nothing to draw"
    // and not as a failure.
    case R2_NOP: return false;
    case R2_BLACK: m = P::RasterOp_ClearDestination; break;
    case R2_WHITE: m = P::RasterOp_SetDestination; break;
    case R2_NOT: m = P::RasterOp_NotDestination; break;
    case R2_XORPEN: m = P::RasterOp_SourceXorDestination; break;
    case R2_NOTXORPEN: m = P::RasterOp_NotSourceXorDestination; break;
    case R2_MASKPEN: m = P::RasterOp_SourceAndDestination; break;
    case R2_MERGEPEN: m = P::RasterOp_SourceOrDestination; break;
    case R2_NOTCOPYPEN: m = P::RasterOp_NotSource; break;
    case R2_MASKPENNOT: m = P::RasterOp_SourceAndNotDestination; break;
    case R2_MASKNOTPEN: m = P::RasterOp_NotSourceAndDestination; break;
    case R2_MERGEPENNOT: m = P::RasterOp_SourceOrNotDestination; break;
    case R2_MERGENOTPEN: m = P::RasterOp_NotSourceOrDestination; break;
    case R2_NOTMASKPEN: m = P::RasterOp_NotSourceOrNotDestination; break;
    case R2_NOTMERGEPEN: m = P::RasterOp_NotSourceAndNotDestination; break;
    default: break;
    }
    // The mode belongs to the painter, so it applies to every later fill of the same call, such as
    // the separate interior and frame of Rectangle.
    p->setCompositionMode(m);
    return true;
}

// Pen and brush of the context, with the background filling the gaps of
// hatches and dashes in OPAQUE mode.
void UseObjects(const Drawing& g)
{
    g.p->setPen(QtPen(g.d->st.pen, g.d->st));
    g.p->setBrush(QtBrush(g.d->st.brush, g.d->st));
    // Only the painter's own hatches and dashes are covered by this; fills made rectangle by
    // rectangle get their background from FillRegion.
    if (g.d->st.bkMode == OPAQUE) {
        g.p->setBackgroundMode(Qt::OpaqueMode);
        g.p->setBackground(Color(g.d->st.bkColor));
    }
}

// The usual course of a shape: the context's mix, pen and brush, then the
// drawing itself. R2_NOP draws nothing and succeeds.
template <class Draw>
BOOL WithObjects(HDC h, Draw draw)
{
    // The painter is checked before the mix, so a context that cannot be drawn on reports FALSE
    // even when its mix is R2_NOP.
    Drawing g(h);
    if (!g) return FALSE;
    if (!ApplyRop2(g.p, g.d->st.rop2)) return TRUE;
    UseObjects(g);
    draw(g);
    return TRUE;
}

// Thickness of the context's pen in pixels, where 0 means there is no pen at all. Qt's width 0
// stands for a one-pixel line, so it is raised to 1 to keep the two cases apart. It reads the
// context and not the painter, so it can run before UseObjects.
int PenWidth(const Drawing& g)
{
    const QPen pen = QtPen(g.d->st.pen, g.d->st);
    if (pen.style() == Qt::NoPen) return 0;
    return std::max(1, pen.width());
}

// Accepts corners in any order: (10, 2) and (4, 8) become left 4, top 2, right 10, bottom 8.
QRect Normal(int l, int t, int r, int b) { return Rect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)); }

// The outline box of a shape drawn with a pen: GDI shapes cover the
// rectangle up to, not including, its right and bottom edges.
QRect OutlineBox(const QRect& r) { return r.adjusted(0, 0, -1, -1); }

// Windows leaves out the last pixel of a line; Qt's flat cap on a thin,
// aliased line does the same.
void DrawLineWithoutEnd(QPainter* p, QPoint a, QPoint b)
{
    // With equal ends the first pixel is also the last one, which is left out, so nothing is
    // drawn.
    if (a != b) p->drawLine(a, b);
}

// A null pointer or a count of zero or less gives an empty polygon.
QPolygon Poly(const POINT* pts, int n)
{
    QPolygon poly;
    for (int i = 0; pts && i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
    return poly;
}

// Direction from the centre of the box to a point, counter-clockwise from three o'clock in
// sixteenths of a degree, from 0 to 5760. For a box at the origin, 10 wide and 10 high, the centre
// is (5, 5), and the point (5, 0) lies straight above it: 90 degrees, returned as 1440.
int QtAngle(const QRect& box, int x, int y)
{
    const double cx = box.left() + box.width() / 2.0, cy = box.top() + box.height() / 2.0;
    // The vertical difference is negated because y grows downwards on the surface while the angle
    // must grow counter-clockwise.
    double deg = std::atan2(-(y - cy), x - cx) * 180.0 / M_PI;
    if (deg < 0) deg += 360.0;
    return static_cast<int>(std::lround(deg * 16));
}

// Start and span, counter-clockwise in sixteenths of a degree, of the arc
// from the radial through (x3, y3) to the radial through (x4, y4).
std::pair<int, int> ArcAngles(const QRect& box, int x3, int y3, int x4, int y4)
{
    const int start = QtAngle(box, x3, y3);
    // The loop after this keeps the span positive, since Qt would read a negative one as
    // clockwise. From the top (1440) to the right (0) gives -1440, then 4320, three quarters of a
    // turn. Equal radials give 5760, the complete ellipse.
    int span = QtAngle(box, x4, y4) - start;
    while (span <= 0) span += 360 * 16;
    return {start, span};
}

// Raw pixels of a rectangle of a source context, as Windows would read its
// bits; none when the source cannot be read.
std::optional<QImage> SourcePixels(HDC src, const QRect& logical)
{
    // This looks up the context without starting a painter on it. The rectangle passes through two
    // mappings in turn: ToDevice takes logical to device co-ordinates, then the base transform
    // takes those to the pixels of the surface being read.
    DcData* s = DcOf(src);
    if (!s) return std::nullopt;
    return s->ReadSurface(s->baseTransform.mapRect(s->ToDevice(logical)));
}

// The colour bits of a picture with the alpha byte ignored, as a plain
// screen shows a 32-bit bitmap.
QImage Opaque(const QImage& src)
{
    // QImage shares its pixels until written to; the scanLine calls below detach this copy, so the
    // caller's picture keeps its alpha.
    QImage out = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Every window paint copies through here: the row is walked by pointer,
    // with no call per pixel even in an unoptimised build.
    const int width = out.width(), height = out.height();
    for (int y = 0; y < height; ++y) {
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (QRgb* const end = px + width; px != end; ++px) *px |= 0xFF000000u;
    }
    // Relabelling in place saves a second copy of the pixels. It is sound only because every alpha
    // byte is now 0xFF, which Qt expects of RGB32; the conversion is the fallback when relabelling
    // is refused.
    return out.reinterpretAsFormat(QImage::Format_RGB32) ? out : out.convertToFormat(QImage::Format_RGB32);
}

// The part of a rectangle (the painter's co-ordinates) that drawing can
// change: inside the painter's clip and the part of its surface being
// painted now (a window asked for a few of its pixels paints only those).
// The rectangle itself when the painter maps other than by moving.
QRect PaintablePart(QPainter* p, const QRect& r)
{
    // Under scaling or rotation a pixel of the surface no longer matches one unit of the
    // rectangle, so cutting it could lose edge pixels; the full rectangle is then kept.
    const QTransform toDevice = p->deviceTransform();
    if (toDevice.type() > QTransform::TxTranslate) return r;
    QRect part = r;
    // The clip bounds are in the painter's logical co-ordinates, like the rectangle. Rounding them
    // outwards keeps partly covered pixels.
    if (p->hasClipping()) part &= p->clipBoundingRect().toAlignedRect();
    QPaintEngine* engine = p->paintEngine();
    const QPaintDevice* surface = engine ? engine->paintDevice() : nullptr;
    if (!surface) return part;
    QRect visible(0, 0, surface->width(), surface->height());
    const QRegion system = engine->systemClip();
    // An empty system clip means that none is set, not that nothing is visible, so it must not
    // narrow the surface.
    if (!system.isEmpty()) visible &= system.boundingRect();
    // The visible area is in device pixels and is mapped back before the cut. With a painter moved
    // by (20, 10) on a 100 by 50 surface it becomes (-20, -10) sized 100 by 50, so a rectangle at
    // (-30, 0) sized 60 by 20 is cut to (-20, 0) sized 50 by 20.
    return part & toDevice.inverted().mapRect(visible);
}

// True just for memory contexts whose selected bitmap stores alpha. StretchBlt uses it to decide
// whether a straight copy carries the alpha byte over or ignores it.
bool DestinationHasAlpha(const DcData* d)
{
    if (!d->memory) return false;
    const BitmapData* b = d->Bitmap();
    return b && b->image.hasAlphaChannel();
}

// Raster operations that combine source and destination. The top byte is masked off because it can
// carry flags such as CAPTUREBLT beside the operation. SRCCOPY has no entry, as StretchBlt deals
// with it first; an operation without an entry makes that call fail.
std::optional<QPainter::CompositionMode> RopMode(DWORD rop)
{
    using P = QPainter;
    switch (rop & 0x00FFFFFFu) {
    case SRCPAINT: return P::RasterOp_SourceOrDestination;
    case SRCAND: return P::RasterOp_SourceAndDestination;
    case SRCINVERT: return P::RasterOp_SourceXorDestination;
    case SRCERASE: return P::RasterOp_SourceAndNotDestination;
    case NOTSRCCOPY: return P::RasterOp_NotSource;
    case NOTSRCERASE: return P::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT: return P::RasterOp_NotSourceOrDestination;
    default: return std::nullopt;
    }
}

// Operations that use no source picture. The block transfers test for them before looking at the
// source context, which may then be null.
bool IsPatternRop(DWORD rop)
{
    switch (rop & 0x00FFFFFFu) {
    case PATCOPY: case PATINVERT: case DSTINVERT: case BLACKNESS: case WHITENESS: return true;
    default: return false;
    }
}

// Turns a negative extent into a positive one over the same span: position 10 with size -4 becomes
// position 6 with size 4. The flag is toggled, not set, so that a negative source and a negative
// destination cancel each other out.
void NormalizeSpan(int& pos, int& size, bool& flip)
{
    if (size < 0) {
        pos += size;
        size = -size;
        flip = !flip;
    }
}

QImage Flipped(QImage img, bool flipX, bool flipY)
{
    if (flipX || flipY) img = img.mirrored(flipX, flipY);
    return img;
}

// Vertex channels have 16 bits with the visible part in the high byte, so 0xFF00 becomes 255. The
// vertex alpha is not used.
QColor Vertex(const TRIVERTEX& v) { return QColor(v.Red >> 8, v.Green >> 8, v.Blue >> 8); }

HBRUSH BrushArg(HBRUSH h)
{
    // (HBRUSH)(COLOR_xxx + 1) names a system colour.
    const auto v = reinterpret_cast<uintptr_t>(h);
    // Value 6 therefore gives the brush of system colour 5, while zero and values above the range
    // are returned unchanged.
    if (v >= 1 && v <= COLOR_MENUBAR + 1) return GetSysColorBrush(static_cast<int>(v) - 1);
    return h;
}

// Fills with the brush, after first laying the background colour under hatches in OPAQUE mode;
// solid and texture brushes skip that step. The rectangles of a QRegion do not overlap, so one
// pass touches each pixel once, which matters for mixes such as XOR.
void FillRegion(const Drawing& g, const QRegion& r, const QBrush& brush)
{
    if (g.d->st.bkMode == OPAQUE && brush.style() != Qt::SolidPattern && brush.style() != Qt::TexturePattern) {
        for (const QRect& rect : r) g.p->fillRect(rect, Color(g.d->st.bkColor));
    }
    for (const QRect& rect : r) g.p->fillRect(rect, brush);
}

} // namespace

// Lines

CPoint CDC::GetCurrentPosition() const
{
    DcData* d = DcOf(m_hDC);
    return d ? CPoint(d->st.pos.x(), d->st.pos.y()) : CPoint();
}

CPoint CDC::MoveTo(int x, int y)
{
    // Stays (0, 0) when the context is invalid, so that result cannot be told apart from a real
    // position at the origin.
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }

BOOL CDC::Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }

// Starts at the current position and leaves it at the last point, because each LineTo moves it.
// After a failure it rests on the last point that succeeded.
BOOL CDC::PolylineTo(const POINT* lpPoints, int nCount)
{
    if (!lpPoints || nCount <= 0) return FALSE;
    for (int i = 0; i < nCount; ++i)
        if (!LineTo(lpPoints[i].x, lpPoints[i].y)) return FALSE;
    return TRUE;
}

// The runs lie one after another in a single array: with counts 3 and 2 the second run starts at
// index 3. A run of fewer than two points makes Polyline fail, which ends the call with the
// earlier runs already drawn.
BOOL CDC::PolyPolyline(const POINT* lpPoints, const DWORD* lpPolyPoints, int nCount)
{
    if (!lpPoints || !lpPolyPoints) return FALSE;
    for (int i = 0; i < nCount; ++i) {
        if (!Polyline(lpPoints, static_cast<int>(lpPolyPoints[i]))) return FALSE;
        lpPoints += lpPolyPoints[i];
    }
    return TRUE;
}

BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return WithObjects(m_hDC, [&](const Drawing& g) {
        const QRect box = OutlineBox(Normal(x1, y1, x2, y2));
        // The angles are measured from the reduced outline box, the same one passed to Qt, so both
        // use the same centre.
        const auto [start, span] = ArcAngles(box, x3, y3, x4, y4);
        g.p->drawArc(box, start, span);
    });
}

BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return WithObjects(m_hDC, [&](const Drawing& g) {
        const QRect box = OutlineBox(Normal(x1, y1, x2, y2));
        const auto [start, span] = ArcAngles(box, x3, y3, x4, y4);
        // Unlike the arc, this joins both ends to the centre and fills the slice with the brush
        // set by WithObjects.
        g.p->drawPie(box, start, span);
    });
}

// Shapes

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush)
{
    if (lpRect && pBrush) ::FillRect(m_hDC, lpRect, *pBrush);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    // As the class library does it: the background colour stays set.
    SetBkColor(clr);
    // The background colour has been changed by this point, so it changes even when the rectangle
    // is null or the context cannot be drawn on.
    Drawing g(m_hDC);
    if (!g || !lpRect) return;
    g.p->fillRect(Rect(*lpRect), Color(clr));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    // Sizes become edges here: x 10 with width 20 gives a right edge of 30, which is itself not
    // filled.
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush)
{
    if (lpRect && pBrush) ::FrameRect(m_hDC, lpRect, *pBrush);
}

void CDC::InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }

void CDC::Draw3dRect(LPCRECT r, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    if (r) Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, clrTopLeft, clrBottomRight);
}

// The top and left bands stop one pixel short, leaving the top right and bottom left corners to
// the second colour. With width 10 at x 0, the top band covers 0 to 8 and the right band covers
// column 9. Since FillSolidRect is used, the background colour ends up as clrBottomRight.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }

void CDC::DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }

BOOL CDC::Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }

BOOL CDC::PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount)
{
    if (!lpPoints || !lpPolyCounts) return FALSE;
    return WithObjects(m_hDC, [&](const Drawing& g) {
        // All polygons go into one path so that the fill rule works across them: in alternate mode
        // a ring inside another leaves a hole, which separate drawPolygon calls would fill.
        QPainterPath path;
        path.setFillRule(g.d->st.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        const POINT* p = lpPoints;
        for (int i = 0; i < nCount; ++i) {
            path.addPolygon(QPolygonF(Poly(p, lpPolyCounts[i])));
            path.closeSubpath();
            // Points are packed without gaps, so each count is also the distance to the next
            // polygon.
            p += lpPolyCounts[i];
        }
        g.p->drawPath(path);
    });
}

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush)
{
    return pRgn && pBrush && ::FillRgn(m_hDC, *pRgn, *pBrush);
}

BOOL CDC::FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight)
{
    return pRgn && pBrush && ::FrameRgn(m_hDC, *pRgn, *pBrush, nWidth, nHeight);
}

BOOL CDC::PaintRgn(CRgn* pRgn)
{
    DcData* d = DcOf(m_hDC);
    return d && pRgn && ::FillRgn(m_hDC, *pRgn, d->st.brush);
}

BOOL CDC::InvertRgn(CRgn* pRgn)
{
    Drawing g(m_hDC);
    RgnData* r = pRgn ? RgnOf(pRgn->m_hObject) : nullptr;
    if (!g || !r) return FALSE;
    // This operation ignores the source colour, so black below is only a placeholder. Inverting
    // the same region twice restores the pixels.
    g.p->setCompositionMode(QPainter::RasterOp_NotDestination);
    for (const QRect& rect : r->region) g.p->fillRect(rect, Qt::black);
    return TRUE;
}

COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

// Block transfers

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    // A missing source object becomes a null handle, which is valid for operations that use only
    // the brush or the destination.
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop)
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                        nSrcHeight, dwRop);
}

BOOL CDC::TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                         int nSrcWidth, int nSrcHeight, UINT clrTransparent)
{
    return ::TransparentBlt(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc,
                            ySrc, nSrcWidth, nSrcHeight, clrTransparent);
}

BOOL CDC::AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend)
{
    return ::AlphaBlend(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                        nSrcWidth, nSrcHeight, blend);
}

BOOL CDC::GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMeshElements, DWORD dwMode)
{
    return ::GradientFill(m_hDC, pVertices, nVertices, pMesh, nMeshElements, dwMode);
}

// The Windows functions

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    DcData* d = DcOf(hdc);
    if (!d) return FALSE;
    // The old position must be handed out before the next line overwrites it; callers that do not
    // need it may pass null.
    if (lppt) *lppt = POINT{d->st.pos.x(), d->st.pos.y()};
    d->st.pos = QPoint(x, y);
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    Drawing g(hdc);
    if (!g) return FALSE;
    const QPoint from = g.d->st.pos;
    // The position moves before the mix is examined, so it advances under R2_NOP too and the next
    // line starts in the right place. It does not move when the context has no painter.
    g.d->st.pos = QPoint(x, y);
    if (!ApplyRop2(g.p, g.d->st.rop2)) return TRUE;
    UseObjects(g);
    DrawLineWithoutEnd(g.p, from, QPoint(x, y));
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt)
{
    // One point makes no line and counts as a failure. The current position is neither used nor
    // changed by this call.
    if (!apt || cpt < 2) return FALSE;
    return WithObjects(hdc, [&](const Drawing& g) {
        for (int i = 1; i < cpt; ++i)
            DrawLineWithoutEnd(g.p, QPoint(apt[i - 1].x, apt[i - 1].y), QPoint(apt[i].x, apt[i].y));
    });
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt)
{
    if (!apt || cpt < 2) return FALSE;
    return WithObjects(hdc, [&](const Drawing& g) {
        // Qt closes the outline itself, so the first point need not be repeated at the end.
        g.p->drawPolygon(Poly(apt, cpt), g.d->st.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    Drawing g(hdc);
    if (!g) return FALSE;
    if (!ApplyRop2(g.p, g.d->st.rop2)) return TRUE;
    const QRect box = Normal(left, top, right, bottom);
    // Interior and frame are painted as separate areas that do not overlap, because a mix such as
    // XOR would give a wrong colour where both touched the same pixel. A 10 pixel wide box with a
    // pen of 2 gets an interior of 6.
    const int pw = PenWidth(g);
    UseObjects(g);
    const QBrush brush = g.p->brush();
    // Without a pen the filled area is one pixel smaller on the right and bottom.
    const QRect inner = pw ? box.adjusted(pw, pw, -pw, -pw) : OutlineBox(box);
    // The interior is not valid once the pen is thick enough to use up the box, and the fill is
    // then skipped.
    if (brush.style() != Qt::NoBrush && inner.isValid()) FillRegion(g, QRegion(inner), brush);
    if (!pw) return TRUE;
    const QPen pen = g.p->pen();
    if (pen.style() == Qt::SolidLine) {
        // The frame lies inside the rectangle, pen width thick.
        QRegion frame(box);
        // For a box too small for its pen the adjusted rectangle is empty and nothing is
        // subtracted, so the whole box takes the pen colour, as with a 3 by 3 box and a pen of 2.
        frame -= QRegion(box.adjusted(pw, pw, -pw, -pw));
        for (const QRect& r : frame) g.p->fillRect(r, pen.color());
    } else {
        // The interior is already painted, so the brush is removed to keep drawRect from filling
        // it again beneath a dashed outline.
        g.p->setBrush(Qt::NoBrush);
        g.p->drawRect(OutlineBox(box));
    }
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    return WithObjects(hdc, [&](const Drawing& g) {
        // GDI passes the full width and height of the corner ellipse while Qt wants radii, hence
        // the halving.
        g.p->drawRoundedRect(OutlineBox(Normal(left, top, right, bottom)), width / 2.0, height / 2.0);
    });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return WithObjects(hdc, [&](const Drawing& g) { g.p->drawEllipse(OutlineBox(Normal(left, top, right, bottom))); });
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    Drawing g(hDC);
    if (!g || !lprc) return 0;
    const QBrush brush = QtBrush(BrushArg(hbr), g.d->st);
    // An empty brush paints nothing yet counts as success.
    if (brush.style() == Qt::NoBrush) return 1;
    FillRegion(g, QRegion(Rect(*lprc)), brush);
    return 1;
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    Drawing g(hDC);
    if (!g || !lprc) return 0;
    const QBrush brush = QtBrush(BrushArg(hbr), g.d->st);
    const QRect r = Rect(*lprc);
    if (brush.style() == Qt::NoBrush || r.isEmpty()) return 1;
    QRegion frame(r);
    // The frame is one pixel thick whatever the pen. When the rectangle is at most two pixels wide
    // or high nothing is left to subtract, and all of it is filled.
    frame -= QRegion(r.adjusted(1, 1, -1, -1));
    FillRegion(g, frame, brush);
    return 1;
}

BOOL InvertRect(HDC hDC, const RECT* lprc)
{
    Drawing g(hDC);
    if (!g || !lprc) return FALSE;
    g.p->setCompositionMode(QPainter::RasterOp_NotDestination);
    g.p->fillRect(Rect(*lprc), Qt::black);
    return TRUE;
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc)
{
    Drawing g(hDC);
    if (!g || !lprc) return FALSE;
    // Every other pixel of the frame is inverted, so a second call removes it.
    g.p->setCompositionMode(QPainter::RasterOp_NotDestination);
    const QRect r = Rect(*lprc);
    if (r.isEmpty()) return TRUE;
    QPolygon dots;
    // Starting from the left edge, a row from 0 to 5 gets dots at 0, 2 and 4.
    for (int x = r.left(); x <= r.right(); x += 2) {
        dots << QPoint(x, r.top());
        // In a rectangle one pixel high both rows coincide; a second dot on the same pixel would
        // invert it back.
        if (r.bottom() != r.top()) dots << QPoint(x, r.bottom());
    }
    // The sides begin two pixels down and end before the bottom row, so corner pixels already in
    // the list are not inverted twice.
    for (int y = r.top() + 2; y < r.bottom(); y += 2) {
        dots << QPoint(r.left(), y);
        if (r.right() != r.left()) dots << QPoint(r.right(), y);
    }
    for (const QPoint& pt : dots) g.p->fillRect(QRect(pt, QSize(1, 1)), Qt::black);
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags)
{
    CDC* dc = CDC::FromHandle(hdc);
    if (!dc || !qrc) return FALSE;
    CRect r(qrc);
    struct Pair { COLORREF tl, br; };
    // Draws one ring of the edge and then shrinks the shared rectangle, so the next call lands
    // inside it. A ring not asked for returns at once and shrinks nothing. If raised and sunken
    // are both set, raised wins.
    auto band = [&](UINT raised, UINT sunken, Pair up, Pair down) {
        if (!(edge & (raised | sunken))) return;
        const Pair c = (edge & raised) ? up : down;
        if (grfFlags & BF_TOP) dc->FillSolidRect(r.left, r.top, r.Width(), 1, c.tl);
        if (grfFlags & BF_LEFT) dc->FillSolidRect(r.left, r.top, 1, r.Height(), c.tl);
        // Bottom and right come after top and left, so they own the corners they share with them.
        if (grfFlags & BF_BOTTOM) dc->FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, c.br);
        if (grfFlags & BF_RIGHT) dc->FillSolidRect(r.right - 1, r.top, 1, r.Height(), c.br);
        // Only sides that were drawn move inwards, which lets the inner ring reach the full edge
        // where a side is left out.
        r.DeflateRect((grfFlags & BF_LEFT) ? 1 : 0, (grfFlags & BF_TOP) ? 1 : 0, (grfFlags & BF_RIGHT) ? 1 : 0,
                      (grfFlags & BF_BOTTOM) ? 1 : 0);
    };
    band(BDR_RAISEDOUTER, BDR_SUNKENOUTER, {GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW)},
         {GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT)});
    band(BDR_RAISEDINNER, BDR_SUNKENINNER, {GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW)},
         {GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT)});
    // The caller's rectangle changes only on request and then holds what is left inside: 20 by 20
    // with two full rings becomes 16 by 16.
    if (grfFlags & BF_ADJUST) *qrc = r;
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr)
{
    Drawing g(hdc);
    RgnData* r = RgnOf(hrgn);
    if (!g || !r) return FALSE;
    FillRegion(g, r->region, QtBrush(BrushArg(hbr), g.d->st));
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h)
{
    Drawing g(hdc);
    RgnData* r = RgnOf(hrgn);
    if (!g || !r) return FALSE;
    const QRegion& rg = r->region;
    // A point is inside when its neighbours at distance w to the left and right and h above and
    // below all belong to the region. For columns 0 to 9 and w of 2, the shifted copies share
    // columns 2 to 7, leaving 0, 1, 8 and 9 as the frame.
    const QRegion inner = rg.translated(w, 0) & rg.translated(-w, 0) & rg.translated(0, h) & rg.translated(0, -h);
    FillRegion(g, rg - inner, QtBrush(BrushArg(hbr), g.d->st));
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    DcData* d = DcOf(hdc);
    if (!d) return CLR_INVALID;
    const QPoint dev = d->ToDevice(QPoint(x, y));
    // The clip is tested in device co-ordinates, before the base transform moves the point to the
    // surface for reading.
    if (!d->EffectiveClip().contains(dev)) return CLR_INVALID;
    const std::optional<QImage> px = d->ReadSurface(QRect(d->baseTransform.map(dev), QSize(1, 1)));
    if (!px || px->isNull() || !px->rect().contains(0, 0)) return CLR_INVALID;
    return FromQRgb(px->pixel(0, 0));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    Drawing g(hdc);
    if (!g) return CLR_INVALID;
    const QPoint dev = g.d->ToDevice(QPoint(x, y));
    // The painter would drop a clipped pixel silently; testing here lets the caller be told. The
    // device point serves this test only, since the painter takes logical co-ordinates.
    if (!g.d->EffectiveClip().contains(dev)) return CLR_INVALID;
    g.p->fillRect(QRect(x, y, 1, 1), Color(color));
    // Returns the requested colour without its top byte; the surface is not read back.
    return color & 0x00FFFFFFu;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    Drawing g(hdc);
    if (!g) return FALSE;
    bool fx = false, fy = false;
    // The flip flags are only there to satisfy the helper: a fill has no direction, so nothing
    // reads them afterwards.
    NormalizeSpan(x, w, fx);
    NormalizeSpan(y, h, fy);
    const QRect r(x, y, w, h);
    switch (rop & 0x00FFFFFFu) {
    // Goes through FillRegion so that hatch gaps receive the background colour in OPAQUE mode.
    case PATCOPY: FillRegion(g, QRegion(r), QtBrush(g.d->st.brush, g.d->st)); return TRUE;
    case PATINVERT:
        g.p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        g.p->fillRect(r, QtBrush(g.d->st.brush, g.d->st));
        return TRUE;
    case DSTINVERT:
        g.p->setCompositionMode(QPainter::RasterOp_NotDestination);
        g.p->fillRect(r, Qt::black);
        return TRUE;
    case BLACKNESS: g.p->fillRect(r, Qt::black); return TRUE;
    case WHITENESS: g.p->fillRect(r, Qt::white); return TRUE;
    default: return FALSE;
    }
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    if (IsPatternRop(rop)) return PatBlt(hdc, x, y, cx, cy, rop);
    // Equal sizes on both sides select the unscaled path of StretchBlt. A negative size toggles
    // each flip flag twice, for destination and source, so it still counts as a plain copy.
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop)
{
    if (IsPatternRop(rop)) return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
    bool fx = false, fy = false;
    NormalizeSpan(xDest, wDest, fx);
    NormalizeSpan(yDest, hDest, fy);
    // Uses the same flags as the destination, so the picture is mirrored only when exactly one
    // side is negative.
    NormalizeSpan(xSrc, wSrc, fx);
    NormalizeSpan(ySrc, hSrc, fy);
    if (wSrc == 0 || hSrc == 0) return FALSE;
    // Tested ahead of starting the destination painter, so a bad source fails before any drawing
    // is set up.
    if (!DcOf(hdcSrc)) return FALSE;
    Drawing g(hdcDest);
    if (!g) return FALSE;
    QRect target(xDest, yDest, wDest, hDest), from(xSrc, ySrc, wSrc, hSrc);
    if (wSrc == wDest && hSrc == hDest && !fx && !fy) {
        // A plain copy reads and converts only the pixels that can show.
        QRect part = PaintablePart(g.p, target);
        // One clipped pixel still tells whether the source can be read.
        if (part.isEmpty()) part = QRect(target.topLeft(), QSize(1, 1));
        // Moves the source by the same amount as the target was cut. For a target at (10, 10), a
        // visible part at (30, 10) and a source at (0, 0), reading starts at (20, 0). This must
        // come before the target is replaced on the next line.
        from = part.translated(from.topLeft() - target.topLeft());
        target = part;
    }
    std::optional<QImage> pix = SourcePixels(hdcSrc, from);
    if (!pix) return FALSE;
    const QImage src = Flipped(*pix, fx, fy);
    // Smoothing needs both HALFTONE and a real change of size, so unscaled copies keep their exact
    // pixels.
    g.p->setRenderHint(QPainter::SmoothPixmapTransform,
                       g.d->st.stretchMode == HALFTONE && (wSrc != wDest || hSrc != hDest));
    if ((rop & 0x00FFFFFFu) == SRCCOPY) {
        if (DestinationHasAlpha(g.d)) {
            // Source mode replaces colour and alpha together; normal painting would blend
            // translucent pixels with what the bitmap held before.
            g.p->setCompositionMode(QPainter::CompositionMode_Source);
            g.p->drawImage(target, src.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        } else {
            g.p->drawImage(target, Opaque(src));
        }
        return TRUE;
    }
    const auto mode = RopMode(rop);
    if (!mode) return FALSE;
    g.p->setCompositionMode(*mode);
    g.p->drawImage(target, Opaque(src));
    return TRUE;
}

BOOL TransparentBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                    int wSrc, int hSrc, UINT crTransparent)
{
    // Negative sizes are refused here and not treated as mirroring, unlike in StretchBlt.
    if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) return FALSE;
    std::optional<QImage> pix = SourcePixels(hdcSrc, QRect(xSrc, ySrc, wSrc, hSrc));
    if (!pix) return FALSE;
    Drawing g(hdcDest);
    if (!g) return FALSE;
    // Alpha is first forced to full so that every pixel not matching the key is drawn solid, then
    // the picture gets a format in which a cleared pixel is transparent.
    QImage img = Opaque(*pix).convertToFormat(QImage::Format_ARGB32);
    // The byte orders differ: a COLORREF keeps red in its lowest byte, a QRgb in the third. Pure
    // red 0x0000FF therefore becomes 0xFF0000 before the comparison.
    const QRgb key = qRgb(GetRValue(crTransparent), GetGValue(crTransparent), GetBValue(crTransparent)) & 0x00FFFFFFu;
    for (int y = 0; y < img.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((px[x] & 0x00FFFFFFu) == key) px[x] = 0;
    }
    // Any scaling happens here, after the key was matched, so the comparison sees the source's
    // unmixed colours.
    g.p->drawImage(QRect(xDest, yDest, wDest, hDest), img);
    return TRUE;
}

BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, BLENDFUNCTION ftn)
{
    if (ftn.BlendOp != AC_SRC_OVER || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) return FALSE;
    DcData* s = DcOf(hdcSrc);
    if (!s) return FALSE;
    // Windows refuses a source rectangle that leaves the source surface.
    const QRect srcSurface = s->baseTransform.mapRect(s->ToDevice(QRect(xSrc, ySrc, wSrc, hSrc)));
    // This bounds check covers memory contexts only; for others the outcome depends on whether
    // ReadSurface returns a picture.
    if (s->memory && !s->DeviceRect().contains(srcSurface)) return FALSE;
    // A zero size is a success with nothing to draw, but only after the operation, the source
    // context and its bounds have been accepted.
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) return TRUE;
    const std::optional<QImage> read = s->ReadSurface(srcSurface);
    if (!read) return FALSE;
    Drawing g(hdcDest);
    if (!g) return FALSE;
    const QImage& pix = *read;
    // Without AC_SRC_ALPHA the pixels count as solid, and transparency comes from the constant
    // alone.
    const QImage src = (ftn.AlphaFormat & AC_SRC_ALPHA) ? pix.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                                        : Opaque(pix);
    // The constant multiplies the alpha of each pixel: 255 leaves it as it is, 128 gives about
    // half.
    g.p->setOpacity(ftn.SourceConstantAlpha / 255.0);
    g.p->drawImage(QRect(xDest, yDest, wDest, hDest), src);
    return TRUE;
}

BOOL GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, void* pMesh, ULONG nMesh, ULONG ulMode)
{
    // Only the two rectangle modes are handled; the mesh is read as index pairs, so triangle mode
    // has to be turned away before the cast.
    if (!pVertex || !pMesh || (ulMode != GRADIENT_FILL_RECT_H && ulMode != GRADIENT_FILL_RECT_V)) return FALSE;
    Drawing g(hdc);
    if (!g) return FALSE;
    const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
    for (ULONG i = 0; i < nMesh; ++i) {
        // Both indices must point into the vertex array. A bad pair ends the call, but rectangles
        // before it stay painted.
        if (rects[i].UpperLeft >= nVertex || rects[i].LowerRight >= nVertex) return FALSE;
        TRIVERTEX a = pVertex[rects[i].UpperLeft];
        TRIVERTEX b = pVertex[rects[i].LowerRight];
        const bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
        // Each colour stays with its own edge, whichever corner came first.
        if ((horizontal && a.x > b.x) || (!horizontal && a.y > b.y)) std::swap(a, b);
        const QRect box = Normal(a.x, a.y, b.x, b.y);
        const int steps = horizontal ? box.width() : box.height();
        const QColor c1 = Vertex(a), c2 = Vertex(b);
        for (int k = 0; k < steps; ++k) {
            // Dividing by one less than the strip count makes the last strip reach the second
            // colour exactly: red from 0 to 200 over five strips gives 0, 50, 100, 150, 200. A
            // single strip takes the first colour, avoiding a division by zero.
            const double t = steps > 1 ? double(k) / (steps - 1) : 0.0;
            const QColor c(static_cast<int>(std::lround(c1.red() + (c2.red() - c1.red()) * t)),
                           static_cast<int>(std::lround(c1.green() + (c2.green() - c1.green()) * t)),
                           static_cast<int>(std::lround(c1.blue() + (c2.blue() - c1.blue()) * t)));
            const QRect strip = horizontal ? QRect(box.left() + k, box.top(), 1, box.height())
                                           : QRect(box.left(), box.top() + k, box.width(), 1);
            g.p->fillRect(strip, c);
        }
    }
    return TRUE;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    const QImage icon = IconImage(hIcon);
    if (icon.isNull()) return FALSE;
    Drawing g(hDC);
    if (!g) return FALSE;
    // Drawn from its top left corner without scaling, blending by the picture's own alpha.
    g.p->drawImage(QPoint(X, Y), icon);
    return TRUE;
}
