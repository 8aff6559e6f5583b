// What a number field of a window holds, read strictly: the digits, one
// point and a leading minus the field can take, nothing else, and a value
// inside the field's range. wcstod alone takes "inf", "nan", "1e308" and a
// number followed by letters, which then reach a statement or a list.
#pragma once

#include "AfxString.h"

namespace vel {

struct NumberRange {
    double low;
    double high;
};

// Prices and amounts: not negative, below the hundred million the amount
// fields of the bills take.
inline constexpr NumberRange kPriceRange{0.0, 99999999.99};
// Stock counts may stand below zero (sold before it was counted in).
inline constexpr NumberRange kStockRange{-99999999.99, 99999999.99};

enum class NumberRead { Ok, Empty, NotNumber, OutOfRange };

// Reads the field's text (surrounding blanks ignored); an empty text reads
// as 0 with NumberRead::Empty, which callers treat as 0. A minus zero is 0.
NumberRead ReadNumberField(const CString& text, NumberRange range, double& value);

// The tip for a field refused: names the field and its range.
CString NumberFieldTip(const CString& caption, NumberRange range);

} // namespace vel
