// CJsonHelper: the program's UTF-16 texts to and from jsoncpp, and query
// rows as JSON.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"

#include <json/json.h>

#include <string>

class CJsonHelper {
public:
    // A null value for an empty text, text that is not JSON, or any failure.
    static Json::Value ParseJsonData(CString strText);
    // 1 when the text was parsed into the value, 0 otherwise.
    static int ParseJsonData(CString strText, Json::Value& value);
    // The suite's JSON text: compact, a CR LF after every comma between two
    // elements or members and one at the end; empty for a null value.
    static CString JsonValue2CString(const Json::Value& value);
    // The same text as UTF-8 bytes, for a file.
    static std::string JsonValue2Utf8(const Json::Value& value);
    static std::string CString2stdString(CString strText);
    // {"FData":[{column:text,...},...]} of the query's remaining rows; the
    // query is used up and finalized.
    static CString Query2JsonString(CppSQLite3Query query);
    // The rows array, or a null value when there were none.
    static Json::Value Query2JsonVal(CppSQLite3Query query);
};
