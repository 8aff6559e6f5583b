// Tests of the file functions work in a temporary program folder and name
// their files the Windows way.
#pragma once

#include "VelTest.h"

namespace vel::testing {

class WindowsPathTest : public ProgramFolderTest {
protected:
    // "<program folder>\relative", with backslashes as the system's code writes it.
    CString Win(const wchar_t* relative) const { return Folder() + L"\\" + relative; }
};

} // namespace vel::testing
