// The readers of the servers' small list replies that decide what the
// program fetches or stores: the picture store's list, the member-card
// replies and the cloud account. Pure: text in, values out, nothing stored.
#pragma once

#include "afx.h"

#include <json/value.h>

#include <vector>

namespace vel::replies {

// One picture the store lists: its name is fetched into userPicFolder only
// when plain (no folder part, "..", drive or empty name).
struct ListedPicture {
    CString name, md5;
    bool plain = false;
};
// The picture store's reply: an object with "contents" entries and the
// "searchTime" to ask from next (text or number; "" for none). False for a
// reply that is no JSON object (the plain codes "000", "001", "002").
bool ReadPictureList(const CString& reply, CString& next, std::vector<ListedPicture>& pictures);

// A member-card reply, already decoded: a JSON object naming the list
// member (as "cardOptList" or "cardInfoList"), and its "searchTime" ("" for
// none). False, with nothing given out, for anything else.
bool ReadCardReply(const CString& text, const char* listMember, Json::Value& root, CString& next);

// The account the cloud service sends: texts as texts, grade and balance
// finite numbers, points a whole number. False for anything else.
struct CloudAccountReply {
    CString userName, password, referrer, userType, userTypeStatus;
    double level = 0, amount = 0;
    int integral = 0;
};
bool ReadCloudAccountReply(const Json::Value& user, CloudAccountReply& account);

} // namespace vel::replies
