// The care centre as a user meets it: composing from a template, its
// blanks and the signature, the count, the recipients, the refusals and
// the replies of the service, the modem hand-over, the refresh worker and
// the numbers other pages send with command 101.
#include "SmsCareFixture.h"

#include <QImage>

#include "AESHelper.h"
#include "CustListDlg.h"
#include "VelToolBar.h"

#include <atomic>
#include <fstream>
#include <future>
#include <thread>
#include "ProcessRecorder.h"

namespace vel::testing {
namespace {

// Plays the user of the message page against a local test server, with message boxes and menus
// answered through m_answers. A typical test opens the page, picks a template, fills blanks,
// signature and recipients, clicks a button, then looks at the tool tip, the request the server
// got and the settings stored. A worker fetches balance and audits in the background, so tests
// wait for it with PumpUntil before they rely on its result. An answer for the server or a message
// box has to be set before the click that uses it. Server counts and settings carry on through a
// test, so the order of its steps matters.
const wchar_t* const kNotice = L"到店【通知】";
// This title lacks the 【通知】 mark of the one above. The notice button refuses such a template,
// while the advertisement button takes it.
const wchar_t* const kCare = L"关怀";

class SmsCenterTest : public SmsCareTest {
protected:
    void SetUp() override
    {
        SmsCareTest::SetUp();
        AddTemplate(kCare, L"【空白1】您好，【空白2】见！");
        AddTemplate(kNotice, L"您的货已到【空白1】");
        // The two long templates have fixed lengths of 40 and 101 characters around one blank, so
        // a blank of n characters gives a message of 40 + n or 101 + n.
        AddTemplate(L"四十", (L"【空白1】" + std::wstring(40, L'文')).c_str());
        AddTemplate(L"百零一", (std::wstring(101, L'文') + L"【空白1】").c_str());
    }
    // Ten numbers, some with separators the cleaning turns into commas.
    static std::wstring Numbers(int n)
    {
        std::wstring s;
        const wchar_t* seps[] = {L",", L"；", L"、", L"/", L"\\", L";", L"，"};
        // The last digit is i % 10, so up to ten numbers differ. Ten of them use each of the seven
        // separators at least once, and the text ends with a separator that cleaning has to drop.
        for (int i = 0; i < n; ++i) s += L"1390000000" + std::to_wstring(i % 10) + seps[i % 7];
        return s;
    }
    // The expected result of cleaning Numbers(n): the same numbers joined by plain commas, with
    // none at the end.
    static CString Cleaned(int n)
    {
        CString s;
        for (int i = 0; i < n; ++i) s += (i ? L"," : L"") + CString((L"1390000000" + std::to_wstring(i % 10)).c_str());
        return s;
    }
};

TEST_F(SmsCenterTest, PageShowsAccountTemplatesStoredBlanksAndBalance)
{
    // Stored before the page opens, as the page fills its boxes from the settings then. Blank 1
    // gets no setting and must come up empty.
    Exec(L"INSERT INTO S_SysSetting(SetType,SetVal) VALUES ('SMSBlank2','明天'),('SMSSign','【小店】')");
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(CString(L"shop1"), Text(*page->GetDlgItem(CCustCareCenterSMSDlg::IDC_ACCOUNT)));
    EXPECT_EQ(CString(L"您的云账号："), Text(*page->GetDlgItem(CCustCareCenterSMSDlg::IDC_ACCOUNT_LABEL)));
    EXPECT_EQ(CString(L"短信条数：88条"), Text(*page->GetDlgItem(CCustCareCenterSMSDlg::IDC_BALANCE)));
    // The placeholder, then the approved templates newest first; the seed rows come with the database.
    ASSERT_GE(page->Templates().GetCount(), 5);
    // Only the first five entries are compared, because rows that came with the database follow
    // them. The four added by the fixture appear in reverse order of insertion.
    std::vector<CString> titles(5);
    for (int i = 0; i < 5; ++i) page->Templates().GetLBText(i, titles[i]);
    EXPECT_EQ((std::vector<CString>{L"请选择短信模板", L"百零一", L"四十", kNotice, kCare}), titles);
    EXPECT_EQ(0, page->Templates().GetCurSel());
    EXPECT_EQ(CString(L""), Text(page->Blank(0)));
    EXPECT_EQ(CString(L"明天"), Text(page->Blank(1)));
    EXPECT_EQ(CString(L"【小店】"), Text(page->Sign()));
    EXPECT_EQ(1, page->SignCheck().GetCheck());
    // Picking a template shows its text with the blank markers.
    PickTemplate(page, kCare);
    EXPECT_EQ(CString(L"【空白1】您好，【空白2】见！"), Text(page->Content()));
    Picture(page->GetSafeHwnd(), "sms_centre.png");
    // The account line and the composition area lie on their skin panels:
    // a spot of each panel that no control covers shows the panel's middle.
    QImage shot(QString::fromStdString(OutputFolder() + "/sms_centre.png"));
    ASSERT_FALSE(shot.isNull());
    CRect client;
    page->GetClientRect(&client);
    // The points are worked out from the panels' own rectangles, 20 pixels inside the right edge,
    // and move along when the layout changes.
    const struct {
        const char* where;
        CPoint at;
        QRgb colour;
    } spots[] = {{"account line", CPoint(CCustCareCenterSMSDlg::AccountPanel(client).right - 20, 27), qRgb(0xEA, 0xF2, 0xFC)},
                 {"composition area", CPoint(CCustCareCenterSMSDlg::ComposePanel(client).right - 20, client.bottom - 30),
                  qRgb(0xF7, 0xFA, 0xFE)},
                 {"outside both", CPoint(client.right - 4, client.bottom - 4), qRgb(0xFF, 0xFF, 0xFF)}};
    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.where);
        // A point outside the picture has no colour to compare, so it ends the test here.
        ASSERT_TRUE(shot.valid(spot.at.x, spot.at.y));
        // The alpha byte is forced to full because qRgb yields opaque colours. Only red, green and
        // blue then decide.
        EXPECT_EQ(spot.colour, shot.pixel(spot.at.x, spot.at.y) | 0xFF000000u)
            << std::hex << shot.pixel(spot.at.x, spot.at.y);
    }
}

// First checks how signature and blanks are joined, then where the count of pieces steps up. The
// second half relies on the signature being off, as the last case of the first half leaves it.
TEST_F(SmsCenterTest, ComposesBlanksAndSignatureAndCountsPieces)
{
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    PickTemplate(page, kCare);
    TypeInto(page->Blank(0), L"张先生");
    TypeInto(page->Blank(1), L"周五");
    // The signature loses its outer spaces and gets 【】 around it unless it already has those or
    // square brackets. Unticked, it is left out even though the box still holds text.
    struct Case {
        const wchar_t* sign;
        bool send;
        const wchar_t* message;
    } cases[] = {
        {L"好店", true, L"张先生您好，周五见！【好店】"},
        {L"  好店 ", true, L"张先生您好，周五见！【好店】"},
        {L"[好店]", true, L"张先生您好，周五见！[好店]"},
        {L"【好店】", true, L"张先生您好，周五见！【好店】"},
        {L"好店", false, L"张先生您好，周五见！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.sign).ToUtf8());
        TypeInto(page->Sign(), c.sign);
        // A click flips the tick, so it is made only when the state differs. Here that happens
        // once, at the last case.
        if ((page->SignCheck().GetCheck() != 0) != c.send) ClickItem(page, CCustCareCenterSMSDlg::IDC_SIGN_CHECK);
        ASSERT_EQ(c.send ? 1 : 0, page->SignCheck().GetCheck());
        ClickItem(page, CCustCareCenterSMSDlg::IDC_PREVIEW);
        EXPECT_EQ(CString(c.message), Text(page->Content()));
        CString count;
        // The length covers the signature with its brackets: 10 characters of text and 4 of 【好店】
        // make 14 in the first case.
        count.Format(L"（字数%d，约1条）", CString(c.message).GetLength());
        EXPECT_EQ(count, Text(*page->GetDlgItem(CCustCareCenterSMSDlg::IDC_COUNT)));
    }
    // 65 characters are one piece, 66 two; a blank takes at most 30 characters.
    ASSERT_EQ(0, page->SignCheck().GetCheck());
    // A piece holds 65 characters and a started one counts in full: 40 + 25 = 65 is one, 40 + 26 =
    // 66 two, 101 + 29 = 130 two and 101 + 30 = 131 three. Typing 31 characters also gives 131,
    // because the box stops at 30.
    struct Count {
        const wchar_t* title;
        int blank, length, pieces;
    } counts[] = {{L"四十", 25, 65, 1}, {L"四十", 26, 66, 2}, {L"百零一", 29, 130, 2}, {L"百零一", 30, 131, 3}, {L"百零一", 31, 131, 3}};
    for (const Count& c : counts) {
        SCOPED_TRACE(c.blank);
        PickTemplate(page, c.title);
        TypeInto(page->Blank(0), std::wstring(c.blank, L'字'));
        ClickItem(page, CCustCareCenterSMSDlg::IDC_PREVIEW);
        CString count;
        count.Format(L"（字数%d，约%d条）", c.length, c.pieces);
        EXPECT_EQ(count, Text(*page->GetDlgItem(CCustCareCenterSMSDlg::IDC_COUNT)));
    }
}

// Follows one advertisement from the typed text to the server request, the stored settings and the
// new balance.
TEST_F(SmsCenterTest, SendsCleanedNumbersAndComposedTextThenRefreshesTheBalance)
{
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    PickTemplate(page, kCare);
    TypeInto(page->Blank(0), L"李");
    TypeInto(page->Blank(1), L"下周");
    // The template has no fifth blank, so this text stays out of the message but must still be
    // stored.
    TypeInto(page->Blank(4), L"未用");
    TypeInto(page->Sign(), L"好店");
    TypeInto(page->Recipients(), Numbers(10));
    // Changed after the page opened, so 70 can appear only through a new balance request.
    m_server.SetAnswer(kBalance, {.body = "70"});
    // Answers the question with 1, which goes ahead. The tests answer 2 to decline. It has to be
    // set before the click that raises the question.
    m_answers->ShowMessageBox(1);
    ClickItem(page, CCustCareCenterSMSDlg::IDC_SEND_AD);
    // The question tells the cost: ten numbers of one piece.
    ASSERT_FALSE(m_answers->MessageTexts().empty());
    const CString text = L"李您好，下周见！【好店】";
    CString question;
    // The text has 8 characters and the signature 4, so 12 in all fit into one piece, and ten
    // numbers cost ten messages.
    question.Format(L"短信长度为%d个字符，号码10个，\r\n约消耗10条短信，是否继续发送？", text.GetLength());
    EXPECT_EQ(question, m_answers->MessageTexts().back());
    ASSERT_EQ(1, SmsCount());
    const StandInRequest sms = LastSms();
    EXPECT_EQ(Cleaned(10), FormField(sms.body, "mobileNum"));
    EXPECT_EQ(text, FormField(sms.body, "content"));
    EXPECT_EQ(CString(L"shop1"), FormField(sms.body, "ysUserName"));
    EXPECT_EQ(CString(L"短信已发送！预计３０分钟后送达。"), ToolTipText());
    // Signature and blanks are kept for the next time.
    EXPECT_EQ(CString(L"好店"), Setting(L"SMSSign"));
    EXPECT_EQ(CString(L"李"), Setting(L"SMSBlank1"));
    EXPECT_EQ(CString(L"下周"), Setting(L"SMSBlank2"));
    EXPECT_EQ(CString(L""), Setting(L"SMSBlank3"));
    EXPECT_EQ(CString(L"未用"), Setting(L"SMSBlank5"));
    // The balance is asked again after a message went.
    EXPECT_TRUE(PumpUntil([&] { return Text(*page->GetDlgItem(CCustCareCenterSMSDlg::IDC_BALANCE)) == L"短信条数：70条"; }));
}

// Only the exact reply 0 counts as sent. The reply 000 would equal zero as a number, so it shows
// that the text itself is compared.
TEST_F(SmsCenterTest, RepliesOtherThanZeroAreNetworkFailuresAndKeepTheBalance)
{
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    PickTemplate(page, kNotice);
    TypeInto(page->Blank(0), L"门店");
    TypeInto(page->Recipients(), L"13800000001");
    struct Case {
        std::string reply;
        const wchar_t* tip;
    } cases[] = {{"000", L"因网络原因，短信发送失败，请检查网络后重试。"},
                 {"1", L"因网络原因，短信发送失败，请检查网络后重试。"},
                 {"0", L"短信已发送！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const int balances = m_server.Count(kBalance);
        // Both sending addresses get the same reply, so the case does not depend on which of them
        // a notice uses.
        m_server.SetAnswer(kSmsAd, {.body = c.reply});
        m_server.SetAnswer(kSmsCharge, {.body = c.reply});
        m_answers->ShowMessageBox(1);
        ClickItem(page, CCustCareCenterSMSDlg::IDC_SEND_NOTICE);
        EXPECT_EQ(CString(c.tip), ToolTipText());
        EXPECT_EQ(CString(L"13800000001"), FormField(LastSms().body, "mobileNum"));
        if (c.reply == "0") {
            // Waits for the worker to finish as well as for the request, so nothing of this
            // refresh runs on into the steps after the loop.
            EXPECT_TRUE(PumpUntil([&] { return m_server.Count(kBalance) > balances && !page->IsRefreshing(); }));
        } else {
            EXPECT_FALSE(page->IsRefreshing());
            // A failed message costs nothing, so no new balance is asked for.
            EXPECT_EQ(balances, m_server.Count(kBalance));
        }
    }
    // Saying no to the question sends nothing.
    const int sent = SmsCount();
    m_answers->ShowMessageBox(2);
    ClickItem(page, CCustCareCenterSMSDlg::IDC_SEND_NOTICE);
    EXPECT_EQ(sent, SmsCount());
}

// Walks through the checks made before sending. Every step keeps what the earlier ones set up, so
// the steps cannot be reordered or run alone. A tip that came too early would show that a check
// had moved.
TEST_F(SmsCenterTest, RefusalsComeInTheirOrder)
{
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    // Each step mends the previous refusal and meets the next one.
    struct Step {
        const char* name;
        // Runs right before the click and changes just what the step needs, working on the page
        // opened above.
        std::function<void()> arrange;
        UINT button;
        const wchar_t* tip;
    } steps[] = {
        {"signature ticked but empty", [&] { TypeInto(page->Sign(), L""); }, CCustCareCenterSMSDlg::IDC_SEND_AD,
         L"请填短信签名，可以填您的公司名电话等！"},
        {"notice without a notice template", [&] { TypeInto(page->Sign(), L"好店"); PickTemplate(page, kCare); },
         CCustCareCenterSMSDlg::IDC_SEND_NOTICE, L"发通知请选择【通知】短信模板！"},
        {"no template", [&] { PickTemplate(page, L"请选择短信模板"); }, CCustCareCenterSMSDlg::IDC_SEND_AD,
         L"请选择短信模板，您可以提交自已的模板，审核后即可使用！"},
        {"no numbers", [&] { PickTemplate(page, kCare); TypeInto(page->Recipients(), L"；"); },
         CCustCareCenterSMSDlg::IDC_SEND_AD, L"请输入接收短信的手机号码！"},
        {"nine numbers for an advertisement", [&] { TypeInto(page->Recipients(), Numbers(9)); },
         CCustCareCenterSMSDlg::IDC_SEND_AD, L"群发广告短信手机号码至少要10个以上运营商才会处理！"},
        {"ten numbers of two pieces against a balance of 19",
         [&] {
             // Ten numbers pass the limit that nine failed, which lets the balance be the next
             // thing checked.
             TypeInto(page->Recipients(), Numbers(10));
             // 40 + 26 characters and the signature: two pieces a number.
             PickTemplate(page, L"四十");
             // 40 + 26 characters and the 4 of the signature make 70, which is two pieces. Ten
             // numbers need 20, one more than the balance of 19.
             TypeInto(page->Blank(0), std::wstring(26, L'长'));
             m_server.SetAnswer(kBalance, {.body = "19"});
             ClickItem(page, CCustCareCenterSMSDlg::IDC_REFRESH);
             // The button must not be clicked before the page holds the new balance, so both the
             // text and the end of the worker are awaited.
             ASSERT_TRUE(PumpUntil([&] { return page->BalanceText() == L"19" && !page->IsRefreshing(); }));
         },
         CCustCareCenterSMSDlg::IDC_SEND_AD, L"接收短信的号码太多，余额不足请减少号码或先充值！"},
        {"a failed balance request leaves nothing",
         [&] {
             m_server.SetAnswer(kBalance, {.status = 500, .body = "x"});
             // The number of runs is taken before the click. A rise in it marks the end of this
             // refresh without relying on the balance it brings.
             const int runs = page->RefreshRuns();
             ClickItem(page, CCustCareCenterSMSDlg::IDC_REFRESH);
             ASSERT_TRUE(PumpUntil([&] { return page->RefreshRuns() > runs && !page->IsRefreshing(); }));
             Pump();
             // The failed request replaces the 19 by 0, so an old balance cannot be used. Zero
             // also has its own refusal, different from that of a balance that is merely too
             // small.
             EXPECT_EQ(CString(L"0"), page->BalanceText());
             EXPECT_EQ(CString(L"短信条数：0条"), Text(*page->GetDlgItem(CCustCareCenterSMSDlg::IDC_BALANCE)));
         },
         CCustCareCenterSMSDlg::IDC_SEND_AD, L"短信余额不足，请及时充值！"},
    };
    for (Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.arrange();
        ClickItem(page, s.button);
        EXPECT_EQ(CString(s.tip), ToolTipText());
    }
    // Nine numbers are enough for a notice; twenty pieces were needed for the advertisement.
    m_server.SetAnswer(kBalance, {.body = "20"});
    ClickItem(page, CCustCareCenterSMSDlg::IDC_REFRESH);
    ASSERT_TRUE(PumpUntil([&] { return page->BalanceText() == L"20" && !page->IsRefreshing(); }));
    // Declined on purpose, as reaching the question is all this part has to show.
    m_answers->ShowMessageBox(2);
    ClickItem(page, CCustCareCenterSMSDlg::IDC_SEND_AD);
    ASSERT_FALSE(m_answers->MessageTexts().empty());
    EXPECT_NE(-1, m_answers->MessageTexts().back().Find(L"约消耗20条短信"));
    PickTemplate(page, kNotice);
    TypeInto(page->Recipients(), Numbers(9));
    m_answers->ShowMessageBox(1);
    ClickItem(page, CCustCareCenterSMSDlg::IDC_SEND_NOTICE);
    EXPECT_EQ(CString(L"短信已发送！"), ToolTipText());
    // One message for the whole test, so neither the refusals nor the declined question sent
    // anything.
    EXPECT_EQ(1, SmsCount());
}

// Runs the same message twice without an account, first with the modem off and then on. Off, the
// page asks for a login. On, it places numbers and text in shared memory and notifies the main
// window.
TEST_F(SmsCenterTest, WithoutAnAccountOnlyTheModemSends)
{
    Exec(L"UPDATE T_CloudUser SET UserName='',CompanyName='' WHERE IsCurrent=1");
    for (const bool gsm : {false, true}) {
        SCOPED_TRACE(gsm ? "modem" : "server");
        CUtil::CreateMemoryMapping(L"GSM", gsm ? L"1" : L"0");
        // Messages of the first pass must not satisfy the wait for 4190 in the second.
        m_mainRec.messages.clear();
        CCustCareCenterSMSDlg* page = OpenPage();
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(CString(L"[登录/注册]"), Text(*page->GetDlgItem(CCustCareCenterSMSDlg::IDC_ACCOUNT)));
        EXPECT_FALSE(page->GetDlgItem(CCustCareCenterSMSDlg::IDC_BALANCE)->IsWindowVisible());
        PickTemplate(page, kNotice);
        TypeInto(page->Blank(0), L"门店");
        TypeInto(page->Sign(), L"好店");
        TypeInto(page->Recipients(), L"13800000001；13800000002/");
        // Without the modem the refusal comes before the question, so an answer is prepared only
        // for the modem pass.
        if (gsm) m_answers->ShowMessageBox(1);
        ClickItem(page, CCustCareCenterSMSDlg::IDC_SEND_NOTICE);
        if (!gsm) {
            EXPECT_EQ(CString(L"请先登录/注册Brenmora云账号，注册即送5条体验短信！"), ToolTipText());
            EXPECT_EQ(CString(L""), CUtil::GetMemoryValue(L"GSMTEL"));
        } else {
            // No balance and no account: the modem takes the cleaned numbers and the text.
            EXPECT_EQ(CString(L"13800000001,13800000002"), CUtil::GetMemoryValue(L"GSMTEL"));
            EXPECT_EQ(CString(L"您的货已到门店【好店】"), CUtil::GetMemoryValue(L"GSMSMS"));
            // The notice to the main window is awaited while messages are pumped, as it may arrive
            // after the click has returned.
            EXPECT_TRUE(PumpUntil([&] {
                for (const MainMessage& m : m_mainRec.messages)
                    if (m.message == 4190) return true;
                return false;
            }));
        }
        EXPECT_EQ(0, SmsCount());
        EXPECT_EQ(0, m_server.Count(kBalance)) << "no account, no balance asked";
        // Closed so that the next pass opens a new page under the other modem setting.
        page->DestroyWindow();
        Pump();
    }
}

// The test message checks the signature first, then the numbers, and asks for no template. Each
// click meets the next condition, and only the third one sends.
TEST_F(SmsCenterTest, TestMessageGoesToTheTypedNumbersWithoutTemplate)
{
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    TypeInto(page->Sign(), L"");
    ClickItem(page, CCustCareCenterSMSDlg::IDC_TEST);
    EXPECT_EQ(CString(L"请填写您的短信签名，可以填您的公司名电话等！"), ToolTipText());
    TypeInto(page->Sign(), L"测试店");
    ClickItem(page, CCustCareCenterSMSDlg::IDC_TEST);
    EXPECT_EQ(CString(L"请输入接收短信的手机号码！"), ToolTipText());
    TypeInto(page->Recipients(), L"13800000009,");
    ClickItem(page, CCustCareCenterSMSDlg::IDC_TEST);
    EXPECT_EQ(CString(L"短信已发送！"), ToolTipText());
    ASSERT_EQ(1, SmsCount());
    EXPECT_EQ(CString(L"13800000009"), FormField(LastSms().body, "mobileNum"));
    // The content equals the fixed greeting exactly, so the signature typed in the box is required
    // and stored but not added to the text.
    EXPECT_EQ(CCustCareCenterSMSDlg::TestGreeting(), FormField(LastSms().body, "content"));
    EXPECT_EQ(CString(L"测试店"), Setting(L"SMSSign"));
    EXPECT_EQ(CString(L"<none>"), Setting(L"SMSBlank1")) << "the test message stores no blanks";
}

// Command 101 as the host forwards it: the function code, then the numbers
// as each sender makes them.
TEST_F(SmsCenterTest, NumbersFromOtherPagesBecomeTheRecipients)
{
    struct Case {
        const char* sender;
        const wchar_t* numbers;
        const wchar_t* sent;
    } cases[] = {
        {"customer list, each number with its comma", L"13800000001,13800000004,", L"13800000001,13800000004"},
        {"reminders, the last comma left out", L"13800000001,13800000002", L"13800000001,13800000002"},
        {"customer card, one number", L"13800000007", L"13800000007"},
    };
    // Kept over the cases: the first opens the page, and the later ones must replace the
    // recipients of a page already in use.
    CCustCareCenterSMSDlg* page = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender);
        const CString code = L"FKFFDX01";
        const CString numbers = c.numbers;
        // The host opens the function the first time and keeps its item;
        // later commands go to the open page.
        if (!page) {
            page = dynamic_cast<CCustCareCenterSMSDlg*>(CVelCustomerApp::Get().LoadPluginItem(&m_host, code));
            ASSERT_NE(nullptr, page);
            page->MoveWindow(0, 0, 1100, 700);
            page->ShowWindow(SW_SHOW);
        }
        EXPECT_EQ(0, page->OnHostCommand(101, CCustPluginDlg::Arg(code), CCustPluginDlg::Arg(numbers), 0, 0));
        // The box shows the text as it came, even with its last comma. Cleaning takes place on
        // sending, which is why the third column differs in the first case.
        EXPECT_EQ(numbers, Text(page->Recipients()));
        // Lets the refresh from opening the page finish, so that the balance is known before
        // sending.
        ASSERT_TRUE(PumpUntil([&] { return !page->IsRefreshing() && m_server.Count(kBalance) > 0; }));
        PickTemplate(page, kNotice);
        TypeInto(page->Blank(0), L"店");
        m_answers->ShowMessageBox(1);
        ClickItem(page, CCustCareCenterSMSDlg::IDC_SEND_NOTICE);
        EXPECT_EQ(CString(c.sent), FormField(LastSms().body, "mobileNum"));
    }
    // An empty text leaves the numbers there.
    page->OnHostCommand(101, CCustPluginDlg::Arg(CString(L"FKFFDX01")), CCustPluginDlg::Arg(CString()), 0, 0);
    EXPECT_EQ(CString(L"13800000007"), Text(page->Recipients()));
}

// The customer list's own command, relayed as the host relays it: the
// function opens, then the open page gets the command.
TEST_F(SmsCenterTest, TheCustomerListsTickedNumbersArriveThroughTheHost)
{
    // Removes the customers that came with the fixture, so the list holds just these three. 李四 has
    // no phone and must add no number, not even an empty one.
    Exec(L"DELETE FROM T_Customer");
    AddCustomer(L"C1", L"张三", 0, 0, 0, L"", L"13800000001");
    AddCustomer(L"C2", L"李四", 0, 0, 0, L"", L"");
    AddCustomer(L"C3", L"王五", 0, 0, 0, L"", L"13800000003");
    CCustListDlg* list = Open<CCustListDlg>(L"FKHGLLB01");
    ASSERT_NE(nullptr, list);
    // The list may still be loading when the window opens, and ticking rows needs all three
    // records.
    ASSERT_TRUE(PumpUntil([&] { return list->List().GetRecordCount() == 3; }));
    for (int i = 0; i < list->List().GetRecordCount(); ++i) list->List().SetCheckbox(i, 1);
    list->SendMessage(CVelToolBar::MSG_COMMAND, 104, 0);
    // The host only records the command. The test then plays its part, opening the function named
    // by the first text and passing the second text on to the page.
    const std::vector<HostCommand> sent = m_host.Of(101);
    ASSERT_EQ(1u, sent.size());
    const CString code = sent[0].texts[0].c_str();
    const CString numbers = sent[0].texts[1].c_str();
    auto* page = dynamic_cast<CCustCareCenterSMSDlg*>(CVelCustomerApp::Get().LoadPluginItem(&m_host, code));
    ASSERT_NE(nullptr, page);
    page->MoveWindow(0, 0, 1100, 700);
    page->ShowWindow(SW_SHOW);
    page->OnHostCommand(101, CCustPluginDlg::Arg(code), CCustPluginDlg::Arg(numbers), 0, 0);
    EXPECT_EQ(numbers, Text(page->Recipients()));
    ASSERT_TRUE(PumpUntil([&] { return page->RefreshRuns() > 0 && !page->IsRefreshing(); }));
    PickTemplate(page, kNotice);
    TypeInto(page->Blank(0), L"店");
    m_answers->ShowMessageBox(1);
    ClickItem(page, CCustCareCenterSMSDlg::IDC_SEND_NOTICE);
    const CString to = FormField(LastSms().body, "mobileNum");
    // Either order is accepted, since the test does not fix how the list sorts its rows.
    EXPECT_TRUE(to == L"13800000001,13800000003" || to == L"13800000003,13800000001") << to.ToUtf8();
}

// Three pending templates get three different verdicts, and a fourth was refused earlier. The test
// follows them from the request through the database to the list of templates, then checks what
// the next refresh asks for.
TEST_F(SmsCenterTest, RefreshAppliesAuditsAndListsApprovedTemplates)
{
    AddTemplate(L"待审A", L"内容A", 0, L"SQ1");
    AddTemplate(L"待审B", L"内容B", 0, L"SQ2");
    AddTemplate(L"待审C", L"内容C", 0, L"SQ3");
    AddTemplate(L"旧拒", L"内容D", -1, L"SQ4");
    // Status 2 approves: title and auditInfo become the template's title and text. Status -1
    // refuses and takes the text from content instead. Status 1 is still waiting and changes
    // nothing, not even the text.
    m_server.SetAnswer(kAudits, {.body = R"({"contents":[)"
                                          R"({"status":"2","auditTitle":"审过A","auditInfo":"新内容，含'引号","content":"x","orderNumb":"SQ1"},)"
                                          R"({"status":"-1","auditTitle":"待审B","auditInfo":"y","content":"内容B改","orderNumb":"SQ2"},)"
                                          R"({"status":"1","auditTitle":"待审C","auditInfo":"z","content":"z","orderNumb":"SQ3"}]})"});
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    // Entry 0 is the placeholder and -1 means not found, so a real template has an index above 0.
    ASSERT_TRUE(PumpUntil([&] { return page->Templates().FindStringExact(-1, L"审过A") > 0; }));
    // Only the pending numbers were asked for; the refused one is not.
    EXPECT_EQ("SQ1,SQ2,SQ3,", m_server.Last(kAudits).Query("orderNumb"));
    struct Row {
        const wchar_t* order;
        int audit;
        const wchar_t* title;
        const wchar_t* content;
    } rows[] = {{L"SQ1", 1, L"审过A", L"新内容，含'引号"}, {L"SQ2", -1, L"待审B", L"内容B改"}, {L"SQ3", 0, L"待审C", L"内容C"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(CString(r.order).ToUtf8());
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(L"SELECT Title,Content,IsAudit FROM T_SMS_Template WHERE OrderNo=?", {r.order});
        ASSERT_FALSE(q.eof());
        // The 9 is returned if the column gives no value, and no row expects it, so a missing
        // state cannot pass as a right one.
        EXPECT_EQ(r.audit, q.getIntField(L"IsAudit", 9));
        EXPECT_EQ(CString(r.title), q.getStringField(L"Title", L""));
        // The text is stored encoded and has to be decoded before comparing. The apostrophe in the
        // first one shows that the update copes with quotes.
        EXPECT_EQ(CString(r.content), CCustomerBLL::DecodeSMSContent(q.getStringField(L"Content", L"")));
    }
    EXPECT_EQ(-1, page->Templates().FindStringExact(-1, L"待审C"));
    EXPECT_EQ(-1, page->Templates().FindStringExact(-1, L"待审B"));
    // The next refresh asks only for the one still waiting.
    ClickItem(page, CCustCareCenterSMSDlg::IDC_REFRESH);
    // Counts to two because opening the page already asked once. SQ1 and SQ2 now have their
    // verdicts, so SQ3 alone remains.
    ASSERT_TRUE(PumpUntil([&] { return m_server.Count(kAudits) == 2 && !page->IsRefreshing(); }));
    EXPECT_EQ("SQ3,", m_server.Last(kAudits).Query("orderNumb"));
}

// Closing has to wait for the worker, yet in the slow pass the worker waits for an answer. A
// second thread gives that answer once this one is seen waiting, so the test covers the overlap
// without fixed delays.
TEST_F(SmsCenterTest, ClosingThePageWhileTheWorkerRunsDoesNotHang)
{
    // Closed while the worker waits before its requests, and while it waits for a slow answer.
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow answer" : "before the requests");
        // The slow answer is held until the page's closing waits for the worker.
        std::promise<void> answer;
        StandInAnswer balance{.body = "5"};
        // The server keeps its answer back until the promise is fulfilled. This must be set before
        // the page opens, since opening starts the worker.
        if (slow) balance.hold = answer.get_future().share();
        m_server.SetAnswer(kBalance, balance);
        const int before = m_server.Count(kBalance);
        auto* page = Open<CCustCareCenterSMSDlg>(L"FKFFDX01");
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(PumpUntil([&] { return page->IsRefreshing(); }));
        // Makes sure the request has reached the server, so the page closes during the wait for
        // the answer and not before it.
        if (slow) ASSERT_TRUE(PumpUntil([&] { return m_server.Count(kBalance) > before; }));
        ASSERT_TRUE(page->IsRefreshing());
        std::atomic<bool> closed{false};
        // The thread number is taken here, on the closing thread, as the capture is evaluated when
        // the lambda is made. Inside the new thread it would name the wrong one.
        std::thread answerer([&answer, &closed, closer = CurrentThreadNumber()] {
            PollUntil([&closed, closer] { return closed || ThreadIsWaiting(closer); });
            answer.set_value();
        });
        page->DestroyWindow();
        // Releases the helper even if closing returned without being seen to wait.
        closed = true;
        // Joined before the promise and the flag go out of scope, because the helper uses both by
        // reference.
        answerer.join();
        Pump();
        EXPECT_EQ(nullptr, CVelCustomerApp::Get().GetSlot(L"FKFFDX01"));
        // No worker may stay registered once the window is gone, as it would go on working for a
        // page that no longer exists.
        EXPECT_EQ(0u, CBaseMultiThread::RegisteredThreads());
        if (!slow) EXPECT_EQ(before, m_server.Count(kBalance)) << "the stopped worker asked nothing";
    }
}

TEST_F(SmsCenterTest, DeletingATemplateAsksAndRemovesEveryRowOfTheTitle)
{
    // A second row under the same title. Deleting goes by title, so one confirmation has to remove
    // both.
    AddTemplate(kCare, L"第二条同名");
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    ClickItem(page, CCustCareCenterSMSDlg::IDC_DELETE);
    EXPECT_EQ(CString(L"请选择要删除的短信模板！"), ToolTipText());
    PickTemplate(page, kCare);
    // Declining must leave both rows, which the count of 2 confirms.
    m_answers->ShowMessageBox(2);
    ClickItem(page, CCustCareCenterSMSDlg::IDC_DELETE);
    EXPECT_EQ(2, std::stoi(Scalar(L"SELECT COUNT(*) FROM T_SMS_Template WHERE Title='关怀'").ToUtf8()));
    m_answers->ShowMessageBox(1);
    ClickItem(page, CCustCareCenterSMSDlg::IDC_DELETE);
    EXPECT_EQ(CString(L"您确定要删除名为\"关怀\"的短信模板吗？"), m_answers->MessageTexts().back());
    EXPECT_EQ(0, std::stoi(Scalar(L"SELECT COUNT(*) FROM T_SMS_Template WHERE Title='关怀'").ToUtf8()));
    EXPECT_EQ(-1, page->Templates().FindStringExact(-1, kCare));
    // The selection returns to the placeholder, so the deleted title cannot be used for sending.
    EXPECT_EQ(0, page->Templates().GetCurSel());
}

TEST_F(SmsCenterTest, PackageMenuOpensThePurchaseOfTheChosenPackage)
{
    // Has to exist before the click, since it records what would be opened instead of leaving the
    // test to look for a browser.
    ProcessRecorder processes;
    Exec(L"UPDATE T_CloudUser SET Password='cHc=' WHERE IsCurrent=1"); // "pw"
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    std::vector<CString> texts;
    // Stands for the user at the menu: it notes the text of each entry and returns 8003 as the
    // command chosen. That choice must turn up in the address as package sms50.
    m_answers->Menu([&](HMENU menu, QWidget*) -> UINT {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            ::GetMenuString(menu, static_cast<UINT>(i), text, 63, MF_BYPOSITION);
            texts.push_back(text);
        }
        return 8003;
    });
    ClickItem(page, CCustCareCenterSMSDlg::IDC_BUY);
    ASSERT_EQ(8u, texts.size());
    EXPECT_EQ(CString(L"10 元  （67条短信）"), texts.front());
    EXPECT_EQ(CString(L"5000 元（83333条短信）"), texts.back());
    const std::vector<std::string> opened = processes.OpenedTargets();
    ASSERT_EQ(1u, opened.size());
    const std::string url = opened[0];
    const size_t at = url.find("param=");
    ASSERT_NE(std::string::npos, at) << url;
    std::vector<std::pair<std::string, std::string>> fields;
    // The parameter is undone in reverse order, first the URL encoding and then the protocol's
    // own. The 6 skips the length of "param=".
    ASSERT_TRUE(m_server.DecodeParam(CEncode::URLDecode(CString(url.substr(at + 6))).ToUtf8(), fields)) << url;
    const std::vector<std::pair<std::string, std::string>> want = {
        {"url", "customerBuy"}, {"serviceCode", "sms50"}, {"userName", "shop1"}, {"password", "pw"}, {"orderType", "1"}};
    EXPECT_EQ(want, fields);
    // The agreement is a file of the program folder, opened by the shell.
    std::ofstream(Path("短信使用协议.txt")) << "协议";
    ClickItem(page, CCustCareCenterSMSDlg::IDC_AGREEMENT);
    // The recorder still holds the purchase page, so the agreement is the second target.
    ASSERT_EQ(2u, processes.OpenedTargets().size());
    const std::string agreement = processes.OpenedTargets()[1];
    EXPECT_NE(std::string::npos, agreement.find("短信使用协议.txt")) << agreement;
}

// Enter anywhere but in the content box is the advertisement's send; Escape
// leaves the page as it is.
TEST_F(SmsCenterTest, EnterSendsTheAdvertisement)
{
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    PickTemplate(page, kCare);
    // One number is enough here: the refusal for fewer than ten belongs to the advertisement
    // button and so shows that Enter reached it.
    TypeInto(page->Recipients(), L"13800000001");
    KeyPress(page->Recipients().GetSafeHwnd(), VK_ESCAPE);
    EXPECT_TRUE(page->IsWindowVisible());
    KeyPress(page->Recipients().GetSafeHwnd(), VK_RETURN);
    EXPECT_EQ(CString(L"群发广告短信手机号码至少要10个以上运营商才会处理！"), ToolTipText());
    EXPECT_EQ(CString(L"13800000001"), Text(page->Recipients())) << "no new line typed";
}

// The history page's key is made with the protocol's key and vector as the
// settings give them, not with texts of its own.
TEST_F(SmsCenterTest, HistoryPageKeyUsesTheConfiguredKeyAndVector)
{
    ProcessRecorder processes;
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ParamKey", L"0123456789ABCDEF");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ParamIV", L"FEDCBA9876543210");
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    ClickItem(page, CCustCareCenterSMSDlg::IDC_HISTORY);
    // Emptied before the first check, so that a failed assertion cannot leave these values behind
    // in the settings.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ParamKey", L"");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ParamIV", L"");
    const std::vector<std::string> opened = processes.OpenedTargets();
    ASSERT_EQ(1u, opened.size());
    const std::string url = opened[0];
    EXPECT_EQ(0u, url.find("http://127.0.0.1:" + std::to_string(m_server.Port()) + "/velhub/sc/msgHistoryForClient?isView=1&key="))
        << url;
    EXPECT_NE(std::string::npos, url.find("&userName=shop1")) << url;
    const size_t from = url.find("key=") + 4;
    // The key runs from behind "key=", 4 characters on, up to the next ampersand, and is
    // URL-decoded before decrypting.
    const std::string key = CEncode::URLDecode(CString(url.substr(from, url.find('&', from) - from))).ToUtf8();
    // Not used as a server here, only for its decryption with the same key and vector. It would
    // not yield the expected text if the page had used others.
    StandInServer reader;
    reader.key = "0123456789ABCDEF";
    reader.iv = "FEDCBA9876543210";
    std::string inner;
    ASSERT_TRUE(reader.Decrypt(key, inner)) << key;
    // Inside: Base64 of the account and the key text, as UTF-8.
    const CString decoded = CEncode::DecodeBase64Utf8(CString(inner), static_cast<int>(inner.size()));
    EXPECT_EQ(CString(L"shop10123456789ABCDEF"), decoded);
}

// The agreement the program ships beside itself is the one the care centre
// opens from the program folder.
TEST_F(SmsCenterTest, TheShippedAgreementOpensFromTheProgramFolder)
{
    // The folder with the built program comes from the environment, so the test fails at once when
    // it is not set.
    const char* bin = std::getenv("VEL_BIN_DIR");
    ASSERT_NE(nullptr, bin);
    const std::filesystem::path shipped = std::filesystem::path(bin) / u8"短信使用协议.txt";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << "the build ships no agreement";
    std::ifstream in(shipped);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("短信服务")) << "not the SMS agreement";
    // Copied to where the page looks for it. By default copy_file throws if the target already
    // exists, so the folder must not hold the file yet.
    std::filesystem::copy_file(shipped, Path("短信使用协议.txt"));
    ProcessRecorder processes;
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    ClickItem(page, CCustCareCenterSMSDlg::IDC_AGREEMENT);
    const std::vector<std::string> opened = processes.OpenedTargets();
    ASSERT_EQ(1u, opened.size());
    // Compares the files themselves, because the same file can be named by differently written
    // paths.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(opened[0]), std::filesystem::path(Path("短信使用协议.txt"))))
        << opened[0];
}

} // namespace
} // namespace vel::testing
