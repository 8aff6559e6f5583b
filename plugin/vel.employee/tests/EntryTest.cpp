// The plug-in's entry: which code opens which page, the page slots, the
// release of a page's object, a host without a window; and the same through
// the library loaded as the main program loads it, over a program folder
// whose database lacks the tables.
#include "EmpTestFixture.h"

#include "EmpMainDlg.h"
#include "EmpEditDlg.h"
#include "EmpListDlg.h"
#include "LoadedPluginFixture.h"

namespace vel::testing {
namespace {

using EntryTest = EmpWindowTest;

TEST_F(EntryTest, EachCodeOpensItsPageOrNothing)
{
    struct Case {
        const wchar_t* code;
        const char* kind; // "home", "list", "editor" or null for no page
        const wchar_t* slot;
    };
    const Case cases[] = {
        {L"", "home", L"FYGGL01"},         {L"FYGGL01", "home", L"FYGGL01"}, {L"FYGLB01", "list", L"FYGLB01"},
        {L"FXJYG01", "editor", L"FXJYG01"}, {L"fyggl01", nullptr, nullptr},  {L"FYGGL01 ", nullptr, nullptr},
        {L"FBONUSSET", nullptr, nullptr},
    };
    CVelEmployeeApp& app = CVelEmployeeApp::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        CPluginItem* item = app.LoadPluginItem(m_host.get(), c.code);
        if (!c.kind) {
            EXPECT_EQ(nullptr, item);
            continue;
        }
        ASSERT_NE(nullptr, item);
        auto* page = dynamic_cast<CEmpPluginDlg*>(item);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(std::string(c.kind) == "home", dynamic_cast<CEmpMainDlg*>(page) != nullptr);
        EXPECT_EQ(std::string(c.kind) == "list", dynamic_cast<CEmpListDlg*>(page) != nullptr);
        EXPECT_EQ(std::string(c.kind) == "editor", dynamic_cast<CEmpEditDlg*>(page) != nullptr);
        EXPECT_EQ(CString(c.code), item->m_strFuncCode);
        EXPECT_EQ(m_host.get(), item->m_pPluginMain);
        EXPECT_EQ(page->GetSafeHwnd(), item->m_hPluginWnd);
        EXPECT_EQ(m_hostWnd.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
        EXPECT_EQ(page, app.GetSlot(c.slot));
        // Every host command is answered with 0: the page always agrees to close.
        for (int cmd : {110, 118, 101}) EXPECT_EQ(0, item->OnHostCommand(cmd, 0, 0, 0, 0));
    }
    EXPECT_EQ(4u, app.LiveObjects());
}

TEST_F(EntryTest, ClosingAPageEmptiesItsSlotAndFreesItsObject)
{
    CVelEmployeeApp& app = CVelEmployeeApp::Get();
    CPluginItem* list = app.LoadPluginItem(m_host.get(), L"FYGLB01");
    CPluginItem* home = app.LoadPluginItem(m_host.get(), L"");
    ASSERT_TRUE(list && home);
    EXPECT_EQ(2u, app.LiveObjects());
    ::DestroyWindow(list->m_hPluginWnd);
    EXPECT_EQ(nullptr, app.GetSlot(L"FYGLB01"));
    EXPECT_EQ(1u, app.LiveObjects());
    EXPECT_EQ(dynamic_cast<CEmpPluginDlg*>(home), app.GetSlot(L"FYGGL01"));

    // A home page made outside the entry and closed leaves the real one in its slot.
    auto* stray = new CEmpMainDlg;
    ASSERT_TRUE(stray->Create(CEmpMainDlg::IDD, &m_hostWnd));
    stray->DestroyWindow();
    delete stray;
    EXPECT_EQ(dynamic_cast<CEmpPluginDlg*>(home), app.GetSlot(L"FYGGL01"));

    ::DestroyWindow(home->m_hPluginWnd);
    EXPECT_EQ(nullptr, app.GetSlot(L"FYGGL01"));
    EXPECT_EQ(0u, app.LiveObjects());
    // Opened again: a fresh page in the slot.
    CPluginItem* again = app.LoadPluginItem(m_host.get(), L"FYGGL01");
    ASSERT_NE(nullptr, again);
    EXPECT_TRUE(::IsWindow(again->m_hPluginWnd));
    EXPECT_EQ(dynamic_cast<CEmpPluginDlg*>(again), app.GetSlot(L""));
    EXPECT_EQ(1u, app.LiveObjects());
}

TEST_F(EntryTest, AHostWithoutAWindowGetsAMessageAndNothing)
{
    CRecordingPluginMain windowless(nullptr);
    m_answers->MessageBox(IDOK);
    EXPECT_EQ(nullptr, CVelEmployeeApp::Get().LoadPluginItem(&windowless, L"FYGGL01"));
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"LoadPluginItem Error ,PluginMainWnd is NULL"), m_answers->MessageTexts()[0]);
    EXPECT_EQ(0u, CVelEmployeeApp::Get().LiveObjects());
}

// The library as the main program loads it. Its folder's database has none
// of the shop's tables: loading adds them.
struct EmployeeLibrary {
    static constexpr const char* kPath = "Plugin/Vel.Employee/VelEmployee.so";
    static constexpr const char* kTag = "velemplib";
};
using LoadedEmployeePluginTest = LoadedPluginTest<EmployeeLibrary>;

TEST_F(LoadedEmployeePluginTest, LoadingAddsTheMissingTables)
{
    CppSQLite3DB db;
    db.open(CString((s_folder + "/VelDB.db").c_str()));
    EXPECT_EQ(0, db.execScalar(L"SELECT COUNT(*) FROM Unrelated"));
    EXPECT_EQ(2, db.execScalar(L"SELECT COUNT(*) FROM T_User"));
    EXPECT_EQ(CString(L"01"), db.execScalarStr(L"SELECT Code FROM T_Privilege WHERE ID=1"));
    EXPECT_EQ(0, db.execScalar(L"SELECT COUNT(*) FROM T_BonusSetting"));
    db.close();
}

TEST_F(LoadedEmployeePluginTest, OpensThePagesOfItsCodes)
{
    struct Case {
        const wchar_t* code;
        int control; // a control only that page has; 0 for no page
    };
    const Case cases[] = {
        {L"", CEmpMainDlg::IDC_FUNCS},           {L"FYGGL01", CEmpMainDlg::IDC_FUNCS},
        {L"FYGLB01", CEmpListDlg::IDC_LIST},    {L"FXJYG01", CEmpEditDlg::IDC_OPERATOR},
        {L"fyggl01", 0},                        {L"FYGGL01 ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        CPluginItem* item = s_plugin->LoadItem(m_host.get(), c.code);
        ASSERT_EQ(c.control != 0, item != nullptr);
        if (!item) continue;
        EXPECT_EQ(CString(c.code), item->m_strFuncCode);
        EXPECT_TRUE(::IsWindow(item->m_hPluginWnd));
        EXPECT_EQ(m_hostWnd.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
        EXPECT_NE(nullptr, ::GetDlgItem(item->m_hPluginWnd, c.control));
        ::DestroyWindow(item->m_hPluginWnd);
        Pump();
    }
    // A page closed and opened again works as the first.
    CPluginItem* again = s_plugin->LoadItem(m_host.get(), L"FYGGL01");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(0, again->OnHostCommand(110, 0, 0, 0, 0));
    // Keys of its windows pass its pre-translation: Escape does not close the page.
    MSG msg{};
    msg.hwnd = ::GetDlgItem(again->m_hPluginWnd, CEmpMainDlg::IDC_FUNCS);
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_ESCAPE;
    s_plugin->PreTranslate(&msg);
    Pump();
    EXPECT_TRUE(::IsWindow(again->m_hPluginWnd));
}

TEST_F(LoadedEmployeePluginTest, AHostWithoutAWindowGetsAMessage)
{
    ScriptedAnswers answers;
    answers.MessageBox(IDOK);
    CRecordingPluginMain windowless(nullptr);
    EXPECT_EQ(nullptr, s_plugin->LoadItem(&windowless, L""));
    ASSERT_EQ(1u, answers.MessageTexts().size());
    EXPECT_EQ(CString(L"LoadPluginItem Error ,PluginMainWnd is NULL"), answers.MessageTexts()[0]);
}

} // namespace
} // namespace vel::testing
