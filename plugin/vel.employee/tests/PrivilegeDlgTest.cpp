// The privilege dialog driven as a user does: the tree ticked from the stored
// rights, boxes clicked, "全选", another employee's rights copied, saving
// (rows and packet), a save that fails half-way, and closing that only hides.
#include "EmpTestFixture.h"

#include "EmpEditDlg.h"
#include "EmpPrivilegeDlg.h"
#include "EmployeeData.h"
#include "VelSubClassWnd.h"

#include <functional>
#include <set>

namespace vel::testing {
namespace {

// Drives the privilege dialog with real clicks on its tree, buttons and reference list, then
// compares the stored codes, the tooltip and the packet files with what a save should leave. Show
// makes a new dialog for one employee; Item finds tree nodes by their names, and State and
// ClickBox build on it. The tests rest on one distinction: a node's tick is worked out from its
// children, while the stored codes are separate rows, so a parent code can be held and still show
// unticked. A save therefore has to tell boxes the user changed from boxes he left alone. Several
// tests switch the logged-in operator, because his own codes limit what he may hand out.
class PrivilegeDlgTest : public EmpWindowTest {
protected:
    // The window goes before the base fixture is torn down. m_dlg is null in a test that never
    // called Show, and its window may already be gone, hence both checks.
    void TearDown() override
    {
        if (m_dlg && m_dlg->IsWindow()) m_dlg->DestroyWindow();
        m_dlg.reset();
        EmpWindowTest::TearDown();
    }
    void Grant(const CString& id, std::initializer_list<const wchar_t*> codes)
    {
        for (const wchar_t* c : codes) AddUserPrivilege(id, c);
    }
    // The dialog as its opener shows it: made once, the employee set, shown.
    void Show(const CString& id, const CString& name)
    {
        m_dlg = std::make_unique<CEmpPrivilegeDlg>();
        // The employee is set before Create, and the tree is ticked for him by the time this
        // helper returns. A dialog that already exists needs LoadPrivilegeTree after SetEmployee,
        // as the closing test does.
        m_dlg->SetEmployee(id, name);
        ASSERT_TRUE(m_dlg->Create(CEmpPrivilegeDlg::IDD, nullptr));
        m_dlg->CenterWindow();
        m_dlg->ShowWindow(SW_SHOW);
        Pump();
    }
    CVelTreeCtrl& Tree() { return m_dlg->Tree(); }
    // The item at a path of names from the top.
    HTREEITEM Item(std::initializer_list<const wchar_t*> path)
    {
        // Goes down one level for each name: for {客户, 新建客户} it scans the top items for 客户, then
        // the children of that item for 新建客户. An empty path gives null.
        HTREEITEM h = Tree().GetRootItem();
        HTREEITEM found = nullptr;
        for (const wchar_t* name : path) {
            // Cleared for each level; otherwise a name missing here would leave the parent as the
            // result and the path would seem to exist.
            found = nullptr;
            for (; h; h = Tree().GetNextSiblingItem(h))
                if (Tree().GetItemText(h) == name) {
                    found = h;
                    break;
                }
            if (!found) return nullptr;
            h = Tree().GetChildItem(found);
        }
        return found;
    }
    UINT State(std::initializer_list<const wchar_t*> path)
    {
        HTREEITEM h = Item(path);
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
        // void. A missing item is reported and then read as state 0.
        EXPECT_NE(nullptr, h);
        return h ? Tree().GetCheckIndex(h) : 0;
    }
    // Opens the parents and clicks the item's box with the mouse.
    void ClickBox(std::initializer_list<const wchar_t*> path)
    {
        HTREEITEM h = Item(path);
        ASSERT_NE(nullptr, h);
        // An item under a closed parent has no rectangle, so the whole chain of parents is opened
        // and the item scrolled into view before its position is asked for.
        for (HTREEITEM p = Tree().GetParentItem(h); p; p = Tree().GetParentItem(p)) Tree().Expand(p, TVE_EXPAND);
        Tree().EnsureVisible(h);
        Pump();
        CRect text;
        Tree().GetItemRect(h, &text, TRUE);
        // TRUE above limits the rectangle to the text, and the box lies just left of it. For text
        // starting at x = 60 between y = 20 and y = 38 the click lands at (53, 29).
        Click(Tree().GetSafeHwnd(), CPoint(text.left - 7, (text.top + text.bottom) / 2));
        Pump();
    }
    void ClickButton(UINT id)
    {
        CWnd* b = m_dlg->GetDlgItem(id);
        ASSERT_NE(nullptr, b);
        // A check box is clicked on its mark.
        Click(b->GetSafeHwnd(), id == CEmpPrivilegeDlg::IDC_ALL ? POINT{7, 10} : POINT{-1, -1});
        Pump();
    }
    void Pick(int index)
    {
        CComboBox& list = m_dlg->Reference();
        list.SetCurSel(index);
        // SetCurSel does not notify the parent, so the change message a user's choice would cause
        // is sent by hand.
        m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CEmpPrivilegeDlg::IDC_REFERENCE, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
        Pump();
    }
    // Counts packets by file name, so a test can show that a save wrote none, which a lookup of
    // one expected packet could not.
    std::vector<CString> PrivilegePackets()
    {
        std::vector<CString> found;
        for (const std::string& f : Files())
            if (f.find("_AEMPPRIV_") != std::string::npos) found.push_back(CString(f.c_str()));
        return found;
    }
    std::unique_ptr<CEmpPrivilegeDlg> m_dlg;
};

TEST_F(PrivilegeDlgTest, TheTreeShowsTheCatalogueTickedFromTheStoredRights)
{
    const CString id = AddEmployee(L"小王", L"W01");
    Exec(L"INSERT INTO T_Privilege(Code,Name,ParentCode,Level,OrderID,IsLeaf,Remark) "
         L"VALUES ('01010101','四级权限','010101',4,101011,1,'')");
    Grant(id, {L"01", L"0101", L"010101", L"010103", L"01010101"});
    // All children of 0102 are granted but not 0102 itself, and 客户列表 must still come out ticked:
    // the parent's state follows its children.
    CppSQLite3Query list = CDBAdapter::GetInstance()->ExecQuery(L"SELECT Code FROM T_Privilege WHERE ParentCode='0102'");
    for (; !list.eof(); list.nextRow()) AddUserPrivilege(id, list.getStringField(0));
    list.finalize();
    Show(id, L"小王");

    CString heading;
    m_dlg->GetDlgItem(CEmpPrivilegeDlg::IDC_HEADING)->GetWindowText(heading);
    EXPECT_EQ(CString(L"请为：“小王”设置权限："), heading);
    std::vector<CString> tops;
    for (HTREEITEM h = Tree().GetRootItem(); h; h = Tree().GetNextSiblingItem(h)) tops.push_back(Tree().GetItemText(h));
    EXPECT_EQ((std::vector<CString>{L"客户", L"供应商", L"货品", L"资金", L"员工", L"系统设置", L"数据权限"}), tops);
    // The catalogue has a fourth-level row by now, so equal counts show that the tree stops at
    // level 3.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Privilege WHERE Level BETWEEN 1 AND 3"), static_cast<int>(Tree().GetCount()));
    struct Case {
        std::initializer_list<const wchar_t*> path;
        UINT state;
    };
    // 查看 and 保存 are held and 导入 is not, which makes 新建客户 partial, and a partial child makes 客户
    // partial in turn. 记销售 and 员工 have nothing held below them.
    const Case cases[] = {
        {{L"客户"}, CVelTreeCtrl::STATE_PARTIAL},
        {{L"客户", L"新建客户"}, CVelTreeCtrl::STATE_PARTIAL},
        {{L"客户", L"新建客户", L"查看"}, CVelTreeCtrl::STATE_CHECKED},
        {{L"客户", L"新建客户", L"导入"}, CVelTreeCtrl::STATE_UNCHECKED},
        {{L"客户", L"新建客户", L"保存"}, CVelTreeCtrl::STATE_CHECKED},
        {{L"客户", L"客户列表"}, CVelTreeCtrl::STATE_CHECKED},
        {{L"客户", L"记销售"}, CVelTreeCtrl::STATE_UNCHECKED},
        {{L"员工"}, CVelTreeCtrl::STATE_UNCHECKED},
    };
    for (const Case& c : cases) EXPECT_EQ(c.state, State(c.path)) << CString(*c.path.begin()).ToUtf8();
    EXPECT_EQ(nullptr, Item({L"客户", L"新建客户", L"查看", L"四级权限"}));
    Tree().Expand(Item({L"客户"}), TVE_EXPAND);
    Tree().Expand(Item({L"客户", L"新建客户"}), TVE_EXPAND);
    Pump();
    Picture(m_dlg->GetSafeHwnd(), "employee_privilege_tree.png");
}

TEST_F(PrivilegeDlgTest, UntickingEverythingLeavesOnlyTheFirstCatalogueRow)
{
    const CString id = AddEmployee(L"小王", L"W01");
    Exec(L"INSERT INTO T_Privilege(Code,Name,ParentCode,Level,OrderID,IsLeaf,Remark) "
         L"VALUES ('01010101','四级权限','010101',4,101011,1,'')");
    // The grant mixes shown codes from two branches with 01010101, which has no box, so the
    // clearing is seen to take hidden codes as well.
    Grant(id, {L"01", L"0101", L"010101", L"0504", L"01010101"});
    Show(id, L"小王");
    // "全选" ticks everything, a second click unticks it.
    ClickButton(CEmpPrivilegeDlg::IDC_ALL);
    for (HTREEITEM h = Tree().GetRootItem(); h; h = Tree().GetNextSiblingItem(h))
        EXPECT_EQ(UINT(CVelTreeCtrl::STATE_CHECKED), Tree().GetCheckIndex(h));
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_CHECKED), State({L"员工", L"提成设置"}));
    ClickButton(CEmpPrivilegeDlg::IDC_ALL);
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_UNCHECKED), State({L"客户", L"新建客户", L"查看"}));
    ClickButton(CEmpPrivilegeDlg::IDC_SAVE);

    // Code 01 outlives a complete clearing; the other four granted codes are gone.
    EXPECT_EQ(std::vector<CString>{L"01"}, Codes(id));
    EXPECT_EQ(CString(L"员工权限设置成功！"), ToolTipText());
    EXPECT_FALSE(m_dlg->IsWindowVisible());
    EXPECT_TRUE(m_dlg->IsWindow());
    const Json::Value packet = Packet("M01_AEMPPRIV_");
    EXPECT_EQ(id.ToUtf8(), packet["Data"]["ID"].asString());
    // Each code in the packet is followed by a comma, so even a single one ends with it.
    EXPECT_EQ("01,", packet["Data"]["PrivCode"].asString());
}

TEST_F(PrivilegeDlgTest, TickingOneActionGrantsItWithItsParents)
{
    const CString id = AddEmployee(L"新来的", L"N01");
    Show(id, L"新来的");
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_UNCHECKED), State({L"客户"}));
    ClickBox({L"客户", L"新建客户", L"保存"});
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_CHECKED), State({L"客户", L"新建客户", L"保存"}));
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_PARTIAL), State({L"客户", L"新建客户"}));
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_PARTIAL), State({L"客户"}));
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_UNCHECKED), State({L"客户", L"客户列表"}));
    // Enter does not save.
    KeyPress(Tree().GetSafeHwnd(), VK_RETURN);
    Pump();
    EXPECT_TRUE(Codes(id).empty());
    EXPECT_TRUE(m_dlg->IsWindowVisible());
    ClickButton(CEmpPrivilegeDlg::IDC_SAVE);
    // The partly ticked parents are stored along with the ticked action: one click on 保存 gives
    // 010103 and, above it, 0101 and 01.
    EXPECT_EQ((std::vector<CString>{L"01", L"0101", L"010103"}), Codes(id));
}

TEST_F(PrivilegeDlgTest, AReferenceEmployeesTicksAreShownAndSavedForTheEmployee)
{
    const CString id = AddEmployee(L"小王", L"W01");
    const CString li = AddEmployee(L"小李", L"L01");
    // The last arguments decide who can serve as a reference: 后厨, added with 0, is missing from
    // the list below, while 停用, added with 1 and 1, is in it. The employee being edited is not
    // offered either.
    AddEmployee(L"后厨", L"H01", 0);
    AddEmployee(L"停用", L"T01", 1, 1);
    Grant(id, {L"01", L"0102"});
    Grant(li, {L"01", L"0101", L"010101", L"05", L"0504", L"050401"});
    Show(id, L"小王");
    std::vector<CString> names;
    for (int i = 0; i < m_dlg->Reference().GetCount(); ++i) {
        CString n;
        m_dlg->Reference().GetLBText(i, n);
        names.push_back(n);
    }
    EXPECT_EQ((std::vector<CString>{L"请选择参考员工", L"店员", L"小李", L"停用"}), names);
    EXPECT_EQ(0, m_dlg->Reference().GetCurSel());

    // Index 2 is 小李, after the prompt at 0 and 店员 at 1.
    Pick(2);
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_CHECKED), State({L"客户", L"新建客户", L"查看"}));
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_UNCHECKED), State({L"客户", L"客户列表"}));
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_CHECKED), State({L"员工", L"提成设置"}));
    CString heading;
    m_dlg->GetDlgItem(CEmpPrivilegeDlg::IDC_HEADING)->GetWindowText(heading);
    EXPECT_EQ(CString(L"请为：“小王”设置权限："), heading);
    // Nothing is written by looking.
    EXPECT_EQ((std::vector<CString>{L"01", L"0102"}), Codes(id));
    // Going back to the prompt takes 小李's ticks off again. 小王's own 01 and 0102 are parents held
    // without their children, so they tick nothing here.
    Pick(0);
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_UNCHECKED), State({L"客户", L"新建客户", L"查看"}));
    EXPECT_EQ(UINT(CVelTreeCtrl::STATE_UNCHECKED), State({L"员工"}));

    Pick(2);
    ClickButton(CEmpPrivilegeDlg::IDC_SAVE);
    // The copy replaces the rights as a whole: 小王 also loses 0102, which 小李 does not hold.
    EXPECT_EQ(Codes(li), Codes(id));
}

TEST_F(PrivilegeDlgTest, ASaveThatFailsKeepsTheOldRightsAndWritesNoPacket)
{
    struct Case {
        const char* what;
        const wchar_t* trigger;
    };
    // The insert trigger refuses 0101 alone, so other rows may already have been removed or
    // written when it strikes. The delete trigger stops the save at the removal. In both cases the
    // old two codes must come back complete.
    const Case cases[] = {
        {"an insert fails", L"CREATE TRIGGER refuse BEFORE INSERT ON T_User_Privilege WHEN NEW.PrivCode='0101' "
                            L"BEGIN SELECT RAISE(ABORT,'refused'); END"},
        {"the removal fails", L"CREATE TRIGGER refuse BEFORE DELETE ON T_User_Privilege "
                              L"BEGIN SELECT RAISE(ABORT,'refused'); END"},
    };
    const CString id = AddEmployee(L"小王", L"W01");
    Grant(id, {L"01", L"0102"});
    Show(id, L"小王");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exec(c.trigger);
        // Drops the tooltip of an earlier round, so the text checked below can only come from this
        // save.
        CVelToolTips::DestroyInstance();
        m_dlg->ShowWindow(SW_SHOW);
        // Ticking everything makes sure 0101 is among the codes to insert, without which the first
        // trigger would never fire.
        ClickButton(CEmpPrivilegeDlg::IDC_ALL);
        ClickButton(CEmpPrivilegeDlg::IDC_SAVE);
        EXPECT_EQ((std::vector<CString>{L"01", L"0102"}), Codes(id));
        EXPECT_TRUE(PrivilegePackets().empty());
        EXPECT_EQ(CString(L"员工权限设置失败，请稍后重试！"), ToolTipText());
        EXPECT_TRUE(m_dlg->IsWindowVisible());
        Exec(L"DROP TRIGGER refuse");
        // Clears the ticks again, so the next round's click on the same box ticks everything
        // instead of clearing it. The trigger is dropped for a similar reason: both cases create
        // it under one name.
        ClickButton(CEmpPrivilegeDlg::IDC_ALL);
    }
    // Nothing was left open: the next save goes through.
    ClickBox({L"员工", L"提成设置"});
    ClickButton(CEmpPrivilegeDlg::IDC_SAVE);
    EXPECT_EQ(CString(L"员工权限设置成功！"), ToolTipText());
    // One file in total: the two failed saves added nothing.
    EXPECT_EQ(1u, PrivilegePackets().size());
    const std::vector<CString> codes = Codes(id);
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), CString(L"0504")));
}

// The editor's privilege dialog belongs to the page's top window (which the
// lock screen and the login hold), and its save asks 050103 again: the
// operator may have changed since it opened.
TEST_F(PrivilegeDlgTest, TheDialogIsOwnedByThePagesWindowAndItsSaveAsksTheRight)
{
    const CString id = AddEmployee(L"小周", L"Z01");
    Grant(id, {L"01", L"0101", L"010101"});
    const CString clerk = AddEmployee(L"组长", L"Z02");
    // The clerk holds 050101 and 050102, the neighbours of the code the save asks for, so only the
    // missing 050103 can cause the refusal.
    Grant(clerk, {L"05", L"0501", L"050101", L"050102"});
    CEmpEditDlg* page = Open<CEmpEditDlg>(L"FXJYG01");
    ASSERT_NE(nullptr, page);
    // Puts the page into its modify state for this employee, so the privilege button has someone
    // to open the dialog for.
    page->OnHostCommand(101, 0, CEmpPluginDlg::Arg(CString(L"Modify")), CEmpPluginDlg::Arg(CString(L"小周")),
                        CEmpPluginDlg::Arg(id));
    ClickTool(page->ToolBar(), CEmpEditDlg::ITEM_PRIVILEGE);
    CEmpPrivilegeDlg* dlg = page->PrivilegeDlg();
    ASSERT_NE(nullptr, dlg);
    ASSERT_TRUE(dlg->IsWindowVisible());
    // GW_OWNER gives the direct owner, GA_ROOTOWNER follows the chain of parents and owners to its
    // end. Both being the host window rules out the page or another window in between.
    EXPECT_EQ(m_hostWnd.GetSafeHwnd(), ::GetWindow(dlg->GetSafeHwnd(), GW_OWNER));
    EXPECT_EQ(m_hostWnd.GetSafeHwnd(), ::GetAncestor(dlg->GetSafeHwnd(), GA_ROOTOWNER));

    // The operator changes to one without 050103: the save is refused.
    SetValue(L"_CURLOGIN", clerk);
    SetValue(L"_ISADMIN", L"0");
    // The codes and the number of packets are taken just before the click, so the checks measure
    // this save alone.
    const std::vector<CString> before = Codes(id);
    const size_t packets = PrivilegePackets().size();
    CVelToolTips::DestroyInstance();
    Click(dlg->GetDlgItem(CEmpPrivilegeDlg::IDC_SAVE)->GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    EXPECT_EQ(before, Codes(id));
    EXPECT_EQ(packets, PrivilegePackets().size());
    EXPECT_TRUE(dlg->IsWindowVisible());

    // Holding it, the same click saves.
    Grant(clerk, {L"050103"});
    Click(dlg->GetDlgItem(CEmpPrivilegeDlg::IDC_SAVE)->GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(L"员工权限设置成功！"), ToolTipText());
    EXPECT_EQ(packets + 1, PrivilegePackets().size());
    // This dialog was made by the page and m_dlg stays null, so TearDown would not reach it; the
    // page is taken down here.
    page->DestroyWindow();
    Pump();
}

// An operator who may set privileges but is not the administrator hands out
// only codes he holds: "全选" gives neither the employee nor himself more,
// and the employee's codes he does not hold stay as they were.
TEST_F(PrivilegeDlgTest, AnOperatorGivesAndTakesOnlyTheCodesHeHolds)
{
    const CString lead = AddEmployee(L"组长", L"Z02");
    Grant(lead, {L"05", L"0501", L"050103", L"01", L"0101", L"010101"});
    const CString id = AddEmployee(L"小周", L"Z01");
    // 010101 is the code both hold; 02 and 0201 are beyond the operator's reach.
    Grant(id, {L"02", L"0201", L"010101"});
    SetValue(L"_CURLOGIN", lead);
    SetValue(L"_ISADMIN", L"0");
    struct Case {
        const wchar_t* what;
        CString who;
        bool tickAll;
        std::vector<CString> after;
    };
    // The cases build on one another. The first adds the operator's six codes to the 02 and 0201
    // he cannot touch, which makes eight. The second starts from those eight and takes away what
    // he holds except 01, leaving three. The third ticks everything for himself and still ends
    // with his own six.
    const Case cases[] = {
        {L"everything for the employee", id, true, {L"01", L"0101", L"010101", L"02", L"0201", L"05", L"0501", L"050103"}},
        {L"nothing for the employee", id, false, {L"01", L"02", L"0201"}},
        {L"everything for himself", lead, true, {L"01", L"0101", L"010101", L"05", L"0501", L"050103"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.what).ToUtf8());
        Show(c.who, c.who == id ? L"小周" : L"组长");
        m_dlg->LoadPrivilegeTree(c.who);
        CVelCheckBox* all = static_cast<CVelCheckBox*>(m_dlg->GetDlgItem(CEmpPrivilegeDlg::IDC_ALL));
        // Ticked, everything is ticked; unticked again, nothing is.
        if (!all->GetCheck()) ClickButton(CEmpPrivilegeDlg::IDC_ALL);
        // Clearing goes through the ticked state on purpose: boxes that were merely found unticked
        // count as left alone, and their codes would stay.
        if (!c.tickAll) ClickButton(CEmpPrivilegeDlg::IDC_ALL);
        ASSERT_EQ(c.tickAll ? 1 : 0, all->GetCheck());
        ClickButton(CEmpPrivilegeDlg::IDC_SAVE);
        EXPECT_EQ(c.after, Codes(c.who));
        m_dlg->DestroyWindow();
        m_dlg.reset();
        Pump();
    }
}

// A parent code held without its children shows unticked; a save that
// changed another branch keeps it, and keeps what the tree shows nothing of
// (a code outside the catalogue, a code below the shown levels).
TEST_F(PrivilegeDlgTest, ASaveKeepsTheCodesOfBoxesTheUserLeftAlone)
{
    Exec(L"INSERT INTO T_Privilege(Code,Name,ParentCode,Level,OrderID,IsLeaf,Remark) "
         L"VALUES ('01010101','四级权限','010101',4,101011,1,'')");
    // In LIKE an underscore stands for exactly one character and a percent sign for any run, so
    // "01_%" matches every code below 01 but not 01 itself, while "0504%" includes 0504. The
    // fourth-level row inserted above is matched too.
    auto codesLike = [](const wchar_t* pattern) {
        std::vector<CString> codes;
        for (CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(L"SELECT Code FROM T_Privilege WHERE Code LIKE ?",
                                                                       {CString(pattern)});
             !q.eof(); q.nextRow())
            codes.push_back(q.getStringField(0));
        return codes;
    };
    std::vector<CString> commission = codesLike(L"0504%");
    // Ticking 提成设置 also grants its parent 05, which the pattern does not cover.
    commission.push_back(L"05");
    struct Case {
        const char* what;
        std::function<void()> change; // clicks in the dialog
        std::vector<CString> added, removed;
        bool onlyRowOne = false; // everything else taken
    };
    const Case cases[] = {
        {"a box of the employee branch ticked", [this] { ClickBox({L"员工", L"提成设置"}); }, commission, {}},
        // The customer codes come or go with what lies below a shown box; row 1 stays.
        {"the customer branch ticked whole", [this] { ClickBox({L"客户"}); }, codesLike(L"01_%"), {}},
        {"the customer branch ticked and unticked whole",
         [this] {
             ClickBox({L"客户"});
             ClickBox({L"客户"});
         },
         {}, codesLike(L"01_%")},
        {"nothing changed", [] {}, {}, {}},
        // "全选" cleared takes everything, the codes no box shows too; row 1 stays.
        {"全选 ticked and cleared",
         [this] {
             ClickButton(CEmpPrivilegeDlg::IDC_ALL);
             ClickButton(CEmpPrivilegeDlg::IDC_ALL);
         },
         {}, {}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new employee for each case, with the counter in name and code (D00, D01 and so on), so
        // no case inherits the rights another one saved.
        const CString id = AddEmployee(CString(L"老店员") + CString(std::to_wstring(n).c_str()),
                                       CString(L"D0") + CString(std::to_wstring(n).c_str()));
        ++n;
        // Starts from an empty set, so that the rights are exactly the default codes plus the two
        // added below.
        Exec(CString(L"DELETE FROM T_User_Privilege WHERE UserID=") + id);
        for (const wchar_t* code : DefaultPrivilegeCodes()) AddUserPrivilege(id, code);
        AddUserPrivilege(id, L"01010101");
        AddUserPrivilege(id, L"7777"); // of a later version: no row of the catalogue
        const std::vector<CString> before = Codes(id);
        Show(id, L"老店员");
        // A parent held without its children: shown unticked, yet held.
        EXPECT_EQ(UINT(CVelTreeCtrl::STATE_UNCHECKED), State({L"客户", L"客户销售报表"}));
        c.change();
        ClickButton(CEmpPrivilegeDlg::IDC_SAVE);
        EXPECT_EQ(CString(L"员工权限设置成功！"), ToolTipText());
        // Compared as sets, so the order of the rows does not matter and adding a code the
        // defaults already hold changes nothing.
        std::set<CString> expected(before.begin(), before.end());
        for (const CString& code : c.added) expected.insert(code);
        for (const CString& code : c.removed) expected.erase(code);
        // Replaces the expectation completely: clearing "全选" takes even 7777, which has no row in
        // the catalogue.
        if (c.onlyRowOne) expected = {L"01"};
        const std::vector<CString> after = Codes(id);
        EXPECT_EQ(std::set<CString>(after.begin(), after.end()), std::set<CString>(expected.begin(), expected.end()));
        m_dlg->DestroyWindow();
        m_dlg.reset();
        Pump();
    }
}

TEST_F(PrivilegeDlgTest, ClosingOnlyHidesTheDialog)
{
    const CString id = AddEmployee(L"小王", L"W01");
    Grant(id, {L"01"});
    Show(id, L"小王");
    ClickButton(CEmpPrivilegeDlg::IDC_CLOSE);
    EXPECT_FALSE(m_dlg->IsWindowVisible());
    EXPECT_TRUE(m_dlg->IsWindow());

    // Shown again for another employee, as the opener does; the frame's close button hides it too.
    const CString other = AddEmployee(L"小赵", L"Z01");
    m_dlg->SetEmployee(other, L"小赵");
    // The dialog still holds the first employee's ticks, so the tree has to be loaded again before
    // it is shown for another one.
    m_dlg->LoadPrivilegeTree(other);
    m_dlg->ShowWindow(SW_SHOW);
    Pump();
    CString heading;
    m_dlg->GetDlgItem(CEmpPrivilegeDlg::IDC_HEADING)->GetWindowText(heading);
    EXPECT_EQ(CString(L"请为：“小赵”设置权限："), heading);
    CVelSubClassWnd* frame = CVelSubClassWnd::FromHandle(m_dlg->GetSafeHwnd());
    ASSERT_NE(nullptr, frame);
    m_dlg->UpdateWindow();
    // The centre of an empty rectangle would not lie on the close button, and the click would
    // prove nothing.
    ASSERT_FALSE(frame->GetCloseRect().IsRectEmpty());
    Click(m_dlg->GetSafeHwnd(), frame->GetCloseRect().CenterPoint());
    Pump();
    EXPECT_FALSE(m_dlg->IsWindowVisible());
    EXPECT_TRUE(m_dlg->IsWindow());
    // Neither way of closing saves: the first employee keeps his single code, the second still has
    // none and no packet was written.
    EXPECT_EQ(std::vector<CString>{L"01"}, Codes(id));
    EXPECT_TRUE(Codes(other).empty());
    EXPECT_TRUE(PrivilegePackets().empty());
}

} // namespace
} // namespace vel::testing
