// What a key made by the program looks like: a GUID's lower-case hexadecimal
// digits without dashes. Its first three groups lose their leading zeros, so
// it can be shorter than 32 (never below 19).
#pragma once

#include "AfxString.h"

#include <cwctype>
#include <string>

namespace vel::testing {

inline bool IsNewKey(const CString& key)
{
    if (key.GetLength() < 19 || key.GetLength() > 32) return false;
    for (int i = 0; i < key.GetLength(); ++i)
        if (!std::iswxdigit(key[i]) || std::iswupper(key[i])) return false;
    return true;
}

// The same as a pattern, for file names that carry a key.
inline const std::string kNewKeyPattern = "[0-9a-f]{19,32}";

} // namespace vel::testing
