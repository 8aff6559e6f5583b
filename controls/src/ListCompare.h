// How the report lists compare the texts of a sort column.
#pragma once

#include "AfxWin.h"

#include <QString>

namespace vel::lists {

// The system's locale-aware comparison of two texts (negative, zero, positive).
int CompareText(const QString& a, const QString& b);

// One row's text of the sort column, read once before sorting.
struct SortKey {
    QString text;
    bool number = false;  // only digits, '.' and '-'
    bool date = false;    // at least 8 characters, two '-', one part of number characters
    bool integer = false; // CUtil::IsIntNum
    double value = 0;
};
SortKey MakeSortKey(const CString& text);
// The first list: two numbers (that are not both dates) by value, the rest as text.
int CompareNumbersOrText(const SortKey& a, const SortKey& b);
// The second list: two integers by value, the rest as text.
int CompareIntegersOrText(const SortKey& a, const SortKey& b);

} // namespace vel::lists
