/*
 * Keeps a list control's rows as pointers in m_rows and hands out their text when the control asks
 * for it through LVN_GETDISPINFO. Rows are either handed over outright, through SetAllItems or
 * InsertItem, or made by a row source the first time Row needs them. With a source, m_made holds
 * the order in which rows were made, so that old ones can be freed, and m_kept holds those that
 * were fetched for writing and must survive. Code that writes to a row therefore fetches it
 * through Kept or Writable, and code that reads uses Row.
 */
#include "VelListCtrlNew.h"

#include "ListCompare.h"
#include "ListRowStore.h"
#include "SafeSort.h"

#include <algorithm>

namespace {
constexpr COLORREF kNone = static_cast<COLORREF>(-1);
// Rows a row source's list keeps made: several screens, so that painting
// and hovering never drop a row still in use.
constexpr size_t kSourceRowsKept = 1024;
} // namespace

CVelListCtrlNew::CVelListCtrlNew() { MapReflectNotify(LVN_GETDISPINFO, &CVelListCtrlNew::OnGetDispInfo); }

CVelListCtrlNew::~CVelListCtrlNew()
{
    // The window goes first: while it exists it can still ask for text, and that would read the
    // rows freed next.
    if (m_hWnd) DestroyWindow();
    FreeAllRows();
}

int CVelListCtrlNew::RowCount() const { return static_cast<int>(m_rows.size()); }

// Gives null for an index out of range. Though const, it fills m_rows and m_made as a cache. With
// a source, a pointer from here holds only until later calls have made enough other rows to push
// this one out.
vel::lists::ListRow* CVelListCtrlNew::Row(int row) const
{
    if (row < 0 || row >= RowCount()) return nullptr;
    // r refers to the slot inside m_rows, so the assignment below stores the new row there. The
    // source must not add or remove rows while it makes one, or the reference would dangle.
    vel::lists::ListRow*& r = m_rows[static_cast<size_t>(row)];
    if (r || !m_source) return r;
    r = m_source(row).Row();
    // A failed row is not entered in m_made; its slot stays null and the next request asks the
    // source again.
    if (!r) return nullptr;
    m_made.push_back(row);
    // Age counts from the making of a row, not from its last use: making the 1025th frees the
    // first. A kept row leaves the queue without being freed, so it is not looked at here again.
    while (m_made.size() > kSourceRowsKept) {
        const int old = m_made.front();
        m_made.pop_front();
        if (m_kept.count(old)) continue;
        vel::lists::FreeRow(m_rows[static_cast<size_t>(old)]);
        m_rows[static_cast<size_t>(old)] = nullptr;
    }
    return r;
}

// Fetches a row for writing. Marking it stops the loop in Row from freeing it; otherwise the
// source would later make it afresh and the change would be lost.
vel::lists::ListRow* CVelListCtrlNew::Kept(int row) const
{
    vel::lists::ListRow* r = Row(row);
    if (r && m_source) m_kept.insert(row);
    return r;
}

// Forgets the source and its bookkeeping but does not touch m_rows; the caller deals with the rows
// themselves.
void CVelListCtrlNew::DropSource()
{
    m_source = nullptr;
    m_made.clear();
    m_kept.clear();
}

void CVelListCtrlNew::SetRowSource(int count, std::function<CVelListRow(int)> make)
{
    // Must come before the new source is stored, because FreeAllRows also clears m_source.
    FreeAllRows();
    if (count > 0 && make) {
        // Null slots stand for rows not made yet. A count of zero or less, or an empty function,
        // leaves an empty list.
        m_rows.assign(static_cast<size_t>(count), nullptr);
        m_source = std::move(make);
    }
    CListCtrl::SetItemCount(RowCount());
    Invalidate();
}

// Frees the made rows but keeps the count and the source, so each row is made again when next
// asked for. What was written to kept rows is dropped too.
void CVelListCtrlNew::RemakeRows()
{
    if (!m_source) return;
    for (vel::lists::ListRow*& r : m_rows) {
        vel::lists::FreeRow(r);
        r = nullptr;
    }
    m_made.clear();
    m_kept.clear();
    Invalidate();
}

tagLISTCTRLDATA* CVelListCtrlNew::RowRecords(int row) const { return vel::lists::Records(Row(row)); }

CString CVelListCtrlNew::CellText(int row, int col) const { return vel::lists::ShownText(Row(row), col); }

void CVelListCtrlNew::FreeAllRows()
{
    for (vel::lists::ListRow* r : m_rows) vel::lists::FreeRow(r);
    m_rows.clear();
    DropSource();
}

void CVelListCtrlNew::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* di = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    *pResult = 0;
    // Answers only requests for text that bring a buffer with room in it.
    if (!(di->item.mask & LVIF_TEXT) || !di->item.pszText || di->item.cchTextMax <= 0) return;
    vel::lists::CopyShownText(Row(di->item.iItem), di->item.iSubItem, di->item.pszText,
                              static_cast<size_t>(di->item.cchTextMax));
}

// The pointers held before are forgotten, not freed, so a caller may hand the same rows back, for
// instance in another order.
void CVelListCtrlNew::SetAllItems(std::vector<CVelListRow> rows)
{
    m_rows.clear();
    DropSource();
    m_rows.reserve(rows.size());
    for (const CVelListRow& r : rows) m_rows.push_back(r.Row());
    CListCtrl::SetItemCount(static_cast<int>(m_rows.size()));
    Invalidate();
}

void CVelListCtrlNew::SetAllItems(std::vector<tagLISTCTRLDATA*> rows)
{
    m_rows.clear();
    DropSource();
    m_rows.reserve(rows.size());
    for (tagLISTCTRLDATA* r : rows) m_rows.push_back(vel::lists::RowOfRecords(r));
    CListCtrl::SetItemCount(static_cast<int>(m_rows.size()));
    Invalidate();
}

int CVelListCtrlNew::GetItemCount() const { return RowCount(); }

int CVelListCtrlNew::InsertItem(int row, const wchar_t* text) { return InsertItem(row, text, m_crDefText, m_crDefBack); }

// Appends whatever row number is given: asking for 0 in a list of five makes row 5. Success is
// reported as 0, not as the new index.
int CVelListCtrlNew::InsertItem(int row, const wchar_t*, COLORREF textColour, COLORREF backColour)
{
    if (row < 0) return -1;
    vel::lists::ListRow* made = vel::lists::NewRow(ColumnCount());
    if (!made) return -1;
    vel::lists::SetColours(made, 0, textColour, backColour);
    m_rows.push_back(made);
    if (m_source) m_kept.insert(RowCount() - 1);
    return 0;
}

vel::lists::ListRow* CVelListCtrlNew::Writable(int row, int col) const
{
    // The column is checked first, so a bad one neither makes a source row nor marks it as kept.
    vel::lists::ListRow* r = col >= 0 && col < ColumnCount() ? Kept(row) : nullptr;
    // A row made before a column was added has no cell for it.
    return r && col < r->count ? r : nullptr;
}

COLORREF CVelListCtrlNew::Text(COLORREF colour) const { return colour == kNone ? m_crDefText : colour; }

COLORREF CVelListCtrlNew::Back(COLORREF colour) const { return colour == kNone ? m_crDefBack : colour; }

int CVelListCtrlNew::SetItemText(int row, int col, const wchar_t* text) { return SetItemText(row, col, text, kNone, kNone); }

int CVelListCtrlNew::SetItemText(int row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    vel::lists::ListRow* r = Writable(row, col);
    if (!r) return 0;
    vel::lists::SetText(r, col, text, Text(textColour), Back(backColour));
    return 1;
}

int CVelListCtrlNew::SetItemButton(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    if (vel::lists::ListRow* r = Writable(row, col))
        vel::lists::SetKind(r, col, vel::lists::KIND_BUTTON, text, picture, m_crDefText, m_crDefBack);
    return 0;
}

int CVelListCtrlNew::SetItemButton(int row, int col, const wchar_t* text) { return SetItemButton(row, col, text, nullptr); }

int CVelListCtrlNew::SetItemImage(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    if (vel::lists::ListRow* r = Writable(row, col))
        vel::lists::SetKind(r, col, vel::lists::KIND_IMAGE, text, picture ? picture : L"", m_crDefText, m_crDefBack);
    return 0;
}

int CVelListCtrlNew::SetItemCheckBox(int row, int col, const wchar_t* text)
{
    if (vel::lists::ListRow* r = Writable(row, col))
        vel::lists::SetKind(r, col, vel::lists::KIND_CHECK, text, nullptr, m_crDefText, m_crDefBack);
    return 0;
}

int CVelListCtrlNew::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format)
{
    return SetLinkItemText(row, col, text, format, kNone, kNone);
}

int CVelListCtrlNew::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format, COLORREF textColour,
                                     COLORREF backColour)
{
    vel::lists::ListRow* r = Writable(row, col);
    if (!r) return 0;
    vel::lists::SetLink(r, col, text, format, Text(textColour), Back(backColour));
    return 1;
}

int CVelListCtrlNew::SetItemColor(int row, COLORREF backColour, COLORREF textColour)
{
    vel::lists::ListRow* r = Kept(row);
    if (!r || r->count < 1) return 0;
    vel::lists::SetColours(r, 0, Text(textColour), Back(backColour));
    UpdateSubItem(row, -1);
    return 1;
}

void CVelListCtrlNew::SetColSpan(int row, int first, int last) { vel::lists::SetSpan(Kept(row), first, last); }

// Reads through Row, so asking for a state does not keep a source row alive; SetCheckState goes
// through Kept and does.
int CVelListCtrlNew::CheckState(int row, int col) { return vel::lists::CheckState(Row(row), col); }

bool CVelListCtrlNew::SetCheckState(int row, int col, int state) { return vel::lists::SetCheckState(Kept(row), col, state); }

BOOL CVelListCtrlNew::DeleteItem(int row)
{
    // Refused with a source: m_made, m_kept and the source itself go by row index, and erasing a
    // slot would shift the rows after it.
    if (row < 0 || row >= RowCount() || m_source) return FALSE;
    vel::lists::FreeRow(m_rows[static_cast<size_t>(row)]);
    m_rows.erase(m_rows.begin() + row);
    CListCtrl::SetItemCount(RowCount());
    return TRUE;
}

BOOL CVelListCtrlNew::DeleteAllItems()
{
    ResetHover();
    m_emptyNote.Empty();
    FreeAllRows();
    return CListCtrl::DeleteAllItems();
}

void CVelListCtrlNew::SendClick(int row, int col, bool activeCell)
{
    CWnd* parent = GetParent();
    if (!parent) return;
    if (m_bGridMulti) {
        // The control's ID takes up lParam, so both indexes share wParam: column 2, row 5 gives
        // 0x20005. The row has to fit in 16 bits in this form; the plain messages below carry both
        // numbers whole.
        parent->SendMessage(activeCell ? MSG_GRID_CLICK_ACTIVE : MSG_GRID_CLICK,
                            (static_cast<WPARAM>(col) << 16) | (static_cast<WPARAM>(row) & 0xFFFF), GetDlgCtrlID());
    } else {
        parent->SendMessage(activeCell ? MSG_CLICK_ACTIVE : MSG_CLICK, row, col);
    }
}

void CVelListCtrlNew::SendDblClick(int row, int col)
{
    CWnd* parent = GetParent();
    if (!parent) return;
    if (m_bGridMulti)
        parent->SendMessage(MSG_GRID_DBLCLK, (static_cast<WPARAM>(col) << 16) | (static_cast<WPARAM>(row) & 0xFFFF), GetDlgCtrlID());
    else parent->SendMessage(MSG_DBLCLK, row, col);
}

// Returns the row numbers in sorted order and moves nothing itself. Each key is made once
// beforehand, so text is not called again for every comparison. Direction 1 sorts upwards, any
// other value downwards: the texts b, a, c with direction 1 give 1, 0, 2.
std::vector<int> CVelListCtrlNew::SortOrder(int count, const std::function<CString(int)>& text, int direction)
{
    std::vector<std::pair<vel::lists::SortKey, int>> keyed;
    keyed.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int r = 0; r < count; ++r) keyed.emplace_back(vel::lists::MakeSortKey(text(r)), r);
    vel::TolerantSort(keyed.begin(), keyed.end(), [direction](const auto& a, const auto& b) {
        const int c = vel::lists::CompareIntegersOrText(a.first, b.first);
        // Both forms are strict, so equal keys answer false either way round, as a sort predicate
        // must.
        return direction == 1 ? c < 0 : c > 0;
    });
    std::vector<int> order;
    order.reserve(keyed.size());
    for (const auto& k : keyed) order.push_back(k.second);
    return order;
}

// Only the pointers change places; no row is copied or freed. A source's rows belong to their
// index, so such a list is left in its order.
void CVelListCtrlNew::SortRows(int col, int direction)
{
    if (m_source) return;
    const std::vector<int> order =
        SortOrder(RowCount(), [this, col](int r) { return CellText(r, col); }, direction);
    std::vector<vel::lists::ListRow*> sorted;
    sorted.reserve(order.size());
    for (int r : order) sorted.push_back(m_rows[static_cast<size_t>(r)]);
    m_rows = std::move(sorted);
    Invalidate();
}
