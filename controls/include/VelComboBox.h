// Drop-down list combo box with the skinned edits' look: a picture frame,
// the selection in the caption font and a picture drop arrow that follows
// the mouse. The list itself stays the system's.
#pragma once

#include "AfxWin.h"
#include "ComboBox.h"
#include "VelImage.h"

class CVelComboBox : public CComboBox {
public:
    enum { ITEM_HEIGHT = 24 };

    CVelComboBox();

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    // Paints the closed face.
    void DoPaint(CDC* pDC);
    void SetTextColor(COLORREF cr) { m_crText = cr; }
    int IsHovered() const { return m_bHover; }
    int IsPressed() const { return m_bPressed; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseHover(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

private:
    int m_bHover = 0;
    int m_bPressed = 0;
    COLORREF m_crText;
    CVelImage* m_pFrame = nullptr;
    CVelImage* m_pFrameHover = nullptr;
    CVelImage* m_pArrow = nullptr;
    CVelImage* m_pArrowHover = nullptr;
    CVelImage* m_pArrowPressed = nullptr;
    CFont m_font;
};
