// The card window's dealings with the mobile service against the stand-in
// server: fetch, reconcile, deletions and member photos.
#include "CustTestFixture.h"

#include "CustomerBLL.h"
#include "MobServiceStandIn.h"
#include "VelDataCommon.h"
#include "VelServerUrlEx.h"
#include "vipcard/VipCardServer.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace vel::testing {
namespace {

// WM_USER is 0x0400, so this comes to 1101, in the range a window class may use for itself; a
// system message cannot be mistaken for it.
const UINT kPhotoMsg = 0x0400 + 77;

// A real window is needed because the card object announces a photo to a window handle. It counts
// the announcements and remembers whether each was handled on the thread that built it. A posted
// message is counted only once the test pumps its queue.
class PhotoNotifyWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kPhotoMsg) {
            // Posted by the worker, handled here on the user-interface thread.
            ++received;
            // The flag is sticky: one message handled on another thread leaves it false for the
            // rest of the test.
            onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int received = 0;
    bool onUiThread = true;
    // Taken when the fixture is built, which happens on the same thread that runs the test body
    // and pumps the messages.
    std::thread::id uiThread = std::this_thread::get_id();
};

// The complete answer for one card. Its two type entries give the balance the tests expect:
// optType 0 brings 100 plus 10 free, optType 1 takes 30, so 100 + 10 - 30 = 80 remains.
const char* const kCard =
    R"({"cardInfo":{"cardID":"WEB1","custCode":"WC1","c_CustName":"网客","c_shopName":"总店","cardNo":"9901",)"
    R"("cardType":"1024","shopName":"总店","c_CustCode":"WC1","c_CustPic":"WC1","c_Tel":"1380"},)"
    R"("cardOptTypeList":[{"cardType":1024,"optType":0,"addAmount":100,"freeAmount":10},)"
    R"({"cardType":1024,"optType":1,"addAmount":30}],"cardOptList":[]})";

class VipCardServerTest : public CustWindowTest {
protected:
    static constexpr const char* kQueryPath = "/velhubMob/intf_queryVipcardInfo";
    static constexpr const char* kPhotoPath = "/velhubMob/pcDownload";
    static constexpr const char* kDeletePath = "/velhubMob/intf_updateVipcard";
    // The order matters: the server must exist before the settings are pointed at it, and the
    // window before the card object, which is given its handle. The account is filled in because a
    // fetch without one sends nothing.
    void SetUp() override
    {
        CustWindowTest::SetUp();
        server = std::make_unique<StandInServer>();
        UseMobServer(*server);
        SetValue(L"APPACCOUNT", L"boss");
        SetValue(L"APPACCOUNTPSW", L"pw");
        // When this fails, SetUp returns with cards still null. GoogleTest then skips the test
        // body but still runs TearDown, where resetting a null pointer does no harm.
        ASSERT_TRUE(m_notify.CreateEx(0, nullptr, L"card", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        cards = std::make_unique<CVipCardServer>(&m_content, m_notify.GetSafeHwnd(), kPhotoMsg);
        // The callbacks that show something append to one string, so a single comparison checks
        // the texts, their order and that nothing else was shown. List reloads are counted apart.
        cards->onTip = [this](const CString& t) { tips += t + L";"; };
        cards->onCardListChanged = [this] { ++listReloads; };
        cards->onBlankCard = [this] { tips += L"blank;"; };
        cards->onShowCard = [this] { tips += L"shown;"; };
    }
    // Takes things down in the reverse order of use: the card object goes while the window it
    // notifies and the server it talks to still exist.
    void TearDown() override
    {
        cards.reset();
        m_notify.DestroyWindow();
        server.reset();
        CustWindowTest::TearDown();
        CVelServerUrlEx::LoadSettings();
    }
    std::string CardData(const std::string& json) const { return MobCardData(*server, json); }
    // Waits for the worker's runs and the messages they posted.
    void Settle()
    {
        // Wait first, then pump. A message the worker posts late in its run is in the queue only
        // once the run has ended, so pumping earlier could miss it.
        cards->WaitForThreads();
        Pump();
    }
    // SQLite reports autocommit as 0 between BEGIN and the matching COMMIT or ROLLBACK, so 0 here
    // means a transaction was left open.
    bool InTransaction() { return sqlite3_get_autocommit(db().m_db.getHandle()) == 0; }
    std::string PhotoPath(const char* name) { return Path(std::string("userPicFolder/") + name); }
    std::string ReadFile(const std::string& p)
    {
        // Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty
        // string, the same as an empty file.
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::unique_ptr<StandInServer> server;
    std::unique_ptr<CVipCardServer> cards;
    PhotoNotifyWnd m_notify;
    CString tips;
    int listReloads = 0;
};

// The cases run against one database, so the only one that stores a card comes last; placed
// earlier, it would break the zero counts of those after it.
TEST_F(VipCardServerTest, EveryReplyOfTheCardQuery)
{
    server->SetAnswer(kPhotoPath, MobReply("JPEGDATA"));
    struct Case {
        const char* name;
        std::string body;
        bool stored;
        const wchar_t* tip;
        const wchar_t* log;
    } cases[] = {
        {"no account", "001", false, L"", L"账号密码错误或不存在。"},
        {"server error", "002", false, L"", L"CVipCardDlg::GetWebVipCard()服务器异常。"},
        {"transport error", "Error", false, L"", L"CVipCardDlg::GetWebVipCard()服务器异常。"},
        {"error inside a reply", "x-Error-3", false, L"", L"CVipCardDlg::GetWebVipCard()服务器异常。"},
        {"no such member", "0-3", false, L"会员资料不存在，请稍候重试！;", nullptr},
        {"-3 in front is taken as data", "-3", false, L"", L"CVipCardDlg::GetWebVipCard()-3"},
        {"data without the card", CardData(R"({"cardOptList":[]})"), false, L"", L"CVipCardDlg::GetWebVipCard()"},
        {"data that does not parse", CardData(R"({"cardInfo":)"), false, L"", nullptr},
        {"the card", CardData(kCard), true, L"", nullptr},
    };
    for (const Case& c : cases) {
        tips.Empty();
        server->SetAnswer(kQueryPath, MobReply(c.body));
        // The result is 1 for refusals and unreadable data as well: it tells that the service was
        // asked, not that a card was stored. Without an account it is 0, as the next test shows.
        EXPECT_EQ(cards->GetWebVipCard(L"9901"), 1) << c.name;
        Settle();
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard WHERE CardNo='9901'"), c.stored ? 1 : 0) << c.name;
        EXPECT_EQ(tips, c.tip) << c.name;
        if (c.log) {
            EXPECT_NE(LogText().find(c.log), std::wstring::npos) << c.name;
        }
        EXPECT_FALSE(InTransaction()) << c.name;
        const StandInRequest req = server->Last(kQueryPath);
        EXPECT_EQ(req.Field("userName"), "boss") << c.name;
        EXPECT_EQ(req.Field("fileKey"), "9901") << c.name;
    }
    // The stored card with its owner, the list reloaded once, and the owner's
    // photo fetched by the worker and announced on the user-interface thread.
    EXPECT_EQ(Scalar(L"SELECT c.CustName||'|'||v.LeaveAmount FROM T_VipCard v JOIN T_Customer c ON c.CustCode=v.CustCode"),
              L"网客|80");
    // Nine fetches, one reload: the eight that stored nothing left the list alone.
    EXPECT_EQ(listReloads, 1);
    EXPECT_EQ(ReadFile(PhotoPath("WC1.jpg")), "JPEGDATA");
    // The card's c_CustPic is just "WC1"; the extension is added on the way to the request.
    EXPECT_EQ(server->Last(kPhotoPath).Field("downloadFileName"), "WC1.jpg");
    EXPECT_EQ(server->Last(kPhotoPath).Field("password"), "pw");
    EXPECT_EQ(m_notify.received, 1);
    EXPECT_TRUE(m_notify.onUiThread);
    EXPECT_TRUE(server->Problems().empty());
}

TEST_F(VipCardServerTest, NoAccountSendsNothingAndAFailedStoreLeavesNothing)
{
    SetValue(L"APPACCOUNT", L"");
    EXPECT_EQ(cards->GetWebVipCard(L"9901"), 0);
    EXPECT_EQ(server->Count(kQueryPath), 0);
    // The account is put back so that the zero counts below come from the failed store and not
    // from a fetch that was never sent.
    SetValue(L"APPACCOUNT", L"boss");
    // The card row goes in, then its owner cannot: the whole fetch is undone.
    server->SetAnswer(kQueryPath, MobReply(CardData(R"({"cardInfo":{"cardID":"W9","cardNo":"9901"}})")));
    EXPECT_EQ(cards->GetWebVipCard(L"9901"), 1);
    Settle();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard"), 0);
    EXPECT_FALSE(InTransaction());
    // The reload and the photo download belong to a successful store, so an undone fetch must
    // trigger neither.
    EXPECT_EQ(listReloads, 0);
    EXPECT_EQ(server->Count(kPhotoPath), 0);
    // A database that raises in the middle is rolled back too.
    Exec(L"CREATE TRIGGER refuse BEFORE INSERT ON T_Customer BEGIN SELECT RAISE(ABORT,'refused'); END;");
    // This answer is complete and was stored in the test above, so only the trigger can make it
    // fail here.
    server->SetAnswer(kQueryPath, MobReply(CardData(kCard)));
    EXPECT_EQ(cards->GetWebVipCard(L"9901"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard"), 0);
    EXPECT_FALSE(InTransaction());
}

TEST_F(VipCardServerTest, TheReconcileRewritesTheCardFromTheService)
{
    // Empty card box, and a card found nowhere.
    cards->ReconcileBalance(L"");
    server->SetAnswer(kQueryPath, MobReply("0-3"));
    cards->ReconcileBalance(L"7777");
    // The empty number gives just its tip; only the card that was not found also blanks the
    // display.
    EXPECT_EQ(tips, L"请先读卡！;会员资料不存在，请稍候重试！;blank;");

    // The balance starts at 50|0|0|50, unlike the service's figures, so the 100|10|30|80 checked
    // later can only have come from the reconcile.
    Exec(L"INSERT INTO T_VipCard(CardID,CardNo,CustCode,CustName,CardType,AddAmount,FreeAmount,UsedAmount,LeaveAmount,"
         L"Status,UpdateDate,ShopName) VALUES ('WEB1','9901','WC1','网客',1024,50,0,0,50,1,'2024-01-01','s')");
    // An operation of another card still waits for upload: nothing is sent.
    Exec(L"INSERT INTO T_VipCardOptList(OptID,CardID,CardNo,OptType,IsDelete,UpdateDate,ShopName) VALUES ('P1','K2','5555',1,0,'','s')");
    CString range;
    // Proves that the row counts as waiting, through its empty UpdateDate. Otherwise the refusal
    // below could have some other cause.
    ASSERT_FALSE(CVelDataCommon::GetVipOptUploadJson(range).IsEmpty());
    tips.Empty();
    const int sent = server->Count(kQueryPath);
    // The waiting row belongs to card 5555, yet 9901 is refused: the check covers the operations
    // of other cards too.
    cards->ReconcileBalance(L"9901");
    EXPECT_EQ(tips, L"您还有会员卡操作数据没有同步，请稍候重试！;");
    EXPECT_EQ(server->Count(kQueryPath), sent);

    // With a date in place the row no longer waits, and the same call now reaches the service.
    Exec(L"UPDATE T_VipCardOptList SET UpdateDate='2024-01-02'");
    server->SetAnswer(kQueryPath, MobReply("002"));
    tips.Empty();
    cards->ReconcileBalance(L"9901");
    EXPECT_NE(LogText().find(L"CVipCardDlg::OnStnClickedStaticGetbal() 服务器异常。"), std::wstring::npos);
    server->SetAnswer(kQueryPath, MobReply(CardData(kCard)));
    cards->ReconcileBalance(L"9901");
    // The tips were last emptied before the "002" answer, so this also shows that a server error
    // is only logged and puts nothing on the screen.
    EXPECT_EQ(tips, L"校对会员卡余额成功！;shown;");
    EXPECT_EQ(Scalar(L"SELECT AddAmount||'|'||FreeAmount||'|'||UsedAmount||'|'||LeaveAmount FROM T_VipCard"),
              L"100|10|30|80");
    EXPECT_FALSE(InTransaction());
    // The reconcile asks with the account as it stands, even an empty one.
    SetValue(L"APPACCOUNT", L"");
    cards->ReconcileBalance(L"9901");
    EXPECT_EQ(server->Last(kQueryPath).Field("userName"), "");
}

TEST_F(VipCardServerTest, TwoDeletionsInARowBothReachTheService)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"分店");
    // The second deletion starts without waiting for the first, so a worker still busy with K-1
    // must not cause K-2 to be dropped.
    ASSERT_TRUE(cards->StartCardDeletion(L"K-1"));
    ASSERT_TRUE(cards->StartCardDeletion(L"K-2"));
    Settle();
    // A multiset, because the requests may arrive in either order and a key sent twice must show
    // up as an extra entry.
    std::multiset<std::string> keys;
    for (const StandInRequest& r : server->Requests())
        if (r.path == kDeletePath) {
            keys.insert(r.Field("key"));
            EXPECT_EQ(r.Field("shopName"), "分店");
        }
    EXPECT_EQ(keys, (std::multiset<std::string>{"K-1", "K-2"}));
    EXPECT_NE(LogText().find(L"发送K-1卡号删除信息！"), std::wstring::npos);
    EXPECT_NE(LogText().find(L"发送K-2卡号删除信息！"), std::wstring::npos);
}

TEST_F(VipCardServerTest, PhotosArriveWholeOrNotAtAll)
{
    // Made beforehand because std::ofstream does not create directories, and the old photos could
    // not be written without it.
    std::filesystem::create_directories(Path("userPicFolder"));
    struct Case {
        const char* name;
        const wchar_t* file;
        int status;
        std::string body;
        const char* kept;     // what the member's photo file holds afterwards, nullptr: no file
        bool asked;
    } cases[] = {
        {"a good photo", L"M1.jpg", 200, "PHOTO-NEW", "PHOTO-NEW", true},
        {"an empty answer keeps the old photo", L"M2.jpg", 200, "", "OLD", true},
        {"one byte keeps the old photo", L"M3.jpg", 200, "x", "OLD", true},
        {"a failed answer keeps the old photo", L"M4.jpg", 404, "PHOTO", "OLD", true},
        {"one byte and no old photo", L"M5.jpg", 200, "x", nullptr, true},
        {"a path upwards", L"../evil.jpg", 200, "EVIL", nullptr, false},
        {"a separator", L"sub/evil.jpg", 200, "EVIL", nullptr, false},
        {"a back slash", L"sub\\evil.jpg", 200, "EVIL", nullptr, false},
        {"dots only", L"..", 200, "EVIL", nullptr, false},
    };
    for (const Case& c : cases) {
        const std::string file = CString(c.file).ToUtf8();
        // The expected "OLD" doubles as an instruction: those cases get a photo to lose first, the
        // others start without a file.
        if (c.kept && std::string(c.kept) == "OLD") std::ofstream(PhotoPath(file.c_str()), std::ios::binary) << "OLD";
        StandInAnswer a = MobReply(c.body);
        a.status = c.status;
        server->SetAnswer(kPhotoPath, a);
        // The server keeps counting across the cases, so each one looks at the difference.
        const int before = server->Count(kPhotoPath);
        // Refused names and failed answers return 1 as well; what happened shows only in the file
        // and the request count.
        EXPECT_EQ(cards->DownloadMemberPhoto(c.file), 1) << c.name;
        EXPECT_EQ(server->Count(kPhotoPath) - before, c.asked ? 1 : 0) << c.name;
        if (c.asked) {
            EXPECT_EQ(server->Last(kPhotoPath).Field("downloadFileName"), file) << c.name;
            EXPECT_EQ(server->Last(kPhotoPath).Field("downloadType"), "pic") << c.name;
        }
        if (c.kept) {
            EXPECT_EQ(ReadFile(PhotoPath(file.c_str())), c.kept) << c.name;
        } else if (c.asked) {
            // Refused names are left out here because ".." names a directory that does exist. The
            // checks after the loop cover the others.
            EXPECT_FALSE(std::filesystem::exists(PhotoPath(file.c_str()))) << c.name;
        }
    }
    // Nothing landed outside the photo folder, and no part files stay.
    EXPECT_FALSE(std::filesystem::exists(Path("evil.jpg")));
    EXPECT_FALSE(std::filesystem::exists(Path("userPicFolder/sub")));
    for (const auto& e : std::filesystem::directory_iterator(Path("userPicFolder")))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
    // A card whose owner has no photo name starts no download.
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CustPhotoName) VALUES (1,'N1','无图','wt','')");
    Exec(L"INSERT INTO T_VipCard(CardID,CardNo,CustCode,CustName,ShopName) VALUES ('K9','8080','N1','n','s')");
    const int before = server->Count(kPhotoPath);
    cards->StartPhotoDownload(L"8080");
    Settle();
    EXPECT_EQ(server->Count(kPhotoPath), before);
    // M1 was saved by a direct call, and even after Settle has pumped the queue no announcement
    // has come from it.
    EXPECT_EQ(m_notify.received, 0);
}

} // namespace
} // namespace vel::testing
