/*
 * Implements device contexts over QPainter: a context either draws into a selected bitmap with a
 * painter of its own or borrows a painter that the caller attached. The state a Windows program
 * sets, such as objects, colours, origins and clip, lives in DcData's st, and setting it does not
 * touch the painter; Begin applies the geometry and clip each time a painter is requested. SaveDC
 * and RestoreDC therefore only copy st, apart from the bitmap, which SelectBitmap must swap so
 * that each bitmap knows its context. CDC objects and plain handles lead to the same DcData
 * through DcOf, and calls on an unknown handle return a failure value. Clip regions are kept in
 * device coordinates, before the logical origins are applied.
 */
#include "GdiData.h"
#include "GdiQt.h"

#include <QPaintDevice>

namespace vel::gdi {

// The painter ends first, while the image it draws on is still reachable. Then the bitmap is freed
// for selection elsewhere, and the CDC objects lose their handle so that they do not keep one to a
// destroyed context.
DcData::~DcData()
{
    EndOwn();
    if (BitmapData* b = Bitmap(); b && b->selectedIn == this) b->selectedIn = nullptr;
    if (dcOwner) dcOwner->m_hDC = nullptr;
    if (dcWrapper) dcWrapper->m_hDC = nullptr;
}

// Looked up from the handle on each call instead of being cached as a pointer. Contexts on an
// attached painter have no bitmap.
BitmapData* DcData::Bitmap() const { return memory ? BitmapOf(st.bitmap) : nullptr; }

// Ends only the context's own painter and never an attached one. The QPainter object stays
// allocated, so Begin can start it again.
void DcData::EndOwn()
{
    if (own && own->isActive()) own->end();
}

// Points at the live pixels, not a copy, and is null when the context draws on something other
// than an image.
const QImage* DcData::Image() const
{
    if (memory) {
        BitmapData* b = Bitmap();
        return b && !b->image.isNull() ? &b->image : nullptr;
    }
    if (device && device->devType() == QInternal::Image) return static_cast<const QImage*>(device);
    return nullptr;
}

namespace {
// Shared by all contexts and used by ReadSurface for devices whose pixels cannot be reached as a
// QImage. While it is null, such reads yield nothing.
DeviceReader g_reader = nullptr;
}

void SetDeviceReader(DeviceReader reader) { g_reader = reader; }

// Tries the image first and the installed reader second. An empty result means the surface cannot
// be read, so callers must handle that case.
std::optional<QImage> DcData::ReadSurface(const QRect& surfaceRect) const
{
    if (const QImage* img = Image()) return img->copy(surfaceRect);
    if (!memory && device && g_reader) {
        QImage img = g_reader(device, surfaceRect);
        if (!img.isNull()) return img;
    }
    return std::nullopt;
}

// The drawable area in the coordinates that clips use. For an attached painter the device size is
// mapped back through the base transform: 800 by 600 under a scale of 2 gives 400 by 300. With
// neither bitmap nor device, a very large square keeps the clip arithmetic working.
QRect DcData::DeviceRect() const
{
    if (memory) {
        BitmapData* b = Bitmap();
        return b ? b->image.rect() : QRect();
    }
    if (device) return baseTransform.inverted().mapRect(QRect(0, 0, device->width(), device->height()));
    return QRect(0, 0, 1 << 20, 1 << 20);
}

// What can really be drawn on: the surface, cut by the clip the painter arrived with, cut by the
// program's own clip.
QRegion DcData::EffectiveClip() const
{
    QRegion r(DeviceRect());
    if (baseClip) r &= *baseClip;
    if (st.clip) r &= *st.clip;
    return r;
}

// Returns a painter prepared for one drawing operation, or null when there is no bitmap to draw
// on. Transform, clip, hints, pen and brush are set anew on each call, so nothing left by an
// earlier operation carries over. Callers must set the pen and brush they need after this call.
QPainter* DcData::Begin()
{
    QPainter* p = external;
    if (!p) {
        BitmapData* b = Bitmap();
        if (!b || b->image.isNull()) return nullptr;
        if (!own) own = std::make_unique<QPainter>();
        // An already active painter is reused, which is why code that switches bitmaps must call
        // EndOwn first.
        if (!own->isActive() && !own->begin(&b->image)) return nullptr;
        p = own.get();
    }
    // The clip must be set under the base transform alone, because the regions do not include the
    // logical origins. Setting it after the translation below would shift it.
    p->setTransform(baseTransform);
    if (st.clip) {
        QRegion c = *st.clip;
        if (baseClip) c &= *baseClip;
        p->setClipRegion(c);
    } else if (baseClip) {
        p->setClipRegion(*baseClip);
    } else {
        // The painter is reused, so a clip from an earlier call has to be switched off explicitly.
        p->setClipping(false);
    }
    // Adds the logical origins: with a viewport origin of (10, 5) and a window origin of (2, 0),
    // logical point (3, 3) lands on (11, 8). The translation stands on the left of the product so
    // that it applies before the base transform.
    const QPoint d = st.viewportOrg - st.windowOrg;
    p->setTransform(QTransform::fromTranslate(d.x(), d.y()) * baseTransform);
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setOpacity(1.0);
    p->setBackgroundMode(Qt::TransparentMode);
    p->setPen(Qt::NoPen);
    p->setBrush(Qt::NoBrush);
    p->setBrushOrigin(0, 0);
    return p;
}

} // namespace vel::gdi

using namespace vel::gdi;

namespace {

// Starts with stock objects selected, so the first SelectObject has a previous handle to return.
// Only a memory context gets the default bitmap. Registering makes the handle known to DcOf.
DcData* NewDc(bool memory)
{
    auto* d = new DcData();
    d->memory = memory;
    d->st.pen = DefaultPen();
    d->st.brush = DefaultBrush();
    d->st.font = DefaultFont();
    d->st.bitmap = memory ? DefaultBitmap() : nullptr;
    Register(d);
    return d;
}

// Goes through the ObjectData base because the handle is the address of that part.
HDC Handle(DcData* d) { return static_cast<HDC>(static_cast<void*>(static_cast<ObjectData*>(d))); }

// Swaps a context's bitmap, keeping track of which context holds which bitmap.
HBITMAP SelectBitmap(DcData* d, HBITMAP h)
{
    if (!d->memory) return nullptr;
    // An unknown handle is refused before anything changes, so the old bitmap stays selected.
    BitmapData* nb = BitmapOf(h);
    if (!nb) return nullptr;
    if (nb->selectedIn && nb->selectedIn != d && !nb->stock) return nullptr; // one context at a time
    HBITMAP old = d->st.bitmap;
    // The painter is open on the old image; left active, it would be reused by Begin and drawing
    // would continue there.
    d->EndOwn();
    // Released before the new owner is recorded below. If the same bitmap is selected again, its
    // mark is cleared here and set once more.
    if (BitmapData* ob = BitmapOf(old); ob && ob->selectedIn == d) ob->selectedIn = nullptr;
    d->st.bitmap = h;
    // Stock bitmaps carry no owner, so any number of contexts can hold one at the same time.
    if (!nb->stock) nb->selectedIn = d;
    return old;
}

// Combines a region in device coordinates with the program's clip and returns the kind of the
// effective clip. No region with RGN_COPY removes the clip; with other modes it is an error. An
// unknown mode leaves the clip as it was.
int SetClip(DcData* d, const QRegion* rgn, int mode)
{
    if (!rgn) {
        if (mode != RGN_COPY) return ERROR;
        d->st.clip.reset();
        return SIMPLEREGION;
    }
    // With no clip set, combining starts from the whole surface. RGN_DIFF with the left half of a
    // 100 by 100 bitmap therefore leaves the right half.
    const QRegion current = d->st.clip ? *d->st.clip : QRegion(d->DeviceRect());
    switch (mode) {
    case RGN_AND: d->st.clip = current.intersected(*rgn); break;
    case RGN_OR: d->st.clip = current.united(*rgn); break;
    case RGN_XOR: d->st.clip = current.xored(*rgn); break;
    case RGN_DIFF: d->st.clip = current.subtracted(*rgn); break;
    case RGN_COPY: d->st.clip = *rgn; break;
    default: return ERROR;
    }
    return RegionKind(d->EffectiveClip());
}

} // namespace

// CDC: handle and life

CDC::~CDC()
{
    // Only the owning CDC destroys the context; the wrapper made by FromHandle merely lets go of
    // it.
    if (DcData* d = DcOf(m_hDC); d && d->dcOwner == this) Destroy(m_hDC);
    m_hDC = nullptr;
}

// Returns the owning CDC if there is one, otherwise a wrapper created once and kept inside the
// context. The wrapper dies with the context, so callers must neither delete it nor keep it
// longer.
CDC* CDC::FromHandle(HDC hDC)
{
    DcData* d = DcOf(hDC);
    if (!d) return nullptr;
    if (d->dcOwner) return d->dcOwner;
    if (!d->dcWrapper) {
        d->dcWrapper = std::make_unique<CDC>();
        d->dcWrapper->m_hDC = hDC;
        d->dcWrapper->m_hAttribDC = hDC;
    }
    return d->dcWrapper.get();
}

// Takes ownership of the handle, deleting the context held before so that it does not leak.
void CDC::AttachNewHandle(HDC h)
{
    if (m_hDC) DeleteDC();
    m_hDC = m_hAttribDC = h;
    if (DcData* d = DcOf(h)) d->dcOwner = this;
}

// Wraps a painter that the caller keeps owning. It must stay active until DetachPainter, because
// Begin hands it out without checking again. Its transform and clip are recorded now, and later
// changes made directly on the painter are not picked up.
BOOL CDC::AttachPainter(QPainter* painter, QPaintDevice* device)
{
    if (!painter || !painter->isActive()) return FALSE;
    DcData* d = NewDc(false);
    d->external = painter;
    d->device = device ? device : painter->device();
    d->baseTransform = painter->transform();
    // Begin replaces the painter's clip, so the original must be remembered to keep later drawing
    // inside it.
    if (painter->hasClipping()) d->baseClip = painter->clipRegion();
    AttachNewHandle(Handle(d));
    return TRUE;
}

void CDC::DetachPainter()
{
    // Acts only on a context made by AttachPainter, so a memory context survives the call. The
    // caller's painter is not ended and keeps the settings of the last Begin.
    if (DcData* d = DcOf(m_hDC); d && d->external) DeleteDC();
}

// Each call resets the painter through Begin, so settings made on the result last only until the
// next call.
QPainter* CDC::GetPainter() const
{
    DcData* d = DcOf(m_hDC);
    return d ? d->Begin() : nullptr;
}

QPaintDevice* CDC::GetDevice() const
{
    DcData* d = DcOf(m_hDC);
    if (!d) return nullptr;
    if (d->memory) {
        BitmapData* b = d->Bitmap();
        return b ? &b->image : nullptr;
    }
    return d->device;
}

// Fails if this object already holds a context. A previous owner loses its handle, so a context
// has one owner at a time.
BOOL CDC::Attach(HDC hDC)
{
    DcData* d = DcOf(hDC);
    if (!d || m_hDC) return FALSE;
    if (d->dcOwner && d->dcOwner != this) d->dcOwner->m_hDC = nullptr;
    d->dcOwner = this;
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

// The context lives on without an owner, and the caller becomes responsible for deleting it.
HDC CDC::Detach()
{
    HDC h = m_hDC;
    if (DcData* d = DcOf(h); d && d->dcOwner == this) d->dcOwner = nullptr;
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC) return FALSE;
    // Ownership is dropped before the context is destroyed, so its destructor has no owner left to
    // update.
    HDC h = Detach();
    return ::DeleteDC(h);
}

// The new context is created before the old one is deleted in AttachNewHandle. A failure therefore
// leaves this object unchanged.
BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    HDC h = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
    if (!h) return FALSE;
    AttachNewHandle(h);
    return TRUE;
}

BOOL CDC::IsPrinting() const
{
    DcData* d = DcOf(m_hDC);
    return d && d->printing;
}

void CDC::SetPrinting(BOOL bPrinting)
{
    if (DcData* d = DcOf(m_hDC)) d->printing = bPrinting != FALSE;
}

int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

// Objects

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }

// The stock object goes through the ordinary selection, and the result wraps the object that was
// selected before.
CGdiObject* CDC::SelectStockObject(int nIndex) { return CGdiObject::FromHandle(SelectObject(::GetStockObject(nIndex))); }

// Returns the previous pen so that the caller can select it back. A null pointer changes nothing
// and returns null; the overloads below follow the same pattern.
CPen* CDC::SelectObject(CPen* pPen)
{
    return pPen ? CPen::FromHandle(static_cast<HPEN>(SelectObject(pPen->m_hObject))) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return pBrush ? CBrush::FromHandle(static_cast<HBRUSH>(SelectObject(pBrush->m_hObject))) : nullptr;
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return pFont ? CFont::FromHandle(static_cast<HFONT>(SelectObject(pFont->m_hObject))) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return pBitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(SelectObject(pBitmap->m_hObject))) : nullptr;
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    return pObject ? CGdiObject::FromHandle(SelectObject(pObject->m_hObject)) : nullptr;
}

// Selecting a region sets the clip, so the result is a region kind and not a previous object.
int CDC::SelectObject(CRgn* pRgn) { return SelectClipRgn(pRgn); }

CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
CBrush* CDC::GetCurrentBrush() const { return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH))); }
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
CBitmap* CDC::GetCurrentBitmap() const
{
    return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }

// Attributes: each returns the previous value, or the failure value of the
// Windows call when the context is gone.

#define VEL_DC_ATTR(getter, setter, type, field, fail)                         \
    type CDC::getter() const                                                   \
    {                                                                          \
        DcData* d = DcOf(m_hDC);                                               \
        return d ? static_cast<type>(d->st.field) : static_cast<type>(fail);   \
    }                                                                          \
    type CDC::setter(type v)                                                   \
    {                                                                          \
        DcData* d = DcOf(m_hDC);                                               \
        if (!d) return static_cast<type>(fail);                                \
        type old = static_cast<type>(d->st.field);                             \
        d->st.field = v;                                                       \
        return old;                                                            \
    }

// Values are stored without a range check and live in st, so SaveDC and RestoreDC cover them too.
VEL_DC_ATTR(GetBkColor, SetBkColor, COLORREF, bkColor, CLR_INVALID)
VEL_DC_ATTR(GetTextColor, SetTextColor, COLORREF, textColor, CLR_INVALID)
VEL_DC_ATTR(GetTextAlign, SetTextAlign, UINT, textAlign, GDI_ERROR)
VEL_DC_ATTR(GetDCBrushColor, SetDCBrushColor, COLORREF, dcBrushColor, CLR_INVALID)
VEL_DC_ATTR(GetDCPenColor, SetDCPenColor, COLORREF, dcPenColor, CLR_INVALID)
VEL_DC_ATTR(GetTextCharacterExtra, SetTextCharacterExtra, int, charExtra, 0x80000000)
#undef VEL_DC_ATTR

#define VEL_DC_MODE(getter, setter, field, lo, hi)                             \
    int CDC::getter() const                                                    \
    {                                                                          \
        DcData* d = DcOf(m_hDC);                                               \
        return d ? d->st.field : 0;                                            \
    }                                                                          \
    int CDC::setter(int v)                                                     \
    {                                                                          \
        DcData* d = DcOf(m_hDC);                                               \
        if (!d || v < (lo) || v > (hi)) return 0;                              \
        int old = d->st.field;                                                 \
        d->st.field = v;                                                       \
        return old;                                                            \
    }

VEL_DC_MODE(GetBkMode, SetBkMode, bkMode, TRANSPARENT, OPAQUE)
VEL_DC_MODE(GetROP2, SetROP2, rop2, R2_BLACK, R2_WHITE)
VEL_DC_MODE(GetStretchBltMode, SetStretchBltMode, stretchMode, BLACKONWHITE, HALFTONE)
VEL_DC_MODE(GetPolyFillMode, SetPolyFillMode, polyFillMode, ALTERNATE, WINDING)
VEL_DC_MODE(GetMapMode, SetMapMode, mapMode, MM_TEXT, MM_ANISOTROPIC)
#undef VEL_DC_MODE

// Coordinates

CPoint CDC::GetViewportOrg() const
{
    DcData* d = DcOf(m_hDC);
    return d ? CPoint(d->st.viewportOrg.x(), d->st.viewportOrg.y()) : CPoint();
}

// Returns the previous origin. A lost context also gives (0, 0), so the result alone does not
// reveal a failure.
CPoint CDC::SetViewportOrg(int x, int y)
{
    CPoint old = GetViewportOrg();
    if (DcData* d = DcOf(m_hDC)) d->st.viewportOrg = QPoint(x, y);
    return old;
}

CPoint CDC::OffsetViewportOrg(int w, int h)
{
    // The old origin is read only to compute the new one; SetViewportOrg reads it again and
    // returns it, so callers get the value from before the move.
    CPoint old = GetViewportOrg();
    return SetViewportOrg(old.x + w, old.y + h);
}

CPoint CDC::GetWindowOrg() const
{
    DcData* d = DcOf(m_hDC);
    return d ? CPoint(d->st.windowOrg.x(), d->st.windowOrg.y()) : CPoint();
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    CPoint old = GetWindowOrg();
    if (DcData* d = DcOf(m_hDC)) d->st.windowOrg = QPoint(x, y);
    return old;
}

CPoint CDC::OffsetWindowOrg(int w, int h)
{
    CPoint old = GetWindowOrg();
    return SetWindowOrg(old.x + w, old.y + h);
}

void CDC::DPtoLP(LPPOINT p, int n) const { ::DPtoLP(m_hDC, p, n); }
void CDC::LPtoDP(LPPOINT p, int n) const { ::LPtoDP(m_hDC, p, n); }
// A RECT is four consecutive values, read here as two points: left and top, then right and bottom.
void CDC::DPtoLP(LPRECT r) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(r), 2); }
void CDC::LPtoDP(LPRECT r) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(r), 2); }

// Clipping

int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }

int CDC::SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, pRgn ? static_cast<HRGN>(*pRgn) : nullptr); }

int CDC::SelectClipRgn(CRgn* pRgn, int nMode)
{
    return ::ExtSelectClipRgn(m_hDC, pRgn ? static_cast<HRGN>(*pRgn) : nullptr, nMode);
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }

// Only a clip set by the program moves. Without one nothing changes and the kind of the effective
// clip is still returned.
int CDC::OffsetClipRgn(int x, int y)
{
    DcData* d = DcOf(m_hDC);
    if (!d) return ERROR;
    if (d->st.clip) d->st.clip->translate(x, y);
    return RegionKind(d->EffectiveClip());
}

// The argument is logical while the clip is in device coordinates, so it is converted before the
// test.
BOOL CDC::PtVisible(int x, int y) const
{
    DcData* d = DcOf(m_hDC);
    return d && d->EffectiveClip().contains(d->ToDevice(QPoint(x, y)));
}

BOOL CDC::RectVisible(LPCRECT r) const
{
    DcData* d = DcOf(m_hDC);
    return d && r && d->EffectiveClip().intersects(d->ToDevice(Rect(*r)));
}

// Returns 1 after copying the clip, 0 when none is set and -1 for a bad context or region. The
// clip inherited from an attached painter is not reported, and the caller's region must already
// exist.
int CDC::GetClipRgn(CRgn* pRgn) const
{
    DcData* d = DcOf(m_hDC);
    RgnData* r = pRgn ? RgnOf(pRgn->m_hObject) : nullptr;
    if (!d || !r) return -1;
    if (!d->st.clip) return 0;
    r->region = *d->st.clip;
    return 1;
}

// The Windows functions

HDC CreateCompatibleDC(HDC) { return Handle(NewDc(true)); }

// The DcOf test keeps handles of other object types from being destroyed here.
BOOL DeleteDC(HDC hdc) { return DcOf(hdc) && Destroy(hdc); }

// The handle's own type decides which slot it fills, and the previous handle is returned. Both
// handles are checked first, so an unknown object leaves the state alone.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    DcData* d = DcOf(hdc);
    ObjectData* o = Lookup(h);
    if (!d || !o) return nullptr;
    HGDIOBJ old = nullptr;
    switch (o->type) {
    case OBJ_PEN: old = d->st.pen; d->st.pen = static_cast<HPEN>(h); break;
    case OBJ_BRUSH: old = d->st.brush; d->st.brush = static_cast<HBRUSH>(h); break;
    case OBJ_FONT: old = d->st.font; d->st.font = static_cast<HFONT>(h); break;
    case OBJ_BITMAP: old = SelectBitmap(d, static_cast<HBITMAP>(h)); break;
    case OBJ_REGION: {
        const QRegion r = static_cast<RgnData*>(o)->region;
        // For a region the result is the region kind cast to a handle, so it must not be selected
        // or deleted as an object.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SetClip(d, &r, RGN_COPY)));
    }
    default: return nullptr;
    }
    return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    DcData* d = DcOf(hdc);
    if (!d) return nullptr;
    switch (type) {
    case OBJ_PEN: return d->st.pen;
    case OBJ_BRUSH: return d->st.brush;
    case OBJ_FONT: return d->st.font;
    case OBJ_BITMAP: return d->st.bitmap;
    default: return nullptr;
    }
}

// Returns the depth of the stack after the push, so the first save gives 1. That number can be
// handed to RestoreDC to return to exactly this state.
int SaveDC(HDC hdc)
{
    DcData* d = DcOf(hdc);
    if (!d) return 0;
    d->saved.push_back(d->st);
    return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC hdc, int n)
{
    DcData* d = DcOf(hdc);
    if (!d) return FALSE;
    const int count = static_cast<int>(d->saved.size());
    // Negative numbers count back from the latest save: with three saves, -1 means 3 and -3 means
    // 1. Zero falls outside the range and fails.
    const int index = n < 0 ? count + n + 1 : n; // 1-based
    if (index < 1 || index > count) return FALSE;
    DcState s = d->saved[static_cast<size_t>(index - 1)];
    // Drops the restored level and those above it. Restoring level 2 of 3 leaves one saved state.
    d->saved.resize(static_cast<size_t>(index - 1));
    const HBITMAP bitmap = s.bitmap;
    // The current bitmap is kept in the restored state for the moment, because a plain assignment
    // would skip the ownership marks and leave the painter open on the wrong image.
    s.bitmap = d->st.bitmap;
    d->st = s;
    // The saved bitmap may since have been deleted or selected into another context. In that case
    // the default bitmap takes its place, so the context still has something selected.
    if (d->memory && bitmap != d->st.bitmap && !SelectBitmap(d, bitmap)) SelectBitmap(d, DefaultBitmap());
    return TRUE;
}

// These functions go through CDC::FromHandle, so handle callers get the same range checks and
// previous values as CDC callers.
COLORREF SetBkColor(HDC hdc, COLORREF c) { CDC* dc = CDC::FromHandle(hdc); return dc ? dc->SetBkColor(c) : CLR_INVALID; }
COLORREF GetBkColor(HDC hdc) { CDC* dc = CDC::FromHandle(hdc); return dc ? dc->GetBkColor() : CLR_INVALID; }
int SetBkMode(HDC hdc, int mode) { CDC* dc = CDC::FromHandle(hdc); return dc ? dc->SetBkMode(mode) : 0; }
int GetBkMode(HDC hdc) { CDC* dc = CDC::FromHandle(hdc); return dc ? dc->GetBkMode() : 0; }
COLORREF SetTextColor(HDC hdc, COLORREF c) { CDC* dc = CDC::FromHandle(hdc); return dc ? dc->SetTextColor(c) : CLR_INVALID; }
COLORREF GetTextColor(HDC hdc) { CDC* dc = CDC::FromHandle(hdc); return dc ? dc->GetTextColor() : CLR_INVALID; }
UINT SetTextAlign(HDC hdc, UINT a) { CDC* dc = CDC::FromHandle(hdc); return dc ? dc->SetTextAlign(a) : GDI_ERROR; }
int SetStretchBltMode(HDC hdc, int m) { CDC* dc = CDC::FromHandle(hdc); return dc ? dc->SetStretchBltMode(m) : 0; }
int GetStretchBltMode(HDC hdc) { CDC* dc = CDC::FromHandle(hdc); return dc ? dc->GetStretchBltMode() : 0; }
int SetROP2(HDC hdc, int r) { CDC* dc = CDC::FromHandle(hdc); return dc ? dc->SetROP2(r) : 0; }

// Common body of the origin functions. The old origin is reported before any change, a null set
// only reads, and offset adds to the present value instead of replacing it.
static BOOL OrgEx(HDC hdc, LPPOINT lppt, bool viewport, const QPoint* set, bool offset)
{
    DcData* d = DcOf(hdc);
    if (!d) return FALSE;
    QPoint& org = viewport ? d->st.viewportOrg : d->st.windowOrg;
    if (lppt) *lppt = POINT{org.x(), org.y()};
    if (set) org = offset ? org + *set : *set;
    return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { QPoint p(x, y); return OrgEx(hdc, lppt, true, &p, false); }
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { QPoint p(x, y); return OrgEx(hdc, lppt, false, &p, false); }
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { QPoint p(x, y); return OrgEx(hdc, lppt, true, &p, true); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt) { return OrgEx(hdc, lppt, true, nullptr, false); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt) { return OrgEx(hdc, lppt, false, nullptr, false); }

// Converts the points in place. On a bad handle or null array the call returns FALSE without
// touching them.
BOOL DPtoLP(HDC hdc, LPPOINT p, int c)
{
    DcData* d = DcOf(hdc);
    if (!d || !p) return FALSE;
    for (int i = 0; i < c; ++i) {
        const QPoint q = d->ToLogical(QPoint(p[i].x, p[i].y));
        p[i] = POINT{q.x(), q.y()};
    }
    return TRUE;
}

BOOL LPtoDP(HDC hdc, LPPOINT p, int c)
{
    DcData* d = DcOf(hdc);
    if (!d || !p) return FALSE;
    for (int i = 0; i < c; ++i) {
        const QPoint q = d->ToDevice(QPoint(p[i].x, p[i].y));
        p[i] = POINT{q.x(), q.y()};
    }
    return TRUE;
}

int GetClipBox(HDC hdc, LPRECT lprect)
{
    DcData* d = DcOf(hdc);
    if (!d || !lprect) return ERROR;
    const QRegion clip = d->EffectiveClip();
    if (clip.isEmpty()) {
        *lprect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // Device coordinates become logical by undoing the shift made in Begin: with a viewport origin
    // of (10, 0), a box starting at device x 0 starts at logical x -10.
    const QRect box = clip.boundingRect().translated(d->st.windowOrg - d->st.viewportOrg);
    *lprect = ToRECT(box);
    return RegionKind(clip);
}

int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

// The region is taken as device coordinates and is not shifted by the origins, unlike the
// rectangles passed to IntersectClipRect.
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode)
{
    DcData* d = DcOf(hdc);
    if (!d) return ERROR;
    if (!hrgn) return SetClip(d, nullptr, mode);
    RgnData* r = RgnOf(hrgn);
    if (!r) return ERROR;
    // The clip receives its own copy, so the caller may change or delete the region afterwards.
    const QRegion copy = r->region;
    return SetClip(d, &copy, mode);
}

// The rectangle is logical and is converted once, here; moving the origin later does not move the
// clip. Without an earlier clip the rectangle itself becomes the clip.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DcData* d = DcOf(hdc);
    if (!d) return ERROR;
    const QRegion r(d->ToDevice(Rect(left, top, right, bottom)));
    d->st.clip = d->st.clip ? d->st.clip->intersected(r) : r;
    return RegionKind(d->EffectiveClip());
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DcData* d = DcOf(hdc);
    if (!d) return ERROR;
    const QRegion r(d->ToDevice(Rect(left, top, right, bottom)));
    // Something must exist to subtract from, so an unset clip counts as the whole surface.
    d->st.clip = (d->st.clip ? *d->st.clip : QRegion(d->DeviceRect())).subtracted(r);
    return RegionKind(d->EffectiveClip());
}

// Memory contexts always report 96 dots per inch, and 96 also applies when there is no device to
// ask. An unknown handle or index gives 0.
int GetDeviceCaps(HDC hdc, int index)
{
    DcData* d = DcOf(hdc);
    if (!d) return 0;
    const QPaintDevice* dev = d->memory ? d->Image() : d->device;
    const int dpiX = dev ? dev->logicalDpiX() : 96;
    const int dpiY = dev ? dev->logicalDpiY() : 96;
    const QRect r = d->DeviceRect();
    switch (index) {
    case LOGPIXELSX: return d->memory ? 96 : dpiX;
    case LOGPIXELSY: return d->memory ? 96 : dpiY;
    case HORZRES: case PHYSICALWIDTH: return r.width();
    case VERTRES: case PHYSICALHEIGHT: return r.height();
    // Converts pixels to millimetres in integers, using 25.4 per inch written as 254 / 10. 960
    // pixels at 96 dots per inch give 254, and the lower bound of 1 prevents a division by zero.
    case HORZSIZE: return r.width() * 254 / (10 * std::max(1, dpiX));
    case VERTSIZE: return r.height() * 254 / (10 * std::max(1, dpiY));
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0800; // RC_BITBLT | RC_BITMAP64 | RC_STRETCHBLT
    case PHYSICALOFFSETX: case PHYSICALOFFSETY: return 0;
    default: return 0;
    }
}
