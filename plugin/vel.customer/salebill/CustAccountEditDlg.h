// Splitting the money received with a sale bill over several accounts. One
// hidden pop-up per sale-bill window, refilled whenever the bill's received
// amount changes; the chosen split goes back as a summary text (3030).
#pragma once

#include "AccountSplitDlg.h"
#include "CustomerBLL.h"

#include <vector>

class CCustAccountEditDlg : public CAccountSplitDlg {
public:
    enum { IDD = 2032 };

    // saleBillWnd receives the summary; the pop-up is owned by the host window.
    explicit CCustAccountEditDlg(CWnd* pSaleBillWnd = nullptr);

    void FillAccounts(const CString& strSaleID, double dAmount);
    std::vector<std::vector<CString>> GetAccountRows() const { return AccountRows(false); }
    CString GetSummaryText() const { return SummaryText(); }
    BOOL CheckReceiveAmount(double dReceived) { return SettleSplit(dReceived, false); }

    // Shows the pop-up with the first amount in editing.
    void ShowSplitter() { ShowForEditing(); }
    CString AmountToSplit() const { return m_strAmount; }
    void OnConfirm() override;
    void OnCancelSplit() override;
    void OnNewAccount() override;

protected:
    double AmountOf(const CString& text) const override;
    CString TotalText(double dSum) const override;
    bool TotalDiffers() const override;

private:
    CWnd* m_pSaleBillWnd;
    CCustomerBLL m_bll;
};
