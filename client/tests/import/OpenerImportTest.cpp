// The import dialog opened from the windows that offer it, over the build's
// own plug-ins: the product list's two import buttons and the member card
// list's send 5030/101 with their kinds to the main window, whose dialog
// then imports a sheet a spreadsheet program saved.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "ToolBarClick.h"
#include "Util.h"
#include "VelListCtrl.h"
#include "VelMainBLL.h"
#include "VelPopupTips.h"
#include "VelToolBar.h"
#include "VelToolTips.h"
#include "admin/AdminWindows.h"
#include "import/DataImport.h"

#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

class OpenerImportTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        vel::admin::InstallAdminWindows();
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin) << "VEL_BIN_DIR names the program folder of the build";
        for (const auto& e : fs::directory_iterator(std::string(bin) + "/Plugin"))
            if (!fs::exists(Path("Plugin") + "/" + e.path().filename().string()))
                fs::create_directory_symlink(e.path(), Path("Plugin") + "/" + e.path().filename().string());
        CDBAdapter* db = CDBAdapter::GetInstance();
        CDBStartupHooks hooks;
        hooks.runRepairs = [] { CVelMainBLL::RunDataRepairs(); };
        db->StartUpDatabase(hooks);
        CDBAdapter::DestroyInstance();
    }
    void TearDown() override
    {
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        ShellTest::TearDown();
    }

    // The first shown child window of the parent that matches.
    static CWnd* ShownChild(HWND parent, const std::function<bool(CWnd*)>& match)
    {
        struct Search {
            const std::function<bool(CWnd*)>& match;
            CWnd* found = nullptr;
        } search{match};
        ::EnumChildWindows(parent, [](HWND h, LPARAM lp) {
            auto* s = reinterpret_cast<Search*>(lp);
            CWnd* w = CWnd::FromHandlePermanent(h);
            if (w == nullptr || !::IsWindowVisible(h) || !s->match(w)) return TRUE;
            s->found = w;
            return FALSE;
        }, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // The shown child window of the main window whose class is named so.
    static CWnd* ShownWindow(CVelMainDlg* main, const char* name)
    {
        return ShownChild(main->m_hWnd, [name](CWnd* w) { return std::string(typeid(*w).name()).find(name) != std::string::npos; });
    }
    // The tool bar of the shown plug-in page whose class is named so.
    static CVelToolBar* PageToolBar(CVelMainDlg* main, const char* page)
    {
        CWnd* shown = ShownWindow(main, page);
        if (shown == nullptr) return nullptr;
        return dynamic_cast<CVelToolBar*>(
            ShownChild(shown->m_hWnd, [](CWnd* w) { return dynamic_cast<CVelToolBar*>(w) != nullptr; }));
    }
    // Presses the button of the caption, on the bar or, where the bar is too
    // narrow for it, in the "更多操作" menu.
    void PressTool(CVelToolBar& bar, const wchar_t* caption)
    {
        // The buttons and the menu's arrow take their places when the bar paints.
        bar.Invalidate(FALSE);
        bar.UpdateWindow();
        Pump();
        for (int i = 0; i < bar.GetItemCount(); ++i)
            if (bar.GetItem(i).strCaption == caption && !bar.GetItem(i).rcItem.IsRectEmpty())
                return ClickToolButton(bar, bar.GetItem(i).nID);
        ASSERT_TRUE(bar.IsMoreShown()) << "no button " << CString(caption).ToUtf8();
        EXPECT_TRUE(ChooseMoreTool(*m_answers, bar, caption)) << CString(caption).ToUtf8();
    }
    static CString Scalar(const CString& sql) { return CDBAdapter::GetInstance()->ExecForScalarStr(sql); }

    KeptMainHooks m_keptHooks;
};

TEST_F(OpenerImportTest, EachOpenersButtonOpensTheImportOfItsKind)
{
    // The member import asks for the shop's name first when it has none.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"本店");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"YLYSHOPCODE", L"");
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    struct Case {
        const wchar_t* function; // the page that offers the button
        const char* page;
        const wchar_t* button;
        int kind;
        const char* file; // imported; none: the dialog is cancelled
        const wchar_t* table;
        int added; // rows of the table
        const wchar_t* box;
    };
    const Case cases[] = {
        {L"FHPLB01", "CProdListDlg", L"导入服务", 8, "services.xls", L"T_Prod", 2,
         L"您共处理2条记录,其中：2条增加，0条更新！"},
        {L"FHPLB01", "CProdListDlg", L"导入", 3, nullptr, L"T_Prod", 0, nullptr},
        {L"FHYKKJL", "CCustCardListDlg", L"导入会员卡", 12, "members.xls", L"T_VipCard", 2,
         L"您共处理3条记录,其中：2条增加，0条更新,1条无效，失效卡号见日志文件！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.button).ToUtf8());
        ASSERT_TRUE(main->OpenFunction(c.function, 1));
        CVelToolBar* bar = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (bar = PageToolBar(main, c.page)) != nullptr; })) << c.page << " never showed";
        const CString count = CString(L"SELECT COUNT(*) FROM ") + c.table;
        const int before = CDBAdapter::GetInstance()->ExecForScalarInt(count);
        m_boxTexts.clear();
        int kind = 0;
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CDataImport*>(d);
            ASSERT_NE(nullptr, dlg) << "another dialog than the import";
            kind = dlg->m_nKind;
            if (c.file == nullptr) {
                Click(dlg->GetDlgItem(IDCANCEL)->GetSafeHwnd());
                return;
            }
            m_answers->File(CString((std::string(VEL_IMPORT_FIXTURES) + "/" + c.file).c_str()).GetString());
            Click(dlg->GetDlgItem(CDataImport::IDC_BROWSE)->GetSafeHwnd());
            Pump();
            Answer(1);
            Click(dlg->GetDlgItem(CDataImport::IDC_IMPORT)->GetSafeHwnd());
            Pump();
        });
        PressTool(*bar, c.button);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarInt(count) - before, c.added);
        // A cancelled import shows no result box.
        EXPECT_EQ(m_boxTexts.empty() ? CString() : m_boxTexts.back(), CString(c.box ? c.box : L""));
    }
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdName||':'||TypeFlag, ',') FROM (SELECT * FROM T_Prod WHERE ProdName IN "
                     L"('洗车','O’Neil保养') ORDER BY ProdCode)"),
              CString(L"洗车:16,O’Neil保养:16"));
    EXPECT_EQ(Scalar(L"SELECT group_concat(v, ',') FROM (SELECT c.CustName||':'||v.CardNo AS v FROM T_VipCard v JOIN "
                     L"T_Customer c ON c.CustCode=v.CustCode WHERE c.CustName IN ('张三','李四') ORDER BY c.CustName)"),
              CString(L"张三:003100000001,李四:0031A0000002"));
}

TEST_F(OpenerImportTest, TheCategoryEditorsImportButtonOpensTheCategoryImport)
{
    // The product editor's "..." beside the category opens the category
    // editor, whose "导入" sends 5030/101 with kind 13 and then reloads.
    const int kTypeEdit = 4107, kImport = 4101, kList = 4104, kNameColumn = 1;
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(main->OpenFunction(L"FXJHP02", 1));
    CWnd* editor = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (editor = ShownWindow(main, "CProdEditExDlg")) != nullptr; }))
        << "the product editor never showed";
    const CString count = L"SELECT COUNT(*) FROM T_ProdType WHERE TypeType=0 AND ProdTypeName IN ('饮料','零食','日用')";
    const int before = CDBAdapter::GetInstance()->ExecForScalarInt(count);
    std::string opened;
    int kind = 0;
    m_answers->Dialog([&](CDialog* types) {
        opened = typeid(*types).name();
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CDataImport*>(d);
            ASSERT_NE(nullptr, dlg) << "another dialog than the import";
            kind = dlg->m_nKind;
            m_answers->File(CString((std::string(VEL_IMPORT_FIXTURES) + "/categories.xlsx").c_str()).GetString());
            Click(dlg->GetDlgItem(CDataImport::IDC_BROWSE)->GetSafeHwnd());
            Pump();
            Answer(1);
            Click(dlg->GetDlgItem(CDataImport::IDC_IMPORT)->GetSafeHwnd());
            Pump();
        });
        auto* list = dynamic_cast<CVelListCtrl*>(types->GetDlgItem(kList));
        ASSERT_NE(nullptr, list);
        auto listed = [&] {
            int n = 0;
            for (int i = 0; i < list->GetItemCount(); ++i)
                for (const wchar_t* name : {L"饮料", L"零食", L"日用"}) n += list->GetItemText(i, kNameColumn) == name;
            return n;
        };
        const int listedBefore = listed();
        ASSERT_NE(nullptr, types->GetDlgItem(kImport));
        Click(types->GetDlgItem(kImport)->GetSafeHwnd());
        Pump();
        // The editor reloaded its list after the import.
        EXPECT_EQ(listed() - listedBefore, 3);
        types->EndDialog(IDCANCEL);
    });
    ASSERT_NE(nullptr, editor->GetDlgItem(kTypeEdit));
    Click(editor->GetDlgItem(kTypeEdit)->GetSafeHwnd());
    Pump();
    EXPECT_NE(opened.find("CProdTypeEditDlg"), std::string::npos) << opened;
    EXPECT_EQ(kind, 13);
    EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarInt(count) - before, 3);
    ASSERT_FALSE(m_boxTexts.empty());
    EXPECT_EQ(m_boxTexts.back(), CString(L"您共处理3条记录！"));
}

} // namespace
} // namespace vel::testing
