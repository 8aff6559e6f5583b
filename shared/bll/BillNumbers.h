// The numbers of a bill given as texts, checked before a save stores them.
#pragma once

#include "afx.h"

#include <cmath>
#include <cwchar>
#include <initializer_list>
#include <vector>

namespace vel::bill {

// Whether the number a text reads as (wcstod's, 0 where none) is finite.
// Plain decimals, all a bill's fields hold, are told by their digits: a
// bill's save checks some two hundred fields, and the library's reading
// cost more than the rest of the check. Anything else is read by it.
inline bool ReadsFinite(const wchar_t* text)
{
    const wchar_t* p = text;
    if (*p == 0) return true;
    if (*p == L'-' || *p == L'+') ++p;
    const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    if (!digit(*p) && *p != L'.') return std::isfinite(std::wcstod(text, nullptr));
    int whole = 0; // digits before the point, leading zeros aside
    for (; digit(*p); ++p)
        if (whole > 0 || *p != L'0') ++whole;
    if (*p == L'.')
        for (++p; digit(*p); ++p) {
        }
    // An exponent or a hexadecimal number can overflow; 300 digits cannot.
    if (*p == L'e' || *p == L'E' || *p == L'x' || *p == L'X' || whole > 300)
        return std::isfinite(std::wcstod(text, nullptr));
    return true;
}

// True when each named field (absent or empty counts as 0) reads as a finite
// number: "inf" or "nan" would otherwise reach stock, the bill and the
// accounts, as the packet reader refuses them from a peer.
inline bool FieldsFinite(const std::vector<CString>& fields, std::initializer_list<int> indices)
{
    for (int i : indices) {
        if (i < 0 || static_cast<size_t>(i) >= fields.size()) continue;
        if (!ReadsFinite(fields[static_cast<size_t>(i)].GetString())) return false;
    }
    return true;
}

} // namespace vel::bill
