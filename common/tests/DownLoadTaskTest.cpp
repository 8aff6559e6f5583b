/*
 * Checks the object that a transfer and its window share: the byte counters give a percentage, and
 * a manual-reset event carries the wish to stop. Stop() sets the event, Start() and Init() reset
 * it, and Init() also clears address, path and counters.
 */
#include "DownLoadTask.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(DownLoadTask, ProgressInPercent)
{
    struct Case { DWORD total, done; int pos; };
    // A zero total gives 0 rather than a division by zero, and fractions are cut, not rounded: 1
    // of 3 is 33, and one byte short of 4000000000 stays at 99.
    const Case cases[] = {
        {0, 0, 0}, {0, 500, 0}, {200, 50, 25}, {200, 200, 100}, {3, 1, 33},
        {4000000000u, 3999999999u, 99},  // no overflow of done x 100
    };
    CDownLoadTask task;
    for (const Case& c : cases) {
        task.m_dwTotalLen = c.total;
        task.m_dwDoneLen = c.done;
        EXPECT_EQ(task.GetPos(), c.pos) << c.done << "/" << c.total;
    }
}

TEST(DownLoadTask, StopStartAndInit)
{
    CDownLoadTask task;
    ASSERT_NE(task.m_hStopEvent, nullptr);
    EXPECT_EQ(WaitForSingleObject(task.m_hStopEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    task.Stop();
    EXPECT_EQ(WaitForSingleObject(task.m_hStopEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(task.m_hStopEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "manual reset";
    task.Start();
    EXPECT_EQ(WaitForSingleObject(task.m_hStopEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    task.m_strUrl = L"http://127.0.0.1/a.zip";
    task.m_strFilePath = L"a.zip";
    task.m_dwTotalLen = 10;
    task.m_dwDoneLen = 5;
    task.Stop();
    task.Init();
    EXPECT_EQ(task.m_strUrl, L"");
    EXPECT_EQ(task.m_strFilePath, L"");
    EXPECT_EQ(task.GetPos(), 0);
    EXPECT_EQ(task.m_dwDoneLen.load(), 0u);
    EXPECT_EQ(WaitForSingleObject(task.m_hStopEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// A transfer loop as the HTTP layer runs it: it ends after the chunk in which
// the window asked it to stop.
TEST(DownLoadTask, StopEndsARunningTransfer)
{
    CDownLoadTask task;
    task.m_dwTotalLen = 1000000;
    int chunks = 0;
    std::thread worker([&] {
        while (task.m_dwDoneLen < task.m_dwTotalLen) {
            task.m_dwDoneLen += 100;
            ++chunks;
            // With 5 ms per 100 bytes the 10000 chunks would take about 50 seconds, so the stop
            // arrives long before the end.
            if (WaitForSingleObject(task.m_hStopEvent, 5) == WAIT_OBJECT_0) return;
        }
    });
    while (task.GetPos() == 0 && task.m_dwDoneLen == 0) std::this_thread::yield();
    task.Stop();
    // chunks is a plain int, so this thread may read it only after the join.
    worker.join();
    EXPECT_LT(task.GetPos(), 100);
    EXPECT_GT(chunks, 0);
}

} // namespace
