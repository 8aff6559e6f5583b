/*
 * Exercises INI reading and writing through the GetPrivateProfile and WritePrivateProfile calls. A
 * test puts literal bytes on disk, calls the API on the same file, then checks the returned text,
 * counts and error codes or the exact bytes left behind. Comparing whole files shows that
 * untouched lines, line ends and encodings are kept. Later tests fork a child to check locking and
 * a kill in mid-write, and change a file between two look-ups to check the reader's kept copy.
 */
#include "VelTest.h"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using vel::testing::ProgramFolderTest;
using vel::testing::ReadFileBytes;
using vel::testing::WriteFileBytes;

class Profile : public ProgramFolderTest {
protected:
    CString Ini(const char* name = "VelClient.ini") const { return Folder() + L"\\" + CString(name); }
    // The buffer is one element longer than the size passed and starts full of '#', so the NUL
    // that ends the result has to come from the call. count receives the call's own return value.
    CString Get(LPCTSTR section, LPCTSTR key, LPCTSTR def = L"", DWORD size = 512, DWORD* count = nullptr) const
    {
        std::vector<wchar_t> buf(size + 1, L'#');
        DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, Ini());
        if (count) *count = n;
        return CString(buf.data());
    }
    // The NUL-separated list a listing call returned.
    static std::vector<std::wstring> Split(const wchar_t* buf, DWORD count)
    {
        std::vector<std::wstring> out;
        // Steps by the length just read plus its NUL. For First, Second and Third with count 19, i
        // goes 0, 6, 13, 19 and the loop ends before the closing NUL. A count of 0 gives an empty
        // list.
        for (DWORD i = 0; i < count; i += static_cast<DWORD>(out.back().size()) + 1) out.emplace_back(buf + i);
        return out;
    }
};

const char* const kSample =
    "; settings of the shop\r\n"
    "orphan=before any section\r\n"
    "[SYSCONFIG]\r\n"
    "ShopName =  Bright Store  \r\n"
    "  Port=8080\r\n"
    "Quoted=\"  two words  \"\r\n"
    "Empty=\r\n"
    ";Hidden=comment\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "\r\n"
    "[ PopupWndConfig ]\r\n"
    "A01=1\r\n"
    "[sysconfig]\r\n"
    "Late=from the second header\r\n";

TEST_F(Profile, ReadsWithWindowsRules)
{
    WriteFileBytes(Path("VelClient.ini"), kSample);
    // The default x tells a key that was not found from one that is present but empty.
    const struct {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* def;
        const wchar_t* expected;
    } cases[] = {
        {L"SYSCONFIG", L"ShopName", L"x", L"Bright Store"},     // trimmed
        {L"sysconfig", L"SHOPNAME", L"x", L"Bright Store"},     // names without case
        {L" SYSCONFIG ", L" Port ", L"x", L"8080"},             // names trimmed
        {L"SYSCONFIG", L"Quoted", L"x", L"  two words  "},      // quotes removed
        {L"SYSCONFIG", L"Empty", L"x", L""},                    // present but empty
        {L"SYSCONFIG", L"Dup", L"x", L"first"},                 // first one wins
        {L"SYSCONFIG", L";Hidden", L"x", L"x"},                 // comments are no keys
        {L"SYSCONFIG", L"Late", L"x", L"x"},                    // only the first section counts
        {L"SYSCONFIG", L"orphan", L"x", L"x"},                  // lines before any section
        {L"popupwndconfig", L"a01", L"x", L"1"},
        {L"SYSCONFIG", L"Missing", L"def  ", L"def"},           // default without trailing blanks
        {L"SYSCONFIG", L"Missing", nullptr, L""},
        {L"NoSection", L"Port", L"d", L"d"},
    };
    for (const auto& c : cases) {
        DWORD n = 0;
        CString v = Get(c.section, c.key, c.def, 512, &n);
        EXPECT_EQ(CString(c.expected), v) << vel::WideToUtf8(c.section) << "/" << vel::WideToUtf8(c.key);
        EXPECT_EQ(static_cast<DWORD>(v.GetLength()), n);
    }
}

TEST_F(Profile, MissingFileGivesDefaultsAndDeletesCreateNothing)
{
    EXPECT_EQ(CString(L"dflt"), Get(L"S", L"K", L"dflt"));
    // Has to follow the look-up directly, as another call could replace the last error.
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(7u, GetPrivateProfileInt(L"S", L"K", 7, Ini()));
    wchar_t buf[8] = {L'#', L'#'};
    EXPECT_EQ(0u, GetPrivateProfileSectionNames(buf, 8, Ini()));
    EXPECT_EQ(L'\0', buf[0]);

    EXPECT_TRUE(WritePrivateProfileString(L"S", L"K", nullptr, Ini()));
    EXPECT_TRUE(WritePrivateProfileString(L"S", nullptr, nullptr, Ini()));
    EXPECT_FALSE(std::filesystem::exists(Path("VelClient.ini")));

    // A write into a folder that does not exist fails and says why.
    EXPECT_FALSE(WritePrivateProfileString(L"S", L"K", L"v", Folder() + L"\\no\\such.ini"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

TEST_F(Profile, TruncationCountsAsWindowsGivesThem)
{
    WriteFileBytes(Path("VelClient.ini"), "[First]\nKey=abcdef\nLong=1\n[Second]\n[Third]\n");
    DWORD n = 0;
    // Size 4 leaves room for three characters and the NUL, so 3 is returned. At size 7 the value
    // just fits and 6 is returned, also size - 1, so the count alone does not tell a cut value
    // from an exact fit.
    EXPECT_EQ(CString(L"abc"), Get(L"First", L"Key", L"", 4, &n));
    EXPECT_EQ(3u, n);
    EXPECT_EQ(CString(L"abcdef"), Get(L"First", L"Key", L"", 7, &n));
    EXPECT_EQ(6u, n);
    EXPECT_EQ(CString(L"ab"), Get(L"First", L"Nope", L"abcdef", 3, &n));
    EXPECT_EQ(2u, n);

    // Section names: "First\0Second\0Third\0\0" is 20 characters.
    wchar_t buf[32];
    n = GetPrivateProfileSectionNames(buf, 32, Ini());
    // Each name counts with its own NUL, 6 + 7 + 6 = 19; the NUL closing the list at index 19 is
    // not counted.
    EXPECT_EQ(19u, n);
    EXPECT_EQ((std::vector<std::wstring>{L"First", L"Second", L"Third"}), Split(buf, n));
    EXPECT_EQ(L'\0', buf[19]);

    // Too small: cut, two NULs at the end, size - 2 returned.
    std::fill(std::begin(buf), std::end(buf), L'#');
    n = GetPrivateProfileSectionNames(buf, 10, Ini());
    EXPECT_EQ(8u, n);
    // The explicit length keeps the embedded NULs; without it the literal would end after First.
    // The list fills indexes 0 to 7, the two NULs 8 and 9, and the '#' at 10 shows that nothing
    // was written past the given size.
    EXPECT_EQ(std::wstring(L"First\0Se\0\0", 10), std::wstring(buf, 10));
    EXPECT_EQ(L'#', buf[10]);

    // Keys of a section (null key), the same rules.
    n = GetPrivateProfileString(L"first", nullptr, L"", buf, 32, Ini());
    // Key and Long with a NUL each make 4 + 5 = 9. At size 6 only Key and its NUL fit before the
    // closing NULs.
    EXPECT_EQ(9u, n);
    EXPECT_EQ((std::vector<std::wstring>{L"Key", L"Long"}), Split(buf, n));
    n = GetPrivateProfileString(L"first", nullptr, L"", buf, 6, Ini());
    EXPECT_EQ(4u, n);
    EXPECT_EQ(std::wstring(L"Key\0\0\0", 6), std::wstring(buf, 6));
    n = GetPrivateProfileString(L"Second", nullptr, L"", buf, 32, Ini());
    EXPECT_EQ(0u, n);
    EXPECT_EQ(L'\0', buf[0]);
}

TEST_F(Profile, IntegersTakeLeadingDigits)
{
    WriteFileBytes(Path("VelClient.ini"),
                   "[N]\nPlain=42\nNeg=-5\nSpaced=  7  \nTail=12abc\nWord=abc\nEmpty=\nPlus=+3\n");
    // A value without leading digits gives 0, whereas an empty value or a missing key gives the
    // default, here 99.
    const struct {
        const wchar_t* key;
        int expected;
    } cases[] = {
        {L"Plain", 42}, {L"Neg", -5}, {L"Spaced", 7}, {L"Tail", 12}, {L"Word", 0},
        {L"Empty", 99}, {L"Missing", 99}, {L"Plus", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, static_cast<int>(GetPrivateProfileInt(L"N", c.key, 99, Ini()))) << vel::WideToUtf8(c.key);
}

TEST_F(Profile, WritesKeepUntouchedLinesAndComments)
{
    WriteFileBytes(Path("VelClient.ini"), kSample);
    ASSERT_TRUE(WritePrivateProfileString(L"sysconfig", L"port", L"9090", Ini()));
    ASSERT_TRUE(WritePrivateProfileString(L"SYSCONFIG", L"NewKey", L"new", Ini()));
    ASSERT_TRUE(WritePrivateProfileString(L"Added", L"K", L"v", Ini()));
    ASSERT_TRUE(WritePrivateProfileString(L"SYSCONFIG", L"Dup", nullptr, Ini()));
    ASSERT_TRUE(WritePrivateProfileString(L"popupwndconfig", nullptr, nullptr, Ini()));

    // Port keeps the file's spelling, but its line is rebuilt, so the indent is gone. NewKey goes
    // ahead of the blank line that ends the first matching section, not under the later
    // [sysconfig]. Deleting Dup takes out both of its lines, and deleting a section takes its
    // header along. A new section goes to the end.
    EXPECT_EQ("; settings of the shop\r\n"
              "orphan=before any section\r\n"
              "[SYSCONFIG]\r\n"
              "ShopName =  Bright Store  \r\n"
              "Port=9090\r\n"
              "Quoted=\"  two words  \"\r\n"
              "Empty=\r\n"
              ";Hidden=comment\r\n"
              "NewKey=new\r\n"
              "\r\n"
              "[sysconfig]\r\n"
              "Late=from the second header\r\n"
              "[Added]\r\n"
              "K=v\r\n",
              ReadFileBytes(Path("VelClient.ini")));
    EXPECT_EQ(CString(L"9090"), Get(L"SYSCONFIG", L"Port"));
    EXPECT_EQ(CString(L"gone"), Get(L"SYSCONFIG", L"Dup", L"gone"));
    EXPECT_EQ(CString(L"gone"), Get(L"PopupWndConfig", L"A01", L"gone"));
}

TEST_F(Profile, NewFileIsCreatedAndValuesStayOnOneLine)
{
    // Each CR and each LF in the value becomes a blank, so a line break leaves two. Written as
    // they are, they would open a section [Evil] with a key x, which the look-up below rules out.
    ASSERT_TRUE(WritePrivateProfileString(L"SYSCONFIG", L"Name", L"a\r\n[Evil]\r\nx=1", Ini()));
    ASSERT_TRUE(WritePrivateProfileString(L"SYSCONFIG", L"Shop", L"张三的店", Ini()));
    EXPECT_EQ("[SYSCONFIG]\r\nName=a  [Evil]  x=1\r\nShop=\xE5\xBC\xA0\xE4\xB8\x89\xE7\x9A\x84\xE5\xBA\x97\r\n",
              ReadFileBytes(Path("VelClient.ini")));
    EXPECT_EQ(CString(L"gone"), Get(L"Evil", L"x", L"gone"));
    EXPECT_FALSE(WritePrivateProfileString(L"SYS\nCONFIG", L"K", L"v", Ini()));
    EXPECT_FALSE(WritePrivateProfileString(nullptr, L"K", L"v", Ini()));
}

TEST_F(Profile, ReadsUtf16Utf8AndGbkFiles)
{
    const std::wstring text = L"[店铺]\r\n名称=光明超市\r\n";
    WriteFileBytes(Path("u16.ini"), "\xFF\xFE" + vel::WideToUtf16Le(text));
    WriteFileBytes(Path("u8bom.ini"), "\xEF\xBB\xBF" + vel::WideToUtf8(text));
    // This file and the next carry no byte order mark, so only their bytes can tell UTF-8 from
    // GBK.
    WriteFileBytes(Path("u8.ini"), vel::WideToUtf8(text));
    WriteFileBytes(Path("gbk.ini"), vel::ToGbk(CString(text)));
    for (const char* name : {"u16.ini", "u8bom.ini", "u8.ini", "gbk.ini"}) {
        wchar_t buf[32];
        GetPrivateProfileString(L"店铺", L"名称", L"", buf, 32, Ini(name));
        EXPECT_EQ(std::wstring(L"光明超市"), std::wstring(buf)) << name;
    }
    // A GBK file that gets written is UTF-8 afterwards, every line kept; a
    // UTF-8 mark stays.
    ASSERT_TRUE(WritePrivateProfileString(L"店铺", L"电话", L"123", Ini("gbk.ini")));
    EXPECT_EQ(vel::WideToUtf8(L"[店铺]\r\n名称=光明超市\r\n电话=123\r\n"), ReadFileBytes(Path("gbk.ini")));
    // A UTF-16 file also turns into UTF-8 when written, and it loses its mark.
    ASSERT_TRUE(WritePrivateProfileString(L"店铺", L"电话", L"123", Ini("u16.ini")));
    EXPECT_EQ(vel::WideToUtf8(L"[店铺]\r\n名称=光明超市\r\n电话=123\r\n"), ReadFileBytes(Path("u16.ini")));
    ASSERT_TRUE(WritePrivateProfileString(L"店铺", L"电话", L"123", Ini("u8bom.ini")));
    EXPECT_EQ("\xEF\xBB\xBF" + vel::WideToUtf8(L"[店铺]\r\n名称=光明超市\r\n电话=123\r\n"),
              ReadFileBytes(Path("u8bom.ini")));
}

TEST_F(Profile, PathsWithBackslashesAndOtherLetterCase)
{
    std::filesystem::create_directories(Path("Config"));
    WriteFileBytes(Path("Config/Shop.INI"), "[a]\nk=v\n");
    wchar_t buf[8];
    GetPrivateProfileString(L"A", L"K", L"", buf, 8, Folder() + L"\\config\\shop.ini");
    EXPECT_EQ(std::wstring(L"v"), std::wstring(buf));
    ASSERT_TRUE(WritePrivateProfileString(L"a", L"k2", L"w", Folder() + L"\\CONFIG\\SHOP.ini"));
    // The write reached the existing file instead of making one under its own spelling. The added
    // line ends in \n like the others.
    EXPECT_EQ("[a]\nk=v\nk2=w\n", ReadFileBytes(Path("Config/Shop.INI")));
}

TEST_F(Profile, SectionsAsLists)
{
    WriteFileBytes(Path("VelClient.ini"), "[S]\n; note\nA = 1\nB\n[T]\nX=9\n");
    wchar_t buf[64];
    DWORD n = GetPrivateProfileSection(L"s", buf, 64, Ini());
    // Comments are left out and blanks around the equals sign dropped, but a line without one is
    // still listed.
    EXPECT_EQ((std::vector<std::wstring>{L"A=1", L"B"}), Split(buf, n));

    // An empty string ends the list: the last \0 written out closes D=4, and the literal's own
    // terminator closes the list.
    ASSERT_TRUE(WritePrivateProfileSection(L"S", L"C=3\0D=4\0", Ini()));
    ASSERT_TRUE(WritePrivateProfileSection(L"New", L"E=5\0", Ini()));
    EXPECT_EQ("[S]\nC=3\nD=4\n[T]\nX=9\n[New]\nE=5\n", ReadFileBytes(Path("VelClient.ini")));
    ASSERT_TRUE(WritePrivateProfileSection(L"T", nullptr, Ini()));
    n = GetPrivateProfileSectionNames(buf, 64, Ini());
    EXPECT_EQ((std::vector<std::wstring>{L"S", L"New"}), Split(buf, n));
}

// Many writers of different keys at once: every key must survive.
TEST_F(Profile, ConcurrentWritersInThreadsAndProcessesLoseNothing)
{
    const int kPerWriter = 25;
    const CString ini = Ini();
    // Key and value are the same text, so a mix-up between entries shows. A failed write is not
    // reported here but reads as lost below.
    auto writer = [&ini](const wchar_t* tag) {
        for (int i = 0; i < kPerWriter; ++i) {
            CString key;
            key.Format(L"%s%d", tag, i);
            WritePrivateProfileString(L"SYSCONFIG", key, key, ini);
        }
    };
    // The fork comes before the threads start, because only the calling thread goes on in the
    // child, and a lock held by another thread at that moment would stay locked there.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::thread a(writer, L"childA"), b(writer, L"childB");
        a.join();
        b.join();
        // Skips exit handlers and the stdio buffers copied from the parent, and keeps the child
        // out of the remaining tests.
        _exit(0);
    }
    {
        std::vector<std::thread> threads;
        for (const wchar_t* tag : {L"t1_", L"t2_", L"t3_"}) threads.emplace_back(writer, tag);
        for (auto& t : threads) t.join();
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    wchar_t buf[64];
    for (const wchar_t* tag : {L"childA", L"childB", L"t1_", L"t2_", L"t3_"}) {
        for (int i = 0; i < kPerWriter; ++i) {
            CString key;
            key.Format(L"%s%d", tag, i);
            GetPrivateProfileString(L"SYSCONFIG", key, L"lost", buf, 64, ini);
            EXPECT_EQ(key, CString(buf));
        }
    }
    // No temporary files are left behind.
    int files = 0;
    // Adds 1 for each regular file, so a total of 1 also rules out a separate lock file in this
    // folder.
    for (const auto& e : std::filesystem::directory_iterator(m_folder)) files += e.is_regular_file();
    EXPECT_EQ(1, files);
}

// A writer that dies between writing its new contents and putting them in
// place leaves the old file whole and the lock free.
TEST_F(Profile, WriterKilledMidWriteLeavesTheOldFile)
{
    const std::string before = "[SYSCONFIG]\r\nKeep=1\r\n";
    WriteFileBytes(Path("VelClient.ini"), before);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, so the parent has no such hook. SIGKILL cannot be caught, so no
        // destructor or clean-up code runs.
        vel::detail::SetProfileBeforeReplaceHook([] { raise(SIGKILL); });
        WritePrivateProfileString(L"SYSCONFIG", L"Half", L"written", Ini());
        // Reached only if the hook did not kill the process, and then the WIFSIGNALED check fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(before, ReadFileBytes(Path("VelClient.ini")));
    EXPECT_EQ(CString(L"none"), Get(L"SYSCONFIG", L"Half", L"none"));
    auto files = [this] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(m_folder)) n += e.is_regular_file();
        return n;
    };
    // The crashed writer's temporary file takes no part and the next writer
    // clears it away.
    EXPECT_EQ(2, files());
    // Needs the lock the dead writer held. Half is absent from the result, so nothing of the
    // leftover file was taken over.
    ASSERT_TRUE(WritePrivateProfileString(L"SYSCONFIG", L"After", L"2", Ini()));
    EXPECT_EQ(before + "After=2\r\n", ReadFileBytes(Path("VelClient.ini")));
    EXPECT_EQ(1, files());
}

// A file read once is kept while it stays the same on disk; every way it can
// change under its reader is seen at the next look-up. The file is made old
// first, as one left alone for a while is.
TEST_F(Profile, KeptFileIsReadAgainWhenChangedOnDisk)
{
    const std::string file = Path("VelClient.ini");
    // ASSERT_EQ returns from the lambda only, so the test itself goes on after a failure here.
    const auto makeOld = [&file](long long age) {
        const timespec times[2] = {{::time(nullptr) - age, 0}, {::time(nullptr) - age, 0}};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, file.c_str(), times, 0));
    };
    const struct {
        const char* what;
        std::function<void()> change;
        const wchar_t* expected;
    } cases[] = {
        {"replaced by a writer", [this] { WritePrivateProfileString(L"SYSCONFIG", L"Rate", L"7", Ini()); }, L"7"},
        {"edited in place, longer",
         [&] { WriteFileBytes(file, "[SYSCONFIG]\r\nRate=10\r\n"); }, L"10"},
        // Same size and an old time again, as a copy that keeps times leaves it.
        {"edited in place, same size, old time",
         [&] {
             // Rate=3 is as long as Rate=1, and the file's time moves back from one hour ago to
             // two, so a check for another size or a later modification time would miss this
             // change.
             WriteFileBytes(file, "[SYSCONFIG]\r\nRate=3\r\n");
             makeOld(7200);
         },
         L"3"},
        {"removed", [&] { std::filesystem::remove(file); }, L"none"},
    };
    for (const auto& c : cases) {
        WriteFileBytes(file, "[SYSCONFIG]\r\nRate=1\r\n");
        makeOld(3600);
        ASSERT_EQ(CString(L"1"), Get(L"SYSCONFIG", L"Rate", L"none")) << c.what;
        // A second look-up with nothing changed in between, so a kept copy can be in use before
        // the change.
        ASSERT_EQ(CString(L"1"), Get(L"SYSCONFIG", L"Rate", L"none")) << c.what;
        c.change();
        EXPECT_EQ(CString(c.expected), Get(L"SYSCONFIG", L"Rate", L"none")) << c.what;
    }
}

} // namespace
