#include "UpdateTestFolder.h"

#include "Process.h"
#include "UiTest.h"
#include "UpdateProcesses.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace vel::update::testing {

namespace fs = std::filesystem;

std::string StandInClient() { return VEL_STANDIN_CLIENT; }

void CopyWithVersion(const std::string& from, const std::string& to, const std::string& version)
{
    std::string bytes = vel::testing::ReadFileBytes(from);
    // The mark's field: the section holds the version and zeros up to 32 bytes.
    const std::string own = VEL_PROJECT_VERSION;
    std::string field = own + std::string(32 - own.size(), '\0');
    const size_t at = bytes.find(field);
    if (at == std::string::npos || bytes.find(field, at + 1) != std::string::npos)
        throw std::runtime_error("no single version mark in " + from);
    std::string replaced = version + std::string(32 - version.size(), '\0');
    bytes.replace(at, 32, replaced);
    vel::testing::WriteFileBytes(to, bytes);
    fs::permissions(to, fs::perms::owner_all);
}

void LinkPictures(const std::string& folder)
{
    const std::string bin = std::string(VEL_BUILD_FOLDER) + "/bin";
    for (const char* f : {"images", "mainframe"})
        if (!fs::exists(folder + "/" + f)) fs::create_directory_symlink(bin + "/" + f, folder + "/" + f);
}

std::string UseOwnRuntimeFolder(const std::string& folder)
{
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    std::string kept = old ? old : "";
    fs::create_directories(folder + "/run");
    ::setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    return kept;
}

void RestoreRuntimeFolder(const std::string& old)
{
    if (old.empty()) ::unsetenv("XDG_RUNTIME_DIR");
    else ::setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
}

MainWindowStandIn::MainWindowStandIn(CString title) : CDialog(200), m_title(std::move(title))
{
    MapMessage(9001, &MainWindowStandIn::OnNewVersion);
}

DialogTemplate MainWindowStandIn::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 80, 40);
    t.style = WS_POPUP;
    t.caption = m_title;
    return t;
}

LRESULT MainWindowStandIn::OnNewVersion(WPARAM w, LPARAM l)
{
    if (w == 1 && l == 1) ++announced;
    else ++otherMessages;
    return 0;
}

void UpdaterFolderTest::SetUp()
{
    ProgramFolderTest::SetUp();
    vel::testing::EnsureApplication();
    LinkPictures(m_folder);
    m_oldRuntime = UseOwnRuntimeFolder(m_folder);
    vel::SetProcessSystem(&m_processes);
}

void UpdaterFolderTest::FindBuildLibraries()
{
    const char* had = std::getenv("LD_LIBRARY_PATH");
    m_hadLibraryPath = had ? std::optional<std::string>(had) : std::nullopt;
    m_libraryPathSet = true;
    ::setenv("LD_LIBRARY_PATH", VEL_BUILD_FOLDER "/bin", 1);
}

void UpdaterFolderTest::TearDown()
{
    if (m_libraryPathSet) {
        if (m_hadLibraryPath) ::setenv("LD_LIBRARY_PATH", m_hadLibraryPath->c_str(), 1);
        else ::unsetenv("LD_LIBRARY_PATH");
    }
    vel::SetProcessSystem(nullptr);
    RestoreRuntimeFolder(m_oldRuntime);
    ProgramFolderTest::TearDown();
}

std::vector<std::string> UpdaterFolderTest::Started() const
{
    std::vector<std::string> out;
    for (const auto& s : m_processes.StartedPrograms()) {
        std::string line = s.program;
        for (const auto& a : s.args) line += " " + a;
        out.push_back(line);
    }
    return out;
}

bool InstallCutShortAfter(const CString& folder, size_t placed)
{
    const pid_t child = ::fork();
    if (child == 0) {
        vel::update::SetReplaceHook([placed](size_t done) {
            if (done == placed) ::_exit(9);
        });
        vel::update::InstallLooseFiles(folder, folder + L"\\update\\m1.JSON");
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 9;
}

std::wstring Logs(const std::string& folder)
{
    std::wstring all;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".txt") all += vel::testing::ReadTextFile(e.path().string());
    return all;
}

} // namespace vel::update::testing
