// The caller-ID box driven through the stand-in box: opening, the channels'
// switchboards, the incoming-call pop-up and the call record of each call.
#include "ShellFixture.h"
#include "admin/LocalLogin.h"
#include "StandInPhoneBox.h"

#include "BriWnd.h"
#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "NewCallDlg.h"
#include "PhoneBox.h"
#include "ShellUi.h"
#include "Util.h"

#include <QImage>

#include <algorithm>

namespace vel::testing {
namespace {

class PhoneBox : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
    }
    void Open()
    {
        OpenMainWindow();
        // Timer 3 would open the box by itself two seconds after the start. Without it the test
        // alone decides when OpenPhoneBox runs, so the recorded calls begin at a known point.
        m_dlg->KillTimer(3);
    }
    // Reads the whole file at each call, so a match shows that the text was written at some point
    // so far, not that the last step wrote it.
    std::wstring Log() const { return ReadTextFile(Path("log1.txt")); }
    bool Logged(const wchar_t* text) const { return Log().find(text) != std::wstring::npos; }
    // Gives the first column of the first row. No row, or a NULL there, gives -1, which no real
    // count can be, so a failed lookup is not taken for 0.
    int Count(const wchar_t* sql)
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        return q.eof() ? -1 : q.getIntField(0, -1);
    }
    // Sorted by CallID so that whole lists can be compared; a NULL number or type comes back as
    // empty text.
    std::vector<std::pair<CString, CString>> CallRecords()
    {
        std::vector<std::pair<CString, CString>> rows;
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(L"select Tel, CallType from T_CallList order by CallID");
        for (; !q.eof(); q.nextRow()) rows.emplace_back(q.getStringField(0, L""), q.getStringField(1, L""));
        return rows;
    }
    // Compares the full call text with its arguments, but says nothing about where in the list it
    // stands or how often it occurs.
    static bool Has(const std::vector<std::string>& calls, const std::string& call)
    {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

TEST_F(PhoneBox, StartUpOpensTheBoxAfterTwoSeconds)
{
    StandInPhoneBox box;
    // OpenMainWindow is called directly here, because Open would kill the very timer under test.
    OpenMainWindow();
    // Timer 3 of the main window's start.
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_bPhoneBoxOpen == 1; }));
    EXPECT_EQ(1u, m_dlg->m_arrChannels.size());
    // The opening is at index 1 because OpenPhoneBox closes the device first, which takes index 0.
    EXPECT_EQ("OpenDevice(0,0,0)", box.Calls().at(1));
}

// Two failures that both return -1: first the library cannot open a device, then it opens one with
// no channels. Only the log line tells them apart.
TEST_F(PhoneBox, WithoutABoxOpeningFailsAndSaysSo)
{
    Open();
    // The platform's own library: no driver for such a box.
    EXPECT_EQ(-1, m_dlg->OpenPhoneBox());
    EXPECT_EQ(0, m_dlg->m_bPhoneBoxOpen);
    EXPECT_TRUE(Logged(L"QNV_OpenDevice(ODT_LBRIDGE,0,0) 来电弹屏设备DLL无效"));
    // The menu command reports its result to the user in a tool tip, while the direct calls are
    // checked by return value and log.
    m_dlg->SendMessage(WM_COMMAND, ID_SYS_PHONEBOX, 0);
    ASSERT_FALSE(vel::client::ShownToolTips().empty());
    EXPECT_EQ(CString(L"来电弹屏设备打开失败，请再重试一次！"), vel::client::ShownToolTips().back());

    // A box whose library opens but that has no channel.
    StandInPhoneBox box(std::vector<StandInPhoneBox::Channel>{});
    EXPECT_EQ(-1, m_dlg->OpenPhoneBox());
    EXPECT_TRUE(Logged(L"QNV_DevInfo(0,QNV_DEVINFO_GETCHANNELS) <= 0 请检查设备是已经插入并安装了驱动"));
    EXPECT_TRUE(m_dlg->m_arrChannels.empty());
}

TEST_F(PhoneBox, OpeningSetsUpOneSwitchboardPerChannelAndReopeningReplacesThem)
{
    StandInPhoneBox::Channel line, extension;
    // The three bits appear in the module text below as 有来电显示, 软摘机 and 反级检测. The extension has
    // 0x80 in place of 0x20, so it gets no listening switchboard of its own, and its internal flag
    // turns the logged channel type from 0x10 into 0x20.
    line.caps = 0x2 | 0x20 | 0x800;
    extension.caps = 0x2 | 0x80;
    extension.internal = true;
    StandInPhoneBox box({line, extension});
    Open();
    m_dlg->SendMessage(WM_COMMAND, ID_SYS_PHONEBOX, 0);
    EXPECT_EQ(CString(L"来电弹屏设备已成功打开，下次来电会自动弹屏！"), vel::client::ShownToolTips().back());
    ASSERT_EQ(2u, m_dlg->m_arrChannels.size());

    const std::vector<std::string> calls = box.Calls();
    ASSERT_GE(calls.size(), 3u);
    // Opening begins with a close, so the same path serves a first opening and a repeated one.
    EXPECT_EQ("CloseDevice(0,0)", calls[0]);
    EXPECT_EQ("OpenDevice(0,0,0)", calls[1]);
    EXPECT_EQ("System(13,0,0,0,0,0)", calls.back());
    // Only the soft off-hook line answers by itself: its switchboard listens too.
    EXPECT_EQ((std::vector<HWND>{m_dlg->GetSafeHwnd(), m_dlg->m_arrChannels[0]->GetSafeHwnd()}), box.Registered(0));
    // The extension's events go to the main window alone until a switchboard rings it and
    // registers for it as well.
    EXPECT_EQ(std::vector<HWND>{m_dlg->GetSafeHwnd()}, box.Registered(1));
    // Parameter 3 is set for channel 0 only, parameter 12 for both channels.
    EXPECT_TRUE(Has(calls, "SetParam(0,3,0)"));
    EXPECT_FALSE(Has(calls, "SetParam(1,3,0)"));
    EXPECT_TRUE(Has(calls, "SetParam(0,12,0)"));
    EXPECT_TRUE(Has(calls, "SetParam(1,12,0)"));
    EXPECT_TRUE(Logged(L"通道ID=0 设备ID=0 序列号=5000 通道类型=0x10 芯片类型=3 模块=有来电显示/软摘机/反级检测/"));
    EXPECT_TRUE(Logged(L"通道ID=1 设备ID=0 序列号=5001 通道类型=0x20 芯片类型=3 模块=有来电显示/模拟话机震铃/"));

    // The old handle is kept because the array's entries are replaced. Afterwards the count is
    // still 2, not 4, and the old window is gone, so reopening neither adds to the old
    // switchboards nor leaves them behind.
    const HWND old = m_dlg->m_arrChannels[0]->GetSafeHwnd();
    EXPECT_EQ(1, m_dlg->OpenPhoneBox());
    ASSERT_EQ(2u, m_dlg->m_arrChannels.size());
    EXPECT_FALSE(::IsWindow(old));
    EXPECT_TRUE(::IsWindow(m_dlg->m_arrChannels[0]->GetSafeHwnd()));
}

// Twelve bits are set but the text has eleven pieces between its slashes, so text and bits do not
// match one to one. The order and the closing slash are part of the comparison.
TEST_F(PhoneBox, ModuleTextNamesEveryCapabilityInBitOrder)
{
    StandInPhoneBox::Channel all;
    all.caps = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800;
    StandInPhoneBox box({all});
    Open();
    ASSERT_EQ(1, m_dlg->OpenPhoneBox());
    EXPECT_EQ(CString(L"有喇叭/有来电显示/话机拨号/断开电话机/播放语音到电话机/软摘机/有耳机/MIC/模拟话机震铃/收发传真/反级检测/"),
              m_dlg->GetChannelModuleText(0));
}

TEST_F(PhoneBox, EventsOfEachLineAreLoggedWithTheirOwnChannel)
{
    StandInPhoneBox box({StandInPhoneBox::Channel{}, StandInPhoneBox::Channel{}});
    Open();
    ASSERT_EQ(1, m_dlg->OpenPhoneBox());
    // The log counts channels from 1, so an event on channel 1 reads 通道2: {1, 15, "8"} gives "通道2:
    // 接收到按键 Handle=7 Result=2 Data=8". The hang-up, type 2, has a text of its own, with the DTMF
    // level in place of handle, result and data.
    struct Case {
        int channel, type;
        const char* data;
        const wchar_t* line;
    } cases[] = {
        {0, 3, "", L"通道1: 来电响铃 Handle=7 Result=2 Data="},
        {1, 5, "x", L"通道2: 停止呼入，产生一个未接电话 Handle=7 Result=2 Data=x"},
        {1, 15, "8", L"通道2: 接收到按键 Handle=7 Result=2 Data=8"},
        {0, 18, "", L"通道1: 接收到忙音,线路已经断开 Handle=7 Result=2 Data="},
        {1, 2, "", L"通道2:电话机挂机,修改检测DTMF灵敏度 dtmfvol=10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(1, box.Inject(c.channel, c.type, c.data, 2, 7));
        EXPECT_TRUE(Logged(c.line)) << CString(c.line).ToUtf8();
    }
    // The phone set's DTMF level follows its hook.
    box.Inject(0, 1, "");
    // Picking up sets level 100 on channel 0. The level 10 on channel 1 below comes from the
    // hang-up that was the last case of the loop.
    EXPECT_TRUE(Has(box.Calls(), "SetDevCtrl(0,3,100)"));
    EXPECT_TRUE(Has(box.Calls(), "SetDevCtrl(1,3,10)"));
    // Events without a line of their own write nothing.
    const size_t before = Log().size();
    // Comparing the length of the whole log catches new text of any wording, which a search for
    // one phrase could not.
    box.Inject(0, 26, "z");
    box.Inject(0, 12, "z");
    EXPECT_EQ(before, Log().size());
}

TEST_F(PhoneBox, IncomingCallShowsTheContactAndGivesOneCallRecord)
{
    StandInPhoneBox box;
    // The number is given both here and as the data of event 4. The pop-up needs only the event
    // data: the auto-hide test leaves lastNumber unset and still gets one.
    box.channels[0].lastNumber = "13800138000";
    Open();
    ASSERT_EQ(1, m_dlg->OpenPhoneBox());

    // The seeded contact 王小明 of the customer Dorvane calls.
    box.Inject(0, 4, "13800138000");
    CNewCallDlg* popup = m_dlg->m_pNewCallDlg;
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(popup->IsWindowVisible());
    EXPECT_TRUE(Logged(L"通道1:接收到来电号码 13800138000"));
    // The buttons are read only once the pop-up has settled, since their visibility depends on who
    // the caller turns out to be.
    ASSERT_TRUE(PumpUntilSettled(popup->GetSafeHwnd()));
    // A known contact of a company: only the detail button.
    EXPECT_FALSE(popup->Button(CNewCallDlg::IDC_ADD).IsWindowVisible());
    EXPECT_FALSE(popup->Button(CNewCallDlg::IDC_GROUP).IsWindowVisible());
    EXPECT_TRUE(popup->Button(CNewCallDlg::IDC_DETAIL).IsWindowVisible());

    // Saving a note is what makes the record read 已接 at the end of the call, as the pop-up is
    // never closed here.
    popup->NoteEdit().SetWindowText(L"要两箱货，明天送");
    Click(popup->Button(CNewCallDlg::IDC_SAVE).GetSafeHwnd());
    EXPECT_EQ(CString(L"联系人沟通内容已保存。"), vel::client::ShownToolTips().back());
    EXPECT_EQ(1, Count(L"select count(*) from T_Communicate where ContactTel='13800138000' and ComContent='要两箱货，明天送'"));
    // A second save stores nothing more.
    Click(popup->Button(CNewCallDlg::IDC_SAVE).GetSafeHwnd());
    EXPECT_EQ(CString(L"联系人沟通内容已保存。"), vel::client::ShownToolTips().back());
    // The second save shows the same tool tip as the first, so only the row count can tell them
    // apart. The text is left out of this query so that a second row with other content would
    // count too.
    EXPECT_EQ(1, Count(L"select count(*) from T_Communicate where ContactTel='13800138000'"));

    GrabToPng(popup->GetSafeHwnd(), OutputFolder() + "/incoming_call.png");

    box.Inject(0, 27, "");
    EXPECT_EQ((std::vector<std::pair<CString, CString>>{{L"13800138000", L"已接"}}), CallRecords());
    // AutoHideCall "0": the pop-up stays; the call record is read and released.
    EXPECT_EQ(popup, m_dlg->m_pNewCallDlg);
    EXPECT_TRUE(Has(box.Calls(), "CallLog(0,20,0)"));
    // The pop-up is still there, yet a second idle event for the same call must not write a second
    // record.
    box.Inject(0, 27, "");
    EXPECT_EQ(1u, CallRecords().size());
}

// While the screen is locked, a call shows nobody's name: the pop-up waits
// for the unlock, and the add-contact dialog does not open.
TEST_F(PhoneBox, ACallWhileLockedWaitsForTheUnlock)
{
    StandInPhoneBox box;
    box.channels[0].lastNumber = "13800138000";
    Open();
    ASSERT_EQ(1, m_dlg->OpenPhoneBox());
    // The flag belongs to the login class, not to this window, so it is put back by hand below. No
    // ASSERT stands in between that could leave the test with the lock still set.
    CLocalLoginBg::LockShowing() = true;
    box.Inject(0, 4, "13800138000");
    EXPECT_EQ(nullptr, m_dlg->m_pNewCallDlg);
    bool opened = false;
    // This answer is given before the locked attempt. That attempt opens no dialog, so the answer
    // is still waiting for the unlocked one at the end. It cancels the dialog, which lets
    // RunAddContact return.
    m_answers->Dialog([&](CDialog* d) {
        opened = true;
        d->EndDialog(IDCANCEL);
    });
    m_dlg->RunAddContact(L"13800138000", L"", L"");
    EXPECT_FALSE(opened);
    CLocalLoginBg::LockShowing() = false;
    // No new call is injected: the window shown now belongs to the call that came in during the
    // lock.
    m_dlg->ReleaseCallerWindows();
    ASSERT_NE(nullptr, m_dlg->m_pNewCallDlg);
    EXPECT_TRUE(m_dlg->m_pNewCallDlg->IsWindowVisible());
    // Unlocked, the dialog opens as before.
    m_dlg->RunAddContact(L"13800138000", L"", L"");
    EXPECT_TRUE(opened);
}

TEST_F(PhoneBox, EachCallGivesExactlyOneRecord)
{
    // The action runs between the number event and the idle event, and type is the CallType it
    // must lead to. A pop-up nobody touches gives 未接; closing it or saving a note gives 已接.
    struct Case {
        const char* name;
        std::function<void(CNewCallDlg*)> act;
        const wchar_t* type;
    } cases[] = {
        {"left alone", [](CNewCallDlg*) {}, L"未接"},
        {"closed", [](CNewCallDlg* p) { p->SendMessage(WM_COMMAND, IDCANCEL, 0); }, L"已接"},
        {"note saved twice",
         [](CNewCallDlg* p) {
             p->NoteEdit().SetWindowText(L"回电");
             p->OnSaveNote();
             p->OnSaveNote();
         },
         L"已接"},
    };
    StandInPhoneBox box;
    box.channels[0].lastNumber = "02088886666";
    Open();
    ASSERT_EQ(1, m_dlg->OpenPhoneBox());
    for (const Case& c : cases) {
        // Emptied for each case, so that comparing with a one-row list proves exactly one record
        // for this call.
        CDBAdapter::GetInstance()->ExecDML(L"delete from T_CallList");
        // All three calls use the same number, line and window, so anything left over from the
        // case before would show as a wrong type or an extra row.
        box.Inject(0, 4, "02088886666");
        ASSERT_NE(nullptr, m_dlg->m_pNewCallDlg) << c.name;
        c.act(m_dlg->m_pNewCallDlg);
        box.Inject(0, 27, "");
        EXPECT_EQ((std::vector<std::pair<CString, CString>>{{L"02088886666", c.type}}), CallRecords()) << c.name;
    }
    // Closing the pop-up of an unknown caller made him a contact named by his number.
    EXPECT_EQ(1, Count(L"select count(*) from T_Contact where ContactName='02088886666' and ContactPhone='02088886666'"));
}

TEST_F(PhoneBox, AutoHideRemovesThePopUpWhenTheLineIsIdle)
{
    StandInPhoneBox box;
    Open();
    ASSERT_EQ(1, m_dlg->OpenPhoneBox());
    box.Inject(0, 4, "13911112222");
    CNewCallDlg* popup = m_dlg->m_pNewCallDlg;
    ASSERT_NE(nullptr, popup);
    // The pop-up's own check box writes the setting.
    Click(popup->AutoHideBox().GetSafeHwnd());
    // The default is 0, so a setting that was never written fails the check.
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AutoHideCall", L"0"));
    // The setting is looked at when the line falls idle, so ticking the box during a call already
    // works for that call.
    box.Inject(0, 27, "");
    EXPECT_EQ(nullptr, m_dlg->m_pNewCallDlg);
    // Line idle without a pop-up: no call record.
    CDBAdapter::GetInstance()->ExecDML(L"delete from T_CallList");
    box.Inject(0, 27, "");
    EXPECT_TRUE(CallRecords().empty());
}

TEST_F(PhoneBox, UnknownCallerNoteAsksForTheContactFirst)
{
    StandInPhoneBox box;
    Open();
    ASSERT_EQ(1, m_dlg->OpenPhoneBox());
    box.Inject(0, 4, "13700001111");
    CNewCallDlg* popup = m_dlg->m_pNewCallDlg;
    ASSERT_NE(nullptr, popup);
    ASSERT_TRUE(PumpUntilSettled(popup->GetSafeHwnd()));
    EXPECT_TRUE(popup->Button(CNewCallDlg::IDC_ADD).IsWindowVisible());
    EXPECT_FALSE(popup->Button(CNewCallDlg::IDC_DETAIL).IsWindowVisible());
    // The empty note is refused before the contact is looked at: this unknown caller first gets
    // the tip about the text, and only with text the one about the missing contact.
    popup->OnSaveNote();
    EXPECT_EQ(CString(L"请填写沟通内容。"), vel::client::ShownToolTips().back());
    popup->NoteEdit().SetWindowText(L"问价格");
    popup->OnSaveNote();
    EXPECT_EQ(CString(L"联系人不存在，请先点添加联系人。"), vel::client::ShownToolTips().back());
}

// Sets up one outside line and two internal channels, of which only the last may be chosen. The
// line has 0x20 and so a switchboard that listens to it; channel 1 is excluded, which makes 2 the
// only right choice, not merely the first internal one.
class Switchboard : public PhoneBox {
protected:
    void SetUp() override
    {
        PhoneBox::SetUp();
        StandInPhoneBox::Channel line, taken, extension;
        line.caps = 0x2 | 0x20;
        taken.internal = true;
        taken.excluded = 1;
        extension.internal = true;
        m_box = std::make_unique<StandInPhoneBox>(std::vector<StandInPhoneBox::Channel>{line, taken, extension});
        Open();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_line
        // without checking it for null.
        ASSERT_EQ(1, m_dlg->OpenPhoneBox());
        m_line = m_dlg->m_arrChannels[0];
    }
    std::unique_ptr<StandInPhoneBox> m_box;
    // Borrowed from m_arrChannels. Opening the box again destroys the switchboards, so a test that
    // does so must fetch this pointer anew.
    CSwitchChannel* m_line = nullptr;
};

// Follows one call through IDLE, PROMPT, RINGING and back. The recorded calls are cleared before
// each step, so a match afterwards belongs to that step.
TEST_F(Switchboard, DigitRingsAFreeExtensionAndHangUpReleasesAll)
{
    m_box->Inject(0, 4, "13800138000");
    EXPECT_EQ(CSwitchChannel::STATE_PROMPT, m_line->State());
    EXPECT_EQ(CString(L"13800138000"), m_line->Caller());
    // Taken back by SetParam(0,2,0) when the caller hangs up.
    EXPECT_TRUE(Has(m_box->Calls(), "SetParam(0,2,1)"));
    EXPECT_TRUE(Has(m_box->Calls(), "PlayFile(0,1,0,1,\"wave\\tooltip.wav\")"));
    EXPECT_TRUE(Logged(L"通道1:开始播放提示音..."));

    // Keys that are not digits do nothing.
    m_box->ClearCalls();
    m_box->Inject(0, 15, "#");
    EXPECT_EQ(CSwitchChannel::STATE_PROMPT, m_line->State());
    EXPECT_TRUE(m_box->CallsStartingWith("Link(").empty());

    m_box->Inject(0, 15, "5");
    EXPECT_EQ(CSwitchChannel::STATE_RINGING, m_line->State());
    // Channel 1 is kept from being chosen; channel 2 is the free extension.
    EXPECT_EQ(2, m_line->InternalChannel());
    const std::vector<std::string> links = m_box->CallsStartingWith("Link(");
    // The first call has 0 as its second argument; the later ones pass 100, and so does the
    // release on hang-up, so all of them work on one link. The order is compared as well.
    EXPECT_EQ((std::vector<std::string>{"Link(0,0,1,0,0)", "Link(2,100,2,0,0)", "Link(0,100,6,500,0)"}), links);
    EXPECT_TRUE(Has(m_box->Calls(), "General(2,90,1)"));
    EXPECT_TRUE(Has(m_box->Calls(), "PlayFile(0,1,0,1,\"wave\\rings.wav\")"));
    EXPECT_TRUE(Logged(L"通道1:给内线通道3模拟震铃..."));
    // The switchboard now hears the extension too.
    const std::vector<HWND> ext = m_box->Registered(2);
    EXPECT_NE(ext.end(), std::find(ext.begin(), ext.end(), m_line->GetSafeHwnd()));

    // The extension answers: the ringing tone stops.
    m_box->ClearCalls();
    // Injected on channel 2, not on the line. It reaches this switchboard only because ringing the
    // extension registered it there.
    m_box->Inject(2, 1, "");
    EXPECT_TRUE(Has(m_box->Calls(), "General(2,11,0)"));
    // Only the start of the call is matched, as its remaining argument is not fixed here.
    EXPECT_EQ(1u, m_box->CallsStartingWith("PlayFile(0,22,").size());

    m_box->ClearCalls();
    m_box->Inject(0, 17, "");
    EXPECT_EQ(CSwitchChannel::STATE_IDLE, m_line->State());
    EXPECT_EQ(-1, m_line->LinkHandle());
    const std::vector<std::string> calls = m_box->Calls();
    EXPECT_TRUE(Has(calls, "Link(0,100,18,0,0)"));
    EXPECT_TRUE(Has(calls, "General(2,90,0)"));
    EXPECT_TRUE(Has(calls, "SetParam(0,2,0)"));
    // Hanging up must undo every part: the link, the simulated ringing, the line's off-hook state
    // and the extension. LinkHandle goes back to -1, so the next call does not start with a stale
    // handle.
    EXPECT_TRUE(Has(calls, "Event(2,31,0,0,0)"));
    EXPECT_TRUE(m_line->Status().IsEmpty());
}

TEST_F(Switchboard, NoFreeExtensionKeepsThePromptAndTriesAgain)
{
    // With channel 1 excluded and channel 2 busy, no extension is left to choose.
    m_box->channels[2].state = 1; // busy
    m_box->Inject(0, 3, "1", 2); // ringing with result 2 and data "1": answered at once
    EXPECT_EQ(CSwitchChannel::STATE_PROMPT, m_line->State());
    m_box->Inject(0, 15, "3");
    EXPECT_EQ(CSwitchChannel::STATE_PROMPT, m_line->State());
    EXPECT_TRUE(Logged(L"通道1:获取空闲内线通道失败..."));
    // No link has been started when the search fails, so nothing needs releasing and the next
    // digit can simply search again.
    EXPECT_TRUE(m_box->CallsStartingWith("Link(").empty());
    m_box->channels[2].state = 0;
    m_box->Inject(0, 15, "3");
    EXPECT_EQ(CSwitchChannel::STATE_RINGING, m_line->State());
}

TEST_F(Switchboard, ASoundThatWillNotPlayIsReportedAndTheCallGoesOn)
{
    m_box->playFails = true;
    // The answer must be ready before the event, because the message box comes up while the event
    // is being handled.
    Answer(1);
    m_box->Inject(0, 4, "13800138000");
    ASSERT_EQ(1u, m_boxTexts.size());
    EXPECT_EQ(CString(L"播放提示音失败"), m_boxTexts[0]);
    EXPECT_EQ(CSwitchChannel::STATE_PROMPT, m_line->State());
    Answer(1);
    m_box->Inject(0, 15, "1");
    // One box per failed sound: the prompt gives the first, the ringing tone the second. The state
    // moves on to PROMPT and RINGING all the same.
    ASSERT_EQ(2u, m_boxTexts.size());
    EXPECT_EQ(CString(L"播放背景音失败"), m_boxTexts[1]);
    EXPECT_EQ(CSwitchChannel::STATE_RINGING, m_line->State());
}

} // namespace
} // namespace vel::testing
