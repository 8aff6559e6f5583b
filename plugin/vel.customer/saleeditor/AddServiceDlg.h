// The services of a clinic visit (one saved sale bill): the clerk lists the
// services, then settles the whole visit at once from the prepaid balance,
// a bank card and cash. Settling replaces the bill's service records and
// receipts and marks the bill settled; nothing is handed back to the opener.
//
// Use: CAddServiceDlg dlg(pParent); dlg.m_strBillCode = ...; dlg.m_strFee =
// ...; dlg.m_strCustName = ...; dlg.DoModal();
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CAddServiceDlg : public CDialog {
public:
    enum {
        IDD = 2062, IDC_ADD = 2000, IDC_PRICE = 2003, IDC_FEE = 2008, IDC_CARD = 2009, IDC_STORED = 2010,
        IDC_OTHER = 2015, IDC_CASH = 2016, IDC_TOTAL = 2017, IDC_REMARK = 2030, IDC_COUNT = 2042, IDC_AMOUNT = 2052,
        IDC_BALANCE = 2073, IDC_SETTLE = 2081, IDC_CHANGE = 2154, IDC_LIST = 2263, IDC_SERVICE = 18023,
        IDC_PRINT = 2171, IDC_PREVIEW = 2018,
    };
    enum { COL_NO, COL_NAME, COL_COUNT, COL_PRICE, COL_AMOUNT, COL_REMARK, COL_DELETE, COL_ID, COL_COUNT_ALL };

    explicit CAddServiceDlg(CWnd* pParent = nullptr);

    CString m_strBillCode;
    CString m_strCustName;
    CString m_strFee;

    // What tests look at and drive.
    CVelSelectWnd& Service() { return m_service; }
    CVelNumberEdit& Money(UINT nID);
    CVelListCtrl& List() { return m_list; }
    CString LabelText(UINT nID) const;
    bool Settled() const { return m_bSettled != 0; }
    int AddLine();
    void RemoveLine(int nRow);
    int Settle();
    // The visit's ticket into the print table, then printed or previewed
    // through the sale bill's host; 1 handed over.
    int PrintTicket(bool bPreview);

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}

private:
    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    void OnAddBtn() { AddLine(); }
    void OnSettleBtn() { Settle(); }
    void OnPrintBtn() { PrintTicket(false); }
    void OnPreviewBtn() { PrintTicket(true); }
    void OnEntryChanged();
    void OnPayChanged();
    void OnCashChanged();
    void AddRow(const CString& name, const CString& count, const CString& price, const CString& amount,
                const CString& remark, const CString& id);
    void AddToOther(double amount);
    void Tip(const CString& text);
    double Value(UINT nID);

    CWnd* m_pOpener;
    CCustomerBLL m_bll;
    CString m_strSaleID, m_strServiceID, m_strChange;
    double m_dBalance = 0;
    int m_nLines = 0;
    int m_bSettled = 0;
    int m_bFilling = 0;

    CVelSelectWnd m_service;
    CVelListCtrl m_list;
    CVelNumberEdit m_count, m_price, m_amount, m_fee, m_other, m_total, m_stored, m_card, m_cash;
    CVelEdit m_remark;
    CVelStatic m_balance, m_change;
    CVelBtn m_add, m_settle, m_print, m_preview;
};
