// Points, sizes and rectangles with the class library's semantics: a
// rectangle's right and bottom edges lie outside it.
#pragma once

#include "WinTypes.h"

#include <algorithm>

// Does integer arithmetic on points, sizes and rectangles. The classes derive from the plain
// structs and add functions but no data, so they can be passed wherever the plain value is
// expected. A rectangle stores its four edges and derives width and height from them, so edges may
// stand in the wrong order until NormalizeRect is called. The free functions at the end repeat
// part of this for plain pointers, test them for null and leave the arithmetic to CRect.
struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef POINT* LPPOINT;
typedef const POINT* LPCPOINT;
typedef SIZE* LPSIZE;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef POINT POINTL;
typedef RECT RECTL;

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    CSize(SIZE s) : SIZE(s) {}
    // Reads the point as its distance from the origin.
    CSize(POINT p) : SIZE{p.x, p.y} {}

    // Of the class's own type, so that C++20's reversed candidate for two
    // sizes is no better than the written one (a plain SIZE converts).
    bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const CSize& o) const { return !(*this == o); }
    void operator+=(SIZE o) { cx += o.cx; cy += o.cy; }
    void operator-=(SIZE o) { cx -= o.cx; cy -= o.cy; }
    CSize operator+(SIZE o) const { return CSize(cx + o.cx, cy + o.cy); }
    CSize operator-(SIZE o) const { return CSize(cx - o.cx, cy - o.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    void SetSize(int x, int y) { cx = x; cy = y; }
};

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    CPoint(POINT p) : POINT(p) {}
    CPoint(SIZE s) : POINT{s.cx, s.cy} {}
    // A point packed in an LPARAM, as mouse messages carry it.
    explicit CPoint(LPARAM lp) : POINT{(short)LOWORD(lp), (short)HIWORD(lp)} {}

    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(POINT p) { Offset(p.x, p.y); }
    void Offset(SIZE s) { Offset(s.cx, s.cy); }
    void SetPoint(int x_, int y_) { x = x_; y = y_; }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
    void operator+=(SIZE s) { x += s.cx; y += s.cy; }
    void operator-=(SIZE s) { x -= s.cx; y -= s.cy; }
    void operator+=(POINT p) { x += p.x; y += p.y; }
    void operator-=(POINT p) { x -= p.x; y -= p.y; }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    // The difference of two points is a size, not a point: (7, 5) - (2, 1) gives cx = 5, cy = 4.
    // Subtracting a size, above, gives a point again.
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
};

// Must not gain data members or virtual functions: OffsetRect and InflateRect at the end of the
// file cast a plain RECT pointer to this class and count on the same layout.
class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // Null gives the all-zero rectangle.
    CRect(LPCRECT r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    // The far edges are the corner plus the size: point (10, 20) with size (30, 40) gives 10, 20,
    // 40, 60.
    CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative when left is greater than right; IsRectEmpty relies on that sign.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the fraction towards zero: edges 0 and 5 give 2, edges -5 and 0 give
    // -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Points at this object itself, so a function that writes through the pointer changes the
    // rectangle.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Edges in the wrong order count as empty too, not just a width or height of zero.
    BOOL IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
    // Stricter than empty: 5, 5, 5, 5 is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // With left 0 and right 10, x from 0 to 9 is inside and 10 is not, so rectangles sharing an
    // edge never both contain a point. Edges in the wrong order contain nothing.
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    BOOL EqualRect(LPCRECT r) const
    {
        return r && left == r->left && top == r->top && right == r->right && bottom == r->bottom;
    }

    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(LPCRECT r) { if (r) *static_cast<RECT*>(this) = *r; }

    // Both sides move, so the width grows by twice x: 10, 10, 20, 20 inflated by 2 and 3 becomes
    // 8, 7, 22, 23.
    void InflateRect(int x, int y) { left -= x; top -= y; right += x; bottom += y; }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    // The four fields of r are amounts for the matching edges, not a position. Null changes
    // nothing.
    void InflateRect(LPCRECT r) { if (r) { left -= r->left; top -= r->top; right += r->right; bottom += r->bottom; } }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    // Nothing stops at zero size: edges 0 and 10 deflated by 6 become 6 and 4, which IsRectEmpty
    // reports as empty.
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(LPCRECT r) { if (r) { left += r->left; top += r->top; right -= r->right; bottom -= r->bottom; } }
    void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }
    void OffsetRect(int x, int y) { left += x; right += x; top += y; bottom += y; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // The right edge has to be set first, because Width() still needs the old left. Moving edges
    // 10 and 30 to 5 gives right = 5 + 20 = 25; with left set first, the width would read 25 and
    // right would stay 30.
    void MoveToX(int x) { right = x + Width(); left = x; }
    void MoveToY(int y) { bottom = y + Height(); top = y; }
    void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
    void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }
    // Afterwards width and height are not negative: 30, 5, 10, 15 becomes 10, 5, 30, 15.
    void NormalizeRect()
    {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }

    // Both return FALSE and leave an empty rectangle when there is nothing.
    BOOL IntersectRect(LPCRECT a, LPCRECT b)
    {
        if (!a || !b) { SetRectEmpty(); return FALSE; }
        // The overlap runs from the larger near edges to the smaller far edges: 0, 0, 10, 10 and
        // 5, 5, 20, 20 give 5, 5, 10, 10. It is built in a local because a or b may be this very
        // rectangle, as in operator&=.
        CRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                std::min(a->bottom, b->bottom));
        // Rectangles that only touch end here: edges 0 to 10 and 10 to 20 give left = right = 10.
        if (r.IsRectEmpty()) { SetRectEmpty(); return FALSE; }
        *this = r;
        return TRUE;
    }
    BOOL UnionRect(LPCRECT a, LPCRECT b)
    {
        // An empty input is left out, so that its position does not stretch the result.
        const bool ea = !a || CRect(a).IsRectEmpty();
        const bool eb = !b || CRect(b).IsRectEmpty();
        if (ea && eb) { SetRectEmpty(); return FALSE; }
        // Here b cannot be null, because the line above has ruled out both being empty.
        if (ea) { *this = *b; return TRUE; }
        if (eb) { *this = *a; return TRUE; }
        // All four values are computed before SetRect stores the first, so a or b may be this
        // rectangle.
        SetRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom));
        return TRUE;
    }
    // Keeps what is left of a after taking b away, when that is a rectangle.
    BOOL SubtractRect(LPCRECT a, LPCRECT b)
    {
        if (!a) { SetRectEmpty(); return FALSE; }
        CRect r(a);
        CRect cut;
        // With no overlap there is nothing to take away, and a is kept as it is.
        if (!b || !cut.IntersectRect(a, b)) { *this = r; return !r.IsRectEmpty(); }
        // A cut over the full height can come off the left or right side: 0, 0, 10, 10 minus 6, 0,
        // 20, 10 cuts 6 to 10 and leaves right = 6. A cut touching neither side would leave two
        // pieces, so r stays whole.
        if (cut.top == r.top && cut.bottom == r.bottom) {
            if (cut.left == r.left) r.left = cut.right;
            else if (cut.right == r.right) r.right = cut.left;
        } else if (cut.left == r.left && cut.right == r.right) {
            // The same for a cut over the full width. A cut at a corner or in the middle reaches
            // neither branch and also leaves a whole.
            if (cut.top == r.top) r.top = cut.bottom;
            else if (cut.bottom == r.bottom) r.bottom = cut.top;
        }
        // Reached when b covers all of a: left then moves to the old right edge and the width is
        // 0.
        if (r.IsRectEmpty()) { SetRectEmpty(); return FALSE; }
        *this = r;
        return TRUE;
    }

    bool operator==(const CRect& r) const { return EqualRect(&r) != FALSE; }
    bool operator!=(const CRect& r) const { return !(*this == r); }
    void operator+=(POINT p) { OffsetRect(p); }
    void operator+=(SIZE s) { OffsetRect(s); }
    void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
    void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
    // Passes this as both input and target, which IntersectRect allows. Without an overlap the
    // rectangle becomes all zeros.
    void operator&=(const RECT& r) { IntersectRect(this, &r); }
    // An empty r leaves a rectangle that is not empty unchanged.
    void operator|=(const RECT& r) { UnionRect(this, &r); }
    CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    CRect operator&(const RECT& o) const { CRect r; r.IntersectRect(this, &o); return r; }
    CRect operator|(const RECT& o) const { CRect r; r.UnionRect(this, &o); return r; }
};

// The Windows functions over plain RECT and POINT values.
inline BOOL SetRect(LPRECT r, int l, int t, int rr, int b)
{
    if (!r) return FALSE;
    *r = RECT{l, t, rr, b};
    return TRUE;
}
inline BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
inline BOOL CopyRect(LPRECT dst, LPCRECT src)
{
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
// Null counts as empty and gives TRUE, while PtInRect and EqualRect below answer FALSE for null.
inline BOOL IsRectEmpty(LPCRECT r) { return !r || CRect(r).IsRectEmpty(); }
inline BOOL PtInRect(LPCRECT r, POINT p) { return r && CRect(r).PtInRect(p); }
inline BOOL EqualRect(LPCRECT a, LPCRECT b) { return a && b && CRect(a).EqualRect(b); }
inline BOOL OffsetRect(LPRECT r, int dx, int dy)
{
    if (!r) return FALSE;
    static_cast<CRect*>(r)->OffsetRect(dx, dy);
    return TRUE;
}
inline BOOL InflateRect(LPRECT r, int dx, int dy)
{
    if (!r) return FALSE;
    static_cast<CRect*>(r)->InflateRect(dx, dy);
    return TRUE;
}
inline BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b)
{
    if (!dst) return FALSE;
    // The local result lets dst be the same rectangle as a or b. It is stored even when the answer
    // is FALSE, so dst is then all zeros.
    CRect r;
    BOOL ok = r.IntersectRect(a, b);
    *dst = r;
    return ok;
}
inline BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b)
{
    if (!dst) return FALSE;
    CRect r;
    BOOL ok = r.UnionRect(a, b);
    *dst = r;
    return ok;
}
