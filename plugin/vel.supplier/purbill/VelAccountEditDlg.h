// Splitting what a purchase bill pays now over several funds accounts. One
// hidden pop-up per purchase bill editor, refilled whenever the bill or its
// paid amount changes; a confirmed split goes back as a summary text (3030).
#pragma once

#include "AccountSplitDlg.h"

#include <vector>

class CVelAccountEditDlg : public CAccountSplitDlg {
public:
    enum { IDD = 8012 };

    // pMainWnd receives the usage events and the account card request.
    explicit CVelAccountEditDlg(CWnd* pMainWnd = nullptr);

    void SetResultWnd(CWnd* pWnd) { m_pResultWnd = pWnd; }
    void LoadAccounts(const CString& strBillID, double dAmount);
    void UpdateTotal() { CAccountSplitDlg::UpdateTotal(); }
    BOOL CheckAmountSum(double dPaid) { return SettleSplit(dPaid, true); }
    // Account name, amount, account id per row.
    std::vector<std::vector<CString>> GetAccountRows() const { return AccountRows(true); }
    CString GetAccountAmountText() const { return SummaryText(); }

    void OnConfirm() override;
    void OnCancelSplit() override;
    void OnNewAccount() override;
    CString BillAmount() const { return m_strAmount; }

protected:
    void OnAmountLeftEditor() override { HideEditor(); }

private:
    LRESULT OnFrameClose(WPARAM wParam, LPARAM lParam);

    CWnd* m_pMainWnd;
    CWnd* m_pResultWnd = nullptr;
};
