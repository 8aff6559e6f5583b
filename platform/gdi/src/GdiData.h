// What lies behind the drawing handles. A handle is the address of its data;
// the registry knows which addresses are alive, so a stale handle is refused
// instead of read.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

#include "DC.h"
#include "GdiObject.h"

namespace vel::gdi {

struct DcData;

struct ObjectData {
    explicit ObjectData(int t) : type(t) {}
    virtual ~ObjectData();
    int type;
    bool stock = false;
    CGdiObject* owner = nullptr;           // the object that owns the handle
    std::unique_ptr<CGdiObject> wrapper;   // made by FromHandle when there is no owner
};

struct PenData : ObjectData {
    PenData() : ObjectData(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false; // DC_PEN: the colour comes from the context
};

struct BitmapData;

struct BrushData : ObjectData {
    BrushData() : ObjectData(OBJ_BRUSH) {}
    int style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    QImage pattern;
    bool dcBrush = false;
};

struct FontData : ObjectData {
    FontData() : ObjectData(OBJ_FONT) {}
    LOGFONT lf{};
    // Made on first use: fonts need a running Qt application, handles do not.
    std::optional<QFont> font;
    QString textsKey; // its key among the fonts' remembered texts, made with font
};

struct BitmapData : ObjectData {
    BitmapData() : ObjectData(OBJ_BITMAP) {}
    QImage image;          // never shared, so that painters and DIB bits see one buffer
    int bitsPixel = 32;
    bool dib = false;
    DcData* selectedIn = nullptr;
};

struct RgnData : ObjectData {
    RgnData() : ObjectData(OBJ_REGION) {}
    QRegion region;
};

constexpr int kIconType = 0x7fff; // not a drawing object on Windows either

struct IconData : ObjectData {
    IconData() : ObjectData(kIconType) {}
    QImage image;
    QPoint hotSpot;
};

struct DcState {
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    int mapMode = MM_TEXT;
    int charExtra = 0;
    QPoint viewportOrg;
    QPoint windowOrg;
    QPoint pos;
    std::optional<QRegion> clip; // device coordinates; none means no clip of our own
};

struct DcData : ObjectData {
    DcData() : ObjectData(OBJ_DC) {}
    ~DcData() override;
    DcState st;
    std::vector<DcState> saved;
    CDC* dcOwner = nullptr;
    std::unique_ptr<CDC> dcWrapper;
    bool memory = false;
    bool printing = false;
    // A painter someone else began, with its transform and clip at attach time.
    QPainter* external = nullptr;
    QPaintDevice* device = nullptr;
    QTransform baseTransform;
    std::optional<QRegion> baseClip;
    // Memory contexts paint their selected bitmap with a painter of their own.
    std::unique_ptr<QPainter> own;

    // A painter set up with the transform and clip, or null when there is
    // nothing to draw on.
    QPainter* Begin();
    // Ends the memory painter so that the bitmap's pixels may be touched.
    void EndOwn();
    BitmapData* Bitmap() const;
    // The picture under the context when its pixels can be read (memory
    // contexts and painters on a QImage); null otherwise.
    const QImage* Image() const;
    QPoint ToDevice(QPoint logical) const { return logical - st.windowOrg + st.viewportOrg; }
    QPoint ToLogical(QPoint device) const { return device + st.windowOrg - st.viewportOrg; }
    // Pixels of a rectangle of the surface (device coordinates mapped by the
    // painter's transform); none when the surface cannot be read.
    std::optional<QImage> ReadSurface(const QRect& surfaceRect) const;
    QRect ToDevice(const QRect& r) const { return r.translated(st.viewportOrg - st.windowOrg); }
    QRect DeviceRect() const;               // the whole surface, device coordinates
    QRegion EffectiveClip() const;          // what may be drawn, device coordinates
};

// Registry of live handles.
void Register(ObjectData* d);
void Unregister(ObjectData* d);
ObjectData* Lookup(const void* h);
template <class T>
T* LookupAs(const void* h, int type)
{
    ObjectData* d = Lookup(h);
    return d && d->type == type ? static_cast<T*>(d) : nullptr;
}
inline PenData* PenOf(HGDIOBJ h) { return LookupAs<PenData>(h, OBJ_PEN); }
inline BrushData* BrushOf(HGDIOBJ h) { return LookupAs<BrushData>(h, OBJ_BRUSH); }
inline FontData* FontDataOf(HGDIOBJ h) { return LookupAs<FontData>(h, OBJ_FONT); }
inline BitmapData* BitmapOf(HGDIOBJ h) { return LookupAs<BitmapData>(h, OBJ_BITMAP); }
inline RgnData* RgnOf(HGDIOBJ h) { return LookupAs<RgnData>(h, OBJ_REGION); }
DcData* DcOf(HDC h);
// Deletes a handle's data (not stock objects); false for unknown handles.
bool Destroy(HGDIOBJ h);

inline QColor Color(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline QRect Rect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
inline QRect Rect(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }
inline RECT ToRECT(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

HPEN NewPen(int style, int width, COLORREF color);
HBRUSH NewBrush(int style, COLORREF color, int hatch, const QImage& pattern = QImage());
HFONT NewFont(const LOGFONT& lf);
HBITMAP NewBitmap(QImage image, int bitsPixel, bool dib);
HRGN NewRgn(const QRegion& r);
QFont MakeQFont(const LOGFONT& lf);
// The key of a handle's font among the fonts' remembered texts (TextCache.h);
// the default GUI font's for a null or stale handle.
QString FontTextsKey(HFONT h);
int RegionKind(const QRegion& r);
// The stock default objects a new context starts with.
HPEN DefaultPen();
HBRUSH DefaultBrush();
HFONT DefaultFont();
HBITMAP DefaultBitmap();
// A QBrush for a brush handle (Qt::NoBrush for the null brush or a stale handle).
QBrush QtBrush(HBRUSH h, const DcState& st);
QPen QtPen(HPEN h, const DcState& st);

} // namespace vel::gdi
