// The report business class: every report's SQL is a member of it (each
// report adds its own), and what all report pages do alike lives here: the
// usage event and privilege check before a command, the export, the print
// request, writes in one transaction, and reading a report's rows without
// touching the page when the query fails.
#pragma once

#include "AfxWin.h"
#include "CppSQLite3U.h"

#include <json/json.h>

#include <functional>
#include <vector>

class CPluginMain;
class CVelListCtrl;

class CRptCenterBLL {
public:
    CRptCenterBLL() = default;
    virtual ~CRptCenterBLL() = default;

    // ---- Page conventions ----

    // The host of the report centre that holds the page; null when none.
    static CPluginMain* HostOf(CWnd* pPage);
    // A result or refusal: the short tip centred on the main window.
    static void ToolTip(CWnd* pPage, const CString& strText);
    // Before a command: the usage event (command 106 with the code, unless
    // bUsage is false), then the privilege; a refusal is told and answers
    // false.
    static bool BeginCommand(CWnd* pPage, const CString& strPrivCode, bool bUsage = true);

    struct ExportSpec {
        CString title;    // the file's title, e.g. "货品销售报表【2024-05-01-2024-05-31】"
        CString captions; // comma-separated; "[SKU]" where the SKU captions go
        CString keys;     // the row fields, "SKUVal" for the SKU column
        CString formats;  // "-1" text, n a number with n decimals
        CString emptyTip; // e.g. "没有需要导出的数据！"
        bool sku = false; // the report has SKU columns
    };
    // The report's query run again (not the list), written to a spreadsheet;
    // no rows: the report's tip. The spreadsheet writer's result, 0 when
    // nothing was written.
    static int Export(CWnd* pPage, const ExportSpec& spec, const std::function<CppSQLite3Query()>& query);
    static int Export(CWnd* pPage, const ExportSpec& spec, const std::function<Json::Value()>& rows);

    struct PrintSpec {
        CString report;          // T_RptList.RptName: template, print table and printer keys
        bool preview = false;
        CString missingTemplate; // with the report name for %s; empty: no template check
        CString emptyTip;        // e.g. "没有打印数据！"
        bool direct = false;     // to the host itself instead of through the report centre
    };
    // Checks the template, fills the print table (false: nothing to print)
    // and asks for printing or the preview; true when it was asked.
    static bool Print(CWnd* pPage, const PrintSpec& spec, const std::function<bool()>& fill);
    // Copies the query's rows into the report's print table, cleared first;
    // false when there were none.
    static bool FillPrintTable(const CString& strReport, const std::function<CppSQLite3Query()>& query);

    // Runs the statements in one transaction; a failing one is logged with
    // its text and the engine's message, and everything is rolled back.
    static bool ExecWrite(const std::vector<CString>& statements);

    // The named fields of every row of the query, as texts. A query that
    // fails (logged by the adapter) answers false and leaves `rows` as it was.
    static bool ReadRows(const std::function<CppSQLite3Query()>& query, const std::vector<CString>& fields,
                         std::vector<std::vector<CString>>& rows);
    // The list shows the rows; the columns named in sumColumns get their
    // sums, with `decimals` places, in the totals row.
    static void ShowRows(CVelListCtrl& list, const std::vector<std::vector<CString>>& rows,
                         const std::vector<int>& sumColumns = {}, int decimals = 2);

    // The page's top band: the header picture, less its outer two pixels at
    // the sides and one at top and bottom, stretched across the page.
    static void PaintPageTop(CDC& dc, const CRect& client, int nHeight = 72);
    // A report list as the pages show it: a 24-pixel header and, when the
    // report has one, a totals row.
    static void SetUpList(CVelListCtrl& list, bool bTotals);

    // ---- Report look-ups ----

    // ---- Sales settlement ----
    // Every sale line of the range (year-month-day texts, both included)
    // with its settlement price by the price choice ("0" retail, "1"
    // wholesale, "3" cost at the end date else retail, other purchase).
    static CppSQLite3Query GetSaleCheckData(const CString& strChoice, const CString& strFrom, const CString& strTo);
    // The lines written as the settlement file below SCData; the file's path,
    // or empty with the reason in strMessage.
    static CString MakeSaleCheckJsonFile(const CString& strChoice, const CString& strFrom, const CString& strTo,
                                         CString& strMessage);
    // True when the mobile-data service accepted the file.
    static bool SendSaleCheckRptFile(const CString& strUser, const CString& strPassword, const CString& strPath,
                                     CString& strMessage);
    static bool UploadSaleCheckRpt(const CString& strUser, const CString& strPassword, const CString& strChoice,
                                   const CString& strFrom, const CString& strTo, CString& strMessage);
    // The maker's service telephone the failure texts end with.
    static CString ServiceTel();

    // ---- Customers not come ----
    // This shop's cards in use that were used after strPeriodStart and not
    // since strDayLimit (YYYY-MM-DD); strSql gets the statement run.
    static CppSQLite3Query GetCustNotComeData(const CString& strPeriodStart, const CString& strDayLimit,
                                              CString& strSql);

    // ---- Reminders and call-backs ----
    // The open reminders of the kind (0 call-back, 1 appointment) in the
    // range; kind 2: the customers' and contacts' birthdays of this month up
    // to today.
    static CppSQLite3Query GetWarningData(int nKind, const CString& strFrom, const CString& strTo);
    // A birthday reminder moves to the same day of the next year; the others
    // are closed.
    static BOOL CloseWarningData(int nKind, const CString& strID);
    // A birthday one year on: 29 February becomes 28 February.
    static CString NextBirthday(const CString& strDate);
    static CppSQLite3Query GetCSRecordForCallBack(const CString& strCSRecordID);
    // Writes the call-back and links the care record to it, both or neither;
    // an empty strCallBackID gets a new one.
    static BOOL SaveCallBack(CString strCallBackID, const CString& strCustID, const CString& strUserID,
                             const CString& strDate, const CString& strCSRecordID, const CString& strContent);
};
