// The report lists' header: flat skin, sort arrows, adjacent columns with
// equal captions merged into one caption, and a height the list chooses.
#pragma once

#include "AfxWin.h"
#include "ListCtrl.h"

class CVelHeaderCtrl : public CHeaderCtrl {
public:
    CVelHeaderCtrl();
    ~CVelHeaderCtrl() override;

    void SetHeight(int height) { m_nHeight = height; }
    int GetHeight() const { return m_nHeight; }
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    virtual void DrawHeaderItem(CDC* pDC, CRect rect, HDITEM* pItem);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnLayout(WPARAM wParam, LPARAM lParam);

    int m_nSpacing = 2;
    COLORREF m_crSeparator = RGB(202, 211, 223);
    COLORREF m_crLight = RGB(255, 255, 255);
    COLORREF m_crBack = RGB(248, 249, 254);
    COLORREF m_crText = RGB(60, 60, 60);
    CFont m_font;
    int m_nHeight = 0;
};
