// A supplier's initial owed amount (mode 0) or initial prepaid balance
// (mode 1): the bills and payments, or the deposits and their use, the
// editable initial amount and the deletion of a payment or deposit.
#pragma once

#include "PartnerAmountsDlg.h"
#include "SupplierBll.h"

class CSupplierInitModify : public CPartnerAmountsDlg {
public:
    enum { IDD = 8015 };
    enum { COL_BILLTYPE = COL_EXTRA };

    explicit CSupplierInitModify(CWnd* pParent = nullptr);
    ~CSupplierInitModify() override;

    CString m_strSupplierName;
    CString m_strSupplierCode;

protected:
    BOOL OnInitDialog() override;
    CString PartnerName() const override { return m_strSupplierName; }
    CppSQLite3Query ReadDetail(bool bUnpaidOnly) override;
    void FillRow(const vel::controls::MoneyRow& row, CppSQLite3Query& q) override;
    void StoreRunning(double dRunning) override;
    void AfterLoad(double& dInitial, double& dTotal) override;
    bool SaveInitial(double dAmount) override;
    void OnDeleteLink(int nRow) override;
    void OnExportClicked() override;

private:
    // The supplier's change packet and mobile record.
    void QueueSupplier();
    void DeleteDeposit(int nRow);
    void DeletePayment(int nRow);

    CSupplierBll m_bll;
};
