// What the updater's tests share: a program folder of their own with the
// build's pictures linked in and the stand-in main program as VelClient.
#pragma once

#include "Dialog.h"
#include "ProcessRecorder.h"
#include "VelTest.h"

#include <optional>
#include <string>
#include <vector>

namespace vel::update::testing {

// The stand-in main program's file, and a copy of a program file with its
// version mark replaced (same length field, so any version up to 31 chars).
std::string StandInClient();
void CopyWithVersion(const std::string& from, const std::string& to, const std::string& version);
// Links the build's images/ and mainframe/ into the folder (read only use).
void LinkPictures(const std::string& folder);
// Named objects and window look-ups stay in the test's own folder: sets
// XDG_RUNTIME_DIR to <folder>/run and returns the value it had.
std::string UseOwnRuntimeFolder(const std::string& folder);
void RestoreRuntimeFolder(const std::string& old);
// Stands for the main program's window, titled as it titles itself: counts
// the new-version messages (9001 with 1, 1) and any other of that number.
class MainWindowStandIn : public CDialog {
public:
    explicit MainWindowStandIn(CString title);
    DialogTemplate GetTemplate() const override;
    int announced = 0;
    int otherMessages = 0;

private:
    LRESULT OnNewVersion(WPARAM w, LPARAM l);
    CString m_title;
};

// A program folder of the test's own with the pictures linked in, its own
// runtime folder, and the processes recorded instead of run.
class UpdaterFolderTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Every program started, as "<program> <arguments>".
    std::vector<std::string> Started() const;
    // The stand-in main program, also when the updater runs a new one to see
    // that it starts, finds the suite's libraries of the build, as the real
    // one finds them in its folder; undone at the end of the test.
    void FindBuildLibraries();

    vel::testing::ProcessRecorder m_processes;
    std::string m_oldRuntime;
    bool m_libraryPathSet = false;
    std::optional<std::string> m_hadLibraryPath;
};

// Installs the pending loose files of update/m1.JSON in a child process that
// ends as a crash would (exit 9) right after file number `placed` was put in
// place; true when it ended so.
bool InstallCutShortAfter(const CString& folder, size_t placed);

// The text of every log file in the folder.
std::wstring Logs(const std::string& folder);

} // namespace vel::update::testing
