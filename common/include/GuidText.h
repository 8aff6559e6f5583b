// The text of a record identifier as CUtil::GenerateGUID writes it: lower-case
// groups "%x-%x-%x-%02x%02x-%02x%02x%02x%02x%02x%02x".
#pragma once

#include "Util.h"

namespace vel {

CString GuidText(const GUID& g);

// The 32 lower-case hexadecimal digits of the identifier, every group in its
// full width: without the dashes, a group's dropped zeros would let two
// identifiers share one text.
CString CompactGuidText(const GUID& g);

} // namespace vel
