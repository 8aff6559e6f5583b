// The benchmark shop of ShopBuilder.h in a new program folder: the database
// brought up, the shop written and checkpointed, its size printed.
#pragma once

#include "BenchFolder.h"
#include "ShopBuilder.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace vel::bench {

// The program folder, or "" when the shop could not be made.
inline std::string OpenBenchShop(int argc, char** argv, const char* tag)
{
    const std::string folder = PrepareProgramFolder(argc, argv, tag);
    if (folder.empty()) return folder;
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
    CDBAdapter* db = CDBAdapter::GetInstance();
    if (!db->StartUpDatabase()) {
        std::fprintf(stderr, "cannot create %s/VelDB.db\n", folder.c_str());
        return std::string();
    }
    const auto b0 = std::chrono::steady_clock::now();
    MakeShop(*db);
    db->ExecDML(L"PRAGMA wal_checkpoint(TRUNCATE)");
    std::printf("shop: %d products, %d sale lines, %.1f MB, built in %.0f ms\n", kProducts,
                kHistoryBills * kLinesPerBill, std::filesystem::file_size(folder + "/VelDB.db") / 1048576.0,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - b0).count());
    return folder;
}

} // namespace vel::bench
