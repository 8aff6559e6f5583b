// A shop database in a fresh program folder, the plug-in's host, a
// recording main window, scripted answers and a few customers and accounts
// for the windows of the customer plug-in.
#pragma once

#include "PacketTestFixture.h"
#include "PluginTestHost.h"
#include "UiTest.h"

#include "CustomerApp.h"
#include "CustPluginDlg.h"
#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "SqlEscape.h"
#include "VelImageMgr.h"
#include "VelPopupTips.h"
#include "VelSelectWnd.h"
#include "../../testhost/ToolBarClick.h"
#include "VelToolTips.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace vel::testing {

class CustWindowTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        ASSERT_TRUE(m_mainRec.CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 1200, 800, nullptr, nullptr));
        CUtil::SetVelMainDlgHwnd(m_mainRec.GetSafeHwnd());
        ASSERT_TRUE(m_content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1100, 700, nullptr, nullptr));
        m_host.m_hMainWnd = m_content.GetSafeHwnd();
        SetValue(L"_CURLOGIN", L"1");
        SetValue(L"_ISADMIN", L"1");
        SetValue(L"_VELSOFTVER", L"STD");
        if (const char* bin = std::getenv("VEL_BIN_DIR"))
            for (const char* folder : {"images"})
                if (std::filesystem::exists(std::string(bin) + "/" + folder))
                    std::filesystem::create_directory_symlink(std::string(bin) + "/" + folder, Path(folder));
        std::filesystem::create_directories(Path("Report"));
        CPrintDBAdapter::RecreatePrintDB(Folder() + L"/PrintDB.db");
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        CVelImageMgr::DestroyInstance();
        m_answers = std::make_unique<ScriptedAnswers>();
        Exec(L"DELETE FROM T_Account");
        Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',100,1,0),(2,'银行',100,0,0)");
    }
    void TearDown() override
    {
        std::vector<HWND> tops;
        ::EnumWindows([](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&tops));
        for (HWND h : tops)
            if (h != m_main.GetSafeHwnd() && h != m_mainRec.GetSafeHwnd() && ::IsWindow(h)) ::DestroyWindow(h);
        Pump();
        EXPECT_EQ(0u, CVelCustomerApp::Get().LiveObjects()) << "window objects left";
        EXPECT_EQ(0u, m_answers->Pending()) << "scripted answers left unused";
        m_answers.reset();
        m_mainRec.DestroyWindow();
        CPrintDBAdapter::GetInstance()->CloseDB();
        CPrintDBAdapter::DestroyInstance();
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        CVelImageMgr::DestroyInstance();
        PacketTest::TearDown();
    }

    // Opens a function through the plug-in's entry, as the host does.
    template <class T> T* Open(const wchar_t* code)
    {
        CPluginItem* item = CVelCustomerApp::Get().LoadPluginItem(&m_host, code);
        T* page = dynamic_cast<T*>(item);
        EXPECT_NE(nullptr, page) << CString(code).ToUtf8();
        if (page) {
            page->MoveWindow(0, 0, 1100, 700);
            page->ShowWindow(SW_SHOW);
            Pump();
        }
        return page;
    }
    // Opened, and what the window does a moment after it opens (its list
    // loaded, the keyboard given to its first field) done: a timer of the
    // window's own, however late a busy machine fires it.
    template <class T> T* OpenSettled(const wchar_t* code)
    {
        T* page = Open<T>(code);
        if (!page) return page;
        std::vector<UINT_PTR> timers;
        if constexpr (requires { T::TIMER_FOCUS; }) timers.push_back(T::TIMER_FOCUS);
        if constexpr (requires { T::TIMER_LOAD; }) timers.push_back(T::TIMER_LOAD);
        if constexpr (requires { T::TIMER_QUERY; }) timers.push_back(T::TIMER_QUERY);
        if constexpr (requires { T::TIMER_REFRESH; }) timers.push_back(T::TIMER_REFRESH);
        EXPECT_TRUE(PumpUntilTimersFired(page->m_hWnd, timers))
            << CString(code).ToUtf8() << ": the window's opening timers did not fire in " << kEventBoundMs << " ms";
        return page;
    }
    // A customer of the list: code, name, search code, owed now, opening owed, balance, category, telephone.
    void AddCustomer(const wchar_t* code, const wchar_t* name, double cur = 0, double init = 0, double bal = 0,
                     const wchar_t* type = L"", const wchar_t* tel = L"", const wchar_t* search = nullptr)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,BalanceAmount,"
                   L"InitBalAmount,VipTypeName,Tel,IsDelete,IsDisable) VALUES (1,'%s','%s','%s',%f,%f,%f,0,'%s','%s',0,0)",
                   SqlEscape(code).GetString(), SqlEscape(name).GetString(), SqlEscape(search ? search : code).GetString(), cur,
                   init, bal, SqlEscape(type).GetString(), SqlEscape(tel).GetString());
        Exec(sql);
    }
    // A shipped print template into this program folder's Report folder.
    void CopyReport(const char* name)
    {
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin);
        std::filesystem::copy_file(std::string(bin) + "/Report/" + name + ".grf", Path(std::string("Report/") + name + ".grf"));
    }
    // Upload notices (5033 with 1, 1013) that reached the recording main
    // window since the last call, dispatched or still queued.
    int Notices()
    {
        MSG msg;
        while (::PeekMessage(&msg, m_mainRec.GetSafeHwnd(), 5033, 5033, PM_REMOVE)) ::DispatchMessage(&msg);
        int n = 0;
        for (const MainMessage& m : m_mainRec.notices) {
            EXPECT_EQ(1u, m.wParam);
            EXPECT_EQ(1013, m.lParam);
            ++n;
        }
        m_mainRec.notices.clear();
        return n;
    }
    double Num(const CString& sql) { return std::wcstod(Scalar(sql), nullptr); }
    CString ToolTipText() { return CVelToolTips::GetInstance() ? CVelToolTips::GetInstance()->GetText() : CString(); }
    CString PopupText() { return CVelPopupTips::GetInstance() ? CVelPopupTips::GetInstance()->GetText() : CString(); }
    // The text of a printed PDF below the program folder, as pdftotext reads it.
    std::string PdfText(const std::string& relative)
    {
        std::string text;
        if (FILE* p = ::popen(("pdftotext -layout '" + Path(relative) + "' -").c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
            ::pclose(p);
        }
        return text;
    }
    // Picks the row of a selector's drop list that shows the text, as a user
    // opens the list and clicks the row.
    void PickInSelector(CVelSelectWnd& s, const wchar_t* text)
    {
        MouseAway();
        Click(s.GetSafeHwnd(), s.GetDropBtnRect().CenterPoint());
        ASSERT_TRUE(PumpUntil([&] { return s.GetDropWnd().IsWindowVisible() != FALSE; })) << CString(text).ToUtf8();
        CVelListCtrl& grid = s.GetDropWnd().Grid();
        int line = -1;
        for (int i = 0; i < grid.GetItemCount() && line < 0; ++i)
            for (int c = 0; c < 12; ++c)
                if (grid.GetItemText(i, c) == text) line = i;
        ASSERT_GE(line, 0) << "no row " << CString(text).ToUtf8();
        CRect rc;
        ASSERT_TRUE(grid.GetSubItemRect(line, 1, LVIR_BOUNDS, rc));
        Click(grid.GetSafeHwnd(), rc.CenterPoint());
        ASSERT_TRUE(PumpUntil([&] { return s.GetDropWnd().IsWindowVisible() == FALSE; }));
        Pump();
    }
    // Saves a picture of the window for a look.
    void Picture(HWND h, const std::string& name) { EXPECT_TRUE(GrabToPng(h, OutputFolder() + "/" + name)); }

    CRecordingPluginMain m_host;
    CRecordingMainWnd m_mainRec;
    CWnd m_content;
    std::unique_ptr<ScriptedAnswers> m_answers;
};

} // namespace vel::testing
