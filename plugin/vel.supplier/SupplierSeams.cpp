/*
 * Fills the shared hook table with the dialogs of the plug-in. Most hooks build a dialog on the
 * stack and run it modally, so it is gone when the call returns; the line editor instead stays
 * alive with its caller.
 */
#include "SupplierSeams.h"

#include "SuppPayDlg.h"
#include "SupplierInitModify.h"
#include "purbill/SelProdByCodeDlg.h"
#include "purbill/SubBillImportDlg.h"
#include "purbill/VelBillEditDlg.h"

namespace vel::supplier {

SupplierSeams& Seams()
{
    static SupplierSeams seams;
    return seams;
}

void InstallSupplierSeams()
{
    Seams().payDialog = [](CWnd* parent, const CString& name, const CString& code, int mode) {
        CSuppPayDlg dlg(parent);
        dlg.m_nMode = mode;
        dlg.m_strSupplierName = name;
        dlg.m_strSupplierCode = code;
        dlg.DoModal();
    };
    Seams().initAmounts = [](CWnd* parent, const CString& name, const CString& code, int mode) {
        CSupplierInitModify dlg(parent);
        // The fields have to be set before DoModal, since the dialog's OnInitDialog already reads
        // them to load its list.
        dlg.m_nMode = mode;
        dlg.m_strSupplierName = name;
        dlg.m_strSupplierCode = code;
        dlg.DoModal();
    };
    // The editor's window is made inside the panel, while the object belongs to the caller through
    // the returned pointer.
    Seams().purLineEditor = [](CWnd* panel) {
        auto editor = std::make_unique<CVelBillEditDlg>();
        editor->Create(CVelBillEditDlg::IDD, panel);
        return std::unique_ptr<CPurLineEditor>(std::move(editor));
    };
    Seams().purScanDialog = [](CWnd* owner) {
        CSelProdByCodeDlg dlg(owner);
        dlg.DoModal();
    };
    Seams().purImportDialog = [](CWnd* owner) {
        CSubBillImportDlg dlg(owner);
        dlg.DoModal();
    };
}

} // namespace vel::supplier
