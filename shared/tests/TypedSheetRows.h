// Rows put into a workbook's first sheet as a user types them: a text that
// reads whole as a number becomes a number cell, any other a text cell, an
// empty one no cell. The import tests of sale and purchase lines write
// their sheets with it.
#pragma once

#include "SpreadsheetFile.h"

#include <cwchar>
#include <string>
#include <vector>

namespace vel::testing {

// The rows from sheet row firstRow (1 the top) on, from column 1.
inline void PutTypedRows(vel::office::Book& book, long firstRow, const std::vector<std::vector<std::wstring>>& rows)
{
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const std::wstring& t = rows[r][c];
            if (t.empty()) continue;
            vel::office::Cell cell;
            wchar_t* end = nullptr;
            const double v = std::wcstod(t.c_str(), &end);
            if (end && *end == 0) {
                cell.kind = vel::office::Cell::Number;
                cell.number = v;
            } else {
                cell.kind = vel::office::Cell::Text;
                cell.text = t;
            }
            book.sheets[0].cells[{firstRow + static_cast<long>(r), static_cast<long>(c + 1)}] = cell;
        }
}

} // namespace vel::testing
