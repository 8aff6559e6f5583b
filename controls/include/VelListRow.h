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

// While one lives, the memory of rows freed is kept for the rows made next
// rather than given back: a list emptied and filled again writes its new
// rows into the old rows' pages, which the system need not clear again. What
// is still unused goes back when the last one ends.
class CVelListRowReuse {
public:
    CVelListRowReuse();
    ~CVelListRowReuse();
    CVelListRowReuse(const CVelListRowReuse&) = delete;
    CVelListRowReuse& operator=(const CVelListRowReuse&) = delete;
};
