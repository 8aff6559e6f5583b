// One item of a group of exclusive tool items: an icon above a caption with
// an optional hot badge, or (tabs mode) a tab-like switch. Checked on the
// press; the rest of the dialog group unchecks on the posted 0x0500. Creation,
// caption font and colours, keys and the check query are the radio button's.
#pragma once

#include "AfxWin.h"
#include "BackgroundCopy.h"
#include "VelImage.h"
#include "VelRadioBox.h"

class CVelToolRadio : public CVelRadioBox {
public:
    CVelToolRadio();

    void SetItemImage(CString path);
    void SetBackImage(CString hover, CString pressed);
    void SetTabsImage(CString item, CString hover, CString pressed);
    void SetTabs(int bTabs);
    void SetTextVisable(int bVisible) { m_bTextVisible = bVisible; }
    void SetXPos(int x) { m_nTextX = x; }
    void SetYPos(int y) { m_nIconHeight = y; }
    void SetHotStatus(int bHot);
    int GetHotStatus() const { return m_bHot; }
    void SetTip(CString tip) { m_strTip = tip; }
    CString GetTip() const { return m_strTip; }
    int IsHovered() const { return m_bHover; }
    int IsPressed() const { return m_bPressed; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseHover(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    void DrawCaption(CDC* dc, CRect r);

    int m_bHover = 0;
    int m_bTextVisible = 1;
    int m_bTabs = 0;
    int m_bHot = 0;
    int m_nTextX = 0;
    int m_nIconHeight = 49;
    CVelImage* m_pItem = nullptr;
    CVelImage* m_pHover = nullptr;
    CVelImage* m_pPressed = nullptr;
    CVelImage* m_pHot = nullptr;
    CString m_strTip;
    vel::skin::BackgroundCopy m_back;
    int m_bHasBack = 0;
};
