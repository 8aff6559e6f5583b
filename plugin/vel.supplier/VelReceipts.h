// The payment records of one payables row: the payments of a purchase bill,
// or where a deposit (kind 5) was used.
#pragma once

#include "PartnerReceiptsDlg.h"

class CVelReceipts : public CPartnerReceiptsDlg {
public:
    enum { IDD = 8026, IDC_LIST = 8009 };
    CVelReceipts(CString strCode, int nKind, CWnd* pParent);

protected:
    CppSQLite3Query ReadRecords() override;

private:
    CString m_strCode;
    int m_nKind;
};
