// The dialogs the supplier windows open that live with other parts of the
// plug-in, reached through hooks so that each part builds and is tested
// alone and the plug-in runs them together.
#pragma once

#include "AfxWin.h"

#include <functional>

namespace vel::supplier {

struct SupplierSeams {
    // The supplier payment dialog, run modally: mode 0 pays owed bills,
    // 1 a deposit. Unset: nothing opens.
    std::function<void(CWnd* parent, const CString& name, const CString& code, int mode)> payDialog;
    // The owed detail (mode 0) or prepaid detail (mode 1) with the initial
    // amount, run modally; the card's owed and prepaid links open it.
    std::function<void(CWnd* parent, const CString& name, const CString& code, int mode)> initAmounts;
};

SupplierSeams& Seams();
void InstallSupplierSeams();

} // namespace vel::supplier
