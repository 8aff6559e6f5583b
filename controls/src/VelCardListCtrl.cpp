/*
 * Shows a list's records as cards of equal height and turns mouse input into selection, check box
 * toggles and link clicks. A derived class supplies the columns, check states, links and card
 * content; the code here paints the background, calls DrawCard and keeps the hover state. Drawing
 * stores rectangles relative to the card, and the mouse handlers move them to client coordinates
 * before testing them, so hit tests depend on the last paint. OnMouseMove sets the hot row and
 * column that OnLButtonDown relies on, while links are handled in OnClick.
 */
#include "VelCardListCtrl.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "SkinLook.h"

#include <algorithm>

namespace {

void MakeFont(CFont& font, int height, int weight, const wchar_t* face, BOOL underline = FALSE)
{
    // A positive height asks for a cell height, so a font of 12 fits its whole line, internal
    // leading included, into about 12 pixels.
    font.CreateFont(height, 0, 0, 0, weight, FALSE, underline, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

// report, fixed owner-draw, no column header, no sort header, tab stop
constexpr DWORD kCardStyles = 0x1C401;

} // namespace

CVelCardListCtrl::CVelCardListCtrl(const VelCardLook& look)
    : m_look(look), m_crText(look.text), m_crLink(look.link), m_crSecond(look.secondLine)
{
    MakeFont(m_fontTitle, look.titleHeight, look.titleWeight, look.titleFace);
    MakeFont(m_fontLink, 12, FW_NORMAL, L"宋体", TRUE);
    MakeFont(m_fontBody, 12, look.bodyWeight, L"宋体");
    m_pSelectImage = vel::skin::Picture(L"\\mainframe\\skin\\AppStore\\App_itemOver.bmp");
    // Lists whose look has no check sprite skip the load, which is why DrawCheckBox tests the
    // pointer before using it.
    if (look.checkSprite) m_pCheckImage = vel::skin::Picture(L"\\images\\main\\btn\\ChexBox.png");
    m_pLineImage = vel::skin::Picture(L"\\mainframe\\skin\\AppStore\\pointLine.png");
    MapReflectNotify(NM_CLICK, &CVelCardListCtrl::OnClick);
}

CVelCardListCtrl::~CVelCardListCtrl() = default;

void CVelCardListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    ModifyStyle(0, kCardStyles);
    ModifyStyleEx(0, 0x8);
    // The columns go in after the style change, when the control is already in report view; later
    // calls from OnSize only set widths.
    ApplyColumns(true);
    // The view measures its rows again after a move: now they are cards.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CVelCardListCtrl::ApplyColumns(bool insert)
{
    CRect rc;
    GetClientRect(&rc);
    std::vector<std::pair<const wchar_t*, int>> columns;
    // ColumnsFor must give the same number of columns for every width, because resizing addresses
    // by index the columns inserted earlier.
    ColumnsFor(rc.Width(), columns);
    for (size_t i = 0; i < columns.size(); ++i) {
        // A negative width would ask the list to size the column itself.
        const int width = std::max(0, columns[i].second);
        if (insert) InsertColumn(static_cast<int>(i), columns[i].first, LVCFMT_LEFT, width);
        else SetColumnWidth(static_cast<int>(i), width);
    }
}

void CVelCardListCtrl::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct) lpMeasureItemStruct->itemHeight = static_cast<UINT>(m_look.cardHeight);
}

int CVelCardListCtrl::CompareItem(LPCOMPAREITEMSTRUCT)
{
    // Every pair counts as equal, so sorting has no order of its own to impose on the records.
    return 0;
}

// SendMessage returns only after the parent has handled the message, so the parent may already
// have changed the records when this comes back. Without a parent the answer is 0.
LRESULT CVelCardListCtrl::Tell(UINT message, WPARAM wParam, void* record) const
{
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(message, wParam, reinterpret_cast<LPARAM>(record)) : 0;
}

int CVelCardListCtrl::FirstVisibleRow() const
{
    return GetTopIndex();
}

// The result is in client coordinates; a row the control cannot measure gives an empty rectangle,
// which RepaintRow ignores.
CRect CVelCardListCtrl::RowRect(int nRow) const
{
    CRect rc;
    if (!GetItemRect(nRow, &rc, LVIR_BOUNDS)) rc.SetRectEmpty();
    return rc;
}

int CVelCardListCtrl::RowAt(CPoint point) const
{
    CRect client;
    GetClientRect(&client);
    // The view's row count and the record count can differ for a while, so only rows present in
    // both can be hit.
    const int count = std::min(GetItemCount(), RecordCount());
    for (int row = FirstVisibleRow(); row < count; ++row) {
        const CRect rc = RowRect(row);
        // Rows run downwards, so the first one starting below the client area ends the search.
        if (rc.top >= client.bottom) break;
        if (rc.PtInRect(point)) return row;
    }
    return -1;
}

// Keeps the horizontal extent and the height and replaces only the top: a rectangle from 8 to 28
// moved to y = 88 spans 88 to 108.
CRect CVelCardListCtrl::MovedTo(const RECT& rc, int y)
{
    return CRect(rc.left, y, rc.right, y + (rc.bottom - rc.top));
}

void CVelCardListCtrl::RepaintRow(int nRow, BOOL bNow)
{
    // A negative row means no row, so callers can pass m_nHotRow or m_nSelectedRow without testing
    // it first.
    if (nRow < 0 || !::IsWindow(m_hWnd)) return;
    const CRect rc = RowRect(nRow);
    if (rc.IsRectEmpty()) return;
    InvalidateRect(&rc, bNow);
    if (bNow) UpdateWindow();
}

void CVelCardListCtrl::RepaintRect(const CRect& rc)
{
    if (::IsWindow(m_hWnd)) InvalidateRect(&rc, FALSE);
}

// Row -1 sets every record; any other row makes the loop run at most once, since its condition
// fails as soon as row moves past nRow. A state other than 0 or 1, or a row outside the view,
// changes nothing and returns 0.
int CVelCardListCtrl::SetCheckbox(int nRow, int nState)
{
    if (nState != 0 && nState != 1) return 0;
    if (nRow != -1 && (nRow < 0 || nRow >= GetItemCount())) return 0;
    // Rows of the view without a record have no state to set.
    for (int row = nRow == -1 ? 0 : nRow; row < RecordCount() && (nRow == -1 || row == nRow); ++row)
        if (int* state = CheckStateOf(row)) *state = nState;
    Invalidate();
    return 1;
}

// Returns -1 for a row without a record or without a check state, which keeps it distinct from
// unchecked, 0.
int CVelCardListCtrl::GetCheckbox(int nRow) const
{
    const int* state = nRow >= 0 && nRow < RecordCount() ? CheckStateOf(nRow) : nullptr;
    return state ? *state : -1;
}

int CVelCardListCtrl::CountCheckedItems() const
{
    int n = 0;
    for (int row = 0; row < RecordCount(); ++row)
        if (const int* state = CheckStateOf(row)) n += *state == 1;
    return n;
}

int CVelCardListCtrl::GetColumns() const
{
    CHeaderCtrl* header = GetHeaderCtrl();
    return header ? header->GetItemCount() : 0;
}

BOOL CVelCardListCtrl::GetSubItemRect(int nRow, int nColumn, int nArea, CRect& rect) const
{
    const int columns = GetColumns();
    if (nRow < 0 || nRow >= GetItemCount() || nColumn < 0 || nColumn >= columns) return 0;
    const BOOL ok = CListCtrl::GetSubItemRect(nRow, nColumn, nArea, rect);
    // For column 0 the list control reports the bounds of the whole row. Cutting it at the left
    // edge of column 1 leaves just the first cell; otherwise FindHotColumn would find column 0
    // everywhere.
    if (ok && nColumn == 0 && columns >= 2) {
        CRect next;
        if (CListCtrl::GetSubItemRect(nRow, 1, nArea, next)) rect.right = next.left;
    }
    return ok;
}

void CVelCardListCtrl::FindHotColumn(int nRow, CPoint point)
{
    m_nHotColumn = -1;
    if (nRow < 0) return;
    for (int c = 0; c < GetColumns(); ++c) {
        CRect rc;
        if (GetSubItemRect(nRow, c, LVIR_BOUNDS, rc) && rc.PtInRect(point)) {
            m_nHotColumn = c;
            return;
        }
    }
}

// Besides returning the row, this updates m_nHotColumn, which OnLButtonDown uses to tell whether
// the check box column was hit.
int CVelCardListCtrl::GetItemByPoint(CPoint point)
{
    const int row = RowAt(point);
    FindHotColumn(row, point);
    return row;
}

CRect CVelCardListCtrl::GetClickedAddedRect(int nRow) const
{
    // The top comes from the row's distance to the first visible one: with cards 40 high and row 5
    // on top, row 7 starts at 80. This holds because no column header takes space above the rows.
    return LinkZone((nRow - FirstVisibleRow()) * m_look.cardHeight);
}

// Turns a card-relative rectangle into client coordinates, in place; callers pass a copy so the
// stored rectangle stays relative to its card.
void CVelCardListCtrl::GetScreenPos(int nRow, CRect& rect) const
{
    rect.OffsetRect(0, (nRow - FirstVisibleRow()) * m_look.cardHeight);
}

void CVelCardListCtrl::SetLinkTextColor(CDC* pDC, int nRow, CRect rect)
{
    // The mouse position is in client coordinates and rect is relative to the card, so it is moved
    // first. Its own top is replaced by linkTop, just as in OnMouseMove and OnClick, so colour,
    // cursor and click agree.
    const CRect at = MovedTo(rect, RowRect(nRow).top + m_look.linkTop);
    pDC->SetTextColor(at.PtInRect(CPoint(m_nMouseX, m_nMouseY)) ? m_crLinkHover : m_crLink);
}

void CVelCardListCtrl::DrawOneLine(CDC* pDC, const CString& text, CRect rc, UINT extra)
{
    pDC->DrawText(text, &rc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | extra);
}

void CVelCardListCtrl::DrawLink(CDC* pDC, int nRow, const wchar_t* text, CRect rc, RECT* store)
{
    CFont* old = pDC->SelectObject(&m_fontLink);
    SetLinkTextColor(pDC, nRow, rc);
    DrawOneLine(pDC, text, rc);
    pDC->SelectObject(old);
    // The stored rectangle is what LinksOf later hands to the mouse handlers; it stays relative to
    // the card.
    if (store) *store = rc;
}

void CVelCardListCtrl::PaintBackground(CDC* pDC, int nRow, CRect card)
{
    // Selection takes precedence over hover, so a selected row keeps its image while the mouse is
    // on it.
    if (nRow == m_nSelectedRow) m_pSelectImage->Draw9grid(pDC->GetSafeHdc(), card, CRect(8, 8, 8, 8));
    else pDC->FillSolidRect(&card, nRow == m_nHotRow ? RGB(235, 245, 255) : RGB(255, 255, 255));
    m_pLineImage->Draw(pDC->GetSafeHdc(), 0, card.bottom - 2, card.Width(), 2);
}

void CVelCardListCtrl::DrawCheckBox(CDC* pDC, int nRow, int x)
{
    int* state = CheckStateOf(nRow);
    if (!state || !m_pCheckImage) return;
    const int fw = m_pCheckImage->GetWidth() / 6;
    const int fh = m_pCheckImage->GetHeight();
    // The sprite holds six frames side by side, three unchecked and then three checked, each group
    // ordered normal, hover, pressed. A checked box under the mouse uses 3 + 1 = 4; rows that are
    // not hot stay at 0 or 3.
    const int frame = (*state == 1 ? 3 : 0) + (nRow == m_nHotRow ? m_nCheckLook : 0);
    const int y = (m_look.cardHeight - fh) / 2;
    if (fw > 0) m_pCheckImage->StretchBlt(pDC->GetSafeHdc(), x, y, fw, fh, frame * fw, 0, fw, fh);
    // The clickable box is recorded as 15 by 15 whatever the size of the sprite frame.
    if (RECT* box = CheckRectOf(nRow)) *box = CRect(x, y, x + 15, y + 15);
}

void CVelCardListCtrl::DrawRowNumber(CDC* pDC, int nRow)
{
    CFont* old = pDC->SelectObject(&m_fontBody);
    pDC->SetTextColor(RGB(30, 131, 53));
    CString number;
    number.Format(L"%d", nRow + 1);
    CRect rc(0, 0, 30, m_look.cardHeight);
    pDC->DrawText(number, &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    pDC->SelectObject(old);
}

void CVelCardListCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    const int row = static_cast<int>(lpDrawItemStruct->itemID);
    // The view may still ask for a row whose record is gone; DrawCard must not be called for it.
    if (row < 0 || row >= RecordCount()) return;
    CDC* target = CDC::FromHandle(lpDrawItemStruct->hDC);
    const CRect item(lpDrawItemStruct->rcItem);
    CMemDC dc(target, item);
    // The card is painted with its own origin at 0,0, which is why the rectangles kept from
    // drawing are relative to the card.
    const CRect card(0, 0, item.Width(), item.Height());
    PaintBackground(dc, row, card);
    dc->SetBkMode(TRANSPARENT);
    CFont* old = dc->SelectObject(&m_fontTitle);
    DrawCard(dc, row, card);
    // Putting the old font back here lets DrawCard leave another font selected.
    dc->SelectObject(old);
}

BOOL CVelCardListCtrl::OnEraseBkgnd(CDC*)
{
    // Nothing is erased, which avoids flicker: DrawItem covers the cards and OnPaint covers the
    // rest.
    return TRUE;
}

void CVelCardListCtrl::OnPaint()
{
    // The list paints its rows first; the area they leave free is then filled through a client DC.
    // Three cards 40 high in a client area 300 high leave 120 to 300 to fill.
    Default();
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int rows = GetItemCount();
    if (rows > 0) {
        const CRect last = RowRect(rows - 1);
        if (last.bottom < client.bottom) {
            CRect below(client.left, std::max<LONG>(last.bottom, client.top), client.right, client.bottom);
            dc.FillSolidRect(&below, m_look.belowRowsFill);
        }
        return;
    }
    dc.FillSolidRect(&client, m_look.emptyFill);
    CRect text = client;
    text.top += m_look.emptyTextOffset;
    CFont* old = dc.SelectObject(&m_fontBody);
    dc.SetTextColor(m_crText);
    dc.SetBkColor(m_look.emptyFill);
    dc.DrawText(GetEmptyText(), &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
    dc.SelectObject(old);
}

void CVelCardListCtrl::SetEmptyText(const CString& text)
{
    if (text == m_strEmptyText) return;
    m_strEmptyText = text;
    if (m_hWnd && GetItemCount() == 0) Invalidate();
}

void CVelCardListCtrl::OnSize(UINT nType, int cx, int cy)
{
    CListCtrl::OnSize(nType, cx, cy);
    // A size message can arrive before PreSubclassWindow has inserted the columns; there is
    // nothing to resize then.
    if (GetColumns() == 0) return;
    ApplyColumns(false);
    Scroll(CSize(1, 0));
}

void CVelCardListCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTracking) m_bTracking = vel::skin::TrackMouse(m_hWnd, TME_LEAVE);
    // The position is stored before any repaint is requested, because SetLinkTextColor reads it
    // while drawing.
    m_nMouseX = point.x;
    m_nMouseY = point.y;
    m_nCheckLook = 0;
    const int under = RowAt(point);
    if (under >= 0) {
        const int top = RowRect(under).top;
        for (const Link& link : LinksOf(under))
            if (MovedTo(*link.rect, top + m_look.linkTop).PtInRect(point)) ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        if (RECT* box = CheckRectOf(under)) {
            CRect at(*box);
            GetScreenPos(under, at);
            if (at.PtInRect(point)) m_nCheckLook = 1;
        }
        // The row under the mouse is repainted on every move, since a link or the box can change
        // its look while the hot row stays the same.
        RepaintRow(under);
    }
    const int hot = GetItemByPoint(point);
    if (hot != m_nHotRow) {
        RepaintRow(m_nHotRow);
        m_nHotRow = hot;
        RepaintRow(m_nHotRow);
    }
    // Remembering the row lets the links be repainted once more after the mouse has left their
    // zone, so they lose the hover colour.
    if (m_nHotRow >= 0 && GetClickedAddedRect(m_nHotRow).PtInRect(point)) {
        m_nLinkZoneRow = m_nHotRow;
        RepaintRect(GetClickedAddedRect(m_nLinkZoneRow));
    } else if (m_nLinkZoneRow >= 0) {
        RepaintRect(GetClickedAddedRect(m_nLinkZoneRow));
        m_nLinkZoneRow = -1;
    }
    CListCtrl::OnMouseMove(nFlags, point);
}

void CVelCardListCtrl::OnMouseLeave()
{
    m_bTracking = 0;
    m_nCheckLook = 0;
    // The repaint is requested while m_nHotRow still names the row; after the reset its rectangle
    // could not be found.
    RepaintRow(m_nHotRow);
    m_nHotRow = -1;
    if (m_nLinkZoneRow >= 0) RepaintRect(GetClickedAddedRect(m_nLinkZoneRow));
    m_nLinkZoneRow = -1;
    CListCtrl::OnMouseLeave();
}

void CVelCardListCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The press acts on the row found by the last mouse move, not on a new hit test. Selection is
    // updated before CardClicked, so the parent is told when the new row is already current.
    const int row = m_nHotRow;
    if (row >= 0 && m_nHotColumn >= 0 && row < RecordCount()) {
        const int before = m_nSelectedRow;
        m_nSelectedRow = row;
        RepaintRow(before);
        RepaintRow(row);
        CardClicked(row);
    }
    // The parent may have changed the records while it was told.
    if (row >= 0 && row < RecordCount() && m_nHotColumn == 0) {
        int* state = CheckStateOf(row);
        RECT* box = CheckRectOf(row);
        if (state && box) {
            CRect at(*box);
            GetScreenPos(row, at);
            if (at.PtInRect(point)) {
                *state = *state == 1 ? 0 : 1;
                // Look 2 picks the pressed frame; the state is written before CheckToggled, so
                // whoever is told reads the new value.
                m_nCheckLook = 2;
                RepaintRect(at);
                CheckToggled(row);
            }
        }
    }
    if (m_nLinkZoneRow >= 0) {
        const CRect zone = GetClickedAddedRect(m_nLinkZoneRow);
        if (zone.PtInRect(point)) RepaintRect(zone);
    }
    CListCtrl::OnLButtonDown(nFlags, point);
}

void CVelCardListCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (m_nHotRow >= 0 && m_nHotRow < RecordCount()) CardOpened(m_nHotRow);
    CListCtrl::OnLButtonDblClk(nFlags, point);
}

void CVelCardListCtrl::OnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    if (pResult) *pResult = 0;
    auto* click = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    const int row = click->iItem;
    if (row < 0 || row >= RecordCount() || click->iSubItem != m_look.linkColumn) return;
    const CPoint point(click->ptAction);
    if (!GetClickedAddedRect(row).PtInRect(point)) return;
    const int top = RowRect(row).top + m_look.linkTop;
    for (const Link& link : LinksOf(row))
        if (MovedTo(*link.rect, top).PtInRect(point)) {
            LinkClicked(row, link.id);
            // LinkClicked may lead the parent to change or remove the record that the link
            // rectangles point into, so the loop ends without touching them again.
            return;
        }
}
