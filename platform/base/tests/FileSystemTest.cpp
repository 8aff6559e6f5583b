/*
 * Exercises the Windows-style file functions on real files in the fixture's folder. Most tests
 * prepare files through Path, call the function under test with a Win path, often in another
 * letter case, and then check the return value, the last error or the bytes on disk. GetLastError
 * is read straight after the failing call, before another call can change it. One test also uses
 * fault hooks that watch renames and make a flush fail, to check what a replacing write leaves
 * behind.
 */
#include "WindowsPathTest.h"

#include "FileSyncWatch.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using vel::testing::ReadFileBytes;
using vel::testing::WriteFileBytes;
namespace fs = std::filesystem;

class Files : public vel::testing::WindowsPathTest {
protected:
    // Sends a Windows spelling below the test folder through NativePath, so that the result can be
    // compared with Path of the expected spelling.
    std::string Native(const wchar_t* relative) const { return vel::NativePath(Win(relative)); }
};

TEST_F(Files, NativePathMapsSeparatorsAndFindsOtherLetterCase)
{
    fs::create_directories(Path("Plugin/Vel.Customer"));
    WriteFileBytes(Path("Plugin/Vel.Customer/Skin.PNG"), "x");
    fs::create_directories(Path("images/中文"));
    // Each existing part takes the spelling found on disk. Doubled or mixed separators become one
    // slash, a trailing one stays, and a .. part is kept, not resolved.
    const struct {
        const wchar_t* windows;
        std::string native;
    } cases[] = {
        {L"Plugin\\Vel.Customer\\Skin.PNG", "Plugin/Vel.Customer/Skin.PNG"},
        {L"plugin\\VEL.CUSTOMER\\skin.png", "Plugin/Vel.Customer/Skin.PNG"},
        {L"PLUGIN\\\\vel.customer/SKIN.png", "Plugin/Vel.Customer/Skin.PNG"},
        {L"Images\\中文\\", "images/中文/"},
        // Missing parts are kept as given after the last folder that exists.
        {L"PLUGIN\\New\\File.txt", "Plugin/New/File.txt"},
        {L"plugin\\vel.customer\\..\\Vel.Customer\\skin.png", "Plugin/Vel.Customer/../Vel.Customer/Skin.PNG"},
    };
    for (const auto& c : cases) EXPECT_EQ(Path(c.native), Native(c.windows)) << vel::WideToUtf8(c.windows);
    // The cast gives the null pointer a definite type for the call; the result is an empty path.
    EXPECT_EQ("", vel::NativePath(static_cast<LPCTSTR>(nullptr)));
    EXPECT_EQ("a/b", vel::NativePath(L"a\\b"));
}

TEST_F(Files, NamesTheProgramMakesAreTakenAsWritten)
{
    fs::create_directories(Path("Up"));
    WriteFileBytes(Path("Up/M01_CUST_C1_1.JSON"), "x");
    // A name the program makes is not matched to a file whose name differs
    // in case only: its folder is never listed for it.
    {
        // Works for as long as the object lives. The folder part still finds its spelling on disk,
        // up becoming Up, but the last part stays .json although only .JSON exists.
        vel::ExactNewNames programNames;
        EXPECT_EQ(Path("Up/M01_CUST_C1_1.json"), Native(L"up\\M01_CUST_C1_1.json"));
        EXPECT_EQ(Path("Up/New/x.tmp"), Native(L"UP\\New\\x.tmp"));
        EXPECT_EQ(Path("Up/M01_CUST_C1_1.JSON"), Native(L"Up\\M01_CUST_C1_1.JSON"));
        // Folders that do not exist as written are still matched.
        {
            vel::ExactNewNames nested;
            EXPECT_EQ(Path("Up/a.tmp"), Native(L"uP\\a.tmp"));
        }
        EXPECT_EQ(Path("Up/b.tmp"), Native(L"Up\\b.tmp"));
    }
    // Without one, the name is looked for in every letter case again.
    EXPECT_EQ(Path("Up/M01_CUST_C1_1.JSON"), Native(L"up\\M01_CUST_C1_1.json"));
    // Only for its own thread.
    vel::ExactNewNames programNames;
    std::string other;
    // The guard above is alive on the test's thread, yet this one still finds the upper-case file.
    // Joining at once means that other is complete before it is compared.
    std::thread([&] { other = Native(L"Up\\m01_cust_c1_1.json"); }).join();
    EXPECT_EQ(Path("Up/M01_CUST_C1_1.JSON"), other);
}

TEST_F(Files, ModuleNamesMapToTheBuiltFiles)
{
    fs::create_directories(Path("Plugin/Vel.Customer"));
    WriteFileBytes(Path("Plugin/Vel.Customer/VelCustomer.so"), "");
    WriteFileBytes(Path("VelUpdate"), "");
    WriteFileBytes(Path("libVelCommon.so"), "");
    // A .dll becomes a .so, with a lib prefix where only that file exists, and an .exe loses its
    // extension. A module that is not there still gets a name, Missing.so, and other extensions
    // pass unchanged.
    const struct {
        const wchar_t* windows;
        std::string native;
    } cases[] = {
        {L"Plugin\\Vel.Customer\\VelCustomer.dll", "Plugin/Vel.Customer/VelCustomer.so"},
        {L"plugin\\vel.customer\\velcustomer.DLL", "Plugin/Vel.Customer/VelCustomer.so"},
        {L"VelUpdate.exe", "VelUpdate"},
        {L"velupdate.EXE", "VelUpdate"},
        {L"VelCommon.dll", "libVelCommon.so"},
        {L"Missing.dll", "Missing.so"},
        {L"readme.txt", "readme.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Path(c.native), vel::ModuleFilePath(Win(c.windows))) << vel::WideToUtf8(c.windows);
}

TEST_F(Files, AttributesExistenceAndErrors)
{
    WriteFileBytes(Path("a.txt"), "12345");
    fs::create_directories(Path("dir"));
    EXPECT_TRUE(PathFileExists(Win(L"A.TXT")));
    EXPECT_TRUE(PathFileExists(Win(L"DIR")));
    // A missing file in an existing folder and a missing folder give different errors, so callers
    // can tell the two apart.
    EXPECT_FALSE(PathFileExists(Win(L"none.txt")));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(PathFileExists(Win(L"nodir\\none.txt")));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());

    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributes(Win(L"dir")));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL), GetFileAttributes(Win(L"a.txt")));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributes(Win(L"none")));

    // The attribute set here must be seen by GetFileAttributes and must block DeleteFile; it is
    // cleared again so that the deletion further down can succeed.
    ASSERT_TRUE(SetFileAttributes(Win(L"a.txt"), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY), GetFileAttributes(Win(L"a.txt")));
    // Windows does not delete a read-only file until the attribute is cleared.
    EXPECT_FALSE(DeleteFile(Win(L"a.txt")));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    ASSERT_TRUE(SetFileAttributes(Win(L"a.txt"), FILE_ATTRIBUTE_NORMAL));

    EXPECT_EQ(5, vel::GetFileSize(Win(L"a.txt")));
    EXPECT_EQ(-1, vel::GetFileSize(Win(L"none")));
    struct stat st;
    ASSERT_EQ(0, stat(Path("a.txt").c_str(), &st));
    // Compared with the time stat reports, so the test depends on no clock.
    EXPECT_EQ(st.st_mtime, vel::GetLastWriteTime(Win(L"A.txt")));

    // DeleteFile takes files only; a folder needs RemoveDirectory.
    EXPECT_FALSE(DeleteFile(Win(L"dir")));
    EXPECT_TRUE(DeleteFile(Win(L"A.TXT")));
    EXPECT_FALSE(fs::exists(Path("a.txt")));
    EXPECT_FALSE(DeleteFile(Win(L"a.txt")));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(Files, FoldersAreCreatedAndRemoved)
{
    EXPECT_TRUE(CreateDirectory(Win(L"One"), nullptr));
    // On a file system that respects case, one would be a new folder beside One; it has to count
    // as the existing one.
    EXPECT_FALSE(CreateDirectory(Win(L"one"), nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    // CreateDirectory makes a single level, so the missing parent x is an error.
    EXPECT_FALSE(CreateDirectory(Win(L"x\\y"), nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());

    // Makes all missing levels at once, below the existing One, and returns the error code itself,
    // not through GetLastError.
    EXPECT_EQ(ERROR_SUCCESS, SHCreateDirectoryEx(nullptr, Win(L"ONE\\Two\\Three"), nullptr));
    EXPECT_TRUE(fs::is_directory(Path("One/Two/Three")));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, SHCreateDirectoryEx(nullptr, Win(L"one\\two"), nullptr));
    WriteFileBytes(Path("file"), "");
    // A file in the way is reported differently from an existing folder, and differently again
    // when it stands where a parent folder should be.
    EXPECT_EQ(ERROR_FILE_EXISTS, SHCreateDirectoryEx(nullptr, Win(L"file"), nullptr));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, SHCreateDirectoryEx(nullptr, Win(L"file\\sub"), nullptr));

    // Two still holds Three, and only an empty folder can be removed.
    EXPECT_FALSE(RemoveDirectory(Win(L"One\\Two")));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DIR_NOT_EMPTY), GetLastError());
    EXPECT_TRUE(RemoveDirectory(Win(L"one\\two\\three")));
    EXPECT_FALSE(fs::exists(Path("One/Two/Three")));
}

// A copy over a file is on the disk before it takes the name (after a power
// cut a renamed file whose data were still in memory can be found empty); a
// disk that refuses the data keeps the old file.
TEST_F(Files, ReplacingCopyIsFlushedBeforeItTakesTheName)
{
    namespace fault = vel::testing::fault;
    WriteFileBytes(Path("src.txt"), "source");
    WriteFileBytes(Path("dst.txt"), "old");
    // From here the hooks note each file that takes a name in the folder. The copy must cause
    // exactly one such step, and none with data not yet flushed.
    fault::WatchNaming(m_folder);
    EXPECT_TRUE(CopyFile(Win(L"src.txt"), Win(L"dst.txt"), FALSE));
    EXPECT_EQ("source", ReadFileBytes(Path("dst.txt")));
    EXPECT_EQ(1, fault::Namings());
    EXPECT_EQ(std::vector<std::string>(), fault::UnsyncedNamings());

    WriteFileBytes(Path("src.txt"), "newer");
    // Makes the flush fail. The count of one below shows that the copy did reach the flush, so its
    // failure comes from there and not from an earlier step.
    fault::FailFileSync(m_folder, 1);
    EXPECT_FALSE(CopyFile(Win(L"src.txt"), Win(L"dst.txt"), FALSE));
    EXPECT_EQ(1, fault::FileSyncs());
    fault::FailFileSync(std::string(), 0);
    fault::WatchNaming(std::string());
    // Still the text of the first copy: newer never reached the target name.
    EXPECT_EQ("source", ReadFileBytes(Path("dst.txt")));

    // The same for bytes put under a name whole; the file keeps its mode.
    ::chmod(Path("dst.txt").c_str(), 0640);
    fault::WatchNaming(m_folder);
    EXPECT_TRUE(vel::WriteFileWhole(Path("dst.txt"), "whole"));
    EXPECT_EQ(std::vector<std::string>(), fault::UnsyncedNamings());
    fault::FailFileSync(m_folder, 1);
    EXPECT_FALSE(vel::WriteFileWhole(Path("dst.txt"), "lost"));
    fault::FailFileSync(std::string(), 0);
    fault::WatchNaming(std::string());
    EXPECT_EQ("whole", ReadFileBytes(Path("dst.txt")));
    struct stat st;
    ASSERT_EQ(0, ::stat(Path("dst.txt").c_str(), &st));
    // The mask drops the file type bits, leaving the permissions. A replacement is a new file, so
    // the 0640 has to be carried over to it.
    EXPECT_EQ(0640u, st.st_mode & 0777u);
    EXPECT_FALSE(vel::WriteFileWhole(Path("no/such/folder/x"), "x"));

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_folder)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before comparison. A temporary file
    // left by one of the failed writes would show up as an extra name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"dst.txt", "src.txt"}), names) << "a temporary file was left";
}

TEST_F(Files, CopyAndMoveFollowWindowsRules)
{
    WriteFileBytes(Path("src.txt"), "source");
    WriteFileBytes(Path("dst.txt"), "old");
    // The last argument TRUE means fail if the target exists, and the old content must survive
    // that.
    EXPECT_FALSE(CopyFile(Win(L"src.txt"), Win(L"dst.txt"), TRUE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
    EXPECT_EQ("old", ReadFileBytes(Path("dst.txt")));
    // Has to overwrite dst.txt; a second file named DST.TXT would show in the listing at the end.
    EXPECT_TRUE(CopyFile(Win(L"SRC.txt"), Win(L"DST.TXT"), FALSE));
    EXPECT_EQ("source", ReadFileBytes(Path("dst.txt")));
    EXPECT_TRUE(CopyFile(Win(L"src.txt"), Win(L"new.txt"), TRUE));
    EXPECT_EQ("source", ReadFileBytes(Path("new.txt")));
    EXPECT_FALSE(CopyFile(Win(L"missing"), Win(L"x"), FALSE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

    // A plain move never replaces its target. The error is ERROR_ALREADY_EXISTS, where a copy
    // gives ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFile(Win(L"src.txt"), Win(L"dst.txt")));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    // Both files hold the same text by now, so new content is needed to prove that the move
    // replaced the target.
    WriteFileBytes(Path("src.txt"), "moved");
    EXPECT_TRUE(MoveFileEx(Win(L"src.txt"), Win(L"dst.txt"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ("moved", ReadFileBytes(Path("dst.txt")));
    EXPECT_FALSE(fs::exists(Path("src.txt")));
    EXPECT_TRUE(MoveFile(Win(L"dst.txt"), Win(L"renamed.txt")));
    EXPECT_EQ("moved", ReadFileBytes(Path("renamed.txt")));

    // Only the files of this test remain: copies leave no temporary files.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"new.txt", "renamed.txt"}), names);
}

TEST_F(Files, TempPathAndUniqueTempFiles)
{
    wchar_t path[MAX_PATH];
    DWORD n = GetTempPath(MAX_PATH, path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(L'/', path[n - 1]);
    // With a buffer that is too small the result is the size needed, including the terminating
    // NUL; on success the NUL is not counted.
    EXPECT_EQ(n + 1, GetTempPath(1, path));

    wchar_t a[MAX_PATH], b[MAX_PATH];
    // Number 0 asks for a fresh unique name and creates the file, which is why two calls must
    // differ. Only three letters of the prefix are used, so VELX gives VEL.
    ASSERT_NE(0u, GetTempFileName(Folder(), L"VELX", 0, a));
    ASSERT_NE(0u, GetTempFileName(Folder(), L"VELX", 0, b));
    EXPECT_NE(std::wstring(a), std::wstring(b));
    for (const wchar_t* name : {a, b}) {
        CString s(name);
        EXPECT_EQ(0, s.Find(Folder() + L"/VEL")) << s;
        EXPECT_EQ(s.GetLength() - 4, s.Find(L".tmp")) << s;
        EXPECT_TRUE(PathFileExists(name));
    }
    // A number other than 0 is used as given, in hexadecimal: ab, 1A and .tmp are put together.
    EXPECT_EQ(0x1Au, GetTempFileName(L"C:\\Temp", L"ab", 0x1A, a));
    EXPECT_EQ(std::wstring(L"C:\\Temp\\ab1A.tmp"), std::wstring(a));
    EXPECT_EQ(0u, GetTempFileName(Win(L"missing"), L"x", 0, a));
}

TEST_F(Files, FindFileWalksAFolderInNameOrder)
{
    fs::create_directories(Path("Report/Desgin"));
    WriteFileBytes(Path("Report/b.grf"), "12");
    WriteFileBytes(Path("Report/A.GRF"), "1");
    WriteFileBytes(Path("Report/c.txt"), "");
    WriteFileBytes(Path("Report/noext"), "");

    auto list = [this](const wchar_t* pattern) {
        std::vector<std::wstring> names;
        CFileFind finder;
        BOOL more = finder.FindFile(Win(pattern));
        while (more) {
            // FindFile only prepares the first match; FindNextFile steps onto it and tells whether
            // another follows. The name is therefore read after the step, even when that returned
            // FALSE, or the last match would be lost.
            more = finder.FindNextFile();
            names.push_back(finder.GetFileName().str());
        }
        return names;
    };
    using V = std::vector<std::wstring>;
    // Names sort without regard to case, so Desgin comes after c.txt, and *.* also matches names
    // that have no dot.
    EXPECT_EQ((V{L".", L"..", L"A.GRF", L"b.grf", L"c.txt", L"Desgin", L"noext"}), list(L"report\\*.*"));
    EXPECT_EQ((V{L"A.GRF", L"b.grf"}), list(L"Report\\*.grf"));
    // One character, a dot, then three with R in the middle: both grf files fit in either case,
    // while c.txt has an x there.
    EXPECT_EQ((V{L"A.GRF", L"b.grf"}), list(L"Report\\?.?R?"));
    EXPECT_EQ((V{L"c.txt"}), list(L"Report\\?.t*"));
    EXPECT_EQ((V{L"noext"}), list(L"Report\\noext.*"));
    EXPECT_EQ((V{L"Desgin"}), list(L"REPORT\\DESGIN"));
    EXPECT_EQ(V{}, list(L"Report\\*.xls"));
    EXPECT_EQ(V{}, list(L"Nowhere\\*.*"));

    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(Win(L"Report\\b.*")));
    // FALSE means that no further match follows, not that there is none: the finder now stands on
    // b.grf, and the calls below read it.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(Win(L"Report\\b.grf"), finder.GetFilePath());
    EXPECT_EQ(CString(L"b"), finder.GetFileTitle());
    EXPECT_EQ(2u, finder.GetLength());
    EXPECT_FALSE(finder.IsDirectory());
    EXPECT_FALSE(finder.IsDots());
    time_t when = 0;
    EXPECT_TRUE(finder.GetLastWriteTime(when));
    EXPECT_EQ(vel::GetLastWriteTime(Win(L"Report\\b.grf")), when);

    // The same finder starts a new search, whose first entry is the folder's own dot.
    ASSERT_TRUE(finder.FindFile(Win(L"Report\\*")));
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsDots());
    EXPECT_TRUE(finder.IsDirectory());
}

} // namespace
