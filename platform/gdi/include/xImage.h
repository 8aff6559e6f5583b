// CxImage: the picture class the system's code loads, draws, crops and saves
// pictures with (BMP, GIF, JPEG and PNG; alpha kept).
#pragma once

#include <memory>

#include "AfxString.h"
#include "GdiTypes.h"

class QImage;

enum ENUM_CXIMAGE_FORMATS {
    CXIMAGE_FORMAT_UNKNOWN = 0,
    CXIMAGE_FORMAT_BMP = 1,
    CXIMAGE_FORMAT_GIF = 2,
    CXIMAGE_FORMAT_JPG = 3,
    CXIMAGE_FORMAT_PNG = 4,
    CXIMAGE_FORMAT_ICO = 5,
};

class CxImage {
public:
    CxImage();
    explicit CxImage(DWORD imagetype);
    CxImage(const TCHAR* filename, DWORD imagetype);
    CxImage(const CxImage& src);
    CxImage& operator=(const CxImage& src);
    virtual ~CxImage();

    // Loading and saving. A type of CXIMAGE_FORMAT_UNKNOWN (or a wrong one)
    // lets the file's content decide; saving needs a known type (GIF cannot
    // be written).
    bool Load(const TCHAR* filename, DWORD imagetype = CXIMAGE_FORMAT_UNKNOWN);
    bool Save(const TCHAR* filename, DWORD imagetype);
    bool Decode(BYTE* buffer, DWORD size, DWORD imagetype);
    // The encoded file in a buffer the caller frees with FreeMemory.
    bool Encode(BYTE*& buffer, long& size, DWORD imagetype);
    static void FreeMemory(void* memblock);
    bool CreateFromHBITMAP(HBITMAP hbmp, HPALETTE hpal = nullptr);
    bool Create(DWORD dwWidth, DWORD dwHeight, DWORD wBpp, DWORD imagetype = CXIMAGE_FORMAT_UNKNOWN);
    bool Copy(const CxImage& src) { *this = src; return IsValid(); }
    bool Destroy();
    bool Clear(BYTE bval = 0);

    bool IsValid() const;
    DWORD GetWidth() const;
    DWORD GetHeight() const;
    WORD GetBpp() const;
    DWORD GetType() const { return m_type; }
    const char* GetLastError() const { return m_error; }
    void SetJpegQuality(BYTE q) { m_quality = q > 100 ? 100 : q; }
    BYTE GetJpegQuality() const { return m_quality; }

    // Alpha channel
    bool AlphaIsValid() const;
    bool AlphaCreate();
    void AlphaDelete();
    void AlphaSet(BYTE level);

    // A colour drawn as transparent, as the original's palette index did: the
    // key applies while the index is 0 or more.
    void SetTransIndex(long idx) { m_transIndex = idx; }
    long GetTransIndex() const { return m_transIndex; }
    void SetTransColor(RGBQUAD rgb) { m_transColor = rgb; }
    RGBQUAD GetTransColor() const { return m_transColor; }
    bool IsTransparent() const { return m_transIndex >= 0; }
    static RGBQUAD RGBtoRGBQUAD(COLORREF cr);
    static COLORREF RGBQUADtoRGB(RGBQUAD c);

    // Pixels with y counted from the top.
    RGBQUAD GetPixelColor(long x, long y, bool bGetAlpha = true) const;
    void SetPixelColor(long x, long y, RGBQUAD c, bool bSetAlpha = false);

    // Drawing onto a device context. cx or cy of -1 takes the picture's own
    // size; the alpha channel blends, the transparent colour keys out.
    long Draw(HDC hdc, long x = 0, long y = 0, long cx = -1, long cy = -1, RECT* pClipRect = nullptr,
              bool bSmooth = false);
    long Draw(HDC hdc, const RECT& rect, RECT* pClipRect = nullptr, bool bSmooth = false);
    long Stretch(HDC hdc, long xoffset, long yoffset, long xsize, long ysize, DWORD dwRop = SRCCOPY);
    long Stretch(HDC hdc, const RECT& rect, DWORD dwRop = SRCCOPY);

    // Changes; with a destination the result goes there and this picture stays.
    bool Crop(long left, long top, long right, long bottom, CxImage* iDst = nullptr);
    bool Crop(const RECT& rect, CxImage* iDst = nullptr) { return Crop(rect.left, rect.top, rect.right, rect.bottom, iDst); }
    // mode 1 is nearest pixel; the others are smooth.
    bool Resample(long newx, long newy, int mode = 1, CxImage* iDst = nullptr);
    bool Mirror(bool bMirrorSelection = false, bool bMirrorAlpha = true);
    bool Flip(bool bFlipSelection = false, bool bFlipAlpha = true);

    // A new device-independent bitmap of the picture without its alpha; the
    // caller deletes it.
    HBITMAP MakeBitmap(HDC hdc = nullptr, bool bTransparency = false);

    // The picture itself, for the drawing layer and tests.
    const QImage& Image() const;

private:
    std::unique_ptr<QImage> m_image;
    DWORD m_type = CXIMAGE_FORMAT_UNKNOWN;
    BYTE m_quality = 90;
    long m_transIndex = -1;
    RGBQUAD m_transColor{0, 0, 0, 0};
    const char* m_error = "";
};
