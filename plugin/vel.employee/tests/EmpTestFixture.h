// A shop database in a fresh program folder, the recording host of a
// plug-in, scripted answers and a few employees for the tests of the
// employee plug-in.
#pragma once

#include "PacketTestFixture.h"
#include "PluginTestHost.h"
#include "UiTest.h"

#include "DBAdapter.h"
#include "EmpPluginDlg.h"
#include "EmployeeApp.h"
#include "VelImageMgr.h"
#include "VelPopupTips.h"
#include "VelToolBar.h"
#include "VelToolTips.h"

#include <filesystem>
#include <memory>
#include <set>

namespace vel::testing {

// The recording host, keeping for each command its first argument as a text
// (every command of these pages passes its code there) and the second as it
// is (the packed point of 107, the click point of 100).
class CEmpRecordingHost : public CRecordingPluginMain {
public:
    struct Command {
        int nCmd;
        CString text1;
        INT_PTR p2;
        // The second to fourth arguments read as texts, for the commands in textCommands.
        std::vector<CString> more;
    };
    using CRecordingPluginMain::CRecordingPluginMain;
    int OnPluginCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override
    {
        auto text = [](INT_PTR p) { return p ? CString(reinterpret_cast<const wchar_t*>(p)) : CString(); };
        Command c{nCmd, text(p1), p2, {}};
        if (textCommands.count(nCmd)) c.more = {text(p2), text(p3), text(p4)};
        commands.push_back(c);
        return 0;
    }
    // The commands of one code, in order.
    std::vector<Command> Of(int nCmd) const
    {
        std::vector<Command> found;
        for (const Command& c : commands)
            if (c.nCmd == nCmd) found.push_back(c);
        return found;
    }
    std::vector<Command> commands;
    // Commands whose further arguments are texts (the others pass numbers there).
    std::set<int> textCommands{101};
};

class EmpWindowTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        ASSERT_TRUE(m_hostWnd.CreateHost(1100, 700));
        m_host = std::make_unique<CEmpRecordingHost>(m_hostWnd.GetSafeHwnd());
        SetValue(L"_CURLOGIN", L"1");
        SetValue(L"_ISADMIN", L"1");
        SetValue(L"_VELSOFTVER", L"STD");
        // The skin: pictures of the pages and the dialogs' frame.
        if (const char* bin = std::getenv("VEL_BIN_DIR"))
            for (const char* folder : {"images", "mainframe"})
                if (std::filesystem::exists(std::string(bin) + "/" + folder))
                    std::filesystem::create_directory_symlink(std::string(bin) + "/" + folder, Path(folder));
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        CVelImageMgr::DestroyInstance();
        m_answers = std::make_unique<ScriptedAnswers>();
    }
    void TearDown() override
    {
        std::vector<HWND> tops;
        ::EnumWindows([](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&tops));
        for (HWND h : tops)
            if (h != m_main.GetSafeHwnd() && ::IsWindow(h)) ::DestroyWindow(h);
        Pump();
        EXPECT_EQ(0u, CVelEmployeeApp::Get().LiveObjects()) << "page objects left";
        EXPECT_EQ(0u, m_answers->Pending()) << "scripted answers left unused";
        m_answers.reset();
        m_host.reset();
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        CVelImageMgr::DestroyInstance();
        PacketTest::TearDown();
    }

    // Opens a function through the plug-in's entry, as the host does.
    template <class T> T* Open(const wchar_t* code)
    {
        CPluginItem* item = CVelEmployeeApp::Get().LoadPluginItem(m_host.get(), code);
        T* page = dynamic_cast<T*>(item);
        EXPECT_NE(nullptr, page) << CString(code).ToUtf8();
        if (page) {
            page->MoveWindow(0, 0, 1100, 700);
            page->ShowWindow(SW_SHOW);
            Pump();
        }
        return page;
    }
    // An employee row: name, number, operator flag, disabled flag; its ID.
    CString AddEmployee(const wchar_t* name, const wchar_t* no, int isUser = 1, int isDelete = 0)
    {
        CDBAdapter::GetInstance()->ExecBound(
            L"INSERT INTO T_User(UserName,EmployeeNo,IsUser,IsDelete) VALUES (?,?,?,?)", {name, no, isUser, isDelete});
        return CDBAdapter::GetInstance()->ScalarBound(L"SELECT ID FROM T_User WHERE UserName=?", {name});
    }
    // The codes a user holds, sorted.
    std::vector<CString> Codes(const CString& userID)
    {
        std::vector<CString> codes;
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
            L"SELECT PrivCode FROM T_User_Privilege WHERE UserID=? ORDER BY PrivCode", {std::wcstoll(userID, nullptr, 10)});
        for (; !q.eof(); q.nextRow()) codes.push_back(q.getStringField(0));
        return codes;
    }
    // Clicks a tool bar item as a user does: the pointer comes over it first.
    void ClickTool(CVelToolBar& bar, int id)
    {
        for (int i = 0; i < bar.GetItemCount(); ++i)
            if (bar.GetItem(i).nID == id) {
                ASSERT_FALSE(bar.GetItem(i).rcItem.IsRectEmpty()) << id;
                MouseAway();
                Pump();
                MouseMove(bar.GetSafeHwnd(), bar.GetItem(i).rcItem.CenterPoint());
                Pump();
                Click(bar.GetSafeHwnd(), bar.GetItem(i).rcItem.CenterPoint());
                Pump();
                return;
            }
        ADD_FAILURE() << "no item " << id;
    }
    CString ToolTipText() { return CVelToolTips::GetInstance() ? CVelToolTips::GetInstance()->GetText() : CString(); }
    // Saves a picture of the window for a look.
    void Picture(HWND h, const std::string& name) { EXPECT_TRUE(GrabToPng(h, OutputFolder() + "/" + name)); }

    CRecordingHostWnd m_hostWnd;
    std::unique_ptr<CEmpRecordingHost> m_host;
    std::unique_ptr<ScriptedAnswers> m_answers;
};

} // namespace vel::testing
