// The SKU value text of an advanced product's item: a flat JSON object of
// its attribute values in the order of its template's titles.
#pragma once

#include "afx.h"

namespace vel::product {

// Titles and values in template order. Texts are written as JSON strings, so
// a quote, a backslash or a control character stays readable; plain texts
// give "{"颜色":"红","尺码":"XL"}".
CString MakeSkuValText(const CStringArray& titles, const CStringArray& values);

} // namespace vel::product
