// The cloud login and registration dialog driven as a user against the
// stand-in cloud server: what is refused before anything is sent, how each
// reply is told, and what a login or a registration leaves behind (the
// account row, the named values, the timers, the main window's texts).
#include "CloudTestSupport.h"

#include "Encode.h"
#include "VelMainBLL.h"
#include "cloud/CloudLogin.h"

#include <atomic>
#include <thread>

namespace vel::testing {
namespace {

using L = CCloudLogin;
const char kReg[] = "/cloudServer/sc/ajax_registerSave";
const char kLogin[] = "/cloudServer/sc/ajax_login";

class CloudLoginTest : public CloudTest {
protected:
    // Fills the dialog as a user: the mode by its radio button, the account
    // typed, the other texts set (typing all of them is slow under the
    // sanitizers), then Enter in the account box or a click on the button.
    static void Fill(CDialog* d, int mode, const std::wstring& account, const std::wstring& password,
                     const std::wstring& confirm, const std::wstring& contact)
    {
        Press(d, mode == L::MODE_REGISTER ? L::IDC_REGISTER : L::IDC_LOGIN);
        Type(d, L::IDC_ACCOUNT, account);
        d->GetDlgItem(L::IDC_PASSWORD)->SetWindowText(password.c_str());
        if (mode == L::MODE_REGISTER) {
            d->GetDlgItem(L::IDC_CONFIRM)->SetWindowText(confirm.c_str());
            d->GetDlgItem(L::IDC_CONTACT)->SetWindowText(contact.c_str());
        }
    }
};

TEST_F(CloudLoginTest, EachRefusalAndReplyIsToldAndTheDialogStaysOpen)
{
    m_server.SetCloudAccount("old@mail.com", "Pw1", "A500");
    const std::string longReply(60, 'x');
    struct Case {
        const char* what;
        int mode;
        const wchar_t* account;
        const wchar_t* password;
        const wchar_t* confirm;
        const wchar_t* contact;
        const char* reply; // scripted answer; nullptr: the stand-in's own
        const char* sentName; // the account the server got; nullptr: nothing sent
        CString tip;
    } cases[] = {
        {"empty account", L::MODE_REGISTER, L"", L"Pw1", L"Pw1", L"139", nullptr, nullptr, L"云帐号不能为空！"},
        {"'-' in the account", L::MODE_REGISTER, L"shop-1", L"Pw1", L"Pw1", L"139", nullptr, nullptr,
         L"云帐号不能包含标点等特殊字符！"},
        {"'|' in the account", L::MODE_LOGIN, L"a|b", L"Pw1", L"", L"", nullptr, nullptr, L"云帐号不能包含标点等特殊字符！"},
        {"two ellipses", L::MODE_LOGIN, L"shop\u2026\u2026", L"Pw1", L"", L"", nullptr, nullptr,
         L"云帐号不能包含标点等特殊字符！"},
        {"full-width comma", L::MODE_LOGIN, L"店，铺", L"Pw1", L"", L"", nullptr, nullptr, L"云帐号不能包含标点等特殊字符！"},
        {"punctuation in the password", L::MODE_REGISTER, L"shop", L"Pw,1", L"Pw,1", L"139", nullptr, nullptr,
         L"密码不能包含标点等特殊字符！"},
        {"empty password", L::MODE_REGISTER, L"shop", L"", L"", L"139", nullptr, nullptr, L"密码不能为空！"},
        {"confirmation differs in case", L::MODE_REGISTER, L"shop", L"Pw1", L"pw1", L"139", nullptr, nullptr,
         L"两次输入的密码不一致！"},
        {"no contact", L::MODE_REGISTER, L"shop", L"Pw1", L"Pw1", L"", nullptr, nullptr, L"手机、邮箱或ＱＱ号不能为空！"},
        // "-10" holds "-1", yet it names the existing account.
        {"existing account", L::MODE_REGISTER, L"Old@Mail.com", L"Pw1", L"Pw1", L"139", nullptr, "old@mail.com",
         L"云帐号已存在，请重新输入！"},
        {"refused registration", L::MODE_REGISTER, L"new.shop", L"Pw1", L"Pw1", L"139", "-1", "new.shop",
         L"注册失败，云帐号或密码错误！"},
        {"contact in use", L::MODE_REGISTER, L"new\u2026shop", L"Pw1", L"Pw1", L"139", "-20", "new\u2026shop",
         L"安全联系方式已经被注册了，请重新输入！"},
        {"long registration reply", L::MODE_REGISTER, L"new_shop", L"Pw1", L"Pw1", L"139", longReply.c_str(),
         "new_shop", L"注册失败，服务器错误！"},
        // A failure always names what failed, never a bare "注册失败：".
        {"registration without an answer", L::MODE_REGISTER, L"new_shop", L"Pw1", L"Pw1", L"139", "", "new_shop",
         L"注册失败，无法连接云服务器，请检查网络后重试！"},
        {"registration reply without OK", L::MODE_REGISTER, L"new_shop", L"Pw1", L"Pw1", L"139", "busy", "new_shop",
         L"注册失败，服务器未确认注册，请稍后重试！"},
        {"login without an answer", L::MODE_LOGIN, L"old@mail.com", L"Pw1", L"", L"", "", "old@mail.com",
         L"登录失败，无法连接云服务器，请检查网络后重试！"},
        {"wrong password, case kept", L::MODE_LOGIN, L"OLD@mail.com", L"pw1", L"", L"", nullptr, "old@mail.com",
         L"登录失败，云帐号或密码错误！"},
        {"empty password is sent", L::MODE_LOGIN, L"old@mail.com", L"", L"", L"", nullptr, "old@mail.com",
         L"登录失败，云帐号或密码错误！"},
        {"long login reply", L::MODE_LOGIN, L"old@mail.com", L"Pw1", L"", L"", longReply.c_str(), "old@mail.com",
         L"登录失败，服务器错误！"},
        {"reply without OK", L::MODE_LOGIN, L"old@mail.com", L"Pw1", L"", L"", "busy", "old@mail.com",
         L"登录失败，服务器未确认登录，请稍后重试！"},
    };
    Main();
    TakeTips();
    m_answers->Dialog([&](CDialog* d) {
        ASSERT_NE(dynamic_cast<CCloudLogin*>(d), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const char* path = c.mode == L::MODE_REGISTER ? kReg : kLogin;
            const int before = m_server.Count(path);
            if (c.reply) m_server.SetAnswerOnce(path, {.body = c.reply});
            Fill(d, c.mode, c.account, c.password, c.confirm, c.contact);
            Press(d, IDOK);
            EXPECT_EQ(TakeTips(), c.tip.IsEmpty() ? std::vector<CString>{} : std::vector<CString>{c.tip});
            ASSERT_TRUE(d->IsWindowVisible()) << "the dialog closed";
            EXPECT_EQ(m_server.Count(path), before + (c.sentName ? 1 : 0));
            if (c.sentName) {
                const StandInRequest req = m_server.Last(path);
                EXPECT_EQ(req.method, "POST");
                EXPECT_EQ(req.Field("userName"), c.sentName);
                EXPECT_EQ(req.Field("password"), CString(c.password).ToUtf8());
            }
            if (c.reply) m_server.ClearAnswers();
        }
        // Escape does not close it; the cancel button does.
        KeyPress(d->GetDlgItem(L::IDC_ACCOUNT)->GetSafeHwnd(), VK_ESCAPE);
        Pump();
        EXPECT_TRUE(d->IsWindowVisible());
        // The dialog has no caption: it is dragged by any free spot.
        CRect before, after;
        d->GetWindowRect(&before);
        Drag(d->GetSafeHwnd(), POINT{200, 100}, POINT{260, 140});
        d->GetWindowRect(&after);
        // (The test's pointer follows the moving window, so only the direction is sure.)
        EXPECT_GT(after.left, before.left);
        EXPECT_GT(after.top, before.top);
        Press(d, IDCANCEL);
    });
    Press(Main(), IDC_MAIN_CLOUDLOGIN);
    EXPECT_EQ(m_answers->Pending(), 0u);
    EXPECT_TRUE(Current(L"UserName").IsEmpty());
    EXPECT_TRUE(CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty());
    // One "32" per registration press, "33" per login press, "34" for the cancel.
    std::vector<CString> expected;
    for (const Case& c : cases) expected.push_back(c.mode == L::MODE_REGISTER ? L"32" : L"33");
    expected.push_back(L"34");
    EXPECT_EQ(vel::cloud::CountedEvents(), expected);
}

TEST_F(CloudLoginTest, ALoginStoresTheAccountAndStartsTheSynchronisation)
{
    m_server.SetCloudAccount("shop@mail.com", "PassW0rd", "A77", "R9");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    CVelMainDlg* main = Main();
    CUtil::CreateMemoryMapping(L"_MOBDATASTATUS", L"1");
    CUtil::CreateMemoryMapping(L"_CLTATASTATUS", L"9");
    for (UINT_PTR id : {1010, 1013, 1014, 1017, 1018}) main->KillTimer(id);
    ASSERT_TRUE(Shown(main, IDC_MAIN_CLOUDLOGIN));
    bool grabbed = false;
    m_answers->Dialog([&](CDialog* d) {
        // A contact typed in registration mode goes with the login too.
        Fill(d, L::MODE_REGISTER, L"x", L"", L"", L"13912345678");
        grabbed = GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/cloud_login_register.png");
        Press(d, L::IDC_LOGIN);
        EXPECT_FALSE(Shown(d, L::IDC_CONTACT));
        EXPECT_EQ(Text(d, IDOK), CString(L"登录"));
        Type(d, L::IDC_ACCOUNT, L"Shop@Mail.com");
        d->GetDlgItem(L::IDC_PASSWORD)->SetWindowText(L"PassW0rd");
        GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/cloud_login.png");
        // Enter in the account box confirms.
        KeyPress(d->GetDlgItem(L::IDC_ACCOUNT)->GetSafeHwnd(), VK_RETURN);
        Pump();
    });
    Press(main, IDC_MAIN_CLOUDLOGIN);
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(m_answers->Pending(), 0u);
    EXPECT_EQ(TakeTips(), std::vector<CString>{});
    EXPECT_EQ(m_server.Last(kLogin).Field("userName"), "shop@mail.com");

    EXPECT_EQ(CurrentRows(), 1);
    EXPECT_EQ(Current(L"UserName"), CString(L"shop@mail.com"));
    const CString stored = Current(L"Password");
    EXPECT_EQ(CEncode::DecodeBase64(stored, stored.GetLength()), CString(L"PassW0rd"));
    EXPECT_EQ(Current(L"Email"), CString(L"13912345678"));
    EXPECT_EQ(Current(L"AgentNo"), CString(L"A77"));
    EXPECT_EQ(Current(L"Referrer"), CString(L"R9"));
    EXPECT_EQ(CUtil::GetMemoryValue(L"APPACCOUNT"), CString(L"shop@mail.com"));
    EXPECT_TRUE(CUtil::GetMemoryValue(L"_CLTATASTATUS").IsEmpty());
    EXPECT_EQ(Timer(1014), 120000);
    EXPECT_EQ(Timer(1013), 240000);
    // The mobile reports follow their switch: on, with its timers.
    EXPECT_EQ(vel::cloud::SwitchCalls(), (std::vector<std::string>{"mob on", "web on"}));
    EXPECT_EQ(Timer(1010), 300000);
    EXPECT_EQ(CUtil::GetMemoryValue(L"_MOBDATASTATUS"), CString(L"1"));
    // The runs' copy of the account is the new one; the login button is gone.
    CString user, psw, shop;
    main->CopyHostTexts(user, psw, shop);
    EXPECT_EQ(user, CString(L"shop@mail.com"));
    EXPECT_EQ(psw, CString(L"PassW0rd"));
    EXPECT_FALSE(Shown(main, IDC_MAIN_CLOUDLOGIN));
    EXPECT_EQ(vel::cloud::CountedEvents(), (std::vector<CString>{L"33"}));
}

TEST_F(CloudLoginTest, TheMobileSwitchFollowsItsStateOrStaysUntouchedWithoutAShopName)
{
    struct Case {
        const char* what;
        const wchar_t* shop;
        const wchar_t* status;
        std::vector<std::string> calls;
    } cases[] = {
        {"switched off before", L"总店", L"0", {"mob off", "web on"}},
        {"no shop name", L"", L"1", {"web on"}},
    };
    m_server.SetCloudAccount("shop", "pw", "A1");
    CVelMainDlg* main = Main();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", c.shop);
        CUtil::CreateMemoryMapping(L"_MOBDATASTATUS", c.status);
        main->SetTimer(1010, 300000);
        vel::cloud::SwitchCalls().clear();
        m_answers->Dialog([&](CDialog* d) {
            Fill(d, L::MODE_LOGIN, L"shop", L"pw", L"", L"");
            Press(d, IDOK);
        });
        EXPECT_EQ(vel::cloud::RunCloudLogin(main, 0), IDOK);
        EXPECT_EQ(vel::cloud::SwitchCalls(), c.calls);
        EXPECT_EQ(Timer(1010) != 0, c.calls.front() != "mob off");
    }
}

TEST_F(CloudLoginTest, ARegistrationSendsTheLocalReferrerAndStoresItWithTheNewAgentNumber)
{
    // The friend's code entered before any account exists.
    SetRow(L"Referrer='FRIEND7'");
    CVelMainDlg* main = Main();
    main->KillTimer(1013);
    m_answers->Dialog([&](CDialog* d) {
        EXPECT_EQ(d->IsDlgButtonChecked(L::IDC_REGISTER), 1u);
        EXPECT_EQ(Text(d, IDOK), CString(L"注册"));
        Fill(d, L::MODE_REGISTER, L"NewShop", L"Secret9", L"Secret9", L"13800001111");
        Press(d, IDOK);
    });
    // "用户中心" without an account asks for a registration.
    Press(main, IDC_MAIN_USERCENTER);
    EXPECT_EQ(m_answers->Pending(), 0u);
    const StandInRequest req = m_server.Last(kReg);
    EXPECT_EQ(req.Field("userName"), "newshop");
    EXPECT_EQ(req.Field("email"), "13800001111");
    EXPECT_EQ(req.Field("parentNo"), "FRIEND7");
    EXPECT_EQ(CurrentRows(), 1);
    EXPECT_EQ(Current(L"UserName"), CString(L"newshop"));
    EXPECT_EQ(Current(L"AgentNo"), CString(L"A1000"));
    EXPECT_EQ(Current(L"Referrer"), CString(L"FRIEND7"));
    EXPECT_EQ(CUtil::GetMemoryValue(L"APPACCOUNT"), CString(L"newshop"));
    // A registration starts no synchronisation of its own.
    EXPECT_EQ(Timer(1013), 0);
    EXPECT_TRUE(vel::cloud::SwitchCalls().empty());
    EXPECT_EQ(vel::cloud::CountedEvents(), (std::vector<CString>{L"32"}));
}

// "用户中心" with an account opens the web user centre signed on, with its key.
TEST_F(CloudLoginTest, TheUserCentreButtonOfALoggedInAccountSignsOnToTheWebUserCentre)
{
    SetRow(L"UserName='shop',Password='UGFzcw==',AgentNo='A1'");
    CVelMainDlg* main = Main();
    main->UpdateCloudUserButton();
    ASSERT_FALSE(Shown(main, IDC_MAIN_CLOUDLOGIN));
    Press(main, IDC_MAIN_USERCENTER);
    const std::vector<std::string> opened = m_processes.OpenedTargets();
    ASSERT_EQ(opened.size(), 1u);
    const std::string prefix = m_server.Url("/cloudServer/sc/sso?param=");
    ASSERT_EQ(opened[0].rfind(prefix, 0), 0u) << opened[0];
    std::vector<std::pair<std::string, std::string>> fields;
    const std::string param = CEncode::URLDecode(CString(opened[0].substr(prefix.size()).c_str())).ToUtf8();
    ASSERT_TRUE(m_server.DecodeParam(param, fields));
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{
                          {"url", "userCenter"}, {"key", "sjtj"}, {"userName", "shop"}, {"password", "Pass"}}));
    EXPECT_TRUE(TakeTips().empty());
}

// The synchronisation runs read the account on their own threads: a login
// and a logout hand them the name and the password together, never one of
// an account with the other of another.
TEST_F(CloudLoginTest, TheRunsSeeTheAccountChangeWhole)
{
    m_server.SetCloudAccount("shop", "Pw1", "A8");
    CVelMainDlg* main = Main();
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0}, reads{0};
    std::thread reader([&] {
        while (!stop) {
            CString user, psw, shop;
            main->CopyHostTexts(user, psw, shop);
            mixed += user.IsEmpty() != psw.IsEmpty();
            ++reads;
        }
    });
    for (int round = 0; round < 3; ++round) {
        m_answers->Dialog([&](CDialog* d) {
            Fill(d, L::MODE_LOGIN, L"shop", L"Pw1", L"", L"");
            Press(d, IDOK);
        });
        ASSERT_EQ(vel::cloud::RunCloudLogin(main, 0), IDOK);
        ASSERT_TRUE(CVelMainBLL::LogoutCloudUser());
        vel::cloud::ForgetCloudAccount(main);
    }
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
}

} // namespace
} // namespace vel::testing
