/*
 * Paints a one-line caption whole on each paint, background first and then the text, from the
 * colours, font and format its setters left; those setters do not repaint by themselves, while a
 * changed text does.
 */
#include "PosLabel.h"

#include "PaintDC.h"

namespace vel::pos {

void CPosLabel::PreSubclassWindow()
{
    // Without this style a static control sends its parent no STN_CLICKED.
    ModifyStyle(0, SS_NOTIFY);
    CStatic::PreSubclassWindow();
}

void CPosLabel::SetWindowTextW(const wchar_t* text)
{
    CString old;
    GetWindowText(old);
    if (old == text) return;
    SetWindowText(text);
    Invalidate();
}

void CPosLabel::SetLink(COLORREF cr)
{
    m_text = cr;
    m_linkFont.CreateFont(12, 0, 0, 0, 400, FALSE, TRUE, 0, 0, 0, 0, 0, 0, L"微软雅黑");
    m_font = &m_linkFont;
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
}

void CPosLabel::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, m_back);
    // Without a font of its own the label uses the window's, and failing that the one already in
    // the DC.
    CFont* font = m_font ? m_font : GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_text);
    CString text;
    GetWindowText(text);
    dc.DrawText(text, &rc, m_format);
    if (old) dc.SelectObject(old);
}

} // namespace vel::pos
