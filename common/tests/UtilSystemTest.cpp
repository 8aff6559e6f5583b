/*
 * Checks the CUtil services that reach outside the program: opening addresses, ending and starting
 * processes, reading the disk's serial number and describing the system. For the first three a
 * ProcessRecorder takes the calls and tells afterwards what would have happened. One test starts a
 * real child instead, because a defunct process shows only in /proc. The disk tests read a folder
 * tree of their own making.
 */
#include "Util.h"

#include "ProcessRecorder.h"
#include "VelTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

using vel::testing::ProcessRecorder;
using vel::testing::ProgramFolderTest;
using vel::testing::WriteFileBytes;

namespace {

TEST(SystemServices, OnlyWebAddressesAreOpened)
{
    ProcessRecorder recorder;
    struct Case { const wchar_t* url; int result; };
    // Accepted are http, https and tencent, in any case and with blanks around them. Paths,
    // program names, other schemes and an address with a line break inside are refused.
    const Case cases[] = {
        {L"http://127.0.0.1/support/video/index.html", 1},
        {L"HTTPS://example.cn/", 1},
        {L"tencent://message/?uin=12345&Site=example.cn&Menu=yes", 1},
        {L"  http://example.cn/x  ", 1},
        {L"C:\\Windows\\system32\\cmd.exe", 0},
        {L"/bin/sh", 0},
        {L"file:///etc/passwd", 0},
        {L"VelUpdate.exe", 0},
        {L"javascript:alert(1)", 0},
        {L"http://a\nb", 0},
        {L"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::OpenUrl(c.url), c.result) << CString(c.url);
    std::vector<std::string> opened = recorder.OpenedTargets();
    // Four accepted rows must leave four targets, so the refused ones went nowhere. It also guards
    // the indexes used below.
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0], "http://127.0.0.1/support/video/index.html");
    EXPECT_EQ(opened[3], "http://example.cn/x");
    // A good address still answers 0 when the system can't open it.
    recorder.SetOpenResult(false);
    EXPECT_EQ(CUtil::OpenUrl(L"http://example.cn/"), 0);
}

TEST(SystemServices, EndsTheFirstProcessOfThatName)
{
    ProcessRecorder recorder;
    // Two processes share this name, and just the first may be ended.
    DWORD first = recorder.AddRunning("VelClient");
    recorder.AddRunning("VelClient");
    DWORD pal = recorder.AddRunning("VelPal");
    // With an empty name it is the first VelClient that ends, as the recorded pid shows below.
    EXPECT_EQ(CUtil::KillProcess(L""), 1);
    // The name is given with .exe though the running process is listed without it.
    EXPECT_EQ(CUtil::KillProcess(L"VelPal.exe"), 1);
    EXPECT_EQ(CUtil::KillProcess(L"velpal.exe"), 0) << "names compare case-sensitively";
    auto ended = recorder.EndedProcesses();
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].pid, first);
    EXPECT_EQ(ended[0].exitCode, 1u);
    EXPECT_EQ(ended[1].pid, pal);
}

TEST(SystemServices, StartsACommandLineWithoutAShell)
{
    ProcessRecorder recorder;
    CUtil::StartProcess(L"VelUpdate.exe   SLIENCE");
    // Quotes group words and are then dropped, and a semicolon stays plain text. No shell reads
    // the line, so rm arrives as an argument and is not run as a second command.
    CUtil::StartProcess(L"\"My Tool.exe\" \"a b\" c; rm -rf /");
    auto started = recorder.StartedPrograms();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_NE(started[0].program.find("VelUpdate"), std::string::npos);
    EXPECT_EQ(started[0].args, std::vector<std::string>{"SLIENCE"});
    EXPECT_EQ(started[1].args, (std::vector<std::string>{"a b", "c;", "rm", "-rf", "/"}));
}

class StartedChildTest : public ProgramFolderTest {
protected:
    // The state letter of a child of this process whose command is `comm`
    // (0 when there is none any more).
    static char ChildState(const std::string& comm)
    {
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(e.path() / "stat");
            std::string line;
            // Entries that aren't processes, and processes that end while the folder is being
            // listed, give no line and are passed over.
            if (!std::getline(stat, line)) continue;
            // The command stands in brackets and may itself hold blanks or brackets, hence the
            // search for the last closing one. In "42 (velreap7) S 40" it is at index 12, the
            // state at 14 and the parent's number from 16.
            const auto open = line.find('('), close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) continue;
            if (line.substr(open + 1, close - open - 1) != comm) continue;
            const char state = line[close + 2];
            const long ppid = std::strtol(line.c_str() + close + 4, nullptr, 10);
            // The parent must be this process, so a program of the same name started elsewhere is
            // not taken for the child.
            if (ppid == static_cast<long>(getpid())) return state;
        }
        return 0;
    }
};

TEST_F(StartedChildTest, AProgramStartedAndEndedLeavesNoDefunctChild)
{
    // A shell under a name of its own, which ends when told to.
    const std::string comm = "velreap" + std::to_string(getpid() % 100000);
    const std::string shell = Path(comm);
    // The name of the copy becomes the command shown in /proc. Linux keeps 15 characters of it,
    // and velreap with up to five digits needs at most 12.
    std::filesystem::copy_file("/bin/sh", shell);
    const std::string go = Path("go");
    CString line;
    // The child waits until the go file appears, so it is certainly still running when it is
    // looked for below.
    line.Format(L"%s -c \"while [ ! -e %s ]; do sleep 0.01; done\"", CString(shell.c_str()).GetString(),
                CString(go.c_str()).GetString());
    CUtil::StartProcess(line);
    ASSERT_NE(0, ChildState(comm)) << "started as a child of this program";
    WriteFileBytes(go, "");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A child that has ended but was not waited for keeps its /proc entry in state Z. Only
    // collecting it brings the answer to 0, and the deadline keeps a failure from hanging the
    // test.
    while (ChildState(comm) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(0, ChildState(comm)) << "still there in state " << ChildState(comm);
}

class DiskSerialTest : public ProgramFolderTest {};

TEST_F(DiskSerialTest, FirstPhysicalDiskTrimmed)
{
    // With no block folder at all the answer is empty text.
    EXPECT_EQ(CUtil::GetHardDiskSerailNoFrom(Folder()), L"");
    WriteFileBytes(Path("block/loop0/device/serial"), "LOOPSERIAL\n");
    WriteFileBytes(Path("block/sdb/device/serial"), "  SECOND  \n");
    // The length is given because the four leading bytes contain NULs, which would end the literal
    // early. These bytes and the blanks must not show up in the serial number.
    WriteFileBytes(Path("block/sda/device/vpd_pg80"), std::string("\0\x80\0\x0c", 4) + "  WD-WX12345  ");
    // The loop device is passed over, and sda wins over sdb although sdb was written first.
    EXPECT_EQ(CUtil::GetHardDiskSerailNoFrom(Folder()), L"WD-WX12345");
    WriteFileBytes(Path("block/nvme0n1/device/serial"), "S4EVNX0N123456      \n");
    EXPECT_EQ(CUtil::GetHardDiskSerailNoFrom(Folder()), L"S4EVNX0N123456");
}

TEST(SystemServices, OperatingSystemDetails)
{
    CString name = L"unchanged", details;
    // The name is left as the caller passed it; what was found goes into the details, which end
    // with a line break.
    EXPECT_EQ(CUtil::GetOSInfo(name, details), 1);
    EXPECT_EQ(name, L"unchanged");
    EXPECT_EQ(details.Right(1), L"\n");
}

} // namespace
