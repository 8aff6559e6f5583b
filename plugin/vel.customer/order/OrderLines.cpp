/*
 * Holds the lines of a sale order as text cells plus a JSON object of extra values, and converts
 * them between their forms. Lines come in from the line editor as JSON or from a database row;
 * they go out as fields for the editor, as values for the save, and as a JSON document for a sale
 * bill. Rows without a product may stay in the list but are skipped by totals, saving, extras and
 * the content key. SaveLines and Extras must keep the same filter, because their results are
 * paired by position.
 */
#include "OrderLines.h"

#include "BillGridMath.h"
#include "CharsetTransfer.h"
#include "Util.h"
#include "saleeditor/SaleBillLines.h"

#include <cwchar>

namespace vel::order {

const wchar_t kOrderDefaultPic[] = L"\\images\\ProdDeft.jpg";

namespace {

// Counts and prices follow the decimal settings, while money has two places. Values read from the
// database go through these helpers, so equal values also look equal as text.
CString OlCount(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot(), 0); }
CString OlPrice(double v) { return CUtil::GetFormatString(v, CUtil::GetPriceDecimalDot(), 0); }
CString OlMoney(double v) { return CUtil::GetFormatString(v, 2, 0); }
double OlNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

// The default is used only when the key is absent; a key that is present but empty does not bring
// it in. The object test comes first because looking up a member in a JSON value of another kind
// throws.
CString OlKey(const Json::Value& line, const char* key, const wchar_t* def = L"")
{
    if (!line.isObject() || !line.isMember(key)) return def;
    return vel::saleeditor::JsonText(line[key]);
}

std::string OlUtf8(const CString& s) { return CCharsetTransfer::UnicodeStringToUtf8String(s); }
CString OlWide(const char* s) { return CCharsetTransfer::UTF8ToUnicodeString(s); }

void OlLinks(OrderRow& r)
{
    r.col[OC_ADD] = L"新增";
    r.col[OC_MODIFY] = L"修改";
    r.col[OC_DELETE] = L"删除";
}

// The extra values a line carries besides its columns, as the line editor
// reads them back.
const char* const kOlEditorExtras[] = {"SKUVal0", "SKUVal1", "SKUVal2", "SKUVal3", "SKUVal4", "SKUVal5",
                                       "SKUVal6", "SKUVal7", "SecUnitName", "SecCount", "SecPrice", "AddAmount",
                                       "FreeAmount", "LeaveAmount", "StartDate", "EndDate"};

} // namespace

// Either index out of range gives an empty text, so callers may pass -1 for "no row".
CString COrderLines::Cell(int row, int col) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= OC_COUNT_ALL) return CString();
    return m_rows[static_cast<size_t>(row)].col[static_cast<size_t>(col)];
}

void COrderLines::Append(OrderRow row)
{
    // RowCount() is still the old count here, so the first row gets number 1. Numbering after the
    // push would be one too high.
    row.col[OC_NO].Format(L"%d", RowCount() + 1);
    OlLinks(row);
    if (row.col[OC_PIC].IsEmpty()) row.col[OC_PIC] = kOrderDefaultPic;
    m_rows.push_back(std::move(row));
}

// Stores the line editor's result and returns the row it went to. With three rows, -1, 3 and 7 all
// add a fourth with number 4, while 1 replaces the second.
int COrderLines::PutLine(int atRow, const Json::Value& array)
{
    // Only the first element is used. Anything but a filled array gives a null value, and the row
    // then gets blank texts and the default picture.
    const Json::Value line = array.isArray() && !array.empty() ? array[0u] : Json::Value();
    const int r = atRow < 0 || atRow > RowCount() ? RowCount() : atRow;
    OrderRow row;
    row.col[OC_NO].Format(L"%d", r + 1);
    row.col[OC_PIC] = OlKey(line, "SalePic", kOrderDefaultPic);
    // Catches a picture key that is present but empty, which OlKey does not replace.
    if (row.col[OC_PIC].IsEmpty()) row.col[OC_PIC] = kOrderDefaultPic;
    row.col[OC_NAME] = OlKey(line, "SaleContent");
    row.col[OC_PROP] = OlKey(line, "SaleProperty");
    row.col[OC_COUNT] = OlKey(line, "SaleCount");
    row.col[OC_SHOWCOUNT] = OlKey(line, "SaleShowCount");
    row.col[OC_UNIT] = OlKey(line, "SaleUnit");
    row.col[OC_SHOWUNIT] = OlKey(line, "SaleShowUnit");
    row.col[OC_COEF] = OlKey(line, "Coffient");
    row.col[OC_PRICE] = OlKey(line, "SalePrice");
    row.col[OC_SHOWPRICE] = OlKey(line, "SaleShowPrice");
    row.col[OC_DISCPRICE] = OlKey(line, "SaleDiscountPrice");
    // The editor sends the bare number and the sign is added here: "85" becomes "85%".
    // EditorFields and SaveLines take it off again.
    row.col[OC_DISCRATE] = OlKey(line, "SaleDiscountRate") + L"%";
    row.col[OC_AMOUNT] = OlKey(line, "SaleAmount");
    row.col[OC_REMARK] = OlKey(line, "Remark");
    OlLinks(row);
    row.col[OC_ITEMID] = OlKey(line, "ProdItemID");
    row.col[OC_PRODID] = OlKey(line, "ProdID");
    row.col[OC_COST] = OlKey(line, "SaleCost");
    row.col[OC_BONUS] = OlKey(line, "Bonus");
    row.col[OC_FLAG] = OlKey(line, "SNOFlag");
    row.col[OC_SNO] = OlKey(line, "SNO");
    // The whole line is kept, not just the keys without a column, so Extras hands all of it to the
    // save. Without an object the row gets an empty one, which can be searched by key.
    row.extra = line.isObject() ? line : Json::Value(Json::objectValue);
    // A replaced row is overwritten completely; no cell or extra value of the old line remains.
    if (r == RowCount()) m_rows.push_back(std::move(row));
    else m_rows[static_cast<size_t>(r)] = std::move(row);
    return r;
}

// Reads the query's current row and does not move it on; stepping is up to the caller. The row
// goes in through Append and so lands at the end.
void COrderLines::AddStored(CppSQLite3Query& q)
{
    auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
    auto num = [&q](const wchar_t* f) { return q.getFloatField(f, 0); };
    OrderRow row;
    row.col[OC_PIC] = str(L"ProdPicture");
    row.col[OC_NAME] = str(L"ProdName");
    row.col[OC_PROP] = str(L"ProdProperty");
    row.col[OC_UNIT] = str(L"UnitName");
    row.col[OC_SHOWUNIT] = str(L"ShowUnitName");
    row.col[OC_COEF] = str(L"Coefficient");
    row.col[OC_COUNT] = OlCount(num(L"ProdCount"));
    row.col[OC_SHOWCOUNT] = OlCount(num(L"ItemOrderCount"));
    row.col[OC_PRICE] = OlPrice(num(L"ProdPrice"));
    row.col[OC_SHOWPRICE] = OlPrice(num(L"ProdShowPrice"));
    // The field is read as a percentage: 85 is shown as "85.00%". SaveLines gives the fraction
    // 0.8500 for it.
    row.col[OC_DISCRATE] = OlMoney(num(L"ProdDiscountRate")) + L"%";
    row.col[OC_DISCPRICE] = OlPrice(num(L"ProdDiscountPrice"));
    row.col[OC_AMOUNT] = OlMoney(num(L"ProdAmount"));
    row.col[OC_REMARK] = str(L"ItemRemark");
    row.col[OC_ITEMID] = str(L"ProdItemID");
    row.col[OC_PRODID] = str(L"ProdID");
    row.col[OC_ROWID] = str(L"RowID");
    row.col[OC_FLAG] = str(L"TypeFlag");
    for (const wchar_t* k : {L"SKUVal0", L"SKUVal1", L"SKUVal2", L"SKUVal3", L"SKUVal4", L"SKUVal5", L"SKUVal6",
                             L"SKUVal7", L"SecUnitName", L"StartDate", L"EndDate"})
        row.extra[OlUtf8(k)] = OlUtf8(str(k));
    row.extra["SecCount"] = OlUtf8(OlCount(num(L"SecCount")));
    row.extra["SecPrice"] = OlUtf8(OlPrice(num(L"SecPrice")));
    for (const wchar_t* k : {L"AddAmount", L"FreeAmount", L"LeaveAmount"}) row.extra[OlUtf8(k)] = OlUtf8(OlMoney(num(k)));
    Append(std::move(row));
}

// The editor gets a plain list read by position: nine cells, the discount rate, ten more cells and
// the sixteen extras, 36 in all. An invalid row gives an empty list, so check the size before
// using an index.
std::vector<CString> COrderLines::EditorFields(int row) const
{
    std::vector<CString> f;
    if (row < 0 || row >= RowCount()) return f;
    const OrderRow& r = Row(row);
    // The empty case is split off because the length minus one would be -1 there.
    const CString rate = r.col[OC_DISCRATE].IsEmpty() ? CString() : r.col[OC_DISCRATE].Left(r.col[OC_DISCRATE].GetLength() - 1);
    for (int c : {OC_NAME, OC_PROP, OC_UNIT, OC_SHOWUNIT, OC_COEF, OC_COUNT, OC_SHOWCOUNT, OC_PRICE, OC_SHOWPRICE})
        f.push_back(r.col[static_cast<size_t>(c)]);
    f.push_back(rate);
    for (int c : {OC_DISCPRICE, OC_AMOUNT, OC_REMARK, OC_PIC, OC_ITEMID, OC_PRODID, OC_COST, OC_BONUS, OC_FLAG, OC_SNO})
        f.push_back(r.col[static_cast<size_t>(c)]);
    for (const char* k : kOlEditorExtras) f.push_back(OlKey(r.extra, k));
    return f;
}

// Takes a quantity typed in the shown unit; an empty text counts as 0. Both counts and the amount
// are worked out together from the coefficient and the discounted price, so they stay in step.
// Prices are left alone, and the caller has to refresh grid and totals.
void COrderLines::CommitQuantity(int row, const CString& text)
{
    if (row < 0 || row >= RowCount()) return;
    OrderRow& r = m_rows[static_cast<size_t>(row)];
    const auto cells = vel::billedit::QuantityChanged(text.IsEmpty() ? 0 : OlNum(text), OlNum(r.col[OC_COEF]),
                                                      OlNum(r.col[OC_DISCPRICE]));
    r.col[OC_SHOWCOUNT] = cells.showCount;
    r.col[OC_COUNT] = cells.count;
    r.col[OC_AMOUNT] = cells.amount;
}

void COrderLines::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount()) return;
    m_rows.erase(m_rows.begin() + row);
    // The rows behind the deleted one have moved up. After deleting the second of four, the old
    // numbers 3 and 4 become 2 and 3.
    for (int i = row; i < RowCount(); ++i) m_rows[static_cast<size_t>(i)].col[OC_NO].Format(L"%d", i + 1);
}

void COrderLines::ClearRow(int row)
{
    if (row < 0 || row >= RowCount()) return;
    OrderRow& r = m_rows[static_cast<size_t>(row)];
    // Starts at 1, so the first column is kept. The row itself stays in place, which is why
    // nothing is renumbered.
    for (int c = 1; c < OC_COUNT_ALL; ++c) r.col[static_cast<size_t>(c)].Empty();
}

void COrderLines::Totals(CString& count, CString& amount) const
{
    vel::billedit::CTotals sums;
    for (const OrderRow& r : m_rows)
        if (r.HasProduct()) sums.Add(r.col[OC_SHOWCOUNT], r.col[OC_AMOUNT]);
    count = sums.Count();
    amount = sums.Amount();
}

bool COrderLines::AnyProduct() const
{
    for (const OrderRow& r : m_rows)
        if (r.HasProduct()) return true;
    return false;
}

// Gives 17 values per line in a fixed order, the last one empty. The save reads them by position,
// so the order must not change on this side alone.
std::vector<std::vector<CString>> COrderLines::SaveLines() const
{
    std::vector<std::vector<CString>> out;
    for (const OrderRow& r : m_rows) {
        if (!r.HasProduct()) continue;
        const CString& rateCell = r.col[OC_DISCRATE];
        CString rate;
        // Cuts off the percent sign and turns the percentage into a fraction: "85.00%" gives
        // 0.8500. An empty cell is left uncut and gives 0.0000.
        rate.Format(L"%.04lf", OlNum(rateCell.IsEmpty() ? rateCell : rateCell.Left(rateCell.GetLength() - 1)) / 100);
        out.push_back({r.col[OC_NAME], r.col[OC_PROP], r.col[OC_UNIT], r.col[OC_SHOWUNIT], r.col[OC_COEF],
                       r.col[OC_COUNT], r.col[OC_SHOWCOUNT], r.col[OC_PRICE], r.col[OC_SHOWPRICE], rate,
                       r.col[OC_DISCPRICE], r.col[OC_AMOUNT], r.col[OC_REMARK], r.col[OC_PIC], r.col[OC_ITEMID],
                       r.col[OC_PRODID], CString()});
    }
    return out;
}

std::vector<Json::Value> COrderLines::Extras() const
{
    // One per saved line, so that the save pairs each line with its own.
    std::vector<Json::Value> out;
    for (const OrderRow& r : m_rows)
        if (r.HasProduct()) out.push_back(r.extra);
    return out;
}

// Joins the cells whose change counts as an edit. Name, property and price are not among them; a
// new price shows up through the amount.
CString COrderLines::ContentKey() const
{
    CString key;
    for (const OrderRow& r : m_rows) {
        if (!r.HasProduct()) continue;
        // The separator keeps neighbouring cells apart: without it "1" and "23" would give the
        // same key as "12" and "3".
        for (int c : {OC_SHOWCOUNT, OC_SHOWUNIT, OC_AMOUNT, OC_REMARK, OC_ITEMID, OC_PRODID})
            key += r.col[static_cast<size_t>(c)] + L"\x1f";
    }
    return key;
}

Json::Value SaleBillDocument(CppSQLite3Query& q)
{
    Json::Value doc(Json::arrayValue);
    // A query without fields gives an empty array instead of a read on a result that has no rows.
    if (q.numFields() == 0) return doc;
    for (; !q.eof(); q.nextRow()) {
        auto str = [&q](const wchar_t* f) { return OlUtf8(q.getStringField(f, L"")); };
        auto num = [&q](const wchar_t* f) { return q.getFloatField(f, 0); };
        // What is still to be shipped: 10 ordered and 4 received leave 6. The same figure goes
        // into the base count and the shown count.
        const std::string left = OlUtf8(OlCount(num(L"OrderCount") - num(L"RecCount")));
        Json::Value l(Json::objectValue);
        // The keys from here on are largely those PutLine reads, so both directions use one
        // vocabulary. OrderID and RowID tie each line back to the order it came from.
        l["SaleContent"] = str(L"ProdName");
        l["SalePic"] = str(L"Img");
        l["SaleProperty"] = str(L"ProdProperty");
        l["SaleUnit"] = str(L"UnitName");
        l["SaleShowUnit"] = str(L"ShowUnitName");
        l["Coffient"] = str(L"Coefficient");
        l["SaleCount"] = left;
        l["SaleShowCount"] = left;
        l["SalePrice"] = str(L"ProdPrice");
        l["SaleShowPrice"] = str(L"ProdShowPrice");
        l["SaleDiscountRate"] = str(L"ProdDiscountRate");
        l["SaleDiscountPrice"] = str(L"ProdDiscountPrice");
        l["SaleAmount"] = str(L"ProdAmount");
        l["Remark"] = str(L"Remark");
        l["ProdItemID"] = str(L"ProdItemID");
        l["ProdID"] = str(L"ProdID");
        l["OrderID"] = str(L"OrderID");
        l["RowID"] = str(L"RowID");
        l["CustName"] = str(L"CompanyName");
        l["SendAddr"] = str(L"SendAddr");
        AddLineExtension(l, q);
        doc.append(l);
    }
    return doc;
}

// Adds the extension values of the query's current row to a line that already exists; keys of the
// same name are overwritten. The query is not moved on.
void AddLineExtension(Json::Value& line, CppSQLite3Query& q)
{
    auto str = [&q](const wchar_t* f) { return OlUtf8(q.getStringField(f, L"")); };
    auto num = [&q](const wchar_t* f) { return q.getFloatField(f, 0); };
    for (const char* k : {"SKUVal0", "SKUVal1", "SKUVal2", "SKUVal3", "SKUVal4", "SKUVal5", "SKUVal6", "SKUVal7",
                          "SecUnitName", "StartDate", "EndDate"})
        line[k] = str(OlWide(k).GetString());
    line["SecCount"] = OlUtf8(OlCount(num(L"SecCount")));
    line["SecPrice"] = OlUtf8(OlPrice(num(L"SecPrice")));
    // The column is named TypeFlag in the database but SNOFlag in the JSON, the key from which
    // PutLine fills the flag cell.
    line["SNOFlag"] = str(L"TypeFlag");
    line["SNO"] = "";
    // The same names serve as JSON keys and as column names, so each is widened for the query. The
    // amounts get two decimals, as in AddStored.
    for (const char* k : {"AddAmount", "FreeAmount", "LeaveAmount"}) line[k] = OlUtf8(OlMoney(num(OlWide(k).GetString())));
}

} // namespace vel::order
