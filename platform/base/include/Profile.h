// Private-profile (.ini) files with the Windows semantics: section and key
// names without regard to case, values trimmed (and unquoted), a missing file
// or key gives the default, buffers truncated with the counts Windows
// returns, a null value deletes the key and a null key the section.
//
// Files are read as UTF-16LE with a mark, UTF-8 with or without a mark, and
// GBK for lines that are not valid UTF-8; they are written as UTF-8. Every
// write replaces the file through a temporary file in the same folder under
// an exclusive lock, so writers in other threads and processes never lose
// each other's keys and a crash leaves the old or the new file.
#pragma once

#include "WinTypes.h"

DWORD GetPrivateProfileString(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpDefault, LPTSTR lpReturnedString,
                              DWORD nSize, LPCTSTR lpFileName);
UINT GetPrivateProfileInt(LPCTSTR lpAppName, LPCTSTR lpKeyName, INT nDefault, LPCTSTR lpFileName);
BOOL WritePrivateProfileString(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpString, LPCTSTR lpFileName);
// "key=value" strings of a section, each NUL-terminated, then a final NUL.
DWORD GetPrivateProfileSection(LPCTSTR lpAppName, LPTSTR lpReturnedString, DWORD nSize, LPCTSTR lpFileName);
DWORD GetPrivateProfileSectionNames(LPTSTR lpszReturnBuffer, DWORD nSize, LPCTSTR lpFileName);
// Replaces the keys of a section with the "key=value" strings of lpString
// (double-NUL-terminated); a null lpString deletes the section.
BOOL WritePrivateProfileSection(LPCTSTR lpAppName, LPCTSTR lpString, LPCTSTR lpFileName);

namespace vel::detail {
// Test seam: called by a writer after the new contents are safely in the
// temporary file and before it replaces the old file.
void SetProfileBeforeReplaceHook(void (*hook)());
} // namespace vel::detail
