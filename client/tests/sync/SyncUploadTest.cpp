// The packet upload and the database-baseline upload against the stand-in
// packet service, driven without windows and with a recording clock.
#include "SyncTestSupport.h"

#include "DBAdapter.h"
#include "VelDataCommonPacket.h"

#include <sqlite3.h>

namespace {

namespace fs = std::filesystem;
using vel::testing::StandInAnswer;
using SyncUploadTest = synctest::SyncRunsTest;

// One row of the packet upload table: the waiting packets, the two memory flags, the service's
// answers and the account go in, and the traces run 1013 must leave come out: an upload or none,
// the packets still waiting, the armed timers, the busy flag and a log text. The rows are filled
// by position, so a field inserted in the middle needs a value at the same place in each row.
struct UploadCase {
    const char* name;
    std::vector<std::string> packets;
    const char* isClient;
    const char* clientUpdate;
    const char* serverBaseline; // "=": the local one; "": the service has none
    const char* uploadReply;    // "" : the service's own answer
    const char* lateWrite;      // written while the upload is under way
    const wchar_t* user;
    // Expected:
    bool uploads;
    // Packets that must still wait after the run. A refused or postponed upload keeps what it
    // found; a successful one leaves just what was written while it was under way.
    std::set<std::string> left;
    // Delay with which the run left timer 1013 armed; -1 stands for a timer that was not armed.
    int timer1013;
    int timer1015;
    // 1 just in the row where run 1013 turns into a database upload: the flag stays taken there
    // because it is handed on to run 1015.
    int busyAfter;
    // A piece of text the log must contain; null skips the check, as for the runs that end while
    // applying or without an account.
    const char* logged;
};

// Sends each row through run 1013 with its own folders, log and service. The state left behind is
// checked for each row, the content of the request for the rows that upload.
TEST_F(SyncUploadTest, PacketUploadTable)
{
    // Rows that must lose nothing build their expected set from this same vector, so that input
    // and expectation cannot drift apart.
    const std::vector<std::string> three = {"M01_SALEBILL_K1_1.json", "M01_CUST_K2_2.json", "M01_PROD_K3_3.json"};
    // The role decides what a differing baseline means. With 1700000000000 here and 1800000000000
    // at the service, a host ("0") sends no packets, arms timer 1015 with 100 and keeps the busy
    // flag at 1; an extension ("1") given the same service sends its three packets and arms 1013
    // as usual.
    const std::vector<UploadCase> cases = {
        {"nothing waiting", {}, "0", "0", "=", "", "", L"boss", false, {}, -1, -1, 0, "没有需要上传的文件"},
        {"three sent and deleted", three, "0", "0", "=", "", "", L"boss", true, {}, 240000, -1, 0, "网络版自动上传数据成功！"},
        {"a lone packet", {"M01_CUST_K9_7.json"}, "0", "0", "=", "", "", L"boss", true, {}, 240000, -1, 0,
         "网络版自动上传数据成功！"},
        {"one written meanwhile stays", three, "0", "0", "=", "", "M01_CUST_K4_4.json", L"boss", true,
         {"M01_CUST_K4_4.json"}, 240000, -1, 0, "网络版自动上传数据成功！"},
        {"a packet written again meanwhile under its name stays",
         {"M01_APRODTYPE_T1_0.json", "M01_CUST_K2_2.json"}, "1", "0", "=", "", "M01_APRODTYPE_T1_0.json", L"boss",
         true, {"M01_APRODTYPE_T1_0.json"}, 240000, -1, 0, "上传期间已更新，留待下次上传：M01_APRODTYPE_T1_0.json"},
        {"refused upload keeps all", three, "0", "0", "=", "002", "", L"boss", true,
         {three.begin(), three.end()}, 240000, -1, 0, "网络版自动上传数据失败002"},
        {"while applying", three, "0", "1", "=", "", "", L"boss", false, {three.begin(), three.end()}, 240000, -1, 0,
         nullptr},
        {"host with another baseline", three, "0", "0", "1800000000000", "", "", L"boss", false,
         {three.begin(), three.end()}, -1, 100, 1, "网络版本：1800000000000；本地版本1700000000000自动上传转为下发DB!"},
        {"baseline query failing", three, "0", "0", "Error", "", "", L"boss", true, {}, 240000, -1, 0,
         "网络版自动上传数据成功！"},
        {"extension never asks", three, "1", "0", "1800000000000", "", "", L"boss", true, {}, 240000, -1, 0,
         "网络版自动上传数据成功！"},
        {"no account", three, "0", "0", "=", "", "", L"", false, {three.begin(), three.end()}, -1, -1, 0, nullptr},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The refused and the postponed rows leave packets behind, which the next row would
        // otherwise upload and count as its own.
        fs::remove_all(Path("CSDataUp"));
        fs::remove_all(Path("got"));
        fs::create_directories(Path("CSDataUp"));
        // Several rows expect the same success text, so a line left by an earlier row would
        // satisfy the search.
        ClearLog();
        for (const auto& p : c.packets) WritePacket(p);
        // A new service starts its request counts at zero and knows none of the answers set for
        // the previous row. The client has to be pointed at it again afterwards.
        server = std::make_unique<vel::testing::StandInServer>();
        vel::testing::UseMobServer(*server);
        CUtil::CreateMemoryMapping(L"_ISCLIENT", CString(c.isClient));
        CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", CString(c.clientUpdate));
        // "=" becomes the local baseline, so the two sides agree. "Error" is no baseline but the
        // body of a failed query, which must not stop the packets from going up.
        const std::string base = std::string(c.serverBaseline) == "=" ? "1700000000000" : c.serverBaseline;
        if (base == "Error") server->SetAnswer("/velhubMob/intf_queryWebDbVer", {.body = "Error"});
        else server->SetWebBaseline("boss", "总店", base);
        if (*c.uploadReply) server->SetAnswer("/velhubMob/pcUpload", {.body = c.uploadReply});
        // This sets the answer of the same path as the reply above, so a row gives either a reply
        // or a late write, not both.
        if (*c.lateWrite) server->SetAnswer("/velhubMob/pcUpload", HeldUpload());
        host.strUser = c.user;
        timers.armed.clear();
        // The flag is taken before run 1013 starts. Starting from 1 lets the row tell a run that
        // releases the flag from one that passes it on.
        busy = 1;
        applyAllowed = 0;

        RunWithWrite(1013, c.lateWrite);

        EXPECT_EQ(server->Count("/velhubMob/pcUpload"), c.uploads ? 1 : 0);
        // The baseline is asked for by a host that is not applying downloads and has an account.
        // The row with nothing waiting meets all three conditions, so it expects one query
        // although no upload follows.
        EXPECT_EQ(server->Count("/velhubMob/intf_queryWebDbVer"),
                  std::string(c.isClient) == "0" && std::string(c.clientUpdate) == "0" && *c.user ? 1 : 0);
        EXPECT_EQ(Waiting(), c.left);
        EXPECT_EQ(timers.Armed(1013), c.timer1013);
        EXPECT_EQ(timers.Armed(1015), c.timer1015);
        EXPECT_EQ(busy.load(), c.busyAfter);
        // The scratch folder must be gone on each way out, the refused upload included.
        EXPECT_FALSE(fs::exists(Path("install/UpLoad")));
        if (c.logged) EXPECT_NE(Logged().find(c.logged), std::string::npos) << Logged();
        EXPECT_TRUE(server->Problems().empty());
        if (!c.uploads) continue;
        const auto req = server->Last("/velhubMob/pcUpload");
        std::string list;
        std::set<std::string> sent = Uploaded(req, &list);
        // The packets present at the start, without the late one. A packet written again under its
        // own name is therefore expected twice: its first text in the archive, its second still in
        // the folder.
        std::set<std::string> expected(c.packets.begin(), c.packets.end());
        EXPECT_EQ(sent, expected);
        // Compared index by index, so the order of the form fields counts as well as their values.
        // "ishost" is the reverse of the client flag: "1" there gives "0" here.
        const std::vector<std::pair<std::string, std::string>> fields = {
            {"userName", "boss"}, {"password", "pw"}, {"dbBaseVesion", "1700000000000"}, {"dbCurVesion", ""},
            {"isDb", "0"}, {"userType", "local"}, {"shopName", "总店"}, {"uploadType", "web"},
            {"ishost", std::string(c.isClient) == "1" ? "0" : "1"}, {"prodType", "FZ"}, {"machineCode", "M01"},
            {"iszip", "1"}};
        // Twelve fixed fields and the two read by index below make 14. The assertion ends the test
        // before a shorter request is read past its end.
        ASSERT_GE(req.fields.size(), fields.size() + 2);
        for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(req.fields[i], fields[i]);
        // The value differs from row to row, so just the machine prefix of its first name is
        // compared here; the names themselves are checked through the list file.
        EXPECT_EQ(req.fields[12].first, "fileNameList");
        EXPECT_EQ(req.fields[12].second.substr(0, 4), "M01_");
        EXPECT_EQ(req.fields[13].first, "prodVesion");
        // The list file names exactly the archived packets.
        std::set<std::string> listed;
        std::size_t start = 0;
        // With "a@@b" the first pass takes "a" and moves start to 3, the second finds no
        // separator, takes "b" and ends. A separator at the very end would add an empty name and
        // fail the comparison.
        while (start <= list.size()) {
            std::size_t at = list.find("@@", start);
            listed.insert(list.substr(start, at == std::string::npos ? std::string::npos : at - start));
            if (at == std::string::npos) break;
            start = at + 2;
        }
        EXPECT_EQ(listed, expected);
    }
}

// Packets of committed saves are still rows of the outbox when an upload
// starts: the upload settles them before it sends, so that a start after a
// crash never writes a sent packet again.
TEST_F(SyncUploadTest, SentPacketsLeaveNoOutboxRowsBehind)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    db.OpenDB(Folder() + L"/VelDB.db");
    const std::vector<std::string> names = {"M01_CUST_K1_1.json", "M01_CUST_K2_2.json"};
    // Both packets are published inside one open transaction, as a save does it, so that after the
    // commit their files and their outbox rows exist together.
    db.BeginTransaction();
    for (const std::string& n : names)
        ASSERT_TRUE(vel::packet::PublishFile(Folder() + L"\\CSDataUp\\" + CString(n.c_str()), "{\"DataType\":\"CUST\"}\n", false));
    db.CommitTransaction();
    // Without the two rows proven here, the count of zero at the end would say nothing about the
    // upload.
    ASSERT_EQ(db.ExecForScalarStr(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"2");
    vel::testing::UseMobServer(*server);
    server->SetWebBaseline("boss", "总店", "1700000000000");
    host.strUser = L"boss";
    busy = 1;
    applyAllowed = 0;
    RunWithWrite(1013, "");
    EXPECT_EQ(server->Count("/velhubMob/pcUpload"), 1);
    EXPECT_EQ(Uploaded(server->Last("/velhubMob/pcUpload")), std::set<std::string>(names.begin(), names.end()));
    EXPECT_TRUE(Waiting().empty());
    EXPECT_EQ(db.ExecForScalarStr(L"SELECT COUNT(*) FROM T_PacketOutbox"), L"0") << "a start after a crash would write them again";
    // The adapter is one shared instance; left open, it would carry this folder's database into
    // the next test.
    db.CloseDB();
}

// A small live database with the settings table.
void MakeDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    // A failed assertion returns from this helper alone; the calling test goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE S_SysSetting (SetType TEXT, SetVal TEXT);"
                           "INSERT INTO S_SysSetting VALUES ('CLTDBVER','1700000000000');"
                           "CREATE TABLE T_Demo (v TEXT); INSERT INTO T_Demo VALUES ('kept');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

std::string Setting(const std::string& dbPath, const char* type)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out = "<none>";
    if (sqlite3_prepare_v2(db, "SELECT SetVal FROM S_SysSetting WHERE SetType=?", -1, &st, nullptr) == SQLITE_OK) {
        // SQLITE_STATIC is enough because the caller's text outlives the statement; SQLite keeps
        // the pointer and makes no copy.
        sqlite3_bind_text(st, 1, type, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    // The statement has to go first: sqlite3_close refuses with SQLITE_BUSY while one is still
    // open. Finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Run 1015 sends a copy of the database under a new baseline. That baseline becomes this PC's own
// after the service has accepted it; a refusal leaves the baseline and the packets as they were.
TEST_F(SyncUploadTest, DatabaseBaselineTable)
{
    struct Case {
        const char* name;
        const char* reply; // "": the service's own answer
        const char* late;
        bool accepted;
        std::set<std::string> left;
    };
    const std::vector<Case> cases = {
        {"accepted", "", "", true, {}},
        {"packet written during the upload stays", "", "M01_CUST_K8_8.json", true, {"M01_CUST_K8_8.json"}},
        {"refused", "002", "", false, {"M01_SALEBILL_K1_1.json", "M01_CUST_K2_2.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("CSDataUp"));
        fs::remove_all(Path("got"));
        fs::create_directories(Path("CSDataUp"));
        // The tables are created anew for each row, which fails on a database that already has
        // them.
        fs::remove(Path("VelDB.db"));
        ClearLog();
        MakeDatabase(Path("VelDB.db"));
        // The baseline is kept in the ini file, in the named memory value and in the database. All
        // three start equal, so the checks below show which of them the run changed.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"1700000000000");
        CUtil::CreateMemoryMapping(L"CLTDBVER", L"1700000000000");
        WritePacket("M01_SALEBILL_K1_1.json");
        WritePacket("M01_CUST_K2_2.json");
        server = std::make_unique<vel::testing::StandInServer>();
        vel::testing::UseMobServer(*server);
        server->SetWebBaseline("boss", "总店", "1800000000000");
        if (*c.reply) server->SetAnswer("/velhubMob/pcUpload", {.body = c.reply});
        if (*c.late) server->SetAnswer("/velhubMob/pcUpload", HeldUpload());
        // Started by its timer alone: it takes the free busy flag itself.
        busy = 0;
        applyAllowed = 1;
        timers.armed.clear();

        RunWithWrite(1015, c.late);

        EXPECT_EQ(busy.load(), 0);
        EXPECT_EQ(applyAllowed.load(), 1);
        EXPECT_TRUE(timers.armed.empty());
        EXPECT_EQ(Waiting(), c.left);
        EXPECT_FALSE(fs::exists(Path("install/UpLoad")));
        EXPECT_TRUE(server->Problems().empty());
        ASSERT_EQ(server->Count("/velhubMob/pcUpload"), 1);
        const auto req = server->Last("/velhubMob/pcUpload");
        EXPECT_EQ(req.Field("isDb"), "1");
        EXPECT_EQ(req.Field("iszip"), "0");
        EXPECT_EQ(req.Field("fileNameList"), "");
        // The run makes up the new baseline itself, so the test reads it from the request and
        // measures the copy, the ini file, the memory value and the log against it.
        const std::string baseline = req.Field("dbBaseVesion");
        ASSERT_EQ(Uploaded(req), std::set<std::string>{"UpLoad.db"});
        // Whoever opens the uploaded copy must find in it the same baseline that the request
        // announced.
        EXPECT_EQ(Setting(Path("got/UpLoad.db"), "CLTDBVER"), baseline);
        // The live database keeps its own baseline row.
        EXPECT_EQ(Setting(Path("VelDB.db"), "CLTDBVER"), "1700000000000");
        const std::string ini = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0").ToUtf8();
        const std::string named = CUtil::GetMemoryValue(L"CLTDBVER").ToUtf8();
        if (!c.accepted) {
            EXPECT_EQ(ini, "1700000000000");
            EXPECT_EQ(named, "1700000000000");
            EXPECT_NE(Logged().find("自动上传数据库失败！002"), std::string::npos);
            continue;
        }
        EXPECT_EQ(ini, baseline);
        EXPECT_EQ(named, baseline);
        // The comparisons above would also hold if the run had sent the old baseline again; this
        // one rules that out.
        EXPECT_NE(baseline, "1700000000000");
        EXPECT_NE(Logged().find("DB自动上传成功,基线版本为：" + baseline), std::string::npos);
        // The next packet upload sends the new baseline and no longer turns
        // into a database upload (the service learnt it from its own answer).
        if (*c.late) continue;
        WritePacket("M01_CUST_K5_9.json");
        busy = 1;
        Runs().Run(1013);
        // Two, because the database upload earlier in this row went to the same path.
        EXPECT_EQ(server->Count("/velhubMob/pcUpload"), 2);
        EXPECT_EQ(server->Last("/velhubMob/pcUpload").Field("dbBaseVesion"), baseline);
        EXPECT_EQ(timers.Armed(1015), -1);
        EXPECT_TRUE(Waiting().empty());
    }
}

} // namespace

namespace {

// A baseline upload that cannot copy the database, and runs without a shop
// name, send nothing and leave no flag set behind them.
TEST_F(SyncUploadTest, RunsThatCannotStartReleaseTheirFlags)
{
    struct Case {
        const char* name;
        int kind;
        const wchar_t* shop;
    };
    const std::vector<Case> cases = {
        {"no database to copy", 1015, L"总店"},
        {"packet upload without shop name", 1013, L""},
        {"baseline upload without shop name", 1015, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the file gone, run 1015 has nothing to copy; the two rows without a shop name must
        // stop as well.
        fs::remove(Path("VelDB.db"));
        WritePacket("M01_CUST_K2_2.json");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", c.shop);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"1700000000000");
        vel::testing::UseMobServer(*server);
        // Equal to the local baseline, so that run 1013 cannot end by handing over to run 1015.
        server->SetWebBaseline("boss", "总店", "1700000000000");
        // The scheduler sets the flag for 1013; 1015 takes it when free.
        busy = c.kind == 1013 ? 1 : 0;
        applyAllowed = 1;
        timers.armed.clear();
        // True means that the kind belongs to these runs, not that anything was sent; the last two
        // checks show false for foreign kinds.
        EXPECT_TRUE(Runs().Run(c.kind));
        EXPECT_EQ(busy.load(), 0);
        EXPECT_EQ(applyAllowed.load(), 1);
        EXPECT_TRUE(timers.armed.empty());
        EXPECT_EQ(server->Count("/velhubMob/pcUpload"), 0);
        EXPECT_EQ(Waiting(), std::set<std::string>{"M01_CUST_K2_2.json"});
        EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0"), CString(L"1700000000000"));
        EXPECT_FALSE(fs::exists(Path("install/UpLoad")));
    }
    // Kinds that are not these runs are left to the window.
    EXPECT_FALSE(Runs().Run(1012));
    EXPECT_FALSE(Runs().Run(1020));
}

} // namespace

namespace {

// Run 1015 holds the packet runs' busy flag only when run 1013 handed it
// over or nobody held it: started while an update check holds the flag, it
// neither runs nor clears the flag under that run.
TEST_F(SyncUploadTest, DatabaseUploadTakesTheBusyFlagOnlyWhenHandedOrFree)
{
    MakeDatabase(Path("VelDB.db"));
    WritePacket("M01_CUST_K2_2.json");
    server->SetWebBaseline("boss", "总店", "1800000000000");
    // One object serves all the runs of this test. The flag reads 1 before both 1015 runs, so
    // nothing but the 1013 run between them can make the second one start.
    CSyncRuns runs({busy, applyAllowed, autoApply}, timers, [this] { return host; }, sink);

    busy = 1; // a 1014 run is under way
    EXPECT_TRUE(runs.Run(1015));
    EXPECT_EQ(busy.load(), 1);
    EXPECT_EQ(server->Count("/velhubMob/pcUpload"), 0);

    busy = 1; // that run ended; the next packet upload finds another baseline
    runs.Run(1013);
    EXPECT_EQ(timers.Armed(1015), 100);
    // Run 1013 ends without clearing the flag; cleared here, it could be taken by another run
    // before timer 1015 fires.
    EXPECT_EQ(busy.load(), 1);
    runs.Run(1015);
    EXPECT_EQ(busy.load(), 0);
    EXPECT_EQ(server->Count("/velhubMob/pcUpload"), 1);
    EXPECT_EQ(server->Last("/velhubMob/pcUpload").Field("isDb"), "1");
}

} // namespace
