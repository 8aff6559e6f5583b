// The account centre and the invitation page of the settings, opened from
// the main window and driven as a user: logging in and out, the company card
// with its picture, the channel application, the web user centre, and the
// friend's invitation code.
#include "CloudTestSupport.h"

#include "Clipboard.h"
#include "Encode.h"
#include "VelImage.h"
#include "VelMainBLL.h"
#include "VelPictureDlg.h"
#include "admin/AdminUi.h"
#include "cloud/CloudLogin.h"
#include "cloud/SysAgentDlg.h"
#include "cloud/UserCenterDlg.h"

#include <QImage>

#include <filesystem>

namespace vel::testing {
namespace {

using U = CUserCenterDlg;
using A = CSysAgentDlg;

// Fixture for the settings pages. OpenPage and ClickToPage reach a page by message or by clicks,
// and both return null unless that page became the current one, so a test asserts on the result
// before using it. LoginWith only queues what a dialog opened later will do, so it has to be
// called before the press that opens the dialog. UseClerk replaces the current user and the stored
// rights, and can be called again while a page is open.
class UserCenterTest : public CloudTest {
protected:
    // The settings opened on a page as the main window opens them (the
    // settings button, the system menu, message 5030 with 503).
    CWnd* OpenPage(const wchar_t* name, const wchar_t* code)
    {
        // A shop PC's screen: the page's right-hand buttons are within the window.
        Main()->MoveWindow(0, 0, 1100, 760);
        // The name travels as a bare pointer in LPARAM. That works because SendMessage returns
        // only after the handler has run, so the caller's text outlives its use.
        Main()->SendMessage(WM_VEL_OPENFUNCMSG, 503, reinterpret_cast<LPARAM>(name));
        auto* shell = static_cast<CSysSettingDlg*>(Main()->TabCtrl().GetTabPage(L"FXTSZ01"));
        if (!shell) return nullptr;
        // The null check comes first because two null pointers compare equal: without it, no
        // current page and no page of that code would end the wait at once. The outcome of the
        // wait itself is not used; the comparison below decides.
        PumpUntil([&] { return shell->CurrentPage() && shell->CurrentPage() == shell->Page(code); });
        return shell->CurrentPage() == shell->Page(code) ? shell->Page(code) : nullptr;
    }
    // The settings as the user opens them: the settings button (which opens
    // "公司信息" on a host machine), then an entry of the list clicked.
    CWnd* ClickToPage(const wchar_t* code)
    {
        Main()->MoveWindow(0, 0, 1100, 760);
        Press(Main(), IDC_MAIN_SETTINGS);
        auto* shell = static_cast<CSysSettingDlg*>(Main()->TabCtrl().GetTabPage(L"FXTSZ01"));
        if (!shell) return nullptr;
        // A code without a list entry is no error here. Nothing is clicked then, and the page is
        // still returned if the settings button already opened it.
        if (tagSettingItem* item = shell->Navigation().GetItem(code)) {
            MouseAway();
            Click(shell->Navigation().GetSafeHwnd(), item->rcItem.CenterPoint());
        }
        PumpUntil([&] { return shell->CurrentPage() && shell->CurrentPage() == shell->Page(code); });
        return shell->CurrentPage() == shell->Page(code) ? shell->Page(code) : nullptr;
    }
    // The login dialog answers as the user fills it.
    void LoginWith(const std::wstring& account, const std::wstring& password)
    {
        // Captured by copy: the handler runs when the dialog opens, after LoginWith has returned
        // and the temporary strings made from the caller's literals are gone.
        m_answers->Dialog([=](CDialog* d) {
            Press(d, CCloudLogin::IDC_LOGIN);
            Type(d, CCloudLogin::IDC_ACCOUNT, account);
            d->GetDlgItem(CCloudLogin::IDC_PASSWORD)->SetWindowText(password.c_str());
            Press(d, IDOK);
        });
    }
    static void Picture(const std::string& path, int w, int h, Qt::GlobalColor color)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(color);
        // QImage::save does not create folders, so a missing parent folder would make the save
        // fail.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // An ASSERT ends only the function it stands in. After a failed save the calling test is
        // marked as failed but goes on.
        ASSERT_TRUE(img.save(QString::fromStdString(path), "JPG"));
    }
    void UseClerk(std::initializer_list<const wchar_t*> rights)
    {
        Main();
        ExecSql(L"UPDATE T_User SET IsAdmin=0 WHERE UserName='店员'");
        // This empties the rights of all users, so a second call replaces the first one's rights
        // instead of adding to them: UseClerk({}) followed by UseClerk({L"0603"}) leaves the clerk
        // with 0603 alone.
        ExecSql(L"DELETE FROM T_User_Privilege");
        for (const wchar_t* r : rights) {
            CString sql;
            // The user's ID is looked up by name inside the INSERT. If there were no such user,
            // the statement would insert no row and still succeed.
            sql.Format(L"INSERT INTO T_User_Privilege(UserID,PrivCode) SELECT ID,'%s' FROM T_User WHERE UserName='店员'", r);
            ExecSql(sql);
        }
        ASSERT_EQ(CVelMainBLL::SetCurUser(L"店员"), 1);
    }
};

// One page object is followed through five states: no account, logged in, logged in again with the
// same account, logout refused, logout confirmed. Each block starts from what the one before it
// left, so they can't be reordered or run alone.
TEST_F(UserCenterTest, LoggingInFromThePageMovesItsButtonsAndLoggingOutEmptiesTheRow)
{
    m_server.SetCloudAccount("shop", "Pw1", "A8", "null");
    // A row without an account: the friend's code of the invitation page.
    SetRow(L"Referrer='null'");
    // Set to a value first, so that the empty setting found after the logout is known to be the
    // logout's doing.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATACONFIG", L"on");
    CWnd* page = ClickToPage(L"YHZX01");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Text(page, U::IDC_TYPE), CString(L"账号类型："));
    EXPECT_TRUE(Shown(page, U::IDC_REGISTER));
    EXPECT_FALSE(Shown(page, U::IDC_USERCENTER));
    EXPECT_EQ(Text(page, U::IDC_RELOGIN), CString(L"登录云帐号"));
    EXPECT_EQ(Place(page, U::IDC_RELOGIN).left, 270);
    EXPECT_TRUE(Text(page, U::IDC_REFERRER).IsEmpty()) << "\"null\" is no code";
    EXPECT_TRUE(OverlappingControls(page->GetSafeHwnd()).empty());

    // Typed with a capital S although the server knows the account as "shop". The page and the
    // stored row are then expected to carry the server's spelling.
    LoginWith(L"Shop", L"Pw1");
    Press(page, U::IDC_RELOGIN);
    // Shows that the press really opened the login dialog. An answer left in the queue would be
    // taken by the next dialog and confuse the steps after it.
    EXPECT_EQ(m_answers->Pending(), 0u);
    EXPECT_EQ(Text(page, U::IDC_ACCOUNT), CString(L"shop"));
    EXPECT_EQ(Text(page, U::IDC_TYPE), CString(L"账号类型：　普通用户"));
    EXPECT_EQ(Text(page, U::IDC_RELOGIN), CString(L"重新登录"));
    // Without an account the button starts at 270; now it has moved right to 460. Comparing the
    // whole rectangle also pins its size, 80 by 27.
    EXPECT_EQ(Place(page, U::IDC_RELOGIN), CRect(460, 20, 540, 47));
    EXPECT_FALSE(Shown(page, U::IDC_REGISTER));
    EXPECT_TRUE(Shown(page, U::IDC_USERCENTER));
    EXPECT_TRUE(Shown(page, U::IDC_LOGOUT));
    EXPECT_EQ(static_cast<U*>(page)->AgentNo(), CString(L"A8"));
    // The new agent number was asked about, and the mobile reports switched on.
    EXPECT_EQ(m_server.Last("/cloudServer/sc/ajax_queryUserInf").Query("key"), "A8");
    EXPECT_EQ(vel::cloud::SwitchCalls().back(), "mob on");
    EXPECT_TRUE(OverlappingControls(page->GetSafeHwnd()).empty());
    EXPECT_TRUE(GrabToPng(Main()->GetSafeHwnd(), OutputFolder() + "/cloud_user_center.png"));

    // The same account again: the page does not ask the server about it.
    auto askedAbout = [&](const std::string& key) {
        int n = 0;
        for (const StandInRequest& r : m_server.Requests())
            n += r.path == "/cloudServer/sc/ajax_queryUserInf" && r.Query("key") == key;
        return n;
    };
    // Both counts are taken after the first login, whose own calls are already in them. The second
    // login must add no question about A8 and exactly one switch call.
    const int asked = askedAbout("A8");
    const size_t switched = vel::cloud::SwitchCalls().size();
    LoginWith(L"shop", L"Pw1");
    Press(page, U::IDC_RELOGIN);
    EXPECT_EQ(askedAbout("A8"), asked);
    EXPECT_EQ(vel::cloud::SwitchCalls().size(), switched + 1) << "only the login's own switch";

    // Logout: refused first, then confirmed.
    Answer(2);
    Press(page, U::IDC_LOGOUT);
    // Answer 2 is the refusal: the question was asked, but the row still names the account.
    EXPECT_EQ(Current(L"UserName"), CString(L"shop"));
    // Started by the test so that the logout has them to stop. At 3 and 4 minutes they are too
    // slow to fire while the test runs. Timer 1010 is not started here; it must already be
    // running.
    Main()->SetTimer(1017, 180000);
    Main()->SetTimer(1018, 240000);
    ASSERT_NE(Timer(1010), 0);
    Answer(1);
    Press(page, U::IDC_LOGOUT);
    EXPECT_EQ(m_boxTexts, (std::vector<CString>{L"确认要退出登录吗？", L"确认要退出登录吗？"}));
    // Logging out keeps the single row and empties its columns; it does not delete the row.
    EXPECT_EQ(CurrentRows(), 1);
    EXPECT_TRUE(Current(L"UserName").IsEmpty());
    EXPECT_TRUE(Current(L"Password").IsEmpty());
    EXPECT_TRUE(Current(L"AgentNo").IsEmpty());
    for (UINT_PTR id : {1010, 1017, 1018}) EXPECT_EQ(Timer(id), 0) << id;
    EXPECT_TRUE(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATACONFIG", L"x").IsEmpty());
    EXPECT_EQ(CUtil::GetMemoryValue(L"_MOBDATASTATUS"), CString(L"0"));
    EXPECT_TRUE(CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty());
    CString user, psw, shop;
    // The call fills all three texts, but only the user and the password are expected to be empty;
    // the shop is not checked.
    Main()->CopyHostTexts(user, psw, shop);
    EXPECT_TRUE(user.IsEmpty() && psw.IsEmpty());
    // The log is read afresh at each poll, so lines written after Press has returned still count.
    // Both lines must be there, in either order.
    EXPECT_TRUE(PumpUntil([&] {
        const std::wstring log = Log();
        return log.find(L"UPDATE _MOBDATASTATUS  SetMobDataSyncOnOff  FALSE") != std::wstring::npos &&
               log.find(L"MOB STOP......") != std::wstring::npos;
    }));
    EXPECT_EQ(Text(page, U::IDC_TYPE), CString(L"账号类型："));
    EXPECT_TRUE(Shown(page, U::IDC_REGISTER));
    EXPECT_FALSE(Shown(page, U::IDC_USERCENTER));
    EXPECT_TRUE(Shown(Main(), IDC_MAIN_CLOUDLOGIN));
}

// "复制地址" puts the home-page address on the clipboard as it reads and
// says so; the row is hidden as the page stands, shown here to be clicked.
TEST_F(UserCenterTest, CopyAddressPutsTheHomePageAddressOnTheClipboard)
{
    SetRow(L"UserName='shop',Password='UHcx',AgentNo='A8'");
    CWnd* page = OpenPage(L"公司信息", L"YHZX01");
    ASSERT_NE(page, nullptr);
    for (UINT id : {U::IDC_HOME_LABEL, U::IDC_HOME, U::IDC_COPY_HOME}) page->GetDlgItem(id)->ShowWindow(SW_SHOW);
    // The second address has Chinese characters and curly quotes, which would be damaged if the
    // text went through a narrow character set on its way.
    for (const wchar_t* address : {L"https://brm.example/A8/", L"主页 ‘A8’"}) {
        page->GetDlgItem(U::IDC_HOME)->SetWindowText(address);
        // Drops the tips of earlier steps, so that the comparison after the press sees that
        // press's tip alone.
        TakeTips();
        Press(page, U::IDC_COPY_HOME);
        EXPECT_EQ(TakeTips(), std::vector<CString>{L"您的专属下载地址已复制，使用 Ctrl+V 粘贴地址分享给朋友。"});
        ASSERT_TRUE(::OpenClipboard(nullptr));
        HANDLE held = ::GetClipboardData(CF_UNICODETEXT);
        // The text is copied while the memory is locked, because the handle belongs to the
        // clipboard and must not be used after CloseClipboard. With no Unicode text on the
        // clipboard the handle is null and the empty string fails the comparison.
        const CString pasted = held ? CString(static_cast<const wchar_t*>(::GlobalLock(held))) : CString();
        if (held) ::GlobalUnlock(held);
        ::CloseClipboard();
        EXPECT_EQ(pasted, CString(address));
    }
}

TEST_F(UserCenterTest, TheCompanyCardNeedsItsRightAndFilesThePictureForUpload)
{
    SetRow(L"UserName='shop',Password='UHcx',AgentNo='A8',Logo='\\userPicFolder\\HEAD.jpg'");
    // Written before the page is opened, since the page is expected to have the picture loaded as
    // soon as it stands. The width tells the pictures apart: 40 for this one, 60 for its
    // replacement.
    Picture(Path("userPicFolder/HEAD.jpg"), 40, 40, Qt::red);
    UseClerk({});
    CWnd* page = OpenPage(L"公司信息", L"YHZX01");
    ASSERT_NE(page, nullptr);
    auto* centre = static_cast<U*>(page);
    ASSERT_NE(centre->HeadPicture(), nullptr);
    EXPECT_EQ(centre->HeadPicture()->GetWidth(), 40);

    TakeTips();
    // The refused save leaves this text in the box. The later save, before which only the
    // telephone is typed, stores it as well, with the straight quotes turned into ’ and the bar
    // into ｜.
    Type(page, U::IDC_COMPANY, L"Brenmora 'A' shop|");
    Press(page, U::IDC_SAVE);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"您没有权限，请联系管理员！"});
    EXPECT_TRUE(Current(L"CompanyName").IsEmpty());

    // A new head: the picture dialog writes the new picture under the same name.
    m_answers->Dialog([&](CDialog* d) {
        auto* pic = dynamic_cast<CVelPictureDlg*>(d);
        ASSERT_NE(pic, nullptr);
        Picture(Path("userPicFolder/HEAD.jpg"), 60, 30, Qt::blue);
        // The path is the one the row already holds, so only the file's content changes. This is
        // why the page can go on showing the old picture until the save.
        pic->m_strPath = L"\\userPicFolder\\HEAD.jpg";
        d->EndDialog(IDOK);
    });
    Press(page, U::IDC_HEAD);
    EXPECT_EQ(centre->HeadPicture()->GetWidth(), 40) << "the cache still holds the old picture";

    // The right is granted while the page is open, and the same page object then saves. The right
    // is therefore looked up at the press and not when the page is created.
    UseClerk({L"0603"});
    Type(page, U::IDC_TEL, L"0571-1234");
    Press(page, U::IDC_SAVE);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"系统设置保存成功！"});
    // Cleaned as every text of the card is: quotes and list separators go.
    EXPECT_EQ(Current(L"CompanyName"), CString(L"Brenmora ’A’ shop｜"));
    EXPECT_EQ(Current(L"Tel"), CString(L"0571-1234"));
    EXPECT_EQ(Current(L"Logo"), CString(L"\\userPicFolder\\HEAD.jpg"));
    // The whole new picture waits for upload, and shows at once.
    EXPECT_EQ(ReadFileBytes(Path("userPicFolderUp/HEAD.jpg")), ReadFileBytes(Path("userPicFolder/HEAD.jpg")));
    // Counts the entries of the upload folder: the picture must be there once, with no second or
    // temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("userPicFolderUp")), {}), 1);
    ASSERT_NE(centre->HeadPicture(), nullptr);
    EXPECT_EQ(centre->HeadPicture()->GetWidth(), 60);
    // Two saves were pressed but one event is counted, so the refused one left no event.
    EXPECT_EQ(vel::cloud::CountedEvents(), std::vector<CString>{L"00"});
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/cloud_user_center_saved.png"));
}

TEST_F(UserCenterTest, TheChannelApplicationAndTheWebUserCentre)
{
    // The "&" is chosen because it separates query values: sent unescaped, "key=A&8" would reach
    // the server as the key "A".
    m_server.SetCloudAccount("shop", "Pw1", "A&8");
    SetRow(L"UserName='shop',Password='UHcx',AgentNo='A&8'");
    UseClerk({});
    CWnd* page = OpenPage(L"公司信息", L"YHZX01");
    ASSERT_NE(page, nullptr);
    TakeTips();
    Press(page, U::IDC_USERCENTER);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"您没有权限，请联系管理员！"});
    EXPECT_TRUE(m_processes.OpenedTargets().empty());
    UseClerk({L"0602"});
    Press(page, U::IDC_USERCENTER);
    ASSERT_EQ(m_processes.OpenedTargets().size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix. What
    // follows "param=" is left open.
    EXPECT_EQ(m_processes.OpenedTargets()[0].rfind(m_server.Url("/cloudServer/sc/sso?param="), 0), 0u);

    // What it takes to become a channel, under the button.
    vel::admin::ShownPopupTips().clear();
    Press(page, U::IDC_TERMS);
    ASSERT_EQ(vel::admin::ShownPopupTips().size(), 1u);
    EXPECT_EQ(vel::admin::ShownPopupTips()[0],
              CString(L"1、个人或公司，全职或兼职均可；\n2、无加盟费、不压货；\n3、推荐 5位以上朋友下载使用。"));

    // Kept back at the question: nothing is sent.
    Answer(2);
    Press(page, U::IDC_APPLY);
    EXPECT_EQ(m_server.Count("/cloudServer/sc/ajax_updUserType"), 0);
    // The agent number travels as one query value, "&" and all.
    Answer(1);
    Press(page, U::IDC_APPLY);
    EXPECT_EQ(m_server.Last("/cloudServer/sc/ajax_updUserType").Query("key"), "A&8");
    EXPECT_EQ(m_server.Last("/cloudServer/sc/ajax_updUserType").Query("flag"), "2");
    // Tips were last taken after the refused press on the web user centre. The single tip here
    // thus also shows that opening the centre, reading the terms and declining the question gave
    // none.
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"您的申请已提交，将在１个工作日内完成审核。"});
    EXPECT_FALSE(page->GetDlgItem(U::IDC_APPLY)->IsWindowEnabled());
    EXPECT_EQ(m_boxTexts.back(), CString(L"申请渠道至少要推荐5位以上朋友使用Brenmora，是否继续？"));
}

TEST_F(UserCenterTest, AnApplicationUnderReviewAndAChannelAccountShowTheirState)
{
    struct Case {
        const char* what;
        const wchar_t* type;
        const wchar_t* status;
        CString line;
        // The two flags are checked apart from each other: under review the button is visible but
        // disabled, and for a channel it is hidden while still enabled.
        bool applyShown, applyEnabled;
        std::vector<CString> tips;
    } cases[] = {
        {"under review", L"2", L"1", L"账号类型：　普通用户", true, false, {L"温馨提示：您的加盟渠道申请还在审核中。"}},
        {"a channel", L"2", L"2", L"账号类型：　分销渠道", false, true, {}},
    };
    SetRow(L"UserName='shop',Password='UHcx',AgentNo='A8'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CString sql;
        sql.Format(L"UPDATE T_CloudUser SET UserType='%s',UserTypeStatus='%s'", c.type, c.status);
        ExecSql(sql);
        TakeTips();
        // Built directly on the main window, without the settings around it, so that each case
        // gets a new page that reads the row just updated.
        U page(Main());
        ASSERT_TRUE(page.Create(Main()));
        EXPECT_EQ(Text(&page, U::IDC_TYPE), c.line);
        // Looks at the button's own style bit. IsWindowVisible would also depend on every parent
        // being visible, which this page is not asked to be.
        EXPECT_EQ(page.GetDlgItem(U::IDC_APPLY)->GetStyle() & WS_VISIBLE ? true : false, c.applyShown);
        EXPECT_EQ(page.GetDlgItem(U::IDC_APPLY)->IsWindowEnabled() != FALSE, c.applyEnabled);
        EXPECT_EQ(TakeTips(), c.tips);
        CVelToolTips::DestroyInstance();
        // Destroyed explicitly, before the object leaves its scope at the end of the case and the
        // next case creates its own page.
        page.DestroyWindow();
    }
}

TEST_F(UserCenterTest, TheInvitationPageKeepsTheFriendsCodeOnceSaved)
{
    SetRow(L"Referrer=NULL");
    CWnd* page = ClickToPage(L"YQM");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Shown(page, A::IDC_REGISTER));
    EXPECT_TRUE(Text(page, A::IDC_OWN_CODE).IsEmpty());
    EXPECT_TRUE(page->GetDlgItem(A::IDC_SAVE)->IsWindowEnabled());
    TakeTips();
    Press(page, A::IDC_SAVE);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"请输入朋友给您的邀请码！"});

    // The code holds an apostrophe, which would end an SQL text if it were not escaped, a space
    // and Chinese characters. Unlike the texts of the company card it must come back unchanged.
    const std::wstring code = L"F'7 老王";
    Type(page, A::IDC_FRIEND_EDIT, code);
    Press(page, A::IDC_SAVE);
    EXPECT_TRUE(TakeTips().empty());
    EXPECT_EQ(Current(L"Referrer"), CString(code.c_str()));
    EXPECT_EQ(Text(page, A::IDC_FRIEND_EDIT), CString(code.c_str()));
    // Once saved, the code can't be altered from the page: the box is read-only and the button
    // that would store another code is disabled.
    EXPECT_TRUE(page->GetDlgItem(A::IDC_FRIEND_EDIT)->GetStyle() & ES_READONLY);
    EXPECT_FALSE(page->GetDlgItem(A::IDC_SAVE)->IsWindowEnabled());

    // Registering from the page: the new agent number shows and the button goes.
    m_answers->Dialog([&](CDialog* d) {
        // The dialog opened from this button must already stand on registration; the handler only
        // fills the fields and presses OK.
        EXPECT_EQ(d->IsDlgButtonChecked(CCloudLogin::IDC_REGISTER), 1u);
        Type(d, CCloudLogin::IDC_ACCOUNT, L"newshop");
        for (UINT id : {CCloudLogin::IDC_PASSWORD, CCloudLogin::IDC_CONFIRM}) d->GetDlgItem(id)->SetWindowText(L"pw");
        d->GetDlgItem(CCloudLogin::IDC_CONTACT)->SetWindowText(L"139");
        Press(d, IDOK);
    });
    Press(page, A::IDC_REGISTER);
    // The friend's code saved earlier goes along with the registration as parentNo, in UTF-8,
    // although the dialog's handler never typed it.
    EXPECT_EQ(m_server.Last("/cloudServer/sc/ajax_registerSave").Field("parentNo"), CString(code.c_str()).ToUtf8());
    EXPECT_EQ(Text(page, A::IDC_OWN_CODE), CString(L"A1000"));
    EXPECT_FALSE(Shown(page, A::IDC_REGISTER));
    // Registering writes the new account, and the friend's code must survive that.
    EXPECT_EQ(Current(L"Referrer"), CString(code.c_str()));
    EXPECT_TRUE(OverlappingControls(page->GetSafeHwnd()).empty());
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/cloud_invitation.png"));
}

} // namespace
} // namespace vel::testing
