#include "Util.h"

#include "ProcessRecorder.h"
#include "VelTest.h"

#include <gtest/gtest.h>

using vel::testing::ProcessRecorder;
using vel::testing::ProgramFolderTest;
using vel::testing::WriteFileBytes;

namespace {

TEST(SystemServices, OnlyWebAddressesAreOpened)
{
    ProcessRecorder recorder;
    struct Case { const wchar_t* url; int result; };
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
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0], "http://127.0.0.1/support/video/index.html");
    EXPECT_EQ(opened[3], "http://example.cn/x");
    recorder.SetOpenResult(false);
    EXPECT_EQ(CUtil::OpenUrl(L"http://example.cn/"), 0);
}

TEST(SystemServices, EndsTheFirstProcessOfThatName)
{
    ProcessRecorder recorder;
    DWORD first = recorder.AddRunning("VelClient");
    recorder.AddRunning("VelClient");
    DWORD pal = recorder.AddRunning("VelPal");
    EXPECT_EQ(CUtil::KillProcess(L""), 1);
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
    CUtil::StartProcess(L"\"My Tool.exe\" \"a b\" c; rm -rf /");
    auto started = recorder.StartedPrograms();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_NE(started[0].program.find("VelUpdate"), std::string::npos);
    EXPECT_EQ(started[0].args, std::vector<std::string>{"SLIENCE"});
    EXPECT_EQ(started[1].args, (std::vector<std::string>{"a b", "c;", "rm", "-rf", "/"}));
}

class DiskSerialTest : public ProgramFolderTest {};

TEST_F(DiskSerialTest, FirstPhysicalDiskTrimmed)
{
    EXPECT_EQ(CUtil::GetHardDiskSerailNoFrom(Folder()), L"");
    WriteFileBytes(Path("block/loop0/device/serial"), "LOOPSERIAL\n");
    WriteFileBytes(Path("block/sdb/device/serial"), "  SECOND  \n");
    WriteFileBytes(Path("block/sda/device/vpd_pg80"), std::string("\0\x80\0\x0c", 4) + "  WD-WX12345  ");
    EXPECT_EQ(CUtil::GetHardDiskSerailNoFrom(Folder()), L"WD-WX12345");
    WriteFileBytes(Path("block/nvme0n1/device/serial"), "S4EVNX0N123456      \n");
    EXPECT_EQ(CUtil::GetHardDiskSerailNoFrom(Folder()), L"S4EVNX0N123456");
}

TEST(SystemServices, OperatingSystemDetails)
{
    CString name = L"unchanged", details;
    EXPECT_EQ(CUtil::GetOSInfo(name, details), 1);
    EXPECT_EQ(name, L"unchanged");
    EXPECT_EQ(details.Right(1), L"\n");
}

} // namespace
