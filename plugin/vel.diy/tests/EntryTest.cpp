// The plug-in's entry: which code opens the form, the form's slot and the
// release of its object, the host's account record, a host without a window;
// and the same through the library loaded as the main program loads it.
#include "DiyTestFixture.h"

#include "LoadedPluginFixture.h"

namespace vel::testing {
namespace {

using DiyEntryTest = DiyTest;

// The expected answer is worked out here by hand instead of by calling ServesCode, so a change to
// the accepted codes shows up as a failure. "fgnfk01" tries the case and "FGNFK01 " a trailing
// blank, neither of which is forgiven.
TEST_F(DiyEntryTest, TheThreeCodesOpenTheFormAndNoOtherCodeOpensAnything)
{
    CVelDIYApp& app = CVelDIYApp::Get();
    for (const wchar_t* code : {L"", L"功能反馈", L"FGNFK01", L"fgnfk01", L"FGNFK01 ", L"FYGGL01"}) {
        SCOPED_TRACE(CString(code).ToUtf8());
        const bool served = CString(code).IsEmpty() || CString(code) == L"功能反馈" || CString(code) == L"FGNFK01";
        CPluginItem* item = app.LoadPluginItem(m_host.get(), code);
        ASSERT_EQ(served, item != nullptr);
        if (!item) {
            // A refused code returns before a form is constructed, so the slot and the object
            // count must both still be empty. A form left over from the round before would show
            // here too.
            EXPECT_EQ(nullptr, app.GetForm());
            EXPECT_EQ(0u, app.LiveObjects());
            continue;
        }
        // CPluginItem is the form's second base, so the way back from the item to the form goes
        // through dynamic_cast and not a plain reinterpretation of the pointer.
        auto* form = dynamic_cast<CFeedBackDlg*>(item);
        ASSERT_NE(nullptr, form);
        EXPECT_EQ(form, app.GetForm());
        EXPECT_EQ(form->GetSafeHwnd(), item->m_hPluginWnd);
        EXPECT_EQ(m_hostWnd.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
        EXPECT_EQ(m_host.get(), item->m_pPluginMain);
        // Left as constructed.
        EXPECT_TRUE(item->m_strFuncCode.IsEmpty());
        for (UINT id : {CFeedBackDlg::IDC_OPINION, CFeedBackDlg::IDC_CONTACT, CFeedBackDlg::IDC_PHONE, CFeedBackDlg::IDC_QQ,
                        CFeedBackDlg::IDC_ATTACHMENT, CFeedBackDlg::IDC_BROWSE, CFeedBackDlg::IDC_SUBMIT})
            EXPECT_NE(nullptr, ::GetDlgItem(item->m_hPluginWnd, id)) << id;
        // The form always agrees to close.
        for (int cmd : {110, 118, 101}) EXPECT_EQ(0, item->OnHostCommand(cmd, 0, 0, 0, 0));
        ::DestroyWindow(item->m_hPluginWnd);
        // The slot is emptied as the window goes, but the object is freed only once the window has
        // finished dying. The messages are therefore run before both are checked.
        Pump();
        EXPECT_EQ(nullptr, app.GetForm());
        EXPECT_EQ(0u, app.LiveObjects());
    }
}

TEST_F(DiyEntryTest, TheHostsAccountRecordReplacesTheStoredUserNameAndNothingElseDoes)
{
    // The row is written before the form opens, because the form takes its first user name from
    // it.
    SetCloudUser(L"shop_db");
    CFeedBackDlg* form = Open();
    ASSERT_NE(nullptr, form);
    EXPECT_EQ(CString(L"shop_db"), form->UserName());
    // Without a record nothing changes.
    EXPECT_EQ(0, form->OnHostCommand(102, 0, 0, 0, 0));
    EXPECT_EQ(CString(L"shop_db"), form->UserName());
    // Other commands with an argument are ignored.
    CStringArray other;
    // The array looks like a valid record, so a handler that went by the argument and not by the
    // command number would take this name and fail the check.
    other.Add(L"not_an_account");
    EXPECT_EQ(0, form->OnHostCommand(110, reinterpret_cast<INT_PTR>(&other), 0, 0, 0));
    EXPECT_EQ(CString(L"shop_db"), form->UserName());
    // Each command brings its own name. With the same name twice, command 100 would pass on the
    // value that 102 had left behind.
    for (int cmd : {102, 100}) {
        CStringArray record;
        record.SetSize(5);
        record.SetAt(0, cmd == 102 ? L"cloud_a" : L"cloud_b");
        // The second text is filled as well, so that reading the wrong position of the record
        // would be noticed.
        record.SetAt(1, L"secret");
        EXPECT_EQ(0, form->OnHostCommand(cmd, reinterpret_cast<INT_PTR>(&record), 0, 0, 0));
        EXPECT_EQ(CString(cmd == 102 ? L"cloud_a" : L"cloud_b"), form->UserName());
    }
}

TEST_F(DiyEntryTest, ClosingFreesTheFormAndAFreshOneReadsTheContactDataAgain)
{
    SetCloudUser(L"", L"李四", L"0571-1234", L"10001");
    CFeedBackDlg* form = Open(L"");
    ASSERT_NE(nullptr, form);
    EXPECT_EQ(CString(L"李四"), form->Contact().GetWindowStr());
    EXPECT_EQ(CString(L"0571-1234"), form->Phone().GetWindowStr());
    EXPECT_EQ(CString(L"10001"), form->QQ().GetWindowStr());
    EXPECT_EQ(1u, CVelDIYApp::Get().LiveObjects());
    // The tab closes: the host asks, then destroys the window.
    EXPECT_EQ(0, form->OnHostCommand(118, 0, 0, 0, 0));
    ::DestroyWindow(form->m_hPluginWnd);
    Pump();
    EXPECT_EQ(nullptr, CVelDIYApp::Get().GetForm());
    EXPECT_EQ(0u, CVelDIYApp::Get().LiveObjects());

    // The row changes while no form is open, and all three values differ from before. The number
    // 10001 must give way to an empty text, which a leftover value would not.
    SetCloudUser(L"", L"赵六", L"139", L"");
    CFeedBackDlg* again = Open(L"功能反馈");
    ASSERT_NE(nullptr, again);
    // The first form was opened with an empty code and this one with the Chinese name; both use
    // the same slot.
    EXPECT_EQ(again, CVelDIYApp::Get().GetForm());
    EXPECT_EQ(CString(L"赵六"), again->Contact().GetWindowStr());
    EXPECT_EQ(CString(L"139"), again->Phone().GetWindowStr());
    EXPECT_EQ(CString(L""), again->QQ().GetWindowStr());
}

TEST_F(DiyEntryTest, AHostWithoutAWindowGetsAMessageAndNothing)
{
    CRecordingPluginMain windowless(nullptr);
    // The answer is queued before the call because the message box is modal. TearDown expects no
    // answers left over, so the box must really have appeared.
    m_answers->MessageBox(IDOK);
    EXPECT_EQ(nullptr, CVelDIYApp::Get().LoadPluginItem(&windowless, L"FGNFK01"));
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"LoadPluginItem Error ,PluginMainWnd is NULL"), m_answers->MessageTexts()[0]);
    EXPECT_EQ(0u, CVelDIYApp::Get().LiveObjects());
}

// The library as the main program loads it, over a program folder whose
// database lacks the tables: loading adds them.
struct DiyLibrary {
    static constexpr const char* kPath = "Plugin/Vel.Diy/VelDIY.so";
    static constexpr const char* kTag = "veldiylib";
};
using LoadedDiyPluginTest = LoadedPluginTest<DiyLibrary>;

TEST_F(LoadedDiyPluginTest, LoadingAddsTheCloudAccountTableAndItsRow)
{
    CppSQLite3DB db;
    db.open(CString((s_folder + "/VelDB.db").c_str()));
    // CppSQLite3 throws when a table does not exist, so a count of 0 also proves that Unrelated is
    // still there after the library added its own tables.
    EXPECT_EQ(0, db.execScalar(L"SELECT COUNT(*) FROM Unrelated"));
    // Exactly one current row has to exist: an UPDATE with WHERE IsCurrent=1, like the fixture's,
    // changes nothing without it.
    EXPECT_EQ(1, db.execScalar(L"SELECT COUNT(*) FROM T_CloudUser WHERE IsCurrent=1"));
    db.close();
}

TEST_F(LoadedDiyPluginTest, OpensTheFormForItsCodesAndEscapeLeavesItOpen)
{
    for (const wchar_t* code : {L"", L"功能反馈", L"FGNFK01", L"fgnfk01"}) {
        SCOPED_TRACE(CString(code).ToUtf8());
        const bool served = CString(code) != L"fgnfk01";
        CPluginItem* item = s_plugin->LoadItem(m_host.get(), code);
        ASSERT_EQ(served, item != nullptr);
        if (!item) continue;
        EXPECT_TRUE(::IsWindow(item->m_hPluginWnd));
        EXPECT_EQ(m_hostWnd.GetSafeHwnd(), ::GetParent(item->m_hPluginWnd));
        // The form is reached through its window handle and control ids here, with no cast to its
        // class.
        HWND opinion = ::GetDlgItem(item->m_hPluginWnd, CFeedBackDlg::IDC_OPINION);
        ASSERT_NE(nullptr, opinion);
        MSG msg{};
        msg.hwnd = opinion;
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_ESCAPE;
        // The key is handed straight to the library's message filter and not posted. The answer 1
        // means the filter has consumed it.
        EXPECT_EQ(1, s_plugin->PreTranslate(&msg));
        Pump();
        EXPECT_TRUE(::IsWindow(item->m_hPluginWnd));
        ::DestroyWindow(item->m_hPluginWnd);
        Pump();
    }
}

TEST_F(LoadedDiyPluginTest, AHostWithoutAWindowGetsAMessage)
{
    // This test brings its own scripted answers, which must be in place before LoadItem shows its
    // modal message.
    ScriptedAnswers answers;
    answers.MessageBox(IDOK);
    CRecordingPluginMain windowless(nullptr);
    EXPECT_EQ(nullptr, s_plugin->LoadItem(&windowless, L""));
    ASSERT_EQ(1u, answers.MessageTexts().size());
    EXPECT_EQ(CString(L"LoadPluginItem Error ,PluginMainWnd is NULL"), answers.MessageTexts()[0]);
}

} // namespace
} // namespace vel::testing
