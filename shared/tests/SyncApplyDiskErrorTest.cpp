// Disk errors at every open, write and sync while a run applies a day of
// downloaded packets in batches: the run stops at the packet the disk
// refused and tells it as a database failure (never as a refused packet,
// which would be set aside and lost), every packet is in whole or not at
// all, the connection is outside a transaction, and the next run applies
// the rest to the very state an undisturbed run reaches.
#include "SyncApplyFixture.h"

#include "DiskErrorWalk.h"
#include "MainBLLSupport.h"

#include <deque>
#include <regex>
#include <set>
#include <sstream>

namespace vel::testing {
namespace {

class SyncApplyDiskErrorTest : public SyncApplyTest {
protected:
    void SetUp() override
    {
        SyncApplyTest::SetUp();
        ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    }

    struct RunEnd {
        bool stopped = false;        // a packet or a batch did not go in
        bool refused = false;        // ... and was taken for a refused packet
        bool databaseFailed = false; // ... and was told as a database failure
    };
    // One run of the synchronisation's application: batches of three in one
    // transaction each (one packet per transaction when no batch can be
    // begun); a batch's packets leave the inbox once it committed; the run
    // stops at the first packet that fails or batch that does not commit.
    RunEnd ApplyRun(std::deque<CarriedPacket>& inbox)
    {
        RunEnd end;
        while (!inbox.empty() && !end.stopped) {
            const bool batched = CVelMainBLL::BeginSyncApplyBatch() != FALSE;
            size_t applied = 0;
            while (applied < inbox.size()) {
                bool databaseFailed = false;
                const CarriedPacket& p = inbox[applied];
                if (!CVelMainBLL::ApplySyncFile(CString(p.text), CString(p.name), databaseFailed)) {
                    end.stopped = true;
                    end.databaseFailed = databaseFailed;
                    end.refused = !databaseFailed;
                    break;
                }
                if (++applied == (batched ? 3u : 1u)) break;
            }
            if (batched && !CVelMainBLL::EndSyncApplyBatch(TRUE)) {
                // Nothing of the batch is in; its packets stay.
                end.stopped = true;
                end.databaseFailed = true;
                end.refused = false;
                break;
            }
            inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(applied));
        }
        return end;
    }
    void FreshHost()
    {
        db().CloseDB();
        for (const char* log : {"VelDB.db-wal", "VelDB.db-shm"}) std::filesystem::remove(Path(log));
        std::filesystem::copy_file(Path("fresh.db"), Path("VelDB.db"), std::filesystem::copy_options::overwrite_existing);
        db().OpenDB(Folder() + L"/VelDB.db");
    }
    // The rows of every table, with what each application draws afresh set
    // apart: the moments it stamps (today's) and the codes it makes (a new
    // customer's); without the outbox's files still to be confirmed, whose
    // numbers a stopped run has used up.
    std::string State()
    {
        static const std::regex today(CUtil::GetCurDateTimeString(1).Left(10).ToUtf8() + "[ T][0-9:.]*");
        // (A code made here is a GUID's 32 hexadecimal digits.)
        static const std::regex code("[0-9a-f]{32}");
        std::string kept, line, table;
        // A table's name heads its rows (an outbox row's text holds lines too).
        std::set<std::string> tables;
        {
            CppSQLite3Query q = db().ExecQuery(L"SELECT name FROM sqlite_master WHERE type='table'");
            for (; !q.eof(); q.nextRow()) tables.insert(CString(q.getStringField(0, L"")).ToUtf8());
        }
        std::istringstream rows(Dump());
        while (std::getline(rows, line)) {
            if (tables.count(line)) table = line;
            if (table != "T_PacketOutbox" || line == table) kept += line + "\n";
        }
        return std::regex_replace(std::regex_replace(kept, today, "<now>"), code, "<code>");
    }
    // What the packets a machine wrote say, whatever their numbers.
    static std::multiset<std::string> Said(const std::vector<CarriedPacket>& written)
    {
        std::multiset<std::string> said;
        for (const CarriedPacket& p : written) {
            const Json::Value v = Parse(p.text);
            said.insert(v["DataType"].asString() + " " + v["AUD"].asString() + " " + p.name.substr(0, p.name.rfind('_')));
        }
        return said;
    }
    // Journal and data agree: a packet recorded applied is in, one not
    // recorded left nothing of itself.
    void CheckWhole(const std::vector<CarriedPacket>& packets)
    {
        EXPECT_FALSE(vel::mainbll::InTransaction()) << "the connection was left inside a transaction";
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        // The journal is made by the first packet applied.
        const bool journal = Count(L"SELECT COUNT(*) FROM sqlite_master WHERE name='S_SyncApplied'") == 1;
        for (const CarriedPacket& p : packets) {
            const Json::Value v = Parse(p.text);
            const std::string type = v["DataType"].asString();
            const CString name(p.name.substr(0, p.name.size() - 5));
            const int recorded =
                journal ? Count(L"SELECT COUNT(*) FROM S_SyncApplied WHERE FileName='" + name + L"'") : 0;
            CString sql;
            if (type == "SALEBILL") {
                sql.Format(L"SELECT COUNT(*) FROM T_Sale WHERE FileKey='%s'", CString(v["Data"]["FileKey"].asString()).GetString());
            } else if (type == "CUST") {
                sql.Format(L"SELECT COUNT(*) FROM T_Customer WHERE CustCode='%s'",
                           CString(v["Data"]["CustCode"].asString()).GetString());
            } else if (type == "PURBILL") {
                sql.Format(L"SELECT COUNT(*) FROM T_Purchase WHERE FileKey='%s'",
                           CString(v["Data"]["FileKey"].asString()).GetString());
            } else {
                continue;
            }
            EXPECT_EQ(Count(sql), recorded) << p.name;
        }
    }
};

TEST_F(SyncApplyDiskErrorTest, ARunTheDiskStopsLeavesWholePacketsAndTheNextRunEndsAsAnUndisturbedOne)
{
    const std::vector<CarriedPacket> packets = MakeClientDay(3, true);
    ASSERT_GE(packets.size(), 12u);
    db().CloseDB();
    std::filesystem::copy_file(Path("VelDB.db"), Path("fresh.db"));
    db().OpenDB(Folder() + L"/VelDB.db");
    // The state an undisturbed run reaches.
    std::deque<CarriedPacket> inbox(packets.begin(), packets.end());
    ASSERT_FALSE(ApplyRun(inbox).stopped);
    const std::string undisturbed = State();
    const std::multiset<std::string> relayed = Said(TakePackets());

    int failed = 0, steps = 0;
    for (const DiskErrorCase& c : kDiskErrorCases) {
        // How many of the operation a run takes.
        FreshHost();
        inbox.assign(packets.begin(), packets.end());
        fault::Arm(c.op, INT_MAX, c.code);
        ASSERT_FALSE(ApplyRun(inbox).stopped);
        const int count = fault::Seen(c.op);
        fault::Disarm();
        for (int n = 1; n <= count && !HasFailure(); n += soak::WalkStep(count, 3)) {
            SCOPED_TRACE(std::string(fault::OpName(c.op)) + " " + std::to_string(n) + " of " + std::to_string(count) +
                         (c.code == SQLITE_FULL ? " disk full" : " I/O error"));
            ++steps;
            FreshHost();
            TakePackets();
            inbox.assign(packets.begin(), packets.end());
            fault::Arm(c.op, n, c.code, c.persistent);
            const RunEnd end = ApplyRun(inbox);
            const bool fired = fault::Fired();
            fault::Disarm();
            if (end.stopped) {
                ++failed;
                EXPECT_TRUE(fired) << "a run stopped with no error given";
                EXPECT_FALSE(end.refused) << inbox.front().name << ": the disk's failure was taken for a refused packet";
            }
            CheckWhole(packets);
            // The next run takes the rest.
            EXPECT_FALSE(ApplyRun(inbox).stopped);
            EXPECT_TRUE(inbox.empty());
            EXPECT_EQ(State(), undisturbed) << "the runs ended elsewhere than an undisturbed one";
            EXPECT_EQ(Said(TakePackets()), relayed) << "a packet passed on twice, or for a packet not taken in";
            char covered[64];
            std::snprintf(covered, sizeof covered, "%d stopped runs in %d injected errors", failed, steps);
            soak::Report("applying downloaded packets (disk errors)", steps, covered);
        }
    }
    EXPECT_GT(failed, 0);
}

} // namespace
} // namespace vel::testing
