/*
 * Holds the steps of adding and changing a bill line that need no knowledge of the window's type.
 * Lookups go to the CCustomerBLL passed in, and cells are reached through the caller's read and
 * write functions at the columns it names, so one body serves differing grids.
 */
#include "PosLineEdit.h"

#include "CustomerBLL.h"
#include "Util.h"

namespace vel::pos {

CppSQLite3Query ProductOfCode(CCustomerBLL& bll, const CString& code, bool& weighed, double& weight)
{
    CppSQLite3Query prod = bll.GetProdByCodeQ(code);
    if (!prod.eof() || code.GetLength() < 13) return prod;
    // Let go first: the scale code's product is then looked up with the same
    // prepared statement.
    prod.finalize();
    // For "2101234015006" the product looked up is "01234" and the weight is read from "01500".
    // The weight outputs are set only when that product exists.
    CppSQLite3Query byScale = bll.GetProdByCodeQ(code.Mid(2, 5));
    if (!byScale.eof()) {
        weighed = true;
        weight = CUtil::GetScaleDouble(code.Mid(7, 5));
    }
    return byScale;
}

double CustomerPriceOf(CCustomerBLL& bll, const CString& cust, const CString& prodID, const CString& itemID,
                       CString& rate)
{
    if (cust.IsEmpty()) return 0;
    const double p = CellNum(bll.GetCustProdPrice(cust, prodID, itemID, L"", rate));
    if (p > 0) return p;
    // Set again because the lookup was handed rate and may have changed it.
    rate = L"100.00";
    return 0;
}

bool AskSerials(CWnd* parent, CString& serials, int& count)
{
    CSalePosBillSnoDlg dlg(parent);
    dlg.DoModal();
    CStringArray parts;
    CUtil::splitString(dlg.m_strSNO, ',', parts);
    serials = CUtil::GetArraySizeNotEmpty(parts, count);
    return !serials.IsEmpty() && count >= 1;
}

double NewLineCount(bool weighed, double weight, int typeFlag, int serials, double count, CString& text)
{
    if (weighed) {
        text = CellCount(weight);
        return weight;
    }
    // Bit 8 of the type flag marks a product counted by its serials; a weight takes precedence
    // over it.
    if (typeFlag & 8) {
        text.Format(L"%d", serials);
        return serials;
    }
    text = CellCount(count);
    return count;
}

void WriteChangedLine(const CSalePosBillItemModify& dlg, int row, const LineCellWrite& setCell,
                      const SaleLineColumns& cols)
{
    setCell(row, cols.count, CellCount(dlg.m_dCount));
    setCell(row, cols.baseCount, CellCount(dlg.m_dCount));
    setCell(row, cols.price, CellPrice(dlg.m_dPrice));
    setCell(row, cols.basePrice, CellPrice(dlg.m_dPrice));
    setCell(row, cols.rate, CellMoney(dlg.m_dDiscRate) + L"%");
    setCell(row, cols.discPrice, CellPrice(dlg.m_dDiscPrice));
    setCell(row, cols.amount, CellMoney(dlg.m_dDiscPrice * dlg.m_dCount));
    setCell(row, cols.remark, dlg.GetRemark());
}

void WriteLineCount(int row, double count, const LineCellText& cell, const LineCellWrite& setCell,
                    const SaleLineColumns& cols)
{
    const CString text = CellCount(count);
    setCell(row, cols.count, text);
    setCell(row, cols.baseCount, text);
    // Multiplies by the count as shown: at two decimals 1.234 becomes "1.23", and at a price of 10
    // the amount is 12.30.
    setCell(row, cols.amount, CellMoney(CellNum(cell(row, cols.discPrice)) * CellNum(text)));
}

} // namespace vel::pos
