// A customer's initial debt (mode 0) or initial prepaid balance (mode 1):
// the owed bills and repayments, or the deposits and their use, the
// editable initial amount and the deletion of a repayment or deposit.
#pragma once

#include "CustomerBLL.h"
#include "PartnerAmountsDlg.h"

class CCustInitModify : public CPartnerAmountsDlg {
public:
    enum { IDD = 2029 };

    explicit CCustInitModify(CWnd* pParent = nullptr);
    ~CCustInitModify() override;

    CString m_strCustName;
    CString m_strCustCode;
    double m_dTotal = 0;

    void RefreshList() { LoadList(); }

protected:
    BOOL OnInitDialog() override;
    CString PartnerName() const override { return m_strCustName; }
    CppSQLite3Query ReadDetail(bool bUnpaidOnly) override;
    void FillRow(const vel::controls::MoneyRow&, CppSQLite3Query&) override {}
    void StoreRunning(double dRunning) override;
    void AfterLoad(double& dInitial, double& dTotal) override;
    bool SaveInitial(double dAmount) override;
    void OnDeleteLink(int nRow) override;
    void OnExportClicked() override;

private:
    // The packets of the customer after a change.
    void QueueCustomer();

    CCustomerBLL m_bll;
};
