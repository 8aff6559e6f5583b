// Owner-drawn radio button: a 15x15 mark from a strip of four frames
// (unchecked, unchecked pressed, checked, checked pressed); checking one
// unchecks the rest of its dialog group with message 0x0500.
#pragma once

#include "AfxWin.h"
#include "Button.h"
#include "VelImage.h"

// Keeps the check state, the press and mouse-tracking flags and the caption in its own members,
// which the mouse, key and paint overrides share. Text colours are held for the normal and the
// focused look, with one more as the current colour. GetRadioCheck reads the member and not the
// window, so it also answers before the window exists.
class CVelRadioBox : public CButton {
public:
    // WM_USER is 0x0400, so this comes to 0x0500. Numbers in that range are private to a window
    // class: another kind of control in the same group may read 0x0500 as something else.
    enum { MSG_UNCHECK = WM_USER + 0x100 };

    CVelRadioBox();

    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetRadioCheck() const { return m_bChecked; }
    void SetTextFont(CFont* pFont);
    void SetOriginalTxtColor(COLORREF cr);
    COLORREF GetOriginalTxtColor() const { return m_crNormal; }
    COLORREF GetCurrentTxtColor() const { return m_crCurrent; }
    COLORREF GetFocusTxtColor() const { return m_crFocus; }
    void SetTextColor(COLORREF cr);
    void SetTextBackColor(COLORREF cr);
    void SetFocusTxtColor(COLORREF cr);
    void SetFocusTxtBackColor(COLORREF cr);
    void InvalidateThumbRect();
    int GetButtonType() const { return m_nType; }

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

protected:
    // Protected, while UncheckGroup is private: a derived class can reach this one but cannot
    // clear the group directly.
    void CheckSelf();

    int m_nType = 0;
    int m_bChecked = 0;
    int m_bTracking = 0;
    int m_bPressed = 0;
    // Has no initializer, like m_crFocusBack, m_crNormal and m_crCurrent; only m_crFocus has a
    // default here, so the constructor has to set the other four before a getter or a paint reads
    // them.
    COLORREF m_crTextBack;
    COLORREF m_crFocusBack;
    COLORREF m_crNormal;
    COLORREF m_crFocus = RGB(99, 97, 100);
    COLORREF m_crCurrent;
    CString m_strCaption;
    CFont m_font;

private:
    void UncheckGroup();

    int m_nMarkWidth = 15;
    int m_nMarkHeight = 15;
    CVelImage* m_pRadio = nullptr;
};
