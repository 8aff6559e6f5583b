// The rows of CVelListCtrlNew and of its row builder as compact cells: a
// cell keeps its kind, check state, link format, span and colours (as places
// in a table of the colours rows use) in 16 bytes and its texts in the row's
// own text area, a byte a character for a text of Latin-1 characters (dates,
// numbers, codes and ids, most of a long list) and two otherwise. The area
// sits in the row's block after the cells until it outgrows it; rows of as
// many cells as one that outgrew it get a larger one. A row's full records
// (tagLISTCTRLDATA, 248 bytes a cell and a heap text or two) are made only
// when asked for: painting or clicking the row, a caller reading them, or a
// cell holding what the cells cannot (a character beyond 16 bits, a row of
// more than 65,535 bytes of text, a wide link format or span, a colour once
// the table is full). Once made they hold the row, texts included, and the
// cells are no longer read.
#pragma once

#include "VelListCtrl.h"

#include <cstdint>

namespace vel::lists {

struct RowCell {
    // WIDE_*: the text or picture is stored two bytes a character.
    enum : uint8_t { LINK = 1, BUTTON = 2, IMAGE = 4, STACKED = 8, BOTH_TEXTS = 16, WIDE_TEXT = 32, WIDE_PICTURE = 64 };
    uint16_t text = 0; // byte offsets in the row's text area, lengths in characters
    uint16_t length = 0;
    uint16_t picture = 0;
    uint16_t pictureLength = 0;
    uint16_t linkFormat = 1;
    int8_t check = -1;
    int8_t stackCount = 0;
    int8_t stackIndex = -1;
    uint8_t flags = 0;   // BOTH_TEXTS: the record's strText is the shown text too
    uint8_t textColour = 0; // places in the colour table: a record's defaults
    uint8_t backColour = 1;
};
static_assert(sizeof(RowCell) == 16, "a cell stays small");

struct ListRow {
    tagLISTCTRLDATA* records = nullptr;
    unsigned char* texts = nullptr; // the area after the cells, or a heap one once it outgrew it
    uint32_t used = 0;              // bytes
    uint32_t capacity = 0;
    int count = 0;              // cells, as the row's records will have
    int allocated = 0;          // cells in the block (none for a row made of given records)
    uint32_t inlineBytes = 0;   // of the block's own text area
    RowCell* Cells() { return reinterpret_cast<RowCell*>(this + 1); }
    const RowCell* Cells() const { return reinterpret_cast<const RowCell*>(this + 1); }
};

// A row of `cells` default cells, null when out of memory.
ListRow* NewRow(int cells);
// A row holding records made by VelNewListRecords (or the row that made them).
ListRow* RowOfRecords(tagLISTCTRLDATA* records);
void FreeRow(ListRow* row);
// The records, made from the cells on first use.
tagLISTCTRLDATA* Records(ListRow* row);

// Cell operations, on the records once made. A column outside the row does nothing.
CString ShownText(const ListRow* row, int col);
// The shown text copied into a buffer of `size` characters, cut to fit and
// ended by a zero; the characters copied.
size_t CopyShownText(const ListRow* row, int col, wchar_t* buffer, size_t size);
void SetText(ListRow* row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour);
enum CellKind { KIND_BUTTON, KIND_IMAGE, KIND_CHECK };
// Shown text (null keeps it), colours and kind; a null picture keeps the cell's.
void SetKind(ListRow* row, int col, CellKind kind, const wchar_t* text, const wchar_t* picture, COLORREF textColour,
             COLORREF backColour);
void SetLink(ListRow* row, int col, const wchar_t* text, unsigned format, COLORREF textColour, COLORREF backColour);
void SetColours(ListRow* row, int col, COLORREF textColour, COLORREF backColour);
void SetSpan(ListRow* row, int first, int last);
int CheckState(const ListRow* row, int col);
bool SetCheckState(ListRow* row, int col, int state);

// The row whose cells a record array was made from, kept in front of the
// records (VelListCtrlBase.cpp): freeing the records frees the row.
void SetRecordsOwner(tagLISTCTRLDATA* records, ListRow* owner);
ListRow* RecordsOwner(const tagLISTCTRLDATA* records);

} // namespace vel::lists
