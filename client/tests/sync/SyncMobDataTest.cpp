// The mobile-report service: its switch, run 1010 and what it hands to the
// report sender, and an hour of the service's runs played by a scheduler.
#include "SyncTestSupport.h"

#include "JsonHelper.h"

namespace {

namespace fs = std::filesystem;
using vel::testing::StandInAnswer;
using SyncMobDataTest = synctest::MobRunsTest;

TEST_F(SyncMobDataTest, SwitchArmsAndKillsTheServiceTimers)
{
    const std::map<int, int> on = {{1010, 300000}, {1017, 180000}, {1018, 240000}};
    timers.SetTimer(1019, 600000);
    for (int i = 0; i < 2; ++i) {
        timers.SetTimer(1010, 5);
        CSyncRuns::SetMobDataSyncOnOff(timers, true);
        for (const auto& [id, ms] : on) EXPECT_EQ(timers.Armed(id), ms) << id;
        EXPECT_EQ(CUtil::GetMemoryValue(L"_MOBDATASTATUS"), L"1");
    }
    EXPECT_EQ(timers.armed.size(), 4u);
    CSyncRuns::SetMobDataSyncOnOff(timers, false);
    EXPECT_EQ(timers.armed, (std::map<int, int>{{1019, 600000}}));
    EXPECT_EQ(CUtil::GetMemoryValue(L"_MOBDATASTATUS"), L"0");

    CSyncRuns::SetWebSyncOnOff(timers, true);
    EXPECT_EQ(timers.armed, (std::map<int, int>{{1013, 240000}, {1014, 120000}, {1019, 600000}}));
    CSyncRuns::SetWebSyncOnOff(timers, false);
    EXPECT_EQ(timers.armed, (std::map<int, int>{{1019, 600000}}));
}

struct MobRunCase {
    const char* name;
    const char* isClient;
    const wchar_t* alias;
    bool heldElsewhere;
    const char* answer; // pcDbVersionCheck's reply; "": none (the transfer fails)
    bool buildOk;
    // Expected:
    int changeRuns, builds, baseSends;
    int timer1010;
    bool popup;
    const char* logged;
};

TEST_F(SyncMobDataTest, Run1010Table)
{
    const std::vector<MobRunCase> cases = {
        {"server holds the base", "0", L"总店", false, "1", true, 1, 0, 0, 300000, false, "MOB JSON RUN"},
        {"no answer still sends changes", "0", L"总店", false, "", true, 1, 0, 0, 300000, false, "MOB SEND ERROR !"},
        {"server needs a base", "0", L"总店", false, "0", true, 0, 1, 1, 300000, true, "MOB DB RUN"},
        {"server lost the base", "0", L"总店", false, "2", true, 0, 1, 1, 300000, true, "CHECK BASEDBVER : "},
        {"a failed build sends nothing", "0", L"总店", false, "0", false, 0, 1, 0, 300000, true, "MOB DB RUN"},
        {"held elsewhere: only the timer", "0", L"总店", true, "1", true, 0, 0, 0, 300000, false, nullptr},
        {"extension machine", "1", L"总店", false, "1", true, 0, 0, 0, -1, false, "开始发送手机版数据！"},
        {"no alias", "0", L"", false, "1", true, 0, 0, 0, -1, false, "店铺别名为空，不允许自动上传"},
    };
    for (const MobRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        server = std::make_unique<vel::testing::StandInServer>();
        vel::testing::UseMobServer(*server);
        if (*c.answer) server->SetAnswer("/velhubMob/pcDbVersionCheck", {.body = c.answer});
        else server->SetAnswer("/velhubMob/pcDbVersionCheck", {.status = 500, .body = "x"});
        CUtil::CreateMemoryMapping(L"_ISCLIENT", CString(c.isClient));
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"");
        host.strShopAlias = c.alias;
        mobSender = std::make_shared<synctest::RecordingMobSender>();
        mobSender->heldElsewhere = c.heldElsewhere;
        mobSender->buildOk = c.buildOk;
        // While the base is built the popup is up and timer 1020 follows the job.
        int timer1020 = -2;
        std::size_t itemsAtBuild = 0;
        mobSender->onBuild = [&] {
            timer1020 = timers.Armed(1020);
            itemsAtBuild = sink.items.size();
        };
        sink.items.clear();
        ResetTimers();
        ClearLog();
        mobBusy = 1;

        MobRuns()->Run(1010);

        EXPECT_EQ(mobSender->changeRuns, c.changeRuns);
        EXPECT_EQ(mobSender->builds, c.builds);
        EXPECT_EQ(mobSender->baseSends, c.baseSends);
        EXPECT_TRUE(mobSender->heldWhileSending);
        EXPECT_FALSE(mobSender->held);
        EXPECT_EQ(timers.Armed(1010), c.timer1010);
        EXPECT_EQ(mobBusy.load(), 0);
        EXPECT_NE(Logged().find("开始发送手机版数据！"), std::string::npos);
        if (c.logged) EXPECT_NE(Logged().find(c.logged), std::string::npos) << Logged();
        const bool asked = std::string(c.isClient) == "0" && *c.alias && !c.heldElsewhere;
        EXPECT_EQ(server->Count("/velhubMob/pcDbVersionCheck"), asked ? 1 : 0);
        if (asked) {
            // A first run makes the base version before it asks.
            const CString base = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"");
            EXPECT_EQ(base.GetLength(), 32);
            EXPECT_NE(server->Last("/velhubMob/pcDbVersionCheck").target.find(base.ToUtf8()), std::string::npos);
        }
        if (c.popup) {
            ASSERT_EQ(sink.items.size(), 2u);
            EXPECT_EQ(itemsAtBuild, 1u);
            EXPECT_EQ(sink.items[0].msg, ISyncSink::kLoading);
            EXPECT_EQ(sink.items[0].sub, 1);
            EXPECT_EQ(sink.items[0].text, "正在同步移动报表数据,请稍等......");
            EXPECT_EQ(sink.items[1].msg, ISyncSink::kLoading);
            EXPECT_EQ(sink.items[1].sub, 0);
            EXPECT_EQ(timer1020, 100);
        } else {
            EXPECT_EQ(sink.Count(ISyncSink::kLoading, 1), 0);
        }
    }
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
}

// The window's scheduler played on a clock of its own: the earliest armed
// timer fires, is killed and its run made; the runs' pauses move the clock.
class ScheduledTimers : public synctest::RecordingTimers {
public:
    void SetTimer(int nId, int nElapseMs) override
    {
        RecordingTimers::SetTimer(nId, nElapseMs);
        due[nId] = now + nElapseMs;
    }
    void KillTimer(int nId) override
    {
        RecordingTimers::KillTimer(nId);
        due.erase(nId);
    }
    void Pause(int nMs) override
    {
        RecordingTimers::Pause(nMs);
        now += nMs;
    }
    // The next timer due, or 0 when none is armed; the clock moves to it.
    int FireNext()
    {
        if (due.empty()) return 0;
        auto next = std::min_element(due.begin(), due.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        const int id = next->first;
        now = std::max(now, next->second);
        KillTimer(id);
        return id;
    }
    long long now = 0;
    std::map<int, long long> due;
};

// An hour of the mobile service, switched on at start-up, with changes made
// here and in another shop along the way: each change goes where it belongs
// exactly once.
TEST_F(SyncMobDataTest, AnHourOfRuns)
{
    ScheduledTimers clock;
    auto runs = std::make_unique<CSyncRuns>(SyncFlags{busy, applyAllowed, autoApply, nullptr, &mobBusy}, clock,
                                            [this] { return host; }, sink, &applier);
    runs->SetMobSender(mobSender);
    fs::create_directories(Path("userPicFolderUp"));
    fs::create_directories(Path("userPicFolder"));
    server->SetPicture("boss", "shop2-a.jpg", "PICTURE-OF-SHOP-2");
    server->SetAnswerOnce("/velhubMob/pcDbVersionCheck", {.body = "0"});
    // The service holds the base the sender sends.
    mobSender->onSendBase = [&] {
        server->SetMobBase("boss", host.strShopAlias.ToUtf8(),
                           CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"").ToUtf8());
    };
    for (const char* path : {"/velhubMob/intf_queryVipcardOtherSPOpt", "/velhubMob/intf_queryShopCard"})
        server->SetAnswer(path, {.body = "000"});
    AddCards(1, 4);
    mobSender->Change("sale-1");

    // What happens when, in ms after start-up.
    struct Event {
        long long at;
        std::function<void()> what;
        bool done = false;
    };
    std::vector<Event> events = {
        // A product saved with a picture: in the folder, and queued.
        {5 * 60000,
         [&] {
             vel::testing::WriteFileBytes(Path("userPicFolder/P1.jpg"), "MY-PICTURE");
             vel::testing::WriteFileBytes(Path("userPicFolderUp/P1.jpg"), "MY-PICTURE");
         }},
        {12 * 60000, [&] { mobSender->Change("sale-2"); }},
        {20 * 60000, [&] { server->SetPicture("boss", "shop2-b.jpg", "ANOTHER-PICTURE"); }},
        {25 * 60000, [&] { AddCards(4, 6); }},
        {31 * 60000,
         [&] {
             server->SetAnswerOnce("/velhubMob/intf_queryVipcardOtherSPOpt",
                                   {.body = vel::testing::MobCardData(
                                        *server, "{\"cardOptList\":[{\"CardNo\":\"000009\"}],\"searchTime\":\"S1\"}")});
         }},
        {40 * 60000, [&] {
             mobSender->Change("receipt-3");
             mobSender->Change("sale-4");
         }}};

    clock.SetTimer(1019, 30000);
    CSyncRuns::SetMobDataSyncOnOff(clock, true);
    std::map<int, int> ran;
    mobBusy = 0;
    while (true) {
        // The scheduler's flag for the card runs, as the window sets it.
        const auto next = std::min_element(clock.due.begin(), clock.due.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        ASSERT_NE(next, clock.due.end());
        if (next->second > 3600000) break;
        for (Event& e : events)
            if (!e.done && e.at <= next->second) {
                e.what();
                e.done = true;
            }
        const int kind = clock.FireNext();
        if (kind == 1020) {
            // The window's progress timer: it follows the job until 100.
            ++ran[kind];
            if (mobSender->Progress() < 100) clock.SetTimer(1020, 100);
            continue;
        }
        if (kind == 1017 || kind == 1018) {
            ASSERT_EQ(mobBusy.load(), 0);
            mobBusy = 1;
        }
        ASSERT_TRUE(runs->Run(kind)) << kind << " at " << clock.now;
        ++ran[kind];
        // Every run of the service arms its own timer again.
        ASSERT_TRUE(clock.due.count(kind)) << kind;
    }
    // The periods count from the end of each run.
    EXPECT_EQ(ran[1010], 12);
    EXPECT_EQ(ran[1017], 20);
    EXPECT_EQ(ran[1018], 15);
    EXPECT_EQ(ran[1019], 6);
    EXPECT_EQ(ran[1020], 1);

    // Pictures: each fetched once, the one made here sent once.
    auto countRequests = [&](const std::string& path, const std::string& field, const std::string& value) {
        int n = 0;
        for (const auto& r : server->Requests()) n += r.path == path && r.Field(field) == value;
        return n;
    };
    EXPECT_EQ(countRequests("/velhubMob/pcDownload", "downloadFileName", "shop2-a.jpg"), 1);
    EXPECT_EQ(countRequests("/velhubMob/pcDownload", "downloadFileName", "shop2-b.jpg"), 1);
    EXPECT_EQ(countRequests("/velhubMob/pcUpload", "fileName", "P1.jpg"), 1);
    EXPECT_EQ(vel::testing::ReadFileBytes(Path("userPicFolder/shop2-b.jpg")), "ANOTHER-PICTURE");
    EXPECT_FALSE(fs::exists(Path("userPicFolderUp/P1.jpg")));
    // The picture sent from here comes back listed, and is current already.
    EXPECT_EQ(countRequests("/velhubMob/pcDownload", "downloadFileName", "P1.jpg"), 0);

    // Cards: each card in exactly one upload.
    std::map<std::string, int> cardSent;
    for (const auto& r : server->Requests()) {
        if (r.path != "/velhubMob/pcUpload" || r.Field("uploadType") != "addVipcardInfo") continue;
        Json::Value doc;
        ASSERT_TRUE(CJsonHelper::ParseJsonData(CString(r.uploadData.c_str()), doc));
        for (const Json::Value& row : doc["contents"]) ++cardSent[row["CardNo"].asString()];
    }
    EXPECT_EQ(cardSent, (std::map<std::string, int>{
                            {"000001", 1}, {"000002", 1}, {"000003", 1}, {"000004", 1}, {"000005", 1}}));
    // The other shops' operations: one packet for the one answer that had some.
    int packets = 0;
    for (const auto& e : fs::directory_iterator(Path("CSDataDown")))
        packets += e.path().filename().string().find("_VIPOPTLIST_") != std::string::npos;
    EXPECT_EQ(packets, 1);
    EXPECT_EQ(sink.Count(ISyncSink::kMobHot, 1), 1);

    // Mobile data: the first run sent a base, the later ones the changes,
    // each once; the lock was held for every send and is free again.
    EXPECT_EQ(mobSender->builds, 1);
    EXPECT_EQ(mobSender->baseSends, 1);
    EXPECT_EQ(mobSender->sent, (std::vector<std::string>{"sale-1", "sale-2", "receipt-3", "sale-4"}));
    EXPECT_TRUE(mobSender->heldWhileSending);
    EXPECT_FALSE(mobSender->held);
    EXPECT_TRUE(server->Problems().empty()) << server->Problems().front();
}

} // namespace
