// CUtil: record identifiers.
#include "Util.h"

CString CUtil::GenerateGUID(CString strSuffix)
{
    GUID g {};
    if (CoCreateGuid(&g) != S_OK) return CString();
    CString id;
    id.Format(L"%x-%x-%x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<unsigned>(g.Data1),
              static_cast<unsigned>(g.Data2), static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2],
              g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    if (!strSuffix.IsEmpty()) id += L"-" + strSuffix.Left(10);
    return id;
}

CString CUtil::GetMiliSecondTime()
{
    CString id = GenerateGUID(CString());
    id.Remove(L'-');
    return id;
}
