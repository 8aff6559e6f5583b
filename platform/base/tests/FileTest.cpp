/*
 * Runs CFile and CStdioFile against real files in the fixture's folder. Win builds the path handed
 * to the class under test and Path the one used to look at the same file from outside. Several
 * tests write inside an inner block, so that the destructor has closed the file before
 * ReadFileBytes compares the bytes on disk. The rest cover failure causes, exceptions, descriptor
 * use and the difference between text and binary mode.
 */
#include "WindowsPathTest.h"

#include <filesystem>
#include <string>

namespace {

using vel::testing::ReadFileBytes;
using vel::testing::WriteFileBytes;
namespace fs = std::filesystem;

using FileClasses = vel::testing::WindowsPathTest;

// Counts the entries under /proc/self/fd. The directory iterator's own descriptor is among them,
// so only the difference between two calls has a meaning.
int OpenDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST_F(FileClasses, BinaryRoundTripWithSeekAndLength)
{
    {
        CFile f;
        ASSERT_TRUE(f.Open(Win(L"data.bin"), CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite));
        f.Write("0123456789", 10);
        EXPECT_EQ(10u, f.GetLength());
        EXPECT_EQ(10u, f.GetPosition());
        EXPECT_EQ(4u, f.Seek(4, CFile::begin));
        f.Write("ab", 2);
        // Writing "ab" over "45" leaves the length at 10, so three back from the end is position
        // 7.
        EXPECT_EQ(7u, f.Seek(-3, CFile::end));
        char buf[8] = {};
        // Only "789" is left, so a request for 8 bytes gives 3 and is no error.
        EXPECT_EQ(3u, f.Read(buf, 8));
        EXPECT_EQ(std::string("789"), std::string(buf, 3));
        // The position is 10 after the read, past the new end, so the next read needs SeekToBegin
        // first.
        f.SetLength(6);
        f.SeekToBegin();
        EXPECT_EQ(6u, f.Read(buf, 8));
        EXPECT_EQ(std::string("0123ab"), std::string(buf, 6));
        EXPECT_EQ(CString(L"data.bin"), f.GetFileName());
        EXPECT_EQ(CString(L"data"), f.GetFileTitle());
        EXPECT_EQ(Win(L"data.bin"), f.GetFilePath());
    }
    EXPECT_EQ("0123ab", ReadFileBytes(Path("data.bin")));

    // modeNoTruncate keeps what is there; modeCreate alone empties it.
    {
        // The upper-case name must find data.bin. A length of 6 proves that the same file was
        // opened and not a new, empty one.
        CFile f(Win(L"DATA.BIN"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        EXPECT_EQ(6u, f.SeekToEnd());
        f.Write("!", 1);
    }
    EXPECT_EQ("0123ab!", ReadFileBytes(Path("data.bin")));
    {
        // Nothing is written here: opening alone has to empty the file.
        CFile f(Win(L"data.bin"), CFile::modeCreate | CFile::modeWrite);
    }
    EXPECT_EQ("", ReadFileBytes(Path("data.bin")));

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Win(L"data.bin"), status));
    EXPECT_EQ(0u, status.m_size);
    EXPECT_EQ(vel::GetLastWriteTime(Win(L"data.bin")), status.m_mtime.GetTime());
    EXPECT_FALSE(CFile::GetStatus(Win(L"none"), status));
}

TEST_F(FileClasses, FailuresReportTheirCause)
{
    fs::create_directories(Path("dir"));
    // A missing last part, a missing folder and a folder opened as a file each have their own
    // cause. modeCreate makes the file but not the folder above it, hence badPath.
    const struct {
        const wchar_t* path;
        UINT flags;
        int cause;
    } cases[] = {
        {L"missing.txt", CFile::modeRead, CFileException::fileNotFound},
        {L"nodir\\x.txt", CFile::modeCreate | CFile::modeWrite, CFileException::badPath},
        {L"dir", CFile::modeRead, CFileException::accessDenied},
    };
    for (const auto& c : cases) {
        CFile f;
        CFileException e;
        // Given an exception object, Open fills it and returns FALSE instead of throwing, and the
        // file object stays closed.
        EXPECT_FALSE(f.Open(Win(c.path), c.flags, &e));
        EXPECT_EQ(c.cause, e.m_cause) << vel::WideToUtf8(c.path);
        EXPECT_EQ(Win(c.path), e.m_strFileName);
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(CFile::hFileNull, f.m_hFile);
    }

    // The constructor, Remove and Rename throw as the class library does.
    int caught = 0;
    try {
        CStdioFile f(Win(L"missing.txt"), CFile::modeRead);
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::fileNotFound, e->m_cause);
        wchar_t text[128];
        EXPECT_TRUE(e->GetErrorMessage(text, 128));
        EXPECT_NE(std::wstring::npos, std::wstring(text).find(L"missing.txt"));
        // The exceptions are thrown as pointers, so each handler has to free its own with Delete.
        e->Delete();
        ++caught;
    }
    try {
        CFile::Remove(Win(L"missing.txt"));
    } catch (CException* e) {
        e->Delete();
        ++caught;
    }
    try {
        CFile::Rename(Win(L"missing.txt"), Win(L"other.txt"));
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::fileNotFound, e->m_cause);
        e->Delete();
        ++caught;
    }
    try {
        CFile closed;
        char b;
        closed.Read(&b, 1);
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::invalidFile, e->m_cause);
        e->Delete();
        ++caught;
    }
    // A call that wrongly returned would pass through its try block unnoticed. This count proves
    // that all four threw.
    EXPECT_EQ(4, caught);

    WriteFileBytes(Path("old.txt"), "x");
    // The old name is matched without regard to case, while the new name is taken as written.
    CFile::Rename(Win(L"OLD.txt"), Win(L"new.txt"));
    EXPECT_TRUE(fs::exists(Path("new.txt")));
    CFile::Remove(Win(L"new.TXT"));
    EXPECT_FALSE(fs::exists(Path("new.txt")));
}

TEST_F(FileClasses, NoDescriptorLeaksOnAnyPath)
{
    WriteFileBytes(Path("a.txt"), "line\n");
    const int before = OpenDescriptors();
    // Each round takes different ways out: the destructor, a second Open on an open object, a
    // failed Open, a throwing constructor and a Close followed by the destructor. One descriptor
    // lost per round would add up to 20.
    for (int i = 0; i < 20; ++i) {
        { CFile f(Win(L"a.txt"), CFile::modeRead); }
        { CStdioFile f(Win(L"a.txt"), CFile::modeRead); CString s; f.ReadString(s); }
        { CStdioFile f; f.Open(Win(L"a.txt"), CFile::modeRead); f.Open(Win(L"a.txt"), CFile::modeRead); }
        { CFile f; f.Open(Win(L"missing"), CFile::modeRead); }
        try {
            CStdioFile f(Win(L"missing"), CFile::modeRead);
        } catch (CFileException* e) {
            e->Delete();
        }
        { CStdioFile f(Win(L"b.txt"), CFile::modeCreate | CFile::modeWrite); f.WriteString(L"x"); f.Close(); }
    }
    EXPECT_EQ(before, OpenDescriptors());
}

TEST_F(FileClasses, TextModeIsGbkWithCrLf)
{
    {
        CStdioFile f;
        ASSERT_TRUE(f.Open(Win(L"text.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
        f.WriteString(L"中文\n");
        f.WriteString(L"second line\n\nlast");
    }
    // Each line feed becomes CR LF, the empty line's too, and nothing is added after "last".
    EXPECT_EQ("\xD6\xD0\xCE\xC4\r\nsecond line\r\n\r\nlast", ReadFileBytes(Path("text.txt")));

    CStdioFile f(Win(L"text.txt"), CFile::modeRead);
    std::vector<std::wstring> lines;
    CString line;
    while (f.ReadString(line)) lines.push_back(line.str());
    // The empty line comes back as an empty string, which differs from the end of the file, and
    // the last line counts without a line feed.
    EXPECT_EQ((std::vector<std::wstring>{L"中文", L"second line", L"", L"last"}), lines);
    EXPECT_TRUE(line.IsEmpty());
}

TEST_F(FileClasses, TextModeReadsLfFilesAndBadBytes)
{
    // The literal is split after \xFF because the hex escape would otherwise swallow the "e". 0x81
    // begins a two-byte character, but the line feed cannot complete it: the byte turns into
    // U+FFFD and the line still ends there.
    WriteFileBytes(Path("mixed.txt"), "a\nb\r\nc\rd\n\xD6\xD0\xFF" "e\n\x81\n");
    CStdioFile f(Win(L"mixed.txt"), CFile::modeRead | CFile::typeText);
    std::vector<std::wstring> lines;
    CString line;
    while (f.ReadString(line)) lines.push_back(line.str());
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c\rd", L"中\xFFFD" L"e", L"\xFFFD"}), lines);
}

TEST_F(FileClasses, TextModeBytesTranslateLineEndsBinaryModeDoesNot)
{
    {
        CStdioFile f(Win(L"t.txt"), CFile::modeCreate | CFile::modeWrite);
        f.Write("a\nb\r\n", 5);
    }
    // Write expands every line feed, even one that already follows a carriage return, so 5 bytes
    // become 7.
    EXPECT_EQ("a\r\nb\r\r\n", ReadFileBytes(Path("t.txt")));
    char buf[16];
    {
        CStdioFile f(Win(L"t.txt"), CFile::modeRead);
        // Reading folds each CR LF into one line feed. Of "\r\r\n" the first CR stays, which gives
        // back the 5 bytes written.
        EXPECT_EQ(5u, f.Read(buf, sizeof(buf)));
        EXPECT_EQ(std::string("a\nb\r\n"), std::string(buf, 5));
    }
    CStdioFile f(Win(L"t.txt"), CFile::modeRead | CFile::typeBinary);
    EXPECT_EQ(7u, f.Read(buf, sizeof(buf)));
    EXPECT_EQ(std::string("a\r\nb\r\r\n"), std::string(buf, 7));
}

TEST_F(FileClasses, ReadStringIntoABufferKeepsTheLineFeed)
{
    WriteFileBytes(Path("t.txt"), "\xD6\xD0\xCE\xC4" "abc\r\nxy");
    CStdioFile f(Win(L"t.txt"), CFile::modeRead);
    // Room for three characters and the terminator. The limit counts characters and not bytes: the
    // first piece takes 5 bytes of the file.
    wchar_t buf[4];
    std::vector<std::wstring> parts;
    while (f.ReadString(buf, 4)) parts.emplace_back(buf);
    EXPECT_EQ((std::vector<std::wstring>{L"中文a", L"bc\n", L"xy"}), parts);
}

TEST_F(FileClasses, BinaryModeIsUtf16WithoutTranslation)
{
    {
        CStdioFile f(Win(L"log1.txt"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeBinary);
        // Only a new file gets the byte order mark. The second block finds a length above zero and
        // appends behind the existing text.
        if (f.GetLength() == 0) f.Write("\xFF\xFE", 2);
        f.SeekToEnd();
        f.WriteString(L"2026-01-01 日志\r\n");
    }
    {
        CStdioFile f(Win(L"log1.txt"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeBinary);
        if (f.GetLength() == 0) f.Write("\xFF\xFE", 2);
        f.SeekToEnd();
        f.WriteString(L"x\U0001F600\n");
    }
    EXPECT_EQ("\xFF\xFE" + vel::WideToUtf16Le(L"2026-01-01 日志\r\nx\U0001F600\n"), ReadFileBytes(Path("log1.txt")));

    CStdioFile f(Win(L"log1.txt"), CFile::modeRead | CFile::typeBinary);
    // Steps over the two bytes of the byte order mark, so that the line starts with its text.
    f.Seek(2, CFile::begin);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    // Binary mode removes the line feed that ends the line but leaves the carriage return.
    EXPECT_EQ(CString(L"2026-01-01 日志\r"), line);
    wchar_t buf[8];
    ASSERT_NE(nullptr, f.ReadString(buf, 8));
    // The surrogate pair in the file, 4 bytes, becomes a single wchar_t here.
    EXPECT_EQ(std::wstring(L"x\U0001F600\n"), std::wstring(buf));
    EXPECT_FALSE(f.ReadString(line));
}

} // namespace
