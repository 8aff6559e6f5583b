// The receipt lines recorded for one bill.
#pragma once

#include "PartnerReceiptsDlg.h"

class CVelRecepts : public CPartnerReceiptsDlg {
public:
    enum { IDD = 2079, IDC_LIST = 2127 };
    CVelRecepts(CString strBillCode, int nKind, CWnd* pParent);

protected:
    CppSQLite3Query ReadRecords() override;

private:
    CString m_strBillCode;
    int m_nKind;
};
