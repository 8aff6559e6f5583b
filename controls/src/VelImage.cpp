/*
 * Loads a picture file and draws it whole, cropped or as a nine-part frame. The decoded picture
 * sits in m_image, and a GDI bitmap may sit beside it in m_hBitmap: BMP files get one on loading,
 * other formats when GetImageHandle is called. Draw works from the decoded picture, while
 * StretchBlt and Draw9grid choose between the two. Both belong to the object and are dropped on
 * reload.
 */
#include "VelImage.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "FileSystem.h"
#include "Util.h"

CVelImage::CVelImage() = default;

CVelImage::~CVelImage()
{
    DeleteHandle();
    m_image.Destroy();
    m_strPath.Empty();
}

void CVelImage::DeleteHandle()
{
    if (m_hBitmap) ::DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
}

// Judges by content, not by extension. A missing file gives UNKNOWN, which makes LoadImageW fail;
// a file that cannot be opened or matches no signature is tried as BMP.
unsigned long CVelImage::GetImageType(const wchar_t* path)
{
    if (!path || !CUtil::FileIsExist(path)) return CXIMAGE_FORMAT_UNKNOWN;
    FILE* f = std::fopen(vel::NativePath(path).c_str(), "rb");
    if (!f) return CXIMAGE_FORMAT_BMP;
    // One byte more than is read, so the text always ends in a zero.
    char head[33] = {};
    size_t n = std::fread(head, 1, 32, f);
    (void)n;
    std::fclose(f);
    // Both strings stop at the first zero byte, as the header sniff always did.
    std::string a(head);
    // A JFIF file has a zero at offset 4, which ends the first string before the marker; starting
    // at offset 5 reaches the letters at 6.
    std::string b(head + 5);
    if (a.find("BM") != std::string::npos) return CXIMAGE_FORMAT_BMP;
    if (b.find("JFIF") != std::string::npos) return CXIMAGE_FORMAT_JPG;
    if (a.find("GIF89a") != std::string::npos) return CXIMAGE_FORMAT_GIF;
    if (b.find("xif") != std::string::npos) return CXIMAGE_FORMAT_JPG;
    if (a.find("NG") != std::string::npos) return CXIMAGE_FORMAT_PNG;
    return CXIMAGE_FORMAT_BMP;
}

bool CVelImage::LoadImageW(const wchar_t* path)
{
    m_dwFormat = GetImageType(path);
    DeleteHandle();
    m_image.Destroy();
    // A null path comes back as UNKNOWN, so Load is not reached with it. On failure the old
    // picture is already gone and the size is 0 by 0.
    if (m_dwFormat == CXIMAGE_FORMAT_UNKNOWN || !m_image.Load(path, m_dwFormat)) {
        m_nWidth = m_nHeight = 0;
        return false;
    }
    if (m_dwFormat == CXIMAGE_FORMAT_BMP) {
        m_hBitmap = static_cast<HBITMAP>(
            ::LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION | LR_DEFAULTSIZE));
        // When the system loader refuses the file, the decoded picture supplies the bitmap
        // instead.
        if (!m_hBitmap) m_hBitmap = m_image.MakeBitmap();
        BITMAP bm{};
        if (m_hBitmap && ::GetObject(m_hBitmap, sizeof(bm), &bm)) {
            m_nWidth = bm.bmWidth;
            m_nHeight = bm.bmHeight;
        } else {
            m_nWidth = static_cast<int>(m_image.GetWidth());
            m_nHeight = static_cast<int>(m_image.GetHeight());
        }
    } else {
        m_nWidth = static_cast<int>(m_image.GetWidth());
        m_nHeight = static_cast<int>(m_image.GetHeight());
    }
    m_strPath = path;
    return true;
}

// Builds a new bitmap on each call while the decoded picture is valid and deletes the one returned
// before. Callers must neither delete the handle nor keep it past the next call or a reload.
// Afterwards Draw9grid takes its GDI branch for this picture, whatever the format.
HBITMAP CVelImage::GetImageHandle()
{
    if (!m_image.IsValid()) return m_hBitmap;
    DeleteHandle();
    m_hBitmap = m_image.MakeBitmap();
    BITMAP bm{};
    if (m_hBitmap && ::GetObject(m_hBitmap, sizeof(bm), &bm)) {
        m_nWidth = bm.bmWidth;
        m_nHeight = bm.bmHeight;
    }
    return m_hBitmap;
}

bool CVelImage::Draw(HDC hdc, CRect rc)
{
    return Draw(hdc, rc.left, rc.top, rc.Width(), rc.Height());
}

bool CVelImage::Draw(HDC hdc, int x, int y, int cx, int cy)
{
    if (!m_image.IsValid()) return false;
    // Only both sizes at zero mean natural size; a single zero is passed on as it is.
    if (cx == 0 && cy == 0) {
        cx = m_nWidth;
        cy = m_nHeight;
    }
    if (m_dwFormat == CXIMAGE_FORMAT_BMP) {
        // Magenta is the see-through colour for BMP pictures.
        m_image.SetTransColor(CxImage::RGBtoRGBQUAD(RGB(255, 0, 255)));
        m_image.SetTransIndex(0);
    }
    m_image.Draw(hdc, x, y, cx, cy, nullptr, true);
    return true;
}

bool CVelImage::DrawCropped(HDC hdc, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy)
{
    // An empty part counts as drawn, so Draw9grid can pass its parts on without checking them.
    if (cx <= 0 || cy <= 0 || scx <= 0 || scy <= 0) return true;
    CxImage part;
    // Crop takes edges, not sizes: sx 10 with scx 20 cuts 10 to 30.
    if (!m_image.Crop(sx, sy, sx + scx, sy + scy, &part)) return false;
    part.Draw(hdc, x, y, cx, cy, nullptr, false);
    return true;
}

bool CVelImage::StretchBlt(HDC hdc, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy)
{
    // This branch copies opaquely, so magenta pixels stay visible here, unlike in Draw.
    if (m_dwFormat == CXIMAGE_FORMAT_BMP && m_hBitmap) {
        HDC mem = ::CreateCompatibleDC(hdc);
        HGDIOBJ old = ::SelectObject(mem, m_hBitmap);
        ::StretchBlt(hdc, x, y, cx, cy, mem, sx, sy, scx, scy, SRCCOPY);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
        return true;
    }
    if (!m_image.IsValid()) return false;
    return DrawCropped(hdc, x, y, cx, cy, sx, sy, scx, scy);
}

// Corners keep their size, edges stretch one way and the centre both ways. A 30x20 picture with
// borders of 5, drawn into 100x40, keeps 5x5 corners and stretches its 20x10 centre to 90x30.
bool CVelImage::Draw9grid(HDC hdc, CRect rc, CRect border)
{
    const int W = m_nWidth, H = m_nHeight;
    const int L = border.left, T = border.top, R = border.right, B = border.bottom;
    const int x0 = rc.left, y0 = rc.top, x1 = rc.right, y1 = rc.bottom;
    struct Part {
        int sx, sy, sw, sh, dx, dy, dw, dh;
        bool corner;
    };
    // The order matters: the GDI loop below knows the centre by its index, 8, so it must stay
    // last.
    const Part parts[] = {
        {0, 0, L, T, x0, y0, L, T, true},
        {W - R, 0, R, T, x1 - R, y0, R, T, true},
        {W - R, H - B, R, B, x1 - R, y1 - B, R, B, true},
        {0, H - B, L, B, x0, y1 - B, L, B, true},
        {0, T, L, H - B - T, x0, y0 + T, L, (y1 - B) - (y0 + T), false},
        {L, 0, W - R - L, T, x0 + L, y0, (x1 - R) - (x0 + L), T, false},
        {W - R, T, R, H - B - T, x1 - R, y0 + T, R, (y1 - B) - (y0 + T), false},
        {L, H - B, W - R - L, B, x0 + L, y1 - B, (x1 - R) - (x0 + L), B, false},
        {L, T, W - R - L, H - B - T, x0 + L, y0 + T, (x1 - R) - (x0 + L), (y1 - B) - (y0 + T), false},
    };
    if (m_hBitmap) {
        HDC mem = ::CreateCompatibleDC(hdc);
        HGDIOBJ old = ::SelectObject(mem, m_hBitmap);
        for (size_t i = 0; i < std::size(parts); ++i) {
            const Part& p = parts[i];
            // A target 8 wide with borders of 5 leaves a centre of -2; GDI would mirror a negative
            // size, so such parts are skipped.
            if (p.dw <= 0 || p.dh <= 0 || p.sw <= 0 || p.sh <= 0) continue;
            if (p.corner) {
                ::TransparentBlt(hdc, p.dx, p.dy, p.dw, p.dh, mem, p.sx, p.sy, p.sw, p.sh, RGB(255, 0, 255));
            } else if (i == 8) {
                // HALFTONE averages pixels in the stretched centre; the caller's mode is put back
                // afterwards.
                int oldMode = ::SetStretchBltMode(hdc, HALFTONE);
                ::StretchBlt(hdc, p.dx, p.dy, p.dw, p.dh, mem, p.sx, p.sy, p.sw, p.sh, SRCCOPY);
                ::SetStretchBltMode(hdc, oldMode);
            } else {
                ::StretchBlt(hdc, p.dx, p.dy, p.dw, p.dh, mem, p.sx, p.sy, p.sw, p.sh, SRCCOPY);
            }
        }
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
    } else if (m_image.IsValid()) {
        for (const Part& p : parts)
            DrawCropped(hdc, p.dx, p.dy, p.dw, p.dh, p.sx, p.sy, p.sw, p.sh);
    }
    return true;
}
