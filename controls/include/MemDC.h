// Off-screen surface a control paints into; its destructor copies the
// result to the target in one step, so painting does not flicker.
#pragma once

#include "AfxGdi.h"

// The constructor either borrows the handles of a printing target or builds a bitmap the size of
// the area, and m_bMemDC records which, so that the destructor undoes the matching setup. The
// target is kept as a bare pointer and used again in the destructor, so it must outlive this
// object.
class CMemDC : public CDC {
public:
    CMemDC(CDC* pDC, const CRect& rect = CRect(0, 0, 0, 0), int bKeepCoords = 0)
        : m_pDC(pDC), m_bKeepCoords(bKeepCoords)
    {
        if (pDC->IsPrinting()) {
            m_bMemDC = FALSE;
            m_hDC = pDC->m_hDC;
            m_hAttribDC = pDC->m_hAttribDC;
            SetPrinting(TRUE);
            return;
        }
        m_rect = rect;
        // Only four zeros count as null; the area is then the target's clip box, in a paint
        // handler the part to be redrawn.
        if (m_rect.IsRectNull())
            pDC->GetClipBox(&m_rect);
        CreateCompatibleDC(pDC);
        m_bMemDC = m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height());
        if (!m_bMemDC)
            return;
        m_oldBitmap = SelectObject(&m_bitmap);
        if (m_bKeepCoords) {
            // With rect at (100, 50), drawing at (100, 50) lands on bitmap pixel (0, 0), so
            // callers keep the target's coordinates.
            SetWindowOrg(m_rect.left, m_rect.top);
            FillSolidRect(&m_rect, RGB(248, 249, 254));
        } else {
            FillSolidRect(0, 0, m_rect.Width(), m_rect.Height(), RGB(248, 249, 254));
        }
        SetBkMode(TRANSPARENT);
    }

    ~CMemDC()
    {
        if (m_bMemDC) {
            // BitBlt takes logical source coordinates, so a shifted origin needs the same offset
            // here.
            int sx = m_bKeepCoords ? m_rect.left : 0;
            int sy = m_bKeepCoords ? m_rect.top : 0;
            m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, sx, sy, SRCCOPY);
            // GDI does not delete a bitmap that is still selected, so the old one goes back first.
            SelectObject(m_oldBitmap);
        } else if (IsPrinting()) {
            // The handles belong to the printing target; clearing them keeps the base destructor
            // from deleting them.
            m_hDC = nullptr;
            m_hAttribDC = nullptr;
            return;
        }
        m_bitmap.DeleteObject();
        DeleteDC();
    }

    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    CMemDC* operator->() { return this; }
    operator CMemDC*() { return this; }
    BOOL IsMemDC() const { return m_bMemDC; }

private:
    CDC* m_pDC;
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    CRect m_rect;
    BOOL m_bMemDC = FALSE;
    int m_bKeepCoords;
};
