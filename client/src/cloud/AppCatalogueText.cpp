// The catalogue text of the app market, read into rows.
#include "AppCatalogueText.h"

#include "JsonHelper.h"

namespace {

// One entry of the table below: the JSON member's name and the text a row carries when that member
// is missing or not a plain value.
struct CatalogueMember {
    const char* name;
    const wchar_t* fallback;
};
// Position is the contract here: CatalogueRow adds one text per entry in this order, so moving an
// entry shifts what a reader of the row finds at each index. The array must stay fully filled,
// since a missing entry would compile and leave a null name to look up.
const CatalogueMember kCatalogueMembers[vel::appmarket::kCatalogueRowSize] = {
    {"appGroupCode", L""}, {"appGroupName", L""},   {"appGroupRemark", L""},    {"appName", L""},
    {"appCode", L""},      {"appShortRemark", L""}, {"appLogoName", L""},       {"appLogoUrl", L""},
    {"appVersion", L""},   {"appSize", L""},        {"appStatus", L""},         {"isHotNew", L"0"},
    {"sortNumb", L"0"},    {"appUrl", L"0"},        {"commentNumb", L"0"},      {"id", L"0"},
    {"appPrice", L"0"},    {"appDisPrice", L"0"},   {"appDate", L"2012-08-08"}, {"dllName", L""},
    {"expanPropt", L""},   {"appMD5", L""},
};

CString MemberOr(const Json::Value& item, const char* name, const wchar_t* fallback)
{
    // The object test comes first because isMember may be asked only of an object (or null).
    if (!item.isObject() || !item.isMember(name)) return fallback;
    const Json::Value& v = item[name];
    if (v.isString() || v.isNumeric() || v.isBool()) return CString(vel::Utf8ToWide(v.asString()).c_str());
    return fallback;
}

} // namespace

namespace vel::appmarket {

bool ReadCatalogueText(const CString& strText, Json::Value& root, Json::Value& contents)
{
    if (strText.IsEmpty() || strText == L"000" || strText.Find(L"Error") >= 0) return false;
    root = CJsonHelper::ParseJsonData(strText);
    if (root.isNull()) return false;
    // A root that is not an object, or whose "contents" is no array, still counts as read: the
    // caller gets true and an empty list.
    const Json::Value& list = root.isObject() ? root["contents"] : Json::Value::nullSingleton();
    contents = list.isArray() ? list : Json::Value(Json::arrayValue);
    return true;
}

void CatalogueRow(const Json::Value& item, CStringArray& row)
{
    row.RemoveAll();
    for (const CatalogueMember& m : kCatalogueMembers) row.Add(MemberOr(item, m.name, m.fallback));
}

CString CatalogueText(const Json::Value& item, const char* name) { return MemberOr(item, name, L""); }

} // namespace vel::appmarket
