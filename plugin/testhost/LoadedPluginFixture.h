// A plug-in library loaded as the main program loads it, once for a suite,
// over a program folder of its own whose database has none of the shop's
// tables (loading adds them), and a recording host with a window.
#pragma once

#include "CppSQLite3U.h"
#include "PluginTestHost.h"
#include "ProgramFolder.h"
#include "UiTest.h"
#include "VelTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vel::testing {

// Lib names the library below the program folder (Lib::kPath) and the
// temporary folder's tag (Lib::kTag).
template <class Lib>
class LoadedPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApplication();
        s_folder = MakeTempFolder(Lib::kTag);
        vel::SetProgramFolder(CString(s_folder.c_str()));
        {
            CppSQLite3DB bare;
            bare.open(CString((s_folder + "/VelDB.db").c_str()));
            bare.execDML(L"CREATE TABLE Unrelated(x INTEGER)");
            bare.close();
        }
        s_plugin = new CLoadedPlugin;
        s_loaded = s_plugin->Load(Lib::kPath) && s_plugin->HasExports();
    }
    static void TearDownTestSuite()
    {
        delete s_plugin;
        s_plugin = nullptr;
        vel::ResetProgramFolder();
        RemoveTree(s_folder);
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_loaded);
        ASSERT_TRUE(m_hostWnd.CreateHost());
        m_host = std::make_unique<CRecordingPluginMain>(m_hostWnd.m_hWnd);
    }
    void TearDown() override
    {
        if (m_hostWnd.IsWindow()) m_hostWnd.DestroyWindow();
        Pump();
    }

    static inline std::string s_folder;
    static inline CLoadedPlugin* s_plugin = nullptr;
    static inline bool s_loaded = false;
    CRecordingHostWnd m_hostWnd;
    std::unique_ptr<CRecordingPluginMain> m_host;
};

} // namespace vel::testing
