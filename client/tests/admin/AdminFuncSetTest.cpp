// The bill extension fields set-up and the function set-up pop-up, opened
// through the main window and driven as a user.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "ShellUi.h"
#include "VelToolTips.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "admin/AdminWindows.h"
#include "admin/FuncSetDlgs.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <filesystem>

namespace vel::testing {
namespace {

// Works the two set-up windows against the test database and checks each step in several places:
// the stored row, the texts in the list, and the tips, packets or commands it gives rise to. Tests
// that open a window or menu through the main window first leave an answer in m_answers, which
// acts as the user once it comes up. The helpers find fields and rows by database id, because
// saving can change both a caption and a row's position.
class AdminFuncSetTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The main window's hooks are process-wide: what the other tests set is put back.
        m_savedHooks = CVelMainDlg::Hooks();
        m_savedMessages = CVelMainDlg::MessageHooks();
        // Runs after both hook maps are copied, so whatever it registers there is gone again when
        // TearDown puts the copies back.
        vel::admin::InstallAdminWindows();
        AddTestFunctions();
    }
    void TearDown() override
    {
        // The tip window keeps pictures of this test's skin: it goes with them.
        CVelToolTips::DestroyInstance();
        ShellTest::TearDown();
        // The base class tears down first, so its windows still close with this test's hooks in
        // place.
        CVelMainDlg::Hooks() = m_savedHooks;
        CVelMainDlg::MessageHooks() = m_savedMessages;
    }

    // Gives the first matching row with its columns joined by "|", for instance "运费|3|3|1|1", so
    // one comparison covers several columns. A null column reads as empty, and no matching row
    // gives an empty string. Both arguments go into the SQL as they are, columns first, opposite
    // to the parameter order.
    static std::string Row(const wchar_t* extendWhere, const wchar_t* columns)
    {
        CString sql;
        sql.Format(L"SELECT %s FROM T_BillExtendSet WHERE %s", columns, extendWhere);
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        std::string out;
        for (int i = 0; !q.eof() && i < q.numFields(); ++i) out += (i ? "|" : "") + CString(q.getStringField(i, L"")).ToUtf8();
        return out;
    }
    // Looks only among the non-system fields of 销售单 and goes by the present caption, so after a
    // rename the field is found under its new name alone. The caption is placed in the SQL text
    // unchanged and must hold no single quote.
    static CString IdOf(const wchar_t* caption)
    {
        CString sql;
        sql.Format(L"SELECT ExtendID FROM T_BillExtendSet WHERE BillType='销售单' AND IsSystem=0 AND Caption='%s'",
                   caption);
        return CDBAdapter::GetInstance()->ExecForScalarStr(sql);
    }
    // Column 8 of the list carries the ExtendID. The result is -1 when the field is not listed,
    // and it holds only until the list is filled or sorted again.
    static int RowOf(CVelListCtrl& list, const CString& extendId)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 8) == extendId) return i;
        return -1;
    }
    // Counts the .json files in CSDataUp whose name contains BILLEXTEND; a folder not yet made
    // counts as 0. Callers compare the figures before and after a save, so packets left from
    // earlier steps do not matter.
    size_t ExtendPackets() const
    {
        size_t n = 0;
        if (std::filesystem::exists(Path("CSDataUp")))
            for (const auto& e : std::filesystem::directory_iterator(Path("CSDataUp")))
                n += e.path().filename().string().find("BILLEXTEND") != std::string::npos && e.path().extension() == ".json";
        return n;
    }
    // Waits for the window to settle after the choice, so the next step sees what the dialog made
    // of it.
    static void Pick(CVelSelectWnd& sel, const wchar_t* text)
    {
        sel.SetSelItemWithSelOK(text, 0);
        EXPECT_TRUE(PumpUntilSettled(sel.m_hWnd));
    }

    // Whole copies rather than references: assigning them back also removes entries added while
    // the test ran.
    std::map<UINT, std::function<void(CVelMainDlg*)>> m_savedHooks;
    std::map<UINT, std::function<void(CVelMainDlg*, LPARAM)>> m_savedMessages;
};

TEST_F(AdminFuncSetTest, ExtensionFieldsAreEditedThroughTheMainWindow)
{
    CVelMainDlg* main = OpenMainWindow();
    int opened = 0;
    // Set by the first answer and compared in the second. Both lambdas capture it by reference, so
    // it must outlive the two openings.
    size_t firstCount = 0;
    auto countRows = [] {
        return CDBAdapter::GetInstance()->ExecForScalarInt(
            L"SELECT count(*) FROM T_BillExtendSet WHERE BillType='销售单' AND IsSystem=0");
    };
    // With the bill's own fields removed, the rows found later must have been made by opening the
    // dialog.
    ExecSql(L"DELETE FROM T_BillExtendSet WHERE BillType='销售单' AND IsSystem=0");
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CExtendSetDlg*>(d);
        // A failed assertion here leaves only the lambda, not the test. As opened is raised after
        // it, a wrong dialog also shows up in the check of opened below.
        ASSERT_NE(dlg, nullptr);
        ++opened;
        CString caption;
        dlg->GetWindowText(caption);
        EXPECT_EQ(caption, CString(L"销售单 - 扩展信息设置"));
        firstCount = static_cast<size_t>(dlg->List().GetItemCount());
        EXPECT_EQ(static_cast<int>(firstCount), countRows());
        // Enabled fields first.
        bool seenOff = false;
        // seenOff turns true at the first disabled row and stays so. The order on, off, on would
        // therefore fail at i = 2, while on, on, off passes.
        for (int i = 0; i < dlg->List().GetItemCount(); ++i) {
            const bool on = dlg->List().GetItemText(i, 6) == L"启用";
            EXPECT_FALSE(on && seenOff) << i;
            seenOff = seenOff || !on;
        }
        // The link of a row opens its field.
        const int row = RowOf(dlg->List(), IdOf(L"业务单号"));
        ASSERT_GE(row, 0);
        CRect cell;
        dlg->List().GetSubItemRect(row, 7, LVIR_BOUNDS, cell);
        dlg->List().EnsureVisible(row, FALSE);
        // Measured again because scrolling the row into view can move the cell, and the click
        // needs its present position.
        dlg->List().GetSubItemRect(row, 7, LVIR_BOUNDS, cell);
        Click(dlg->List().GetSafeHwnd(), POINT{cell.CenterPoint().x, cell.CenterPoint().y});
        Pump();
        EXPECT_EQ(dlg->OpenedField(), IdOf(L"业务单号"));
        CString name;
        dlg->NameEdit().GetWindowText(name);
        EXPECT_EQ(name, CString(L"业务单号"));
        GrabToPng(dlg->GetSafeHwnd(), OutputFolder() + "/admin_extend_set.png");
        // Ends the dialog so that the message that opened it can return to the test.
        dlg->EndDialog(IDCANCEL);
    });
    main->SendMessage(WM_VEL_OPENFUNCMSG, 111, 1);
    Pump();
    // Without this count, a dialog that never opened would leave the checks inside the answer
    // unrun and unnoticed.
    EXPECT_EQ(opened, 1);
    EXPECT_GT(firstCount, 20u);
    // A second opening makes nothing more.
    m_answers->Dialog([&](CDialog* d) {
        EXPECT_EQ(static_cast<size_t>(dynamic_cast<CExtendSetDlg*>(d)->List().GetItemCount()), firstCount);
        d->EndDialog(IDCANCEL);
    });
    main->SendMessage(WM_VEL_OPENFUNCMSG, 111, 1);
    Pump();
    EXPECT_EQ(countRows(), static_cast<int>(firstCount));
}

TEST_F(AdminFuncSetTest, SavingAFieldStoresItsGroupStateAndNameOrSaysWhy)
{
    // No main window is opened in this test, so it opens the database itself before the dialog
    // reads from it.
    CDBAdapter::GetInstance()->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500, nullptr, nullptr));
    CExtendSetDlg dlg(1, &host);
    ASSERT_TRUE(dlg.Create(CExtendSetDlg::IDD, &host));
    dlg.ShowWindow(SW_SHOW);
    Pump();
    // Save before a field was opened does nothing.
    dlg.OnSave();
    EXPECT_TRUE(vel::client::ShownToolTips().empty());

    struct Case {
        const wchar_t* field;   // caption when opened
        const wchar_t* name;    // typed
        const wchar_t* group;   // picked
        const wchar_t* state;   // picked, or null to keep
        const wchar_t* decimals; // typed, or null to keep
        const wchar_t* tip;
        // As the cases show, PageType is 1 for 普通信息, 2 for 日期信息 and 3 for 费用信息, and IsFee is 1
        // only with the last. "运费|3|3|1|1" is thus a fee with three decimals that is shown; moved
        // back it becomes "运费|1|3|0|1", its decimals kept. For a refused save this is the row as
        // it was before.
        std::string stored; // Caption|PageType|DecimalDot|IsFee|IsShow afterwards
    } cases[] = {
        // A disabled text field switched on and renamed; its decimals stay 0.
        {L"文本2", L"客户单号", L"日期信息", L"启用", nullptr, L"设置保存成功！", "客户单号|2|0|0|1"},
        // A number field moved to the fees, then back.
        {L"数字2", L"运费", L"费用信息", L"启用", L"3", L"设置保存成功！", "运费|3|3|1|1"},
        {L"运费", L"运费", L"普通信息", nullptr, nullptr, L"设置保存成功！", "运费|1|3|0|1"},
        // A disabled field saved as it is stays disabled; a quote is stored as typed.
        {L"文本3", L"O'Neil 单号", L"普通信息", nullptr, nullptr, L"设置保存成功！", "O'Neil 单号|1|0|0|0"},
        // Refusals: a text field among the fees, an empty name.
        {L"业务单号", L"业务单号", L"费用信息", nullptr, nullptr, L"费用信息必须是数值型！", "业务单号|1|0|0|1"},
        {L"业务单号", L"", L"普通信息", nullptr, nullptr, L"以上信息必填！", "业务单号|1|0|0|1"},
    };
    // The order of the cases matters: the third opens 运费, a caption that exists only once the
    // second has renamed 数字2.
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.field).ToUtf8());
        // Taken before the save, since a rename would make the old caption useless for finding the
        // row afterwards.
        const CString id = IdOf(c.field);
        ASSERT_FALSE(id.IsEmpty());
        const int row = RowOf(dlg.List(), id);
        ASSERT_GE(row, 0);
        dlg.OpenField(id);
        EXPECT_EQ(dlg.OpenedField(), id);
        const bool text = dlg.List().GetItemText(row, 4) == L"文本型";
        // Decimals can be typed for number fields only; for a text field the box is disabled and
        // column 5 of the list stays blank.
        EXPECT_EQ(dlg.DecimalsEdit().IsWindowEnabled(), !text);
        if (text) {
            EXPECT_EQ(dlg.List().GetItemText(row, 5), CString());
        }
        const size_t packets = ExtendPackets();
        dlg.NameEdit().SetWindowTextW(c.name);
        if (c.decimals) dlg.DecimalsEdit().SetWindowTextW(c.decimals);
        Pick(dlg.GroupSelector(), c.group);
        if (c.state) Pick(dlg.StateSelector(), c.state);
        // Cleared just before saving, so the comparison below demands exactly one tip, and that
        // from this save.
        vel::client::ShownToolTips().clear();
        dlg.OnSave();
        EXPECT_EQ(vel::client::ShownToolTips(), std::vector<CString>{c.tip});
        CString where;
        where.Format(L"ExtendID='%s'", id.GetString());
        EXPECT_EQ(Row(where, L"Caption, PageType, DecimalDot, IsFee, IsShow"), c.stored);
        const bool saved = CString(c.tip) == L"设置保存成功！";
        // A successful save writes one packet, a refused one none.
        EXPECT_EQ(ExtendPackets(), packets + (saved ? 1 : 0));
        if (saved) {
            // Looked up afresh, because a save that changes the state can move the row.
            const int now = RowOf(dlg.List(), id);
            ASSERT_GE(now, 0);
            EXPECT_EQ(dlg.List().GetItemText(now, 1), CString(c.name));
        }
    }
    // Switched off, a field moves below every enabled one.
    const CString id = IdOf(L"客户单号");
    dlg.OpenField(id);
    Pick(dlg.StateSelector(), L"停用");
    dlg.OnSave();
    const int row = RowOf(dlg.List(), id);
    // Starts at the field's own row and runs to the end, so a single enabled row below it fails
    // the check.
    for (int i = row; i < dlg.List().GetItemCount(); ++i) EXPECT_EQ(dlg.List().GetItemText(i, 6), CString(L"停用")) << i;
    // The dialog goes before its parent, as destroying host would take the child window with it.
    dlg.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(AdminFuncSetTest, FunctionStylesMoveTilesAndTheHostRefreshesOnClose)
{
    CVelMainDlg* main = OpenMainWindow();
    // Gives a known start: every type 2 function of the module is off (0), then FTEST02 alone is
    // put on the main screen (2). The remaining style, 1, stands for the [更多] menu.
    ExecSql(L"UPDATE S_Func SET FuncStyle=0 WHERE ParentCode='FKHGL01' AND FuncType=2");
    ExecSql(L"UPDATE S_Func SET FuncStyle=2 WHERE FuncCode='FTEST02'");
    main->OpenFunction(L"FKHGL01", 1);
    Pump();
    // The module code travels as a pointer inside an integer argument; a string literal stays
    // valid for as long as the receiver may need it.
    main->OnPluginCommand(108, reinterpret_cast<INT_PTR>(L"FKHGL01"), 0, 0, 0);
    Pump();
    CFuncSetDlg* dlg = CFuncSetDlg::Current();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsWindowVisible());
    auto styleOf = [](const wchar_t* code) {
        CString sql;
        sql.Format(L"SELECT FuncStyle FROM S_Func WHERE FuncCode='%s'", code);
        return CDBAdapter::GetInstance()->ExecForScalarInt(sql);
    };
    // Keeps the preview's own order but picks out the two test functions, so other tiles cannot
    // disturb the comparison.
    auto tiles = [&] {
        std::vector<CString> codes;
        for (const tagPLUGINFUNCITEM* t : dlg->Preview().GetAllItems())
            if (t->strCode == L"FTEST01" || t->strCode == L"FTEST02") codes.push_back(t->strCode);
        return codes;
    };
    EXPECT_EQ(tiles(), std::vector<CString>{L"FTEST02"});
    const int total = dlg->List().GetItemCount();
    ASSERT_GE(total, 2);
    // The enabled function heads the list, although FTEST01 comes before it by SortID.
    EXPECT_EQ(dlg->List().GetItemText(0, 6), CString(L"FTEST02"));
    EXPECT_EQ(dlg->List().GetItemText(0, 2), CString(L"已启用在[主界面]中"));

    // The row's button offers the two other places; the main screen is picked.
    const int row = [&] {
        for (int i = 0; i < total; ++i)
            if (dlg->List().GetItemText(i, 6) == L"FTEST01") return i;
        return -1;
    }();
    ASSERT_GE(row, 0);
    std::vector<CString> offered;
    // Notes the text of each entry and then returns a command id, which counts as the user's
    // choice. FTEST01 is disabled at this point, so both places are offered.
    m_answers->Menu([&](HMENU menu, QWidget*) -> UINT {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {0};
            ::GetMenuString(menu, i, text, 64, MF_BYPOSITION);
            offered.push_back(text);
        }
        return CFuncSetDlg::CMD_MAIN;
    });
    dlg->List().EnsureVisible(row, FALSE);
    CRect cell;
    dlg->List().GetSubItemRect(row, 3, LVIR_BOUNDS, cell);
    Click(dlg->List().GetSafeHwnd(), POINT{cell.CenterPoint().x, cell.CenterPoint().y});
    Pump();
    EXPECT_EQ(offered, (std::vector<CString>{L"显示到主界面中", L"显示到[更多]中"}));
    EXPECT_EQ(styleOf(L"FTEST01"), 2);
    EXPECT_EQ(tiles(), (std::vector<CString>{L"FTEST01", L"FTEST02"})); // by SortID
    GrabToPng(dlg->GetSafeHwnd(), OutputFolder() + "/admin_func_set.png");

    // The preview's own menu sends the same message: disable, and to the menu.
    struct Case {
        const wchar_t* code;
        const wchar_t* style;
        int stored;
        const wchar_t* info;
    } cases[] = {{L"FTEST01", L"-1", 0, L"该功能已经停用"}, {L"FTEST02", L"1", 1, L"已启用在[更多菜单]"}};
    for (const Case& c : cases) {
        // Code and style are both passed as pointers to text, which is sound because SendMessage
        // returns only after the message is handled. The style "-1" is stored as 0, while "1" is
        // stored as 1; the result 1 means the change was made.
        EXPECT_EQ(dlg->SendMessage(CFuncSetDlg::MSG_SET_STYLE, reinterpret_cast<WPARAM>(c.code),
                                   reinterpret_cast<LPARAM>(c.style)),
                  1);
        EXPECT_EQ(styleOf(c.code), c.stored);
        for (int i = 0; i < dlg->List().GetItemCount(); ++i)
            if (dlg->List().GetItemText(i, 6) == c.code) {
                EXPECT_EQ(dlg->List().GetItemText(i, 2), CString(c.info));
            }
    }
    // An empty style is turned down with the result 0.
    EXPECT_EQ(dlg->SendMessage(CFuncSetDlg::MSG_SET_STYLE, reinterpret_cast<WPARAM>(L"FTEST01"),
                               reinterpret_cast<LPARAM>(L"")),
              0);
    // Only style 2 gives a tile: FTEST01 now stands at 0 and FTEST02 at 1, so neither is left in
    // the preview.
    EXPECT_TRUE(tiles().empty());
    // 7 is none of the styles 0, 1 and 2, so there is nothing to offer.
    EXPECT_EQ(CFuncSetDlg::MenuItems(7).size(), 0u);

    // Closing asks the module to refresh its tiles; a second module's pop-up replaces the first.
    m_state.commands.clear();
    Click(dlg->GetDlgItem(CFuncSetDlg::IDC_X)->GetSafeHwnd());
    Pump();
    bool refreshed = false;
    // Closing may send other commands too, so the list is searched for the one with number 110 and
    // this module's code.
    for (const TestPluginCommand& c : m_state.commands) refreshed = refreshed || (c.cmd == 110 && c.code == L"FKHGL01");
    EXPECT_TRUE(refreshed);
    main->SendMessage(WM_VEL_OPENFUNCMSG, 106, reinterpret_cast<LPARAM>(L"FHPGL01"));
    Pump();
    ASSERT_NE(CFuncSetDlg::Current(), nullptr);
    EXPECT_EQ(CFuncSetDlg::Current()->Module(), CString(L"FHPGL01"));
}

// A new database keeps the cashier off; switched on in the set-up, it stays
// on after the program starts again and shows on the module's page.
TEST_F(AdminFuncSetTest, TheCashierSwitchedOnInTheSetUpStaysOnAfterARestart)
{
    // Fetches the adapter on each call instead of keeping a pointer, so it still works after the
    // adapter has been destroyed and made anew.
    auto styleOf = [](const wchar_t* code) {
        CString sql;
        sql.Format(L"SELECT FuncStyle FROM S_Func WHERE FuncCode='%s'", code);
        return CDBAdapter::GetInstance()->ExecForScalarInt(sql);
    };
    // Asks the query that supplies the module's functions, which leaves the cashier out while its
    // style is 0 and returns it once it is 2.
    auto onPage = [] {
        const Json::Value rows = CDBAdapter::GetInstance()->GetChildFuncItems(L"FKHGL01");
        for (const Json::Value& r : rows)
            if (r["FuncCode"].asString() == "FKHXSD03") return true;
        return false;
    };
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_EQ(styleOf(L"FKHXSD03"), 0);
    EXPECT_FALSE(onPage());
    // Another of the module's functions the shop moves to the menu.
    ExecSql(L"UPDATE S_Func SET FuncStyle=1 WHERE FuncCode='FTEST01'");

    main->OnPluginCommand(108, reinterpret_cast<INT_PTR>(L"FKHGL01"), 0, 0, 0);
    Pump();
    CFuncSetDlg* dlg = CFuncSetDlg::Current();
    ASSERT_NE(dlg, nullptr);
    int row = -1;
    for (int i = 0; i < dlg->List().GetItemCount(); ++i)
        if (dlg->List().GetItemText(i, 6) == L"FKHXSD03") row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(dlg->List().GetItemText(row, 2), CString(L"该功能已经停用"));
    // Picks the main screen for whichever menu opens next, so the stored style must go from 0 to
    // 2.
    m_answers->Menu([](HMENU, QWidget*) -> UINT { return CFuncSetDlg::CMD_MAIN; });
    dlg->List().EnsureVisible(row, FALSE);
    CRect cell;
    dlg->List().GetSubItemRect(row, 3, LVIR_BOUNDS, cell);
    Click(dlg->List().GetSafeHwnd(), POINT{cell.CenterPoint().x, cell.CenterPoint().y});
    Pump();
    EXPECT_EQ(styleOf(L"FKHXSD03"), 2);
    Click(dlg->GetDlgItem(CFuncSetDlg::IDC_X)->GetSafeHwnd());
    Pump();

    // The program starts again on the same database.
    m_dlg->DestroyWindow();
    // The window goes before the adapter it reads from. With both gone, OpenMainWindow has to
    // start from what the database file holds; the main pointer from above is no longer valid.
    m_dlg.reset();
    CDBAdapter::DestroyInstance();
    OpenMainWindow();
    Pump();
    // Start-up must not put the cashier back to its initial 0.
    EXPECT_EQ(styleOf(L"FKHXSD03"), 2);
    // The other choice, the menu, has to survive as well: the style stays 1 and is neither reset
    // nor raised to 2 along with the cashier.
    EXPECT_EQ(styleOf(L"FTEST01"), 1);
    EXPECT_TRUE(onPage());
}

} // namespace
} // namespace vel::testing
