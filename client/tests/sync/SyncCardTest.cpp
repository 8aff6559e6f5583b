// The member cards shared through the mobile service: the upload of the
// cards and operations made here (run 1017) and the packets of what the
// other shops did (run 1018), against the stand-in.
#include "SyncTestSupport.h"

#include "DBAdapter.h"
#include "FileSyncWatch.h"
#include "SqlEscape.h"
#include "JsonHelper.h"
#include "MobServiceStandIn.h"
#include "VelDataCommonPacket.h"
#include "VelMainBLL.h"

#include <json/json.h>

namespace {

namespace fs = std::filesystem;
using vel::testing::StandInAnswer;

class SyncCardTest : public synctest::MobRunsTest {
protected:
    // The uploads of one kind, as the service got them.
    std::vector<Json::Value> Uploads(const std::string& type) const
    {
        std::vector<Json::Value> out;
        for (const auto& r : server->Requests())
            if (r.path == "/velhubMob/pcUpload" && r.Field("uploadType") == type) {
                Json::Value doc;
                // A text that does not parse is reported here without leaving the loop, so the
                // number of uploads a test counts stays right.
                EXPECT_TRUE(CJsonHelper::ParseJsonData(CString((r.uploadData).c_str()), doc)) << r.uploadData;
                // The key is added by the test, not sent by the client. It keeps the upload's file
                // name beside its contents.
                doc["#file"] = r.uploadName;
                out.push_back(doc);
            }
        return out;
    }
    bool InstallHoldsJson() const
    {
        // The directory iterator throws on a missing folder, so a folder not yet created counts as
        // holding nothing.
        if (!fs::exists(Path("install"))) return false;
        for (const auto& e : fs::directory_iterator(Path("install")))
            if (e.path().extension() == ".json") return true;
        return false;
    }
};

TEST_F(SyncCardTest, NothingWaitingSendsNothing)
{
    // A run with nothing to send still arms its next turn; without that, cards saved later would
    // have no run to take them up.
    MobRuns()->Run(1017);
    EXPECT_EQ(server->Count("/velhubMob/pcUpload"), 0);
    EXPECT_FALSE(InstallHoldsJson());
    EXPECT_EQ(mobBusy.load(), 0);
    EXPECT_EQ(timers.Armed(1017), 180000);
}

// A backlog drains a batch a run, and only a stored upload stamps rows.
TEST_F(SyncCardTest, BacklogDrainsInBatches)
{
    // The end of the range is left out: 1 to 1501 makes 1500 cards.
    AddCards(1, 1501);
    // One row is one run: the answer it gets, the cards it sends and the cards still waiting after
    // it.
    struct Step {
        const char* reply; // "": the service stores it
        std::size_t sent;
        int waitingAfter;
    };
    // The refused run sends 1000 cards and stamps none, so 1500 still wait. The stored ones then
    // take 1000 and 500, and the fourth run finds nothing and sends nothing.
    const std::vector<Step> steps = {{"002", 1000, 1500}, {"", 1000, 500}, {"", 500, 0}, {"", 0, 0}};
    std::size_t before = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string("reply ") + s.reply + " sends " + std::to_string(s.sent));
        if (*s.reply) server->SetAnswerOnce("/velhubMob/pcUpload", {.body = s.reply});
        ResetTimers();
        // The flag is raised by hand, as it would be when a run is started, so that the zero
        // checked below shows that the run itself lowered it.
        mobBusy = 1;
        MobRuns()->Run(1017);
        const auto ups = Uploads("addVipcardInfo");
        // The count grows 1, 2, 3 and stays 3 for the empty run. It is fatal because back() below
        // needs an upload to look at.
        ASSERT_EQ(ups.size(), before + (s.sent ? 1 : 0));
        if (s.sent) {
            const Json::Value& doc = ups.back();
            EXPECT_EQ(doc["contents"].size(), s.sent);
            EXPECT_EQ(doc["userName"].asString(), "boss");
            EXPECT_EQ(doc["ClientNo"].asString(), "M01");
            EXPECT_EQ(server->Last("/velhubMob/pcUpload").Field("shopName"), "总店");
        }
        before = ups.size();
        EXPECT_EQ(Waiting(L"T_VipCard"), s.waitingAfter);
        // This holds for the refused upload too: its file goes as well, and the next run makes the
        // text anew from the waiting rows.
        EXPECT_FALSE(InstallHoldsJson());
        EXPECT_EQ(mobBusy.load(), 0);
        EXPECT_EQ(timers.Armed(1017), 180000);
    }
    EXPECT_TRUE(server->Problems().empty());
    // Stamped rows carry the time of the upload.
    EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarStr(L"SELECT MIN(LENGTH(UpdateDate)) FROM T_VipCard"), L"19");
}

// The file goes up as the text was made: a value holding a quote or a
// backslash arrives as it is stored; the file name's range is a safe key.
TEST_F(SyncCardTest, UploadedTextKeepsEveryValue)
{
    AddCards(1, 2, "王\"五\\六");
    CDBAdapter::GetInstance()->ExecDML(L"UPDATE T_VipCard SET CardNo='../x/1' WHERE ID=1");
    MobRuns()->Run(1017);
    const auto ups = Uploads("addVipcardInfo");
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0]["contents"][0]["CustName"].asString(), "王\"五\\六");
    // The file stayed in install: the card number's separators are gone.
    const std::string path = ups[0]["#file"].asString();
    // The upload name is a whole path with backslashes, so the file name starts after the last
    // one.
    const std::string file = path.substr(path.find_last_of('\\') + 1);
    EXPECT_EQ(path.substr(0, path.size() - file.size()), Folder().ToUtf8() + "\\install\\") << path;
    EXPECT_EQ(file.find('/'), std::string::npos) << file;
    // One card is both the first and the last of the range: "../x/1" becomes ".._x_1" and stands
    // on both sides of the dash. Finding the prefix from position 0 means the name starts with it.
    EXPECT_EQ(file.rfind("M01_VIPCARDINFO_.._x_1-.._x_1_", 0), 0u) << file;
    EXPECT_EQ(Waiting(L"T_VipCard"), 0);
}

// A card saved again while its upload is under way was sent as it was
// before: it keeps waiting, so the new state goes up next time.
TEST_F(SyncCardTest, CardSavedDuringUploadIsNotStamped)
{
    // Cards 1, 2 and 3.
    AddCards(1, 4);
    server->SetAnswerOnce("/velhubMob/pcUpload", HeldUpload());
    std::thread worker([this] { MobRuns()->Run(1017); });
    // The change to card 2 must come after the upload was asked for; made earlier, it would simply
    // be part of what is sent. The check is not fatal, since leaving the test with the thread
    // unjoined would terminate the process.
    EXPECT_TRUE(UploadAsked());
    CDBAdapter::GetInstance()->ExecDML(L"UPDATE T_VipCard SET LeaveAmount=50,UpdateDate='' WHERE ID=2");
    // The answer is let go before the join, as the worker cannot finish its run while the upload
    // is held.
    ReleaseUpload();
    worker.join();
    // Cards 1 and 3 are stamped by the stored upload, and card 2 alone keeps its empty date.
    EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarStr(
                  L"SELECT GROUP_CONCAT(ID) FROM T_VipCard WHERE IFNULL(UpdateDate,'')=''"),
              L"2");
    MobRuns()->Run(1017);
    const auto ups = Uploads("addVipcardInfo");
    ASSERT_EQ(ups.size(), 2u);
    // Only card 2 goes up again, so a stamped card is not sent twice.
    ASSERT_EQ(ups[1]["contents"].size(), 1u);
    EXPECT_EQ(ups[1]["contents"][0]["ID"].asString(), "2");
    EXPECT_EQ(Waiting(L"T_VipCard"), 0);
}

TEST_F(SyncCardTest, OperationsGoUpTheirOwnWay)
{
    CDBAdapter::GetInstance()->ExecDML(
        L"INSERT INTO T_VipCardOptList (OptID,CardNo,ShopName,OptType,AddAmount) VALUES ('O1','000001','总店',1,100)");
    MobRuns()->Run(1017);
    const auto ups = Uploads("addVipcardOpt");
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0]["contents"][0]["OptID"].asString(), "O1");
    // The name's range is made of card numbers here as well, not of operation numbers; with one
    // row both ends are 000001.
    EXPECT_NE(ups[0]["#file"].asString().find("_VIPOPTLIST_000001-000001_"), std::string::npos);
    EXPECT_EQ(Waiting(L"T_VipCardOptList"), 0);
    EXPECT_TRUE(server->Problems().empty());
}

// What sets the download operations apart, so that one test body can run them all. The first two
// share list and data type and differ in endpoint and time key.
struct DownloadOp {
    const char* name;
    // Returns 1 when a packet was written and 0 when none was.
    int (*op)();
    // The setting whose value goes out as searchTime and which takes the new time after a success.
    const wchar_t* timeKey;
    const char* path;
    const char* list;
    const char* dataType;
};

const std::vector<DownloadOp>& DownloadOps()
{
    static const std::vector<DownloadOp> ops = {
        {"operations", &CVelMainBLL::GetVipCardOpt, L"VIPLASTUPDATETIME", "/velhubMob/intf_queryVipcardOtherSPOpt",
         "cardOptList", "VIPOPTLIST"},
        {"brand operations", &CVelMainBLL::GetVipCardQCOpt, L"QCVIPLASTUPDATETIME",
         "/velhubMob/intf_queryVipcardOptQc", "cardOptList", "VIPOPTLIST"},
        {"card base data", &CVelMainBLL::GetVipCardBaseInfo, L"VIPBASELASTUPDATETIME", "/velhubMob/intf_queryShopCard",
         "cardInfoList", "VIPCARDBASEINFO"},
    };
    return ops;
}

std::vector<fs::path> DownPackets(const std::string& folder)
{
    // A folder that is missing gives an empty list, which is the normal state after a download
    // that wrote nothing. The order of the files is unspecified.
    std::vector<fs::path> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(e.path());
    return out;
}

TEST_F(SyncCardTest, DownloadTable)
{
    struct Reply {
        const char* name;
        const wchar_t* shop;
        bool withList;
        const char* searchTime; // nullptr: none
        const char* raw;        // a plain answer instead of card data
        // Serves twice: as the operation's return value and as the number of packets that may
        // appear.
        int result;
    };
    const std::vector<Reply> replies = {
        {"with list and time", L"总店", true, "2026-12-01 08:00:00", nullptr, 1},
        {"without time", L"总店", true, nullptr, nullptr, 1},
        {"without the list", L"总店", false, "2026-12-01 08:00:00", nullptr, 0},
        {"no shop name", L"", true, "2026-12-01 08:00:00", nullptr, 0},
        {"account unknown", L"总店", true, nullptr, "001", 0},
        {"server error", L"总店", true, nullptr, "002", 0},
    };
    for (const DownloadOp& op : DownloadOps()) {
        for (const Reply& r : replies) {
            SCOPED_TRACE(std::string(op.name) + ": " + r.name);
            server = std::make_unique<vel::testing::StandInServer>();
            vel::testing::UseMobServer(*server);
            fs::remove_all(Path("CSDataDown"));
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", r.shop);
            CUtil::SetVelClientINIVal(L"SYSCONFIG", op.timeKey, L"2026-11-30 00:00:00");
            std::string doc = "{";
            // The remark holds an escaped quote, so the comparison of Data below also shows that
            // the value survives being written into the packet.
            if (r.withList) doc += "\"" + std::string(op.list) + "\":[{\"CardNo\":\"000001\",\"Remark\":\"a\\\"b\"}]";
            else doc += "\"other\":[]";
            if (r.searchTime) doc += ",\"searchTime\":\"" + std::string(r.searchTime) + "\"";
            doc += "}";
            server->SetAnswer(op.path, {.body = r.raw ? r.raw : vel::testing::MobCardData(*server, doc)});
            ClearLog();

            // Taken on both sides of the call, as a reply without a time makes the operation store
            // the current one, which must lie between the two.
            const std::string before = CUtil::GetCurDateTimeString(1).ToUtf8();
            vel::testing::fault::WatchNaming(Path("CSDataDown"));
            EXPECT_EQ(op.op(), r.result);
            // A packet appears under its name whole and synced, never in part.
            EXPECT_EQ(vel::testing::fault::Namings(), r.result);
            EXPECT_EQ(vel::testing::fault::UnsyncedNamings(), std::vector<std::string>());
            vel::testing::fault::WatchNaming(std::string());
            const std::string after = CUtil::GetCurDateTimeString(1).ToUtf8();

            // Without a shop name the operation gives up before asking the service.
            EXPECT_EQ(server->Count(op.path), *r.shop ? 1 : 0);
            if (*r.shop) {
                const auto req = server->Last(op.path);
                EXPECT_EQ(req.Field("userName"), "boss");
                EXPECT_EQ(req.Field("searchTime"), "2026-11-30 00:00:00");
            }
            const auto packets = DownPackets(Path("CSDataDown"));
            const std::string time = CUtil::GetVelClientINIVal(L"SYSCONFIG", op.timeKey, L"").ToUtf8();
            if (r.result == 0) {
                EXPECT_TRUE(packets.empty());
                // The old time stays after a failure, so the next request covers the same span
                // again and no operation is skipped.
                EXPECT_EQ(time, "2026-11-30 00:00:00");
                continue;
            }
            ASSERT_EQ(packets.size(), 1u);
            const std::string name = packets[0].filename().string();
            EXPECT_EQ(name.rfind("M01_" + std::string(op.dataType) + "_", 0), 0u) << name;
            // For VIPOPTLIST this is 4 + 10 + 1 + 32 + 5 = 52 characters.
            EXPECT_EQ(name.size(), std::string("M01_").size() + std::strlen(op.dataType) + 1 + 32 + 5) << name;
            Json::Value env;
            ASSERT_TRUE(CJsonHelper::ParseJsonData(CString((vel::testing::ReadFileBytes(packets[0].string()).c_str())), env));
            EXPECT_EQ(env["DataType"].asString(), op.dataType);
            EXPECT_EQ(env["AUD"].asString(), "U");
            Json::Value sent;
            ASSERT_TRUE(CJsonHelper::ParseJsonData(CString((doc).c_str()), sent));
            // Compared as parsed values, so spacing and the order of keys do not matter. Data is
            // the whole answer document, its searchTime included.
            EXPECT_EQ(env["Data"], sent);
            if (r.searchTime) {
                EXPECT_EQ(time, r.searchTime);
            } else {
                EXPECT_GE(time, before);
                EXPECT_LE(time, after);
            }
        }
    }
    EXPECT_TRUE(server->Problems().empty());
}

// Run 1018: the brand endpoint only in the brand build, one packet per
// kind with names of their own, the button lit for each.
TEST_F(SyncCardTest, DownloadRunTable)
{
    struct Case {
        const wchar_t* brand;
        int qcRequests;
    };
    for (const Case& c : {Case{L"", 0}, Case{L"TAMWERIK", 1}}) {
        SCOPED_TRACE(CString(c.brand).ToUtf8());
        server = std::make_unique<vel::testing::StandInServer>();
        vel::testing::UseMobServer(*server);
        fs::remove_all(Path("CSDataDown"));
        CUtil::CreateMemoryMapping(L"_VELCUSTVER", c.brand);
        // A marker no reply contains: it survives if the brand operation was not run, and becomes
        // T1 if it was.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"QCVIPLASTUPDATETIME", L"untouched");
        // The lists are empty but present, and that is enough for a packet; only a missing list
        // counts as a failure. The brand endpoint gets an answer in both cases, so only the
        // client's choice decides whether it is asked.
        for (const DownloadOp& op : DownloadOps())
            server->SetAnswer(op.path, {.body = vel::testing::MobCardData(
                                            *server, "{\"" + std::string(op.list) + "\":[],\"searchTime\":\"T1\"}")});
        sink.items.clear();
        ResetTimers();
        mobBusy = 1;

        MobRuns()->Run(1018);

        EXPECT_EQ(server->Count("/velhubMob/intf_queryVipcardOptQc"), c.qcRequests);
        EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"QCVIPLASTUPDATETIME", L"").ToUtf8(),
                  c.qcRequests ? "T1" : "untouched");
        const auto packets = DownPackets(Path("CSDataDown"));
        std::set<std::string> names;
        for (const auto& p : packets) names.insert(p.filename().string());
        // Two packets without the brand and three with it.
        EXPECT_EQ(names.size(), static_cast<std::size_t>(2 + c.qcRequests));
        // The count stays at 2 in the brand case, although three packets arrive there.
        EXPECT_EQ(sink.Count(ISyncSink::kMobHot, 1), 2);
        EXPECT_EQ(mobBusy.load(), 0);
        EXPECT_EQ(timers.Armed(1018), 240000);
        // Each packet reaches the applier whole.
        for (const auto& p : packets) {
            Json::Value env;
            EXPECT_TRUE(CJsonHelper::ParseJsonData(CString((vel::testing::ReadFileBytes(p.string()).c_str())), env));
            EXPECT_TRUE(env["Data"].isObject());
        }
    }
    // The mapping outlives the loop, so the brand is taken back for whatever runs later in this
    // process.
    CUtil::CreateMemoryMapping(L"_VELCUSTVER", L"");
}

} // namespace

namespace {

// Without an account or a shop name a card or report run does nothing, but
// the scheduler's flag is given back: else no card run would start again.
TEST_F(SyncCardTest, RunsWithoutAccountGiveTheirFlagBack)
{
    AddCards(1, 2);
    struct Case {
        const wchar_t* user;
        const wchar_t* shop;
    };
    for (int kind : {1010, 1017, 1018}) {
        // Each case lacks exactly one of the two, so either alone must be enough to stop a run.
        for (const Case& c : {Case{L"", L"总店"}, Case{L"boss", L""}}) {
            SCOPED_TRACE(std::to_string(kind) + (*c.user ? " without shop" : " without account"));
            host.strUser = c.user;
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", c.shop);
            mobBusy = 1;
            ResetTimers();
            // Run reports true although nothing was sent, so its result does not tell whether work
            // was done.
            EXPECT_TRUE(MobRuns()->Run(kind));
            EXPECT_EQ(mobBusy.load(), 0);
            // Unlike a run that finds nothing waiting, these arm no timer of their own.
            EXPECT_TRUE(timers.armed.empty());
        }
    }
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_EQ(mobSender->takes, 0);
    // The one card made above is still unstamped and goes up once account and shop name are there.
    EXPECT_EQ(Waiting(L"T_VipCard"), 1);
}

} // namespace
