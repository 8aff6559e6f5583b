// Reading the rows of a long list query into list cells without a string
// per cell: the columns are found once by name, and each text is decoded
// into one reused buffer that the cell copies at once.
#pragma once

#include "CppSQLite3U.h"
#include "FixedDigits.h"
#include "Utf8Into.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace vel::db {

// The current row's values by field (an index into the names given); a
// column the query lacks reads as "" or 0. A text stays valid until the next
// text is read.
template <std::size_t N>
class QueryRowCells {
public:
    QueryRowCells(const CppSQLite3Query& q, const wchar_t* const (&names)[N]) : m_q(q)
    {
        std::fill(std::begin(m_index), std::end(m_index), -1);
        for (int i = 0; i < q.numFields(); ++i) {
            const CString name = q.fieldName(i);
            for (std::size_t f = 0; f < N; ++f)
                if (m_index[f] < 0 && name == names[f]) m_index[f] = i;
        }
    }
    const wchar_t* Text(std::size_t f)
    {
        int length = 0;
        const unsigned char* bytes = m_index[f] < 0 ? nullptr : m_q.getBlobField(m_index[f], length);
        if (!bytes) return L"";
        vel::Utf8ToWideInto(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)),
                            m_text);
        return m_text.c_str();
    }
    double Num(std::size_t f) const { return m_index[f] < 0 ? 0.0 : m_q.getFloatField(m_index[f], 0); }

private:
    const CppSQLite3Query& m_q;
    int m_index[N];
    std::wstring m_text;
};

// A prefix and the digits CUtil::GetFormatString gives for a value, written
// into a reused buffer.
class FixedCellText {
public:
    const wchar_t* Put(const wchar_t* prefix, double v, int decimals)
    {
        m_text.assign(prefix);
        vel::AppendFixed(m_text, v, decimals);
        return m_text.c_str();
    }
    const wchar_t* Text() const { return m_text.c_str(); }

private:
    std::wstring m_text;
};

} // namespace vel::db
