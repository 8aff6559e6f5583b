// The sale-order editor page (FKHDD01): one order at a time — customer, date
// and number, lines from the line editor, amount after discount, deposit and
// its account, extension fields — saved as a draft or submitted, printed,
// shipped into a sale bill or handed to a purchase or cloud order.
#pragma once

#include "BillExtendWnd.h"
#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "OrderLines.h"
#include "BillPage.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelEditPanel.h"
#include "VelListCtrlNew.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <memory>

// A declaration is enough here because the page holds the line editor only through a pointer. The
// unique_ptr deletes it in ~COrderEditDlg, so that destructor must be defined in a source file
// that includes the editor's full header; an inline or defaulted one here would not compile.
class CVelBillEditDLg;

class COrderLineList : public CVelListCtrlNew {
public:
    // A row outside the list gives an empty text and does not reach CellText. The column is passed
    // on unchecked.
    CString Cell(int nRow, int nCol) const { return nRow >= 0 && nRow < RowCount() ? CellText(nRow, nCol) : CString(); }
};

// The page shows one order, named by m_strOrderID, where "0" or an empty text means not stored
// yet. Loading, saving and shipping go by that id, while printing and the hand-over to other
// orders go by m_strBillCode. The line texts live in m_lines; RefreshList and UpdateTotals follow
// when a whole set of lines has been replaced.
class COrderEditDlg : public vel::billedit::CLineBillPage<CCustPluginDlg> {
public:
    enum { IDD = 2067 };
    enum {
        IDC_ADDLINE = 2011, IDC_EXT_DATE_BTN = 2012, IDC_EXT_TEXT_BTN = 2013, IDC_CUST_LABEL = 2018,
        IDC_REMARK_LABEL = 2029, IDC_REMARK = 2030, IDC_ADDR_LABEL = 2031, IDC_ADDR = 2032, IDC_RATE = 2037,
        IDC_RATE_LABEL = 2038, IDC_AMOUNT = 2052, IDC_DEPOSIT = 2054, IDC_DATE_LABEL = 2062, IDC_DATE = 2065,
        IDC_AMOUNT_LABEL = 2069, IDC_DEPOSIT_LABEL = 2102, IDC_DEBT_LABEL = 2114, IDC_LIST = 2115,
        IDC_USER_LABEL = 2116, IDC_ACCOUNT_LABEL = 2117, IDC_TITLE = 2118, IDC_BILLNO = 2119, IDC_DEBT = 2120,
        IDC_CELL = 2241, IDC_CURRENCY_LABEL = 2310, IDC_EXRATE = 2312, IDC_EXRATE_EDIT = 4195,
        IDC_TOOLBAR = 17002, IDC_CUST = 17003, IDC_USER = 17004, IDC_CURRENCY = 17005, IDC_ACCOUNT = 17006,
        IDC_EXT_DATE = 17007, IDC_EXT_TEXT = 17008, IDC_PANEL = 17009, IDC_EDITOR = 2030,
    };
    enum { MSG_LINE = 3024, MSG_SHOW_LINE = 3025, MSG_NOTIFY = 3030, MSG_HEIGHT = 3032, MSG_LINK = 4078,
           MSG_CELL_CLICK = 4079, MSG_DBLCLICK = 4085, MSG_NEWLINE = 4086, MSG_TABS = 7107, MSG_RELAY = 9026,
           MSG_PANEL_CLOSE = 9027, MSG_IGNORED = 9025 };
    // The values come from the shared bill code, so the row commands there and the menu commands
    // here carry the same numbers.
    enum { ID_ADD_ROW = vel::billedit::ID_ADD_ROW, ID_EDIT_ROW = vel::billedit::ID_EDIT_ROW,
           ID_DELETE_ROW = vel::billedit::ID_DELETE_ROW, ID_CLEAR_ROW = vel::billedit::ID_CLEAR_ROW };
    // Source kinds of a new order.
    enum { SOURCE_NONE = 0, SOURCE_CLOUD = 9 };

    COrderEditDlg();
    ~COrderEditDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadOrder();
    void UpdateTotals();
    CString GetBillContentKey() const;
    // Compares the page with the key noted after the last save. An edit to something
    // GetBillContentKey leaves out does not count as a change, and the tab then closes without a
    // question.
    bool IsBillChanged() const { return GetBillContentKey() != m_strContentKey; }
    void SetBillLockState();
    // Gives 1 only when the order is stored. A failed check, a cancelled confirmation and a failed
    // transaction all give 0, and host command 118 turns that 0 into "keep the tab open".
    int SaveOrder();
    int ToolCommand(int nCmd);
    int MakeSaleBill();
    // Expects m_strSourceKey to be set and the page to be blank already, as host command 122
    // arranges it. It does nothing when the key is empty.
    void LoadCloudOrder();
    int OnDateChange();
    void OnCustSelected(UINT nID, const CString& text);

    // What tests and the host look at.
    const vel::order::COrderLines& Lines() const { return m_lines; }
    COrderLineList& List() { return m_list; }
    CVelSelectWnd& Customer() { return m_cust; }
    CVelSelectWnd& Salesman() { return m_user; }
    CVelSelectWnd& Account() { return m_account; }
    CVelSelectWnd& Currency() { return m_currency; }
    CVelDateTime& Date() { return m_date; }
    CVelNumberEdit& Amount(UINT nID);
    CVelEdit& Remark() { return m_remark; }
    CVelEdit& Address() { return m_addr; }
    CVelNumberEdit& CellEditor() { return m_cell; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    CVelBtn& AddLineButton() { return m_addLine; }
    // May be null: the saving code tests the pointer before each use, and new callers have to do
    // the same.
    CVelBillEditDLg* LineEditor() { return m_pEditor.get(); }
    CVelEditPanel& Panel() { return m_panel; }
    CString LabelText(UINT nID) const { return vel::billedit::ItemText(*this, nID); }
    CString OrderID() const { return m_strOrderID; }
    CString BillCode() const { return m_strBillCode; }
    CString FileKey() const { return m_strFileKey; }
    CString TotalAmount() const { return m_strTotalAmount; }
    CString TotalCount() const { return m_strTotalCount; }
    int OrderStatus() const { return m_nOrderStatus; }
    int AuditStatus() const { return m_nAuditStatus; }
    bool Locked() const { return m_bLocked != 0; }
    CString PrintTemplate() const { return m_strPrintTemplate; }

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
    LRESULT OnNumberLeft(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDateChanged(WPARAM, LPARAM) { return OnDateChange(); }
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    void OnDiscountChange();
    void OnOrderAmountChange();
    void OnAddLineButton() { AddLine(); }
    void OnExtDateClick() { ShowExtension(IDC_EXT_DATE_BTN); }
    void OnExtTextClick() { ShowExtension(IDC_EXT_TEXT_BTN); }
    void OnDebtClick();
    void OnRateLinkClick();
    void OnListRClick(NMHDR*, LRESULT* pResult);
    // Menu commands take the same path as other line commands, so a change in OnLineCommand
    // reaches both.
    void OnMenuCommand(UINT nID) { OnLineCommand(static_cast<int>(nID)); }

    void OnLineCommand(int nCmd);
    void AddLine();
    void RefreshList();
    void EditLine(int nRow);
    void OpenEditorOnRow(int nRow);
    // A click (bClick) also empties the cell under the field while it is typed in.
    int StartCellEdit(int nRow, bool bClick);
    void OnQuantityKillFocus();
    void ShowExtension(UINT nButton);
    void NewOrder();
    int Print(bool preview);
    void InitPrintButtons();
    void Tip(const CString& text, int ms = 1000);
    void Bubble(CWnd& at, const CString& text) { vel::billedit::Bubble(this, at, text, true, -10); }
    CString CustomerName() const { return vel::billedit::TextOf(m_cust); }
    COleDateTime PickedDate() { return vel::billedit::PickedDate(m_date); }
    // Writes a field without its change handling running back.
    void SetQuiet(CWnd& e, const CString& text)
    {
        vel::billedit::Quietly(m_bLoading, [&] { e.SetWindowText(text); });
    }
    void ShowBillNo();
    void ChooseCurrency(const CString& name);
    // Both forms count as new because the id is text: "0" is the starting value, and an empty text
    // carries no id either.
    bool IsNewOrder() const { return m_strOrderID.IsEmpty() || m_strOrderID == L"0"; }
    // SaveOrder does not ask for this right itself. Its callers, the save command and host command
    // 118, ask first, and a new caller must too.
    bool MayWrite() const;

    CCustomerBLL m_bll;
    vel::order::COrderLines m_lines;
    CString m_strOrderID = L"0";
    CString m_strBillCode, m_strLastDate, m_strStartDate, m_strStartCode;
    CString m_strShownCode; // a stored order's number as it was made (ClientBillCode)
    // Kept as text because the save hands the total amount on in the form shown.
    CString m_strTotalAmount = L"0.00", m_strTotalCount = L"0.00";
    // m_strContentKey is the baseline for IsBillChanged. m_strSourceKey names the cloud order a
    // new order came from; it is emptied by NewOrder and after a save, so that a later save does
    // not mark that cloud order again.
    CString m_strFileKey, m_strContentKey, m_strPrintTemplate, m_strSourceKey;
    // Order status 0 is a draft, and a submit sets 3. A stored order with a status above 0 can no
    // longer be saved. The audit status picks a refusal text only while the PurOrderAudit setting
    // is "1".
    int m_nOrderStatus = 0, m_nAuditStatus = 0, m_nSourceKind = SOURCE_NONE;
    int m_bLocked = 0, m_bLoading = 0, m_bMultiCurrency = 0;
    // The order amount or discount was typed since the field was entered:
    // only then does leaving it set the deposit anew.
    bool m_bAmountTyped = false;
    int m_nCellRow = -1, m_nPanelTop = 35;

    CFont m_fontTitle, m_fontBillNo, m_fontBold, m_fontSum;
    CVelToolBar m_toolBar;
    CVelSelectWnd m_cust, m_user, m_currency, m_account;
    CVelDateTime m_date;
    CVelStatic m_title, m_billNo, m_debt, m_exRate, m_depositLabel;
    CVelNumberEdit m_rate, m_amount, m_deposit, m_cell, m_exRateEdit;
    CVelEdit m_remark, m_addr;
    CVelBtn m_addLine, m_extDateBtn, m_extTextBtn;
    CBillExtendWnd m_extText, m_extDate;
    COrderLineList m_list;
    CVelEditPanel m_panel;
    std::unique_ptr<CVelBillEditDLg> m_pEditor;
};
