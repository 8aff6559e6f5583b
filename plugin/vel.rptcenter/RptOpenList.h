// A report list whose cells (text and colours) can be read back, as the
// pages' row handlers and their tests need.
#pragma once

#include "VelListCtrl.h"
#include "VelListCtrlNew.h"

template <class List> class CRptOpenList : public List {
public:
    // The cell's record; null out of range.
    tagLISTCTRLDATA* CellAt(int row, int col) const { return this->Cell(row, col); }
    CString TextAt(int row, int col) const
    {
        const tagLISTCTRLDATA* c = CellAt(row, col);
        return c ? c->strText : CString();
    }
    int Rows() const { return this->RowCount(); }
};
