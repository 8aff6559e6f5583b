/*
 * Checks the requests CHttpHelper sends and what it makes of the replies, against a test server
 * that records requests. Calls that ask the server directly are checked through its last request
 * for a path. Calls that open a page are caught by BrowserRecorder, which keeps the address; Visit
 * then fetches that address so that the server can read the fields in its encrypted parameter.
 * SetAnswer replaces the reply for one path, and request counts show that calls with refused
 * arguments did not reach the server.
 */
#pragma GCC diagnostic ignored "-Wmissing-field-initializers" // answers name only what differs

#include "HttpHelper.h"

#include "AESHelper.h"
#include "Process.h"
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

using vel::testing::StandInAnswer;
using vel::testing::WriteFileBytes;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

// Records what would have been handed to the browser.
class BrowserRecorder : public vel::ProcessSystem {
public:
    DWORD Start(const std::string&, const std::vector<std::string>&, const std::string&, DWORD* error) override
    {
        if (error) *error = 2;
        return 0;
    }
    void WatchExit(DWORD, std::function<void(DWORD)>) override {}
    bool IsRunning(DWORD) override { return false; }
    std::vector<vel::ProcessEntry> List() override { return {}; }
    bool End(DWORD, UINT) override { return false; }
    bool ShellOpen(const std::string& target) override
    {
        std::lock_guard<std::mutex> lock(m);
        opened.push_back(target);
        return true;
    }
    std::mutex m;
    std::vector<std::string> opened;
};

class RequestTest : public StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        // The base fixture is set up before the recorder goes in. Only a pointer is handed over,
        // so TearDown takes it back while browser still exists.
        vel::SetProcessSystem(&browser);
    }
    void TearDown() override
    {
        vel::SetProcessSystem(nullptr);
        StandInTest::TearDown();
    }
    // Follows the address the browser got, as the browser would.
    vel::testing::StandInRequest Visit(const std::string& path)
    {
        // Exactly one recorded address is expected, so a test that opens a second page clears the
        // list first. EXPECT is used because ASSERT works only in functions that return void; the
        // check below then keeps back() off an empty list.
        EXPECT_EQ(1u, browser.opened.size());
        if (browser.opened.empty()) return {};
        CHttpHelper::SendRequestByGet(CString(browser.opened.back().c_str()), 0);
        return server->Last(path);
    }
    BrowserRecorder browser;
};

} // namespace

TEST_F(RequestTest, OpenUrlTakesWebAddressesOnly)
{
    EXPECT_EQ(1, CHttpHelper::OpenUrl(L"https://shop.example/page"));
    EXPECT_EQ(1, CHttpHelper::OpenUrl(L"HTTP://shop.example/"));
    for (const wchar_t* other : {L"file:///etc/passwd", L"/usr/bin/xterm", L"calc.exe", L"", L"javascript:alert(1)"}) {
        EXPECT_EQ(0, CHttpHelper::OpenUrl(other)) << CString(other).ToUtf8();
    }
    EXPECT_EQ((std::vector<std::string>{"https://shop.example/page", "HTTP://shop.example/"}), browser.opened);
}

TEST_F(RequestTest, SignOnOpensTheEncryptedAddress)
{
    EXPECT_EQ(CString(), CHttpHelper::LoginAndGotoUrl(L"店主", L"p@ss word", L"webShop"));
    ASSERT_EQ(1u, browser.opened.size());
    EXPECT_EQ(0u, browser.opened[0].find(server->Url("/cloudServer/sc/sso?param=")));
    auto seen = Visit("/cloudServer/sc/sso");
    EXPECT_TRUE(seen.paramOk);
    // The pairs are kept in a vector, so the order of the fields counts as well as their values.
    EXPECT_EQ((Fields{{"url", "webShop"}, {"userName", "店主"}, {"password", "p@ss word"}}), seen.fields);
    EXPECT_TRUE(server->Problems().empty());
}

TEST_F(RequestTest, SignOnArguments)
{
    EXPECT_EQ(CString(L"参数错误"), CHttpHelper::LoginAndGotoUrl(L"", L"p", L"page"));
    EXPECT_EQ(CString(L"参数错误"), CHttpHelper::LoginAndGotoUrl(L"u", L"p", L""));
    EXPECT_TRUE(browser.opened.empty());
    // An empty password still opens the sign-on page.
    EXPECT_EQ(CString(), CHttpHelper::LoginAndGotoUrl(L"u", L"", L"page"));
    EXPECT_EQ((Fields{{"url", "page"}, {"userName", "u"}, {"password", ""}}), Visit("/cloudServer/sc/sso").fields);
    // The program's own page text may carry a field of its own after a bar.
    browser.opened.clear();
    EXPECT_EQ(CString(), CHttpHelper::LoginAndGotoUrl(L"u", L"p", L"userCenter|key=sjtj"));
    // The text before the bar becomes url, and the rest follows as a field of its own, ahead of
    // the account. With nothing before the bar the page counts as missing, as the last check
    // shows.
    EXPECT_EQ((Fields{{"url", "userCenter"}, {"key", "sjtj"}, {"userName", "u"}, {"password", "p"}}),
              Visit("/cloudServer/sc/sso").fields);
    EXPECT_EQ(CString(L"参数错误"), CHttpHelper::LoginAndGotoUrl(L"u", L"p", L"|key=sjtj"));
}

TEST_F(RequestTest, PurchasePageOfAServiceItem)
{
    EXPECT_EQ(CString(), CHttpHelper::OpenAppBuyUrl(L"店主", L"pw", L"sms100", L"1"));
    ASSERT_EQ(1u, browser.opened.size());
    EXPECT_EQ(0u, browser.opened[0].find(server->Url("/cloudServer/sc/sso?param=")));
    EXPECT_EQ((Fields{{"url", "customerBuy"}, {"serviceCode", "sms100"}, {"userName", "店主"}, {"password", "pw"}, {"orderType", "1"}}),
              Visit("/cloudServer/sc/sso").fields);
    // Without an account or an item nothing opens; a bar cannot add a field.
    EXPECT_EQ(CString(L"参数错误"), CHttpHelper::OpenAppBuyUrl(L"", L"pw", L"sms100", L"1"));
    EXPECT_EQ(CString(L"参数错误"), CHttpHelper::OpenAppBuyUrl(L"店主", L"pw", L"", L"1"));
    EXPECT_EQ(CString(L"参数错误"), CHttpHelper::OpenAppBuyUrl(L"店主", L"pw", L"sms100|serviceCode=free", L"1"));
    EXPECT_EQ(1u, browser.opened.size());
}

TEST_F(RequestTest, ValueWithBarCannotAddFields)
{
    // Fields are separated by bars, so this password would add a second url. A bar is refused in
    // the user name and the shop name as well, while the page text of the sign-on call may hold
    // one.
    EXPECT_EQ(CString(L"参数错误"), CHttpHelper::LoginAndGotoUrl(L"u", L"x|url=evil", L"page"));
    EXPECT_EQ(CString(L"参数错误"), CHttpHelper::ClientLoginWeb(L"u|password=", L"p"));
    EXPECT_EQ(CString(L"参数错误"), CHttpHelper::SetShopPwd(L"u", L"p", L"shop|x=1", L"new"));
    EXPECT_TRUE(browser.opened.empty());
    // SetShopPwd asks the server directly, so the browser list alone would not show that it was
    // refused.
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(RequestTest, ClientLoginWebGoesToTheMobileServer)
{
    EXPECT_EQ(CString(), CHttpHelper::ClientLoginWeb(L"shop", L"pw"));
    auto seen = Visit("/velhubMob/clientLogin");
    EXPECT_EQ((Fields{{"userName", "shop"}, {"password", "pw"}}), seen.fields);
}

TEST_F(RequestTest, SetShopPwd)
{
    EXPECT_EQ(CString(L"000"), CHttpHelper::SetShopPwd(L"u", L"p", L"一店", L"新密码"));
    auto seen = server->Last("/velhubMob/intf_updateShopPSW");
    EXPECT_EQ((Fields{{"userName", "u"}, {"password", "p"}, {"shopName", "一店"}, {"shopPW", "新密码"}}), seen.fields);
    server->SetAnswer("/velhubMob/intf_updateShopPSW", {.body = " 002 \r\n"});
    EXPECT_EQ(CString(L"002"), CHttpHelper::SetShopPwd(L"u", L"p", L"s", L"n"));
    // Each round empties one of the four arguments. The count of 2 below stems from the two
    // complete calls above, so no round sent a request.
    for (int missing = 0; missing < 4; ++missing) {
        CString v[4] = {L"u", L"p", L"s", L"n"};
        v[missing].Empty();
        EXPECT_EQ(CString(L"参数错误"), CHttpHelper::SetShopPwd(v[0], v[1], v[2], v[3])) << missing;
    }
    EXPECT_EQ(2, server->Count("/velhubMob/intf_updateShopPSW"));
}

TEST_F(RequestTest, GetUserInfo)
{
    Json::Value info = CHttpHelper::GetUserInfo(L"shop a", L"1");
    ASSERT_TRUE(info.isObject());
    EXPECT_EQ("shop a", info["userName"].asString());
    EXPECT_EQ("张三", info["realName"].asString());
    EXPECT_TRUE(info["email"].isString()); // null followed by a comma reads as an empty text
    EXPECT_EQ("", info["email"].asString());
    EXPECT_TRUE(info["level"].isNull()); // the last member keeps its null
    auto seen = server->Last("/cloudServer/sc/ajax_queryUserInf");
    EXPECT_EQ("shop a", seen.Query("key"));
    EXPECT_EQ("1", seen.Query("flag"));
    // Query gives decoded values, so the raw target is searched to see that a blank is sent as a
    // plus sign.
    EXPECT_NE(std::string::npos, seen.target.find("key=shop+a&"));
    // "null," inside a text is the text's own.
    info = CHttpHelper::GetUserInfo(L"null, \"x\" null,", L"1");
    ASSERT_TRUE(info.isObject());
    // The reply holds the key as the user name. Replacing null before a comma without regard to
    // quotes would change this text, while the real null of email must still become empty.
    EXPECT_EQ("null, \"x\" null,", info["userName"].asString());
    EXPECT_EQ("", info["email"].asString());

    struct Case { const char* reply; };
    for (Case c : {Case{"000"}, Case{""}, Case{"some error"}, Case{"bm90IGNpcGhlcg=="}, Case{"not base64 at all"}}) {
        server->SetAnswer("/cloudServer/sc/ajax_queryUserInf", {.body = c.reply});
        Json::Value v = CHttpHelper::GetUserInfo(L"k", L"1");
        // Failure is the number 0, not null. asInt gives 0 for a null value too, so isInt is
        // checked first.
        EXPECT_TRUE(v.isInt() && v.asInt() == 0) << c.reply;
    }
    int before = server->Count("/cloudServer/sc/ajax_queryUserInf");
    EXPECT_EQ(Json::Value(0), CHttpHelper::GetUserInfo(L"", L"1"));
    EXPECT_EQ(before, server->Count("/cloudServer/sc/ajax_queryUserInf"));
}

TEST_F(RequestTest, QueriesAnswerAndBuildTheirAddresses)
{
    CHttpHelper http;
    // An ampersand sent as it is would end the value after k; the server sees the whole key only
    // if it was escaped.
    EXPECT_EQ(CString(L"1"), http.GetHomePageStatus(L"k&1"));
    EXPECT_EQ("k&1", server->Last("/cloudServer/sc/ajax_queryUserWebPageStatus").Query("key"));
    EXPECT_EQ(CString(L"25"), http.GetSendNum(L" 店主 ", L"dunmk"));
    auto sendNum = server->Last("/cloudServer/sc/ajax_checkCnbCount");
    EXPECT_EQ("店主", sendNum.Query("userName"));
    EXPECT_EQ("dunmk", sendNum.Query("serviceCode"));
    EXPECT_EQ(CString(L"88"), http.GetSMSBalance(L"u"));
    EXPECT_EQ(CString(L"[{\"orderNumb\":\"A7\",\"content\":\"生日快乐\"}]"), http.GetSMSTemplate(L"u", L"A7"));
    EXPECT_EQ(CString(L"[{\"mobile\":\"13800000000\",\"content\":\"到店提醒\"}]"), http.GetGsmMessage());
    EXPECT_EQ(0, http.GetBroadcast(L" u ", L" g1 ", L"3", L" k ").Find(L"{\"md5\":\"bc1\",\"contents\":[{\"title\":\"通知\""));
    auto bc = server->Last("/velhub/sc/ajax_broadcast");
    EXPECT_EQ("u", bc.Query("userName"));
    EXPECT_EQ("g1", bc.Query("guid"));
    EXPECT_EQ("3", bc.Query("prodType"));
    EXPECT_EQ("k", bc.Query("key"));
    // The GUID and the key are values of the query, whatever they hold.
    http.GetBroadcast(L"u", L"g&prodType=9", L"3", L"k+1 #");
    bc = server->Last("/velhub/sc/ajax_broadcast");
    EXPECT_EQ("g&prodType=9", bc.Query("guid"));
    EXPECT_EQ("3", bc.Query("prodType"));
    // Sent raw, the plus sign would read as a blank, and the number sign would start the fragment,
    // which is not sent to a server.
    EXPECT_EQ("k+1 #", bc.Query("key"));
}

TEST_F(RequestTest, QueriesRefuseBadReplies)
{
    CHttpHelper http;
    struct Case {
        const char* path;
        std::string reply;
        std::function<CString()> call;
        CString expected;
    };
    // Pairs of cases mark the limits: a page status of 100 characters passes and 101 is refused, a
    // balance of 10 digits passes and 11 is refused. A refused balance gives the text 0, the other
    // queries an empty text. The template query also refuses a reply that is not JSON.
    const std::vector<Case> cases = {
        {"/cloudServer/sc/ajax_queryUserWebPageStatus", std::string(100, '1'), [&] { return http.GetHomePageStatus(L"k"); }, CString(std::string(100, '1'))},
        {"/cloudServer/sc/ajax_queryUserWebPageStatus", std::string(101, '1'), [&] { return http.GetHomePageStatus(L"k"); }, L""},
        {"/cloudServer/sc/ajax_queryUserWebPageStatus", "Error", [&] { return http.GetHomePageStatus(L"k"); }, L""},
        {"/cloudServer/sc/ajax_checkCnbCount", std::string(51, '9'), [&] { return http.GetSendNum(L"u", L"c"); }, L""},
        {"/velhub/sc/ajax_queryLeaveMsg", "12345678901", [&] { return http.GetSMSBalance(L"u"); }, L"0"},
        {"/velhub/sc/ajax_queryLeaveMsg", "error", [&] { return http.GetSMSBalance(L"u"); }, L"0"},
        {"/velhub/sc/ajax_queryLeaveMsg", "1234567890", [&] { return http.GetSMSBalance(L"u"); }, L"1234567890"},
        {"/velhub/sc/ajax_queryOrdersIntf", "not json", [&] { return http.GetSMSTemplate(L"u", L"1"); }, L""},
        {"/velhub/sc/ajax_queryGSMMsg", "000", [&] { return http.GetGsmMessage(); }, L""},
        {"/velhub/sc/ajax_broadcast", "", [&] { return http.GetBroadcast(L"u", L"g", L"1", L"k"); }, L""},
    };
    for (const Case& c : cases) {
        server->SetAnswer(c.path, {.body = c.reply});
        EXPECT_EQ(c.expected, c.call()) << c.path << " " << c.reply.substr(0, 20);
    }
}

TEST_F(RequestTest, QueriesWithMissingArgumentsAskNothing)
{
    CHttpHelper http;
    EXPECT_EQ(CString(), http.GetHomePageStatus(L""));
    EXPECT_EQ(CString(), http.GetSendNum(L"  ", L"c"));
    EXPECT_EQ(CString(), http.GetSendNum(L"u", L""));
    // The balance is the text 0 even without an account, and the version check gives -1. A name
    // made of blanks counts as empty.
    EXPECT_EQ(CString(L"0"), http.GetSMSBalance(L" "));
    EXPECT_EQ(CString(), http.GetSMSTemplate(L"", L"1"));
    EXPECT_EQ(-1, CHttpHelper::CheckMobSerDBVer(L"", L"s", L"v"));
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(RequestTest, QueryTimeOut)
{
    // Answers later than any wait of the test: only the query's own time-out ends it.
    server->SetAnswer("/cloudServer/sc/ajax_queryUserWebPageStatus",
                      {.body = "1", .delayMs = 2 * vel::testing::kEventBoundMs});
    CHttpHelper http;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(CString(), http.GetHomePageStatus(L"k"));
    auto took = std::chrono::steady_clock::now() - t0;
    // The lower limit leaves 100 ms for timer tolerance. The upper one lies at half the server's
    // delay, so the call cannot have ended by waiting for the reply.
    EXPECT_GE(took, std::chrono::milliseconds(2900)); // its own 3000 ms
    EXPECT_LT(took, std::chrono::milliseconds(vel::testing::kEventBoundMs));
}

TEST_F(RequestTest, DatabaseVersions)
{
    EXPECT_EQ(CString(L"20240101"), CHttpHelper::GetWebDBVer(L"u 1", L"店"));
    auto seen = server->Last("/velhubMob/intf_queryWebDbVer");
    EXPECT_EQ("u 1", seen.Query("userName"));
    EXPECT_EQ("店", seen.Query("shopName"));

    struct Case { const char* reply; int expected; };
    // 0, 1 and 2 are passed on as numbers, also with blanks around them. The other replies, such
    // as 3 or an empty one, give -1, the same as a failed request.
    for (Case c : {Case{"0", 0}, Case{"1", 1}, Case{" 2 ", 2}, Case{"3", -1}, Case{"Error", -1}, Case{"", -1}}) {
        server->SetAnswer("/velhubMob/pcDbVersionCheck", {.body = c.reply});
        EXPECT_EQ(c.expected, CHttpHelper::CheckMobSerDBVer(L"u", L"s", L"base1")) << c.reply;
    }
    auto check = server->Last("/velhubMob/pcDbVersionCheck");
    EXPECT_EQ("base1", check.Query("dbBaseVesion"));
    EXPECT_EQ("local", check.Query("userType"));
}

TEST_F(RequestTest, NewBaseVersionIsStoredEvenWhenTheRequestFails)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", L"1");
    // The port is written to the settings first and takes effect through LoadSettings, which turns
    // the requests below into failures.
    CVelServerUrlEx::LoadSettings();
    // An empty base version is not refused like an empty user: the helper creates one and stores
    // it, and the failed request does not undo that.
    EXPECT_EQ(-1, CHttpHelper::CheckMobSerDBVer(L"u", L"s", L""));
    CString stored = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"");
    // A GUID's groups without their leading zeros: at most 32 digits.
    EXPECT_LE(stored.GetLength(), 32);
    EXPECT_GE(stored.GetLength(), 20);
    EXPECT_EQ(-1, stored.FindOneOf(L"-ABCDEF"));
    EXPECT_EQ(CString(L"Error"), CHttpHelper::GetWebDBVer(L"u", L"s"));
}

TEST_F(RequestTest, SendSMS)
{
    CString reply = CHttpHelper::SendSMS(L"店主", L"13800000001；13800000002，", L"a&b=c 你好", 1);
    EXPECT_EQ(CString(L"0"), reply);
    auto seen = server->Last("/velhub/sms/sendMsgForAD");
    EXPECT_EQ("POST", seen.method);
    // Full-width separators become commas, and the one at the end is dropped. The second call
    // below shows the same for slash, backslash, ideographic comma and semicolon.
    EXPECT_EQ("13800000001,13800000002", seen.Query("mobileNum"));
    EXPECT_EQ("店主", seen.Query("ysUserName"));
    EXPECT_EQ("a&b=c 你好", seen.Query("content"));

    // The last argument picks the address: 1 goes to sendMsgForAD, 2 to sendMsgForCharge.
    EXPECT_EQ(CString(L"0"), CHttpHelper::SendSMS(L"u", L"1/2\\3、4;5 ", L"t", 2));
    EXPECT_EQ("1,2,3,4,5", server->Last("/velhub/sms/sendMsgForCharge").Query("mobileNum"));

    for (auto args : {std::array<const wchar_t*, 3>{L"", L"1", L"t"}, {L"u", L"  ", L"t"}, {L"u", L"1", L""}}) {
        EXPECT_EQ(CString(), CHttpHelper::SendSMS(args[0], args[1], args[2], 1));
    }
    server->SetAnswer("/velhub/sms/sendMsgForAD", {.status = 500, .body = "down"});
    EXPECT_EQ(CString(), CHttpHelper::SendSMS(L"u", L"1", L"t", 1));
}

TEST_F(RequestTest, SendBill)
{
    WriteFileBytes(Path("bill.html"), "<html>欠款</html>");
    CString reply;
    CString file = P("bill.html");
    ASSERT_EQ(1, CHttpHelper::SendBill(L"u", L" a@b.cn ", L"key1", file, L"Quotaro", reply));
    EXPECT_EQ(CString(L"000"), reply);
    auto seen = server->Last("/cloudServer/sc/uploadHtml");
    // The argument Quotaro is sent as the code quotr; an empty one gives dunmk.
    EXPECT_EQ("quotr", seen.Query("serviceCode"));
    EXPECT_EQ("a@b.cn", seen.Query("email"));
    EXPECT_EQ("key1", seen.Query("key"));
    EXPECT_EQ("bill.html", seen.uploadName);
    EXPECT_EQ("<html>欠款</html>", seen.uploadData);

    ASSERT_EQ(1, CHttpHelper::SendBill(L"u", L"", L"key1", file, L"", reply));
    EXPECT_EQ("dunmk", server->Last("/cloudServer/sc/uploadHtml").Query("serviceCode"));

    EXPECT_EQ(0, CHttpHelper::SendBill(L"", L"e", L"k", file, L"", reply));
    EXPECT_EQ(CString(L"参数不正确！"), reply);
    EXPECT_EQ(0, CHttpHelper::SendBill(L"u", L"e", L"", file, L"", reply));
    EXPECT_EQ(CString(L"参数不正确！"), reply);
    EXPECT_EQ(0, CHttpHelper::SendBill(L"u", L"e", L"k", P("none.html"), L"", reply));
    EXPECT_EQ(CString(L"附件不存在！"), reply);
    // The call gives 1 for the reply 000 and 0 in the failing cases here; the reply argument then
    // holds either the helper's own message or, as here, the server's code.
    server->SetAnswer("/cloudServer/sc/uploadHtml", {.body = "003"});
    EXPECT_EQ(0, CHttpHelper::SendBill(L"u", L"e", L"k", file, L"", reply));
    EXPECT_EQ(CString(L"003"), reply);
    // Two accepted uploads and the one answered 003; the wrong arguments and the absent file sent
    // nothing.
    EXPECT_EQ(3, server->Count("/cloudServer/sc/uploadHtml"));
}
