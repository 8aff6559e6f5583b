// CString: the class library's wide text, over std::wstring.
#pragma once

#include "WinTypes.h"

#include <cstdint>
#include <compare>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Holds wide text in one std::wstring and offers it through the class library's string calls.
// Narrow text enters as UTF-8 through the conversion functions and leaves the same way through
// ToUtf8. Formatting wraps each argument in a small tagged value while its type is still known,
// then hands the array to FormatV, which returns a new string to store or append. The comparison,
// hash and stream functions at the end all work on the same stored text, so texts that compare
// equal also hash alike.
class CString;

namespace vel {

// UTF-8 <-> wide text. Invalid bytes become U+FFFD; nothing throws.
std::wstring Utf8ToWide(std::string_view s);
std::string WideToUtf8(std::wstring_view s);

// One argument of CString::Format, captured with its real type so that the
// formatter never reads an argument as something it is not.
struct FormatArg {
    // Tells which field below carries the value. The others keep their defaults, so a reader has
    // to check the kind first.
    enum Kind { Signed, Unsigned, Real, WideText, NarrowText, Pointer };
    Kind kind = Signed;
    long long i = 0;
    unsigned long long u = 0;
    double d = 0;
    std::wstring_view w;     // WideText (valid for the duration of the call)
    std::string_view n;      // NarrowText, UTF-8
    const void* p = nullptr; // Pointer; also marks a null text
    // Tells a null pointer from an empty text, since both leave the view empty. The two
    // character-pointer constructors set it.
    bool nullText = false;

    FormatArg(bool v) : kind(Signed), i(v ? 1 : 0) {}
    FormatArg(char v) : kind(Signed), i(v) {}
    FormatArg(signed char v) : kind(Signed), i(v) {}
    FormatArg(unsigned char v) : kind(Unsigned), u(v) {}
    // A single wide character is stored as its number, not as text: L'A' arrives as Unsigned with
    // u = 65.
    FormatArg(wchar_t v) : kind(Unsigned), u(static_cast<unsigned long long>(v)) {}
    FormatArg(char16_t v) : kind(Unsigned), u(v) {}
    FormatArg(short v) : kind(Signed), i(v) {}
    FormatArg(unsigned short v) : kind(Unsigned), u(v) {}
    FormatArg(int v) : kind(Signed), i(v) {}
    FormatArg(unsigned int v) : kind(Unsigned), u(v) {}
    FormatArg(long v) : kind(Signed), i(v) {}
    FormatArg(unsigned long v) : kind(Unsigned), u(v) {}
    FormatArg(long long v) : kind(Signed), i(v) {}
    FormatArg(unsigned long long v) : kind(Unsigned), u(v) {}
    FormatArg(float v) : kind(Real), d(v) {}
    FormatArg(double v) : kind(Real), d(v) {}
    FormatArg(long double v) : kind(Real), d(static_cast<double>(v)) {}
    // A string_view must not be built from a null pointer, so null becomes an empty view plus the
    // nullText mark.
    FormatArg(const wchar_t* v) : kind(WideText), w(v ? std::wstring_view(v) : std::wstring_view()), nullText(v == nullptr) {}
    FormatArg(const char* v) : kind(NarrowText), n(v ? std::string_view(v) : std::string_view()), nullText(v == nullptr) {}
    // Only a view is kept, so the string has to outlive this object and stay unchanged meanwhile.
    FormatArg(const std::wstring& v) : kind(WideText), w(v) {}
    FormatArg(const std::string& v) : kind(NarrowText), n(v) {}
    // Only declared here because CString is still incomplete. The body follows the class.
    FormatArg(const CString& v);
    FormatArg(std::nullptr_t) : kind(Pointer), p(nullptr) {}
    // A scoped enum does not turn into a number by itself, so it is cast to its underlying type
    // and that type's constructor picks the kind. An enum over unsigned char with value 3 becomes
    // Unsigned with u = 3.
    template <typename T, typename = std::enable_if_t<std::is_enum_v<T>>>
    FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    // Takes the remaining object pointers. Without the two exclusions a writable char* or wchar_t*
    // would match this template exactly, beat the const text constructors, and be captured as an
    // address instead of text.
    template <typename T, typename = std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char> &&
                                                      !std::is_same_v<std::remove_cv_t<T>, wchar_t>>>
    FormatArg(T* v) : kind(Pointer), p(v) {}
};

// printf formatting with the class library's wide conventions: %s and %S take
// wide or narrow text (whichever was passed), %I64d is a 64-bit integer.
std::wstring FormatV(std::wstring_view fmt, const FormatArg* args, size_t count);

} // namespace vel

// The constructors convert implicitly and so does the way back to LPCTSTR. An expression such as s
// == L"x" could therefore also be read as a comparison of two pointers, which is why the mixed
// operators are spelled out below. Keep them when changing either conversion.
class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;

    // Null gives an empty text. Building a std::wstring from a null pointer is undefined, so the
    // test has to come first.
    CString(const wchar_t* s) : m_str(s ? s : L"") {}
    // Copies exactly nLength characters without looking for a NUL, so s must hold that many. Zero
    // or a negative length gives an empty text.
    CString(const wchar_t* s, int nLength) : m_str(s ? std::wstring(s, nLength > 0 ? nLength : 0) : std::wstring()) {}
    CString(const char* s) : m_str(s ? vel::Utf8ToWide(s) : std::wstring()) {}
    CString(const char* s, int nLength);
    // CString(L'-', 3) is "---". A count of zero or less gives an empty text; a negative one
    // converted to the unsigned size would ask for a huge string.
    CString(wchar_t ch, int nRepeat = 1) : m_str(nRepeat > 0 ? nRepeat : 0, ch) {}
    CString(const std::wstring& s) : m_str(s) {}
    CString(std::wstring&& s) noexcept : m_str(std::move(s)) {}
    CString(std::wstring_view s) : m_str(s) {}
    CString(const std::string& s) : m_str(vel::Utf8ToWide(s)) {}

    CString& operator=(const wchar_t* s) { m_str = s ? s : L""; return *this; }
    CString& operator=(const char* s) { m_str = s ? vel::Utf8ToWide(s) : std::wstring(); return *this; }
    CString& operator=(wchar_t ch) { m_str.assign(1, ch); return *this; }
    CString& operator=(const std::wstring& s) { m_str = s; return *this; }

    // Length and content
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    wchar_t GetAt(int i) const;
    void SetAt(int i, wchar_t ch);
    // Returns a copy of the character, so the text cannot be changed through it.
    wchar_t operator[](int i) const { return GetAt(i); }
    // The pointer belongs to this object and ends with it or with its next change. One taken from
    // a temporary is dead after the full expression.
    operator LPCTSTR() const { return m_str.c_str(); }
    LPCTSTR GetString() const { return m_str.c_str(); }
    const std::wstring& str() const { return m_str; }
    std::wstring& str() { return m_str; }
    std::string ToUtf8() const { return vel::WideToUtf8(m_str); }

    // Buffer access: the buffer stays valid until the next change.
    wchar_t* GetBuffer(int nMinBufLength = 0);
    wchar_t* GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);

    // Extraction
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString SpanIncluding(LPCTSTR pszCharSet) const;
    CString SpanExcluding(LPCTSTR pszCharSet) const;
    CString Tokenize(LPCTSTR pszTokens, int& iStart) const;

    // Search
    int Find(wchar_t ch, int nStart = 0) const;
    int Find(LPCTSTR pszSub, int nStart = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(LPCTSTR pszCharSet) const;

    // Changes
    int Replace(wchar_t chOld, wchar_t chNew);
    int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
    int Remove(wchar_t ch);
    int Insert(int nIndex, wchar_t ch);
    int Insert(int nIndex, LPCTSTR psz);
    int Delete(int nIndex, int nCount = 1);
    CString& Trim();
    CString& Trim(wchar_t chTarget);
    CString& Trim(LPCTSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t chTarget);
    CString& TrimLeft(LPCTSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(wchar_t chTarget);
    CString& TrimRight(LPCTSTR pszTargets);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    // Null adds nothing; std::wstring itself does not accept a null pointer.
    void Append(LPCTSTR psz) { if (psz) m_str += psz; }
    void Append(const CString& s) { m_str += s.m_str; }
    void AppendChar(wchar_t ch) { m_str += ch; }

    // Comparison
    int Compare(LPCTSTR psz) const;
    int CompareNoCase(LPCTSTR psz) const;
    // The same order as Compare, with no separate language-dependent sorting.
    int Collate(LPCTSTR psz) const { return Compare(psz); }

    // Formatting
    template <typename... Args>
    void Format(LPCTSTR pszFormat, const Args&... args)
    {
        // The extra last element keeps the array from having zero length when no arguments are
        // given. It is not counted: Format(L"%d of %d", 3, 7) builds three elements and passes a
        // count of 2.
        const vel::FormatArg a[] = {vel::FormatArg(args)..., vel::FormatArg(0)};
        // The result is complete before m_str is replaced, so a text may be an argument of its own
        // Format: s.Format(L"%s!", s) still reads the old text through its view. A null format is
        // passed on as an empty one.
        m_str = vel::FormatV(pszFormat ? pszFormat : L"", a, sizeof...(Args));
    }
    template <typename... Args>
    void AppendFormat(LPCTSTR pszFormat, const Args&... args)
    {
        const vel::FormatArg a[] = {vel::FormatArg(args)..., vel::FormatArg(0)};
        // The new part is built as a separate string first, so arguments that view this text are
        // read before it grows.
        m_str += vel::FormatV(pszFormat ? pszFormat : L"", a, sizeof...(Args));
    }

    // Concatenation
    CString& operator+=(const CString& s) { m_str += s.m_str; return *this; }
    CString& operator+=(LPCTSTR psz) { if (psz) m_str += psz; return *this; }
    CString& operator+=(wchar_t ch) { m_str += ch; return *this; }
    // The bytes are taken as UTF-8, as in the narrow constructor.
    CString& operator+=(const char* psz) { if (psz) m_str += vel::Utf8ToWide(psz); return *this; }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    // Goes through +=, so a null b leaves a copy of a.
    friend CString operator+(const CString& a, LPCTSTR b) { CString r(a); r += b; return r; }
    friend CString operator+(LPCTSTR a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, wchar_t b) { CString r(a); r += b; return r; }
    friend CString operator+(wchar_t a, const CString& b) { CString r(a); r += b; return r; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    // A null pointer equals an empty text.
    friend bool operator==(const CString& a, LPCTSTR b) { return a.m_str == (b ? b : L""); }
    // Picks the overload above, not itself: for equally good matches the language prefers the
    // operator as written over its reversed form.
    friend bool operator==(LPCTSTR a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, LPCTSTR b) { return !(a == b); }
    friend bool operator!=(LPCTSTR a, const CString& b) { return !(b == a); }
    // Orders by character value without regard to language, so L"Z" comes before L"a".
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }
    friend bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
    // The sides are swapped for Compare, so "less" becomes "greater".
    friend bool operator<(LPCTSTR a, const CString& b) { return b.Compare(a) > 0; }
    // Without these, the implicit LPCTSTR would make std::pair and other
    // three-way comparisons order texts by their addresses.
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_str.compare(b.m_str) <=> 0; }
    // Null sorts as an empty text. Comparing the int result with 0 turns its sign into the
    // ordering type.
    friend std::strong_ordering operator<=>(const CString& a, LPCTSTR b) { return a.m_str.compare(b ? b : L"") <=> 0; }
    friend bool operator>(const CString& a, const CString& b) { return b < a; }
    friend bool operator<=(const CString& a, const CString& b) { return !(b < a); }
    friend bool operator>=(const CString& a, const CString& b) { return !(a < b); }

private:
    std::wstring m_str;
};

// Keeps a view into v's own storage. In Format the arguments are references that live until the
// call ends, which is long enough.
inline vel::FormatArg::FormatArg(const CString& v) : kind(WideText), w(v.str()) {}

namespace std {
// Lets CString be a key in unordered containers. It hashes the same string that operator==
// compares; if one of them changed, say to ignore case, the other would have to follow.
template <>
struct hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};
} // namespace std

typedef CString CStringW;

// Test and log output show the text as UTF-8.
inline std::ostream& operator<<(std::ostream& os, const CString& s) { return os << '"' << s.ToUtf8() << '"'; }
