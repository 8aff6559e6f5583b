// Helpers shared by the transfer bill operations of CProductBLL.
#pragma once

#include "afx.h"

#include <json/json.h>

#include <string>
#include <vector>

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

// Reads a received bill file's text into the header and lines of
// CProductBLL::SaveReqStoreBillData (Type from the sending shop against
// strShop, both dates strNow, the digest strMD5). False with the reason in
// why when the text is no bill of strFileKey, a member is no text or there
// are no lines; nothing is read then.
bool ReadBillFileText(const CString& text, const CString& strFileKey, const CString& strShop, const CString& strNow,
                      const CString& strMD5, CStringArray& head, std::vector<CStringArray>& lines, CString& why);

// A file name the server gave: no folder part, no "..", not empty.
bool IsPlainFileName(const CString& strName);

} // namespace vel::transfer
