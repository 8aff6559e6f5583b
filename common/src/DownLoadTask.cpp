/*
 * Holds the byte counters and the manual-reset stop event that a transfer shares with whoever
 * watches or stops it.
 */
#include "DownLoadTask.h"

CDownLoadTask::CDownLoadTask() { m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr); }

CDownLoadTask::~CDownLoadTask()
{
    if (m_hStopEvent) CloseHandle(m_hStopEvent);
}

void CDownLoadTask::Init()
{
    m_strUrl.Empty();
    m_strFilePath.Empty();
    m_dwTotalLen = 0;
    m_dwDoneLen = 0;
    m_dwSpare = 0;
    // A transfer still waiting on the old handle would lose it, so call Init between transfers.
    if (m_hStopEvent) CloseHandle(m_hStopEvent);
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

void CDownLoadTask::Start()
{
    if (m_hStopEvent) ResetEvent(m_hStopEvent);
}

void CDownLoadTask::Stop()
{
    if (m_hStopEvent) SetEvent(m_hStopEvent);
}

int CDownLoadTask::GetPos() const
{
    DWORD total = m_dwTotalLen;
    if (total == 0) return 0;
    // Widened first, because 50,000,000 * 100 overflows a DWORD.
    return static_cast<int>(static_cast<uint64_t>(m_dwDoneLen) * 100 / total);
}
