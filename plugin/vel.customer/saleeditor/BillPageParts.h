// What the bill editor pages (sale bill, sale order) do alike with their
// windows: the list's row menu, enabling the fields by the lock, and the
// range a bill date is kept in.
#pragma once

#include "AfxWin.h"
#include "VelDateTime.h"

namespace vel::billpage {

enum { ID_ADD_ROW = 1001, ID_EDIT_ROW = 1002, ID_DELETE_ROW = 1003, ID_CLEAR_ROW = 1004 };

// The skinned menu of a line list at the cursor; the choice comes to the
// owner as a command (ID_ADD_ROW .. ID_CLEAR_ROW).
void ShowRowMenu(CWnd* owner);
// Buttons, edits, date pickers, lists, selectors and the line editor's
// panel of the page enabled when it is not locked; labels, the tool bar and
// the extension panels keep their state.
void EnableForLock(CWnd* page, bool locked);
// The picker's date kept between 2000-01-01 and 2099-12-31 (set back into
// the picker when it was outside), and returned.
COleDateTime KeepBillDateInRange(CVelDateTime& picker);

} // namespace vel::billpage
