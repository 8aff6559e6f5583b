// CStatic: labels (and owner-drawn statics).
#pragma once

#include "CommCtrl.h"
#include "Wnd.h"

// Adds creation with a text to a plain window, and a virtual DrawItem for labels that paint
// themselves.
class CStatic : public CWnd {
public:
    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
