// The print-template page of the settings and the template designer page,
// driven as a user does over the shipped templates and the shop's catalogue:
// what the lists offer, what is stored in VelClient.ini, the files and
// catalogue rows an add makes, and what the designer writes.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "PluginTestHost.h"
#include "PrintHost.h"
#include "ProcessRecorder.h"
#include "ReportTemplate.h"
#include "RptDesginDlg.h"
#include "RptFileNameDlg.h"
#include "RptMgrDlg.h"
#include "Util.h"
#include "VelToolTips.h"
#include "admin/AdminWindows.h"
#include "admin/SysSettingDlg.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

// The main window as the template page reaches it: a window that is also
// the host interface, recording the commands it gets.
class HostWnd : public CWnd, public CRecordingPluginMain {
public:
    // Designed() below filters on the same 113 and reads text1 of those records, so the two
    // numbers have to change together.
    HostWnd() : CRecordingPluginMain(nullptr) { m_textCommands.push_back(113); }
    // The names come back in the order the commands arrived, and nothing here clears the record. A
    // test that causes several commands must therefore compare against a list that grows with each
    // of them.
    std::vector<CString> Designed() const
    {
        std::vector<CString> names;
        for (const HostCommandRecord& r : m_commands)
            if (r.nCmd == 113) names.push_back(r.text1);
        return names;
    }
};

// Gives the raw item strings in index order, so a comparison with a vector checks order and
// duplicates as well as content. The strings have the packed form that Row() builds.
std::vector<CString> Rows(CVelSelectWnd& list)
{
    std::vector<CString> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemByIndex(i));
    return rows;
}

// Builds the item string a list holds for a template, with the name in the first three fields: EMS
// becomes "EMS|EMS|EMS||". The MSG_PICK notice sent by the first test has the same form.
CString Row(const wchar_t* name)
{
    CString row;
    row.Format(L"%s|%s|%s||", name, name, name);
    return row;
}

CString TextOf(CWnd& w)
{
    CString text;
    w.GetWindowText(text);
    return text;
}

// Gives each test its own copy of the Report folder and a settings shell under m_host. A test
// normally starts with OpenManager(), works the page through Pick(), TypeInto() and ClickOn(), and
// queues its answers to boxes and dialogs before the click that brings them up.
class RptMgrTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        vel::admin::InstallAdminWindows();
        CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin);
        // The templates are copied, not used in place, because the tests delete, overwrite and add
        // files under Report.
        fs::copy(std::string(bin) + "/Report", Path("Report"), fs::copy_options::recursive);
        AddTestFunctions();
    }
    void TearDown() override
    {
        // The shell was created with m_host as its parent and holds its address, so it goes before
        // that window is destroyed. The two shared instances follow once no window of the test is
        // left to use them.
        m_shell.reset();
        // Tests that run in the real main window, or make a parent window of their own, never
        // create m_host, hence the check.
        if (m_host.IsWindow()) m_host.DestroyWindow();
        CPrintHost::DestroyInstance();
        CVelToolTips::DestroyInstance();
        ShellTest::TearDown();
    }

    // The shop's catalogue, open as the main window has it.
    void OpenCatalogue()
    {
        // A test may open the catalogue itself to change its rows before the page exists.
        // OpenManager() then calls this again, and the flag turns that second call into a no-op.
        if (m_catalogueOpen) return;
        m_catalogueOpen = true;
        CDBAdapter::GetInstance()->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
        // The list is loaded from the database, so OpenDB has to come first.
        ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    }

    // The settings shell in a tab-sized window; the template entry clicked.
    CRptMgrDlg* OpenManager()
    {
        // The catalogue comes before the shell so that the page finds its templates when it fills
        // the lists.
        OpenCatalogue();
        EXPECT_TRUE(m_host.CreateEx(0, nullptr, L"Brenmora", WS_POPUP | WS_VISIBLE, 0, 0, 830, 520, nullptr, nullptr));
        m_shell = std::make_unique<CSysSettingDlg>(&m_host);
        EXPECT_TRUE(m_shell->Create(&m_host));
        m_shell->MoveWindow(0, 0, 830, 520);
        m_shell->ShowWindow(SW_SHOW);
        Pump();
        tagSettingItem* entry = m_shell->Navigation().GetItem(L"DYMB");
        // A fatal assertion cannot be used in a function that returns a value. The failure is
        // noted here, and the null returned below lets the caller stop with its own ASSERT_NE.
        EXPECT_NE(nullptr, entry);
        if (!entry) return nullptr;
        MouseAway();
        Click(m_shell->Navigation().GetSafeHwnd(), entry->rcItem.CenterPoint());
        Pump();
        // If the click did not bring up the template page, the cast gives null instead of a
        // wrongly typed page.
        return dynamic_cast<CRptMgrDlg*>(m_shell->CurrentPage());
    }

    // Opens the list's drop-down with its arrow and clicks the template's row.
    static void Pick(CVelSelectWnd& list, const wchar_t* name)
    {
        MouseAway();
        Click(list.GetSafeHwnd(), list.GetDropBtnRect().CenterPoint());
        Pump();
        CVelSelectWndEx& drop = list.GetDropWnd();
        ASSERT_TRUE(drop.IsWindowVisible());
        CVelListCtrl& grid = drop.Grid();
        // -1 means not found yet. The name may be in any of the first three columns; the outer
        // loop ends at the first row that has it, and a name the list lacks is reported by the
        // assertion after the loop.
        int line = -1;
        for (int i = 0; i < grid.GetItemCount() && line < 0; ++i)
            for (int col = 0; col < 3; ++col)
                if (grid.GetItemText(i, col) == name) line = i;
        ASSERT_GE(line, 0) << CString(name).ToUtf8();
        // FALSE asks for the whole row to be in view. Without the scroll, a row far down the list
        // would have its rectangle outside the window and the click would miss it, so the
        // rectangle is fetched only afterwards.
        grid.EnsureVisible(line, FALSE);
        grid.UpdateWindow();
        Pump();
        CRect cell;
        ASSERT_TRUE(grid.GetSubItemRect(line, 1, LVIR_BOUNDS, cell));
        // The pointer first moves onto the row, three pixels left of the click point, so that the
        // click is made on a row already under the mouse, as with a real user.
        MouseMove(grid.GetSafeHwnd(), cell.CenterPoint() + CPoint(-3, 0));
        Pump();
        Click(grid.GetSafeHwnd(), cell.CenterPoint());
        Pump();
    }
    static void ClickOn(CWnd& w)
    {
        // Moving the mouse away and pumping first lets the window deal with the old pointer
        // position before the click. The pump at the end handles what the click posted. If the
        // click opens a modal dialog, this function returns only after that dialog has closed, so
        // its script must be queued beforehand.
        MouseAway();
        Pump();
        CRect rc;
        w.GetClientRect(&rc);
        Click(w.GetSafeHwnd(), rc.CenterPoint());
        Pump();
    }
    // Replaces an edit's text by typing.
    static void TypeInto(CWnd& edit, const std::wstring& text)
    {
        ClickOn(edit);
        // 0 and -1 select the whole text, and the Delete key then clears it. An empty new text
        // thus leaves the edit empty instead of keeping the old value.
        edit.SendMessage(EM_SETSEL, 0, -1);
        KeyPress(edit.GetSafeHwnd(), VK_DELETE);
        if (!text.empty()) TypeText(edit.GetSafeHwnd(), text);
    }
    static CString Ini(const CString& key) { return CUtil::GetVelClientINIVal(L"PRINTER", key, L"<none>"); }
    static int CatalogueRows(const wchar_t* name)
    {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_RptList WHERE RptName='%s'", name);
        return CDBAdapter::GetInstance()->ExecForScalarInt(sql);
    }
    // The name dialog's script: types the name (or pastes it, for what no
    // keyboard types), presses 保存 and, while it stays open, cancels it.
    std::function<void(CDialog*)> NameDialog(const std::wstring& name, bool* stayedOpen = nullptr, bool paste = false,
                                             CString* shown = nullptr)
    {
        // The returned function has its own copy of the name but only the addresses of stayedOpen
        // and shown, so those variables must live until the dialog has been answered.
        return [=, this](CDialog* d) {
            auto* dlg = dynamic_cast<CRptFileNameDlg*>(d);
            ASSERT_NE(nullptr, dlg);
            // Setting the text directly gets a tab character into the edit, where a typed one
            // would be a key press and not part of the name.
            if (paste) dlg->NameEdit().SetWindowText(name.c_str());
            else TypeInto(dlg->NameEdit(), name);
            // Read back before saving, because the edit may hold less than was typed: it has a
            // length limit.
            if (shown) *shown = TextOf(dlg->NameEdit());
            if (m_namePicture) GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/print_template_name.png");
            ASSERT_TRUE(PumpUntilSettled(d->GetSafeHwnd()));
            ClickOn(dlg->SaveButton());
            // A dialog that has ended can still exist as a window until its modal loop returns, so
            // IsWindow alone is not enough. It counts as open only if it is also visible and has
            // taken no name into m_strFileName.
            const bool open = d->IsWindow() && d->IsWindowVisible() && dlg->m_strFileName.IsEmpty();
            if (stayedOpen) *stayedOpen = open;
            // Without this the modal loop of a refused name would go on and the click that opened
            // the dialog would never return.
            if (open) d->EndDialog(IDCANCEL);
        };
    }

    // Declared before m_shell, so it is destroyed after the shell that points to it.
    HostWnd m_host;
    std::unique_ptr<CSysSettingDlg> m_shell;
    // Set by the first OpenCatalogue(), which makes later calls return at once.
    bool m_catalogueOpen = false;
    // While set, the script from NameDialog() saves a picture of the dialog after the name is
    // entered and before it is saved.
    bool m_namePicture = false;
};

TEST_F(RptMgrTest, ListsHoldTheCatalogueAndAPickShowsItsStoredSettings)
{
    // The settings are stored before the page opens, and the cases further down expect exactly
    // these values after a pick. 报价单 gets none, to show the empty state.
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售单", L"PDF 文件");
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售单_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售单_Orientation", L"2");
    CUtil::SetVelClientINIVal(L"PRINTER", L"进货单", L"COM3");
    CUtil::SetVelClientINIVal(L"PRINTER", L"进货单_PaperName", L"80mm");
    CUtil::SetVelClientINIVal(L"PRINTER", L"进货单_Orientation", L"1");
    // The folder is removed so that the check after OpenManager() proves that it is made again on
    // opening.
    fs::remove_all(Path("Report/Desgin"));
    CRptMgrDlg* page = OpenManager();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(m_shell->Page(L"DYMB"), page);
    EXPECT_TRUE(fs::is_directory(Path("Report/Desgin")));
    CRect rc;
    page->GetWindowRect(&rc);
    m_shell->ScreenToClient(&rc);
    // The page starts 200 pixels in from the shell's left edge. The picture test relies on the
    // same offset when it picks its pixel on the separator line.
    EXPECT_EQ(200, rc.left);

    EXPECT_EQ((std::vector<CString>{Row(L"销售小票58"), Row(L"触屏销售小票58"), Row(L"打开钱箱POS58"), Row(L"销售单")}),
              Rows(page->List(CRptMgrDlg::IDC_LIST_SALE)));
    EXPECT_EQ((std::vector<CString>{Row(L"进货单")}), Rows(page->List(CRptMgrDlg::IDC_LIST_PUR)));
    EXPECT_EQ((std::vector<CString>{Row(L"EMS"), Row(L"顺丰快递"), Row(L"申通快递"), Row(L"圆通速递"), Row(L"韵达快运"),
                                    Row(L"中通速递"), Row(L"汇通快运")}),
              Rows(page->List(CRptMgrDlg::IDC_LIST_EXPRESS)));
    // For this long list the count, a few members and a few names that belong to the other lists
    // are checked, not the full order.
    const std::vector<CString> other = Rows(page->List(CRptMgrDlg::IDC_LIST_OTHER));
    EXPECT_EQ(30u, other.size());
    for (const wchar_t* name : {L"销售流水小票58", L"客户对账单", L"报价单", L"其他出入库"})
        EXPECT_NE(other.end(), std::find(other.begin(), other.end(), Row(name))) << CString(name).ToUtf8();
    for (const wchar_t* name : {L"销售单", L"进货单", L"EMS"})
        EXPECT_EQ(other.end(), std::find(other.begin(), other.end(), Row(name))) << CString(name).ToUtf8();
    // The name is not for typing: it changes through a pick in one of the lists.
    EXPECT_FALSE(page->NameEdit().IsWindowEnabled());

    struct Case {
        UINT list;
        const wchar_t* name;
        const wchar_t* printer;
        const wchar_t* paper;
        // The index of the radio button expected to be checked, equal to the stored _Orientation
        // value; with nothing stored it is button 0.
        int checked;
    } cases[] = {
        {CRptMgrDlg::IDC_LIST_SALE, L"销售单", L"PDF 文件", L"A4", 2},
        {CRptMgrDlg::IDC_LIST_PUR, L"进货单", L"COM3", L"80mm", 1},
        {CRptMgrDlg::IDC_LIST_OTHER, L"报价单", L"", L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        Pick(page->List(c.list), c.name);
        EXPECT_EQ(CString(c.name), TextOf(page->NameEdit()));
        EXPECT_EQ(CString(c.printer), TextOf(page->PrinterEdit()));
        EXPECT_EQ(CString(c.paper), TextOf(page->PaperEdit()));
        // Checks the buttons that must be off as well as the one that must be on: for 销售单 with a
        // stored 2, buttons 0 and 1 are off and 2 is on.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(i == c.checked, page->Orientation(i).GetCheck() == 1) << i;
    }
    // A notice without its list's id changes nothing.
    page->SendMessage(CRptMgrDlg::MSG_PICK, reinterpret_cast<WPARAM>(L"销售单|销售单|销售单||"), 0);
    // 报价单 is the pick of the last case, so seeing it here means that the 销售单 in the notice was
    // ignored.
    EXPECT_EQ(CString(L"报价单"), TextOf(page->NameEdit()));
}

TEST_F(RptMgrTest, SavingTheSettingsWritesThemOnlyWithPrinterAndPaper)
{
    CRptMgrDlg* page = OpenManager();
    ASSERT_NE(nullptr, page);
    CVelBtn* save = static_cast<CVelBtn*>(page->GetDlgItem(CRptMgrDlg::IDC_SAVE));
    ASSERT_NE(nullptr, save);
    struct Case {
        const char* what;
        const wchar_t* pick; // a template to choose first, or null
        const wchar_t* printer;
        const wchar_t* paper;
        int orientation; // the radio button clicked
        const wchar_t* box; // the message shown, or null
        const wchar_t* stored[3]; // printer, paper, orientation afterwards
    } cases[] = {
        {"no template chosen", nullptr, L"P1", L"A4", 2, L"请在上面选择框内，选择一个打印模板！",
         {L"<none>", L"<none>", L"<none>"}},
        {"an empty paper stores nothing and says nothing", L"销售单", L"P1", L"", 2, nullptr,
         {L"<none>", L"<none>", L"<none>"}},
        {"an empty printer likewise", L"销售单", L"", L"A4", 1, nullptr, {L"<none>", L"<none>", L"<none>"}},
        {"landscape", L"销售单", L"P1", L"A5", 2, L"保存成功！", {L"P1", L"A5", L"2"}},
        {"portrait", L"销售单", L"打印机 2", L"A4", 1, L"保存成功！", {L"打印机 2", L"A4", L"1"}},
        {"default stores 0", L"销售单", L"打印机 2", L"A4", 0, L"保存成功！", {L"打印机 2", L"A4", L"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A pick fills the printer and paper edits from the stored settings, so it has to come
        // before the typing or it would overwrite the typed values.
        if (c.pick) Pick(page->List(CRptMgrDlg::IDC_LIST_SALE), c.pick);
        TypeInto(page->PrinterEdit(), c.printer);
        TypeInto(page->PaperEdit(), c.paper);
        ClickOn(page->Orientation(c.orientation));
        EXPECT_EQ(1, page->Orientation(c.orientation).GetCheck());
        m_boxTexts.clear();
        // An answer is queued just for the cases that expect a box. For the others the empty
        // m_boxTexts below proves that nothing was shown.
        if (c.box) Answer(1);
        ASSERT_TRUE(PumpUntilSettled(page->GetSafeHwnd()));
        ClickOn(*save);
        EXPECT_EQ(c.box ? std::vector<CString>{c.box} : std::vector<CString>{}, m_boxTexts);
        EXPECT_EQ(CString(c.stored[0]), Ini(L"销售单"));
        EXPECT_EQ(CString(c.stored[1]), Ini(L"销售单_PaperName"));
        EXPECT_EQ(CString(c.stored[2]), Ini(L"销售单_Orientation"));
    }
}

TEST_F(RptMgrTest, AddingCopiesTheSourceRegistersItAndOpensItInTheDesigner)
{
    CRptMgrDlg* page = OpenManager();
    ASSERT_NE(nullptr, page);
    // Taken before any add, and compared again at the end to show that copying left the shipped
    // template as it was.
    const std::string saleBytes = ReadFileBytes(Path("Report/销售单.grf"));
    // Whatever is chosen in the sale list, a new sale template copies 销售单.
    Pick(page->List(CRptMgrDlg::IDC_LIST_SALE), L"销售小票58");
    struct Case {
        UINT button;
        const wchar_t* name;
        const wchar_t* func;
        const wchar_t* table;
        const char* source;
        UINT list;
    } cases[] = {
        {CRptMgrDlg::IDC_ADD_SALE, L"我的销售单", L"FKHXSD02", L"B_SALEBILL", "销售单", CRptMgrDlg::IDC_LIST_SALE},
        {CRptMgrDlg::IDC_ADD_PUR, L"我的进货单", L"FGYSJHD01", L"B_PURBILL", "进货单", CRptMgrDlg::IDC_LIST_PUR},
    };
    std::vector<CString> designed;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        // The script has to be queued before the click, because the click returns only once the
        // name dialog is closed. That no script is pending afterwards shows that the dialog did
        // appear.
        m_answers->Dialog(NameDialog(c.name));
        ClickOn(*page->GetDlgItem(c.button));
        EXPECT_EQ(0u, m_answers->Pending());
        const std::string file = Path("Report/Desgin/" + CString(c.name).ToUtf8() + ".grf");
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(ReadFileBytes(Path(std::string("Report/") + c.source + ".grf")), ReadFileBytes(file));
        CString sql;
        // Joins both columns into one field so that a single comparison covers them:
        // FKHXSD02/B_SALEBILL for the first case.
        sql.Format(L"SELECT FuncName||'/'||RptTName FROM T_RptList WHERE RptName='%s'", c.name);
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(CString(c.func) + L"/" + c.table, q.getStringField(0, L""));
        // Ends the read before the next case inserts into the same table.
        q.finalize();
        // The row in the database was checked above; this looks at the list in memory, which would
        // still lack the new name if it were not loaded again after the insert.
        const CRptEntry* entry = CPrintHost::GetInstance()->FindRptByName(c.name);
        ASSERT_NE(nullptr, entry) << "the main window's list is read again";
        EXPECT_EQ(CString(c.table), entry->strRptTName);
        const std::vector<CString> rows = Rows(page->List(c.list));
        EXPECT_EQ(Row(c.name), rows.back());
        designed.push_back(c.name);
        // The host's record is not cleared between cases, so after the second add it must hold
        // both names in order.
        EXPECT_EQ(designed, m_host.Designed());
    }
    EXPECT_EQ(saleBytes, ReadFileBytes(Path("Report/销售单.grf")));
    // The new template is in the sale list, where a pick finds it.
    Pick(page->List(CRptMgrDlg::IDC_LIST_SALE), L"我的销售单");
    EXPECT_EQ(CString(L"我的销售单"), TextOf(page->NameEdit()));
}

TEST_F(RptMgrTest, RefusedNamesKeepTheDialogOpenAndWriteNothing)
{
    CRptMgrDlg* page = OpenManager();
    ASSERT_NE(nullptr, page);
    // Collects the paths under Report, subfolders included. They are sorted because directory
    // iteration has no fixed order. Despite its name it is called again after each case, to
    // compare with the first result.
    const auto before = [&] {
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(Path("Report"))) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::vector<std::string> files = before();
    const int catalogue = CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT COUNT(*) FROM T_RptList");
    struct Case {
        const char* what;
        std::wstring typed;
        bool paste;
        const wchar_t* box;
    } cases[] = {
        {"a name the catalogue has", L"销售单", false, L"您输入的模板名称已经存在，请修改。"},
        {"the same name with blanks around it", L" 进货单 ", false, L"您输入的模板名称已经存在，请修改。"},
        {"an empty name", L"", false, L"请输入打印模板名称！不能和现有模板的重名。"},
        {"blanks only", L"   ", false, L"请输入打印模板名称！不能和现有模板的重名。"},
        {"a way up", L"../x", false, L"请输入打印模板名称！不能和现有模板的重名。"},
        {"a backslash", L"a\\b", false, L"请输入打印模板名称！不能和现有模板的重名。"},
        {"a slash", L"Desgin/x", false, L"请输入打印模板名称！不能和现有模板的重名。"},
        {"two dots", L"..", false, L"请输入打印模板名称！不能和现有模板的重名。"},
        {"a control character", L"a\tb", true, L"请输入打印模板名称！不能和现有模板的重名。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool stayedOpen = false;
        m_boxTexts.clear();
        Answer(1);
        m_answers->Dialog(NameDialog(c.typed, &stayedOpen, c.paste));
        ClickOn(*page->GetDlgItem(CRptMgrDlg::IDC_ADD_SALE));
        EXPECT_EQ(0u, m_answers->Pending());
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(std::vector<CString>{c.box}, m_boxTexts);
        // Covers a stray file anywhere under Report, whatever its name, while the row count covers
        // the catalogue.
        EXPECT_EQ(files, before());
        EXPECT_EQ(catalogue, CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT COUNT(*) FROM T_RptList"));
        EXPECT_TRUE(m_host.Designed().empty());
    }
    // The name "../x" would lead to Report/x.grf if resolved from Report/Desgin, and to x.grf
    // beside Report if resolved from Report.
    EXPECT_FALSE(fs::exists(Path("x.grf")));
    EXPECT_FALSE(fs::exists(Path("Report/x.grf")));

    // An eleventh character cannot be typed.
    CString shown;
    m_namePicture = true;
    // Eleven characters are typed and the edit keeps the first ten. That shorter name is valid, so
    // the save goes through and the file, the row and the designer command must all carry it.
    m_answers->Dialog(NameDialog(L"一二三四五六七八九十百", nullptr, false, &shown));
    ClickOn(*page->GetDlgItem(CRptMgrDlg::IDC_ADD_SALE));
    EXPECT_EQ(CString(L"一二三四五六七八九十"), shown);
    EXPECT_TRUE(fs::exists(Path("Report/Desgin/一二三四五六七八九十.grf")));
    EXPECT_EQ(1, CatalogueRows(L"一二三四五六七八九十"));
    EXPECT_EQ(std::vector<CString>{L"一二三四五六七八九十"}, m_host.Designed());
}

TEST_F(RptMgrTest, AFailedCatalogueInsertLeavesNoFile)
{
    CRptMgrDlg* page = OpenManager();
    ASSERT_NE(nullptr, page);
    // The trigger aborts each insert into the table while reads go on working, so the add gets
    // past the name check and fails at the catalogue row.
    CDBAdapter::GetInstance()->ExecDML(
        L"CREATE TRIGGER NoNewRpt BEFORE INSERT ON T_RptList BEGIN SELECT RAISE(ABORT, 'refused'); END");
    m_boxTexts.clear();
    Answer(1);
    m_answers->Dialog(NameDialog(L"坏模板"));
    ClickOn(*page->GetDlgItem(CRptMgrDlg::IDC_ADD_SALE));
    EXPECT_EQ(0u, m_answers->Pending());
    EXPECT_EQ(std::vector<CString>{L"添加失败，请联系Brenmora客服帮您解决额问题!"}, m_boxTexts);
    // The failed add must leave nothing half done: no file, no row, no entry in the loaded list
    // and no designer command.
    EXPECT_FALSE(fs::exists(Path("Report/Desgin/坏模板.grf")));
    EXPECT_EQ(0, CatalogueRows(L"坏模板"));
    EXPECT_EQ(nullptr, CPrintHost::GetInstance()->FindRptByName(L"坏模板"));
    EXPECT_TRUE(m_host.Designed().empty());
    // Four is the number of shipped sale templates, as the first test lists them, so the refused
    // name was not added on screen either.
    EXPECT_EQ(4u, Rows(page->List(CRptMgrDlg::IDC_LIST_SALE)).size());
    CDBAdapter::GetInstance()->ExecDML(L"DROP TRIGGER NoNewRpt");
}

TEST_F(RptMgrTest, EditAndAddRefuseWhatHasNoTemplateFile)
{
    // A catalogue row whose template was never installed, and a waybill whose file is gone.
    OpenCatalogue();
    // The row is inserted before the page is made, so that its sale list offers 无文件 for the pick
    // below.
    CDBAdapter::GetInstance()->ExecDML(
        L"INSERT INTO T_RptList(FuncName,RptName,RptTName,RptSetVal) VALUES('FKHXSD02','无文件','B_SALEBILL','')");
    // Only the file goes; the EMS row stays in the catalogue, so the express list still offers it.
    fs::remove(Path("Report/EMS.grf"));
    CRptMgrDlg* page = OpenManager();
    ASSERT_NE(nullptr, page);
    // The three cases with nothing chosen must come first, since a pick stays in its list for the
    // cases after it. The add from EMS likewise follows the edit of EMS on the same page.
    struct Case {
        const char* what;
        UINT list;          // a list to pick in first, or 0
        const wchar_t* pick;
        UINT button;
        const wchar_t* box; // null: command 113 with the pick
    } cases[] = {
        {"edit with nothing chosen", 0, nullptr, CRptMgrDlg::IDC_EDIT_SALE, L"请选择需要编辑的打印模板名称！"},
        {"edit of a waybill with nothing chosen", 0, nullptr, CRptMgrDlg::IDC_EDIT_EXPRESS, L"请选择需要编辑的打印模板！"},
        {"add of a waybill with nothing chosen", 0, nullptr, CRptMgrDlg::IDC_ADD_EXPRESS,
         L"您选择打印模板不存在，请先到应用超市下载！"},
        {"edit of a name without a file", CRptMgrDlg::IDC_LIST_SALE, L"无文件", CRptMgrDlg::IDC_EDIT_SALE,
         L"您当前选择的模板不存在，请联系Brenmora客服，帮您解决问题！"},
        {"edit of a waybill without a file", CRptMgrDlg::IDC_LIST_EXPRESS, L"EMS", CRptMgrDlg::IDC_EDIT_EXPRESS,
         L"您选择打印模板不存在，请先到应用超市下载！"},
        {"add from a waybill without a file", CRptMgrDlg::IDC_LIST_EXPRESS, L"EMS", CRptMgrDlg::IDC_ADD_EXPRESS,
         L"您选择打印模板不存在，请先到应用超市下载！"},
        {"edit of a shipped template", CRptMgrDlg::IDC_LIST_SALE, L"销售小票58", CRptMgrDlg::IDC_EDIT_SALE, nullptr},
        {"edit of a waybill", CRptMgrDlg::IDC_LIST_EXPRESS, L"顺丰快递", CRptMgrDlg::IDC_EDIT_EXPRESS, nullptr},
        {"edit of another template", CRptMgrDlg::IDC_LIST_OTHER, L"调拨单", CRptMgrDlg::IDC_EDIT_OTHER, nullptr},
    };
    std::vector<CString> designed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.list) Pick(page->List(c.list), c.pick);
        m_boxTexts.clear();
        if (c.box) Answer(1);
        ASSERT_TRUE(PumpUntilSettled(page->GetSafeHwnd()));
        ClickOn(*page->GetDlgItem(c.button));
        // Grows only where the template has a file, so after each refusal the comparison also
        // shows that no command was sent.
        if (!c.box) designed.push_back(c.pick);
        EXPECT_EQ(c.box ? std::vector<CString>{c.box} : std::vector<CString>{}, m_boxTexts);
        EXPECT_EQ(designed, m_host.Designed());
    }
    // The purchase add finds no 进货单 to copy.
    fs::remove(Path("Report/进货单.grf"));
    m_boxTexts.clear();
    Answer(1);
    // Only a box answer is queued, no name dialog script: the missing source is noticed before a
    // name is asked for.
    ClickOn(*page->GetDlgItem(CRptMgrDlg::IDC_ADD_PUR));
    EXPECT_EQ(std::vector<CString>{L"当前选中的模板文件不存在，无法新建！"}, m_boxTexts);
    EXPECT_EQ(0u, m_answers->Pending());
}

TEST_F(RptMgrTest, PictureOfTheTemplatePage)
{
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售单", L"PDF 文件");
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售单_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售单_Orientation", L"1");
    CRptMgrDlg* page = OpenManager();
    ASSERT_NE(nullptr, page);
    Pick(page->List(CRptMgrDlg::IDC_LIST_SALE), L"销售单");
    MouseAway();
    ASSERT_TRUE(PumpUntilSettled(m_shell->GetSafeHwnd()));
    // The shell is grabbed after painting has settled, because the checks below read single
    // pixels.
    const QImage shot = Grab(m_shell->GetSafeHwnd());
    EXPECT_TRUE(GrabToPng(m_shell->GetSafeHwnd(), OutputFolder() + "/print_template_manager.png"));
    // The title's ink sits in its band; the separator line runs to the right of it.
    bool titleInk = false;
    // Looks for one pixel darker than grey level 160 in the area x 250 to 329, y 32 to 47, and
    // stops at the first.
    for (int y = 32; y < 48 && !titleInk; ++y)
        for (int x = 250; x < 330 && !titleInk; ++x) titleInk = qGray(shot.pixel(x, y)) < 160;
    EXPECT_TRUE(titleInk);
    // x is the page's offset of 200 plus 400 within the page, well past the title. The colour has
    // to match exactly.
    EXPECT_EQ(qRgb(220, 224, 230), shot.pixel(200 + 400, 41));
}

// These tests use the real main window or a parent of their own instead of m_host, so they look at
// the page, the files or the started programs and not at Designed().
class RptDesignPageTest : public RptMgrTest {
protected:
    CRptDesginDlg* OpenDesigner(CVelMainDlg* main)
    {
        // The function has to be opened before its tab can be fetched by the same code. A missing
        // page, or one of another type, comes back as null for the caller to check.
        EXPECT_TRUE(main->OpenFunction(L"FRPTDESIGN", 1));
        Pump();
        return dynamic_cast<CRptDesginDlg*>(main->TabCtrl().GetTabPage(L"FRPTDESIGN"));
    }
};

TEST_F(RptDesignPageTest, WorkingCopyIsMadeOnceEditsAreSavedAndCopiesOnlyOpenNothing)
{
    CVelMainDlg* main = OpenMainWindow();
    CRptDesginDlg* page = OpenDesigner(main);
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(page->GetOpenPath().IsEmpty()) << "opened as a function, it shows no template";
    CRect client, designerRect;
    page->GetClientRect(&client);
    page->Designer().GetWindowRect(&designerRect);
    page->ScreenToClient(&designerRect);
    // Both rectangles are in the page's client coordinates, so being equal means that the designer
    // fills the page completely.
    EXPECT_EQ(client, designerRect);
    EXPECT_GT(client.Width(), 600);
    const std::string working = Path("Report/Desgin/销售单.grf");
    EXPECT_FALSE(fs::exists(working));

    // The name travels as a plain pointer in LPARAM. SendMessage returns only after the page has
    // handled it, so the text need not live any longer than the call.
    page->SendMessage(CRptDesginDlg::WM_OPEN_TEMPLATE, 0, reinterpret_cast<LPARAM>(L"销售单"));
    ASSERT_TRUE(PumpUntilSettled(page->GetSafeHwnd()));
    ASSERT_TRUE(fs::exists(working));
    EXPECT_EQ(ReadFileBytes(Path("Report/销售单.grf")), ReadFileBytes(working));
    EXPECT_EQ(CUtil::GetCurrentPath() + L"\\Report\\Desgin\\销售单.grf", page->GetOpenPath());
    // Item 1 of the report header is the title, which the rest of this test reads and edits; the
    // size check keeps at(1) from throwing.
    ASSERT_GE(page->Designer().GetTemplate().reportHeader.items.size(), 2u);
    EXPECT_EQ(L"销售单", page->Designer().GetTemplate().reportHeader.items.at(1).text);
    GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/print_template_designer.png");

    // A working copy edited elsewhere is what opens next time, never the shipped file.
    vel::report::Template t;
    ASSERT_TRUE(vel::report::LoadTemplateFile(vel::Utf8ToWide(working), t));
    // The title now differs from the shipped file, so a second copy over the working file would
    // show both in its bytes and in the designer.
    t.reportHeader.items.at(1).text = L"本店销售单";
    ASSERT_TRUE(vel::report::SaveTemplateFile(vel::Utf8ToWide(working), t));
    const std::string edited = ReadFileBytes(working);
    page->SendMessage(CRptDesginDlg::WM_OPEN_TEMPLATE, 0, reinterpret_cast<LPARAM>(L"销售单"));
    ASSERT_TRUE(PumpUntilSettled(page->GetSafeHwnd()));
    EXPECT_EQ(edited, ReadFileBytes(working));
    EXPECT_EQ(L"本店销售单", page->Designer().GetTemplate().reportHeader.items.at(1).text);

    // The user retypes the title and saves with Ctrl+S.
    CVelReportDesigner& designer = page->Designer();
    // An empty rectangle would mean that the title has no place on the canvas, and the click meant
    // to select it would hit something else.
    const CRect title = designer.ItemRect(CVelReportDesigner::BandReportHeader, 1);
    ASSERT_FALSE(title.IsRectEmpty());
    Click(designer.Canvas()->m_hWnd, title.CenterPoint());
    const HWND text = designer.GetDlgItem(CVelReportDesigner::PropText)->m_hWnd;
    Click(text);
    ::SendMessage(text, EM_SETSEL, 0, -1);
    TypeText(text, L"好运来销售单");
    EXPECT_TRUE(designer.IsModified());
    // The key goes to the canvas while the new title was typed into the property edit, so the save
    // has to include text entered there.
    KeyPress(designer.Canvas()->m_hWnd, 'S', false, true);
    ASSERT_TRUE(PumpUntilSettled(page->GetSafeHwnd()));
    EXPECT_FALSE(designer.IsModified());
    EXPECT_EQ(CString(L"打印模板保存成功！"), CVelToolTips::GetInstance()->GetText());
    // Read from disk again, since the designer's own state would not prove that the file was
    // written.
    ASSERT_TRUE(vel::report::LoadTemplateFile(vel::Utf8ToWide(working), t));
    EXPECT_EQ(L"好运来销售单", t.reportHeader.items.at(1).text);
    const std::string saved = ReadFileBytes(working);

    // A save that cannot write the copy says so and keeps the edits marked.
    designer.DoCommand(CVelReportDesigner::CmdDelete);
    EXPECT_TRUE(designer.IsModified());
    fs::remove(working);
    // A folder with the working copy's name takes its place, so the file cannot be opened for
    // writing and the save has to fail.
    fs::create_directory(working);
    KeyPress(designer.Canvas()->m_hWnd, 'S', false, true);
    ASSERT_TRUE(PumpUntilSettled(page->GetSafeHwnd()));
    EXPECT_TRUE(designer.IsModified());
    EXPECT_EQ(CString(L"打印模板保存失败！"), CVelToolTips::GetInstance()->GetText());
    // fs::remove deletes a folder only when it is empty, which also fits a save that left nothing
    // inside. The saved bytes are then put back, because later checks compare against them.
    fs::remove(working);
    WriteFileBytes(working, saved);

    // Dropped edits clear the modified flag and write nothing.
    designer.DoCommand(CVelReportDesigner::CmdDiscard);
    EXPECT_FALSE(designer.IsModified());
    EXPECT_EQ(saved, ReadFileBytes(working));


    // A template that is only a working copy (made in the manager) opens nothing here.
    fs::copy_file(Path("Report/销售单.grf"), Path("Report/Desgin/仅副本.grf"));
    const std::string copyBytes = ReadFileBytes(Path("Report/Desgin/仅副本.grf"));
    page->SendMessage(CRptDesginDlg::WM_OPEN_TEMPLATE, 0, reinterpret_cast<LPARAM>(L"仅副本"));
    ASSERT_TRUE(PumpUntilSettled(page->GetSafeHwnd()));
    EXPECT_TRUE(page->GetOpenPath().IsEmpty());
    EXPECT_TRUE(page->Designer().GetTemplate().reportHeader.items.empty());
    // With nothing open, a save could still hit the file just refused or the one open before it;
    // both are compared with their earlier bytes below.
    KeyPress(designer.Canvas()->m_hWnd, 'S', false, true);
    ASSERT_TRUE(PumpUntilSettled(page->GetSafeHwnd()));
    EXPECT_EQ(copyBytes, ReadFileBytes(Path("Report/Desgin/仅副本.grf")));
    EXPECT_EQ(saved, ReadFileBytes(working));
    // A working copy that cannot be read opens nothing, and a save leaves it as it is.
    WriteFileBytes(Path("Report/Desgin/进货单.grf"), "broken");
    // The shipped 进货单.grf does exist here, so it is the unreadable copy alone that stops the
    // opening. The copy is not replaced by the shipped file either.
    page->SendMessage(CRptDesginDlg::WM_OPEN_TEMPLATE, 0, reinterpret_cast<LPARAM>(L"进货单"));
    ASSERT_TRUE(PumpUntilSettled(page->GetSafeHwnd()));
    EXPECT_TRUE(page->GetOpenPath().IsEmpty());
    KeyPress(designer.Canvas()->m_hWnd, 'S', false, true);
    ASSERT_TRUE(PumpUntilSettled(page->GetSafeHwnd()));
    EXPECT_EQ("broken", ReadFileBytes(Path("Report/Desgin/进货单.grf")));
    // Null opens nothing too.
    page->SendMessage(CRptDesginDlg::WM_OPEN_TEMPLATE, 0, reinterpret_cast<LPARAM>(L"销售单"));
    // 销售单 is sent first so that a template is open; otherwise the path would already be empty and
    // the check would prove nothing.
    page->SendMessage(CRptDesginDlg::WM_OPEN_TEMPLATE, 0, 0);
    EXPECT_TRUE(page->GetOpenPath().IsEmpty());
}

// A page made with a template's name opens it at once.
TEST_F(RptDesignPageTest, APageMadeWithANameOpensItsTemplate)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 820, 560, nullptr, nullptr));
    CRptDesginDlg page(L"进货单", &host);
    ASSERT_TRUE(page.Create(&host));
    // No open message is sent: the name given to the constructor is enough, and the working copy
    // is already made when Create returns.
    EXPECT_EQ(CUtil::GetCurrentPath() + L"\\Report\\Desgin\\进货单.grf", page.GetOpenPath());
    EXPECT_EQ(ReadFileBytes(Path("Report/进货单.grf")), ReadFileBytes(Path("Report/Desgin/进货单.grf")));
    EXPECT_FALSE(page.Designer().GetTemplate().reportHeader.items.empty());
    // The child page is destroyed before its parent window.
    page.DestroyWindow();
    host.DestroyWindow();
}

// In the program the template page's edit button reaches the main window,
// which starts the designer program with the template's name.
TEST_F(RptDesignPageTest, TheSettingsTemplatePageStartsTheDesignerProgram)
{
    // The program is expected to be started from this path, so a file is put there before the main
    // window opens.
    WriteFileBytes(Path("VelRptDesign"), "#!/bin/sh\n");
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_TRUE(main->OpenFunction(L"FXTSZ01", 1));
    Pump();
    auto* shell = dynamic_cast<CSysSettingDlg*>(main->TabCtrl().GetTabPage(L"FXTSZ01"));
    ASSERT_NE(nullptr, shell);
    tagSettingItem* entry = shell->Navigation().GetItem(L"DYMB");
    ASSERT_NE(nullptr, entry);
    MouseAway();
    Click(shell->Navigation().GetSafeHwnd(), entry->rcItem.CenterPoint());
    Pump();
    auto* page = dynamic_cast<CRptMgrDlg*>(shell->CurrentPage());
    ASSERT_NE(nullptr, page);
    Pick(page->List(CRptMgrDlg::IDC_LIST_SALE), L"销售单");
    // Created just before the click, so that what it records comes from the edit button and not
    // from opening the window.
    ProcessRecorder processes;
    ASSERT_TRUE(PumpUntilSettled(page->GetSafeHwnd()));
    ClickOn(*page->GetDlgItem(CRptMgrDlg::IDC_EDIT_SALE));
    const auto started = processes.StartedPrograms();
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(Path("VelRptDesign"), started[0].program);
    // The template name is the only argument, as UTF-8 text and without folder or extension.
    EXPECT_EQ(std::vector<std::string>{"销售单"}, started[0].args);
}

} // namespace
} // namespace vel::testing
