// What the window benchmarks share: the database of the scratch folder with
// the shared values a shop's pages read, and an offscreen main window.
#pragma once

#include "AfxWin.h"
#include "DBAdapter.h"
#include "Util.h"

#include <string>

namespace vel::bench {

inline CDBAdapter* OpenShopDatabase(const std::string& folder)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->OpenDB(CString(folder.c_str()) + L"/VelDB.db");
    db->InitDBTables();
    CUtil::CreateMemoryMapping(L"_COUNTDOT", L"2");
    CUtil::CreateMemoryMapping(L"_PRICEDOT", L"2");
    CUtil::CreateMemoryMapping(L"SKUID", L"DFT100");
    CUtil::CreateMemoryMapping(L"SKUVAL", L"颜色|尺码");
    CUtil::CreateMemoryMapping(L"NEWPRODTIPS", L"");
    return db;
}

// A row key of a generated catalogue: the prefix and the number, padded.
inline CString RowKey(const wchar_t* prefix, int i)
{
    CString s;
    s.Format(L"%s%030d", prefix, i);
    return s;
}

// The attribute template DFT100 with two titles, the only one.
inline void UseTwoTitleTemplate(CppSQLite3DB& c)
{
    c.execDML(L"DELETE FROM T_SKU WHERE Type=1");
    c.execDML(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('DFT100','默认行业模版','颜色|尺码',1)");
}

class CHostWindow : public CWnd {
public:
    BOOL Make() { return CreateEx(0, nullptr, L"Brenmora", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr); }
};

} // namespace vel::bench
