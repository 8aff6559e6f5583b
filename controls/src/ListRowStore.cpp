#include "ListRowStore.h"
#include "VelListRow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <stdexcept>

namespace vel::lists {

// Row blocks come from the record pool (VelListCtrlBase.cpp).
void* PoolTake(size_t bytes);
void PoolGive(void* block, size_t bytes);

namespace {

// Characters a cell brings to the row's own text area: a bill list's texts
// (numbers, dates, names) mostly fit, so a row needs no second allocation.
constexpr uint32_t kListRowInlineChars = 6;

size_t ListRowBytes(int cells)
{
    const size_t n = static_cast<size_t>(std::max(cells, 0));
    const size_t raw = sizeof(ListRow) + sizeof(RowCell) * n + sizeof(wchar_t) * kListRowInlineChars * n;
    return (raw + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

wchar_t* InlineTexts(ListRow* row) { return reinterpret_cast<wchar_t*>(row->Cells() + row->allocated); }

std::wstring_view View(const ListRow* row, uint32_t at, uint32_t length)
{
    return length ? std::wstring_view(row->texts + at, length) : std::wstring_view();
}

// A larger area holding only the texts in use; the old one is given back to
// the caller to free once the text it may be copying from is copied.
wchar_t* GrowTexts(ListRow* row, size_t more)
{
    size_t live = more;
    for (int i = 0; i < row->allocated; ++i) live += row->Cells()[i].length + row->Cells()[i].pictureLength;
    const size_t capacity = std::max<size_t>({live + live / 2, static_cast<size_t>(row->capacity) * 2, 64});
    if (capacity > UINT32_MAX) throw std::length_error("list row texts");
    auto* texts = static_cast<wchar_t*>(std::malloc(capacity * sizeof(wchar_t)));
    if (!texts) throw std::bad_alloc();
    uint32_t used = 0;
    auto move = [&](uint32_t& at, uint32_t length) {
        if (!length) return;
        std::memcpy(texts + used, row->texts + at, length * sizeof(wchar_t));
        at = used;
        used += length;
    };
    for (int i = 0; i < row->allocated; ++i) {
        RowCell& c = row->Cells()[i];
        move(c.text, c.length);
        move(c.picture, c.pictureLength);
    }
    wchar_t* old = row->texts == InlineTexts(row) ? nullptr : row->texts;
    row->texts = texts;
    row->used = used;
    row->capacity = static_cast<uint32_t>(capacity);
    return old;
}

// Stores a text in the row's area: its offset and length.
void Put(ListRow* row, uint32_t& at, uint32_t& length, const wchar_t* text)
{
    const size_t n = text ? std::wcslen(text) : 0;
    if (n == 0) {
        at = length = 0;
        return;
    }
    // The cell's old text no longer counts when the area is rebuilt.
    length = 0;
    wchar_t* old = n > row->capacity - row->used ? GrowTexts(row, n) : nullptr;
    std::memcpy(row->texts + row->used, text, n * sizeof(wchar_t));
    at = row->used;
    length = static_cast<uint32_t>(n);
    row->used += length;
    std::free(old);
}

void FreeTexts(ListRow* row)
{
    if (row->texts != InlineTexts(row)) std::free(row->texts);
    row->texts = InlineTexts(row);
    row->used = 0;
    row->capacity = kListRowInlineChars * static_cast<uint32_t>(row->allocated);
}

RowCell* CompactCell(ListRow* row, int col)
{
    return row && !row->records && col >= 0 && col < row->count ? row->Cells() + col : nullptr;
}

tagLISTCTRLDATA* RecordOf(ListRow* row, int col)
{
    return row && row->records && col >= 0 && col < row->count ? row->records + col : nullptr;
}

// The cell of a shown-text change: a cell whose record would keep another
// text in strText than the one now shown needs its records.
RowCell* CellForShown(ListRow* row, int col, const wchar_t* text)
{
    RowCell* c = CompactCell(row, col);
    if (c && text && (c->flags & RowCell::BOTH_TEXTS) && View(row, c->text, c->length) != std::wstring_view(text)) {
        Records(row);
        return nullptr;
    }
    return c;
}

} // namespace

ListRow* NewRow(int cells)
{
    if (cells < 0) return nullptr;
    void* raw = PoolTake(ListRowBytes(cells));
    if (!raw) return nullptr;
    auto* row = new (raw) ListRow;
    row->count = row->allocated = cells;
    for (int i = 0; i < cells; ++i) new (row->Cells() + i) RowCell;
    FreeTexts(row);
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
    FreeTexts(row);
    const size_t bytes = ListRowBytes(row->allocated);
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
            r.strShowText = CString(View(row, c.text, c.length));
            if (c.flags & RowCell::BOTH_TEXTS) r.strText = r.strShowText;
        }
        if (c.pictureLength) r.strImage = CString(View(row, c.picture, c.pictureLength));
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
    FreeTexts(row);
    return records;
}

std::wstring_view ShownText(const ListRow* row, int col)
{
    if (!row || col < 0 || col >= row->count) return {};
    if (row->records) {
        const CString& s = row->records[col].strShowText;
        return {static_cast<LPCTSTR>(s), static_cast<size_t>(s.GetLength())};
    }
    const RowCell& c = row->Cells()[col];
    return View(row, c.text, c.length);
}

void SetText(ListRow* row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    if (RowCell* c = CompactCell(row, col)) {
        Put(row, c->text, c->length, text);
        c->flags |= RowCell::BOTH_TEXTS;
        c->crText = textColour;
        c->crBack = backColour;
    } else if (tagLISTCTRLDATA* r = RecordOf(row, col)) {
        r->strShowText = text ? text : L"";
        r->strText = r->strShowText;
        r->crText = textColour;
        r->crBack = backColour;
    }
}

void SetKind(ListRow* row, int col, CellKind kind, const wchar_t* text, const wchar_t* picture, COLORREF textColour,
             COLORREF backColour)
{
    if (RowCell* c = CellForShown(row, col, text)) {
        if (text) Put(row, c->text, c->length, text);
        c->crText = textColour;
        c->crBack = backColour;
        switch (kind) {
        case KIND_BUTTON: c->flags |= RowCell::BUTTON; break;
        case KIND_IMAGE: c->flags |= RowCell::IMAGE; break;
        case KIND_CHECK: c->check = 0; break;
        }
        if (picture) Put(row, c->picture, c->pictureLength, picture);
    } else if (tagLISTCTRLDATA* r = RecordOf(row, col)) {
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
    if (RowCell* c = CellForShown(row, col, text)) {
        if (text) Put(row, c->text, c->length, text);
        c->crText = textColour;
        c->crBack = backColour;
        c->flags |= RowCell::LINK;
        c->linkFormat = format;
    } else if (tagLISTCTRLDATA* r = RecordOf(row, col)) {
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
    if (RowCell* c = CompactCell(row, col)) {
        c->crText = textColour;
        c->crBack = backColour;
    } else if (tagLISTCTRLDATA* r = RecordOf(row, col)) {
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
        if (RowCell* cell = CompactCell(row, c)) {
            cell->flags |= RowCell::STACKED;
            cell->stackCount = static_cast<int8_t>(count);
            cell->stackIndex = static_cast<int8_t>(c - first);
        } else if (tagLISTCTRLDATA* r = RecordOf(row, c)) {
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
