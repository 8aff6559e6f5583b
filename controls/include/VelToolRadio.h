// One item of a group of exclusive tool items: an icon above a caption with
// an optional hot badge, or (tabs mode) a tab-like switch. Checked on the
// press; the rest of the dialog group unchecks on the posted 0x0500.
#pragma once

#include "AfxWin.h"
#include "BackgroundCopy.h"
#include "Button.h"
#include "VelImage.h"

class CVelToolRadio : public CButton {
public:
    enum { MSG_UNCHECK = WM_USER + 0x100 };

    CVelToolRadio();

    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetItemImage(CString path);
    void SetBackImage(CString hover, CString pressed);
    void SetTabsImage(CString item, CString hover, CString pressed);
    void SetTabs(int bTabs);
    void SetTextVisable(int bVisible) { m_bTextVisible = bVisible; }
    void SetXPos(int x) { m_nTextX = x; }
    void SetYPos(int y) { m_nIconHeight = y; }
    void SetHotStatus(int bHot);
    void SetTip(CString tip) { m_strTip = tip; }
    CString GetTip() const { return m_strTip; }
    void SetTextFont(CFont* pFont);
    void SetTextColor(COLORREF cr);
    void SetOriginalTxtColor(COLORREF cr);
    void SetFocusTxtColor(COLORREF cr);
    void SetTextBackColor(COLORREF cr);
    void SetFocusTxtBackColor(COLORREF cr);
    int GetRadioCheck() const { return m_bChecked; }
    COLORREF GetOriginalTxtColor() const { return m_crNormal; }
    COLORREF GetFocusTxtColor() const { return m_crFocus; }
    COLORREF GetCurrentTxtColor() const { return m_crCurrent; }
    void InvalidateThumbRect();
    int IsHovered() const { return m_bHover; }
    int IsPressed() const { return m_bPressed; }

    void PreSubclassWindow() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseHover(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    void DrawCaption(CDC* dc, CRect r);

    int m_nType = 0;
    int m_bChecked = 0;
    int m_bHover = 0;
    int m_bTracking = 0;
    int m_bPressed = 0;
    int m_bTextVisible = 1;
    int m_bTabs = 0;
    int m_bHot = 0;
    COLORREF m_crTextBack;
    COLORREF m_crFocusBack;
    COLORREF m_crNormal;
    COLORREF m_crFocus = RGB(99, 97, 100);
    COLORREF m_crCurrent;
    int m_nTextX = 0;
    int m_nIconHeight = 49;
    CVelImage* m_pItem = nullptr;
    CVelImage* m_pHover = nullptr;
    CVelImage* m_pPressed = nullptr;
    CVelImage* m_pHot = nullptr;
    CString m_strTip;
    vel::skin::BackgroundCopy m_back;
    int m_bHasBack = 0;
    CFont m_font;
};
