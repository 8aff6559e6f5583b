/*
 * Registers itself under the slot FDXD01 once its window is ready and leaves its drawing to the
 * shared empty page.
 */
#include "DelegateBillDlg.h"

#include "CustQuoteDlg.h"
#include "CustomerApp.h"

BOOL CDelegateBillDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CVelCustomerApp::Get().SetSlot(L"FDXD01", this);
    return TRUE;
}

DialogTemplate CDelegateBillDlg::GetTemplate() const { return EmptyPageTemplate(); }

void CDelegateBillDlg::OnPaint() { PaintEmptyPage(this); }
