// UTF-8 decoded into a caller's string, replacing what it held, exactly as
// vel::Utf8ToWide decodes it: a reader of many short texts (a long list's
// cells) reuses one buffer instead of making a string per text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vel {

void Utf8ToWideInto(std::string_view s, std::wstring& out);

// Wide text encoded as vel::WideToUtf8 encodes it, into a caller's buffer of
// at least kUtf8MaxBytes bytes a character; the bytes written. A statement
// binds its short texts so, without a string each.
constexpr size_t kUtf8MaxBytes = 4;
size_t WideToUtf8Into(std::wstring_view s, char* out);

} // namespace vel
