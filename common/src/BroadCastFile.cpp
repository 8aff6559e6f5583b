/*
 * Turns broadcast JSON into Message records. ReadFile loads the text and passes it to
 * ReadMessages, which walks the "contents" array of the root object. A missing file or a different
 * structure gives an empty list.
 */
#include "BroadCastFile.h"

#include "JsonHelper.h"
#include "Util.h"

#include <cwchar>

namespace vel::broadcast {

namespace {
CString BroadCastMember(const Json::Value& item, const char* key)
{
    // JsonCpp does not allow a lookup by name on an array or a plain value, so such items are
    // answered here.
    if (!item.isObject()) return CString();
    const Json::Value& v = item[key];
    return v.isString() ? CString(v.asString()) : CString();
}
} // namespace

std::vector<Message> ReadMessages(const CString& text)
{
    std::vector<Message> out;
    Json::Value root = CJsonHelper::ParseJsonData(text);
    if (!root.isObject()) return out;
    const Json::Value& contents = root["contents"];
    if (!contents.isArray()) return out;
    // An element that is no object still adds a message, with its text members empty.
    for (const Json::Value& c : contents) {
        Message m;
        m.title = BroadCastMember(c, "title");
        m.content = BroadCastMember(c, "content");
        m.url = BroadCastMember(c, "url");
        m.phone = BroadCastMember(c, "phoneNumb");
        m.qq = BroadCastMember(c, "qq");
        m.messageType = BroadCastMember(c, "messageType");
        // Lets callers tell an absent member from one read as 0.
        m.hasGotoUrl = c.isObject() && c.isMember("isGotoUrl");
        if (m.hasGotoUrl)
            m.gotoUrl = static_cast<int>(std::wcstol(BroadCastMember(c, "isGotoUrl").GetString(), nullptr, 10));
        out.push_back(m);
    }
    return out;
}

std::vector<Message> ReadFile(const CString& path)
{
    if (!CUtil::FileIsExist(path)) return {};
    return ReadMessages(CUtil::ReadDataFromFile(path));
}

} // namespace vel::broadcast
