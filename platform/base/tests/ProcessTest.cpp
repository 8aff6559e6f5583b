/*
 * Checks how command lines are split and how programs are started, found, ended and opened through
 * the Windows calls. The Processes tests run against a ProcessRecorder, which notes starts and
 * opened targets and lets a test decide on failures and exits. The RealProcesses tests use the
 * system itself with sh and sleep. Most start a program, wait on its handle with a time limit and
 * then compare what was recorded or what the program left behind.
 */
#include "ProcessRecorder.h"
#include "VelTest.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

using vel::testing::ProcessRecorder;

// Gives narrow strings, so that the result compares directly with the expected lists.
std::vector<std::string> Utf8(const std::vector<CString>& v)
{
    std::vector<std::string> out;
    for (const auto& s : v) out.push_back(s.ToUtf8());
    return out;
}

TEST(CommandLine, SplitsAsWindowsProgramsDo)
{
    struct Case {
        const wchar_t* line;
        std::vector<std::string> args;
    };
    // Backslashes are plain characters unless a quote follows: a\\b keeps both, \" gives a quote,
    // and in "x\\" the pair gives one backslash and the quote closes. A doubled quote inside
    // quotes stands for one. Shell characters mean nothing, blanks alone give no argument, and ""
    // gives an empty one.
    const Case cases[] = {
        {L"VelUpdate.exe  SLIENCE", {"VelUpdate.exe", "SLIENCE"}},
        {L"\"C:\\Program Files\\Vel\\VelUpdate.exe\"  SLIENCE", {"C:\\Program Files\\Vel\\VelUpdate.exe", "SLIENCE"}},
        {L"a \"b c\" d", {"a", "b c", "d"}},
        {L"a\\\\b \\\"q\\\" \"x\\\\\"", {"a\\\\b", "\"q\"", "x\\"}},
        {L"say \"a \"\"quoted\"\" word\"", {"say", "a \"quoted\" word"}},
        {L"x;rm -rf /", {"x;rm", "-rf", "/"}},
        {L"   ", {}},
        {L"\"\"", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.args, Utf8(vel::SplitCommandLine(c.line))) << CString(c.line).ToUtf8();
}

class Processes : public vel::testing::ProgramFolderTest {
protected:
    // Puts an executable script into the program folder, so that a name such as VelUpdate.exe has
    // a file to map to.
    void MakeProgram(const std::string& name)
    {
        vel::testing::WriteFileBytes(Path(name), "#!/bin/sh\nexit 0\n");
        chmod(Path(name).c_str(), 0755);
    }
    // gtest builds the fixture anew for each test, so every test starts with its own recorder.
    ProcessRecorder m_rec;
};

TEST_F(Processes, CreateProcessMapsTheProgramAndPassesArgumentsApart)
{
    MakeProgram("VelUpdate");
    struct Case {
        const wchar_t* app;
        const wchar_t* line;
        std::string program;
        std::vector<std::string> args;
    };
    // The .exe ending goes in either case. A bare name found in the program folder gets its full
    // path, one not found stays bare, and a given path is kept with its slashes turned. The first
    // word of the line is never an argument, even when the program is named separately. Quoted
    // blanks survive.
    const Case cases[] = {
        {nullptr, L"VelUpdate.exe  SLIENCE", Path("VelUpdate"), {"SLIENCE"}},
        {nullptr, L"\"/opt/Vel Soft/VelClient.EXE\" \"  NORMALSTART\"", "/opt/Vel Soft/VelClient", {"  NORMALSTART"}},
        {L"..\\bin\\Tool.exe", L"Tool.exe a;b $(x)", "../bin/Tool", {"a;b", "$(x)"}},
        {nullptr, L"NotInTheFolder.exe", "NotInTheFolder", {}},
    };
    for (const auto& c : cases) {
        // CreateProcess takes a writable command line, so each literal is copied first.
        std::wstring line = c.line;
        PROCESS_INFORMATION pi{};
        STARTUPINFO si{};
        si.cb = sizeof(si);
        ASSERT_TRUE(CreateProcess(c.app, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                                  L"C:\\work", &si, &pi));
        auto started = m_rec.StartedPrograms().back();
        EXPECT_EQ(c.program, started.program);
        EXPECT_EQ(c.args, started.args);
        // Only the slashes change; the drive letter stays.
        EXPECT_EQ("C:/work", started.workDir);
        EXPECT_EQ(started.pid, pi.dwProcessId);
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(pi.hProcess, vel::testing::kEventBoundMs));
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
}

TEST_F(Processes, WaitingForAStartedProgramGivesItsExitCode)
{
    // Keeps the recorded program running until Finish, so that the state before its exit can be
    // seen.
    m_rec.HoldExits(true);
    std::wstring line = L"VelUpdate.exe  SHOW";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(pi.hProcess, 20));
    DWORD code = 0;
    // Asking for the code of a running process succeeds and gives STILL_ACTIVE, so success alone
    // does not mean that it has ended.
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), code);
    m_rec.Finish(pi.dwProcessId, 7);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(pi.hProcess, vel::testing::kEventBoundMs));
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(7u, code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

TEST_F(Processes, FailedStartsReportTheError)
{
    m_rec.FailStarts(ERROR_FILE_NOT_FOUND);
    std::wstring line = L"Missing.exe";
    PROCESS_INFORMATION pi{};
    EXPECT_FALSE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // WinExec returns the error code itself on failure. Values above 31 mean success, as checked
    // further down.
    EXPECT_EQ(static_cast<UINT>(ERROR_FILE_NOT_FOUND), WinExec("Missing.exe", SW_SHOW));
    std::wstring empty;
    EXPECT_FALSE(CreateProcess(nullptr, empty.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    // Zero lifts the forced failure.
    m_rec.FailStarts(0);
    EXPECT_GT(WinExec("Present.exe a b", SW_SHOW), 31u);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), m_rec.StartedPrograms().back().args);
}

TEST_F(Processes, FindByExecutableNameAndEnd)
{
    DWORD pal1 = m_rec.AddRunning("VelPal");
    m_rec.AddRunning("VelClient");
    DWORD pal2 = m_rec.AddRunning("VelPal");
    // Only .exe is dropped from a searched name. Any other ending is part of the name, so this one
    // must not match VelPal.
    m_rec.AddRunning("VelPal.sh");
    EXPECT_EQ((std::vector<DWORD>{pal1, pal2}), vel::FindProcesses(L"VelPal.exe"));
    EXPECT_EQ((std::vector<DWORD>{pal1, pal2}), vel::FindProcesses(L"VelPal"));
    EXPECT_TRUE(vel::FindProcesses(L"velpal.exe").empty()) << "names compare case-sensitively";
    // An empty name finds nothing rather than everything.
    EXPECT_TRUE(vel::FindProcesses(L"").empty());

    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pal1);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(pal1, GetProcessId(h));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(h, 20));
    EXPECT_TRUE(TerminateProcess(h, 1));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(h, vel::testing::kEventBoundMs));
    // The handle is still open, but the process has ended. A second end fails and must not be
    // recorded, hence the single entry below.
    EXPECT_FALSE(TerminateProcess(h, 1));
    CloseHandle(h);
    ASSERT_EQ(1u, m_rec.EndedProcesses().size());
    EXPECT_EQ(pal1, m_rec.EndedProcesses()[0].pid);
    EXPECT_EQ(1u, m_rec.EndedProcesses()[0].exitCode);
    EXPECT_EQ((std::vector<DWORD>{pal2}), vel::FindProcesses(L"VelPal.exe"));
    EXPECT_EQ(nullptr, OpenProcess(PROCESS_TERMINATE, FALSE, pal1));
}

TEST_F(Processes, ShellExecuteOpensDocumentsAndAddressesAndStartsPrograms)
{
    MakeProgram("VelUpdate");
    vel::testing::WriteFileBytes(Path("doc folder/report.xls"), "x");
    // A file whose name looks like an option. It is expected at the opener as ./-rf, so that it
    // can only be read as a path.
    vel::testing::WriteFileBytes(Path("-rf"), "x");
    const auto oldCwd = std::filesystem::current_path();
    // Makes the relative name -rf resolve in the test folder. The old folder is put back at the
    // end, since the setting holds for the whole process.
    std::filesystem::current_path(m_folder);
    std::string folder = m_folder;
    std::string backslashed = folder + "\\doc folder\\report.xls";
    struct Case {
        const wchar_t* verb;
        CString file;
        bool success;
        std::string opened; // empty: nothing handed to the opener
    };
    // Addresses are passed on character for character, shell characters included, while file paths
    // get forward slashes. A missing file, a verb other than open and an empty name are refused
    // before anything reaches the opener.
    const Case cases[] = {
        {L"open", L"https://example.com/a?b=1&c=$(id);x", true, "https://example.com/a?b=1&c=$(id);x"},
        {nullptr, L"mailto:someone@example.com", true, "mailto:someone@example.com"},
        {L"open", CString(backslashed), true, folder + "/doc folder/report.xls"},
        {L"open", L"-rf", true, "./-rf"},
        {L"open", CString((folder + "/missing.xls").c_str()), false, ""},
        {L"print", L"https://example.com", false, ""},
        {L"open", L"", false, ""},
    };
    for (const auto& c : cases) {
        size_t before = m_rec.OpenedTargets().size();
        // The handle returned is really a number: above 32 means success, anything else is an
        // error.
        auto r = reinterpret_cast<INT_PTR>(ShellExecute(nullptr, c.verb, c.file, nullptr, nullptr, SW_SHOWMAXIMIZED));
        EXPECT_EQ(c.success, r > 32) << c.file.ToUtf8();
        auto opened = m_rec.OpenedTargets();
        if (c.opened.empty()) {
            EXPECT_EQ(before, opened.size()) << c.file.ToUtf8();
        } else {
            ASSERT_EQ(before + 1, opened.size()) << c.file.ToUtf8();
            EXPECT_EQ(c.opened, opened.back());
        }
    }

    // A program is started with its parameters instead of being opened.
    size_t opens = m_rec.OpenedTargets().size();
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof(info);
    // Asks for the process handle, which the caller then has to close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = L"VelUpdate.exe";
    info.lpParameters = L"  SHOW";
    ASSERT_TRUE(ShellExecuteEx(&info));
    ASSERT_NE(nullptr, info.hProcess);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(info.hProcess, vel::testing::kEventBoundMs));
    CloseHandle(info.hProcess);
    EXPECT_EQ(opens, m_rec.OpenedTargets().size());
    EXPECT_EQ(Path("VelUpdate"), m_rec.StartedPrograms().back().program);
    // Unquoted leading blanks only separate arguments and vanish.
    EXPECT_EQ((std::vector<std::string>{"SHOW"}), m_rec.StartedPrograms().back().args);

    // Makes the opener itself fail, which both ways of calling it must pass on.
    m_rec.SetOpenResult(false);
    EXPECT_LE(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, L"open", L"https://example.com", nullptr, nullptr, 1)), 32);
    EXPECT_FALSE(vel::ShellOpen(L"https://example.com"));
    std::filesystem::current_path(oldCwd);
}

// The real system, with harmless programs.
class RealProcesses : public vel::testing::ProgramFolderTest {};

TEST_F(RealProcesses, ArgumentsReachTheProgramUntouchedInItsFolder)
{
    // Once the quoting is undone, sh gets -c, the whole script as one argument, and "a b;c" as its
    // $0. The script writes its folder and then $0 to out.txt, so a semicolon taken as a command
    // separator on the way would show in the file.
    std::wstring line = L"sh -c \"pwd > out.txt; printf '%s' \\\"$0\\\" >> out.txt; exit 3\" \"a b;c\"";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcess(L"/bin/sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, Folder(), nullptr, &pi));
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(pi.hProcess, vel::testing::kEventBoundMs));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(3u, code);
    // The temporary folder may be reached through a symbolic link, so its path is resolved before
    // it is compared with the output of pwd.
    char real[4096];
    ASSERT_NE(nullptr, realpath(m_folder.c_str(), real));
    EXPECT_EQ(std::string(real) + "\na b;c", vel::testing::ReadFileBytes(Path("out.txt")));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

TEST_F(RealProcesses, FoundByNameAndTerminatedWithTheGivenCode)
{
    std::wstring line = L"sleep.exe 30";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    // The new process may not carry the name sleep until it has replaced the forked copy of this
    // program, so the test polls. It looks for the pid because other sleep processes may be
    // running.
    EXPECT_TRUE(vel::testing::PollUntil([&pi] {
        auto pids = vel::FindProcesses(L"sleep.exe");
        return std::find(pids.begin(), pids.end(), pi.dwProcessId) != pids.end();
    }));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(pi.hProcess, 0));
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 5));
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(pi.hProcess, vel::testing::kEventBoundMs));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(5u, code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);

    std::wstring missing = L"no-such-program-here.exe";
    // The system's failure to find the program must reach the caller as the result of
    // CreateProcess, not just end a child.
    EXPECT_FALSE(CreateProcess(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

// Each listed process carries its executable's path; one whose file was
// replaced meanwhile keeps the path it was started from.
TEST_F(RealProcesses, ListedWithTheExecutablesPathAlsoWhenItsFileWasReplaced)
{
    namespace fs = std::filesystem;
    char sleepPath[4096];
    ASSERT_NE(nullptr, realpath("/bin/sleep", sleepPath));
    // A copy of its own, because the test replaces the program's file later on.
    fs::copy_file(sleepPath, Path("napper"));
    char real[4096];
    ASSERT_NE(nullptr, realpath(m_folder.c_str(), real));
    const std::string program = std::string(real) + "/napper";
    std::wstring line = L"napper 30";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcess(CString(program.c_str()), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    // Asks for the pid and the name together: right after the fork the pid may still be listed
    // under this program's name.
    auto entry = [&]() -> std::optional<vel::ProcessEntry> {
        for (const auto& e : vel::Processes().List())
            if (e.pid == pi.dwProcessId && e.exeName == "napper") return e;
        return std::nullopt;
    };
    std::optional<vel::ProcessEntry> listed;
    // Tries up to 1000 times, 10 ms apart, so it gives up after about 10 seconds.
    for (int i = 0; i < 1000 && !(listed = entry()); ++i) Sleep(10);
    ASSERT_TRUE(listed) << "the started program is listed once it runs";
    EXPECT_EQ(program, listed->exePath);

    fs::copy_file(sleepPath, Path("napper.new"));
    // The rename puts a new file at the path while the running process keeps the old one. Linux
    // then adds " (deleted)" to the link under /proc that names the executable, and the listed
    // path must come without it. Writing into the running program's file would be refused as busy.
    fs::rename(Path("napper.new"), Path("napper"));
    listed = entry();
    ASSERT_TRUE(listed);
    EXPECT_EQ(program, listed->exePath) << "\" (deleted)\" is not part of the path";

    EXPECT_TRUE(TerminateProcess(pi.hProcess, 1));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(pi.hProcess, 10000));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

} // namespace
