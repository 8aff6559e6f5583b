/*
 * Implements GDI region handles on top of QRegion. The creating functions build a QRegion from
 * coordinates or points and wrap it with NewRgn; the others find the record behind a handle with
 * RgnOf and read or replace its region in place. CRgn is a thin layer that forwards to the global
 * functions and passes new handles to Attach, except that CreatePolyPolygonRgn assembles its
 * region itself. RegionOf and CreateRegion convert between handles and QRegion.
 */
#include "GdiData.h"

#include <QPainterPath>
#include <QPolygon>

using namespace vel::gdi;

namespace {

QRegion RoundRectRegion(int x1, int y1, int x2, int y2, int w, int h)
{
    QPainterPath path;
    // w and h are the full width and height of the corner ellipse, while Qt wants radii: w = 10
    // gives a corner radius of 5.
    path.addRoundedRect(QRectF(x1, y1, x2 - x1, y2 - y1), w / 2.0, h / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

QPolygon ToPolygon(const POINT* pts, int n)
{
    // A null pts or a count of zero or less gives an empty polygon.
    QPolygon poly;
    for (int i = 0; pts && i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
    return poly;
}

// Any mode other than WINDING is treated as odd-even filling.
Qt::FillRule FillRule(int mode) { return mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill; }

} // namespace

HRGN CreateRectRgn(int x1, int y1, int x2, int y2)
{
    // The corners may come in either order: (10, 10, 0, 0) gives the same region as (0, 0, 10,
    // 10).
    return NewRgn(QRegion(Rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))));
}

HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h)
{
    return NewRgn(RoundRectRegion(x1, y1, x2, y2, w, h));
}

HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2)
{
    return NewRgn(QRegion(Rect(x1, y1, x2, y2), QRegion::Ellipse));
}

HRGN CreateEllipticRgnIndirect(const RECT* r) { return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : nullptr; }

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode)
{
    // Two points pass this check although they enclose no area; the region made from them is
    // empty.
    if (!pptl || cPoint < 2) return nullptr;
    return NewRgn(QRegion(ToPolygon(pptl, cPoint), FillRule(iMode)));
}

// Writes into the existing region of hrgnDst, so that handle must already be valid. The result is
// worked out in r first, so the destination may also be one of the sources, and an unknown mode
// leaves it untouched.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode)
{
    RgnData* dst = RgnOf(hrgnDst);
    RgnData* a = RgnOf(hrgnSrc1);
    RgnData* b = RgnOf(hrgnSrc2);
    if (!dst || !a || (iMode != RGN_COPY && !b)) return ERROR;
    QRegion r;
    switch (iMode) {
    case RGN_AND: r = a->region.intersected(b->region); break;
    case RGN_OR: r = a->region.united(b->region); break;
    case RGN_XOR: r = a->region.xored(b->region); break;
    // The order matters here: this is the first region less the second.
    case RGN_DIFF: r = a->region.subtracted(b->region); break;
    case RGN_COPY: r = a->region; break;
    default: return ERROR;
    }
    dst->region = r;
    return RegionKind(r);
}

int OffsetRgn(HRGN hrgn, int x, int y)
{
    RgnData* d = RgnOf(hrgn);
    if (!d) return ERROR;
    d->region.translate(x, y);
    return RegionKind(d->region);
}

BOOL PtInRegion(HRGN hrgn, int x, int y)
{
    RgnData* d = RgnOf(hrgn);
    return d && d->region.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN hrgn, const RECT* r)
{
    RgnData* d = RgnOf(hrgn);
    // Tests the region's own area and not just its bounding box, so a rectangle lying wholly in a
    // hole does not count.
    return d && r && d->region.intersects(Rect(*r));
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    RgnData* x = RgnOf(a);
    RgnData* y = RgnOf(b);
    // Handles without a region compare as unequal, even when both are the same.
    return x && y && x->region == y->region;
}

int GetRgnBox(HRGN hrgn, LPRECT lprc)
{
    RgnData* d = RgnOf(hrgn);
    if (!d || !lprc) return ERROR;
    *lprc = d->region.isEmpty() ? RECT{0, 0, 0, 0} : ToRECT(d->region.boundingRect());
    return RegionKind(d->region);
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom)
{
    RgnData* d = RgnOf(hrgn);
    if (!d) return FALSE;
    // Replaces the shape inside the same record, so the handle keeps its value.
    d->region = QRegion(Rect(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)));
    return TRUE;
}

// The leading :: is needed in these methods: without it the name would find the member function
// again instead of the global one.
BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT r) { return Attach(::CreateEllipticRgnIndirect(r)); }
BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3)
{
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
}
BOOL CRgn::CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode)
{
    return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
}
BOOL CRgn::CreatePolyPolygonRgn(const POINT* lpPoints, const INT* lpPolyCounts, int nCount, int nPolyFillMode)
{
    if (!lpPoints || !lpPolyCounts || nCount <= 0) return FALSE;
    QRegion r;
    const POINT* p = lpPoints;
    for (int i = 0; i < nCount; ++i) {
        // The polygons lie one after another in lpPoints: with counts {4, 3} the first takes
        // points 0 to 3 and the second points 4 to 6. Under odd-even filling, xor lets a polygon
        // inside another cut a hole.
        r = r.xored(QRegion(ToPolygon(p, lpPolyCounts[i]), FillRule(nPolyFillMode)));
        p += lpPolyCounts[i];
    }
    return Attach(NewRgn(r));
}
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(*this, x1, y1, x2, y2); }
void CRgn::SetRectRgn(LPCRECT r)
{
    if (r) ::SetRectRgn(*this, r->left, r->top, r->right, r->bottom);
}
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    // A null object becomes a null handle, which the global function accepts for the second source
    // when copying.
    return ::CombineRgn(*this, a ? static_cast<HRGN>(*a) : nullptr, b ? static_cast<HRGN>(*b) : nullptr, mode);
}
int CRgn::CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
BOOL CRgn::EqualRgn(const CRgn* r) const { return r && ::EqualRgn(*this, *r); }
int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn(*this, x, y); }
int CRgn::GetRgnBox(LPRECT r) const { return ::GetRgnBox(*this, r); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
BOOL CRgn::RectInRegion(LPCRECT r) const { return ::RectInRegion(*this, r); }

namespace vel::gdi {

// An unknown handle gives an empty region, which callers cannot tell from a real region that is
// empty.
QRegion RegionOf(HRGN h)
{
    RgnData* d = RgnOf(h);
    return d ? d->region : QRegion();
}

HRGN CreateRegion(const QRegion& region) { return NewRgn(region); }

} // namespace vel::gdi
