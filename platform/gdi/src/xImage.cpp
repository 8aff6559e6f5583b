/*
 * Loads, saves, edits and draws pictures, with a QImage holding the pixels. Load and Decode both
 * read through ReadFrom, while Save and Encode both write through WriteTo. Loading, decoding,
 * creating and importing a bitmap all store 32-bit ARGB, and the pixel loops cast scan lines
 * straight to QRgb. A null QImage stands for "no picture", which is what IsValid tests. Draw
 * paints with QPainter and honours alpha, while Stretch goes through a temporary opaque bitmap and
 * StretchBlt.
 */
#include "xImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <cstdlib>
#include <cstring>

#include "DC.h"
#include "GdiData.h"
#include "GdiPath.h"
#include "GdiQt.h"

using namespace vel::gdi;

namespace {

// Serves both as the reading hint and as the test for what can be written; null means the type has
// no Qt format name here.
const char* FormatName(DWORD type)
{
    switch (type) {
    case CXIMAGE_FORMAT_BMP: return "bmp";
    case CXIMAGE_FORMAT_GIF: return "gif";
    case CXIMAGE_FORMAT_JPG: return "jpg";
    case CXIMAGE_FORMAT_PNG: return "png";
    case CXIMAGE_FORMAT_ICO: return "ico";
    default: return nullptr;
    }
}

DWORD TypeOf(const QByteArray& format)
{
    const QByteArray f = format.toLower();
    if (f == "bmp") return CXIMAGE_FORMAT_BMP;
    if (f == "gif") return CXIMAGE_FORMAT_GIF;
    // Both spellings occur: Qt's detection reports "jpeg", while FormatName supplies "jpg".
    if (f == "jpg" || f == "jpeg") return CXIMAGE_FORMAT_JPG;
    if (f == "png") return CXIMAGE_FORMAT_PNG;
    if (f == "ico") return CXIMAGE_FORMAT_ICO;
    // A picture in another format that Qt can read still loads, but its type is then unknown.
    return CXIMAGE_FORMAT_UNKNOWN;
}

// Pictures are kept as straight (not premultiplied) ARGB, so that the colour
// of a fully transparent pixel survives as the file had it.
QImage Normalise(const QImage& img) { return img.convertToFormat(QImage::Format_ARGB32); }

// Writes *type only when a picture was read, so callers set it to their own hint beforehand.
QImage ReadFrom(QIODevice* dev, DWORD hint, DWORD* type)
{
    // The content decides; the hint only helps when the content says nothing.
    QByteArray format = QImageReader::imageFormat(dev);
    if (format.isEmpty() && FormatName(hint)) format = FormatName(hint);
    // Detecting the format only peeks at the device, so the reader still starts at the first byte.
    QImageReader reader(dev, format);
    QImage img = reader.read();
    if (img.isNull()) return img;
    *type = TypeOf(format);
    return img;
}

} // namespace

CxImage::CxImage() : m_image(std::make_unique<QImage>()) {}

CxImage::CxImage(DWORD imagetype) : m_image(std::make_unique<QImage>()), m_type(imagetype) {}

CxImage::CxImage(const TCHAR* filename, DWORD imagetype) : m_image(std::make_unique<QImage>())
{
    // The result is dropped here; callers find out through IsValid whether the picture loaded.
    Load(filename, imagetype);
}

// Copies the pixels deeply, along with the type, quality and transparency settings. The last error
// text is not carried over.
CxImage::CxImage(const CxImage& src) : m_image(std::make_unique<QImage>(src.m_image->copy()))
{
    m_type = src.m_type;
    m_quality = src.m_quality;
    m_transIndex = src.m_transIndex;
    m_transColor = src.m_transColor;
}

CxImage& CxImage::operator=(const CxImage& src)
{
    if (this != &src) {
        *m_image = src.m_image->copy();
        m_type = src.m_type;
        m_quality = src.m_quality;
        m_transIndex = src.m_transIndex;
        m_transColor = src.m_transColor;
    }
    return *this;
}

CxImage::~CxImage() = default;

const QImage& CxImage::Image() const { return *m_image; }

bool CxImage::Load(const TCHAR* filename, DWORD imagetype)
{
    // The old picture goes first, so a failed load leaves the object empty and not showing the
    // previous picture. The type changes only on success.
    Destroy();
    QFile file(LocalPath(filename));
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = "can't open the file";
        return false;
    }
    DWORD type = imagetype;
    QImage img = ReadFrom(&file, imagetype, &type);
    if (img.isNull()) {
        m_error = "the file is not a picture this program reads";
        return false;
    }
    *m_image = Normalise(img);
    m_type = type;
    m_error = "";
    return true;
}

bool CxImage::Decode(BYTE* buffer, DWORD size, DWORD imagetype)
{
    Destroy();
    if (!buffer || !size) return false;
    // This constructor copies the data, so the caller's buffer is not needed after the call. The
    // array must outlive the QBuffer that reads from it.
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    QBuffer dev(&bytes);
    dev.open(QIODevice::ReadOnly);
    DWORD type = imagetype;
    QImage img = ReadFrom(&dev, imagetype, &type);
    if (img.isNull()) {
        m_error = "the data is not a picture this program reads";
        return false;
    }
    *m_image = Normalise(img);
    m_type = type;
    return true;
}

namespace {

bool WriteTo(QIODevice* dev, const QImage& img, DWORD imagetype, int quality, const char** error)
{
    const char* format = FormatName(imagetype);
    // GIF has a name because it can be read, but writing it is refused.
    if (!format || imagetype == CXIMAGE_FORMAT_GIF) {
        *error = "this format cannot be written";
        return false;
    }
    QImageWriter writer(dev, format);
    if (imagetype == CXIMAGE_FORMAT_JPG) writer.setQuality(quality);
    // JPEG and BMP files carry no alpha: transparent parts become white.
    QImage out = img;
    if (imagetype == CXIMAGE_FORMAT_JPG || imagetype == CXIMAGE_FORMAT_BMP) {
        out = QImage(img.size(), QImage::Format_RGB32);
        out.fill(Qt::white);
        // The painter lives only in this block, so it has finished with the image before the
        // writer reads it. Half-transparent pixels blend: red with alpha 128 over white gives
        // about (255, 127, 127).
        QPainter p(&out);
        p.drawImage(0, 0, img);
    }
    if (!writer.write(out)) {
        *error = "writing the picture failed";
        return false;
    }
    return true;
}

} // namespace

bool CxImage::Save(const TCHAR* filename, DWORD imagetype)
{
    if (!IsValid()) return false;
    QFile file(LocalPath(filename));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = "can't create the file";
        return false;
    }
    if (!WriteTo(&file, *m_image, imagetype, m_quality, &m_error)) {
        // Opening has already truncated the file, so a failed write removes it instead of leaving
        // a partial picture behind.
        file.remove();
        return false;
    }
    return true;
}

bool CxImage::Encode(BYTE*& buffer, long& size, DWORD imagetype)
{
    // Cleared before any check, so the caller sees a null buffer and size 0 on every failure.
    buffer = nullptr;
    size = 0;
    if (!IsValid()) return false;
    QByteArray bytes;
    QBuffer dev(&bytes);
    dev.open(QIODevice::WriteOnly);
    if (!WriteTo(&dev, *m_image, imagetype, m_quality, &m_error)) return false;
    // The memory comes from malloc and belongs to the caller, who gives it back through
    // FreeMemory.
    buffer = static_cast<BYTE*>(std::malloc(static_cast<size_t>(bytes.size())));
    if (!buffer) return false;
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    size = static_cast<long>(bytes.size());
    return true;
}

void CxImage::FreeMemory(void* memblock) { std::free(memblock); }

// The palette argument is ignored.
bool CxImage::CreateFromHBITMAP(HBITMAP hbmp, HPALETTE)
{
    Destroy();
    BitmapData* b = BitmapOf(hbmp);
    if (!b || b->image.isNull()) return false;
    // A bitmap without alpha is opaque whatever its alpha bytes hold.
    *m_image = b->image.hasAlphaChannel() ? Normalise(b->image)
                                          : b->image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    m_type = CXIMAGE_FORMAT_BMP;
    return true;
}

bool CxImage::Create(DWORD dwWidth, DWORD dwHeight, DWORD, DWORD imagetype)
{
    Destroy();
    // Allows at most 2^28 pixels, so 16384 x 16384 just passes. The 64-bit product matters: in 32
    // bits, 65536 x 65536 would wrap to 0 and slip under the limit.
    if (!dwWidth || !dwHeight || qint64(dwWidth) * dwHeight > (qint64(1) << 28)) return false;
    *m_image = QImage(static_cast<int>(dwWidth), static_cast<int>(dwHeight), QImage::Format_ARGB32);
    if (m_image->isNull()) return false;
    // A new QImage holds undefined pixels; this makes them opaque black.
    m_image->fill(0xFF000000u);
    m_type = imagetype;
    return true;
}

// Drops the pixels only; type, quality and transparency settings stay for the next picture.
bool CxImage::Destroy()
{
    *m_image = QImage();
    return true;
}

bool CxImage::Clear(BYTE bval)
{
    if (!IsValid()) return false;
    // The alpha of the top left pixel is taken for the whole picture, so clearing an opaque
    // picture keeps it opaque.
    const QRgb alpha = m_image->pixel(0, 0) & 0xFF000000u;
    m_image->fill(alpha | qRgb(bval, bval, bval));
    return true;
}

bool CxImage::IsValid() const { return !m_image->isNull(); }
DWORD CxImage::GetWidth() const { return static_cast<DWORD>(m_image->width()); }
DWORD CxImage::GetHeight() const { return static_cast<DWORD>(m_image->height()); }
// Reports 24 bits although the pixels are stored in 32; alpha is asked for separately through
// AlphaIsValid.
WORD CxImage::GetBpp() const { return IsValid() ? 24 : 0; }

bool CxImage::AlphaIsValid() const
{
    // Stops at the first pixel that is not opaque, so a fully opaque picture costs a complete
    // scan.
    if (!IsValid()) return false;
    // The picture has an alpha channel when any pixel is not opaque.
    for (int y = 0; y < m_image->height(); ++y) {
        const auto* px = reinterpret_cast<const QRgb*>(m_image->constScanLine(y));
        for (int x = 0; x < m_image->width(); ++x)
            if (qAlpha(px[x]) != 255) return true;
    }
    return false;
}

// Nothing needs to be made, since the stored pixels already have an alpha byte. AlphaIsValid stays
// false until some pixel becomes less than opaque.
bool CxImage::AlphaCreate() { return IsValid(); }

void CxImage::AlphaDelete() { AlphaSet(255); }

// Overwrites the alpha of each pixel and keeps its colour bits. Without a picture the height is 0
// and the loop does not run.
void CxImage::AlphaSet(BYTE level)
{
    for (int y = 0; y < m_image->height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(m_image->scanLine(y));
        for (int x = 0; x < m_image->width(); ++x) px[x] = (px[x] & 0x00FFFFFFu) | (QRgb(level) << 24);
    }
}

RGBQUAD CxImage::RGBtoRGBQUAD(COLORREF cr) { return RGBQUAD{GetBValue(cr), GetGValue(cr), GetRValue(cr), 0}; }

COLORREF CxImage::RGBQUADtoRGB(RGBQUAD c) { return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue); }

RGBQUAD CxImage::GetPixelColor(long x, long y, bool bGetAlpha) const
{
    // A place outside the picture gives all zeros, the same answer as a black pixel read without
    // alpha.
    if (!IsValid() || !m_image->valid(static_cast<int>(x), static_cast<int>(y))) return RGBQUAD{0, 0, 0, 0};
    const QRgb v = m_image->pixel(static_cast<int>(x), static_cast<int>(y));
    return RGBQUAD{static_cast<BYTE>(qBlue(v)), static_cast<BYTE>(qGreen(v)), static_cast<BYTE>(qRed(v)),
                   static_cast<BYTE>(bGetAlpha ? qAlpha(v) : 0)};
}

void CxImage::SetPixelColor(long x, long y, RGBQUAD c, bool bSetAlpha)
{
    if (!IsValid() || !m_image->valid(static_cast<int>(x), static_cast<int>(y))) return;
    const QRgb old = m_image->pixel(static_cast<int>(x), static_cast<int>(y));
    // Without bSetAlpha the pixel keeps the alpha it had, and rgbReserved is ignored.
    m_image->setPixel(static_cast<int>(x), static_cast<int>(y),
                      qRgba(c.rgbRed, c.rgbGreen, c.rgbBlue, bSetAlpha ? c.rgbReserved : qAlpha(old)));
}

long CxImage::Draw(HDC hdc, long x, long y, long cx, long cy, RECT* pClipRect, bool bSmooth)
{
    if (!IsValid()) return 0;
    // A negative width or height means the picture's own size, while zero draws nothing and still
    // counts as success.
    if (cx < 0) cx = m_image->width();
    if (cy < 0) cy = m_image->height();
    if (cx == 0 || cy == 0) return 1;
    DcData* d = DcOf(hdc);
    QPainter* p = d ? d->Begin() : nullptr;
    if (!p) return 0;
    QImage img = *m_image;
    if (IsTransparent()) {
        // Keying out the transparent colour works on a copy, so the stored picture keeps its
        // pixels.
        img = img.copy();
        // The key is compared on the colour bits alone, so a pixel matches whatever its alpha is.
        const QRgb key = qRgb(m_transColor.rgbRed, m_transColor.rgbGreen, m_transColor.rgbBlue) & 0x00FFFFFFu;
        for (int row = 0; row < img.height(); ++row) {
            auto* px = reinterpret_cast<QRgb*>(img.scanLine(row));
            for (int col = 0; col < img.width(); ++col)
                if ((px[col] & 0x00FFFFFFu) == key) px[col] = 0;
        }
    }
    // Narrows the clip the painter already has instead of replacing it.
    if (pClipRect) p->setClipRect(Rect(*pClipRect), Qt::IntersectClip);
    p->setRenderHint(QPainter::SmoothPixmapTransform, bSmooth);
    p->drawImage(QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(cx), static_cast<int>(cy)), img);
    return 1;
}

long CxImage::Draw(HDC hdc, const RECT& rect, RECT* pClipRect, bool bSmooth)
{
    // A rectangle whose right edge lies left of its left edge gives a negative width, which the
    // other overload reads as the picture's own width.
    return Draw(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, pClipRect, bSmooth);
}

long CxImage::Stretch(HDC hdc, long xoffset, long yoffset, long xsize, long ysize, DWORD dwRop)
{
    if (!IsValid()) return 0;
    // MakeBitmap drops alpha, so transparent pixels are copied with the colour stored under them.
    HBITMAP bmp = MakeBitmap(hdc);
    HDC mem = ::CreateCompatibleDC(hdc);
    // The previous object must be selected back before the context and the bitmap are deleted,
    // since GDI does not delete a bitmap that is still selected.
    HGDIOBJ old = ::SelectObject(mem, bmp);
    const BOOL ok = ::StretchBlt(hdc, static_cast<int>(xoffset), static_cast<int>(yoffset), static_cast<int>(xsize),
                                 static_cast<int>(ysize), mem, 0, 0, m_image->width(), m_image->height(), dwRop);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::DeleteObject(bmp);
    return ok ? 1 : 0;
}

long CxImage::Stretch(HDC hdc, const RECT& rect, DWORD dwRop)
{
    return Stretch(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, dwRop);
}

bool CxImage::Crop(long left, long top, long right, long bottom, CxImage* iDst)
{
    if (!IsValid()) return false;
    // The wanted area is cut to the picture: on a 100 x 80 picture, (90, 70, 120, 100) leaves the
    // 10 x 10 corner. An area wholly outside is refused.
    const QRect want = Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom))
                           .normalized()
                           .intersected(m_image->rect());
    if (want.isEmpty()) return false;
    CxImage* target = iDst ? iDst : this;
    // Copies the settings to the destination as well; its pixels are then replaced by the cut
    // part, and this picture stays as it was.
    if (iDst) *iDst = *this;
    *target->m_image = m_image->copy(want);
    return true;
}

bool CxImage::Resample(long newx, long newy, int mode, CxImage* iDst)
{
    // The same limit of 2^28 pixels as in Create, checked before scaling allocates anything. Mode
    // 1 takes the fast, unsmoothed scaling and all other modes the smooth one.
    if (!IsValid() || newx <= 0 || newy <= 0 || qint64(newx) * newy > (qint64(1) << 28)) return false;
    CxImage* target = iDst ? iDst : this;
    if (iDst) *iDst = *this;
    *target->m_image = m_image->scaled(static_cast<int>(newx), static_cast<int>(newy), Qt::IgnoreAspectRatio,
                                       mode == 1 ? Qt::FastTransformation : Qt::SmoothTransformation);
    return !target->m_image->isNull();
}

// Swaps left and right; both arguments are ignored.
bool CxImage::Mirror(bool, bool)
{
    if (!IsValid()) return false;
    *m_image = m_image->mirrored(true, false);
    return true;
}

// Swaps top and bottom; both arguments are ignored.
bool CxImage::Flip(bool, bool)
{
    if (!IsValid()) return false;
    *m_image = m_image->mirrored(false, true);
    return true;
}

// The caller owns the returned bitmap and must delete it, as Stretch does. Both arguments are
// ignored.
HBITMAP CxImage::MakeBitmap(HDC, bool)
{
    if (!IsValid()) return nullptr;
    // The colour bits as they are, alpha dropped.
    QImage opaque = m_image->copy();
    for (int y = 0; y < opaque.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(opaque.scanLine(y));
        // Sets the alpha byte and keeps the colour: 0x00FF0000, a fully transparent red, becomes
        // 0xFFFF0000.
        for (int x = 0; x < opaque.width(); ++x) px[x] |= 0xFF000000u;
    }
    return NewBitmap(opaque.convertToFormat(QImage::Format_RGB32), 24, true);
}
