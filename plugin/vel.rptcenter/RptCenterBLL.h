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

    // ---- Stock reports (RptCenterBLLStock.cpp) ----

    // Every active stock-keeping product or SKU item of the category (with
    // its sub-categories) and keyword: the movements of the date range by
    // kind, the stock at the end date with the cost price of then. The
    // fifth argument is not used.
    CppSQLite3Query GetProdStockRpt(CString strTypeID, CString strKeyword, CString strStart, CString strEnd,
                                    CString strUnused = CString());
    // The ledger rows of the range one by one (bDetail), or per product and
    // SKU item summed by kind of change.
    CppSQLite3Query GetStockChangeRpt(CString strTypeID, CString strKeyword, CString strStart, CString strEnd,
                                      int bDetail);
    // The range's sales and purchases and the stock at its end, valued at
    // today's cost price.
    CppSQLite3Query GetStockCostRpt(CString strTypeID, CString strKeyword, CString strStart, CString strEnd,
                                    CString strUnused = CString());
    // Products below their minimum or above a set maximum, lowest stock first.
    CppSQLite3Query GetStockWarningList(const CString& strKeyword);
    // SKU items in stock whose expiry field sorts before the limit date;
    // strSql gets the statement it ran.
    CppSQLite3Query GetProdDateLimitList(CString strTypeID, const CString& strLimitDate, CString& strSql);
    // The statements themselves, as the operations above run them.
    static CString ProdStockRptSql(CString strTypeID, CString strKeyword, const CString& strStart, const CString& strEnd);
    static CString StockChangeRptSql(CString strTypeID, CString strKeyword, const CString& strStart,
                                     const CString& strEnd, int bDetail);
    static CString StockCostRptSql(CString strTypeID, const CString& strKeyword, const CString& strStart,
                                   const CString& strEnd);
    static CString StockWarningSql(const CString& strKeyword);
    static CString ProdDateLimitSql(CString strTypeID, const CString& strLimitDate);

    // ---- end of stock reports ----
};
