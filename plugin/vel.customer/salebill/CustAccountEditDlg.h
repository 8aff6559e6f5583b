// Splitting the money received with a sale bill over several accounts. One
// hidden pop-up per sale-bill window, refilled whenever the bill's received
// amount changes; the chosen split goes back as a summary text (3030).
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"

#include <vector>

class CCustAccountEditDlg : public CDialog {
public:
    enum { IDD = 2032, IDC_AMOUNT = 2052, IDC_LIST = 2125, IDC_OK = 2124, IDC_CANCEL = 2080, IDC_NEWACC = 2078 };
    enum { MSG_SUMMARY = 3030, MSG_USAGE = 3028, MSG_OPEN_FUNC = 5030 };

    // saleBillWnd receives the summary; the pop-up is owned by the host window.
    explicit CCustAccountEditDlg(CWnd* pSaleBillWnd = nullptr);

    void SetCurName(CString strCurName) { m_strCurName = std::move(strCurName); }
    void FillAccounts(const CString& strSaleID, double dAmount);
    std::vector<std::vector<CString>> GetAccountRows() const;
    CString GetSummaryText() const;
    BOOL CheckReceiveAmount(double dReceived);

    // Shows the pop-up with the first amount in editing.
    void ShowSplitter();
    // A click on a cell of the list.
    void OnCellClick(int nRow, int nCol);
    CVelNumberEdit& AmountEdit() { return m_amount; }
    CVelListCtrl& List() { return m_list; }
    CString AmountToSplit() const { return m_strAmount; }
    CString AccountTotal() const { return m_strTotal; }
    void OnConfirm();
    void OnCancelSplit();
    void OnNewAccount();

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
    LRESULT OnPaintTop(WPARAM wParam, LPARAM lParam);
    void PaintHeader(CDC& dc);
    LRESULT OnAmountLeft(WPARAM wParam, LPARAM lParam);
    void OnAmountChanged();
    void UpdateTotal();
    CRect HeaderRect() const;

    CWnd* m_pSaleBillWnd;
    CCustomerBLL m_bll;
    CString m_strAmount = L"0.00";
    CString m_strTotal = L"0.00";
    CString m_strCurName;
    int m_nEditRow = -1;
    CFont m_font;
    CVelNumberEdit m_amount;
    CVelListCtrl m_list;
    CVelBtn m_ok, m_cancel, m_newAcc;
};
