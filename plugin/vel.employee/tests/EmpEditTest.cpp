// The employee editor driven as a user: a new form, typing and saving a
// table of forms, photos from the chooser and the camera, opening an
// employee from the list and stepping through them, and the privilege
// button; each checked in T_User, T_Log, the packets and the host commands.
#include "EmpTestFixture.h"

#include "EmpEditDlg.h"
#include "EmpPrivilegeDlg.h"
#include "EmployeeData.h"
#include "Encode.h"
#include "VelMainBLL.h"
#include "VelPictureDlg.h"

#include <QImage>

#include <algorithm>
#include <string>

namespace vel::testing {
namespace {

class EmpEditTest : public EmpWindowTest {
protected:
    // The test screen is 800 pixels wide: the page fits on it, so that the
    // pointer reaches the tool bar's save button at its right end.
    CEmpEditDlg* OpenEditor()
    {
        CEmpEditDlg* page = Open<CEmpEditDlg>(L"FXJYG01");
        if (page) {
            page->MoveWindow(0, 0, 830, 640);
            Pump();
        }
        return page;
    }
    // Types into a box with the keyboard, replacing what it held.
    void Type(CEmpEditDlg* page, UINT id, const std::wstring& text)
    {
        CWnd& box = page->Edit(id);
        if (text.empty() && box.GetWindowTextLength() == 0) return;
        box.SetFocus();
        Pump();
        box.SendMessage(EM_SETSEL, 0, -1);
        KeyPress(box.GetSafeHwnd(), VK_DELETE);
        if (!text.empty()) TypeText(box.GetSafeHwnd(), text);
        Pump();
    }
    CString Text(CEmpEditDlg* page, UINT id)
    {
        CString text;
        page->Edit(id).GetWindowText(text);
        return text;
    }
    void ClickItem(CEmpEditDlg* page, int id) { ClickTool(page->ToolBar(), id); }
    void ClickButton(CEmpEditDlg* page, UINT id)
    {
        Click(page->GetDlgItem(id)->GetSafeHwnd());
        Pump();
    }
    void MakeJpeg(const std::string& relative)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(qRgb(60, 120, 200));
        ASSERT_TRUE(img.save(QString::fromStdString(Path(relative)), "JPG"));
    }
    CString PopupText() { return CVelPopupTips::GetInstance() ? CVelPopupTips::GetInstance()->GetText() : CString(); }
    CString User(const wchar_t* column, const wchar_t* name)
    {
        CString sql;
        sql.Format(L"SELECT %s FROM T_User WHERE UserName=?", column);
        return m_db->ScalarBound(sql, {name});
    }
    int Logs() { return Count(L"SELECT COUNT(*) FROM T_Log"); }
};

TEST_F(EmpEditTest, ANewFormStartsEmptyAndTheNumberBoxTakesThreeCharacters)
{
    CEmpEditDlg* page = OpenEditor();
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(page->CurrentName().IsEmpty());
    EXPECT_EQ(1, page->Operator().GetCheck());
    COleDateTime birth;
    page->Birthday().GetTime(birth);
    EXPECT_EQ(CString(L"1980-01-01"), CUtil::COleDateTime2CString(birth, 0));
    for (UINT id : {CEmpEditDlg::IDC_NAME, CEmpEditDlg::IDC_EMPNO, CEmpEditDlg::IDC_TEL, CEmpEditDlg::IDC_REMARK})
        EXPECT_TRUE(Text(page, id).IsEmpty()) << id;
    Type(page, CEmpEditDlg::IDC_EMPNO, L"A123");
    EXPECT_EQ(CString(L"A12"), Text(page, CEmpEditDlg::IDC_EMPNO));

    // SMS wants a phone; with one the SMS centre opens with it.
    ClickItem(page, CEmpEditDlg::ITEM_SMS);
    EXPECT_EQ(CString(L"员工联系电话为空！"), ToolTipText());
    EXPECT_EQ(page->Edit(CEmpEditDlg::IDC_TEL).GetSafeHwnd(), ::GetFocus());
    Type(page, CEmpEditDlg::IDC_TEL, L"13700001234");
    ClickItem(page, CEmpEditDlg::ITEM_SMS);
    const auto sms = m_host->Of(101);
    ASSERT_EQ(1u, sms.size());
    EXPECT_EQ(CString(L"FKFFDX01"), sms[0].text1);
    EXPECT_EQ(CString(L"13700001234"), sms[0].more[0]);
    Picture(page->GetSafeHwnd(), "employee_editor_new.png");
}

TEST_F(EmpEditTest, SavingATableOfForms)
{
    struct Case {
        const wchar_t* what;
        const wchar_t *name, *password, *no, *email;
        bool asBoss;     // the form shows the boss (ID 1)
        bool saved;
        const wchar_t* popup; // the pop-up tip at a box, or null
        const wchar_t* tip;   // the tool tip, or null
    };
    const Case cases[] = {
        {L"blank name", L"   ", L"", L"B01", L"", false, false, L"请输入员工姓名！", nullptr},
        {L"quote in password", L"小明", L"a'b", L"B01", L"", false, false, nullptr, L"密码中含有系统限制字符，请修改！"},
        {L"no number", L"小明", L"", L"", L"", false, false, L"请输入员工工号！", nullptr},
        {L"boss: password, bad e-mail", nullptr, L"pw1", L"001", L"not-mail", true, false,
         L"请输入正确的邮箱，以便忘记密码时找回！", nullptr},
        {L"taken number", L"小明", L"", L"T01", L"", false, false, nullptr, L"员工姓名：小明 或工号：T01 已存在！"},
        {L"clerk with password, boss without", L"王'五", L"secret", L"W05", L"", false, true, nullptr,
         L"员工资料保存成功。老板密码为空，请立即去设置老板的密码！"},
    };
    AddEmployee(L"占号", L"T01");
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.what).ToUtf8());
        CEmpEditDlg* page = OpenEditor();
        ASSERT_NE(nullptr, page);
        if (c.asBoss) {
            page->OnHostCommand(101, 0, CEmpPluginDlg::Arg(CString(L"Modify")),
                                CEmpPluginDlg::Arg(m_db->ScalarBound(L"SELECT UserName FROM T_User WHERE ID=1", {})),
                                CEmpPluginDlg::Arg(CString(L"1")));
            ASSERT_EQ(CString(L"1"), page->CurrentID());
        } else {
            Type(page, CEmpEditDlg::IDC_NAME, c.name);
        }
        Type(page, CEmpEditDlg::IDC_PASSWORD, c.password);
        Type(page, CEmpEditDlg::IDC_EMPNO, c.no);
        Type(page, CEmpEditDlg::IDC_EMAIL, c.email);
        const int users = Count(L"SELECT COUNT(*) FROM T_User"), logs = Logs();
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        m_host->commands.clear();
        std::filesystem::remove_all(UpFolder());
        ClickItem(page, CVelToolBar::ID_SAVE);
        if (c.popup) EXPECT_EQ(CString(c.popup), PopupText());
        if (c.tip) EXPECT_EQ(CString(c.tip), ToolTipText());
        EXPECT_EQ(c.saved ? 1u : 0u, m_host->Of(105).size());
        // The log row comes with a save, never with a refused one.
        EXPECT_EQ(logs + (c.saved ? 1 : 0), Logs());
        if (!c.saved) {
            EXPECT_EQ(users, Count(L"SELECT COUNT(*) FROM T_User"));
            EXPECT_TRUE(Files().empty());
        }
        page->DestroyWindow();
        Pump();
    }

    // The saved clerk: the quote cleaned, neither sex ticked saved as none,
    // an operator whose password logs in; its packets and its log row.
    const CString id = User(L"ID", L"王’五");
    ASSERT_FALSE(id.IsEmpty());
    EXPECT_EQ(CString(L""), User(L"Sex", L"王’五"));
    EXPECT_EQ(CString(L"1"), User(L"IsUser", L"王’五"));
    EXPECT_EQ(CString(L"1980-01-01"), User(L"Birthday", L"王’五").Left(10));
    CString no;
    EXPECT_TRUE(CVelMainBLL::CheckUserLogin(L"王’五", L"secret", no));
    EXPECT_EQ(CString(L"W05"), no);
    EXPECT_EQ(CString(L"王’五"), CString(Packet("M01_AEMPDATA_")["Data"]["UserName"].asString().c_str()));
    EXPECT_EQ(id.ToUtf8(), Packet("M01_AEMPPRIV_")["Data"]["ID"].asString());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE OperateRemark='员工名称：王’五'"));
}

// Saving the boss's password names the operators left without one (they can
// no longer log in) and offers the first one's card: 否 stays on the boss,
// 是 shows that card ready for his password; an operator's own save asks nothing.
TEST_F(EmpEditTest, SavingTheBossPasswordOffersTheOperatorsWithoutOne)
{
    AddEmployee(L"收银员", L"S01");
    AddEmployee(L"仓管", L"C01", 0); // no operator: never asked about
    const CString boss = m_db->ScalarBound(L"SELECT UserName FROM T_User WHERE ID=1", {});
    const CString first = m_db->ScalarBound(
        L"SELECT UserName FROM T_User WHERE ID<>1 AND IsUser=1 AND IsDelete=0 AND IFNULL(Password,'')='' ORDER BY ID", {});
    ASSERT_FALSE(first.IsEmpty());
    CEmpEditDlg* page = OpenEditor();
    ASSERT_NE(nullptr, page);
    struct Case {
        const char* what;
        int answer;         // 1 是, 2 否
        CString shownAfter; // the card shown after the save
    } cases[] = {
        {"declined", 2, boss},
        {"accepted", 1, first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->OnHostCommand(101, 0, CEmpPluginDlg::Arg(CString(L"Modify")), CEmpPluginDlg::Arg(boss),
                            CEmpPluginDlg::Arg(CString(L"1")));
        Type(page, CEmpEditDlg::IDC_PASSWORD, L"B0ss#1");
        Type(page, CEmpEditDlg::IDC_EMAIL, L"boss@example.com");
        const size_t asked = m_answers->MessageTexts().size();
        m_answers->ShowMessageBox(c.answer);
        CVelPopupTips::DestroyInstance();
        ClickItem(page, CVelToolBar::ID_SAVE);
        ASSERT_EQ(asked + 1, m_answers->MessageTexts().size()) << "nothing was offered";
        const CString question = m_answers->MessageTexts().back();
        EXPECT_NE(-1, question.Find(L"店员")) << question.ToUtf8();
        EXPECT_NE(-1, question.Find(L"收银员")) << question.ToUtf8();
        EXPECT_EQ(-1, question.Find(L"仓管")) << question.ToUtf8();
        EXPECT_EQ(c.shownAfter, page->CurrentName());
        EXPECT_EQ(c.shownAfter, Text(page, CEmpEditDlg::IDC_NAME));
        if (c.answer == 1) EXPECT_EQ(CString(L"请输入登录密码后保存！"), PopupText());
    }
    // The offered card takes its password; that save asks nothing more.
    const size_t asked = m_answers->MessageTexts().size();
    Type(page, CEmpEditDlg::IDC_PASSWORD, L"pw7");
    ClickItem(page, CVelToolBar::ID_SAVE);
    EXPECT_EQ(asked, m_answers->MessageTexts().size());
    CString no;
    EXPECT_TRUE(CVelMainBLL::CheckUserLogin(first, L"pw7", no));
    EXPECT_EQ(0u, m_answers->Pending());
}

// The sex is stored as ticked with the mouse, and none when neither is
// ticked; shown again, each employee shows what was stored.
TEST_F(EmpEditTest, TheSexIsStoredAsTickedAndNoneWhenNeitherIs)
{
    const struct {
        const wchar_t *name, *no;
        UINT click; // 0: neither ticked
        const wchar_t* stored;
    } cases[] = {{L"甲男", L"M01", CEmpEditDlg::IDC_MALE, L"男"},
                 {L"乙女", L"F01", CEmpEditDlg::IDC_FEMALE, L"女"},
                 {L"丙某", L"N01", 0, L""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        CEmpEditDlg* page = OpenEditor();
        ASSERT_NE(nullptr, page);
        EXPECT_FALSE(page->Male().GetRadioCheck() || page->Female().GetRadioCheck()) << "a new form ticks neither";
        Type(page, CEmpEditDlg::IDC_NAME, c.name);
        Type(page, CEmpEditDlg::IDC_EMPNO, c.no);
        if (c.click) ClickButton(page, c.click);
        ClickItem(page, CVelToolBar::ID_SAVE);
        EXPECT_EQ(CString(c.stored), User(L"Sex", c.name));
        page->DestroyWindow();
        Pump();
        page = OpenEditor();
        ASSERT_NE(nullptr, page);
        page->OnHostCommand(101, 0, CEmpPluginDlg::Arg(CString(L"Modify")), CEmpPluginDlg::Arg(CString(c.name)),
                            CEmpPluginDlg::Arg(User(L"ID", c.name)));
        EXPECT_EQ(c.click == CEmpEditDlg::IDC_MALE, page->Male().GetRadioCheck() != 0);
        EXPECT_EQ(c.click == CEmpEditDlg::IDC_FEMALE, page->Female().GetRadioCheck() != 0);
        if (!c.click) Picture(page->GetSafeHwnd(), "employee_without_sex.png");
        page->DestroyWindow();
        Pump();
    }
}

TEST_F(EmpEditTest, TwoPhotosAreFiledForUploadAndTheCameraFillsItsSlot)
{
    CEmpEditDlg* page = OpenEditor();
    ASSERT_NE(nullptr, page);
    Type(page, CEmpEditDlg::IDC_NAME, L"小红");
    Type(page, CEmpEditDlg::IDC_EMPNO, L"H01");
    page->Female().SetCheck(1);
    MakeJpeg("userPicFolder/P1.jpg");
    MakeJpeg("userPicFolder/P3.jpg");
    MakeJpeg("userPicFolder/HEAD.jpg");
    m_answers->Dialog([](CDialog* d) {
        auto* pic = dynamic_cast<CVelPictureDlg*>(d);
        ASSERT_NE(nullptr, pic);
        pic->m_strPath = L"\\userPicFolder\\P1.jpg";
        d->EndDialog(IDOK);
    });
    ClickButton(page, CEmpEditDlg::kPhotoButtons[1][0]);
    EXPECT_EQ(CString(L"\\userPicFolder\\P1.jpg"), page->PhotoPath(1));
    // The camera answers later; an empty path or an unknown slot changes nothing.
    const CString p3 = L"\\userPicFolder\\P3.jpg", head = L"\\userPicFolder\\HEAD.jpg", empty;
    page->SendMessage(CEmpEditDlg::MSG_PHOTO, reinterpret_cast<WPARAM>(empty.GetString()), reinterpret_cast<LPARAM>(L"0"));
    page->SendMessage(CEmpEditDlg::MSG_PHOTO, reinterpret_cast<WPARAM>(head.GetString()), reinterpret_cast<LPARAM>(L"7"));
    EXPECT_TRUE(page->PhotoPath(0).IsEmpty());
    page->SendMessage(CEmpEditDlg::MSG_PHOTO, reinterpret_cast<WPARAM>(p3.GetString()), reinterpret_cast<LPARAM>(L"3"));
    page->SendMessage(CEmpEditDlg::MSG_PHOTO, reinterpret_cast<WPARAM>(head.GetString()), reinterpret_cast<LPARAM>(L"0"));
    EXPECT_EQ(p3, page->PhotoPath(3));
    EXPECT_EQ(head, page->PhotoPath(0));
    ClickItem(page, CVelToolBar::ID_SAVE);
    EXPECT_EQ(CString(L"资料保存成功！"), ToolTipText());
    EXPECT_EQ(CString(L"女"), User(L"Sex", L"小红"));
    EXPECT_EQ(CString(L"HEAD"), User(L"HeadPic", L"小红"));
    EXPECT_EQ(CString(L"P1,P3,"), User(L"Img", L"小红"));
    for (const char* f : {"userPicFolderUp/P1.jpg", "userPicFolderUp/P3.jpg", "userPicFolderUp/HEAD.jpg"})
        EXPECT_TRUE(std::filesystem::exists(Path(f))) << f;
    // The page shows the saved employee, and the navigator lists it.
    EXPECT_EQ(User(L"ID", L"小红"), page->CurrentID());
    ASSERT_NE(nullptr, page->Navigator().GetCurrentItem());
    EXPECT_EQ(CString(L"小红"), page->Navigator().GetCurrentItem()->strName);
    // Photos 1 to 3 are named over their frames, left to right, above their buttons.
    Picture(page->GetSafeHwnd(), "employee_editor.png");
    const UINT photoButtons[3] = {2014, 2016, 2033};
    int lastRight = 0;
    for (int i = 0; i < 3; ++i) {
        CWnd* caption = page->GetDlgItem(CEmpEditDlg::IDC_PHOTO_LABEL + static_cast<UINT>(i));
        ASSERT_NE(nullptr, caption);
        EXPECT_TRUE(caption->IsWindowVisible());
        CString name;
        caption->GetWindowText(name);
        EXPECT_EQ(CString((L"照片" + std::to_wstring(i + 1)).c_str()), name);
        CRect at, button;
        caption->GetWindowRect(&at);
        page->GetDlgItem(photoButtons[i])->GetWindowRect(&button);
        page->ScreenToClient(&at);
        page->ScreenToClient(&button);
        EXPECT_GT(at.left, lastRight);
        EXPECT_LT(at.bottom + 100, button.top) << "the caption stands over the frame, above the buttons";
        lastRight = at.right;
    }
}

// The page as the main window shows it at its first size (the content area
// under the tab strip) and taller: the photos never rise into the form, and
// each stands whole above its buttons.
TEST_F(EmpEditTest, ThePhotosStayBelowTheFormInTheMainWindowsFirstSize)
{
    const struct {
        int width, height;
    } sizes[] = {{852, 455}, {852, 400}, {830, 640}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.height);
        CEmpEditDlg* page = Open<CEmpEditDlg>(L"FXJYG01");
        ASSERT_NE(nullptr, page);
        page->MoveWindow(0, 0, size.width, size.height);
        Pump();
        for (const std::string& line : OverlappingControls(page->GetSafeHwnd())) ADD_FAILURE() << line;
        CRect remark, caption, button;
        page->Edit(CEmpEditDlg::IDC_REMARK).GetWindowRect(&remark);
        page->GetDlgItem(CEmpEditDlg::IDC_PHOTO_LABEL)->GetWindowRect(&caption);
        page->GetDlgItem(CEmpEditDlg::kPhotoButtons[1][0])->GetWindowRect(&button);
        page->ScreenToClient(&remark);
        page->ScreenToClient(&caption);
        page->ScreenToClient(&button);
        EXPECT_LE(remark.bottom, caption.top) << "the photo's caption rose into the form";
        // The frame lies between its caption and its buttons.
        EXPECT_LT(caption.bottom + 40, button.top);
        EXPECT_LE(button.bottom, size.height);
        if (size.height == 455) Picture(page->GetSafeHwnd(), "employee_editor_main_window_size.png");
        page->DestroyWindow();
        Pump();
    }
}

TEST_F(EmpEditTest, OpensAnEmployeeFromTheListAndStepsThroughThem)
{
    const CString a = AddEmployee(L"甲一", L"A01"), b = AddEmployee(L"乙二", L"B02");
    Exec(L"UPDATE T_User SET Sex='女', Tel='131', IsUser=0, Birthday='1990-05-06', Password='' WHERE UserName='乙二'");
    m_host->textCommands.insert(124);
    CEmpEditDlg* page = OpenEditor();
    ASSERT_NE(nullptr, page);
    ASSERT_FALSE(m_host->Of(124).empty());
    EXPECT_EQ(CString(L"新建员工"), m_host->Of(124).back().more[0]);
    page->OnHostCommand(101, CEmpPluginDlg::Arg(CString(L"FXJYG01")), CEmpPluginDlg::Arg(CString(L"Modify")),
                        CEmpPluginDlg::Arg(CString(L"乙二")), CEmpPluginDlg::Arg(b));
    EXPECT_EQ(CString(L"乙二"), Text(page, CEmpEditDlg::IDC_NAME));
    EXPECT_EQ(CString(L"131"), Text(page, CEmpEditDlg::IDC_TEL));
    EXPECT_EQ(1, page->Female().GetRadioCheck());
    EXPECT_EQ(0, page->Operator().GetCheck());
    COleDateTime birth;
    page->Birthday().GetTime(birth);
    EXPECT_EQ(CString(L"1990-05-06"), CUtil::COleDateTime2CString(birth, 0));
    // The tab names an existing employee's card as such, and a new one's again after 新增.
    ASSERT_FALSE(m_host->Of(124).empty());
    EXPECT_EQ(CString(L"FXJYG01"), m_host->Of(124).back().text1);
    EXPECT_EQ(CString(L"修改员工"), m_host->Of(124).back().more[0]);

    // The navigator goes back to the one before in ID order.
    page->SendMessage(CEmpEditDlg::MSG_NAV, 0, 0);
    EXPECT_EQ(CString(L"甲一"), page->CurrentName());
    EXPECT_EQ(a, page->CurrentID());
    EXPECT_EQ(CString(L"甲一"), Text(page, CEmpEditDlg::IDC_NAME));
    EXPECT_EQ(1u, m_host->Of(106).size());
    page->SendMessage(CEmpEditDlg::MSG_NAV, 0, 1);
    EXPECT_EQ(CString(L"乙二"), page->CurrentName());

    // A name gone since leaves the form as it was.
    page->OnHostCommand(101, 0, CEmpPluginDlg::Arg(CString(L"Modify")), CEmpPluginDlg::Arg(CString(L"无此人")),
                        CEmpPluginDlg::Arg(CString(L"99")));
    EXPECT_EQ(CString(L"乙二"), Text(page, CEmpEditDlg::IDC_NAME));

    // The list, report and feedback through the host.
    m_host->textCommands.insert(100);
    ClickItem(page, CEmpEditDlg::ITEM_LIST);
    ClickItem(page, CEmpEditDlg::ITEM_FEEDBACK);
    const auto opened = m_host->Of(100);
    ASSERT_EQ(2u, opened.size());
    EXPECT_EQ(CString(L"FYGLB01"), opened[0].text1);
    EXPECT_EQ(CString(L"FGNFK01"), opened[1].text1);
    EXPECT_EQ(CString(L"FKHGL01"), opened[1].more[0]);
}

TEST_F(EmpEditTest, ThePrivilegeButtonTellsAboutTheBossAndLogsEveryUse)
{
    const CString id = AddEmployee(L"丙三", L"C03");
    CEmpEditDlg* page = OpenEditor();
    ASSERT_NE(nullptr, page);
    const int logs = Logs();
    ClickItem(page, CEmpEditDlg::ITEM_PRIVILEGE);
    EXPECT_EQ(CString(L"请选择一个员工！"), ToolTipText());
    page->OnHostCommand(101, 0, CEmpPluginDlg::Arg(CString(L"Modify")),
                        CEmpPluginDlg::Arg(m_db->ScalarBound(L"SELECT UserName FROM T_User WHERE ID=1", {})),
                        CEmpPluginDlg::Arg(CString(L"1")));
    ClickItem(page, CEmpEditDlg::ITEM_PRIVILEGE);
    EXPECT_EQ(CString(L"这是系统内置管理员，拥有全部权限！"), ToolTipText());
    EXPECT_EQ(nullptr, page->PrivilegeDlg());
    page->OnHostCommand(101, 0, CEmpPluginDlg::Arg(CString(L"Modify")), CEmpPluginDlg::Arg(CString(L"丙三")),
                        CEmpPluginDlg::Arg(id));
    ClickItem(page, CEmpEditDlg::ITEM_PRIVILEGE);
    ASSERT_NE(nullptr, page->PrivilegeDlg());
    EXPECT_TRUE(page->PrivilegeDlg()->IsWindowVisible());
    EXPECT_EQ(logs + 3, Logs());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE OperateRemark='员工：丙三'"));
}

// Who may open and write which card, by every way into the editor: the
// list's request passed on by the host (with a true or a forged ID), the
// navigator's buttons and 新增员工. An opened card is then saved with a new
// e-mail; a refused one leaves T_User exactly as it was, save or not.
TEST_F(EmpEditTest, OnlyTheAdministratorOpensAnyCardOthersOnlyTheirOwn)
{
    const CString boss = m_db->ScalarBound(L"SELECT UserName FROM T_User WHERE ID=1", {});
    const CString jia = AddEmployee(L"甲一", L"A01"), yi = AddEmployee(L"乙二", L"B02");
    const CString bing = AddEmployee(L"丙三", L"C03");
    Exec(L"UPDATE T_User SET Password='" + CEncode::EncodeBase64(L"pw 9", 0) + L"', Email='yi@shop.cn' WHERE UserName='乙二'");
    // 甲一 may save a card, not make one; 丙三 may do both.
    for (const wchar_t* code : {L"050101", L"050102"}) AddUserPrivilege(jia, code);
    for (const wchar_t* code : {L"0501", L"050101", L"050102", L"01", L"0101", L"010101"}) AddUserPrivilege(bing, code);
    enum Path { HOST, FORGED, PREVIOUS, NEXT, ADD };
    struct Case {
        const wchar_t* what;
        CString op;        // the operator; "1" is the administrator
        CString start;     // the card shown before the path is taken (a name, or empty)
        Path path;
        CString card;      // the card asked for (a name; empty: a new one)
        bool opened;
    };
    const Case cases[] = {
        {L"clerk asks for the boss", jia, L"", HOST, boss, false},
        {L"clerk asks for another clerk", jia, L"", HOST, L"乙二", false},
        {L"clerk names another with his own ID", jia, L"", FORGED, L"乙二", false},
        {L"clerk opens his own card", jia, L"", HOST, L"甲一", true},
        // The clerk's navigator holds his own card only: stepping stays on it.
        {L"clerk steps back from his own card", jia, L"甲一", PREVIOUS, L"甲一", true},
        {L"clerk steps on from his own card", jia, L"甲一", NEXT, L"甲一", true},
        {L"clerk without 0501 makes a new card", jia, L"", ADD, L"", false},
        {L"clerk with 0501 makes a new card", bing, L"丙三", ADD, L"", true},
        {L"administrator asks for a clerk", L"1", L"", HOST, L"乙二", true},
        {L"administrator steps on to the next card", L"1", L"甲一", NEXT, L"乙二", true},
    };
    auto snapshot = [this] {
        return m_db->ScalarBound(L"SELECT group_concat(ID||'|'||IFNULL(UserName,'')||'|'||IFNULL(Password,'')||'|'||"
                                 L"IFNULL(Email,'')||'|'||IsUser||'|'||IsDelete, ';') FROM (SELECT * FROM T_User ORDER BY ID)",
                                 {});
    };
    auto modify = [](CEmpEditDlg* page, const CString& name, const CString& id) {
        page->OnHostCommand(101, CEmpPluginDlg::Arg(CString(L"FXJYG01")), CEmpPluginDlg::Arg(CString(L"Modify")),
                            CEmpPluginDlg::Arg(name), CEmpPluginDlg::Arg(id));
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.what).ToUtf8());
        SetValue(L"_CURLOGIN", c.op);
        SetValue(L"_ISADMIN", c.op == L"1" ? L"1" : L"0");
        CEmpEditDlg* page = OpenEditor();
        ASSERT_NE(nullptr, page);
        if (!c.start.IsEmpty()) {
            modify(page, c.start, GetEmployeeID(c.start));
            ASSERT_EQ(c.start, page->CurrentName());
        }
        const CString before = snapshot();
        CVelToolTips::DestroyInstance();
        switch (c.path) {
        case HOST: modify(page, c.card, GetEmployeeID(c.card)); break;
        case FORGED: modify(page, c.card, c.op); break;
        case PREVIOUS: Click(page->Navigator().PreviousButton().GetSafeHwnd()); break;
        case NEXT: Click(page->Navigator().NextButton().GetSafeHwnd()); break;
        case ADD: ClickItem(page, CEmpEditDlg::ITEM_ADD); break;
        }
        Pump();
        // What the form shows: the card asked for, or still the one before.
        const CString shown = Text(page, CEmpEditDlg::IDC_NAME);
        if (c.opened) {
            EXPECT_EQ(c.card, shown);
            EXPECT_EQ(c.card.IsEmpty() ? CString() : GetEmployeeID(c.card), page->CurrentID());
            EXPECT_TRUE(Text(page, CEmpEditDlg::IDC_PASSWORD).IsEmpty()) << "a stored password is never shown";
        } else {
            EXPECT_EQ(c.start, shown);
            EXPECT_EQ(c.start, page->CurrentName());
            if (c.path != ADD) EXPECT_EQ(CString(L"您不能修改其他员工资料，请联系管理员！"), ToolTipText());
            else EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
        }
        // The navigator offers only what this operator may open.
        if (c.op != L"1") {
            const tagBaseData* cur = page->Navigator().GetCurrentItem();
            if (cur) EXPECT_EQ(c.op, cur->strCode);
        }
        CString mail;
        mail.Format(L"m%d@shop.cn", ++n);
        if (c.card.IsEmpty()) {
            Type(page, CEmpEditDlg::IDC_NAME, L"新人" + std::wstring(mail.GetString()).substr(0, 2));
            Type(page, CEmpEditDlg::IDC_EMPNO, L"N" + std::to_wstring(n));
        }
        Type(page, CEmpEditDlg::IDC_EMAIL, mail.GetString());
        ClickItem(page, CVelToolBar::ID_SAVE);
        if (!c.opened) {
            EXPECT_EQ(before, snapshot()) << "T_User changed on a refusal";
        } else if (c.card.IsEmpty()) {
            // A new operator holds no code its maker lacks.
            const CString made = m_db->ScalarBound(L"SELECT ID FROM T_User WHERE Email=?", {mail});
            ASSERT_FALSE(made.IsEmpty());
            const std::vector<CString> maker = Codes(c.op);
            const std::vector<CString> codes = Codes(made);
            EXPECT_FALSE(codes.empty());
            for (const CString& code : codes)
                EXPECT_TRUE(std::find(maker.begin(), maker.end(), code) != maker.end()) << code.ToUtf8();
        } else {
            EXPECT_EQ(mail, m_db->ScalarBound(L"SELECT Email FROM T_User WHERE UserName=?", {c.card}));
        }
        page->DestroyWindow();
        Pump();
    }
    // Saved with an empty box, 乙二 kept the password.
    CString no;
    EXPECT_TRUE(CVelMainBLL::CheckUserLogin(L"乙二", L"pw 9", no));
}

} // namespace
} // namespace vel::testing
