// The first-generation report list: rows are the list view's items.
#include "VelListCtrl.h"

#include "ListCellStore.h"
#include "ListCompare.h"
#include "SafeSort.h"

#include <algorithm>
#include <cwchar>
#include <string_view>



using vel::lists::PackedCell;
using vel::lists::PackedRow;

namespace {

// Stands for "no colour given"; RGB() leaves the top byte zero, so no colour it builds equals this
// value. SetItemText swaps it for the list's default colours.
constexpr COLORREF kVelListCtrlNone = static_cast<COLORREF>(-1);

// Copies what fits, ends it with a zero and returns the length without the zero. Seven characters
// into a buffer of 5 give the first 4, the zero and a result of 4.
int CopyOut(std::wstring_view text, wchar_t* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

} // namespace

CVelListCtrl::CVelListCtrl() : m_store(std::make_unique<vel::lists::CellStore>())
{
    MapReflectNotify(LVN_GETDISPINFO, &CVelListCtrl::OnGetDispInfo);
}

CVelListCtrl::~CVelListCtrl()
{
    // The window has to go while this class is still whole: its destroy handler calls FreeAllRows,
    // which needs m_store. Left to the base destructor, the store would already be gone.
    if (m_hWnd) DestroyWindow();
}

int CVelListCtrl::RowCount() const { return GetItemCount(); }

PackedRow* CVelListCtrl::Packed(int row) const
{
    if (m_bRowsFreed || row < 0) return nullptr;
    // One row is remembered, because filling a list touches the same row once per column. -1 marks
    // the memory as empty and cannot match, negative rows having been turned away above.
    if (row == m_nCachedRow) return m_pCachedRow;
    // The item data as the list view holds it (GetItemData gives the records).
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    auto* self = const_cast<CVelListCtrl*>(this);
    // Asks the base class directly. This class's own LVM_GETITEM handling turns the item data into
    // records, while here the raw PackedRow pointer is wanted.
    if (!self->CVelListCtrlBase::WindowProc(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
    m_nCachedRow = row;
    m_pCachedRow = reinterpret_cast<PackedRow*>(item.lParam);
    return m_pCachedRow;
}

tagLISTCTRLDATA* CVelListCtrl::RowRecords(int row) const { return m_store->Records(Packed(row)); }

int CVelListCtrl::Columns() const
{
    // Counted once and kept until a column is inserted or deleted, when WindowProc sets it back to
    // -1.
    if (m_nColumns < 0) m_nColumns = ColumnCount();
    return m_nColumns;
}

// Null means that the row's cells hold no text for this column, and the callers then fall back on
// what the list view itself keeps.
const PackedCell* CVelListCtrl::TextCell(int row, int col) const
{
    if (col < 0) return nullptr;
    const PackedRow* p = Packed(row);
    if (!p || col >= p->count || !p->Cells()[col].text) return nullptr;
    return p->Cells() + col;
}

CString CVelListCtrl::CellText(int row, int col) const
{
    if (const PackedCell* cell = TextCell(row, col)) return CString(vel::lists::CellStore::Text(*cell));
    return GetItemText(row, col);
}

// An item's or sub-item's text set through the list view goes to its cell;
// the list view then asks for it (LPSTR_TEXTCALLBACK). The item's own text
// stays out of the record's strText, as the list view kept it.
bool CVelListCtrl::TakeText(int row, int col, const wchar_t* text)
{
    // LPSTR_TEXTCALLBACK is no text but the request to be asked for one, so it goes to the list
    // view untouched.
    if (col < 0 || text == LPSTR_TEXTCALLBACK) return false;
    PackedRow* p = Packed(row);
    if (!p || col >= p->count) return false;
    m_store->SetText(p->Cells()[col], text);
    p->Cells()[col].shownOnly = col == 0;
    return true;
}

LRESULT CVelListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LVM_INSERTITEM:
    case LVM_DELETEITEM:
    case LVM_DELETEALLITEMS:
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
        // Inserting, deleting and sorting move rows to other indexes, so the remembered index may
        // no longer belong to the remembered pointer.
        m_nCachedRow = -1;
        break;
    case LVM_INSERTCOLUMN:
    case LVM_DELETECOLUMN:
        m_nColumns = -1;
        break;
    case LVM_SETITEM:
    case LVM_SETITEMTEXT: {
        const auto* item = reinterpret_cast<const LVITEM*>(lParam);
        if (!item) break;
        if (message == LVM_SETITEM && (item->mask & LVIF_PARAM)) m_nCachedRow = -1;
        const int row = message == LVM_SETITEM ? item->iItem : static_cast<int>(wParam);
        if ((message == LVM_SETITEMTEXT || (item->mask & LVIF_TEXT)) && TakeText(row, item->iSubItem, item->pszText)) {
            // A copy is changed, not the caller's structure. The other parts of the request, such
            // as state or image, still reach the list view with it.
            LVITEM asked = *item;
            asked.pszText = LPSTR_TEXTCALLBACK;
            return CVelListCtrlBase::WindowProc(message, wParam, reinterpret_cast<LPARAM>(&asked));
        }
        break;
    }
    case LVM_GETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item) break;
        if (const PackedCell* cell = TextCell(static_cast<int>(wParam), item->iSubItem))
            return CopyOut(vel::lists::CellStore::Text(*cell), item->pszText, item->cchTextMax);
        break;
    }
    case LVM_GETITEM: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        // The base answers first, with the raw PackedRow pointer in lParam. The text is then
        // overwritten from the cell, and the pointer is exchanged for the records last.
        const LRESULT r = CVelListCtrlBase::WindowProc(message, wParam, lParam);
        if (!r || !item) return r;
        if ((item->mask & LVIF_TEXT) && item->pszText)
            if (const PackedCell* cell = TextCell(item->iItem, item->iSubItem))
                CopyOut(vel::lists::CellStore::Text(*cell), item->pszText, item->cchTextMax);
        // Callers outside this class see records as item data, which makes them for the row if
        // need be. Once the rows are freed the pointer is left alone, since following it would
        // read freed memory.
        if ((item->mask & LVIF_PARAM) && !m_bRowsFreed)
            item->lParam = reinterpret_cast<LPARAM>(m_store->Records(reinterpret_cast<PackedRow*>(item->lParam)));
        return r;
    }
    default: break;
    }
    return CVelListCtrlBase::WindowProc(message, wParam, lParam);
}

void CVelListCtrl::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* di = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    *pResult = 0;
    // After FreeAllRows the items still carry pointers to freed rows, and the list view may go on
    // asking for text until they are deleted; m_bRowsFreed stops the pointer from being followed.
    if (!(di->item.mask & LVIF_TEXT) || !di->item.pszText || di->item.cchTextMax <= 0 || m_bRowsFreed) return;
    const auto* p = reinterpret_cast<const PackedRow*>(di->item.lParam);
    const int col = di->item.iSubItem;
    if (!p || col < 0 || col >= p->count) return;
    CopyOut(vel::lists::CellStore::Text(p->Cells()[col]), di->item.pszText, di->item.cchTextMax);
}

void CVelListCtrl::FreeAllRows()
{
    // Frees the rows while the list view may still have its items. From here on Packed returns
    // null and InsertItem refuses, until the list view is empty again.
    m_store->FreeAll(true);
    m_bRowsFreed = true;
    m_nCachedRow = -1;
}

int CVelListCtrl::InsertItem(int row, const wchar_t* text)
{
    return InsertItem(row, text, m_crDefText, m_crDefBack);
}

int CVelListCtrl::InsertItem(int row, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    if (row < 0) return -1;
    // Freed rows and new ones must not share the list: the flag is lifted once no old item is
    // left, and otherwise the insertion is refused.
    if (m_bRowsFreed && GetItemCount() == 0) m_bRowsFreed = false;
    if (m_bRowsFreed) return -1;
    // The row gets as many cells as there are columns now. A column added later has no cell in it,
    // which is why callers compare the column with p->count.
    PackedRow* p = m_store->NewRow(Columns());
    if (!p) return -1;
    if (p->count > 0) {
        PackedCell& first = p->Cells()[0];
        first.crText = textColour;
        first.crBack = backColour;
        m_store->SetText(first, text);
        first.shownOnly = true;
    }
    // Every text of the row is its cell's: one message for the row, none a
    // cell (sub-item -1 with LPSTR_TEXTCALLBACK), and no text kept twice.
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.iSubItem = p->count > 0 ? -1 : 0;
    item.pszText = p->count > 0 ? LPSTR_TEXTCALLBACK : const_cast<wchar_t*>(text);
    item.lParam = reinterpret_cast<LPARAM>(p);
    // Sent to the base, so neither the raw pointer nor the callback text passes through this
    // class's own message handling, and the remembered row is replaced below instead of cleared.
    const int at = static_cast<int>(CVelListCtrlBase::WindowProc(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    if (at < 0) {
        m_store->FreeRow(p);
        return at;
    }
    // The list view may choose another index than the one asked for, so the returned one is
    // remembered. The SetItemText calls that usually follow then find the row without a message.
    m_nCachedRow = at;
    m_pCachedRow = p;
    return at;
}

// A row painted before has its records (painting makes them): only such a
// row needs painting again when a cell changes without the list view knowing.
void CVelListCtrl::CellChanged(int row, const PackedRow* p)
{
    if (p && p->records) CVelListCtrlBase::WindowProc(LVM_REDRAWITEMS, static_cast<WPARAM>(row), row);
}

// Filling a list sets texts in cells, not through the list view.
void CVelListCtrl::PutText(int row, int col, PackedRow* p, const wchar_t* text)
{
    // The cell is written even when the row has records, because CellText reads the cell first.
    // With shownOnly false, the text counts for the record's strText too, unlike a text taken by
    // TakeText. The caller has already checked the row and column.
    m_store->SetText(p->Cells()[col], text);
    p->Cells()[col].shownOnly = false;
    CellChanged(row, p);
    if (p->records) p->records[col].strText = text;
}

int CVelListCtrl::SetItemText(int row, int col, const wchar_t* text)
{
    return SetItemText(row, col, text, kVelListCtrlNone, kVelListCtrlNone);
}

bool CVelListCtrl::KeepColSpan(int row, int first, int last)
{
    return row < RowCount() && vel::lists::KeepSpan(Packed(row), first, last);
}

PackedRow* CVelListCtrl::Target(int row, int col) const
{
    if (row < 0 || col < 0) return nullptr;
    PackedRow* p = Packed(row);
    // A row can have more cells than the list has columns, after a column was deleted, so both
    // limits are tested.
    if (!p || col >= p->count || col >= Columns()) return nullptr;
    return p;
}

int CVelListCtrl::SetItemText(int row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    PackedRow* p = Target(row, col);
    if (!p) return 0;
    // A null text leaves the text as it is and changes the colours alone. Colours not given become
    // the list's defaults, not the cell's earlier ones.
    if (text) PutText(row, col, p, text);
    const COLORREF fore = textColour == kVelListCtrlNone ? m_crDefText : textColour;
    const COLORREF back = backColour == kVelListCtrlNone ? m_crDefBack : backColour;
    // Once a row has records they hold its colours, link, check and button state, and the cells
    // hold them before that. Each setter has to write to the side in use, or painting would not
    // show the change.
    if (p->records) {
        p->records[col].crText = fore;
        p->records[col].crBack = back;
    } else {
        p->Cells()[col].crText = fore;
        p->Cells()[col].crBack = back;
    }
    return 1;
}

int CVelListCtrl::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format)
{
    return SetLinkItemText(row, col, text, format, kVelListCtrlNone, kVelListCtrlNone);
}

int CVelListCtrl::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format, COLORREF textColour,
                                  COLORREF backColour)
{
    const int r = SetItemText(row, col, text, textColour, backColour);
    PackedRow* p = Target(row, col);
    if (!p) return r;
    // The packed cell keeps the format in 16 bits: 0x10001 would shrink to 1. Making the records
    // first sends such a format down the branch that keeps it whole.
    if (format > 0xFFFF) m_store->Records(p);
    if (tagLISTCTRLDATA* records = p->records) {
        records[col].nLink = 0;
        records[col].nLinkFormat = format;
        records[col].bLinkSet = 1;
    } else {
        p->Cells()[col].link = true;
        p->Cells()[col].linkFormat = static_cast<uint16_t>(format);
    }
    if (p->records) UpdateSubItem(row, col);
    return r;
}

int CVelListCtrl::SetCellKind(int row, int col, const wchar_t* text, int kind, const wchar_t* picture, bool keepPicture)
{
    PackedRow* p = Target(row, col);
    if (!p) return 0;
    // A picture needs the cell's record; a button or check box does not.
    if (!p->records && (kind == 1 || (!keepPicture && picture && *picture))) m_store->Records(p);
    int r = 0;
    if (text) {
        PutText(row, col, p, text);
        r = 1;
    }
    if (tagLISTCTRLDATA* records = p->records) {
        tagLISTCTRLDATA* cell = records + col;
        cell->crText = m_crDefText;
        cell->crBack = m_crDefBack;
        // Painting takes any value but -1 as "this kind", so 0 switches a button, picture or check
        // box on. An earlier kind is not cleared; DoPaint's order of tests decides which one
        // shows.
        switch (kind) {
        case 0: cell->nButton = 0; break;
        case 1: cell->nImage = 0; break;
        case 2: cell->nCheck = 0; break;
        }
        if (!keepPicture) cell->strImage = picture ? picture : L"";
        return r;
    }
    PackedCell& cell = p->Cells()[col];
    cell.crText = m_crDefText;
    cell.crBack = m_crDefBack;
    if (kind == 0) cell.button = true;
    else if (kind == 2) cell.check = 0;
    return r;
}

int CVelListCtrl::SetItemButton(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    return SetCellKind(row, col, text, 0, picture, false);
}

int CVelListCtrl::SetItemButton(int row, int col, const wchar_t* text) { return SetCellKind(row, col, text, 0, nullptr, true); }

int CVelListCtrl::SetItemImage(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    return SetCellKind(row, col, text, 1, picture, false);
}

int CVelListCtrl::SetItemCheckBox(int row, int col, const wchar_t* text) { return SetCellKind(row, col, text, 2, nullptr, true); }

int CVelListCtrl::SetItemFont(int row, int col, CString face, int height, int weight, int italic, int underline)
{
    tagLISTCTRLDATA* cell = InRange(row, col) ? Cell(row, col) : nullptr;
    if (!cell) return 0;
    cell->nFont = 1;
    cell->strFontFace = face;
    cell->nFontHeight = height;
    cell->nFontWeight = weight;
    cell->nFontItalic = italic;
    cell->nFontUnderline = underline;
    UpdateSubItem(row, col);
    return 1;
}

int CVelListCtrl::CheckState(int row, int col)
{
    const PackedRow* p = Packed(row);
    if (!p || col < 0 || col >= p->count) return -1;
    // Read without Cell, which would make records for the whole row just to look at one check
    // state.
    return p->records ? p->records[col].nCheck : p->Cells()[col].check;
}

bool CVelListCtrl::SetCheckState(int row, int col, int state)
{
    PackedRow* p = Packed(row);
    if (!p || col < 0 || col >= p->count) return false;
    if (p->records) p->records[col].nCheck = state;
    else p->Cells()[col].check = static_cast<int8_t>(state);
    return true;
}

BOOL CVelListCtrl::DeleteItem(int row)
{
    if (row < 0 || row >= GetItemCount()) return FALSE;
    // Fetched before the deletion, after which the index belongs to the next row. It is freed only
    // once the list view has let go of the item.
    PackedRow* p = Packed(row);
    const BOOL r = CListCtrl::DeleteItem(row);
    if (r) m_store->FreeRow(p);
    return r;
}

BOOL CVelListCtrl::DeleteAllItems()
{
    ResetHover();
    m_emptyNote.Empty();
    // The rows are freed first, and the flag this sets keeps text requests during the deletion
    // away from them. Afterwards the flag stays set only if items remain.
    FreeAllRows();
    const BOOL r = CListCtrl::DeleteAllItems();
    m_bRowsFreed = GetItemCount() != 0;
    return r;
}

void CVelListCtrl::SortRows(int col, int direction)
{
    // Each row's text is read once; the list view's sort then compares them by index.
    const int n = GetItemCount();
    std::vector<vel::lists::SortKey> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) keys[static_cast<size_t>(r)] = vel::lists::MakeSortKey(GetItemText(r, col));
    std::vector<int> order(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) order[static_cast<size_t>(r)] = r;
    vel::TolerantSort(order.begin(), order.end(), [&](int a, int b) {
        const int c = vel::lists::CompareNumbersOrText(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
        return direction == 1 ? c < 0 : c > 0;
    });
    std::vector<int> rank(static_cast<size_t>(n));
    // Turns "which row comes at place i" into "which place does row r get". An order of {2, 0, 1}
    // gives ranks {1, 2, 0}: row 2 comes first, row 0 second, row 1 third.
    for (int i = 0; i < n; ++i) rank[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
    // SortItemsEx hands over item indexes, not item data, so they index rank directly. Ranks are
    // all different, so no two rows compare as equal here.
    SortItemsEx([](LPARAM a, LPARAM b, LPARAM p) {
        const auto& rk = *reinterpret_cast<const std::vector<int>*>(p);
        return rk[static_cast<size_t>(a)] - rk[static_cast<size_t>(b)];
    }, reinterpret_cast<DWORD_PTR>(&rank));
}
