// Gives an existing pop-up window (a dialog) the suite's frame: skinned
// background, title band, logo, bold title, a picture close button and
// rounded corners, and dragging by its top band. The window takes part through
// 0x0615 (paint under the frame's decorations), 0x0613 (paint on top) and
// 0x0614 (the close button was clicked; a non-zero DWLP_MSGRESULT keeps it).
#pragma once

#include "AfxWin.h"

class CVelImage;

class CVelSubClassWnd {
public:
    enum { MSG_PAINT_TOP = 0x0613, MSG_CLOSE = 0x0614, MSG_PAINT_BACK = 0x0615 };

    static BOOL SubClassWnd(HWND hWnd, bool bShowClose, bool bShowTitleBand, bool bDrag, bool bShowLogo,
                            CString strTitleImage);
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The skinning object of a window, or null.
    static CVelSubClassWnd* FromHandle(HWND hWnd);

    ~CVelSubClassWnd();
    CRect GetCloseRect() const { return m_rcClose; }
    int IsCloseHover() const { return m_bHover; }
    int IsClosePressed() const { return m_bPressed; }

private:
    CVelSubClassWnd(HWND hWnd, bool bShowClose, bool bShowTitleBand, bool bDrag, bool bShowLogo,
                    const CString& strTitleImage);
    // Returns true when the message was handled and must not reach the previous procedure.
    bool NewWindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void OnPaint();
    void DoPaint(CDC* pDC, CRect rc);
    void SetRegion();
    void OnMouseMove(CPoint pt);
    void OnMouseLeave();
    void OnLButtonDown(CPoint pt, LPARAM lParam);
    // False when the window is gone (its close handler destroyed it).
    bool OnLButtonUp();
    LRESULT OnNcDestroy(WPARAM wParam, LPARAM lParam);
    void InvalidateClose();

    HWND m_hWnd;
    HFONT m_hTitleFont = nullptr;
    CVelImage* m_pCloseNormal;
    CVelImage* m_pCloseHover;
    CVelImage* m_pClosePressed;
    CVelImage* m_pBack;
    CVelImage* m_pTitle;
    CVelImage* m_pLogo;
    WNDPROC m_pPrevProc = nullptr;
    int m_nLastWidth = 0;
    int m_nLastHeight = 0;
    int m_bTracking = 0;
    CRect m_rcClose{0, 0, 0, 0};
    int m_bHover = 0;
    int m_bPressed = 0;
    int m_bShowClose;
    int m_bShowTitleBand;
    int m_bDrag;
    int m_bShowLogo;
};
