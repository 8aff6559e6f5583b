// Reading the catalogue text the server sends for the app market: its
// entries and each entry's members as the rows S_VelApp is filled from.
#pragma once

#include "afx.h"

#include <json/value.h>

namespace vel::appmarket {

// The number of members a row carries (the last is the package checksum "appMD5").
inline constexpr int kCatalogueRowSize = 22;

// False for an empty text, "000", a text holding "Error", or one that is not
// JSON; otherwise the parsed root and its "contents" (an empty array when it
// has none).
bool ReadCatalogueText(const CString& strText, Json::Value& root, Json::Value& contents);

// The members of an entry as texts in S_VelApp's order; a number as its
// digits, a missing or null member as the catalogue's default.
void CatalogueRow(const Json::Value& item, CStringArray& row);

// One member of an object as text ("" when missing or not a plain value).
CString CatalogueText(const Json::Value& item, const char* name);

} // namespace vel::appmarket
