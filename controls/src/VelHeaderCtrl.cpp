/*
 * Replaces the header's stock painting with one buffered pass and sets the header's height during
 * layout. OnPaint walks the columns in display order, hands owner-drawn ones to DrawItem and the
 * rest to DrawHeaderItem, then adds separators and a bottom line. Facts about the last visible
 * column are carried from one turn of the loop to the next, so a repeated caption can be drawn as
 * one over the whole group.
 */
#include "VelHeaderCtrl.h"

#include "MemDC.h"
#include "PaintDC.h"

CVelHeaderCtrl::CVelHeaderCtrl()
{
    m_font.CreateFont(12, 0, 0, 0, 400, FALSE, FALSE, 0, GB2312_CHARSET, 0, 0, 0, 0, L"宋体");
    MapMessage(HDM_LAYOUT, &CVelHeaderCtrl::OnLayout);
}

CVelHeaderCtrl::~CVelHeaderCtrl() { m_font.DeleteObject(); }

void CVelHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

LRESULT CVelHeaderCtrl::OnLayout(WPARAM, LPARAM lParam)
{
    // The default handler fills in the position first; the two assignments below then replace its
    // height. With m_nHeight at 24 the header is 24 high and the list body starts at 24. At the
    // initial 0 the header has no height.
    const LRESULT r = Default();
    auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
    if (layout && layout->prc && layout->pwpos) {
        layout->pwpos->cy = m_nHeight;
        layout->prc->top = m_nHeight;
    }
    return r;
}

// OnPaint fills the whole dirty area, so erasing here would only cause flicker.
BOOL CVelHeaderCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelHeaderCtrl::OnPaint()
{
    CPaintDC paint(this);
    CRect area = paint.m_ps.rcPaint;
    if (area.IsRectEmpty()) return;
    CMemDC dc(&paint, area, 1);
    CFont* oldFont = dc->SelectObject(&m_font);
    dc->FillSolidRect(&area, m_crBack);
    CPen sep(PS_SOLID, 1, m_crSeparator), light(PS_SOLID, 1, m_crLight), back(PS_SOLID, 1, m_crBack);
    CPen* oldPen = dc->SelectObject(&sep);
    dc->SetBkColor(m_crBack);
    dc->SetTextColor(m_crText);

    CRect client;
    GetClientRect(&client);
    const int count = GetItemCount();
    int total = 0;
    CString prevText;
    CRect prevRect;
    int prevFormat = 0;
    bool havePrev = false;
    for (int i = 0; i < count; ++i) {
        // Going by display order means that dragged columns merge with the neighbour now beside
        // them.
        const int index = OrderToIndex(i);
        wchar_t text[161] = {0};
        HDITEM item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE;
        item.pszText = text;
        item.cchTextMax = 160;
        GetItem(index, &item);
        CRect rect;
        GetItemRect(index, &rect);
        total += item.cxy;
        if (item.fmt & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT dis{ODT_HEADER, static_cast<UINT>(GetDlgCtrlID()), static_cast<UINT>(index), ODA_DRAWENTIRE, 0,
                               m_hWnd, dc->GetSafeHdc(), rect, 0};
            DrawItem(&dis);
        } else {
            if (item.cxy > 0) rect.DeflateRect(m_nSpacing, 0);
            if (i > 0 && havePrev && CString(text) == prevText && item.cxy > 0) {
                // A column continuing a group: one caption over the group, the arrow at its right end.
                const int arrows = HDF_SORTUP | HDF_SORTDOWN;
                if ((prevFormat & arrows) && !(item.fmt & arrows))
                    item.fmt |= (prevFormat & HDF_SORTDOWN) ? HDF_SORTDOWN : HDF_SORTUP;
                // Two 100-wide columns with spacing 2: prevRect was inflated back to 0..100, so
                // the second caption's rect becomes 2..198. The fill wipes the first caption and
                // the separator between them. That wider rect is stored in turn, so a third equal
                // column starts from 2 as well.
                rect.left = prevRect.left + m_nSpacing;
                dc->FillSolidRect(&rect, m_crBack);
            }
            DrawHeaderItem(&dc, rect, &item);
            if (item.cxy > 0) rect.InflateRect(m_nSpacing, 0);
        }
        CRect full;
        GetItemRect(index, &full);
        // The dark line takes this column's last pixel and the light one the next column's first.
        if (i < count - 1 && item.cxy > 0) {
            dc->SelectObject(&sep);
            dc->MoveTo(full.right - 1, full.top);
            dc->LineTo(full.right - 1, full.bottom);
            dc->SelectObject(&light);
            dc->MoveTo(full.right, full.top);
            dc->LineTo(full.right, full.bottom);
        } else if (i == count - 1) {
            dc->SelectObject(&back);
            dc->MoveTo(full.right - 1, full.top);
            dc->LineTo(full.right - 1, full.bottom);
            dc->MoveTo(full.right, full.top);
            dc->LineTo(full.right, full.bottom);
        }
        // Zero-width columns are not remembered, so equal captions on both sides of a hidden
        // column still merge.
        if (index >= 0 && item.cxy > 0) {
            prevText = text;
            prevRect = rect;
            prevFormat = item.fmt;
            havePrev = true;
        }
    }
    if (total > 0) {
        dc->SelectObject(&sep);
        dc->MoveTo(client.left - 5, client.bottom - 1);
        dc->LineTo(total + 50, client.bottom - 1);
    }
    // The pens are locals, so they must be out of the DC before they are destroyed.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
}

void CVelHeaderCtrl::DrawHeaderItem(CDC* pDC, CRect rect, HDITEM* pItem)
{
    CRect client;
    GetClientRect(&client);
    // Middle height for the arrow: with a bottom of 24, h is 12, and the up arrow runs from 9 to
    // 15.
    const int h = (rect.bottom - client.top) / 2;
    if (pItem->fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
        CBrush brush(RGB(99, 144, 204));
        CPen pen(PS_SOLID, 1, RGB(99, 144, 204));
        CBrush* oldBrush = pDC->SelectObject(&brush);
        CPen* oldPen = pDC->SelectObject(&pen);
        if (pItem->fmt & HDF_SORTUP) {
            POINT pts[3] = {{rect.right - 5, h - 3}, {rect.right - 10, h + 3}, {rect.right, h + 3}};
            pDC->Polygon(pts, 3);
        } else {
            POINT pts[3] = {{rect.right - 5, h + 2}, {rect.right - 9, h - 3}, {rect.right, h - 3}};
            pDC->Polygon(pts, 3);
        }
        pDC->SelectObject(oldBrush);
        pDC->SelectObject(oldPen);
    }
    pDC->SetTextColor(m_crText);
    if (pItem->cxy > 0 && (pItem->mask & HDI_TEXT) && (pItem->fmt & HDF_STRING) && pItem->pszText)
        pDC->DrawText(pItem->pszText, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}
