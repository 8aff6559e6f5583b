// CUtil: the static helpers every module of the suite calls.
#pragma once

#include "afx.h"
#include "OleDateTime.h"

class CppSQLite3DB;
class CDC;

#include <cstdint>
#include <string>

class CppSQLite3Query;
class _Worksheet;
class Range;
namespace _WPSEXCEL {
class _Worksheet;
class Range;
}
namespace Json {
class Value;
}
class CDC;
class CSMSHelper;

class CUtil {
public:
    CUtil() = default;
    ~CUtil() = default;

    // ---- process-wide value store and main window ----
    static int CreateMemoryMapping(const wchar_t* key, const wchar_t* value);
    static int UpdateMemoryValue(const wchar_t* key, const wchar_t* value);
    static CString GetMemoryValue(const wchar_t* key);
    // Sets key to value only while it holds expected (a missing key holds
    // ""), in one step under the store's lock: 1 when it was set.
    static int CompareAndSetMemoryValue(const wchar_t* key, const wchar_t* expected, const wchar_t* value);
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

    // ---- pictures, templates, files and folders ----
    static CString GetPicturePath();
    static CString GetPicturePathByCode(CString strCode);
    static CString GetProdPicByCode(CString strCode);
    static CString GetProdPicByCodeEx(CString strCode);
    static CString GetSmallIco(CString strPath);
    static int CheckRptFileExist(CString strReport);
    static int FileIsExist(CString strPath);
    static int DirIsExist(CString strPath, int iCreate = 0);
    // Size in KiB; a file below 1 KiB counts as 1, a missing one as 0.
    static uint64_t GetFileSize(CString strPath);
    static uint64_t GetDirFilesSize(CString strFolder, CString strPattern);
    static int GetFileCountFromDirectory(CString strFolder);
    static int GetDirFilesList(CString strFolder, CStringArray& arrFiles);
    static int DeleteDirFiles(CString strFolder);
    static int DeleteDirectory(CString strFolder, int iKeep = 0);
    static void CreateDirRecur(CString strPath);
    static void DeleteReadOnly(CString strFile);
    static void CopyDir(CString strSource, CString strTarget);
    // The upload copy of a picture: "<program folder>\userPicFolder\<name>"
    // copied whole to the same name in "userPicFolderUp" (made when missing),
    // under a temporary name, synced and renamed over an older copy, so that
    // an upload run never takes half a picture. 1 when copied.
    static int CopyPictureToUpload(CString strFileName);
    static int SaveUpdateList(CString strText, int iAppend);
    static CString GetUpdateList();
    static CString GetMainVersion(const wchar_t* pszFile = nullptr);
    // The main window's title: "Brenmora" (or the shop's own title) and the
    // version of the folder's VelClient.exe; the second start of the main
    // program and the updater find the window by it.
    static CString GetMainWindowTitle();
    static CString GetAppVersionInfo(const wchar_t* pszFile = nullptr);
    static int IsNeedUpdate(CString strFirst, CString strSecond);
    static CString GetFileDetail(CString strFileName);

    // ---- settings files VelClient.ini and VelClient2.ini ----
    static CString GetVelClientINIVal(CString strSection, CString strKey, CString strDefault);
    static int SetVelClientINIVal(CString strSection, CString strKey, CString strValue);
    static CString GetVelClientINIVal2(CString strSection, CString strKey, CString strDefault);
    static int SetVelClientINIVal2(CString strSection, CString strKey, CString strValue);
    static int GetTipsCodeSet(CString strTipsCode);

    // ---- amounts ----
    static CString GetFormatString(double dValue, int iDecimals, int iWithSymbol = 0);
    static CString GetCurrencySymbol();

    // ---- dates and times ----
    static CString GetCurDateTimeString(int iWithSeparators = 1);
    static CString GetMiliSecondTimeStr();
    static COleDateTime CString2COleDateTime(CString strDate);
    static CString COleDateTime2CString(const COleDateTime& dt, int iWithTime = 0);
    static CString COleDateTime2CStringLong(const COleDateTime& dt);
    static int64_t COleDateTime2TimeStamp(const COleDateTime& dt);
    static CTime CStringToCTime(CString strDateTime);
    static CTime CString2CTime(CString strDate);
    static CString CTime2CString(CTime t);
    CTime GetCTimeByDays(CTime t, int iDays);
    static CString GetCTimeFromSecondNumber(uint32_t uSeconds);
    static uint32_t GetSecondNumberFromCTime(CTime t);

    // ---- number texts ----
    static int IsDecimal(CString strText);
    static int IsIntNum(CString strText);
    static int GetFloatVal(CString& strText, double& dValue);
    static CString MakeProdCode(CString strNumber);
    // A new record identifier: lower-case GUID groups, then "-" and at most
    // 10 characters of the suffix when one is given.
    static CString GenerateGUID(CString strSuffix);
    static CString GetMiliSecondTime();

    // ---- texts ----
    static int splitString(CString strText, char chSeparator, CStringArray& arr);
    static CString GetSafeString(CString& strText);
    static CString GetSafeTel(CString& strText);
    static CString GetStandardSql(CString strSql);
    static CString GetArraySizeNotEmpty(CStringArray& arr, int& iCount);
    static CString GetFormatLengthCString(CString& strText, int iLength);
    static CString GetFirstLetter(const wchar_t* pszText);
    static int IsDigit(CString strText);
    static int IsDigitOrASC(CString strText);
    static int IsValidChar(char ch);
    static int IsEmail(CString strText);
    static int CheckImportFileTitle(CString strExpected, CString strFound);
    static int IsChineseChar(CString strText);
    static int GetStringLength(const wchar_t* pszText);
    // A copy in a new buffer; the caller frees it with delete[].
    static wchar_t* CString2TCHAR(CString& strText);

    // ---- drawing wrapped text ----
    // Draws the text character by character from (x, y), wrapping at the
    // right edge; returns (y + top of the last line) / line height, 0 when
    // the context has no text metrics or the line height is not positive.
    static int DrawMultLineText(CDC* pDC, int x, int y, int iRight, int iLineHeight, CString strText);
    // Moves the position to at least the origin, then iCount steps to the
    // right, starting a new line whenever it passes the right edge.
    static void MovePos(CPoint ptOrigin, CPoint& ptPos, int iRight, int iLineHeight, int iStep, int iCount);

    // ---- current user and SKU value texts ----
    static int GetCurrentUser(CppSQLite3DB* pDB, int& iUserID, CString& strUserName);
    static int GetUserID(CppSQLite3DB* pDB, int& iUserID, CString& strUserName);
    static CString GetProdSKUVal(CStringArray& arrTitles, CString strSKUProp, int iWithTitle);
    static void GetSKUPropValByTitle(CString strSKUProp, CString strTitles, CString& strVal1, CString& strVal2,
                                     CString& strVal3, CString& strVal4, CString& strVal5, CString& strVal6,
                                     CString& strVal7, CString& strVal8);
    static CString GetProdSKUValSpeed(CString strSKUProp);
    static CString GetSKUValBySKUName(CString strTitle, CString strSKUProp);

    // ---- system services ----
    // Opens a web address (http, https, or the chat client's tencent:// link)
    // with the desktop's opener; anything else is refused with 0.
    static int OpenUrl(CString strUrl);
    // The page where a user without a spreadsheet program gets one
    // (SYSCONFIG/WPSDownloadUrl, read here only).
    static CString GetWpsDownloadUrl();
    static int KillProcess(CString strExeName);
    static void StartProcess(CString strCommandLine);
    static int GetOSInfo(CString& strName, CString& strDetails);
    static void FreeIMEWindow();
    static void SetWindowRgnByPixel(HWND hWnd, int nCornerWidth, int nCornerHeight);
    static void SetupRegion(HWND hWnd, CDC* pDC, COLORREF crKey);
    static int SetLayeredWindowAplha(HWND hWnd, unsigned int nAlpha, unsigned long dwFlags, unsigned long crKey);
    static int RegisterCOM(CString strLibrary);
    static int UnRegisterCOM(CString strLibrary);
    static int IsOcxRegist(CString strKeyPath);
    static int QueryRegKeyValue(HKEY hRoot, CString strSubKey, CString& strValue);
    // Start with the desktop session: the Run value, and the session's
    // autostart entry that makes it happen here.
    static int CreateAutoRun();
    static int DeleteAutoRun();
    static bool GSMSendMessage(CSMSHelper* pModem, CString strServiceCentre, CString strPhone, CString strText,
                               CString strSign, int nPort);
    static CString GetHardDiskSerailNo();
    // The same, from the serial files below a sysfs root ("/sys").
    static CString GetHardDiskSerailNoFrom(CString strSysRoot);

    // ---- whole text files ----
    static int WriteUTF8DataToFile(CString strPath, CString strText);
    static int WriteAnsiStringDataToFile(CString strPath, CString strText);
    // eType: 1 writes the UTF-16LE mark first, 2 the big-endian one.
    static long WriteDataToFile(const char* pszPath, const char* pData, long lLength, const char* pszMode,
                                int iOffset, int eType);
    static CString ReadDataFromUFT8File(CString strPath);
    // The same file's bytes as they are, without a leading byte-order mark
    // (empty when it cannot be read).
    static std::string ReadUtf8FileBytes(CString strPath);
    static CString ReadDataFromFile(CString strPath);
    static CString ReadDataFromFileEx(CString strPath);
    // ---- spreadsheet exports, import templates and the scale file ----
    // Results: 1 saved and opened, 0 not saved or not opened, -1 no
    // spreadsheet program, -2 dialog cancelled, -3 empty path.
    static int WriteExcel(CString strFileName, CppSQLite3Query query, CString strTitles, CString strFields, CString strCodes);
    static int WriteWPSExcel(CString strFileName, CppSQLite3Query query, CString strTitles, CString strFields, CString strCodes);
    static int WriteExcel(CString strFileName, Json::Value rows, CString strTitles, CString strFields, CString strCodes);
    static int WriteWPSExcel(CString strFileName, Json::Value rows, CString strTitles, CString strFields, CString strCodes);
    // 1 written, 0 not saved, -1 no spreadsheet program.
    static int WriteExcelTempFile(CString strPath, CString strTitles);
    static int WriteExcelTempFileWPS(CString strPath, CString strTitles);
    static int WriteExcelForSKU(CString strFileName, CppSQLite3Query query, CString strTitles, CString strFields,
                                CString strCodes, CString strSKUTitles);
    static int WriteWPSExcelForSKU(CString strFileName, CppSQLite3Query query, CString strTitles, CString strFields,
                                   CString strCodes, CString strSKUTitles);
    static int WriteExcelForSKU(CString strFileName, CString strTitles, CString strFields, CString strCodes,
                                CStringArray& rows, CString strSKUTitles);
    static int WriteWPSExcelForSKU(CString strFileName, CString strTitles, CString strFields, CString strCodes,
                                   CStringArray& rows, CString strSKUTitles);
    static CString CStringReplaceChar(CString& strSource, CString strFind, CString strReplace);
    // 1 written and opened, 0 refused or not opened, -2 cancelled, -3 empty path.
    static int WriteTxt(CString strFileName, CppSQLite3Query query, int iUnused);
    static CString GetScaleString(double dPrice);
    static double GetScaleDouble(CString strText);
    // ---- import spreadsheet cells ----
    static CString GetExcelCellValue(_Worksheet& sheet, Range& range, long lRow, long lCol, int iMaxLen, bool bText);
    static CString GetExcelCellValue(_Worksheet& sheet, Range& range, long lRow, long lCol, bool bText);
    static CString GetWPSExcelCellValue(_WPSEXCEL::_Worksheet& sheet, _WPSEXCEL::Range& range, long lRow, long lCol,
                                        int iMaxLen, bool bText);
};
