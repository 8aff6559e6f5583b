// A caption of the cashier's windows: text in a font and colour over a solid
// background, painted without copying the parent's pixels (the cashier
// repaints its labels at every scan).
#pragma once

#include "AfxWin.h"
#include "GdiObject.h"
#include "Static.h"

namespace vel::pos {

class CPosLabel : public CStatic {
public:
    void SetWindowTextW(const wchar_t* text);
    void SetTextColor(COLORREF cr) { m_text = cr; }
    void SetBackColor(COLORREF cr) { m_back = cr; }
    void SetTextFont(CFont* pFont) { m_font = pFont; }
    void SetAlignRight() { m_format = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS; }
    void SetAlignCenter() { m_format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS; }
    // Underlined link colour; clicks reach the parent as STN_CLICKED.
    void SetLink(COLORREF cr);

protected:
    void OnPaint() override;
    void PreSubclassWindow() override;

private:
    COLORREF m_text = RGB(60, 60, 60);
    COLORREF m_back = RGB(255, 255, 255);
    CFont* m_font = nullptr;
    CFont m_linkFont;
    UINT m_format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
};

} // namespace vel::pos
