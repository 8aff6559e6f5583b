// The function rows as the current operator sees them, shared by the
// function list and the module home pages.
#pragma once

#include "afx.h"

namespace vel::db {

// "SELECT ... FROM ... AS A ..." with the function columns, IsPrivCode (the
// code that guards the function) and IsEnable (empty when the operator may
// not open it); the caller adds its WHERE and ORDER BY.
CString FuncRowsSelect();

} // namespace vel::db
