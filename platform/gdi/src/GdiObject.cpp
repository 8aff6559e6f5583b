/*
 * Creates, looks up and destroys the data behind drawing handles, and gives those handles their
 * CGdiObject faces. The free creation functions end in a New function that fills a data record and
 * publishes it in a registry of live addresses. Each later use goes through Lookup, so a dead
 * handle yields null, zero or FALSE. A record knows at most one owning object and one wrapper made
 * on demand, and clears their handles when it dies. Stock objects and system colour brushes are
 * built once, flagged as stock, and survive deletion. QtBrush and QtPen turn records into what a
 * painter needs.
 */
#include "GdiData.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace vel::gdi {

namespace {

// A function-local static exists from its first use, so handles may also be made while other
// static objects are still being constructed.
std::mutex& RegistryLock()
{
    static std::mutex m;
    return m;
}

// The set is allocated once and never freed. Objects destroyed at program exit still look up their
// handles, and must find a set that has not been destroyed before them.
std::unordered_set<const void*>& Live()
{
    static auto* s = new std::unordered_set<const void*>();
    return *s;
}

} // namespace

// Clearing both handles here prevents a second deletion. The wrapper is destroyed after this body,
// and its destructor calls DeleteObject, which returns at once when m_hObject is null; with the
// handle left in place it would go back to Destroy for data that is already dying.
ObjectData::~ObjectData()
{
    if (owner) owner->m_hObject = nullptr;
    if (wrapper) wrapper->m_hObject = nullptr;
}

void Register(ObjectData* d)
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    Live().insert(static_cast<const void*>(d));
}

void Unregister(ObjectData* d)
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    Live().erase(static_cast<const void*>(d));
}

// The address is only compared with the set and is not read until it is found there. The lock
// covers the set alone, not the data that the returned pointer leads to.
ObjectData* Lookup(const void* h)
{
    if (!h) return nullptr;
    std::lock_guard<std::mutex> lock(RegistryLock());
    if (!Live().count(h)) return nullptr;
    return static_cast<ObjectData*>(const_cast<void*>(h));
}

DcData* DcOf(HDC h)
{
    ObjectData* d = Lookup(h);
    return d && (d->type == OBJ_DC || d->type == OBJ_MEMDC) ? static_cast<DcData*>(d) : nullptr;
}

// Returns true for a stock object without touching it, so callers may delete stock handles as
// freely as their own. For other objects the data, its wrapper and the handle all end here.
bool Destroy(HGDIOBJ h)
{
    ObjectData* d = Lookup(h);
    if (!d) return false;
    if (d->stock) return true;
    if (d->type == OBJ_BITMAP) {
        // A bitmap that is still selected leaves its context drawing on nothing.
        auto* b = static_cast<BitmapData*>(d);
        if (b->selectedIn) {
            // The context's own painter works on this bitmap's image, so it has to end before the
            // image is destroyed with the data.
            b->selectedIn->EndOwn();
            b->selectedIn->st.bitmap = DefaultBitmap();
            b->selectedIn = nullptr;
        }
    }
    // Taken out of the registry before the delete, so that a lookup made while the destructors run
    // already finds the handle dead.
    Unregister(d);
    delete d;
    return true;
}

// The registry stores ObjectData addresses, and Lookup casts the bare address straight back to
// ObjectData. The handle is therefore made from the base pointer as well, not from the derived
// one.
template <class T>
static HGDIOBJ Publish(T* d)
{
    Register(d);
    return static_cast<HGDIOBJ>(static_cast<ObjectData*>(d));
}

HPEN NewPen(int style, int width, COLORREF color)
{
    auto* d = new PenData();
    d->style = style;
    d->width = width;
    d->color = color;
    return static_cast<HPEN>(Publish(d));
}

HBRUSH NewBrush(int style, COLORREF color, int hatch, const QImage& pattern)
{
    auto* d = new BrushData();
    d->style = style;
    d->color = color;
    d->hatch = hatch;
    // A deep copy, since QImage shares its buffer on plain assignment. The brush keeps its pattern
    // whatever later happens to the source picture; a null picture stays null.
    d->pattern = pattern.copy();
    return static_cast<HBRUSH>(Publish(d));
}

// Only the LOGFONT is stored. The QFont stays empty, which lets the stock fonts be made before a
// Qt application runs.
HFONT NewFont(const LOGFONT& lf)
{
    auto* d = new FontData();
    d->lf = lf;
    return static_cast<HFONT>(Publish(d));
}

HBITMAP NewBitmap(QImage image, int bitsPixel, bool dib)
{
    auto* d = new BitmapData();
    d->image = std::move(image);
    // Gives the bitmap a buffer of its own if the caller still holds a copy of the image. Without
    // this, the first painter would detach the image and move the pixels away from an address
    // already handed out through GetObject.
    d->image.detach();
    d->bitsPixel = bitsPixel;
    d->dib = dib;
    return static_cast<HBITMAP>(Publish(d));
}

HRGN NewRgn(const QRegion& r)
{
    auto* d = new RgnData();
    d->region = r;
    return static_cast<HRGN>(Publish(d));
}

// A single rectangle is simple; two rectangles that do not touch give a count of 2 and so a
// complex region.
int RegionKind(const QRegion& r)
{
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

namespace {

// Indexed by the stock constants themselves. Slots that are not filled stay null, and
// GetStockObject passes that null on. The default bitmap has no stock constant, so it has a field
// of its own.
struct Stock {
    HGDIOBJ objects[DC_PEN + 1] = {};
    HBITMAP bitmap = nullptr;
};

Stock& Stocks()
{
    // Built on first use and never freed. The builder must call only the New functions: DefaultPen
    // and its siblings call Stocks again, which would re-enter this initialisation before it has
    // finished.
    static Stock* s = [] {
        auto* st = new Stock();
        // The flag is what makes Destroy leave the object alone, so each object must pass through
        // here before its handle is given out.
        auto mark = [](HGDIOBJ h) {
            static_cast<ObjectData*>(h)->stock = true;
            return h;
        };
        st->objects[WHITE_BRUSH] = mark(NewBrush(BS_SOLID, RGB(255, 255, 255), 0));
        st->objects[LTGRAY_BRUSH] = mark(NewBrush(BS_SOLID, RGB(192, 192, 192), 0));
        st->objects[GRAY_BRUSH] = mark(NewBrush(BS_SOLID, RGB(128, 128, 128), 0));
        st->objects[DKGRAY_BRUSH] = mark(NewBrush(BS_SOLID, RGB(64, 64, 64), 0));
        st->objects[BLACK_BRUSH] = mark(NewBrush(BS_SOLID, RGB(0, 0, 0), 0));
        st->objects[NULL_BRUSH] = mark(NewBrush(BS_NULL, 0, 0));
        st->objects[WHITE_PEN] = mark(NewPen(PS_SOLID, 1, RGB(255, 255, 255)));
        st->objects[BLACK_PEN] = mark(NewPen(PS_SOLID, 1, RGB(0, 0, 0)));
        st->objects[NULL_PEN] = mark(NewPen(PS_NULL, 1, 0));
        auto font = [&](const wchar_t* face, int height, int pitch) {
            LOGFONT lf{};
            // A negative height asks for the character height without internal leading, following
            // the LOGFONT convention; -12 means 12 units.
            lf.lfHeight = height;
            lf.lfWeight = FW_NORMAL;
            lf.lfCharSet = GB2312_CHARSET;
            lf.lfPitchAndFamily = static_cast<BYTE>(pitch);
            // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so the name stays
            // terminated even when it fills the field.
            wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
            return mark(NewFont(lf));
        };
        st->objects[OEM_FIXED_FONT] = font(L"Terminal", -12, FIXED_PITCH | FF_MODERN);
        st->objects[ANSI_FIXED_FONT] = font(L"Courier New", -12, FIXED_PITCH | FF_MODERN);
        st->objects[ANSI_VAR_FONT] = font(L"宋体", -12, VARIABLE_PITCH | FF_SWISS);
        st->objects[SYSTEM_FONT] = font(L"宋体", -16, VARIABLE_PITCH | FF_SWISS);
        st->objects[DEVICE_DEFAULT_FONT] = font(L"宋体", -16, VARIABLE_PITCH | FF_SWISS);
        st->objects[SYSTEM_FIXED_FONT] = font(L"新宋体", -16, FIXED_PITCH | FF_MODERN);
        st->objects[DEFAULT_GUI_FONT] = font(L"宋体", -12, VARIABLE_PITCH | FF_SWISS);
        auto* dcBrush = static_cast<BrushData*>(static_cast<ObjectData*>(static_cast<HGDIOBJ>(NewBrush(BS_SOLID, RGB(255, 255, 255), 0))));
        // With this flag QtBrush ignores the stored white and takes dcBrushColor from the context.
        // One shared brush can thus have a different colour in each context; the pen below works
        // the same way with dcPenColor.
        dcBrush->dcBrush = true;
        st->objects[DC_BRUSH] = mark(static_cast<ObjectData*>(dcBrush));
        auto* dcPen = static_cast<PenData*>(static_cast<ObjectData*>(static_cast<HGDIOBJ>(NewPen(PS_SOLID, 1, 0))));
        dcPen->dcPen = true;
        st->objects[DC_PEN] = mark(static_cast<ObjectData*>(dcPen));
        // A one-pixel bitmap lets a context have a valid bitmap selected before it is given a real
        // one, and again after its selected bitmap is deleted.
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(Qt::black);
        st->bitmap = static_cast<HBITMAP>(mark(NewBitmap(one, 1, false)));
        return st;
    }();
    return *s;
}

} // namespace

HPEN DefaultPen() { return static_cast<HPEN>(Stocks().objects[BLACK_PEN]); }
HBRUSH DefaultBrush() { return static_cast<HBRUSH>(Stocks().objects[WHITE_BRUSH]); }
HFONT DefaultFont() { return static_cast<HFONT>(Stocks().objects[SYSTEM_FONT]); }
HBITMAP DefaultBitmap() { return Stocks().bitmap; }

// The context state matters only for the DC brush. A stale handle, a null brush and a pattern
// brush without a picture all give NoBrush, so the shape is simply not filled.
QBrush QtBrush(HBRUSH h, const DcState& st)
{
    BrushData* b = BrushOf(h);
    if (!b) return Qt::NoBrush;
    if (b->dcBrush) return QBrush(Color(st.dcBrushColor));
    switch (b->style) {
    case BS_SOLID:
        return QBrush(Color(b->color));
    case BS_HATCHED: {
        // The order follows the HS_ constants, so the stored hatch is the index: HS_CROSS is 4 and
        // picks Qt::CrossPattern. NewBrush does not check the number, hence the range test below,
        // which falls back to a solid fill.
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(Color(b->color), b->hatch >= 0 && b->hatch <= 5 ? hatches[b->hatch] : Qt::SolidPattern);
    }
    case BS_PATTERN:
        return b->pattern.isNull() ? QBrush(Qt::NoBrush) : QBrush(b->pattern);
    default:
        return Qt::NoBrush;
    }
}

// A stale handle and PS_NULL both give NoPen, so no outline is drawn.
QPen QtPen(HPEN h, const DcState& st)
{
    PenData* p = PenOf(h);
    if (!p) return Qt::NoPen;
    // Style flags such as the cap and join bits share the same integer, so they are masked off
    // before the style is compared.
    const int style = p->style & PS_STYLE_MASK;
    if (style == PS_NULL) return Qt::NoPen;
    QPen pen(Color(p->dcPen ? st.dcPenColor : p->color));
    pen.setWidth(p->width <= 1 ? 1 : p->width);
    // A cosmetic pen keeps its width whatever the painter's transform. Width 0 or 1 thus stays one
    // pixel wide under a scale of 2, while width 3 is an ordinary pen and becomes 6.
    pen.setCosmetic(p->width <= 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (style) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    // PS_SOLID and styles without a case of their own, such as PS_INSIDEFRAME, are drawn as a
    // solid line.
    default: pen.setStyle(Qt::SolidLine); break;
    }
    return pen;
}

} // namespace vel::gdi

using namespace vel::gdi;

// CGdiObject

CGdiObject::~CGdiObject() { DeleteObject(); }

namespace {

// Finds the object that stands for a handle: its owner if there is one, otherwise a wrapper made
// once and kept with the data. Repeated calls return the same pointer while the owner does not
// change, and a wrapper lives only as long as its handle. A type of 0 accepts any live handle.
template <class T>
T* WrapperFor(HGDIOBJ h, int type)
{
    ObjectData* d = Lookup(h);
    if (!d || (type && d->type != type)) return nullptr;
    if (d->owner) return static_cast<T*>(d->owner);
    if (!d->wrapper) {
        CGdiObject* w = nullptr;
        // The class follows the data's type, not T. A pen first asked for through
        // CGdiObject::FromHandle must already be a CPen, because CPen::FromHandle will later
        // return the same wrapper by a static cast.
        switch (d->type) {
        case OBJ_PEN: w = new CPen(); break;
        case OBJ_BRUSH: w = new CBrush(); break;
        case OBJ_FONT: w = new CFont(); break;
        case OBJ_BITMAP: w = new CBitmap(); break;
        case OBJ_REGION: w = new CRgn(); break;
        default: w = new CGdiObject(); break;
        }
        // Set directly and not through Attach, which would record the wrapper as the owner.
        w->m_hObject = h;
        d->wrapper.reset(w);
    }
    return static_cast<T*>(d->wrapper.get());
}

} // namespace

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) { return WrapperFor<CGdiObject>(h, 0); }
CPen* CPen::FromHandle(HPEN h) { return WrapperFor<CPen>(h, OBJ_PEN); }
CBrush* CBrush::FromHandle(HBRUSH h) { return WrapperFor<CBrush>(h, OBJ_BRUSH); }
CFont* CFont::FromHandle(HFONT h) { return WrapperFor<CFont>(h, OBJ_FONT); }
CBitmap* CBitmap::FromHandle(HBITMAP h) { return WrapperFor<CBitmap>(h, OBJ_BITMAP); }
CRgn* CRgn::FromHandle(HRGN h) { return WrapperFor<CRgn>(h, OBJ_REGION); }

// Fails for a null or dead handle, which is how the Create methods report that nothing was made.
// It also fails while this object still holds a handle. A handle has one owner at a time, so the
// former owner loses it here.
BOOL CGdiObject::Attach(HGDIOBJ h)
{
    ObjectData* d = Lookup(h);
    if (!d || m_hObject) return FALSE;
    if (d->owner && d->owner != this) d->owner->m_hObject = nullptr;
    d->owner = this;
    m_hObject = h;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    // Only the owner clears the link. A wrapper also holds the handle but is not the owner, so
    // detaching it leaves the real owner in place.
    if (ObjectData* d = Lookup(h); d && d->owner == this) d->owner = nullptr;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    // Kept in a local because Detach clears the member. If this object is the handle's wrapper,
    // the call below destroys it along with the data, so no member may be touched afterwards.
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

// When this object later deletes the handle, Detach drops the ownership and Destroy leaves the
// stock data alive.
BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObject(m_hObject, nCount, lpObject); }

UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }

// Pens and brushes

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }

BOOL CPen::CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int, const DWORD*)
{
    return pLogBrush && Attach(::CreatePen(nPenStyle, nWidth, pLogBrush->lbColor));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* lp) { return Attach(::CreatePenIndirect(lp)); }

int CPen::GetLogPen(LOGPEN* pLogPen) const { return ::GetObject(m_hObject, sizeof(LOGPEN), pLogPen); }

BOOL CBrush::CreateSolidBrush(COLORREF c) { return Attach(::CreateSolidBrush(c)); }
BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF c) { return Attach(::CreateHatchBrush(nIndex, c)); }
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap)
{
    return pBitmap && Attach(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->m_hObject)));
}
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb) { return Attach(::CreateBrushIndirect(lb)); }
// Makes a separate brush instead of borrowing the shared one from GetSysColorBrush, so this object
// is its sole owner and deletes it for real.
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::CreateSolidBrush(::GetSysColor(nIndex))); }
int CBrush::GetLogBrush(LOGBRUSH* pLogBrush) const { return ::GetObject(m_hObject, sizeof(LOGBRUSH), pLogBrush); }

HGDIOBJ GetStockObject(int i)
{
    if (i < 0 || i > DC_PEN) return nullptr;
    return Stocks().objects[i];
}

BOOL DeleteObject(HGDIOBJ h) { return Destroy(h) ? TRUE : FALSE; }

// Memory contexts are told apart by their flag, since their data carries OBJ_DC too. Private types
// such as icons and image lists are live handles but report 0, as an unknown handle does.
DWORD GetObjectType(HGDIOBJ h)
{
    ObjectData* d = Lookup(h);
    if (!d) return 0;
    if (d->type == OBJ_DC && static_cast<DcData*>(d)->memory) return OBJ_MEMDC;
    return d->type == OBJ_PEN || d->type == OBJ_BRUSH || d->type == OBJ_FONT || d->type == OBJ_BITMAP ||
                   d->type == OBJ_REGION || d->type == OBJ_DC
               ? static_cast<DWORD>(d->type)
               : 0;
}

// A null buffer asks for the size needed. Pens, brushes and bitmaps are copied whole or refused
// with 0 when the buffer is too small; a font copies as many bytes as fit.
int GetObject(HGDIOBJ h, int c, LPVOID pv)
{
    ObjectData* d = Lookup(h);
    if (!d) return 0;
    switch (d->type) {
    case OBJ_PEN: {
        if (!pv) return sizeof(LOGPEN);
        if (c < static_cast<int>(sizeof(LOGPEN))) return 0;
        auto* p = static_cast<PenData*>(d);
        *static_cast<LOGPEN*>(pv) = LOGPEN{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
        return sizeof(LOGPEN);
    }
    case OBJ_BRUSH: {
        if (!pv) return sizeof(LOGBRUSH);
        if (c < static_cast<int>(sizeof(LOGBRUSH))) return 0;
        auto* b = static_cast<BrushData*>(d);
        *static_cast<LOGBRUSH*>(pv) = LOGBRUSH{static_cast<UINT>(b->style), b->color, static_cast<ULONG_PTR>(b->hatch)};
        return sizeof(LOGBRUSH);
    }
    case OBJ_FONT: {
        if (!pv) return sizeof(LOGFONT);
        const int n = std::min<int>(c, sizeof(LOGFONT));
        if (n <= 0) return 0;
        std::memcpy(pv, &static_cast<FontData*>(d)->lf, static_cast<size_t>(n));
        return n;
    }
    case OBJ_BITMAP: {
        auto* b = static_cast<BitmapData*>(d);
        if (!pv) return b->dib ? sizeof(DIBSECTION) : sizeof(BITMAP);
        if (c < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP bm{};
        bm.bmWidth = b->image.width();
        bm.bmHeight = b->image.height();
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
        // A DIB reports the real row length, because callers step through its bits with it. Other
        // bitmaps report rows rounded up to 16 bits: 5 pixels of 24 bits are 120 bits, (120 + 15)
        // / 16 is 8 words, so 16 bytes.
        bm.bmWidthBytes = b->dib ? static_cast<LONG>(b->image.bytesPerLine())
                                 : ((bm.bmWidth * b->bitsPixel + 15) / 16) * 2;
        // The buffer is never shared, so reading its address must not detach it.
        bm.bmBits = b->dib ? const_cast<uchar*>(std::as_const(b->image).constBits()) : nullptr;
        // The larger structure is filled only when the buffer has room for it. A caller that
        // passes sizeof(BITMAP) for a DIB gets the plain BITMAP below.
        if (b->dib && c >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = bm.bmWidth;
            // A negative height marks rows stored from the top down, which is how QImage lays them
            // out.
            ds.dsBmih.biHeight = -bm.bmHeight;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = bm.bmBitsPixel;
            ds.dsBmih.biCompression = BI_RGB;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b->image.sizeInBytes());
            *static_cast<DIBSECTION*>(pv) = ds;
            return sizeof(DIBSECTION);
        }
        *static_cast<BITMAP*>(pv) = bm;
        return sizeof(BITMAP);
    }
    default:
        return 0;
    }
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) { return NewPen(iStyle, cWidth, color); }

// LOGPEN keeps the width in the x of a POINT; the y is not used.
HPEN CreatePenIndirect(const LOGPEN* p)
{
    return p ? NewPen(static_cast<int>(p->lopnStyle), p->lopnWidth.x, p->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) { return NewBrush(BS_SOLID, color, 0); }

HBRUSH CreateHatchBrush(int iHatch, COLORREF color)
{
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) return nullptr;
    return NewBrush(BS_HATCHED, color, iHatch);
}

HBRUSH CreatePatternBrush(HBITMAP hbm)
{
    BitmapData* b = BitmapOf(hbm);
    if (!b) return nullptr;
    // RGB32 drops any alpha, so the pattern is opaque. The brush ends up with its own pixels
    // through the copy in NewBrush, and the bitmap may be deleted or painted on afterwards.
    return NewBrush(BS_PATTERN, 0, 0, b->image.convertToFormat(QImage::Format_RGB32));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb) return nullptr;
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return NewBrush(BS_NULL, 0, 0);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    // For a pattern brush lbHatch carries the bitmap's handle instead of a hatch number; BitmapOf
    // checks it before use.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return nullptr;
    }
}

// System colours of the classic look.

DWORD GetSysColor(int nIndex)
{
    // The position in the table is the COLOR_ index, so the unused entry 25 must stay to keep
    // COLOR_HOTLIGHT at 26. An index outside the table gives 0, which cannot be told from black.
    static const COLORREF colours[] = {
        RGB(200, 200, 200), // COLOR_SCROLLBAR
        RGB(0, 0, 0),       // COLOR_BACKGROUND
        RGB(153, 180, 209), // COLOR_ACTIVECAPTION
        RGB(191, 205, 219), // COLOR_INACTIVECAPTION
        RGB(240, 240, 240), // COLOR_MENU
        RGB(255, 255, 255), // COLOR_WINDOW
        RGB(100, 100, 100), // COLOR_WINDOWFRAME
        RGB(0, 0, 0),       // COLOR_MENUTEXT
        RGB(0, 0, 0),       // COLOR_WINDOWTEXT
        RGB(0, 0, 0),       // COLOR_CAPTIONTEXT
        RGB(180, 180, 180), // COLOR_ACTIVEBORDER
        RGB(244, 247, 252), // COLOR_INACTIVEBORDER
        RGB(171, 171, 171), // COLOR_APPWORKSPACE
        RGB(51, 153, 255),  // COLOR_HIGHLIGHT
        RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
        RGB(240, 240, 240), // COLOR_BTNFACE
        RGB(160, 160, 160), // COLOR_BTNSHADOW
        RGB(109, 109, 109), // COLOR_GRAYTEXT
        RGB(0, 0, 0),       // COLOR_BTNTEXT
        RGB(67, 78, 84),    // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
        RGB(105, 105, 105), // COLOR_3DDKSHADOW
        RGB(227, 227, 227), // COLOR_3DLIGHT
        RGB(0, 0, 0),       // COLOR_INFOTEXT
        RGB(255, 255, 225), // COLOR_INFOBK
        RGB(0, 0, 0),       // 25: unused
        RGB(0, 102, 204),   // COLOR_HOTLIGHT
        RGB(185, 209, 234), // COLOR_GRADIENTACTIVECAPTION
        RGB(215, 228, 242), // COLOR_GRADIENTINACTIVECAPTION
        RGB(51, 153, 255),  // COLOR_MENUHILIGHT
        RGB(240, 240, 240), // COLOR_MENUBAR
    };
    if (nIndex < 0 || nIndex >= static_cast<int>(std::size(colours))) return 0;
    return colours[nIndex];
}

// One brush per index, made on first request and shared by all callers. The stock flag keeps a
// caller's DeleteObject from destroying a brush that this table still points to.
HBRUSH GetSysColorBrush(int nIndex)
{
    static std::mutex m;
    static HBRUSH brushes[COLOR_MENUBAR + 1] = {};
    if (nIndex < 0 || nIndex > COLOR_MENUBAR) return nullptr;
    // This lock is held while NewBrush takes the registry lock. Code that holds the registry lock
    // must therefore not call in here.
    std::lock_guard<std::mutex> lock(m);
    if (!brushes[nIndex]) {
        brushes[nIndex] = NewBrush(BS_SOLID, GetSysColor(nIndex), 0);
        static_cast<ObjectData*>(static_cast<HGDIOBJ>(brushes[nIndex]))->stock = true;
    }
    return brushes[nIndex];
}
