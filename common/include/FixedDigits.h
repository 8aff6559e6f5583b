// Fixed-point digits of a number into a caller's text: exactly the digits of
// "%.<n>lf" (and of CUtil::GetFormatString, n < 0 counting as 2), for lists
// that write several amounts a row and should make no string for each.
#pragma once

#include <string>

namespace vel {

void AppendFixed(std::wstring& out, double value, int decimals);

} // namespace vel
