// Small helpers shared by the customer operations of CCustomerBLL.
#pragma once

#include "afx.h"

namespace vel::cust {

// The current date-time text "YYYY-MM-DD HH:MM:SS".
CString NowText();
// Today's date "YYYY-MM-DD".
CString TodayText();
// A new 32-digit id.
CString NewId();
// True while this machine applies downloaded changes (no packets then).
bool IsClientUpdate();
// The leading integer of a text, 0 when there is none (as _wtoi reads it).
int ToInt(LPCTSTR text);
// True while downloaded changes are applied, on the host too: the applier
// passes each change on itself, under the key it came with.
bool IsClientApplying();

} // namespace vel::cust
