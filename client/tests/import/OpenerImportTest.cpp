// The import dialog opened from the windows that offer it, over the build's
// own plug-ins: the product list's two import buttons send 5030/101 with
// their kinds to the main window, whose dialog then imports a sheet a
// spreadsheet program saved.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "ToolBarClick.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelPopupTips.h"
#include "VelToolBar.h"
#include "VelToolTips.h"
#include "admin/AdminWindows.h"
#include "import/DataImport.h"

#include <filesystem>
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

    // The tool bar of the shown plug-in page whose class is named so.
    static CVelToolBar* PageToolBar(CVelMainDlg* main, const char* page)
    {
        struct Search {
            const char* page;
            CVelToolBar* bar = nullptr;
        } search{page};
        ::EnumChildWindows(main->m_hWnd, [](HWND h, LPARAM lp) {
            auto* s = reinterpret_cast<Search*>(lp);
            auto* bar = dynamic_cast<CVelToolBar*>(CWnd::FromHandlePermanent(h));
            if (bar == nullptr || !::IsWindowVisible(h)) return TRUE;
            for (HWND p = ::GetParent(h); p != nullptr; p = ::GetParent(p)) {
                const CWnd* w = CWnd::FromHandlePermanent(p);
                if (w && std::string(typeid(*w).name()).find(s->page) != std::string::npos) {
                    s->bar = bar;
                    return FALSE;
                }
            }
            return TRUE;
        }, reinterpret_cast<LPARAM>(&search));
        return search.bar;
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

TEST_F(OpenerImportTest, TheProductListsButtonsOpenTheImportOfTheirKind)
{
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(main->OpenFunction(L"FHPLB01", 1));
    CVelToolBar* bar = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (bar = PageToolBar(main, "CProdListDlg")) != nullptr; }))
        << "the product list never showed";
    struct Case {
        const wchar_t* button;
        int kind;
        const char* file; // imported; none: the dialog is cancelled
        int added;        // products
    };
    const Case cases[] = {
        {L"导入服务", 8, "services.xls", 2},
        {L"导入", 3, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.button).ToUtf8());
        const int before = CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT COUNT(*) FROM T_Prod");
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
        EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT COUNT(*) FROM T_Prod") - before, c.added);
    }
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdName||':'||TypeFlag, ',') FROM (SELECT * FROM T_Prod WHERE ProdName IN "
                     L"('洗车','O’Neil保养') ORDER BY ProdCode)"),
              CString(L"洗车:16,O’Neil保养:16"));
    // The service import's result box was shown; the cancelled one showed none.
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_EQ(m_boxTexts[0], CString(L"您共处理2条记录,其中：2条增加，0条更新！"));
}

} // namespace
} // namespace vel::testing
