/*
 * Exercises events, mutexes, critical sections, lock classes, interlocked operations and tick
 * counts through the Windows-style calls. Where a signal has to meet a blocked thread, the
 * signalling side first watches the count of waiting threads, because a signal sent too early
 * would take another path or be lost. Waits of zero length only probe a state, though a successful
 * one also consumes an auto-reset signal or takes a mutex, so the order of the probes matters.
 * Results from helper threads are read after a join or through atomics.
 */
#include "VelTest.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Waits until `n` threads block in a wait, so a test can act on waiters
// that are really waiting.
void AwaitWaiters(size_t n)
{
    // A failed assertion leaves only this function. The caller then goes on to send its signal, so
    // its waiting threads are still released and can be joined.
    ASSERT_TRUE(vel::testing::PollUntil([n] { return vel::WaitingThreadCount() >= n; }))
        << vel::WaitingThreadCount() << " waiting";
}

// Bounds waits that depend on another thread, so that a lost signal shows up as a failed
// expectation instead of a hang.
constexpr DWORD kBound = vel::testing::kEventBoundMs;

// One row of the state table. Two waits are needed because only the second shows whether the first
// used up the signal: an auto-reset event gives WAIT_OBJECT_0 and then WAIT_TIMEOUT, a manual one
// gives WAIT_OBJECT_0 twice.
struct EventCase {
    const char* name;
    BOOL manualReset;
    BOOL initial;
    bool setIt;
    DWORD firstWait;
    DWORD secondWait;
};

TEST(Events, ManualAndAutoResetStates)
{
    const EventCase cases[] = {
        {"manual, set", TRUE, FALSE, true, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"auto, set", FALSE, FALSE, true, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"manual, initially set", TRUE, TRUE, false, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"auto, initially set", FALSE, TRUE, false, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"manual, never set", TRUE, FALSE, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const auto& c : cases) {
        HANDLE h = CreateEvent(nullptr, c.manualReset, c.initial, nullptr);
        ASSERT_NE(nullptr, h) << c.name;
        if (c.setIt) {
            EXPECT_TRUE(SetEvent(h)) << c.name;
        }
        EXPECT_EQ(c.firstWait, WaitForSingleObject(h, 0)) << c.name;
        EXPECT_EQ(c.secondWait, WaitForSingleObject(h, 0)) << c.name;
        // A manual event that was set is still signalled here, so the reset is what makes the next
        // wait time out. Resetting an event that is not set succeeds too.
        EXPECT_TRUE(ResetEvent(h));
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(h, 0)) << c.name;
        EXPECT_TRUE(CloseHandle(h));
    }
}

TEST(Events, TimeOutWaitsItsTimeAndSetWakesAnInfiniteWait)
{
    HANDLE h = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(h, 60));
    // One millisecond less than the 60 waited, so that rounding of the ticks does not fail the
    // test.
    EXPECT_GE(GetTickCount64() - start, 59u);

    // The setter holds back until the main thread blocks; otherwise the infinite wait could find
    // the event already set and never test the waking.
    std::thread setter([&] {
        AwaitWaiters(1);
        SetEvent(h);
    });
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(h, INFINITE));
    setter.join();
    // The auto-reset event was used up by the wait.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(h, 0));
    CloseHandle(h);
}

TEST(Events, WaitAnyGivesTheLowestSignalledIndex)
{
    HANDLE h[3] = {CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr),
                   CreateEvent(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForMultipleObjects(3, h, FALSE, 10));
    // Set in the order 2, 1, so that getting index 1 first shows that position decides and not the
    // time of setting. Each wait consumes only the event it reports, which leaves index 2 for the
    // next wait and nothing for the last.
    SetEvent(h[2]);
    SetEvent(h[1]);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0 + 1), WaitForMultipleObjects(3, h, FALSE, 0));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0 + 2), WaitForMultipleObjects(3, h, FALSE, 0));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForMultipleObjects(3, h, FALSE, 0));
    for (HANDLE x : h) CloseHandle(x);
}

TEST(Events, WaitAllTakesNothingUntilEverythingIsSignalled)
{
    HANDLE h[2] = {CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr)};
    SetEvent(h[0]);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForMultipleObjects(2, h, TRUE, 20));
    // The failed wait for all must not have used up the first event.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(h[0], 0));

    // The single wait above consumed the first event, so it is set again. The wait for both can
    // then end only when the setter adds the second, and it resets the two together.
    SetEvent(h[0]);
    std::thread setter([&] {
        AwaitWaiters(1);
        SetEvent(h[1]);
    });
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForMultipleObjects(2, h, TRUE, kBound));
    setter.join();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(h[0], 0));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(h[1], 0));
    for (HANDLE x : h) CloseHandle(x);
}

TEST(Events, PulseReleasesTheWaitersOfThatMoment)
{
    for (BOOL manual : {TRUE, FALSE}) {
        HANDLE h = CreateEvent(nullptr, manual, FALSE, nullptr);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i) {
            waiters.emplace_back([&] {
                if (WaitForSingleObject(h, kBound) == WAIT_OBJECT_0) ++released;
            });
        }
        // A pulse leaves nothing behind for a thread that arrives later, so all three must be
        // blocked first. A late one would otherwise sit out its whole bound.
        AwaitWaiters(3);
        PulseEvent(h);
        // The pulse leaves the event reset.
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(h, 0));
        if (!manual) {
            // An auto-reset event holds one signal at most. The two sets free two threads only if
            // each set hands its signal to a blocked waiter at once; if the first were merely
            // stored, the second would merge with it and one thread would time out.
            for (int i = 0; i < 2; ++i) SetEvent(h); // lets the other two go
        }
        for (auto& t : waiters) t.join();
        EXPECT_EQ(3, released.load()) << "manual=" << manual;
        CloseHandle(h);
    }
    // An auto-reset pulse frees exactly one of several waiters: the other two
    // still wait, and go only when the event is set for each.
    HANDLE h = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(h, kBound) == WAIT_OBJECT_0) ++released;
        });
    }
    AwaitWaiters(3);
    // Compared as a difference, so waiting threads from elsewhere do not matter as long as their
    // number stays the same. The check right after the pulse demands that the released waiter
    // leaves the count within PulseEvent itself, not when its thread next runs.
    const size_t waiting = vel::WaitingThreadCount();
    PulseEvent(h);
    EXPECT_EQ(waiting - 1, vel::WaitingThreadCount());
    // The freed thread raises the counter in its own time, so the test polls for it before it
    // expects exactly one.
    EXPECT_TRUE(vel::testing::PollUntil([&] { return released.load() > 0; }));
    EXPECT_EQ(1, released.load());
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(h, 0)) << "the pulse left the event reset";
    for (int i = 0; i < 2; ++i) SetEvent(h);
    for (auto& t : waiters) t.join();
    EXPECT_EQ(3, released.load());
    CloseHandle(h);
}

TEST(Events, NamedEventIsSharedWithinTheProcess)
{
    HANDLE a = CreateEvent(nullptr, TRUE, FALSE, L"vel-test-named-event");
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    // Asks for an auto-reset event that is set, but receives a handle to the existing one. The
    // call still succeeds, and only the last error tells the two cases apart.
    HANDLE b = CreateEvent(nullptr, FALSE, TRUE, L"vel-test-named-event");
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    HANDLE c = OpenEvent(EVENT_ALL_ACCESS, FALSE, L"vel-test-named-event");
    ASSERT_NE(nullptr, c);
    // The second creation kept the first one's settings: manual, not set.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(b, 0));
    SetEvent(c);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(a, 0));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(b, 0));
    // The name lives as long as a handle to the event is open; after the third close, opening it
    // by name fails.
    for (HANDLE x : {a, b, c}) CloseHandle(x);
    EXPECT_EQ(nullptr, OpenEvent(EVENT_ALL_ACCESS, FALSE, L"vel-test-named-event"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST(Handles, BadHandlesFailWithTheUsualErrors)
{
    HANDLE h = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    // The first entry is the handle closed twice above, so the loop covers a stale, a null and an
    // invalid value.
    const HANDLE bad[] = {h, nullptr, INVALID_HANDLE_VALUE};
    for (HANDLE b : bad) {
        // Cleared on each pass, so an error left by the previous handle cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(b, 0));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
        EXPECT_FALSE(SetEvent(b));
    }
    HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    // The same handle twice is refused in a wait for all, and so is a count of zero below.
    HANDLE twice[2] = {e, e};
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, twice, TRUE, 0));
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(0, twice, FALSE, 0));
    CloseHandle(e);
}

TEST(Handles, ClosingAHandleDuringAWaitIsSafe)
{
    // The wait must still run when the handle goes; a machine too busy for
    // the closer to come within the wait's time tries a longer wait.
    bool closedDuringTheWait = false;
    for (DWORD wait = 200; !closedDuringTheWait && wait <= kBound; wait *= 2) {
        HANDLE h = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        std::atomic<bool> waitOver{false}, closed{false};
        std::thread closer([&] {
            // waitOver lets the closer go on when the wait ended before it was seen; without it
            // the closer could poll for a waiter that no longer exists.
            vel::testing::PollUntil([&] { return vel::WaitingThreadCount() >= 1 || waitOver; });
            EXPECT_TRUE(CloseHandle(h));
            closed = true;
        });
        // Closing the handle neither signals nor aborts the running wait, which still ends by its
        // own timeout.
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(h, wait));
        // Must be read before the join: by then the closer has always closed the handle, and the
        // flag would say nothing about the wait.
        closedDuringTheWait = closed;
        waitOver = true;
        closer.join();
        EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(h, 0));
    }
    EXPECT_TRUE(closedDuringTheWait);
}

TEST(CriticalSection, CountsExactlyUnderContentionAndIsRecursive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0; // deliberately not atomic
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs); // the owner may enter again
                ++counter;
                // Each entry needs its own leave. With one missing, the section would stay owned
                // and the other threads would block forever.
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(80000, counter);

    EnterCriticalSection(&cs);
    // A successful try counts as a further entry by the owner, which is why two leaves follow.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    BOOL otherGot = TRUE;
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        // The leave has to happen on the thread that entered, before that thread ends, so the
        // section is free when it is deleted.
        if (otherGot) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(otherGot);
    DeleteCriticalSection(&cs);
}

TEST(LockClasses, SingleLockOverCriticalSectionEventAndMutex)
{
    CCriticalSection cs;
    {
        CSingleLock lock(&cs, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        BOOL otherGot = TRUE;
        // The attempt needs another thread, since the owner itself would be let in again.
        std::thread([&] { otherGot = TryEnterCriticalSection(cs); }).join();
        EXPECT_FALSE(otherGot);
    }
    BOOL freed = FALSE;
    std::thread([&] {
        freed = TryEnterCriticalSection(cs);
        if (freed) LeaveCriticalSection(cs);
    }).join();
    EXPECT_TRUE(freed) << "the lock's destructor leaves the section";

    // The first argument is the initial state and the second manual reset, the reverse of
    // CreateEvent: this event starts unset and stays set once signalled.
    CEvent manual(FALSE, TRUE);
    // Without a second argument the constructor does not lock, so the Lock calls below are the
    // first waits.
    CSingleLock eventLock(&manual);
    EXPECT_FALSE(eventLock.Lock(10));
    manual.SetEvent();
    EXPECT_TRUE(eventLock.Lock(10));

    CMutex mutex;
    CSingleLock mutexLock(&mutex);
    EXPECT_TRUE(mutexLock.Lock(0));
    DWORD otherWait = 0;
    std::thread([&] { otherWait = WaitForSingleObject(mutex, 10); }).join();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), otherWait);
    EXPECT_TRUE(mutexLock.Unlock());
    std::thread([&] {
        otherWait = WaitForSingleObject(mutex, 10);
        // Released on the thread that took it; a thread ending as owner would leave the mutex
        // abandoned.
        ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), otherWait);
}

TEST(Mutex, OwnershipIsRecursiveAndOnlyTheOwnerReleases)
{
    // TRUE makes the creator the owner at once, so the wait below is the second level and two
    // releases are needed before others can take it.
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(m, 0));
    BOOL released = TRUE;
    DWORD error = 0;
    std::thread([&] {
        released = ReleaseMutex(m);
        // The last error belongs to the calling thread, so it is fetched here and not after the
        // join.
        error = GetLastError();
    }).join();
    EXPECT_FALSE(released);
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_OWNER), error);
    EXPECT_TRUE(ReleaseMutex(m));
    DWORD otherWait = 0;
    std::thread([&] { otherWait = WaitForSingleObject(m, 10); }).join();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), otherWait) << "still owned once";
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(Mutex, ThreadEndingWhileOwningAbandonsIt)
{
    HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
    std::thread([&] { EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(m, 0)); }).join();
    // The abandoned result still passes ownership on, so the release succeeds. It is reported
    // once: the next wait gives the ordinary result.
    EXPECT_EQ(static_cast<DWORD>(WAIT_ABANDONED_0), WaitForSingleObject(m, kBound));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(m, 0));
    ReleaseMutex(m);
    CloseHandle(m);
}

TEST(Interlocked, ResultsAsOnWindows)
{
    volatile LONG v = 5;
    // Increment and decrement return the new value; exchange, compare-exchange and exchange-add
    // return the old one, so adding 10 to 1 returns 1 and leaves 11.
    EXPECT_EQ(6, InterlockedIncrement(&v));
    EXPECT_EQ(5, InterlockedDecrement(&v));
    EXPECT_EQ(5, InterlockedExchange(&v, 9));
    EXPECT_EQ(9, v);
    EXPECT_EQ(9, InterlockedCompareExchange(&v, 1, 8)); // no match: unchanged
    EXPECT_EQ(9, v);
    EXPECT_EQ(9, InterlockedCompareExchange(&v, 1, 9));
    EXPECT_EQ(1, v);
    EXPECT_EQ(1, InterlockedExchangeAdd(&v, 10));
    EXPECT_EQ(11, v);

    volatile LONG shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) InterlockedIncrement(&shared);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(40000, shared);
}

TEST(Ticks, AdvanceWithSleepAndAgree)
{
    ULONGLONG a = GetTickCount64();
    Sleep(20); // time has to pass: the ticks are what is looked at
    ULONGLONG b = GetTickCount64();
    EXPECT_GE(b - a, 19u);
    DWORD low = GetTickCount();
    ULONGLONG c = GetTickCount64();
    // The short count is the low part of the long one, read between b and c.
    EXPECT_LE(static_cast<DWORD>(low - static_cast<DWORD>(b)), static_cast<DWORD>(c - b));
}

} // namespace
