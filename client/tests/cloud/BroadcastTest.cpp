// The maker's broadcasts on the main window and the server message window,
// against the stand-in server: the fetch into BroadCast.txt, the signal on
// the message button, the button and the strip opening the window, paging,
// the link and the reply.
#include "CloudTestSupport.h"

#include "CodePage.h"
#include "MD5Checksum.h"
#include "VelBroadCastWnd.h"
#include "VelPopupTips.h"
#include "admin/AdminUi.h"
#include "cloud/MyMsgDlg.h"

#include <filesystem>

namespace vel::testing {
namespace {

using M = CMyMsgDlg;

// Title and extra are pasted in without JSON escaping, so a caller must pass text that is already
// valid inside JSON. The extra text is raw members without a leading comma: for "isGotoUrl":"4"
// the object ends in ,"isGotoUrl":"4"}. With an empty extra the object has no isGotoUrl at all,
// which the tests treat as a case of its own.
std::string Msg(const std::string& title, const std::string& extra)
{
    return "{\"title\":\"" + title + "\",\"content\":\"内容" + title + "\",\"phoneNumb\":\"010-1\",\"url\":\"\"" +
           (extra.empty() ? "" : "," + extra) + "}";
}
// The tag is fixed at m1, whatever the messages are. A comma goes before each message but the
// first, so one message or none still gives valid JSON.
std::string List(std::initializer_list<std::string> msgs)
{
    std::string s = "{\"md5\":\"m1\",\"contents\":[";
    bool first = true;
    for (const auto& m : msgs) {
        if (!first) s += ",";
        s += m;
        first = false;
    }
    return s + "]}";
}

// Each test writes BroadCast.txt or lets the main window fetch it, triggers the signal or opens
// the message window, and then reads the result from the ini, the window's members, the recorded
// tips and the recorded processes.
class BroadcastTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // The tips are recorded outside the fixture, so ones left by an earlier test would upset
        // the checks on their number.
        vel::admin::ShownPopupTips().clear();
    }
    // BroadCast.txt as the worker writes it: the GBK bytes of the text.
    void WriteList(const std::string& utf8)
    { WriteFileBytes(Path("BroadCast.txt"), vel::ToGbk(CString(vel::Utf8ToWide(utf8).c_str()))); }
    CString Ini(const wchar_t* key) { return CUtil::GetVelClientINIVal(L"SYSCONFIG", key, L""); }
    CWnd* Button() { return Main()->GetDlgItem(IDC_MAIN_MESSAGE); }
    // Picks the aplay starts out of everything recorded so far. The record grows during a test, so
    // a loop must compare the count before and after a step.
    std::vector<ProcessRecorder::Started> Sounds() const
    {
        std::vector<ProcessRecorder::Started> out;
        for (const auto& s : m_processes.StartedPrograms())
            if (s.program == "aplay") out.push_back(s);
        return out;
    }
    void AddSoundFile()
    {
        std::filesystem::create_directories(Path("media"));
        // Four letters are enough: the tests look only at the recorded start of the player and its
        // file argument, not at the sound itself.
        WriteFileBytes(Path("media/newmsg.wav"), "RIFF");
    }
    // The message button pressed as the user does; the window it opened.
    M* PressMessageButton()
    {
        Press(Main(), IDC_MAIN_MESSAGE);
        // Null when the press opened no window. The pointer is read from the main window after
        // each press, because a later opening can replace the window; do not keep an older one.
        // The wait below does not report a timeout, so a test that needs visibility checks it
        // itself.
        auto* dlg = static_cast<M*>(Main()->m_pMyMsgDlg);
        if (dlg) PumpUntil([&] { return dlg->IsWindowVisible() != FALSE; });
        return dlg;
    }
    CString Position(M* dlg) { return Text(dlg, M::IDC_POSITION); }
};

TEST_F(BroadcastTest, TheWorkerStoresTheListWholeAndTimer41SignalsIt)
{
    AddSoundFile();
    // A known old tag is stored first, so the request can be checked to send it as "key" and the
    // reply to replace it.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BroadcastMD5", L"old");
    // Called directly instead of through timer 4. The request, the tag and the file are checked
    // without pumping messages, so all three must be finished when this returns.
    Main()->GetBroadcast();
    const auto req = m_server.Last("/velhub/sc/ajax_broadcast");
    EXPECT_EQ(req.Query("key"), "old");
    EXPECT_EQ(req.Query("prodType"), "STD");
    EXPECT_EQ(Ini(L"BroadcastMD5"), CString(L"bc1"));
    // The file holds the reply as GBK, and no temporary file is left beside it.
    const std::string bytes = ReadFileBytes(Path("BroadCast.txt"));
    EXPECT_NE(bytes.find(vel::ToGbk(L"新版本已发布")), std::string::npos);
    // The trailing dot in the search matters: it passes over BroadCast.txt itself and catches only
    // names that continue after it, such as a leftover with a further suffix.
    for (const auto& e : std::filesystem::directory_iterator(m_folder))
        EXPECT_EQ(e.path().filename().string().find("BroadCast.txt."), std::string::npos) << e.path();
    // The worker only armed timer 41; the signal runs when it fires.
    EXPECT_TRUE(PumpUntil([&] { return Timer(41) == 1000; }, kEventBoundMs));
    EXPECT_TRUE(PumpUntil([&] { return Main()->m_strMsgLogo.Find(L"msg_new.png") >= 0; }, 5000));
    EXPECT_TRUE(Button()->IsWindowVisible());
    ASSERT_EQ(vel::admin::ShownPopupTips().size(), 1u);
    EXPECT_EQ(vel::admin::ShownPopupTips()[0], CString(L"请点这里查看消息！"));
    ASSERT_EQ(Sounds().size(), 1u);
    // The sound file is expected as the player's last argument.
    EXPECT_NE(Sounds()[0].args.back().find("newmsg.wav"), std::string::npos);
    EXPECT_TRUE(GrabToPng(Main()->GetSafeHwnd(), OutputFolder() + "/broadcast_new_message.png"));
    // The bubble points at the button from above it.
    CVelPopupTips* tip = CVelPopupTips::GetInstance();
    // The tip is a single shared instance, so both a null pointer and an instance whose window is
    // already gone are ruled out before it is measured.
    ASSERT_TRUE(tip && ::IsWindow(tip->m_hWnd));
    CRect bubble, button;
    tip->GetWindowRect(&bubble);
    Button()->GetWindowRect(&button);
    // The bottom of a window rectangle is exclusive, so bottom == top already means touching; the
    // 1 lets the bubble reach one pixel into the button.
    EXPECT_LE(bubble.bottom, button.top + 1);
    EXPECT_TRUE(GrabToPng(tip->GetSafeHwnd(), OutputFolder() + "/broadcast_new_message_tip.png"));
    // The shared tip window does not belong to the fixture, so it is taken down here and not left
    // for the next test.
    CVelPopupTips::DestroyInstance();
}

TEST_F(BroadcastTest, AnEmptyOrErrorReplyKeepsTheFileAndTheTag)
{
    const std::string kept = List({Msg("旧", "")});
    for (const char* answer : {"", "Error", "not json"}) {
        SCOPED_TRACE(answer);
        // File and tag are written again in each round, so a round that damaged them cannot make
        // the next one fail too.
        WriteList(kept);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BroadcastMD5", L"m1");
        m_server.SetAnswerOnce("/velhub/sc/ajax_broadcast", StandInAnswer{.body = answer});
        // Without this the timer armed in the previous round could satisfy the wait at the end of
        // this one, even if this reply armed nothing.
        Main()->KillTimer(41);
        Main()->GetBroadcast();
        // The whole file is compared byte for byte, so a truncated or partly rewritten file fails
        // as well.
        EXPECT_EQ(ReadFileBytes(Path("BroadCast.txt")), vel::ToGbk(CString(vel::Utf8ToWide(kept).c_str())));
        EXPECT_EQ(Ini(L"BroadcastMD5"), CString(L"m1"));
        // The current file is shown again.
        EXPECT_TRUE(PumpUntil([&] { return Timer(41) == 1000; }, kEventBoundMs));
    }
}

TEST_F(BroadcastTest, TheShopsOwnConfigurationNeverFetchesButShowsTheFile)
{
    CUtil::SetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"1");
    WriteList(List({Msg("本店", "")}));
    Main()->GetBroadcast();
    EXPECT_EQ(m_server.Count("/velhub/sc/ajax_broadcast"), 0);
    // The signal is run directly here, without waiting for timer 41. The message has no isGotoUrl,
    // so it counts for the signal.
    Main()->ShowBroadcastMsg();
    EXPECT_TRUE(Button()->IsWindowVisible());
    EXPECT_NE(Main()->m_strMsgLogo.Find(L"msg_new.png"), -1);
    // The test has only EXPECT checks, which do not leave the function, so the switch is put back
    // even when one of them failed.
    CUtil::SetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0");
}

// The table pins these rules: isGotoUrl "1" counts only together with messageType "2", a missing
// isGotoUrl counts, the string "4" counts but the number 4 does not, and a title that is not a
// string does not stop the signal. A list seen before keeps the button visible but with the plain
// picture, no tip and no sound.
TEST_F(BroadcastTest, TheSignalFollowsTheListAndWhatWasSeen)
{
    AddSoundFile();
    struct Case {
        const char* name;
        std::string file;
        bool pressedBefore; // the same list was looked at before (a restart between)
        bool shown;
        bool fresh; // msg_new.png, tip and sound
    } cases[] = {
        {"no message for the user", List({Msg("a", "\"isGotoUrl\":\"1\",\"messageType\":\"1\"")}), false, false, false},
        {"kind 2 counts", List({Msg("b", "\"isGotoUrl\":\"1\",\"messageType\":\"2\"")}), false, true, true},
        {"no isGotoUrl counts", List({Msg("c", "")}), false, true, true},
        {"new titles", List({Msg("d", "\"isGotoUrl\":\"4\""), Msg("e", "\"isGotoUrl\":\"4\"")}), false, true, true},
        {"seen before", List({Msg("f", "\"isGotoUrl\":\"4\"")}), true, true, false},
        {"not JSON", "{broken", false, false, false},
        {"title of another kind", "{\"contents\":[{\"title\":5,\"isGotoUrl\":\"4\"}]}", false, true, true},
        {"isGotoUrl of another kind", "{\"contents\":[{\"title\":\"g\",\"isGotoUrl\":4}]}", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What was seen is kept in two places, the ini and the main window's member. Both are
        // emptied, or a digest from an earlier round could make this list look seen.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SysMsgMD5", L"");
        Main()->m_strCurMsgMD5.Empty();
        WriteList(c.file);
        // The button starts out visible, so a case that expects it hidden proves that the signal
        // hid it and not that it was never shown.
        Button()->ShowWindow(SW_SHOW);
        if (c.pressedBefore) {
            // The list is shown, then the press stores its digest in the ini. Only the member is
            // emptied afterwards, so the quiet signal below must come from the stored value.
            Main()->ShowBroadcastMsg();
            PressMessageButton();
            // A restart: the window forgets, the ini keeps what was seen.
            Main()->m_strCurMsgMD5.Empty();
        }
        vel::admin::ShownPopupTips().clear();
        // The tips can be cleared but the process record is not, so the sound is checked as a
        // difference: with 2 starts before and 3 after, one was added.
        const size_t sounds = Sounds().size();
        Main()->m_strMsgLogo.Empty();
        Main()->ShowBroadcastMsg();
        EXPECT_EQ(Button()->IsWindowVisible() != FALSE, c.shown);
        // For a hidden button the picture, tips and sounds are left unchecked.
        if (!c.shown) continue;
        EXPECT_NE(Main()->m_strMsgLogo.Find(c.fresh ? L"msg_new.png" : L"\\msg.png"), -1) << Main()->m_strMsgLogo;
        EXPECT_EQ(vel::admin::ShownPopupTips().size(), c.fresh ? 1u : 0u);
        EXPECT_EQ(Sounds().size() - sounds, c.fresh ? 1u : 0u);
    }
}

TEST_F(BroadcastTest, PressingTheButtonStoresTheDigestOfTheTitlesAsGbkBytes)
{
    // The titles are joined without a separator and the unused rest of the buffer is hashed too.
    // "ab" and "c" are 3 characters, so 6 bytes: abc and three zeros. "a通" is 2 characters, so 4
    // bytes: three of GBK and one zero. "通知" fills its 4 bytes exactly. Strings with zeros are
    // built with an explicit length, since a plain literal would end at the first zero.
    struct Case {
        const char* titles[2];
        std::string bytes; // the GBK titles in a buffer of twice their characters
    } cases[] = {
        {{"ab", "c"}, std::string("abc\0\0\0", 6)},
        {{"通知", ""}, "\xCD\xA8\xD6\xAA"},
        {{"a通", ""}, std::string("a\xCD\xA8\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titles[0]);
        std::vector<std::string> msgs;
        // An empty second title means a list of one message, not a second message with an empty
        // title.
        WriteList(*c.titles[1] ? List({Msg(c.titles[0], ""), Msg(c.titles[1], "")}) : List({Msg(c.titles[0], "")}));
        Main()->ShowBroadcastMsg();
        M* dlg = PressMessageButton();
        ASSERT_NE(dlg, nullptr);
        const CString expected =
            CMD5Checksum::GetMD5(reinterpret_cast<const BYTE*>(c.bytes.data()), static_cast<UINT>(c.bytes.size()));
        EXPECT_EQ(Ini(L"SysMsgMD5"), expected);
        EXPECT_NE(Main()->m_strMsgLogo.Find(L"\\msg.png"), -1);
    }
}

TEST_F(BroadcastTest, TheWindowPagesWrappingAndOpensAtTheSelectedTitle)
{
    WriteList(List({Msg("一", ""), Msg("二", "\"isGotoUrl\":\"4\""), Msg("三", "\"isGotoUrl\":\"1\",\"messageType\":\"2\""),
                    Msg("四", "\"isGotoUrl\":\"4\"")}));
    Main()->MoveWindow(0, 0, 1100, 760);
    M* dlg = PressMessageButton();
    ASSERT_NE(dlg, nullptr);
    // The first has no "isGotoUrl" and is not of kind 2: the window leaves it out.
    ASSERT_EQ(dlg->Titles(), (std::vector<CString>{L"二", L"三", L"四"}));
    CRect button, win;
    Button()->GetWindowRect(&button);
    dlg->GetWindowRect(&win);
    // The window is 370 by 328 and starts 333 above the button's top, so its lower edge ends 5
    // pixels above the button, shifted 20 to the right of its left edge.
    EXPECT_EQ(win, CRect(button.left + 20, button.top - 333, button.left + 20 + 370, button.top - 333 + 328));
    EXPECT_EQ(Position(dlg), CString(L"第1条 / 共3条"));
    // Going back from the first message wraps to the third, and going forward from the third wraps
    // to the first. The steps depend on each other, so their order must stay.
    const struct {
        UINT id;
        const wchar_t* pos;
    } steps[] = {{M::IDC_PREV, L"第3条 / 共3条"}, {M::IDC_NEXT, L"第1条 / 共3条"}, {M::IDC_NEXT, L"第2条 / 共3条"},
                 {M::IDC_NEXT, L"第3条 / 共3条"}, {M::IDC_NEXT, L"第1条 / 共3条"}};
    for (const auto& s : steps) {
        Press(dlg, s.id);
        EXPECT_EQ(Position(dlg), CString(s.pos));
    }
    EXPECT_TRUE(OverlappingControls(dlg->GetSafeHwnd()).empty());
    EXPECT_TRUE(GrabToPng(dlg->GetSafeHwnd(), OutputFolder() + "/server_message_window.png"));

    // A click on the strip's message opens the window at it (message 5030 with 502).
    Main()->SendMessage(WM_VEL_OPENFUNCMSG, 502, reinterpret_cast<LPARAM>(L"三"));
    auto* second = static_cast<M*>(Main()->m_pMyMsgDlg);
    ASSERT_NE(second, nullptr);
    // The window before is gone, and the allocator may give its place to the
    // new one: what tells them apart is where the new one opens.
    EXPECT_TRUE(::IsWindowVisible(second->GetSafeHwnd()));
    // "三" is third in the file but second in the window, because "一" was left out.
    EXPECT_EQ(Position(second), CString(L"第2条 / 共3条"));
}

TEST_F(BroadcastTest, AnEmptyOrMissingListShowsAnEmptyWindowThatDoesNotPage)
{
    // Three different states: an empty file, valid JSON without messages, and, for nullptr, no
    // file at all.
    for (const char* file : std::initializer_list<const char*>{"", "{\"contents\":[]}", nullptr}) {
        SCOPED_TRACE(file ? file : "missing");
        // Removing a file that is not there is no error, so the first round needs no special case.
        std::filesystem::remove(Path("BroadCast.txt"));
        if (file) WriteList(file);
        M* dlg = PressMessageButton();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Count(), 0);
        EXPECT_TRUE(Position(dlg).IsEmpty());
        // With a count of 0 there is nothing to wrap to, so both directions must leave the index
        // at 0 and the position text empty.
        Press(dlg, M::IDC_NEXT);
        Press(dlg, M::IDC_PREV);
        EXPECT_TRUE(Position(dlg).IsEmpty());
        EXPECT_EQ(dlg->Current(), 0);
        // Not a bare grey box: the window says there is nothing to read.
        EXPECT_EQ(Text(dlg, M::IDC_TEXT), CString(L"暂无消息"));
        if (!file) EXPECT_TRUE(GrabToPng(dlg->GetSafeHwnd(), OutputFolder() + "/server_message_window_empty.png"));
    }
}

TEST_F(BroadcastTest, OnlyAWebLinkIsOpenedAndItClosesTheWindow)
{
    const struct {
        const char* url;
        bool opened;
    } cases[] = {{"http://www.example.com/a", true}, {" https://example.com/b ", true}, {"file:///etc/passwd", false},
                 {"/usr/bin/xterm", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Written out by hand because Msg puts an empty url into each message.
        WriteList(List({"{\"title\":\"链\",\"url\":\"" + std::string(c.url) + "\",\"isGotoUrl\":\"4\"}"}));
        const size_t before = m_processes.OpenedTargets().size();
        M* dlg = PressMessageButton();
        ASSERT_NE(dlg, nullptr);
        // The link is offered for refused targets too; whether it is opened is decided at the
        // click.
        EXPECT_TRUE(Shown(dlg, M::IDC_LINK_LABEL));
        MouseAway();
        Click(dlg->GetDlgItem(M::IDC_LINK)->GetSafeHwnd());
        Pump();
        const auto opened = m_processes.OpenedTargets();
        EXPECT_EQ(opened.size() - before, c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(opened.back(), CString(c.url).Trim().ToUtf8());
            EXPECT_FALSE(dlg->IsWindow());
        }
    }
}

TEST_F(BroadcastTest, AReplyIsPostedAsAServiceOrder)
{
    WriteList(List({Msg("回", "\"isGotoUrl\":\"4\"")}));
    M* dlg = PressMessageButton();
    ASSERT_NE(dlg, nullptr);
    Press(dlg, M::IDC_SEND);
    EXPECT_EQ(TakeTips(), (std::vector<CString>{L"请填写您的意见！"}));
    // The empty reply is stopped in the window, before a request is made.
    EXPECT_EQ(m_server.Count("/velhub/sc/ajax_addOrder"), 0);

    // Space, "&" and "%" are included because each would be misread in a form body if it were sent
    // unencoded.
    Type(dlg, M::IDC_REPLY, L"很好 & 100%");
    Press(dlg, M::IDC_SEND);
    EXPECT_EQ(TakeTips(), (std::vector<CString>{L"您的回复已成功提交，感谢您的支持！"}));
    EXPECT_FALSE(dlg->GetDlgItem(M::IDC_SEND)->IsWindowEnabled());
    const auto req = m_server.Last("/velhub/sc/ajax_addOrder");
    EXPECT_EQ(req.method, "POST");
    std::vector<std::string> names;
    std::map<std::string, std::string> fields;
    // The splitter runs once, and the vector it returns lives until the loop ends.
    for (const auto& part : [&] {
             std::vector<std::string> parts;
             size_t at = 0;
             // The end of the body counts as a last separator: "a=1&b=2" has 7 characters, so the
             // second part ends at 7, "at" becomes 8 and the loop stops. A trailing "&" would add
             // an empty part and fail the comparison of names.
             while (at <= req.body.size()) {
                 size_t amp = req.body.find('&', at);
                 if (amp == std::string::npos) amp = req.body.size();
                 parts.push_back(req.body.substr(at, amp - at));
                 at = amp + 1;
             }
             return parts;
         }()) {
        const size_t eq = part.find('=');
        // Names are also kept in a vector, because the map sorts its keys and would lose the order
        // in which the fields were sent.
        names.push_back(part.substr(0, eq));
        fields[part.substr(0, eq)] = part.substr(eq + 1);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"odm.orderNumb", "odm.userName", "odm.phoneNumb", "odm.qq",
                                               "odm.userRemark", "odm.serviceType", "odm.hopeDate", "odm.customerName",
                                               "odm.url", "odm.content", "odm.title", "odm.days"}));
    // The reply is percent-encoded UTF-8: its "&" does not split the body.
    EXPECT_EQ(fields["odm.userRemark"], "%E5%BE%88%E5%A5%BD+%26+100%25");
    EXPECT_EQ(fields["odm.content"], fields["odm.userRemark"]);
    EXPECT_EQ(fields["odm.serviceType"], "4");
    EXPECT_EQ(fields["odm.days"], "7");
    EXPECT_EQ(fields["odm.userName"], "guest");
    // Looking up an absent field in the map also gives an empty string; that the title was sent at
    // all is shown by the comparison of names above.
    EXPECT_TRUE(fields["odm.title"].empty());
    // "NO_", fourteen digits of date and time, four of milliseconds.
    const std::string order = fields["odm.orderNumb"];
    // The underscore arrives percent-encoded, so the prefix takes 5 characters instead of 3 and
    // the whole number 5 + 14 + 4 = 23.
    ASSERT_EQ(order.substr(0, 5), "NO%5F");
    EXPECT_EQ(order.size(), 5u + 14u + 4u);
    EXPECT_EQ(order.find_first_not_of("0123456789", 5), std::string::npos) << order;

    // The server refusing: the button stays for another try.
    M* again = PressMessageButton();
    // This answer serves a single request, so it is set just before the send it is meant for.
    m_server.SetAnswerOnce("/velhub/sc/ajax_addOrder", StandInAnswer{.body = "002"});
    Type(again, M::IDC_REPLY, L"再来");
    Press(again, M::IDC_SEND);
    EXPECT_EQ(TakeTips(), (std::vector<CString>{L"服务器异常，回复提交失败，请稍候重试！"}));
    EXPECT_TRUE(again->GetDlgItem(M::IDC_SEND)->IsWindowEnabled());
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

TEST_F(BroadcastTest, AClickOnTheStripsMessageOpensTheWindowAtIt)
{
    WriteList(List({Msg("条上", "\"isGotoUrl\":\"4\"")}));
    // The strip has to be put up by the signal before it can be clicked.
    Main()->ShowBroadcastMsg();
    CWnd* strip = Main()->m_pBroadCastWnd;
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->IsWindowVisible());
    MouseAway();
    Click(strip->GetSafeHwnd());
    // The window may open only after further messages are handled, so its pointer is waited for
    // before it is used.
    ASSERT_TRUE(PumpUntil([&] { return Main()->m_pMyMsgDlg != nullptr; }));
    auto* dlg = static_cast<M*>(Main()->m_pMyMsgDlg);
    EXPECT_EQ(Main()->m_strSelMsgTitle, CString(L"条上"));
    EXPECT_TRUE(PumpUntil([&] { return dlg->IsWindowVisible() != FALSE; }));
    EXPECT_EQ(Position(dlg), CString(L"第1条 / 共1条"));
    // The strip's click marks the list as seen, as the button does.
    EXPECT_FALSE(Ini(L"SysMsgMD5").IsEmpty());
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

TEST_F(BroadcastTest, Timer4RunsTheFetchOnItsWorkerAndRearmsHourly)
{
    // The handler is called directly instead of waiting for the timer. The new interval of 3600000
    // ms is 60 minutes, and it is already set when the call returns, whether or not the fetch has
    // finished.
    Main()->OnTimer(4);
    EXPECT_EQ(Timer(4), 3600000);
    // The fetch runs on the worker; the window meanwhile stays responsive.
    ASSERT_TRUE(PumpUntil([&] { return Ini(L"BroadcastMD5") == L"bc1"; }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return Main()->m_strMsgLogo.Find(L"msg_new.png") >= 0; }, 5000));
    // Checked only after the signal has appeared, so a second fetch started by the same tick up to
    // then would be counted.
    EXPECT_EQ(m_server.Count("/velhub/sc/ajax_broadcast"), 1);
    CVelPopupTips::DestroyInstance();
}

} // namespace
} // namespace vel::testing
