// The client settings files next to the programs. Every call looks at the
// file (a read is kept only while the file stays the same on disk), so a
// value written by one module is seen by all others at once.
#include "Util.h"

namespace {

CString SettingsFile(const wchar_t* name) { return CUtil::GetCurrentPath() + L"\\" + name; }

CString ReadValue(const wchar_t* file, const CString& section, const CString& key, const CString& def)
{
    if (section.IsEmpty() || key.IsEmpty()) return CString();
    wchar_t buf[512] = {0};
    GetPrivateProfileString(section, key, def, buf, 512, SettingsFile(file));
    CString value(buf);
    value.Trim();
    return value;
}

int WriteValue(const wchar_t* file, const CString& section, const CString& key, const CString& value)
{
    if (section.IsEmpty() || key.IsEmpty()) return 0;
    return WritePrivateProfileString(section, key, value, SettingsFile(file)) ? 1 : 0;
}

} // namespace

CString CUtil::GetVelClientINIVal(CString strSection, CString strKey, CString strDefault)
{
    return ReadValue(L"VelClient.ini", strSection, strKey, strDefault);
}

int CUtil::SetVelClientINIVal(CString strSection, CString strKey, CString strValue)
{
    return WriteValue(L"VelClient.ini", strSection, strKey, strValue);
}

CString CUtil::GetVelClientINIVal2(CString strSection, CString strKey, CString strDefault)
{
    return ReadValue(L"VelClient2.ini", strSection, strKey, strDefault);
}

int CUtil::SetVelClientINIVal2(CString strSection, CString strKey, CString strValue)
{
    return WriteValue(L"VelClient2.ini", strSection, strKey, strValue);
}

int CUtil::GetTipsCodeSet(CString strTipsCode)
{
    if (strTipsCode.IsEmpty()) return 0;
    wchar_t buf[256] = {0};
    GetPrivateProfileString(L"POPUPWNDCONFIG", strTipsCode, L"0", buf, 256, SettingsFile(L"VelClient.ini"));
    return CString(buf) == L"1" ? 1 : 0;
}
