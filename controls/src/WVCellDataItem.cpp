/*
 * Turns an item's times and text into one line and paints it in the row given by the cell.
 * DrawItem also keeps that row as the item's rectangle.
 */
#include "WVCellDataItem.h"

CString CWVCellDataItem::GetRowText(int bMonthView) const
{
    // Half past two in the afternoon reads 1430 in military time and 02:30 with the PM mark
    // otherwise.
    const wchar_t* format = m_bMilitary ? L"%H%M" : L"%I:%M%p";
    const CString start = m_start.Format(format);
    CString text;
    if (bMonthView)
        text.Format(L"%s  %s", start.GetString(), m_strText.GetString());
    else if (m_bMilitary)
        text.Format(L"%s - %s  %s", start.GetString(), m_end.Format(format).GetString(), m_strText.GetString());
    else
        text.Format(L"%s  %s  %s", start.GetString(), m_end.Format(format).GetString(), m_strText.GetString());
    return text;
}

void CWVCellDataItem::DrawItem(CDC* pDC, CRect* pRect, int bMonthView)
{
    m_rc = *pRect;
    CRect r = *pRect;
    if (m_bHighlight) {
        pDC->FillSolidRect(&r, ::GetSysColor(COLOR_HIGHLIGHT));
        pDC->SetTextColor(RGB(255, 255, 255));
    } else {
        pDC->FillSolidRect(&r, m_crBack);
        pDC->SetTextColor(m_crText);
    }
    if (m_nImage >= 0 && m_pImageList) {
        m_pImageList->Draw(pDC, m_nImage, r.TopLeft(), ILD_TRANSPARENT);
        // The text starts 20 pixels further right so that it does not run over the picture.
        r.left += 20;
    }
    pDC->DrawText(GetRowText(bMonthView), &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
}
