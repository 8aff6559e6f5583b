// UTF-8 decoded into a caller's string, replacing what it held, exactly as
// vel::Utf8ToWide decodes it: a reader of many short texts (a long list's
// cells) reuses one buffer instead of making a string per text.
#pragma once

#include <string>
#include <string_view>

namespace vel {

void Utf8ToWideInto(std::string_view s, std::wstring& out);

} // namespace vel
