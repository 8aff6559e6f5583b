/*
 * Routes the report build and upload through replaceable function objects: each call is recorded
 * by name, then handed to whatever operation is set. The defaults are the CVelDataCommon members,
 * put in place on first use and again by ResetBaseOps.
 */
#include "MobBaseOps.h"

#include "SuperLog.h"
#include "VelDataCommon.h"

#include <mutex>

namespace vel::mob {

namespace {

std::mutex& BaseOpLock()
{
    static std::mutex lock;
    return lock;
}

int RunBaseOp(const char* name, const BaseOp& op, CDownloadJob* pJob)
{
    {
        // The lock covers the recording and not the operation, so a long build does not hold up
        // another call.
        std::lock_guard<std::mutex> lock(BaseOpLock());
        BaseOpCalls().emplace_back(name);
    }
    if (!op) {
        CSuperLog::WriteLog(CString(L"移动报表数据库尚未提供: ") + CString(name), 1, true);
        return 0;
    }
    return op(pJob);
}

} // namespace

BaseOp& CopyAllData2MobDBOp()
{
    static BaseOp op = &CVelDataCommon::CopyAllData2MobDB;
    return op;
}

BaseOp& SendUpdateFilesOp()
{
    static BaseOp op = &CVelDataCommon::SendUpdateFiles;
    return op;
}

void ResetBaseOps()
{
    CopyAllData2MobDBOp() = &CVelDataCommon::CopyAllData2MobDB;
    SendUpdateFilesOp() = &CVelDataCommon::SendUpdateFiles;
}

std::vector<std::string>& BaseOpCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

int CopyAllData2MobDB(CDownloadJob* pJob) { return RunBaseOp("CopyAllData2MobDB", CopyAllData2MobDBOp(), pJob); }

int SendUpdateFiles(CDownloadJob* pJob) { return RunBaseOp("SendUpdateFiles", SendUpdateFilesOp(), pJob); }

} // namespace vel::mob
