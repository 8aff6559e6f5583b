// File names as the system's code writes them, turned into local paths.
#pragma once

#include <QString>

#include "WinTypes.h"

namespace vel::gdi {

// Backslashes become slashes, a relative name lies below the program folder,
// and a file whose name differs only in letter case is found.
QString LocalPath(LPCWSTR name);

} // namespace vel::gdi
