// The pop-up that splits a bill's money over several funds accounts: a list
// of accounts with an amount each, the bill's amount and the accounts' total
// below, and 确定 / 取消 / 新增账户. Each bill window derives its own pop-up,
// which loads the accounts and answers the three buttons.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"

#include <json/json.h>

#include <vector>

class CAccountSplitDlg : public CDialog {
public:
    enum { IDC_AMOUNT = 2052, IDC_LIST = 2125, IDC_OK = 2124, IDC_CANCEL = 2080, IDC_NEWACC = 2078 };
    enum { MSG_SUMMARY = 3030, MSG_USAGE = 3028, MSG_OPEN_FUNC = 5030 };

    // How a window's pop-up is titled and how its footer's labels are drawn.
    struct Look {
        const wchar_t* caption;
        const wchar_t* amountTitle;
        bool greenLeftLabels; // labels green and left-aligned, else right-aligned in their row's colour
    };

    // Shows the pop-up with the first amount in editing.
    void ShowForEditing();
    // Places the pop-up at a button of its bill window, its left edge on the
    // button's and its client height above the button's top (its frame
    // reaches that much over the button), and shows it for editing unless it
    // shows already. Sized by its client area, it keeps its size however
    // often it is placed.
    void ShowAbove(const CWnd& button);
    void SetCurName(CString strCurName) { m_strCurName = std::move(strCurName); }
    CString CurName() const { return m_strCurName; }
    // A click on a cell of the list: the amount column is edited in place.
    void OnCellClick(int nRow, int nCol);
    CVelNumberEdit& AmountEdit() { return m_amount; }
    CVelListCtrl& List() { return m_list; }
    CString AccountTotal() const { return m_strTotal; }
    virtual void OnConfirm() = 0;
    virtual void OnCancelSplit() = 0;
    virtual void OnNewAccount() = 0;

protected:
    CAccountSplitDlg(UINT nIDD, const Look& look);

    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnOK() override { OnConfirm(); }
    void OnCancel() override { OnCancelSplit(); }

    // How a cell's text reads as a number and how the total is written.
    virtual double AmountOf(const CString& text) const { return std::wcstod(text.GetString(), nullptr); }
    virtual CString TotalText(double dSum) const { return Money(dSum); }
    // Whether the footer marks the total as not matching the bill.
    virtual bool TotalDiffers() const { return m_strTotal != m_strAmount; }
    // The amount editor lost the focus.
    virtual void OnAmountLeftEditor() {}

    // Empties the list and fills it with the account rows (AccName, AccID,
    // IsDefault); a new bill puts its whole amount on the default account.
    void FillAccountRows(const Json::Value& rows, bool bNewBill, double dAmount);
    void UpdateTotal();
    // Account name, amount, account id per row; an unnamed row is left out
    // or, with bBlankUnnamed, given as three empty texts.
    std::vector<std::vector<CString>> AccountRows(bool bBlankUnnamed) const;
    // Whether the amounts add up to dAmount to the cent. With one account
    // (or none) in use the amount is put on it (on the first row) and the
    // split holds; with several it must already match. Empty list: FALSE.
    BOOL SettleSplit(double dAmount, bool bSkipUnnamed);
    // "name:amount " for every account with money on it.
    CString SummaryText() const;
    // Sends the summary to a window that still exists.
    void SendSummary(CWnd* pTo) const;
    // Whether the total matches the bill to the cent; says so when not.
    bool TotalMatchesOrSay();
    void HideEditor();

    static CString Money(double v);
    static CString JsonText(const Json::Value& v);
    // Money compares in whole cents: sums of two-decimal texts do not add up
    // exactly in floating point.
    static bool SameCents(double a, double b);

    CString m_strAmount = L"0.00";
    CString m_strTotal = L"0.00";
    CString m_strCurName;
    int m_nEditRow = -1;
    CFont m_font;
    CVelNumberEdit m_amount;
    CVelListCtrl m_list;
    CVelBtn m_ok, m_cancel, m_newAcc;

private:
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaintFooter(WPARAM wParam, LPARAM lParam);
    LRESULT OnAmountLeft(WPARAM wParam, LPARAM lParam);
    void OnAmountChanged();
    void PaintFooter(CDC& dc);
    CRect FooterRect() const;
    void ConfirmClicked() { OnConfirm(); }
    void CancelClicked() { OnCancelSplit(); }
    void NewAccountClicked() { OnNewAccount(); }

    Look m_look;
};
