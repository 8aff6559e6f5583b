// What an update reply places where, decided before anything is fetched or
// moved, and what the journal of an interrupted install names. Both are pure:
// they read a text and return a plan, so they can be driven by any bytes.
//
// A file the program writes in its folder (the list in
// scripts/program-writes.txt, shared with the installer) is never replaced
// by an update, a print template the shop may have edited is only added, and
// files are fetched only from the configured update server.
#pragma once

#include "AfxString.h"

#include <json/value.h>

#include <optional>
#include <string>
#include <vector>

namespace vel::update {

// A field of a reply or manifest as text: a number is its decimal text, a
// missing field or one that is no plain value is empty.
CString ReplyField(const Json::Value& object, const char* name, bool* present = nullptr);

// True when a "\\" or "/" separated name stays below the folder it is taken
// relative to: no "..", no leading separator, no drive.
bool StaysInsideFolder(const CString& relative);

struct PlannedFile {
    CString name, dir;   // as the reply names them
    CString relative;    // dir\name: its place below update/ and below the program folder
    CString url;         // where it is fetched from
    CString md5, version;
    std::string target;  // "/"-separated path of the file it becomes, below the program folder
    bool onlyIfMissing = false; // a print template: the shop's own copy stays
};

struct UpdatePlan {
    enum class Kind { Nothing, Installer, LooseFiles };
    Kind kind = Kind::Nothing;
    // Empty when the reply can be followed; else the log line that says why
    // not, and nothing of the reply is fetched or placed.
    CString refusal;
    CString version, notes, md5, installerUrl;
    // In the order they are put in place: libraries, plug-ins and the rest
    // first, the programs last and VelClient the very last.
    std::vector<PlannedFile> files;
};

// Reads an update reply (or the manifest kept from one). `updateServer` is
// the configured update server's root: every address must name its host
// (http or https); without one (installing a kept manifest) no address is
// checked, since nothing is fetched.
UpdatePlan PlanUpdate(const CString& reply, const std::optional<CString>& updateServer);

// True when a "/" or "\" separated path below the program folder is, or lies
// inside, something the program writes.
bool ProgramWrites(const std::string& relative);
// The patterns of that list, as built in.
const std::vector<std::string>& ProgramWritesPatterns();

// True when the address is http or https on the host of the root.
bool OnUpdateServer(const CString& url, const CString& root);

// The reply for a log line: addresses without their query, at most a few
// thousand characters; a reply that is no JSON by its start, cut at a "?".
CString ReplyForLog(const CString& reply);

// One line of the journal of an install: the number of its old file in the
// aside folder, whether there was one, and the target's full path.
struct JournalEntry {
    std::string number;
    bool hadOld = false;
    std::string target;
};
struct Journal {
    std::vector<JournalEntry> entries;
    std::vector<std::string> refused; // lines that name nothing to undo safely
};
// Reads the journal text of the program folder `folder` (a native path):
// each line is read or refused; a target outside the folder, or on
// something the program writes, is refused.
Journal ReadJournal(const std::string& text, const std::string& folder);

} // namespace vel::update
