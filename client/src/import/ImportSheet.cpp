/*
 * Reads a worksheet into memory as text, stores partner and product rows from it, and words the
 * outcome. Each reader gives ReadSheetGrid a plan that turns the header into a list of columns,
 * and the cells of a row follow that list, so the enums here index rows by plan order. The
 * workbook is read before RunStore opens its one transaction; inside it a row is checked, written
 * under its own savepoint and then counted or refused. Cached lists are cleared only after a
 * commit. Split, Fill, Refuse, RunStore and ColumnsByTitle also serve the member import.
 */
#include "ImportSheet.h"

#include "BillLineSheet.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "Excel.h"
#include "ImportWorkbook.h"
#include "MainBLLSupport.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelMainBLL.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>

namespace vel::import {

namespace {

// Only reads the message; the caller still owns the exception and has to delete it.
CString ErrorOf(CException* e)
{
    wchar_t buf[512] = {};
    if (!e->GetErrorMessage(buf, 512)) return L"unknown error";
    return buf;
}

CString Cut(CString text, int maxLength)
{
    if (text.GetLength() > maxLength) text = text.Left(maxLength);
    return text;
}

// The cut comes last, so the limit holds whatever GetSafeString does to the length.
CString Safe(CString text, int maxLength)
{
    CUtil::GetSafeString(text);
    return Cut(text, maxLength);
}

const wchar_t* kCustomerColumns = L"客户名称|客户类别|联系人|联系电话|手机|传真号码|QQ号码|联系地址|邮政编码|备注|初始欠款|初始积分";
// The same titles in the same places as for customers, without the last one. PartnerCell and the
// lengths therefore serve both lists, and P_SCORE lies past the end of a supplier's row.
const wchar_t* kSupplierColumns = L"供应商名称|供应商类别|联系人|联系电话|手机|传真号码|QQ号码|联系地址|邮政编码|备注|初始欠款";
// The longest text kept of each partner column, in the order of the lists above.
const int kPartnerLengths[] = {50, 100, 100, 30, 30, 30, 30, 100, 30, 200, 30, 30};
enum PartnerCell { P_NAME, P_LEVEL, P_CONTACT, P_TEL, P_MOBILE, P_FAX, P_QQ, P_ADDR, P_POST, P_REMARK, P_DEBT, P_SCORE };

// The object model's last row and Ctrl+Up.
constexpr long kSheetLastRow = 1048576;
constexpr long kXlUp = -4162;

const wchar_t* kProductHead = L"货品条码|货品名称";
const wchar_t* kProductTail = L"类别|单位|零售价|批发价|进货价|毛利率%|成本价|当前库存|最高库存|最低库存|备注";

} // namespace

// Empty text gives an empty vector, not one empty part; a product template without properties then
// counts as zero columns.
std::vector<CString> Split(const CString& text)
{
    CStringArray parts;
    if (!text.IsEmpty()) CUtil::splitString(text, '|', parts);
    std::vector<CString> out;
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) out.push_back(parts[i]);
    return out;
}

// Returns the array it was given, so the values last only until the next Fill of it. Their order
// is the contract with the writers in CVelMainBLL, which receive the fields by position.
CStringArray& Fill(CStringArray& arr, std::initializer_list<CString> values)
{
    arr.RemoveAll();
    for (const CString& v : values) arr.Add(v);
    return arr;
}

CString RowLine(long row, const CString& why)
{
    CString line;
    line.Format(L"第%d行 %s", static_cast<int>(row), why.GetString());
    return line;
}

// Only counts and words the refusal. Leaving the row, and rolling back its savepoint once one is
// open, stays with the caller.
void Refuse(ImportReport& report, long row, const CString& why)
{
    ++report.invalid;
    report.lines.push_back(RowLine(row, why));
}

// The run's rows in one transaction; any error rolls all of them back.
void RunStore(ImportReport& report, const std::function<void()>& rows)
{
    // Taken after the callers have set report.wps, so a failed run gets that flag back along with
    // the old counts.
    const ImportReport before = report;
    CString error;
    const bool done = vel::db::InTransaction(
        [&] {
            // A false return makes the transaction roll back, with the reason put in error here. A
            // database exception passes through instead. MFC exceptions are caught by pointer and
            // must be deleted once their text is taken.
            try {
                rows();
                return true;
            } catch (CppSQLite3Exception&) {
                throw; // the transaction says why
            } catch (CException* e) {
                error = ErrorOf(e);
                e->Delete();
            } catch (const std::exception& e) {
                error = CString(e.what());
            }
            return false;
        },
        &error);
    if (done) {
        report.status = SheetStatus::Done;
        // Refused rows reach the log only after the commit; a failed run drops its lines with the
        // counts and logs its one error.
        for (const CString& line : report.lines) CSuperLog::WriteLog(line, CSuperLog::enLogInfoNormal, false);
        return;
    }
    // Nothing of the run is stored: its counts are not either.
    report = before;
    report.status = SheetStatus::Failed;
    report.error = error;
    CSuperLog::WriteLog(L"导入资料失败 " + error, CSuperLog::enLogInfoNormal, true);
}

std::vector<ColumnRead> ColumnsByTitle(long firstCol, const std::vector<CString>& header,
                                       const std::vector<CString>& titles, const int* maxLengths)
{
    std::map<CString, long> at;
    // With the used range starting in column 2, the second title is at 3. A repeated title
    // overwrites the earlier entry.
    for (size_t i = 0; i < header.size(); ++i) at[header[i]] = firstCol + static_cast<long>(i);
    std::vector<ColumnRead> columns;
    for (size_t i = 0; i < titles.size(); ++i) {
        const auto it = at.find(titles[i]);
        // Column 0 marks a title that is not there; sheet columns start at 1. maxLengths needs an
        // entry for every title.
        columns.push_back({it == at.end() ? 0 : it->second, maxLengths[i]});
    }
    return columns;
}

// Reads the header, lets plan choose the columns, finds the last filled row, then copies the
// cells. The callback returns no status, so the two flags carry a refusal out and are weighed once
// the workbook call has returned.
SheetGrid ReadSheetGrid(const CString& strPath, int headerCells, const ColumnPlan& plan)
{
    SheetGrid grid;
    bool wrongHeader = false, tooManyRows = false;
    const WorkbookOpen opened = ReadActiveSheet(strPath, [&](_Worksheet& sheet) {
        Range used(sheet.GetUsedRange());
        // The titles are where the used range starts; its rows below them
        // are read to the last one with a value in a column read, wherever
        // it begins: a stray cell far below or aside adds no rows.
        const long firstRow = used.GetRow(), firstCol = used.GetColumn();
        Range usedRows(used.GetRows());
        const long usedLast = firstRow + usedRows.GetCount() - 1;
        Range cells;
        for (long i = 0; i < headerCells; ++i) {
            CString title = CUtil::GetExcelCellValue(sheet, cells, firstRow, firstCol + i, 50, true);
            title.Trim();
            grid.header.push_back(title);
        }
        std::vector<ColumnRead> columns;
        if (!plan(firstCol, grid.header, columns)) {
            wrongHeader = true;
            return;
        }
        // Starting at the title row means a sheet without data gives no rows.
        long lastRow = firstRow;
        for (const ColumnRead& c : columns) {
            if (c.col <= 0) continue;
            cells.AttachDispatch(sheet.GetCells());
            // Ctrl+Up from just below the used range lands on the column's last filled cell: with
            // a range to row 200 and values to row 20, the jump starts at 201 and ends at 20.
            // Below the sheet's last row there is no cell to start from, hence the minimum.
            COleVariant below = cells.GetItem(COleVariant(std::min(usedLast + 1, kSheetLastRow)), COleVariant(c.col));
            // The variant and the Range each release the pointer when they go, so it needs a
            // second reference; without it the object would be released once too often.
            below.pdispVal->AddRef();
            Range start(below.pdispVal);
            Range end(start.GetEnd(kXlUp));
            lastRow = std::max(lastRow, end.GetRow());
        }
        // Counts the rows below the titles, and does so before they are read, so a sheet over the
        // limit costs no reading of data cells.
        if (lastRow - firstRow > kMaxSheetRows) {
            tooManyRows = true;
            return;
        }
        grid.rows.reserve(lastRow > firstRow ? static_cast<size_t>(lastRow - firstRow) : 0);
        for (long row = firstRow + 1; row <= lastRow; ++row) {
            SheetRow r;
            // The sheet's own row number, so messages point to the row the user sees. Blank rows
            // between filled ones stay in the grid and are refused later for their empty name.
            r.row = row;
            r.cells.reserve(columns.size());
            for (const ColumnRead& c : columns)
                r.cells.push_back(CUtil::GetExcelCellValue(sheet, cells, row, c.col, c.maxLength, true));
            grid.rows.push_back(std::move(r));
        }
    }, &grid.wps, &grid.error);
    switch (opened) {
    case WorkbookOpen::NoProgram: grid.status = SheetStatus::NoProgram; break;
    case WorkbookOpen::Failed:
        grid.status = SheetStatus::Failed;
        // Reading may have stopped halfway, and a part of a sheet must not be taken for the whole.
        grid.rows.clear();
        break;
    case WorkbookOpen::Read:
        grid.status = wrongHeader   ? SheetStatus::WrongHeader
                      : tooManyRows ? SheetStatus::TooManyRows
                                    : SheetStatus::Done;
        break;
    }
    return grid;
}

// ---------------------------------------------------------------- partners

CString PartnerColumnList(int kind) { return kind == 2 ? kSupplierColumns : kCustomerColumns; }

// kind is 1 for customers or 2 for suppliers: the title list tests for 2 and StorePartnerRows for
// 1, so only these two values agree.
SheetGrid ReadPartnerSheet(const CString& strPath, int kind)
{
    const std::vector<CString> titles = Split(PartnerColumnList(kind));
    return ReadSheetGrid(strPath, 100, [&](long firstCol, const std::vector<CString>& header,
                                           std::vector<ColumnRead>& columns) {
        // Columns are found by their titles, in any order; a title met twice
        // is taken from its later column, a missing one reads as empty.
        columns = ColumnsByTitle(firstCol, header, titles, kPartnerLengths);
        return true;
    });
}

// Checks come first, then a savepoint, then an insert or update chosen by FindCustomer. Exactly
// one of added, updated and invalid grows for each row of a committed run.
void StorePartnerRows(int kind, const SheetGrid& grid, ImportReport& report)
{
    report.wps = grid.wps;
    const bool bCust = kind == 1;
    const CString caption = bCust ? L"客户" : L"供应商";
    RunStore(report, [&] {
        CStringArray arr;
        for (const SheetRow& r : grid.rows) {
            auto cell = [&](int i) { return i < static_cast<int>(r.cells.size()) ? r.cells[i] : CString(); };
            CString name = cell(P_NAME);
            if (CString(name).Trim().IsEmpty()) {
                Refuse(report, r.row, caption + L"名称为空！");
                continue;
            }
            const CString debt = cell(P_DEBT), score = bCust ? cell(P_SCORE) : CString();
            CString why;
            if (!SheetNumberFits(debt, -kSheetNumberLimit, L"初始欠款", why) ||
                !SheetNumberFits(score, -kSheetNumberLimit, L"初始积分", why)) {
                Refuse(report, r.row, why);
                continue;
            }
            CString contact = cell(P_CONTACT);
            // Set before the name may get its telephone, so a partner added as "A_138" without a
            // contact has the contact "A".
            if (contact.IsEmpty()) contact = name;
            const CString tel = cell(P_TEL);
            const CString debtText = debt.IsEmpty() ? CString(L"0") : debt;
            const CString scoreText = score.IsEmpty() ? CString(L"0") : score;
            // A refused row takes back whatever it had written, packets too.
            vel::mainbll::Savepoint sp(L"ImportPartnerRow");
            CString code;
            const int id = CVelMainBLL::FindCustomer(kind, name, tel, code);
            BOOL ok = FALSE;
            const bool bNew = id < 0;
            if (bNew) {
                // A code without an id has the new partner stored under name and telephone,
                // "A_138" for "A" and "138".
                if (!code.IsEmpty()) name += L"_" + tel;
                ok = CVelMainBLL::ImportNewCustomer(kind, Fill(arr, {name, contact, tel, cell(P_FAX), cell(P_QQ),
                                                                     cell(P_ADDR), cell(P_POST), cell(P_REMARK),
                                                                     debtText, scoreText, L"男", L"1980-01-01",
                                                                     cell(P_LEVEL), cell(P_MOBILE)}),
                                                    1);
            } else {
                // The partner found may carry the name composed with its
                // telephone: that one is the row's.
                CString sql;
                sql.Format(L"SELECT CustName FROM T_Customer WHERE ID=%d", id);
                const CString stored = CDBAdapter::GetInstance()->ExecForScalarStr(sql);
                if (!stored.IsEmpty()) name = stored;
                // Empty cells and missing columns leave the stored values.
                unsigned keep = 0;
                // Pairs a cell with its index in the array filled below; bit n set in keep spares
                // field n. An empty telephone cell sets bit 3, adding 8 to the mask.
                const std::pair<int, int> kept[] = {{P_TEL, 3},    {P_FAX, 4},    {P_QQ, 5},     {P_ADDR, 6},
                                                    {P_POST, 7},   {P_REMARK, 8}, {P_DEBT, 10},  {P_SCORE, 11},
                                                    {P_LEVEL, 14}, {P_MOBILE, 15}};
                for (const auto& [c, field] : kept)
                    if (cell(c).IsEmpty() || (c == P_SCORE && !bCust)) keep |= 1u << field;
                ok = CVelMainBLL::ImportUpdateCustomer(kind, Fill(arr, {name, code, contact, tel, cell(P_FAX),
                                                                        cell(P_QQ), cell(P_ADDR), cell(P_POST),
                                                                        cell(P_REMARK), contact, debtText, scoreText,
                                                                        L"男", L"1980-01-01", cell(P_LEVEL),
                                                                        cell(P_MOBILE)}),
                                                       keep);
            }
            if (ok) {
                sp.Release();
                ++(bNew ? report.added : report.updated);
            } else {
                sp.Rollback();
                Refuse(report, r.row, (bNew ? L"新增" : L"更新") + caption + L"资料失败！");
            }
        }
    });
    if (report.status == SheetStatus::Done) {
        if (bCust) CVelGetSelData::ClearCustList();
        else CVelGetSelData::ClearSupList();
    }
}

ImportReport ImportPartners(const CString& strPath, int kind)
{
    ImportReport report;
    const SheetGrid grid = ReadPartnerSheet(strPath, kind);
    report.status = grid.status;
    report.wps = grid.wps;
    report.error = grid.error;
    if (grid.status == SheetStatus::NoProgram) {
        CString line;
        line.Format(L"OnCustInforImportWPS: ERROR Code %d!", static_cast<int>(::GetLastError()));
        CSuperLog::WriteLog(line, CSuperLog::enLogInfoNormal, true);
    }
    if (grid.status == SheetStatus::Done) StorePartnerRows(kind, grid, report);
    return report;
}

// ---------------------------------------------------------------- products

ProductColumns CurrentProductColumns()
{
    ProductColumns c;
    CString skuVal;
    CDBAdapter::GetInstance()->GetCurSKUTemplate(c.skuID, skuVal);
    CUtil::CreateMemoryMapping(L"SKUID", c.skuID);
    CUtil::CreateMemoryMapping(L"SKUVAL", skuVal);
    c.properties = Split(skuVal);
    // Without properties this gives "货品名称||类别", which the loop joins with one bar. It repeats
    // because a single pass turns "|||" into "||".
    c.full.Format(L"%s|%s|%s", kProductHead, skuVal.GetString(), kProductTail);
    while (c.full.Replace(L"||", L"|") > 0) {
    }
    return c;
}

namespace {

// Offsets counted from the first column after the properties. T_SUP has no title in kProductTail:
// it is the column right of 备注 and not among the titles checked.
enum ProductTail { T_TYPE, T_UNIT, T_SALE, T_WHOLE, T_IN, T_MARGIN, T_COST, T_STOCK, T_HIGH, T_LOW, T_REMARK, T_SUP, T_COUNT };
// Read and kept lengths of the columns after the properties.
const int kTailRead[T_COUNT] = {100, 10, 20, 20, 20, 20, 20, 20, 20, 20, 100, 100};
// Both limits apply in turn: a category is read up to 100 characters and kept to 20.
const int kTailKept[T_COUNT] = {20, 30, 10, 10, 10, 10, 10, 10, 10, 10, 100, 100};

// A category or unit id as the row gives it: Excel's run inherits an empty
// cell from the nearest row above that had one; WPS's run looks each row up
// and announces what it found.
class IdLookup {
public:
    IdLookup(bool perRow, std::function<CString(const CString&)> find, std::function<void(const CString&)> announce)
        : m_perRow(perRow), m_find(std::move(find)), m_announce(std::move(announce))
    {
    }
    // For Excel, the names "A", empty, "B", empty give the ids of A, A, B, B with two lookups. An
    // empty cell before any name is looked up as it is and not remembered, so later rows do not
    // inherit its result.
    CString Get(const CString& name)
    {
        if (m_perRow) {
            const CString id = m_find(name);
            m_announce(id);
            return id;
        }
        if (name.IsEmpty() && m_remembered) return m_id;
        if (!name.IsEmpty() && m_remembered && name == m_name) return m_id;
        const CString id = m_find(name);
        if (!name.IsEmpty()) {
            m_name = name;
            m_id = id;
            m_remembered = true;
        }
        return id;
    }
    // A row taken back may have made the remembered one.
    void Forget() { m_remembered = false; }

private:
    bool m_perRow;
    std::function<CString(const CString&)> m_find;
    std::function<void(const CString&)> m_announce;
    // Guards m_name and m_id: while it is false neither is read, and the next cell goes to the
    // lookup.
    bool m_remembered = false;
    CString m_name, m_id;
};

} // namespace

SheetGrid ReadProductSheet(const CString& strPath, const ProductColumns& columns)
{
    const std::vector<CString> titles = Split(columns.full);
    const long n = static_cast<long>(columns.properties.size());
    return ReadSheetGrid(strPath, std::min<int>(static_cast<int>(titles.size()), 50),
                         [&](long c, const std::vector<CString>& header, std::vector<ColumnRead>& plan) {
                             CString found;
                             for (const CString& h : header) found += h + L"|";
                             if (!CUtil::CheckImportFileTitle(columns.full, found)) return false;
                             plan.push_back({c, 50});
                             plan.push_back({c + 1, 50});
                             // Once the header has passed, columns go by position: with c at 1 and
                             // two properties, these take 3 and 4 and the tail starts at 5. The
                             // order pushed here is the order StoreProductRows indexes.
                             for (long k = 0; k < n; ++k) plan.push_back({c + 2 + k, 50});
                             for (long t = 0; t < T_COUNT; ++t) plan.push_back({c + n + 2 + t, kTailRead[t]});
                             return true;
                         });
}

// columns must be the ones the grid was read with, since the number of properties decides where
// the tail begins in each row.
void StoreProductRows(const SheetGrid& grid, const ProductColumns& columns, bool bAddStock, ImportReport& report)
{
    report.wps = grid.wps;
    const bool wps = grid.wps;
    const size_t n = columns.properties.size();
    const bool bSku = !columns.skuID.IsEmpty() && n > 0;
    IdLookup types(wps, [](const CString& name) { return CVelMainBLL::GetProdTypeID(name, 0); },
                   [](const CString& id) { CVelDataCommon::MakeProdTypeFile(id, 1, CString()); });
    IdLookup units(wps, [](const CString& name) { return CVelMainBLL::GetUnitID(name); },
                   [](const CString& id) { CVelDataCommon::MakeUnitFile(id, 1, CString()); });
    if (!wps) {
        CString line;
        line.Format(L"IMPORT START SETP:%d", 500);
        CSuperLog::WriteLog(line, CSuperLog::enLogInfoNormal, true);
    }
    const int priceDot = CUtil::GetPriceDecimalDot();
    RunStore(report, [&] {
        CStringArray arr;
        for (const SheetRow& r : grid.rows) {
            // Holds the indexing below within the row; a shorter row is passed over without being
            // counted.
            if (r.cells.size() < n + 2 + T_COUNT) continue;
            const CString code = Safe(r.cells[0], 20), name = Safe(r.cells[1], 50);
            if (name.IsEmpty()) {
                Refuse(report, r.row, L"货品名称为空！");
                continue;
            }
            CString props;
            if (bSku) {
                CString pairs;
                bool any = false;
                for (size_t k = 0; k < n; ++k) {
                    const CString v = Safe(r.cells[2 + k], 50);
                    any = any || !v.IsEmpty();
                    CString pair;
                    pair.Format(L"\"%s\":\"%s\",", columns.properties[k].GetString(), v.GetString());
                    pairs += pair;
                }
                // Properties P and Q with the values x and empty give {"P":"x","Q":""}; when all
                // values are empty, props stays empty. Left drops the comma after the last pair.
                if (any) props = L"{" + pairs.Left(pairs.GetLength() - 1) + L"}";
            }
            CString tail[T_COUNT];
            for (int t = 0; t < T_COUNT; ++t) tail[t] = Safe(r.cells[2 + n + t], kTailKept[t]);
            // Numbers are checked before anything of the row is stored.
            struct NumberColumn {
                int t;
                const wchar_t* title;
                double low;
            };
            // Margin and stock may be negative down to the limit; prices and the stock bounds may
            // not be below 0.
            static const NumberColumn kNumbers[] = {
                {T_SALE, L"零售价", 0},         {T_WHOLE, L"批发价", 0},
                {T_IN, L"进货价", 0},           {T_MARGIN, L"毛利率%", -kSheetNumberLimit},
                {T_COST, L"成本价", 0},         {T_STOCK, L"当前库存", -kSheetNumberLimit},
                {T_HIGH, L"最高库存", 0},       {T_LOW, L"最低库存", 0}};
            CString why;
            bool fits = true;
            for (const NumberColumn& c : kNumbers) fits = fits && SheetNumberFits(tail[c.t], c.low, c.title, why);
            if (!fits) {
                Refuse(report, r.row, why);
                continue;
            }
            // An empty retail price comes from the purchase price and the margin.
            const double sale = std::wcstod(tail[T_SALE].GetString(), nullptr);
            const double margin = std::wcstod(tail[T_MARGIN].GetString(), nullptr);
            // The margin is reckoned on the purchase price: 80 with 25 gives 80 * 1.25 = 100. A
            // price of "0" counts as empty, and without a margin it is left as it is.
            if (std::fabs(sale) < 1e-6 && std::fabs(margin) > 1e-6) {
                const double in = std::wcstod(tail[T_IN].GetString(), nullptr);
                tail[T_SALE] = CUtil::GetFormatString(in * (1 + margin / 100), priceDot);
            }
            // Opened before the lookups, so that a category or unit made for this row goes back
            // with it.
            vel::mainbll::Savepoint sp(L"ImportProductRow");
            const CString typeID = types.Get(tail[T_TYPE]);
            const CString unitID = units.Get(tail[T_UNIT]);
            // ImportProductEx takes these by position. The margin is left out: it has already gone
            // into the retail price where that was empty.
            Fill(arr, {code, name, typeID, unitID, tail[T_SALE], tail[T_WHOLE], tail[T_IN], tail[T_COST],
                       tail[T_STOCK], tail[T_HIGH], tail[T_LOW], tail[T_REMARK], columns.skuID, props, tail[T_SUP]});
            int flag = 0;
            CString message;
            if (CVelMainBLL::ImportProductEx(arr, bAddStock ? TRUE : FALSE, flag, message, static_cast<int>(r.row))) {
                sp.Release();
                // On success, flag 1 counts as added and any other value as updated; after a
                // failure, 2 selects the update message.
                ++(flag == 1 ? report.added : report.updated);
                continue;
            }
            sp.Rollback();
            types.Forget();
            units.Forget();
            if (message.IsEmpty()) message = flag == 2 ? L"更新货品资料失败！" : L"新增货品资料失败！";
            // The writer's own refusals already name the row.
            ++report.invalid;
            // "第" at the start marks a message that already has its row; others get one, as in
            // "第5行 新增货品资料失败！".
            report.lines.push_back(message.Find(L"第") == 0 ? message : RowLine(r.row, message));
        }
    });
    if (report.status == SheetStatus::Done) {
        CVelGetSelData::ClearProdList();
        CVelGetSelData::ClearPurProdList();
    }
}

ImportReport ImportProducts(const CString& strPath, const ProductColumns& columns, bool bAddStock)
{
    ImportReport report;
    const SheetGrid grid = ReadProductSheet(strPath, columns);
    report.status = grid.status;
    report.wps = grid.wps;
    report.error = grid.error;
    if (grid.status == SheetStatus::NoProgram)
        CSuperLog::WriteLog(L"无法使用Excel组件，建议您重装WPS再试！", CSuperLog::enLogInfoNormal, true);
    if (grid.status == SheetStatus::Done) StoreProductRows(grid, columns, bAddStock, report);
    return report;
}

// ---------------------------------------------------------------- result

CString ResultText(int kind, const ImportReport& report)
{
    // The order of the tests decides the wording: kind 3 goes first, and kinds 8 and 12 without
    // refusals fall through to the common text with added and updated counts.
    CString text;
    if (kind == 3) {
        // The WPS run writes its counts with full-width commas.
        if (report.invalid == 0)
            text.Format(report.wps ? L"共处理%d条记录，全部成功" : L"共处理%d条记录,全部成功", report.Total());
        else
            text.Format(report.wps ? L"共处理%d条记录，其中：%d条成功，%d条失败" : L"共处理%d条记录,其中：%d条成功,%d条失败",
                        report.Total(), report.added + report.updated, report.invalid);
    } else if ((kind == 13 || kind == 14) && report.invalid == 0) {
        text.Format(L"您共处理%d条记录！", report.added);
    } else if ((kind == 8 || kind == 13 || kind == 14) && report.invalid > 0) {
        // Rows of these kinds are stored or refused, never told apart as updates.
        text.Format(L"您共处理%d条记录,其中：%d条成功,%d条无效", report.Total(), report.added, report.invalid);
    } else if (kind == 12 && report.invalid > 0) {
        // The refused card numbers are in the log.
        text.Format(L"您共处理%d条记录,其中：%d条增加，%d条更新,%d条无效，失效卡号见日志文件！", report.Total(),
                    report.added, report.updated, report.invalid);
    } else if (report.invalid == 0) {
        text.Format(L"您共处理%d条记录,其中：%d条增加，%d条更新！", report.Total(), report.added, report.updated);
    } else {
        text.Format(L"您共处理%d条记录,其中：%d条增加，%d条更新,%d条无效", report.Total(), report.added, report.updated,
                    report.invalid);
    }
    // The text lists the first kListedLines lines and closes with dots when there are more;
    // RunStore writes every line to the log on a committed run.
    for (size_t i = 0; i < report.lines.size() && i < kListedLines; ++i) text += L"\r\n" + report.lines[i];
    if (report.lines.size() > kListedLines) text += L"\r\n......";
    return text;
}

} // namespace vel::import
