// Helpers shared by the transfer bill operations of CProductBLL.
#pragma once

#include "afx.h"

#include <json/json.h>

#include <string>

namespace vel::transfer {

// A whole number of a bill; an empty text reads as 0. False when the text
// is something else, so that it never reaches a statement.
bool ReadInt(const CString& text, int& value);
// A decimal number of a bill; an empty text reads as 0.
bool ReadNumber(const CString& text, double& value);
// "<program folder>\<name>".
CString FolderOf(LPCTSTR szName);
// The bill file's text: members in name order, no white space, one line end.
std::string CompactJson(const Json::Value& value);

} // namespace vel::transfer

namespace vel::transfer {

// A file name the server gave: no folder part, no "..", not empty.
bool IsPlainFileName(const CString& strName);

} // namespace vel::transfer
