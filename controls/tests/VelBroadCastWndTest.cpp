// The broadcast strip: its file in both encodings, hiding without messages,
// the scroll steps driven by the timers, and what a click does.
#include <gtest/gtest.h>

#include "CodePage.h"
#include "ProcessRecorder.h"
#include "ProgramFolder.h"
#include "SkinTest.h"
#include "Util.h"
#include "VelBroadCastWnd.h"
#include "VelTest.h"

#include <QImage>

using namespace vel::testing;

namespace {

// Gives each test its own temporary program folder, where BroadCast.txt is written, and a parent
// window that records what it receives. No strip is made in SetUp, because a test has to write the
// file before Make loads it.
class BroadCastTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_folder = MakeTempFolder("broadcast");
        vel::SetProgramFolder(CString(m_folder.c_str()));
        MouseAway();
        main.Make(600, 200);
        CUtil::SetVelMainDlgHwnd(main.m_hWnd);
    }
    void TearDown() override
    {
        // The strip is a child of main, so it goes first; destroying main earlier would take the
        // child's window away while its C++ object still lives.
        strip.reset();
        CUtil::SetVelMainDlgHwnd(nullptr);
        if (::IsWindow(main.m_hWnd)) main.DestroyWindow();
        vel::ResetProgramFolder();
        RemoveTree(m_folder);
        UiTest::TearDown();
    }
    void WriteGbk(const std::wstring& json) { WriteFileBytes(m_folder + "/BroadCast.txt", vel::ToGbk(CString(json.c_str()))); }
    void WriteUtf16(const std::wstring& json)
    {
        // The literal holds no zero byte, so both bytes of the mark FF FE reach the string.
        // WriteGbk writes no mark.
        WriteFileBytes(m_folder + "/BroadCast.txt", std::string("\xFF\xFE") + vel::WideToUtf16Le(json));
    }
    // Replaces any earlier strip, so tests may call it in a loop. A failed ASSERT here leaves only
    // this helper, not the calling test. The size is set after Create, so the strip has to lay its
    // titles out again when resized.
    void Make(int w = 300, int h = 24)
    {
        strip = std::make_unique<CVelBroadCastWnd>();
        ASSERT_TRUE(strip->Create(&main, 77));
        strip->MoveWindow(10, 10, w, h);
        Pump();
    }
    // One scroll step: timer 1 starts timer 2, whose ticks move the titles.
    void Step()
    {
        strip->SendMessage(WM_TIMER, 1, 0);
        int guard = 0;
        // The tick comes before the condition, so one is sent even if no scroll began. The guard
        // ends the loop after 100 ticks; a scroll still running then shows up in the caller's
        // checks of index and rectangle.
        do strip->SendMessage(WM_TIMER, 2, 0);
        while (strip->IsScrolling() && ++guard < 100);
    }
    static std::wstring Messages(int n)
    {
        std::wstring s = L"{\"md5\":\"x\",\"contents\":[";
        for (int i = 0; i < n; ++i) {
            if (i) s += L",";
            s += L"{\"title\":\"消息" + std::to_wstring(i) + L"：新品上架\",\"url\":\"http://example.com/" +
                 std::to_wstring(i) + L"\",\"isGotoUrl\":\"1\"}";
        }
        return s + L"]}";
    }
    std::string m_folder;
    RecordingParent main;
    std::unique_ptr<CVelBroadCastWnd> strip;
};

TEST_F(BroadCastTest, ReadsTheFileInEitherEncoding)
{
    const std::wstring json = L"{\"contents\":[{\"title\":\"春节放假通知\",\"content\":\"正文\",\"url\":\"u\","
                              L"\"phoneNumb\":\"123\",\"qq\":\"456\",\"messageType\":\"2\",\"isGotoUrl\":\"3\"}]}";
    for (int utf16 = 0; utf16 < 2; ++utf16) {
        utf16 ? WriteUtf16(json) : WriteGbk(json);
        Make();
        ASSERT_EQ(strip->GetCount(), 1) << utf16;
        BROADCASTITEM* item = strip->GetItem(0);
        EXPECT_EQ(item->strTitle, CString(L"春节放假通知"));
        EXPECT_EQ(item->strContent, CString(L"正文"));
        EXPECT_EQ(item->strPhone, CString(L"123"));
        EXPECT_EQ(item->strQQ, CString(L"456"));
        EXPECT_EQ(item->strMessageType, CString(L"2"));
        EXPECT_EQ(item->nGotoUrl, 3);
        EXPECT_EQ(item->rcItem, CRect(0, 0, 300, 24));
        EXPECT_TRUE(strip->IsWindowVisible());
    }
}

TEST_F(BroadCastTest, NoMessagesHideTheStrip)
{
    // In turn: an empty file, text that is not JSON, an empty list, contents of the wrong type,
    // and no contents key. Each must count as zero messages.
    const std::vector<std::string> files = {"", "not json", "{\"contents\":[]}", "{\"contents\":{}}", "{\"md5\":\"1\"}"};
    for (const std::string& bytes : files) {
        WriteFileBytes(m_folder + "/BroadCast.txt", bytes);
        Make();
        EXPECT_FALSE(strip->IsWindowVisible()) << bytes;
        EXPECT_EQ(strip->StartBC(), 0) << bytes;
        EXPECT_EQ(strip->GetItem(0), nullptr);
    }
    ::DeleteFile(CString((m_folder + "/BroadCast.txt").c_str()));
    Make();
    EXPECT_FALSE(strip->IsWindowVisible());
    WriteGbk(Messages(2));
    // Refresh reads the file again on the same window, so a strip hidden for lack of a file has to
    // show itself again.
    strip->Refresh();
    EXPECT_TRUE(strip->IsWindowVisible());
    EXPECT_EQ(strip->GetCount(), 2);
}

TEST_F(BroadCastTest, OneMessageNeverScrolls)
{
    WriteGbk(Messages(1));
    Make();
    Step();
    EXPECT_EQ(strip->GetCurrentIndex(), 0);
    EXPECT_EQ(strip->GetItem(0)->rcItem, CRect(0, 0, 300, 24));
}

TEST_F(BroadCastTest, ThreeMessagesComeRoundInOneDirection)
{
    WriteGbk(Messages(3));
    Make();
    GrabToPng(strip->m_hWnd, OutputFolder() + "/broadcast-strip.png");
    std::vector<int> shown{strip->GetCurrentIndex()};
    for (int n = 0; n < 3; ++n) {
        strip->SendMessage(WM_TIMER, 1, 0);
        int lastLeft = 1 << 30;
        int guard = 0;
        do {
            strip->SendMessage(WM_TIMER, 2, 0);
            // Whatever is coming into view only ever moves left.
            const int next = (shown.back() + 1) % 3;
            // shown gains its new entry only after the loop, so next stays the incoming title for
            // the whole scroll: 1, then 2, then (2 + 1) % 3 = 0.
            const int left = strip->GetItem(next)->rcItem.left;
            if (strip->IsScrolling()) {
                EXPECT_LT(left, lastLeft);
                lastLeft = left;
            }
        } while (strip->IsScrolling() && ++guard < 100);
        shown.push_back(strip->GetCurrentIndex());
        EXPECT_EQ(strip->GetItem(shown.back())->rcItem, CRect(0, 0, 300, 24)) << n;
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(BroadCastTest, UpwardStripStacksTitlesAndStepsByTwo)
{
    WriteGbk(Messages(2));
    strip = std::make_unique<CVelBroadCastWnd>();
    // The direction is set before Create, so the layout is vertical from the start: title 1 begins
    // one strip height down, at 24, and the first tick takes it to 22.
    strip->SetDirection(1);
    ASSERT_TRUE(strip->Create(&main, 78));
    strip->MoveWindow(10, 10, 300, 24);
    EXPECT_EQ(strip->GetItem(1)->rcItem, CRect(0, 24, 300, 48));
    strip->SendMessage(WM_TIMER, 1, 0);
    strip->SendMessage(WM_TIMER, 2, 0);
    EXPECT_EQ(strip->GetItem(1)->rcItem, CRect(0, 22, 300, 46));
    // Step sends timer 1 again in the middle of the scroll; that must not skip a title. At 2
    // pixels a tick the remaining 22 take 11 ticks, well under the guard.
    Step();
    EXPECT_EQ(strip->GetCurrentIndex(), 1);
    EXPECT_EQ(strip->GetItem(1)->rcItem, CRect(0, 0, 300, 24));
    Step();
    EXPECT_EQ(strip->GetCurrentIndex(), 0);
    EXPECT_EQ(strip->GetItem(0)->rcItem, CRect(0, 0, 300, 24));
}

TEST_F(BroadCastTest, AClickWhileScrollingDoesNothing)
{
    WriteGbk(Messages(2));
    Make();
    strip->SendMessage(WM_TIMER, 1, 0);
    strip->SendMessage(WM_TIMER, 2, 0);
    // These messages carry isGotoUrl 1, which reports a click made at rest, so the silence below
    // is due to the scroll. The test stops here if none is running.
    ASSERT_TRUE(strip->IsScrolling());
    Click(strip->m_hWnd, POINT{20, 12});
    EXPECT_TRUE(main.Of(0x13A6).empty());
}

TEST_F(BroadCastTest, ClickActions)
{
    // One value of isGotoUrl and what a click must lead to. 0 opens the address and tells the
    // parent nothing; 4, an unknown 9 and a missing key share code 502.
    struct Case {
        const wchar_t* gotoUrl; // nullptr: the key is missing
        WPARAM code;             // 0: nothing is sent
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"0", 0, nullptr},
        {L"1", 107, L"http://example.com/a"},
        {L"2", 500, L"http://example.com/a"},
        {L"3", 501, L"http://example.com/a"},
        {L"5", 503, L"http://example.com/a"},
        {L"4", 502, L"会员日活动"},
        {L"9", 502, L"会员日活动"},
        {nullptr, 502, L"会员日活动"},
    };
    for (const Case& c : cases) {
        std::wstring item = L"{\"title\":\"会员日活动\",\"url\":\"http://example.com/a\"";
        if (c.gotoUrl) item += L",\"isGotoUrl\":\"" + std::wstring(c.gotoUrl) + L"\"";
        WriteGbk(L"{\"contents\":[" + item + L"}]}");
        ProcessRecorder processes;
        main.got.clear();
        Make();
        Click(strip->m_hWnd, POINT{20, 12});
        const auto got = main.Of(0x13A6);
        if (c.code == 0) {
            EXPECT_TRUE(got.empty());
            EXPECT_EQ(processes.OpenedTargets(), (std::vector<std::string>{"http://example.com/a"}));
        } else {
            ASSERT_EQ(got.size(), 1u) << c.code;
            EXPECT_EQ(got[0].wParam, c.code);
            EXPECT_TRUE(processes.OpenedTargets().empty());
        }
    }
}

TEST_F(BroadCastTest, TextOfTheClickIsTheUrlOrTheTitle)
{
    // Copies the text while the message is being handled, so the test does not rely on the pointer
    // in lParam staying valid afterwards. The base still gets the message.
    struct TextParent : RecordingParent {
        std::vector<CString> texts;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == 0x13A6) texts.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
            return RecordingParent::WindowProc(message, wParam, lParam);
        }
    } parent;
    parent.Make(400, 100);
    WriteGbk(L"{\"contents\":[{\"title\":\"会员日活动\",\"url\":\"http://example.com/a\",\"isGotoUrl\":\"2\"}]}");
    strip = std::make_unique<CVelBroadCastWnd>();
    // The strip gets this parent while main stays the registered main dialog, so the texts
    // arriving here show that the notice goes to the window passed to Create.
    ASSERT_TRUE(strip->Create(&parent, 1));
    strip->MoveWindow(0, 0, 200, 24);
    Click(strip->m_hWnd, POINT{20, 12});
    WriteGbk(L"{\"contents\":[{\"title\":\"会员日活动\",\"url\":\"http://example.com/a\"}]}");
    strip->Refresh();
    Click(strip->m_hWnd, POINT{20, 12});
    EXPECT_EQ(parent.texts, (std::vector<CString>{L"http://example.com/a", L"会员日活动"}));
    // The strip is a fixture member and would outlive the local parent, so it is destroyed here,
    // before its parent window.
    strip.reset();
    parent.DestroyWindow();
}

TEST_F(BroadCastTest, OnlyWebAddressesOpen)
{
    // The backslashes are escaped twice: four in the source are two in the JSON, which parse to
    // one in the path. isGotoUrl is 0, the value that opens a web address in ClickActions.
    for (const wchar_t* url : {L"file:///etc/passwd", L"/usr/bin/xterm", L"C:\\\\Windows\\\\notepad.exe"}) {
        WriteGbk(L"{\"contents\":[{\"title\":\"t\",\"url\":\"" + std::wstring(url) + L"\",\"isGotoUrl\":\"0\"}]}");
        ProcessRecorder processes;
        Make();
        Click(strip->m_hWnd, POINT{20, 12});
        EXPECT_TRUE(processes.OpenedTargets().empty()) << CString(url).GetString();
        EXPECT_TRUE(processes.StartedPrograms().empty());
        EXPECT_TRUE(main.Of(0x13A6).empty());
    }
}

TEST_F(BroadCastTest, TitlesAreDrawnInTheirColours)
{
    // Full blocks cover whole pixels, so the darkest pixel is the text colour itself and not a
    // blend from smoothed glyph edges.
    WriteGbk(L"{\"contents\":[{\"title\":\"██████\",\"isGotoUrl\":\"1\"}]}");
    Make(200, 24);
    QImage plain = Grab(strip->m_hWnd);
    EXPECT_EQ(Darkest(plain, QRect(0, 0, 100, 24)), QColor(60, 60, 60));
    WriteGbk(L"{\"contents\":[{\"title\":\"██████\",\"messageType\":\"2\",\"isGotoUrl\":\"1\"}]}");
    strip->Refresh();
    QImage lit = Grab(strip->m_hWnd);
    EXPECT_EQ(Darkest(lit, QRect(0, 0, 100, 24)), QColor(74, 154, 227));
    // The pointer is at x 150, outside the sampled left 100 pixels but inside the 200-wide strip.
    // Hovering there turns the type 2 title back to the plain grey.
    MouseMove(strip->m_hWnd, POINT{150, 12});
    QImage hovered = Grab(strip->m_hWnd);
    EXPECT_EQ(Darkest(hovered, QRect(0, 0, 100, 24)), QColor(60, 60, 60));
    WriteGbk(L"{\"contents\":[{\"title\":\"春节放假通知：2月1日至2月7日休息\",\"isGotoUrl\":\"1\"},{\"title\":\"二\"}]}");
    strip->Refresh();
    GrabToPng(strip->m_hWnd, OutputFolder() + "/broadcast-strip-hover.png");
}

} // namespace
