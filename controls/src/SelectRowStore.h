// The rows a selector was given, kept in one buffer together with what a
// search reads of each: the searched part upper-cased and its initials (an
// ideograph's first pinyin letter). All of it is made in one pass when the
// rows are handed over, so that neither the hand-over (100,000 separate
// texts) nor the first search (every row's search texts made then) costs a
// heap block per row. Fresh memory is what a hand-over of 100,000 rows costs
// most, so the buffer holds UTF-8 (product rows are mostly codes and
// numbers) and a search text is stored only where it differs from the row by
// more than the case of ASCII letters, which a search folds as it reads.
#pragma once

#include "afx.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CVelProdRows;

namespace vel::select {

class RowStore {
public:
    // dropFields: trailing "|"-fields never searched (a product's id and type flag).
    void Assign(const CStringArray& rows, int dropFields);
    void Assign(const CVelProdRows& rows, int dropFields);
    void Clear();
    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    CString Row(size_t i) const;
    // Whether the row's searched part, or its initials, holds a typed word
    // as Word gives it.
    bool SearchHas(size_t i, std::string_view word) const;
    bool InitialsHas(size_t i, std::string_view word) const;
    // A typed word as the search texts hold it (upper-cased by the caller).
    static std::string Word(const CString& upper);
    // The first row whose first "|"-field, read without its "~" marks (as
    // Fields reads it), equals the text; -1 when none. No row is copied out:
    // naming a product of a 100,000-row list must not build each row.
    long FindFirstField(const CString& text) const;

private:
    // rowAt(i) gives the row's text; units(i) at least its length.
    template <class RowAt, class Units>
    void Build(size_t n, RowAt rowAt, Units units, int dropFields);
    struct Entry {
        uint32_t at;          // the row's first byte
        uint32_t length;      // of the row
        uint32_t searchAt;    // the row's own bytes unless a letter beyond ASCII has a case
        uint32_t search;
        uint32_t initialsAt;  // the search text's when the row has no ideograph
        uint32_t initials;
        bool fold;            // ASCII letters still in either case
        bool marked;          // a "~" before the row's first "|"
    };
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    using Text = std::unique_ptr<char[], Free>;
    Text m_text;
    std::vector<Entry> m_entries;
};

} // namespace vel::select
