// One row of CVelListCtrlNew as CVelListCtrlData builds it: compact cells
// and one text area, its full records (tagLISTCTRLDATA) made only when
// something asks for them. Copies name the same row; the list it is bound to
// owns it.
#pragma once

#include "VelListCtrl.h"

namespace vel::lists {
struct ListRow;
}

class CVelListRow {
public:
    CVelListRow() = default;
    explicit CVelListRow(vel::lists::ListRow* row) : m_row(row) {}

    // The row's records, made on first use; from then on they hold the row,
    // and freeing them (VelFreeListRecords) frees the row.
    operator tagLISTCTRLDATA*() const;

    vel::lists::ListRow* Row() const { return m_row; }

private:
    vel::lists::ListRow* m_row = nullptr;
};
