/*
 * Runs the file, folder, version and window title helpers of CUtil against real files in a program
 * folder supplied by the fixture. A test lays out files with Touch or WriteFileBytes, calls the
 * helper with a Windows or Linux style path, and then looks at the disk through std::filesystem,
 * so that a return value alone is not taken as proof. Several tests build on their own earlier
 * steps, so the order of calls inside them matters. Version tests write tiny ELF files, because
 * the version is read from a section of the program's file.
 */
#include "Util.h"

#include "FileSyncWatch.h"
#include "VelTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

using vel::testing::ProgramFolderTest;
using vel::testing::ReadFileBytes;
using vel::testing::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// Gives paths inside the program folder in the two forms needed: Path for the standard library and
// P as a CString for CUtil.
class PathsTest : public ProgramFolderTest {
protected:
    CString P(const std::string& relative) const { return CString(Path(relative)); }
    // Rewrites the file when it exists, which the size test relies on as it reuses one name for
    // each length.
    void Touch(const std::string& relative, size_t bytes = 0) { WriteFileBytes(Path(relative), std::string(bytes, 'x')); }
};

TEST_F(PathsTest, ProductPictures)
{
    Touch("userPicFolder/P001.jpg");
    EXPECT_EQ(CUtil::GetPicturePath(), Folder() + L"\\userPicFolder\\");
    struct Case { const wchar_t* code; const wchar_t* byCode; const wchar_t* prod; const wchar_t* pos; };
    // The lookup ignores case but returns the code as the caller spelled it: "p001" finds
    // P001.jpg. For an unknown code the first function returns nothing, while the other two name
    // their own default image.
    const Case cases[] = {
        {L"P001", L"\\userPicFolder\\P001.jpg", L"\\userPicFolder\\P001.jpg", L"\\userPicFolder\\P001.jpg"},
        {L"p001", L"\\userPicFolder\\p001.jpg", L"\\userPicFolder\\p001.jpg", L"\\userPicFolder\\p001.jpg"},
        {L"P404", L"", L"\\images\\ProdDeft.jpg", L"\\images\\ProdDeft_POS.jpg"},
        {L"", L"", L"\\images\\ProdDeft.jpg", L"\\images\\ProdDeft_POS.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUtil::GetPicturePathByCode(c.code), c.byCode) << CString(c.code);
        EXPECT_EQ(CUtil::GetProdPicByCode(c.code), c.prod) << CString(c.code);
        EXPECT_EQ(CUtil::GetProdPicByCodeEx(c.code), c.pos) << CString(c.code);
    }
}

// An upload run takes every "*.jpg" of userPicFolderUp and deletes it once
// sent: a picture is never there in part, neither while it is copied nor
// after a power cut, and a copy the disk refuses leaves the older one.
TEST_F(PathsTest, PicturesReachTheUploadFolderWhole)
{
    namespace fault = vel::testing::fault;
    const std::string picture(200000, 'p');
    WriteFileBytes(Path("userPicFolder/P1.jpg"), picture);
    // The watch has to start before the copy, or the moment the picture gets its name would go
    // uncounted.
    fault::WatchNaming(Path("userPicFolderUp"));
    EXPECT_EQ(CUtil::CopyPictureToUpload(L"P1.jpg"), 1);
    EXPECT_EQ(ReadFileBytes(Path("userPicFolderUp/P1.jpg")), picture);
    EXPECT_EQ(fault::Namings(), 1) << "copied under its own name";
    EXPECT_EQ(fault::UnsyncedNamings(), std::vector<std::string>());

    WriteFileBytes(Path("userPicFolder/P1.jpg"), "newer");
    // The sync now fails, so the copy must report 0 and the 200000 bytes sent before must still be
    // there, not "newer".
    fault::FailFileSync(Path("userPicFolderUp"), 1);
    EXPECT_EQ(CUtil::CopyPictureToUpload(L"P1.jpg"), 0);
    // Undone before the next copies, so that their 0 comes from the missing picture and not from
    // the forced failure.
    fault::FailFileSync(std::string(), 0);
    fault::WatchNaming(std::string());
    EXPECT_EQ(ReadFileBytes(Path("userPicFolderUp/P1.jpg")), picture);
    EXPECT_EQ(CUtil::CopyPictureToUpload(L"P404.jpg"), 0);
    EXPECT_EQ(CUtil::CopyPictureToUpload(L""), 0);
    // The whole listing is compared because a failed copy must not leave a partial or temporary
    // file behind either.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Path("userPicFolderUp"))) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"P1.jpg"});
}

TEST_F(PathsTest, SmallIconsAndReportTemplates)
{
    // Without a small icon on disk the given path comes back unchanged. Once a_s.png exists in
    // images/appicons, the same call returns that path instead.
    EXPECT_EQ(CUtil::GetSmallIco(L"images\\AppMarketIcon\\a.png"), L"images\\AppMarketIcon\\a.png");
    Touch("images/appicons/a_s.png");
    EXPECT_EQ(CUtil::GetSmallIco(L"images\\AppMarketIcon\\a.png"), L"images\\appicons\\a_s.png");
    EXPECT_EQ(CUtil::GetSmallIco(L"a"), L"a");

    Touch("Report/SaleBill.grf");
    // The folder name is spelled this way on disk and must match the lookup exactly; templates are
    // found both here and directly in Report.
    Touch("Report/Desgin/Custom.grf");
    EXPECT_EQ(CUtil::CheckRptFileExist(L"SaleBill"), 1);
    EXPECT_EQ(CUtil::CheckRptFileExist(L"Custom"), 1);
    EXPECT_EQ(CUtil::CheckRptFileExist(L"Missing"), 0);
}

TEST_F(PathsTest, ExistenceTests)
{
    Touch("file.txt");
    fs::create_directories(Path("dir"));
    EXPECT_EQ(CUtil::FileIsExist(P("file.txt")), 1);
    EXPECT_EQ(CUtil::FileIsExist(P("dir")), 0);
    EXPECT_EQ(CUtil::FileIsExist(P("none")), 0);
    EXPECT_EQ(CUtil::FileIsExist(L""), 0);
    // DirIsExist also answers 1 for a plain file, so it can't be used to tell a folder from a
    // file; FileIsExist can, as it rejects folders.
    EXPECT_EQ(CUtil::DirIsExist(P("file.txt"), 0), 1);
    EXPECT_EQ(CUtil::DirIsExist(P("dir"), 0), 1);
    EXPECT_EQ(CUtil::DirIsExist(P("new"), 0), 0);
    // Asking with 0 must not create the folder as a side effect.
    EXPECT_FALSE(fs::exists(Path("new")));
    EXPECT_EQ(CUtil::DirIsExist(P("new"), 1), 1);
    EXPECT_TRUE(fs::is_directory(Path("new")));
    EXPECT_EQ(CUtil::DirIsExist(P("a/b"), 1), 0) << "only one level is created";
    EXPECT_EQ(CUtil::DirIsExist(L"", 1), 0);
}

TEST_F(PathsTest, SizesInKiB)
{
    struct Case { size_t bytes; uint64_t kib; };
    // Sizes are whole KiB rounded down, but at least 1 for a file that exists: 2047 bytes give 1
    // and 10245 give 10. That leaves 0 to mean a missing file.
    const Case cases[] = {{0, 1}, {1023, 1}, {2047, 1}, {2048, 2}, {10 * 1024 + 5, 10}};
    for (const Case& c : cases) {
        Touch("s.bin", c.bytes);
        EXPECT_EQ(CUtil::GetFileSize(P("s.bin")), c.kib) << c.bytes;
    }
    EXPECT_EQ(CUtil::GetFileSize(P("missing")), 0u);

    Touch("d/a.txt", 2048);
    Touch("d/b.txt", 1500);
    Touch("d/c.log", 3000);
    Touch("d/.hidden", 4096);
    fs::create_directories(Path("d/sub"));
    // Rounding is done per file before adding: 2048, 1500 and 3000 bytes give 2 + 1 + 2 = 5, where
    // their sum of 6548 bytes would give 6. The hidden file adds nothing.
    EXPECT_EQ(CUtil::GetDirFilesSize(P("d"), L""), 2u + 1u + 2u);
    EXPECT_EQ(CUtil::GetDirFilesSize(P("d"), L"*.txt"), 3u);
    EXPECT_EQ(CUtil::GetFileCountFromDirectory(P("d")), 4);

    CStringArray names;
    // The old entry must vanish, since the list is replaced and not extended.
    names.Add(L"stale");
    EXPECT_EQ(CUtil::GetDirFilesList(P("d"), names), 1);
    // A folder is listed in no fixed order, so the names are compared as a set.
    std::set<std::wstring> got;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) got.insert(names[i].str());
    EXPECT_EQ(got, (std::set<std::wstring>{L"a.txt", L"b.txt", L"c.log"}));
    EXPECT_EQ(CUtil::GetDirFilesList(P("nowhere"), names), 0);
}

TEST_F(PathsTest, DeletingFilesKeepsSubFolders)
{
    Touch("d/a.txt");
    Touch("d/ro.txt");
    // A read-only file must be deleted like the others.
    fs::permissions(Path("d/ro.txt"), fs::perms::owner_read | fs::perms::group_read);
    Touch("d/sub/keep.txt");
    EXPECT_EQ(CUtil::DeleteDirFiles(P("d")), 1);
    EXPECT_FALSE(fs::exists(Path("d/a.txt")));
    EXPECT_FALSE(fs::exists(Path("d/ro.txt")));
    EXPECT_TRUE(fs::exists(Path("d/sub/keep.txt")));
    // The result tells whether something was deleted, so a second run gives 0 although the sub
    // folder is still there.
    EXPECT_EQ(CUtil::DeleteDirFiles(P("d")), 0) << "nothing left to delete";
    EXPECT_EQ(CUtil::DeleteDirFiles(L"  "), 0);
    EXPECT_EQ(CUtil::DeleteDirFiles(L"\\"), 0) << "never the root";
}

TEST_F(PathsTest, DeletingWholeFolders)
{
    // A folder that is already gone counts as deleted.
    EXPECT_EQ(CUtil::DeleteDirectory(P("missing"), 0), 1);
    Touch("t/a.txt");
    Touch("t/x/y/z.txt");
    // With 1 the folder itself stays and only its contents go; with 0 it goes too.
    EXPECT_EQ(CUtil::DeleteDirectory(P("t"), 1), 1);
    EXPECT_TRUE(fs::is_directory(Path("t")));
    EXPECT_TRUE(fs::is_empty(Path("t")));
    Touch("t/b.txt");
    EXPECT_EQ(CUtil::DeleteDirectory(P("t"), 0), 1);
    EXPECT_FALSE(fs::exists(Path("t")));
}

TEST_F(PathsTest, DeletingAFolderNeverFollowsLinksOutOfIt)
{
    Touch("outside/precious.txt");
    Touch("t/a.txt");
    // The link must be removed as an entry of the folder. Descending through it would delete files
    // that lie elsewhere.
    fs::create_directory_symlink(Path("outside"), Path("t/link"));
    EXPECT_EQ(CUtil::DeleteDirectory(P("t"), 0), 1);
    EXPECT_FALSE(fs::exists(Path("t")));
    EXPECT_TRUE(fs::exists(Path("outside/precious.txt")));
}

TEST_F(PathsTest, RecursiveCreateStopsAtTheLastSeparator)
{
    // What follows the last separator is taken for a file name, so "c" is created only when the
    // path ends in a backslash.
    CUtil::CreateDirRecur(Folder() + L"\\a\\b\\c");
    EXPECT_TRUE(fs::is_directory(Path("a/b")));
    EXPECT_FALSE(fs::exists(Path("a/b/c")));
    CUtil::CreateDirRecur(Folder() + L"\\a\\b\\c\\");
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
}

TEST_F(PathsTest, ReadOnlyIsCleared)
{
    Touch("ro.txt");
    fs::permissions(Path("ro.txt"), fs::perms::owner_read);
    // Makes sure the flag was set at first; otherwise the check after the call would pass without
    // proving anything.
    ASSERT_TRUE(GetFileAttributes(P("ro.txt")) & FILE_ATTRIBUTE_READONLY);
    CUtil::DeleteReadOnly(P("ro.txt"));
    EXPECT_FALSE(GetFileAttributes(P("ro.txt")) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(PathsTest, CopyingATree)
{
    WriteFileBytes(Path("src/a.txt"), "new");
    WriteFileBytes(Path("src/sub/deep/b.txt"), "b");
    // An existing target is merged into and its files of the same name are overwritten; the later
    // copy to "fresh" shows that a missing target is created.
    WriteFileBytes(Path("dst/a.txt"), "old");
    CUtil::CopyDir(P("src"), P("dst"));
    EXPECT_EQ(ReadFileBytes(Path("dst/a.txt")), "new");
    EXPECT_EQ(ReadFileBytes(Path("dst/sub/deep/b.txt")), "b");
    CUtil::CopyDir(P("src"), P("fresh"));
    EXPECT_EQ(ReadFileBytes(Path("fresh/sub/deep/b.txt")), "b");
}

TEST_F(PathsTest, UpdateList)
{
    // These steps depend on each other: no file reads as an empty list, saving empty text leaves a
    // single space, 0 replaces the content and 1 appends to it.
    EXPECT_EQ(CUtil::GetUpdateList(), L"");
    EXPECT_EQ(CUtil::SaveUpdateList(L"", 0), 1);
    EXPECT_EQ(ReadFileBytes(Path("WebUpdateList.lst")), " ");
    EXPECT_EQ(CUtil::SaveUpdateList(L"中文.dll", 0), 1);
    EXPECT_EQ(CUtil::SaveUpdateList(L"|b.dll", 1), 1);
    // The file holds GBK and not UTF-8: the two Chinese characters take two bytes each, and
    // reading converts them back.
    EXPECT_EQ(ReadFileBytes(Path("WebUpdateList.lst")), "\xD6\xD0\xCE\xC4.dll|b.dll");
    EXPECT_EQ(CUtil::GetUpdateList(), L"中文.dll|b.dll");
    // With a program folder that doesn't exist the list can't be written, and the caller must
    // learn of it through 0.
    vel::SetProgramFolder(Folder() + L"/gone");
    EXPECT_EQ(CUtil::SaveUpdateList(L"x", 0), 0);
}

TEST(Versions, CompareFourParts)
{
    struct Case { const wchar_t* a; const wchar_t* b; int result; };
    // Parts are compared as numbers, so 1.10 is newer than 1.9, and letters count as 0. The value
    // -99 means not comparable and must not be read as older. The number of dots doesn't decide
    // this: "2.0.5" and "3.10.20" both have two, yet only the second is compared.
    const Case cases[] = {
        {L"2.0.0.10", L"2.0.0.5", 1},
        {L"2.0.0.5", L"2.0.0.5", 0},
        {L"1.10.0.1", L"1.9.0.12", 1},
        {L"1.9.0.12", L"1.10.0.1", -1},
        {L"2.0.5", L"2.0.0.5", -99},
        {L"2.0.0.5", L"", -99},
        {L"3.10.20", L"3.10.0.20", 0},   // two dots: empty third part, the rest fourth
        {L"a.b.c.d", L"0.0.0.0", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::IsNeedUpdate(c.a, c.b), c.result) << CString(c.a) << " vs " << CString(c.b);

    std::string own = CUtil::GetMainVersion().ToUtf8();
    EXPECT_TRUE(std::regex_match(own, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << own;
    EXPECT_EQ(CUtil::GetAppVersionInfo(nullptr), CUtil::GetMainVersion(nullptr));
    // An ELF program without the version section has no version, which gives an empty text and not
    // an error value.
    EXPECT_EQ(CUtil::GetMainVersion(L"/bin/sh"), L"");
}

// A small ELF file with a "vel_version" section holding `mark` (no section
// when null), as the build writes into its programs.
std::string ElfWithVersionMark(const char* mark)
{
    // The length is given because the text contains zero bytes that would end it early. Counting
    // them, ".shstrtab" starts at 1 and "vel_version" at 11, the values used for sh_name below; 24
    // includes the literal's own terminator.
    std::string names("\0.shstrtab\0vel_version\0", 24);
    // The field is 32 bytes, padded with zeros. A mark longer than that would make the subtraction
    // wrap around, so marks must stay within 32 characters.
    std::string field = mark ? std::string(mark) + std::string(32 - std::strlen(mark), '\0') : std::string();
    // The parts follow the 64-byte header directly: names at 64, field at 88 and section headers
    // at 120, or at 88 without a mark.
    const size_t namesAt = 64, fieldAt = namesAt + names.size(), headersAt = fieldAt + field.size();
    // Counts the empty section that ELF requires at index 0, the name table and, with a mark, the
    // version section.
    const int count = mark ? 3 : 2;
    Elf64_Ehdr h {};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = ELFCLASS64;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_EXEC;
    h.e_machine = EM_X86_64;
    h.e_version = EV_CURRENT;
    h.e_ehsize = sizeof(Elf64_Ehdr);
    h.e_shoff = headersAt;
    h.e_shentsize = sizeof(Elf64_Shdr);
    h.e_shnum = static_cast<Elf64_Half>(count);
    h.e_shstrndx = 1;
    // The elements start zeroed, which is just what section 0 has to be.
    std::vector<Elf64_Shdr> sections(static_cast<size_t>(count));
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesAt;
    sections[1].sh_size = names.size();
    if (mark) {
        sections[2].sh_name = 11;
        sections[2].sh_type = SHT_PROGBITS;
        sections[2].sh_offset = fieldAt;
        sections[2].sh_size = field.size();
    }
    // The parts must be joined in the order used for the offsets above, or the headers would point
    // at the wrong bytes.
    std::string file(reinterpret_cast<const char*>(&h), sizeof h);
    file += names + field;
    file.append(reinterpret_cast<const char*>(sections.data()), sections.size() * sizeof(Elf64_Shdr));
    return file;
}

// A program's version is the one written into its file, whoever asks and
// whatever name (the Windows one included) a caller gives it.
TEST_F(PathsTest, VersionIsReadFromTheProgramsFile)
{
    WriteFileBytes(Path("VelClient"), ElfWithVersionMark("3.1.4.15"));
    fs::create_directories(Path("plugin/vel.x"));
    WriteFileBytes(Path("plugin/vel.x/libVelX.so"), ElfWithVersionMark("2.7.0.1"));
    WriteFileBytes(Path("Unmarked"), ElfWithVersionMark(nullptr));
    WriteFileBytes(Path("Garbled"), ElfWithVersionMark("2.6; rm -rf"));
    // Forty bytes end inside the ELF header, just before the field with the offset of the section
    // headers.
    WriteFileBytes(Path("Short"), ElfWithVersionMark("3.1.4.15").substr(0, 40));
    Touch("VelDB.db", 100);
    fs::create_symlink(Path("VelClient"), Path("Linked"));
    const CString own = CUtil::GetMainVersion();
    EXPECT_EQ(own.Left(2), L"2.") << own.ToUtf8(); // the title reads "Brenmora V2..."
    // Windows names are mapped to the files on disk: ".exe" is dropped, VelX.dll becomes
    // libVelX.so, and a bare name is looked up in the program folder. Links are followed. A mark
    // that isn't a plain version gives an empty text, as do a folder and a missing file.
    struct Case {
        CString file;
        CString version;
    } cases[] = {
        {Folder() + L"\\VelClient.exe", L"3.1.4.15"},
        {Folder() + L"/VelClient", L"3.1.4.15"},
        {L"VelClient.exe", L"3.1.4.15"},
        {Folder() + L"\\Linked", L"3.1.4.15"},
        {Folder() + L"\\plugin\\vel.x\\VelX.dll", L"2.7.0.1"},
        {Folder() + L"\\Unmarked", L""},
        {Folder() + L"\\Garbled", L""},
        {Folder() + L"\\Short", L""},
        {Folder() + L"\\VelDB.db", L""},
        {Folder() + L"\\Missing.exe", L""},
        {Folder(), L""},
        {L"/bin/sh", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUtil::GetAppVersionInfo(c.file), c.version) << c.file.ToUtf8();
        EXPECT_EQ(CUtil::GetMainVersion(c.file), c.version) << c.file.ToUtf8();
    }
}

// The main window's title is made from the file's version, so that the main
// program's second start and the updater find the window by it.
TEST_F(PathsTest, MainWindowTitleCarriesTheProgramFilesVersion)
{
    WriteFileBytes(Path("VelClient"), ElfWithVersionMark("3.1.4.15"));
    EXPECT_EQ(L"Brenmora V3.1.4.15", CUtil::GetMainWindowTitle());
    // The customer's title is used with this switch on, and the blanks around it are trimmed.
    CUtil::SetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"1");
    CUtil::SetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERTITLE", L"  小王便利店 ");
    EXPECT_EQ(L"小王便利店 V3.1.4.15", CUtil::GetMainWindowTitle());
    // Without the file the title ends after the "V". The emptied customer title brings back the
    // default name although the switch is still on.
    fs::remove(Path("VelClient"));
    CUtil::SetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERTITLE", L"");
    EXPECT_EQ(L"Brenmora V", CUtil::GetMainWindowTitle());
}

TEST(DataChangeFiles, DescribedByName)
{
    // The part before the first underscore is the computer number and the next one selects the
    // kind. An unknown kind such as OTHER gets the general word for data, and "7_PURBILL" shows
    // that nothing needs to follow the kind.
    struct Case { const wchar_t* name; const wchar_t* text; };
    const Case cases[] = {
        {L"12_SALEBILL_20240305.zip", L"电脑号：12的销售单据"},
        {L"3_CUST_x", L"电脑号：3的客户供应商资料"},
        {L"3_APROMUUNIT_x", L"电脑号：3的货品多单位"},
        {L"7_OTHER_x", L"电脑号：7的资料"},
        {L"7_PURBILL", L"电脑号：7的进货单据"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::GetFileDetail(c.name), c.text) << CString(c.name);
}

} // namespace
