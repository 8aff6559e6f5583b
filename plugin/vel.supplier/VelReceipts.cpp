/*
 * Feeds the shared receipts dialog with the payment records that belong to one code and kind.
 */
#include "VelReceipts.h"

#include "SupplierBll.h"

CVelReceipts::CVelReceipts(CString strCode, int nKind, CWnd* pParent)
    : CPartnerReceiptsDlg(IDD, IDC_LIST, L"单据付款记录", pParent), m_strCode(std::move(strCode)), m_nKind(nKind)
{
}

CppSQLite3Query CVelReceipts::ReadRecords() { return CSupplierBll().GetPurRecepts(m_strCode, m_nKind); }
