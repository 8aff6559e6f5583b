// The lines of the bill in the sale-bill editor and the bill's amounts,
// without a window: 26 texts per line as the list shows them, each line with
// its extra fields, the merge of an arriving line into an equal one, the
// in-place edits of a quantity or a discounted price, the totals and the
// whole-bill discount. The window mirrors the rows into its list.
#pragma once

#include "AfxWin.h"
#include "BillGridMath.h"

#include <json/json.h>

#include <array>
#include <vector>

namespace vel::saleeditor {

enum LineCol {
    COL_NO = 0, COL_PIC, COL_NAME, COL_PROP, COL_COUNT, COL_SHOWCOUNT, COL_UNIT, COL_SHOWUNIT, COL_COEF, COL_PRICE,
    COL_SHOWPRICE, COL_DISCPRICE, COL_DISCRATE, COL_AMOUNT, COL_REMARK, COL_ADD, COL_MODIFY, COL_DELETE, COL_ITEMID,
    COL_PRODID, COL_COST, COL_BONUS, COL_FLAG, COL_SNO, COL_ROWID, COL_DEDUCT, COL_COUNT_ALL
};

extern const wchar_t kDefaultPic[];
extern const wchar_t kPricePrefix[];    // "原："
extern const wchar_t kDiscPrefix[];     // "折："

// A line's row: the texts of the columns and its extra fields. The extras
// travel with the row, so they stay with their line whatever is inserted or
// deleted.
struct SaleLineRow {
    std::array<CString, COL_COUNT_ALL> col;
    Json::Value extra = Json::Value(Json::objectValue);
    bool HasProduct() const { return !col[COL_NAME].IsEmpty(); }
};

// What adding one line did.
struct AddResult {
    int row = -1;         // the row written or merged into
    bool merged = false;
    bool selectLast = true; // bNewModel "1"
};

// A JSON value read as text: null empty, integers in decimal, strings as
// they are, booleans "true"/"false"; reals with up to 15 significant digits.
CString JsonText(const Json::Value& v);

// The parts of a text cut at sep, empty parts kept.
std::vector<CString> SplitText(const CString& text, wchar_t sep);

class CSaleBillLines {
public:
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const SaleLineRow& Row(int n) const { return m_rows.at(static_cast<size_t>(n)); }
    CString Cell(int row, int col) const;
    void SetCell(int row, int col, const CString& text);
    const Json::Value& Extra(int row) const { return Row(row).extra; }
    void Clear() { m_rows.clear(); }
    // A row built elsewhere (a stored or a purchase-bill line), at the end.
    void Append(SaleLineRow row);

    // One line from the line editor, the barcode entry, the import or a
    // card dialog: element 0 of the array; atRow < 0 appends. A line equal
    // to a filled row (product and item, shown unit, discounted price,
    // serial numbers, remark) adds its quantities to that row instead.
    AddResult AddLine(int atRow, const Json::Value& array);
    // All lines at once (an order handed over): replaces every row; false
    // and nothing changed for an empty or unparsed array. custName gets the
    // last line's customer.
    bool ReplaceAll(const Json::Value& array, CString& custName);

    // The 38 texts the line editor loads a row with.
    std::vector<CString> EditorFields(int row) const;

    // In-place edits of column 5 (quantity) and 11 (discounted price).
    void CommitQuantity(int row, const CString& text);
    void CommitDiscountPrice(int row, const CString& text);

    void DeleteRow(int row);
    // Empties columns 1 to 25; the row and its extras stay.
    void ClearRow(int row);

    // Totals over the rows with a product: count (count decimals), amount (2).
    void Totals(CString& count, CString& amount) const;
    bool AnyProduct() const;

    // The save's line records: 23 texts per row (a blank row all empty).
    std::vector<std::vector<CString>> SaveLines(const CString& doses) const;
    std::vector<Json::Value> Extras() const;
    // The lines' part of the change check.
    CString SnapshotText() const;

private:
    std::vector<SaleLineRow> m_rows;
};

// Whole-bill amounts, as every bill editor works them out.
using vel::billedit::DiscountedAmount;
using vel::billedit::RateFromDiscounted;
// The received amount the totals recalculation writes: A × doses, or "0"
// when SALERECALL is off.
CString RecalledReceived(double discounted, double doses, bool recall);
// The balance deduction the balance window suggests.
inline double SuggestedDeduct(double discounted, double received, double balance)
{
    return vel::billedit::BalanceCover(discounted, received, balance);
}
// The most a bill may take from the prepaid balance.
double DeductLimit(double balance, double oldDeduct, const CString& saleID);
// Whole days from the bill's date to now, rounded to the second.
long long DaysApart(const COleDateTime& billDate, const COleDateTime& now);

} // namespace vel::saleeditor
