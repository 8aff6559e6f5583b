#include "SupplierSeams.h"

#include "SuppPayDlg.h"
#include "SupplierInitModify.h"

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
        dlg.m_nMode = mode;
        dlg.m_strSupplierName = name;
        dlg.m_strSupplierCode = code;
        dlg.DoModal();
    };
}

} // namespace vel::supplier
