// What the cloud-account window tests share: the main window over a stand-in
// cloud server, the windows' hooks installed and put back, and a user's
// hands (clicks and typing at a control of a dialog).
#pragma once

#include "ShellFixture.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "ProcessRecorder.h"
#include "ShellUi.h"
#include "StandInServer.h"
#include "UiQt.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "VelToolTips.h"
#include "admin/AdminWindows.h"
#include "admin/SysSettingDlg.h"
#include "cloud/CloudHost.h"

#include <map>
#include <string>

namespace vel::testing {

class CloudTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"127.0.0.1");
        CString port;
        port.Format(L"%d", m_server.Port());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", port);
        CVelServerUrlEx::LoadSettings();
        // The hooks and page makers are process-wide: what the other tests set is put back.
        m_savedHooks = CVelMainDlg::Hooks();
        m_savedMessages = CVelMainDlg::MessageHooks();
        m_savedPages = CSysSettingDlg::PageMakers();
        vel::admin::InstallAdminWindows();
        vel::cloud::InstallCloudWindows();
        vel::cloud::CountedEvents().clear();
        vel::cloud::SwitchCalls().clear();
        AddTestFunctions();
    }
    void TearDown() override
    {
        // The window's closing requests (usage upload, log-out) still reach the stand-in.
        if (m_dlg && m_dlg->IsWindow()) m_dlg->DestroyWindow();
        CVelToolTips::DestroyInstance();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", L"");
        CVelServerUrlEx::LoadSettings();
        ShellTest::TearDown();
        CVelMainDlg::Hooks() = m_savedHooks;
        CVelMainDlg::MessageHooks() = m_savedMessages;
        CSysSettingDlg::PageMakers() = m_savedPages;
        EXPECT_TRUE(m_server.Problems().empty()) << m_server.Problems().front();
    }

    CVelMainDlg* Main()
    {
        if (!m_main) m_main = OpenMainWindow();
        return m_main;
    }

    // The user clicks the control; the tip it shows is recorded and taken
    // away (a fading tip would keep every later wait busy).
    static void Press(CWnd* pDlg, UINT nID)
    {
        CWnd* w = pDlg->GetDlgItem(nID);
        ASSERT_NE(w, nullptr) << nID;
        ASSERT_TRUE(w->IsWindowVisible()) << "control " << nID << " is hidden";
        ASSERT_TRUE(w->IsWindowEnabled()) << "control " << nID << " is disabled";
        MouseAway();
        Click(w->GetSafeHwnd());
        Pump();
        CVelToolTips::DestroyInstance();
    }
    // Empties the edit and types the text into it.
    static void Type(CWnd* pDlg, UINT nID, const std::wstring& text)
    {
        CWnd* w = pDlg->GetDlgItem(nID);
        ASSERT_NE(w, nullptr) << nID;
        w->SetWindowText(L"");
        Click(w->GetSafeHwnd());
        if (!text.empty()) TypeText(w->GetSafeHwnd(), text);
    }
    static CString Text(CWnd* pDlg, UINT nID)
    {
        CString s;
        pDlg->GetDlgItem(nID)->GetWindowText(s);
        return s;
    }
    static bool Shown(CWnd* pDlg, UINT nID) { return pDlg->GetDlgItem(nID)->IsWindowVisible() != FALSE; }
    static CRect Place(CWnd* pDlg, UINT nID)
    {
        CRect rc;
        pDlg->GetDlgItem(nID)->GetWindowRect(&rc);
        pDlg->ScreenToClient(&rc);
        return rc;
    }
    // Tips shown since the last call.
    static std::vector<CString> TakeTips()
    {
        std::vector<CString> tips;
        tips.swap(vel::client::ShownToolTips());
        return tips;
    }

    // The current cloud-account row (the database's seed row) gets these values.
    void SetRow(const wchar_t* assignments)
    {
        Main();
        CString sql;
        sql.Format(L"UPDATE T_CloudUser SET %s WHERE IsCurrent=1", assignments);
        ExecSql(sql);
    }
    // The current cloud-account rows, and one column of the current one.
    static int CurrentRows()
    {
        return CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT count(*) FROM T_CloudUser WHERE IsCurrent=1");
    }
    static CString Current(const wchar_t* column)
    {
        CString sql;
        sql.Format(L"SELECT %s FROM T_CloudUser WHERE IsCurrent=1", column);
        return CDBAdapter::GetInstance()->ExecForScalarStr(sql);
    }
    int Timer(UINT_PTR id) { return vel::ui::TimerInterval(Main()->GetSafeHwnd(), id); }
    std::wstring Log() const { return ReadTextFile(Path("log1.txt")); }

    StandInServer m_server;
    ProcessRecorder m_processes;
    CVelMainDlg* m_main = nullptr;
    std::map<UINT, std::function<void(CVelMainDlg*)>> m_savedHooks;
    std::map<UINT, std::function<void(CVelMainDlg*, LPARAM)>> m_savedMessages;
    std::map<CString, CSysSettingDlg::PageMaker> m_savedPages;
};

} // namespace vel::testing
