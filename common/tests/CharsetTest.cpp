/*
 * Checks how text moves between wide strings and UTF-8, GBK and UTF-16 bytes, first in memory and
 * then through files. The Charset tests compare conversions with bytes spelled out as escapes. The
 * TextFileTest cases place exact bytes in the fixture's folder and read them through CStdioFileEx
 * or CUtil, or write through CUtil and look at the raw bytes, so a reader and a writer that share
 * a mistake cannot hide it from each other. The replacement test also uses the fault hooks, whose
 * settings last across calls: they are set before the write they watch and reset before the next
 * step.
 */
#include "CharsetTransfer.h"
#include "StdioFileEx.h"
#include "Util.h"

#include "FileSyncWatch.h"
#include "VelTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using vel::testing::ProgramFolderTest;
using vel::testing::ReadFileBytes;
using vel::testing::WriteFileBytes;

namespace {

// Two bytes per character, written as escapes so that the value does not depend on the encoding of
// this source file.
const char kGbkZhongWen[] = "\xD6\xD0\xCE\xC4";  // 中文 in GBK

TEST(Charset, Utf8ToText)
{
    struct Case { const char* in; const wchar_t* out; };
    // Some literals are split because a hex escape takes every hex digit after it: "\xFFb" would
    // be one escape, not a byte and a letter. A bad sequence gives one U+FFFD per byte, so the two
    // bytes left of a cut three-byte character give two.
    const Case cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xE4\xB8\xAD\xE6\x96\x87", L"中文"},
        {"a\xFF" "b", L"a\xFFFD" L"b"},            // a stray byte is replaced, the rest kept
        {"\xE4\xB8", L"\xFFFD\xFFFD"},             // cut sequence
    };
    for (const Case& c : cases) {
        // The three entry points must agree on every row; the last differs in taking unsigned
        // bytes.
        EXPECT_EQ(CCharsetTransfer::UTF8ToUnicodeString(c.in), c.out) << c.in;
        EXPECT_EQ(CCharsetTransfer::Utf8ToStringT(c.in), c.out);
        EXPECT_EQ(CCharsetTransfer::UTF8ToUnicode(reinterpret_cast<const unsigned char*>(c.in)), c.out);
    }
    // A null pointer reads as empty text, so callers need no check of their own.
    EXPECT_EQ(CCharsetTransfer::UTF8ToUnicode(nullptr), L"");
    EXPECT_EQ(CCharsetTransfer::UTF8ToUnicodeString(nullptr), L"");
}

TEST(Charset, TextToUtf8AndGbk)
{
    EXPECT_EQ(CCharsetTransfer::UnicodeString2Utf8String(L"中a"), "\xE4\xB8\xAD" "a");
    EXPECT_EQ(CCharsetTransfer::UnicodeStringToUtf8String(L""), "");
    CCharsetTransfer t;
    EXPECT_EQ(t.UnicodeString2AnsiString(L"中文a"), std::string(kGbkZhongWen) + "a");
    EXPECT_EQ(t.UnicodeString2AnsiString(L"€"), "\x80");       // GBK's euro sign
    EXPECT_EQ(CCharsetTransfer::AnsiStringToUnicodeString(kGbkZhongWen), L"中文");
    // The input ends at its first NUL, so "cd" is never seen.
    EXPECT_EQ(CCharsetTransfer::AnsiStringToUnicodeString("ab\0cd"), L"ab");
    EXPECT_EQ(CCharsetTransfer::AnsiStringToUnicodeString("\x81"), L"\xFFFD");  // a lead byte alone
    EXPECT_EQ(CCharsetTransfer::AnsiStringToUnicodeString(nullptr), L"");
    // Here each wide character carries one GBK byte in its low eight bits. The call must narrow
    // them to D6 D0 CE C4 before decoding, which makes two characters out of four.
    EXPECT_EQ(t.AnsiString2UnicodeString(CString(L"\xD6\xD0\xCE\xC4")), L"中文");

    // Both length functions count GBK bytes, GetLengthOfUtf8String included: 中文a is 2 + 2 + 1 = 5,
    // where UTF-8 would take 7.
    struct Len { const wchar_t* text; int bytes; };
    const Len lens[] = {{L"", 0}, {L"abc", 3}, {L"中文a", 5}, {L"张三ABC", 7}};
    for (const Len& l : lens) {
        EXPECT_EQ(CCharsetTransfer::GetLengthOfUnicodeString(l.text), l.bytes);
        EXPECT_EQ(CCharsetTransfer::GetLengthOfUtf8String(l.text), l.bytes);
    }
    EXPECT_EQ(CCharsetTransfer::UnicodeStringToUtf8CString(L"abc"), L"abc");
    // The UTF-8 bytes are widened as if they were GBK, so only ASCII comes through unchanged. 中 is
    // E4 B8 AD: the first two bytes pair up as 涓 and AD is left as a lead byte alone, hence the
    // comparison of one character only.
    EXPECT_EQ(CCharsetTransfer::UnicodeStringToUtf8CString(L"中").Left(1), L"涓");  // E4 B8 read as GBK
}

TEST(Charset, OemBytesIntoCallersBuffer)
{
    char buf[8] = {0};
    // The size is a limit in bytes: 中文 takes 4 and "abc" the other 3, so "def" is dropped. All 7
    // are used for text and no terminator is added; the zero in buf[7] comes from the initialiser.
    CCharsetTransfer::UnicodeStringToAnsiString(L"中文abcdef", buf, 7);
    EXPECT_EQ(std::string(buf, 7), std::string(kGbkZhongWen) + "abc");
    EXPECT_EQ(buf[7], 0) << "nothing past the given size";
}

TEST(Charset, SingleCharacters)
{
    // No room for a terminator: a GBK pair fills both bytes, so the string below is built with an
    // explicit length. A single-byte character sets the second byte to 0.
    char gb[2];
    CCharsetTransfer::UnicodeToGB2312(gb, L'中');
    EXPECT_EQ(std::string(gb, 2), "\xD6\xD0");
    CCharsetTransfer::UnicodeToGB2312(gb, L'A');
    EXPECT_EQ(gb[0], 'A');
    EXPECT_EQ(gb[1], 0);
    wchar_t w = 0;
    CCharsetTransfer::Gb2312ToUnicode(&w, "\xCE\xC4");
    EXPECT_EQ(w, L'文');
    CCharsetTransfer::Gb2312ToUnicode(&w, "A");
    EXPECT_EQ(w, L'A');
}

TEST(Charset, HexDigits)
{
    const unsigned char bytes[] = {0x0A, 0xFF};
    // Two digits for each of the 2 bytes, plus the terminator. The size passed counts bytes, not
    // digits.
    char hex[5];
    CCharsetTransfer::HexStr2CharStr(bytes, hex, 2);
    EXPECT_STREQ(hex, "0aff");
    unsigned char back[2] = {1, 1};
    CCharsetTransfer::CharStr2HexStr("0aff", back, 2);
    EXPECT_EQ(back[0], 0x0A);
    EXPECT_EQ(back[1], 0xFF);
    // The buffer still holds 0A FF from the call before, so the zeros show that a bad digit clears
    // both bytes and does not leave old data.
    CCharsetTransfer::CharStr2HexStr("0g", back, 2);
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 0);

    struct Case { char ch; int num; };
    // Only lowercase hex digits are accepted; 'A' gives -1 just as 'g' does.
    const Case cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', -1}, {'g', -1}, {' ', -1}};
    for (const Case& c : cases) EXPECT_EQ(CCharsetTransfer::char2num(c.ch), c.num) << c.ch;
}

TEST(Charset, Utf8DecodeOneSequence)
{
    struct Case { const char* bytes; int cp; int advance; };
    // A bad or cut sequence gives 63, a question mark, and moves on by one byte, so a loop over
    // the text always advances. Of a good one the payload bits are joined: E4 B8 AD is 4, 38 and
    // 2D, giving 0x4E2D.
    const Case cases[] = {
        {"\xE4\xB8\xAD", 0x4E2D, 3},
        {"\x80", 63, 1},
        {"A", 65, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xE4\xB8", 63, 1},     // ends inside the sequence
        {"\xFF", 63, 1},
    };
    for (const Case& c : cases) {
        int pos = 0;
        EXPECT_EQ(CCharsetTransfer::utf8_decode(c.bytes, &pos), c.cp) << c.bytes;
        EXPECT_EQ(pos, c.advance) << c.bytes;
    }
    // The position is an offset into the whole string, not a sequence length: it starts at 1 and
    // ends at 1 + 3 = 4.
    int pos = 1;
    EXPECT_EQ(CCharsetTransfer::utf8_decode("a\xE4\xB8\xAD", &pos), 0x4E2D);
    EXPECT_EQ(pos, 4);
}

class TextFileTest : public ProgramFolderTest {
protected:
    CString P(const char* name) const { return CString(Path(name)); }
};

TEST_F(TextFileTest, EncodingByFirstBytes)
{
    WriteFileBytes(Path("u8.txt"), "\xEF\xBB\xBF" "abc");
    WriteFileBytes(Path("le.txt"), "\xFF\xFE" "a\0");
    WriteFileBytes(Path("be.txt"), "\xFE\xFF\0a");
    WriteFileBytes(Path("gbk.txt"), kGbkZhongWen);
    WriteFileBytes(Path("empty.txt"), "");
    struct Case { const char* name; CStdioFileEx::TextCodeType type; const wchar_t* text; };
    // The mark alone decides the type. Without one a file counts as ANSI, even when empty, while a
    // file that cannot be opened has a type of its own.
    const Case cases[] = {
        {"u8.txt", CStdioFileEx::UTF8, L"UTF8"},
        {"le.txt", CStdioFileEx::UNICODE_LE, L"UNICODE"},
        {"be.txt", CStdioFileEx::UNICODE_BE, L"UNICODE big endian"},
        {"gbk.txt", CStdioFileEx::ANSI, L"ANSI"},
        {"empty.txt", CStdioFileEx::ANSI, L"ANSI"},
        {"missing.txt", CStdioFileEx::FILEERROR, L"FILEERROR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CStdioFileEx::GetFileType(P(c.name)), c.type) << c.name;
        CStdioFileEx f;
        // The result is not checked because missing.txt is among the cases: the object must report
        // FILEERROR after a failed open.
        f.Open(P(c.name), CFile::modeRead);
        EXPECT_EQ(f.GetFileType(), c.type);
        EXPECT_EQ(f.FileTypeToString(), c.text);
    }
}

TEST_F(TextFileTest, ReaderDecodesEveryEncoding)
{
    WriteFileBytes(Path("u8.txt"), "\xEF\xBB\xBF\xE4\xB8\xAD\r\nx");
    // The explicit length is needed because UTF-16 text holds NUL bytes, at which a plain literal
    // would end: 2 for the mark and 4 characters of 2 bytes make 10.
    WriteFileBytes(Path("le.txt"), std::string("\xFF\xFE\x2D\x4E\r\0\n\0x\0", 10));
    WriteFileBytes(Path("be.txt"), std::string("\xFE\xFF\x4E\x2D\0\r\0\n\0x", 10));
    WriteFileBytes(Path("gbk.txt"), std::string(kGbkZhongWen) + "\r\nline2\nlast");
    struct Case { const char* name; const wchar_t* text; };
    // Files with a mark keep their line ends as they are. The ANSI file is read line by line and
    // each line is given \r\n, so the lone \n after line2 grows and "last" gains an ending it did
    // not have.
    const Case cases[] = {
        {"u8.txt", L"中\r\nx"},
        {"le.txt", L"中\r\nx"},
        {"be.txt", L"中\r\nx"},
        {"gbk.txt", L"中文\r\nline2\r\nlast\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUtil::ReadDataFromFileEx(P(c.name)), c.text) << c.name;
        CStdioFileEx f;
        ASSERT_TRUE(f.Open(P(c.name), CFile::modeRead));
        CString text = L">";
        f.ReadString(text);
        EXPECT_EQ(text, CString(L">") + c.text) << "appends to the caller's text";
    }
    EXPECT_EQ(CUtil::ReadDataFromFileEx(P("missing.txt")), L"");
}

TEST_F(TextFileTest, FlagsForReadingAndWriting)
{
    WriteFileBytes(Path("u8.txt"), "\xEF\xBB\xBF" "a");
    WriteFileBytes(Path("gbk.txt"), "a");
    CStdioFileEx::TextCodeType type;
    UINT flags = CFile::modeReadWrite | CFile::shareExclusive;
    CStdioFileEx::ProcessFlags(P("u8.txt"), flags, type);
    EXPECT_EQ(type, CStdioFileEx::UTF8);
    EXPECT_TRUE(flags & CFile::typeBinary);
    // The mask picks out the share bits: shareExclusive must be replaced, not combined with the
    // new value.
    EXPECT_EQ(flags & 0x70u, static_cast<UINT>(CFile::shareDenyNone));
    flags = CFile::modeReadWrite | CFile::typeBinary;
    CStdioFileEx::ProcessFlags(P("gbk.txt"), flags, type);
    EXPECT_TRUE(flags & CFile::typeText);
    EXPECT_FALSE(flags & CFile::typeBinary);
    // For plain reading only the sharing is set; neither typeText nor typeBinary is added,
    // although the file has a mark.
    flags = CFile::modeRead;
    CStdioFileEx::ProcessFlags(P("u8.txt"), flags, type);
    EXPECT_EQ(flags, static_cast<UINT>(CFile::modeRead | CFile::shareDenyNone));
}

TEST_F(TextFileTest, StreamReaderHasNoKnownEncoding)
{
    WriteFileBytes(Path("a.txt"), "abc");
    FILE* f = std::fopen(Path("a.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    {
        // The block destroys the reader before the stream is closed, so the reader never holds a
        // dead handle.
        CStdioFileEx reader(f);
        EXPECT_EQ(reader.GetFileType(), CStdioFileEx::FILEERROR);
        CString text;
        EXPECT_FALSE(reader.ReadString(text));
        EXPECT_EQ(text, L"");
    }
    std::fclose(f);
}

// Data-change packets must come back exactly as they were written.
TEST_F(TextFileTest, Utf8FilesRoundTripByteForByte)
{
    // Each text would suffer from some text-mode shortcut: Ctrl-Z can end a read, and lone \r or
    // \n can be translated. The long one has 3 bytes per character, and 1024 = 3 * 341 + 1, so a
    // read in blocks of 1024 bytes would split a character.
    const CString texts[] = {
        L"{\"DataType\":\"SALEBILL\",\r\n\"Data\":\"中文\"}\r\n",
        L"ctrl-z \x1A in the middle\r\nand after",
        L"a\rb\nc\r\n",
        CString(L'测', 5000) + L"end",  // far past the first 1024 bytes
    };
    for (const CString& text : texts) {
        ASSERT_EQ(CUtil::WriteUTF8DataToFile(P("p.json"), text), 1);
        EXPECT_EQ(ReadFileBytes(Path("p.json")), text.ToUtf8()) << "no mark, nothing changed";
        EXPECT_EQ(CUtil::ReadDataFromUFT8File(P("p.json")), text);
    }
}

TEST_F(TextFileTest, Utf8ReadingEdgeCases)
{
    WriteFileBytes(Path("bom.txt"), "\xEF\xBB\xBF" "abc");
    EXPECT_EQ(CUtil::ReadDataFromUFT8File(P("bom.txt")), L"abc");
    WriteFileBytes(Path("bad.txt"), "ok\xFF\xFEok");
    // Past the start of the file FF FE is no mark, just two bad bytes, each replaced while the
    // text around them is kept.
    EXPECT_EQ(CUtil::ReadDataFromUFT8File(P("bad.txt")), L"ok\xFFFD\xFFFDok");
    EXPECT_EQ(CUtil::ReadDataFromUFT8File(P("missing.txt")), L"");
    EXPECT_EQ(CUtil::ReadDataFromUFT8File(L""), L"");
}

TEST_F(TextFileTest, WritersReportFailure)
{
    EXPECT_EQ(CUtil::WriteUTF8DataToFile(P("no/such/dir/a.txt"), L"x"), 0);
    EXPECT_EQ(CUtil::WriteAnsiStringDataToFile(P("no/such/dir/a.txt"), L"x"), 0);
    EXPECT_EQ(CUtil::WriteAnsiStringDataToFile(P("gbk.txt"), L"中文a"), 1);
    EXPECT_EQ(ReadFileBytes(Path("gbk.txt")), std::string(kGbkZhongWen) + "a");
}

// A file is replaced whole: the new text is on the disk before it takes
// the name, a write the disk refuses keeps the old text, and an empty text
// leaves an empty file.
TEST_F(TextFileTest, FilesAreReplacedWhole)
{
    namespace fault = vel::testing::fault;
    using Writer = int (*)(CString, CString);
    const struct {
        const char* name;
        Writer write;
        std::string bytes; // of L"新版"
    } writers[] = {
        {"utf8", &CUtil::WriteUTF8DataToFile, "\xE6\x96\xB0\xE7\x89\x88"},
        {"ansi", &CUtil::WriteAnsiStringDataToFile, "\xD0\xC2\xB0\xE6"},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string file = Path((std::string(w.name) + ".json").c_str());
        WriteFileBytes(file, "old text");
        // The second pass also expects exactly one naming, so the count has to start afresh here.
        fault::WatchNaming(Folder().ToUtf8());
        EXPECT_EQ(w.write(CString(file.c_str()), L"新版"), 1);
        EXPECT_EQ(ReadFileBytes(file), w.bytes);
        EXPECT_EQ(fault::Namings(), 1) << "written in place";
        EXPECT_TRUE(fault::UnsyncedNamings().empty()) << "renamed before it was on the disk";

        // A full disk shows when the data are flushed: the old text stays.
        fault::FailFileSync(Folder().ToUtf8(), 1);
        EXPECT_EQ(w.write(CString(file.c_str()), L"第三版"), 0);
        // Shows that the refusal came from the sync itself and not from an earlier step of the
        // write.
        EXPECT_EQ(fault::FileSyncs(), 1);
        // Lifted before the empty write below, which has to succeed.
        fault::FailFileSync(std::string(), 0);
        EXPECT_EQ(ReadFileBytes(file), w.bytes);

        EXPECT_EQ(w.write(CString(file.c_str()), L""), 1);
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(ReadFileBytes(file), "");
        fault::WatchNaming(std::string());
    }
    // Nothing of the writes is left beside the files.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder().ToUtf8()))
        names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared. A temporary file left by the refused write would show up as an extra name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ansi.json", "utf8.json"}));
}

TEST_F(TextFileTest, WindowsPathsReachTheFile)
{
    CString path = Folder() + L"\\Sub\\p.txt";
    std::filesystem::create_directories(Path("Sub"));
    EXPECT_EQ(CUtil::WriteUTF8DataToFile(path, L"x"), 1);
    EXPECT_EQ(ReadFileBytes(Path("Sub/p.txt")), "x");
}

TEST_F(TextFileTest, RawWrites)
{
    std::string path = Path("raw.txt");
    // Position -1 writes the data alone, even for UTF8. The two writes at position 0 with a UTF-16
    // type put the mark first, yet the result still counts only the caller's 2 bytes while the
    // file holds 4.
    EXPECT_EQ(CUtil::WriteDataToFile(path.c_str(), "ab", 2, "wb", -1, CStdioFileEx::UTF8), 2);
    EXPECT_EQ(ReadFileBytes(path), "ab");
    EXPECT_EQ(CUtil::WriteDataToFile(path.c_str(), "a\0", 2, "wb", 0, CStdioFileEx::UNICODE_LE), 2);
    EXPECT_EQ(ReadFileBytes(path), std::string("\xFF\xFE" "a\0", 4));
    EXPECT_EQ(CUtil::WriteDataToFile(path.c_str(), "\0a", 2, "wb", 0, CStdioFileEx::UNICODE_BE), 2);
    EXPECT_EQ(ReadFileBytes(path), std::string("\xFE\xFF\0a", 4));
    // Overwrites in place: the file holds FE FF 00 61, and two bytes at offset 1 leave FE 58 59
    // 61. Mode "rb+" keeps the rest, where "wb" would empty the file first.
    EXPECT_EQ(CUtil::WriteDataToFile(path.c_str(), "XY", 2, "rb+", 1, CStdioFileEx::ANSI), 2);
    EXPECT_EQ(ReadFileBytes(path), std::string("\xFEXYa", 4));
    EXPECT_EQ(CUtil::WriteDataToFile(Path("no/dir/x").c_str(), "a", 1, "wb", 0, 0), -1);
    EXPECT_EQ(CUtil::WriteDataToFile(path.c_str(), "a", 1, "rb", 0, 0), -1) << "read-only mode";
    EXPECT_EQ(CUtil::WriteDataToFile(nullptr, "a", 1, "wb", 0, 0), -1);
}

TEST_F(TextFileTest, WholeFileOfEitherKind)
{
    WriteFileBytes(Path("gbk.txt"), std::string(kGbkZhongWen) + "\r\nline2\r\nline3\r\n");
    // Unlike ReadDataFromFileEx, this reader joins the lines: the ANSI branch drops the whole
    // \r\n.
    EXPECT_EQ(CUtil::ReadDataFromFile(P("gbk.txt")), L"中文line2line3");
    WriteFileBytes(Path("le.txt"), std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10));
    // In UTF-16 only the \n is dropped, so the \r of a \r\n pair stays in the text.
    EXPECT_EQ(CUtil::ReadDataFromFile(P("le.txt")), L"a\rb");
    WriteFileBytes(Path("be.txt"), std::string("\xFE\xFF\0a\0\n\0b", 8));
    EXPECT_EQ(CUtil::ReadDataFromFile(P("be.txt")), L"ab");
    WriteFileBytes(Path("badgbk.txt"), "a\x81");
    EXPECT_EQ(CUtil::ReadDataFromFile(P("badgbk.txt")), L"a\xFFFD");
    EXPECT_EQ(CUtil::ReadDataFromFile(P("missing.txt")), L"");
}

} // namespace
