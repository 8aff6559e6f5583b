// The dialogs the supplier windows open that live with other parts of the
// plug-in, reached through hooks so that each part builds and is tested
// alone and the plug-in runs them together.
#pragma once

#include "AfxWin.h"

#include <functional>
#include <memory>

class CPurLineEditor;

namespace vel::supplier {

struct SupplierSeams {
    // The supplier payment dialog, run modally: mode 0 pays owed bills,
    // 1 a deposit. Unset: nothing opens.
    std::function<void(CWnd* parent, const CString& name, const CString& code, int mode)> payDialog;
    // The owed detail (mode 0) or prepaid detail (mode 1) with the initial
    // amount, run modally; the card's owed and prepaid links open it.
    std::function<void(CWnd* parent, const CString& name, const CString& code, int mode)> initAmounts;
    // The bill-line editor of a purchase editor, made inside its edit panel
    // ("Purchase bill line dialogs: the bill-line editor, quick product
    // creation, barcode scan and spreadsheet import"). Unset: no line editor.
    std::function<std::unique_ptr<CPurLineEditor>(CWnd* panel)> purLineEditor;
    // The barcode scan and the spreadsheet import of purchase lines, modal,
    // sending their lines to the owner with 3024 (same issue). Unset: nothing opens.
    std::function<void(CWnd* owner)> purScanDialog;
    std::function<void(CWnd* owner)> purImportDialog;
};

SupplierSeams& Seams();
void InstallSupplierSeams();

} // namespace vel::supplier
