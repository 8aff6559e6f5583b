// Text messages: recipients, message 4190, the GSM outbox on a modem played
// by a pseudo-terminal, the shop's GSM queue and the birthday greeting
// against the stand-in server.
#include "ShellFixture.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "ProcessRecorder.h"
#include "PtyPeer.h"
#include "SMSHelper.h"
#include "SerialPort.h"
#include "ShellUi.h"
#include "SmsRecipients.h"
#include "StandInServer.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"
#include "CodePage.h"

#include <chrono>
#include <thread>

namespace vel::testing {
namespace {

// A number is kept when it has eleven digits and starts with 1, and it gains the prefix 86. The
// "12" after a slash falls out as too short. In the fourth case the numbers start with 0, have ten
// digits, have twelve, and start with 2, so none is left. Empty pieces between two separators add
// nothing, and the order of the input is kept.
TEST(SmsRecipients, KeepsElevenDigitMobileNumbersInTheirEightySixForm)
{
    struct Case {
        const wchar_t* text;
        std::vector<CString> kept;
    } cases[] = {
        {L"13800138000；13900139000/12", {L"8613800138000", L"8613900139000"}},
        {L"13800138000,", {L"8613800138000"}},
        {L"13800138000、13900139000，13700137000\\13600136000;", {L"8613800138000", L"8613900139000", L"8613700137000", L"8613600136000"}},
        {L"02088886666,1380013800,138001380001,23800138000", {}},
        {L"", {}},
        {L"13800138000;;13900139000", {L"8613800138000", L"8613900139000"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.kept, vel::client::NormaliseRecipients(c.text)) << CString(c.text).ToUtf8();
}

// The count is the length divided by 65 and rounded up: 65 characters fit one part, 66 need two,
// 131 need three. An empty text has no parts at all.
TEST(SmsRecipients, CardCountsSixtyFiveCharacterParts)
{
    const std::pair<int, int> cases[] = {{1, 1}, {65, 1}, {66, 2}, {130, 2}, {131, 3}, {0, 0}};
    for (auto [length, parts] : cases) EXPECT_EQ(parts, vel::client::SmsPartCount(CString(L'店', length))) << length;
}

// The UCS-2 hexadecimal of a text, as a PDU carries it.
std::string Ucs2Hex(const std::wstring& text)
{
    std::string hex;
    char buf[8];
    for (wchar_t c : text) {
        // Four digits are the minimum width, so 店 (U+5E97) gives 5E97. This holds for characters
        // up to U+FFFF; one above that would come out longer and not as a surrogate pair.
        std::snprintf(buf, sizeof(buf), "%04X", static_cast<unsigned>(c));
        hex += buf;
    }
    return hex;
}

// A number in the swapped semi-octets of a PDU ("8613800138000" -> "683108108300F0").
std::string Semi(const std::string& digits)
{
    std::string d = digits;
    // Thirteen digits become fourteen characters, so that the last digit has a partner to swap
    // with. An even number of digits is swapped without padding.
    if (d.size() % 2) d += 'F';
    for (size_t i = 0; i + 1 < d.size(); i += 2) std::swap(d[i], d[i + 1]);
    return d;
}

// Joins the shell fixture to a modem and a server played by the test. SetUp prepares both ends and
// the settings but opens no window, so that a test can still change settings such as LEFTNUM
// before it calls Open. The modem's handler fills m_pdus, which the tests read through Pdus and
// SentTo, while Outbox shows what is still queued in the database.
class Sms : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
        // Sending takes two steps: AT+CMGS= is answered with the "> " prompt, then the PDU
        // arrives, closed by Ctrl-Z (0x1A), and is kept without that byte. A refusal adds ERROR
        // right after the prompt. Other commands get a plain OK, which is enough to initialise the
        // device.
        m_modem.Serve([this](const std::string& cmd) -> std::string {
            if (cmd.rfind("AT+CMGS=", 0) == 0) return m_refuse ? "\r\n> \r\nERROR\r\n" : "\r\n> ";
            if (!cmd.empty() && cmd.back() == '\x1A') {
                std::lock_guard<std::mutex> lock(m_lock);
                m_pdus.push_back(cmd.substr(0, cmd.size() - 1));
                return "\r\n+CMGS: 12\r\n\r\nOK\r\n";
            }
            return "\r\nOK\r\n";
        });
        // The device name and the PORT value below must agree, COM4 with 4, and both must be set
        // before the window opens, because the modem is initialised by then.
        vel::SetSerialPortDevice(L"COM4", CString(m_modem.SlavePath().c_str()));
        CUtil::SetVelClientINIVal(L"GSMCONFIG", L"GSM", L"1");
        CUtil::SetVelClientINIVal(L"GSMCONFIG", L"PORT", L"4");
        CUtil::SetVelClientINIVal(L"GSMCONFIG", L"SCA", L"8613800100500");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", CString(m_server.Host().c_str()));
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", CString(std::to_string(m_server.Port()).c_str()));
        CVelServerUrlEx::LoadSettings();
    }
    void Open()
    {
        OpenMainWindow();
        // Stopping these timers leaves the sending to the calls a test makes itself. Timer 6,
        // which starts the outbox worker, can be armed again later by the code under test.
        for (UINT t : {3, 6, 7}) m_dlg->KillTimer(t);
        CVelServerUrlEx::LoadSettings();
        ASSERT_NE(nullptr, m_dlg->m_pSMSHelper);
        CSMSHelper& modem = *m_dlg->m_pSMSHelper;
        // No waiting between messages or parts. A test that needs a pause has to set it after
        // Open, since Open overwrites it.
        modem.m_timing.outboxPause = 0;
        modem.m_timing.partPause = 0;
        modem.m_portTimeouts.readInterval = 10;
        // A modem that answers ends each read soon after; the total only bounds a silent one.
        modem.m_portTimeouts.readTotalConstant = 2000;
    }
    void TearDown() override
    {
        // The server address and the serial port names are held outside the fixture object, so
        // they are cleared here before the next test. LoadSettings has to follow the two INI
        // values to pick up the empty ones.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", L"");
        CVelServerUrlEx::LoadSettings();
        vel::ClearSerialPortDevices();
        ShellTest::TearDown();
    }
    std::vector<std::string> Pdus()
    {
        // The copy is made under the lock, because the modem's handler may add a PDU while the
        // test is looking.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pdus;
    }
    bool SentTo(const std::string& number)
    {
        // One matching PDU is enough, so for a long text this shows that some part went to the
        // number, not that every part did.
        for (const std::string& p : Pdus())
            if (p.find(Semi(number)) != std::string::npos) return true;
        return false;
    }
    std::vector<std::pair<CString, CString>> Outbox()
    {
        std::vector<std::pair<CString, CString>> rows;
        // The rowid settles ties between rows with the same SendTime, so messages queued in quick
        // succession come back in the order they were added.
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(L"select TPA, SMS from T_GsmMessage order by SendTime, rowid");
        for (; !q.eof(); q.nextRow()) rows.emplace_back(q.getStringField(0, L""), q.getStringField(1, L""));
        return rows;
    }
    std::wstring Log() const { return ReadTextFile(Path("log1.txt")); }

    PtyPeer m_modem;
    StandInServer m_server;
    std::mutex m_lock;
    std::vector<std::string> m_pdus;
    std::atomic<bool> m_refuse{false};
};

// The sender's centre number, the recipients and the text must all be present, and at least one
// recipient must be a mobile number; otherwise the message returns 0 and queues nothing. The last
// case has two valid numbers and so gives two rows.
TEST_F(Sms, Message4190QueuesTheTextAsTypedOnlyWhenSomeoneIsToGetIt)
{
    Open();
    EXPECT_NE(std::wstring::npos, Log().find(L"GSM设备初始化成功。"));
    // The apostrophe would end an SQL literal and the percent sign would be read by a format call,
    // so getting this text back unchanged shows that it was stored as typed.
    const CString text = L"It's 100% | 周末五折 & \"买一送一\"";
    struct Case {
        const wchar_t* sca;
        const wchar_t* tels;
        const wchar_t* sms;
        LRESULT result;
        size_t rows;
    } cases[] = {
        {L"", L"13800138000", L"x", 0, 0},
        {L"8613800100500", L"", L"x", 0, 0},
        {L"8613800100500", L"13800138000", L"", 0, 0},
        // Nobody to send to: no rows, no "sent" notice.
        {L"8613800100500", L"02088886666/123", L"x", 0, 0},
        {L"8613800100500", L"13800138000；13900139000/12", text.GetString(), 1, 2},
    };
    for (const Case& c : cases) {
        // Rows and notices of the case before are cleared, so the counts below belong to this case
        // alone.
        CDBAdapter::GetInstance()->ExecDML(L"delete from T_GsmMessage");
        vel::client::ShownToolTips().clear();
        CUtil::SetVelClientINIVal(L"GSMCONFIG", L"SCA", c.sca);
        // The window message itself carries no data: the recipients and the text are handed over
        // in these two named mappings, which must be filled before it is sent.
        CUtil::CreateMemoryMapping(L"GSMTEL", c.tels);
        CUtil::CreateMemoryMapping(L"GSMSMS", c.sms);
        EXPECT_EQ(c.result, m_dlg->SendMessage(WM_VEL_GSMQUEUE, 0, 0)) << CString(c.tels).ToUtf8();
        EXPECT_EQ(c.rows, Outbox().size());
        EXPECT_EQ(c.result == 1, !vel::client::ShownToolTips().empty());
    }
    EXPECT_EQ(CString(L"短信已发送！"), vel::client::ShownToolTips().back());
    // These are the rows of the last case, so the successful case has to stay at the end of the
    // table. They are still queued because the test does not pump messages after queueing, and
    // timer 6 needs that to start its worker.
    const auto rows = Outbox();
    EXPECT_EQ(CString(L"8613800138000"), rows[0].first);
    EXPECT_EQ(CString(L"8613900139000"), rows[1].first);
    EXPECT_EQ(text, rows[0].second);
    // Queueing armed the timer again; stopped here, it cannot start a worker while TearDown pumps
    // messages.
    m_dlg->KillTimer(6);
}

TEST_F(Sms, Message4190StartsTheWorkerThatEmptiesTheOutbox)
{
    // Two recipients with a text of one part each take the count from 20 to 18.
    CUtil::SetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L"20");
    Open();
    CUtil::CreateMemoryMapping(L"GSMTEL", L"13800138000,13900139000");
    CUtil::CreateMemoryMapping(L"GSMSMS", L"周六店庆，全场九折");
    ASSERT_EQ(1, m_dlg->SendMessage(WM_VEL_GSMQUEUE, 0, 0));
    // Timer 6 fires after 100 ms and its worker sends both on the modem.
    ASSERT_TRUE(PumpUntil([&] { return Outbox().empty(); }));
    EXPECT_TRUE(SentTo("8613800138000"));
    EXPECT_TRUE(SentTo("8613900139000"));
    // The card's count is written after the outbox rows are gone.
    EXPECT_TRUE(PumpUntil([&] { return CUtil::GetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L"") == L"18"; }))
        << CUtil::GetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L"").ToUtf8();
    // The worker arms the next run when it is done.
    EXPECT_TRUE(PumpUntil([&] { return m_dlg->m_nGsmTimerMs == 60000; }));
    m_dlg->KillTimer(6);
}

TEST_F(Sms, OutboxGoesToTheModemAndTheCardCountsWhatItSent)
{
    // The card starts with 6. The text of 130 characters costs two parts and the one of 131 costs
    // three, which leaves 1.
    CUtil::SetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L"6");
    Open();
    const CString longText(L'惠', 130), longerText(L'店', 131);
    // One message waits in the outbox and the other comes as arguments of the call, so both ways
    // in are covered by a single run.
    CVelMainBLL::AddGsmMessage(L"boss", L"8613800138000", longText);
    m_dlg->SendGsmOutbox(L"8613800100500", L"13900139000", longerText, L"clerk");

    EXPECT_TRUE(SentTo("8613800138000"));
    EXPECT_TRUE(SentTo("8613900139000"));
    EXPECT_TRUE(Outbox().empty());
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L""));
    // A long text is spread over several PDUs, so they are joined before the search for a run of
    // its characters in UCS-2.
    std::string all;
    for (const std::string& p : Pdus()) all += p;
    EXPECT_NE(std::string::npos, all.find(Ucs2Hex(L"惠惠惠惠")));
    EXPECT_NE(std::wstring::npos, Log().find(L"1：8613900139000 "));

    // One message left on the card, one part per message: the next is sent,
    // then the card is used up and the shop is told.
    const size_t before = Pdus().size();
    // Two messages of one part meet a card with 1 left: the first is sent and brings the count to
    // 0, the second stays in the outbox.
    CVelMainBLL::AddGsmMessage(L"boss", L"8613700137000", L"到店提醒");
    CVelMainBLL::AddGsmMessage(L"boss", L"8613600136000", L"到店提醒");
    m_dlg->SendGsmOutbox(L"8613800100500", L"", L"", L"");
    EXPECT_EQ(before + 1, Pdus().size());
    EXPECT_TRUE(SentTo("8613700137000"));
    EXPECT_EQ(CString(L"0"), CUtil::GetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L""));
    EXPECT_EQ((std::vector<std::pair<CString, CString>>{{L"8613600136000", L"到店提醒"}}), Outbox());
    // The answer is queued before messages are pumped, because the box opens during the wait below
    // and a box without an answer fails the test.
    Answer(1);
    ASSERT_TRUE(PumpUntil([&] { return !m_boxTexts.empty(); }));
    EXPECT_EQ(CString(L"该卡短信条数已发完，请换卡！"), m_boxTexts[0]);
    // The notice number of this build is empty: nothing more went to the modem.
    EXPECT_EQ(before + 1, Pdus().size());
}

// The modem's ERROR must leave both the row and the count of 10 alone. The second call passes no
// number or text of its own, so what it sends is the row left over from the first, and the count
// then drops to 9.
TEST_F(Sms, AMessageTheModemRefusesStaysQueuedAndCostsNothing)
{
    CUtil::SetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L"10");
    Open();
    m_refuse = true;
    CVelMainBLL::AddGsmMessage(L"boss", L"8613800138000", L"到店提醒");
    m_dlg->SendGsmOutbox(L"8613800100500", L"", L"", L"");
    EXPECT_EQ(1u, Outbox().size());
    EXPECT_EQ(CString(L"10"), CUtil::GetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L""));
    m_refuse = false;
    m_dlg->SendGsmOutbox(L"8613800100500", L"", L"", L"");
    EXPECT_TRUE(Outbox().empty());
    EXPECT_EQ(CString(L"9"), CUtil::GetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L""));
}

TEST_F(Sms, ClosingTheWindowStopsALongOutbox)
{
    CUtil::SetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L"100");
    Open();
    // Ten minutes between messages: after the first one the worker sits in this pause, and within
    // the time of the test only the closing flag can bring it out.
    m_dlg->m_pSMSHelper->m_timing.outboxPause = 600000;
    for (const wchar_t* tel : {L"8613800138000", L"8613900139000", L"8613700137000"})
        CVelMainBLL::AddGsmMessage(L"boss", tel, L"会员日");
    std::atomic<bool> done{false};
    // SendGsmOutbox blocks through its pauses, so it runs on a thread of its own while this one
    // keeps pumping messages.
    std::thread worker([&] {
        m_dlg->SendGsmOutbox(L"8613800100500", L"", L"", L"");
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return Pdus().size() == 1; }));
    m_dlg->m_bClosing = 1;
    const bool ended = PumpUntil([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(ended);
    // Three were queued and one was sent before the flag was set, so two must still be there for a
    // later run.
    EXPECT_EQ(2u, Outbox().size());
    // The flag is put back so that TearDown closes the window from its ordinary state.
    m_dlg->m_bClosing = 0;
}

// One entry of the server's queue names two recipients, in the same notation as the recipient list
// a user types, with a text of one part. That makes two messages, and the count goes from 50 to
// 48.
TEST_F(Sms, GsmAgentSendsTheShopsQueueFromTheServer)
{
    CUtil::SetVelClientINIVal(L"GSMCONFIG", L"GSMAGENT", L"1");
    CUtil::SetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L"50");
    Open();
    m_server.SetAnswer("/velhub/sc/ajax_queryGSMMsg",
                       StandInAnswer{.body = R"({"contents":[{"userName":"boss","msgCount":"2",)"
                                             R"("sendMobNumb":"13800138000；13900139000/12","msgConten":"会员日全场八折"}]})"});
    m_dlg->GetAndSendGsmMessage();
    EXPECT_EQ(1, m_server.Count("/velhub/sc/ajax_queryGSMMsg"));
    EXPECT_TRUE(SentTo("8613800138000"));
    EXPECT_TRUE(SentTo("8613900139000"));
    EXPECT_TRUE(Outbox().empty());
    EXPECT_EQ(CString(L"48"), CUtil::GetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", L""));
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_nGsmTimerMs == 60000; }));

    // A reply that cannot be read still brings the next run.
    for (const char* body : {"<html>busy</html>", R"({"contents":"none"})"}) {
        // The run before left 60000 here, so without this reset the wait below would succeed at
        // once and prove nothing. The two bodies fail differently: one is no JSON, the other is
        // JSON whose contents is a text and not a list.
        m_dlg->m_nGsmTimerMs = 0;
        m_server.SetAnswer("/velhub/sc/ajax_queryGSMMsg", StandInAnswer{.body = body});
        m_dlg->GetAndSendGsmMessage();
        EXPECT_TRUE(PumpUntil([&] { return m_dlg->m_nGsmTimerMs == 60000; })) << body;
    }
    m_dlg->KillTimer(6);
}

// The modem is checked before the server is asked, so the request count stays 0 and the shop's
// queue is not fetched while there is no way to send it. The next run is armed all the same.
TEST_F(Sms, GsmAgentWithoutAModemTriesAgainLater)
{
    CUtil::SetVelClientINIVal(L"GSMCONFIG", L"GSMAGENT", L"1");
    Open();
    // The port is changed after Open, so the window starts with a working modem and loses it
    // afterwards.
    CUtil::SetVelClientINIVal(L"GSMCONFIG", L"PORT", L"7"); // nothing there
    vel::SetSerialPortDevice(L"COM7", L"/nonexistent/serial");
    m_dlg->GetAndSendGsmMessage();
    EXPECT_NE(std::wstring::npos, Log().find(L"CVelMainDlg::GetAndSendGsmMessage - CheckGSM 失败！"));
    EXPECT_EQ(0, m_server.Count("/velhub/sc/ajax_queryGSMMsg"));
    EXPECT_TRUE(PumpUntil([&] { return m_dlg->m_nGsmTimerMs == 60000; }));
    m_dlg->KillTimer(6);
}

// Opens the window with a cloud account signed in, one contact whose birthday is today, a balance
// of 100 and a server that accepts the message. Each test then spoils one of these or leaves them
// as they are, and calls SendBirthdaySms directly.
class Birthday : public Sms {
protected:
    void SetUp() override
    {
        Sms::SetUp();
        Open();
        m_dlg->m_strCloudUser = L"shop1";
        m_dlg->m_strCloudPsw = L"secret";
        // The first ten characters are the date, as in 2001-03-08. Mid(5) below takes 03-08 from
        // it, which makes the contact's birthday 1985-03-08.
        const CString today = CUtil::GetCurDateTimeString(1).Left(10);
        m_today = today;
        CString sql;
        sql.Format(L"update T_Contact set ContactBirth='1985-%s', IsSendMsg=1 where ContactPhone='13800138000'",
                   today.Mid(5).GetString());
        CDBAdapter::GetInstance()->ExecDML(sql);
        m_server.SetAnswer("/velhub/sc/ajax_queryLeaveMsg", StandInAnswer{.body = "100"});
        m_server.SetAnswer("/velhub/sms/sendMsgForAD", StandInAnswer{.body = "0"});
    }
    // The format must hold a single %s, which is filled with the date taken in SetUp.
    bool Logged(const wchar_t* fmt)
    {
        CString line;
        line.Format(fmt, m_today.GetString());
        return Log().find(line.GetString()) != std::wstring::npos;
    }
    CString m_today;
};

// A successful run writes today's date to AUTOSENDSMSDATE. The second run finds the day done, logs
// that and sends no further request, so the count stays at 1.
TEST_F(Birthday, GreetingGoesOutOnceADay)
{
    m_dlg->SendBirthdaySms();
    ASSERT_EQ(1, m_server.Count("/velhub/sms/sendMsgForAD"));
    const StandInRequest sent = m_server.Last("/velhub/sms/sendMsgForAD");
    // The request body is GBK, so it is converted before the wide-character searches.
    const CString body = vel::FromGbk(sent.body);
    EXPECT_NE(-1, body.Find(L"mobileNum=13800138000"));
    EXPECT_NE(-1, body.Find(L"ysUserName=shop1"));
    EXPECT_TRUE(Logged(L"%s 自动发送短信成功。"));
    EXPECT_EQ(m_today, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AUTOSENDSMSDATE", L""));

    m_dlg->SendBirthdaySms();
    EXPECT_EQ(1, m_server.Count("/velhub/sms/sendMsgForAD"));
    EXPECT_TRUE(Logged(L"%s 今日已自动发过短信。"));
}

// With status 500 the date is not written, and that is what leaves the day open for another
// attempt.
TEST_F(Birthday, AFailedSendIsTriedAgainNextRun)
{
    m_server.SetAnswer("/velhub/sms/sendMsgForAD", StandInAnswer{.status = 500});
    m_dlg->SendBirthdaySms();
    EXPECT_TRUE(Logged(L"%s 因网络原因，自动发送短信失败！"));
    EXPECT_EQ(CString(), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AUTOSENDSMSDATE", L""));
}

TEST_F(Birthday, RefusalsAreLogLines)
{
    m_dlg->m_strCloudUser.Empty();
    m_dlg->SendBirthdaySms();
    EXPECT_TRUE(Logged(L"%s 未登录云帐号，未自动发短信。"));
    // The account is restored so that the second run gets past the sign-in check and stops at the
    // missing birthday instead.
    m_dlg->m_strCloudUser = L"shop1";
    CDBAdapter::GetInstance()->ExecDML(L"update T_Contact set IsSendMsg=0");
    m_dlg->SendBirthdaySms();
    EXPECT_TRUE(Logged(L"%s 今天无客户生日，未自动发短信。"));
    EXPECT_EQ(0, m_server.Count("/velhub/sms/sendMsgForAD"));
}

TEST_F(Birthday, LowBalanceOffersTheSmsPackagePage)
{
    ProcessRecorder processes;
    m_server.SetAnswer("/velhub/sc/ajax_queryLeaveMsg", StandInAnswer{.body = "0"});
    // The answers are used in this order: 2 for the box that the failed run brings up, 1 for the
    // one opened by WM_VEL_SMSTOPUP further down. Declining must open no page, accepting must open
    // exactly one.
    Answer(2); // not now
    Answer(1); // yes, top up
    m_dlg->SendBirthdaySms();
    EXPECT_TRUE(Logged(L"%s 短信余额不足，未自动发短信。"));
    ASSERT_TRUE(PumpUntil([&] { return m_boxTexts.size() == 1; }));
    EXPECT_EQ(CString(L"短信余额不足，会员生日自动发短信失败！\r\n是否立即充值？"), m_boxTexts[0]);
    EXPECT_TRUE(processes.OpenedTargets().empty());
    m_dlg->SendMessage(WM_VEL_SMSTOPUP, 0, 0);
    const std::vector<std::string> opened = processes.OpenedTargets();
    ASSERT_EQ(1u, opened.size());
    const std::string prefix = "http://" + m_server.Host() + ":" + std::to_string(m_server.Port()) + "/cloudServer/sc/sso?param=";
    ASSERT_EQ(0u, opened[0].find(prefix));
    std::string param = opened[0].substr(prefix.size());
    // The parameter is URL-encoded Base64.
    std::string decoded;
    // Each %XX becomes one byte, so %3D turns into an equals sign; the extra step of 2 together
    // with the loop's own step passes all three characters. A plus sign is kept as it is, because
    // it is a Base64 character and not a space here.
    for (size_t i = 0; i < param.size(); ++i) {
        if (param[i] == '%' && i + 2 < param.size()) {
            decoded += static_cast<char>(std::stoi(param.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += param[i];
        }
    }
    std::vector<std::pair<std::string, std::string>> fields;
    ASSERT_TRUE(m_server.DecodeParam(decoded, fields));
    // The order of the fields is compared too, not just their names and values.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {"url", "customerBuy"}, {"serviceCode", "sms100"}, {"userName", "shop1"}, {"password", "secret"}, {"orderType", "1"}}),
              fields);
    EXPECT_EQ(0, m_server.Count("/velhub/sms/sendMsgForAD"));
}

} // namespace
} // namespace vel::testing
