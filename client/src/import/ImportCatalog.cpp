#include "import/ImportCatalog.h"

#include "DBAdapter.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelMainBLL.h"

#include <cwchar>

namespace vel::import {

namespace {

const wchar_t* kCategoryColumns = L"类别名称|类别编码";
const wchar_t* kCouponColumns = L"券号|券类别|金额|开始日期|结束日期|备注";
const int kCouponLengths[] = {100, 100, 100, 100, 100, 100};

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
        for (const CString& h : header) found += h + L"|";
        if (!CUtil::CheckImportFileTitle(kCategoryColumns, found)) return false;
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
        plan = ColumnsByTitle(c, header, titles, kCouponLengths);
        return true;
    });
}

void StoreCouponRows(const SheetGrid& grid, ImportReport& report)
{
    report.wps = grid.wps;
    RunStore(report, [&] {
        for (const SheetRow& r : grid.rows) {
            auto cell = [&](int i) { return i < static_cast<int>(r.cells.size()) ? r.cells[i] : CString(); };
            if (CString(cell(0)).Trim().IsEmpty()) {
                Refuse(report, r.row, L"券号为空！");
                continue;
            }
            if (CVelMainBLL::ImportCoupon(cell(0), cell(1), cell(2), cell(3), cell(4), cell(5))) ++report.added;
            else Refuse(report, r.row, L"保存优惠券失败！");
        }
    });
}

ImportReport ImportCoupons(const CString& strPath) { return RunKind(ReadCouponSheet(strPath), StoreCouponRows); }

} // namespace vel::import
