#include "ServerListReplies.h"

#include "JsonHelper.h"
#include "ProductBLLTransferCommon.h"

#include <climits>
#include <cmath>
#include <cwchar>
#include <string>

namespace vel::transfer {

bool IsPlainFileName(const CString& strName)
{
    return !strName.IsEmpty() && strName.Find(L'/') < 0 && strName.Find(L'\\') < 0 && strName.Find(L"..") < 0 &&
           strName.Find(L':') < 0;
}

} // namespace vel::transfer

namespace vel::replies {

namespace {

// A member as text: numbers and truth values as the server would write them.
CString ReplyText(const Json::Value& obj, const char* key, const wchar_t* def)
{
    if (!obj.isMember(key) || obj[key].isNull()) return def;
    const Json::Value& v = obj[key];
    if (v.isString()) return CString(vel::Utf8ToWide(v.asString()).c_str());
    // A whole number past the signed range is still one the server wrote.
    if (v.isInt64()) return CString(std::to_wstring(v.asInt64()).c_str());
    if (v.isUInt64()) return CString(std::to_wstring(v.asUInt64()).c_str());
    if (v.isDouble()) {
        CString s;
        s.Format(L"%g", v.asDouble());
        return s;
    }
    if (v.isBool()) return v.asBool() ? L"1" : L"0";
    return def;
}

// A number as the server sends it; "1e999" (infinity), "nan" and anything
// that is not wholly a number are refused.
bool ReplyNumber(const CString& text, double& value)
{
    CString t(text);
    t.Trim();
    if (t.IsEmpty()) return false;
    wchar_t* end = nullptr;
    value = std::wcstod(t.GetString(), &end);
    return end != nullptr && *end == L'\0' && std::isfinite(value);
}

// "searchTime" as text or number; "" when it is neither.
CString SearchTime(const Json::Value& root)
{
    const Json::Value& stamp = root["searchTime"];
    return stamp.isString() || stamp.isNumeric() ? CString(stamp.asString().c_str()) : CString();
}

} // namespace

bool ReadPictureList(const CString& reply, CString& next, std::vector<ListedPicture>& pictures)
{
    next.Empty();
    pictures.clear();
    Json::Value root;
    if (!CJsonHelper::ParseJsonData(reply, root) || !root.isObject()) return false;
    next = SearchTime(root);
    const Json::Value& contents = root["contents"];
    if (!contents.isArray()) return true;
    for (const Json::Value& entry : contents) {
        ListedPicture p;
        if (entry.isObject()) {
            if (entry["fileName"].isString()) p.name = CString(entry["fileName"].asString().c_str());
            if (entry["fileMd5"].isString()) p.md5 = CString(entry["fileMd5"].asString().c_str());
        }
        p.plain = vel::transfer::IsPlainFileName(p.name);
        pictures.push_back(p);
    }
    return true;
}

bool ReadCardReply(const CString& text, const char* listMember, Json::Value& root, CString& next)
{
    root = Json::Value();
    next.Empty();
    Json::Value parsed;
    // The reply names its list after something else first ("{"…"cardOptList").
    if (text.Find(CString(listMember)) < 1) return false;
    if (!CJsonHelper::ParseJsonData(text, parsed) || parsed.isNull()) return false;
    if (parsed.isObject()) next = SearchTime(parsed);
    root = std::move(parsed);
    return true;
}

bool ReadCloudAccountReply(const Json::Value& user, CloudAccountReply& account)
{
    account = CloudAccountReply();
    if (user.isNull() || !user.isObject()) return false;
    CloudAccountReply a;
    a.userName = ReplyText(user, "userName", L"");
    a.password = ReplyText(user, "password", L"");
    a.referrer = ReplyText(user, "parentNo", L"");
    a.userType = ReplyText(user, "userType", L"");
    a.userTypeStatus = ReplyText(user, "userTypeStatus", L"");
    const long points = std::wcstol(ReplyText(user, "totalInt", L"0").GetString(), nullptr, 10);
    if (points < INT_MIN || points > INT_MAX) return false;
    a.integral = static_cast<int>(points);
    // The grade and the balance are numeric columns: anything from the server
    // that is not a finite number is refused rather than stored.
    if (!ReplyNumber(ReplyText(user, "userGrade", L""), a.level) ||
        !ReplyNumber(ReplyText(user, "balance", L"0"), a.amount))
        return false;
    account = a;
    return true;
}

} // namespace vel::replies
