// Owner-drawn check box: a 15x15 mark from a strip of six frames (unchecked
// and checked; normal, hover, pressed) and the caption to its right.
#pragma once

#include <memory>

#include "AfxWin.h"
#include "Button.h"
#include "BackgroundCopy.h"
#include "VelImage.h"

class CVelCheckBox : public CButton {
public:
    CVelCheckBox();

    int GetCheck() const { return m_bChecked; }
    int GetBtnCheck() const { return m_bChecked; }
    // Stores the value; the picture follows at the next paint.
    void SetCheck(int nCheck);
    void SetBtnCheck(int) {}
    void SetBackColor(COLORREF cr) { m_crBack = cr; }
    void InvalidateR(int);
    void SkinDataUpDate();
    // 0 normal, 1 hover, 2 pressed: the row of the strip the next paint uses.
    int GetDrawRow() const;

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseLeave() override;
    void OnMouseHover(UINT nFlags, CPoint point) override;

private:
    vel::skin::BackgroundCopy m_back;
    int m_nMarkWidth = 15;
    int m_nMarkHeight = 15;
    COLORREF m_crText;
    CVelImage* m_pCheck = nullptr;
    COLORREF m_crBack = 0;
    int m_bChecked = 0;
    int m_bPressed = 0;
    int m_bHover = 0;
    int m_bTracking = 0;
    CFont m_font;
};
