/*
 * Checks the text helpers of CUtil: splitting and joining lists, cleaning text for SQL and
 * telephone fields, first letters of Chinese names, character classes, byte lengths and import
 * titles. Most tests are tables of input and expected result, with the failing input printed.
 * Several helpers change the caller's text as well as returning it, so those tests work on a copy
 * and check both. None of the tests shares state with another.
 */
#include "Util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Copies an MFC array into a vector, which can be compared and printed as a whole.
std::vector<std::wstring> Parts(const CStringArray& arr)
{
    std::vector<std::wstring> v;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i) v.push_back(arr[i].str());
    return v;
}

TEST(Texts, SplitKeepsEmptyParts)
{
    struct Case { const wchar_t* text; char sep; std::vector<std::wstring> parts; };
    // The text is trimmed before it is split, so blanks alone give no parts at all, while a lone
    // separator gives two empty ones.
    const Case cases[] = {
        {L"a|b|", '|', {L"a", L"b", L""}},
        {L"a||b", '|', {L"a", L"", L"b"}},
        {L"  a|b  ", '|', {L"a", L"b"}},
        {L"   ", '|', {}},
        {L"", '|', {}},
        {L"one", '|', {L"one"}},
        {L"|", '|', {L"", L""}},
        {L"x,y", ',', {L"x", L"y"}},
        {L"张三|李四", '|', {L"张三", L"李四"}},
    };
    for (const Case& c : cases) {
        CStringArray arr;
        // An old entry is put in first to show that the split empties the array before filling it.
        arr.Add(L"left over");
        EXPECT_EQ(CUtil::splitString(c.text, c.sep, arr), static_cast<int>(c.parts.size())) << CString(c.text);
        EXPECT_EQ(Parts(arr), c.parts) << CString(c.text);
    }
}

TEST(Texts, SafeStringReplacesWhatBreaksSqlAndLists)
{
    struct Case { const wchar_t* in; const wchar_t* out; };
    // Characters with a meaning in SQL or in lists become full-width look-alikes, a star or a
    // slash. The double marks …… and —— turn into one star each, and ideographic spaces vanish.
    const Case cases[] = {
        {L" O'Brien, Ltd ", L"O’Brien， Ltd"},
        {L"a|b", L"a｜b"},
        {L"50%", L"50％"},
        {L"a~b^c", L"a*b*c"},
        {L"好……的——吧", L"好*的*吧"},
        {L"C:\\x\"y\"", L"C:/x*y*"},
        {L"\x3000全角\x3000空格", L"全角空格"},
        {L"'; DROP TABLE T_User; --", L"’; DROP TABLE T_User; --"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        CString text = c.in;
        EXPECT_EQ(CUtil::GetSafeString(text), c.out) << CString(c.in);
        EXPECT_EQ(text, c.out) << "the caller's text is cleaned too";
    }
    // A NUL would end the statement's text inside the literal.
    CString withNul(std::wstring(L"a\0b'", 4));
    // The length of 4 keeps the NUL inside the text. It is dropped while the b and the quote
    // behind it are kept, so cleaning doesn't stop there.
    EXPECT_EQ(CUtil::GetSafeString(withNul), L"ab’");
}

TEST(Texts, SafeTelSeparatesNumbersWithCommas)
{
    struct Case { const wchar_t* in; const wchar_t* out; };
    // Every kind of separator becomes a plain comma and one at the end is dropped. A full stop is
    // no separator.
    const Case cases[] = {
        {L"13800000000;13900000000;", L"13800000000,13900000000"},
        {L"13800000000、13900000000", L"13800000000,13900000000"},
        {L"1；2，3/4\\5", L"1,2,3,4,5"},
        {L"138.5", L"138.5"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        CString text = c.in;
        CUtil::GetSafeTel(text);
        EXPECT_EQ(text, c.out) << CString(c.in);
    }
}

TEST(Texts, StandardSqlFoldsBlanksAndDropsBrackets)
{
    // Runs of blanks become one blank, and the square brackets go while the name inside them
    // stays.
    EXPECT_EQ(CUtil::GetStandardSql(L"select    *  from [T_Sale]  where  1"), L"select * from T_Sale where 1");
    EXPECT_EQ(CUtil::GetStandardSql(L"a b"), L"a b");
    EXPECT_EQ(CUtil::GetStandardSql(L""), L"");
}

TEST(Texts, JoinAndZeroFill)
{
    CStringArray arr;
    // Starts at -1 so that the 0 below must have been written by the call.
    int count = -1;
    EXPECT_EQ(CUtil::GetArraySizeNotEmpty(arr, count), L"");
    EXPECT_EQ(count, 0);
    arr.Add(L"1");
    arr.Add(L"");
    arr.Add(L"3");
    // The empty entry is neither joined nor counted, so three entries give 1,3 and a count of 2.
    EXPECT_EQ(CUtil::GetArraySizeNotEmpty(arr, count), L"1,3");
    EXPECT_EQ(count, 2);

    struct Case { const wchar_t* in; int len; const wchar_t* out; };
    // Zeros are added in front up to the length. A longer text is not cut, and a negative length
    // changes nothing.
    const Case cases[] = {{L"7", 3, L"007"}, {L"12345", 3, L"12345"}, {L"", 2, L"00"}, {L"5", -1, L"5"}};
    for (const Case& c : cases) {
        CString text = c.in;
        EXPECT_EQ(CUtil::GetFormatLengthCString(text, c.len), c.out);
        EXPECT_EQ(text, c.out);
    }
}

TEST(FirstLetters, TellingRows)
{
    struct Case { const wchar_t* ch; const wchar_t* letter; };
    const Case cases[] = {
        {L"一", L"y"}, {L"丁", L"d"}, {L"七", L"q"}, {L"万", L"w"}, {L"三", L"s"}, {L"下", L"x"}, {L"中", L"z"},
        {L"国", L"g"}, {L"人", L"r"}, {L"民", L"m"}, {L"张", L"z"}, {L"王", L"w"}, {L"李", L"l"},
        {L"龥", L"y"},  // the last one, U+9FA5
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::GetFirstLetter(c.ch), c.letter) << CString(c.ch);
}

TEST(FirstLetters, NamesAndOtherCharacters)
{
    struct Case { const wchar_t* in; const wchar_t* out; };
    // Latin letters come out in lower case and digits stay as they are, so 王5号 gives w5h.
    const Case cases[] = {
        {L"张三ABC", L"zsabc"},
        {L"中国人民", L"zgrm"},
        {L"王小明", L"wxm"},
        {L"王5号", L"w5h"},
        {L"〇㐀", L"〇㐀"},  // outside U+4E00..U+9FA5: unchanged
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::GetFirstLetter(c.in), c.out) << CString(c.in);
    EXPECT_EQ(CUtil::GetFirstLetter(nullptr), L"");
}

TEST(FirstLetters, EveryIdeographHasAPinyinInitial)
{
    std::wstring all;
    for (wchar_t c = 0x4E00; c <= 0x9FA5; ++c) all += c;
    CString letters = CUtil::GetFirstLetter(all.c_str());
    // The range holds 0x9FA5 - 0x4E00 + 1 = 20902 characters. One letter for each lets the index
    // below name the character that went wrong.
    ASSERT_EQ(letters.GetLength(), 20902);
    for (int i = 0; i < letters.GetLength(); ++i) {
        wchar_t l = letters[i];
        // No pinyin syllable begins with i, u or v, so one of these would mean a wrong entry.
        ASSERT_TRUE(l >= L'a' && l <= L'z' && l != L'i' && l != L'u' && l != L'v')
            << "U+" << std::hex << (0x4E00 + i) << " gives " << static_cast<int>(l);
    }
}

TEST(Texts, CharacterClasses)
{
    struct Case { const wchar_t* text; int digit; int digitOrAsc; };
    // Empty text passes both checks, so callers that need at least one character must test for
    // that themselves. A blank, a minus sign and full-width digits fail both.
    const Case cases[] = {
        {L"0123", 1, 1}, {L"", 1, 1}, {L"ab12", 0, 1}, {L"12 3", 0, 0}, {L"１２", 0, 0}, {L"张", 0, 0}, {L"-1", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUtil::IsDigit(c.text), c.digit) << CString(c.text);
        EXPECT_EQ(CUtil::IsDigitOrASC(c.text), c.digitOrAsc) << CString(c.text);
    }
    struct ByteCase { char ch; int valid; };
    // The refused characters [ ` { and / lie right beside the accepted ranges, while @ directly
    // before A is accepted. The last byte is negative where char is signed.
    const ByteCase bytes[] = {{'0', 1}, {'9', 1}, {'@', 1}, {'A', 1}, {'Z', 1}, {'a', 1}, {'z', 1},
                              {'[', 0}, {'`', 0}, {'{', 0}, {' ', 0}, {'/', 0}, {static_cast<char>(0xC1), 0}};
    for (const ByteCase& b : bytes) EXPECT_EQ(CUtil::IsValidChar(b.ch), b.valid) << b.ch;
}

TEST(Texts, ChineseCharactersAndByteLengths)
{
    struct Case { const wchar_t* text; int chinese; int bytes; };
    // Lengths are counted in GBK bytes: a中 is 1 + 2 = 3. One character that isn't Chinese makes
    // the whole text fail, and so does empty text.
    const Case cases[] = {
        {L"中国", 1, 4},
        {L"a中", 0, 3},
        {L"，", 1, 2},      // full-width comma: A3 AC
        {L"、", 1, 2},      // A1 A2
        {L"①", 0, 2},      // A2 D9: a double-byte symbol below A3
        {L"€", 0, 1},       // one byte (80) in GBK
        {L"", 0, 0},
        {L"abc", 0, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUtil::IsChineseChar(c.text), c.chinese) << CString(c.text);
        EXPECT_EQ(CUtil::GetStringLength(c.text), c.bytes) << CString(c.text);
    }
    EXPECT_EQ(CUtil::GetStringLength(nullptr), 0);
}

TEST(Texts, EmailAddresses)
{
    struct Case { const wchar_t* text; int ok; };
    // The shortest accepted address has five characters. Up to three points may follow the at
    // sign, as in mail.example.com.cn; the fourth is one too many.
    const Case cases[] = {
        {L"shop@example.cn", 1},
        {L"a.b-c_d@mail.example.com.cn", 1},
        {L"a@b.c", 1},
        {L"shop@examplecn", 0},        // no point after the at sign
        {L"a@b@example.cn", 0},        // two at signs
        {L"a@b.c.d.e.f", 0},           // four points after it
        {L"shop@example.cn.", 0},      // ends in a point
        {L"shop@.example.cn", 0},
        {L"shop.@example.cn", 0},
        {L"a@b.", 0},                  // fewer than 5 characters
        {L"商店@example.cn", 0},
        {L"sh op@example.cn", 0},
        {L"@shop.example.cn", 0},      // the first at sign is not counted
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::IsEmail(c.text), c.ok) << CString(c.text);
}

TEST(Texts, ImportTitles)
{
    struct Case { const wchar_t* expected; const wchar_t* found; int ok; };
    // Columns are compared in order, and each found title must be contained in the expected one.
    // Additional columns at the end of the file don't matter, missing ones do.
    const Case cases[] = {
        {L"编号|名称|单价", L"编号|名称|单价", 1},
        {L"编号|名称|单价", L"编号|名称|单价|备注", 1},
        {L"编号|名称|单价", L"编号|名称", 0},            // fewer columns
        {L"货品编号|货品名称", L"编号|名称", 1},          // the file's title is part of the template's
        {L"编号|名称", L"编号|规格", 0},
        {L"编号|名称", L"编号|", 0},                    // empty title matches only an empty one
        {L"编号||名称", L"编号||名称", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUtil::CheckImportFileTitle(c.expected, c.found), c.ok) << CString(c.expected) << " / " << CString(c.found);
}

TEST(Texts, WideCopyBelongsToTheCaller)
{
    CString text = L"张三";
    // The copy comes from new[], so the array form of unique_ptr is needed to free it. Changing
    // the source afterwards must not touch the copy.
    std::unique_ptr<wchar_t[]> copy(CUtil::CString2TCHAR(text));
    EXPECT_EQ(std::wstring(copy.get()), L"张三");
    text = L"x";
    EXPECT_EQ(std::wstring(copy.get()), L"张三");
}

} // namespace
