/*
 * Keeps lists of equally sized pictures behind handles that live in the same registry as the
 * drawing objects. Bitmaps are cut into pieces and icons scaled to the list's size, and both are
 * stored as premultiplied images, so drawing needs only an index and a painter from the context.
 * The ImageList functions work on handles; CImageList holds one and shares its ownership rules
 * with CGdiObject: one owner, or a wrapper made on demand. Both handles are cleared when the
 * list's data is destroyed.
 */
#include "ImageList.h"

#include "GdiData.h"
#include "GdiQt.h"

#include <vector>

using namespace vel::gdi;

namespace {

// The type is compared before the downcast in ListOf, so a pen or bitmap handle passed as an image
// list is refused.
constexpr int kImageListType = 0x7ffe; // not a drawing object on Windows either

struct ImageListData : ObjectData {
    ImageListData() : ObjectData(kImageListType) {}
    ~ImageListData() override
    {
        // Cleared for the same reason as in ObjectData: the wrapper is destroyed right after this
        // body, and its destructor would otherwise try to destroy the list again.
        if (listOwner) listOwner->m_hImageList = nullptr;
        if (listWrapper) listWrapper->m_hImageList = nullptr;
    }
    int cx = 0, cy = 0;
    UINT flags = 0;
    COLORREF bk = CLR_NONE;
    std::vector<QImage> images; // ARGB32 premultiplied, cx by cy
    CImageList* listOwner = nullptr;
    std::unique_ptr<CImageList> listWrapper;
};

ImageListData* ListOf(HIMAGELIST h) { return LookupAs<ImageListData>(h, kImageListType); }

// Goes through ObjectData so that the handle equals the address given to Register.
HIMAGELIST ImageListHandle(ImageListData* d) { return static_cast<HIMAGELIST>(static_cast<void*>(static_cast<ObjectData*>(d))); }

// The pieces of a picture, cut every cx pixels, with what is transparent made so.
std::vector<QImage> Pieces(const ImageListData& l, QImage strip, const QImage* mask, COLORREF key)
{
    // Plain ARGB32, not premultiplied, so that the colours compared with the key below are the
    // picture's own.
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    // Without ILC_MASK both the key and the mask are ignored, and only the strip's own alpha
    // counts.
    const bool masked = (l.flags & ILC_MASK) != 0;
    if (masked && key != CLR_NONE) {
        // Alpha is cut from both sides of the comparison, so a pixel matches the key by colour
        // alone.
        const QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0x00FFFFFFu;
        for (int y = 0; y < strip.height(); ++y) {
            auto* px = reinterpret_cast<QRgb*>(strip.scanLine(y));
            for (int x = 0; x < strip.width(); ++x)
                if ((px[x] & 0x00FFFFFFu) == k) px[x] = 0;
        }
    }
    if (masked && mask && !mask->isNull()) {
        // White in the mask means transparent. Pixels beyond the mask's edges keep what they have.
        for (int y = 0; y < strip.height() && y < mask->height(); ++y)
            for (int x = 0; x < strip.width() && x < mask->width(); ++x)
                if (qGray(mask->pixel(x, y)) >= 128) strip.setPixel(x, y, 0);
    }
    std::vector<QImage> out;
    // Only full pieces count: a strip 70 wide with cx 16 gives pieces at 0, 16, 32 and 48, and the
    // last 6 columns are dropped. A null or too narrow strip gives none. The loop needs a positive
    // cx, which ImageList_Create ensures.
    for (int x = 0; x + l.cx <= strip.width(); x += l.cx) {
        QImage piece(l.cx, l.cy, QImage::Format_ARGB32);
        piece.fill(0);
        QPainter p(&piece);
        // Source mode copies alpha as it is instead of blending. A strip shorter than cy leaves
        // the rest of the piece transparent.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, strip.copy(x, 0, l.cx, l.cy));
        p.end();
        out.push_back(piece.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return out;
}

// Stretches the icon to the list's size without keeping its proportions. A null image is passed
// back for the callers to refuse.
QImage FitIcon(const ImageListData& l, HICON icon)
{
    const QImage img = IconImage(icon);
    if (img.isNull()) return img;
    return img.scaled(l.cx, l.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Returns the index of the first new picture: 4 pieces added to a list of 3 take indices 3 to 6,
// and the result is 3. No pieces counts as failure.
int AddPieces(ImageListData* l, std::vector<QImage> pieces)
{
    if (!l || pieces.empty()) return -1;
    const int first = static_cast<int>(l->images.size());
    for (QImage& p : pieces) l->images.push_back(std::move(p));
    return first;
}

} // namespace

// The initial and grow counts are ignored, since the vector grows by itself. The new list has no
// owner until a CImageList attaches it.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return nullptr;
    auto* d = new ImageListData();
    d->cx = cx;
    d->cy = cy;
    d->flags = flags;
    Register(d);
    return ImageListHandle(d);
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    ImageListData* d = ListOf(himl);
    if (!d) return FALSE;
    Unregister(d);
    delete d;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    ImageListData* d = ListOf(himl);
    return d ? static_cast<int>(d->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    ImageListData* d = ListOf(himl);
    if (!d || !cx || !cy) return FALSE;
    *cx = d->cx;
    *cy = d->cy;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle)
{
    ImageListData* l = ListOf(himl);
    DcData* d = DcOf(hdcDst);
    if (!l || !d || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
    QPainter* p = d->Begin();
    if (!p) return FALSE;
    const QRect box(x, y, l->cx, l->cy);
    // The background is filled only when the list has a colour and the caller did not ask for
    // transparency.
    if (!(fStyle & ILD_TRANSPARENT) && l->bk != CLR_NONE) p->fillRect(box, Color(l->bk));
    QImage img = l->images[static_cast<size_t>(i)];
    if (fStyle & (ILD_BLEND25 | ILD_BLEND50)) {
        // Tint what is drawn, not what is transparent.
        img = img.copy();
        QPainter tint(&img);
        // SourceAtop keeps the picture's alpha. At half strength an opaque white pixel turns from
        // 255, 255, 255 into 153, 204, 255, halfway to the highlight colour. ILD_BLEND50 wins if
        // both flags are set.
        tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        tint.setOpacity((fStyle & ILD_BLEND50) ? 0.5 : 0.25);
        tint.fillRect(img.rect(), Color(GetSysColor(COLOR_HIGHLIGHT)));
    }
    p->drawImage(box.topLeft(), img);
    return TRUE;
}

// CImageList

CImageList::~CImageList() { DeleteImageList(); }

// Returns the owner or a wrapper kept with the list, so the pointer must not be deleted by the
// caller and a wrapper ends with its handle.
CImageList* CImageList::FromHandle(HIMAGELIST h)
{
    ImageListData* d = ListOf(h);
    if (!d) return nullptr;
    if (d->listOwner) return d->listOwner;
    if (!d->listWrapper) {
        d->listWrapper = std::make_unique<CImageList>();
        d->listWrapper->m_hImageList = h;
    }
    return d->listWrapper.get();
}

// Moves ownership here from any former owner. A dead handle, or a list already held, makes it
// fail.
BOOL CImageList::Attach(HIMAGELIST h)
{
    ImageListData* d = ListOf(h);
    if (!d || m_hImageList) return FALSE;
    if (d->listOwner && d->listOwner != this) d->listOwner->m_hImageList = nullptr;
    d->listOwner = this;
    m_hImageList = h;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST h = m_hImageList;
    if (ImageListData* d = ListOf(h); d && d->listOwner == this) d->listOwner = nullptr;
    m_hImageList = nullptr;
    return h;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(LPCTSTR lpszBitmapPath, int cx, int nGrow, COLORREF crMask)
{
    CBitmap strip;
    if (!strip.LoadBitmap(lpszBitmapPath)) return FALSE;
    BITMAP bm{};
    strip.GetBitmap(&bm);
    // The strip's height becomes the picture height. The mask flag is set only when there is a key
    // colour, as Pieces would ignore the key without it.
    if (!Create(cx, bm.bmHeight, ILC_COLOR32 | (crMask != CLR_NONE ? ILC_MASK : 0), 0, nGrow)) return FALSE;
    // Adding fails when the strip is narrower than one picture; the empty list is then removed so
    // that a failed Create leaves no handle.
    if (Add(&strip, crMask) < 0) {
        DeleteImageList();
        return FALSE;
    }
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList) return FALSE;
    // Detach runs first and empties this object. If it is the list's wrapper, it is destroyed by
    // the call, so nothing may follow that uses it.
    return ImageList_Destroy(Detach());
}

int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }

BOOL CImageList::SetImageCount(UINT uNewCount)
{
    ImageListData* d = ListOf(m_hImageList);
    if (!d) return FALSE;
    QImage blank(d->cx, d->cy, QImage::Format_ARGB32_Premultiplied);
    blank.fill(0);
    // Shrinking drops pictures from the end; growing appends fully transparent ones.
    d->images.resize(uNewCount, blank);
    return TRUE;
}

BOOL CImageList::GetIconSize(int* cx, int* cy) const { return ImageList_GetIconSize(m_hImageList, cx, cy); }

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    ImageListData* d = ListOf(m_hImageList);
    if (!d || !pbmImage) return -1;
    const QImage mask = pbmMask ? BitmapImage(*pbmMask) : QImage();
    return AddPieces(d, Pieces(*d, BitmapImage(*pbmImage), pbmMask ? &mask : nullptr, CLR_NONE));
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    ImageListData* d = ListOf(m_hImageList);
    if (!d || !pbmImage) return -1;
    return AddPieces(d, Pieces(*d, BitmapImage(*pbmImage), nullptr, crMask));
}

int CImageList::Add(HICON hIcon)
{
    ImageListData* d = ListOf(m_hImageList);
    if (!d) return -1;
    QImage img = FitIcon(*d, hIcon);
    if (img.isNull()) return -1;
    return AddPieces(d, {img});
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask)
{
    ImageListData* d = ListOf(m_hImageList);
    if (!d || !pbmImage || nImage < 0 || nImage >= static_cast<int>(d->images.size())) return FALSE;
    const QImage mask = pbmMask ? BitmapImage(*pbmMask) : QImage();
    std::vector<QImage> pieces = Pieces(*d, BitmapImage(*pbmImage), pbmMask ? &mask : nullptr, CLR_NONE);
    if (pieces.empty()) return FALSE;
    // Only the first piece is used, even if the bitmap is wide enough for several.
    d->images[static_cast<size_t>(nImage)] = pieces.front();
    return TRUE;
}

int CImageList::Replace(int nImage, HICON hIcon)
{
    ImageListData* d = ListOf(m_hImageList);
    if (!d) return -1;
    // An index of -1 means append, and the result is then the new picture's index.
    if (nImage == -1) return Add(hIcon);
    QImage img = FitIcon(*d, hIcon);
    if (img.isNull() || nImage < 0 || nImage >= static_cast<int>(d->images.size())) return -1;
    d->images[static_cast<size_t>(nImage)] = img;
    return nImage;
}

// An index of -1 empties the list. Otherwise later pictures move down by one: after removing 1 of
// 4, the former 2 and 3 are 1 and 2.
BOOL CImageList::Remove(int nImage)
{
    ImageListData* d = ListOf(m_hImageList);
    if (!d) return FALSE;
    if (nImage == -1) {
        d->images.clear();
        return TRUE;
    }
    if (nImage < 0 || nImage >= static_cast<int>(d->images.size())) return FALSE;
    d->images.erase(d->images.begin() + nImage);
    return TRUE;
}

HICON CImageList::ExtractIcon(int nImage)
{
    ImageListData* d = ListOf(m_hImageList);
    if (!d || nImage < 0 || nImage >= static_cast<int>(d->images.size())) return nullptr;
    return CreateIconFromImage(d->images[static_cast<size_t>(nImage)]);
}

// Affects later drawing only; stored pictures are not changed. CLR_NONE is returned both for a
// dead list and when no colour was set.
COLORREF CImageList::SetBkColor(COLORREF cr)
{
    ImageListData* d = ListOf(m_hImageList);
    if (!d) return CLR_NONE;
    const COLORREF old = d->bk;
    d->bk = cr;
    return old;
}

COLORREF CImageList::GetBkColor() const
{
    ImageListData* d = ListOf(m_hImageList);
    return d ? d->bk : CLR_NONE;
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    return pDC && ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle);
}
