// Texts: "|"-joined rows, cleaning user input, first-letter search codes
// and the small character checks.
#include "Util.h"

#include <cstring>
#include <cwctype>

#include "FirstLetterTable.inc"

namespace {

// Both ends count as covered: 0x9FA5 - 0x4E00 is 20901, so there are 20902 ideographs, and the
// check asks for one byte more than that.
constexpr wchar_t kFirstIdeograph = 0x4E00, kLastIdeograph = 0x9FA5;
static_assert(sizeof(kFirstLetterTable) == kLastIdeograph - kFirstIdeograph + 2, "one letter per ideograph");

bool UtilTextIsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsEmailChar(wchar_t c) { return UtilTextIsAsciiDigit(c) || IsAsciiLetter(c) || c == L'_' || c == L'-' || c == L'.' || c == L'@'; }

} // namespace

// The text is trimmed as a whole but the pieces are not, and empty pieces are kept so that
// positions hold: "a||b" gives three entries. Blank text gives none, not one empty entry.
int CUtil::splitString(CString strText, char chSeparator, CStringArray& arr)
{
    arr.RemoveAll();
    strText.Trim();
    if (strText.IsEmpty()) return 0;
    // Widened through unsigned char, since a negative char would otherwise turn into a wide
    // character near 0xFFFF.
    const wchar_t sep = static_cast<wchar_t>(static_cast<unsigned char>(chSeparator));
    int start = 0;
    for (;;) {
        int at = strText.Find(sep, start);
        if (at < 0) {
            arr.Add(strText.Mid(start));
            break;
        }
        arr.Add(strText.Mid(start, at - start));
        start = at + 1;
    }
    return static_cast<int>(arr.GetSize());
}

// Changes the caller's string as well as returning it. The half-width "|" and "'" become
// look-alikes, so a cleaned value can neither add a field to a "|"-joined row nor close an SQL
// literal.
CString CUtil::GetSafeString(CString& strText)
{
    strText.Trim();
    // The engine ends the statement's text at a NUL, inside the literal.
    strText.Remove(L'\0');
    strText.Remove(L'\x3000');
    strText.Replace(L"'", L"’");
    strText.Replace(L"|", L"｜");
    strText.Replace(L"~", L"*");
    strText.Replace(L",", L"，");
    strText.Replace(L"%", L"％");
    strText.Replace(L"^", L"*");
    strText.Replace(L"……", L"*");
    strText.Replace(L"——", L"*");
    strText.Replace(L"\\", L"/");
    strText.Replace(L"\"", L"*");
    return strText;
}

// Cleaning runs first and has already made "，" out of "," and "/" out of "\", which is why those
// forms are in the list below. One trailing character is dropped if IsIntNum rejects it, then the
// separators become ",": "138;139" ends as "138,139".
CString CUtil::GetSafeTel(CString& strText)
{
    GetSafeString(strText);
    if (!strText.IsEmpty() && !IsIntNum(strText.Right(1))) strText.Delete(strText.GetLength() - 1);
    static const wchar_t* const separators[] = {L";", L"；", L"，", L"、", L"/", L"\\"};
    for (const wchar_t* s : separators) strText.Replace(s, L",");
    return strText;
}

// Works on the whole text, quoted literals included. One pass halves a run of blanks, four to two,
// hence the loop.
CString CUtil::GetStandardSql(CString strSql)
{
    strSql.Remove(L'[');
    strSql.Remove(L']');
    while (strSql.Find(L"  ") >= 0) strSql.Replace(L"  ", L" ");
    return strSql;
}

// Despite its name it returns the non-empty entries joined by commas and gives their count in
// iCount: "a", "", "b" yields "a,b" and 2.
CString CUtil::GetArraySizeNotEmpty(CStringArray& arr, int& iCount)
{
    CString joined;
    iCount = 0;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i) {
        if (arr[i].IsEmpty()) continue;
        if (iCount++) joined += L",";
        joined += arr[i];
    }
    return joined;
}

// Pads in place, "7" to "007" for a length of 3; longer text is left whole.
CString CUtil::GetFormatLengthCString(CString& strText, int iLength)
{
    while (strText.GetLength() < iLength) strText.Insert(0, L'0');
    return strText;
}

CString CUtil::GetFirstLetter(const wchar_t* pszText)
{
    if (!pszText) return CString();
    CString out(pszText);
    std::wstring& s = out.str();
    for (wchar_t& c : s) {
        // The offset from the first ideograph is the table index, so 0x4E01 reads entry 1. Other
        // characters stay, and the result keeps one character per input character.
        if (c >= kFirstIdeograph && c <= kLastIdeograph) c = static_cast<wchar_t>(kFirstLetterTable[c - kFirstIdeograph]);
    }
    out.MakeLower();
    return out;
}

// Empty text passes, so a caller that needs a number must test for that itself.
int CUtil::IsDigit(CString strText)
{
    for (int i = 0; i < strText.GetLength(); ++i)
        if (!UtilTextIsAsciiDigit(strText[i])) return 0;
    return 1;
}

int CUtil::IsDigitOrASC(CString strText)
{
    for (int i = 0; i < strText.GetLength(); ++i)
        if (!UtilTextIsAsciiDigit(strText[i]) && !IsAsciiLetter(strText[i])) return 0;
    return 1;
}

int CUtil::IsValidChar(char ch)
{
    int c = static_cast<unsigned char>(ch);
    // 64 is "@", which passes along with letters and digits.
    return (c >= 48 && c <= 57) || (c >= 64 && c <= 90) || (c >= 97 && c <= 122) ? 1 : 0;
}

int CUtil::IsEmail(CString strText)
{
    const int n = strText.GetLength();
    if (n < 5 || !IsEmailChar(strText[0])) return 0;
    int ats = 0, pointsAfterAt = 0;
    for (int i = 1; i < n; ++i) {
        wchar_t c = strText[i];
        if (!IsEmailChar(c)) return 0;
        if (c == L'@') ++ats;
        else if (c == L'.' && ats > 0) ++pointsAfterAt;
    }
    if (strText[n - 1] == L'.' || ats != 1 || pointsAfterAt < 1 || pointsAfterAt > 3) return 0;
    // Catches a point touching the "@", as in "a@.bc", which the counts above accept.
    if (strText.Find(L"@.", 1) >= 1 || strText.Find(L".@", 1) >= 1) return 0;
    return 1;
}

// Titles are compared by position, and extra columns at the end of the found row are ignored.
int CUtil::CheckImportFileTitle(CString strExpected, CString strFound)
{
    CStringArray expected, found;
    splitString(strExpected, '|', expected);
    splitString(strFound, '|', found);
    if (found.GetSize() < expected.GetSize()) return 0;
    for (INT_PTR i = 0; i < expected.GetSize(); ++i) {
        const CString& want = expected[i];
        const CString& have = found[i];
        if (want == have) continue;
        // A found title may be a part of the expected one, "Name" for "Name*", but not the other
        // way round. A blank one is refused here, as searching for empty text proves nothing.
        if (have.IsEmpty() || want.Find(have) < 0) return 0;
    }
    return 1;
}

// Judges the first character by its GBK bytes, so full-width punctuation such as "，" (A3 AC)
// counts too. Lead byte 0xA2 and those below 0xA1 give 0.
int CUtil::IsChineseChar(CString strText)
{
    if (strText.IsEmpty()) return 0;
    std::string bytes = vel::ToGbk(strText.Left(1));
    if (bytes.size() != 2) return 0;
    auto first = static_cast<unsigned char>(bytes[0]), second = static_cast<unsigned char>(bytes[1]);
    return first > 0xA2 || (first == 0xA1 && second >= 0xA1) ? 1 : 0;
}

// Counts GBK bytes, not characters: "中a" is 3.
int CUtil::GetStringLength(const wchar_t* pszText) { return pszText ? static_cast<int>(vel::ToGbk(pszText).size()) : 0; }

// The caller owns the copy and must release it with delete[]. The extra element carries the
// terminating NUL.
wchar_t* CUtil::CString2TCHAR(CString& strText)
{
    wchar_t* copy = new wchar_t[strText.GetLength() + 1];
    std::wmemcpy(copy, strText.GetString(), strText.GetLength() + 1);
    return copy;
}
