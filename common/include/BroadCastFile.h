// The maker's broadcast messages as BroadCast.txt in the program folder
// keeps them: one JSON object with a "contents" array, GBK or UTF-16 text.
#pragma once

#include "afx.h"

#include <vector>

namespace vel::broadcast {

struct Message {
    CString title, content, url, phone, qq, messageType;
    int gotoUrl = 4; // what a click does; 4 when the file does not say
    bool hasGotoUrl = false; // the file said it (the message window counts a missing one as 0)
};

// The messages of the file's text, in order; empty for anything else than an
// object with a non-empty "contents" array. Members of another kind than
// text read as empty.
std::vector<Message> ReadMessages(const CString& text);
// The same of the file; empty when it is missing.
std::vector<Message> ReadFile(const CString& path);

} // namespace vel::broadcast
