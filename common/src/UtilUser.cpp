// The logged-in operator from the caller's database, and the display texts
// of an SKU item's property values.
#include "Util.h"

#include "CppSQLite3U.h"
#include "JsonHelper.h"
#include "SqlEscape.h"

#include <cstdio>

namespace {

// A property value as display text. Numbers with a fraction, arrays and
// objects (hand-edited or imported data) give their JSON text instead of
// stopping the caller with the library's conversion error.
CString ValueText(const Json::Value& v)
{
    switch (v.type()) {
    case Json::nullValue: return CString();
    case Json::stringValue: return CString(v.asString());
    case Json::booleanValue: return v.asBool() ? L"true" : L"false";
    case Json::intValue: {
        CString s;
        s.Format(L"%lld", static_cast<long long>(v.asLargestInt()));
        return s;
    }
    case Json::uintValue: {
        CString s;
        s.Format(L"%llu", static_cast<unsigned long long>(v.asLargestUInt()));
        return s;
    }
    // Fifteen significant digits hide binary rounding: 0.1 shows as 0.1, where seventeen would
    // show 0.10000000000000001.
    case Json::realValue: {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "%.15g", v.asDouble());
        return CString(buf);
    }
    default: {
        CString text = CJsonHelper::JsonValue2CString(v);
        text.Remove(L'\r');
        text.Remove(L'\n');
        return text;
    }
    }
}

// The property object, or a null value for empty or malformed text.
Json::Value Properties(const CString& text)
{
    Json::Value v = CJsonHelper::ParseJsonData(text);
    // Looking up a member in an array or a plain value is an error in the JSON library, so callers
    // get an object or null and need to test just for null.
    return v.isObject() ? v : Json::Value();
}

} // namespace

// The outputs get defaults before anything can return, so they are usable even without a database.
// A result of 1 says that a database was asked, not that a user was found.
int CUtil::GetCurrentUser(CppSQLite3DB* pDB, int& iUserID, CString& strUserName)
{
    iUserID = 1;
    strUserName = L"老板";
    if (!pDB) return 0;
    // Kept prepared: a checkout asks twice, and the user can change while a
    // window stays open, so the answer is not kept.
    CppSQLite3Query q = pDB->cachedStatement(L"SELECT SetVal FROM S_SysSetting WHERE SetType='CurLogin'").execQuery();
    if (!q.eof()) iUserID = q.getIntField(0, 0);
    q.finalize();
    // Without a CurLogin row this looks up user 1. If the ID has no T_user row, the default name
    // stays beside that ID.
    CppSQLite3Statement byID = pDB->cachedStatement(L"SELECT UserName FROM T_user WHERE ID=?");
    byID.bind(1, iUserID);
    CppSQLite3Query user = byID.execQuery();
    if (!user.eof()) strUserName = user.getStringField(L"UserName");
    user.finalize();
    return 1;
}

// An empty name means the current user, and strUserName is then filled in as well. Otherwise the
// first match sets iUserID; on 0 the caller's old value is still there.
int CUtil::GetUserID(CppSQLite3DB* pDB, int& iUserID, CString& strUserName)
{
    if (strUserName.IsEmpty()) return GetCurrentUser(pDB, iUserID, strUserName);
    if (!pDB) return 0;
    CString sql;
    sql.Format(L"select * from T_user where UserName='%s'; ", SqlEscape(strUserName).GetString());
    CppSQLite3Query q = pDB->execQuery(sql);
    int found = 0;
    if (!q.eof()) {
        iUserID = q.getIntField(L"ID");
        found = 1;
    }
    q.finalize();
    return found;
}

// Values follow the order of arrTitles, and titles missing from the object are skipped. For Color
// "Red" and an empty Size the result is "ColorRed;Size;" with titles and "Red;" without: a blank
// value is dropped in the second form.
CString CUtil::GetProdSKUVal(CStringArray& arrTitles, CString strSKUProp, int iWithTitle)
{
    Json::Value props = Properties(strSKUProp);
    if (props.isNull()) return CString();
    CString out;
    for (INT_PTR i = 0; i < arrTitles.GetSize(); ++i) {
        std::string key = CJsonHelper::CString2stdString(arrTitles[i]);
        if (!props.isMember(key)) continue;
        CString value = ValueText(props[key]);
        if (iWithTitle) out += arrTitles[i] + value + L";";
        else if (!value.IsEmpty()) out += value + L";";
    }
    return out;
}

// The n-th title fills the n-th output, and a title that is not found leaves its output empty
// instead of moving the later ones up. The two inputs are taken by value, so clearing the outputs
// cannot wipe them even if the caller passes the same variable.
void CUtil::GetSKUPropValByTitle(CString strSKUProp, CString strTitles, CString& strVal1, CString& strVal2,
                                 CString& strVal3, CString& strVal4, CString& strVal5, CString& strVal6,
                                 CString& strVal7, CString& strVal8)
{
    CString* outputs[] = {&strVal1, &strVal2, &strVal3, &strVal4, &strVal5, &strVal6, &strVal7, &strVal8};
    for (CString* o : outputs) o->Empty();
    if (strSKUProp.IsEmpty() || strTitles.IsEmpty()) return;
    Json::Value props = Properties(strSKUProp);
    if (props.isNull()) return;
    CStringArray titles;
    splitString(strTitles, '|', titles);
    // There are eight outputs; further titles are ignored.
    for (INT_PTR i = 0; i < titles.GetSize() && i < 8; ++i) {
        std::string key = CJsonHelper::CString2stdString(titles[i]);
        if (props.isMember(key)) *outputs[i] = ValueText(props[key]);
    }
}

// Scans the raw text for :" instead of parsing it, so it needs compact JSON with no blank after
// the colon and passes over unquoted numbers. {"Color":"Red","Size":"L"} gives "Red;L", with no
// closing semicolon, unlike GetProdSKUVal.
CString CUtil::GetProdSKUValSpeed(CString strSKUProp)
{
    CString out;
    int pos = 0;
    for (;;) {
        int at = strSKUProp.Find(L":\"", pos);
        if (at < 0) break;
        int start = at + 2;
        int end = strSKUProp.Find(L'"', start);
        // A value without its closing quote ends the scan; what was collected before it is still
        // returned.
        if (end < 0) break;
        CString value = strSKUProp.Mid(start, end - start);
        if (!value.IsEmpty()) {
            if (!out.IsEmpty()) out += L";";
            out += value;
        }
        // Continues behind the closing quote, so a colon inside a value is not taken for the start
        // of the next one.
        pos = end + 1;
    }
    return out;
}

// Empty text comes back for a missing title just as for an empty value; the caller cannot tell
// them apart.
CString CUtil::GetSKUValBySKUName(CString strTitle, CString strSKUProp)
{
    if (strSKUProp.IsEmpty()) return CString();
    Json::Value props = Properties(strSKUProp);
    std::string key = CJsonHelper::CString2stdString(strTitle);
    if (props.isNull() || !props.isMember(key)) return CString();
    return ValueText(props[key]);
}
