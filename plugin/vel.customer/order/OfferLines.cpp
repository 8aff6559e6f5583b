// The lines of a quotation as its editor lists them: taken from the
// line-entry control or from the store, counts and prices typed in place,
// totals and what the save hands over.
#include "SaleOfferBill.h"

#include "BillGridMath.h"
#include "Util.h"
#include "saleeditor/SaleBillLines.h"

#include <cwchar>

namespace vel::offer {

namespace {

// Stands in for a missing picture in the list. SaveLines turns it back into an empty field, so the
// placeholder's path is not handed over for saving.
const wchar_t kOfferDefaultPic[] = L"\\images\\ProdDeft.jpg";

// Empty or non-numeric text reads as 0, and trailing text is ignored: "12.5kg" gives 12.5.
double LineNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
CString LineFmt(double v, int decimals) { return CUtil::GetFormatString(v, decimals, 0); }
CString LineText(const Json::Value& v, const char* key) { return vel::saleeditor::JsonText(v[key]); }

} // namespace

// A row or column out of range gives an empty text, so callers need no check of their own.
CString COfferLines::Cell(int row, int col) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= QC_COUNT_ALL) return CString();
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

// Numbers run from 1 in list order and include blank rows, so this must follow every change in the
// number of rows.
void COfferLines::Renumber()
{
    for (size_t i = 0; i < m_rows.size(); ++i) m_rows[i][QC_NO].Format(L"%d", static_cast<int>(i) + 1);
}

// An atRow outside the list, such as -1, appends a line; one inside it overwrites that row. The
// return value is the row really used.
int COfferLines::PutLine(int atRow, const Json::Value& line)
{
    if (atRow < 0 || atRow >= RowCount()) {
        m_rows.emplace_back();
        atRow = RowCount() - 1;
    }
    OfferRow& r = m_rows[static_cast<size_t>(atRow)];
    const CString pic = LineText(line, "SalePic");
    r[QC_PIC] = pic.IsEmpty() ? CString(kOfferDefaultPic) : pic;
    r[QC_NAME] = LineText(line, "SaleContent");
    r[QC_PROP] = LineText(line, "SaleProperty");
    r[QC_COUNT] = LineText(line, "SaleCount");
    r[QC_SHOWCOUNT] = LineText(line, "SaleShowCount");
    r[QC_UNIT] = LineText(line, "SaleUnit");
    r[QC_SHOWUNIT] = LineText(line, "SaleShowUnit");
    // With equal units the factor is 1, whatever the line carries.
    r[QC_COEF] = r[QC_UNIT] == r[QC_SHOWUNIT] ? CString(L"1") : LineText(line, "Coffient");
    r[QC_PRICE] = LineText(line, "SalePrice");
    r[QC_SHOWPRICE] = LineText(line, "SaleShowPrice");
    r[QC_AMOUNT] = LineFmt(LineNum(LineText(line, "SaleAmount")), 2);
    r[QC_REMARK] = LineText(line, "Remark");
    r[QC_ADD] = L"新增";
    r[QC_MODIFY] = L"修改";
    r[QC_DELETE] = L"删除";
    r[QC_ITEMID] = LineText(line, "ProdItemID");
    r[QC_PRODID] = LineText(line, "ProdID");
    Renumber();
    return atRow;
}

// Appends the query's current record only; the caller moves on to the next one.
void COfferLines::AddStored(CppSQLite3Query& q)
{
    auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
    OfferRow r;
    const CString pic = str(L"ProdPicture");
    r[QC_PIC] = pic.IsEmpty() ? CString(kOfferDefaultPic) : pic;
    r[QC_NAME] = str(L"ProdName");
    r[QC_PROP] = str(L"ProdProperty");
    // Unlike PutLine, which keeps the control's texts for these cells, stored counts and prices
    // are formatted to the configured decimals.
    const int c = CUtil::GetCountDecimalDot(), p = CUtil::GetPriceDecimalDot();
    r[QC_COUNT] = LineFmt(q.getFloatField(L"ProdCount", 0), c);
    r[QC_SHOWCOUNT] = LineFmt(q.getFloatField(L"ProdShowCount", 0), c);
    r[QC_UNIT] = str(L"UnitName");
    r[QC_SHOWUNIT] = str(L"ShowUnitName");
    r[QC_COEF] = str(L"Coefficient");
    r[QC_PRICE] = LineFmt(q.getFloatField(L"ProdPrice", 0), p);
    r[QC_SHOWPRICE] = LineFmt(q.getFloatField(L"ProdShowPrice", 0), p);
    r[QC_AMOUNT] = LineFmt(q.getFloatField(L"ProdAmount", 0), 2);
    r[QC_REMARK] = str(L"ItemRemark");
    r[QC_ADD] = L"新增";
    r[QC_MODIFY] = L"修改";
    r[QC_DELETE] = L"删除";
    r[QC_ITEMID] = str(L"ProdItemID");
    r[QC_PRODID] = str(L"ProdID");
    m_rows.push_back(r);
    Renumber();
}

// Writes the text as it is and recalculates nothing; CommitCell is the one that keeps dependent
// cells in step.
void COfferLines::SetCell(int row, int col, const CString& text)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= QC_COUNT_ALL) return;
    m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
}

// Takes a typed display count or display price and updates the cells that hang on it; other
// columns are ignored. With a coefficient of 12 and a display count of 3, typing a price of 30
// gives a base price of 2.5 and an amount of 90.
void COfferLines::CommitCell(int row, int col, const CString& text)
{
    if (row < 0 || row >= RowCount() || (col != QC_SHOWCOUNT && col != QC_SHOWPRICE)) return;
    OfferRow& r = m_rows[static_cast<size_t>(row)];
    const int p = CUtil::GetPriceDecimalDot();
    const double value = text.IsEmpty() ? 0 : LineNum(text);
    const double coef = LineNum(r[QC_COEF]);
    if (col == QC_SHOWCOUNT) {
        // A new count changes both counts and the amount; the prices stay as they are.
        const auto cells = vel::billedit::QuantityChanged(value, coef, LineNum(r[QC_SHOWPRICE]));
        r[QC_SHOWCOUNT] = cells.showCount;
        r[QC_COUNT] = cells.count;
        r[QC_AMOUNT] = cells.amount;
        return;
    }
    r[QC_SHOWPRICE] = LineFmt(value, p);
    // A missing or zero coefficient cannot be divided by, so the base price then equals the
    // display price.
    r[QC_PRICE] = coef > 0 ? LineFmt(value / coef, p) : r[QC_SHOWPRICE];
    // Uses the typed value, not the price cell already cut to its decimals.
    r[QC_AMOUNT] = LineFmt(value * LineNum(r[QC_SHOWCOUNT]), 2);
}

void COfferLines::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount()) return;
    m_rows.erase(m_rows.begin() + row);
    Renumber();
}

// Empties a row but keeps its place. Column 0 is left alone, and since the number of rows is
// unchanged no renumbering is needed. With its name gone, the row no longer counts in Totals,
// AnyProduct or ContentKey.
void COfferLines::ClearRow(int row)
{
    if (row < 0 || row >= RowCount()) return;
    for (int c = 1; c < QC_COUNT_ALL; ++c) m_rows[static_cast<size_t>(row)][static_cast<size_t>(c)].Empty();
}

// Adds up display counts, not base counts, and skips rows without a name.
void COfferLines::Totals(CString& count, CString& amount) const
{
    vel::billedit::CTotals sums;
    for (const OfferRow& r : m_rows)
        if (!r[QC_NAME].IsEmpty()) sums.Add(r[QC_SHOWCOUNT], r[QC_AMOUNT]);
    count = sums.Count();
    amount = sums.Amount();
}

// A list holding only cleared rows counts as having no product.
bool COfferLines::AnyProduct() const
{
    for (const OfferRow& r : m_rows)
        if (!r[QC_NAME].IsEmpty()) return true;
    return false;
}

// Gives one entry per row, blank ones included, so positions match the list. Fields are told apart
// by position alone, so their order must suit whoever reads them.
std::vector<std::vector<CString>> COfferLines::SaveLines() const
{
    std::vector<std::vector<CString>> out;
    for (const OfferRow& r : m_rows) {
        if (r[QC_NAME].IsEmpty()) {
            // Fourteen empty texts, the same width as a filled line below.
            out.emplace_back(14);
            continue;
        }
        out.push_back({r[QC_NAME], r[QC_PROP], r[QC_UNIT], r[QC_SHOWUNIT], r[QC_COEF], r[QC_COUNT], r[QC_SHOWCOUNT],
                       r[QC_PRICE], r[QC_SHOWPRICE], r[QC_AMOUNT], r[QC_REMARK],
                       r[QC_PIC] == kOfferDefaultPic ? CString() : r[QC_PIC], r[QC_ITEMID], r[QC_PRODID]});
    }
    return out;
}

// Joins the cells that make up a line's content, so two states of the list can be compared as one
// text. Blank rows are skipped, so adding an empty one does not change the key, but swapping two
// different lines does.
CString COfferLines::ContentKey() const
{
    CString key;
    for (const OfferRow& r : m_rows) {
        if (r[QC_NAME].IsEmpty()) continue;
        // The separator after each cell keeps neighbours apart: without it, "1" and "23" would
        // read the same as "12" and "3".
        for (int c : {QC_SHOWCOUNT, QC_SHOWUNIT, QC_AMOUNT, QC_REMARK, QC_ITEMID, QC_PRODID})
            key += r[static_cast<size_t>(c)] + L"\x1f";
    }
    return key;
}

} // namespace vel::offer
