// The shop database of a benchmark run, made in its program folder as the
// program's start-up makes it, for the boss on the host machine.
#pragma once

#include "DBAdapter.h"
#include "Util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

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
    if (reuse) fs::copy_file(kept, fs::path(folder) / "VelDB.db", fs::copy_options::overwrite_existing, ec);
    ok = !ec && StartBenchDatabase(folder);
    if (!ok || (reuse && !ec)) return false;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    build(db);
    if (kept != nullptr && !db.BackupTo(CString(kept))) std::fprintf(stderr, "cannot keep the shop in %s\n", kept);
    return true;
}

} // namespace vel::bench
