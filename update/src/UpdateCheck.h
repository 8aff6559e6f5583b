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
#include "UpdatePlan.h"
#include "UpdateState.h"

class CVelUpdateDlg;

namespace vel::update {

// The service's reply for this program folder: empty when the product type
// of VelClient.ini is empty or "CLT" (nothing is asked), else the body of
// the request ("Error" when it failed). `installedVersion` is the version of
// the folder's VelClient file, which the service is asked with.
CString QueryUpdateInfo(const CString& installedVersion);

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
