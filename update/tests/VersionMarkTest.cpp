// Each program's version is read from its own file: the stand-in main
// program, a copy with its mark rewritten as an update brings it, and files
// that have none.
#include "UpdateTestFolder.h"
#include "VelTest.h"

#include "Util.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class ProgramVersions : public vel::testing::ProgramFolderTest {};

TEST_F(ProgramVersions, ReadFromEachProgramsFile)
{
    fs::copy_file(vel::update::testing::StandInClient(), Path("VelClient"));
    fs::create_directories(Path("new"));
    vel::update::testing::CopyWithVersion(Path("VelClient"), Path("new/VelClient"), "3.0.10.7");
    fs::copy_file("/bin/true", Path("Unmarked"));
    fs::create_directories(Path("AFolder"));
    struct Case {
        const wchar_t* file;
        CString version;
    } cases[] = {
        {L"\\VelClient.exe", CString(VEL_PROJECT_VERSION)},
        {L"\\new\\VelClient.exe", L"3.0.10.7"},
        {L"\\Unmarked", L""},
        {L"\\Missing.exe", L""},
        {L"\\AFolder", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.version, CUtil::GetMainVersion(Folder() + c.file)) << CString(c.file).ToUtf8();
    // The running program asks with the file's version, not its own.
    EXPECT_EQ(L"3.0.10.7", CUtil::GetAppVersionInfo(Folder() + L"\\new\\VelClient.exe"));
}

} // namespace
