/*
 * Shows a calendar as a month of six weeks or as a single week, with items listed in the day
 * cells. Layout gives the cells consecutive dates from a Monday on, and both views draw from those
 * same cells. OnPaint also stores each cell's rectangle, which the mouse handlers then use to find
 * the cell under the pointer, so hit testing follows the last paint. Clicks update the selected
 * cell and item, and Notify reports them to the owner through WM_NOTIFY.
 */
#include "WMDateCtrl.h"

#include "PaintDC.h"

namespace {

// Sunday comes first because GetDayOfWeek returns 1 for Sunday; callers subtract 1 to get the
// index.
const wchar_t* const kWeekday[7] = {L"星期日", L"星期一", L"星期二", L"星期三", L"星期四", L"星期五", L"星期六"};
const wchar_t* const kMonth[12] = {L"一月", L"二月", L"三月", L"四月", L"五月", L"六月",
                                   L"七月", L"八月", L"九月", L"十月", L"十一月", L"十二月"};
const COLORREF kEdge = RGB(172, 168, 153);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

// Compares the calendar fields, so two times on the same day match.
bool SameDay(const COleDateTime& a, const COleDateTime& b)
{
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

COleDateTime DateOnly(const COleDateTime& t)
{
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0);
}

// Draws upright or level lines only, one pixel thick. The far end is left out: from 0 to 10 covers
// pixels 0 to 9.
void Line(CDC* dc, int x1, int y1, int x2, int y2, COLORREF cr)
{
    if (x1 == x2)
        dc->FillSolidRect(x1, std::min(y1, y2), 1, std::abs(y2 - y1), cr);
    else
        dc->FillSolidRect(std::min(x1, x2), y1, std::abs(x2 - x1), 1, cr);
}

void VerticalGradient(CDC* dc, const CRect& r, COLORREF top, COLORREF bottom)
{
    TRIVERTEX v[2] = {};
    v[0].x = r.left;
    v[0].y = r.top;
    // Gradient channels are 16 bits wide, so an 8-bit value moves to the high byte: 213 becomes
    // 0xD500.
    v[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
    v[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
    v[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
    v[1].x = r.right;
    v[1].y = r.bottom;
    v[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
    v[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
    v[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
    GRADIENT_RECT g{0, 1};
    dc->GradientFill(v, 2, &g, 1, GRADIENT_FILL_RECT_V);
}

} // namespace

CWMDateCtrl::CWMDateCtrl()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        // Without CS_DBLCLKS the window would get no double-click messages, and OnLButtonDblClk
        // would not run.
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = nullptr;
        wc.lpszClassName = L"DBSWMDateCtrl";
        WNDCLASS existing{};
        // The class is registered once for the process. One that already exists under this name is
        // accepted, and only a failed registration throws.
        if (!::GetClassInfo(nullptr, wc.lpszClassName, &existing) && !::RegisterClass(&wc))
            throw std::runtime_error("DBSWMDateCtrl: window class not registered");
        registered = true;
    }
    // Cell IDs start at 1 while indexes start at 0. PaintMonth reads index 5 * 7 + 6 = 41, so
    // CELL_COUNT must be at least 42.
    for (int i = 0; i < CELL_COUNT; ++i) {
        m_cells.push_back(std::make_unique<CWVCellData>());
        m_cells.back()->SetCellID(i + 1);
    }
    COleDateTime now = COleDateTime::GetCurrentTime();
    m_monthStart = COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0);
    // A default COleDateTime is 30 December 1899, which Layout recognises by its year as no date
    // set.
    m_current = COleDateTime();
    Layout();
}

CWMDateCtrl::~CWMDateCtrl() = default;

BOOL CWMDateCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(L"DBSWMDateCtrl", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CWMDateCtrl::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
}

int CWMDateCtrl::GetDay() const
{
    // The -1 stands for a date whose status is not valid.
    return m_current.GetStatus() == COleDateTime::valid ? m_current.GetDay() : -1;
}

int CWMDateCtrl::GetMonth() const
{
    return m_current.GetStatus() == COleDateTime::valid ? m_current.GetMonth() : -1;
}

int CWMDateCtrl::GetYear() const
{
    return m_current.GetStatus() == COleDateTime::valid ? m_current.GetYear() : -1;
}

void CWMDateCtrl::Layout()
{
    // Before any date is set the present month shows.
    const COleDateTime anchor = m_current.GetYear() > 1900 ? m_current : m_monthStart;
    // Starts at the first of the month and steps back to Monday, which is day 2. If the first is a
    // Thursday, the grid begins three days earlier, in the previous month. At most 6 leading days
    // plus 31 make 37, so 42 cells hold any month.
    COleDateTime day(anchor.GetYear(), anchor.GetMonth(), 1, 0, 0, 0);
    while (day.GetDayOfWeek() != 2) day -= COleDateTimeSpan(1, 0, 0, 0);
    for (auto& cell : m_cells) {
        cell->SetCellDate(day);
        cell->SetMilitaryTime(m_bMilitary);
        // Days borrowed from the neighbouring months get their own background.
        cell->SetBkColor(day.GetMonth() == anchor.GetMonth() ? m_crBack : m_crOther);
        day += COleDateTimeSpan(1, 0, 0, 0);
    }
}

void CWMDateCtrl::SetCurrentDate(const COleDateTime& date, int bMilitary, int view)
{
    m_bMilitary = bMilitary;
    // Any value other than VIEW_WEEK gives the month here, whereas SetView ignores values it does
    // not know.
    m_nView = view == VIEW_WEEK ? 0 : 1;
    m_current = DateOnly(date);
    m_monthStart = COleDateTime(m_current.GetYear(), m_current.GetMonth(), 1, 0, 0, 0);
    // Layout reads the date, the month start and the time format, so all three must be set before
    // it runs.
    Layout();
    m_pSelected = nullptr;
    if (m_hWnd) Invalidate(TRUE);
}

void CWMDateCtrl::SetView(int view, int bRedraw)
{
    if (view == VIEW_WEEK) m_nView = 0;
    if (view == VIEW_MONTH) m_nView = 1;
    if (bRedraw && m_hWnd) Invalidate(TRUE);
}

CWVCellData* CWMDateCtrl::FindCell(const COleDateTime& date) const
{
    // Finds a day only within the dates now laid out; others give nullptr.
    for (const auto& cell : m_cells)
        if (SameDay(cell->GetCellDate(), date)) return cell.get();
    return nullptr;
}

long CWMDateCtrl::InsertItem(const COleDateTime& start, const COleDateTime& end, const CString& text, int image)
{
    CWVCellData* cell = FindCell(start);
    // A start date outside the grid puts the item into the last cell, so it is still stored and
    // gets an ID.
    if (!cell) cell = m_cells.back().get();
    cell->SetImageList(m_pImageList);
    CWVCellDataItem* item = cell->InsertCellItem(text, start, end, image);
    // The counter only goes up, so the ID of a deleted item is not given out again. Nothing is
    // repainted here; the caller uses RedrawControl after its inserts.
    item->SetItemID(++m_nCounter);
    return m_nCounter;
}

int CWMDateCtrl::DeleteItem(long id)
{
    // The ID alone does not tell the day, so each cell is asked. The result is 0 whether or not an
    // item was found, and the repaint is left to the caller.
    for (auto& cell : m_cells) cell->DeleteItem(id);
    return 0;
}

void CWMDateCtrl::DeleteAllItems()
{
    for (auto& cell : m_cells) cell->DeleteAllItems();
    if (m_hWnd) Invalidate(TRUE);
}

void CWMDateCtrl::SetItemData(long id, DWORD data)
{
    for (auto& cell : m_cells) cell->SetItemData(id, data);
}

DWORD CWMDateCtrl::GetItemData(long id) const
{
    // Every cell is asked: an item lives in the cell of its day.
    DWORD data = 0;
    for (const auto& cell : m_cells)
        if (cell->GetItemData(id, data)) return data;
    // An unknown ID gives 0, which a caller cannot tell from stored data of 0.
    return 0;
}

void CWMDateCtrl::SetItemColor(long id, COLORREF cr)
{
    for (auto& cell : m_cells) cell->SetItemColor(id, cr);
}

void CWMDateCtrl::SetBkColor(COLORREF cr)
{
    m_crBack = cr;
    // This also covers the days outside the month, whose own colour returns with the next Layout.
    for (auto& cell : m_cells) cell->SetBkColor(cr);
    if (m_hWnd) Invalidate(TRUE);
}

void CWMDateCtrl::SetFont(const CString& name, int size)
{
    m_strFont = name;
    // The size is in tenths of a point, as CreatePointFont expects: 90 means 9 points. It takes
    // effect at the next paint.
    m_nFontSize = size;
}

void CWMDateCtrl::GetDateRange(COleDateTime* first, COleDateTime* last) const
{
    // The month range is that of the whole grid, including days of the neighbouring months. Either
    // pointer may be null.
    if (m_nView == 1) {
        if (first) *first = m_cells.front()->GetCellDate();
        if (last) *last = m_cells.back()->GetCellDate();
        return;
    }
    COleDateTime monday = m_current, saturday = m_current;
    while (monday.GetDayOfWeek() != 2) monday -= COleDateTimeSpan(1, 0, 0, 0);
    while (saturday.GetDayOfWeek() != 7) saturday += COleDateTimeSpan(1, 0, 0, 0);
    if (first) *first = monday;
    if (last) *last = saturday;
}

void CWMDateCtrl::RedrawControl()
{
    if (m_hWnd) Invalidate(TRUE);
}

BOOL CWMDateCtrl::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    // The window class has no background brush, so the client area is filled here.
    pDC->FillSolidRect(&rc, m_crBack);
    return TRUE;
}

void CWMDateCtrl::OnPaint()
{
    CPaintDC dc(this);
    for (auto& cell : m_cells) {
        // Emptied first because the week view places only seven cells. An empty rectangle contains
        // no point, so cells left over from a month view cannot be hit.
        cell->SetCellRect(CRect(0, 0, 0, 0));
        cell->SetHdrRect(CRect(0, 0, 0, 0));
    }
    CFont font;
    font.CreatePointFont(m_nFontSize, m_strFont, &dc);
    CFont* old = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    // The header height follows the system's scroll bar width instead of a fixed pixel count.
    const int h = ::GetSystemMetrics(SM_CXVSCROLL);
    if (m_nView == 1)
        PaintMonth(&dc, h);
    else
        PaintWeek(&dc, h);
    // The font is local and must leave the DC before it is destroyed.
    dc.SelectObject(old);
}

void CWMDateCtrl::PaintHeader(CDC* dc, CWVCellData* cell, const CRect& header, const CString& text, bool month)
{
    cell->SetHdrRect(header);
    // Here "today" is the date set by SetCurrentDate, not the date on the clock.
    const bool today = SameDay(cell->GetCellDate(), m_current);
    const bool lit = cell->GetHighlight() != 0;
    if (today) {
        VerticalGradient(dc, header, month ? RGB(255, 255, 213) : RGB(236, 233, 216), RGB(249, 204, 95));
        Line(dc, header.left, header.bottom - 1, header.right, header.bottom - 1, m_crHeaderLine);
        if (lit) {
            const CSize ext = dc->GetTextExtent(text);
            // On the current day only a strip behind the text is highlighted, so the gradient
            // stays visible. Text 20 wide in a header ending at 100 gives a strip from 78 to 100,
            // one pixel short at the bottom to spare the line.
            dc->FillSolidRect(header.right - ext.cx - 2, header.top, ext.cx + 2, header.Height() - 1,
                              ::GetSysColor(COLOR_HIGHLIGHT));
        }
    } else {
        dc->FillSolidRect(&header, ::GetSysColor(lit ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    }
    dc->SetTextColor(lit ? kWhite : kBlack);
    CRect r = header;
    dc->DrawText(text, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // Back to black before the items are drawn, so they do not start with the white of a
    // highlighted header.
    dc->SetTextColor(kBlack);
    cell->DrawItems(dc, month ? 1 : 0, header.Height());
}

void CWMDateCtrl::PaintWeek(CDC* dc, int h)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    size_t base = 0;
    // Rounds down to the Monday of the row: index 17 gives 17 - 3 = 14. If the current date is not
    // in the grid, the first row is shown.
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (SameDay(m_cells[i]->GetCellDate(), m_current)) base = i - i % 7;
    // Monday to Wednesday fill the left half and Thursday and Friday the right, with the last
    // third split between Saturday and Sunday. At a height of 600, Saturday runs from 401 to 500
    // and Sunday from 501. The added 1 leaves room for the dividing lines.
    const CRect rects[7] = {
        CRect(0, 0, W / 2, H / 3),                       CRect(0, H / 3 + 1, W / 2, 2 * H / 3),
        CRect(0, 2 * H / 3 + 1, W / 2, H),               CRect(W / 2 + 1, 0, W, H / 3),
        CRect(W / 2 + 1, H / 3 + 1, W, 2 * H / 3),       CRect(W / 2 + 1, 2 * H / 3 + 1, W, 5 * H / 6),
        CRect(W / 2 + 1, 5 * H / 6 + 1, W, H),
    };
    Line(dc, W / 2, 0, W / 2, H, kBlack);
    Line(dc, 0, H / 3, W, H / 3, kBlack);
    Line(dc, 0, 2 * H / 3, W, 2 * H / 3, kBlack);
    Line(dc, W / 2, 5 * H / 6, W, 5 * H / 6, kBlack);
    for (int d = 0; d < 7; ++d) {
        CWVCellData* cell = m_cells[base + static_cast<size_t>(d)].get();
        cell->SetCellRect(rects[d]);
        dc->FillSolidRect(&rects[d], cell->GetBkColor());
        const COleDateTime date = cell->GetCellDate();
        CString text;
        text.Format(L"%s, %s %02d", kWeekday[date.GetDayOfWeek() - 1], kMonth[date.GetMonth() - 1], date.GetDay());
        PaintHeader(dc, cell, CRect(rects[d].left + 1, rects[d].top + 1, rects[d].right, rects[d].top + 1 + h), text,
                    false);
    }
}

void CWMDateCtrl::PaintMonth(CDC* dc, int h)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    // Six columns serve seven days, as Saturday and Sunday share the last one.
    const int cw = W / 6, rh = H / 6 - 2;
    CRect strip(0, 0, W, h);
    dc->FillSolidRect(&strip, RGB(236, 233, 216));
    dc->Draw3dRect(&strip, kWhite, kEdge);
    dc->SetTextColor(kBlack);
    for (int c = 0; c < 6; ++c) {
        // The last column takes what the division leaves over: at a width of 640 the columns are
        // 106 wide, and the last runs from 530 to 640.
        CRect col(c * cw, 0, c == 5 ? W : (c + 1) * cw, h);
        CString name = c < 5 ? CString(kWeekday[c + 1]) : CString(L"周六/周日");
        dc->DrawText(name, &col, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        if (c > 0) {
            Line(dc, c * cw, 0, c * cw, h, kEdge);
            // A light line beside the dark one makes the divider look raised.
            Line(dc, c * cw + 1, 0, c * cw + 1, h, kWhite);
        }
    }
    for (int r = 0; r < 6; ++r) {
        const int top = h + r * rh;
        for (int d = 0; d < 7; ++d) {
            CRect cell;
            if (d < 5)
                cell = CRect(d * cw, top, (d + 1) * cw, top + rh);
            else if (d == 5)
                cell = CRect(5 * cw, top, W, top + rh / 2);
            else
                cell = CRect(5 * cw, top + rh / 2, W, top + rh);
            CWVCellData* data = m_cells[static_cast<size_t>(r * 7 + d)].get();
            data->SetCellRect(cell);
            dc->FillSolidRect(&cell, data->GetBkColor());
        }
    }
    // The lines come after the fills, which touch each other and would otherwise cover them.
    for (int r = 0; r <= 6; ++r) Line(dc, 0, h + r * rh, W, h + r * rh, kBlack);
    for (int c = 1; c < 6; ++c) Line(dc, c * cw, h, c * cw, h + 6 * rh, kBlack);
    for (int r = 0; r < 6; ++r) Line(dc, 5 * cw, h + r * rh + rh / 2, W, h + r * rh + rh / 2, kBlack);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        CWVCellData* data = m_cells[i].get();
        const CRect cell = data->GetCellRect();
        const COleDateTime date = data->GetCellDate();
        CString text;
        // The month name appears on the first cell and on each first of a month, where the day
        // number alone would be unclear.
        if (i == 0 || date.GetDay() == 1)
            text.Format(L"%s %d", kMonth[date.GetMonth() - 1], date.GetDay());
        else
            text.Format(L"%02d", date.GetDay());
        PaintHeader(dc, data, CRect(cell.left + 2, cell.top + 1, cell.right - 1, cell.top + 1 + h), text, true);
    }
}

CWVCellData* CWMDateCtrl::CellAt(CPoint pt) const
{
    // An empty result means the point lies outside the cells, for instance on the weekday strip.
    for (const auto& cell : m_cells)
        if (cell->GetCellRect().PtInRect(pt)) return cell.get();
    return nullptr;
}

void CWMDateCtrl::Notify(int code, CWVCellData* cell, CPoint pt)
{
    WMDATECTRL_NOTIFY nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    // A press on the overflow mark of the selected cell is reported as a double click, whatever
    // code was passed in.
    nm.hdr.code = static_cast<UINT>((m_pSelected && m_pSelected->GetDNFClick()) ? NM_DBLCLK : code);
    nm.pCell = cell;
    // This is the item selected in the cell, so callers set the selection before they notify.
    nm.pItem = cell ? cell->GetSelectedItem() : nullptr;
    nm.x = pt.x;
    nm.y = pt.y;
    nm.bOverflowClick = cell ? cell->GetDNFClick() : 0;
    nm.nItemID = nm.pItem ? nm.pItem->GetItemID() : 0;
    CWnd* owner = GetOwner();
    if (!owner) owner = GetParent();
    // The structure lives on the stack and SendMessage waits for the handler, so a receiver must
    // copy what it wants to keep.
    if (owner) owner->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CWMDateCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Clears the old highlights in the whole grid first, so just the cell hit below ends up lit.
    for (auto& cell : m_cells) {
        cell->SetHighlight(0);
        cell->ClearItemHighlights();
    }
    m_pSelected = nullptr;
    if (CWVCellData* cell = CellAt(point)) {
        m_pSelected = cell;
        cell->SetHighlight(1);
        // The two overflow marks scroll in opposite directions and send no notification. Only a
        // press elsewhere in the cell is tested against the items.
        if (cell->HasOverflow() && cell->GetDNFRect().PtInRect(point)) {
            cell->SetDNFClicked(1);
            cell->ScrollUp();
        } else if (cell->HasOverflow() && cell->GetDNFRect2().PtInRect(point)) {
            cell->SetDNFClicked2(1);
            cell->ScrollDown();
        } else {
            // Must come before Notify, which would otherwise turn the click into NM_DBLCLK.
            cell->SetDNFClicked(0);
            cell->ScrollUp();
            if (CWVCellDataItem* item = cell->HitItemTest(point)) {
                item->SetHightlight(1);
                cell->SetSelectedItem(item);
                Notify(NM_CLICK, cell, point);
            }
        }
    }
    if (m_hWnd) Invalidate(TRUE);
    CWnd::OnLButtonDown(nFlags, point);
}

void CWMDateCtrl::OnRButtonDown(UINT nFlags, CPoint point)
{
    for (auto& cell : m_cells) cell->ClearItemHighlights();
    if (CWVCellData* cell = CellAt(point)) {
        m_pSelected = cell;
        cell->SetHighlight(1);
        if (cell->HasOverflow() && cell->GetDNFRect().PtInRect(point)) {
            cell->SetDNFClicked(1);
        } else {
            cell->SetDNFClicked(0);
            if (CWVCellDataItem* item = cell->HitItemTest(point)) {
                item->SetHightlight(1);
                // The press only selects; OnRButtonUp sends NM_RCLICK afterwards, when the
                // selection is already in place.
                cell->SetSelectedItem(item);
            }
        }
        cell->ScrollUp();
    }
    Invalidate(TRUE);
    CWnd::OnRButtonDown(nFlags, point);
}

void CWMDateCtrl::OnRButtonUp(UINT nFlags, CPoint point)
{
    if (CWVCellData* cell = CellAt(point)) Notify(NM_RCLICK, cell, point);
    CWnd::OnRButtonUp(nFlags, point);
}

void CWMDateCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (CWVCellData* cell = CellAt(point)) {
        if (CWVCellDataItem* item = cell->HitItemTest(point)) cell->SetSelectedItem(item);
        // Sent for a double click on the empty part of a cell too, so the owner can act on the day
        // itself.
        Notify(NM_DBLCLK, cell, point);
        Invalidate(TRUE);
    }
    CWnd::OnLButtonDblClk(nFlags, point);
}

void CWMDateCtrl::OnDestroy()
{
    // The items go with the window; the day cells stay for a later window.
    for (auto& cell : m_cells) cell->DeleteAllItems();
    m_pSelected = nullptr;
    CWnd::OnDestroy();
}
