/*
 * Hands the shared receipts dialog its ids and title, and reads the rows by bill code and kind.
 */
#include "VelRecepts.h"

#include "CustomerBLL.h"

CVelRecepts::CVelRecepts(CString strBillCode, int nKind, CWnd* pParent)
    : CPartnerReceiptsDlg(IDD, IDC_LIST, L"单据收款记录", pParent), m_strBillCode(std::move(strBillCode)), m_nKind(nKind)
{
}

CppSQLite3Query CVelRecepts::ReadRecords() { return CCustomerBLL().GetSaleRecepts(m_strBillCode, m_nKind); }
