// What the window tests of the plug-ins (funds, employees, suppliers, the
// report centre) share around the shop of PacketTest: the build's skin in
// the program folder, the tip and picture singletons made afresh, scripted
// answers, every window a test left open closed with a check that the
// plug-in kept no window object, and the readers and gestures their tests
// use. Each plug-in's fixture makes its own host and opens its own pages.
#pragma once

#include "PacketTestFixture.h"
#include "PluginTestHost.h"
#include "UiTest.h"

#include "PrintDBAdapter.h"
#include "VelImageMgr.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vel::testing {

class PluginWindowTest : public PacketTest {
protected:
    // After the host is made: the boss logged in, the skin's folders of the
    // build linked in, a new print database when the pages print, fresh tips
    // and pictures, and new answers.
    void PrepareWindows(std::initializer_list<const char*> skinFolders, bool printDb)
    {
        SetValue(L"_CURLOGIN", L"1");
        SetValue(L"_ISADMIN", L"1");
        if (const char* bin = std::getenv("VEL_BIN_DIR"))
            for (const char* folder : skinFolders)
                if (std::filesystem::exists(std::string(bin) + "/" + folder))
                    std::filesystem::create_directory_symlink(std::string(bin) + "/" + folder, Path(folder));
        if (printDb) CPrintDBAdapter::RecreatePrintDB(Folder() + L"/PrintDB.db");
        FreshTips();
        m_answers = std::make_unique<ScriptedAnswers>();
    }
    // Closes every top window but the main one (and keep), then checks that
    // the plug-in holds no window object and every answer was used.
    void CloseWindows(const std::function<size_t()>& liveObjects, HWND keep = nullptr)
    {
        std::vector<HWND> tops;
        ::EnumWindows([](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&tops));
        for (HWND h : tops)
            if (h != m_main.GetSafeHwnd() && (!keep || h != keep) && ::IsWindow(h)) ::DestroyWindow(h);
        Pump();
        EXPECT_EQ(0u, liveObjects()) << "window objects left";
        EXPECT_EQ(0u, m_answers->Pending()) << "scripted answers left unused";
        m_answers.reset();
    }
    // The print database closed when there was one, and the tips gone.
    void EndWindows(bool printDb)
    {
        if (printDb) {
            CPrintDBAdapter::GetInstance()->CloseDB();
            CPrintDBAdapter::DestroyInstance();
        }
        FreshTips();
    }
    static void FreshTips()
    {
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        CVelImageMgr::DestroyInstance();
    }

    // Opens a function through the plug-in's entry, as the host does, as a
    // page of 1100 × 700.
    template <class T, class App> T* OpenPage(App& app, CPluginMain* host, const wchar_t* code)
    {
        T* page = dynamic_cast<T*>(app.LoadPluginItem(host, code));
        EXPECT_NE(nullptr, page) << CString(code).ToUtf8();
        if (page) {
            page->MoveWindow(0, 0, 1100, 700);
            page->ShowWindow(SW_SHOW);
            Pump();
        }
        return page;
    }
    // The commands of that number the host received, in order.
    static std::vector<HostCommandRecord> CommandsOf(const CRecordingPluginMain& host, int nCmd)
    {
        std::vector<HostCommandRecord> out;
        for (const HostCommandRecord& c : host.m_commands)
            if (c.nCmd == nCmd) out.push_back(c);
        return out;
    }
    // The current user becomes a clerk with these privileges.
    void AsClerk(const std::vector<const wchar_t*>& rights)
    {
        SetValue(L"_CURLOGIN", L"5");
        SetValue(L"_ISADMIN", L"0");
        for (const wchar_t* r : rights)
            db().ExecBound(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(5,?)", {CString(r)});
    }
    void ClickButton(CWnd* pParent, int nID)
    {
        CWnd* button = pParent->GetDlgItem(nID);
        ASSERT_NE(button, nullptr) << nID;
        Click(button->m_hWnd);
        Pump();
    }
    CString ToolTipText() { return CVelToolTips::GetInstance() ? CVelToolTips::GetInstance()->GetText() : CString(); }
    CString PopupText() { return CVelPopupTips::GetInstance() ? CVelPopupTips::GetInstance()->GetText() : CString(); }
    // Saves a picture of the window for a look.
    void Picture(HWND h, const std::string& name) { EXPECT_TRUE(GrabToPng(h, OutputFolder() + "/" + name)); }

    std::unique_ptr<ScriptedAnswers> m_answers;
};

} // namespace vel::testing
