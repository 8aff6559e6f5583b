// Splitting what a purchase bill pays now over several funds accounts. One
// hidden pop-up per purchase bill editor, refilled whenever the bill or its
// paid amount changes; a confirmed split goes back as a summary text (3030).
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"

#include <vector>

class CVelAccountEditDlg : public CDialog {
public:
    enum { IDD = 8012, IDC_AMOUNT = 2052, IDC_LIST = 2125, IDC_OK = 2124, IDC_CANCEL = 2080, IDC_NEWACC = 2078 };
    enum { MSG_SUMMARY = 3030, MSG_USAGE = 3028, MSG_OPEN_FUNC = 5030 };

    // pMainWnd receives the usage events and the account card request.
    explicit CVelAccountEditDlg(CWnd* pMainWnd = nullptr);

    void SetResultWnd(CWnd* pWnd) { m_pResultWnd = pWnd; }
    void SetCurName(CString strCurName) { m_strCurName = std::move(strCurName); }
    CString CurName() const { return m_strCurName; }
    void LoadAccounts(const CString& strBillID, double dAmount);
    void UpdateTotal();
    BOOL CheckAmountSum(double dPaid);
    // Account name, amount, account id per row.
    std::vector<std::vector<CString>> GetAccountRows() const;
    CString GetAccountAmountText() const;

    // Shown with the first amount in editing.
    void ShowSplit();
    void OnCellClick(int nRow, int nCol);
    void OnConfirm();
    void OnCancelSplit();
    void OnNewAccount();
    CVelNumberEdit& AmountEdit() { return m_amount; }
    CVelListCtrl& List() { return m_list; }
    CString BillAmount() const { return m_strAmount; }
    CString AccountTotal() const { return m_strTotal; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnOK() override { OnConfirm(); }
    void OnCancel() override { OnCancelSplit(); }

private:
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaintFooter(WPARAM wParam, LPARAM lParam);
    LRESULT OnAmountLeft(WPARAM wParam, LPARAM lParam);
    LRESULT OnFrameClose(WPARAM wParam, LPARAM lParam);
    void OnAmountChanged();
    void PaintFooter(CDC& dc);
    CRect FooterRect() const;

    CWnd* m_pMainWnd;
    CWnd* m_pResultWnd = nullptr;
    CString m_strAmount = L"0.00";
    CString m_strTotal = L"0.00";
    CString m_strCurName;
    int m_nEditRow = -1;
    CFont m_font;
    CVelNumberEdit m_amount;
    CVelListCtrl m_list;
    CVelBtn m_ok, m_cancel, m_newAcc;
};
