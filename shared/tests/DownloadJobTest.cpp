// The mobile-report job record: its progress, its stop, and the one send lock.
#include "DownloadJob.h"

#include "../../common/tests/ServerTestSupport.h"
#include "HttpHelper.h"
#include "Util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Checks the job record through its public calls, and the lock through the text of one named
// memory value. The stage percentage is a global that outlives each job, so the guard below puts
// it back to 0 when its scope ends, even after a failed check. Upload progress and the stop event
// live in the task, which a job hands out and which can outlive it.
struct StageReset {
    ~StageReset() { g_nMobStagePercent = 0; }
};

TEST(DownloadJob, ProgressFromTheStageAndTheUpload)
{
    StageReset reset;
    struct Case { int stage; DWORD done; DWORD total; int expected; };
    // Each row is stage, bytes done, bytes total, expected percent. In the rows at 30 and above
    // the upload fills what the stage leaves: 30 with 100 of 200 gives 30 + 70 / 2 = 65. In those
    // at 25 and below it adds nothing, and a total of 0 gives the stage alone.
    const Case cases[] = {
        {30, 0, 200, 30},   {30, 100, 200, 65}, {30, 200, 200, 100}, {30, 0, 0, 30},
        {25, 0, 200, 25},   {25, 200, 200, 25}, {0, 100, 200, 0},    {5, 200, 200, 5},
        {100, 0, 200, 100}, {100, 50, 200, 100}, {50, 100, 200, 75},
    };
    for (const Case& c : cases) {
        CDownloadJob job;
        job.Task()->m_dwTotalLen = c.total;
        job.Task()->m_dwDoneLen = c.done;
        g_nMobStagePercent = c.stage;
        EXPECT_EQ(c.expected, job.GetProgress()) << "stage " << c.stage << " done " << c.done << "/" << c.total;
    }
}

TEST(DownloadJob, StartsEmpty)
{
    CDownloadJob job;
    EXPECT_TRUE(job.m_strDBVer.IsEmpty());
    EXPECT_TRUE(job.m_strBaseDBVer.IsEmpty());
    EXPECT_TRUE(job.m_strShopName.IsEmpty());
    ASSERT_NE(nullptr, job.Task());
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(job.Task()->m_hStopEvent, 0));
}

class DownloadJobUpload : public StandInTest {};

TEST_F(DownloadJobUpload, DestroyingTheRecordStopsARunningUpload)
{
    // Large enough that the transfer is still going when the record goes.
    const std::size_t size = 32u * 1024 * 1024;
    vel::testing::WriteFileBytes(Path("MobDB.zip"), std::string(size, 'x'));
    auto job = std::make_unique<CDownloadJob>();
    // A second owner keeps the task alive for the thread, which uses only the raw pointer, once
    // the record is gone.
    std::shared_ptr<CDownLoadTask> task = job->Task();
    // -1 stands for an upload that has not returned, so the wait below also ends when it fails
    // before any byte is counted.
    std::atomic<int> result{-1};
    std::thread upload([&] {
        CString reply;
        result = CHttpHelper::HttpUpLoadFile(Url("/up?upload="), P("MobDB.zip"), reply,
                                             task.get(), L"MobDB.zip");
    });
    while (task->m_dwDoneLen.load() == 0 && result.load() == -1) std::this_thread::yield();
    job.reset();
    upload.join();
    EXPECT_EQ(0, result.load());
    EXPECT_LT(task->m_dwDoneLen.load(), size);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(task->m_hStopEvent, 0));
}

TEST(MobSendLock, OneTakerAtATime)
{
    struct Case { const wchar_t* before; bool taken; const wchar_t* after; };
    // Empty and 0 both count as free; a refused take leaves the 1 in place.
    const Case cases[] = {
        {nullptr, true, L"1"}, {L"", true, L"1"}, {L"0", true, L"1"}, {L"1", false, L"1"},
    };
    for (const Case& c : cases) {
        if (c.before) CUtil::CreateMemoryMapping(L"SENDMOBDB", c.before);
        else CUtil::CreateMemoryMapping(L"SENDMOBDB", L"");
        EXPECT_EQ(c.taken, vel::mob::TakeSendLock()) << (c.before ? CString(c.before).ToUtf8() : "missing");
        EXPECT_EQ(CString(c.after), CUtil::GetMemoryValue(L"SENDMOBDB"));
    }
    vel::mob::GiveBackSendLock();
    EXPECT_EQ(CString(L"0"), CUtil::GetMemoryValue(L"SENDMOBDB"));

    // Many threads race for the free lock: exactly one gets it.
    std::atomic<int> winners{0};
    std::vector<std::thread> racers;
    for (int i = 0; i < 8; ++i)
        racers.emplace_back([&] {
            if (vel::mob::TakeSendLock()) ++winners;
        });
    for (auto& t : racers) t.join();
    EXPECT_EQ(1, winners.load());
    vel::mob::GiveBackSendLock();
}

} // namespace
