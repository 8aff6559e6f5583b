// CUtil: the static helpers every module of the suite calls.
#pragma once

#include "afx.h"

#include <cstdint>

class CUtil {
public:
    CUtil() = default;
    ~CUtil() = default;

    // ---- process-wide value store and main window ----
    static int CreateMemoryMapping(const wchar_t* key, const wchar_t* value);
    static int UpdateMemoryValue(const wchar_t* key, const wchar_t* value);
    static CString GetMemoryValue(const wchar_t* key);
    static CString GetDataKey(CString key);
    static int SetVelMainDlgHwnd(HWND hWnd);
    static HWND GetVelMainDlgHwnd();

    // ---- typed readers on the store ----
    static int GetCountDecimalDot();
    static int GetPriceDecimalDot();
    static int GetExRateDecimalDot();
    static int GetCurUser(CString& strUserID, int& iIsAdmin);
    static CString GetCurUser();
    static void SetProdOldStock(CString strStock);
    static double GetProdOldStock();

    // ---- program folder ----
    static CString GetCurrentPath(bool bDoubleBackslash = false);
};
