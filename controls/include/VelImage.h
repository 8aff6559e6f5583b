// One decoded skin picture with plain, stretched, partial and nine-grid drawing.
#pragma once

#include "AfxGdi.h"
#include "xImage.h"

class CVelImage {
public:
    CVelImage();
    ~CVelImage();
    CVelImage(const CVelImage&) = delete;
    CVelImage& operator=(const CVelImage&) = delete;

    bool LoadImageW(const wchar_t* path);
    static unsigned long GetImageType(const wchar_t* path);
    // Each call replaces the handle of the previous call; the picture owns it.
    HBITMAP GetImageHandle();
    bool Draw(HDC hdc, CRect rc);
    bool Draw(HDC hdc, int x, int y, int cx, int cy);
    bool StretchBlt(HDC hdc, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy);
    bool Draw9grid(HDC hdc, CRect rc, CRect border);
    bool IsValid() const { return m_image.IsValid(); }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    CString GetPicPath() const { return m_strPath; }
    unsigned long GetFormat() const { return m_dwFormat; }

private:
    void DeleteHandle();
    bool DrawCropped(HDC hdc, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy);

    HBITMAP m_hBitmap = nullptr;
    CxImage m_image;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CString m_strPath;
    unsigned long m_dwFormat = CXIMAGE_FORMAT_BMP;
};
