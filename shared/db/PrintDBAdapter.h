// CPrintDBAdapter: the print side of the data access. Its connection to
// PrintDB.db and the print tables come with the report module (the
// connection opens with CppSQLite3DB::useWriteAheadLog, as the main one); the report
// catalogue of a function is read from the main database, where the schema
// keeps the templates each function offers.
#pragma once

#include "afx.h"

#include <json/json.h>

class CPrintDBAdapter {
public:
    // The T_RptList rows of that function, one object per row keyed by
    // column name; a null value when it has none. Database errors pass to the
    // caller.
    static Json::Value GetRptList(LPCTSTR szFuncCode);
};
