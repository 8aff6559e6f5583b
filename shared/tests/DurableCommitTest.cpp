// What a commit reported done must survive a power loss: every connection
// logs ahead and syncs the log at each commit, and the packet and mobile
// files of a save are rows of the outbox in its transaction until they are
// synced under their final names (a renamed file whose data was still in
// memory can be found empty after a power loss).
#include "DiskErrorWalk.h"
#include "FileSyncWatch.h"
#include "FaultVfs.h"
#include "PrintDBAdapter.h"
#include "ProgramFolder.h"
#include "SaleSaveFixture.h"
#include "PacketOutbox.h"
#include "VelDataCommonPacket.h"

#include <csignal>
#include <thread>

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace vel::testing {
namespace {

class DurableCommitTest : public SaleSaveTest {
protected:
    void SetUp() override
    {
        SaleSaveTest::SetUp();
        fault::InstallFaultVfs();
        db().CloseDB();
        db().OpenDB(Folder() + L"/VelDB.db");
    }
    void TearDown() override
    {
        fault::WatchNaming(std::string());
        CPrintDBAdapter::DestroyInstance();
        SaleSaveTest::TearDown();
    }
    static std::string Joined(const std::vector<std::string>& names)
    {
        std::string text;
        for (const std::string& n : names) text += n + "\n";
        return text;
    }
    // Named files that are neither synced nor rows of the outbox: a power
    // loss could leave them empty or short, and nothing would write them again.
    std::string Unkept()
    {
        std::string text;
        for (const std::string& n : fault::UnsyncedNamings()) {
            const std::string to = n.substr(n.find(" -> ") + 4);
            // An old version retired, swapped out of its name.
            if (to.find("/~retired/") != std::string::npos) continue;
            // A replacing text linked under a temporary name first: its
            // rename to the real name is a naming of its own, checked there.
            const std::string leaf = to.substr(to.rfind('/') + 1);
            if (leaf.size() > 4 && leaf[0] == '~' && leaf.compare(leaf.size() - 4, 4, ".tmp") == 0) continue;
            const std::string stored = to.substr(Folder().ToUtf8().size() + 1);
            if (Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox WHERE Path='" + CString(stored.c_str()) + L"'") == L"0" &&
                !fault::SyncedSinceWatching(to))
                text += n + "\n";
        }
        return text;
    }
    int OutboxRows() { return Count(L"SELECT COUNT(*) FROM T_PacketOutbox"); }
};

TEST_F(DurableCommitTest, EveryConnectionSyncsItsLogAtEachCommit)
{
    CPrintDBAdapter::RecreatePrintDB(vel::GetProgramFolder() + L"/PrintDB.db");
    CPrintDBAdapter& print = *CPrintDBAdapter::GetInstance();
    struct Connection {
        const char* name;
        std::function<CString(const wchar_t*)> scalar;
        std::function<void()> commit;
    } connections[] = {
        {"shop database", [this](const wchar_t* sql) { return Scalar(sql); },
         [this] { ASSERT_NE(Save({}, {{.showCount = 2}}), L"0") << m_error.ToUtf8(); }},
        {"print database",
         [&print](const wchar_t* sql) {
             CppSQLite3Query q = print.ExecQuery(sql);
             return q.eof() ? CString() : q.getStringField(0, L"");
         },
         [&print] {
             print.ExecDML(L"CREATE TABLE IF NOT EXISTS T_DurableProbe(A)");
             print.ExecDML(L"INSERT INTO T_DurableProbe VALUES (1)");
         }},
    };
    for (const Connection& c : connections) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.scalar(L"PRAGMA journal_mode"), L"wal");
        EXPECT_EQ(c.scalar(L"PRAGMA synchronous"), L"2");
        c.commit();
        EXPECT_EQ(Joined(fault::UnsyncedLogs()), "") << "a commit whose log was not synced";
    }
    // The check itself: a connection that does not sync at each commit is seen.
    Exec(L"PRAGMA synchronous=NORMAL");
    ASSERT_NE(Save({}, {{.showCount = 1}}), L"0");
    EXPECT_NE(Joined(fault::UnsyncedLogs()), "");
    Exec(L"PRAGMA synchronous=FULL");
}

TEST_F(DurableCommitTest, PacketAndMobileFilesAreRowsUntilSyncedUnderTheirNames)
{
    fault::WatchNaming(Folder().ToUtf8());
    const CString id = Save({}, {{.showCount = 2}, {.prod = L"P2", .item = L"I1"}});
    ASSERT_NE(id, L"0") << m_error.ToUtf8();
    ASSERT_GE(SalePackets(), 1);
    EXPECT_GE(fault::Namings(), 2) << "the packet and the mobile records";
    EXPECT_EQ(Unkept(), "");
    ASSERT_TRUE(vel::packet::SettleOutbox());
    EXPECT_EQ(OutboxRows(), 0);
    for (const char* folder : {"CSDataUp", "MobData"}) {
        EXPECT_TRUE(fault::SyncedSinceWatching(Path(folder))) << folder;
        for (const std::string& f : Files(folder)) EXPECT_TRUE(fault::SyncedSinceWatching(Path(folder) + "/" + f)) << f;
    }
    // The check itself: a file named unsynced without a row is seen.
    WriteFileBytes(Path("CSDataUp/~late.json.tmp"), "{}\n");
    ASSERT_EQ(std::rename(Path("CSDataUp/~late.json.tmp").c_str(), Path("CSDataUp/late.json").c_str()), 0);
    EXPECT_NE(Unkept(), "");
}

// The files of a transaction wait for its end as rows: written after the
// commit, never when it rolls back.
TEST_F(DurableCommitTest, FilesOfATransactionAreWrittenOnlyAfterItsCommit)
{
    fault::WatchNaming(Folder().ToUtf8());
    auto temporary = [this] {
        int n = 0;
        for (const char* folder : {"CSDataUp", "MobData"})
            for (const std::string& f : Files(folder)) n += f.size() > 4 && f.substr(f.size() - 4) == ".tmp";
        return n;
    };
    ASSERT_TRUE(vel::packet::SettleOutbox());
    const int packets = SalePackets();
    ASSERT_NE(Save({}, {{.showCount = 1}}, {}, Json::Value(), {}, false), L"0") << m_error.ToUtf8();
    EXPECT_EQ(SalePackets(), packets);
    EXPECT_EQ(OutboxRows(), 0) << "rows of a rolled-back save";
    EXPECT_EQ(fault::Namings(), 0);

    db().BeginTransaction();
    for (int bill = 0; bill < 2; ++bill) {
        std::vector<std::vector<CString>> rows{MakeLine({.showCount = 1})};
        ASSERT_NE(m_bll.SaveSaleBill(m_error, MakeHead({}, LinesTotal(rows)), rows, {}, Json::Value(), {}), L"0")
            << m_error.ToUtf8();
    }
    EXPECT_EQ(SalePackets(), packets) << "written before the commit";
    EXPECT_EQ(fault::Namings(), 0);
    EXPECT_GE(OutboxRows(), 4) << "two packets and their mobile records";
    db().CommitTransaction();
    EXPECT_EQ(SalePackets(), packets + 2);
    EXPECT_EQ(temporary(), 0);
    EXPECT_GE(fault::Namings(), 4);
    EXPECT_EQ(Unkept(), "");
}

// The files of a transaction leave no descriptor open, however many it
// writes and however it ends.
TEST_F(DurableCommitTest, FilesOfATransactionLeaveNoDescriptorOpen)
{
    auto descriptors = [] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    std::filesystem::create_directories(Path("MobData"));
    fault::WatchNaming(Folder().ToUtf8());
    int name = 0;
    for (const bool commit : {true, false})
        for (const int files : {2, 5, 40}) {
            SCOPED_TRACE(std::to_string(files) + (commit ? " files committed" : " files rolled back"));
            // The syncing thread's descriptors are its own while it works.
            ASSERT_TRUE(vel::packet::SettleOutbox());
            const size_t before = descriptors();
            const size_t named = Files("MobData").size();
            db().BeginTransaction();
            for (int n = 0; n < files; ++n) {
                const CString path = CUtil::GetCurrentPath() + L"\\MobData\\D" + CString(std::to_wstring(name++).c_str()) + L".json";
                ASSERT_TRUE(vel::packet::PublishFile(path, "{\"n\":1}\n", false));
            }
            if (commit) db().CommitTransaction();
            else db().RollbackTransaction();
            ASSERT_TRUE(vel::packet::SettleOutbox());
            EXPECT_EQ(descriptors(), before);
            EXPECT_EQ(Files("MobData").size(), named + (commit ? files : 0));
            EXPECT_EQ(OutboxRows(), 0);
        }
    EXPECT_GE(fault::Namings(), 2 + 5 + 40);
}

// A sync of the written files that fails (a full disk shows itself there)
// leaves their rows; the next settling makes them durable.
TEST_F(DurableCommitTest, AFailedSyncOfTheWrittenFilesKeepsTheirRows)
{
    std::filesystem::create_directories(Path("MobData"));
    ASSERT_TRUE(vel::packet::SettleOutbox());
    fault::FailFileSync("MobData", 1);
    db().BeginTransaction();
    for (int n = 0; n < 2; ++n) {
        const CString path = CUtil::GetCurrentPath() + L"\\MobData\\S" + CString(std::to_wstring(n).c_str()) + L".json";
        ASSERT_TRUE(vel::packet::PublishFile(path, "{}\n", false));
    }
    db().CommitTransaction();
    // The syncing thread meets the failure.
    ASSERT_GE(fault::AwaitFileSyncs(1, std::chrono::seconds(60)), 1);
    // Until it is done with its batch: the failure armed next is the settling's.
    ASSERT_TRUE(vel::packet::AwaitSyncThreadQuiet(std::chrono::seconds(60)));
    fault::FailFileSync("MobData", 1);
    EXPECT_FALSE(vel::packet::SettleOutbox()) << "a settling whose sync failed";
    fault::FailFileSync(std::string(), 0);
    EXPECT_EQ(OutboxRows(), 2);
    EXPECT_EQ(Files("MobData"), (std::vector<std::string>{"S0.json", "S1.json"}));
    ASSERT_TRUE(vel::packet::SettleOutbox());
    EXPECT_EQ(OutboxRows(), 0);
}

// A full disk met while the files are written after the commit: the save
// stands, no half file is under a name, the rows stay, and the files come
// with the next settling; the next save goes through.
TEST_F(DurableCommitTest, FullDiskWhileWritingFilesAfterTheCommitKeepsTheirRows)
{
    ASSERT_TRUE(vel::packet::SettleOutbox());
    for (const char* folder : {"CSDataUp", "MobData"}) std::filesystem::create_directories(Path(folder));
    auto whole = [this] {
        int n = 0;
        for (const char* folder : {"CSDataUp", "MobData"})
            for (const auto& e : std::filesystem::directory_iterator(Path(folder))) {
                const std::string name = e.path().filename().string();
                EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " left";
                if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
                Json::Value v;
                std::istringstream in(ReadFileBytes(e.path().string()));
                std::string errs;
                EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &v, &errs)) << name << " is not whole";
                ++n;
            }
        return n;
    };
    const int packets = SalePackets();
    const int files = whole();
    struct rlimit normal {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &normal), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    db().BeginTransaction();
    // From the commit on, no file grows past a byte: a full disk.
    db().AtTransactionEnd([normal](bool) {
        struct rlimit full = normal;
        full.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &full);
    });
    std::vector<std::vector<CString>> rows{MakeLine({.showCount = 1}), MakeLine({.prod = L"P2", .item = L"I1"})};
    const CString id = m_bll.SaveSaleBill(m_error, MakeHead({}, LinesTotal(rows)), rows, {}, Json::Value(), {});
    ASSERT_NE(id, L"0") << m_error.ToUtf8();
    db().CommitTransaction();
    ::setrlimit(RLIMIT_FSIZE, &normal);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(SalePackets(), packets);
    EXPECT_EQ(whole(), files) << "a file of the save written on a full disk";
    EXPECT_GE(OutboxRows(), 2) << "the packet and the mobile records";
    ASSERT_TRUE(vel::packet::SettleOutbox());
    EXPECT_EQ(SalePackets(), packets + 1);
    EXPECT_GT(whole(), files);
    EXPECT_EQ(OutboxRows(), 0);
    EXPECT_NE(Save({}, {{.showCount = 1}}), L"0") << "the next save: " << m_error.ToUtf8();
}

} // namespace
} // namespace vel::testing
