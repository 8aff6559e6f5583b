// The employee list driven as a user: typing a search, showing the disabled
// employees, ticking cards, the tool bar's SMS and privileges, a card's
// edit and delete links, and what each leaves in the database, the packets
// and the host's commands.
#include "EmpTestFixture.h"

#include "EmpListDlg.h"
#include "EmpPrivilegeDlg.h"
#include "EmployeeData.h"
#include "VelControlApi.h"

#include <algorithm>

namespace vel::testing {
namespace {

// Opens the employee list against a seeded database, works it by keyboard and mouse, then checks
// the database rows, the packets and the commands the host received. SetUp seeds employees whose
// fields each serve a search or a refusal. The helpers build on one another: Row finds a card,
// ShowRow has it painted so that its clickable places are recorded, and ClickAt clicks one of
// them. Recorded host commands pile up during a test, so a test clears them before a step it wants
// to count alone. Operator and rights are changed through SetValue and the privilege table, often
// while the list is open.
class EmpListTest : public EmpWindowTest {
protected:
    void SetUp() override
    {
        // Has to come first, since the inserts and updates below need the database it prepares.
        EmpWindowTest::SetUp();
        // The database starts with the boss (1) and the built-in clerk (2).
        m_jia = AddEmployee(L"张甲", L"A01");
        // Each "13" sits in a different field: this phone, 李乙's number, 王丙's remark and 赵丁's
        // address. One search for "13" therefore covers all four fields.
        Exec(L"UPDATE T_User SET Tel='13800001111', Sex='男' WHERE UserName='张甲'");
        m_yi = AddEmployee(L"李乙", L"B13");
        AddEmployee(L"王丙", L"C01");
        // The empty phone matters too: 王丙 is the ticked card that must add nothing to the SMS
        // numbers.
        Exec(L"UPDATE T_User SET Remark='老员工13', Tel='' WHERE UserName='王丙'");
        AddEmployee(L"赵丁", L"D01", 1, 1);
        // 赵丁 is the disabled one, so "13" finds him through this address only while disabled
        // employees are shown.
        Exec(L"UPDATE T_User SET Addr='北路13号' WHERE UserName='赵丁'");
        // The quote would end an SQL string literal early if the search text were pasted into the
        // statement.
        AddEmployee(L"O'Neil", L"E01");
        // Holds both LIKE wildcards, so a search for either must find this name alone.
        AddEmployee(L"折50%_", L"F01");
    }
    // Sorted so that the checks don't depend on the list's own order. Expected names must be
    // written in character code order, which here is 张, 李, 王, 赵.
    std::vector<CString> Names(CEmpListDlg* list)
    {
        std::vector<CString> names;
        for (int i = 0; i < list->List().GetRecordCount(); ++i) names.push_back(list->List().GetRecord(i)->strUserName);
        std::sort(names.begin(), names.end());
        return names;
    }
    int Row(CEmpListDlg* list, const wchar_t* name)
    {
        for (int i = 0; i < list->List().GetRecordCount(); ++i)
            if (list->List().GetRecord(i)->strUserName == name) return i;
        ADD_FAILURE() << "no card " << CString(name).ToUtf8();
        return -1;
    }
    // Types into the search box with the keyboard and presses Enter.
    void Search(CEmpListDlg* list, const std::wstring& text)
    {
        CVelEdit& box = list->SearchBox();
        box.SetFocus();
        Pump();
        // Selects the whole text so that Delete clears what an earlier search left; otherwise
        // "O'N" typed after "13" would be joined to it.
        box.SendMessage(EM_SETSEL, 0, -1);
        KeyPress(box.GetSafeHwnd(), VK_DELETE);
        // With empty text only Enter is pressed on the cleared box, which lists everyone the
        // current view allows.
        if (!text.empty()) TypeText(box.GetSafeHwnd(), text);
        KeyPress(box.GetSafeHwnd(), VK_RETURN);
        Pump();
    }
    void ClickItem(CEmpListDlg* list, int id) { ClickTool(list->ToolBar(), id); }
    void ShowRow(CEmpListDlg* list, int row)
    {
        list->List().EnsureVisible(row, FALSE);
        // Painting fills in the card's rectangles, so the paint is forced here rather than left
        // for later. Read a record's rectangles only after this call.
        list->List().UpdateWindow();
        Pump();
    }
    // Clicks inside a card at a place painting recorded (its box or a link).
    void ClickAt(CEmpListDlg* list, int row, CRect local)
    {
        // An empty rectangle means the place was never painted. The assertion leaves this helper
        // only; the calling test carries on with a recorded failure.
        ASSERT_FALSE(local.IsRectEmpty());
        // Turns the card's own coordinates into the list's for the row's present position. The
        // rectangle was passed by value, so the record keeps its original.
        list->List().GetScreenPos(row, local);
        MouseAway();
        Pump();
        // A hovered link holds the pointer until it sees it move off, as a user's first move does.
        for (int dx : {-3, 0}) {
            MouseMove(list->List().GetSafeHwnd(), local.CenterPoint() + CPoint(dx, 0));
            Pump();
        }
        Click(list->List().GetSafeHwnd(), local.CenterPoint());
        Pump();
    }
    // A click toggles, so calling this twice for one name unticks the card again; the privilege
    // test uses that to release 老板.
    void Tick(CEmpListDlg* list, const wchar_t* name)
    {
        const int row = Row(list, name);
        ShowRow(list, row);
        ClickAt(list, row, list->List().GetRecord(row)->rcCheck);
    }
    void Link(CEmpListDlg* list, const wchar_t* name, bool remove)
    {
        const int row = Row(list, name);
        ShowRow(list, row);
        const tagEmployeeListItemInfo* card = list->List().GetRecord(row);
        ClickAt(list, row, remove ? card->rcDelete : card->rcModify);
    }
    // Gives a count rather than a yes or no, so a name listed twice fails a check for 1u.
    size_t Has(const std::vector<CString>& names, const wchar_t* name) const
    {
        return static_cast<size_t>(std::count(names.begin(), names.end(), CString(name)));
    }
    // Codes of the recorded 106 commands in the order sent, covering everything since the commands
    // were last cleared.
    std::vector<CString> Usage() const
    {
        std::vector<CString> codes;
        for (const auto& c : m_host->Of(106)) codes.push_back(c.text1);
        return codes;
    }
    CString m_jia, m_yi;
};

TEST_F(EmpListTest, SearchesTypedTextLiterallyAndShowsDisabledEmployeesOnRequest)
{
    CEmpListDlg* list = Open<CEmpListDlg>(L"FYGLB01");
    ASSERT_NE(nullptr, list);
    std::vector<CString> all = Names(list);
    // The built-in clerk (2) and the boss are employees too; the disabled one is not shown.
    EXPECT_EQ(0u, Has(all, L"赵丁"));
    const size_t activeCount = all.size();

    struct Case {
        std::wstring text;
        std::vector<CString> names;
    };
    // Read as wildcards, "%" and "_" would match nearly everyone, and the last text, run as SQL,
    // would be true for every row. 赵丁 is missing from the "13" case because disabled employees are
    // still hidden.
    const Case cases[] = {
        {L"13", {L"张甲", L"李乙", L"王丙"}}, // phone, number, remark
        {L"O'N", {L"O'Neil"}},
        {L"50%_", {L"折50%_"}},
        {L"%", {L"折50%_"}},
        {L"_", {L"折50%_"}},
        {L"x' OR '1'='1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text.c_str()).ToUtf8());
        Search(list, c.text);
        EXPECT_EQ(c.names, Names(list));
    }
    // One code for each of the six searches, the one that found nothing included, and none for
    // opening the list.
    EXPECT_EQ(std::vector<CString>(6, L"050201"), Usage());

    // Item 109 shows the disabled ones and says it now hides them.
    Search(list, L"13");
    m_host->commands.clear();
    ClickItem(list, CEmpListDlg::ITEM_DISABLED);
    EXPECT_TRUE(list->ShowsDisabled());
    EXPECT_EQ((std::vector<CString>{L"张甲", L"李乙", L"王丙", L"赵丁"}), Names(list));
    // Looks the caption up afresh on each call, because the click changes it. A missing item gives
    // an empty string, which fails the comparison.
    const auto caption = [&] {
        for (int i = 0; i < list->ToolBar().GetItemCount(); ++i)
            if (list->ToolBar().GetItem(i).nID == CEmpListDlg::ITEM_DISABLED) return list->ToolBar().GetItem(i).strCaption;
        return CString();
    };
    EXPECT_EQ(CString(L"隐藏停用员工"), caption());
    // The second code shows that the toggle runs the search again, with "13" still in the box.
    EXPECT_EQ((std::vector<CString>{L"050207", L"050201"}), Usage());
    ClickItem(list, CEmpListDlg::ITEM_DISABLED);
    EXPECT_EQ(CString(L"显示停用员工"), caption());
    Search(list, L"");
    EXPECT_EQ(activeCount, Names(list).size());

    // Without the right to search, the list stays and the user is told.
    Exec(L"DELETE FROM T_User_Privilege WHERE PrivCode='050201'");
    SetValue(L"_ISADMIN", L"0");
    SetValue(L"_CURLOGIN", m_yi);
    Search(list, L"13");
    // Had the refused search run, only the three matches for "13" would be left.
    EXPECT_EQ(activeCount, Names(list).size());
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
}

TEST_F(EmpListTest, SmsTakesTheTickedPhonesAndTheToolBarBoxFollowsTheTicks)
{
    CEmpListDlg* list = Open<CEmpListDlg>(L"FYGLB01");
    ASSERT_NE(nullptr, list);
    Search(list, L"13");
    ASSERT_EQ(3u, Names(list).size());

    // None ticked: the SMS centre opens with no numbers.
    ClickItem(list, CEmpListDlg::ITEM_SMS);
    auto sms = m_host->Of(101);
    ASSERT_EQ(1u, sms.size());
    EXPECT_EQ(CString(L"FKFFDX01"), sms[0].text1);
    EXPECT_EQ(CString(), sms[0].more[0]);

    Tick(list, L"张甲");
    Tick(list, L"王丙"); // no phone: skipped
    // Two of the three cards are ticked, which is not enough for the box.
    EXPECT_EQ(0, list->ToolBar().GetCheckBox());
    Tick(list, L"李乙");
    EXPECT_EQ(1, list->ToolBar().GetCheckBox()) << "every card ticked";
    // Changes the database but not the open list. If the phones were read again on the click,
    // "13900002222," would appear beside 张甲's number.
    Exec(L"UPDATE T_User SET Tel='13900002222' WHERE UserName='李乙'");
    m_host->commands.clear();
    ClickItem(list, CEmpListDlg::ITEM_SMS);
    sms = m_host->Of(101);
    ASSERT_EQ(1u, sms.size());
    // The cards keep the phones they were listed with.
    EXPECT_EQ(CString(L"13800001111,"), sms[0].more[0]);
    EXPECT_EQ((std::vector<CString>{L"050204"}), Usage());

    // The tool bar's box unticks and ticks every card.
    list->ToolBar().Invalidate();
    // The box's rectangle is also recorded by painting, so it must be painted before it is read.
    list->ToolBar().UpdateWindow();
    Pump();
    ASSERT_FALSE(list->ToolBar().GetCheckRect().IsRectEmpty());
    Click(list->ToolBar().GetSafeHwnd(), list->ToolBar().GetCheckRect().CenterPoint());
    Pump();
    // The box was ticked because all three cards were, so the first click clears them and the
    // second ticks them again.
    EXPECT_EQ(0, list->List().CountCheckedItems());
    Click(list->ToolBar().GetSafeHwnd(), list->ToolBar().GetCheckRect().CenterPoint());
    Pump();
    EXPECT_EQ(3, list->List().CountCheckedItems());
    Picture(list->GetSafeHwnd(), "employee_list.png");
}

TEST_F(EmpListTest, PrivilegesActOnTheFirstTickedCard)
{
    CEmpListDlg* list = Open<CEmpListDlg>(L"FYGLB01");
    ASSERT_NE(nullptr, list);
    ClickItem(list, CEmpListDlg::ITEM_PRIVILEGE);
    EXPECT_EQ(CString(L"请勾选一个员工！"), ToolTipText());
    EXPECT_EQ(nullptr, list->PrivilegeDlg());

    Tick(list, L"老板");
    ClickItem(list, CEmpListDlg::ITEM_PRIVILEGE);
    EXPECT_EQ(CString(L"这是系统内置管理员，拥有全部权限！"), ToolTipText());
    EXPECT_EQ(nullptr, list->PrivilegeDlg());

    // Two ticked: the first in list order.
    Tick(list, L"老板");
    Search(list, L"13");
    Tick(list, L"王丙");
    Tick(list, L"张甲");
    // Taken from the list before the click, so the test holds whatever order the list sorts in and
    // although 王丙 was ticked first.
    const CString first = list->List().GetCheckItems().front()->strUserName;
    ClickItem(list, CEmpListDlg::ITEM_PRIVILEGE);
    ASSERT_NE(nullptr, list->PrivilegeDlg());
    EXPECT_TRUE(list->PrivilegeDlg()->IsWindowVisible());
    CString heading;
    list->PrivilegeDlg()->GetDlgItem(CEmpPrivilegeDlg::IDC_HEADING)->GetWindowText(heading);
    EXPECT_GE(heading.Find(first), 0) << heading.ToUtf8();
    // Three clicks, three codes: the two refused ones count as well, unlike a refused edit.
    EXPECT_EQ(3u, Has(Usage(), L"050103"));
}

TEST_F(EmpListTest, ACardOpensInTheEditorOnlyForTheBossOrItsOwnClerk)
{
    CEmpListDlg* list = Open<CEmpListDlg>(L"FYGLB01");
    ASSERT_NE(nullptr, list);
    Link(list, L"李乙", false);
    auto opened = m_host->Of(101);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(CString(L"FXJYG01"), opened[0].text1);
    EXPECT_EQ((std::vector<CString>{L"Modify", L"李乙", m_yi}), opened[0].more);
    EXPECT_EQ((std::vector<CString>{L"050206"}), Usage());

    // A clerk may open his own card, not another's.
    SetValue(L"_CURLOGIN", m_yi);
    SetValue(L"_ISADMIN", L"0");
    m_host->commands.clear();
    Link(list, L"张甲", false);
    EXPECT_TRUE(m_host->Of(101).empty());
    EXPECT_TRUE(Usage().empty()) << "counted only once the edit is allowed";
    EXPECT_EQ(CString(L"您不能修改其他员工资料，请联系管理员！"), ToolTipText());
    Link(list, L"李乙", false);
    // Same operator and rights as the refusal above; only the card differs, its ID now matching
    // _CURLOGIN.
    EXPECT_EQ(1u, m_host->Of(101).size());
}

// 新增员工 opens the editor only for an operator who may make employees.
TEST_F(EmpListTest, AddingAnEmployeeAsksForTheRightToMakeEmployees)
{
    CEmpListDlg* list = Open<CEmpListDlg>(L"FYGLB01");
    ASSERT_NE(nullptr, list);
    SetValue(L"_CURLOGIN", m_yi);
    SetValue(L"_ISADMIN", L"0");
    m_host->commands.clear();
    ClickItem(list, CEmpListDlg::ITEM_ADD);
    EXPECT_TRUE(m_host->Of(100).empty());
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    // Granted while the list is open, and the next click succeeds, so the right is looked up at
    // the click and not remembered from opening.
    AddUserPrivilege(m_yi, L"0501");
    ClickItem(list, CEmpListDlg::ITEM_ADD);
    ASSERT_EQ(1u, m_host->Of(100).size());
    EXPECT_EQ(CString(L"FXJYG01"), m_host->Of(100)[0].text1);
}

TEST_F(EmpListTest, TheListFillsOnlyForAnOperatorWhoMayLookAtIt)
{
    // Set before Open, because opening already tries to fill the list.
    SetValue(L"_CURLOGIN", m_yi);
    SetValue(L"_ISADMIN", L"0");
    CEmpListDlg* list = Open<CEmpListDlg>(L"FYGLB01");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0, list->List().GetRecordCount()) << "opened without the right to look";
    Search(list, L"");
    EXPECT_EQ(0, list->List().GetRecordCount());
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    AddUserPrivilege(m_yi, L"050201");
    Search(list, L"");
    EXPECT_GT(list->List().GetRecordCount(), 3);
}

TEST_F(EmpListTest, DeletingRemovesOrDisablesWithItsPacketAndRefusesTheBuiltInOnes)
{
    CEmpListDlg* list = Open<CEmpListDlg>(L"FYGLB01");
    ASSERT_NE(nullptr, list);
    const CString clerk = m_db->ScalarBound(L"SELECT UserName FROM T_User WHERE ID=2", {});
    Link(list, clerk, true);
    EXPECT_EQ(CString(L"该员工是系统内置数据，请不要删除！"), ToolTipText());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_User WHERE ID=2 AND IsDelete=0"));

    // "否" disables: the row stays with IsDelete 1, the card goes, the row's packet says so.
    m_answers->ShowMessageBox(2);
    Link(list, L"张甲", true);
    // Exactly one question so far, so the built-in clerk was refused without asking.
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"您要彻底删除员工[张甲]，还是打算停用？\r\n点“是”彻底删除，点“否”停用该员工。"),
              m_answers->MessageTexts()[0]);
    // Count returns the selected value here, so 1 is the IsDelete flag itself and not a number of
    // rows.
    EXPECT_EQ(1, Count(L"SELECT IsDelete FROM T_User WHERE UserName='张甲'"));
    EXPECT_EQ(0u, Has(Names(list), L"张甲"));
    const Json::Value packet = Packet("M01_AEMPDATA_");
    // Matches the styled JSON text exactly, spaces included, and expects the flag as a string
    // rather than a number.
    EXPECT_NE(std::string::npos, packet.toStyledString().find("\"IsDelete\" : \"1\"")) << packet.toStyledString();

    // "是" removes the row; the delete packet names its ID.
    std::filesystem::remove_all(UpFolder());
    m_answers->ShowMessageBox(1);
    // The answer must be queued before the link is clicked, because the question comes up during
    // the click.
    Link(list, L"李乙", true);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_User WHERE UserName='李乙'"));
    // The folder was emptied above, so this can't be the packet left by disabling 张甲.
    const Json::Value removed = Packet("M01_AEMPDATA_");
    EXPECT_NE(std::string::npos, removed.toStyledString().find(m_yi.ToUtf8())) << removed.toStyledString();

    // Closing the question keeps everything.
    m_answers->ShowMessageBox(0);
    Link(list, L"王丙", true);
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_User WHERE UserName='王丙' AND IsDelete=0"));
    // Refused, disabled, removed and cancelled: all four clicks are counted, whatever came of
    // them.
    EXPECT_EQ(4u, Has(Usage(), L"050202"));
}

TEST_F(EmpListTest, ADeleteTheDatabaseRefusesIsReportedAndKeepsTheCard)
{
    CEmpListDlg* list = Open<CEmpListDlg>(L"FYGLB01");
    ASSERT_NE(nullptr, list);
    // Makes every UPDATE of T_User fail from here on, so SetUp's own updates are unaffected.
    // Disabling is an UPDATE, hence the answer 2; a full delete would not fire this trigger.
    Exec(L"CREATE TRIGGER refuse BEFORE UPDATE ON T_User BEGIN SELECT RAISE(ABORT, 'locked'); END");
    m_answers->ShowMessageBox(2);
    Link(list, L"张甲", true);
    EXPECT_EQ(CString(L"停用员工失败！"), ToolTipText());
    EXPECT_EQ(0, Count(L"SELECT IsDelete FROM T_User WHERE UserName='张甲'"));
    EXPECT_EQ(1u, Has(Names(list), L"张甲"));
    EXPECT_TRUE(Files().empty()) << "no packet for a failed disable";
}

} // namespace
} // namespace vel::testing
