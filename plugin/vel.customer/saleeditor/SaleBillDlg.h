// The sale-bill editor page: one bill at a time (customer, date, lines,
// whole-bill discount, money received with its account split, extension
// fields), written by keys and the line editor, loaded from and saved to the
// database, navigated bill by bill.
#pragma once

#include "BillPage.h"
#include "BillExtendWnd.h"
#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "SaleBillLines.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelEditPanel.h"
#include "VelListCtrlNew.h"
#include "VelNumberEdit.h"
#include "VelPopupTips.h"
#include "VelPreviousNextBtn.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <memory>

// Keeps one sale bill spread over a line collection, the dialog's own controls and plain members
// for the identifiers, dates and totals. Host commands come in through OnHostCommand, and user
// input through the window message overrides and the On... handlers. Both work on the same
// members, so a change made on one route is seen by the other. Two pieces of state tie the methods
// together: m_strSaleID, which tells a new bill from a stored one, and m_strSnapshot, against
// which edits are detected. The line editor and the account dialog are separate objects that the
// page owns.
class CVelBillEditDLg;
// A name is enough here because the header just holds pointers to these two dialogs; code that
// calls into them needs their full headers.
class CCustAccountEditDlg;

class CSaleBillLineList : public CVelListCtrlNew {
public:
    // Checks the row but not the column, so nCol must be valid. With three rows, rows 0 to 2 reach
    // CellText, while -1 and 3 give an empty string, which looks the same as a blank cell.
    CString Cell(int nRow, int nCol) const { return nRow >= 0 && nRow < RowCount() ? CellText(nRow, nCol) : CString(); }
};

// The controls are members held by value, so they exist as objects before their windows do. Calls
// that need a window handle must wait until the dialog has been created.
class CSaleBillDlg : public vel::billedit::CBillPage<CCustPluginDlg> {
public:
    enum { IDD = 2014 };
    enum {
        IDC_HIDDEN = 2003, IDC_ADDLINE = 2011, IDC_INFO = 2012, IDC_FEEBTN = 2013, IDC_DATEBTN = 2017,
        IDC_REMARK = 2030, IDC_ADDR = 2032, IDC_RATE = 2037, IDC_BALBTN = 2049, IDC_DISCAMT = 2052, IDC_DOSES = 2053,
        IDC_RECEIVED = 2054, IDC_DATE = 2065, IDC_LIST = 2115, IDC_TITLE = 2118, IDC_BILLNO = 2119, IDC_OWED = 2120,
        IDC_ACCBTN = 2126, IDC_CELL = 2241, IDC_TEXTBTN = 2309, IDC_EXRATE_EDIT = 2313, IDC_EXRATE = 2314,
        IDC_NAV = 17001, IDC_TOOLBAR = 17002, IDC_CUST = 17003, IDC_USER = 17004, IDC_CURRENCY = 17005,
        IDC_DOCTOR = 17006, IDC_EXT_DATE = 17007, IDC_EXT_FEE = 17008, IDC_EXT_BAL = 17009, IDC_PANEL = 17005,
        IDC_EXT_TEXT = 17006,
    };
    // These values lie between WM_USER (1024) and WM_APP (32768), a range with no system-wide
    // meaning, so sender and receiver must agree on each number.
    enum { MSG_LINE = 3024, MSG_SHOW_LINE = 3025, MSG_NOTIFY = 3030, MSG_HEIGHT = 3032, MSG_BOX = 3033, MSG_LINES = 3034,
           MSG_LINK = 4078, MSG_CELL_EDIT = 4079, MSG_CELL_CLICK = 4085, MSG_NEWLINE = 4086, MSG_TABS = 7107,
           MSG_RELAY = 9026, MSG_PANEL_CLOSE = 9027 };
    enum { TIMER_FOCUS = 1, TIMER_TIP = 2 };
    enum { IDC_TIPS = 12444, ID_ADD_ROW = 1001, ID_EDIT_ROW = 1002, ID_DELETE_ROW = 1003, ID_CLEAR_ROW = 1004 };

    CSaleBillDlg();
    // Must be defined where CVelBillEditDLg and CCustAccountEditDlg are complete types, since
    // destroying the unique_ptr members deletes them. Defaulting it in this header would not
    // compile for a file that sees just the forward declarations.
    ~CSaleBillDlg() override;

    // The arguments are INT_PTR so that they can carry a pointer as well as a number; narrowing
    // one to int would cut a 64-bit pointer in half.
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    // The whole work of the page, as its commands run it.
    void LoadBill();
    void LoadFromPurchaseBill();
    int SaveBill();
    void NewBill();
    void RecalcTotals();
    void OnCustomerChanged(const CString& name);
    int Navigate(int bNext);
    int OnBillDateChanged();
    void OnLineCommand(int nCmd);
    void AddLine();
    int ToolCommand(int nCmd);
    // Has to give identical text for an unchanged bill, because IsBillModified compares the whole
    // string. A part that varies from call to call would make an untouched bill look edited.
    CString BuildBillSnapshot() const;
    // Builds a fresh snapshot on each call, so the answer follows the current state without a
    // dirty flag. Code that replaces the bill's contents must also renew m_strSnapshot, or the new
    // contents count as an edit.
    bool IsBillModified() const { return BuildBillSnapshot() != m_strSnapshot; }
    CString GetBalanceDeductJson();

    // What tests and the host look at.
    const vel::saleeditor::CSaleBillLines& Lines() const { return m_lines; }
    CSaleBillLineList& List() { return m_list; }
    CVelSelectWnd& Customer() { return m_cust; }
    CVelSelectWnd& Salesman() { return m_user; }
    CVelDateTime& Date() { return m_date; }
    // Returns a reference, so a caller has no null to test for and should pass the ID of an amount
    // edit.
    CVelNumberEdit& Amount(UINT nID);
    CVelEdit& Remark() { return m_remark; }
    CVelEdit& Address() { return m_addr; }
    CVelNumberEdit& CellEditor() { return m_cell; }
    CBillExtendWnd& Extension(UINT nID);
    CVelToolBar& ToolBar() { return m_toolBar; }
    // The page keeps ownership, so callers must not delete the result. It is null while no editor
    // exists, and a stored copy dangles once the editor is replaced.
    CVelBillEditDLg* LineEditor() { return m_pEditor.get(); }
    CCustAccountEditDlg* Splitter() { return m_pAccounts.get(); }
    CString LabelText(UINT nID) const { return vel::billedit::ItemText(*this, nID); }
    CString SaleID() const { return m_strSaleID; }
    CString BillCode() const { return m_strBillCode; }
    CString TotalAmount() const { return m_strTotalAmount; }
    CString TotalCount() const { return m_strTotalCount; }
    CString PrintTemplate() const { return m_strPrintTemplate; }
    bool Locked() const { return m_bLocked != 0; }
    int Stamp() const { return m_nStamp; }
    double BalanceDeduct() const { return m_dBalanceDeduct; }
    // Where the stamp is drawn (client co-ordinates); its tip shows over it.
    CRect StampRect() const;
    CVelPopupTips& StampTips() { return m_tips; }
    bool StampTipShown() const { return m_bTipShown != 0; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;

private:
    LRESULT OnLineMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnPageShown(WPARAM wParam, LPARAM lParam);
    LRESULT OnExtendNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnNumberLeft(WPARAM wParam, LPARAM lParam);
    LRESULT OnDateChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    void OnRateChanged();
    void OnDiscountChanged();
    void OnDosesChanged();
    void OnReceivedChanged();
    // A shipped order's deposit offered as the bill's balance deduction.
    void OfferOrderDeposit();
    // The received amount for an amount due, less the balance deduction.
    CString ReceivedNow(double due) const;
    void OnAddLineButton() { AddLine(); }
    void OnExtButton(UINT nID);
    // A plain button handler takes no arguments, so each of these wrappers supplies its button's
    // ID, here 2309, to the shared OnExtButton.
    void OnTextBtn() { OnExtButton(IDC_TEXTBTN); }
    void OnDateBtn() { OnExtButton(IDC_DATEBTN); }
    void OnFeeBtn() { OnExtButton(IDC_FEEBTN); }
    void OnBalBtn() { OnExtButton(IDC_BALBTN); }
    void OnAccountBtn();
    void OnInfoBtn();
    void OnListRClick(NMHDR*, LRESULT* pResult);
    // Menu IDs are passed on unchanged, so they must be the same numbers that OnLineCommand
    // understands.
    void OnMenuCommand(UINT nID) { OnLineCommand(static_cast<int>(nID)); }
    LRESULT OnBtnHover(WPARAM wParam, LPARAM lParam);
    int RunServices();

    void RefreshList();
    void ShowRowInEditor(int nRow);
    void OpenEditorOnRow(int nRow);
    int StartCellEdit(int nRow, int nCol, bool byKey);
    void CommitCellEdit();
    void ApplyLockState();
    void InitPrintButtons(const CString& code);
    int Print(bool preview);
    void RunImport();
    void RunBarcode();
    void Tip(const CString& text);
    void Bubble(CWnd& at, const CString& text, int = 16) { vel::billedit::Bubble(this, at, text, true, -10); }
    void SetText(CWnd& w, const CString& text);
    CString Text(const CWnd& w) const { return vel::billedit::WindowText(w); }
    CString CustomerName() const { return vel::billedit::TextOf(m_cust); }
    COleDateTime PickedDate() { return vel::billedit::PickedDate(m_date); }
    // Writes an amount edit without its change handling running back.
    void SetNumberQuiet(CVelNumberEdit& e, const CString& text)
    {
        // An edit reports a change while SetWindowTextW is still running, so the write is passed
        // as a lambda to be carried out under m_bLoading; raising the flag around a later step
        // would be too late.
        vel::billedit::Quietly(m_bLoading, [&] { e.SetWindowTextW(text); });
    }
    // Both an empty ID and "0" mean that the bill has no stored record yet. The test is on text,
    // so "17" is an existing bill, and so would be "00".
    bool IsNewBill() const { return m_strSaleID.IsEmpty() || m_strSaleID == L"0"; }

    CCustomerBLL m_bll;
    // Lines() hands this out as const, so outside code can read the lines but must change them
    // through the page's methods.
    vel::saleeditor::CSaleBillLines m_lines;
    CString m_strIndustry;
    // Starts at "0", so IsNewBill is true from construction on.
    CString m_strSaleID = L"0";
    CString m_strBillCode, m_strOrigBillCode, m_strBillDate, m_strOrigBillDate;
    CString m_strSnapshot;
    // Held as text with two decimals, so the accessors return a displayable "0.00" even before the
    // first calculation.
    CString m_strTotalAmount = L"0.00", m_strTotalCount = L"0.00", m_strCustOwed = L"0.00";
    CString m_strLastCustName, m_strOrigCustomer;
    CString m_strPaymentType, m_strLogisticsName;
    CString m_strPrintTemplate, m_strDesignTemplate;
    CString m_strSourceText;
    int m_nSourceKind = 0;
    double m_dBalanceDeduct = 0, m_dOldBalanceDeduct = 0, m_dOldDisAmount = 0, m_dCashReceived = 0,
           m_dLaterReceipts = 0, m_dOwed = 0, m_dCardPaid = 0;
    int m_nStamp = 0;
    int m_bLocked = 0;
    int m_bLoading = 0;
    int m_bBulkAdd = 0;
    // Row 0 and column 0 are real cells, so -1 stands for no cell.
    int m_nEditRow = -1, m_nEditCol = -1;
    int m_nEditPanelTop = 35;
    // Windows sends WM_MOUSELEAVE once per tracking request, so the page has to remember whether a
    // request is pending.
    int m_bMouseTracking = 0, m_bTipShown = 0;
    COleDateTime m_dtLock;

    // A control keeps just the handle of a font set on it. Members are destroyed in reverse order,
    // so declaring the fonts ahead of the controls lets them outlive the controls.
    CFont m_fontBillNo, m_fontTitle, m_fontBold;
    CVelToolBar m_toolBar;
    CVelPreviousNextBtnMgr m_nav;
    CVelSelectWnd m_cust, m_user, m_currency, m_doctor;
    CVelDateTime m_date;
    CVelStatic m_title, m_billNo, m_owed, m_exRate;
    CVelNumberEdit m_rate, m_discAmt, m_doses, m_received, m_cell, m_exRateEdit;
    CVelEdit m_remark, m_addr, m_hidden;
    CVelBtn m_addLine, m_info, m_feeBtn, m_dateBtn, m_textBtn, m_balBtn, m_accBtn;
    CBillExtendWnd m_extText, m_extDate, m_extFee, m_extBal;
    CSaleBillLineList m_list;
    CVelPopupTips m_tips;
    CVelEditPanel m_panel;
    // Declared after the controls and the line data, so these two dialogs are destroyed first,
    // while the rest of the page's members still exist.
    std::unique_ptr<CVelBillEditDLg> m_pEditor;
    std::unique_ptr<CCustAccountEditDlg> m_pAccounts;
};
