// The operation-log page and the clearing of all data, driven as a user.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "ShellUi.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "admin/LogPages.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace vel::testing {
namespace {

// Drives the operation-log page and the clear-all-data page against a database file, then checks
// what the user sees and what the tables and settings hold afterwards. SetUp leaves five known
// rows in T_Log and a visible host window, which has to exist before Open can create a page on it.
// A test queues its reply to a message box with Answer before the click that raises the box.
// Results are read from the page's list, the recorded tool tips and LogRows.
class AdminLogTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
        CDBAdapter::GetInstance()->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
        CVelMainBLL::SetCurUser(L"老板");
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 760, 480, nullptr, nullptr));
        // Empties the table first so that LogRows counts exactly the five rows below, whatever the
        // database already held.
        ExecSql(L"DELETE FROM T_Log");
        // The dates sit on the edges of March: its first and last seconds belong to a query for
        // days 1 to 31, while the last second of February and the first of April do not. The March
        // rows go in oldest first, so a list that merely followed insertion order would fail the
        // newest-first check.
        const wchar_t* rows[][4] = {
            {L"2026-03-01 00:00:00", L"客户", L"新增客户", L"老板"},
            {L"2026-03-15 12:00:00", L"货品", L"修改货品", L"店员"},
            {L"2026-03-31 23:59:59", L"客户", L"删除客户", L"店员"},
            {L"2026-04-01 00:00:00", L"客户", L"新增客户", L"老板"},
            {L"2026-02-28 23:59:59", L"资金", L"收款", L"老板"},
        };
        for (const auto& r : rows) {
            CString sql;
            sql.Format(L"INSERT INTO T_Log(OperateDate, ModelName, FuncName, OperateType, OperateRemark, UserName) "
                       L"VALUES('%s','%s','%s','操作','备注','%s')",
                       r[0], r[1], r[2], r[3]);
            ExecSql(sql);
        }
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at its ASSERT, so the window may not exist here.
        if (m_host.IsWindow()) m_host.DestroyWindow();
        ShellTest::TearDown();
    }

    template <class Page> std::unique_ptr<Page> Open()
    {
        auto page = std::make_unique<Page>(&m_host);
        EXPECT_TRUE(page->Create(&m_host));
        page->MoveWindow(0, 0, 760, 480);
        page->ShowWindow(SW_SHOW);
        Pump();
        return page;
    }
    // Both ends are set to midnight. With toDay 31 the row of 23:59:59 on that day is still
    // expected, so the page has to count the last day as a whole.
    static void SetRange(CVelLogDlg& page, int fromDay, int toDay)
    {
        page.FromDate().SetTime(COleDateTime(2026, 3, fromDay, 0, 0, 0));
        page.ToDate().SetTime(COleDateTime(2026, 3, toDay, 0, 0, 0));
    }
    static std::vector<std::string> Column(CVelLogDlg& page, int col)
    {
        std::vector<std::string> v;
        for (int i = 0; i < page.List().GetItemCount(); ++i) v.push_back(page.List().GetItemText(i, col).ToUtf8());
        return v;
    }
    // Waits out the double-click interval first, because tests press the same button twice in a
    // row and each press must count as a single click.
    static void ClickButton(CWnd* page, UINT id)
    {
        Pump(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        Click(page->GetDlgItem(id)->GetSafeHwnd());
    }
    int LogRows() { return CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT count(*) FROM T_Log"); }
    CWnd m_host;
};

TEST_F(AdminLogTest, QueryListsTheRangeNewestFirstWithItsFilters)
{
    auto page = Open<CVelLogDlg>();
    struct Case {
        int from, to;
        const wchar_t* module;
        const wchar_t* user;
        std::vector<std::string> dates;
    } cases[] = {
        {1, 31, L"", L"", {"2026-03-31 23:59:59", "2026-03-15 12:00:00", "2026-03-01 00:00:00"}},
        {1, 31, L"客户", L"", {"2026-03-31 23:59:59", "2026-03-01 00:00:00"}},
        {1, 31, L"客户", L"店员", {"2026-03-31 23:59:59"}},
        {20, 10, L"", L"", {}},
    };
    // One page serves the four cases, so each query must also replace the rows of the one before.
    // With the module filter the rows of 03-31 and 03-01 remain, adding the user 店员 leaves only
    // 03-31, and the reversed range 20 to 10 lists nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        SetRange(*page, c.from, c.to);
        page->ModuleSelector().SetWindowTextW(c.module);
        page->UserSelector().SetWindowTextW(c.user);
        ClickButton(page.get(), CVelLogDlg::IDC_QUERY);
        EXPECT_EQ(Column(*page, 1), c.dates);
        // Column 0 is a running number that starts again at 1 with each query; the date is in
        // column 1.
        if (!c.dates.empty()) EXPECT_EQ(page->List().GetItemText(0, 0), CString(L"1"));
        if (c.dates.size() == 3) GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/admin_log.png");
    }
}

TEST_F(AdminLogTest, EmptyingTheLogAsksAndSaysSoOnlyWhenItWorked)
{
    auto page = Open<CVelLogDlg>();
    Answer(2); // No
    ClickButton(page.get(), CVelLogDlg::IDC_CLEAR);
    EXPECT_EQ(LogRows(), 5);
    Answer(1);
    ClickButton(page.get(), CVelLogDlg::IDC_CLEAR);
    EXPECT_EQ(LogRows(), 0);
    // Comparing the whole list also proves that the click answered with No showed no tip.
    EXPECT_EQ(vel::client::ShownToolTips(), std::vector<CString>{L"操作日志已清空！"});
    EXPECT_EQ(m_boxTexts.back(), CString(L"您确定要清空所有操作日志吗？"));
    // A log that cannot be emptied is not reported as emptied.
    vel::client::ShownToolTips().clear();
    // Without its table the delete fails in the database, although the question is still answered
    // with yes.
    ExecSql(L"DROP TABLE T_Log");
    Answer(1);
    ClickButton(page.get(), CVelLogDlg::IDC_CLEAR);
    // Stops the test here if no tip was shown, since front() on an empty vector is undefined.
    ASSERT_FALSE(vel::client::ShownToolTips().empty());
    EXPECT_NE(vel::client::ShownToolTips().front(), CString(L"操作日志已清空！"));
}

TEST_F(AdminLogTest, WithoutTheRightNothingIsListedOrCleared)
{
    // The operator loses both the administrator flag and the privilege rows, so neither can grant
    // the right.
    ExecSql(L"UPDATE T_User SET IsAdmin=0 WHERE UserName='店员'");
    ExecSql(L"DELETE FROM T_User_Privilege");
    CVelMainBLL::SetCurUser(L"店员");
    auto page = Open<CVelLogDlg>();
    SetRange(*page, 1, 31);
    ClickButton(page.get(), CVelLogDlg::IDC_QUERY);
    ClickButton(page.get(), CVelLogDlg::IDC_CLEAR);
    EXPECT_EQ(page->List().GetItemCount(), 0);
    EXPECT_EQ(LogRows(), 5);
    // One refusal for each of the two clicks. No Answer is queued, because the refusal is expected
    // in place of the question about emptying the log.
    EXPECT_EQ(vel::client::ShownToolTips(),
              (std::vector<CString>{L"您没有权限，请联系管理员！", L"您没有权限，请联系管理员！"}));
}

TEST_F(AdminLogTest, ClearingAllDataRenewsTheDataVersionOnlyWhenItWorked)
{
    // A sixth row beside the five from SetUp, which is why six are expected at the end.
    ExecSql(L"INSERT INTO T_Log(OperateDate, ModelName) VALUES('2026-01-01 00:00:00','x')");
    auto page = Open<CSysClearDataDlg>();
    std::vector<CString> versions;
    // Clears twice, so that the second version can be compared with the first and must differ from
    // it.
    for (int i = 0; i < 2; ++i) {
        Answer(1);
        ClickButton(page.get(), CSysClearDataDlg::IDC_CLEARDATA);
        const CString clt = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"");
        EXPECT_FALSE(clt.IsEmpty());
        EXPECT_EQ(CUtil::GetMemoryValue(L"CLTDBVER"), clt);
        EXPECT_NE(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L""), clt);
        versions.push_back(clt);
    }
    EXPECT_NE(versions[0], versions[1]);
    EXPECT_EQ(vel::client::ShownToolTips().back(), CString(L"数据已清空，现在可以录入正式数据了！"));
    EXPECT_EQ(LogRows(), 6); // the log is kept
    // A clearing that fails keeps the marks.
    ExecSql(L"INSERT INTO T_SKU(SKUID, SKUName, SKUVal, Type) VALUES('X1', 'x', 'a', 2)");
    // The trigger fires once for each deleted row, so it needs the row inserted just above; on an
    // empty T_SKU the clearing would succeed.
    ExecSql(L"CREATE TRIGGER RefuseDelete BEFORE DELETE ON T_SKU BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    Answer(1);
    ClickButton(page.get(), CSysClearDataDlg::IDC_CLEARDATA);
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L""), versions[1]);
    EXPECT_NE(vel::client::ShownToolTips().back(), CString(L"数据已清空，现在可以录入正式数据了！"));
}

} // namespace
} // namespace vel::testing
