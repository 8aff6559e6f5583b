// GUIDs: random (version 4) identifiers and their texts.
#pragma once

#include "AfxString.h"

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
typedef GUID UUID;
typedef GUID CLSID;
typedef GUID IID;
typedef wchar_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

inline bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline BOOL IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

extern const GUID GUID_NULL;

// A new random GUID.
HRESULT CoCreateGuid(GUID* pguid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; the characters
// written with the terminator (39), or 0 when cchMax is too small.
int StringFromGUID2(const GUID& rguid, LPOLESTR lpsz, int cchMax);
// Reads the braced text back; E_INVALIDARG (and GUID_NULL) for anything else.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid);

namespace vel {

// The GUID's text in upper case, with or without the braces and the dashes.
CString GuidToString(const GUID& guid, bool braces = true, bool dashes = true);
// A new random GUID's text.
CString NewGuidString(bool braces = true, bool dashes = true);
// Reads a GUID written with or without braces and dashes, in any letter case.
bool GuidFromString(LPCTSTR text, GUID* guid);

} // namespace vel
