// Scan-to-pick: product codes scanned one after the other, each product
// found sent as one record to the window that opened the dialog.
#pragma once

#include "ProdModalDlg.h"
#include "ProductBLL.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"

class CSelProdByCodeDlg : public CProdModalDlg {
public:
    enum {
        IDD = 4048, IDC_CODE_LABEL = 4038, IDC_CODE = 2243, IDC_COUNT_LABEL = 4039, IDC_COUNT = 3003, IDC_MORE = 2057,
        MSG_SCANNED = 9030, TIMER_CLOSE = 10
    };

    explicit CSelProdByCodeDlg(CWnd* pOwner);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL LookUpScannedCode();
    // The record of the current row of a product query and a count text.
    static CString MakeRecord(CppSQLite3Query& q, const CString& strCount);

protected:
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    void OnMoreClicked();

    CWnd* m_pOwner;
    // Plain labels: a skinned one copies its parent's picture at every paint.
    CStatic m_lblCode, m_lblCount;
    CVelEdit m_code;
    CVelNumberEdit m_count;
    CVelCheckBox m_chkMore;
    CString m_strRecord;
    CProductBLL m_bll;
};
