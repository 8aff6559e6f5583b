// Horizontal progress bar: a 14-pixel track picture, a fill stretched from
// three pieces of its picture, and the caption with the percentage on top.
#pragma once

#include "AfxWin.h"
#include "ProgressCtrl.h"
#include "VelImage.h"

enum _ALIGN_TEXT_ { ALIGN_TEXT_LEFT = 0, ALIGN_TEXT_CENTER = 1, ALIGN_TEXT_RIGHT = 2 };

class CVelProgressCtrl : public CProgressCtrl {
public:
    CVelProgressCtrl();

    void ShowPercent(int bShow) { m_bShowPercent = bShow; }
    int IsShowPercent() const { return m_bShowPercent; }
    void SetTextAlign(_ALIGN_TEXT_ align) { m_nAlign = align; }
    _ALIGN_TEXT_ GetTextAlign() const { return m_nAlign; }
    void SetTextColor(COLORREF cr) { m_crText = cr; }
    COLORREF GetTextColor() const { return m_crText; }
    // What the parent shows behind the window, as a new bitmap the caller
    // deletes; null when there is nothing to copy from.
    static HBITMAP GetBackBitmapW(HWND hWnd);

    // The caption the next paint writes, and its colour.
    CString GetCaption() const;
    COLORREF GetCaptionColor() const;
    // The width of the fill's middle piece.
    int GetFillWidth() const;

    void PreSubclassWindow() override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    double Fraction() const;
    void Paint(CDC* target);

    COLORREF m_crText = RGB(0, 0, 0);
    _ALIGN_TEXT_ m_nAlign = ALIGN_TEXT_CENTER;
    int m_bShowPercent = 1;
    CVelImage* m_pTrack = nullptr;
    CVelImage* m_pFill = nullptr;
    CFont m_font;
};
