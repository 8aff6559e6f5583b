// Several keys of one settings-file section written together.
#pragma once

#include "AfxString.h"

#include <string>
#include <utility>
#include <vector>

// Sets every key of the list in the section with one replacement of the file:
// one write and one sync, where WritePrivateProfileString pays them per key.
// The file is made when missing. FALSE (GetLastError tells why) on failure;
// the file is then as it was.
BOOL WritePrivateProfileStrings(LPCTSTR lpAppName, const std::vector<std::pair<std::wstring, std::wstring>>& values,
                                LPCTSTR lpFileName);
