// The restart of the main program (message 2228): the same program with the
// same arguments starts while this one closes normally.
#pragma once

#include "afx.h"

#include <string>

class CVelMainDlg;

namespace vel::admin {

void RestartProgram(CVelMainDlg* pMain);
// One argument of a command line, quoted so that it splits back as it was.
CString QuoteArgument(const std::string& arg);

} // namespace vel::admin
