/*
 * Gives the updater's tests a program folder of their own: it patches the version mark of a copied
 * program, links the pictures, moves XDG_RUNTIME_DIR into the folder and collects what was started
 * and logged. The fixture's SetUp keeps the old runtime folder and puts the process recorder in
 * place; TearDown undoes both in reverse order before the base fixture's clean-up. Environment
 * variables belong to the whole process, so a change not undone would reach later tests.
 * InstallCutShortAfter forks, so the abrupt end hits only the child.
 */
#include "UpdateTestFolder.h"

#include "Process.h"
#include "UiTest.h"
#include "UpdateProcesses.h"

#include <cstdlib>
#include <elf.h>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace vel::update::testing {

namespace fs = std::filesystem;

std::string StandInClient() { return VEL_STANDIN_CLIENT; }

namespace {

// The file offset of a 64-bit ELF file's "vel_version" section, or npos.
size_t VersionSectionOffset(const std::string& bytes)
{
    Elf64_Ehdr header {};
    // Too short for a header means npos; the header is copied out, so the alignment of the
    // string's bytes does not matter.
    if (bytes.size() < sizeof header) return std::string::npos;
    std::memcpy(&header, bytes.data(), sizeof header);
    // The whole section table must lie inside the file, because section() below copies entries
    // without a check of its own.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum ||
        header.e_shoff + size_t(header.e_shnum) * sizeof(Elf64_Shdr) > bytes.size())
        return std::string::npos;
    auto section = [&](size_t i) {
        Elf64_Shdr s {};
        std::memcpy(&s, bytes.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
        return s;
    };
    const Elf64_Shdr names = section(header.e_shstrndx);
    size_t found = std::string::npos;
    int count = 0;
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        const size_t name = names.sh_offset + s.sh_name;
        // A name cut off by the end of the file still ends at the terminator that c_str()
        // provides, so strcmp stops there.
        if (name >= bytes.size() || std::strcmp(bytes.c_str() + name, "vel_version") != 0) continue;
        if (s.sh_size < 32 || s.sh_offset + 32 > bytes.size()) return std::string::npos;
        found = s.sh_offset;
        ++count;
    }
    // Two sections of that name are refused like none: it would be unclear which one to patch.
    return count == 1 ? found : std::string::npos;
}

} // namespace

void CopyWithVersion(const std::string& from, const std::string& to, const std::string& version)
{
    std::string bytes = vel::testing::ReadFileBytes(from);
    // The mark is the "vel_version" section: the version and zeros up to 32
    // bytes. It is found by the section's name, not by its text, which an
    // optimised build may also keep elsewhere (the version as a literal).
    const std::string own = VEL_PROJECT_VERSION;
    const std::string field = own + std::string(32 - own.size(), '\0');
    const size_t at = VersionSectionOffset(bytes);
    // The section must hold this build's own version, zeros included, before it is overwritten.
    if (at == std::string::npos || bytes.compare(at, 32, field) != 0)
        throw std::runtime_error("no single version mark in " + from);
    std::string replaced = version + std::string(32 - version.size(), '\0');
    bytes.replace(at, 32, replaced);
    vel::testing::WriteFileBytes(to, bytes);
    // Bytes carry no mode; the copy needs the execute right to be started.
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
    // Copied before setenv, which may invalidate getenv's pointer. An unset variable is kept as
    // "", which RestoreRuntimeFolder turns back into unset.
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
    // Call once in a test: a second call would keep the build's path as the old value.
    m_hadLibraryPath = had ? std::optional<std::string>(had) : std::nullopt;
    m_libraryPathSet = true;
    ::setenv("LD_LIBRARY_PATH", VEL_BUILD_FOLDER "/bin", 1);
}

void UpdaterFolderTest::TearDown()
{
    // The flag is needed because an empty m_hadLibraryPath can also mean that the variable was
    // unset before.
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
            // _exit skips destructors and exit handlers, as a crash would. If `placed` is never
            // reached, the child ends with 0 and the result is false.
            if (done == placed) ::_exit(9);
        });
        vel::update::InstallLooseFiles(folder, folder + L"\\update\\m1.JSON");
        ::_exit(0);
    }
    int status = 0;
    // The order matters: after a failed fork, waitpid(-1) would wait for any child.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 9;
}

std::wstring Logs(const std::string& folder)
{
    std::wstring all;
    // The order of the files is unspecified, so search the text for a part and do not compare it
    // whole.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".txt") all += vel::testing::ReadTextFile(e.path().string());
    return all;
}

} // namespace vel::update::testing
