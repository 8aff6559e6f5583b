// A shop database in a fresh program folder, the recording host of a
// plug-in, scripted answers and a few employees for the tests of the
// employee plug-in.
#pragma once

#include "PluginWindowFixture.h"
#include "ToolBarClick.h"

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

class EmpWindowTest : public PluginWindowTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        ASSERT_TRUE(m_hostWnd.CreateHost(1100, 700));
        m_host = std::make_unique<CEmpRecordingHost>(m_hostWnd.GetSafeHwnd());
        SetValue(L"_VELSOFTVER", L"STD");
        // The skin: pictures of the pages and the dialogs' frame.
        PrepareWindows({"images", "mainframe"}, false);
    }
    void TearDown() override
    {
        CloseWindows([] { return CVelEmployeeApp::Get().LiveObjects(); });
        m_host.reset();
        EndWindows(false);
        PacketTest::TearDown();
    }

    // Opens a function through the plug-in's entry, as the host does.
    template <class T> T* Open(const wchar_t* code) { return OpenPage<T>(CVelEmployeeApp::Get(), m_host.get(), code); }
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
    void ClickTool(CVelToolBar& bar, int id) { ClickToolItem(bar, id); }

    CRecordingHostWnd m_hostWnd;
    std::unique_ptr<CEmpRecordingHost> m_host;
};

} // namespace vel::testing
