/*
 * Converts text between the program's wide strings and byte encodings: numbered code pages through
 * iconv, UTF-8 through separate helpers, and UTF-16LE by hand. Decode and Encode do the shared
 * work; they report bad characters through a flag and return false when no converter exists for
 * the code page. DecodeCodePage and EncodeCodePage turn that failure into an ASCII-only result,
 * while the global Windows-style functions turn it into a last-error code and a zero return. The
 * iconv descriptors live in a per-thread cache, so both must reset the descriptor before each use.
 */
#include "CodePage.h"

#include "WinError.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>

namespace vel {

namespace {

constexpr wchar_t kReplacement = L'\xFFFD';
constexpr UINT kGbk = 936;

// The symbolic system code pages resolve to 936, so results do not depend on the host's locale.
// Other numbers, CP_UTF8 among them, pass through unchanged.
UINT Resolve(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_MACCP:
    case CP_THREAD_ACP:
        return kGbk;
    default:
        return codePage;
    }
}

// The number is simply prefixed, so 1252 gives "CP1252"; only 54936 is spelled differently.
std::string IconvName(UINT codePage)
{
    if (codePage == 54936) return "GB18030";
    return "CP" + std::to_string(codePage);
}

// iconv descriptors are costly to open and not thread-safe to share, so each
// thread keeps its own, one pair per code page.
class Converters {
public:
    ~Converters()
    {
        // One half of a pair can have failed to open while the other succeeded, so each is tested
        // on its own before closing.
        for (auto& [cp, pair] : m_map) {
            if (pair.decode != Invalid()) iconv_close(pair.decode);
            if (pair.encode != Invalid()) iconv_close(pair.encode);
        }
    }
    iconv_t Decoder(UINT cp) { return Get(cp).decode; }
    iconv_t Encoder(UINT cp) { return Get(cp).encode; }
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    struct Pair {
        iconv_t decode;
        iconv_t encode;
    };
    // Opens both directions on the first request for a code page. A failed open is stored as well,
    // so an unknown code page is not tried again in this thread. The returned reference stays good
    // when later pairs are added, since map nodes do not move.
    Pair& Get(UINT cp)
    {
        auto it = m_map.find(cp);
        if (it == m_map.end()) {
            std::string name = IconvName(cp);
            // iconv_open takes the target encoding first and the source second, hence the swapped
            // arguments.
            Pair p{iconv_open("WCHAR_T", name.c_str()), iconv_open(name.c_str(), "WCHAR_T")};
            it = m_map.emplace(cp, p).first;
        }
        return it->second;
    }
    std::map<UINT, Pair> m_map;
};

Converters& ThreadConverters()
{
    static thread_local Converters converters;
    return converters;
}

// Returns false only when there is no converter, and then leaves `out` empty. Bad input is not a
// failure: each bad byte becomes a replacement character and `invalid` is set, so the caller
// decides how strict to be.
bool Decode(UINT codePage, std::string_view bytes, std::wstring& out, bool& invalid)
{
    out.clear();
    invalid = false;
    codePage = Resolve(codePage);
    if (codePage == CP_UTF8) {
        invalid = !IsValidUtf8(bytes);
        out = Utf8ToWide(bytes);
        return true;
    }
    iconv_t cd = ThreadConverters().Decoder(codePage);
    if (cd == Converters::Invalid()) return false;
    // The descriptor is shared by all calls on this thread; this puts it back in its initial
    // state, whatever the previous text left behind.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    wchar_t chunk[256];
    // Each pass fills at most one chunk. With 600 ASCII bytes the passes yield 256, 256 and 88
    // characters, the first two ending in E2BIG, which only means that the chunk was full.
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(chunk);
        size_t outLeft = sizeof(chunk);
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Saved at once, because the append below may allocate and change errno.
        int err = errno;
        out.append(chunk, (sizeof(chunk) - outLeft) / sizeof(wchar_t));
        if (r != static_cast<size_t>(-1)) continue;
        if (err == E2BIG) continue;
        // An invalid or cut-off sequence: replace its first byte and go on,
        // so that a good byte after a bad lead byte is not lost.
        invalid = true;
        out += kReplacement;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// The reverse of Decode, with the same meaning of the return value. A character the code page
// lacks becomes `defaultChar` and sets `usedDefault`.
bool Encode(UINT codePage, std::wstring_view text, std::string& out, bool& usedDefault, char defaultChar)
{
    out.clear();
    usedDefault = false;
    codePage = Resolve(codePage);
    if (codePage == CP_UTF8) {
        // This branch does not use `defaultChar`; it only flags surrogates and values above
        // U+10FFFF, which UTF-8 cannot carry.
        for (wchar_t c : text) {
            auto v = static_cast<uint32_t>(c);
            if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) usedDefault = true;
        }
        out = WideToUtf8(text);
        return true;
    }
    iconv_t cd = ThreadConverters().Encoder(codePage);
    if (cd == Converters::Invalid()) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Two bytes per character suits a double-byte page. It is only a hint, and the string grows
    // for longer sequences.
    out.reserve(text.size() * 2);
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
    size_t inLeft = text.size() * sizeof(wchar_t);
    char chunk[512];
    while (inLeft > 0) {
        char* outPtr = chunk;
        size_t outLeft = sizeof(chunk);
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        int err = errno;
        out.append(chunk, sizeof(chunk) - outLeft);
        if (r != static_cast<size_t>(-1)) continue;
        if (err == E2BIG) continue;
        usedDefault = true;
        out += defaultChar;
        in += sizeof(wchar_t);
        // Input advances by a whole wchar_t, not by one byte as in Decode, so the next pass starts
        // on a character boundary.
        inLeft = inLeft >= sizeof(wchar_t) ? inLeft - sizeof(wchar_t) : 0;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

} // namespace

// Yields text even for an unknown code page. `hadInvalid` may be null; otherwise it is written on
// both paths.
std::wstring DecodeCodePage(UINT codePage, std::string_view bytes, bool* hadInvalid)
{
    std::wstring out;
    bool invalid = false;
    if (!Decode(codePage, bytes, out, invalid)) {
        // An unknown code page: keep ASCII, mark the rest.
        out.clear();
        for (char c : bytes) out += static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : kReplacement;
        invalid = true;
    }
    if (hadInvalid) *hadInvalid = invalid;
    return out;
}

// An unknown code page keeps ASCII and puts `defaultChar` for the rest; `usedDefault` then reads
// true even if the text was pure ASCII.
std::string EncodeCodePage(UINT codePage, std::wstring_view text, bool* usedDefault, char defaultChar)
{
    std::string out;
    bool used = false;
    if (!Encode(codePage, text, out, used, defaultChar)) {
        out.clear();
        for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : defaultChar;
        used = true;
    }
    if (usedDefault) *usedDefault = used;
    return out;
}

// Characters outside code page 936 are replaced, and the caller gets no sign of it; use
// EncodeCodePage with a flag where that matters.
std::string ToGbk(const CString& text)
{
    return EncodeCodePage(kGbk, text.str());
}

CString FromGbk(std::string_view bytes)
{
    return CString(DecodeCodePage(kGbk, bytes));
}

// Writes the low byte first, with no byte order mark or terminator. U+1F600 minus 0x10000 is
// 0xF600, giving the units D83D and DE00 and so the bytes 3D D8 00 DE.
std::string WideToUtf16Le(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&out](uint32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>((unit >> 8) & 0xFF);
    };
    for (wchar_t c : text) {
        auto v = static_cast<uint32_t>(c);
        if (v > 0x10FFFF) v = 0xFFFD;
        if (v >= 0x10000) {
            v -= 0x10000;
            put(0xD800 + (v >> 10));
            put(0xDC00 + (v & 0x3FF));
        } else {
            put(v);
        }
    }
    return out;
}

// The reverse of WideToUtf16Le: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Unpaired
// surrogates become U+FFFD.
std::wstring Utf16LeToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size() / 2);
    auto unit = [&bytes](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    };
    size_t i = 0;
    // Written as i + 1 < size because size - 1 would wrap around for empty input. `i` outlives the
    // loop, so that an odd last byte can be noticed below.
    for (; i + 1 < bytes.size(); i += 2) {
        uint32_t v = unit(i);
        // A pair needs four bytes. When the second unit is not a low surrogate, only the first is
        // replaced and the second is read afresh in the next pass.
        if (v >= 0xD800 && v <= 0xDBFF && i + 3 < bytes.size()) {
            uint32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                out += static_cast<wchar_t>(0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        out += (v >= 0xD800 && v <= 0xDFFF) ? kReplacement : static_cast<wchar_t>(v);
    }
    if (i < bytes.size()) out += kReplacement;
    return out;
}

// Strict check: rejects stray continuation bytes, cut-off sequences, surrogates, values above
// U+10FFFF and overlong forms. C0 80 decodes to 0, below the two-byte minimum of 0x80, and so
// fails. Empty input is valid.
bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) { ++i; continue; }
        size_t len;
        uint32_t cp;
        uint32_t min;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
        else return false;
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

} // namespace vel

UINT GetACP()
{
    return 936;
}

UINT GetOEMCP()
{
    return 936;
}

// A zero `cchWideChar` asks for the needed size; otherwise the text is copied only if it fits
// whole. Zero is returned for failure, with the reason in the last error.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar)
{
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (!lpWideCharStr && cchWideChar != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted, so "ab" returns 3. With an explicit length
    // no terminator is added.
    size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::wstring out;
    bool invalid = false;
    if (!vel::Decode(CodePage, std::string_view(lpMultiByteStr, length), out, invalid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Tested before the size query is answered, so a strict caller learns of bad bytes on the
    // first call already.
    if (invalid && (dwFlags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    int needed = static_cast<int>(out.size());
    if (cchWideChar == 0) return needed;
    if (needed > cchWideChar) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpWideCharStr, out.data(), out.size() * sizeof(wchar_t));
    return needed;
}

// Follows the same size-then-copy protocol as MultiByteToWideChar.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar)
{
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (!lpMultiByteStr && cbMultiByte != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool utf8 = CodePage == CP_UTF8;
    // Windows refuses a default character for UTF-8.
    if (utf8 && (lpDefaultChar || lpUsedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = cchWideChar == -1 ? std::wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    std::string out;
    bool used = false;
    // A null or empty default means '?'. Only the first byte of a longer one is used.
    char def = lpDefaultChar && *lpDefaultChar ? *lpDefaultChar : '?';
    if (!vel::Encode(CodePage, std::wstring_view(lpWideCharStr, length), out, used, def)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (utf8 && used && (dwFlags & WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Set before the size checks, so a size query and a too-small buffer report it too.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
    int needed = static_cast<int>(out.size());
    if (cbMultiByte == 0) return needed;
    if (needed > cbMultiByte) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpMultiByteStr, out.data(), out.size());
    return needed;
}
