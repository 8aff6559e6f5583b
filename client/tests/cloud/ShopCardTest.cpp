// The web shop card page of the main window ("Brenmora网店") driven as a
// user: the example page and its offer, the card form filled with the
// keyboard and the picture chooser, its submission against the stand-in
// cloud server, the preview page, opening and sharing the card.
#include "CloudTestSupport.h"

#include "Encode.h"
#include "MD5Checksum.h"
#include "VelPopupTips.h"
#include "VelMainBLL.h"
#include "admin/AdminUi.h"
#include "cloud/ShopCardText.h"
#include "cloud/ShopInfoDlg.h"
#include "cloud/ShopInfoUploadDlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <filesystem>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;
using F = CShopInfoUploadDlg;
using P = CShopInfoDlg;

const char kShopCardPath[] = "/cloudServer/sc/fileUpload";

class ShopCardTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // The shipped preview page, copied: the preview writes beside it.
        if (const char* bin = std::getenv("VEL_BIN_DIR"))
            if (fs::exists(std::string(bin) + "/ImportTemplate/homepage")) {
                // The copy is skipped without a word when VEL_BIN_DIR is unset or has no such
                // folder; the checks of the shipped pictures in the preview test then cannot pass.
                fs::create_directories(Path("ImportTemplate"));
                fs::copy(std::string(bin) + "/ImportTemplate/homepage", Path("ImportTemplate/homepage"),
                         fs::copy_options::recursive);
            }
        // The registration dialog belongs to the cloud login; here it is only asked for.
        CVelMainDlg::MessageHooks()[102] = [this](CVelMainDlg*, LPARAM lParam) { m_registrations.push_back(lParam); };
    }

    // The module button of the page, clicked.
    P* OpenPage()
    {
        // A fixed size, since the tests click and hover at fixed points of the page.
        Main()->MoveWindow(0, 0, 1100, 760);
        MODULEBTN* module = nullptr;
        // The function code FDPTG01 links the button in the module list with the tab page it
        // opens, and both are looked up by it.
        for (MODULEBTN* b : Main()->ModuleButtons())
            if (b->FuncCode == L"FDPTG01") module = b;
        if (!module) {
            ADD_FAILURE() << "no module button FDPTG01";
            return nullptr;
        }
        MouseAway();
        Click(module->pBtn->GetSafeHwnd());
        Pump();
        return static_cast<P*>(Main()->TabCtrl().GetTabPage(L"FDPTG01"));
    }
    // The page's offer taken: the form.
    F* OpenForm()
    {
        // A missing page or form is handed on as null, so the test's own ASSERT_NE has to stop it
        // before the pointer is used. The form is asked for after the offer has been pressed.
        P* page = OpenPage();
        if (!page) return nullptr;
        Press(page, P::IDC_OFFER);
        return page->Form();
    }
    // The page's tab double-clicked: the page goes.
    void CloseCardTab()
    {
        CMainTabCtrl& tabs = Main()->TabCtrl();
        for (MAINTABITEM* tab : tabs.Tabs())
            if (tab->strFuncCode == L"FDPTG01") {
                const POINT at = tab->rcItem.CenterPoint();
                MouseMove(tabs.GetSafeHwnd(), at);
                DoubleClick(tabs.GetSafeHwnd(), at);
                // Leaving the loop at once keeps it from walking on over tabs that the
                // double-click may have removed.
                break;
            }
        Pump();
        ASSERT_EQ(tabs.GetTabPage(L"FDPTG01"), nullptr);
    }
    // Typed as an input method commits it (Chinese and all).
    static void Write(CWnd* dlg, UINT id, const std::wstring& text)
    {
        CWnd* w = dlg->GetDlgItem(id);
        // A failed ASSERT in these helpers returns from the helper alone; the test carries on and
        // fails at its next check.
        ASSERT_NE(w, nullptr) << id;
        // Emptied first, because committed text is inserted at the caret and would join what was
        // there. An empty text just clears the field, which the tests of the checks rely on.
        w->SetWindowText(L"");
        Click(w->GetSafeHwnd());
        ASSERT_TRUE(PumpUntilKeyboardAt(w->GetSafeHwnd())) << id;
        if (!text.empty()) CommitInput(text);
        Pump();
    }
    // The text put on the clipboard and pasted into the emptied edit with Ctrl+V.
    static void Paste(CWnd* dlg, UINT id, const std::wstring& text)
    {
        // This way in gets past the limit that stops typing, so over-long texts can reach the
        // form's own checks.
        CWnd* w = dlg->GetDlgItem(id);
        ASSERT_NE(w, nullptr) << id;
        w->SetWindowText(L"");
        QGuiApplication::clipboard()->setText(QString::fromStdWString(text));
        Click(w->GetSafeHwnd());
        ASSERT_TRUE(PumpUntilKeyboardAt(w->GetSafeHwnd())) << id;
        KeyPress(w->GetSafeHwnd(), 'V', false, true);
        Pump();
    }
    // The required fields and a few more, filled with the keyboard.
    void FillCard(F* form)
    {
        // Chinese texts are committed as an input method does it, plain ones are typed key by key.
        // No picture is chosen, so a card filled by this alone makes a single request.
        Write(form, F::IDC_NAME, L"小王花店");
        Write(form, F::IDC_INDUSTRY, L"鲜花绿植");
        Write(form, F::IDC_INTRO, L"社区里的小花店，每日新鲜到货");
        Write(form, F::IDC_MAINBIZ, L"鲜花、绿植、礼品");
        Write(form, F::IDC_CONTACTOR, L"王女士");
        Type(form, F::IDC_TEL, L"0571-88886666");
        Type(form, F::IDC_WEB, L"www.xiaowang.example");
        Type(form, F::IDC_QQ, L"10001");
        Write(form, F::IDC_ADDR, L"幸福路18号");
    }
    // A picture file of the given size (its bytes are its name, then zeros).
    std::string PictureFile(const std::string& name, std::uintmax_t bytes)
    {
        const std::string path = Path("pictures/" + name);
        fs::create_directories(Path("pictures"));
        // The content starts with the file's name, so two pictures differ in their bytes and an
        // upload can be matched to its file. A size below the name's length cuts it: "p5.jpg" at 1
        // byte is just "p".
        WriteFileBytes(path, name);
        fs::resize_file(path, bytes);
        return path;
    }
    void Choose(F* form, UINT button, const std::string& path)
    {
        // The chooser's answer is queued before the press that opens it. Nothing pending
        // afterwards proves that the chooser did open, and leaves no stray answer for a later
        // window.
        m_answers->File(CString(path.c_str()).GetString());
        Press(form, button);
        EXPECT_EQ(m_answers->Pending(), 0u);
    }
    std::vector<StandInRequest> Uploads() const
    {
        // The card and its pictures go to the same path, so a submission counts one request for
        // the card plus one for each picture, in the order they arrived.
        std::vector<StandInRequest> out;
        for (const StandInRequest& r : m_server.Requests())
            if (r.path == kShopCardPath) out.push_back(r);
        return out;
    }
    static CString Card(const wchar_t* column)
    {
        CString sql;
        // There is no WHERE: the tests treat T_ShopInfo as holding the one card of this program
        // folder.
        sql.Format(L"SELECT %s FROM T_ShopInfo", column);
        return CDBAdapter::GetInstance()->ExecForScalarStr(sql);
    }
    static std::vector<CString> Events() { return vel::cloud::CountedEvents(); }
    static bool Counted(const wchar_t* code)
    {
        // The list keeps growing until it is cleared, so a test that wants the event of one
        // particular press clears it first.
        for (const CString& c : vel::cloud::CountedEvents())
            if (c == code) return true;
        return false;
    }
    // What an edit holds (its grey hint is no text).
    static CString Field(CWnd* dlg, UINT id)
    {
        auto* edit = dynamic_cast<CVelEdit*>(dlg->GetDlgItem(id));
        // The marker keeps a missing or wrong control from passing as an empty field.
        return edit ? edit->GetWindowStr() : CString(L"<no edit>");
    }
    std::vector<std::string> Opened() const { return m_processes.OpenedTargets(); }
    static std::string Utf8(const wchar_t* s) { return CString(s).ToUtf8(); }

    // One entry for each message 102 the form sent, holding its lParam.
    std::vector<LPARAM> m_registrations;
};

TEST_F(ShopCardTest, TheModuleButtonOpensTheExamplePageAndItsOfferTheSeededEmptyCard)
{
    P* page = OpenPage();
    ASSERT_NE(page, nullptr);
    for (const CString& tip : vel::client::ShownToolTips()) EXPECT_EQ(tip.Find(L"功能正在开发中"), -1);
    EXPECT_TRUE(page->HasExample()) << "the example card picture is installed";
    EXPECT_EQ(page->SubPage(), 0);
    EXPECT_EQ(page->HandState(), 2);
    for (UINT id : {P::IDC_OFFER, P::IDC_OTHERS, P::IDC_MOBILE}) EXPECT_TRUE(Shown(page, id)) << id;
    EXPECT_EQ(Text(page, P::IDC_OFFER), CString(L"免费提交网络名片"));
    EXPECT_TRUE(GrabToPng(Main()->GetSafeHwnd(), OutputFolder() + "/cloud_shop_card_example.png"));

    // The example itself is a link to a sample card (the hand over it, not
    // beside it); the second button to the card site.
    const HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND), arrow = ::LoadCursor(nullptr, IDC_ARROW);
    ::SetCursor(arrow);
    // The cursor was set to the arrow beforehand, so a hand seen now must come from the page. Five
    // pixels left of the example lie outside the link, x = 400 inside it.
    MouseMove(page->GetSafeHwnd(), POINT{P::kExampleLeft - 5, 200});
    EXPECT_NE(::GetCursor(), hand);
    MouseMove(page->GetSafeHwnd(), POINT{400, 200});
    EXPECT_EQ(::GetCursor(), hand);
    MouseAway();
    Click(page->GetSafeHwnd(), POINT{400, 200});
    Pump();
    Press(page, P::IDC_OTHERS);
    // Both openings are compared as one list, which also checks their order and that nothing else
    // was opened.
    const std::vector<std::string> sites{"http://web.brenmora.com/1141/", "http://web.brenmora.com"};
    EXPECT_EQ(Opened(), sites);
    // Tips collect over the test; cleared here, the one expected below must belong to this press.
    vel::admin::ShownPopupTips().clear();
    Press(page, P::IDC_MOBILE);
    ASSERT_EQ(vel::admin::ShownPopupTips().size(), 1u);
    EXPECT_EQ(vel::admin::ShownPopupTips()[0], CString(L"手机版Brenmora网店本月底即将上线。。。"));

    // No cloud account yet: nothing of the published card shows.
    vel::admin::ShownPopupTips().clear();
    Press(page, P::IDC_OFFER);
    F* form = page->Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->IsWindowVisible());
    EXPECT_EQ(page->SubPage(), 1);
    // The state goes from 2 to 3 with the offer and does not come back with the Back button: the
    // example is shown again at the end, but no longer as a link.
    EXPECT_EQ(page->HandState(), 3);
    for (UINT id : {F::IDC_NAME, F::IDC_INDUSTRY, F::IDC_INTRO, F::IDC_MAINBIZ, F::IDC_CONTACTOR, F::IDC_TEL, F::IDC_WEB,
                    F::IDC_QQ, F::IDC_ADDR, F::IDC_LOGO, F::IDC_PIC1, F::IDC_PIC2, F::IDC_PIC3, F::IDC_PIC4, F::IDC_PIC5})
        EXPECT_TRUE(Field(form, id).IsEmpty()) << id;
    for (UINT id : {F::IDC_OPEN_CARD, F::IDC_SHARE_LABEL, F::IDC_SHARE_QZONE, F::IDC_SHARE_TENCENT, F::IDC_SHARE_SINA,
                    F::IDC_REFRESH})
        EXPECT_FALSE(Shown(form, id)) << id;
    EXPECT_TRUE(Text(form, F::IDC_STATUS).IsEmpty());
    // The refresh link was hidden: the preview is recommended instead.
    ASSERT_EQ(vel::admin::ShownPopupTips().size(), 1u);
    EXPECT_EQ(vel::admin::ShownPopupTips()[0], CString(L"点击预览即时查看网络名片效果，\r\n来试试吧！"));
    if (CVelPopupTips* tip = CVelPopupTips::GetInstance(); tip && tip->IsWindow())
        EXPECT_TRUE(GrabStackToPng(Main()->GetSafeHwnd(), {tip->GetSafeHwnd()},
                                   OutputFolder() + "/cloud_shop_card_form_empty.png"));
    // The form asks for the audit status by agent number, and this account has none.
    EXPECT_EQ(m_server.Count("/cloudServer/sc/ajax_queryUserWebPageStatus"), 0) << "no agent number to ask about";
    EXPECT_TRUE(OverlappingControls(form->GetSafeHwnd()).empty());

    Press(form, F::IDC_BACK);
    EXPECT_FALSE(form->IsWindowVisible());
    EXPECT_EQ(page->SubPage(), 0);
    EXPECT_TRUE(Shown(page, P::IDC_OFFER));
    EXPECT_TRUE(Shown(page, P::IDC_OTHERS));
    EXPECT_TRUE(Counted(L"0808"));
    // Once the offer was taken the example shows no hand any more.
    ::SetCursor(arrow);
    MouseMove(page->GetSafeHwnd(), POINT{400, 200});
    EXPECT_NE(::GetCursor(), hand);
}

// The audit status: as stored, then as the server reports it on refresh.
TEST_F(ShopCardTest, TheStatusShowsTheTextAfterTheAtFromTheStoreAndFromTheServer)
{
    // What follows the @ is the text shown, and a reply with one replaces the stored text. With
    // "1@资料提交成功，请等待审核..." stored and the bare reply "1", the stored text stays; with the reply
    // "3@审核未通过：电话有误" the reply's text is shown. Without an @ on either side, as with "待审核" and an
    // empty reply, the status and its refresh link stay hidden.
    const struct {
        const wchar_t* stored;
        const char* reply;
        bool shown;
        const wchar_t* text;
    } cases[] = {
        {L"", "1", false, L""},
        {L"1@资料提交成功，请等待审核...", "1", true, L"资料提交成功，请等待审核..."},
        {L"", "2@审核已通过", true, L"审核已通过"},
        {L"1@资料提交成功，请等待审核...", "3@审核未通过：电话有误", true, L"审核未通过：电话有误"},
        {L"待审核", "", false, L""},
    };
    SetRow(L"AgentNo='A8'");
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.stored).ToUtf8() + " / " + c.reply);
        CString sql;
        // Written before the form is opened, which is when the stored status is read. The text
        // goes into the statement as it stands, so a case must not contain a single quote.
        sql.Format(L"UPDATE T_ShopInfo SET AuditStatus='%s'", c.stored);
        ExecSql(sql);
        m_server.SetAnswer("/cloudServer/sc/ajax_queryUserWebPageStatus", StandInAnswer{.body = c.reply});
        // The server's count runs on through the cases, so each measures from here: one query for
        // opening the form, a second for pressing refresh.
        const int asked = m_server.Count("/cloudServer/sc/ajax_queryUserWebPageStatus");
        F* form = OpenForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(m_server.Last("/cloudServer/sc/ajax_queryUserWebPageStatus").Query("key"), "A8");
        EXPECT_EQ(m_server.Count("/cloudServer/sc/ajax_queryUserWebPageStatus"), asked + 1);
        EXPECT_EQ(Shown(form, F::IDC_STATUS), c.shown);
        EXPECT_EQ(Shown(form, F::IDC_REFRESH), c.shown);
        if (c.shown) {
            EXPECT_EQ(Text(form, F::IDC_STATUS), CString(c.text));
            vel::cloud::CountedEvents().clear();
            Press(form, F::IDC_REFRESH);
            EXPECT_TRUE(Counted(L"0807"));
            EXPECT_EQ(m_server.Count("/cloudServer/sc/ajax_queryUserWebPageStatus"), asked + 2);
        }
        for (UINT id : {F::IDC_OPEN_CARD, F::IDC_SHARE_LABEL, F::IDC_SHARE_QZONE, F::IDC_SHARE_TENCENT, F::IDC_SHARE_SINA})
            EXPECT_TRUE(Shown(form, id)) << id;
        // The reply is shown, never stored.
        EXPECT_EQ(Card(L"AuditStatus"), CString(c.stored));
        Press(form, F::IDC_BACK);
        // The next case on a page of its own.
        CloseCardTab();
    }
}

TEST_F(ShopCardTest, PicturesAreRefusedFromTheirWholeMebibyteLimitOnAndKeepTheOldPath)
{
    // The limit works in whole mebibytes. A logo of 2097151 bytes holds one whole mebibyte and
    // passes, while 2097152 bytes make two and are refused; for the other pictures the step lies
    // between 3145727 and 3145728. The pick buttons have consecutive ids, so IDC_PICK_PIC1 + 4
    // fills Pic5.
    const struct {
        UINT button, field;
        std::uintmax_t bytes;
        const wchar_t* refusal; // null: accepted
    } cases[] = {
        {F::IDC_PICK_LOGO, F::IDC_LOGO, 2097151, nullptr},
        {F::IDC_PICK_LOGO, F::IDC_LOGO, 2097152, L"附件太大了，请压缩至1M以内！"},
        {F::IDC_PICK_PIC1, F::IDC_PIC1, 3145727, nullptr},
        {F::IDC_PICK_PIC1 + 4, F::IDC_PIC5, 3145728, L"附件太大了，请压缩至2M以内！"},
        {F::IDC_PICK_PIC1 + 2, F::IDC_PIC3, 1, nullptr},
    };
    F* form = OpenForm();
    ASSERT_NE(form, nullptr);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes));
        const CString before = Field(form, c.field);
        // The counter gives every case a path of its own, so an accepted file can be told from
        // whatever the field held before.
        const std::string path = PictureFile("p" + std::to_string(++n) + ".jpg", c.bytes);
        // Throws away earlier tips, so that those taken after the choice belong to it.
        TakeTips();
        Choose(form, c.button, path);
        const std::vector<CString> tips = TakeTips();
        if (c.refusal) {
            ASSERT_EQ(tips.size(), 1u);
            EXPECT_EQ(tips[0], CString(c.refusal));
            EXPECT_EQ(Field(form, c.field), before);
        } else {
            EXPECT_TRUE(tips.empty());
            EXPECT_EQ(Field(form, c.field), CString(path.c_str()));
        }
    }
}

TEST_F(ShopCardTest, EnterMakesANewLineInTheIntroductionAndSubmitsFromTheShopName)
{
    SetRow(L"AgentNo='A8'");
    F* form = OpenForm();
    ASSERT_NE(form, nullptr);
    FillCard(form);
    Write(form, F::IDC_INTRO, L"第一行");
    KeyPress(form->GetDlgItem(F::IDC_INTRO)->GetSafeHwnd(), VK_RETURN);
    CommitInput(L"第二行");
    Pump();
    CString intro = Field(form, F::IDC_INTRO);
    // The line end is evened out for this comparison. What the server receives is checked strictly
    // further down and must have \r\n.
    intro.Replace(L"\r\n", L"\n");
    EXPECT_EQ(intro, CString(L"第一行\n第二行"));
    EXPECT_EQ(m_server.Count(kShopCardPath), 0);
    EXPECT_FALSE(Counted(L"0805"));

    // Enter depends on the field that has the keyboard: in the introduction it is text, in the
    // one-line shop name it submits. The click moves the keyboard there first.
    Click(form->GetDlgItem(F::IDC_NAME)->GetSafeHwnd());
    ASSERT_TRUE(PumpUntilKeyboardAt(form->GetDlgItem(F::IDC_NAME)->GetSafeHwnd()));
    KeyPress(form->GetDlgItem(F::IDC_NAME)->GetSafeHwnd(), VK_RETURN);
    Pump();
    EXPECT_TRUE(Counted(L"0805"));
    ASSERT_EQ(m_server.Count(kShopCardPath), 1);
    EXPECT_EQ(m_server.Last(kShopCardPath).Query("reg.webShopDsc"), Utf8(L"第一行") + "\r\n" + Utf8(L"第二行"));
    EXPECT_EQ(Card(L"ShopName"), CString(L"小王花店"));
}

// The checks in their order: the first that fails is told, nothing is sent.
TEST_F(ShopCardTest, TheChecksStopTheSubmissionInTheirOrder)
{
    SetRow(L"AgentNo='A8'");
    // The long texts come in pasted (typing stops at their limits); 101 and
    // 141 characters are too many.
    const std::wstring longBiz(101, L'业'), longIntro(141, L'介');
    const struct {
        UINT field;
        std::wstring value;
        const wchar_t* tip;
    } cases[] = {
        {F::IDC_NAME, L"", L"店铺名称不能为空！"},
        {F::IDC_TEL, L"", L"联系电话不能为空！"},
        {F::IDC_ADDR, L"", L"店铺地址不能为空！"},
        {F::IDC_MAINBIZ, longBiz, L"主营业务长度请控制在100字以内！"},
        {F::IDC_INTRO, longIntro, L"店铺简介长度请控制在140字以内！"},
    };
    F* form = OpenForm();
    ASSERT_NE(form, nullptr);
    FillCard(form);
    // Made wrong one after the other from the last, the earlier ones still
    // wrong: each time the first failing check is told.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) {
        SCOPED_TRACE(CString(it->tip).ToUtf8());
        // The length merely separates the two over-long texts, 101 and 141 characters, which must
        // be pasted, from the empty ones, which clear the field.
        if (it->value.size() > 50) {
            Paste(form, it->field, it->value);
        } else {
            Write(form, it->field, it->value);
        }
        EXPECT_EQ(Field(form, it->field), CString(it->value.c_str()));
        TakeTips();
        Press(form, F::IDC_SUBMIT);
        const std::vector<CString> tips = TakeTips();
        ASSERT_EQ(tips.size(), 1u);
        EXPECT_EQ(tips[0], CString(it->tip));
    }
    EXPECT_EQ(m_server.Count(kShopCardPath), 0);
    // A card stopped by a check must leave no trace in the store either.
    EXPECT_TRUE(Card(L"AuditStatus").IsEmpty());
    // 100 and 140 characters are still right.
    Write(form, F::IDC_NAME, L"小王花店");
    // All five faults are mended, the two long fields at exactly their limits, so this submission
    // proves that 100 and 140 are still inside.
    Type(form, F::IDC_TEL, L"12345");
    Write(form, F::IDC_ADDR, L"幸福路");
    Write(form, F::IDC_MAINBIZ, std::wstring(100, L'业'));
    Write(form, F::IDC_INTRO, std::wstring(140, L'介'));
    Press(form, F::IDC_SUBMIT);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"您的主页信息已成功提交，我们会尽快审核，感谢您的支持！"});
    EXPECT_EQ(Card(L"ShopIntro"), CString(std::wstring(140, L'介')));
    // A one-line field stops taking text at its limit.
    Write(form, F::IDC_NAME, std::wstring(60, L'店'));
    // Of 60 characters the first 50 are kept and the rest is dropped without a tip.
    EXPECT_EQ(Field(form, F::IDC_NAME), CString(std::wstring(50, L'店')));
}

TEST_F(ShopCardTest, WithoutACloudAccountSubmittingAsksForTheRegistration)
{
    // SetRow is not called here, so the current account has no agent number, which is what leads
    // to the registration.
    F* form = OpenForm();
    ASSERT_NE(form, nullptr);
    FillCard(form);
    TakeTips();
    Press(form, F::IDC_SUBMIT);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"您还未注册Brenmora云账号，请先注册新用户。"});
    // The registration is asked for with lParam 1. The hook merely notes it, so the form finds
    // still no number afterwards, keeps its card buttons hidden and sends nothing.
    EXPECT_EQ(m_registrations, std::vector<LPARAM>{1});
    EXPECT_EQ(m_server.Count(kShopCardPath), 0);
    EXPECT_TRUE(Card(L"ShopName").IsEmpty());
    EXPECT_FALSE(Shown(form, F::IDC_OPEN_CARD));
    // Its button is hidden; asked anyway, the card opens the maker's site.
    form->OnOpenCard();
    EXPECT_EQ(Opened(), std::vector<std::string>{"http://www.brenmora.com"});

    // Registered from the question: the card is sent at the next press.
    CVelMainDlg::MessageHooks()[102] = [this](CVelMainDlg*, LPARAM lParam) {
        m_registrations.push_back(lParam);
        // Plays a successful registration by writing the number while the message is being
        // handled. The form reads it once the message returns, which the buttons shown below
        // prove.
        ExecSql(L"UPDATE T_CloudUser SET AgentNo='A9' WHERE IsCurrent=1");
    };
    Press(form, F::IDC_SUBMIT);
    EXPECT_EQ(m_registrations.size(), 2u);
    EXPECT_TRUE(Shown(form, F::IDC_OPEN_CARD));
    EXPECT_TRUE(Shown(form, F::IDC_SHARE_SINA));
    // The press that led to the registration does not go on to send; that takes another press.
    EXPECT_EQ(m_server.Count(kShopCardPath), 0);
    Press(form, F::IDC_SUBMIT);
    ASSERT_EQ(m_server.Count(kShopCardPath), 1);
    EXPECT_EQ(m_server.Last(kShopCardPath).Query("reg.id"), "A9");
    EXPECT_EQ(Card(L"AgentNo"), CString(L"A9"));
}

// A whole card with pictures: the form, the pictures one by one, the store,
// and no second sending of the same card, also after the page was closed.
TEST_F(ShopCardTest, ASubmittedCardIsSentWithItsPicturesStoredAndNotSentAgainUnchanged)
{
    SetRow(L"AgentNo='A8'");
    F* form = OpenForm();
    ASSERT_NE(form, nullptr);
    FillCard(form);
    // A name with what the store cleans: the fingerprint is of the stored card.
    Write(form, F::IDC_NAME, L"小王's花店, 鲜花");
    // Three different sizes and names, so a picture sent in the wrong slot or order shows in the
    // comparison of its bytes.
    const std::string logo = PictureFile("logo.png", 5000), pic2 = PictureFile("second.jpg", 7000),
                      pic1 = PictureFile("first.jpg", 6000);
    Choose(form, F::IDC_PICK_LOGO, logo);
    Choose(form, F::IDC_PICK_PIC1, pic2);     // "图片2", slot Pic1
    Choose(form, F::IDC_PICK_PIC1 + 2, pic1); // "图片1", slot Pic3
    TakeTips();
    Press(form, F::IDC_SUBMIT);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"您的主页信息已成功提交，我们会尽快审核，感谢您的支持！"});
    EXPECT_TRUE(GrabToPng(Main()->GetSafeHwnd(), OutputFolder() + "/cloud_shop_card_form.png"));

    const std::vector<StandInRequest> sent = Uploads();
    // One request for the card and one for each of the three chosen pictures; empty slots send
    // none.
    ASSERT_EQ(sent.size(), 4u);
    // The card comes first, marked with isUploadAndUpdate 1 and naming the pictures by their full
    // paths. The pictures follow with 0, each with the bare file name in its own slot and without
    // the card's texts.
    const StandInRequest& card = sent[0];
    EXPECT_EQ(card.method, "POST");
    const std::pair<const char*, std::string> fields[] = {
        {"reg.webShopName", Utf8(L"小王’s花店， 鲜花")}, {"reg.webShopPhone", "0571-88886666"},
        {"reg.webShopQQ", "10001"},                      {"reg.webShopEmail", "www.xiaowang.example"},
        {"reg.webShopAdds", Utf8(L"幸福路18号")},         {"reg.webShopLinkMan", Utf8(L"王女士")},
        {"reg.webShopIndustry", Utf8(L"鲜花绿植")},       {"reg.webShopMainService", Utf8(L"鲜花、绿植、礼品")},
        {"reg.webShopDsc", Utf8(L"社区里的小花店，每日新鲜到货")}, {"reg.id", "A8"},
        {"shopLogo", logo},                              {"prodPic1", pic2},
        {"prodPic2", ""},                                {"prodPic3", pic1},
        {"isUploadAndUpdate", "1"},
    };
    for (const auto& [key, value] : fields) EXPECT_EQ(card.Query(key), value) << key;
    // The pictures in the order logo, Pic1 ... Pic5, each in its own slot.
    const struct {
        const char* slot;
        std::string name, path;
    } pictures[] = {{"shopLogo", "logo.png", logo}, {"prodPic1", "second.jpg", pic2}, {"prodPic3", "first.jpg", pic1}};
    for (int i = 0; i < 3; ++i) {
        // Offset by one because sent[0] is the card itself.
        const StandInRequest& up = sent[i + 1];
        SCOPED_TRACE(pictures[i].slot);
        EXPECT_EQ(up.Query("isUploadAndUpdate"), "0");
        EXPECT_EQ(up.Query("reg.id"), "A8");
        EXPECT_EQ(up.Query(pictures[i].slot), pictures[i].name);
        EXPECT_EQ(up.uploadName, pictures[i].name);
        EXPECT_EQ(up.uploadData, ReadFileBytes(pictures[i].path));
        EXPECT_TRUE(up.Query("reg.webShopName").empty());
    }
    // Stored as submitted.
    EXPECT_EQ(Card(L"ShopName"), CString(L"小王’s花店， 鲜花"));
    EXPECT_EQ(Card(L"Addr"), CString(L"幸福路18号"));
    EXPECT_EQ(Card(L"Email"), CString(L"www.xiaowang.example"));
    EXPECT_EQ(Card(L"Logo"), CString(logo.c_str()));
    EXPECT_EQ(Card(L"Pic1"), CString(pic2.c_str()));
    EXPECT_EQ(Card(L"Pic3"), CString(pic1.c_str()));
    EXPECT_EQ(Card(L"AgentNo"), CString(L"A8"));
    EXPECT_EQ(Card(L"AuditStatus"), CString(L"1@资料提交成功，请等待审核..."));
    // The stored digest is what the next submission is compared with, so the row and the form must
    // agree on it. An MD5 digest in hexadecimal has 32 characters.
    EXPECT_EQ(Card(L"ShopInfoMD5"), form->Fingerprint());
    EXPECT_EQ(Card(L"ShopInfoMD5").GetLength(), 32);
    EXPECT_EQ(Text(form, F::IDC_STATUS), CString(L"资料提交成功，请等待审核..."));
    EXPECT_TRUE(Shown(form, F::IDC_REFRESH));
    EXPECT_TRUE(Counted(L"0805"));

    // Again unchanged: refused here, nothing sent.
    Press(form, F::IDC_SUBMIT);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"店铺主页信息没有任何变化！"});
    EXPECT_EQ(Uploads().size(), 4u);

    // The page closed and opened again: the card read back counts as unchanged.
    CloseCardTab();
    form = OpenForm();
    ASSERT_NE(form, nullptr);
    // The form now holds the cleaned name, 小王’s花店， 鲜花, not the one typed. The card still counts as
    // unchanged because the fingerprint was taken after the cleaning.
    EXPECT_EQ(Field(form, F::IDC_NAME), CString(L"小王’s花店， 鲜花"));
    EXPECT_EQ(Field(form, F::IDC_PIC3), CString(pic1.c_str()));
    TakeTips();
    Press(form, F::IDC_SUBMIT);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"店铺主页信息没有任何变化！"});
    EXPECT_EQ(Uploads().size(), 4u);

    // One change: sent again.
    Type(form, F::IDC_QQ, L"10002");
    Press(form, F::IDC_SUBMIT);
    // A changed QQ number sends the whole card anew, the three untouched pictures included: 4
    // requests before, 4 more now.
    EXPECT_EQ(Uploads().size(), 8u);
    EXPECT_EQ(Card(L"QQ"), CString(L"10002"));
}

// Only "000" is an accepted card; a refused one is stored nowhere and the
// same card may be sent again.
TEST_F(ShopCardTest, OnlyAnAcceptedCardCountsAsSubmittedAndARefusedOneMayBeSentAgain)
{
    SetRow(L"AgentNo='A8'");
    // The last case shows that the text "000" is not enough by itself, since with status 500 it is
    // still a failure. A web page in place of a code is treated as a server error as well.
    const struct {
        StandInAnswer answer;
        const wchar_t* tip;
    } cases[] = {
        {StandInAnswer{.body = "002"}, L"服务器异常，提交失败，请稍候重试！"},
        {StandInAnswer{.body = "003"}, L"文件不存在或为空 ，请确认所选的文件是否存在！"},
        {StandInAnswer{.body = "<html><body>系统维护中</body></html>", .contentType = "text/html"},
         L"服务器异常，提交失败，请稍候重试！"},
        {StandInAnswer{.status = 500, .body = "000"}, L"服务器异常，提交失败，请稍候重试！"},
    };
    F* form = OpenForm();
    ASSERT_NE(form, nullptr);
    FillCard(form);
    const std::string logo = PictureFile("logo.png", 100);
    Choose(form, F::IDC_PICK_LOGO, logo);
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.body);
        // The answer serves this one request, so the press after the loop meets the normal,
        // accepting server.
        m_server.SetAnswerOnce(kShopCardPath, c.answer);
        TakeTips();
        Press(form, F::IDC_SUBMIT);
        EXPECT_EQ(TakeTips(), std::vector<CString>{c.tip});
        // The card only: no picture follows a refused card.
        EXPECT_EQ(static_cast<int>(Uploads().size()), ++sent);
        EXPECT_TRUE(Card(L"ShopName").IsEmpty());
        EXPECT_TRUE(Card(L"AuditStatus").IsEmpty());
        EXPECT_TRUE(form->StatusText().IsEmpty());
        // The empty fingerprint is what allows another try: had it been set on a refusal, the next
        // press would be turned away as an unchanged card.
        EXPECT_TRUE(form->Fingerprint().IsEmpty());
    }
    // The same card once more, now accepted.
    Press(form, F::IDC_SUBMIT);
    // Two more requests: the accepted card and its logo, which the refused tries had held back.
    EXPECT_EQ(static_cast<int>(Uploads().size()), sent + 2);
    EXPECT_EQ(Card(L"ShopName"), CString(L"小王花店"));
    EXPECT_EQ(Card(L"AuditStatus"), CString(L"1@资料提交成功，请等待审核..."));
}

TEST_F(ShopCardTest, ACardTheStoreRefusedSaysSoAndMayBeSentAgain)
{
    SetRow(L"AgentNo='A8'");
    F* form = OpenForm();
    ASSERT_NE(form, nullptr);
    FillCard(form);
    // The trigger makes SQLite abort every UPDATE of the card's table, so the server accepts the
    // card and the local saving alone fails. It is created after the form has opened.
    ExecSql(L"CREATE TRIGGER shop_card_full BEFORE UPDATE ON T_ShopInfo BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    TakeTips();
    Press(form, F::IDC_SUBMIT);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"网络名片已提交，但本机保存失败，请稍候重试！"});
    EXPECT_EQ(Uploads().size(), 1u);
    // As after a refusal by the server, no fingerprint may remain, or the card could not be
    // submitted again and the store would stay without it.
    EXPECT_TRUE(form->Fingerprint().IsEmpty());
    EXPECT_TRUE(Card(L"ShopName").IsEmpty());

    ExecSql(L"DROP TRIGGER shop_card_full");
    Press(form, F::IDC_SUBMIT);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"您的主页信息已成功提交，我们会尽快审核，感谢您的支持！"});
    // The card is sent once more although the server had accepted it the first time, since the
    // local row is still to be written. Without pictures each try is one request.
    EXPECT_EQ(Uploads().size(), 2u);
    EXPECT_EQ(Card(L"ShopName"), CString(L"小王花店"));
    EXPECT_EQ(Card(L"ShopInfoMD5"), form->Fingerprint());
}

// The fingerprint: the joined fields in the ANSI code page at the start of a
// zero-filled buffer twice the joined text's length.
TEST_F(ShopCardTest, TheFingerprintIsTheDigestOfTheJoinedCardInItsBuffer)
{
    vel::cloud::ShopCard card;
    card[vel::cloud::CARD_NAME] = L"花店";
    // Traced: 花 and 店 take two GBK bytes each, 1 and 2 one each, which makes 6. The buffer is
    // twice the 4 characters, so two zero bytes follow and go into the digest.
    card[vel::cloud::CARD_TEL] = L"12";
    // "花店12": 4 characters, 6 GBK bytes, a buffer of 8.
    const BYTE buf[8] = {0xBB, 0xA8, 0xB5, 0xEA, '1', '2', 0, 0};
    EXPECT_EQ(vel::cloud::ShopCardFingerprint(card), CMD5Checksum::GetMD5(buf, 8));
    // The trailing zeros matter. A digest over the 6 text bytes alone would not match those
    // already stored, and unchanged cards would then count as changed.
    EXPECT_NE(vel::cloud::ShopCardFingerprint(card), CMD5Checksum::GetMD5(buf, 6));
    card[vel::cloud::CARD_TEL] = L"13";
    EXPECT_NE(vel::cloud::ShopCardFingerprint(card), CMD5Checksum::GetMD5(buf, 8));
}

// The placeholders of the preview page, by what the card holds.
TEST_F(ShopCardTest, ThePreviewFillsThePlaceholdersByWhatTheCardHolds)
{
    // Replaces the shipped template by a single line holding just the placeholders, so the whole
    // resulting page can be compared and not merely searched.
    const std::string tmpl = "W=【strEmail】|1=【strP1】|2=【strP2】|3=【strP3】|4=【strP4】|5=【strP5】|N=【nPicCount】|D=【strDefaultPic】|L=【strLogo】";
    WriteFileBytes(Path("ImportTemplate/homepage/tmpl.html"), tmpl);
    const std::string a = PictureFile("a.jpg", 10), b = PictureFile("b.jpg", 10), c = PictureFile("c.jpg", 10);
    auto link = [](const std::string& p) {
        return "<a href=\"" + p + "\" target=\"_blank\"><img src=\"" + p + "\" width=\"570\" height=\"380\" alt=\"\" /></a>";
    };
    // Shown whenever no logo is chosen, which holds for all the cases here.
    const std::string defaultLogo = Path("ImportTemplate/homepage/images/logo.png");
    const struct {
        const wchar_t* web;
        std::string pic1, pic3, pic5;
        std::string expected;
    } cases[] = {
        {L"", "", "", "",
         "W=<a href=''style='color:#0000FF'></a>|1=|2=|3=|4=|5=|N=<li>1</li>|D=" + link("img/default.png") + "|L=" + defaultLogo},
        {L"www.shop.cn", a, b, c,
         "W=<a href='http://www.shop.cn'style='color:#0000FF'>http://www.shop.cn</a>|1=" + link(a) + "|2=|3=" + link(b) +
             "|4=|5=" + link(c) + "|N=<li>2</li><li>3</li>|D= |L=" + defaultLogo},
        {L"HTTPS://Shop.cn", a, "", "",
         "W=<a href='HTTPS://Shop.cn'style='color:#0000FF'>HTTPS://Shop.cn</a>|1=" + link(a) + "|2=|3=|4=|5=|N=|D= |L=" +
             defaultLogo},
        {L"a.cn", "", b, "",
         "W=<a href='a.cn'style='color:#0000FF'>a.cn</a>|1=|2=|3=" + link(b) + "|4=|5=|N=|D= |L=" + defaultLogo},
        {L"x'><b>", "", "", "",
         "W=<a href='http://x&#39;&gt;&lt;b&gt;'style='color:#0000FF'>http://x&#39;&gt;&lt;b&gt;</a>|1=|2=|3=|4=|5=|N=<li>1</li>|D=" +
             link("img/default.png") + "|L=" + defaultLogo},
    };
    F* form = OpenForm();
    ASSERT_NE(form, nullptr);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.expected);
        // The fields are set directly, as neither the keyboard nor the chooser matters here. All
        // four are written in every round, so nothing is left over from the case before.
        form->GetDlgItem(F::IDC_WEB)->SetWindowText(k.web);
        form->GetDlgItem(F::IDC_PIC1)->SetWindowText(CString(k.pic1.c_str()));
        form->GetDlgItem(F::IDC_PIC3)->SetWindowText(CString(k.pic3.c_str()));
        form->GetDlgItem(F::IDC_PIC5)->SetWindowText(CString(k.pic5.c_str()));
        Press(form, F::IDC_PREVIEW);
        EXPECT_EQ(ReadFileBytes(Path("ImportTemplate/homepage/index.html")), k.expected);
    }
    // One opening for each press of the preview button.
    EXPECT_EQ(m_processes.OpenedTargets().size(), std::size(cases));
}

TEST_F(ShopCardTest, ThePreviewPageShowsTheTypedTextsAndOpensAsALocalFile)
{
    F* form = OpenForm();
    ASSERT_NE(form, nullptr);
    FillCard(form);
    // Holds the characters that mean something in HTML; they must arrive escaped, or the typed
    // text would become part of the page's markup.
    form->GetDlgItem(F::IDC_INTRO)->SetWindowText(L"买<三>送一 & \"包邮\"");
    const std::string logo = PictureFile("logo.png", 100);
    Choose(form, F::IDC_PICK_LOGO, logo);
    vel::cloud::CountedEvents().clear();
    Press(form, F::IDC_PREVIEW);
    EXPECT_EQ(Events(), std::vector<CString>{L"0804"});
    const std::string index = Path("ImportTemplate/homepage/index.html");
    EXPECT_EQ(Opened(), std::vector<std::string>{index});
    const std::string page = ReadFileBytes(index);
    EXPECT_NE(page.find(Utf8(L"<h1>小王花店</h1>")), std::string::npos);
    EXPECT_NE(page.find(Utf8(L"<p>买&lt;三&gt;送一 &amp; &quot;包邮&quot;</p>")), std::string::npos);
    EXPECT_NE(page.find("<img src=\"" + logo + "\""), std::string::npos);
    EXPECT_EQ(page.find("【"), std::string::npos) << "every placeholder filled";
    // The page is built under this temporary name first, and nothing may be left of it after a
    // success.
    EXPECT_FALSE(fs::exists(index + ".tmp"));
    // The shipped page's own pictures are installed beside it.
    EXPECT_FALSE(QImage(QString::fromStdString(Path("ImportTemplate/homepage/img/default.png"))).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(Path("ImportTemplate/homepage/images/logo.png"))).isNull());

    // A page that cannot be written whole leaves the last one and opens nothing.
    fs::create_directories(index + ".tmp/blocked");
    TakeTips();
    form->GetDlgItem(F::IDC_INTRO)->SetWindowText(L"另一段简介");
    // The temporary name is now a folder with something in it, so the new page cannot be written
    // there. The index file must keep its earlier bytes, and the page must not be opened, as it
    // would show outdated text.
    Press(form, F::IDC_PREVIEW);
    EXPECT_EQ(TakeTips().size(), 1u);
    EXPECT_EQ(ReadFileBytes(index), page);
    EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(ShopCardTest, TheCardOpensAndIsSharedAtItsAddress)
{
    SetRow(L"AgentNo='A8'");
    F* form = OpenForm();
    ASSERT_NE(form, nullptr);
    const std::string title = Utf8(vel::cloud::kShopShareTitle);
    const std::string card = "http%3A%2F%2Fweb%2Ebrenmora%2Ecom%2FA8%2F";
    // Checks the expected text against the encoder before the share addresses are built from it;
    // note that the dots are encoded too, as %2E.
    ASSERT_EQ(CEncode::EncodeURL(L"http://web.brenmora.com/A8/").ToUtf8(), card);
    // The card opens at its plain address, while the share links carry that address encoded as a
    // parameter. The title goes in as plain UTF-8 without encoding.
    const struct {
        UINT button;
        const wchar_t* code;
        std::string url;
    } cases[] = {
        {F::IDC_OPEN_CARD, L"0806", "http://web.brenmora.com/A8/"},
        {F::IDC_SHARE_QZONE, L"0811",
         "https://sns.qzone.qq.com/cgi-bin/qzshare/cgi_qzshare_onekey?url=" + card + "&title=" + title + "&from=Brenmora"},
        {F::IDC_SHARE_TENCENT, L"0812",
         "http://share.v.t.qq.com/index.php?c=share&a=index&url=" + card + "&title=" + title + "&appkey="},
        {F::IDC_SHARE_SINA, L"0813",
         "http://service.weibo.com/share/share.php?url=" + card + "&title=" + title + "&appkey=&ralateUid="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        vel::cloud::CountedEvents().clear();
        // Opened addresses add up over the cases, so each case checks for exactly one more and
        // compares the last.
        const size_t before = Opened().size();
        Press(form, c.button);
        EXPECT_EQ(Events(), std::vector<CString>{c.code});
        ASSERT_EQ(Opened().size(), before + 1);
        EXPECT_EQ(Opened().back(), c.url);
    }
}

} // namespace
} // namespace vel::testing
