// The lines of a sale order as its editor lists them, without a window: 25
// texts per row with the row's extra values, the line editor's lines taken
// in, the in-place quantity, totals, the records the save hands over and the
// sale-bill line document an order is shipped with.
#pragma once

#include "AfxWin.h"
#include "CppSQLite3U.h"

#include <json/json.h>

#include <array>
#include <vector>

namespace vel::order {

enum OrderCol {
    OC_NO = 0, OC_PIC, OC_NAME, OC_PROP, OC_COUNT, OC_SHOWCOUNT, OC_UNIT, OC_SHOWUNIT, OC_COEF, OC_PRICE,
    OC_SHOWPRICE, OC_DISCPRICE, OC_DISCRATE, OC_AMOUNT, OC_REMARK, OC_ADD, OC_MODIFY, OC_DELETE, OC_ITEMID,
    OC_PRODID, OC_COST, OC_BONUS, OC_FLAG, OC_SNO, OC_ROWID, OC_COUNT_ALL
};

extern const wchar_t kOrderDefaultPic[];

struct OrderRow {
    std::array<CString, OC_COUNT_ALL> col;
    Json::Value extra = Json::Value(Json::objectValue);
    bool HasProduct() const { return !col[OC_NAME].IsEmpty(); }
};

class COrderLines {
public:
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const OrderRow& Row(int n) const { return m_rows.at(static_cast<size_t>(n)); }
    CString Cell(int row, int col) const;
    void Clear() { m_rows.clear(); }
    void Append(OrderRow row);

    // Element 0 of the line editor's array into row atRow, or a new row at
    // the end for atRow < 0; the row it went to.
    int PutLine(int atRow, const Json::Value& array);
    // One stored line of the editor's query (GetSaleOrderBillDetailQ).
    void AddStored(CppSQLite3Query& q);

    // The 36 texts the line editor shows a row with.
    std::vector<CString> EditorFields(int row) const;
    // A typed quantity: base quantity and amount follow.
    void CommitQuantity(int row, const CString& text);
    void DeleteRow(int row);
    void ClearRow(int row);

    void Totals(CString& count, CString& amount) const;
    bool AnyProduct() const;
    // 17 texts per row with a product, the row key left to the save.
    std::vector<std::vector<CString>> SaveLines() const;
    std::vector<Json::Value> Extras() const;
    CString ContentKey() const;

private:
    std::vector<OrderRow> m_rows;
};

// The rows of GetSaleOrder2BillItem as the line document a sale bill takes
// (what is left to deliver on each line).
Json::Value SaleBillDocument(CppSQLite3Query& q);
// The extension values of the query's current order line (SKU values,
// second unit, card amounts and dates, serial-number flag) into a sale line.
void AddLineExtension(Json::Value& line, CppSQLite3Query& q);

} // namespace vel::order
