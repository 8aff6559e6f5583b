// A downloaded archive unpacked into CSDataDown while the program is killed:
// the application of downloads (run 1016) must find whole packets only.
#include "SyncTestSupport.h"

#include "KillWhileSaving.h"
#include "Soak.h"
#include "SyncTransfers.h"

#include <random>

namespace {

namespace fs = std::filesystem;
namespace soak = vel::testing::soak;
using SyncUnpackKillTest = synctest::SyncRunsTest;

TEST_F(SyncUnpackKillTest, KilledWhileUnpackingLeavesOnlyWholePackets)
{
    // Packets of very different sizes: the large ones take many writes.
    std::mt19937 rnd(soak::Seed(20261216));
    std::map<std::string, std::string> packets;
    fs::create_directories(Path("pack"));
    for (int i = 0; i < 12; ++i) {
        const std::string name = "M02_CUST_K" + std::to_string(i) + "_" + std::to_string(100 + i) + ".json";
        std::string text = "{\"DataType\":\"CUST\",\"Data\":\"";
        for (unsigned n = 1000 + rnd() % 300000; n > 0; --n) text += static_cast<char>('a' + rnd() % 26);
        text += "\"}";
        vel::testing::WriteFileBytes(Path("pack/" + name), text);
        packets[name] = text;
    }
    CString packed, list;
    ASSERT_TRUE(CXZipHelper::ZipMultiFileByWeb(P("download.zip"), P("pack"), packed, list));
    const std::string archive = vel::testing::ReadFileBytes(Path("download.zip"));
    const std::string down = Path("CSDataDown");
    const CString downFolder = P("CSDataDown");

    const int rounds = soak::Rounds(8);
    soak::Coverage covered;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(down);
        fs::create_directories(down);
        // The child downloads again and again: the archive arrives, is
        // unpacked (one save), and its packets are taken by the next run.
        auto body = [&](int fd) {
            for (;;) {
                for (const auto& e : fs::directory_iterator(down))
                    if (e.path().extension() == ".json") fs::remove(e.path());
                vel::testing::WriteFileBytes(down + "/client.zip", archive);
                vel::testing::TellParent(fd, "B");
                bool whole = false;
                CString database;
                const bool unpacked = vel::sync::UnpackDownload(downFolder + L"\\client.zip", downFolder, whole, database);
                vel::testing::TellParent(fd, unpacked && whole ? "S" : "F");
            }
        };
        const double share = std::uniform_real_distribution<double>(0, 1.1)(rnd);
        const vel::testing::KilledSaver k = vel::testing::KillWithinSave(body, 1, share, {"B", {"S", "F"}}, 60000);
        ASSERT_FALSE(k.stuck);
        EXPECT_TRUE(k.signalled);
        for (const std::string& told : k.told) EXPECT_NE(told, "F");
        covered.Add(k.share);
        // What run 1016 would read: every "*.json" of the folder.
        for (const CString& name : CSyncRuns::OrderedPackets(downFolder)) {
            const auto it = packets.find(name.ToUtf8());
            ASSERT_NE(it, packets.end()) << name.ToUtf8();
            EXPECT_EQ(vel::testing::ReadFileBytes(down + "/" + it->first), it->second) << it->first;
        }
        soak::Report("unpacking a downloaded archive", round + 1, covered);
    }
}

} // namespace
