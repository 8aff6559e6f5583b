/*
 * Holds the lines of a sale bill as rows of display texts and turns them into what the grid, the
 * line editor and the save need. Lines arrive as JSON, either one at a time through AddLine, which
 * may merge them into an equal row, or as a whole bill through ReplaceAll. Edits to a cell
 * recompute the cells that depend on it. Prices and rates are stored with their decoration, a
 * two-character prefix or a percent sign, which is stripped wherever the number is needed. Values
 * without a column travel in each row's extra object, and blank rows keep their place, so that
 * SaveLines and Extras agree by index. The free functions at the end serve the received amount,
 * the balance limit and the date check of a bill.
 */
#include "SaleBillLines.h"

#include "CharsetTransfer.h"
#include "Util.h"

#include <cmath>
#include <cstdio>

namespace vel::saleeditor {

const wchar_t kDefaultPic[] = L"\\images\\ProdDeft.jpg";
// Both prefixes have to stay exactly two characters long: SbAfterPrefix cuts two without looking
// at them.
const wchar_t kPricePrefix[] = L"原：";
const wchar_t kDiscPrefix[] = L"折：";

namespace {

CString SbCount(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot(), 0); }
CString SbPrice(double v) { return CUtil::GetFormatString(v, CUtil::GetPriceDecimalDot(), 0); }
CString SbMoney(double v) { return CUtil::GetFormatString(v, 2, 0); }
double SbNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

// The key's text; def when the key is absent.
CString SbKey(const Json::Value& line, const char* key, const wchar_t* def = L"")
{
    // The default stands in only for an absent key or a line that is no object. A key that is
    // present but null gives empty text, not the default.
    if (!line.isObject() || !line.isMember(key)) return def;
    return JsonText(line[key]);
}

// A price as the bill shows it: with the price decimals when that keeps its
// value, so "1.8" reads "1.80" beside its discounted price; a price finer
// than the decimals stays as it came, for the line stores what it shows.
CString SbShownPrice(const CString& text)
{
    if (text.IsEmpty()) return text;
    const CString shown = SbPrice(SbNum(text));
    // Compared as numbers, not as texts: with two decimals "1.8" is shown as "1.80", while
    // "1.2345" would lose digits and is kept as it came.
    return SbNum(shown) == SbNum(text) ? shown : text;
}

// A column text without its two-character prefix ("原：", "折：").
CString SbAfterPrefix(const CString& s) { return s.GetLength() >= 2 ? s.Mid(2) : CString(); }
// Used to take the percent sign off a rate: "95.0%" gives "95.0".
CString SbWithoutLast(const CString& s) { return s.IsEmpty() ? s : s.Left(s.GetLength() - 1); }

void SbLinks(SaleLineRow& r)
{
    r.col[COL_ADD] = L"新增";
    r.col[COL_MODIFY] = L"修改";
    r.col[COL_DELETE] = L"删除";
}

// The columns both forms of an arriving line fill alike.
void SbFillFromLine(SaleLineRow& row, const Json::Value& line)
{
    row.col[COL_NAME] = SbKey(line, "SaleContent");
    row.col[COL_PROP] = SbKey(line, "SaleProperty");
    row.col[COL_COUNT] = SbKey(line, "SaleCount");
    row.col[COL_SHOWCOUNT] = SbKey(line, "SaleShowCount");
    row.col[COL_UNIT] = SbKey(line, "SaleUnit");
    row.col[COL_SHOWUNIT] = SbKey(line, "SaleShowUnit");
    // When the base unit and the shown unit are the same, one is one of the other, whatever
    // coefficient the line brought.
    row.col[COL_COEF] = row.col[COL_UNIT] == row.col[COL_SHOWUNIT] ? CString(L"1") : SbKey(line, "Coffient");
    row.col[COL_PRICE] = SbKey(line, "SalePrice");
    row.col[COL_SHOWPRICE] = CString(kPricePrefix) + SbShownPrice(SbKey(line, "SaleShowPrice"));
    row.col[COL_DISCPRICE] = CString(kDiscPrefix) + SbShownPrice(SbKey(line, "SaleDiscountPrice"));
    row.col[COL_AMOUNT] = SbKey(line, "SaleAmount");
    row.col[COL_REMARK] = SbKey(line, "Remark");
    SbLinks(row);
    row.col[COL_ITEMID] = SbKey(line, "ProdItemID");
    row.col[COL_PRODID] = SbKey(line, "ProdID");
    row.col[COL_ROWID] = SbKey(line, "RowID");
}

const char* const kSbExtraKeys[] = {"SKUVal0", "SKUVal1",     "SKUVal2",  "SKUVal3",  "SKUVal4",   "SKUVal5",
                                    "SKUVal6", "SKUVal7",     "SecUnitName", "SecCount", "SecPrice", "SNOFlag",
                                    "SNO",     "AddAmount",   "FreeAmount", "LeaveAmount", "StartDate", "EndDate"};
// The same keys without SNOFlag and SNO, which EditorFields already hands over from their columns.
// The order fixes the positions of these values in the editor's field list.
const char* const kSbEditorExtraKeys[] = {"SKUVal0", "SKUVal1",   "SKUVal2",    "SKUVal3",     "SKUVal4",  "SKUVal5",
                                          "SKUVal6", "SKUVal7",   "SecUnitName", "SecCount",   "SecPrice", "AddAmount",
                                          "FreeAmount", "LeaveAmount", "StartDate", "EndDate"};

} // namespace

// Gives any scalar as text; null, arrays and objects give an empty text. Fifteen significant
// digits let 0.1 read as "0.1" and not as its binary neighbour.
CString JsonText(const Json::Value& v)
{
    CString s;
    switch (v.type()) {
    case Json::nullValue: return s;
    case Json::intValue: s.Format(L"%lld", static_cast<long long>(v.asInt64())); return s;
    case Json::uintValue: s.Format(L"%llu", static_cast<unsigned long long>(v.asUInt64())); return s;
    case Json::realValue: s.Format(L"%.15g", v.asDouble()); return s;
    case Json::booleanValue: return v.asBool() ? L"true" : L"false";
    case Json::stringValue: return CCharsetTransfer::UTF8ToUnicodeString(v.asString().c_str());
    default: return s;
    }
}

// An index outside the grid gives empty text, so callers may ask for a cell without checking the
// row first.
CString CSaleBillLines::Cell(int row, int col) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= COL_COUNT_ALL) return CString();
    return m_rows[static_cast<size_t>(row)].col[static_cast<size_t>(col)];
}

void CSaleBillLines::SetCell(int row, int col, const CString& text)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= COL_COUNT_ALL) return;
    m_rows[static_cast<size_t>(row)].col[static_cast<size_t>(col)] = text;
}

// The number and the link texts are set here whatever the caller put in them, and extra is made an
// object so that its keys can be looked up.
void CSaleBillLines::Append(SaleLineRow row)
{
    row.col[COL_NO].Format(L"%d", RowCount() + 1);
    SbLinks(row);
    if (!row.extra.isObject()) row.extra = Json::Value(Json::objectValue);
    m_rows.push_back(std::move(row));
}

// Takes only the first element of the array. A negative atRow means a new row at the end;
// otherwise the row at atRow is written over. The result names the row that was filled or merged
// into.
AddResult CSaleBillLines::AddLine(int atRow, const Json::Value& array)
{
    const Json::Value line = array.isArray() && !array.empty() ? array[0u] : Json::Value();
    AddResult res;
    const int r = atRow < 0 ? RowCount() : atRow;
    // Merging is tried only for a new or blank target. A row that already holds a product is being
    // edited, and its new content must replace it, not be added to another row.
    const bool targetBlank = atRow < 0 || Cell(atRow, COL_PRODID).IsEmpty();
    if (!line.isNull() && !m_rows.empty() && targetBlank) {
        const CString key = SbKey(line, "ProdID") + L"-" + SbKey(line, "ProdItemID");
        const CString unit = SbKey(line, "SaleShowUnit");
        const double disc = SbNum(SbKey(line, "SaleDiscountPrice"));
        const CString sno = SbKey(line, "SNO");
        const CString remark = SbKey(line, "Remark");
        const CString name = SbKey(line, "SaleContent");
        const bool noProdID = SbKey(line, "ProdID").IsEmpty();
        for (size_t i = 0; i < m_rows.size(); ++i) {
            SaleLineRow& row = m_rows[i];
            // A blank row takes no quantities, and lines of products not yet
            // in the shop merge only under the same name.
            if (!row.HasProduct()) continue;
            if (noProdID && row.col[COL_NAME] != name) continue;
            if (row.col[COL_PRODID] + L"-" + row.col[COL_ITEMID] != key) continue;
            if (row.col[COL_SHOWUNIT] != unit) continue;
            if (std::fabs(SbNum(SbAfterPrefix(row.col[COL_DISCPRICE])) - disc) >= 1e-9) continue;
            if (row.col[COL_SNO] != sno || row.col[COL_REMARK] != remark) continue;
            row.col[COL_COUNT] = SbCount(SbNum(row.col[COL_COUNT]) + SbNum(SbKey(line, "SaleCount")));
            row.col[COL_SHOWCOUNT] = SbCount(SbNum(row.col[COL_SHOWCOUNT]) + SbNum(SbKey(line, "SaleShowCount")));
            // Computed from the quantity just summed, so it has to follow the line above: 2 plus 3
            // at 4.50 gives 5 and "22.50". After a merge a blank target row stays blank.
            row.col[COL_AMOUNT] = SbMoney(SbNum(row.col[COL_SHOWCOUNT]) * SbNum(SbAfterPrefix(row.col[COL_DISCPRICE])));
            res.row = static_cast<int>(i);
            res.merged = true;
            res.selectLast = SbKey(line, "bNewModel", L"1") == L"1";
            return res;
        }
    }
    SaleLineRow row;
    row.col[COL_NO].Format(L"%d", r + 1);
    row.col[COL_PIC] = SbKey(line, "SalePic", kDefaultPic);
    if (row.col[COL_PIC].IsEmpty()) row.col[COL_PIC] = kDefaultPic;
    SbFillFromLine(row, line);
    // The rate arrives here as a percentage and only gets its sign, "95" to "95%". ReplaceAll
    // receives a fraction and multiplies it by 100.
    row.col[COL_DISCRATE] = SbKey(line, "SaleDiscountRate") + L"%";
    row.col[COL_COST] = SbKey(line, "SaleCost");
    row.col[COL_BONUS] = SbKey(line, "Bonus");
    row.col[COL_FLAG] = SbKey(line, "SNOFlag", L"0");
    row.col[COL_SNO] = SbKey(line, "SNO");
    row.col[COL_DEDUCT] = SbKey(line, "DeductCount", L"0");
    // The whole line is kept, so values that have no column still reach the editor and the save.
    row.extra = line.isObject() ? line : Json::Value(Json::objectValue);
    if (r >= RowCount()) {
        m_rows.push_back(std::move(row));
        res.row = RowCount() - 1;
    } else {
        m_rows[static_cast<size_t>(r)] = std::move(row);
        res.row = r;
    }
    res.selectLast = SbKey(line, "bNewModel", L"1") == L"1";
    return res;
}

// An empty array or another kind of value returns false and leaves the rows and custName
// untouched. Otherwise all rows are replaced, and custName ends up as the name in the last line.
bool CSaleBillLines::ReplaceAll(const Json::Value& array, CString& custName)
{
    if (!array.isArray() || array.empty()) return false;
    m_rows.clear();
    for (const Json::Value& line : array) {
        SaleLineRow row;
        row.col[COL_NO].Format(L"%d", RowCount() + 1);
        row.col[COL_PIC] = CUtil::GetProdPicByCode(SbKey(line, "SalePic"));
        SbFillFromLine(row, line);
        // A fraction comes in: 0.95 is shown as "95.0%".
        row.col[COL_DISCRATE].Format(L"%0.1lf%%", SbNum(SbKey(line, "SaleDiscountRate")) * 100);
        row.col[COL_COST] = SbKey(line, "SaleCost", L"0");
        row.col[COL_BONUS] = SbKey(line, "Bonus", L"0");
        row.col[COL_FLAG] = SbKey(line, "SNOFlag", L"0");
        row.col[COL_SNO] = SbKey(line, "SNO", L"0");
        row.col[COL_DEDUCT] = SbKey(line, "DeductCount");
        // Each listed key is written even when the line lacks it, then as empty text, so a
        // reloaded row has the full set.
        for (const char* k : kSbExtraKeys)
            row.extra[k] = CCharsetTransfer::UnicodeStringToUtf8String(SbKey(line, k));
        m_rows.push_back(std::move(row));
        custName = SbKey(line, "CustName");
    }
    return true;
}

// The editor's fields by position: 0 to 10 run from the name to the discounted price, 11 to 19 are
// further columns, 20 to 35 the extra values, 36 the row ID and 37 the deduct count. Whoever reads
// the list depends on this order. A row out of range gives an empty list.
std::vector<CString> CSaleBillLines::EditorFields(int row) const
{
    std::vector<CString> f;
    if (row < 0 || row >= RowCount()) return f;
    const SaleLineRow& r = Row(row);
    for (int c : {COL_NAME, COL_PROP, COL_UNIT, COL_SHOWUNIT, COL_COEF, COL_COUNT, COL_SHOWCOUNT, COL_PRICE})
        f.push_back(r.col[static_cast<size_t>(c)]);
    f.push_back(SbAfterPrefix(r.col[COL_SHOWPRICE]));
    f.push_back(SbWithoutLast(r.col[COL_DISCRATE]));
    f.push_back(SbAfterPrefix(r.col[COL_DISCPRICE]));
    for (int c : {COL_AMOUNT, COL_REMARK, COL_PIC, COL_ITEMID, COL_PRODID, COL_COST, COL_BONUS, COL_FLAG, COL_SNO})
        f.push_back(r.col[static_cast<size_t>(c)]);
    for (const char* k : kSbEditorExtraKeys) f.push_back(SbKey(r.extra, k));
    f.push_back(r.col[COL_ROWID]);
    f.push_back(r.col[COL_DEDUCT]);
    return f;
}

void CSaleBillLines::CommitQuantity(int row, const CString& text)
{
    if (row < 0 || row >= RowCount()) return;
    SaleLineRow& r = m_rows[static_cast<size_t>(row)];
    // A typed quantity is in the shown unit; the coefficient and the discounted price go along so
    // that the base count and the amount are renewed with it.
    const auto cells = vel::billedit::QuantityChanged(SbNum(text), SbNum(r.col[COL_COEF]),
                                                      SbNum(SbAfterPrefix(r.col[COL_DISCPRICE])));
    r.col[COL_SHOWCOUNT] = cells.showCount;
    r.col[COL_COUNT] = cells.count;
    r.col[COL_AMOUNT] = cells.amount;
}

void CSaleBillLines::CommitDiscountPrice(int row, const CString& text)
{
    if (row < 0 || row >= RowCount()) return;
    SaleLineRow& r = m_rows[static_cast<size_t>(row)];
    // The typed value itself prices the line; the cell shows it rounded.
    const double t = SbNum(text);
    const CString p = SbPrice(t);
    r.col[COL_DISCPRICE] = CString(kDiscPrefix) + p;
    const auto cells = vel::billedit::DiscountPriceChanged(t, p, SbNum(SbAfterPrefix(r.col[COL_SHOWPRICE])),
                                                           SbNum(r.col[COL_COEF]), SbNum(r.col[COL_SHOWCOUNT]), true);
    // When the calculation adopts the typed price as the list price, the shown and the base price
    // have to follow, or the rate would refer to a price the row no longer shows.
    if (cells.adopted) {
        r.col[COL_SHOWPRICE] = CString(kPricePrefix) + cells.listPrice;
        r.col[COL_PRICE] = cells.basePrice;
    }
    // Stored as it comes, with its percent sign: SaveLines and EditorFields cut the last character
    // off this cell.
    r.col[COL_DISCRATE] = cells.rate;
    r.col[COL_AMOUNT] = cells.amount;
}

void CSaleBillLines::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount()) return;
    m_rows.erase(m_rows.begin() + row);
    // Only the rows from the deleted one on have moved, so only they are numbered again.
    for (int i = row; i < RowCount(); ++i) m_rows[static_cast<size_t>(i)].col[COL_NO].Format(L"%d", i + 1);
}

// The row stays in the grid as a blank one, and the columns before COL_PIC keep their texts.
// AddLine can fill it later.
void CSaleBillLines::ClearRow(int row)
{
    if (row < 0 || row >= RowCount()) return;
    for (int c = COL_PIC; c < COL_COUNT_ALL; ++c) m_rows[static_cast<size_t>(row)].col[static_cast<size_t>(c)].Empty();
}

// Blank rows are left out of both sums. The quantity summed is the one in the shown unit.
void CSaleBillLines::Totals(CString& count, CString& amount) const
{
    vel::billedit::CTotals sums;
    for (const SaleLineRow& r : m_rows)
        if (r.HasProduct()) sums.Add(r.col[COL_SHOWCOUNT], r.col[COL_AMOUNT]);
    count = sums.Count();
    amount = sums.Amount();
}

bool CSaleBillLines::AnyProduct() const
{
    for (const SaleLineRow& r : m_rows)
        if (r.HasProduct()) return true;
    return false;
}

// Builds 23 fields per row in a fixed order that the save relies on. A blank row gives 23 empty
// texts instead of being skipped, since dropping it would shift the later rows against Extras().
std::vector<std::vector<CString>> CSaleBillLines::SaveLines(const CString& doses) const
{
    std::vector<std::vector<CString>> out;
    for (const SaleLineRow& r : m_rows) {
        std::vector<CString> f(23);
        if (r.HasProduct()) {
            f[0] = r.col[COL_NAME];
            f[1] = r.col[COL_PROP];
            f[2] = r.col[COL_UNIT];
            f[3] = r.col[COL_SHOWUNIT];
            f[4] = r.col[COL_COEF];
            f[5] = r.col[COL_COUNT];
            f[6] = r.col[COL_SHOWCOUNT];
            f[7] = r.col[COL_PRICE];
            f[8] = SbAfterPrefix(r.col[COL_SHOWPRICE]);
            // The rate goes back from percentage to fraction: "95.0%" becomes "0.9500".
            f[9].Format(L"%.04lf", SbNum(SbWithoutLast(r.col[COL_DISCRATE])) / 100);
            f[10] = SbAfterPrefix(r.col[COL_DISCPRICE]);
            f[11] = r.col[COL_AMOUNT];
            f[12] = r.col[COL_REMARK];
            f[13] = r.col[COL_PIC];
            f[14] = r.col[COL_ITEMID];
            f[15] = r.col[COL_PRODID];
            f[16] = doses;
            f[17] = r.col[COL_COST];
            f[18] = r.col[COL_BONUS];
            f[19] = r.col[COL_FLAG];
            f[20] = r.col[COL_SNO];
            f[21] = r.col[COL_ROWID];
            f[22] = r.col[COL_DEDUCT];
        }
        out.push_back(std::move(f));
    }
    return out;
}

// One object per row in grid order, blank rows included, to match SaveLines.
std::vector<Json::Value> CSaleBillLines::Extras() const
{
    std::vector<Json::Value> out;
    out.reserve(m_rows.size());
    for (const SaleLineRow& r : m_rows) out.push_back(r.extra);
    return out;
}

// Joins the cells that identify the content of the product rows, for comparing two states of the
// bill. The separator after each cell keeps "1" and "23" apart from "12" and "3".
CString CSaleBillLines::SnapshotText() const
{
    CString s;
    for (const SaleLineRow& r : m_rows) {
        if (!r.HasProduct()) continue;
        for (int c : {COL_SHOWCOUNT, COL_SHOWUNIT, COL_AMOUNT, COL_REMARK, COL_ITEMID, COL_PRODID, COL_COST, COL_BONUS,
                      COL_FLAG, COL_SNO})
            s += r.col[static_cast<size_t>(c)] + L"\x1f";
    }
    return s;
}

// Returns one part more than there are separators: "a,,b" split at the comma gives "a", an empty
// part and "b". Empty text gives a single empty part, so the result is never empty.
std::vector<CString> SplitText(const CString& text, wchar_t sep)
{
    std::vector<CString> out;
    int start = 0;
    for (;;) {
        const int at = text.Find(sep, start);
        if (at < 0) {
            out.push_back(text.Mid(start));
            return out;
        }
        out.push_back(text.Mid(start, at - start));
        start = at + 1;
    }
}

// The amount is for one dose, so 12.5 with 3 doses gives "37.50".
CString RecalledReceived(double discounted, double doses, bool recall)
{
    if (!recall) return L"0";
    CString s;
    s.Format(L"%.02lf", discounted * doses);
    return s;
}

// The balance of a stored bill has already been lowered by its old deduction, which is therefore
// added back: 50 left and 30 deducted before allow up to 80. An ID of "0" or empty text counts as
// a new bill and gets the balance alone.
double DeductLimit(double balance, double oldDeduct, const CString& saleID)
{
    return balance + (std::wcstol(saleID.GetString(), nullptr, 10) > 0 ? oldDeduct : 0);
}

// Positive when the bill lies in the past, negative when it lies ahead. Rounding to whole seconds
// first keeps exactly eight days from falling just short in floating point; the division then cuts
// toward zero, so 7 days and 23 hours give 7.
long long DaysApart(const COleDateTime& billDate, const COleDateTime& now)
{
    const double secs = (now - billDate).GetTotalSeconds();
    const double rounded = secs >= 0 ? std::floor(secs + 0.5) : std::ceil(secs - 0.5);
    return static_cast<long long>(rounded / 86400.0);
}

} // namespace vel::saleeditor
