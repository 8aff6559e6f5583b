// The updater's server check and download: asks the update service once for a
// newer version, fetches the full installer or the loose files it names into
// <program folder>\update, checks each against the digest of the reply and
// records a complete download as pending in VelUpdate.ini.
//
// The digests come from the same unauthenticated reply as the addresses of
// the files; nothing signs them, so they guard against a broken download,
// not against a server or network that lies.
#pragma once

#include "AfxString.h"
#include "UpdateState.h"

#include <json/value.h>

class CVelUpdateDlg;

namespace vel::update {

// The service's reply for this program folder: empty when the product type
// of VelClient.ini is empty or "CLT" (nothing is asked), else the body of
// the request ("Error" when it failed). `installedVersion` is the version of
// the folder's VelClient file, which the service is asked with.
CString QueryUpdateInfo(const CString& installedVersion);

// A field of a reply or manifest as text: a number is its decimal text, a
// missing field or one that is no plain value is empty.
CString ReplyField(const Json::Value& object, const char* name, bool* present = nullptr);

// True when a "\" or "/" separated name stays below the folder it is taken
// relative to: no "..", no leading separator, no drive.
bool StaysInsideFolder(const CString& relative);

struct DownloadContext {
    CString folder;           // the program folder, without a trailing separator
    CString installedVersion; // OLDVERSION of the record
    int updateValue = 1;      // UPDATE of the record
    Waits waits;
};

// Fetches what the reply names and records it when complete. Nonzero when
// the reply was handled (also a loose-file update with a failed file, which
// records nothing); 0 on a failure.
int DownloadUpdate(const DownloadContext& context, const CString& reply);

// The UPDATE value of a reply: `isEnforce` decides when present, else a full
// installer is offered (1) and loose files are forced (2).
int UpdateValueOf(bool enforcePresent, const CString& isEnforce, const CString& updateType);

} // namespace vel::update
