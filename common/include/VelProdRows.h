// The rows of one product list, packed as UTF-16 in blocks: half the memory
// of wide strings, no allocation per row while the list is read, and one
// list is shared by the cache, the call that filled it and the selectors
// showing it instead of being copied. Never changed once built. Blocks stay
// below the allocator's mapping threshold, so a list rebuilt after
// ClearProdList reuses the memory of the one it replaces instead of faulting
// in new pages.
#pragma once

#include "afx.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVelProdRows {
public:
    void Add(const std::wstring& row)
    {
        size_t units = row.size();
        for (wchar_t c : row)
            units += static_cast<uint32_t>(c) > 0xFFFF;
        if (units > kBlock - m_used) {
            m_blocks.emplace_back(new char16_t[std::max(units, kBlock)]); // written before read: no zeroing
            m_used = 0;
        }
        char16_t* at = m_blocks.back().get() + m_used;
        char16_t* p = at;
        for (wchar_t c : row) {
            auto cp = static_cast<uint32_t>(c);
            if (cp > 0xFFFF) {
                cp -= 0x10000;
                *p++ = static_cast<char16_t>(0xD800 + (cp >> 10));
                *p++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                *p++ = static_cast<char16_t>(cp);
            }
        }
        m_used = units > kBlock ? kBlock : m_used + units;
        m_rows.push_back({at, static_cast<uint32_t>(units), units != row.size()});
    }

    INT_PTR Size() const { return static_cast<INT_PTR>(m_rows.size()); }
    // At least the row's length in wide characters.
    size_t Units(size_t i) const { return m_rows[i].units; }

    // The row as wide text, into a string whose room is reused.
    void Row(size_t i, std::wstring& s) const
    {
        const Span& r = m_rows[i];
        if (!r.pairs) {
            s.resize(r.units);
            wchar_t* w = s.data();
            for (uint32_t k = 0; k < r.units; ++k)
                w[k] = static_cast<wchar_t>(r.text[k]);
            return;
        }
        s.clear();
        for (uint32_t k = 0; k < r.units; ++k) {
            uint32_t c = r.text[k];
            if (c >= 0xD800 && c < 0xDC00 && k + 1 < r.units)
                c = 0x10000 + ((c - 0xD800) << 10) + (r.text[++k] - 0xDC00);
            s += static_cast<wchar_t>(c);
        }
    }

    // Fills the array with the rows, reusing the strings it already holds.
    void CopyTo(CStringArray& rows) const
    {
        rows.SetSize(Size());
        CString* out = rows.GetData();
        for (size_t i = 0; i < m_rows.size(); ++i)
            Row(i, (out++)->str());
    }

private:
    static constexpr size_t kBlock = size_t(1) << 15;
    struct Span {
        const char16_t* text;
        uint32_t units;
        bool pairs; // holds characters beyond the 16-bit range (decoded text has no lone halves)
    };
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    size_t m_used = kBlock;
    std::vector<Span> m_rows;
};
