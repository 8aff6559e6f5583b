// What every report page does alike: the usage event and privilege check,
// the export of the report's rows, the print request, writes in one
// transaction and reading rows without losing the shown ones on a failure.
#include "RptTestFixture.h"

#include "ExportUi.h"
#include "SpreadsheetFile.h"
#include "Util.h"

#include <algorithm>
#include <fstream>

namespace vel::testing {
namespace {

// Runs the CRptCenterBLL helpers against a recording page opened in a real report centre window.
// The fixture creates the X_Rows table behind the export and reading tests, and swaps the save
// dialog and the shell call for fakes. The path the fake dialog picks lands in m_saved, which
// tells a test both which workbook to read and whether the dialog was reached. Both fakes are
// static hooks, so they are set for each test and cleared again after it.
class ConventionsTest : public RptWindowTest {
protected:
    void SetUp() override
    {
        RptWindowTest::SetUp();
        // The recording page is registered before the centre opens, so that ShowReport finds it
        // under this code and the cast below succeeds.
        RegisterRecordingPages({L"FHPXSBB01"});
        m_dlg = OpenCentre();
        ASSERT_NE(nullptr, m_dlg);
        m_dlg->ShowReport(L"FHPXSBB01");
        m_page = dynamic_cast<CRecordingPage*>(m_dlg->CurrentPage());
        ASSERT_NE(nullptr, m_page);
        Exec(L"CREATE TABLE X_Rows(Name TEXT, Amount REAL, SKUVal TEXT)");
        std::filesystem::create_directories(Path("export"));
        // The lambda captures this fixture, so it must not outlive the test; TearDown clears it.
        CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
            path = CString(Path("export").c_str()) + L"/" + def;
            m_saved = path.ToUtf8();
            return 1;
        };
        // By the ShellExecute convention a result above 32 means success, so 42 passes for an
        // opened file.
        CExportUi::shellOpen = [](const CString&) -> INT_PTR { return 42; };
    }
    void TearDown() override
    {
        CExportUi::saveDialog = nullptr;
        CExportUi::shellOpen = nullptr;
        RptWindowTest::TearDown();
    }
    // Runs a fresh query at each call. Tests hand over the function, not a result, so the helper
    // meets the table as it is at that moment. The sort puts 绿茶 before 衬衫.
    static CppSQLite3Query Rows() { return CDBAdapter::GetInstance()->ExecQuery(L"SELECT * FROM X_Rows ORDER BY Name"); }

    CRptCenterMainDlg* m_dlg = nullptr;
    CRecordingPage* m_page = nullptr;
    // UTF-8 path picked by the fake dialog; stays empty until the dialog is called.
    std::string m_saved;
};

TEST_F(ConventionsTest, ACommandTellsTheUsageAndNeedsItsPrivilege)
{
    struct Case {
        const char* who;
        bool admin;
        std::vector<const wchar_t*> rights;
        const wchar_t* code;
        bool allowed;
    } cases[] = {
        {"administrator", true, {}, L"010902", true},
        {"clerk with the export right", false, {L"010902"}, L"010902", true},
        {"clerk with the statistics right only", false, {L"010901"}, L"010902", false},
        {"clerk without rights", false, {}, L"010903", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // Rights must not pass from one case to the next: the third clerk would otherwise still
        // hold 010902 from the second.
        Exec(L"DELETE FROM T_User_Privilege");
        // Drops the tip of the case before, because an allowed command is expected to leave no tip
        // at all.
        CVelToolTips::DestroyInstance();
        m_plugMain->m_commands.clear();
        if (c.admin) {
            SetValue(L"_CURLOGIN", L"1");
            SetValue(L"_ISADMIN", L"1");
        } else {
            AsClerk(c.rights);
        }
        EXPECT_EQ(c.allowed, CRptCenterBLL::BeginCommand(m_page, c.code));
        // The event is counted for refused commands too: a clerk without the right still produces
        // exactly one.
        ASSERT_EQ(1u, Commands(106).size());
        EXPECT_EQ(CString(c.code), Commands(106)[0].text1);
        EXPECT_EQ(c.allowed ? CString() : CString(L"您没有权限，请联系管理员！"), ToolTipText());
    }
    // Without the usage event: the privilege alone.
    m_plugMain->m_commands.clear();
    // The clerk of the last case, without rights, is still logged in, so 010903 is refused here as
    // well.
    EXPECT_FALSE(CRptCenterBLL::BeginCommand(m_page, L"010903", false));
    EXPECT_TRUE(Commands(106).empty());
}

TEST_F(ConventionsTest, TheExportWritesTheQuerysRowsOrSaysThereAreNone)
{
    CRptCenterBLL::ExportSpec spec;
    spec.title = L"货品销售报表【2024-05-01-2024-05-31】";
    // Captions, keys and formats run in parallel, one entry per column: 名称 belongs to Name and -1,
    // 金额 to Amount and 2.
    spec.captions = L"名称,金额";
    spec.keys = L"Name,Amount";
    spec.formats = L"-1,2";
    spec.emptyTip = L"没有需要导出的数据！";
    // X_Rows is still empty, so the result is 0 and the tip appears.
    EXPECT_EQ(0, CRptCenterBLL::Export(m_page, spec, std::function<CppSQLite3Query()>(&Rows)));
    EXPECT_EQ(spec.emptyTip, ToolTipText());
    // An empty path shows that the user is not asked for a file name when there is nothing to
    // write.
    EXPECT_TRUE(m_saved.empty());
    // The rows as the query finds them now, not as a list shows them.
    Exec(L"INSERT INTO X_Rows VALUES ('绿茶',12.5,''),('衬衫',110,'')");
    EXPECT_EQ(1, CRptCenterBLL::Export(m_page, spec, std::function<CppSQLite3Query()>(&Rows)));
    ASSERT_FALSE(m_saved.empty());
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(m_saved, book));
    ASSERT_FALSE(book.sheets.empty());
    const vel::office::Sheet& s = book.sheets[0];
    std::vector<std::wstring> cells;
    // The block is searched as a whole and missing cells are skipped, so the test requires the
    // texts but not their exact places.
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c)
            if (const auto* cell = s.At(r, c)) cells.push_back(cell->text);
    for (const wchar_t* want : {L"名称", L"金额", L"绿茶", L"衬衫"})
        EXPECT_NE(cells.end(), std::find(cells.begin(), cells.end(), std::wstring(want))) << CString(want).ToUtf8();
}

TEST_F(ConventionsTest, AnExportWithSkuColumnsNamesTheShopsSkuFields)
{
    // SKUVal holds a JSON object with the field names as keys; the export has to spread it over
    // columns.
    Exec(L"INSERT INTO X_Rows VALUES ('衬衫',110,'{\"颜色\":\"红\",\"尺码\":\"XL\"}')");
    CRptCenterBLL::ExportSpec spec;
    spec.title = L"库存";
    // The [SKU] caption stands at the same position as the SKUVal key, second of three.
    spec.captions = L"名称,[SKU],金额";
    spec.keys = L"Name,SKUVal,Amount";
    spec.formats = L"-1,-1,2";
    spec.emptyTip = L"没有需要导出的数据！";
    spec.sku = true;
    // Two names parted by a bar, so the one [SKU] column becomes two, 颜色 and 尺码.
    SetValue(L"SKUVAL", L"颜色|尺码");
    ASSERT_EQ(1, CRptCenterBLL::Export(m_page, spec, std::function<CppSQLite3Query()>(&Rows)));
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(m_saved, book));
    std::vector<std::wstring> cells;
    // A leading apostrophe is cut off, so a cell holding '红 matches 红 just as a plain one does.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 5; ++c)
            if (const auto* cell = book.sheets[0].At(r, c))
                cells.push_back(cell->text.starts_with(L"'") ? cell->text.substr(1) : cell->text);
    for (const wchar_t* want : {L"颜色", L"尺码", L"红", L"XL"})
        EXPECT_NE(cells.end(), std::find(cells.begin(), cells.end(), std::wstring(want))) << CString(want).ToUtf8();
    // The placeholder itself must be replaced by the field names, not written beside them.
    EXPECT_EQ(cells.end(), std::find(cells.begin(), cells.end(), std::wstring(L"[SKU]")));
}

TEST_F(ConventionsTest, PrintingChecksTheTemplateFillsThePrintTableAndAsksTheHost)
{
    struct Case {
        const char* what;
        bool preview, direct, checkTemplate, templateThere, rows;
        int hostCommand; // 0: none
        const wchar_t* tip;
    } cases[] = {
        {"print through the report centre", false, false, true, true, true, 114, L""},
        {"preview through the report centre", true, false, false, false, true, 115, L""},
        {"print to the host itself", false, true, false, false, true, 114, L""},
        {"template missing", false, false, true, false, true, 0, L"打印模板[测试报表]不存在！"},
        {"nothing to print", true, false, false, false, false, 0, L"没有打印数据！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_plugMain->m_commands.clear();
        CVelToolTips::DestroyInstance();
        // Removes the template an earlier case made; otherwise the "template missing" case would
        // find it.
        std::filesystem::remove_all(Path("Report"));
        if (c.templateThere) {
            std::filesystem::create_directories(Path("Report"));
            std::ofstream(Path("Report/测试报表.grf")) << "{}";
        }
        CRptCenterBLL::PrintSpec spec;
        spec.report = L"测试报表";
        spec.preview = c.preview;
        spec.direct = c.direct;
        // The %s takes the report's name, which gives the tip 打印模板[测试报表]不存在！
        spec.missingTemplate = c.checkTemplate ? L"打印模板[%s]不存在！" : L"";
        spec.emptyTip = L"没有打印数据！";
        int filled = 0;
        // The callback stands for filling the print table; its result tells Print whether there
        // are rows.
        const bool asked = CRptCenterBLL::Print(m_page, spec, [&] {
            ++filled;
            return c.rows;
        });
        EXPECT_EQ(c.hostCommand != 0, asked);
        // With nothing to print the callback still runs once, since only it can tell that there
        // are no rows.
        EXPECT_EQ(c.checkTemplate && !c.templateThere ? 0 : 1, filled) << "the print table is not filled in vain";
        EXPECT_EQ(CString(c.tip), ToolTipText());
        // Both commands are counted, so a preview that also sent a print would fail: 115 must come
        // once and 114 not at all.
        for (int cmd : {114, 115}) {
            const auto sent = Commands(cmd);
            ASSERT_EQ(cmd == c.hostCommand ? 1u : 0u, sent.size()) << cmd;
            if (!sent.empty()) EXPECT_EQ(CString(L"测试报表"), sent[0].text1);
        }
    }
}

TEST_F(ConventionsTest, AFailedWriteIsLoggedAndLeavesNothing)
{
    // NOT NULL is what makes the bad statement below fail.
    Exec(L"CREATE TABLE tmp_RptWork(ID INTEGER PRIMARY KEY, Val TEXT NOT NULL)");
    EXPECT_TRUE(CRptCenterBLL::ExecWrite({L"DELETE FROM tmp_RptWork", L"INSERT INTO tmp_RptWork(ID,Val) VALUES (1,'a')",
                                          L"INSERT INTO tmp_RptWork(ID,Val) VALUES (2,'b')"}));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM tmp_RptWork"));
    const CString bad = L"INSERT INTO tmp_RptWork(ID,Val) VALUES (4,NULL)";
    // The DELETE and the insert of 3 succeed before the bad statement fails. Without a rollback
    // the table would hold 3 alone; with it, 1 and 2 are back.
    EXPECT_FALSE(CRptCenterBLL::ExecWrite({L"DELETE FROM tmp_RptWork", L"INSERT INTO tmp_RptWork(ID,Val) VALUES (3,'c')", bad}));
    EXPECT_EQ(CString(L"1,2"), Scalar(L"SELECT group_concat(ID) FROM tmp_RptWork"));
    // The log must carry the failing statement itself, so that it can be told from the others in
    // the list.
    EXPECT_NE(std::wstring::npos, LogText().find(std::wstring(L"sql=") + bad.GetString() + L";err:"));
    // The connection is out of the transaction: the next write goes through.
    EXPECT_TRUE(CRptCenterBLL::ExecWrite({L"INSERT INTO tmp_RptWork(ID,Val) VALUES (5,'e')"}));
    // 1 and 2 from the first write plus 5 make three.
    EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM tmp_RptWork"));
}

TEST_F(ConventionsTest, AFailingQueryLeavesTheShownRowsAsTheyWere)
{
    Exec(L"INSERT INTO X_Rows VALUES ('绿茶',12.5,''),('衬衫',110,'')");
    // Column 1 is summed: 12.5 and 110 give the 122.50 checked below.
    m_page->m_list.SetSumShow(1, 24);
    std::vector<std::vector<CString>> rows;
    ASSERT_TRUE(CRptCenterBLL::ReadRows(&Rows, {L"Name", L"Amount"}, rows));
    ASSERT_EQ(2u, rows.size());
    CRptCenterBLL::ShowRows(m_page->m_list, rows, {1});
    EXPECT_EQ(2, m_page->m_list.GetItemCount());
    EXPECT_EQ(CString(L"122.50"), m_page->m_list.GetSumText(1));
    // The report's table is gone: the query fails, the rows stay.
    Exec(L"DROP TABLE X_Rows");
    // The vector that already holds two rows is passed again, to show that a failed read does not
    // empty it.
    EXPECT_FALSE(CRptCenterBLL::ReadRows(&Rows, {L"Name", L"Amount"}, rows));
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(CString(L"绿茶"), rows[0][0]);
    // ReadRows is given no list; the shown rows change only through ShowRows, which a caller skips
    // when the read returns false.
    EXPECT_EQ(2, m_page->m_list.GetItemCount());
    EXPECT_NE(std::wstring::npos, LogText().find(L"X_Rows"));
}

} // namespace
} // namespace vel::testing
