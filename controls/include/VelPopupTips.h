// A yellow balloon whose arrow points at a place on the screen, with optional
// "|"-separated lines and "<link>" words at its bottom right. It fades like
// the tool tip window; a hint with a code stops showing once one of its links
// was clicked (the code is then "1" in POPUPWNDCONFIG of VelClient.ini).
#pragma once

#include "AfxWin.h"
#include "VelControlApi.h"

#include <memory>
#include <vector>

namespace vel::skin {
class TipFade;
}

class CVelPopupTips : public CWnd {
public:
    enum { MSG_LINK = 0x2340 };
    struct Link {
        CString text;
        CRect rect;
    };

    static CVelPopupTips* GetInstance();
    static void DestroyInstance();

    CVelPopupTips();
    ~CVelPopupTips() override;

    int Create(CWnd* pParent, UINT nID);
    int ShowToolTips(CString text, CPoint anchor, ARROW_DIRECTION direction, CString code, int displayMs);
    // The window the shown tip points into (the caller of ShowPopupTips).
    void SetShownFor(HWND hWnd) { m_hShownFor = hWnd; }
    // A window put away (hidden, destroyed) takes the shared tip that points
    // into it or into a window inside it along: it would stand over whatever
    // shows there now.
    static void HideTipOf(HWND hWnd);

    ARROW_DIRECTION GetDirection() const { return m_direction; }
    CPoint GetAnchor() const { return m_ptAnchor; }
    CString GetText() const { return m_strText; }
    const std::vector<Link>& GetLinks() const { return m_links; }
    int GetAlpha() const;

    // Where the arrow goes for a bubble of W x H pointing at the anchor on the
    // screen: the direction after flipping off the screen's edges, and the
    // arrow's tip inside the window.
    static ARROW_DIRECTION AdjustDirection(ARROW_DIRECTION dir, CPoint anchor, int W, int H, CRect screen, CPoint& tip);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

private:
    int GetSize(int index) const { return index >= 0 && index < 9 ? m_sizes[index] : 0; }
    void SetSize(int index, int value)
    {
        if (index >= 0 && index < 9) m_sizes[index] = value;
    }
    void SetDefaultSizes(bool bDefault);
    static CString GetCurrentPath(bool bDoubleBackslash);
    bool IsLinkMode() const;
    CString ShownText() const;
    void SizeAndPlace(CRect box);
    CRgn* MakeShape(CRgn& shape, CPoint tip) const;
    CPoint ArrowTip();

    static CVelPopupTips* s_pInstance;
    int m_sizes[9] = {};
    std::unique_ptr<vel::skin::TipFade> m_fade;
    CPoint m_ptAnchor{0, 0};
    CPoint m_ptMouse{0, 0};
    CRect m_rcBubble{0, 0, 0, 0};
    CString m_strText;
    CString m_strCode;
    CFont m_font;
    int m_nLinkHeight = 0;
    std::vector<Link> m_links;
    COLORREF m_crLink = RGB(77, 145, 200);
    COLORREF m_crLinkHover = RGB(77, 145, 255);
    ARROW_DIRECTION m_direction = ARROW_BOTTOM_LEFT;
    CBrush m_brBorder;
    HWND m_hShownFor = nullptr;
};
