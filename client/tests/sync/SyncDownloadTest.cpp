// The update check with its download, and the application of downloaded
// packets, against the stand-in packet service with a recording clock.
#include "SyncTestSupport.h"

#include "ReceivedSaleBill.h"

#include "PrintDBAdapter.h"

#include <sqlite3.h>

namespace {

namespace fs = std::filesystem;
using vel::testing::StandInAnswer;

// Runs the client's sync work by its numbers, 1014 to ask the server for updates and download them
// and 1016 to apply what was downloaded, and checks the traces it leaves. The CSDataDown folder
// joins the two: 1014 unpacks archives into it, and 1016 takes packets out in sequence and deletes
// those applied. The flags busy, applyAllowed and autoApply steer a run, while the server, sink,
// timers and applier record what it did. Table tests loop inside one fixture, so a turn must first
// put back the folder, the recorders and the INI values, or it sees the previous turn's results.
class SyncDownloadTest : public synctest::SyncRunsTest {
protected:
    void SetUp() override
    {
        SyncRunsTest::SetUp();
        // Both seeds are known starting points for later checks: 1500 must survive any download
        // that did not fully succeed, and 77 must survive any run that may not move the version.
        CUtil::SetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", L"1500");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"77");
        fs::create_directories(Path("CSDataDown"));
    }
    void TearDown() override
    {
        // The print adapter is a singleton that would outlive the test, so it is destroyed here,
        // ahead of the base fixture's own teardown.
        CPrintDBAdapter::DestroyInstance();
        SyncRunsTest::TearDown();
    }
    // A zip of the named entries (a value starting "zip:" is itself zipped
    // from the entries listed after it, ";"-separated, each "name=text").
    std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& tag)
    {
        const std::string dir = Path("zipsrc_" + tag);
        // The source folder is emptied before use, since a file left from an earlier call with the
        // same tag would end up in the new archive.
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& [name, text] : entries) vel::testing::WriteFileBytes(dir + "/" + name, text);
        const std::string zip = Path(tag + ".zip");
        fs::remove(zip);
        CString names;
        EXPECT_TRUE(CXZipHelper::ZipMultiFile(CString(zip.c_str()), CString(dir.c_str()), names));
        fs::remove_all(dir);
        const std::string bytes = vel::testing::ReadFileBytes(zip);
        // Only the bytes are wanted, as a server answer or as an entry of an outer archive, so
        // neither the source folder nor the zip file stays on disk.
        fs::remove(zip);
        return bytes;
    }
    // Lists folders as well as files, so a set-aside "Error" folder would show up as a name. The
    // iterator throws if CSDataDown does not exist.
    std::set<std::string> Down() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Path("CSDataDown")))
            names.insert(e.path().filename().string());
        return names;
    }
    // A new stand-in listing the packets and serving the download answer.
    void FreshServer(StandInAnswer download)
    {
        // The folder is removed and not made again here: a test that calls Down() after a 1014 run
        // thereby also relies on that run having created it.
        fs::remove_all(Path("CSDataDown"));
        ClearLog();
        // A new instance starts without the requests of earlier turns, so Count and Last speak of
        // the current case only. Its answers have to be set again for the same reason.
        server = std::make_unique<vel::testing::StandInServer>();
        vel::testing::UseMobServer(*server);
        server->SetAnswer("/velhubMob/intf_webCheckUpdate", {.body = kListing});
        server->SetAnswer("/velhubMob/webDownload", std::move(download));
        // A successful turn before this one has stored 2000, so the time is put back for the next
        // check to send 1500 again.
        CUtil::SetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", L"1500");
    }
    // Two values travel on from this reply: zipName comes back to the server as downloadFileName,
    // and searchTime becomes the stored update time once the download has succeeded.
    static constexpr const char* kListing =
        R"({"contents":[{"fileName":"M02_CUST_K1_1.json"},{"fileName":"M02_PROD_K3_3.json"}],"zipName":"w7.zip","searchTime":"2000"})";
    std::string LastTime() const
    {
        return CUtil::GetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", L"").ToUtf8();
    }
};


// Only a reply that lists files and names an archive may lead to a download. Every other reply
// must end the run quietly, with the stored time unchanged and the next check armed.
TEST_F(SyncDownloadTest, UpdateCheckRepliesTable)
{
    struct Case {
        const char* name;
        std::string reply;
        const char* logged; // nullptr: nothing of the check is logged
        bool downloads;
    };
    const std::vector<Case> cases = {
        {"wrong account", "001", "账号密码错误或不存在。", false},
        {"server refusal", "002", "nThreadType == WEBVER_AUTO_SYNCREC 服务器异常。", false},
        {"server error text", "java.lang.Error: down", "nThreadType == WEBVER_AUTO_SYNCREC 服务器异常。", false},
        {"nothing new", "000", "没有数据需要更新。", false},
        {"short reply", "-1", nullptr, false},
        {"not JSON", "<html><body>gateway</body></html>", "网络版更新回复无下载文件", false},
        {"JSON without archive", R"({"contents":[],"searchTime":"2000"})", "网络版更新回复无下载文件", false},
        {"listing", kListing, "CVelMainDlg::需要更新的文件,M02_CUST_K1_1.json,M02_PROD_K3_3.json", true},
    };
    const std::string zip = Zip({{"M02_CUST_K1_1.json", "{}"}, {"M02_PROD_K3_3.json", "{}"}}, "plain");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshServer({.body = zip, .contentType = "application/zip"});
        // Replaces the listing that FreshServer has just set, so this must come after that call.
        server->SetAnswer("/velhubMob/intf_webCheckUpdate", {.body = c.reply});
        // The flag is raised before the run, as if the run had already been claimed; the check for
        // 0 below proves that the run itself releases it, whatever the reply was.
        busy = 1;
        applyAllowed = 1;
        // Without clearing, a timer armed by the previous turn would still be found, and the -1
        // expected for an unarmed timer could not be told apart.
        timers.armed.clear();

        EXPECT_TRUE(Runs().Run(1014));

        EXPECT_EQ(busy.load(), 0);
        EXPECT_EQ(applyAllowed.load(), 1);
        // The check is armed again after refusals and unreadable replies too, so one bad answer
        // does not end the updates for good.
        EXPECT_EQ(timers.Armed(1014), 120000);
        EXPECT_EQ(timers.Armed(1), c.downloads ? 50 : -1);
        EXPECT_EQ(server->Count("/velhubMob/webDownload"), c.downloads ? 1 : 0);
        EXPECT_TRUE(server->Problems().empty());
        const std::string log = Logged();
        if (c.logged) EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else EXPECT_EQ(log.find("更新"), std::string::npos) << log;
        // The check carries the machine's state, in order.
        const auto check = server->Last("/velhubMob/intf_webCheckUpdate");
        // The pairs are compared as a vector, so order counts as well as content. The 1500 and 77
        // are the INI values seeded by the fixture.
        const std::vector<std::pair<std::string, std::string>> fields = {
            {"userName", "boss"},     {"shopName", "总店"},      {"password", "pw"},
            {"machineCode", "M01"},   {"ishost", "1"},           {"searchTime", "1500"},
            {"dbBaseVesion", "1700000000000"}, {"dbCurVesion", "77"}};
        EXPECT_EQ(check.fields, fields);
        if (!c.downloads) {
            // With the time unchanged, the next check asks from the same point and misses nothing.
            EXPECT_EQ(LastTime(), "1500");
            continue;
        }
        const auto download = server->Last("/velhubMob/webDownload");
        EXPECT_EQ(download.Field("downloadFileName"), "w7.zip");
        EXPECT_EQ(download.Field("shopName"), "总店");
        EXPECT_EQ(Down(), (std::set<std::string>{"M02_CUST_K1_1.json", "M02_PROD_K3_3.json"}));
        EXPECT_EQ(LastTime(), "2000");
        EXPECT_EQ(sink.Count(ISyncSink::kMobHot, 1), 1);
    }
}

// Covers what becomes of an archive after it arrives: nested archives, databases among the
// packets, damaged content, a broken transfer and immediate application. The stored time may move
// to 2000 only if everything was unpacked.
TEST_F(SyncDownloadTest, DownloadedArchivesTable)
{
    // The bytes of a complete zip, used below as the text of an entry such as more.zip, which
    // makes an archive inside an archive.
    const std::string inner = Zip({{"M02_SALEBILL_K2_2.json", "{}"}, {"M02_PROD_K3_3.json", "{}"}}, "inner");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* isClient;
        int autoApply;
        StandInAnswer cut; // a download answer replacing the archive (status 200 with a body: none)
        std::set<std::string> left;
        std::string lastTime;
        int restartQuestions;
        std::vector<std::string> applied;
    };
    StandInAnswer none;
    // The body has 11 bytes while 4096 are announced, so the transfer ends early and the client
    // must treat it as failed even though it starts like a zip.
    StandInAnswer cutOff{.body = "PK\x03\x04partial", .announce = 4096};
    // Inner archives do not appear in the expected folder content, only what they held. One broken
    // inner archive does not stop the others: with a.zip damaged, the two packets of b.zip still
    // arrive, yet the time stays 1500 so that the same updates are asked for again. Two databases
    // in one archive raise a single restart question, and only where _ISCLIENT is 1.
    const std::vector<Case> cases = {
        {"nested archives leave their content",
         {{"M02_CUST_K1_1.json", "{}"}, {"more.zip", inner}},
         "0", 0, none, {"M02_CUST_K1_1.json", "M02_SALEBILL_K2_2.json", "M02_PROD_K3_3.json"}, "2000", 0, {}},
        {"a database on an extension asks to restart once",
         {{"M02_CUST_K1_1.json", "{}"}, {"UpLoad.db", "db"}, {"Old.db", "db"}},
         "1", 0, none, {"M02_CUST_K1_1.json", "UpLoad.db", "Old.db"}, "2000", 1, {}},
        {"a database on the host is left alone",
         {{"M02_CUST_K1_1.json", "{}"}, {"UpLoad.db", "db"}},
         "0", 0, none, {"M02_CUST_K1_1.json", "UpLoad.db"}, "2000", 0, {}},
        {"a broken inner archive keeps the time",
         {{"M02_CUST_K1_1.json", "{}"}, {"bad.zip", "not a zip"}},
         "0", 0, none, {"M02_CUST_K1_1.json"}, "1500", 0, {}},
        {"a broken inner archive before a sound one keeps the time",
         {{"M02_CUST_K1_1.json", "{}"}, {"a.zip", "not a zip"}, {"b.zip", inner}},
         "0", 0, none, {"M02_CUST_K1_1.json", "M02_SALEBILL_K2_2.json", "M02_PROD_K3_3.json"}, "1500", 0, {}},
        {"a download cut off keeps the time and leaves nothing",
         {{"M02_CUST_K1_1.json", "{}"}}, "0", 0, cutOff, {}, "1500", 0, {}},
        {"applied at once in quiet mode",
         {{"M02_PROD_K3_3.json", "{}"}, {"M02_CUST_K1_1.json", "{}"}},
         "0", 1, none, {}, "2000", 0, {"M02_CUST_K1_1.json", "M02_PROD_K3_3.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty cut body means the case has no broken transfer, and the entries are zipped and
        // served instead.
        FreshServer(c.cut.body.empty() ? StandInAnswer{.body = Zip(c.entries, "outer"), .contentType = "application/zip"}
                                       : c.cut);
        CUtil::CreateMemoryMapping(L"_ISCLIENT", CString(c.isClient));
        autoApply = c.autoApply;
        applier.applied.clear();
        sink.items.clear();
        busy = 1;

        Runs().Run(1014);

        EXPECT_EQ(Down(), c.left);
        EXPECT_EQ(LastTime(), c.lastTime);
        EXPECT_EQ(sink.Count(ISyncSink::kMsgOpenFunc, 301), c.restartQuestions);
        // In the quiet case the archive lists the packet ending in 3 before the one ending in 1,
        // but they must be applied as 1, then 3.
        EXPECT_EQ(applier.applied, c.applied);
        // The condition groups as (autoApply or cut off) ? 0 : 1. Packets applied at once leave
        // nothing to announce and a broken transfer brought nothing, while a damaged inner archive
        // still announces the packets that did arrive.
        EXPECT_EQ(sink.Count(ISyncSink::kMobHot, 1), c.autoApply || !c.cut.body.empty() ? 0 : 1);
        if (!c.cut.body.empty())
            EXPECT_NE(Logged().find("CVelMainDlg 自动读取网络版更新文件失败!"), std::string::npos);
        EXPECT_EQ(busy.load(), 0);
        EXPECT_EQ(applyAllowed.load(), 1);
    }
    autoApply = 0;
}

using synctest::SaleBillPacket;

// Rows of the print table as "IndexNo:BillCode" texts.
std::vector<std::string> PrintRows()
{
    std::vector<std::string> rows;
    CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT IndexNo,BillCode FROM B_SALEBILL ORDER BY IndexNo");
    while (!q.eof()) {
        rows.push_back(CString(q.getStringField(0)).ToUtf8() + ":" + CString(q.getStringField(1)).ToUtf8());
        q.nextRow();
    }
    return rows;
}

// The print table holds one bill at a time, so each bill must be written, printed and cleared
// before the next. The test looks at the table at the very moment of each print command.
TEST_F(SyncDownloadTest, ReceivedSaleBillsArePrintedEachOnItsOwn)
{
    CPrintDBAdapter::RecreatePrintDB(P("PrintDB.db"));
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"SALEBILLPRINTIM", L"1");
    server->SetAnswer("/velhubMob/intf_webCheckUpdate", {.body = kListing});
    // Four packets arrive but two prints are expected: XS-C carries "0" where the others carry
    // "1", and the CUST packet is no sale bill. The last argument gives the number of rows, so
    // XS-A fills rows 0 and 1 and XS-B rows 0 to 2.
    server->SetAnswer("/velhubMob/webDownload",
                      {.body = Zip({{"M02_SALEBILL_A_1.json", SaleBillPacket("XS-A", "1", 2)},
                                    {"M02_SALEBILL_B_2.json", SaleBillPacket("XS-B", "1", 3)},
                                    {"M02_SALEBILL_C_3.json", SaleBillPacket("XS-C", "0", 1)},
                                    {"M02_CUST_D_4.json", R"({"DataType":"CUST","Data":{"IsNew":"1"}})"}},
                                   "bills"),
                       .contentType = "application/zip"});
    std::vector<std::vector<std::string>> printed;
    std::vector<std::string> reports;
    // The rows are read inside the callback because they would be gone or replaced by the time the
    // run returns.
    sink.onPost = [&](int msg, int copies, const CString& report) {
        if (msg != ISyncSink::kCmdPrint) return;
        EXPECT_EQ(copies, 1);
        reports.push_back(report.ToUtf8());
        printed.push_back(PrintRows());
    };
    busy = 1;
    Runs().Run(1014);

    // Must stop the test on failure, since the lines below index both elements.
    ASSERT_EQ(printed.size(), 2u);
    // Sorted because the order in which the bills are printed is not part of what is tested.
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed[0], (std::vector<std::string>{"0:XS-A", "1:XS-A"}));
    EXPECT_EQ(printed[1], (std::vector<std::string>{"0:XS-B", "1:XS-B", "2:XS-B"}));
    EXPECT_EQ(reports, (std::vector<std::string>{"销售单", "销售单"}));
    EXPECT_TRUE(fs::is_directory(Path("Install/Print")));
    EXPECT_TRUE(fs::is_empty(Path("Install/Print")));
    // The packets themselves wait for their application.
    EXPECT_EQ(Down().size(), 4u);
}

// Applies prepared files and checks order, refusal, quiet mode, the set-aside folder and the
// stored version. Each case runs with and without batches and must give the same result.
TEST_F(SyncDownloadTest, ApplyingTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* isClient;
        int allowed;
        int autoApply;
        std::vector<std::string> applied;
        std::set<std::string> left, inError;
        std::string jsonVer;
        bool shown;
        const char* logged;
    };
    // Sequence means the number, not the text: sorted as text the first case would give 10, 100,
    // 9, but 9, 10, 100 is required. A failing packet goes to Error and stops the run, so the
    // third file stays. Only with _ISCLIENT at 1 does JSONVER take the last part of the last
    // applied name; otherwise it stays 77. The folder Error itself counts among the names left.
    const std::vector<Case> cases = {
        {"by sequence", {"M02_CUST_K_10.json", "M02_CUST_K_9.json", "M02_CUST_K_100.json"}, "0", 1, 0,
         {"M02_CUST_K_9.json", "M02_CUST_K_10.json", "M02_CUST_K_100.json"}, {}, {}, "77", true,
         "CVelMainDlg::DoWebUpdate Success,File M02_CUST_K_100.json"},
        {"a second extension is never applied", {"M02_CUST_K_4.json.json", "M02_CUST_K_5.json"}, "0", 1, 0,
         {"M02_CUST_K_5.json"}, {"M02_CUST_K_4.json.json"}, {}, "77", true, nullptr},
        {"a failing second of three", {"M02_CUST_K_1.json", "M02_CUST_FAIL_2.json", "M02_CUST_K_3.json"}, "0", 1, 0,
         {"M02_CUST_K_1.json", "M02_CUST_FAIL_2.json"}, {"M02_CUST_K_3.json", "Error"}, {"M02_CUST_FAIL_2.json"},
         "77", true, "CVelMainDlg::DoWebUpdate ERROR,File M02_CUST_FAIL_2.json"},
        {"the extension keeps the sequence", {"M01_CUST_K_8.json", "SRV_VIP_0123456789abcdef0123456789abcdef.json"},
         "1", 1, 0, {"M01_CUST_K_8.json", "SRV_VIP_0123456789abcdef0123456789abcdef.json"}, {}, {},
         "0123456789abcdef0123456789abcdef", true, nullptr},
        {"not allowed now", {"M02_CUST_K_1.json"}, "0", 0, 0, {}, {"M02_CUST_K_1.json"}, {}, "77", false,
         "DoWebUpdate 目前不允许运行！"},
        {"quiet mode shows nothing", {"M02_CUST_K_1.json"}, "0", 1, 1, {"M02_CUST_K_1.json"}, {}, {}, "77", false,
         nullptr},
        {"nothing to apply", {}, "0", 1, 0, {}, {}, {}, "77", false, nullptr},
    };
    // Each case one packet per transaction and in batches: alike seen from
    // outside, and in batches no file goes before its batch committed.
    for (const bool batched : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(batched ? "in batches" : "one by one");
        applier.useBatches = batched;
        applier.batches.clear();
        int endedWithFilesThere = 0;
        applier.onEndBatch = [&](const std::vector<std::string>& names) {
            for (const std::string& n : names) endedWithFilesThere += fs::exists(Path("CSDataDown/" + n)) ? 1 : 0;
        };
        fs::remove_all(Path("CSDataDown"));
        fs::create_directories(Path("CSDataDown"));
        for (const auto& f : c.files) vel::testing::WriteFileBytes(Path("CSDataDown/" + f), "{\"n\":\"" + f + "\"}");
        ClearLog();
        CUtil::CreateMemoryMapping(L"_ISCLIENT", CString(c.isClient));
        // A 7 is neither of the values a run writes, so it shows whether the run touched the
        // mapping: a refused run leaves 7, any other ends with 0.
        CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"7");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"77");
        applyAllowed = c.allowed;
        autoApply = c.autoApply;
        applier.applied.clear();
        sink.items.clear();
        timers.armed.clear();
        // The object is kept in a variable, unlike the temporary ones elsewhere, because the
        // callback below asks this same run for its position and calls into it again.
        CSyncRuns runs({busy, applyAllowed, autoApply}, timers, [this] { return host; }, sink, &applier);
        std::vector<std::pair<int, int>> progress;
        std::string during;
        applier.onApply = [&] {
            progress.emplace_back(runs.ApplyPos(), runs.ApplyCount());
            during = CUtil::GetMemoryValue(L"_CLIENT_UPDATE").ToUtf8();
            // If this call were not turned away, the applied list would hold packets twice and the
            // callback would nest. The log line checked below proves that it was refused.
            runs.DoWebUpdate(); // a second application meanwhile returns at once
        };

        EXPECT_TRUE(runs.Run(1016));
        // The callback refers to locals of this turn, so it must be dropped before they go out of
        // scope.
        applier.onApply = nullptr;

        EXPECT_EQ(applier.applied, c.applied);
        // The few files of a case fit in one batch, and a failing packet is part of it too. The
        // count equals the batch size only if not one file was deleted or moved before the batch
        // ended.
        if (batched && !c.applied.empty()) {
            ASSERT_EQ(applier.batches.size(), 1u);
            EXPECT_EQ(applier.batches[0], c.applied);
            EXPECT_EQ(endedWithFilesThere, static_cast<int>(c.applied.size()));
        }
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(Path("CSDataDown"))) left.insert(e.path().filename().string());
        EXPECT_EQ(left, c.left);
        std::set<std::string> inError;
        if (fs::exists(Path("CSDataDown/Error")))
            for (const auto& e : fs::directory_iterator(Path("CSDataDown/Error"))) inError.insert(e.path().filename().string());
        EXPECT_EQ(inError, c.inError);
        EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"").ToUtf8(), c.jsonVer);
        EXPECT_EQ(sink.Count(ISyncSink::kApplying, 1), c.shown ? 1 : 0);
        EXPECT_EQ(timers.Armed(1016), c.shown ? 200 : -1);
        EXPECT_EQ(runs.ApplyCount(), 0);
        if (c.logged) EXPECT_NE(Logged().find(c.logged), std::string::npos) << Logged();
        if (!c.allowed) {
            EXPECT_EQ(CUtil::GetMemoryValue(L"_CLIENT_UPDATE"), CString(L"7"));
            EXPECT_TRUE(sink.items.empty());
            continue;
        }
        EXPECT_EQ(CUtil::GetMemoryValue(L"_CLIENT_UPDATE"), CString(L"0"));
        EXPECT_EQ(applyAllowed.load(), 1);
        // The window is enabled again and the pop-up closed in every case.
        EXPECT_EQ(sink.Count(ISyncSink::kApplying, 0), 1);
        if (!c.applied.empty()) {
            EXPECT_EQ(during, "1");
            // Counts the names with exactly one dot, as the run's total does. For
            // M02_CUST_K_4.json.json the first and last dot differ, so that case has two files but
            // a total of 1.
            const int listed = static_cast<int>(std::count_if(c.files.begin(), c.files.end(), [](const std::string& f) {
                return f.find('.') == f.rfind('.');
            }));
            ASSERT_EQ(progress.size(), c.applied.size());
            // The position starts at 1 and the total stays fixed even if the run stops early: the
            // failing second of three gives (1, 3) and (2, 3), never a third step.
            for (std::size_t i = 0; i < progress.size(); ++i)
                EXPECT_EQ(progress[i], std::make_pair(static_cast<int>(i) + 1, listed));
            EXPECT_NE(Logged().find("DoWebUpdate Is Running"), std::string::npos);
        }
        if (!c.inError.empty()) {
            ASSERT_EQ(sink.Count(ISyncSink::kMsgOpenFunc, 302), 1);
            for (const auto& item : sink.items)
                if (item.sub == 302)
                    EXPECT_EQ(item.text, "同步电脑号：M02的客户供应商资料出错，请联系Brenmora客服电话：400-000-0000");
        }
    }
}

// Batches hold at most kApplyBatchPackets; a batch that does not commit
// leaves all its files for the next run and says so.
TEST_F(SyncDownloadTest, BatchesCommitBeforeTheirFilesGo)
{
    applier.useBatches = true;
    // Five more than one batch can hold, which forces at least a second batch.
    const int total = CSyncRuns::kApplyBatchPackets + 5;
    for (int i = 1; i <= total; ++i)
        vel::testing::WriteFileBytes(Path("CSDataDown/M02_CUST_K_" + std::to_string(i) + ".json"), "{}");
    std::size_t there = 0, given = 0;
    applier.onEndBatch = [&](const std::vector<std::string>& names) {
        given += names.size();
        for (const std::string& n : names) there += fs::exists(Path("CSDataDown/" + n)) ? 1 : 0;
    };
    // As a client the run stores the sequence of what it applied, so the version ends at the last
    // file's number.
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"1");
    CSyncRuns runs({busy, applyAllowed, autoApply}, timers, [this] { return host; }, sink, &applier);
    EXPECT_TRUE(runs.Run(1016));
    EXPECT_GE(applier.batches.size(), 2u);
    for (const auto& b : applier.batches) EXPECT_LE(b.size(), static_cast<std::size_t>(CSyncRuns::kApplyBatchPackets));
    EXPECT_EQ(given, static_cast<std::size_t>(total));
    // Every file was still there when its batch ended, and the empty folder checked next shows
    // that they went only afterwards.
    EXPECT_EQ(there, static_cast<std::size_t>(total));
    EXPECT_TRUE(Down().empty());
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"").ToUtf8(), std::to_string(total));

    // The next run's batch fails to commit: nothing is deleted or set aside.
    for (const char* f : {"M02_CUST_K_301.json", "M02_CUST_K_302.json", "M02_CUST_K_303.json"})
        vel::testing::WriteFileBytes(Path(std::string("CSDataDown/") + f), "{}");
    applier.commitBatches = false;
    applier.applied.clear();
    ClearLog();
    EXPECT_TRUE(runs.Run(1016));
    // The packets do reach the applier before the commit fails, so being applied is not enough:
    // files and version must follow the commit, and the version keeps its value from the first
    // run.
    EXPECT_EQ(applier.applied.size(), 3u);
    EXPECT_EQ(Down(), (std::set<std::string>{"M02_CUST_K_301.json", "M02_CUST_K_302.json", "M02_CUST_K_303.json"}));
    EXPECT_EQ(sink.Count(ISyncSink::kMsgOpenFunc, 302), 1);
    EXPECT_NE(Logged().find("batch not committed"), std::string::npos) << Logged();
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"").ToUtf8(), std::to_string(total));
}

// A packet the database could not take stays where it is, nothing after it
// is applied, and the next run takes it again in its place: on a client the
// set-aside folder is emptied at the next login, on a host its packets come
// back out of order.
// While the start's login is owed, a run applies nothing and leaves every
// packet; once an operator has logged in, the next run applies them.
TEST_F(SyncDownloadTest, NothingIsAppliedWhileTheLoginIsOwed)
{
    const std::vector<std::string> files = {"M02_CUST_K_1.json", "M02_CUST_K_2.json"};
    for (const auto& f : files) vel::testing::WriteFileBytes(Path("CSDataDown/" + f), "{}");
    // The run gets the address of this flag, so it must outlive the runs. Setting it to 0 is
    // enough to let the next run through.
    std::atomic<int> held{1};
    auto runs = [&] {
        return CSyncRuns({busy, applyAllowed, autoApply, &held}, timers, [this] { return host; }, sink, &applier);
    };
    EXPECT_TRUE(runs().Run(1016));
    EXPECT_TRUE(applier.applied.empty());
    EXPECT_EQ(sink.Count(ISyncSink::kApplying, 1), 0);
    EXPECT_EQ(Down(), (std::set<std::string>(files.begin(), files.end())));
    held = 0;
    EXPECT_TRUE(runs().Run(1016));
    EXPECT_EQ(applier.applied, files);
    EXPECT_TRUE(Down().empty());
}

// A database failure is not a bad packet: BUSY_2 is not moved to Error as FAIL_2 is in the
// applying table, but it also ends the run, so packet 3 cannot overtake it.
TEST_F(SyncDownloadTest, ADatabaseFailureLeavesThePacketForTheNextRun)
{
    const std::vector<std::string> files = {"M02_CUST_K_1.json", "M02_CUST_BUSY_2.json", "M02_CUST_K_3.json"};
    for (const char* isClient : {"1", "0"})
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(std::string(isClient) + (batched ? " in batches" : " one by one"));
        fs::remove_all(Path("CSDataDown"));
        fs::create_directories(Path("CSDataDown"));
        for (const auto& f : files) vel::testing::WriteFileBytes(Path("CSDataDown/" + f), "{}");
        CUtil::CreateMemoryMapping(L"_ISCLIENT", CString(isClient));
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"77");
        // Resets the applier's switches and records together, including busyFails, which the end
        // of the previous turn turned off. The batch switch must therefore be set after this line.
        applier = {};
        applier.useBatches = batched;
        sink.items.clear();
        ClearLog();

        EXPECT_TRUE(Runs().Run(1016));

        EXPECT_EQ(applier.applied, (std::vector<std::string>{"M02_CUST_K_1.json", "M02_CUST_BUSY_2.json"}));
        // The work done before the failure counts even in a batch: packet 1 is gone from the
        // folder, and a client's version has moved to 1, while a host's stays 77.
        EXPECT_EQ(Down(), (std::set<std::string>{"M02_CUST_BUSY_2.json", "M02_CUST_K_3.json"}));
        EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"").ToUtf8(), *isClient == '1' ? "1" : "77");
        ASSERT_EQ(sink.Count(ISyncSink::kMsgOpenFunc, 302), 1);
        for (const auto& item : sink.items)
            if (item.sub == 302)
                EXPECT_EQ(item.text, "同步电脑号：M02的客户供应商资料时数据库忙或出错（如磁盘已满），本次同步已停止，"
                                     "下次同步时将重新执行。");
        EXPECT_NE(Logged().find("DoWebUpdate DATABASE ERROR,File M02_CUST_BUSY_2.json"), std::string::npos)
            << Logged();
        EXPECT_EQ(sink.Count(ISyncSink::kApplying, 0), 1);
        EXPECT_EQ(CUtil::GetMemoryValue(L"_CLIENT_UPDATE"), CString(L"0"));

        // The database free again: the rest goes in, in order.
        applier.applied.clear();
        applier.busyFails = false;
        EXPECT_TRUE(Runs().Run(1016));
        // The packet that failed comes first again, ahead of packet 3, which was not tried in the
        // first run.
        EXPECT_EQ(applier.applied, (std::vector<std::string>{"M02_CUST_BUSY_2.json", "M02_CUST_K_3.json"}));
        EXPECT_TRUE(Down().empty());
    }
}

// An exception out of a run's work ends that run only: the program goes on,
// the window is enabled again, saves write their packets again and the
// next runs start as usual.
TEST_F(SyncDownloadTest, AnExceptionEndsOnlyTheRun)
{
    struct Case {
        const char* name;
        int kind;
        int autoApply;
        int timer; // the timer armed again, 0 for none
    };
    const Case cases[] = {
        {"applying", 1016, 0, 0},
        {"applying at once after a download", 1014, 1, 1014},
    };
    for (const bool batched : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(batched ? "in batches" : "one by one");
        FreshServer({.body = Zip({{"M02_CUST_K1_1.json", "{}"}}, "one"), .contentType = "application/zip"});
        // Run 1016 downloads nothing, so its packet is placed by hand; for 1014 the same packet
        // comes out of the served archive.
        if (c.kind == 1016) vel::testing::WriteFileBytes(Path("CSDataDown/M02_CUST_K1_1.json"), "{}");
        CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
        CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"0");
        applier = {};
        applier.useBatches = batched;
        // Thrown from inside the applier, in the middle of the work, when the window is disabled
        // and a batch may be open, so everything checked below depends on the run's own clean-up.
        applier.onApply = [] { throw std::runtime_error("worker fault"); };
        autoApply = c.autoApply;
        sink.items.clear();
        timers.armed.clear();
        busy = 1;

        EXPECT_NO_THROW(Runs().Run(c.kind));

        EXPECT_EQ(applier.applied.size(), 1u);
        // An open batch is undone, not left holding the database.
        EXPECT_FALSE(applier.inBatch);
        // The packet is neither deleted nor set aside in Error, since an exception says nothing
        // about whether its content is bad.
        EXPECT_EQ(Down(), (std::set<std::string>{"M02_CUST_K1_1.json"}));
        EXPECT_EQ(CUtil::GetMemoryValue(L"_CLIENT_UPDATE"), CString(L"0"));
        EXPECT_EQ(sink.Count(ISyncSink::kApplying, 0), 1);
        EXPECT_EQ(applyAllowed.load(), 1);
        // Only the 1014 run is checked for releasing busy; the 1016 run is not expected to change
        // it here.
        if (c.kind == 1014) EXPECT_EQ(busy.load(), 0);
        if (c.timer) EXPECT_EQ(timers.Armed(c.timer), 120000);
        EXPECT_NE(Logged().find("worker fault"), std::string::npos) << Logged();

        // The next application runs and takes the packet.
        applier = {};
        EXPECT_TRUE(Runs().Run(1016));
        EXPECT_EQ(applier.applied, (std::vector<std::string>{"M02_CUST_K1_1.json"}));
        EXPECT_TRUE(Down().empty());
    }
    autoApply = 0;
}

} // namespace
