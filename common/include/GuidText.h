// The text of a record identifier as CUtil::GenerateGUID writes it: lower-case
// groups "%x-%x-%x-%02x%02x-%02x%02x%02x%02x%02x%02x".
#pragma once

#include "Util.h"

namespace vel {

CString GuidText(const GUID& g);

} // namespace vel
