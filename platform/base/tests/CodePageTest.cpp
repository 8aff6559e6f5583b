#include "Utf8Into.h"
#include "VelTest.h"

#include <string>

namespace {

const std::string kZhongWenGbk = "\xD6\xD0\xCE\xC4"; // 中文

TEST(CodePage, GbkRoundTripOfChineseText)
{
    const struct {
        const wchar_t* text;
        std::string gbk;
    } cases[] = {
        {L"中文", kZhongWenGbk},
        {L"销售单据 No.12", "\xCF\xFA\xCA\xDB\xB5\xA5\xBE\xDD No.12"},
        {L"€", "\x80"}, // code page 936 has the euro sign at 0x80
        {L"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.gbk, vel::ToGbk(CString(c.text))) << vel::WideToUtf8(c.text);
        EXPECT_EQ(CString(c.text), vel::FromGbk(c.gbk));
    }
}

TEST(CodePage, BadBytesBecomeReplacementCharactersAndDecodingGoesOn)
{
    const struct {
        std::string bytes;
        const wchar_t* text;
    } cases[] = {
        {"\xD6\xD0\xFF" "ab", L"中\xFFFD" L"ab"},   // byte that is no lead byte
        {"\x81\x20x", L"\xFFFD x"},             // lead byte with a bad trail: the blank survives
        {"ok\xD6", L"ok\xFFFD"},                // cut off at the end
    };
    for (const auto& c : cases) EXPECT_EQ(CString(c.text), vel::FromGbk(c.bytes));
}

TEST(CodePage, CharactersOutsideGbkBecomeTheDefaultCharacter)
{
    BOOL used = FALSE;
    char out[16] = {};
    int n = WideCharToMultiByte(CP_ACP, 0, L"a\U0001F600b", 3, out, sizeof(out), nullptr, &used);
    EXPECT_EQ(3, n);
    EXPECT_EQ(std::string("a?b"), std::string(out, 3));
    EXPECT_TRUE(used);

    n = WideCharToMultiByte(CP_OEMCP, 0, L"中", 1, out, sizeof(out), nullptr, &used);
    EXPECT_EQ(std::string("\xD6\xD0"), std::string(out, n));
    EXPECT_FALSE(used);
}

TEST(CodePage, WindowsSizingRules)
{
    // A zero output size asks for the size; -1 counts the terminating NUL.
    EXPECT_EQ(3, MultiByteToWideChar(CP_ACP, 0, "\xD6\xD0\xCE\xC4", -1, nullptr, 0));
    EXPECT_EQ(2, MultiByteToWideChar(936, 0, "\xD6\xD0\xCE\xC4", 4, nullptr, 0));
    EXPECT_EQ(5, WideCharToMultiByte(CP_ACP, 0, L"中文", -1, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(7, WideCharToMultiByte(CP_UTF8, 0, L"中文", -1, nullptr, 0, nullptr, nullptr));

    wchar_t wide[8];
    std::fill(std::begin(wide), std::end(wide), L'#');
    EXPECT_EQ(3, MultiByteToWideChar(CP_ACP, 0, "\xD6\xD0\xCE\xC4", -1, wide, 8));
    EXPECT_EQ(std::wstring(L"中文"), std::wstring(wide));

    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "\xD6\xD0\xCE\xC4", -1, wide, 2));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());

    char narrow[4];
    SetLastError(0);
    EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, L"中文", -1, narrow, 4, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());

    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(CodePage, StrictFlagsRefuseBadInput)
{
    wchar_t wide[8];
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 2, wide, 8));
    EXPECT_EQ(2, MultiByteToWideChar(CP_UTF8, 0, "a\xC3", 2, wide, 8));
    EXPECT_EQ(L'\xFFFD', wide[1]);

    // UTF-8 has no default character: Windows refuses one.
    BOOL used;
    char out[8];
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, L"a", 1, out, 8, nullptr, &used));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(CodePage, Utf16LittleEndianWithSurrogatePairs)
{
    std::wstring text = L"A中\U0001F600";
    std::string bytes = vel::WideToUtf16Le(text);
    EXPECT_EQ(std::string("A\0\x2D\x4E\x3D\xD8\x00\xDE", 8), bytes);
    EXPECT_EQ(text, vel::Utf16LeToWide(bytes));
    // A lone surrogate and an odd trailing byte are replaced, not dropped.
    EXPECT_EQ(std::wstring(L"\xFFFD" L"A\xFFFD"), vel::Utf16LeToWide(std::string("\x00\xD8" "A\0" "B", 5)));
}

TEST(CodePage, WideToUtf8AtEveryLengthBoundary)
{
    const struct {
        std::wstring text;
        std::string bytes;
    } cases[] = {
        {L"", ""},
        {std::wstring(1, L'\0'), std::string(1, '\0')},
        {L"\x7F", "\x7F"},
        {L"\x80", "\xC2\x80"},
        {L"\x7FF", "\xDF\xBF"},
        {L"\x800", "\xE0\xA0\x80"},
        {L"中", "\xE4\xB8\xAD"},
        {L"\xFFFF", "\xEF\xBF\xBF"},
        {L"\U00010000", "\xF0\x90\x80\x80"},
        {L"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {L"a\xD800" L"b\xDFFF", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},       // lone surrogates
        {std::wstring{L'x', static_cast<wchar_t>(0x110000)}, "x\xEF\xBF\xBD"}, // past the last code point
        {L"SELECT '店' FROM t;\U0001F600", "SELECT '\xE5\xBA\x97' FROM t;\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes, vel::WideToUtf8(c.text)) << c.bytes;
        // Everything but the replaced code units reads back as it was.
        if (c.bytes.find("\xEF\xBF\xBD") == std::string::npos) EXPECT_EQ(c.text, vel::Utf8ToWide(c.bytes)) << c.bytes;
    }
    // A long text (many pages of a statement) converts whole.
    std::wstring longText;
    for (int i = 0; i < 5000; ++i) longText += L"a中\U0001F600";
    const std::string longBytes = vel::WideToUtf8(longText);
    EXPECT_EQ(5000u * 8u, longBytes.size());
    EXPECT_EQ(longText, vel::Utf8ToWide(longBytes));
}

// Each byte that starts no whole, shortest, valid sequence reads as one
// U+FFFD, and decoding goes on at the next byte; a reused buffer holds only
// the new text.
TEST(CodePage, MalformedUtf8ReadsAsReplacementCharacters)
{
    const std::wstring bad(1, L'\xFFFD');
    const struct {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"", L""},
        {"\x80x", bad + L"x"},                                  // a trail byte alone
        {"\xC0\xAF", bad + bad},                                // overlong
        {"\xED\xA0\x80", bad + bad + bad},                     // an encoded surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},          // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", std::wstring(5, L'\xFFFD')}, // no such lead byte
        {"ab\xE4\xB8", L"ab" + bad + bad},                     // cut off at the end
        {"\xE4x\xB8\xAD", bad + L"x" + bad + bad},            // lead byte with a bad trail
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80!", std::wstring(L"中") + static_cast<wchar_t>(0x1F600) + L"!"},
    };
    std::wstring reused(100, L'z');
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, vel::Utf8ToWide(c.bytes)) << c.bytes;
        vel::Utf8ToWideInto(c.bytes, reused);
        EXPECT_EQ(c.text, reused) << c.bytes;
    }
}

TEST(CodePage, Utf8Validation)
{
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"plain", true}, {"\xE4\xB8\xAD", true}, {kZhongWenGbk, false},
        {"\xC0\xAF", false}, {"\xED\xA0\x80", false}, {"\xE4\xB8", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.valid, vel::IsValidUtf8(c.bytes)) << c.bytes;
}

} // namespace
