/*
 * Reads sheets of categories, coupons, service items and serial numbers and stores their rows. A
 * Read function gives ReadSheetGrid a callback that judges the header and plans the columns; the
 * matching Store function walks the rows inside RunStore, counts those added and refuses others
 * with a reason. RunKind joins the two halves for three of the kinds. Serial numbers are joined by
 * the caller, because storing them also needs a product and an item ID. A refused row does not
 * stop the rows after it.
 */
#include "import/ImportCatalog.h"

#include "BillLineSheet.h"
#include "DBAdapter.h"
#include "MainBLLSupport.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelMainBLL.h"

#include <cmath>
#include <cwchar>

namespace vel::import {

namespace {

const wchar_t* kCategoryColumns = L"类别名称|类别编码";
const wchar_t* kCouponColumns = L"券号|券类别|金额|开始日期|结束日期|备注";
// One entry for each title in kCouponColumns, in the same order.
const int kCouponLengths[] = {100, 100, 100, 100, 100, 100};

// Copies the outcome of the read into the report first, so a sheet that could not be read still
// explains itself; store runs only after a complete read.
ImportReport RunKind(const SheetGrid& grid, const std::function<void(const SheetGrid&, ImportReport&)>& store)
{
    ImportReport report;
    report.status = grid.status;
    report.wps = grid.wps;
    report.error = grid.error;
    if (grid.status == SheetStatus::Done) store(grid, report);
    return report;
}

} // namespace

// Gives a three-digit code or an empty text: "7" becomes "007", "1234" becomes "123" and "abc"
// becomes empty. The cut comes before the number test, so "123x" passes as "123".
CString CategoryCode(CString code)
{
    code.Trim();
    if (code.GetLength() >= 4) code = code.Left(3);
    if (code.IsEmpty() || !CUtil::IsIntNum(code)) return CString();
    CString out;
    out.Format(L"%03d", static_cast<int>(std::wcstol(code.GetString(), nullptr, 10)));
    return out;
}

SheetGrid ReadCategorySheet(const CString& strPath)
{
    return ReadSheetGrid(strPath, 2, [](long c, const std::vector<CString>& header, std::vector<ColumnRead>& plan) {
        CString found;
        // Joins the titles with bars, the form kCategoryColumns has, for the comparison; a
        // mismatch refuses the sheet.
        for (const CString& h : header) found += h + L"|";
        if (!CUtil::CheckImportFileTitle(kCategoryColumns, found)) return false;
        // The order of the plan is the order of the cells: StoreCategoryRows finds the name in
        // cell 0 and the code in cell 1.
        plan = {{c, 50}, {c + 1, 100}};
        return true;
    });
}

void StoreCategoryRows(const SheetGrid& grid, ImportReport& report)
{
    report.wps = grid.wps;
    RunStore(report, [&] {
        for (const SheetRow& r : grid.rows) {
            const CString name = r.cells.empty() ? CString() : r.cells[0];
            // Only a copy is trimmed, so the name is stored with its spaces as typed.
            if (CString(name).Trim().IsEmpty()) {
                Refuse(report, r.row, L"类别名称为空！");
                continue;
            }
            CString code = CategoryCode(r.cells.size() > 1 ? r.cells[1] : CString());
            // Categories stored earlier in the run count for the next free code.
            if (code.IsEmpty()) code = CDBAdapter::GetInstance()->GetNewProdTypeSNO(L"0");
            CString typeID;
            if (!CVelMainBLL::ImportProdType(name, code, typeID)) {
                Refuse(report, r.row, L"保存货品类别失败！");
                continue;
            }
            ++report.added;
            if (!typeID.IsEmpty()) CVelDataCommon::MakeProdTypeFile(typeID, 0, CString());
        }
    });
}

ImportReport ImportCategories(const CString& strPath) { return RunKind(ReadCategorySheet(strPath), StoreCategoryRows); }

SheetGrid ReadCouponSheet(const CString& strPath)
{
    const std::vector<CString> titles = Split(kCouponColumns);
    return ReadSheetGrid(strPath, 100, [&](long c, const std::vector<CString>& header, std::vector<ColumnRead>& plan) {
        // Columns are looked up by title, and this callback refuses no header, unlike those for
        // categories and services.
        plan = ColumnsByTitle(c, header, titles, kCouponLengths);
        return true;
    });
}

void StoreCouponRows(const SheetGrid& grid, ImportReport& report)
{
    report.wps = grid.wps;
    RunStore(report, [&] {
        for (const SheetRow& r : grid.rows) {
            // Gives an empty text for a cell the row does not have, so short rows need no check of
            // their own.
            auto cell = [&](int i) { return i < static_cast<int>(r.cells.size()) ? r.cells[i] : CString(); };
            if (CString(cell(0)).Trim().IsEmpty()) {
                Refuse(report, r.row, L"券号为空！");
                continue;
            }
            // The amount is the number its text begins with ("12元" is 12).
            const double amount = std::wcstod(cell(2).GetString(), nullptr);
            // wcstod also accepts "inf" and "nan" and returns infinity on overflow, so finiteness
            // is tested as well as size. An empty amount counts as 0 and passes.
            if (!std::isfinite(amount) || std::fabs(amount) > kSheetNumberLimit) {
                Refuse(report, r.row, L"金额[" + cell(2) + L"]不是有效的数字");
                continue;
            }
            // The amount goes on as the sheet's text; the parsed number serves only for the check.
            if (CVelMainBLL::ImportCoupon(cell(0), cell(1), cell(2), cell(3), cell(4), cell(5))) ++report.added;
            else Refuse(report, r.row, L"保存优惠券失败！");
        }
    });
}

ImportReport ImportCoupons(const CString& strPath) { return RunKind(ReadCouponSheet(strPath), StoreCouponRows); }

} // namespace vel::import

namespace vel::import {

namespace {

const wchar_t* kServiceColumns = L"服务条码|服务名称|类别|单位|零售价|批发价|进货价|成本价|备注";
const int kServiceRead[] = {30, 50, 30, 30, 30, 30, 30, 100, 200};
// The lengths stored, mostly shorter than those read: a barcode may be read with 30 characters and
// is kept with 20.
const int kServiceKept[] = {20, 30, 20, 20, 20, 20, 20, 20, 50};
// Prices are passed as the sheet has them; the texts are cleaned.
const bool kServiceCleaned[] = {true, true, true, true, false, false, false, false, true};

// Cleaning comes before the cut, so the limit applies to the text as it will be stored.
CString Kept(CString text, int maxLength, bool cleaned)
{
    if (cleaned) CUtil::GetSafeString(text);
    if (text.GetLength() > maxLength) text = text.Left(maxLength);
    return text;
}

} // namespace

SheetGrid ReadServiceSheet(const CString& strPath)
{
    return ReadSheetGrid(strPath, 9, [](long c, const std::vector<CString>& header, std::vector<ColumnRead>& plan) {
        CString found;
        for (const CString& h : header) found += h + L"|";
        if (!CUtil::CheckImportFileTitle(kServiceColumns, found)) return false;
        // The nine columns are taken by position from the first one, which is sound only after the
        // title check above.
        for (long i = 0; i < 9; ++i) plan.push_back({c + i, kServiceRead[i]});
        return true;
    });
}

void StoreServiceRows(const SheetGrid& grid, ImportReport& report)
{
    report.wps = grid.wps;
    RunStore(report, [&] {
        CStringArray arr;
        for (const SheetRow& r : grid.rows) {
            // A row with fewer than nine cells is passed over without a refusal.
            if (r.cells.size() < 9) continue;
            CString cells[9];
            for (int i = 0; i < 9; ++i) cells[i] = Kept(r.cells[i], kServiceKept[i], kServiceCleaned[i]);
            if (cells[1].IsEmpty()) {
                Refuse(report, r.row, L"服务名称为空！");
                continue;
            }
            // Empty wholesale, purchase and cost prices become zero; an empty retail price, cell
            // 4, goes to the number check as it is.
            for (int i : {5, 6, 7})
                if (cells[i].IsEmpty()) cells[i] = L"0.00";
            CString why;
            bool fits = true;
            const wchar_t* titles[] = {L"零售价", L"批发价", L"进货价", L"成本价"};
            // Once a price fails, && skips the later checks, so why keeps the reason for the first
            // one.
            for (int i = 4; i < 8; ++i) fits = fits && SheetNumberFits(cells[i], 0, titles[i - 4], why);
            if (!fits) {
                Refuse(report, r.row, why);
                continue;
            }
            // An item written without its cost row goes back whole.
            vel::mainbll::Savepoint sp(L"ImportServiceRow");
            for (const CString& c : cells) arr.Add(c);
            CString error;
            const CString id = CVelMainBLL::ImportServiceItem(arr, &error);
            // arr serves every row, so it is emptied whatever the outcome; otherwise the next item
            // would be passed 18 cells.
            arr.RemoveAll();
            if (!id.IsEmpty()) {
                sp.Release();
                ++report.added;
            } else {
                sp.Rollback();
                Refuse(report, r.row, error.IsEmpty() ? CString(L"新增货品资料失败！") : error);
            }
        }
    });
    // Done once for the whole sheet and not after each row.
    if (report.status == SheetStatus::Done) CVelGetSelData::ClearProdList();
}

ImportReport ImportServiceItems(const CString& strPath) { return RunKind(ReadServiceSheet(strPath), StoreServiceRows); }

// The header is ignored, so any sheet is accepted and its first column is taken as the numbers.
SheetGrid ReadSerialSheet(const CString& strPath, bool withPassword)
{
    return ReadSheetGrid(strPath, 1, [withPassword](long c, const std::vector<CString>&, std::vector<ColumnRead>& plan) {
        plan.push_back({c, 50});
        if (withPassword) plan.push_back({c + 1, 50});
        return true;
    });
}

void StoreSerialRows(const SheetGrid& grid, const CString& prodID, const CString& itemID, ImportReport& report)
{
    report.wps = grid.wps;
    RunStore(report, [&] {
        for (const SheetRow& r : grid.rows) {
            CString number = r.cells.empty() ? CString() : r.cells[0];
            CString password = r.cells.size() > 1 ? r.cells[1] : CString();
            // Cleaned before the empty test, so a number that cleaning leaves empty is skipped
            // like a blank cell.
            CUtil::GetSafeString(number);
            CUtil::GetSafeString(password);
            if (number.IsEmpty()) continue; // a blank cell is no row
            // Numbers added earlier in the run count as in stock too.
            if (CVelDataCommon::IsIMEIRecorded(number)) Refuse(report, r.row, number + L" 已经在库存中！");
            else if (CVelDataCommon::AddIMEI(prodID, itemID, number, password)) ++report.added;
            else Refuse(report, r.row, number + L" 保存失败！");
        }
    });
}

} // namespace vel::import
