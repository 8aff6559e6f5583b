#include "AfxString.h"
#include "Utf8Into.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace vel {

std::wstring Utf8ToWide(std::string_view s)
{
    std::wstring out;
    Utf8ToWideInto(s, out);
    return out;
}

void Utf8ToWideInto(std::string_view s, std::wstring& out)
{
    // At most one character a byte: written through a pointer, then cut to
    // length (every text read from the database comes here).
    out.resize(s.size());
    wchar_t* w = out.data();
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            *w++ = static_cast<wchar_t>(c);
            ++i;
            continue;
        }
        int len = 0;
        uint32_t cp = 0;
        uint32_t min = 0;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
        else { *w++ = L'\xFFFD'; ++i; continue; }
        if (i + len > n) { *w++ = L'\xFFFD'; ++i; continue; }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            *w++ = L'\xFFFD';
            ++i;
            continue;
        }
        *w++ = static_cast<wchar_t>(cp);
        i += len;
    }
    out.resize(static_cast<size_t>(w - out.data()));
}

namespace {

uint32_t EncodableCodePoint(wchar_t wc)
{
    const uint32_t cp = static_cast<uint32_t>(wc);
    return cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp;
}

} // namespace

// Every statement text passes through here: the bytes are counted first and
// written through a pointer, as appending them one by one cost a tenth of
// the time of the sanitizer-built tests.
std::string WideToUtf8(std::wstring_view s)
{
    size_t size = 0;
    for (wchar_t wc : s) {
        const uint32_t cp = EncodableCodePoint(wc);
        size += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    std::string out(size, '\0');
    WideToUtf8Into(s, out.data());
    return out;
}

size_t WideToUtf8Into(std::wstring_view s, char* out)
{
    char* p = out;
    for (wchar_t wc : s) {
        const uint32_t cp = EncodableCodePoint(wc);
        if (cp < 0x80) {
            *p++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return static_cast<size_t>(p - out);
}

namespace {

struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = -1;
    int precision = -1;
    enum { None, Short, Long, LongLong } length = None;
    wchar_t conv = 0;
};

long long AsSigned(const FormatArg& a)
{
    switch (a.kind) {
    case FormatArg::Signed: return a.i;
    case FormatArg::Unsigned: return static_cast<long long>(a.u);
    case FormatArg::Real: return static_cast<long long>(a.d);
    case FormatArg::Pointer: return static_cast<long long>(reinterpret_cast<uintptr_t>(a.p));
    default: return 0;
    }
}

unsigned long long AsUnsigned(const FormatArg& a)
{
    switch (a.kind) {
    case FormatArg::Signed: return static_cast<unsigned long long>(a.i);
    case FormatArg::Unsigned: return a.u;
    case FormatArg::Real: return a.d < 0 ? static_cast<unsigned long long>(static_cast<long long>(a.d))
                                          : static_cast<unsigned long long>(a.d);
    case FormatArg::Pointer: return reinterpret_cast<uintptr_t>(a.p);
    default: return 0;
    }
}

double AsReal(const FormatArg& a)
{
    switch (a.kind) {
    case FormatArg::Signed: return static_cast<double>(a.i);
    case FormatArg::Unsigned: return static_cast<double>(a.u);
    case FormatArg::Real: return a.d;
    default: return 0.0;
    }
}

std::wstring AsText(const FormatArg& a)
{
    switch (a.kind) {
    case FormatArg::WideText: return a.nullText ? L"(null)" : std::wstring(a.w);
    case FormatArg::NarrowText: return a.nullText ? L"(null)" : Utf8ToWide(a.n);
    case FormatArg::Pointer: return a.p ? L"" : L"(null)";
    case FormatArg::Signed: return std::to_wstring(a.i);
    case FormatArg::Unsigned: return std::to_wstring(a.u);
    case FormatArg::Real: {
        wchar_t buf[64];
        swprintf(buf, 64, L"%g", a.d);
        return buf;
    }
    }
    return L"";
}

// Renders one numeric conversion through the C library with the flags,
// width and precision already resolved.
std::wstring CFormat(const Spec& s, wchar_t conv, const wchar_t* lenMod, const FormatArg& a)
{
    std::wstring f = L"%";
    if (s.left) f += L'-';
    if (s.plus) f += L'+';
    if (s.space) f += L' ';
    if (s.alt) f += L'#';
    if (s.zero) f += L'0';
    if (s.width >= 0) f += std::to_wstring(s.width);
    if (s.precision >= 0) { f += L'.'; f += std::to_wstring(s.precision); }
    f += lenMod;
    f += conv;
    std::vector<wchar_t> buf(128 + std::max(0, s.width) + std::max(0, s.precision));
    for (;;) {
        int n = -1;
        switch (conv) {
        case L'd': case L'i':
            n = swprintf(buf.data(), buf.size(), f.c_str(), AsSigned(a));
            break;
        case L'u': case L'x': case L'X': case L'o':
            n = swprintf(buf.data(), buf.size(), f.c_str(), AsUnsigned(a));
            break;
        default:
            n = swprintf(buf.data(), buf.size(), f.c_str(), AsReal(a));
            break;
        }
        if (n >= 0) return std::wstring(buf.data(), n);
        if (buf.size() > (1u << 20)) return L"";
        buf.resize(buf.size() * 4);
    }
}

std::wstring Pad(std::wstring text, const Spec& s)
{
    if (s.width > 0 && static_cast<int>(text.size()) < s.width) {
        const size_t fill = s.width - text.size();
        if (s.left) text.append(fill, L' ');
        else text.insert(0, fill, L' ');
    }
    return text;
}

} // namespace

std::wstring FormatV(std::wstring_view fmt, const FormatArg* args, size_t count)
{
    std::wstring out;
    out.reserve(fmt.size() + 16);
    size_t next = 0;
    static const FormatArg kMissing(static_cast<const wchar_t*>(L""));
    auto take = [&]() -> const FormatArg& { return next < count ? args[next++] : kMissing; };

    const size_t n = fmt.size();
    size_t i = 0;
    while (i < n) {
        wchar_t c = fmt[i];
        if (c != L'%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= n) break;
        if (fmt[i] == L'%') {
            out += L'%';
            ++i;
            continue;
        }
        Spec s;
        for (; i < n; ++i) {
            wchar_t f = fmt[i];
            if (f == L'-') s.left = true;
            else if (f == L'+') s.plus = true;
            else if (f == L' ') s.space = true;
            else if (f == L'#') s.alt = true;
            else if (f == L'0') s.zero = true;
            else break;
        }
        if (i < n && fmt[i] == L'*') {
            long long w = AsSigned(take());
            if (w < 0) { s.left = true; w = -w; }
            s.width = static_cast<int>(std::min<long long>(w, 4096));
            ++i;
        } else {
            int w = -1;
            while (i < n && fmt[i] >= L'0' && fmt[i] <= L'9') {
                w = (w < 0 ? 0 : w) * 10 + (fmt[i] - L'0');
                if (w > 4096) w = 4096;
                ++i;
            }
            s.width = w;
        }
        if (i < n && fmt[i] == L'.') {
            ++i;
            if (i < n && fmt[i] == L'*') {
                long long p = AsSigned(take());
                s.precision = p < 0 ? -1 : static_cast<int>(std::min<long long>(p, 4096));
                ++i;
            } else {
                int p = 0;
                while (i < n && fmt[i] >= L'0' && fmt[i] <= L'9') {
                    p = p * 10 + (fmt[i] - L'0');
                    if (p > 4096) p = 4096;
                    ++i;
                }
                s.precision = p;
            }
        }
        // Length modifiers, including the class library's I64 and I32.
        for (; i < n; ++i) {
            wchar_t m = fmt[i];
            if (m == L'h') s.length = Spec::Short;
            else if (m == L'l') s.length = (s.length == Spec::Long) ? Spec::LongLong : Spec::Long;
            else if (m == L'L' || m == L'q' || m == L'j' || m == L'z' || m == L't') s.length = Spec::LongLong;
            else if (m == L'I' && i + 2 < n && fmt[i + 1] == L'6' && fmt[i + 2] == L'4') { s.length = Spec::LongLong; i += 2; }
            else if (m == L'I' && i + 2 < n && fmt[i + 1] == L'3' && fmt[i + 2] == L'2') { s.length = Spec::None; i += 2; }
            else if (m == L'I') s.length = Spec::LongLong;
            else break;
        }
        if (i >= n) break;
        s.conv = fmt[i++];
        switch (s.conv) {
        case L'd': case L'i': {
            const FormatArg& a = take();
            FormatArg v(AsSigned(a));
            if (s.length == Spec::Short) v.i = static_cast<short>(v.i);
            else if (s.length == Spec::None && a.kind != FormatArg::Real) v.i = static_cast<int>(v.i);
            out += CFormat(s, s.conv, L"ll", v);
            break;
        }
        case L'u': case L'x': case L'X': case L'o': {
            const FormatArg& a = take();
            FormatArg v(AsUnsigned(a));
            if (s.length == Spec::Short) v.u = static_cast<unsigned short>(v.u);
            else if (s.length == Spec::None && a.kind == FormatArg::Signed) v.u = static_cast<unsigned int>(v.u);
            out += CFormat(s, s.conv, L"ll", v);
            break;
        }
        case L'f': case L'F': case L'e': case L'E': case L'g': case L'G': case L'a': case L'A':
            out += CFormat(s, s.conv, L"", take());
            break;
        case L'c': case L'C': {
            const FormatArg& a = take();
            wchar_t ch = 0;
            if (a.kind == FormatArg::WideText) ch = a.w.empty() ? 0 : a.w[0];
            else if (a.kind == FormatArg::NarrowText) ch = a.n.empty() ? 0 : static_cast<unsigned char>(a.n[0]);
            else ch = static_cast<wchar_t>(AsUnsigned(a));
            out += Pad(ch ? std::wstring(1, ch) : std::wstring(), s);
            break;
        }
        case L's': case L'S': {
            std::wstring t = AsText(take());
            if (s.precision >= 0 && static_cast<int>(t.size()) > s.precision) t.resize(s.precision);
            out += Pad(std::move(t), s);
            break;
        }
        case L'p': {
            const FormatArg& a = take();
            wchar_t buf[32];
            swprintf(buf, 32, L"%016llX", static_cast<unsigned long long>(AsUnsigned(a)));
            out += Pad(buf, s);
            break;
        }
        case L'n':
            take();
            break;
        default:
            // Unknown conversion: keep it as written.
            out += L'%';
            out += s.conv;
            break;
        }
    }
    return out;
}

} // namespace vel

namespace {

bool InSet(wchar_t ch, LPCTSTR set)
{
    return set && std::wcschr(set, ch) != nullptr && ch != 0;
}

} // namespace

CString::CString(const char* s, int nLength)
{
    if (s && nLength > 0) m_str = vel::Utf8ToWide(std::string_view(s, nLength));
}

wchar_t CString::GetAt(int i) const
{
    return (i >= 0 && i < GetLength()) ? m_str[i] : 0;
}

void CString::SetAt(int i, wchar_t ch)
{
    if (i >= 0 && i < GetLength()) m_str[i] = ch;
}

wchar_t* CString::GetBuffer(int nMinBufLength)
{
    const size_t want = std::max<size_t>(nMinBufLength > 0 ? nMinBufLength : 0, m_str.size());
    // Keep the text; the caller may write up to want characters plus the end mark.
    m_str.resize(want);
    return m_str.data();
}

wchar_t* CString::GetBufferSetLength(int nLength)
{
    m_str.resize(nLength > 0 ? nLength : 0);
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0) {
        const size_t end = m_str.find(L'\0');
        if (end != std::wstring::npos) m_str.resize(end);
    } else if (static_cast<size_t>(nNewLength) <= m_str.size()) {
        m_str.resize(nNewLength);
    }
}

CString CString::Left(int nCount) const
{
    if (nCount <= 0) return CString();
    return CString(m_str.substr(0, std::min<size_t>(nCount, m_str.size())));
}

CString CString::Right(int nCount) const
{
    if (nCount <= 0) return CString();
    if (static_cast<size_t>(nCount) >= m_str.size()) return *this;
    return CString(m_str.substr(m_str.size() - nCount));
}

CString CString::Mid(int nFirst) const
{
    if (nFirst < 0) nFirst = 0;
    if (static_cast<size_t>(nFirst) >= m_str.size()) return CString();
    return CString(m_str.substr(nFirst));
}

CString CString::Mid(int nFirst, int nCount) const
{
    if (nFirst < 0) nFirst = 0;
    if (nCount <= 0 || static_cast<size_t>(nFirst) >= m_str.size()) return CString();
    return CString(m_str.substr(nFirst, nCount));
}

CString CString::SpanIncluding(LPCTSTR pszCharSet) const
{
    size_t k = 0;
    while (k < m_str.size() && InSet(m_str[k], pszCharSet)) ++k;
    return CString(m_str.substr(0, k));
}

CString CString::SpanExcluding(LPCTSTR pszCharSet) const
{
    size_t k = 0;
    while (k < m_str.size() && !InSet(m_str[k], pszCharSet)) ++k;
    return CString(m_str.substr(0, k));
}

CString CString::Tokenize(LPCTSTR pszTokens, int& iStart) const
{
    if (iStart < 0 || static_cast<size_t>(iStart) > m_str.size()) {
        iStart = -1;
        return CString();
    }
    if (!pszTokens || !*pszTokens) {
        if (static_cast<size_t>(iStart) < m_str.size()) {
            CString r(m_str.substr(iStart));
            iStart = GetLength();
            return r;
        }
        iStart = -1;
        return CString();
    }
    size_t pos = iStart;
    while (pos < m_str.size() && InSet(m_str[pos], pszTokens)) ++pos;
    if (pos >= m_str.size()) {
        iStart = -1;
        return CString();
    }
    size_t end = pos;
    while (end < m_str.size() && !InSet(m_str[end], pszTokens)) ++end;
    iStart = static_cast<int>(end) + 1;
    return CString(m_str.substr(pos, end - pos));
}

int CString::Find(wchar_t ch, int nStart) const
{
    if (nStart < 0) nStart = 0;
    if (static_cast<size_t>(nStart) >= m_str.size()) return -1;
    size_t p = m_str.find(ch, nStart);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCTSTR pszSub, int nStart) const
{
    if (!pszSub) return -1;
    if (nStart < 0) nStart = 0;
    if (static_cast<size_t>(nStart) > m_str.size()) return -1;
    size_t p = m_str.find(pszSub, nStart);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const
{
    size_t p = m_str.rfind(ch);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(LPCTSTR pszCharSet) const
{
    if (!pszCharSet || !*pszCharSet) return -1;
    size_t p = m_str.find_first_of(pszCharSet);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(wchar_t chOld, wchar_t chNew)
{
    int count = 0;
    for (auto& ch : m_str) {
        if (ch == chOld) {
            ch = chNew;
            ++count;
        }
    }
    return count;
}

int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew)
{
    if (!pszOld || !*pszOld) return 0;
    const std::wstring from(pszOld);
    const std::wstring to(pszNew ? pszNew : L"");
    int count = 0;
    std::wstring out;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_str.find(from, pos);
        if (hit == std::wstring::npos) break;
        out.append(m_str, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        ++count;
    }
    if (count) {
        out.append(m_str, pos, std::wstring::npos);
        m_str.swap(out);
    }
    return count;
}

int CString::Remove(wchar_t ch)
{
    const size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, wchar_t ch)
{
    if (nIndex < 0) nIndex = 0;
    if (static_cast<size_t>(nIndex) > m_str.size()) nIndex = GetLength();
    m_str.insert(m_str.begin() + nIndex, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCTSTR psz)
{
    if (nIndex < 0) nIndex = 0;
    if (static_cast<size_t>(nIndex) > m_str.size()) nIndex = GetLength();
    if (psz) m_str.insert(nIndex, psz);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    if (nIndex < 0) nIndex = 0;
    if (nCount > 0 && static_cast<size_t>(nIndex) < m_str.size()) m_str.erase(nIndex, nCount);
    return GetLength();
}

CString& CString::TrimLeft()
{
    size_t k = 0;
    while (k < m_str.size() && std::iswspace(m_str[k])) ++k;
    m_str.erase(0, k);
    return *this;
}

CString& CString::TrimLeft(wchar_t chTarget)
{
    size_t k = 0;
    while (k < m_str.size() && m_str[k] == chTarget) ++k;
    m_str.erase(0, k);
    return *this;
}

CString& CString::TrimLeft(LPCTSTR pszTargets)
{
    size_t k = 0;
    while (k < m_str.size() && InSet(m_str[k], pszTargets)) ++k;
    m_str.erase(0, k);
    return *this;
}

CString& CString::TrimRight()
{
    size_t k = m_str.size();
    while (k > 0 && std::iswspace(m_str[k - 1])) --k;
    m_str.resize(k);
    return *this;
}

CString& CString::TrimRight(wchar_t chTarget)
{
    size_t k = m_str.size();
    while (k > 0 && m_str[k - 1] == chTarget) --k;
    m_str.resize(k);
    return *this;
}

CString& CString::TrimRight(LPCTSTR pszTargets)
{
    size_t k = m_str.size();
    while (k > 0 && InSet(m_str[k - 1], pszTargets)) --k;
    m_str.resize(k);
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(wchar_t chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(LPCTSTR pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

CString& CString::MakeUpper()
{
    for (auto& ch : m_str) ch = static_cast<wchar_t>(std::towupper(ch));
    return *this;
}

CString& CString::MakeLower()
{
    for (auto& ch : m_str) ch = static_cast<wchar_t>(std::towlower(ch));
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

int CString::Compare(LPCTSTR psz) const
{
    int r = m_str.compare(psz ? psz : L"");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(LPCTSTR psz) const
{
    const wchar_t* a = m_str.c_str();
    const wchar_t* b = psz ? psz : L"";
    for (;; ++a, ++b) {
        wint_t ca = std::towlower(*a);
        wint_t cb = std::towlower(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}
