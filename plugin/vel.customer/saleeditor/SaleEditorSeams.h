// Dialogs of another area that the sale-bill editor opens: the spreadsheet
// import of lines and the other-information dialog. Each is reached through
// a hook, so that the editor builds and runs without them and tests see
// each call; without a hook the action does nothing.
#pragma once

#include "AfxWin.h"

#include <functional>

namespace vel::saleeditor {

struct SaleEditorSeams {
    // The import dialog, modal; it sends its lines to the bill window (3024).
    std::function<void(CWnd* billWnd)> importLines;
    // The other-information dialog, modal; true and the new values on OK.
    std::function<bool(CWnd* parent, CString& paymentType, CString& logistics)> otherInfo;
};

SaleEditorSeams& EditorSeams();

} // namespace vel::saleeditor
