// The hand-over file VelUpdate.ini between the main program and the updater:
// section SYSUPDATE records a downloaded update waiting to be installed. The
// record is always written as one section at once, so that a crash leaves
// either the old record or the new one, never a mix of both.
#pragma once

#include "AfxString.h"

namespace vel::update {

struct UpdateRecord {
    int update = 0;     // 0 nothing pending, 2 forced, any other number pending
    int type = 0;       // 1 a full installer, 2 loose files
    CString file;       // name of the pending file in the update folder
    CString newVersion;
    CString oldVersion; // VelClient's version when the record was written
    CString remark;     // release notes, lines separated by "|"
    CString md5;        // UPDATEMD5: the full installer's digest, checked again before it is started
};

// <program folder>\VelUpdate.ini and <program folder>\update.
CString StateFile(const CString& folder);
CString UpdateFolder(const CString& folder);

// Values as the main program reads them: a missing key is 0 or empty, texts
// at most 255 characters.
UpdateRecord ReadRecord(const CString& stateFile);
// Writes the whole section in one replacement of the file. A record without
// OLDVERSION (the clearing of message 9527) keeps the one in the file.
bool WriteRecord(const CString& stateFile, const UpdateRecord& record, bool withOldVersion = true);
// Nothing pending, with `installedVersion` as OLDVERSION.
bool ResetRecord(const CString& stateFile, const CString& installedVersion);
// Made when missing, with REMARK as its only key.
void EnsureStateFile(const CString& stateFile);

// The updater's pauses in milliseconds. The setting WAITPERCENT of section
// SETTINGS in VelUpdate.ini (1 to 100, default 100) shortens them all; tests
// use it so that none of them waits for the full time.
struct Waits {
    int checkDelay = 30000;         // from the start to the server check
    int beforeLooseFile = 300;      // before each loose file is fetched
    int afterStaleInstaller = 1000; // after a stale installer was deleted
    int afterStaleFile = 100;       // after a stale loose file was deleted
    int afterInstaller = 2000;      // after an installer was fetched
    int clientEnd = 10000;          // longest wait for the main program to end
};
Waits ReadWaits(const CString& stateFile);

} // namespace vel::update
