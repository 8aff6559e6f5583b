// Windows of other areas of the plug-in that the sale windows open: each is
// reached through a hook the plug-in sets at start, so that the sale windows
// build and run without them and tests see each call.
#pragma once

#include "AfxWin.h"

#include <functional>

namespace vel::saleentry {

struct SaleEntrySeams {
    // The quick product dialog, modal, with the proposed name; true and the
    // new product's pick row ("|"-joined, as the product selector's) on OK.
    std::function<bool(CWnd* parent, const CString& name, CString& record)> quickProd;
    // The member-card password dialog, modal; true and the typed text on OK.
    std::function<bool(CWnd* parent, const CString& cardNo, CString& typed)> cardPassword;
    // The sale-period lock dialog, modal.
    std::function<void(CWnd* parent)> monthBalance;
};

SaleEntrySeams& Seams();

} // namespace vel::saleentry
