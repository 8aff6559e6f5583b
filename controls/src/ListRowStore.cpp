#include "ListRowStore.h"
#include "VelListRow.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>

namespace vel::lists {

// Row blocks come from the record pool (VelListCtrlBase.cpp).
void* PoolTake(size_t bytes);
void PoolGive(void* block, size_t bytes);

namespace {

// Bytes a cell brings to the row's own text area at first: a bill list's
// texts (numbers, dates, names) mostly fit. A row that outgrows it raises
// the share for rows of its width, so that the rows after it need no second
// allocation either; one share is kept per width of up to kListRowWidths
// cells.
constexpr uint32_t kListRowInlineBytes = 6;
constexpr uint32_t kListRowMaxShare = 64;
constexpr int kListRowWidths = 256;
std::atomic<uint32_t> g_listRowShare[kListRowWidths];
// Offsets in a cell are 16 bits wide.
constexpr size_t kListRowMaxBytes = UINT16_MAX;

uint32_t ListRowShare(int cells)
{
    if (cells <= 0 || cells >= kListRowWidths) return kListRowInlineBytes;
    return std::max(kListRowInlineBytes, g_listRowShare[cells].load(std::memory_order_relaxed));
}

void ListRowRaiseShare(int cells, size_t bytes)
{
    if (cells <= 0 || cells >= kListRowWidths) return;
    const size_t per = (bytes + static_cast<size_t>(cells) - 1) / static_cast<size_t>(cells);
    const auto share = static_cast<uint32_t>(std::min<size_t>((per + 3) / 4 * 4, kListRowMaxShare));
    uint32_t seen = g_listRowShare[cells].load(std::memory_order_relaxed);
    while (seen < share && !g_listRowShare[cells].compare_exchange_weak(seen, share, std::memory_order_relaxed)) {
    }
}

// The colours cells use, each kept once: a list's rows use a handful, and a
// place in this table is a byte where the colour took four. Entries are
// only added, so a place read once names its colour for good. Places 0 and
// 1 are a record's default colours.
class ColourTable {
public:
    ColourTable()
    {
        m_colours[0].store(RGB(60, 60, 60), std::memory_order_relaxed);
        m_colours[1].store(RGB(255, 255, 255), std::memory_order_relaxed);
        m_size.store(2, std::memory_order_release);
    }
    // The colour's place, -1 when the table is full.
    int Place(COLORREF colour)
    {
        int place = Find(colour, m_size.load(std::memory_order_acquire));
        if (place < 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const int size = m_size.load(std::memory_order_relaxed);
            place = Find(colour, size);
            if (place < 0) {
                if (size >= kColours) return -1;
                m_colours[size].store(colour, std::memory_order_relaxed);
                m_size.store(size + 1, std::memory_order_release);
                place = size;
            }
        }
        return place;
    }
    COLORREF Colour(uint8_t place) const { return m_colours[place].load(std::memory_order_relaxed); }

private:
    int Find(COLORREF colour, int size) const
    {
        for (int i = 0; i < size; ++i)
            if (m_colours[i].load(std::memory_order_relaxed) == colour) return i;
        return -1;
    }
    static constexpr int kColours = 256;
    std::atomic<COLORREF> m_colours[kColours];
    std::atomic<int> m_size{0};
    std::mutex m_mutex;
};

ColourTable& Colours()
{
    static ColourTable* table = new ColourTable;
    return *table;
}

// Both colours into the cell; false, with the cell unchanged, once the
// table holds no room for one of them.
bool ListRowPutColours(RowCell& c, COLORREF textColour, COLORREF backColour)
{
    const int text = Colours().Place(textColour), back = Colours().Place(backColour);
    if (text < 0 || back < 0) return false;
    c.textColour = static_cast<uint8_t>(text);
    c.backColour = static_cast<uint8_t>(back);
    return true;
}

size_t ListRowBytes(int cells, uint32_t inlineBytes)
{
    const size_t n = static_cast<size_t>(std::max(cells, 0));
    const size_t raw = sizeof(ListRow) + sizeof(RowCell) * n + inlineBytes;
    return (raw + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

unsigned char* ListRowInline(ListRow* row) { return reinterpret_cast<unsigned char*>(row->Cells() + row->allocated); }

size_t ListRowUnit(bool wide) { return wide ? 2 : 1; }

// A stored text's i-th character.
wchar_t ListRowChar(const unsigned char* p, bool wide, size_t i)
{
    if (!wide) return static_cast<wchar_t>(p[i]);
    char16_t u;
    std::memcpy(&u, p + 2 * i, sizeof u);
    return static_cast<wchar_t>(u);
}

bool ListRowTextWide(const RowCell& c) { return (c.flags & RowCell::WIDE_TEXT) != 0; }
bool ListRowPictureWide(const RowCell& c) { return (c.flags & RowCell::WIDE_PICTURE) != 0; }

bool ListRowSameText(const ListRow* row, const RowCell& c, const wchar_t* text)
{
    const size_t n = std::wcslen(text);
    if (n != c.length) return false;
    const unsigned char* p = row->texts + c.text;
    for (size_t i = 0; i < n; ++i)
        if (ListRowChar(p, ListRowTextWide(c), i) != text[i]) return false;
    return true;
}

// A larger area holding only the texts in use, null when the row's texts
// would not fit in 16-bit offsets (nothing changed then). The old area is
// given back to the caller to free.
bool ListRowGrow(ListRow* row, size_t more, unsigned char** old)
{
    size_t live = more;
    for (int i = 0; i < row->allocated; ++i) {
        const RowCell& c = row->Cells()[i];
        live += c.length * ListRowUnit(ListRowTextWide(c)) + c.pictureLength * ListRowUnit(ListRowPictureWide(c));
    }
    if (live > kListRowMaxBytes) return false;
    ListRowRaiseShare(row->allocated, live);
    const size_t capacity =
        std::min(kListRowMaxBytes, std::max<size_t>({live + live / 2, static_cast<size_t>(row->capacity) * 2, 64}));
    auto* texts = static_cast<unsigned char*>(std::malloc(capacity));
    if (!texts) throw std::bad_alloc();
    uint32_t used = 0;
    auto move = [&](uint16_t& at, size_t bytes) {
        if (!bytes) return;
        std::memcpy(texts + used, row->texts + at, bytes);
        at = static_cast<uint16_t>(used);
        used += static_cast<uint32_t>(bytes);
    };
    for (int i = 0; i < row->allocated; ++i) {
        RowCell& c = row->Cells()[i];
        move(c.text, c.length * ListRowUnit(ListRowTextWide(c)));
        move(c.picture, c.pictureLength * ListRowUnit(ListRowPictureWide(c)));
    }
    *old = row->texts == ListRowInline(row) ? nullptr : row->texts;
    row->texts = texts;
    row->used = used;
    row->capacity = static_cast<uint32_t>(capacity);
    return true;
}

// Stores a text in the row's area, a byte a character when every one is
// Latin-1; false, with the cell unchanged, for a text the area cannot hold
// (a character beyond 16 bits, too long a row).
bool ListRowPut(ListRow* row, RowCell& c, bool picture, const wchar_t* text)
{
    uint16_t& at = picture ? c.picture : c.text;
    uint16_t& length = picture ? c.pictureLength : c.length;
    const uint8_t wideFlag = picture ? RowCell::WIDE_PICTURE : RowCell::WIDE_TEXT;
    size_t n = 0;
    uint32_t bits = 0; // of every character: its highest tells the widest
    if (text)
        for (; text[n]; ++n) bits |= static_cast<uint32_t>(text[n]);
    if (bits > 0xFFFF) return false;
    const bool wide = bits > 0xFF;
    if (n == 0) {
        at = length = 0;
        c.flags &= static_cast<uint8_t>(~wideFlag);
        return true;
    }
    if (n > UINT16_MAX) return false;
    const size_t bytes = n * ListRowUnit(wide);
    unsigned char* old = nullptr;
    if (bytes > row->capacity - row->used) {
        // The cell's old text no longer counts when the area is rebuilt.
        const uint16_t keep = length;
        length = 0;
        const bool grown = ListRowGrow(row, bytes, &old);
        if (!grown) {
            length = keep;
            return false;
        }
    }
    unsigned char* to = row->texts + row->used;
    if (wide) {
        for (size_t i = 0; i < n; ++i) {
            const auto u = static_cast<char16_t>(text[i]);
            std::memcpy(to + 2 * i, &u, sizeof u);
        }
        c.flags |= wideFlag;
    } else {
        for (size_t i = 0; i < n; ++i) to[i] = static_cast<unsigned char>(text[i]);
        c.flags &= static_cast<uint8_t>(~wideFlag);
    }
    at = static_cast<uint16_t>(row->used);
    length = static_cast<uint16_t>(n);
    row->used += static_cast<uint32_t>(bytes);
    std::free(old);
    return true;
}

void ListRowFreeTexts(ListRow* row)
{
    if (row->texts != ListRowInline(row)) std::free(row->texts);
    row->texts = ListRowInline(row);
    row->used = 0;
    row->capacity = row->inlineBytes;
}

void ListRowWidenInto(const unsigned char* p, size_t n, bool wide, wchar_t* out)
{
    for (size_t i = 0; i < n; ++i) out[i] = ListRowChar(p, wide, i);
}

CString ListRowWiden(const unsigned char* p, size_t n, bool wide)
{
    std::wstring s(n, L'\0');
    ListRowWidenInto(p, n, wide, s.data());
    return CString(std::move(s));
}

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

// The cell's shown text, picture (null keeps either) and colours stored;
// when the area or the colour table cannot hold them the row's records are
// made and null comes back.
RowCell* ListRowPutTexts(ListRow* row, RowCell* c, const wchar_t* text, const wchar_t* picture, COLORREF textColour,
                         COLORREF backColour)
{
    if (!c) return nullptr;
    RowCell kept = *c;
    if (!ListRowPutColours(kept, textColour, backColour) || (text && !ListRowPut(row, *c, false, text)) ||
        (picture && !ListRowPut(row, *c, true, picture))) {
        Records(row);
        return nullptr;
    }
    c->textColour = kept.textColour;
    c->backColour = kept.backColour;
    return c;
}

} // namespace

ListRow* NewRow(int cells)
{
    if (cells < 0) return nullptr;
    const auto inlineBytes = static_cast<uint32_t>(
        std::min<size_t>(static_cast<size_t>(ListRowShare(cells)) * static_cast<size_t>(cells), kListRowMaxBytes));
    void* raw = PoolTake(ListRowBytes(cells, inlineBytes));
    if (!raw) return nullptr;
    auto* row = new (raw) ListRow;
    row->count = row->allocated = cells;
    row->inlineBytes = inlineBytes;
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
    const size_t bytes = ListRowBytes(row->allocated, row->inlineBytes);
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
            r.strShowText = ListRowWiden(row->texts + c.text, c.length, ListRowTextWide(c));
            if (c.flags & RowCell::BOTH_TEXTS) r.strText = r.strShowText;
        }
        if (c.pictureLength) r.strImage = ListRowWiden(row->texts + c.picture, c.pictureLength, ListRowPictureWide(c));
        r.crText = Colours().Colour(c.textColour);
        r.crBack = Colours().Colour(c.backColour);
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
    return ListRowWiden(row->texts + c.text, c.length, ListRowTextWide(c));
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
            ListRowWidenInto(row->texts + c.text, n, ListRowTextWide(c), buffer);
        }
    }
    buffer[n] = 0;
    return n;
}

void SetText(ListRow* row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    if (RowCell* c =
            ListRowPutTexts(row, ListRowCompactCell(row, col), text ? text : L"", nullptr, textColour, backColour)) {
        c->flags |= RowCell::BOTH_TEXTS;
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
    if (RowCell* c = ListRowPutTexts(row, ListRowCellForShown(row, col, text), text, picture, textColour, backColour)) {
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
    if (RowCell* c = ListRowPutTexts(row, ListRowCellForShown(row, col, text), text, nullptr, textColour, backColour)) {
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
        if (ListRowPutColours(*c, textColour, backColour)) return;
        // The colour table is full: the records keep any colour.
        Records(row);
    }
    if (tagLISTCTRLDATA* r = ListRowRecordOf(row, col)) {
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
