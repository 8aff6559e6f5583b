// A test program folder with the shop database, the skin pictures of the
// build and the test plug-in, and the main window made in this process.
#pragma once

#include "VelTest.h"
#include "UiTest.h"
#include "plugin/TestPluginState.h"

#include "VelMainDlg.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <ostream>

inline void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace vel::testing {

// The main window's hooks are process-wide: a test that installs windows
// keeps one of these, which puts back what was set before it.
class KeptMainHooks {
public:
    KeptMainHooks() : m_hooks(CVelMainDlg::Hooks()), m_messages(CVelMainDlg::MessageHooks()) {}
    ~KeptMainHooks()
    {
        CVelMainDlg::Hooks() = m_hooks;
        CVelMainDlg::MessageHooks() = m_messages;
    }
    KeptMainHooks(const KeptMainHooks&) = delete;
    KeptMainHooks& operator=(const KeptMainHooks&) = delete;

private:
    std::map<UINT, std::function<void(CVelMainDlg*)>> m_hooks;
    std::map<UINT, std::function<void(CVelMainDlg*, LPARAM)>> m_messages;
};

class ShellTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds the test plug-in's functions: "FKHGL01" (the home page) and
    // "FTEST01", and "FTEST02" whose Status is 0.
    void AddTestFunctions();
    // Makes and shows the main window (timers 2 and later are not run).
    CVelMainDlg* OpenMainWindow();
    void ExecSql(const wchar_t* sql);
    // The program folder's images folder becomes one of the test's own,
    // linking the build's pictures but the one folder left out: what the
    // test writes there never reaches the build.
    void OwnImagesFolder(const char* leaveOut);

    // The next skinned message box answers this (1 first button, 2 second).
    void Answer(int result) { m_boxAnswers.push_back(result); }

    TestPluginState m_state;
    std::deque<int> m_boxAnswers;
    std::vector<CString> m_boxTexts;
    std::unique_ptr<CVelMainDlg> m_dlg;
    ScriptedAnswers* m_answers = nullptr;
};

} // namespace vel::testing
