// The base build and upload of the mobile reports as the service page calls
// them: CVelDataCommon::CopyAllData2MobDB (the report database MobDB.db built
// from the business data) and CVelDataCommon::SendUpdateFiles (that database
// zipped and uploaded), both with the main window's job record and both 1 on
// success. Tests put operations of their own in their place.
#pragma once

#include "afx.h"

#include <functional>
#include <string>
#include <vector>

class CDownloadJob;

namespace vel::mob {

using BaseOp = std::function<int(CDownloadJob* pJob)>;
// The real members by default; empty: the operation is missing, logged and failed.
BaseOp& CopyAllData2MobDBOp();
BaseOp& SendUpdateFilesOp();
// Back to the real members.
void ResetBaseOps();

int CopyAllData2MobDB(CDownloadJob* pJob);
int SendUpdateFiles(CDownloadJob* pJob);

// Every call in order ("CopyAllData2MobDB", "SendUpdateFiles"), for the tests.
std::vector<std::string>& BaseOpCalls();

} // namespace vel::mob
