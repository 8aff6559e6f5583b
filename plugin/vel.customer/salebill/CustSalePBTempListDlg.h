// Picking a held cashier bill to resume, or deleting held bills.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <map>

class CCustSalePBTempListDlg : public CDialog {
public:
    enum { IDD = 2060, IDC_LABEL = 2240, IDC_OK = 2012, IDC_DELETE = 2013, IDC_CANCEL = 2011, IDC_SELECT = 17003 };
    enum { TIMER_OPEN = 1, TIMER_EMPTY = 2 };

    explicit CCustSalePBTempListDlg(CWnd* pParent = nullptr);

    // The code of the held bill to resume; empty when none was chosen.
    CString m_strBillCode;

    CVelSelectWnd& Selector() { return m_select; }
    void OnChoose();
    void OnDeleteBill();
    void OnCancelChoice();
    // What the list shows for a held bill.
    static CString HeldBillLabel(const CString& code, const CString& custName, const CString& amount,
                                 const CString& date);

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}

private:
    void FillList();
    CString ChosenCode();

    CCustomerBLL m_bll;
    CVelStatic m_label;
    CVelBtn m_ok, m_delete, m_cancel;
    CVelSelectWnd m_select;
    std::map<CString, CString> m_codeOfLabel;
};
