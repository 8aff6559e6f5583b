/*
 * Builds bitmap and icon handles on top of QImage and moves pixels between those images and the
 * memory layouts Windows callers expect. The creation functions check the size, fill a QImage and
 * hand it to NewBitmap, while the readers and writers start from BitmapOf and fail with zero or
 * null when the handle is unknown. A bitmap may be selected into a device context that has a
 * painter open on it, so functions that touch its pixels row by row first call EndOwn on that
 * context. Images without an alpha channel need their top byte forced to 0xFF on writing, which is
 * why several functions ask hasAlphaChannel. The CBitmap methods forward to the global functions
 * or work on the same BitmapData.
 */
#include "GdiData.h"
#include "GdiPath.h"
#include "GdiQt.h"

#include <QImageReader>

#include <cstring>

namespace vel::gdi {

namespace {

// Pictures beyond this many pixels are refused rather than allocated.
constexpr qint64 kMaxPixels = qint64(1) << 28;

// The product is formed in 64 bits because two large int sides could overflow 32. 16384 by 16384
// is exactly 1 << 28 and still passes; one more column is refused.
bool SizeOk(int w, int h) { return w > 0 && h > 0 && qint64(w) * h <= kMaxPixels; }

// Reduces whatever the reader delivers to one of two 32-bit formats, premultiplied with alpha or
// RGB32 without, so callers need to handle no others. A failed read comes back as a null image.
QImage Decode(const QString& path)
{
    QImageReader reader(path);
    // The content decides the format, so a picture with the wrong file extension still loads.
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (img.isNull()) return img;
    return img.hasAlphaChannel() ? img.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                 : img.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage BitmapImage(HBITMAP h)
{
    BitmapData* b = BitmapOf(h);
    // A deep copy, so later drawing into the bitmap does not change what the caller holds.
    return b ? b->image.copy() : QImage();
}

HBITMAP CreateBitmapFromImage(const QImage& image)
{
    if (image.isNull()) return nullptr;
    return NewBitmap(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), 32, true);
}

// The image is stored premultiplied whatever format came in. A null image yields a null handle and
// registers nothing.
HICON CreateIconFromImage(const QImage& image, QPoint hotSpot)
{
    if (image.isNull()) return nullptr;
    auto* d = new IconData();
    d->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    d->hotSpot = hotSpot;
    Register(d);
    // The handle is the address of the ObjectData base, so the cast must pass through ObjectData
    // before it becomes an untyped pointer.
    return static_cast<HICON>(static_cast<void*>(static_cast<ObjectData*>(d)));
}

QImage IconImage(HICON h)
{
    auto* d = LookupAs<IconData>(h, kIconType);
    return d ? d->image : QImage();
}

QPoint IconHotSpot(HICON h)
{
    auto* d = LookupAs<IconData>(h, kIconType);
    return d ? d->hotSpot : QPoint();
}

} // namespace vel::gdi

using namespace vel::gdi;

BOOL DestroyIcon(HICON hIcon)
{
    ObjectData* d = Lookup(hIcon);
    // Destroy works on general handles, so the type is checked first; a pen or bitmap handle
    // passed here is left alone.
    if (!d || d->type != kIconType) return FALSE;
    return Destroy(hIcon);
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy)
{
    // A zero on either side gives a 1 by 1 bitmap, so 0 by 50 also becomes 1 by 1. Negative sizes
    // fall through to SizeOk and fail.
    if (cx == 0 || cy == 0) cx = cy = 1;
    if (!SizeOk(cx, cy)) return nullptr;
    QImage img(cx, cy, QImage::Format_RGB32);
    if (img.isNull()) return nullptr;
    img.fill(Qt::black);
    return NewBitmap(std::move(img), 32, false);
}

// Accepts 1, 24 and 32 bits per pixel in a single plane, top row first. Without source bits the
// bitmap starts black, or fully transparent at 32 bits. The 16-bit row padding means 10 pixels at
// 1 bit take 2 bytes, and 3 pixels at 24 bits take 10 bytes for 9 bytes of data.
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    if (nPlanes != 1 || !SizeOk(nWidth, nHeight)) return nullptr;
    const auto* src = static_cast<const uchar*>(lpBits);
    // Rows of a device-dependent bitmap are padded to 16 bits.
    const int stride = ((nWidth * static_cast<int>(nBitCount) + 15) / 16) * 2;
    QImage img;
    switch (nBitCount) {
    case 1:
        // Monochrome is widened to RGB32. The highest bit of each byte is the leftmost pixel; a
        // set bit turns white and a clear one stays black.
        img = QImage(nWidth, nHeight, QImage::Format_RGB32);
        img.fill(Qt::black);
        if (src)
            for (int y = 0; y < nHeight; ++y)
                for (int x = 0; x < nWidth; ++x)
                    if (src[y * stride + x / 8] & (0x80 >> (x % 8))) img.setPixel(x, y, 0xFFFFFFFFu);
        break;
    case 24:
        img = QImage(nWidth, nHeight, QImage::Format_RGB32);
        img.fill(Qt::black);
        if (src)
            for (int y = 0; y < nHeight; ++y) {
                // Source pixels are stored blue, green, red, hence the reversed indexes passed to
                // qRgb.
                const uchar* row = src + y * stride;
                for (int x = 0; x < nWidth; ++x) img.setPixel(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
            }
        break;
    case 32:
        // The bytes are copied unchanged, so colours are taken as already multiplied by their
        // alpha. At 32 bits the padded stride is exactly four bytes per pixel, which lets a whole
        // row be copied at once.
        img = QImage(nWidth, nHeight, QImage::Format_ARGB32_Premultiplied);
        img.fill(0);
        if (src)
            for (int y = 0; y < nHeight; ++y) std::memcpy(img.scanLine(y), src + y * stride, size_t(nWidth) * 4);
        break;
    default:
        return nullptr;
    }
    if (img.isNull()) return nullptr;
    return NewBitmap(std::move(img), static_cast<int>(nBitCount), false);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT, void** ppvBits, HANDLE, DWORD)
{
    // Cleared first so that each failure return leaves the caller with a null pointer.
    if (ppvBits) *ppvBits = nullptr;
    if (!pbmi) return nullptr;
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    const int w = h.biWidth;
    const int hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (!SizeOk(w, hh) || (h.biBitCount != 32 && h.biBitCount != 24)) return nullptr;
    // BGR888 keeps the byte order of a 24-bit Windows row, so the caller can write such pixels
    // straight into the image.
    QImage img(w, hh, h.biBitCount == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_BGR888);
    if (img.isNull()) return nullptr;
    img.fill(0);
    HBITMAP hb = NewBitmap(std::move(img), h.biBitCount, true);
    // Taken only after the image has moved into the bitmap data, so the pointer addresses the
    // storage that the handle owns.
    if (ppvBits) *ppvBits = BitmapOf(hb)->image.bits();
    return hb;
}

namespace {

// The rows of a picture in a Windows layout: 32 bits BGRA or 24 bits BGR,
// each row padded to 4 bytes, bottom-up unless the height is negative.
struct DibLayout {
    int width = 0, height = 0, bits = 0, stride = 0;
    bool bottomUp = true;
    // Fills the fields from the header and reports whether the layout is usable; after false they
    // must not be relied on. A height of -100 gives 100 rows stored top-down. Five pixels at 24
    // bits need 15 bytes, and the stride rounds that up to 16.
    bool Read(const BITMAPINFOHEADER& h)
    {
        width = h.biWidth;
        height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        bottomUp = h.biHeight > 0;
        bits = h.biBitCount;
        stride = ((width * bits + 31) / 32) * 4;
        return width > 0 && height > 0 && (bits == 32 || bits == 24);
    }
    int Row(int y) const { return bottomUp ? height - 1 - y : y; }
};

} // namespace

// Works in two ways: without a buffer it fills in the header and returns the height, otherwise it
// copies scan lines and returns how many were written. For copying, the header must match the
// bitmap's size exactly, since nothing is scaled.
int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT)
{
    BitmapData* b = BitmapOf(hbm);
    if (!b || !lpbmi) return 0;
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    if (!lpvBits) {
        // Only the header is asked for.
        h.biWidth = b->image.width();
        h.biHeight = b->image.height();
        h.biPlanes = 1;
        // A depth set by the caller is kept and used for the size below. For 10 by 4 pixels at 24
        // bits, a row takes 32 bytes and biSizeImage becomes 128.
        if (h.biBitCount == 0) h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(((h.biWidth * h.biBitCount + 31) / 32) * 4 * h.biHeight);
        return h.biHeight;
    }
    DibLayout l;
    if (!l.Read(h) || l.width != b->image.width() || l.height != b->image.height()) return 0;
    // The owning context's painter is closed before the pixels are read; its next Begin opens a
    // new one.
    if (b->selectedIn) b->selectedIn->EndOwn();
    const QImage src = b->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto* out = static_cast<uchar*>(lpvBits);
    int rows = 0;
    for (UINT i = 0; i < cLines && int(start + i) < l.height; ++i, ++rows) {
        // Scan line numbers count from the bottom in a bottom-up layout.
        const int y = l.bottomUp ? l.height - 1 - int(start + i) : int(start + i);
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uchar* row = out + size_t(i) * l.stride;
        for (int x = 0; x < l.width; ++x) {
            if (l.bits == 32) {
                std::memcpy(row + 4 * x, &in[x], 4);
                // The conversion above gave opaque pictures an alpha of 255; the caller gets 0 in
                // that unused byte instead.
                if (!b->image.hasAlphaChannel()) row[4 * x + 3] = 0;
            } else {
                row[3 * x] = qBlue(in[x]);
                row[3 * x + 1] = qGreen(in[x]);
                row[3 * x + 2] = qRed(in[x]);
            }
        }
    }
    return rows;
}

// The reverse of GetDIBits, with the same exact size match and the same line numbering. The
// header's depth describes the source and need not equal the bitmap's own depth.
int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT)
{
    BitmapData* b = BitmapOf(hbm);
    DibLayout l;
    if (!b || !lpbmi || !lpBits || !l.Read(lpbmi->bmiHeader)) return 0;
    if (l.width != b->image.width() || l.height != b->image.height()) return 0;
    if (b->selectedIn) b->selectedIn->EndOwn();
    const auto* in = static_cast<const uchar*>(lpBits);
    const bool alpha = b->image.hasAlphaChannel();
    int rows = 0;
    for (UINT i = 0; i < cLines && int(start + i) < l.height; ++i, ++rows) {
        const int y = l.bottomUp ? l.height - 1 - int(start + i) : int(start + i);
        const uchar* row = in + size_t(i) * l.stride;
        for (int x = 0; x < l.width; ++x) {
            QRgb v;
            if (l.bits == 32) {
                std::memcpy(&v, row + 4 * x, 4);
                // RGB32 images expect 0xFF in the top byte, while the fourth byte of a source
                // pixel may hold anything.
                if (!alpha) v |= 0xFF000000u;
            } else {
                v = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            }
            // A BGR888 row has three bytes per pixel, so writing it as QRgb values would run
            // across neighbouring pixels; setPixel does the packing.
            if (b->image.format() == QImage::Format_BGR888)
                b->image.setPixel(x, y, v | 0xFF000000u);
            else
                reinterpret_cast<QRgb*>(b->image.scanLine(y))[x] = v;
        }
    }
    return rows;
}

// Serves only bitmaps from files; another type, or a call without LR_LOADFROMFILE, returns null.
// The picture is stretched to cx by cy without keeping its proportions, unless LR_DEFAULTSIZE is
// set or either size is not positive.
HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    if (type != IMAGE_BITMAP || !(fuLoad & LR_LOADFROMFILE)) return nullptr;
    QImage img = Decode(LocalPath(name));
    if (img.isNull()) return nullptr;
    if (!(fuLoad & LR_DEFAULTSIZE) && cx > 0 && cy > 0 && (cx != img.width() || cy != img.height()))
        img = img.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool alpha = img.hasAlphaChannel();
    // Pixels are stored in 32 bits either way; the recorded depth of 24 or 32 tells whether the
    // file had alpha.
    return NewBitmap(img.convertToFormat(QImage::Format_ARGB32_Premultiplied), alpha ? 32 : 24, true);
}

// CBitmap

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
{
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* bm)
{
    return bm && Attach(::CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits));
}

// The argument is a file path, not a resource name, and the picture keeps its own size.
BOOL CBitmap::LoadBitmap(LPCTSTR lpszPath)
{
    return Attach(static_cast<HBITMAP>(::LoadImageW(nullptr, lpszPath, IMAGE_BITMAP, 0, 0,
                                                    LR_LOADFROMFILE | LR_CREATEDIBSECTION | LR_DEFAULTSIZE)));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const { return ::GetObject(m_hObject, sizeof(BITMAP), pBitMap); }

// Copies 32-bit rows from the top and only whole ones. With a width of 10 a row is 40 bytes, so a
// count of 100 copies two rows and returns 80.
DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const
{
    BitmapData* b = BitmapOf(m_hObject);
    if (!b || !lpBits) return 0;
    if (b->selectedIn) b->selectedIn->EndOwn();
    const QImage src = b->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const size_t row = size_t(src.width()) * 4;
    size_t done = 0;
    for (int y = 0; y < src.height() && done + row <= dwCount; ++y, done += row)
        std::memcpy(static_cast<uchar*>(lpBits) + done, src.constScanLine(y), row);
    return static_cast<DWORD>(done);
}

DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits)
{
    BitmapData* b = BitmapOf(m_hObject);
    // The copy below assumes four bytes per pixel, which a 24-bit DIB section does not have, so
    // that kind is refused.
    if (!b || !lpBits || b->image.format() == QImage::Format_BGR888) return 0;
    if (b->selectedIn) b->selectedIn->EndOwn();
    const size_t row = size_t(b->image.width()) * 4;
    const bool alpha = b->image.hasAlphaChannel();
    size_t done = 0;
    for (int y = 0; y < b->image.height() && done + row <= dwCount; ++y, done += row) {
        std::memcpy(b->image.scanLine(y), static_cast<const uchar*>(lpBits) + done, row);
        // Restores the opaque top byte that the raw copy may have overwritten.
        if (!alpha) {
            auto* px = reinterpret_cast<QRgb*>(b->image.scanLine(y));
            for (int x = 0; x < b->image.width(); ++x) px[x] |= 0xFF000000u;
        }
    }
    return static_cast<DWORD>(done);
}

CSize CBitmap::GetBitmapDimension() const { return CSize(0, 0); }
