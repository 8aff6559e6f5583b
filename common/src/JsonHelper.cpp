/*
 * Converts between JSON text, Json::Value and SQLite query results. Text is parsed as UTF-8 by one
 * shared routine, and output goes through a common serialiser. Query rows become an array of
 * objects keyed by column name, each field held as a string.
 */
#include "JsonHelper.h"

#include "CompactJson.h"

#include <memory>
#include <sstream>

namespace {

bool Parse(const std::string& utf8, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(utf8.data(), utf8.data() + utf8.size(), &out, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

Json::Value CJsonHelper::ParseJsonData(CString strText)
{
    Json::Value value;
    if (strText.IsEmpty()) return value;
    // A failed parse may leave part of a tree in value, so a fresh null is returned.
    if (!Parse(strText.ToUtf8(), value)) return Json::Value();
    return value;
}

int CJsonHelper::ParseJsonData(CString strText, Json::Value& value)
{
    // Empty text leaves the caller's value as it was, while malformed text resets it to null.
    if (strText.IsEmpty()) return 0;
    value = Json::Value();
    if (!Parse(strText.ToUtf8(), value)) {
        value = Json::Value();
        return 0;
    }
    return 1;
}

CString CJsonHelper::JsonValue2CString(const Json::Value& value) { return CString(JsonValue2Utf8(value)); }

std::string CJsonHelper::JsonValue2Utf8(const Json::Value& value)
{
    if (value.isNull()) return std::string();
    return vel::packet::SuiteJson(value);
}

std::string CJsonHelper::CString2stdString(CString strText) { return strText.ToUtf8(); }

namespace {

Json::Value Rows(CppSQLite3Query& query)
{
    // Stays null until the first append makes it an array, so a query without rows yields null,
    // not an empty array.
    Json::Value rows;
    while (!query.eof()) {
        Json::Value row(Json::objectValue);
        for (int i = 0; i < query.numFields(); ++i)
            row[query.fieldName(i).ToUtf8()] = query.getStringField(i, L"").ToUtf8();
        rows.append(row);
        query.nextRow();
    }
    query.finalize();
    return rows;
}

} // namespace

CString CJsonHelper::Query2JsonString(CppSQLite3Query query)
{
    Json::Value doc(Json::objectValue);
    doc["FData"] = Rows(query);
    return CString(vel::packet::SuiteJson(doc));
}

Json::Value CJsonHelper::Query2JsonVal(CppSQLite3Query query)
{
    Json::Value rows = Rows(query);
    return rows.isArray() ? rows : Json::Value();
}
