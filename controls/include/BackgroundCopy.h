// What the parent painted behind a control, kept at each background erase so
// that transparent parts of skin pictures show it.
#pragma once

#include <memory>

#include "AfxGdi.h"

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

} // namespace vel::skin
