// The rows a selector was given, kept in one buffer together with what a
// search reads of each: the searched part upper-cased and its initials (an
// ideograph's first pinyin letter). All of it is made in one pass when the
// rows are handed over, so that neither the hand-over (100,000 separate
// texts) nor the first search (every row's search texts made then) costs a
// heap block per row. The buffer holds UTF-16: it is written once, and
// fresh memory is what a hand-over of 100,000 rows costs most.
#pragma once

#include "afx.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel::select {

class RowStore {
public:
    // dropFields: trailing "|"-fields never searched (a product's id and type flag).
    void Assign(const CStringArray& rows, int dropFields);
    void Clear();
    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    CString Row(size_t i) const;
    std::u16string_view Search(size_t i) const;
    std::u16string_view Initials(size_t i) const;
    // A typed word as the search texts hold it (upper-cased by the caller).
    static std::u16string Word(const CString& upper);

private:
    struct Entry {
        size_t at;           // the row, its search text, its initials (UTF-16 units)
        unsigned length;     // of the row
        unsigned search;     // of the search text and of the initials
    };
    struct Free {
        void operator()(char16_t* p) const { std::free(p); }
    };
    using Text = std::unique_ptr<char16_t[], Free>;
    static Text Buffer(size_t units);
    Text m_text;
    std::vector<Entry> m_entries;
};

} // namespace vel::select
