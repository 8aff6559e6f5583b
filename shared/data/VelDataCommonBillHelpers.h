// Small helpers shared by the bill data operations of CVelDataCommon and the
// business classes built on them.
#pragma once

#include "afx.h"

#include <json/json.h>

class CDBAdapter;

namespace vel::billdata {

// Now as "%Y-%m-%d %H:%M:%S", and today's date as "%d-%02d-%02d".
CString Now();
CString Today();
// Today plus a number of days, as "%d-%02d-%02d".
CString TodayPlusDays(int nDays);

// A member of a JSON object as text; strings as they stand, numbers as their
// text, anything else (missing, null, arrays) as the default.
CString JsonText(const Json::Value& obj, const char* key, LPCTSTR szDefault = L"");
// A member read as a decimal number; text that is not a number reads as 0.
double JsonNumber(const Json::Value& obj, const char* key, double dDefault = 0.0);
// The same for a member already found (null: none, the default).
CString JsonValueText(const Json::Value* v, LPCTSTR szDefault = L"");
double JsonValueNumber(const Json::Value* v, double dDefault = 0.0);
// Text read as a decimal number the way the bill dialogs do: leading blanks
// skipped, what follows the number ignored, no number at all is 0.
double TextToNumber(LPCTSTR szText);

// Runs one INSERT and answers the row id the engine gave that row. The
// connection is held from the insert to the read, so no other thread's
// insert can come in between.
long long InsertRow(CDBAdapter& db, LPCTSTR szSql);

// The first column of the first row as text, or szNone when there is no
// row. Database errors pass to the caller.
CString FirstText(CDBAdapter& db, const CString& strSql, LPCTSTR szNone = L"");

// The statement that finds a row of another machine: by its client bill code
// and that machine's number, or, without a number, as szWithoutNo says.
// Both formats take the quoted code first, szWithNo the number second.
CString ByClientCode(LPCTSTR szWithNo, LPCTSTR szWithoutNo, LPCTSTR szCode, LPCTSTR szClientNo);

// One log line at level 1, flushed at once.
void Log(const CString& strText);

// A shared value of the process is exactly "1".
bool IsSet(LPCTSTR szKey);

} // namespace vel::billdata
