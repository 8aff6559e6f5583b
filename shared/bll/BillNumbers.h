// The numbers of a bill given as texts, checked before a save stores them.
#pragma once

#include "afx.h"

#include <cmath>
#include <cwchar>
#include <initializer_list>
#include <vector>

namespace vel::bill {

// True when each named field (absent or empty counts as 0) reads as a finite
// number: "inf" or "nan" would otherwise reach stock, the bill and the
// accounts, as the packet reader refuses them from a peer.
inline bool FieldsFinite(const std::vector<CString>& fields, std::initializer_list<int> indices)
{
    for (int i : indices) {
        if (i < 0 || static_cast<size_t>(i) >= fields.size()) continue;
        if (!std::isfinite(std::wcstod(fields[static_cast<size_t>(i)].GetString(), nullptr))) return false;
    }
    return true;
}

} // namespace vel::bill
