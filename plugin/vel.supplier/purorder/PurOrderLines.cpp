/*
 * Keeps a purchase order's lines as the texts its grid shows and converts them to and from the
 * other shapes the page needs. Rows enter from the line editor, a stored order, low stock or a
 * sale order, and each of these ways fills the same 21 columns. Edits work on these texts, so
 * numbers are parsed back out of the cells when they are needed again. A row counts as a product
 * only while its name is filled; totals, saving and the content key test that. Row numbers run
 * from 1 without gaps, which appending and deleting both keep up.
 */
#include "PurOrderLines.h"

#include "BillGridMath.h"
#include "Util.h"

#include <cwchar>

namespace vel::purorder {

namespace {

const wchar_t kOlDefaultPic[] = L"\\images\\ProdDeft.jpg";

CString OlCount(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot(), 0); }
CString OlPrice(double v) { return CUtil::GetFormatString(v, CUtil::GetPriceDecimalDot(), 0); }
CString OlMoney(double v) { return CUtil::GetFormatString(v, 2, 0); }
// Reads the leading number and stops at the first character that does not fit, so "95.00%" gives
// 95 and an empty text gives 0.
double OlNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
CString OlPic(const CString& pic) { return pic.IsEmpty() ? CString(kOlDefaultPic) : pic; }

// The three link cells hold either their captions or nothing; a row without captions shows no add,
// modify or delete link.
void OlLinks(OrderRow& r, bool on)
{
    r.col[OC_ADD] = on ? L"新增" : L"";
    r.col[OC_MODIFY] = on ? L"修改" : L"";
    r.col[OC_DELETE] = on ? L"删除" : L"";
}

} // namespace

// A row or column out of range gives an empty text, which callers such as the cell editor take as
// nothing to edit.
CString CPurOrderLines::Cell(int row, int col) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= OC_COUNT_ALL) return CString();
    return m_rows[static_cast<size_t>(row)].col[static_cast<size_t>(col)];
}

// The returned reference points into the vector and holds only until the next row is added or
// removed, so callers fill the row at once.
OrderRow& CPurOrderLines::NewRow()
{
    OrderRow row;
    // The number is taken before the row is pushed: with two rows present the new one gets 3.
    row.col[OC_NO].Format(L"%d", RowCount() + 1);
    OlLinks(row, true);
    m_rows.push_back(std::move(row));
    return m_rows.back();
}

// With three rows, atRow 1 overwrites the second row, while -1 or 3 appends a fourth and returns
// 3.
int CPurOrderLines::PutLine(int atRow, const vel::purline::PurBillLine& line)
{
    const bool append = atRow < 0 || atRow >= RowCount();
    OrderRow& r = append ? NewRow() : m_rows[static_cast<size_t>(atRow)];
    r.col[OC_PIC] = OlPic(line.picture);
    r.col[OC_NAME] = line.content;
    r.col[OC_PROP] = line.property;
    r.col[OC_COUNT] = line.count;
    r.col[OC_SHOWCOUNT] = line.showCount;
    r.col[OC_UNIT] = line.unit;
    r.col[OC_SHOWUNIT] = line.showUnit;
    r.col[OC_COEF] = line.coefficient;
    r.col[OC_PRICE] = line.price;
    r.col[OC_SHOWPRICE] = line.showPrice;
    r.col[OC_DISCPRICE] = line.discountPrice;
    // The rate is kept with its percent sign as last character; EditorFields and SaveLines cut
    // exactly one character off again.
    r.col[OC_DISCRATE] = line.discountRate + L"%";
    r.col[OC_AMOUNT] = line.amount;
    r.col[OC_REMARK] = line.remark;
    OlLinks(r, true);
    r.col[OC_ITEMID] = line.prodItemID;
    r.col[OC_PRODID] = line.prodID;
    // A line from the editor is new content, so the link to the stored order row is dropped;
    // SaveLines then hands back an empty row id.
    r.col[OC_ROWID].Empty();
    return append ? RowCount() - 1 : atRow;
}

// Reads the record the query stands on and does not advance it; the caller's loop calls nextRow.
void CPurOrderLines::AddStored(CppSQLite3Query& q, bool links)
{
    auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
    auto num = [&q](const wchar_t* f) { return q.getFloatField(f, 0); };
    OrderRow& r = NewRow();
    r.col[OC_PIC] = OlPic(CUtil::GetProdPicByCode(str(L"ProdPicture")));
    r.col[OC_NAME] = str(L"ProdName");
    r.col[OC_PROP] = str(L"ProdProperty");
    r.col[OC_UNIT] = str(L"UnitName");
    r.col[OC_SHOWUNIT] = str(L"ShowUnitName");
    r.col[OC_COEF] = str(L"Coefficient");
    r.col[OC_COUNT] = OlCount(num(L"ProdCount"));
    r.col[OC_SHOWCOUNT] = OlCount(num(L"ItemOrderCount"));
    r.col[OC_PRICE] = OlPrice(num(L"ProdPrice"));
    r.col[OC_SHOWPRICE] = OlPrice(num(L"ProdShowPrice"));
    r.col[OC_DISCRATE] = OlMoney(num(L"ProdDiscountRate")) + L"%";
    r.col[OC_DISCPRICE] = OlPrice(num(L"ProdDiscountPrice"));
    r.col[OC_AMOUNT] = OlMoney(num(L"ProdAmount"));
    r.col[OC_REMARK] = str(L"ItemRemark");
    OlLinks(r, links);
    r.col[OC_ITEMID] = str(L"ProdItemID");
    r.col[OC_PRODID] = str(L"ProdID");
    r.col[OC_ROWID] = str(L"RowID");
}

// Shown and base unit are the same here, so the coefficient is 1.0 and both counts, both units and
// the three prices carry the same text.
void CPurOrderLines::AddLowStock(CppSQLite3Query& q)
{
    auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
    const double count = q.getFloatField(L"PurStock", 0), price = q.getFloatField(L"InPrice", 0);
    OrderRow& r = NewRow();
    r.col[OC_PIC] = OlPic(str(L"Img"));
    r.col[OC_NAME] = str(L"ProdName");
    r.col[OC_PROP].Format(L"%s %s", CUtil::GetProdSKUValSpeed(str(L"SKUVal")).GetString(), str(L"ProdCode").GetString());
    r.col[OC_COUNT] = r.col[OC_SHOWCOUNT] = OlCount(count);
    r.col[OC_UNIT] = r.col[OC_SHOWUNIT] = str(L"UnitName");
    r.col[OC_COEF] = L"1.0";
    r.col[OC_PRICE] = r.col[OC_SHOWPRICE] = r.col[OC_DISCPRICE] = OlPrice(price);
    r.col[OC_DISCRATE] = L"100.00%";
    // Multiplied from the numbers as read, not from the formatted cells: 12 missing at 2.50 gives
    // 30.00.
    r.col[OC_AMOUNT] = OlMoney(price * count);
    r.col[OC_ITEMID] = str(L"ProdItemID");
    r.col[OC_PRODID] = str(L"ProdID");
}

// The amount is the price times the count in the shown unit, not the base count: 2 boxes of 12 at
// 30 have a base count of 24 and an amount of 60.00. The row id stays empty because the line does
// not belong to a stored purchase order yet.
void CPurOrderLines::AddSaleOrderLine(CppSQLite3Query& q)
{
    auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
    const double showCount = q.getFloatField(L"ProdShowCount", 0), price = q.getFloatField(L"ProdShowPrice", 0);
    OrderRow& r = NewRow();
    r.col[OC_PIC] = OlPic(str(L"ProdPicture"));
    r.col[OC_NAME] = str(L"ProdName");
    r.col[OC_PROP] = str(L"ProdProperty");
    r.col[OC_COUNT] = OlCount(q.getFloatField(L"ProdCount", 0));
    r.col[OC_SHOWCOUNT] = OlCount(showCount);
    r.col[OC_UNIT] = str(L"UnitName");
    r.col[OC_SHOWUNIT] = str(L"ShowUnitName");
    r.col[OC_COEF] = str(L"Coefficient");
    r.col[OC_PRICE] = r.col[OC_SHOWPRICE] = r.col[OC_DISCPRICE] = OlPrice(price);
    r.col[OC_DISCRATE] = L"100.00%";
    r.col[OC_AMOUNT] = OlMoney(price * showCount);
    r.col[OC_REMARK] = str(L"ItemRemark");
    r.col[OC_ITEMID] = str(L"ProdItemID");
    r.col[OC_PRODID] = str(L"ProdID");
}

// The order of the texts is the line editor's, not the grid's, and differs from OrderCol; changing
// it here shifts every later field. The discount rate goes out without its percent sign, and a row
// out of range gives an empty list.
std::vector<CString> CPurOrderLines::EditorFields(int row) const
{
    if (row < 0 || row >= RowCount()) return {};
    const OrderRow& r = Row(row);
    const CString& rate = r.col[OC_DISCRATE];
    return {r.col[OC_NAME],  r.col[OC_PROP],      r.col[OC_UNIT],     r.col[OC_SHOWUNIT], r.col[OC_COEF],
            r.col[OC_COUNT], r.col[OC_SHOWCOUNT], r.col[OC_PRICE],    r.col[OC_SHOWPRICE],
            rate.IsEmpty() ? rate : rate.Left(rate.GetLength() - 1),  r.col[OC_DISCPRICE], r.col[OC_AMOUNT],
            r.col[OC_REMARK], r.col[OC_PIC],      r.col[OC_ITEMID],   r.col[OC_PRODID]};
}

// The typed text is read as a number and formatted as a count before it is used, so digits the
// cell would not show cannot slip into the amount. Text that is no number counts as 0.
void CPurOrderLines::CommitCount(int row, const CString& text)
{
    if (row < 0 || row >= RowCount()) return;
    OrderRow& r = m_rows[static_cast<size_t>(row)];
    // The count as the cell shows it is the one multiplied.
    const auto cells = vel::billedit::QuantityChanged(OlNum(OlCount(OlNum(text))), OlNum(r.col[OC_COEF]),
                                                      OlNum(r.col[OC_DISCPRICE]));
    r.col[OC_SHOWCOUNT] = cells.showCount;
    r.col[OC_COUNT] = cells.count;
    r.col[OC_AMOUNT] = cells.amount;
}

void CPurOrderLines::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount()) return;
    m_rows.erase(m_rows.begin() + row);
    // Starts at the deleted index, because the row that moved into it still has its old number.
    // Deleting index 1 of four rows turns the old numbers 3 and 4 into 2 and 3.
    for (int i = row; i < RowCount(); ++i) m_rows[static_cast<size_t>(i)].col[OC_NO].Format(L"%d", i + 1);
}

void CPurOrderLines::ClearRow(int row)
{
    if (row < 0 || row >= RowCount()) return;
    // Starting at the picture column spares the number. The name goes too, so the row stops
    // counting as a product, and its links and row id are emptied with it.
    for (int c = OC_PIC; c < OC_COUNT_ALL; ++c) m_rows[static_cast<size_t>(row)].col[static_cast<size_t>(c)].Empty();
}

void CPurOrderLines::Totals(CString& count, CString& amount) const
{
    vel::billedit::CTotals sums;
    for (const OrderRow& r : m_rows)
        if (r.HasProduct()) sums.Add(r.col[OC_SHOWCOUNT], r.col[OC_AMOUNT]);
    count = sums.Count();
    amount = sums.Amount();
}

bool CPurOrderLines::AnyProduct() const
{
    for (const OrderRow& r : m_rows)
        if (r.HasProduct()) return true;
    return false;
}

// The first 16 texts follow the order of EditorFields, with the row id added as the 17th. The list
// has one entry per grid row, so an index in it is also the grid's row index.
std::vector<std::vector<CString>> CPurOrderLines::SaveLines() const
{
    std::vector<std::vector<CString>> out;
    for (const OrderRow& r : m_rows) {
        // A row without a product still goes out as 17 empty texts, which keeps the later rows at
        // their positions.
        std::vector<CString> t(17);
        if (r.HasProduct()) {
            const CString& rateText = r.col[OC_DISCRATE];
            CString rate;
            // Saving wants a fraction where the cell shows a percentage: "95.00%" becomes
            // "0.9500".
            rate.Format(L"%.04lf", OlNum(rateText.Left(rateText.GetLength() - 1)) / 100);
            t = {r.col[OC_NAME],      r.col[OC_PROP],  r.col[OC_UNIT],   r.col[OC_SHOWUNIT], r.col[OC_COEF],
                 r.col[OC_COUNT],     r.col[OC_SHOWCOUNT], r.col[OC_PRICE], r.col[OC_SHOWPRICE], rate,
                 r.col[OC_DISCPRICE], r.col[OC_AMOUNT], r.col[OC_REMARK], r.col[OC_PIC],     r.col[OC_ITEMID],
                 r.col[OC_PRODID],    r.col[OC_ROWID]};
        }
        out.push_back(std::move(t));
    }
    return out;
}

// Two states of the grid compare equal when the shown count, shown unit, amount, remark and both
// ids agree row by row. A new discounted price is noticed through the amount it changes; empty
// rows add nothing.
CString CPurOrderLines::ContentKey() const
{
    CString s;
    for (const OrderRow& r : m_rows) {
        if (!r.HasProduct()) continue;
        // A separator keeps "1"+"23" apart from "12"+"3".
        for (int c : {OC_SHOWCOUNT, OC_SHOWUNIT, OC_AMOUNT, OC_REMARK, OC_ITEMID, OC_PRODID})
            s += r.col[static_cast<size_t>(c)] + L"\x1f";
    }
    return s;
}

} // namespace vel::purorder
