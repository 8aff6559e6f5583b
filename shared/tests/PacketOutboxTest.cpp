// The outbox a transaction's files wait in: rows that go with the commit,
// removed once their files are synced; written out again by the next
// opening; settled before the folders are sent away.
#include "PacketTestFixture.h"

#include "DBAdapter.h"
#include "PacketOutbox.h"
#include "VelDataCommonPacket.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::testing {
namespace {

using PacketOutboxTest = PacketTest;

CString OutboxFile(int n)
{
    CString path;
    path.Format(L"%s\\MobData\\R%d.json", CUtil::GetCurrentPath().GetString(), n);
    return path;
}

std::string OutboxText(int n) { return "{\"n\":" + std::to_string(n) + "}\n"; }

// One committed transaction that publishes the files numbered from..to-1.
void OutboxPublish(CDBAdapter& db, int from, int to)
{
    db.BeginTransaction();
    for (int n = from; n < to; ++n) ASSERT_TRUE(vel::packet::PublishFile(OutboxFile(n), OutboxText(n), false));
    db.CommitTransaction();
}

// The same in a process of its own that ends right after the commit, as a
// killed one does: nothing after the commit settles the outbox. The
// database is closed meanwhile and opened again afterwards (the opening
// that finds what the process left).
void OutboxPublishAndEnd(CDBAdapter& db, const CString& dbPath, int from, int to,
                         const std::function<void()>& afterEnd = [] {})
{
    db.CloseDB();
    const pid_t child = ::fork();
    if (child == 0) {
        CUtil::SetVelMainDlgHwnd(nullptr);
        db.OpenDB(dbPath);
        db.BeginTransaction();
        for (int n = from; n < to; ++n)
            if (!vel::packet::PublishFile(OutboxFile(n), OutboxText(n), false)) ::_exit(2);
        db.CommitTransaction();
        ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    afterEnd();
    db.OpenDB(dbPath);
}

ino_t OutboxInode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(PacketOutboxTest, RowsGoWithTheCommitAndALaterTransactionRemovesThoseSynced)
{
    std::filesystem::create_directories(Path("MobData"));
    db().BeginTransaction();
    ASSERT_TRUE(vel::packet::PublishFile(OutboxFile(0), OutboxText(0), false));
    EXPECT_EQ(Scalar(L"SELECT Path FROM T_PacketOutbox"), L"MobData/R0.json") << "kept by the program folder's name";
    EXPECT_TRUE(Files("MobData").empty()) << "written before the commit";
    db().RollbackTransaction();
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0");
    EXPECT_TRUE(Files("MobData").empty()) << "a file of a rolled-back transaction";

    int next = 0;
    for (const int count : {1, 6, 120}) {
        SCOPED_TRACE(count);
        OutboxPublish(db(), next, next + count);
        next += count;
        EXPECT_EQ(Files("MobData").size(), static_cast<size_t>(next));
        EXPECT_EQ(ReadFileBytes(Path("MobData/R" + std::to_string(next - 1) + ".json")), OutboxText(next - 1));
    }
    // The thread syncs them in the background; each later transaction takes
    // the rows of those synced by then away with it.
    ASSERT_TRUE(vel::packet::AwaitSyncThreadQuiet(std::chrono::seconds(60)));
    OutboxPublish(db(), next, next + 1);
    ++next;
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"1") << "rows of synced files stay";
    EXPECT_EQ(Files("MobData").size(), static_cast<size_t>(next));
}

// The rows of synced files go without their freed pages being wiped (their
// texts are on the disk anyway); every other delete of the transaction is
// wiped or not as the connection was set before.
TEST_F(PacketOutboxTest, RemovingSyncedRowsLeavesTheConnectionsWipingAsItWas)
{
    std::filesystem::create_directories(Path("MobData"));
    int next = 0;
    // As set, and as the engine then tells it.
    for (const auto& [setting, told] : {std::pair{L"1", L"1"}, std::pair{L"0", L"0"}, std::pair{L"FAST", L"2"}}) {
        SCOPED_TRACE(CString(setting).ToUtf8());
        Exec(CString(L"PRAGMA main.secure_delete=") + setting);
        ASSERT_EQ(Scalar(L"PRAGMA main.secure_delete"), CString(told));
        OutboxPublish(db(), next, next + 3);
        next += 3;
        ASSERT_TRUE(vel::packet::AwaitSyncThreadQuiet(std::chrono::seconds(60)));
        db().BeginTransaction();
        ASSERT_TRUE(vel::packet::PublishFile(OutboxFile(next), OutboxText(next), false));
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"1") << "the synced rows go with this transaction";
        EXPECT_EQ(Scalar(L"PRAGMA main.secure_delete"), CString(told));
        db().CommitTransaction();
        ++next;
    }
    EXPECT_EQ(Files("MobData").size(), static_cast<size_t>(next));
}

// A long transaction (an import of thousands of rows) holds a row for each
// file it wrote; each new row finds the older ones of its file by an index,
// not by reading them all.
TEST_F(PacketOutboxTest, ANewRowFindsTheOlderRowsOfItsFileByAnIndex)
{
    std::filesystem::create_directories(Path("MobData"));
    OutboxPublish(db(), 0, 1);
    const CString plan = QueryPlan(L"DELETE FROM T_PacketOutbox WHERE Path='MobData/R0.json' AND Seq<9");
    EXPECT_NE(plan.Find(L"PACKETOUTBOX_PATHINDEX"), -1) << plan.ToUtf8();
}

// A process that ended after its commit: the next opening writes out each
// row whole, leaves a file already whole as it is, and removes the rows.
TEST_F(PacketOutboxTest, OpeningWritesOutTheRowsLeftAndKeepsWholeFiles)
{
    std::filesystem::create_directories(Path("MobData"));
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
        bool sameFile; // the file found there is kept
    } cases[] = {
        {"whole", [](const std::string&) {}, true},
        {"torn", [](const std::string& p) { std::filesystem::resize_file(p, 3); }, false},
        {"missing", [](const std::string& p) { std::filesystem::remove(p); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Path("MobData/R" + std::to_string(n) + ".json");
        ino_t before = 0;
        OutboxPublishAndEnd(db(), Folder() + L"/VelDB.db", n, n + 1, [&] {
            CppSQLite3DB left;
            left.open(Folder() + L"/VelDB.db");
            EXPECT_EQ(left.execScalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), 1) << "the row the process left";
            left.close();
            c.damage(file);
            before = OutboxInode(file);
        });
        EXPECT_EQ(ReadFileBytes(file), OutboxText(n));
        if (c.sameFile) EXPECT_EQ(OutboxInode(file), before) << "a whole file written again";
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0");
        for (const std::string& f : Files("MobData")) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
        ++n;
    }
}

// What is sent and removed after the outbox was settled never comes back,
// nor what a clean close settled; a file removed without settling by a
// process that then ended is written again by the next opening (which is
// why the senders settle first).
TEST_F(PacketOutboxTest, FilesSentAfterSettlingAreNotWrittenAgain)
{
    std::filesystem::create_directories(Path("MobData"));
    auto sendAll = [this] {
        for (const std::string& f : Files("MobData")) std::filesystem::remove(Path("MobData/" + f));
    };
    const CString dbPath = Folder() + L"/VelDB.db";
    struct Case {
        const char* what;
        std::function<void(int)> publishAndSend;
        size_t back; // files there after the next opening
    } cases[] = {
        {"settled, then sent",
         [&](int n) {
             OutboxPublish(db(), n, n + 2);
             ASSERT_TRUE(vel::packet::SettleOutbox());
             EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0");
             sendAll();
             db().CloseDB();
             db().OpenDB(dbPath);
         },
         0},
        {"sent, then closed",
         [&](int n) {
             OutboxPublish(db(), n, n + 2);
             sendAll();
             db().CloseDB();
             db().OpenDB(dbPath);
         },
         0},
        {"sent after the process ended", [&](int n) { OutboxPublishAndEnd(db(), dbPath, n, n + 2, sendAll); }, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.publishAndSend(n);
        EXPECT_EQ(Files("MobData").size(), c.back);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0");
        sendAll();
        n += 2;
    }
}

// A copy of a database with rows left in it (a backup put back, the host's
// database downloaded by a client): the files of those rows were the
// original's, written and sent long ago or on another machine, and are
// never written from the copy; the original itself still writes its own.
TEST_F(PacketOutboxTest, RowsInACopyOfTheDatabaseAreNotWrittenOut)
{
    std::filesystem::create_directories(Path("MobData"));
    const CString dbPath = Folder() + L"/VelDB.db";
    int n = 0;
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "a copy put in place" : "the same file");
        OutboxPublishAndEnd(db(), dbPath, n, n + 2, [&] {
            for (const std::string& f : Files("MobData")) std::filesystem::remove(Path("MobData/" + f));
            if (!copy) return;
            // Copied whole (its log too) and put in place of the original.
            for (const char* ext : {"", "-wal"})
                if (std::filesystem::exists(Path(std::string("VelDB.db") + ext)))
                    std::filesystem::copy_file(Path(std::string("VelDB.db") + ext),
                                               Path(std::string("copy.db") + ext));
            std::filesystem::remove(Path("VelDB.db-shm"));
            for (const char* ext : {"", "-wal"})
                if (std::filesystem::exists(Path(std::string("copy.db") + ext)))
                    std::filesystem::rename(Path(std::string("copy.db") + ext), Path(std::string("VelDB.db") + ext));
        });
        EXPECT_EQ(Files("MobData").size(), copy ? 0u : 2u);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0");
        for (const std::string& f : Files("MobData")) std::filesystem::remove(Path("MobData/" + f));
        n += 2;
    }
}

// Files taken away before the thread synced them: they are done with, and
// no settling writes them again.
TEST_F(PacketOutboxTest, FilesTakenBeforeTheirSyncAreNotWrittenAgain)
{
    std::filesystem::create_directories(Path("MobData"));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        OutboxPublish(db(), 3 * round, 3 * round + 3);
        for (const std::string& f : Files("MobData")) std::filesystem::remove(Path("MobData/" + f));
        // Every other round the thread has its turn first; else the two race.
        if (round % 2) ASSERT_TRUE(vel::packet::AwaitSyncThreadQuiet(std::chrono::seconds(60)));
        EXPECT_TRUE(vel::packet::SettleOutbox());
        EXPECT_TRUE(Files("MobData").empty());
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0");
    }
}

// A committed file that cannot be written under its name (here a folder in
// the way) keeps its row; the next settling writes it once the way is free.
TEST_F(PacketOutboxTest, FileThatCouldNotBeWrittenStaysARowUntilItIs)
{
    std::filesystem::create_directories(Path("MobData/R1.json/x"));
    OutboxPublish(db(), 0, 3);
    EXPECT_EQ(Files("MobData"), (std::vector<std::string>{"R0.json", "R1.json", "R2.json"}));
    EXPECT_TRUE(std::filesystem::is_directory(Path("MobData/R1.json")));
    EXPECT_FALSE(vel::packet::SettleOutbox());
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox WHERE Path='MobData/R1.json'"), L"1");
    std::filesystem::remove_all(Path("MobData/R1.json"));
    ASSERT_TRUE(vel::packet::SettleOutbox());
    EXPECT_EQ(ReadFileBytes(Path("MobData/R1.json")), OutboxText(1));
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0");
}

// A file that could not be written waits as a row; a later version of it,
// written and synced meanwhile, is never replaced by that older text.
TEST_F(PacketOutboxTest, OlderVersionThatCouldNotBeWrittenNeverReplacesALaterOne)
{
    std::filesystem::create_directories(Path("MobData/R1.json/x"));
    OutboxPublish(db(), 1, 2);
    std::filesystem::remove_all(Path("MobData/R1.json"));
    db().BeginTransaction();
    ASSERT_TRUE(vel::packet::PublishFile(OutboxFile(1), "{\"later\":1}\n", false));
    db().CommitTransaction();
    // A later transaction takes the synced rows away.
    ASSERT_TRUE(vel::packet::AwaitSyncThreadQuiet(std::chrono::seconds(60)));
    OutboxPublish(db(), 10, 11);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox WHERE Path='MobData/R1.json' AND Body LIKE '%later%'"), L"0");
    ASSERT_TRUE(vel::packet::SettleOutbox());
    EXPECT_EQ(ReadFileBytes(Path("MobData/R1.json")), "{\"later\":1}\n");
}

// A process killed between writing a file and naming it leaves the text
// under a temporary name. The next opening removes those of writers that
// are gone, and nothing else: a living writer may be about to name its own.
TEST_F(PacketOutboxTest, OpeningRemovesTheTemporaryFilesOfKilledWriters)
{
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    auto hex = [](unsigned long v) {
        char b[32];
        std::snprintf(b, sizeof b, "%lx", v);
        return std::string(b);
    };
    const std::string counter = "00000000000000a7";
    const struct {
        const char* folder;
        std::string name;
        bool stays;
    } cases[] = {
        {"CSDataUp", "~1_ASALE_x_3.json." + hex(static_cast<unsigned long>(gone)) + counter + ".tmp", false},
        {"MobData", "~R1.json." + hex(static_cast<unsigned long>(gone)) + counter + ".tmp", false},
        {"CSDataUp", "~1_ASALE_y_4.json." + hex(static_cast<unsigned long>(::getpid())) + counter + ".tmp", true},
        {"CSDataUp", "~notes.tmp", true},
        {"CSDataUp", "~a.json.zz" + counter + ".tmp", true},
        {"CSDataUp", "1_ASALE_z_5.json", true},
    };
    for (const auto& c : cases) {
        std::filesystem::create_directories(Path(c.folder));
        std::ofstream(Path(std::string(c.folder) + "/" + c.name)) << "{\"half\":";
    }
    db().CloseDB();
    db().OpenDB(Folder() + L"/VelDB.db");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::filesystem::exists(Path(std::string(c.folder) + "/" + c.name)), c.stays);
    }
}

// The test programs have a commit wait for its files; these tests look at
// the files arriving after the commit, as they do in the program.
struct OutboxFilesFollowCommit {
    OutboxFilesFollowCommit() { vel::packet::AwaitFilesAtCommit(false); }
    ~OutboxFilesFollowCommit() { vel::packet::AwaitFilesAtCommit(true); }
    OutboxFilesFollowCommit(const OutboxFilesFollowCommit&) = delete;
    OutboxFilesFollowCommit& operator=(const OutboxFilesFollowCommit&) = delete;
};

// The commit returns before its files are written; they arrive whole, the
// latest text of a file wins, and a file written outside any transaction
// right after a commit is never replaced by that commit's older text.
TEST_F(PacketOutboxTest, CommittedFilesArriveAfterTheCommitWithTheirLatestText)
{
    std::filesystem::create_directories(Path("MobData"));
    OutboxFilesFollowCommit follow;
    const int kFiles = 200;
    struct Case {
        const char* what;
        std::function<void()> after; // right after the commit of R0..R199
        std::string last;            // what R199 holds in the end
    } cases[] = {
        {"nothing more", [] {}, OutboxText(kFiles - 1)},
        {"a later transaction",
         [] {
             CDBAdapter& d = *CDBAdapter::GetInstance();
             d.BeginTransaction();
             ASSERT_TRUE(vel::packet::PublishFile(OutboxFile(kFiles - 1), "{\"again\":1}\n", false));
             d.CommitTransaction();
         },
         "{\"again\":1}\n"},
        {"written outside a transaction",
         [] { ASSERT_TRUE(vel::packet::PublishFile(OutboxFile(kFiles - 1), "{\"direct\":1}\n", false)); },
         "{\"direct\":1}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutboxPublish(db(), 0, kFiles);
        c.after();
        vel::packet::AwaitOutboxFiles();
        EXPECT_EQ(Files("MobData").size(), static_cast<size_t>(kFiles));
        EXPECT_EQ(ReadFileBytes(Path("MobData/R0.json")), OutboxText(0));
        EXPECT_EQ(ReadFileBytes(Path("MobData/R" + std::to_string(kFiles - 1) + ".json")), c.last);
        ASSERT_TRUE(vel::packet::SettleOutbox());
        EXPECT_EQ(ReadFileBytes(Path("MobData/R" + std::to_string(kFiles - 1) + ".json")), c.last);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0");
        for (const std::string& f : Files("MobData")) std::filesystem::remove(Path("MobData/" + f));
    }
}

// A process that ends right after its commit, its files perhaps not yet
// written (forked from a process whose outbox thread runs, as the savers of
// the kill tests are): the next opening writes every one whole.
TEST_F(PacketOutboxTest, FilesNotYetWrittenWhenTheProcessEndsAreWrittenAtTheOpening)
{
    std::filesystem::create_directories(Path("MobData"));
    OutboxFilesFollowCommit follow;
    OutboxPublish(db(), 0, 2);
    vel::packet::AwaitOutboxFiles();
    const int kFiles = 300;
    size_t before = 0;
    OutboxPublishAndEnd(db(), Folder() + L"/VelDB.db", 2, 2 + kFiles, [&] {
        before = Files("MobData").size();
        CppSQLite3DB left;
        left.open(Folder() + L"/VelDB.db");
        EXPECT_GE(left.execScalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), kFiles) << "the rows went with the commit";
        left.close();
    });
    RecordProperty("files before the opening", static_cast<int>(before));
    const std::vector<std::string> files = Files("MobData");
    EXPECT_EQ(files.size(), static_cast<size_t>(2 + kFiles));
    for (int n = 0; n < 2 + kFiles; ++n) EXPECT_EQ(ReadFileBytes(Path("MobData/R" + std::to_string(n) + ".json")), OutboxText(n));
    for (const std::string& f : files) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0");
}

// A bill's text is kept compressed in its row, and a row left waiting (its
// file could not be written) is written out whole from it; the rows of such
// texts go once their files are synced. Rows of an earlier version hold the
// text itself, and a body that is not a whole compressed text is left out.
TEST_F(PacketOutboxTest, BillTextsAreKeptCompressedAndWrittenWholeFromTheirRows)
{
    std::string bill = "{\"BillCode\":\"XSD1\",\"BillData\":[";
    for (int line = 0; line < 40; ++line)
        bill += "{\"SaleCode\":\"P" + std::to_string(line) + "\",\"SaleContent\":\"货品\",\"SaleCount\":\"2\"},";
    bill += "{}]}\n";
    std::filesystem::create_directories(Path("MobData/R1.json/x"));
    db().BeginTransaction();
    ASSERT_TRUE(vel::packet::PublishFile(OutboxFile(1), bill, false));
    ASSERT_TRUE(vel::packet::PublishFile(OutboxFile(2), OutboxText(2), false));
    EXPECT_EQ(Scalar(L"SELECT typeof(Body) FROM T_PacketOutbox WHERE Path='MobData/R1.json'"), L"blob");
    EXPECT_LT(Count(L"SELECT length(Body) FROM T_PacketOutbox WHERE Path='MobData/R1.json'"),
              static_cast<int>(bill.size()) / 4);
    EXPECT_EQ(Scalar(L"SELECT typeof(Body) FROM T_PacketOutbox WHERE Path='MobData/R2.json'"), L"text")
        << "a text too short to gain is kept as it is";
    db().CommitTransaction();
    ASSERT_TRUE(vel::packet::AwaitSyncThreadQuiet(std::chrono::seconds(60)));
    EXPECT_EQ(ReadFileBytes(Path("MobData/R2.json")), OutboxText(2));

    // As an earlier version kept its rows, and a body damaged on the disk.
    CString old = L"INSERT INTO T_PacketOutbox(Path,Body) VALUES('MobData/R3.json','";
    old += CString(bill.c_str()) + L"')";
    Exec(old);
    Exec(L"INSERT INTO T_PacketOutbox(Path,Body) VALUES('MobData/R4.json',X'28B52FFD0011223344')");
    std::filesystem::remove_all(Path("MobData/R1.json"));
    ASSERT_TRUE(vel::packet::SettleOutbox());
    EXPECT_EQ(ReadFileBytes(Path("MobData/R1.json")), bill) << "the waiting row's text, whole";
    EXPECT_EQ(ReadFileBytes(Path("MobData/R3.json")), bill);
    EXPECT_FALSE(std::filesystem::exists(Path("MobData/R4.json")));
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0");

    // Synced, compressed rows are taken away by the next transaction.
    db().BeginTransaction();
    for (int n = 5; n < 8; ++n) ASSERT_TRUE(vel::packet::PublishFile(OutboxFile(n), bill, false));
    db().CommitTransaction();
    ASSERT_TRUE(vel::packet::AwaitSyncThreadQuiet(std::chrono::seconds(60)));
    EXPECT_EQ(ReadFileBytes(Path("MobData/R6.json")), bill);
    OutboxPublish(db(), 8, 9);
    EXPECT_EQ(Scalar(L"SELECT group_concat(Path) FROM T_PacketOutbox"), L"MobData/R8.json");
}

} // namespace
} // namespace vel::testing
