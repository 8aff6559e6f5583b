/*
 * Joins the build stage and the upload position into one percentage, passes a stop request to both
 * the build and the transfer, and guards report sends with a named memory value. The stage is
 * shared by the whole program, while the stop flag and the task belong to one job.
 */
#include "DownloadJob.h"

#include "Util.h"

std::atomic<int> g_nMobStagePercent{0};

CDownloadJob::CDownloadJob() : m_pTask(std::make_shared<CDownLoadTask>()) {}

CDownloadJob::~CDownloadJob()
{
    if (m_pTask) m_pTask->Stop();
}

void CDownloadJob::RequestStop()
{
    // The flag first: an upload that starts after this sees it.
    m_bStop = true;
    if (m_pTask) m_pTask->Stop();
}

int CDownloadJob::GetProgress() const
{
    const int stage = g_nMobStagePercent.load();
    if (stage < 30 || stage == 100) return stage;
    int pos = m_pTask ? m_pTask->GetPos() : 0;
    if (pos < 0) pos = 0;
    if (pos > 100) pos = 100;
    // The upload fills what the stage leaves: at stage 30 a position of 50 gives 30 + 50 * 70 /
    // 100 = 65.
    return stage + pos * (100 - stage) / 100;
}

namespace vel::mob {

bool TakeSendLock()
{
    return CUtil::CompareAndSetMemoryValue(L"SENDMOBDB", L"0", L"1") == 1
           || CUtil::CompareAndSetMemoryValue(L"SENDMOBDB", L"", L"1") == 1;
}

void GiveBackSendLock() { CUtil::CreateMemoryMapping(L"SENDMOBDB", L"0"); }

} // namespace vel::mob
