// The lines of a purchase bill as its editor's grid shows them, without a
// window: 24 texts per row, the merge of an arriving line into an equal
// one, the in-place edits of a count or a discounted price, the totals and
// what a save and the line editor read back. The editor mirrors the rows
// into its grid.
#pragma once

#include "AfxWin.h"
#include "BillGridMath.h"
#include "PurBillLine.h"

#include <array>
#include <vector>

namespace vel::purbill {

enum PurCol {
    COL_NO = 0, COL_PIC, COL_NAME, COL_PROP, COL_COUNT, COL_SHOWCOUNT, COL_UNIT, COL_SHOWUNIT, COL_COEF, COL_PRICE,
    COL_SHOWPRICE, COL_DISCPRICE, COL_DISCRATE, COL_AMOUNT, COL_REMARK, COL_ADD, COL_MODIFY, COL_DELETE, COL_ITEMID,
    COL_PRODID, COL_ORDERID, COL_ROWID, COL_FLAG, COL_SNO, COL_COUNT_ALL
};

extern const wchar_t kDefaultPic[];   // "\images\ProdDeft.jpg"
extern const wchar_t kPricePrefix[];  // "原："
extern const wchar_t kDiscPrefix[];   // "折："

struct PurRow {
    std::array<CString, COL_COUNT_ALL> col;
    bool HasProduct() const { return !col[COL_NAME].IsEmpty(); }
};

struct AddResult {
    int row = -1;
    bool merged = false;
};

class CPurBillLines {
public:
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const PurRow& Row(int n) const { return m_rows.at(static_cast<size_t>(n)); }
    CString Cell(int row, int col) const;
    void Clear() { m_rows.clear(); }
    // A stored line, numbered and linked, at the end.
    void Append(PurRow row);

    // One line; atRow < 0 or = the row count appends. An appended line (or
    // one sent to a row without a product) equal to a row with a product —
    // product and item, shown unit, discounted price, serial numbers, remark
    // — adds its counts to that row; a line sent to a row with a product
    // replaces it.
    AddResult AddLine(int atRow, const vel::purline::PurBillLine& line);
    // All rows from the records; custName gets the last one's supplier.
    void ReplaceAll(const std::vector<vel::purline::PurBillLine>& lines, CString& custName);

    // The 21 texts the line editor loads a row with.
    std::vector<CString> EditorFields(int row) const;

    // In-place edits: the count in the shown unit, the discounted price.
    void CommitCount(int row, const CString& text);
    void CommitDiscountPrice(int row, const CString& text);

    // Removes the row; the later rows are numbered again.
    void DeleteRow(int row);
    // Empties columns 1 to 23; the row stays.
    void ClearRow(int row);

    // Over the rows with a product: count (count decimals), amount (2).
    void Totals(CString& count, CString& amount) const;
    bool AnyProduct() const;
    // The save's lines: 22 texts per row, all empty for a row without a product.
    std::vector<std::vector<CString>> SaveLines() const;
    // The lines' part of the change check.
    CString ContentKey() const;

private:
    std::vector<PurRow> m_rows;
};

// The whole-bill rate in percent, 6 decimals, from an amount after the
// discount (100 when the total is 0).
using vel::billedit::RateFromDiscounted;
// The prepaid balance the balance panel's button proposes: as much as the
// unpaid part of the bill allows.
inline double ProposedBalanceUse(double discounted, double paid, double balance)
{
    return vel::billedit::BalanceCover(discounted, paid, balance);
}
// The most prepaid balance a bill may use: the supplier's balance, plus what
// a saved bill used already.
double BalanceUseLimit(double balance, double usedBefore, const CString& purID);

} // namespace vel::purbill
