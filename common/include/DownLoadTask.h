// CDownLoadTask: what a transfer on a worker thread and the window showing
// its progress share: the counters it fills and the event that cancels it.
#pragma once

#include "afx.h"
#include "Sync.h"

#include <atomic>

class CDownLoadTask {
public:
    CDownLoadTask();
    ~CDownLoadTask();
    // The stop event belongs to one record: a copy would close it twice.
    CDownLoadTask(const CDownLoadTask&) = delete;
    CDownLoadTask& operator=(const CDownLoadTask&) = delete;

    // Empties the record for the next transfer, with a new stop event.
    void Init();
    // Clears an earlier Stop.
    void Start();
    // Asks the running transfer to end after its current chunk.
    void Stop();
    // Progress in percent, 0 while the total is not known.
    int GetPos() const;

    CString m_strUrl;
    CString m_strFilePath;
    std::atomic<DWORD> m_dwTotalLen{0};
    std::atomic<DWORD> m_dwDoneLen{0};
    std::atomic<DWORD> m_dwSpare{0};
    HANDLE m_hStopEvent = nullptr;
};
