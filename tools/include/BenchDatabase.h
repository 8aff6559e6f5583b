// The shop database of a benchmark run, made in its program folder as the
// program's start-up makes it, for the boss on the host machine.
#pragma once

#include "DBAdapter.h"
#include "Util.h"

#include <cstdio>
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

} // namespace vel::bench
