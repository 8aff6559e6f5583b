// The operator login, the password reminder, the lock screen, the about box
// and the skin chooser, driven as a user drives them.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "Encode.h"
#include "ShellUi.h"
#include "StandInServer.h"
#include "UiQt.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"
#include "admin/AboutDlg.h"
#include "admin/AdminUi.h"
#include "admin/AdminWindows.h"
#include "admin/DlgChangeSkin.h"
#include "admin/LocalLogin.h"
#include "admin/VelLockDlg.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QStyleHints>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <set>

namespace vel::testing {
namespace {

// Exercises the modal windows around login and locking, the skin chooser and DeleteUserRow with
// real clicks and key presses, then checks the settings, memory values and tables they leave.
// DoModal blocks, so a test first queues handlers with m_answers->Dialog; they run in the order
// queued, one for each dialog that opens, and a backdrop uses up a handler before the window over
// it. Stored passwords are put in place by SetPassword before a dialog opens. ReminderTest adds a
// local server that records requests and gives chosen answers.
class AdminLoginTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
        CDBAdapter::GetInstance()->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
        // The list of shown tips is shared by all tests, and several compare it as a whole, so it
        // has to start empty.
        vel::admin::ShownPopupTips().clear();
        vel::admin::InstallAdminWindows();
    }

    void SetPassword(const wchar_t* user, const CString& password)
    {
        CString sql;
        // Passwords are stored in Base64, while an empty one stays an empty string, the state the
        // login treats as having no password. The temporary that holds the encoded text lives
        // until Format returns, so its pointer stays valid for the call.
        sql.Format(L"UPDATE T_User SET Password='%s' WHERE UserName='%s'",
                   password.IsEmpty() ? L"" : CEncode::EncodeBase64(password, password.GetLength()).GetString(), user);
        ExecSql(sql);
    }

    static CString Mem(const wchar_t* key) { return CUtil::GetMemoryValue(key); }
    // The default "?" tells a key that was never written from one that was stored empty.
    static CString Ini(const wchar_t* key) { return CUtil::GetVelClientINIVal(L"SYSCONFIG", key, L"?"); }

    // Empties the field before typing, so a second try replaces the first instead of adding to it.
    // With an empty text the field is simply left blank.
    static void TypePassword(CDialog* d, const std::wstring& text)
    {
        CWnd* edit = d->GetDlgItem(CLocalLoginDlg::IDC_PASSWORD);
        edit->SetWindowText(L"");
        TypeText(edit->GetSafeHwnd(), text);
    }

    // A second click soon after the first at the same place is a double click.
    static void ClickOk(CDialog* d)
    {
        Pump(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        Click(d->GetDlgItem(IDOK)->GetSafeHwnd());
    }
};

TEST_F(AdminLoginTest, WrongThenRightPasswordLogsTheChosenOperatorIn)
{
    SetPassword(L"老板", L"boss1");
    SetPassword(L"店员", L"abc");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSER", L"店员");
    // Makes another operator current beforehand, so that a failed login can be seen to leave that
    // one in place.
    CVelMainBLL::SetCurUser(L"老板");
    const CString bossId = Mem(L"_CURLOGIN");

    // The value -1 is neither TRUE nor FALSE, so the check after DoModal also fails if the handler
    // never ran.
    INT_PTR stillOpenAfterWrong = -1;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = static_cast<CLocalLoginDlg*>(d);
        // The last operator is preselected.
        CString shown;
        dlg->UserList().GetLBText(dlg->UserList().GetCurSel(), shown);
        EXPECT_EQ(shown, CString(L"店员"));
        EXPECT_TRUE(dlg->UserList().IsWindowEnabled());
        TypePassword(d, L"boss1"); // the other operator's password
        ClickOk(d);
        stillOpenAfterWrong = d->IsWindowVisible();
        // A wrong password does not make the chosen operator current.
        EXPECT_EQ(Mem(L"_CURLOGIN"), bossId);
        EXPECT_EQ(Mem(L"_CURUSERNAME"), CString(L"老板"));
        GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/admin_login.png");
        TypePassword(d, L"abc");
        // Return in the password field must act like the OK button and close the dialog with IDOK.
        KeyPress(dlg->PasswordEdit().GetSafeHwnd(), VK_RETURN);
    });
    CLocalLoginDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(stillOpenAfterWrong, TRUE);
    // One tip in all: the wrong try gives it and the right one adds none.
    EXPECT_EQ(vel::admin::ShownPopupTips(), std::vector<CString>{L"密码错误，请重新输入！"});
    EXPECT_EQ(Mem(L"_CURUSERNAME"), CString(L"店员"));
    EXPECT_EQ(Mem(L"_CURLOGIN"), CString(L"2"));
    EXPECT_EQ(Mem(L"_ISADMIN"), CString(L"0"));
    // The operator's id goes to the system settings as well as to memory, and both must agree.
    EXPECT_EQ(CVelMainBLL::GetSysSetting(L"CurLogin"), CString(L"2"));
    EXPECT_EQ(Ini(L"LASTLOGINUSER"), CString(L"店员"));
    EXPECT_EQ(Ini(L"LASTLOGINUSERNO"), CString(L"YG"));
}

TEST_F(AdminLoginTest, EmptyStoredPasswordTakesOnlyAnEmptyFieldAndEscapeDoesNotLeave)
{
    SetPassword(L"老板", L"");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSER", L"已删除的人");
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = static_cast<CLocalLoginDlg*>(d);
        EXPECT_EQ(dlg->UserList().GetCurSel(), 0); // an unknown last operator: the first one
        // Escape would normally end a dialog with IDCANCEL; here the window has to stay open.
        KeyPress(dlg->PasswordEdit().GetSafeHwnd(), VK_ESCAPE);
        EXPECT_TRUE(d->IsWindowVisible());
        // An empty stored password is not a wildcard: "x" is refused, and only the blank field
        // further down gets in.
        TypePassword(d, L"x");
        ClickOk(d);
        EXPECT_TRUE(d->IsWindowVisible());
        TypePassword(d, L"");
        ClickOk(d);
    });
    CLocalLoginDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Mem(L"_CURUSERNAME"), CString(L"老板"));
    EXPECT_EQ(Ini(L"LASTLOGINUSERNO"), CString(L"LB"));
}

// Once the owner has a password, an operator without one (the 店员 of a new
// database) is refused whatever is typed, and told why; the owner still logs in.
TEST_F(AdminLoginTest, AnOperatorWithoutPasswordIsRefusedOnceTheOwnerHasOne)
{
    SetPassword(L"老板", L"boss1");
    SetPassword(L"店员", L"");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSER", L"店员");
    CVelMainBLL::SetCurUser(L"老板");
    bool stillOpen = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = static_cast<CLocalLoginDlg*>(d);
        CString shown;
        dlg->UserList().GetLBText(dlg->UserList().GetCurSel(), shown);
        EXPECT_EQ(shown, CString(L"店员"));
        // Neither a blank field, which matches the empty stored password, nor the owner's own
        // password may let this operator in.
        for (const wchar_t* typed : {L"", L"boss1"}) {
            TypePassword(d, typed);
            ClickOk(d);
        }
        stillOpen = d->IsWindowVisible() != FALSE;
        // Both tries were refused, so the handler has to end the dialog itself for DoModal to
        // return.
        Click(d->GetDlgItem(IDCANCEL)->GetSafeHwnd());
    });
    CLocalLoginDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(stillOpen);
    // One tip for each try, with the same text whatever was typed.
    EXPECT_EQ(vel::admin::ShownPopupTips(),
              (std::vector<CString>{L"该员工未设置密码，请联系管理员设置密码！", L"该员工未设置密码，请联系管理员设置密码！"}));
    EXPECT_EQ(Mem(L"_CURUSERNAME"), CString(L"老板"));
}

TEST_F(AdminLoginTest, NoOperatorToChooseIsRefusedAndCancelEnds)
{
    // With every user marked deleted there is no operator left to choose.
    ExecSql(L"UPDATE T_User SET IsDelete=1");
    m_answers->Dialog([&](CDialog* d) {
        ClickOk(d);
        EXPECT_TRUE(d->IsWindowVisible());
        // The refusal's tip window is placed after it is shown, so a mouse press
        // at Cancel's place can land on it; the button is pressed itself.
        d->GetDlgItem(IDCANCEL)->SendMessage(BM_CLICK);
    });
    CLocalLoginDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(vel::admin::ShownPopupTips(), std::vector<CString>{L"操作员不能为空，请选择！"});
    // The default comes back, so the refused login never wrote this key.
    EXPECT_EQ(Ini(L"LASTLOGINUSER"), CString(L"?"));
}

TEST_F(AdminLoginTest, StartUpBackdropRunsTheLoginAndGivesItsResult)
{
    SetPassword(L"老板", L"1");
    CVelMainDlg* main = OpenMainWindow();
    // The first handler gets the backdrop and the second the login over it; swapped, the password
    // would be typed into the wrong window.
    m_answers->Dialog([](CDialog* d) {
        // The backdrop: dark, half transparent.
        BYTE alpha = 0;
        DWORD flags = 0;
        ::GetLayeredWindowAttributes(d->GetSafeHwnd(), nullptr, &alpha, &flags);
        // An alpha of 150 out of 255 is about 59 percent opaque, so the main window still shows
        // through.
        EXPECT_EQ(alpha, 150);
        EXPECT_EQ(flags & LWA_ALPHA, static_cast<DWORD>(LWA_ALPHA));
    });
    m_answers->Dialog([](CDialog* d) {
        TypePassword(d, L"1");
        ClickOk(d);
    });
    // The caller gets the login's own result, passed on through the backdrop.
    EXPECT_EQ(CVelMainDlg::LoginWindow()(main), IDOK);
    EXPECT_EQ(Mem(L"_CURUSERNAME"), CString(L"老板"));
}

// The dark cover and the login over it follow the main window when it moves.
TEST_F(AdminLoginTest, TheCoverAndTheLoginFollowTheMainWindowWhenItMoves)
{
    SetPassword(L"老板", L"1");
    CVelMainDlg* main = OpenMainWindow();
    CRect mainAt;
    main->GetWindowRect(&mainAt);
    auto centreOf = [](HWND h) {
        CRect r;
        ::GetWindowRect(h, &r);
        return r.CenterPoint();
    };
    // An empty handler for the cover, so that the next one gets the login.
    m_answers->Dialog([](CDialog*) {});
    m_answers->Dialog([&](CDialog* login) {
        // The login is owned by the cover, which is how the test gets hold of the cover's handle.
        const HWND cover = ::GetWindow(login->GetSafeHwnd(), GW_OWNER);
        ASSERT_TRUE(::IsWindow(cover));
        const CPoint loginBefore = centreOf(login->GetSafeHwnd());
        EXPECT_EQ(centreOf(cover), mainAt.CenterPoint());
        main->SetWindowPos(nullptr, mainAt.left + 70, mainAt.top + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The cover may follow a little later than the move, so the test pumps messages until it
        // has. mainAt still holds the old place, hence the added offset of 70 and 40.
        EXPECT_TRUE(PumpUntil([&] { return centreOf(cover) == mainAt.CenterPoint() + CPoint(70, 40); }))
            << "the cover stayed where the main window was";
        // Compared with the login's own earlier centre, so this checks that it moved by the same
        // offset, not where it sits over the main window.
        EXPECT_EQ(loginBefore + CPoint(70, 40), centreOf(login->GetSafeHwnd()));
        TypePassword(login, L"1");
        ClickOk(login);
    });
    EXPECT_EQ(CVelMainDlg::LoginWindow()(main), IDOK);
}

// The reminder against the stand-in server: what it receives and what the user sees.
class ReminderTest : public AdminLoginTest {
protected:
    // The server is a member and so already has its port here. The address goes into the settings
    // first, and LoadSettings then makes the program use it.
    void SetUp() override
    {
        AdminLoginTest::SetUp();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"127.0.0.1");
        CString port;
        port.Format(L"%d", m_server.Port());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", port);
        CVelServerUrlEx::LoadSettings();
        SetPassword(L"老板", L"pw9");
    }
    // Empties both settings and loads them again, so that later tests do not go on calling a port
    // that closes with this fixture.
    void TearDown() override
    {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", L"");
        CVelServerUrlEx::LoadSettings();
        AdminLoginTest::TearDown();
    }
    StandInServer m_server;
};

TEST_F(ReminderTest, ServerGetsAddressAndPasswordAndItsAnswerDecides)
{
    const std::string path = "/cloudServer/sc/ajax_findPW";
    // The first two cases succeed, the second showing that a stored bare number is completed to a
    // mail address before sending. Status 500 gives a failure tip. The reply "007" comes with
    // status 200 and still does not count as success, and a null tip means that none may be shown.
    struct Case {
        const wchar_t* stored;
        std::string reply;
        int status;
        INT_PTR result;
        const wchar_t* tip;
        std::string sentTo;
    } cases[] = {
        {L"boss@shop.cn", "000", 200, IDOK, L"登录密码已经发送到您的邮箱，请注意查看！", "boss@shop.cn"},
        {L"10001", "000", 200, IDOK, L"登录密码已经发送到您的邮箱，请注意查看！", "10001@qq.com"},
        {L"boss@shop.cn", "", 500, IDCANCEL, L"发送登录密码失败，请联系客服！", "boss@shop.cn"},
        {L"boss@shop.cn", "007", 200, IDCANCEL, nullptr, "boss@shop.cn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.stored).ToUtf8() + " reply " + c.reply);
        CString sql;
        sql.Format(L"UPDATE T_User SET Email='%s' WHERE ID=1", c.stored);
        ExecSql(sql);
        m_server.SetAnswer(path, {.status = c.status, .body = c.reply});
        vel::client::ShownToolTips().clear();
        // The server's count runs on over the cases, so each one compares with the number before
        // its own click.
        const int before = m_server.Count(path);
        m_answers->Dialog([&c](CDialog* d) {
            ClickOk(d);
            // The dialog closes itself only on success; in the other cases it would stay open and
            // DoModal would not return.
            if (c.result != IDOK) d->EndDialog(IDCANCEL);
        });
        CLocalLoginFindPsw dlg;
        EXPECT_EQ(dlg.DoModal(), c.result);
        // Stops here if nothing was sent, because the checks below read the last request.
        ASSERT_EQ(m_server.Count(path), before + 1);
        const StandInRequest req = m_server.Last(path);
        EXPECT_TRUE(req.paramOk);
        EXPECT_EQ(req.Field("email"), c.sentTo);
        // The text carries the operator's name and the decoded password in quotes, not the stored
        // Base64 form, and ends with a carriage return and line feed.
        EXPECT_EQ(req.Field("password"), "老板 的密码是:\"pw9\"\r\n");
        if (c.tip) EXPECT_EQ(vel::client::ShownToolTips(), std::vector<CString>{c.tip});
        else EXPECT_TRUE(vel::client::ShownToolTips().empty());
    }
    EXPECT_TRUE(m_server.Problems().empty());
}

TEST_F(ReminderTest, NoStoredAddressSendsNothing)
{
    ExecSql(L"UPDATE T_User SET Email='' WHERE ID=1");
    m_answers->Dialog([](CDialog* d) {
        ClickOk(d);
        // The refusal leaves the window open, so the handler ends it.
        EXPECT_TRUE(d->IsWindowVisible());
        d->EndDialog(IDCANCEL);
    });
    CLocalLoginFindPsw dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(m_server.Count("/cloudServer/sc/ajax_findPW"), 0);
    EXPECT_EQ(vel::admin::ShownPopupTips(), std::vector<CString>{L"您的找回密码邮箱为空或不正确！"});
}

TEST_F(AdminLoginTest, LockScreenShowsOnlyItsButtonsAndUnlocksWithThePassword)
{
    SetPassword(L"老板", L"7");
    CVelMainBLL::SetCurUser(L"老板");
    CVelMainDlg* main = OpenMainWindow();
    HWND backdrop = nullptr;
    // Keeps the backdrop's handle, because the picture made further down needs what lies under the
    // lock.
    m_answers->Dialog([&](CDialog* d) { backdrop = d->GetSafeHwnd(); });
    // The lock is the second of four queued windows: backdrop, lock, a login that is cancelled and
    // a login with the right password.
    m_answers->Dialog([&](CDialog* d) {
        auto* lock = static_cast<CVelLockDlg*>(d);
        // Neither Escape nor Return may close the lock, though both end a dialog by default.
        KeyPress(d->GetSafeHwnd(), VK_ESCAPE);
        KeyPress(d->GetSafeHwnd(), VK_RETURN);
        EXPECT_TRUE(d->IsWindowVisible());
        // Only the unlock button and its tip: no close or hide box that does nothing.
        for (UINT id : {CVelLockDlg::IDC_CLOSEBTN, CVelLockDlg::IDC_HIDEBTN})
            EXPECT_FALSE(d->GetDlgItem(id)->IsWindowVisible()) << id;
        EXPECT_TRUE(d->GetDlgItem(CVelLockDlg::IDC_UNLOCK)->IsWindowVisible());
        // A second lock request while locked does nothing.
        main->OnSysMenuCommand(ID_SYS_LOCK);
        QWidget* q = vel::ui::WindowWidget(d->GetSafeHwnd());
        d->Invalidate();
        ::UpdateWindow(d->GetSafeHwnd());
        // Each grab paints it, as the screen does; its shape follows each paint.
        if (!PumpUntil([&] {
                Grab(d->GetSafeHwnd());
                Pump();
                return !q->mask().isEmpty();
            })) {
            // The checks below need a shape. The handler must end the dialog before it returns, or
            // the lock would stay open and the test would hang in its modal loop.
            ADD_FAILURE() << "the lock screen kept its whole shape ";
            d->EndDialog(IDCANCEL);
            return;
        }
        CRect unlock;
        d->GetDlgItem(CVelLockDlg::IDC_UNLOCK)->GetWindowRect(&unlock);
        d->ScreenToClient(&unlock);
        // The button's centre belongs to the window's shape. A point far to the left, and one only
        // 5 pixels left of the button, do not, so the shape follows the button closely.
        EXPECT_TRUE(q->mask().contains(QPoint(unlock.CenterPoint().x, unlock.CenterPoint().y)));
        EXPECT_FALSE(q->mask().contains(QPoint(20, 200)));
        EXPECT_FALSE(q->mask().contains(QPoint(unlock.left - 5, unlock.CenterPoint().y)));
        // What the user sees: the backdrop, with the lock's shape over it.
        QImage under = Grab(backdrop).convertToFormat(QImage::Format_RGB32);
        QImage over = Grab(d->GetSafeHwnd()).convertToFormat(QImage::Format_RGB32);
        QPainter p(&under);
        // Draws the lock only inside its shape, so every other pixel keeps the backdrop's colour,
        // which the check below reads at (20, 200).
        p.setClipRegion(q->mask());
        p.drawImage(0, 0, over);
        p.end();
        under.save(QString::fromStdString(OutputFolder() + "/admin_lock.png"));
        EXPECT_EQ(under.pixelColor(20, 200), QColor(36, 38, 30));
        // Unlocking asks for the password; cancelling keeps the lock.
        Click(d->GetDlgItem(CVelLockDlg::IDC_UNLOCK)->GetSafeHwnd());
        // The click ran a whole login inside it, which the third handler cancelled; the lock must
        // still be there.
        EXPECT_TRUE(d->IsWindowVisible());
        // Asks again, this time answered by the fourth handler with the right password, which
        // closes the lock.
        lock->OnUnlock();
    });
    m_answers->Dialog([](CDialog* d) {
        // While locked, the operator list is disabled, so unlocking cannot switch to another
        // operator.
        EXPECT_FALSE(static_cast<CLocalLoginDlg*>(d)->UserList().IsWindowEnabled());
        Click(d->GetDlgItem(IDCANCEL)->GetSafeHwnd());
    });
    m_answers->Dialog([](CDialog* d) {
        TypePassword(d, L"7");
        ClickOk(d);
    });
    main->OnSysMenuCommand(ID_SYS_LOCK);
    EXPECT_FALSE(CLocalLoginBg::LockShowing());
    // Each queued handler has run. A second lock opened by the repeated request would have taken
    // handlers meant for the login windows.
    EXPECT_EQ(m_answers->Pending(), 0u);
}

// A window the main window owns (a page's privilege dialog) takes no clicks
// while the screen is locked, and takes them again once it is unlocked.
TEST_F(AdminLoginTest, TheLockHoldsTheWindowsTheMainWindowOwns)
{
    SetPassword(L"老板", L"7");
    CVelMainBLL::SetCurUser(L"老板");
    CVelMainDlg* main = OpenMainWindow();
    // Stands for a page's dialog and counts the presses of its button 100; any other command goes
    // to the base class.
    class CClicks : public CDialog {
    public:
        int clicks = 0;
        BOOL OnCommand(WPARAM wp, LPARAM lp) override
        {
            if (LOWORD(wp) != 100) return CDialog::OnCommand(wp, lp);
            ++clicks;
            return TRUE;
        }
    } owned;
    DialogTemplate t;
    t.rect = CRect(0, 0, 200, 100);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CAPTION;
    t.items.push_back({L"BUTTON", L"保存", 100, CRect(10, 10, 90, 40), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0});
    // A popup created with the main window as parent is owned by it and is not its child. The
    // check below confirms this, since the lock's hold on owned windows is what is being tested.
    ASSERT_TRUE(owned.CreateIndirect(t, main));
    owned.ShowWindow(SW_SHOW);
    Pump();
    ASSERT_EQ(main->GetSafeHwnd(), ::GetWindow(owned.GetSafeHwnd(), GW_OWNER));
    bool held = false;
    // Starts at -1, so that the expected 0 can only come from the handler.
    int clicksWhileLocked = -1;
    m_answers->Dialog([](CDialog*) {});
    m_answers->Dialog([&](CDialog* d) {
        held = !owned.IsWindowEnabled();
        // A real click on the disabled window, which must not reach its button.
        Click(owned.GetDlgItem(100)->GetSafeHwnd());
        clicksWhileLocked = owned.clicks;
        static_cast<CVelLockDlg*>(d)->OnUnlock();
    });
    m_answers->Dialog([](CDialog* d) {
        TypePassword(d, L"7");
        ClickOk(d);
    });
    // Returns only after the lock has been opened, so the checks below see the unlocked state.
    main->OnSysMenuCommand(ID_SYS_LOCK);
    EXPECT_TRUE(held);
    EXPECT_EQ(0, clicksWhileLocked);
    EXPECT_TRUE(owned.IsWindowEnabled());
    // The same click now counts once, which shows that the window takes input again and that the
    // blocked click was not delivered late.
    Click(owned.GetDlgItem(100)->GetSafeHwnd());
    EXPECT_EQ(1, owned.clicks);
    owned.DestroyWindow();
}

TEST_F(AdminLoginTest, WithoutPasswordsTheLockOpensAtOnce)
{
    ExecSql(L"UPDATE T_User SET Password=''");
    // Only the lock has a handler; no login window is expected, because no operator has a
    // password.
    m_answers->Dialog([](CDialog* d) {
        Click(d->GetDlgItem(CVelLockDlg::IDC_UNLOCK)->GetSafeHwnd());
    });
    CVelLockDlg lock(400, 300);
    EXPECT_EQ(lock.DoModal(), IDOK);
}

TEST_F(AdminLoginTest, AboutBoxShowsTheVersion)
{
    m_answers->Dialog([](CDialog* d) {
        CRect rc;
        d->GetClientRect(&rc);
        EXPECT_EQ(rc.Size(), CSize(400, 150));
        GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/admin_about.png");
        Click(d->GetDlgItem(IDOK)->GetSafeHwnd());
    });
    // The version is passed in by the caller, and the dialog only puts its label in front of it.
    CAboutDlg dlg(L"3.2.1.0");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.VersionLine(), CString(L"版本号：3.2.1.0"));
}

TEST_F(AdminLoginTest, PickedSkinBecomesTheTitleBackgroundOnce)
{
    CVelMainDlg* main = OpenMainWindow();
    main->SendMessage(WM_COMMAND, IDC_MAIN_SKIN, 0);
    CDlgChangeSkin* skin = CDlgChangeSkin::Of(main);
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(skin->IsWindowVisible());
    CRect rc, btn;
    skin->GetWindowRect(&rc);
    main->GetDlgItem(IDC_MAIN_SKIN)->GetWindowRect(&btn);
    // The chooser is 219 wide and 144 high, with its top at the button's bottom edge and its right
    // side at the button's left edge.
    EXPECT_EQ(rc, CRect(btn.left - 219, btn.bottom, btn.left, btn.bottom + 144));
    // Waits until the window stops changing, so that the grab below does not catch it half drawn.
    ASSERT_TRUE(PumpUntilSettled(skin->GetSafeHwnd()));
    skin->Invalidate();
    ::UpdateWindow(skin->GetSafeHwnd());
    GrabToPng(skin->GetSafeHwnd(), OutputFolder() + "/admin_skin.png");
    // Every tile previews its own skin.
    const QImage chooser = Grab(skin->GetSafeHwnd());
    std::set<QRgb> tileBands;
    for (int i = 0; i < 9; ++i) {
        CRect tile;
        skin->Tile(i).GetWindowRect(&tile);
        skin->ScreenToClient(&tile);
        // Reads the same spot in each of the nine tiles. A set drops duplicates, so a size of nine
        // means that no two tiles show the same colour there.
        tileBands.insert(chooser.pixel(tile.left + 34, tile.top + 6));
    }
    EXPECT_EQ(tileBands.size(), 9u);
    // The title band's own picture: skins differ over most of it.
    auto band = [&] {
        main->Invalidate();
        ::UpdateWindow(main->GetSafeHwnd());
        CRect rc;
        main->GetClientRect(&rc);
        // Only the top 100 pixels are compared, after a fresh repaint, so that changes further
        // down do not count.
        return Grab(main->GetSafeHwnd()).copy(0, 0, rc.Width(), 100);
    };
    const QImage before = band();
    // Tiles count from 0, and the index itself is stored, so the third tile gives "2".
    Click(skin->Tile(2).GetSafeHwnd(), POINT{40, 20});
    Pump();
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"TopMostBg", L""), CString(L"2"));
    const QImage after = band();
    // The loop runs over the first picture's size and reads both, so the sizes must match first.
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) changed += before.pixel(x, y) != after.pixel(x, y);
    // More than half of the pixels must differ: for a band 1000 wide and 100 high, over 50000 of
    // them. A change in a few controls would not be enough.
    EXPECT_GT(changed, before.width() * before.height() / 2);
    GrabToPng(main->GetSafeHwnd(), OutputFolder() + "/admin_skin_3.png");
    // The same picture again does not rewrite the key.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"TopMostBg", L"marker");
    Click(skin->Tile(2).GetSafeHwnd());
    Pump();
    // The marker survives, so choosing the skin already in use wrote nothing.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"TopMostBg", L""), CString(L"marker"));
    // A second click of the skin button reuses the pop-up.
    main->SendMessage(WM_COMMAND, IDC_MAIN_SKIN, 0);
    EXPECT_EQ(CDlgChangeSkin::Of(main), skin);
}

TEST_F(AdminLoginTest, DeleteUserRowTakesOnlyWholeNumbers)
{
    ExecSql(L"INSERT INTO T_User(ID,UserName) VALUES (7,'甲'),(8,'乙')");
    auto count = [](const wchar_t* where) {
        return CDBAdapter::GetInstance()->ExecForScalarInt(CString(L"select count(*) from T_User where ") + where);
    };
    // A blank text, a condition and a chained statement are not whole numbers, so these calls must
    // leave the table alone: four rows, none marked deleted.
    DeleteUserRow(L"   ", 1);
    DeleteUserRow(L"7 or 1=1", 1);
    DeleteUserRow(L"1; drop table T_User", 0);
    EXPECT_EQ(count(L"IsDelete=1"), 0);
    EXPECT_EQ(count(L"1=1"), 4);
    // With 0 the row is only marked as deleted; with 1, as used for row 8, it is removed. Spaces
    // around the number are accepted.
    DeleteUserRow(L"7", 0);
    EXPECT_EQ(count(L"ID=7 and IsDelete=1"), 1);
    DeleteUserRow(L" 8 ", 1);
    EXPECT_EQ(count(L"ID=8"), 0);
    // Of four rows only row 8 is gone; row 7 still counts, because it is merely marked.
    EXPECT_EQ(count(L"1=1"), 3);
}

} // namespace
} // namespace vel::testing
