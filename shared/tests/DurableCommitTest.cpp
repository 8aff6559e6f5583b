// What a commit reported done must survive a power loss: every connection
// logs ahead and syncs the log at each commit, and the packet and mobile
// files of a save are synced before they get their final names (a renamed
// file whose data was still in memory can be found empty after a power
// loss).
#include "CommitSyncWay.h"
#include "DiskErrorWalk.h"
#include "FileSyncWatch.h"
#include "FaultVfs.h"
#include "PrintDBAdapter.h"
#include "ProgramFolder.h"
#include "SaleSaveFixture.h"
#include "VelDataCommonPacket.h"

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
        vel::packet::SetCommitSyncWay(vel::packet::CommitSyncWay::Measured);
        CPrintDBAdapter::DestroyInstance();
        SaleSaveTest::TearDown();
    }
    static std::string Joined(const std::vector<std::string>& names)
    {
        std::string text;
        for (const std::string& n : names) text += n + "\n";
        return text;
    }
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

TEST_F(DurableCommitTest, PacketAndMobileFilesAreSyncedBeforeTheirNames)
{
    fault::WatchNaming(Folder().ToUtf8());
    const CString id = Save({}, {{.showCount = 2}, {.prod = L"P2", .item = L"I1"}});
    ASSERT_NE(id, L"0") << m_error.ToUtf8();
    ASSERT_GE(SalePackets(), 1);
    EXPECT_GE(fault::Namings(), 2) << "the packet and the mobile records";
    EXPECT_EQ(Joined(fault::UnsyncedNamings()), "");
}

// The files of a transaction wait for its end under temporary names: named
// after the commit with their contents on the disk, never named when it
// rolls back.
TEST_F(DurableCommitTest, FilesOfATransactionAreNamedOnlyAfterItsCommit)
{
    fault::WatchNaming(Folder().ToUtf8());
    auto waiting = [this] {
        int n = 0;
        for (const char* folder : {"CSDataUp", "MobData"})
            for (const std::string& f : Files(folder)) n += f.size() > 4 && f.substr(f.size() - 4) == ".tmp";
        return n;
    };
    const int packets = SalePackets();
    ASSERT_NE(Save({}, {{.showCount = 1}}, {}, Json::Value(), {}, false), L"0") << m_error.ToUtf8();
    EXPECT_EQ(SalePackets(), packets);
    EXPECT_EQ(waiting(), 0) << "the files of a rolled-back save are left";
    EXPECT_EQ(fault::Namings(), 0);

    db().BeginTransaction();
    for (int bill = 0; bill < 2; ++bill) {
        std::vector<std::vector<CString>> rows{MakeLine({.showCount = 1})};
        ASSERT_NE(m_bll.SaveSaleBill(m_error, MakeHead({}, LinesTotal(rows)), rows, {}, Json::Value(), {}), L"0")
            << m_error.ToUtf8();
    }
    EXPECT_EQ(SalePackets(), packets) << "named before the commit";
    EXPECT_GE(waiting(), 2);
    db().CommitTransaction();
    EXPECT_EQ(SalePackets(), packets + 2);
    EXPECT_EQ(waiting(), 0);
    EXPECT_GE(fault::Namings(), 4) << "two packets and their mobile records";
    EXPECT_EQ(Joined(fault::UnsyncedNamings()), "");

    // The check itself: a file written after the last sync is seen.
    WriteFileBytes(Path("CSDataUp/~late.json.tmp"), "{}\n");
    ASSERT_EQ(std::rename(Path("CSDataUp/~late.json.tmp").c_str(), Path("CSDataUp/late.json").c_str()), 0);
    EXPECT_NE(Joined(fault::UnsyncedNamings()), "");
}

// A commit's renames reach the disk with the next commit, which drops their
// noted names: the folders that got names are synced with it, as are the
// folders of its own new files (their entries), whichever way the files
// themselves are synced.
TEST_F(DurableCommitTest, FoldersOfNewFilesAndOfNamesGivenAreSyncedAtTheNextCommit)
{
    std::filesystem::create_directories(Path("Other"));
    using W = vel::packet::CommitSyncWay;
    for (const W way : {W::FileByFile, W::WholeFileSystem})
    for (const int files : {1, 12}) {
        SCOPED_TRACE(std::to_string(files) + " files in the next commit, way " + std::to_string(static_cast<int>(way)));
        vel::packet::SetCommitSyncWay(way);
        ASSERT_NE(Save({}, {{.showCount = 1}}), L"0") << m_error.ToUtf8();
        ASSERT_GE(Scalar(L"SELECT COUNT(*) FROM T_PendingName WHERE Path LIKE '%/CSDataUp/%'"), L"1");
        ASSERT_GE(Scalar(L"SELECT COUNT(*) FROM T_PendingName WHERE Path LIKE '%/MobData/%'"), L"1");
        // Forgets every sync so far.
        fault::WatchNaming(Folder().ToUtf8());
        db().BeginTransaction();
        for (int n = 0; n < files; ++n) {
            const CString path = CUtil::GetCurrentPath() + L"\\Other\\F" + CString(std::to_wstring(n).c_str()) + L".json";
            ASSERT_TRUE(vel::packet::PublishFile(path, "{}\n", false));
        }
        db().CommitTransaction();
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PendingName WHERE Path NOT LIKE '%/Other/%'"), L"0");
        for (const char* folder : {"CSDataUp", "MobData", "Other"})
            EXPECT_TRUE(fault::SyncedSinceWatching(Path(folder))) << folder;
        EXPECT_EQ(Joined(fault::UnsyncedNamings()), "");
    }
}

// The files of a transaction are held open until it ends, however many it
// writes and however it ends; each is on the disk before its name.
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
    using W = vel::packet::CommitSyncWay;
    for (const W way : {W::FileByFile, W::WholeFileSystem})
    for (const bool commit : {true, false})
        for (const int files : {2, 4, 5, 40}) {
            SCOPED_TRACE(std::to_string(files) + (commit ? " files committed" : " files rolled back") + ", way " +
                         std::to_string(static_cast<int>(way)));
            vel::packet::SetCommitSyncWay(way);
            const size_t before = descriptors();
            const size_t named = Files("MobData").size();
            db().BeginTransaction();
            for (int n = 0; n < files; ++n) {
                const CString path = CUtil::GetCurrentPath() + L"\\MobData\\D" + CString(std::to_wstring(name++).c_str()) + L".json";
                ASSERT_TRUE(vel::packet::PublishFile(path, "{\"n\":1}\n", false));
            }
            if (commit) db().CommitTransaction();
            else db().RollbackTransaction();
            EXPECT_EQ(descriptors(), before);
            EXPECT_EQ(Files("MobData").size(), named + (commit ? files : 0));
            EXPECT_EQ(Joined(fault::UnsyncedNamings()), "");
        }
    EXPECT_GE(fault::Namings(), 2 * (2 + 4 + 5 + 40));
}

// A sync that fails at the commit (a full disk shows itself there), be it
// of a file or of a folder, turns the commit into a rollback that leaves no
// file; the next commit goes through.
TEST_F(DurableCommitTest, AFailedSyncAtTheCommitLeavesNoFile)
{
    std::filesystem::create_directories(Path("MobData"));
    auto publish = [](int from, int count) {
        for (int n = from; n < from + count; ++n) {
            const CString path = CUtil::GetCurrentPath() + L"\\MobData\\S" + CString(std::to_wstring(n).c_str()) + L".json";
            if (!vel::packet::PublishFile(path, "{}\n", false)) return false;
        }
        return true;
    };
    using W = vel::packet::CommitSyncWay;
    int name = 0;
    for (const W way : {W::FileByFile, W::WholeFileSystem}) {
        vel::packet::SetCommitSyncWay(way);
        fault::FailFileSync("MobData", 0);
        db().BeginTransaction();
        ASSERT_TRUE(publish(name, 2));
        db().CommitTransaction();
        name += 2;
        // File by file: the two files and their folder.
        const int syncs = fault::FileSyncs();
        ASSERT_GE(syncs, way == W::FileByFile ? 3 : 1);
        for (int nth = 1; nth <= syncs; ++nth) {
            SCOPED_TRACE("way " + std::to_string(static_cast<int>(way)) + ", sync " + std::to_string(nth));
            const std::vector<std::string> before = Files("MobData");
            fault::FailFileSync("MobData", nth);
            db().BeginTransaction();
            ASSERT_TRUE(publish(name, 2));
            EXPECT_THROW(db().CommitTransaction(), CppSQLite3Exception);
            fault::FailFileSync(std::string(), 0);
            db().RollbackIfOpen();
            EXPECT_EQ(Files("MobData"), before) << "a file of the failed commit is left";
            db().BeginTransaction();
            ASSERT_TRUE(publish(name + 2, 2));
            db().CommitTransaction();
            name += 4;
            EXPECT_EQ(Files("MobData").size(), before.size() + 2);
        }
    }
}

// A full disk met while a packet or mobile file is written (seen when its
// data is flushed): the save fails and leaves nothing, or it goes through
// and its files are whole under their names; the next save goes through.
TEST_F(DurableCommitTest, FullDiskWhileWritingPacketFilesLeavesNoHalfFile)
{
    // Saved as a window saves: a commit that fails is a failed save.
    auto save = [this](std::vector<SaleLineSpec> lines) {
        std::vector<std::vector<CString>> rows;
        for (const SaleLineSpec& l : lines) rows.push_back(MakeLine(l));
        m_error.Empty();
        db().BeginTransaction();
        CString id = m_bll.SaveSaleBill(m_error, MakeHead({}, LinesTotal(rows)), rows, {}, Json::Value(), {});
        try {
            if (id != L"0") db().CommitTransaction();
        } catch (CppSQLite3Exception& e) {
            m_error = e.errorMessage();
            id = L"0";
        }
        if (id == L"0" && sqlite3_get_autocommit(db().m_db.getHandle()) == 0) db().RollbackTransaction();
        return id;
    };
    auto whole = [this] {
        for (const char* folder : {"CSDataUp", "MobData"})
            for (const auto& e : std::filesystem::directory_iterator(Path(folder))) {
                const std::string name = e.path().filename().string();
                if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
                Json::Value v;
                std::istringstream in(ReadFileBytes(e.path().string()));
                std::string errs;
                EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &v, &errs)) << name << " is not whole";
            }
    };
    int steps = 0, failed = 0;
    for (const char* folder : {"CSDataUp", "MobData"}) {
        fault::FailFileSync(folder, 0);
        ASSERT_NE(save({{.showCount = 1}}), L"0") << m_error.ToUtf8();
        const int count = fault::FileSyncs();
        ASSERT_GE(count, 1) << folder;
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(std::string(folder) + " sync " + std::to_string(n) + " of " + std::to_string(count));
            const std::string before = ShopState(db(), {Path("CSDataUp"), Path("MobData")});
            const int packets = SalePackets();
            fault::FailFileSync(folder, n);
            const CString id = save({{.showCount = 1}, {.prod = L"P2", .item = L"I1"}});
            fault::FailFileSync(std::string(), 0);
            ++steps;
            failed += id == L"0";
            if (id == L"0") {
                EXPECT_FALSE(m_error.IsEmpty()) << "a failed save told nothing";
                EXPECT_EQ(ShopState(db(), {Path("CSDataUp"), Path("MobData")}), before);
            } else {
                EXPECT_EQ(SalePackets(), packets + 1) << "a saved bill without its packet";
            }
            whole();
            EXPECT_NE(save({{.showCount = 1}}), L"0") << "the next save: " << m_error.ToUtf8();
        }
    }
    soak::Report("packet and mobile files (full disk)", steps,
                 std::to_string(failed) + " failed saves in " + std::to_string(steps) + " injected errors");
}

} // namespace
} // namespace vel::testing
