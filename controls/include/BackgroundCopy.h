// What the parent painted behind a control, kept at each background erase so
// that transparent parts of skin pictures show it.
#pragma once

#include <memory>

#include "AfxGdi.h"
#include "AfxWin.h"
#include "PaintDC.h"
#include "xImage.h"

namespace vel::skin {

class BackgroundCopy {
public:
    ~BackgroundCopy() { Drop(); }
    void Take(CDC* from, const CRect& client)
    {
        Drop();
        m_dc = std::make_unique<CDC>();
        m_bmp = std::make_unique<CBitmap>();
        m_dc->CreateCompatibleDC(from);
        m_bmp->CreateCompatibleBitmap(from, client.Width(), client.Height());
        m_old = m_dc->SelectObject(m_bmp.get());
        // A window whose pixels cannot be read keeps no copy: the off-screen
        // surface's dialog colour shows instead of an empty (black) copy.
        if (!m_dc->BitBlt(0, 0, client.Width(), client.Height(), from, client.left, client.top, SRCCOPY)) Drop();
    }
    // Copies the kept pixels to (x, y) of the target; nothing before the first erase.
    void Put(CDC* to, int x, int y, int cx, int cy) const
    {
        if (m_dc) to->BitBlt(x, y, cx, cy, m_dc.get(), 0, 0, SRCCOPY);
    }

private:
    void Drop()
    {
        if (m_dc && m_old) m_dc->SelectObject(m_old);
        m_old = nullptr;
        m_bmp.reset();
        m_dc.reset();
    }
    std::unique_ptr<CDC> m_dc;
    std::unique_ptr<CBitmap> m_bmp;
    CBitmap* m_old = nullptr;
};

// Outside painting a window context draws on a scratch surface that is never
// shown; a copy of it is all black and must not cover the control.
inline bool IsBlank(HBITMAP bmp)
{
    CxImage img;
    if (!img.CreateFromHBITMAP(bmp)) return true;
    for (DWORD y = 0; y < img.GetHeight(); ++y)
        for (DWORD x = 0; x < img.GetWidth(); ++x) {
            RGBQUAD c = img.GetPixelColor(static_cast<long>(x), static_cast<long>(y), false);
            if (c.rgbRed || c.rgbGreen || c.rgbBlue) return false;
        }
    return true;
}

// A new bitmap (the caller deletes it) of what the parent shows behind a
// window; null when the window has no parent or the parent's pixels cannot
// be read, rather than a black copy.
inline HBITMAP ParentBitmap(HWND hWnd)
{
    CWnd* wnd = ::IsWindow(hWnd) ? CWnd::FromHandle(hWnd) : nullptr;
    CWnd* parent = wnd ? wnd->GetParent() : nullptr;
    if (!parent) return nullptr;
    CRect rc;
    wnd->GetWindowRect(&rc);
    parent->ScreenToClient(&rc);
    CClientDC from(parent);
    CDC mem;
    if (!mem.CreateCompatibleDC(&from)) return nullptr;
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&from, rc.Width(), rc.Height());
    CBitmap* old = mem.SelectObject(&bmp);
    const BOOL copied = mem.BitBlt(0, 0, rc.Width(), rc.Height(), &from, rc.left, rc.top, SRCCOPY);
    mem.SelectObject(old);
    if (!copied || IsBlank(static_cast<HBITMAP>(bmp.GetSafeHandle()))) return nullptr;
    return static_cast<HBITMAP>(bmp.Detach());
}

} // namespace vel::skin
