#include "ListRowStore.h"
#include "VelListRow.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace vel::lists {

// Row blocks come from the record pool (VelListCtrlBase.cpp).
void* PoolTake(size_t bytes);
void PoolGive(void* block, size_t bytes);

namespace {

// Characters a cell brings to the row's own text area at first: a bill
// list's texts (numbers, dates, names) mostly fit. A row that outgrows it
// raises the share for rows of its width, so that the rows after it need no
// second allocation either; one share is kept per width of up to
// kListRowWidths cells.
constexpr uint32_t kListRowInlineChars = 6;
constexpr uint32_t kListRowMaxShare = 64;
constexpr int kListRowWidths = 256;
std::atomic<uint32_t> g_listRowShare[kListRowWidths];
// Offsets and lengths in a cell are 16 bits wide.
constexpr size_t kListRowMaxChars = UINT16_MAX;

uint32_t ListRowShare(int cells)
{
    if (cells <= 0 || cells >= kListRowWidths) return kListRowInlineChars;
    return std::max(kListRowInlineChars, g_listRowShare[cells].load(std::memory_order_relaxed));
}

void ListRowRaiseShare(int cells, size_t chars)
{
    if (cells <= 0 || cells >= kListRowWidths) return;
    const size_t per = (chars + static_cast<size_t>(cells) - 1) / static_cast<size_t>(cells);
    const auto share = static_cast<uint32_t>(std::min<size_t>((per + 3) / 4 * 4, kListRowMaxShare));
    uint32_t seen = g_listRowShare[cells].load(std::memory_order_relaxed);
    while (seen < share && !g_listRowShare[cells].compare_exchange_weak(seen, share, std::memory_order_relaxed)) {
    }
}

size_t ListRowBytes(int cells, uint32_t inlineChars)
{
    const size_t n = static_cast<size_t>(std::max(cells, 0));
    const size_t raw = sizeof(ListRow) + sizeof(RowCell) * n + sizeof(char16_t) * inlineChars;
    return (raw + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

char16_t* ListRowInline(ListRow* row) { return reinterpret_cast<char16_t*>(row->Cells() + row->allocated); }

const char16_t* ListRowTextOf(const ListRow* row, const RowCell& c) { return row->texts + c.text; }

bool ListRowSameText(const ListRow* row, const RowCell& c, const wchar_t* text)
{
    const size_t n = std::wcslen(text);
    if (n != c.length) return false;
    const char16_t* p = ListRowTextOf(row, c);
    for (size_t i = 0; i < n; ++i)
        if (static_cast<wchar_t>(p[i]) != text[i]) return false;
    return true;
}

// A larger area holding only the texts in use, null when the row's texts
// would not fit in 16-bit offsets (nothing changed then). The old area is
// given back to the caller to free.
bool ListRowGrow(ListRow* row, size_t more, char16_t** old)
{
    size_t live = more;
    for (int i = 0; i < row->allocated; ++i) live += row->Cells()[i].length + row->Cells()[i].pictureLength;
    if (live > kListRowMaxChars) return false;
    ListRowRaiseShare(row->allocated, live);
    const size_t capacity =
        std::min(kListRowMaxChars, std::max<size_t>({live + live / 2, static_cast<size_t>(row->capacity) * 2, 64}));
    auto* texts = static_cast<char16_t*>(std::malloc(capacity * sizeof(char16_t)));
    if (!texts) throw std::bad_alloc();
    uint32_t used = 0;
    auto move = [&](uint16_t& at, uint16_t length) {
        if (!length) return;
        std::memcpy(texts + used, row->texts + at, length * sizeof(char16_t));
        at = static_cast<uint16_t>(used);
        used += length;
    };
    for (int i = 0; i < row->allocated; ++i) {
        RowCell& c = row->Cells()[i];
        move(c.text, c.length);
        move(c.picture, c.pictureLength);
    }
    *old = row->texts == ListRowInline(row) ? nullptr : row->texts;
    row->texts = texts;
    row->used = used;
    row->capacity = static_cast<uint32_t>(capacity);
    return true;
}

// Stores a text in the row's area; false, with the cell unchanged, for a
// text the area cannot hold (a character beyond 16 bits, too long a row).
bool ListRowPut(ListRow* row, uint16_t& at, uint16_t& length, const wchar_t* text)
{
    size_t n = 0;
    if (text)
        for (; text[n]; ++n)
            if (static_cast<uint32_t>(text[n]) > 0xFFFF) return false;
    if (n == 0) {
        at = length = 0;
        return true;
    }
    char16_t* old = nullptr;
    if (n > row->capacity - row->used) {
        // The cell's old text no longer counts when the area is rebuilt.
        const uint16_t keep = length;
        length = 0;
        const bool grown = ListRowGrow(row, n, &old);
        if (!grown) {
            length = keep;
            return false;
        }
    }
    char16_t* to = row->texts + row->used;
    for (size_t i = 0; i < n; ++i) to[i] = static_cast<char16_t>(text[i]);
    at = static_cast<uint16_t>(row->used);
    length = static_cast<uint16_t>(n);
    row->used += static_cast<uint32_t>(n);
    std::free(old);
    return true;
}

void ListRowFreeTexts(ListRow* row)
{
    if (row->texts != ListRowInline(row)) std::free(row->texts);
    row->texts = ListRowInline(row);
    row->used = 0;
    row->capacity = row->inlineChars;
}

CString ListRowWiden(const char16_t* p, size_t n) { return CString(std::wstring(p, p + n)); }

RowCell* ListRowCompactCell(ListRow* row, int col)
{
    return row && !row->records && col >= 0 && col < row->count ? row->Cells() + col : nullptr;
}

tagLISTCTRLDATA* ListRowRecordOf(ListRow* row, int col)
{
    return row && row->records && col >= 0 && col < row->count ? row->records + col : nullptr;
}

// The cell of a shown-text change: a cell whose record would keep another
// text in strText than the one now shown needs its records (an empty strText
// is the record's own).
RowCell* ListRowCellForShown(ListRow* row, int col, const wchar_t* text)
{
    RowCell* c = ListRowCompactCell(row, col);
    if (!c || !text || !(c->flags & RowCell::BOTH_TEXTS) || ListRowSameText(row, *c, text)) return c;
    if (c->length == 0) {
        c->flags &= static_cast<uint8_t>(~RowCell::BOTH_TEXTS);
        return c;
    }
    Records(row);
    return nullptr;
}

// The cell's shown text and picture stored (null keeps either); when the
// area cannot hold them the row's records are made and null comes back.
RowCell* ListRowPutTexts(ListRow* row, RowCell* c, const wchar_t* text, const wchar_t* picture)
{
    if (!c) return nullptr;
    if ((text && !ListRowPut(row, c->text, c->length, text)) || (picture && !ListRowPut(row, c->picture, c->pictureLength, picture))) {
        Records(row);
        return nullptr;
    }
    return c;
}

} // namespace

ListRow* NewRow(int cells)
{
    if (cells < 0) return nullptr;
    const auto inlineChars = static_cast<uint32_t>(
        std::min<size_t>(static_cast<size_t>(ListRowShare(cells)) * static_cast<size_t>(cells), kListRowMaxChars));
    void* raw = PoolTake(ListRowBytes(cells, inlineChars));
    if (!raw) return nullptr;
    auto* row = new (raw) ListRow;
    row->count = row->allocated = cells;
    row->inlineChars = inlineChars;
    for (int i = 0; i < cells; ++i) new (row->Cells() + i) RowCell;
    ListRowFreeTexts(row);
    return row;
}

ListRow* RowOfRecords(tagLISTCTRLDATA* records)
{
    if (!records) return nullptr;
    if (ListRow* owner = RecordsOwner(records)) return owner;
    ListRow* row = NewRow(0);
    if (!row) return nullptr;
    row->count = VelListRecordCount(records);
    row->records = records;
    SetRecordsOwner(records, row);
    return row;
}

void FreeRow(ListRow* row)
{
    if (!row) return;
    if (row->records) {
        SetRecordsOwner(row->records, nullptr);
        VelFreeListRecords(row->records);
    }
    ListRowFreeTexts(row);
    const size_t bytes = ListRowBytes(row->allocated, row->inlineChars);
    row->~ListRow();
    PoolGive(row, bytes);
}

tagLISTCTRLDATA* Records(ListRow* row)
{
    if (!row) return nullptr;
    if (row->records) return row->records;
    tagLISTCTRLDATA* records = VelNewListRecords(row->count);
    if (!records) return nullptr;
    for (int i = 0; i < row->count; ++i) {
        const RowCell& c = row->Cells()[i];
        tagLISTCTRLDATA& r = records[i];
        if (c.length) {
            r.strShowText = ListRowWiden(ListRowTextOf(row, c), c.length);
            if (c.flags & RowCell::BOTH_TEXTS) r.strText = r.strShowText;
        }
        if (c.pictureLength) r.strImage = ListRowWiden(row->texts + c.picture, c.pictureLength);
        r.crText = c.crText;
        r.crBack = c.crBack;
        r.nLinkFormat = c.linkFormat;
        r.nCheck = c.check;
        if (c.flags & RowCell::LINK) {
            r.nLink = 0;
            r.bLinkSet = 1;
        }
        if (c.flags & RowCell::BUTTON) r.nButton = 0;
        if (c.flags & RowCell::IMAGE) r.nImage = 0;
        if (c.flags & RowCell::STACKED) {
            r.bStacked = 1;
            r.nStackCount = c.stackCount;
            r.nStackIndex = c.stackIndex;
        }
    }
    row->records = records;
    SetRecordsOwner(records, row);
    // The cells are not read again: their texts go.
    ListRowFreeTexts(row);
    return records;
}

CString ShownText(const ListRow* row, int col)
{
    if (!row || col < 0 || col >= row->count) return {};
    if (row->records) return row->records[col].strShowText;
    const RowCell& c = row->Cells()[col];
    return ListRowWiden(ListRowTextOf(row, c), c.length);
}

size_t CopyShownText(const ListRow* row, int col, wchar_t* buffer, size_t size)
{
    if (!buffer || size == 0) return 0;
    size_t n = 0;
    if (row && col >= 0 && col < row->count) {
        if (row->records) {
            const CString& s = row->records[col].strShowText;
            n = std::min(static_cast<size_t>(s.GetLength()), size - 1);
            std::copy_n(static_cast<LPCTSTR>(s), n, buffer);
        } else {
            const RowCell& c = row->Cells()[col];
            n = std::min(static_cast<size_t>(c.length), size - 1);
            std::copy_n(ListRowTextOf(row, c), n, buffer);
        }
    }
    buffer[n] = 0;
    return n;
}

void SetText(ListRow* row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    if (RowCell* c = ListRowPutTexts(row, ListRowCompactCell(row, col), text ? text : L"", nullptr)) {
        c->flags |= RowCell::BOTH_TEXTS;
        c->crText = textColour;
        c->crBack = backColour;
    } else if (tagLISTCTRLDATA* r = ListRowRecordOf(row, col)) {
        r->strShowText = text ? text : L"";
        r->strText = r->strShowText;
        r->crText = textColour;
        r->crBack = backColour;
    }
}

void SetKind(ListRow* row, int col, CellKind kind, const wchar_t* text, const wchar_t* picture, COLORREF textColour,
             COLORREF backColour)
{
    if (RowCell* c = ListRowPutTexts(row, ListRowCellForShown(row, col, text), text, picture)) {
        c->crText = textColour;
        c->crBack = backColour;
        switch (kind) {
        case KIND_BUTTON: c->flags |= RowCell::BUTTON; break;
        case KIND_IMAGE: c->flags |= RowCell::IMAGE; break;
        case KIND_CHECK: c->check = 0; break;
        }
    } else if (tagLISTCTRLDATA* r = ListRowRecordOf(row, col)) {
        if (text) r->strShowText = text;
        r->crText = textColour;
        r->crBack = backColour;
        switch (kind) {
        case KIND_BUTTON: r->nButton = 0; break;
        case KIND_IMAGE: r->nImage = 0; break;
        case KIND_CHECK: r->nCheck = 0; break;
        }
        if (picture) r->strImage = picture;
    }
}

void SetLink(ListRow* row, int col, const wchar_t* text, unsigned format, COLORREF textColour, COLORREF backColour)
{
    if (format > UINT16_MAX && ListRowCompactCell(row, col)) Records(row);
    if (RowCell* c = ListRowPutTexts(row, ListRowCellForShown(row, col, text), text, nullptr)) {
        c->crText = textColour;
        c->crBack = backColour;
        c->flags |= RowCell::LINK;
        c->linkFormat = static_cast<uint16_t>(format);
    } else if (tagLISTCTRLDATA* r = ListRowRecordOf(row, col)) {
        if (text) r->strShowText = text;
        r->crText = textColour;
        r->crBack = backColour;
        r->nLink = 0;
        r->nLinkFormat = format;
        r->bLinkSet = 1;
    }
}

void SetColours(ListRow* row, int col, COLORREF textColour, COLORREF backColour)
{
    if (RowCell* c = ListRowCompactCell(row, col)) {
        c->crText = textColour;
        c->crBack = backColour;
    } else if (tagLISTCTRLDATA* r = ListRowRecordOf(row, col)) {
        r->crText = textColour;
        r->crBack = backColour;
    }
}

void SetSpan(ListRow* row, int first, int last)
{
    if (!row || last < first || first < 0 || last >= row->count) return;
    const int count = last - first + 1;
    if (!row->records && count > INT8_MAX) Records(row);
    for (int c = first; c <= last; ++c) {
        if (RowCell* cell = ListRowCompactCell(row, c)) {
            cell->flags |= RowCell::STACKED;
            cell->stackCount = static_cast<int8_t>(count);
            cell->stackIndex = static_cast<int8_t>(c - first);
        } else if (tagLISTCTRLDATA* r = ListRowRecordOf(row, c)) {
            r->bStacked = 1;
            r->nStackCount = count;
            r->nStackIndex = c - first;
        }
    }
}

int CheckState(const ListRow* row, int col)
{
    if (!row || col < 0 || col >= row->count) return -1;
    return row->records ? row->records[col].nCheck : row->Cells()[col].check;
}

bool SetCheckState(ListRow* row, int col, int state)
{
    if (!row || col < 0 || col >= row->count) return false;
    if (!row->records && (state < INT8_MIN || state > INT8_MAX)) Records(row);
    if (row->records) row->records[col].nCheck = state;
    else row->Cells()[col].check = static_cast<int8_t>(state);
    return true;
}

} // namespace vel::lists

CVelListRow::operator tagLISTCTRLDATA*() const { return vel::lists::Records(m_row); }
