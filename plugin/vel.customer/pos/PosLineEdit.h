// What both cashiers do to the lines of the bill: the first steps of adding
// a product, the line-change dialog (count on F6, price on F2), the count
// typed over a count cell, deleting the selected line and choosing the
// member whose prices the lines take. The keyboard and the touch cashier
// keep the same cells at other columns; each names its own in a
// SaleLineColumns and befriends CashierLineEdit, whose steps use the
// window's own list, tips and totals.
#pragma once

#include "CppSQLite3U.h"
#include "PosSaleLines.h"
#include "SalePosBillDialogs.h"

#include <algorithm>
#include <functional>

namespace vel::pos {

// The product of a scanned code; a scale code (13 digits or more) that no
// product has finds the product of its digits 3 to 7, weighed as its digits
// 8 to 12 say.
CppSQLite3Query ProductOfCode(CCustomerBLL& bll, const CString& code, bool& weighed, double& weight);
// The customer's own price of the product, or 0 when there is none; rate
// gets the customer's discount rate, "100.00" without a price.
double CustomerPriceOf(CCustomerBLL& bll, const CString& cust, const CString& prodID, const CString& itemID,
                       CString& rate);
// The serial numbers the serials dialog takes for a serial-number product,
// joined by ","; false when none were given.
bool AskSerials(CWnd* parent, CString& serials, int& count);
// A new line's count and its text: the weight of a scale code, the number
// of serials of a serial-number product, else the count asked for.
double NewLineCount(bool weighed, double weight, int typeFlag, int serials, double count, CString& text);

using LineCellText = std::function<CString(int row, int col)>;
using LineCellWrite = std::function<void(int row, int col, const CString& text)>;

// What the line-change dialog accepted, written to the row it ended on:
// count, price, rate, discounted price, amount and remark.
void WriteChangedLine(const CSalePosBillItemModify& dlg, int row, const LineCellWrite& setCell,
                      const SaleLineColumns& cols);
// A row's new count, as its count and base count, and its amount at the
// row's discounted price.
void WriteLineCount(int row, double count, const LineCellText& cell, const LineCellWrite& setCell,
                    const SaleLineColumns& cols);

struct CashierLineEdit {
    template <class Cashier>
    static LineCellText Reader(Cashier& c)
    {
        return [&c](int r, int col) { return c.CellText(r, col); };
    }
    template <class Cashier>
    static LineCellWrite Writer(Cashier& c)
    {
        return [&c](int r, int col, const CString& text) { c.SetCell(r, col, text); };
    }

    // The dialog opens at the selected line, or the last one when none is.
    template <class Cashier>
    static void Modify(Cashier& c, int nMode, const SaleLineColumns& cols)
    {
        c.HideQtyEdit();
        if (c.RowCount() == 0) {
            c.Tip(L"没有可以修改的货品！");
            return;
        }
        int row = c.SelectedRow();
        if (row < 0) row = c.RowCount() - 1;
        CSalePosBillItemModify dlg(&c);
        dlg.m_nMode = nMode;
        dlg.m_nCount = c.RowCount();
        dlg.m_nIndex = row;
        dlg.SetLines(BuildEditLines(c.RowCount(), Reader(c), cols));
        if (dlg.DoModal() != IDOK) return;
        row = dlg.m_nIndex;
        if (row < 0 || row >= c.RowCount()) return;
        WriteChangedLine(dlg, row, Writer(c), cols);
        c.UpdateTotals();
    }

    // The number edit's text, as it changes, is the count of its row.
    template <class Cashier>
    static void CountTyped(Cashier& c, const SaleLineColumns& cols)
    {
        if (c.RowCount() == 0 || !c.m_qty.IsWindowVisible() || c.m_nQtyRow >= c.RowCount()) return;
        CString text;
        c.m_qty.GetWindowText(text);
        WriteLineCount(c.m_nQtyRow, CellNum(text), Reader(c), Writer(c), cols);
        c.UpdateTotals();
    }

    // The lines after the removed one are numbered again and the one now in
    // its place is selected; removed(row) runs right after the removal.
    template <class Cashier, class Removed>
    static void DeleteSelected(Cashier& c, int rowNoCol, Removed removed)
    {
        c.HideQtyEdit();
        const int row = c.SelectedRow();
        if (row < 0) return;
        c.m_list.DeleteItem(row);
        removed(row);
        for (int r = row; r < c.RowCount(); ++r) {
            CString no;
            no.Format(L"%d", r + 1);
            c.SetCell(r, rowNoCol, no);
        }
        c.SelectRow(std::min(row, c.RowCount() - 1));
        c.UpdateTotals();
    }

    // A member found by name, card or mobile number becomes the bill's
    // customer and the lines take their prices.
    template <class Cashier>
    static void ChooseMember(Cashier& c)
    {
        CSalePosBillVipCard dlg(&c);
        if (dlg.DoModal() != IDOK) return;
        CString text = dlg.GetCustName();
        text.Trim();
        const CString name = text.IsEmpty() ? CString() : c.m_bll.FindCustName(text);
        if (name.IsEmpty()) {
            c.Tip(L"该客户（会员）不存在，请重新输入！");
            return;
        }
        c.m_cust.SetWindowTextW(name);
        if (c.RowCount() > 0) c.RepriceLines();
    }
};

} // namespace vel::pos
