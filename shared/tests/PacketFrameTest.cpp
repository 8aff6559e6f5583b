// The packet file: bytes, name, sequence counters on host and client, the
// data key, text that must survive the trip, transactions and failed writes.
#include "PacketTestFixture.h"

#include "CompactJson.h"
#include "DBAdapter.h"
#include "PacketOutbox.h"
#include "VelDataCommonPacket.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace vel::testing {
namespace {

using PacketFrameTest = PacketTest;

long long Number(const std::wstring& text) { return std::wcstoll(text.c_str(), nullptr, 10); }

TEST_F(PacketFrameTest, FileIsCompactUtf8WithSortedEnvelopeAndOneLineFeed)
{
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C001", L""), 1);
    std::string name;
    Packet("M01_CUST_C001_", &name);
    EXPECT_EQ(name, "M01_CUST_C001_1.json");
    EXPECT_EQ(ReadFileBytes(UpFolder() + "/" + name),
              "{\"AUD\":\"D\",\"CLTDBVER\":\"56\",\"ClientNo\":\"M01\",\"Data\":{\"CustCode\":\"C001\"},"
              "\"DataKey\":\"HOSTKEY\",\"DataType\":\"CUST\"}\n");
    EXPECT_EQ(Notices(), 1);
}

TEST_F(PacketFrameTest, RelayedPacketKeepsItsDataKey)
{
    ASSERT_EQ(CVelDataCommon::MakeDelProdFile(L"P1", L"", 0, L"SHOPB"), 1);
    Json::Value p = Packet("M01_PROD_P1_");
    EXPECT_EQ(p["DataKey"], "SHOPB");
    EXPECT_EQ(p["Data"][0]["DataKey"], "SHOPB");
    EXPECT_EQ(Notices(), 0);

    Json::Value env = CVelDataCommon::MakeSyncHeader(L"SYSSET", Json::Value(Json::arrayValue), L"U", L"");
    EXPECT_EQ(env["DataKey"], "HOSTKEY");
    EXPECT_TRUE(env["Data"].isArray());
}

struct CounterCase {
    const wchar_t* isClient;
    const wchar_t* counter;  // the counter of this machine
    const wchar_t* before;   // its value before
    int (*write)();
    const char* expectedName;
    const wchar_t* after;
};

TEST_F(PacketFrameTest, SequenceCountersOfHostAndClient)
{
    const CounterCase cases[] = {
        {L"0", L"JSONVER", L"41", [] { return CVelDataCommon::MakeDelUnitFile(L"U1", 0, L""); },
         "M01_APRODUNIT_U1_42.json", L"42"},
        {L"0", L"JSONVER", L"x7", [] { return CVelDataCommon::MakeSaleBILL(L"XS1", L""); }, "M01_SALE_XS1_1.json",
         L"1"},
        {L"1", L"CLTJSONVER", L"9", [] { return CVelDataCommon::MakeDelTypeFile(L"T1", 0, L""); },
         "M01_APRODTYPE_T1_0.json", L"9"},
        {L"1", L"CLTJSONVER", L"9", [] { return CVelDataCommon::MakeDelUnitFile(L"U1", 0, L""); },
         "M01_APRODUNIT_U1_0.json", L"9"},
        {L"1", L"CLTJSONVER", L"9", [] { return CVelDataCommon::MakeDelProjectFile(L"5", 0, L""); },
         "M01_APROJECT_5_10.json", L"10"},
        {L"1", L"CLTJSONVER", L"", [] { return CVelDataCommon::MakeDelCustFile(L"C1", L""); }, "M01_CUST_C1_1.json",
         L"1"},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.expectedName);
        std::filesystem::remove_all(UpFolder());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"500");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTJSONVER", L"500");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", c.counter, c.before);
        SetValue(L"_ISCLIENT", c.isClient);
        ASSERT_EQ(c.write(), 1);
        EXPECT_EQ(Files(), std::vector<std::string>{c.expectedName});
        // A counter that moved keeps at least the number given in the file,
        // from which any later run goes on.
        if (std::wstring(c.after) == c.before)
            EXPECT_EQ(Ini(c.counter), c.after);
        else
            EXPECT_GE(Number(Ini(c.counter)), Number(c.after));
        // The other machine kind's counter is never touched.
        EXPECT_EQ(Ini(std::wstring(c.counter) == L"JSONVER" ? L"CLTJSONVER" : L"JSONVER"), L"500");
    }
}

TEST_F(PacketFrameTest, ClientCategoryPacketsShareOneNameHostOnesDoNot)
{
    Seed({L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName) VALUES ('T1','饮料')"});
    SetValue(L"_ISCLIENT", L"1");
    ASSERT_EQ(CVelDataCommon::MakeProdTypeFile(L"T1", 0, L""), 1);
    Exec(L"UPDATE T_ProdType SET ProdTypeName='果汁' WHERE ProdTypeID='T1'");
    ASSERT_EQ(CVelDataCommon::MakeProdTypeFile(L"T1", 0, L""), 1);
    EXPECT_EQ(Files(), std::vector<std::string>{"M01_APRODTYPE_T1_0.json"});
    EXPECT_EQ(Packet("M01_APRODTYPE_T1_0")["Data"]["ProdTypeName"], "果汁");

    SetValue(L"_ISCLIENT", L"0");
    ASSERT_EQ(CVelDataCommon::MakeProdTypeFile(L"T1", 0, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeProdTypeFile(L"T1", 0, L""), 1);
    EXPECT_EQ(Files().size(), 3u);
}

TEST_F(PacketFrameTest, QuotesBackslashesControlsAndChineseSurviveTheTrip)
{
    const std::wstring name = L"王五 \"大\" 'O'Brien' C:\\path\\ 换行\n制表\t末";
    CString sql;
    CString escaped(name.c_str());
    escaped.Replace(L"'", L"''");
    sql.Format(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C9','%s','WW')", escaped.GetString());
    Seed({sql.GetString()});
    ASSERT_EQ(CVelDataCommon::MakeCustFile(L"C9", 1, L""), 1);
    std::string file;
    Json::Value p = Packet("M01_CUST_C9_", &file);
    EXPECT_EQ(CString(p["Data"]["CustName"].asString()).GetString(), name);
    const std::string bytes = ReadFileBytes(UpFolder() + "/" + file);
    // Chinese as raw UTF-8, the rest escaped, one line only.
    EXPECT_NE(bytes.find("王五"), std::string::npos);
    EXPECT_NE(bytes.find("\\\"大\\\""), std::string::npos);
    EXPECT_NE(bytes.find("C:\\\\path\\\\"), std::string::npos);
    EXPECT_EQ(bytes.find('\n'), bytes.size() - 1);
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
}

TEST_F(PacketFrameTest, PacketOfARolledBackTransactionIsNeverSeen)
{
    Seed({L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','甲','J')"});
    db().BeginTransaction();
    db().ExecDML(L"UPDATE T_Customer SET CustName='乙' WHERE CustCode='C1'");
    ASSERT_EQ(CVelDataCommon::MakeCustFile(L"C1", 1, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeSaleBILL(L"XS1", L""), 1);
    // Nothing the synchronisation worker would take, and no notice, yet.
    for (const std::string& f : Files()) EXPECT_NE(f.substr(f.size() - 5), ".json") << f;
    EXPECT_EQ(Notices(), 0);
    db().RollbackTransaction();
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Notices(), 0);
    // Nothing went out under the numbers handed out: the counter is as it was.
    EXPECT_EQ(Ini(L"JSONVER"), L"");
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C1", L""), 1);
    EXPECT_EQ(Files(), std::vector<std::string>{"M01_CUST_C1_1.json"});
}

TEST_F(PacketFrameTest, UncommittedPacketsWaitAsRowsAndLeaveNoTemporaryName)
{
    db().BeginTransaction();
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C1", L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C2", L""), 1);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Scalar(L"SELECT group_concat(Path,' ') FROM (SELECT Path FROM T_PacketOutbox ORDER BY Seq)"),
              L"CSDataUp/M01_CUST_C1_1.json CSDataUp/M01_CUST_C2_2.json");
    db().CommitTransaction();
    EXPECT_EQ(Files(), (std::vector<std::string>{"M01_CUST_C1_1.json", "M01_CUST_C2_2.json"}));
}

// The packet folder is looked for once per transaction only: one taken
// away after a transaction ended is made again by the next packet, inside a
// transaction or outside one.
TEST_F(PacketFrameTest, PacketFolderTakenAwayBetweenTransactionsIsMadeAgain)
{
    int key = 0;
    for (const bool inTransaction : {true, true, false, true}) {
        SCOPED_TRACE(std::to_string(key) + (inTransaction ? " in a transaction" : " alone"));
        std::filesystem::remove_all(UpFolder());
        const std::wstring name = L"F" + std::to_wstring(key++);
        if (inTransaction) db().BeginTransaction();
        ASSERT_EQ(CVelDataCommon::MakeDelCustFile(name.c_str(), L""), 1);
        if (inTransaction) db().CommitTransaction();
        ASSERT_TRUE(vel::packet::SettleOutbox());
        EXPECT_EQ(Files().size(), 1u);
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0") << "a row left unwritten";
    }
}

TEST_F(PacketFrameTest, PacketOfARolledBackSavepointNeverGoesOut)
{
    db().BeginTransaction();
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"KEPT", L""), 1);
    db().ExecDML(L"SAVEPOINT inner_work;");
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"UNDONE", L""), 1);
    db().ExecDML(L"ROLLBACK TO SAVEPOINT inner_work;");
    db().ExecDML(L"RELEASE SAVEPOINT inner_work;");
    // Its row is gone at once, not only at the end.
    EXPECT_EQ(Scalar(L"SELECT Path FROM T_PacketOutbox"), L"CSDataUp/M01_CUST_KEPT_1.json");
    db().CommitTransaction();
    EXPECT_EQ(Files(), std::vector<std::string>{"M01_CUST_KEPT_1.json"});
    EXPECT_EQ(Notices(), 1);
}

TEST_F(PacketFrameTest, CounterIsReadOnceAndWrittenOnceBeforeTheCommit)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"7");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"DBVer", L"40");
    db().BeginTransaction();
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C1", L""), 1);
    // Another writer of the file in between does not move this transaction's
    // numbers: they were read once.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"3");
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C2", L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C3", L""), 1);
    EXPECT_EQ(CVelDataCommon::GetNextMobDBVer(), L"41");
    EXPECT_EQ(CVelDataCommon::GetNextMobDBVer(), L"42");
    EXPECT_EQ(Ini(L"JSONVER"), L"3");
    EXPECT_EQ(Ini(L"DBVer"), L"40");
    db().CommitTransaction();
    const std::wstring reserved = Ini(L"JSONVER");
    EXPECT_GE(Number(reserved), 10);
    EXPECT_GE(Number(Ini(L"DBVer")), 42);
    EXPECT_EQ(Files(), (std::vector<std::string>{"M01_CUST_C1_8.json", "M01_CUST_C2_9.json", "M01_CUST_C3_10.json"}));
    // The next transaction reads the file again, and goes on inside the
    // numbers already reserved.
    db().BeginTransaction();
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C4", L""), 1);
    db().CommitTransaction();
    EXPECT_EQ(Files().back(), "M01_CUST_C4_11.json");
    EXPECT_EQ(Ini(L"JSONVER"), reserved);
}

TEST_F(PacketFrameTest, SettingsFileIsWrittenOncePerBlockOfNumbers)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"0");
    std::set<std::wstring> values;
    for (int i = 1; i <= 300; ++i) {
        CString code;
        code.Format(L"C%d", i);
        db().BeginTransaction();
        ASSERT_EQ(CVelDataCommon::MakeDelCustFile(code, L""), 1);
        db().CommitTransaction();
        ASSERT_GE(Number(Ini(L"JSONVER")), i) << "a number given is not covered by the file";
        values.insert(Ini(L"JSONVER"));
    }
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 300u);
    std::set<long long> numbers;
    for (const std::string& f : files) numbers.insert(std::atoll(f.substr(f.rfind('_') + 1).c_str()));
    EXPECT_EQ(numbers.size(), 300u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 300);
    EXPECT_LT(values.size(), 10u) << "the settings file was written for most numbers";

    // Someone else's value in the file (a reset of the counter) is where the
    // next number comes from.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"1000");
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"X", L""), 1);
    EXPECT_TRUE(std::filesystem::exists(UpFolder() + "/M01_CUST_X_1001.json"));
}

TEST_F(PacketFrameTest, AnotherProcessNeverGivesANumberOfThisOnesBlock)
{
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"P1", L""), 1);
    const long long reserved = Number(Ini(L"JSONVER"));
    ASSERT_GE(reserved, 1);
    // A child that knows what this process knew, as a fork does.
    db().CloseDB();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        db().OpenDB(Folder() + L"/VelDB.db");
        db().BeginTransaction();
        const int ok = CVelDataCommon::MakeDelCustFile(L"K1", L"");
        db().CommitTransaction();
        _exit(ok == 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    db().OpenDB(Folder() + L"/VelDB.db");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"P2", L""), 1);
    std::map<std::string, long long> seq;
    for (const std::string& f : Files()) seq[f.substr(0, f.rfind('_'))] = std::atoll(f.substr(f.rfind('_') + 1).c_str());
    EXPECT_EQ(seq["M01_CUST_P1"], 1);
    EXPECT_GT(seq["M01_CUST_K1"], reserved);
    EXPECT_GT(seq["M01_CUST_P2"], seq["M01_CUST_K1"]);
}

// What this process read of the settings file is kept between its packets;
// a change another process made in between is still where the next number
// comes from, however it made it.
TEST_F(PacketFrameTest, CounterAnotherProcessWroteSinceTheLastPacketIsSeen)
{
    const struct {
        const char* how;
        void (*write)(const std::string& file);
        long long next;
    } cases[] = {
        // Replaced whole with a text of the same length, as every writer of
        // the program does.
        {"replaced", [](const std::string&) { CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"90000"); },
         90001},
        // Rewritten in place, as an editor may.
        {"in place",
         [](const std::string& file) {
             std::string text = ReadFileBytes(file);
             const size_t at = text.find("JSONVER=");
             if (at == std::string::npos) _exit(5);
             text.replace(at, text.find('\r', at) - at, "JSONVER=700000");
             FILE* f = std::fopen(file.c_str(), "wb");
             if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) _exit(6);
             std::fclose(f);
         },
         700001},
        // Removed: the counter starts again.
        {"removed", [](const std::string& file) { std::remove(file.c_str()); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        std::filesystem::remove_all(UpFolder());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"10000");
        // Read, reserved, and read again from the file as this process left it.
        ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"A", L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"B", L""), 1);
        ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C", L""), 1);
        ASSERT_TRUE(std::filesystem::exists(UpFolder() + "/M01_CUST_C_10003.json"));
        db().CloseDB();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            c.write(Path("VelClient.ini"));
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        db().OpenDB(Folder() + L"/VelDB.db");
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"D", L""), 1);
        EXPECT_TRUE(std::filesystem::exists(UpFolder() + "/M01_CUST_D_" + std::to_string(c.next) + ".json"))
            << Files().back();
    }
}

TEST_F(PacketFrameTest, CounterThatCannotBeWrittenRefusesTheCommit)
{
    Seed({L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','甲','J')"});
    // A folder where the settings file should be: it reads empty and cannot
    // be written.
    std::filesystem::remove(Path("VelClient.ini"));
    std::filesystem::create_directories(Path("VelClient.ini/x"));
    db().BeginTransaction();
    db().ExecDML(L"UPDATE T_Customer SET CustName='乙' WHERE CustCode='C1'");
    ASSERT_EQ(CVelDataCommon::MakeCustFile(L"C1", 1, L""), 1);
    EXPECT_THROW(db().CommitTransaction(), CppSQLite3Exception);
    // The change and its packet went together.
    EXPECT_EQ(Scalar(L"SELECT CustName FROM T_Customer WHERE CustCode='C1'"), L"甲");
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Notices(), 0);
}

TEST_F(PacketFrameTest, CommittedPacketThatCannotBeNamedWaitsInTheOutbox)
{
    // A folder under the packet's name: its writing after the commit fails.
    std::filesystem::create_directories(UpFolder() + "/M01_CUST_C1_1.json/x");
    db().BeginTransaction();
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C1", L""), 1);
    db().CommitTransaction();
    EXPECT_EQ(Files(), std::vector<std::string>{"M01_CUST_C1_1.json"}) << "a temporary file left";
    const CString text = Scalar(L"SELECT Body FROM T_PacketOutbox WHERE Path='CSDataUp/M01_CUST_C1_1.json'");
    EXPECT_NE(text.Find(L"\"C1\""), -1) << "the packet of a committed change was thrown away";

    // The way is free again; the next settling, or the next run, writes it.
    std::filesystem::remove_all(UpFolder() + "/M01_CUST_C1_1.json");
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"C2", L""), 1);
    ASSERT_TRUE(vel::packet::SettleOutbox());
    EXPECT_EQ(Files(), (std::vector<std::string>{"M01_CUST_C1_1.json", "M01_CUST_C2_2.json"}));
    EXPECT_EQ(CString(ReadFileBytes(UpFolder() + "/M01_CUST_C1_1.json").c_str()), text);
}

// Files of the folder where old versions of replaced files wait for their
// removal, once it holds none (false when some are still there after a
// generous deadline).
bool PacketFrameRetiredFolderEmpties(const std::string& folder)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        std::error_code ec;
        if (std::filesystem::is_empty(folder, ec) || ec) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_F(PacketFrameTest, ReplacedFileHoldsTheLatestTextAndItsOldVersionsGo)
{
    // An old version a process that ended left behind.
    std::filesystem::create_directories(Path("~retired"));
    WriteFileBytes(Path("~retired/~R.json.1a2b.tmp"), "left\n");
    std::filesystem::create_directories(Path("MobData"));
    const CString path = CUtil::GetCurrentPath() + L"\\MobData\\R.json";
    ASSERT_TRUE(vel::packet::PublishFile(path, "one\n", false));
    struct {
        const char* text;
        int transaction; // 0 none, 1 committed, 2 rolled back
        const char* after;
    } const cases[] = {{"two\n", 0, "two\n"}, {"three\n", 1, "three\n"}, {"four\n", 2, "three\n"}};
    std::string before = "one\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.transaction) db().BeginTransaction();
        ASSERT_TRUE(vel::packet::PublishFile(path, c.text, false));
        if (c.transaction) {
            EXPECT_EQ(ReadFileBytes(Path("MobData/R.json")), before);
            if (c.transaction == 1) db().CommitTransaction();
            else db().RollbackTransaction();
        }
        EXPECT_EQ(ReadFileBytes(Path("MobData/R.json")), c.after);
        before = c.after;
        // Nothing of the old version is left beside the name.
        EXPECT_EQ(Files("MobData"), std::vector<std::string>{"R.json"});
    }
    EXPECT_TRUE(PacketFrameRetiredFolderEmpties(Path("~retired")));
    EXPECT_EQ(Notices(), 0);
}

TEST_F(PacketFrameTest, ChildMadeByForkRemovesTheOldVersionsItReplacesItself)
{
    std::filesystem::create_directories(Path("MobData"));
    const CString path = CUtil::GetCurrentPath() + L"\\MobData\\R.json";
    // The old versions of this process are being removed by now.
    ASSERT_TRUE(vel::packet::PublishFile(path, "one\n", false));
    ASSERT_TRUE(vel::packet::PublishFile(path, "two\n", false));
    db().CloseDB();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(vel::packet::PublishFile(path, "child\n", false) ? 0 : 3);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    db().OpenDB(Folder() + L"/VelDB.db");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFileBytes(Path("MobData/R.json")), "child\n");
    EXPECT_EQ(Files("MobData"), std::vector<std::string>{"R.json"});
    // Nothing the child retired waits for a thread it never had.
    EXPECT_TRUE(PacketFrameRetiredFolderEmpties(Path("~retired")));
}

// A process that dies between a commit and the naming of its packets: the
// next opening of the database names them; one that dies before its commit
// leaves no packet.
TEST_F(PacketFrameTest, PacketOfACommitWhoseProcessDiedBeforeNamingItIsNamedAtTheNextOpening)
{
    Seed({L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','甲','J')"});
    const struct {
        bool commit;
        const char* name;
    } cases[] = {{true, "乙"}, {false, "丙"}};
    for (const auto& c : cases) {
        db().CloseDB();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            db().OpenDB(Folder() + L"/VelDB.db");
            db().BeginTransaction();
            // Runs before the packet's own naming: the process ends there.
            db().AtTransactionEnd([](bool) { _exit(0); });
            db().ExecDML(CString(L"UPDATE T_Customer SET CustName='") + CString(std::string(c.name)) +
                         L"' WHERE CustCode='C1'");
            const int made = CVelDataCommon::MakeCustFile(L"C1", 1, L"");
            if (made != 1) _exit(3);
            if (!c.commit) _exit(0);
            db().CommitTransaction();
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.commit;
        std::vector<std::string> before;
        for (const std::string& f : Files())
            if (f.size() > 5 && f.substr(f.size() - 5) == ".json") before.push_back(f);
        EXPECT_TRUE(before.empty()) << "named before the opening: " << before.size();
        db().OpenDB(Folder() + L"/VelDB.db");
        std::vector<std::string> named;
        for (const std::string& f : Files())
            if (f.size() > 5 && f.substr(f.size() - 5) == ".json") named.push_back(f);
        if (c.commit) {
            ASSERT_EQ(named.size(), 1u);
            EXPECT_EQ(Packet("M01_CUST_C1_")["Data"]["CustName"], c.name);
            EXPECT_EQ(Scalar(L"SELECT CustName FROM T_Customer WHERE CustCode='C1'"), CString(std::string(c.name)));
            std::filesystem::remove(Path("CSDataUp/" + named[0]));
        } else {
            EXPECT_TRUE(named.empty());
            EXPECT_EQ(Scalar(L"SELECT CustName FROM T_Customer WHERE CustCode='C1'"), L"乙");
        }
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0");
    }
}

TEST_F(PacketFrameTest, PacketOfACommittedTransactionAppearsAtTheCommit)
{
    Seed({L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','甲','J')"});
    db().BeginTransaction();
    db().ExecDML(L"UPDATE T_Customer SET CustName='乙' WHERE CustCode='C1'");
    ASSERT_EQ(CVelDataCommon::MakeCustFile(L"C1", 1, L""), 1);
    EXPECT_EQ(Notices(), 0);
    db().CommitTransaction();
    EXPECT_EQ(Files(), std::vector<std::string>{"M01_CUST_C1_1.json"});
    EXPECT_EQ(Packet("M01_CUST_C1_")["Data"]["CustName"], "乙");
    EXPECT_EQ(Notices(), 1);
}

TEST_F(PacketFrameTest, FailedCommitThenRollbackDropsThePacket)
{
    // A deferred foreign key fails the COMMIT itself: the transaction stays
    // open, and the caller rolls it back.
    Exec(L"PRAGMA foreign_keys=ON");
    Exec(L"CREATE TABLE P(id INTEGER PRIMARY KEY)");
    Exec(L"CREATE TABLE K(pid INTEGER REFERENCES P(id) DEFERRABLE INITIALLY DEFERRED)");
    db().BeginTransaction();
    db().ExecDML(L"INSERT INTO K VALUES (7)");
    ASSERT_EQ(CVelDataCommon::MakeSaleBILL(L"XS1", L""), 1);
    EXPECT_THROW(db().CommitTransaction(), CppSQLite3Exception);
    for (const std::string& f : Files()) EXPECT_NE(f.substr(f.size() - 5), ".json") << f;
    EXPECT_EQ(Notices(), 0);
    db().RollbackTransaction();
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Notices(), 0);
}

TEST_F(PacketFrameTest, WriteThatFailsReportsAndLogs)
{
    // A file where the folder should be: the name is handed out, the write fails.
    WriteFileBytes(UpFolder(), "not a folder");
    Seed({L"INSERT INTO T_ReceiptsMain(RecCode,BillCode,BillType,BillID) VALUES ('SK1','XS1',1,0)"});
    CString path = L"stale";
    EXPECT_EQ(CVelDataCommon::MakeRecBillFile(L"SK1", path, 1, L""), 0);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(CVelDataCommon::MakeDelAccountFile(L"3", L""), 0);
    EXPECT_GE(Number(Ini(L"JSONVER")), 2);
    EXPECT_EQ(Notices(), 0);
    const std::wstring log = LogText();
    EXPECT_NE(log.find(L"WRITE C DATA ERROE"), std::wstring::npos);
    EXPECT_NE(log.find(L"MakeDelAccountFile ERROR  3"), std::wstring::npos);
}

TEST_F(PacketFrameTest, KeysFromAnotherMachineStayInTheFolder)
{
    ASSERT_EQ(CVelDataCommon::MakeDelCustFile(L"..\\..\\evil/x", L""), 1);
    EXPECT_EQ(Files(), std::vector<std::string>{"M01_CUST_.._.._evil_x_1.json"});
    EXPECT_EQ(Packet("M01_CUST_")["Data"]["CustCode"], "..\\..\\evil/x");
}

// The lists of a bill packet are written straight from the rows: the text
// must be the bytes the tree of the same rows gives.
TEST_F(PacketFrameTest, ListTextIsTheBytesOfTheRowTree)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    db.ExecDML(L"CREATE TABLE T_RowTextCase(b TEXT, c TEXT, ab TEXT, a TEXT, 名称 TEXT, n INTEGER, r REAL, x BLOB)");
    db.ExecDML(L"INSERT INTO T_RowTextCase VALUES('q\"\\','大\n\t',NULL,'',x'e8b4a7',-12,0.1,x'610062')");
    db.ExecDML(L"INSERT INTO T_RowTextCase VALUES('\x01\x1f',char(127),'ab','a',NULL,9223372036854775807,1e300,NULL)");
    const struct {
        const wchar_t* name;
        const wchar_t* sql;
    } cases[] = {
        {L"names sorted by their bytes, every kind of value", L"SELECT b, c AS B, ab, a, 名称, n, r, x FROM T_RowTextCase"},
        {L"no row", L"SELECT * FROM T_RowTextCase WHERE n=0"},
        {L"the same name twice: the last column counts", L"SELECT a, b AS a, n, r AS n FROM T_RowTextCase"},
        {L"one column", L"SELECT 名称 FROM T_RowTextCase"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        EXPECT_EQ(packet::RowArrayText(db.ExecQuery(c.sql)), packet::CompactJson(packet::RowArray(db.ExecQuery(c.sql))));
    }
}

// Lists given as text land in the packet as the tree would have put them,
// also when the rest holds a number only jsoncpp's writer formats.
TEST_F(PacketFrameTest, PacketWithListsAsTextIsTheSameFile)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    db.ExecDML(L"CREATE TABLE T_ListCase(k TEXT, v REAL)");
    db.ExecDML(L"INSERT INTO T_ListCase VALUES('甲',1.5),('\"乙\"',NULL)");
    const LPCTSTR rows = L"SELECT * FROM T_ListCase";
    const LPCTSTR none = L"SELECT * FROM T_ListCase WHERE 0";
    for (const Json::Value& extra : {Json::Value("1"), Json::Value(0.25)}) {
        SCOPED_TRACE(extra.toStyledString());
        Json::Value head(Json::objectValue);
        head["Code"] = "XS1";
        head["IsNew"] = extra;
        Json::Value tree = head;
        tree["BillData"] = packet::RowArray(db.ExecQuery(rows));
        tree["RecData"] = packet::RowArray(db.ExecQuery(none));
        ASSERT_FALSE(packet::WritePacket(L"SALEBILL", L"U", L"SALEBILL", L"T", std::move(tree), L"", false).IsEmpty());
        const std::vector<std::pair<const char*, std::string>> lists = {
            {"BillData", packet::RowArrayText(db.ExecQuery(rows))}, {"RecData", packet::RowArrayText(db.ExecQuery(none))}};
        ASSERT_FALSE(packet::WritePacket(L"SALEBILL", L"U", L"SALEBILL", L"L", std::move(head), lists, L"", false).IsEmpty());
        std::string treeFile, listFile;
        Packet("M01_SALEBILL_T_", &treeFile);
        Packet("M01_SALEBILL_L_", &listFile);
        const std::string bytes = ReadFileBytes(UpFolder() + "/" + treeFile);
        EXPECT_NE(bytes.find("\"BillData\":[{"), std::string::npos);
        EXPECT_EQ(ReadFileBytes(UpFolder() + "/" + listFile), bytes);
        std::filesystem::remove(UpFolder() + "/" + treeFile);
        std::filesystem::remove(UpFolder() + "/" + listFile);
    }
}

TEST_F(PacketFrameTest, PacketOfDataTextHasTheEnvelopeOfTheTree)
{
    // Envelope values that need escapes, from the process and from the caller.
    SetValue(L"CLTDBVER", L"5\"6\t版\\");
    SetValue(L"_DATAKEY_", L"键\x01");
    const std::string data = "{\"Code\":\"XS1\",\"Name\":\"甲\\\"乙\"}";
    Json::Value tree;
    ASSERT_TRUE(Json::Reader().parse(data, tree));
    for (const wchar_t* key : {L"", L"SHOP\"B/\u00e9"}) {
        SCOPED_TRACE(packet::U8(key));
        ASSERT_FALSE(packet::WritePacket(L"SALEBILL", L"U", L"SALEBILL", L"T", tree, key, false).IsEmpty());
        ASSERT_FALSE(packet::WritePacketText(L"SALEBILL", L"U", L"SALEBILL", L"X", data, key, false).IsEmpty());
        std::string treeFile, textFile;
        Packet("M01_SALEBILL_T_", &treeFile);
        Packet("M01_SALEBILL_X_", &textFile);
        const std::string bytes = ReadFileBytes(UpFolder() + "/" + treeFile);
        EXPECT_NE(bytes.find("\"CLTDBVER\":\"5\\\"6\\t版\\\\\""), std::string::npos) << bytes;
        EXPECT_EQ(ReadFileBytes(UpFolder() + "/" + textFile), bytes);
        std::filesystem::remove(UpFolder() + "/" + treeFile);
        std::filesystem::remove(UpFolder() + "/" + textFile);
    }
}

} // namespace
} // namespace vel::testing
