// The report business class: every report's SQL is a member of it (each
// report adds its own), and what all report pages do alike lives here: the
// usage event and privilege check before a command, the export, the print
// request, writes in one transaction, and reading a report's rows without
// touching the page when the query fails.
#pragma once

#include "AfxWin.h"
#include "CppSQLite3U.h"
#include "RptTextKeep.h"

#include <json/json.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPluginMain;
class CVelListCtrl;
class CVelListCtrlBase;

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
    // after(n), when given, runs once the first n statements have.
    static bool ExecWrite(const std::vector<CString>& statements,
                          const std::function<void(size_t done)>& after = nullptr);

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
    static void SetUpList(CVelListCtrlBase& list, bool bTotals);

    // The bound a range's end day is compared with, so that every moment of
    // that day is in the range (vel::db::EndOfDay).
    static CString RangeEnd(const CString& strTo);

    // "Cost at a date", the one rule of every report that values at a date:
    // per product and item (ProdID, ProdItemID, Price), the cost of the latest
    // change dated on or before the date, the later entered of one date. A
    // change entered late with an earlier date does not hide a later-dated
    // one. `date` is SQL: a quoted text or a parameter.
    static CString CostAtDateSql(const CString& date);

    // ---- Report look-ups ----

    // ---- Sales profit work table and the profit reports ----

    // Refills T_SaleProfitData with the sale lines of the period (all
    // salespeople for an empty name), priced at the cost history unless
    // costs are entered at sale time; 1 done, 0 failed (logged, rolled back).
    static int FillSaleProfitData(const CString& strBegin, const CString& strEnd, const CString& strUserName);
    // A product's (item's) unit cost on a date: the latest change on or
    // before it, else the first after it, else 0.
    static double GetCostPriceAtDate(const CString& strProdID, const CString& strItemID, const CString& strDate);
    // The one statement that prices every row of the work table as
    // GetCostPriceAtDate would.
    static CString SaleProfitCostSql();
    // Grouped by "CUST", "BILL", "PROD" or any other mode (category); an
    // empty query when the database refuses.
    static CppSQLite3Query GetSaleProfitList(const CString& strBegin, const CString& strEnd, const CString& strMode,
                                             CString strKeyword);
    // A row of the profit report, its texts in UTF-8.
    struct SaleProfitRow {
        enum Field { BillDate, BillCode, CustName, ProdName, ProdCode, SKUVal, UnitName, TypeFullName, Fields };
        double count = 0, sale = 0, cost = 0, profit = 0;
        std::string_view Text(Field f) const
        {
            const uint32_t begin = f == 0 ? 0 : ends[f - 1];
            return std::string_view(texts).substr(begin, ends[f] - begin);
        }
        // Sets the texts, those not named empty; a year's rows by product
        // keep one string each, not eight.
        void SetTexts(std::initializer_list<std::pair<Field, std::string_view>> given)
        {
            std::string_view values[Fields];
            for (const auto& [f, v] : given) values[f] = v;
            texts.clear();
            for (int f = 0; f < Fields; ++f) {
                texts += values[f];
                ends[f] = static_cast<uint32_t>(texts.size());
            }
        }

    private:
        std::string texts;
        uint32_t ends[Fields] = {};
    };
    // GetSaleProfitList's rows, in its order, made in memory from the
    // period's lines read once; empty when a read fails (logged).
    static std::vector<SaleProfitRow> GetSaleProfitRows(const CString& strBegin, const CString& strEnd,
                                                        const CString& strMode, CString strKeyword);
    // The work table from the period's purchase lines, with their products'
    // sales and the bills' fees; 1 done, 0 failed.
    static int FillPurchaseProfitData(const CString& strBegin, const CString& strEnd);
    // One row per purchase bill of the period (the work table refilled).
    static CppSQLite3Query GetSaleProfitExList(const CString& strBegin, const CString& strEnd);
    // The statements that fill R_SaleProfitData with those rows; 1 done.
    static int MakeSaleProfitExPrintSql(const CString& strBegin, const CString& strEnd, CStringArray& arrSql);

    // ---- Employee performance and commission ----

    // The kind's setting; "固定比例" and "0" without one.
    static void GetBonusSetting(int nTypeID, CString& strType, CString& strVal);
    // The commission on the amount under the kind's setting; nRate gets the
    // rate (or amount per unit) applied, 0 when none.
    static double CalcBonus(int nTypeID, double dAmount, double& dRate);
    // The same rule for a setting already read.
    static double CalcBonusFor(const CString& strType, const CString& strVal, double dAmount, double& dRate);
    // The user's ID as text; "" for an empty name or no such user.
    static CString GetUserIDByName(const CString& strUserName);
    // Per employee: category "产品", "开卡", "服务", "服务2" or "充值",
    // measure "金额" or "次数"; an empty user name for all.
    static CppSQLite3Query GetEmpPerformList(const CString& strCategory, const CString& strMeasure,
                                             const CString& strBegin, const CString& strEnd,
                                             const CString& strUserName);
    // Per employee and product.
    static CppSQLite3Query GetEmpProdPerformList(const CString& strBegin, const CString& strEnd,
                                                 const CString& strUserName);

    // ---- Receivables aging ----

    // Per customer: what is owed and how much of it is how old at the
    // cut-off date, in the five buckets of "b0|b1|b2|b3|b4".
    static CppSQLite3Query GetPaymentList(const CString& strCustName, const CString& strCutOff,
                                          const CString& strBuckets);
    // The five limits of a bucket list, the default ones when it has fewer.
    static std::vector<int> AgingLimits(const CString& strBuckets);
    // ---- Funds statistics and the bill detail pop-ups ----
    // (RptCenterBLLFunds.cpp)

    // Money lines of the dates (both included), newest first, of one account
    // (empty: every account). With an item name the item alone decides;
    // otherwise nKind 3 income, 4 expense, 0 both (adjustments only through
    // an item).
    CppSQLite3Query GetAccRecPayList(const CString& strAccID, const CString& strFrom, const CString& strTo,
                                     const CString& strProject, int nKind);
    // The first item of that name; 0 when none, -1 for an empty name.
    int GetProjectID(const CString& strProject);
    CppSQLite3Query GetRecPayDetail(const CString& strRecCode);
    // The out record's number of a transfer, from its in record's number.
    CString GetTransferOutCode(const CString& strCode);
    // Income (true) or expense of a money line in the funds totals.
    static bool IsFundsIncome(int nBillType);
    // A transfer between the shop's own accounts (in 13, out 14): money
    // moved, neither earned nor spent, so kept out of income and expense.
    static bool IsFundsTransfer(int nBillType) { return nBillType == 13 || nBillType == 14; }
    // The statements that refill R_ACCLIST with the rows of the list.
    std::vector<CString> AccListPrintSql(const CString& strAccID, const CString& strFrom, const CString& strTo,
                                         const CString& strProject, int nKind);
    CppSQLite3Query GetBillHeadByCode(const CString& strBillCode, bool bSale);
    CppSQLite3Query GetBillLinesByCode(const CString& strBillCode, bool bSale);
    CppSQLite3Query GetAccExchangeDetail(const CString& strRecCode);
    CppSQLite3Query GetSerItemByRecCode(const CString& strRecCode);
    CppSQLite3Query GetNewCardByRecCode(const CString& strRecCode);

    // ---- Customer and supplier statements ----
    // (RptCenterBLLStatement.cpp)

    // The partner's statement: opening rows, then bills, their lines and
    // payments by date; with bRange only the dates' rows after three opening
    // rows. A failing query is logged and gives an empty one.
    CppSQLite3Query GetAccountCheckingByCust(const CString& strName, bool bRange, const CString& strFrom,
                                             const CString& strTo);
    CppSQLite3Query GetAccountCheckingBySupplier(const CString& strName, bool bRange, const CString& strFrom,
                                                 const CString& strTo);
    // The statements that refill the partner's print table with the
    // statement's rows; empty when it has none.
    std::vector<CString> AccountCheckingPrintSql(bool bSupplier, const CString& strName, bool bRange,
                                                 const CString& strFrom, const CString& strTo);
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

    // The lists' rows of the statistics, change and amount reports, the
    // same as the statements above give them, summed here from one pass
    // over the ledger in its (product, item, date) index order, with the
    // bills' discounts and the cost prices read once into maps: the
    // statements weigh a dozen conditions, and the sales a look-up of their
    // bill, for every ledger row. A row comes with the product texts named
    // (UTF-8, valid during the call) and the numbers in the order of the
    // report's enum.
    using StockRowSink = std::function<void(const std::vector<std::string_view>& texts, const double* numbers)>;
    enum ProdStockNumber {
        PS_OUT, PS_OUT_AMT, PS_IN, PS_IN_AMT, PS_RIN, PS_RIN_AMT, PS_ROUT, PS_ROUT_AMT, PS_SOUT, PS_SOUT_AMT,
        PS_SIN, PS_SIN_AMT, PS_COST, PS_AMOUNT, PS_STOCK, PS_COUNT
    };
    void ReadProdStockRows(CString strTypeID, CString strKeyword, const CString& strStart, const CString& strEnd,
                           const std::vector<const wchar_t*>& texts, const StockRowSink& row);
    enum StockCostNumber { SC_OUT, SC_OUT_AMT, SC_IN, SC_IN_AMT, SC_STOCK, SC_COST, SC_AMOUNT, SC_COUNT };
    void ReadStockCostRows(CString strTypeID, const CString& strKeyword, const CString& strStart,
                           const CString& strEnd, const std::vector<const wchar_t*>& texts, const StockRowSink& row);
    enum StockChangeNumber { CHG_SALE, CHG_PUR, CHG_OUT, CHG_IN, CHG_ADJUST, CHG_COUNT };
    void ReadStockChangeSums(CString strTypeID, CString strKeyword, const CString& strStart, const CString& strEnd,
                             const std::vector<const wchar_t*>& texts, const StockRowSink& row);
    // The detail's ledger rows: product is the number of the product (the
    // first time it comes, its texts are given to newProduct before its row).
    struct StockChangeLine {
        uint32_t product;
        std::string_view type, bill, date;
        double count;
    };
    void ReadStockChangeLines(CString strTypeID, CString strKeyword, const CString& strStart, const CString& strEnd,
                              const std::vector<const wchar_t*>& texts,
                              const std::function<void(uint32_t product, const std::vector<std::string_view>& texts)>&
                                  newProduct,
                              const std::function<void(const StockChangeLine&)>& line);
    // The same rows read a page at a time, as a list shows them: Read counts
    // and sums the range's rows per product key in one statement and reads
    // the listed products' texts; a row's page of its product's rows is read
    // when one of them is first wanted, and a few pages are kept. A year's
    // million rows are never all read, nor held.
    class StockChangePages {
    public:
        StockChangePages();
        ~StockChangePages();
        StockChangePages(const StockChangePages&) = delete;
        StockChangePages& operator=(const StockChangePages&) = delete;
        // The rows of the range, category and keyword; texts as for
        // ReadStockChangeLines. Raises the engine's failure as the adapter does.
        void Read(CString strTypeID, CString strKeyword, const CString& strStart, const CString& strEnd,
                  const std::vector<const wchar_t*>& texts);
        size_t Size() const;
        // The sum of the rows' counts.
        double Total() const;
        // The row at index in ReadStockChangeLines' order; its texts stay
        // valid until the next call. False past the end, or when the ledger
        // no longer holds the row (changed since Read): line.product is then
        // still the row's product.
        bool Row(size_t index, StockChangeLine& line);
        // The texts of a product a row named, valid while the rows are kept.
        const std::vector<std::string_view>& Texts(uint32_t product);
        // Everything given back.
        void Release();

    private:
        struct Impl;
        std::unique_ptr<Impl> m;
    };

    // ---- end of stock reports ----
    // ---- Sales reports ----

    // Customer sales grouped by customer (1) or by date (3); by date the
    // rows are days below a span of 31 days, weeks up to 216, years from 217.
    enum { CUST_BY_CUSTOMER = 1, CUST_BY_DATE = 3 };
    enum DateStep { STEP_DAY = 0, STEP_WEEK = 1, STEP_YEAR = 2 };
    static DateStep CustSaleDateStep(const CString& strFrom, const CString& strTo);
    // Rows CompanyName, SaleContent, SaleCount, SaleAmount, SaleDate,
    // StartDate, EndDate; null when there are none or the work table could
    // not be filled.
    static Json::Value GetCustSaleRpt(int nGroup, const CString& strFrom, const CString& strTo);
    // The same rows into the report's print table; false when none.
    static bool SaveCustSalePrintData(const CString& strReport, int nGroup, const CString& strFrom,
                                      const CString& strTo);
    // Product sales per SKU item (bPerItem) or per product, the product
    // name containing strFilter when it is not empty.
    static CppSQLite3Query GetProdSaleQuery(const CString& strFrom, const CString& strTo, const CString& strFilter,
                                            bool bPerItem);
    // A row of the product sales list, its texts in UTF-8.
    struct ProdSaleRow {
        std::string name, code, sku, type, unit;
        double count = 0, price = 0, amount = 0;
    };
    // Product sales rows with their texts kept together, each made only
    // when asked for: a year has a hundred thousand, and a list shows a few.
    class ProdSaleList {
    public:
        size_t Size() const { return m_rows.size(); }
        ProdSaleRow Row(size_t i) const;
        double Count(size_t i) const { return m_rows[i].count; }
        double Amount(size_t i) const { return m_rows[i].amount; }

    private:
        friend class CRptCenterBLL;
        struct Kept {
            vel::rpt::TextPool::Ref name, code, sku, type, unit; // name in m_names, the rest in m_known
            double count = 0, price = 0, amount = 0;
        };
        vel::rpt::TextPool m_names, m_known;
        std::vector<Kept> m_rows;
    };
    // GetProdSaleQuery's rows, in its order, summed from the range's lines
    // read once; raises CppSQLite3Exception when a read fails.
    static ProdSaleList GetProdSaleList(const CString& strFrom, const CString& strTo, const CString& strFilter,
                                        bool bPerItem);
    // The same rows, each made.
    static std::vector<ProdSaleRow> GetProdSaleRows(const CString& strFrom, const CString& strTo,
                                                    const CString& strFilter, bool bPerItem);
    // The statements that stage the query's rows in B_PRODSALERPT.
    static bool MakeProdSalePrintSql(const CString& strFrom, const CString& strTo, CppSQLite3Query& query,
                                     CStringArray& arrSql);
    // ---- Sales settlement ----
    // Every sale line of the range (year-month-day texts, both included)
    // with its settlement price by the price choice ("0" retail, "1"
    // wholesale, "3" cost at the end date else retail, other purchase).
    static CppSQLite3Query GetSaleCheckData(const CString& strChoice, const CString& strFrom, const CString& strTo);
    // The same rows, columns in this order, as the engine's UTF-8 texts (NULL
    // as the empty text), handed one by one to `each`; products are looked up
    // in memory read once per call instead of through the product list view
    // for each line. False when the lines could not be read.
    enum SaleCheckField {
        SC_BILL_DATE, SC_BILL_CODE, SC_CUST_NAME, SC_PROD_ID, SC_PROD_ITEM_ID, SC_UNIT_NAME, SC_SKU_ID, SC_SKU_VAL,
        SC_PROD_CODE, SC_PROD_NAME, SC_PROD_COUNT, SC_SALE_AMOUNT, SC_SALE_PRICE, SC_CHECK_PRICE, SC_CHECK_AMOUNT,
        SC_FIELD_COUNT
    };
    static const char* const kSaleCheckFields[SC_FIELD_COUNT]; // the statement's column names
    using SaleCheckRow = std::array<std::string_view, SC_FIELD_COUNT>;
    static bool ReadSaleCheckRows(const CString& strChoice, const CString& strFrom, const CString& strTo,
                                  const std::function<void(const SaleCheckRow&)>& each);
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
};
