// The rows of CVelListCtrl as compact cells: a cell keeps its kind, check
// state, link format and colours in a few bytes and its text in one arena the
// list owns. A row's full records (tagLISTCTRLDATA, 248 bytes a cell) are
// made only when something asks for them: the row's item data, a cell font,
// picture or span, or painting and clicking the row. A list of 100,000 rows
// thus takes a tenth of the memory, which fresh pages made the cost of filling it.
#pragma once

#include "VelListCtrl.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vel::lists {

struct PackedCell {
    const wchar_t* text = nullptr; // in the arena; null: never set
    unsigned length = 0;
    COLORREF crText = RGB(60, 60, 60);   // as a record's defaults
    COLORREF crBack = RGB(255, 255, 255);
    uint16_t linkFormat = 1; // a wider format needs the record
    int8_t check = -1;
    bool link : 1 = false;
    bool button : 1 = false;
    bool shownOnly : 1 = false; // a row's first text given to InsertItem: shown, no record's strText
};
static_assert(sizeof(PackedCell) == 24, "a cell stays small");

struct PackedRow {
    tagLISTCTRLDATA* records = nullptr; // once made, the truth for everything but the texts
    PackedRow* prev = nullptr;
    PackedRow* next = nullptr;
    int count = 0;
    // Up to two column spans, kept here until the records are made (a span
    // on every row of a long report would otherwise make every row's
    // records); a count of 0 is a free slot.
    uint8_t spanFirst[2] = {0, 0};
    uint8_t spanCount[2] = {0, 0};
    PackedCell* Cells() { return reinterpret_cast<PackedCell*>(this + 1); }
    const PackedCell* Cells() const { return reinterpret_cast<const PackedCell*>(this + 1); }
};

static_assert(sizeof(void*) != 8 || sizeof(PackedRow) == 32, "the spans fit in the row's padding");

// Keeps a span of the row's cells first..last for its records to come;
// false when the row has its records or both slots are taken.
bool KeepSpan(PackedRow* row, int first, int last);

class CellStore {
public:
    CellStore();
    ~CellStore();
    CellStore(const CellStore&) = delete;
    CellStore& operator=(const CellStore&) = delete;

    PackedRow* NewRow(int cells);
    void FreeRow(PackedRow* row);
    // Every row and text gone (the list emptied). keepChunk keeps the first
    // text chunk, emptied, for the rows to come: a list emptied and filled
    // again (a cashier's bill) would otherwise give back and take again its
    // memory each time.
    void FreeAll(bool keepChunk = false);
    void SetText(PackedCell& cell, const wchar_t* text);
    // The full records of a row, made from its cells on first use.
    tagLISTCTRLDATA* Records(PackedRow* row);
    static std::wstring_view Text(const PackedCell& cell) { return {cell.text ? cell.text : L"", cell.length}; }

private:
    const wchar_t* Put(const wchar_t* text, size_t length);
    void Compact();

    struct Chunk {
        wchar_t* base;
        size_t size;
        size_t used;
    };
    std::vector<Chunk> m_chunks;
    std::vector<wchar_t*> m_large; // texts too long for a chunk
    size_t m_live = 0;             // characters of texts in use
    size_t m_dead = 0;             // of texts replaced or freed
    PackedRow* m_first = nullptr;
};

} // namespace vel::lists
