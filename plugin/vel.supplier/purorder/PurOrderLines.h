// The lines of a purchase order as its editor's grid shows them, without a
// window: 21 texts per row, a line from the line editor put in place, the
// stored lines, the lines proposed from low stock or from a sale order, the
// in-place count, the totals and what a save and the line editor read back.
#pragma once

#include "AfxWin.h"
#include "CppSQLite3U.h"
#include "PurBillLine.h"

#include <array>
#include <vector>

namespace vel::purorder {

enum OrderCol {
    OC_NO = 0, OC_PIC, OC_NAME, OC_PROP, OC_COUNT, OC_SHOWCOUNT, OC_UNIT, OC_SHOWUNIT, OC_COEF, OC_PRICE,
    OC_SHOWPRICE, OC_DISCPRICE, OC_DISCRATE, OC_AMOUNT, OC_REMARK, OC_ADD, OC_MODIFY, OC_DELETE, OC_ITEMID,
    OC_PRODID, OC_ROWID, OC_COUNT_ALL
};

struct OrderRow {
    std::array<CString, OC_COUNT_ALL> col;
    bool HasProduct() const { return !col[OC_NAME].IsEmpty(); }
};

class CPurOrderLines {
public:
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const OrderRow& Row(int n) const { return m_rows.at(static_cast<size_t>(n)); }
    CString Cell(int row, int col) const;
    void Clear() { m_rows.clear(); }

    // A line into row atRow (a row of its own at the end for atRow < 0 or
    // beyond the last row); a replaced row keeps its number and loses its
    // order row id. The row it went to.
    int PutLine(int atRow, const vel::purline::PurBillLine& line);
    // One stored line of the order query; links only on a draft.
    void AddStored(CppSQLite3Query& q, bool links);
    // One product below its low-stock level: the missing count in its base
    // unit at its purchase price.
    void AddLowStock(CppSQLite3Query& q);
    // One line of a customer's sale order at the purchase price of its unit.
    void AddSaleOrderLine(CppSQLite3Query& q);

    // The 16 texts the line editor loads a row with.
    std::vector<CString> EditorFields(int row) const;
    // A typed count in the shown unit: the base count and the amount follow.
    void CommitCount(int row, const CString& text);
    // Removes the row; the later rows are numbered again.
    void DeleteRow(int row);
    // Empties columns 1 to 20; the row keeps its number.
    void ClearRow(int row);

    // Over the rows with a product: count (count decimals), amount (2).
    void Totals(CString& count, CString& amount) const;
    bool AnyProduct() const;
    // 17 texts per row, all empty for a row without a product.
    std::vector<std::vector<CString>> SaveLines() const;
    CString ContentKey() const;

private:
    OrderRow& NewRow();
    std::vector<OrderRow> m_rows;
};

} // namespace vel::purorder
