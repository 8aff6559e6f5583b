// A process killed at random moments while it applies received packets,
// one per transaction or in batches: afterwards every packet is in whole or
// not at all, none whose file went is missing, and the next run applies the
// rest once, also those whose files outlived their commit.
#include "SyncApplyFixture.h"

#include "KillWhileSaving.h"

#include <csignal>
#include <random>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::testing {
namespace {

class SyncApplyCrashTest : public SyncApplyTest {
protected:
    // Client packets: customers, products and sale bills of several lines,
    // each in the worker's inbox.
    void MakeClientPackets()
    {
        m_packets = MakeClientDay(6, false);
        for (const CarriedPacket& p : m_packets) WriteFileBytes(Path("inbox/" + p.name), p.text);
    }

    // Applies the inbox in sequence order as the worker does, in batches of
    // the given size (1: each packet in its own transaction), deleting the
    // files of a batch once it committed; tells each application through
    // the pipe, so the kill may come in the middle of a batch.
    [[noreturn]] void ApplyInbox(int told, std::size_t batch)
    {
        CUtil::SetVelMainDlgHwnd(nullptr);
        db().OpenDB(Folder() + L"/VelDB.db");
        std::vector<std::string> done;
        const bool batched = batch > 1;
        // A batch (or a single packet) is one save: told before it begins
        // and once its files are gone.
        TellParent(told, "B");
        if (batched && !CVelMainBLL::BeginSyncApplyBatch()) ::_exit(4);
        auto commit = [&] {
            if (batched && !CVelMainBLL::EndSyncApplyBatch(TRUE)) ::_exit(5);
            for (const std::string& file : done) std::filesystem::remove(file);
            done.clear();
            TellParent(told, "S");
            TellParent(told, "B");
            if (batched && !CVelMainBLL::BeginSyncApplyBatch()) ::_exit(4);
        };
        for (const CarriedPacket& p : m_packets) {
            const std::string file = Path("inbox/" + p.name);
            if (!std::filesystem::exists(file)) continue;
            if (!Apply(p)) ::_exit(2);
            done.push_back(file);
            if (done.size() >= batch) commit();
        }
        commit();
        // Nothing left: waits for the kill like a worker with an empty inbox.
        for (;;) ::pause();
    }

    // A packet whose file is gone is in: a file goes only after the commit
    // that holds its packet.
    void CheckNoneLost()
    {
        for (const CarriedPacket& p : m_packets) {
            if (std::filesystem::exists(Path("inbox/" + p.name))) continue;
            const CString name(p.name.substr(0, p.name.size() - 5).c_str());
            EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SyncApplied WHERE FileName='" + name + L"'"), 1) << p.name;
        }
    }

    // Journal and data agree: a packet recorded applied is in whole, one
    // not recorded left nothing.
    void CheckWhole()
    {
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        for (const CarriedPacket& p : m_packets) {
            const Json::Value v = Parse(p.text);
            const std::string type = v["DataType"].asString();
            CString name(p.name.substr(0, p.name.size() - 5));
            const bool recorded =
                Count(L"SELECT COUNT(*) FROM S_SyncApplied WHERE FileName='" + name + L"'") == 1;
            CString sql;
            if (type == "SALEBILL") {
                const CString key(v["Data"]["FileKey"].asString());
                const int bills = Count(L"SELECT COUNT(*) FROM T_Sale WHERE FileKey='" + key + L"'");
                EXPECT_EQ(bills, recorded ? 1 : 0) << p.name;
                if (bills == 1) {
                    sql.Format(L"SELECT COUNT(*) FROM T_SaleList WHERE SaleID=(SELECT SaleID FROM T_Sale WHERE "
                               L"FileKey='%s')",
                               key.GetString());
                    EXPECT_EQ(Count(sql), static_cast<int>(v["Data"]["BillData"].size())) << p.name;
                }
            } else if (type == "CUST") {
                const CString code(v["Data"]["CustCode"].asString());
                EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustCode='" + code + L"'"), recorded ? 1 : 0)
                    << p.name;
            } else if (type == "PROD") {
                const CString id(v["Data"][0]["ProdID"].asString());
                EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdID='" + id + L"'"), recorded ? 1 : 0)
                    << p.name;
            }
        }
    }

    std::vector<CarriedPacket> m_packets;
};

TEST_F(SyncApplyCrashTest, KilledWhileApplyingLeavesWholePacketsAndTheNextRunAppliesTheRestOnce)
{
    MakeClientPackets();
    ASSERT_GE(m_packets.size(), 18u);
    std::mt19937 rnd(soak::Seed(20241214));
    // Long runs start over from the first packet each time the inbox is
    // used up.
    db().CloseDB();
    std::filesystem::copy_file(Path("VelDB.db"), Path("fresh.db"));
    const int rounds = soak::Rounds(6);
    soak::Coverage covered;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        db().CloseDB();
        if (std::filesystem::is_empty(Path("inbox"))) {
            for (const char* log : {"VelDB.db-wal", "VelDB.db-shm"}) std::filesystem::remove(Path(log));
            std::filesystem::copy_file(Path("fresh.db"), Path("VelDB.db"),
                                       std::filesystem::copy_options::overwrite_existing);
            for (const CarriedPacket& p : m_packets) WriteFileBytes(Path("inbox/" + p.name), p.text);
        }
        // Rounds alternate between one transaction per packet and batches;
        // the kill falls before, during or after a batch's commit.
        const std::size_t batch = round % 2 ? 2 + rnd() % 3 : 1;
        const int saves = 1 + static_cast<int>(rnd() % 2);
        const double share = std::uniform_real_distribution<double>(0, 1.1)(rnd);
        const KilledSaver k = KillWithinSave([&](int fd) { ApplyInbox(fd, batch); }, saves, share, {"B", {"S"}}, 60000);
        covered.Add(k.share);
        db().OpenDB(Folder() + L"/VelDB.db");
        CheckWhole();
        CheckNoneLost();
        soak::Report("applying downloaded packets", round + 1, covered);
    }
    if (HasFailure()) return;
    // The next run, uninterrupted, with every file the worker still holds;
    // then the whole inbox once more, as if no file had been deleted.
    for (const CarriedPacket& p : m_packets)
        if (std::filesystem::exists(Path("inbox/" + p.name))) EXPECT_EQ(Apply(p), 1) << p.name;
    const std::string dump = Dump();
    TakePackets();
    EXPECT_EQ(ApplyAll(m_packets), 0);
    EXPECT_EQ(Dump(), dump);
    EXPECT_TRUE(TakePackets().empty());
    CheckWhole();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SyncApplied"), static_cast<int>(m_packets.size()));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale WHERE ClientNo='M02'"), 6);
}

} // namespace
} // namespace vel::testing
