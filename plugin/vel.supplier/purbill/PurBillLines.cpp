/*
 * Holds the lines of a purchase bill as rows of display text and does the arithmetic on them.
 * Lines enter through AddLine, Append or ReplaceAll, cell edits through the two Commit methods,
 * and they leave as editor fields, save fields, totals or a content key. The cells themselves are
 * the stored values, so prices carry a two-character prefix and the rate a percent sign, which
 * have to come off before any calculation. Row numbers are text too and are renewed when a row is
 * deleted.
 */
#include "PurBillLines.h"

#include "Util.h"

#include <cmath>

namespace vel::purbill {

const wchar_t kDefaultPic[] = L"\\images\\ProdDeft.jpg";
// Both prefixes must stay two characters long, because PlAfterPrefix cuts exactly two.
const wchar_t kPricePrefix[] = L"原：";
const wchar_t kDiscPrefix[] = L"折：";

namespace {

CString PlCount(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot(), 0); }
CString PlPrice(double v) { return CUtil::GetFormatString(v, CUtil::GetPriceDecimalDot(), 0); }
CString PlMoney(double v) { return CUtil::GetFormatString(v, 2, 0); }
// Empty or non-numeric text counts as 0, so a cleared cell can go through the arithmetic.
double PlNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
CString PlAfterPrefix(const CString& s) { return s.GetLength() >= 2 ? s.Mid(2) : CString(); }
CString PlWithoutLast(const CString& s) { return s.IsEmpty() ? s : s.Left(s.GetLength() - 1); }

void PlLinks(PurRow& r)
{
    r.col[COL_ADD] = L"新增";
    r.col[COL_MODIFY] = L"修改";
    r.col[COL_DELETE] = L"删除";
}

// Every column but the number and the picture, as the record has it.
void PlFill(PurRow& r, const vel::purline::PurBillLine& l)
{
    r.col[COL_NAME] = l.content;
    r.col[COL_PROP] = l.property;
    r.col[COL_COUNT] = l.count;
    r.col[COL_SHOWCOUNT] = l.showCount;
    r.col[COL_UNIT] = l.unit;
    r.col[COL_SHOWUNIT] = l.showUnit;
    r.col[COL_COEF] = l.coefficient;
    r.col[COL_PRICE] = l.price;
    r.col[COL_SHOWPRICE] = CString(kPricePrefix) + l.showPrice;
    r.col[COL_DISCPRICE] = CString(kDiscPrefix) + l.discountPrice;
    r.col[COL_DISCRATE] = l.discountRate + L"%";
    r.col[COL_AMOUNT] = l.amount;
    r.col[COL_REMARK] = l.remark;
    PlLinks(r);
    r.col[COL_ITEMID] = l.prodItemID;
    r.col[COL_PRODID] = l.prodID;
    r.col[COL_ORDERID] = l.orderID;
    r.col[COL_ROWID] = l.rowID;
    r.col[COL_FLAG] = l.snoFlag;
    r.col[COL_SNO] = l.sno;
}

// Decides whether a new line can be added onto an existing row. Unit, discount price, serial text
// and remark must agree as well as the product; count and amount are not compared. Prices are
// compared as numbers, so "9.5" and "9.50" match.
bool PlSameLine(const PurRow& r, const vel::purline::PurBillLine& l)
{
    if (!r.HasProduct()) return false;
    // Products not in the shop yet have no id: only the same name is the same line.
    if (l.prodID.IsEmpty() && r.col[COL_NAME] != l.content) return false;
    return r.col[COL_PRODID] + L"-" + r.col[COL_ITEMID] == l.prodID + L"-" + l.prodItemID &&
           r.col[COL_SHOWUNIT] == l.showUnit &&
           std::fabs(PlNum(PlAfterPrefix(r.col[COL_DISCPRICE])) - PlNum(l.discountPrice)) < 1e-9 &&
           r.col[COL_SNO] == l.sno && r.col[COL_REMARK] == l.remark;
}

} // namespace

CString CPurBillLines::Cell(int row, int col) const
{
    // An index out of range gives an empty string, which AddLine relies on when its target is one
    // past the last row.
    if (row < 0 || row >= RowCount() || col < 0 || col >= COL_COUNT_ALL) return CString();
    return m_rows[static_cast<size_t>(row)].col[static_cast<size_t>(col)];
}

void CPurBillLines::Append(PurRow row)
{
    // Numbered before the push, while RowCount() is still the count without this row; any number
    // the row came with is overwritten.
    row.col[COL_NO].Format(L"%d", RowCount() + 1);
    PlLinks(row);
    m_rows.push_back(std::move(row));
}

// Either merges the line into an equal row or writes it at the target, and reports the row it
// ended up in. After a merge that row may differ from atRow, and an empty target row stays empty.
AddResult CPurBillLines::AddLine(int atRow, const vel::purline::PurBillLine& line)
{
    AddResult res;
    // A negative or too large atRow means the end of the list.
    const int target = atRow < 0 || atRow > RowCount() ? RowCount() : atRow;
    // A merge is tried only when the target has no product id. A target with one is being changed,
    // so it is replaced even if another row is equal.
    if (Cell(target, COL_PRODID).IsEmpty()) {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            PurRow& r = m_rows[i];
            if (!PlSameLine(r, line)) continue;
            r.col[COL_COUNT] = PlCount(PlNum(r.col[COL_COUNT]) + PlNum(line.count));
            r.col[COL_SHOWCOUNT] = PlCount(PlNum(r.col[COL_SHOWCOUNT]) + PlNum(line.showCount));
            // The amount is worked out anew rather than added up: 2 and 3 pieces at 9.50 give a
            // count of 5 and 47.50.
            r.col[COL_AMOUNT] = PlMoney(PlNum(PlAfterPrefix(r.col[COL_DISCPRICE])) * PlNum(r.col[COL_SHOWCOUNT]));
            res.row = static_cast<int>(i);
            res.merged = true;
            return res;
        }
    }
    PurRow row;
    PlFill(row, line);
    row.col[COL_PIC] = line.picture.IsEmpty() ? CString(kDefaultPic) : line.picture;
    if (target == RowCount()) {
        row.col[COL_NO].Format(L"%d", target + 1);
        m_rows.push_back(std::move(row));
    } else {
        // The replacement takes over the number of the row it overwrites.
        row.col[COL_NO] = m_rows[static_cast<size_t>(target)].col[COL_NO];
        m_rows[static_cast<size_t>(target)] = std::move(row);
    }
    res.row = target;
    return res;
}

void CPurBillLines::ReplaceAll(const std::vector<vel::purline::PurBillLine>& lines, CString& custName)
{
    m_rows.clear();
    for (const vel::purline::PurBillLine& l : lines) {
        PurRow row;
        PlFill(row, l);
        row.col[COL_NO].Format(L"%d", RowCount() + 1);
        row.col[COL_PIC] = CUtil::GetProdPicByCode(l.picture);
        m_rows.push_back(std::move(row));
        // The name of the last line wins; with no lines custName keeps what it held.
        custName = l.custName;
    }
}

// The order is positional and must match what the line editor reads. Prefixes and the percent sign
// are removed, so a rate of "95%" arrives as "95". The row id is given twice, at indexes 17 and
// 20.
std::vector<CString> CPurBillLines::EditorFields(int row) const
{
    if (row < 0 || row >= RowCount()) return {};
    const PurRow& r = Row(row);
    return {r.col[COL_NAME],  r.col[COL_PROP],     r.col[COL_UNIT],     r.col[COL_SHOWUNIT],
            r.col[COL_COEF],  r.col[COL_COUNT],    r.col[COL_SHOWCOUNT], r.col[COL_PRICE],
            PlAfterPrefix(r.col[COL_SHOWPRICE]),   PlWithoutLast(r.col[COL_DISCRATE]),
            PlAfterPrefix(r.col[COL_DISCPRICE]),   r.col[COL_AMOUNT],   r.col[COL_REMARK],
            r.col[COL_PIC],   r.col[COL_ITEMID],   r.col[COL_PRODID],   r.col[COL_ORDERID],
            r.col[COL_ROWID], r.col[COL_FLAG],     r.col[COL_SNO],      r.col[COL_ROWID]};
}

void CPurBillLines::CommitCount(int row, const CString& text)
{
    if (row < 0 || row >= RowCount()) return;
    PurRow& r = m_rows[static_cast<size_t>(row)];
    // The count as the cell shows it is the one multiplied.
    const auto cells = vel::billedit::QuantityChanged(PlNum(PlCount(PlNum(text))), PlNum(r.col[COL_COEF]),
                                                      PlNum(PlAfterPrefix(r.col[COL_DISCPRICE])));
    r.col[COL_SHOWCOUNT] = cells.showCount;
    r.col[COL_COUNT] = cells.count;
    r.col[COL_AMOUNT] = cells.amount;
}

void CPurBillLines::CommitDiscountPrice(int row, const CString& text)
{
    if (row < 0 || row >= RowCount()) return;
    PurRow& r = m_rows[static_cast<size_t>(row)];
    // The price is rounded to its display form first, so the amount is based on the figure the
    // cell shows.
    const CString priceText = PlPrice(PlNum(text));
    const double price = PlNum(priceText);
    r.col[COL_DISCPRICE] = CString(kDiscPrefix) + priceText;
    // A line without a price takes the typed one as its own.
    const auto cells = vel::billedit::DiscountPriceChanged(price, priceText, PlNum(PlAfterPrefix(r.col[COL_SHOWPRICE])),
                                                           PlNum(r.col[COL_COEF]), PlNum(r.col[COL_SHOWCOUNT]),
                                                           !text.IsEmpty());
    // Prefixed list price and plain base price are replaced together, so the two columns stay in
    // step.
    if (cells.adopted) {
        r.col[COL_SHOWPRICE] = CString(kPricePrefix) + cells.listPrice;
        r.col[COL_PRICE] = cells.basePrice;
    }
    r.col[COL_DISCRATE] = cells.rate;
    r.col[COL_AMOUNT] = cells.amount;
}

void CPurBillLines::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount()) return;
    m_rows.erase(m_rows.begin() + row);
    // Rows from the deleted place on move up by one: deleting index 1 of three turns number 3 into
    // 2.
    for (int i = row; i < RowCount(); ++i) m_rows[static_cast<size_t>(i)].col[COL_NO].Format(L"%d", i + 1);
}

void CPurBillLines::ClearRow(int row)
{
    if (row < 0 || row >= RowCount()) return;
    // Starts at the picture, so the row keeps its number and place; the link texts are emptied
    // too.
    for (int c = COL_PIC; c < COL_COUNT_ALL; ++c) m_rows[static_cast<size_t>(row)].col[static_cast<size_t>(c)].Empty();
}

void CPurBillLines::Totals(CString& count, CString& amount) const
{
    vel::billedit::CTotals sums;
    for (const PurRow& r : m_rows)
        if (r.HasProduct()) sums.Add(r.col[COL_SHOWCOUNT], r.col[COL_AMOUNT]);
    count = sums.Count();
    amount = sums.Amount();
}

bool CPurBillLines::AnyProduct() const
{
    for (const PurRow& r : m_rows)
        if (r.HasProduct()) return true;
    return false;
}

// Gives one entry for each row, with the field order of EditorFields plus one empty field at the
// end. Rows without a product become 22 empty strings, so an entry's index is still its row index.
std::vector<std::vector<CString>> CPurBillLines::SaveLines() const
{
    std::vector<std::vector<CString>> out;
    out.reserve(m_rows.size());
    for (const PurRow& r : m_rows) {
        std::vector<CString> f(22);
        if (r.HasProduct()) {
            f = {r.col[COL_NAME],  r.col[COL_PROP],  r.col[COL_UNIT],  r.col[COL_SHOWUNIT], r.col[COL_COEF],
                 r.col[COL_COUNT], r.col[COL_SHOWCOUNT], r.col[COL_PRICE], PlAfterPrefix(r.col[COL_SHOWPRICE]),
                 CString(), PlAfterPrefix(r.col[COL_DISCPRICE]), r.col[COL_AMOUNT], r.col[COL_REMARK],
                 r.col[COL_PIC], r.col[COL_ITEMID], r.col[COL_PRODID], r.col[COL_ORDERID], r.col[COL_ROWID],
                 r.col[COL_FLAG], r.col[COL_SNO], r.col[COL_ROWID], CString()};
            // The rate is saved as a fraction with four decimals: "95%" becomes "0.9500".
            f[9].Format(L"%.04lf", PlNum(PlWithoutLast(r.col[COL_DISCRATE])) / 100);
        }
        out.push_back(std::move(f));
    }
    return out;
}

// Joins the cells that make up a line's content, so two states can be compared as strings. Empty
// rows do not change the key, but the order of the lines does. Price changes show only through the
// amount.
CString CPurBillLines::ContentKey() const
{
    CString s;
    for (const PurRow& r : m_rows) {
        if (!r.HasProduct()) continue;
        // A separator keeps "1"+"23" apart from "12"+"3".
        for (int c : {COL_SHOWCOUNT, COL_SHOWUNIT, COL_AMOUNT, COL_REMARK, COL_ITEMID, COL_PRODID, COL_FLAG, COL_SNO})
            s += r.col[static_cast<size_t>(c)] + L"\x1f";
    }
    return s;
}


double BalanceUseLimit(double balance, double usedBefore, const CString& purID)
{
    // For a bill with an id of 1 or more, the amount it used before counts as available again:
    // balance 100 and 30 used give 130. An empty or non-numeric id reads as 0 and leaves 100.
    return balance + (std::wcstol(purID.GetString(), nullptr, 10) >= 1 ? usedBefore : 0);
}

} // namespace vel::purbill
