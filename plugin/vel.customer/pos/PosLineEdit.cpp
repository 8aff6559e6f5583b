#include "PosLineEdit.h"

namespace vel::pos {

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
    setCell(row, cols.amount, CellMoney(CellNum(cell(row, cols.discPrice)) * CellNum(text)));
}

} // namespace vel::pos
