// A supplier's initial owed amount (mode 0) or initial prepaid balance
// (mode 1): the bills and payments, or the deposits and their use, the
// editable initial amount and the deletion of a payment or deposit.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelStatic.h"

class CSupplierInitModify : public CDialog {
public:
    enum { IDD = 8015, IDC_NAME = 2018, IDC_TOTAL_LABEL = 2069, IDC_TOTAL = 2108, IDC_INIT_LABEL = 2109,
           IDC_INIT_SHOW = 2033, IDC_INIT_EDIT = 2003, IDC_MODIFY = 2110, IDC_LIST = 2107, IDC_OWE_ONLY = 2057,
           IDC_EXPORT = 2139 };
    enum { COL_TYPE = 3, COL_AMOUNT = 4, COL_LINK = 6, COL_ID = 7, COL_BILLTYPE = 8 };

    explicit CSupplierInitModify(CWnd* pParent = nullptr);
    ~CSupplierInitModify() override;

    int m_nMode = 0;
    CString m_strSupplierName;
    CString m_strSupplierCode;

    void LoadOweList();
    void OnModifyClicked();
    void OnShowOweOnlyClicked();
    void OnExportClicked();
    CVelListCtrl& List() { return m_list; }
    CVelNumberEdit& InitEdit() { return m_initEdit; }
    CVelCheckBox& OweOnly() { return m_oweOnly; }
    CString Text(UINT nID) const;
    // The last tip this window showed.
    CString LastMessage() const { return m_strLastMessage; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void LayoutControls();
    LRESULT OnListLinkClicked(WPARAM wParam, LPARAM lParam);

private:
    void Tip(const CString& text);
    // The supplier's change packet and mobile record.
    void QueueSupplier();
    void DeleteDeposit(int nRow);
    void DeletePayment(int nRow);

    CSupplierBll m_bll;
    CVelStatic m_nameLabel, m_name, m_totalLabel, m_total, m_initLabel, m_initShow;
    CVelNumberEdit m_initEdit;
    CVelBtn m_btnModify, m_btnExport;
    CVelCheckBox m_oweOnly;
    CVelListCtrl m_list;
    CString m_strLastMessage;
};
