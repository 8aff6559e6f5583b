/*
 * Turns bill lines into JSON text and back. Two tables pair each JSON key with a pointer to a
 * field, and ToJson and FromJson both walk them, so a key is spelled once for writing and reading.
 * The writers collect records in an array and serialize it; the readers parse into local values
 * and assign the caller's output only once the text is accepted.
 */
#include "PurBillLine.h"

#include "JsonHelper.h"

#include <string>
#include <utility>

namespace vel::purline {
namespace {

using Member = CString PurBillLine::*;

// The keys every sender writes, then those written only when set.
const std::pair<const char*, Member> kAlways[] = {
    {"SaleContent", &PurBillLine::content},
    {"SalePic", &PurBillLine::picture},
    {"SaleProperty", &PurBillLine::property},
    {"SaleUnit", &PurBillLine::unit},
    {"SaleShowUnit", &PurBillLine::showUnit},
    {"Coffient", &PurBillLine::coefficient},
    {"SaleCount", &PurBillLine::count},
    {"SaleShowCount", &PurBillLine::showCount},
    {"SalePrice", &PurBillLine::price},
    {"SaleShowPrice", &PurBillLine::showPrice},
    {"SaleDiscountRate", &PurBillLine::discountRate},
    {"SaleDiscountPrice", &PurBillLine::discountPrice},
    {"SaleAmount", &PurBillLine::amount},
    {"Remark", &PurBillLine::remark},
    {"ProdItemID", &PurBillLine::prodItemID},
    {"ProdID", &PurBillLine::prodID},
};
// A field of the struct listed in neither table is lost without any error, both when writing and
// when reading.
const std::pair<const char*, Member> kWhenSet[] = {
    {"OrderID", &PurBillLine::orderID}, {"RowID", &PurBillLine::rowID},       {"SNOFlag", &PurBillLine::snoFlag},
    {"SNO", &PurBillLine::sno},         {"bNewModel", &PurBillLine::newModel}, {"CustName", &PurBillLine::custName},
};

CString Text(const Json::Value& v)
{
    // Scalars only: a nested array or object is no value of a line.
    if (v.isNull() || v.isArray() || v.isObject()) return CString();
    // Numbers and booleans become text here, 2 giving "2". asString throws on an array or object,
    // hence the test above.
    return CString(v.asString());
}

CString Write(const Json::Value& array)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return CString(Json::writeString(builder, array));
}

// On false the array may already hold what was parsed, so callers pass a local one. A single
// element that is no object refuses the whole text.
bool ReadArrayOfObjects(const CString& text, Json::Value& array)
{
    if (!CJsonHelper::ParseJsonData(text, array) || !array.isArray() || array.empty()) return false;
    for (const Json::Value& v : array)
        if (!v.isObject()) return false;
    return true;
}

} // namespace

Json::Value ToJson(const PurBillLine& line)
{
    Json::Value record(Json::objectValue);
    for (const auto& [key, member] : kAlways) record[key] = (line.*member).ToUtf8();
    for (const auto& [key, member] : kWhenSet)
        if (!(line.*member).IsEmpty()) record[key] = (line.*member).ToUtf8();
    return record;
}

PurBillLine FromJson(const Json::Value& record)
{
    PurBillLine line;
    // Looking up a key in a value that is neither object nor null is an error in JsonCpp, so such
    // a record yields an empty line.
    if (!record.isObject()) return line;
    // The record is const, so a missing key reads as null and is not added; Text makes it empty.
    for (const auto& [key, member] : kAlways) line.*member = Text(record[key]);
    for (const auto& [key, member] : kWhenSet) line.*member = Text(record[key]);
    return line;
}

CString WriteAddLineText(const PurBillLine& line)
{
    Json::Value array(Json::arrayValue);
    array.append(ToJson(line));
    return Write(array);
}

// When every line is left out the result is "[]", which ReadLinesText refuses as empty.
CString WriteLinesText(const std::vector<PurBillLine>& lines)
{
    Json::Value array(Json::arrayValue);
    for (const PurBillLine& l : lines)
        if (!l.content.IsEmpty()) array.append(ToJson(l));
    return Write(array);
}

// Elements after the first are not looked at: [{}, 5] is accepted here but refused by
// ReadLinesText.
bool ReadAddLineText(const CString& text, PurBillLine& line)
{
    Json::Value array;
    if (!CJsonHelper::ParseJsonData(text, array) || !array.isArray() || array.empty() || !array[0].isObject())
        return false;
    line = FromJson(array[0]);
    return true;
}

bool ReadLinesText(const CString& text, std::vector<PurBillLine>& lines)
{
    Json::Value array;
    if (!ReadArrayOfObjects(text, array)) return false;
    std::vector<PurBillLine> read;
    for (const Json::Value& v : array) read.push_back(FromJson(v));
    // Replaces the caller's lines rather than adding to them.
    lines = std::move(read);
    return true;
}

} // namespace vel::purline
