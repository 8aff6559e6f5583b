// The shop database of a benchmark run, made in its program folder as the
// program's start-up makes it, for the boss on the host machine. A shop
// copied in from a kept file (or just built and kept) is flushed to the disk
// before anything is timed: the copy is hundreds of megabytes still in the
// page cache, and its write-back ran during the timed saves, competing with
// their commits and files for the disk, so a run's figures depended on how
// soon after the copy it timed.
#pragma once

#include "DBAdapter.h"
#include "Util.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace vel::bench {

inline bool StartBenchDatabase(const std::string& folder)
{
    CUtil::CreateMemoryMapping(L"_CURUSERNAME", L"老板");
    CUtil::CreateMemoryMapping(L"MACHNO", L"M01");
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
    CUtil::CreateMemoryMapping(L"CLTDBVER", L"56");
    if (CDBAdapter::GetInstance()->StartUpDatabase()) return true;
    std::fprintf(stderr, "cannot create %s/VelDB.db\n", folder.c_str());
    return false;
}

// The boss logged in as an administrator, as the window benchmarks run.
inline void LogInAsBoss()
{
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
}

// The database started and the boss logged in; false (and said) when the
// database could not be made.
inline bool StartBossDatabase(const std::string& folder)
{
    if (!StartBenchDatabase(folder)) return false;
    LogInAsBoss();
    return true;
}

// Waits until the file's data are on the disk; a failure is only reported
// (the run goes on, with figures that may carry the write-back).
inline void FlushToDisk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fdatasync(fd) != 0)
        std::fprintf(stderr, "cannot flush %s to the disk: %s\n", path.c_str(), std::strerror(errno));
    if (fd >= 0) ::close(fd);
}

// Starts the database with the shop that build makes. VEL_BENCH_SHOP names
// a file that keeps a copy of the shop between runs: a run finds it there
// instead of spending most of its time building the same shop again (the
// caller's build must then not depend on anything but its code). True when
// the shop was built here.
inline bool StartShop(const std::string& folder, const std::function<void(CDBAdapter&)>& build, bool& ok)
{
    namespace fs = std::filesystem;
    const char* kept = std::getenv("VEL_BENCH_SHOP");
    std::error_code ec;
    const bool reuse = kept != nullptr && fs::exists(kept, ec);
    const std::string live = (fs::path(folder) / "VelDB.db").string();
    if (reuse) {
        fs::copy_file(kept, live, fs::copy_options::overwrite_existing, ec);
        if (!ec) FlushToDisk(live);
    }
    ok = !ec && StartBenchDatabase(folder);
    if (!ok || (reuse && !ec)) return false;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    build(db);
    if (kept == nullptr) return true;
    if (!db.BackupTo(CString(kept))) std::fprintf(stderr, "cannot keep the shop in %s\n", kept);
    // The shop just written and its kept copy, as a copied one.
    FlushToDisk(live);
    FlushToDisk(kept);
    return true;
}

} // namespace vel::bench
