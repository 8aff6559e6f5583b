// SyncBench [packets]: one machine packs, uploads and deletes its packets
// with run 1013; a second machine checks, downloads and unpacks them with
// run 1014 and hands them in sequence order to an applier that does nothing
// with run 1016. The service is the loopback stand-in in the same process;
// the worker's share is the CPU time of the thread running the runs. Exit
// code 1 when that share is 2 s or more for 10,000 packets (scaled).
#include "BenchMemory.h"
#include "ProgramFolder.h"
#include "StandInServer.h"
#include "SyncRuns.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "VelTest.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// One object serves as the timers, the sink and the applier handed to CSyncRuns. Timer requests
// and posts are dropped, so a run happens here when main calls Timed and not because a timer
// fired. main reads the applied count after Timed has joined its worker.
class BenchWorld : public ISyncTimers, public ISyncSink, public ISyncApplier {
public:
    void SetTimer(int, int) override {}
    void KillTimer(int) override {}
    void Post(int, int, const CString&) override {}
    int ApplySyncFile(const CString& strText, const CString&) override
    {
        ++applied;
        bytes += strText.GetLength();
        return 1;
    }
    // In batches, as the main window's applier.
    bool BeginBatch() override { return true; }
    bool EndBatch(bool bCommit) override { return bCommit; }
    long applied = 0;
    long long bytes = 0;
};

// CPU time of the calling thread alone, so both readings of a difference must be taken on the same
// thread; time spent waiting for the service does not count. 1 s and 500,000,000 ns give 1500.0.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Turns this process into one of the two machines by setting the same names again, so it must not
// be called while a run is under way. The folder is set before the settings are written, and
// LoadSettings comes after the host and port so that it can find them.
void Machine(const std::string& folder, const wchar_t* machNo, const wchar_t* isClient, int port)
{
    fs::create_directories(folder);
    vel::SetProgramFolder(CString(folder.c_str()));
    CString p;
    p.Format(L"%d", port);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", p);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"1700000000000");
    CVelServerUrlEx::LoadSettings();
    CUtil::CreateMemoryMapping(L"MACHNO", machNo);
    CUtil::CreateMemoryMapping(L"_ISCLIENT", isClient);
    CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"0");
}

// wallMs covers starting and joining the thread and its waits; cpuMs is what the thread itself
// computed.
struct Phase {
    double wallMs = 0, cpuMs = 0;
};

// Runs one kind on a worker thread of its own, as the main window does.
Phase Timed(CSyncRuns& runs, int kind)
{
    Phase ph;
    const auto t = Clock::now();
    // The lambda reads the CPU clock inside the worker, since the same call in Timed would measure
    // the waiting caller. It writes ph by reference, so ph may be read and returned only after the
    // join.
    std::thread worker([&] {
        const double c = ThreadCpuMs();
        runs.Run(kind);
        ph.cpuMs = ThreadCpuMs() - c;
    });
    worker.join();
    ph.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    return ph;
}

} // namespace

int main(int argc, char** argv)
{
    // Quick mode ignores the argument. Otherwise a number below 10, or text that atoi reads as 0,
    // becomes 10.
    const int total = vel::bench::Quick() ? 20 : argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;
    const std::string root = vel::testing::MakeTempFolder("syncbench");
    vel::testing::StandInServer server;
    // The shop name and version are the ones Machine writes into the settings, and they must stay
    // the same in both places.
    server.SetWebBaseline("boss", "总店", "1700000000000");
    BenchWorld world;
    std::atomic<int> busy{1}, allowed{1}, quiet{0};
    CSyncRuns runs({busy, allowed, quiet}, world, [] { return SyncHostTexts{L"boss", L"pw", L"总店"}; }, world, &world);

    // A sale bill packet of about 1.5 KB.
    std::string text = R"({"DataType":"SALEBILL","Aud":"A","ClientNo":"M02","DataKey":"XSD","Data":{"IsNew":"1","BillData":[)";
    for (int l = 0; l < 8; ++l)
        text += std::string(l ? "," : "") +
                R"({"ProdID":"P1","ProdName":"货品一号","SaleCount":"2","SalePrice":"10.00","SaleAmount":"20.00","Remark":""})";
    text += "]}}";

    Machine(root + "/ext", L"M02", L"1", server.Port());
    fs::create_directories(root + "/ext/CSDataUp");
    for (int i = 1; i <= total; ++i) {
        char name[96];
        // 7919 is prime, so unless total is a multiple of it the last number takes each value from
        // 1 to total once, in scattered order. With 20 packets, i = 1 gives 20, i = 2 gives 19 and
        // i = 20 gives 1. The order of the names thus differs from that of the last numbers, which
        // leaves the ordering real work.
        std::snprintf(name, sizeof name, "/ext/CSDataUp/M02_SALEBILL_XSD2024%06d_%d.json", i, (i * 7919) % total + 1);
        vel::testing::WriteFileBytes(root + name, text);
    }
    const Phase up = Timed(runs, 1013);
    // Both counts are taken before the second machine starts, so they show the result of the
    // upload alone.
    const std::size_t left = static_cast<std::size_t>(std::distance(fs::directory_iterator(root + "/ext/CSDataUp"),
                                                                    fs::directory_iterator()));
    const std::size_t stored = server.WebPackets("boss", "总店").size();

    Machine(root + "/host", L"M01", L"0", server.Port());
    // Puts busy back to its starting value, whatever run 1013 left in it.
    busy = 1;
    const Phase down = Timed(runs, 1014);
    const CString downFolder = CString((root + "/host/CSDataDown").c_str());
    const auto t = Clock::now();
    const double c = ThreadCpuMs();
    // Must come before run 1016, which deletes the packets. It runs on the main thread, so the CPU
    // readings around it are taken here and not through Timed.
    const std::size_t ordered = CSyncRuns::OrderedPackets(downFolder).size();
    Phase order{std::chrono::duration<double, std::milli>(Clock::now() - t).count(), ThreadCpuMs() - c};
    const Phase apply = Timed(runs, 1016);

    std::printf("%d packets of %zu bytes\n", total, text.size());
    std::printf("%-34s %10s %12s\n", "phase", "wall ms", "worker cpu ms");
    std::printf("%-34s %10.1f %12.1f   left %zu, service holds %zu\n", "1013 pack, upload, delete", up.wallMs,
                up.cpuMs, left, stored);
    std::printf("%-34s %10.1f %12.1f\n", "1014 check, download, unpack", down.wallMs, down.cpuMs);
    std::printf("%-34s %10.1f %12.1f   %zu in order\n", "ordering alone", order.wallMs, order.cpuMs, ordered);
    std::printf("%-34s %10.1f %12.1f   %ld handed over\n", "1016 order, read, hand over, delete", apply.wallMs,
                apply.cpuMs, world.applied);
    // The ordering measured alone is left out, because run 1016 orders the packets again and it
    // would count twice.
    const double share = up.cpuMs + down.cpuMs + apply.cpuMs;
    // The goal grows with the count: 10,000 packets allow 2000 ms, 500 allow 100 ms and 20 allow 4
    // ms.
    const double goal = 2000.0 * total / 10000.0;
    std::printf("%-34s %10s %12.1f   goal under %.0f ms\n", "worker's share", "", share, goal);
    vel::testing::RemoveTree(root);
    // A run that lost packets would look fast, so the time counts only when the upload folder is
    // empty, the service held every packet and each was handed over.
    const bool complete = left == 0 && stored == static_cast<std::size_t>(total) && world.applied == total;
    if (!complete) std::printf("incomplete run\n");
    // Called on a line of its own, as && would skip it after an incomplete or slow run.
    const bool lean = vel::bench::ReportPeakResident();
    return complete && vel::bench::Goal(share < goal) && lean ? 0 : 1;
}
