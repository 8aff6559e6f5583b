// The process-wide value store: the main program hands settings and login
// facts to the plug-ins through it.
#include "Util.h"

#include <cstdlib>
#include <map>
#include <mutex>


namespace {

// Worker threads read while the user-interface thread writes, so the map is
// guarded; a reader always gets a copy of the value.
struct Store {
    std::mutex lock;
    std::map<std::wstring, std::wstring> values;
    HWND mainWnd = nullptr;
};

Store& TheStore()
{
    static Store s;
    return s;
}

std::wstring Key(const wchar_t* key) { return key ? std::wstring(key) : std::wstring(); }

// The C library's decimal reading: leading digits, 0 for anything else.
int LeadingInt(const CString& s) { return static_cast<int>(std::wcstol(s.GetString(), nullptr, 10)); }

int DecimalDot(const wchar_t* key, int whenEmpty)
{
    CString v = CUtil::GetMemoryValue(key);
    return v.IsEmpty() ? whenEmpty : LeadingInt(v);
}

} // namespace

int CUtil::CreateMemoryMapping(const wchar_t* key, const wchar_t* value)
{
    Store& s = TheStore();
    std::lock_guard lock(s.lock);
    auto [it, inserted] = s.values.insert_or_assign(Key(key), value ? std::wstring(value) : std::wstring());
    return inserted ? 1 : 0;
}

int CUtil::UpdateMemoryValue(const wchar_t* key, const wchar_t* value)
{
    Store& s = TheStore();
    std::lock_guard lock(s.lock);
    auto it = s.values.find(Key(key));
    if (it == s.values.end()) return 0;
    it->second = value ? value : L"";
    return 1;
}

CString CUtil::GetMemoryValue(const wchar_t* key)
{
    Store& s = TheStore();
    std::lock_guard lock(s.lock);
    auto it = s.values.find(Key(key));
    return it == s.values.end() ? CString() : CString(it->second);
}

int CUtil::CompareAndSetMemoryValue(const wchar_t* key, const wchar_t* expected, const wchar_t* value)
{
    Store& s = TheStore();
    std::lock_guard lock(s.lock);
    const std::wstring want = expected ? expected : L"";
    auto it = s.values.find(Key(key));
    const std::wstring& held = it == s.values.end() ? std::wstring() : it->second;
    if (held != want) return 0;
    s.values.insert_or_assign(Key(key), value ? std::wstring(value) : std::wstring());
    return 1;
}

CString CUtil::GetDataKey(CString key) { return GetMemoryValue(key); }

int CUtil::SetVelMainDlgHwnd(HWND hWnd)
{
    Store& s = TheStore();
    std::lock_guard lock(s.lock);
    s.mainWnd = hWnd;
    return 1;
}

HWND CUtil::GetVelMainDlgHwnd()
{
    Store& s = TheStore();
    std::lock_guard lock(s.lock);
    return s.mainWnd;
}

int CUtil::GetCountDecimalDot() { return DecimalDot(L"_COUNTDOT", 2); }
int CUtil::GetPriceDecimalDot() { return DecimalDot(L"_PRICEDOT", 2); }
int CUtil::GetExRateDecimalDot() { return DecimalDot(L"_EXRATE", 5); }

int CUtil::GetCurUser(CString& strUserID, int& iIsAdmin)
{
    strUserID = GetMemoryValue(L"_CURLOGIN");
    if (strUserID.IsEmpty()) {
        // Nobody has logged in yet: the owner account.
        strUserID = L"1";
        iIsAdmin = 1;
    } else {
        iIsAdmin = GetMemoryValue(L"_ISADMIN") == L"1" ? 1 : 0;
    }
    return 1;
}

CString CUtil::GetCurUser()
{
    CString id;
    int admin = 0;
    GetCurUser(id, admin);
    return id;
}

void CUtil::SetProdOldStock(CString strStock) { CreateMemoryMapping(L"_PRODOLDCURSTOCK", strStock); }

double CUtil::GetProdOldStock()
{
    // One-shot: read and clear under one lock so two readers cannot both get it.
    Store& s = TheStore();
    std::wstring v;
    {
        std::lock_guard lock(s.lock);
        auto it = s.values.find(L"_PRODOLDCURSTOCK");
        if (it != s.values.end()) {
            v.swap(it->second);
        }
    }
    return v.empty() ? 0.0 : std::wcstod(v.c_str(), nullptr);
}

CString CUtil::GetCurrentPath(bool bDoubleBackslash)
{
    CString path = vel::GetProgramFolder();
    if (bDoubleBackslash) path.Replace(L"\\", L"\\\\");
    return path;
}
