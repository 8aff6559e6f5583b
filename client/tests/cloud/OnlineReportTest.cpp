// The online-report thread's steps against the stand-in server, without a
// window: the usage-log switch from the reply, the reply's address, the
// account refresh, an extension's login key, the app catalogue in
// AppInfo.txt, the mobile-report switch and the synchronisation timers.
#include "CloudTestSupport.h"
#include "ReportTestSupport.h"

#include "CodePage.h"
#include "CppSQLite3U.h"
#include "cloud/UsageEventLog.h"
#include "cloud/OnlineReport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

const char kReportPath[] = "/dodirUV/cLoginOrout";
const char kCataloguePath[] = "/dodirUV/ajax_queryApp";
const char kLoginKeyPath[] = "/velhubMob/intf_queryLoginKey";
const char kAccountPath[] = "/cloudServer/sc/ajax_queryUserInf";

// What the report asked of the window, in order.
class RecordingReportHost : public IOnlineReportHost {
public:
    // Both the last value and the order are kept: logSwitch serves the reply table, calls serves
    // the checks on which step came last.
    void SetLogSwitch(bool bOn) override
    {
        logSwitch = bOn ? 1 : 0;
        calls.push_back(bOn ? "log on" : "log off");
    }
    CString MachineCode() override { return L"MC0123456789ABCD"; }
    void LightAppMarket() override { calls.push_back("light"); }
    void SetMobDataSync(bool bOn) override { calls.push_back(bOn ? "mob on" : "mob off"); }
    void StartWebSync() override { calls.push_back("web on"); }
    // Ignores order and repeats; tests that care about order index calls directly.
    bool Called(const std::string& what) const { return std::find(calls.begin(), calls.end(), what) != calls.end(); }

    // Stays -1 until SetLogSwitch is called, so a run that never reports the switch fails a case
    // expecting 0 as well as one expecting 1.
    int logSwitch = -1;
    std::vector<std::string> calls;
};

class OnlineReportTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        CString port;
        port.Format(L"%d", m_server.Port());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", port);
        CVelServerUrlEx::LoadSettings();
        // These named values outlive a single run, so each test starts from a known state: not an
        // extension, mobile status 0, version name STD and no login key. Tests overwrite them
        // before RunReport.
        CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
        CUtil::CreateMemoryMapping(L"_MOBDATASTATUS", L"0");
        CUtil::CreateMemoryMapping(L"_VELSOFTVER", L"STD");
        CUtil::CreateMemoryMapping(L"CLIENTLOGINKEY", L"");
        // The braces and the space make this a check on form encoding too: the text must come back
        // unchanged after Field decodes it.
        m_texts.strGuid = L"{GU ID}";
        m_texts.strReferrer = L"R9";
        m_texts.strVersion = L"3.1.0";
        m_texts.strAppInfoPath = Folder() + L"\\AppInfo.txt";
    }
    void TearDown() override
    {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", L"");
        CUtil::CreateMemoryMapping(L"_ISCLIENT", L"");
        CloudTest::TearDown();
    }
    // The recorder is replaced before each run, so logSwitch and calls describe that run alone,
    // while m_texts keeps whatever the test set. Run is called directly, on the test's own thread,
    // so results can be checked as soon as this returns.
    void RunReport()
    {
        m_host = RecordingReportHost();
        COnlineReport(m_host, m_texts).Run();
    }
    // Lines holding the text in the program's logs.
    int LogLines(const wchar_t* text) const
    {
        // A log file that does not exist adds nothing. Logs build up over the runs of a test, so
        // callers in a loop take the count beforehand and compare the difference.
        int n = 0;
        for (const char* name : {"log1.txt", "log2.txt", "log3.txt"}) {
            if (!std::filesystem::exists(Path(name))) continue;
            const std::wstring log = ReadTextFile(Path(name));
            for (size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + 1)) ++n;
        }
        return n;
    }
    bool AppInfoExists() const { return std::filesystem::exists(Path("AppInfo.txt")); }
    static std::string Field(const std::string& form, const std::string& name)
    {
        const std::string key = name + "=";
        size_t at = form.rfind(key, 0) == 0 ? 0 : form.find("&" + key);
        if (at == std::string::npos) return "<none>";
        // Steps over the '&' that the search included. The second condition covers a form that
        // begins with '&', where at is 0 although a separator still has to be skipped.
        if (at > 0 || form.rfind(key, 0) != 0) at += 1;
        const size_t end = form.find('&', at);
        return FormDecode(form.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size()));
    }

    OnlineReportTexts m_texts;
    RecordingReportHost m_host;
};

TEST_F(OnlineReportTest, TheReportCarriesTheInstallationAndItsReplySetsTheUsageLog)
{
    // Only "000" followed by a capital Y switches the log on. Every other reply must give 0 and
    // not -1: the host is told "off" even when the server fails, and a status of 500 outweighs a
    // body that would otherwise say yes.
    struct Case {
        const char* name;
        StandInAnswer answer;
        int logSwitch;
    } cases[] = {
        {"wanted", {.body = "000|Y|"}, 1},
        {"not wanted", {.body = "000|N|"}, 0},
        {"lower-case y", {.body = "000|y"}, 0},
        {"no second field", {.body = "000"}, 0},
        {"no 000", {.body = "001|Y|"}, 0},
        {"empty", {.body = ""}, 0},
        {"server failure", {.status = 500, .body = "000|Y|"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetAnswerOnce(kReportPath, c.answer);
        RunReport();
        EXPECT_EQ(m_host.logSwitch, c.logSwitch);
        // The rest of the run goes on whatever the reply.
        EXPECT_EQ(m_host.calls.back(), "web on");
    }
    // The last case's request stands for all of them, as m_texts does not change between the runs.
    // The user name is empty because this test sets no cloud user, and the version joins
    // _VELSOFTVER and strVersion with an underscore.
    const StandInRequest req = m_server.Last(kReportPath);
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(Field(req.body, "cm.guid"), "{GU ID}");
    EXPECT_EQ(Field(req.body, "cm.status"), "1");
    EXPECT_EQ(Field(req.body, "cm.funcId"), "0");
    EXPECT_EQ(Field(req.body, "cm.parentNo"), "R9");
    EXPECT_EQ(Field(req.body, "cm.userName"), "");
    EXPECT_EQ(Field(req.body, "cm.version"), "STD_3.1.0");
}

TEST_F(OnlineReportTest, OnlyAWebAddressInTheReplyIsVisited)
{
    // The address ends in "t=" so that the time the report appends becomes the value of the query
    // field t, which is read back below.
    const std::string visit = m_server.Url("/visit?t=");
    const std::string bare = visit.substr(std::string("http://").size());
    struct Case {
        const char* name;
        std::string third; // plain text, encrypted into the reply; "" leaves the field empty
        bool visited;
    } cases[] = {
        {"http address", visit, true},
        {"upper-case scheme", "HTTP://" + bare, true},
        {"no scheme", bare, false},
        {"file address", "file:///etc/hostname?", false},
        {"empty field", "", false},
        // The same stand-in under a name that is not a configured server.
        {"foreign host", "http://localhost:" + std::to_string(m_server.Port()) + "/visit?t=", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The foreign host leads to the same port, so a visit would be counted here if it were
        // made. An unchanged count therefore means the report declined the address, not that it
        // could not reach it.
        const int before = m_server.Count("/visit");
        const std::string field = c.third.empty() ? "" : m_server.EncryptReply(c.third);
        m_server.SetAnswerOnce(kReportPath, StandInAnswer{.body = "000|Y|" + field});
        RunReport();
        EXPECT_EQ(m_server.Count("/visit") - before, c.visited ? 1 : 0);
        if (c.name == std::string("foreign host"))
            EXPECT_EQ(1, LogLines(L"上线回复的地址不在配置的服务器上，未访问：http://localhost:"));
        if (c.visited) {
            // The time in milliseconds is appended to the address.
            const std::string stamp = m_server.Last("/visit").Query("t");
            // Milliseconds since 1970 take 13 digits at present, for example 1700000000000; a time
            // in seconds would have only 10.
            EXPECT_EQ(stamp.size(), 13u) << stamp;
            EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
        }
    }
}

TEST_F(OnlineReportTest, TheAccountIsRefreshedOnlyWithANameAndAnAgentNumber)
{
    struct Case {
        const wchar_t* user;
        const wchar_t* agent;
        int requests;
    } cases[] = {{L"shop", L"A8", 1}, {L"", L"A8", 0}, {L"shop", L"", 0}};
    // The account data the server keeps for the agent number.
    const std::string account =
        "{\"userName\":\"shop\",\"userType\":\"2\",\"userTypeStatus\":\"1\",\"userGrade\":\"3\",\"balance\":\"5\"}";
    // SetAnswer stays in force for the whole loop, unlike SetAnswerOnce, so a request made by
    // mistake in a later case would get good data and show up in the row.
    m_server.SetAnswer(kAccountPath, StandInAnswer{.body = m_server.EncryptReply(account)});
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.user).ToUtf8() + "/" + CString(c.agent).ToUtf8());
        // The row is put back before each case. Otherwise the type 2 and level 3 stored by the
        // first case would still be there when the later cases expect 0.
        SetRow(L"UserName='shop',UserType='0',Level=0");
        m_texts.strCloudUser = c.user;
        m_texts.strAgentNo = c.agent;
        const int before = m_server.Count(kAccountPath);
        RunReport();
        EXPECT_EQ(m_server.Count(kAccountPath) - before, c.requests);
        if (c.requests) EXPECT_EQ(m_server.Last(kAccountPath).Query("key"), "A8");
        EXPECT_EQ(Current(L"UserType"), CString(c.requests ? L"2" : L"0"));
        EXPECT_EQ(Current(L"Level"), CString(c.requests ? L"3" : L"0"));
    }
}

TEST_F(OnlineReportTest, AnExtensionGetsItsLoginKeyOnlyFromAFittingAnswer)
{
    const std::string k100(100, 'k');
    // The accepted length is 5 to 100 characters after trimming: "  abcde \r\n" passes as 5,
    // "abcd" fails, 100 pass and 101 fail. A refused answer empties the key, whereas a host
    // machine sends no request and leaves "prev" as it was.
    struct Case {
        const char* name;
        const wchar_t* isClient;
        std::string answer; // "" keeps the stand-in's own
        std::string key;
        int requests;
    } cases[] = {
        {"host machine asks nothing", L"0", "", "prev", 0},
        {"extension", L"1", "", "LK7f3a9c2e", 1},
        {"trimmed", L"1", "  abcde \r\n", "abcde", 1},
        {"four characters", L"1", "abcd", "", 1},
        {"a hundred", L"1", k100, k100, 1},
        {"a hundred and one", L"1", k100 + "k", "", 1},
    };
    m_texts.strCloudUser = L"shop";
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"一店");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUtil::CreateMemoryMapping(L"_ISCLIENT", c.isClient);
        // A non-empty old key tells "cleared" apart from "not touched", which an empty starting
        // value could not.
        CUtil::CreateMemoryMapping(L"CLIENTLOGINKEY", L"prev");
        if (!c.answer.empty()) m_server.SetAnswerOnce(kLoginKeyPath, StandInAnswer{.body = c.answer});
        const int before = m_server.Count(kLoginKeyPath);
        RunReport();
        EXPECT_EQ(m_server.Count(kLoginKeyPath) - before, c.requests);
        EXPECT_EQ(CUtil::GetMemoryValue(L"CLIENTLOGINKEY").ToUtf8(), c.key);
    }
    const StandInRequest req = m_server.Last(kLoginKeyPath);
    ASSERT_TRUE(req.paramOk);
    EXPECT_EQ(req.Field("userName"), "shop");
    EXPECT_EQ(req.Field("shopName"), "一店");
    EXPECT_EQ(req.Field("machineCode"), "MC0123456789ABCD");
}

TEST_F(OnlineReportTest, TheCatalogueAnswerDecidesAppInfoAndTheButton)
{
    const std::string catalogue = "{\"md5\":\"c2\",\"contents\":[{\"appCode\":\"a1\",\"appName\":\"日报\"}]}";
    // A catalogue or "000" settles the matter in one request; other answers lead to a second and
    // last one. After "Error: busy" the file is gone and the catalogue that follows is not
    // written. After "<html>" a following catalogue leaves the old file in place, unchanged. The
    // button is lit only when the first answer is a catalogue.
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        bool kept;        // AppInfo.txt there after the run
        std::string file; // its text when kept ("" : as before the run)
        bool lit;
        int requests;
    } cases[] = {
        {"catalogue", {catalogue}, true, catalogue, true, 1},
        {"unchanged", {"000"}, false, "", false, 1},
        {"error, then a catalogue not written", {"Error: busy", catalogue}, false, "", false, 2},
        {"empty twice", {"", ""}, false, "", false, 2},
        {"not json twice", {"<html>", "<html>"}, false, "", false, 2},
        {"not json, then a catalogue", {"<html>", catalogue}, true, "", false, 2},
    };
    // Three different values show where skey comes from: c0 is in the old file, c1 in the settings
    // and c2 in the answer. The final request must still carry c1, although the first case took a
    // catalogue marked c2.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"APPMD5", L"c1");
    const std::string before = "{\"md5\":\"c0\",\"contents\":[]}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(Path("AppInfo.txt"), before);
        for (const std::string& a : c.answers) m_server.SetAnswerOnce(kCataloguePath, StandInAnswer{.body = a});
        const int count = m_server.Count(kCataloguePath);
        RunReport();
        // Drops answers a run did not use, so they cannot be served to the next case.
        m_server.ClearAnswers();
        EXPECT_EQ(m_server.Count(kCataloguePath) - count, c.requests);
        ASSERT_EQ(AppInfoExists(), c.kept);
        // The answer arrives as UTF-8 but the file is expected in GBK, so the expected text is
        // converted before the bytes are compared.
        if (c.kept) EXPECT_EQ(ReadFileBytes(Path("AppInfo.txt")), vel::ToGbk(CString(vel::Utf8ToWide(c.file.empty() ? before : c.file).c_str())));
        EXPECT_EQ(m_host.Called("light"), c.lit);
    }
    const StandInRequest req = m_server.Last(kCataloguePath);
    EXPECT_EQ(req.Query("appGroupCode"), "");
    EXPECT_EQ(req.Query("version"), "STD");
    EXPECT_EQ(req.Query("skey"), "c1");
}

TEST_F(OnlineReportTest, TheMobileReportIsSwitchedByShopAccountAndStatusThenTheTimersStart)
{
    // Mobile reporting needs a shop, an account and status "1" together; taking away any one of
    // them gives "mob off" and the other log line.
    struct Case {
        const wchar_t* shop;
        const wchar_t* user;
        const wchar_t* status;
        const char* mob;
        const wchar_t* line;
    } cases[] = {
        {L"一店", L"shop", L"1", "mob on", L" CHECK MOBSTATUS OK"},
        {L"一店", L"shop", L"0", "mob off", L" CHECK MOBSTATSU 0"},
        {L"", L"shop", L"1", "mob off", L" CHECK MOBSTATSU 0"},
        {L"一店", L"", L"1", "mob off", L" CHECK MOBSTATSU 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.shop).ToUtf8() + "/" + CString(c.user).ToUtf8() + "/" + CString(c.status).ToUtf8());
        const int lines = LogLines(c.line);
        m_texts.strMobShop = c.shop;
        m_texts.strCloudUser = c.user;
        CUtil::CreateMemoryMapping(L"_MOBDATASTATUS", c.status);
        RunReport();
        // Guards the index below: with fewer than two calls, size() - 2 would wrap round to a huge
        // unsigned number.
        ASSERT_GE(m_host.calls.size(), 2u);
        EXPECT_EQ(m_host.calls[m_host.calls.size() - 2], c.mob);
        EXPECT_EQ(m_host.calls.back(), "web on");
        EXPECT_EQ(LogLines(c.line), lines + 1);
    }
}

// The main window's side: timer 1 counts the start and runs the report,
// whose changes reach the window as messages; plug-in codes, timer 10 and
// the closing upload; an extension's log-out at closing.
class MainWindowReportTest : public OnlineReportTest {
protected:
    // The index counts upload requests only, since n++ is reached only when the path matches. With
    // a report, an upload, a catalogue query and another upload, index 1 picks the fourth request.
    // An index past the last upload gives an empty list.
    std::vector<std::string> UploadedCodes(size_t index)
    {
        std::vector<std::string> codes;
        size_t n = 0;
        for (const auto& r : m_server.Requests()) {
            if (r.path != "/dodirUV/funcOperate" || n++ != index) continue;
            const Json::Value root = UploadedJson(r);
            for (const auto& item : root["params"]) codes.push_back(item["funcId"].asString());
        }
        return codes;
    }
    MODULEBTN* ModuleButton(const wchar_t* name)
    {
        for (MODULEBTN* b : Main()->ModuleButtons())
            if (b->FuncName == name) return b;
        return nullptr;
    }
    // The closing tests check the server straight after this without waiting, so the window's
    // closing work has to be finished by the time it returns.
    void CloseMainWindow()
    {
        Main()->DestroyWindow();
        Pump();
    }
};

TEST_F(MainWindowReportTest, TimerOneCountsTheStartAndTheReportSetsUpTheWindow)
{
    // A logged-in account with a mobile-report shop, as the start read them.
    SetRow(L"UserName='shop',AgentNo='A8'");
    Main()->SetCloudAccount(L"shop", L"");
    Main()->SetMobShopName(L"一店");
    Main()->m_strAgentNo = L"A8";
    CUtil::CreateMemoryMapping(L"_MOBDATASTATUS", L"1");
    // SendMessage runs the timer handler at once instead of waiting for the real timer. The
    // report's own results arrive later as messages, hence the PumpUntil calls that follow.
    Main()->SendMessage(WM_TIMER, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return Timer(1014) == 120000 && Timer(1013) == 240000; }));
    // The mobile report was switched on, the catalogue handed over and the button lit.
    EXPECT_TRUE(PumpUntil([&] { return Timer(1010) > 0; }));
    EXPECT_EQ(CUtil::GetMemoryValue(L"_MOBDATASTATUS"), CString(L"1"));
    EXPECT_TRUE(AppInfoExists());
    MODULEBTN* apps = ModuleButton(L"应用超市");
    ASSERT_NE(apps, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return apps->pBtn->GetHotStatus() != 0; }));
    const StandInRequest report = m_server.Last(kReportPath);
    EXPECT_EQ(Field(report.body, "cm.userName"), "shop");
    EXPECT_EQ(Field(report.body, "cm.userId"), "A8");
    EXPECT_EQ(Main()->EventLog().RowCount(), 1);
    EXPECT_TRUE(GrabToPng(Main()->GetSafeHwnd(), OutputFolder() + "/app_market_button_lit.png"));
}

TEST_F(MainWindowReportTest, TheUsageLogOffCountsNothingAndStartsNoReport)
{
    m_server.SetAnswer(kReportPath, StandInAnswer{.body = "000|N|"});
    Main()->SendMessage(WM_TIMER, 1, 0);
    // Timer 1013 is started by the report's last step, so by then the switch from the reply has
    // reached the window.
    ASSERT_TRUE(PumpUntil([&] { return Timer(1013) == 240000; }));
    EXPECT_FALSE(Main()->EventLog().Enabled());
    // The first timer message may have counted a row before the log was switched off, so the check
    // is that nothing is added to this number, not that it is zero.
    const int rows = Main()->EventLog().RowCount();
    Main()->OnPluginCommand(106, reinterpret_cast<INT_PTR>(L"0702"), 0, 0, 0);
    Main()->SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(Main()->EventLog().RowCount(), rows);
}

TEST_F(MainWindowReportTest, PlugInCodesAreCountedAndTimerTenSendsThem)
{
    Main()->OnPluginCommand(106, reinterpret_cast<INT_PTR>(L"0702"), 0, 0, 0);
    const CString code = L"070301";
    // The message carries only a pointer to the text. SendMessage returns after the window has
    // handled it, so the local string lives long enough; a posted message would not give that
    // assurance.
    Main()->SendMessage(WM_VEL_EVENTLOG, reinterpret_cast<WPARAM>(code.GetString()), 0);
    ASSERT_EQ(Main()->EventLog().RowCount(), 2);
    Main()->SendMessage(WM_TIMER, 10, 0);
    EXPECT_EQ(Timer(10), 180000);
    ASSERT_TRUE(PumpUntil([&] { return m_server.Count("/dodirUV/funcOperate") == 1; }));
    // Waited for separately because the server can have counted the request before the client has
    // removed the rows it sent.
    EXPECT_TRUE(PumpUntil([&] { return Main()->EventLog().RowCount() == 0; }));
    EXPECT_EQ(UploadedCodes(0), (std::vector<std::string>{"0702", "070301"}));
}

TEST_F(MainWindowReportTest, ClosingSendsEveryRowInOneRequest)
{
    for (int i = 0; i < 40; ++i) Main()->AddEventLog(L"0612");
    CloseMainWindow();
    ASSERT_EQ(m_server.Count("/dodirUV/funcOperate"), 1);
    EXPECT_EQ(UploadedCodes(0).size(), 40u);
    CppSQLite3DB db;
    // The window is gone, so the log is read from its database file. Zero rows shows that the sent
    // ones were deleted as well as uploaded.
    db.open(Folder() + L"\\Log.db");
    EXPECT_EQ(db.execScalar(L"SELECT count(*) FROM EventLog"), 0);
}

TEST_F(MainWindowReportTest, AnExtensionLogsOutWithItsKeyAtClosing)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"一店");
    Main()->SetCloudAccount(L"shop", L"");
    // Must be read before closing, while the window still exists. The log-out is expected to carry
    // this code, not the fixed one the recorder gives to RunReport.
    const std::string machine = Main()->GetMachineCode(FALSE).ToUtf8();
    // Set before RunReport, because a host machine asks for no login key and the log-out would
    // then have none to send.
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"1");
    // The key the report fetched at the start.
    m_texts.strCloudUser = L"shop";
    RunReport();
    ASSERT_EQ(CUtil::GetMemoryValue(L"CLIENTLOGINKEY"), CString(L"LK7f3a9c2e"));
    const int before = LogLines(L"分机下线成功。");
    CloseMainWindow();
    const StandInRequest req = m_server.Last("/velhubMob/intf_webShopLogout");
    ASSERT_TRUE(req.paramOk);
    EXPECT_EQ(req.Field("userName"), "shop");
    EXPECT_EQ(req.Field("shopName"), "一店");
    EXPECT_EQ(req.Field("machineCode"), machine);
    EXPECT_EQ(req.Field("loginKey"), "LK7f3a9c2e");
    EXPECT_EQ(LogLines(L"分机下线成功。"), before + 1);
}

} // namespace
} // namespace vel::testing
