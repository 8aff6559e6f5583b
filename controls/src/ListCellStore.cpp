/*
 * Keeps rows as pool blocks on a linked chain and packs their texts into chunks. SetText copies a
 * text in through Put and counts the replaced one as dead; when the dead outweigh the live,
 * Compact moves the live texts to fresh chunks. Records builds a row's full records from its cells
 * and the spans left by KeepSpan, so spans must be kept before that. Text pointers hold only until
 * the next SetText or FreeAll, as either may release chunks.
 */
#include "ListCellStore.h"

#include "HugeBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vel::lists {

// Row blocks come from the record pool (VelListCtrlBase.cpp).
void* PoolTake(size_t bytes);
void PoolGive(void* block, size_t bytes);

namespace {

constexpr size_t kChunkBytes = vel::kHugeBlock;
constexpr size_t kChunkChars = kChunkBytes / sizeof(wchar_t);
constexpr size_t kLargeChars = kChunkChars / 8;
// A list's first chunks are small and of plain pages, each twice the one
// before: a list of a few rows (a page's list, a drop-down's grid) held a
// whole huge page for them, and a report centre has dozens of lists.
constexpr size_t kFirstChunkChars = kChunkChars / 32;
constexpr size_t kSmallChunks = 5; // 1/32 .. 1/2 of a huge page

// Rounds up to the strictest alignment: with a 32-byte row, 24-byte cells and an alignment of 16,
// three cells need 104 bytes and take 112. Taking and giving back a block both rely on this
// figure, so it must depend on the cell count alone.
size_t RowBytes(int cells)
{
    const size_t raw = sizeof(PackedRow) + sizeof(PackedCell) * static_cast<size_t>(std::max(cells, 0));
    return (raw + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

} // namespace

CellStore::CellStore() = default;

CellStore::~CellStore() { FreeAll(); }

PackedRow* CellStore::NewRow(int cells)
{
    if (cells < 0) return nullptr;
    void* raw = PoolTake(RowBytes(cells));
    if (!raw) return nullptr;
    auto* row = new (raw) PackedRow;
    row->count = cells;
    PackedCell* c = row->Cells();
    for (int i = 0; i < cells; ++i) new (c + i) PackedCell;
    row->next = m_first;
    if (m_first) m_first->prev = row;
    m_first = row;
    return row;
}

void CellStore::FreeRow(PackedRow* row)
{
    if (!row) return;
    for (int i = 0; i < row->count; ++i) {
        // The characters stay in their chunk; only the counts move, and the next SetText decides
        // about compacting.
        m_live -= row->Cells()[i].length;
        m_dead += row->Cells()[i].length;
    }
    VelFreeListRecords(row->records);
    if (row->prev) row->prev->next = row->next;
    else m_first = row->next;
    if (row->next) row->next->prev = row->prev;
    // Worked out before the destructor runs, since it reads the row's count.
    const size_t bytes = RowBytes(row->count);
    row->~PackedRow();
    PoolGive(row, bytes);
}

void CellStore::FreeAll(bool keepChunk)
{
    while (m_first) {
        PackedRow* next = m_first->next;
        VelFreeListRecords(m_first->records);
        const size_t bytes = RowBytes(m_first->count);
        m_first->~PackedRow();
        PoolGive(m_first, bytes);
        m_first = next;
    }
    const size_t kept = keepChunk && !m_chunks.empty() ? 1 : 0;
    for (size_t i = kept; i < m_chunks.size(); ++i) std::free(m_chunks[i].base);
    for (wchar_t* t : m_large) std::free(t);
    // The number of chunks also sets the next one's size, so with one kept, growth resumes at 1/16
    // of a huge block.
    m_chunks.resize(kept);
    if (kept) m_chunks[0].used = 0;
    m_large.clear();
    m_live = m_dead = 0;
}

const wchar_t* CellStore::Put(const wchar_t* text, size_t length)
{
    if (length == 0) return L"";
    if (length > kLargeChars) {
        auto* t = static_cast<wchar_t*>(std::malloc(length * sizeof(wchar_t)));
        if (!t) throw std::bad_alloc();
        std::memcpy(t, text, length * sizeof(wchar_t));
        m_large.push_back(t);
        return t;
    }
    // Only the last chunk is tried; room left in earlier ones stays unused until the texts are
    // moved or dropped.
    if (m_chunks.empty() || m_chunks.back().size - m_chunks.back().used < length) {
        if (m_chunks.size() < kSmallChunks) {
            // A text may take up to 1/8 of a huge block while the first chunk is 1/32, so a longer
            // text stretches its chunk.
            const size_t chars = std::max(length, kFirstChunkChars << m_chunks.size());
            auto* base = static_cast<wchar_t*>(std::malloc(chars * sizeof(wchar_t)));
            if (!base) throw std::bad_alloc();
            m_chunks.push_back({base, chars, 0});
        } else {
            auto* base = static_cast<wchar_t*>(vel::AllocateHugeBlock(kChunkBytes));
            m_chunks.push_back({base, kChunkChars, 0});
        }
    }
    Chunk& c = m_chunks.back();
    wchar_t* at = c.base + c.used;
    // No terminating zero is stored: readers must go by the cell's length.
    std::memcpy(at, text, length * sizeof(wchar_t));
    c.used += length;
    return at;
}

// Compacting needs more than four full chunks of dead characters and more dead than live: with
// five chunks dead and six live nothing moves, with seven dead it does.
void CellStore::SetText(PackedCell& cell, const wchar_t* text)
{
    const size_t length = text ? std::wcslen(text) : 0;
    m_live -= cell.length;
    m_dead += cell.length;
    cell.text = Put(text ? text : L"", length);
    cell.length = static_cast<unsigned>(length);
    m_live += length;
    // Texts replaced again and again (a list kept up to date) leave the
    // arena mostly dead: the live ones move to a fresh one.
    if (m_dead > kChunkChars * 4 && m_dead > m_live) Compact();
}

void CellStore::Compact()
{
    std::vector<Chunk> old;
    // Put now starts from empty chunks, while the old blocks stay readable until every cell has
    // been copied.
    old.swap(m_chunks);
    std::vector<wchar_t*> oldLarge;
    oldLarge.swap(m_large);
    for (PackedRow* row = m_first; row; row = row->next) {
        for (int i = 0; i < row->count; ++i) {
            PackedCell& cell = row->Cells()[i];
            if (cell.text) cell.text = Put(cell.text, cell.length);
        }
    }
    for (const Chunk& c : old) std::free(c.base);
    for (wchar_t* t : oldLarge) std::free(t);
    m_dead = 0;
}

tagLISTCTRLDATA* CellStore::Records(PackedRow* row)
{
    if (!row) return nullptr;
    if (row->records) return row->records;
    tagLISTCTRLDATA* records = VelNewListRecords(row->count);
    if (!records) return nullptr;
    for (int i = 0; i < row->count; ++i) {
        const PackedCell& c = row->Cells()[i];
        tagLISTCTRLDATA& r = records[i];
        if (c.text && !c.shownOnly) r.strText = CString(Text(c));
        r.crText = c.crText;
        r.crBack = c.crBack;
        r.nLinkFormat = c.linkFormat;
        r.nCheck = c.check;
        if (c.link) {
            r.nLink = 0;
            r.bLinkSet = 1;
        }
        if (c.button) r.nButton = 0;
    }
    // Slots fill in order, so the first zero count ends the loop. A span from column 2 with count
    // 3 gives columns 2, 3 and 4 the indexes 0, 1 and 2.
    for (int s = 0; s < 2 && row->spanCount[s]; ++s) {
        const int first = row->spanFirst[s], count = row->spanCount[s];
        for (int c = first; c < first + count && c < row->count; ++c) {
            records[c].bStacked = 1;
            records[c].nStackCount = count;
            records[c].nStackIndex = c - first;
        }
    }
    row->records = records;
    return records;
}

bool KeepSpan(PackedRow* row, int first, int last)
{
    // Refused once the records exist: Records reads the slots only while making them, so a later
    // span would never reach them.
    if (!row || row->records || first < 0 || last < first || last >= row->count || last > UINT8_MAX) return false;
    for (int s = 0; s < 2; ++s)
        if (!row->spanCount[s]) {
            row->spanFirst[s] = static_cast<uint8_t>(first);
            row->spanCount[s] = static_cast<uint8_t>(last - first + 1);
            return true;
        }
    return false;
}

} // namespace vel::lists
