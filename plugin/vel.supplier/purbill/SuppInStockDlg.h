// The purchase bill editor page: one bill at a time (supplier, date, lines,
// whole-bill discount, the amount paid now with its account split and the
// prepaid balance used, extension fields), loaded from and saved to the
// database, printed, navigated bill by bill.
#pragma once

#include "BillPage.h"
#include "BillExtendWnd.h"
#include "PurBillFrame.h"
#include "PurBillLines.h"
#include "SuppPluginDlg.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelEditPanel.h"
#include "VelListCtrlNew.h"
#include "VelNumberEdit.h"
#include "VelPreviousNextBtn.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <memory>

// Forward declarations are enough here because the page holds both classes through unique_ptr. The
// destructor has to be defined where they are complete types, since unique_ptr deletes them there.
class CPurLineEditor;
class CVelAccountEditDlg;

class CSuppInStockDlg : public vel::billedit::CLineBillPage<CSuppPluginDlg> {
public:
    enum { IDD = 8003 };
    enum {
        IDC_HIDDEN = 2003, IDC_ADDLINE = 2011, IDC_FEEBTN = 2013, IDC_DATEBTN = 2017, IDC_SUPP_LABEL = 2018,
        IDC_REMARK_LABEL = 2029, IDC_REMARK = 2030, IDC_ADDR_LABEL = 2031, IDC_ADDR = 2032, IDC_RATE = 2037,
        IDC_RATE_LABEL = 2038, IDC_DISCAMT = 2052, IDC_PAID = 2054, IDC_DATE_LABEL = 2062, IDC_DATE = 2065,
        IDC_DISC_LABEL = 2069, IDC_PAID_LABEL = 2102, IDC_OWED_LABEL = 2114, IDC_LIST = 2115, IDC_USER_LABEL = 2116,
        IDC_ACC_LABEL = 2117, IDC_TITLE = 2118, IDC_BILLNO = 2119, IDC_OWED = 2120, IDC_ACCBTN = 2126,
        IDC_TEXTBTN = 2309, IDC_CUR_LABEL = 2310, IDC_EXRATE_EDIT = 2313, IDC_EXRATE = 2314, IDC_FEE_LABEL = 2315,
        IDC_CELL = 8007, IDC_BALBTN = 8010, IDC_NAV = 17001, IDC_TOOLBAR = 17002, IDC_SUPP = 17003, IDC_USER = 17004,
        IDC_PANEL = 17005, IDC_CURRENCY = 17005, IDC_EXT_TEXT = 17006, IDC_EXT_DATE = 17007, IDC_EXT_FEE = 17008,
        IDC_EXT_BAL = 17009,
    };
    enum { MSG_LINE = 3024, MSG_SHOW_LINE = 3025, MSG_NOTIFY = 3030, MSG_LINES = 3034, MSG_LINK = 4078,
           MSG_CELL_CLICK = 4079, MSG_CELL_DBLCLICK = 4085, MSG_NEWLINE = 4086, MSG_TABS = 7107, MSG_RELAY = 9026 };
    // These take their values from vel::billedit, and OnMenuCommand hands a menu ID unchanged to
    // OnLineCommand, so both sides have to keep using one set of numbers.
    enum { ID_ADD_ROW = vel::billedit::ID_ADD_ROW, ID_EDIT_ROW = vel::billedit::ID_EDIT_ROW,
           ID_DELETE_ROW = vel::billedit::ID_DELETE_ROW, ID_CLEAR_ROW = vel::billedit::ID_CLEAR_ROW };

    CSuppInStockDlg();
    ~CSuppInStockDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadBill();
    // Returns 1 only after the transaction has gone through and the stored bill has been loaded
    // back. It returns 0 when a check refuses, a question is declined or the write fails.
    int SaveBill();
    void ApplySupplier();
    int OnPrevNext(int bNext);
    int OnBillDateChanged();
    void UpdateTotals();
    void AddLineAction();
    void OnLineCommand(int nCmd);
    int ToolCommand(int nCmd);
    CString GetBillContentKey() const;
    CString GetBalanceExtendJson();

    // What tests and the host look at.
    const vel::purbill::CPurBillLines& Lines() const { return m_lines; }
    CPurBillGrid& Grid() { return m_list; }
    CVelSelectWnd& Supplier() { return m_supp; }
    CVelSelectWnd& Salesman() { return m_user; }
    CVelSelectWnd& Currency() { return m_currency; }
    CVelDateTime& Date() { return m_date; }
    CVelNumberEdit& Amount(UINT nID);
    CVelEdit& Remark() { return m_remark; }
    CVelEdit& Address() { return m_addr; }
    CVelNumberEdit& CellEditor() { return m_cell; }
    CBillExtendWnd& Extension(UINT nID);
    CVelToolBar& ToolBar() { return m_toolBar; }
    CVelEditPanel& Panel() { return m_panel; }
    CPurLineEditor* LineEditor() { return m_pEditor.get(); }
    CVelAccountEditDlg* Splitter() { return m_pAccounts.get(); }
    // SaveBill reads the exchange rate through this from IDC_EXRATE, not from the edit
    // IDC_EXRATE_EDIT, so the label has to show the current rate before a save.
    CString LabelText(UINT nID) const { return vel::billedit::ItemText(*this, nID); }
    CString PurID() const { return m_strPurID; }
    CString BillCode() const { return m_strBillCode; }
    CString TotalAmount() const { return m_strTotalAmount; }
    CString TotalCount() const { return m_strTotalCount; }
    CString PrintTemplate() const { return m_strPrintTemplate; }
    CString DesignTemplate() const { return m_strDesignTemplate; }
    bool Locked() const { return m_bLocked != 0; }
    double BalanceUse() const { return m_dBalanceUse; }
    int SourceKind() const { return m_nSourceKind; }
    // Compares the current key with the stored one, so no edit handler has to set a dirty flag.
    // SaveBill takes the key again after its reload, which makes the saved state the new baseline.
    bool IsBillModified() const { return GetBillContentKey() != m_strContentKey; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;

private:
    LRESULT OnLineMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPick(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnPanelNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnNumberLeft(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDateChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnBtnHover(WPARAM wParam, LPARAM lParam);
    void OnRateChanged();
    void OnDiscountChanged();
    void OnPaidChanged();
    void OnAddLineButton() { AddLineAction(); }
    // One handler serves the four extension buttons, told apart by ID. SaveBill also calls it with
    // IDC_FEEBTN to bring up the fees when a nonzero fee has no account.
    void OnPanelButton(UINT nID);
    void OnTextBtn() { OnPanelButton(IDC_TEXTBTN); }
    void OnDateBtn() { OnPanelButton(IDC_DATEBTN); }
    void OnFeeBtn() { OnPanelButton(IDC_FEEBTN); }
    void OnBalBtn() { OnPanelButton(IDC_BALBTN); }
    // Also called by SaveBill when the account split does not add up to the paid amount, so the
    // user lands where it can be corrected.
    void OnAccountBtn();
    void OnOwedLink();
    void OnExRateLink();
    void OnMenuCommand(UINT nID) { OnLineCommand(static_cast<int>(nID)); }

    void RefreshGrid();
    void SelectLastRow();
    void ShowRowInEditor(int nRow);
    void OpenEditorOnRow(int nRow);
    int StartCellEdit(int nRow, int nCol, int nTop);
    void CommitCellEdit();
    void UpdateLockState();
    void ReloadSplit(double dAmount);
    void AddPrintItems(const CString& code);
    int Print(bool preview);
    // Each line arrives as a 3024 while the import dialog runs.
    void RunImport()
    {
        // When the import reports false, the totals and the selection stay as they were.
        if (!vel::purbill::RunLineImport(this, m_bImporting)) return;
        UpdateTotals();
        SelectLastRow();
    }
    void RunScan() { vel::purbill::RunScanDialog(this); }
    void Bubble(CWnd& at, const CString& text) { vel::billedit::Bubble(this, at, text, false, -10); }
    CString SupplierName() const { return vel::billedit::TextOf(m_supp); }
    COleDateTime PickedDate() { return vel::billedit::PickedDate(m_date); }
    // Writes an amount edit without its change handler writing the others back.
    void SetNumberQuiet(CVelNumberEdit& e, const CString& text)
    {
        vel::billedit::Quietly(m_bLoading, [&] { e.SetWindowTextW(text); });
    }
    void ShowBillNumber() { vel::billedit::ShowBillNumber(m_billNo, m_strBillCode); }
    // An empty ID and "0" both mean the bill is not stored yet. Saving such a bill skips the right
    // to change saved bills and leaves later payments out of the overpayment check.
    bool IsNewBill() const { return m_strPurID.IsEmpty() || m_strPurID == L"0"; }

    CSupplierBll m_bll;
    vel::purbill::CPurBillLines m_lines;
    CString m_strPurID = L"0";
    CString m_strBillCode, m_strSavedBillCode, m_strNumberDate, m_strSavedDate;
    // The content key of the bill as last loaded or saved, the baseline for IsBillModified.
    CString m_strContentKey;
    CString m_strTotalAmount = L"0.00", m_strTotalCount = L"0.00", m_strOwedText = L"0.00";
    // SaveBill compares m_strSavedSupplier with the name on screen. If they differ on a stored
    // bill, it asks whether to save a new bill or change the old one; an empty saved name skips
    // the question.
    CString m_strAppliedSupplier, m_strSavedSupplier;
    CString m_strPrintTemplate = L"进货单", m_strDesignTemplate;
    CString m_strSourceID;
    // From 1 upwards, a save also records the link from m_strSourceID to this bill, inside the
    // same transaction as the bill itself.
    int m_nSourceKind = 0;
    // Later payments count towards what has been paid: with 100 due after discount, 60 paid now,
    // 20 from the balance and 30 later, the sum of 110 makes SaveBill ask first.
    // m_dSavedBalanceUse feeds the limit on how much balance the bill may use.
    double m_dLaterPayments = 0, m_dBalanceUse = 0, m_dSavedBalanceUse = 0;
    int m_bLocked = 0;
    int m_bLoading = 0;
    int m_bImporting = 0;
    int m_nEditRow = -1, m_nEditCol = -1;
    int m_nPanelTop = 35;
    // A bill date must be later than this one to be saved; an equal date is refused. An empty or
    // unparsable text sets no period lock, though m_bLocked still applies.
    CString m_strLockDate;

    CFont m_fontBillNo, m_fontTitle, m_fontBold, m_fontTotals;
    vel::purbill::CBillSheet m_sheet;
    CVelToolBar m_toolBar;
    CVelPreviousNextBtnMgr m_nav;
    CVelSelectWnd m_supp, m_user, m_currency;
    CVelDateTime m_date;
    CVelStatic m_title, m_billNo, m_owed, m_exRate, m_paidLabel;
    // m_rate holds a percentage, which SaveBill stores as a fraction: 95 becomes 0.95000000, and
    // an empty edit becomes 1, meaning no discount. A zero rate is saved only after a
    // confirmation.
    CVelNumberEdit m_rate, m_discAmt, m_paid, m_cell, m_exRateEdit;
    CVelEdit m_remark, m_addr, m_hidden;
    CVelBtn m_addLine, m_feeBtn, m_dateBtn, m_textBtn, m_balBtn, m_accBtn;
    // The first three are saved with the bill as its Text, Date and Fee extension values. m_extBal
    // is not among them: it supplies the available balance and the part to use.
    CBillExtendWnd m_extText, m_extDate, m_extFee, m_extBal;
    CPurBillGrid m_list;
    CVelEditPanel m_panel;
    std::unique_ptr<CPurLineEditor> m_pEditor;
    // Null until created, which OnSize and SaveBill both check. Its window is hidden rather than
    // destroyed on confirm or cancel, so the split is still there when SaveBill collects the
    // account rows.
    std::unique_ptr<CVelAccountEditDlg> m_pAccounts;
};
