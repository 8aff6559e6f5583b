#include "Guid.h"

#include <uuid/uuid.h>

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>

const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace {

// Bytes in the order the text shows them (the first three fields as numbers).
void ToBytes(const GUID& g, unsigned char b[16])
{
    b[0] = static_cast<unsigned char>(g.Data1 >> 24);
    b[1] = static_cast<unsigned char>(g.Data1 >> 16);
    b[2] = static_cast<unsigned char>(g.Data1 >> 8);
    b[3] = static_cast<unsigned char>(g.Data1);
    b[4] = static_cast<unsigned char>(g.Data2 >> 8);
    b[5] = static_cast<unsigned char>(g.Data2);
    b[6] = static_cast<unsigned char>(g.Data3 >> 8);
    b[7] = static_cast<unsigned char>(g.Data3);
    for (int i = 0; i < 8; ++i) b[8 + i] = g.Data4[i];
}

GUID FromBytes(const unsigned char b[16])
{
    GUID g;
    g.Data1 = static_cast<DWORD>(b[0]) << 24 | static_cast<DWORD>(b[1]) << 16 | static_cast<DWORD>(b[2]) << 8 | b[3];
    g.Data2 = static_cast<WORD>(b[4] << 8 | b[5]);
    g.Data3 = static_cast<WORD>(b[6] << 8 | b[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
    return g;
}

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Reads 32 hex digits with dashes only where the standard text has them
// (all four or none), and braces only as a pair.
bool Parse(const wchar_t* s, GUID* out, bool requireBraces)
{
    if (!s) return false;
    size_t len = wcslen(s);
    bool braces = len > 0 && s[0] == L'{';
    if (braces != (len > 0 && s[len - 1] == L'}')) return false;
    if (requireBraces && !braces) return false;
    if (braces) {
        ++s;
        len -= 2;
    }
    const bool dashes = len == 36;
    if (len != 32 && !dashes) return false;
    unsigned char b[16];
    size_t pos = 0;
    for (int i = 0; i < 16; ++i) {
        if (dashes && (i == 4 || i == 6 || i == 8 || i == 10)) {
            if (s[pos++] != L'-') return false;
        }
        int hi = HexValue(s[pos]), lo = HexValue(s[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        b[i] = static_cast<unsigned char>(hi << 4 | lo);
        pos += 2;
    }
    *out = FromBytes(b);
    return true;
}

// Random bytes are fetched a batch at a time: one system call serves
// sixteen GUIDs, where libuuid makes several calls for each (a bill's save
// makes about twenty). A forked child must not hand out what its parent
// will, so a fork drops every thread's batch.
std::atomic<unsigned> g_guidForks{0};

void CountGuidFork() { g_guidForks.fetch_add(1, std::memory_order_relaxed); }

bool NextRandom16(unsigned char out[16])
{
    static const bool watched = pthread_atfork(nullptr, nullptr, CountGuidFork) == 0;
    if (!watched) return false;
    struct Batch {
        unsigned char bytes[256];
        size_t used = sizeof(bytes);
        unsigned forks = 0;
    };
    thread_local Batch batch;
    const unsigned forks = g_guidForks.load(std::memory_order_relaxed);
    if (batch.used + 16 > sizeof(batch.bytes) || batch.forks != forks) {
        size_t got = 0;
        while (got < sizeof(batch.bytes)) {
            const ssize_t n = getrandom(batch.bytes + got, sizeof(batch.bytes) - got, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        batch.used = 0;
        batch.forks = forks;
    }
    std::memcpy(out, batch.bytes + batch.used, 16);
    batch.used += 16;
    return true;
}

} // namespace

HRESULT CoCreateGuid(GUID* pguid)
{
    if (!pguid) return E_INVALIDARG;
    uuid_t u;
    if (NextRandom16(u)) {
        // Version 4 (random), variant of RFC 4122, as libuuid marks them.
        u[6] = static_cast<unsigned char>((u[6] & 0x0F) | 0x40);
        u[8] = static_cast<unsigned char>((u[8] & 0x3F) | 0x80);
    } else {
        uuid_generate_random(u);
    }
    *pguid = FromBytes(u);
    return S_OK;
}

int StringFromGUID2(const GUID& rguid, LPOLESTR lpsz, int cchMax)
{
    CString s = vel::GuidToString(rguid);
    if (!lpsz || cchMax < s.GetLength() + 1) return 0;
    wmemcpy(lpsz, s.GetString(), static_cast<size_t>(s.GetLength()) + 1);
    return s.GetLength() + 1;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid)
{
    if (!pclsid) return E_INVALIDARG;
    if (Parse(lpsz, pclsid, true)) return S_OK;
    *pclsid = GUID_NULL;
    return E_INVALIDARG;
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid) { return CLSIDFromString(lpsz, lpiid); }

namespace vel {

CString GuidToString(const GUID& guid, bool braces, bool dashes)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    unsigned char b[16];
    ToBytes(guid, b);
    std::wstring s;
    if (braces) s += L'{';
    for (int i = 0; i < 16; ++i) {
        if (dashes && (i == 4 || i == 6 || i == 8 || i == 10)) s += L'-';
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    if (braces) s += L'}';
    return CString(s);
}

CString NewGuidString(bool braces, bool dashes)
{
    GUID g;
    CoCreateGuid(&g);
    return GuidToString(g, braces, dashes);
}

bool GuidFromString(LPCTSTR text, GUID* guid) { return guid && Parse(text, guid, false); }

} // namespace vel
