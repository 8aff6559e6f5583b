// Spreadsheet exports and import templates through the Excel or WPS object
// model. Every export keeps the automation objects in one session that
// releases them (and quits the program it started) on every path, and any
// error while the sheet is filled or saved ends the export with a message
// instead of escaping to the caller.
#include "UtilExportInternal.h"

#include <json/json.h>

#include <cwchar>

#include "CppSQLite3U.h"
#include "ExportUi.h"
#include "FileSystem.h"
#include "SuperLog.h"
#include "Util.h"
#include "WinUser.h"

namespace vel::exports {

// Turns query records or JSON rows into a saved sheet, and writes title-only template files. The
// list exports check the three column lists, start a program through a Session, and hand Run a
// callback that fills the rows once the user has chosen a path and the workbook exists. They
// return 1 when the saved file was opened, 0 for a failure, -1 when no program started, and
// AskPath's -2 or -3 when no path was chosen. The templates take their path from the caller and
// skip the dialog and the opening.
const COleVariant& Omitted()
{
    // Automation marks an optional argument as left out with an error variant holding
    // DISP_E_PARAMNOTFOUND.
    static const COleVariant omitted = COleVariant::Error(DISP_E_PARAMNOTFOUND);
    return omitted;
}

// Text without leading digits reads as 0, which the query writers treat as a text column.
int ReadCode(const CString& code)
{
    return static_cast<int>(std::wcstol(code.GetString(), nullptr, 10));
}

// Reads the leading number and ignores what follows; text that starts with no number gives 0.
double ReadNumber(const CString& text)
{
    return std::wcstod(text.GetString(), nullptr);
}

// Empty or unreadable text would be formatted as 0 here, so callers that want a blank cell test
// for it first.
CString NumberCell(const CString& value, int decimals)
{
    return CUtil::GetFormatString(ReadNumber(value), decimals, 0);
}

CString DefaultName(const CString& fileName, LPCTSTR ext)
{
    CString name;
    name.Format(L"%s.%s", fileName.GetString(), ext);
    // Windows file names can't hold a colon. "Stock 10:30" with "xls" becomes "Stock1030.xls".
    name.Remove(L':');
    name.Remove(L' ');
    return name;
}

int AskPath(const CString& defaultName, LPCTSTR filter, CString& path)
{
    path.Empty();
    if (CExportUi::saveDialog(defaultName, filter, L"请选择文件保存位置", path) != IDOK)
        return -2;
    if (path.IsEmpty())
        return -3;
    // An asterisk is a wildcard and not allowed in a Windows file name.
    path.Remove(L'*');
    return 0;
}

CString ErrorText(CException* e)
{
    wchar_t buf[512] = {};
    if (!e->GetErrorMessage(buf, 512))
        return L"unknown error";
    return buf;
}

// Session::Save calls this itself and returns false instead of throwing, so Run doesn't report the
// same failure twice.
void ReportFailure(LPCTSTR where, const CString& why)
{
    CString line;
    line.Format(L"%s Error:%s", where, why.GetString());
    CSuperLog::WriteLog(line, CSuperLog::enLogInfoNormal, true);
    CExportUi::messageBox(L"导出失败，文件未保存：" + why, MB_OK | MB_ICONWARNING);
}

// Follows the ShellExecute convention that values above 32 mean success. A file that was saved but
// could not be opened therefore also gives 0.
int OpenSaved(const CString& path) { return CExportUi::shellOpen(path) > 32 ? 1 : 0; }

void NoProgramWps()
{
    CExportUi::messageBox(L"无法使用WPS表格，请下载WPS并安装在 D 盘再试！", MB_OK | MB_ICONWARNING);
    CExportUi::openUrl(CUtil::GetWpsDownloadUrl());
}

std::vector<CString> Split(const CString& text, char sep)
{
    CStringArray arr;
    CUtil::splitString(text, sep, arr);
    std::vector<CString> items;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        items.push_back(arr.GetAt(i));
    return items;
}

const CString& Item(const std::vector<CString>& list, size_t i, LPCTSTR what)
{
    if (i >= list.size()) {
        CString why;
        why.Format(L"%s has no item %d", what, static_cast<int>(i + 1));
        // Thrown as a pointer, the MFC way: the handler that catches the CException* must call
        // Delete on it. The position in the message counts from 1, so index 2 reads as item 3.
        throw new COleDispatchException(why);
    }
    return list[i];
}

} // namespace vel::exports

using namespace vel::exports;

CString CUtil::GetWpsDownloadUrl() { return GetVelClientINIVal(L"SYSCONFIG", L"WPSDownloadUrl", L"https://www.wps.cn/"); }

namespace {

// The rows of a query: header from the titles, one sheet row per record.
template <class M> void WriteQueryRows(Session<M>& s, CppSQLite3Query& q, const std::vector<CString>& titles,
                                       const std::vector<CString>& fields, const std::vector<CString>& codes)
{
    // A null query writes nothing, not even the titles, yet Run still saves the workbook.
    if (q.isNull())
        return;
    for (size_t j = 0; j < titles.size(); ++j)
        s.Put(1, static_cast<long>(j + 1), titles[j]);
    for (long r = 2; !q.eof(); ++r, q.nextRow()) {
        for (size_t j = 0; j < fields.size(); ++j) {
            CString value = q.fieldValue(fields[j]);
            // The code is the number of decimals from 1 upwards; anything lower makes a text
            // column. The leading apostrophe makes the spreadsheet keep such a value as text, so
            // "00123" doesn't lose its zeros.
            int n = ReadCode(Item(codes, j, L"format codes"));
            if (n >= 1)
                s.Put(r, static_cast<long>(j + 1), value.IsEmpty() ? CString() : NumberCell(value, n));
            else
                s.Put(r, static_cast<long>(j + 1), L"'" + value);
        }
    }
    q.finalize();
}

CString JsonText(const Json::Value& v)
{
    switch (v.type()) {
    case Json::nullValue:
        return CString();
    case Json::intValue:
    case Json::uintValue:
        return CString(v.asString());
    case Json::realValue: {
        CString s;
        // Fifteen significant digits keep 0.1 as "0.1" instead of showing binary rounding noise.
        s.Format(L"%.15g", v.asDouble());
        return s;
    }
    case Json::stringValue:
        return CString(v.asString());
    case Json::booleanValue:
        return v.asBool() ? L"true" : L"false";
    default:
        // The exception passes through WriteJsonRows to Run, which reports it and leaves the file
        // unsaved.
        throw new COleDispatchException(L"a list or object cannot fill a cell");
    }
}

template <class M> void WriteJsonRows(Session<M>& s, const Json::Value& rows, const std::vector<CString>& titles,
                                      const std::vector<CString>& fields, const std::vector<CString>& codes)
{
    if (rows.isNull())
        return;
    if (!rows.isArray())
        throw new COleDispatchException(L"the rows are not a list");
    for (size_t j = 0; j < titles.size(); ++j)
        s.Put(1, static_cast<long>(j + 1), titles[j]);
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        const Json::Value& row = rows[i];
        // Row 1 holds the titles, so element 0 goes to row 2.
        long r = static_cast<long>(i) + 2;
        for (size_t j = 0; j < fields.size(); ++j) {
            std::string key = fields[j].ToUtf8();
            // find may only be called on an object or null value, hence the isObject test. A
            // missing member gives a null pointer, and the cell is then written as empty.
            const Json::Value* member = row.isObject() ? row.find(key.data(), key.data() + key.size()) : nullptr;
            CString value = member ? JsonText(*member) : CString();
            const CString& code = Item(codes, j, L"format codes");
            // Only the exact code "-1" means text here. Unlike in the query writer, "0" is a
            // number format with no decimals.
            if (code == L"-1")
                s.Put(r, static_cast<long>(j + 1), L"'" + value);
            else if (!member || member->isNull())
                s.Put(r, static_cast<long>(j + 1), CString()); // no value is no number
            else
                s.Put(r, static_cast<long>(j + 1), NumberCell(value, ReadCode(code)));
        }
    }
}

// Comma lists with full-width commas turned into ASCII ones; false (after the
// message and log lines) when their lengths differ.
bool ReadDefinition(CString& titles, CString& fields, CString& codes, std::vector<CString>& t, std::vector<CString>& f,
                    std::vector<CString>& c)
{
    // The strings are changed in place, so the callers pass the ASCII-comma form on when they hand
    // over to the WPS variant.
    titles.Replace(L"，", L",");
    fields.Replace(L"，", L",");
    codes.Replace(L"，", L",");
    t = Split(titles, ','), f = Split(fields, ','), c = Split(codes, ',');
    // The writers pair title, field and code by position, so the three lists must be equally long.
    if (t.size() == f.size() && f.size() == c.size())
        return true;
    CExportUi::messageBox(L"导出定义列错误,数量不一致", MB_OK);
    for (const CString* text : {&titles, &fields, &codes})
        if (!text->IsEmpty())
            CSuperLog::WriteLog(*text, CSuperLog::enLogInfoNormal, true);
    return false;
}

} // namespace

int CUtil::WriteExcel(CString strFileName, CppSQLite3Query query, CString strTitles, CString strFields, CString strCodes)
{
    std::vector<CString> t, f, c;
    if (!ReadDefinition(strTitles, strFields, strCodes, t, f, c))
        return 0;
    {
        // WPS is tried before Excel. The probe only finds out whether it can be started;
        // WriteWPSExcel opens its own session while the probe is still alive, and the probe is
        // released when this block ends.
        _WPSEXCEL::_Application probe;
        if (probe.CreateDispatch(L"ET.Application"))
            return WriteWPSExcel(strFileName, query, strTitles, strFields, strCodes);
    }
    Session<ExcelModel> s;
    if (!s.Start()) {
        CExportUi::messageBox(L"无法使用Excel表格，请重装适合的Excel版本再试！", MB_OK | MB_ICONWARNING);
        return -1;
    }
    return s.Run(DefaultName(strFileName, L"xls"), L"WriteExcel",
                 [&] { WriteQueryRows(s, query, t, f, c); });
}

int CUtil::WriteWPSExcel(CString strFileName, CppSQLite3Query query, CString strTitles, CString strFields, CString strCodes)
{
    std::vector<CString> t, f, c;
    if (!ReadDefinition(strTitles, strFields, strCodes, t, f, c))
        return 0;
    Session<WpsModel> s;
    // Returns -1 without a message, leaving it to the caller to try another program or tell the
    // user.
    if (!s.Start())
        return -1;
    // The callback captures locals by reference, which is sound because Run calls it before
    // returning.
    return s.Run(DefaultName(strFileName, L"xls"), L"WriteWPSExcel",
                 [&] { WriteQueryRows(s, query, t, f, c); });
}

int CUtil::WriteExcel(CString strFileName, Json::Value rows, CString strTitles, CString strFields, CString strCodes)
{
    std::vector<CString> t, f, c;
    if (!ReadDefinition(strTitles, strFields, strCodes, t, f, c))
        return 0;
    Session<ExcelModel> s;
    if (!s.Start()) {
        // The JSON export prefers Excel and falls back to WPS. Only -1 means that neither started;
        // a cancelled dialog (-2) or a reported failure (0) is passed on without the download
        // page.
        int r = WriteWPSExcel(strFileName, rows, strTitles, strFields, strCodes);
        if (r == -1)
            NoProgramWps();
        return r;
    }
    return s.Run(DefaultName(strFileName, L"xls"), L"WriteExcel", [&] { WriteJsonRows(s, rows, t, f, c); });
}

int CUtil::WriteWPSExcel(CString strFileName, Json::Value rows, CString strTitles, CString strFields, CString strCodes)
{
    std::vector<CString> t, f, c;
    if (!ReadDefinition(strTitles, strFields, strCodes, t, f, c))
        return 0;
    Session<WpsModel> s;
    if (!s.Start())
        return -1;
    return s.Run(DefaultName(strFileName, L"xls"), L"WriteWPSExcel", [&] { WriteJsonRows(s, rows, t, f, c); });
}

namespace {

template <class M> int WriteTemplate(Session<M>& s, const CString& path, const CString& titles)
{
    // Prepare must come before any Put, since it attaches the cells. It also marks the session so
    // that its destructor quits the program.
    s.Prepare();
    // Template titles are separated by '|', not by commas as in the list exports, so a title may
    // contain a comma.
    std::vector<CString> t = Split(titles, '|');
    for (size_t i = 0; i < t.size(); ++i)
        s.Put(1, static_cast<long>(i + 1), t[i]);
    return s.Save(path, L"WriteExcelTempFile") ? 1 : 0;
}

template <class M> int TemplateWith(Session<M>& s, const CString& path, const CString& titles)
{
    // Errors from Prepare and Put end here as a report and a 0; those from saving are already
    // handled inside Save.
    try {
        return WriteTemplate(s, path, titles);
    } catch (CException* e) {
        ReportFailure(L"WriteExcelTempFile", ErrorText(e));
        e->Delete();
    } catch (const std::exception& e) {
        ReportFailure(L"WriteExcelTempFile", CString(e.what()));
    }
    return 0;
}

} // namespace

int CUtil::WriteExcelTempFile(CString strPath, CString strTitles)
{
    // The old file goes first, so after a failed run no earlier template is left looking like a
    // new one, provided the deletion worked.
    if (FileIsExist(strPath))
        DeleteFile(strPath);
    int r = WriteExcelTempFileWPS(strPath, strTitles);
    // Excel gets its turn only if WPS did not start. A 0 means WPS failed midway and has already
    // reported it.
    if (r != -1)
        return r;
    Session<ExcelModel> s;
    if (!s.Start()) {
        NoProgramWps();
        return -1;
    }
    return TemplateWith(s, strPath, strTitles);
}

int CUtil::WriteExcelTempFileWPS(CString strPath, CString strTitles)
{
    Session<WpsModel> s;
    if (!s.Start()) {
        // Only logged, because WriteExcelTempFile may still succeed with Excel.
        CSuperLog::WriteLog(L"无法使用WPS表格，请将WPS安装在 D 盘再试！", CSuperLog::enLogInfoNormal, true);
        return -1;
    }
    return TemplateWith(s, strPath, strTitles);
}
