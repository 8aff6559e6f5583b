// The purchase order editor page (FCGDD01): one order at a time — supplier,
// date and number, lines from the line editor, order amount, deposit and
// its account, extension fields — saved as a draft or submitted, locked
// once goods arrive or it is closed, handed to a purchase bill, filled from
// low stock or a sale order, printed.
#pragma once

#include "BillPage.h"
#include "BillExtendWnd.h"
#include "PurOrderLines.h"
#include "SuppPluginDlg.h"
#include "purbill/PurBillFrame.h"
#include "SupplierBll.h"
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

// A forward declaration is enough because m_pEditor is a unique_ptr and LineEditor() only passes
// the pointer on. Deleting the editor needs the complete type, so the constructor and destructor
// are just declared here and must be defined where CPurLineEditor is fully known.
class CPurLineEditor;

// m_lines holds the order's lines, m_list shows them and m_pEditor edits them, so a change to one
// has to be carried to the others through RefreshGrid, ShowRowInEditor and UpdateTotals. Host
// commands, toolbar clicks and picks arrive through the overrides of the base page.
class CSPOrderBillEditDlg : public vel::billedit::CLineBillPage<CSuppPluginDlg> {
public:
    enum { IDD = 8020 };
    enum {
        IDC_HIDDEN = 2003, IDC_ADDLINE = 2011, IDC_TEXTBTN = 2012, IDC_DATEBTN = 2013, IDC_SUPP_LABEL = 2018,
        IDC_REMARK_LABEL = 2029, IDC_REMARK = 2030, IDC_ADDR_LABEL = 2031, IDC_ADDR = 2032, IDC_RATE = 2037,
        IDC_RATE_LABEL = 2038, IDC_ORDERAMT = 2052, IDC_DEPOSIT = 2054, IDC_DATE_LABEL = 2062, IDC_DATE = 2065,
        IDC_ORDERAMT_LABEL = 2069, IDC_DEPOSIT_LABEL = 2102, IDC_OWED_LABEL = 2114, IDC_LIST = 2115,
        IDC_USER_LABEL = 2116, IDC_ACC_LABEL = 2117, IDC_TITLE = 2118, IDC_BILLNO = 2119, IDC_OWED = 2120,
        IDC_CUR_LABEL = 2310, IDC_EXRATE = 2314, IDC_CELL = 8007, IDC_EXRATE_EDIT = 8008, IDC_TOOLBAR = 17002,
        IDC_SUPP = 17003, IDC_USER = 17004, IDC_CURRENCY = 17005, IDC_ACCOUNT = 17006, IDC_EXT_TEXT = 17016,
        IDC_EXT_DATE = 17017, IDC_PANEL = 17018,
    };
    // MSG_LINE is the 3024 that the import dialog sends for each line, so its value has to stay
    // equal to what the senders use.
    enum { MSG_LINE = 3024, MSG_SHOW_LINE = 3025, MSG_LINK = 4078, MSG_CELL_CLICK = 4079, MSG_CELL_DBLCLICK = 4085,
           MSG_NEWLINE = 4086, MSG_RELAY = 9026 };
    // Aliases of the shared vel::billedit values, not numbers of their own, so menu commands built
    // from either set reach OnLineCommand with the same meaning.
    enum { ID_ADD_ROW = vel::billedit::ID_ADD_ROW, ID_EDIT_ROW = vel::billedit::ID_EDIT_ROW,
           ID_DELETE_ROW = vel::billedit::ID_DELETE_ROW, ID_CLEAR_ROW = vel::billedit::ID_CLEAR_ROW };
    // Where a new order's lines came from.
    enum { SOURCE_NONE = 0, SOURCE_SALE_ORDER = 4, SOURCE_LOW_STOCK = 10 };

    CSPOrderBillEditDlg();
    ~CSPOrderBillEditDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadOrder();
    int SaveOrder();
    int ToolCommand(int nCmd);
    int SignInOrder();
    void FillFromLowStock();
    void FillFromSaleOrder(const CString& code);
    void ApplyLockState();
    void UpdateTotals();
    int OnOrderDateChanged();
    void ApplySupplier();
    void OnLineCommand(int nCmd);
    CString GetBillContentKey() const;
    // The page counts as changed when the key built now differs from the stored m_strContentKey.
    // The comparison is by text, so an edit that is undone, giving the same key again, reads as
    // unchanged.
    bool IsContentChanged() const { return GetBillContentKey() != m_strContentKey; }

    // What tests and the host look at.
    const vel::purorder::CPurOrderLines& Lines() const { return m_lines; }
    // Unlike Lines(), which is const, the control accessors return writable references. Changing a
    // control through one of them recalculates nothing in the accessor itself.
    CPurBillGrid& Grid() { return m_list; }
    CVelSelectWnd& Supplier() { return m_supp; }
    CVelSelectWnd& Salesman() { return m_user; }
    CVelSelectWnd& Currency() { return m_currency; }
    CVelSelectWnd& Account() { return m_account; }
    CVelDateTime& Date() { return m_date; }
    // Returns a reference, so a caller has no null to test for an ID that matches no number field.
    CVelNumberEdit& Amount(UINT nID);
    CVelEdit& Remark() { return m_remark; }
    CVelEdit& Address() { return m_addr; }
    CVelNumberEdit& CellEditor() { return m_cell; }
    // Expects the ID of the button, not of the window: IDC_DATEBTN gives the date window and every
    // other value, even IDC_EXT_DATE, gives the text window.
    CBillExtendWnd& Extension(UINT nID) { return nID == IDC_DATEBTN ? m_extDate : m_extText; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    CVelEditPanel& Panel() { return m_panel; }
    CVelBtn& AddLineButton() { return m_addLine; }
    // The page keeps ownership, so callers must not delete the result; it is null as long as
    // m_pEditor has not been filled.
    CPurLineEditor* LineEditor() { return m_pEditor.get(); }
    CString LabelText(UINT nID) const { return vel::billedit::ItemText(*this, nID); }
    CString PurID() const { return m_strPurID; }
    CString BillCode() const { return m_strBillCode; }
    CString FileKey() const { return m_strFileKey; }
    CString TotalAmount() const { return m_strTotalAmount; }
    CString TotalCount() const { return m_strTotalCount; }
    CString PrintTemplate() const { return m_strPrintTemplate; }
    int OrderStatus() const { return m_nOrderStatus; }
    int AuditStatus() const { return m_nAuditStatus; }
    int SourceKind() const { return m_nSourceKind; }
    bool Locked() const { return m_bLocked != 0; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;

private:
    LRESULT OnLineMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPick(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnNumberLeft(WPARAM wParam, LPARAM lParam) override;
    // The message parameters are ignored, and the int from OnOrderDateChanged becomes the message
    // result.
    LRESULT OnDateChanged(WPARAM, LPARAM) { return OnOrderDateChanged(); }
    void OnRateChanged();
    void OnOrderAmountChanged();
    void OnAddLineButton() { AddLineAction(); }
    void OnTextBtn() { ShowExtension(IDC_TEXTBTN); }
    void OnDateBtn() { ShowExtension(IDC_DATEBTN); }
    void OnOwedLink();
    void OnExRateLink();
    void OnListRClick(NMHDR*, LRESULT* pResult);
    // Menu choices take the same route as direct calls to the public OnLineCommand, so a rule
    // placed there covers both.
    void OnMenuCommand(UINT nID) { OnLineCommand(static_cast<int>(nID)); }

    void RefreshGrid();
    void SelectLastRow();
    void ShowRowInEditor(int nRow);
    void OpenEditorOnRow(int nRow);
    void AddLineAction();
    int StartCellEdit(int nRow, int nTop);
    void CommitCellEdit();
    void ShowExtension(UINT nButton);
    void StartFilled(int nKind, const CString& text);
    void FinishFill();
    int Print(bool preview);
    int PickTemplate(const CString& name);
    int SendToCloud();
    // Each line arrives as a 3024 while the import dialog runs.
    void RunImport()
    {
        // A false result leaves totals and selection as they were. After a true one the totals are
        // worked out once for the whole batch, then the last row is selected.
        if (!vel::purbill::RunLineImport(this, m_bImporting)) return;
        UpdateTotals();
        SelectLastRow();
    }
    void RunScan() { vel::purbill::RunScanDialog(this); }
    int SaveRefusal();
    void Bubble(CWnd& at, const CString& text) { vel::billedit::Bubble(this, at, text, true, 2); }
    CString SupplierName() const { return vel::billedit::TextOf(m_supp); }
    COleDateTime PickedDate() { return vel::billedit::PickedDate(m_date); }
    // Writes an amount edit without its change handler writing the others back.
    void SetNumberQuiet(CVelNumberEdit& e, const CString& text)
    {
        // The lambda captures the control and text by reference, so it must run before this call
        // returns; m_bLoading is the flag that marks the write as the page's own.
        vel::billedit::Quietly(m_bLoading, [&] { e.SetWindowTextW(text); });
    }
    void ShowBillNumber(const CString& code) { vel::billedit::ShowBillNumber(m_billNo, code); }
    void ChooseCurrency(const CString& name);
    // Both an empty ID and "0" mean not yet saved; an ID such as "15" means an existing order. The
    // test is on exact text, so "00" would count as existing.
    bool IsNewOrder() const { return m_strPurID.IsEmpty() || m_strPurID == L"0"; }

    CSupplierBll m_bll;
    vel::purorder::CPurOrderLines m_lines;
    // Starts at "0" so that IsNewOrder() is true before anything has been loaded.
    CString m_strPurID = L"0";
    CString m_strBillCode, m_strFileKey, m_strLoadedDate, m_strLoadedCode, m_strLastDate;
    CString m_strContentKey, m_strSourceText;
    // Totals are kept as text and start at "0.00", so the getters return a readable amount even
    // before the first UpdateTotals.
    CString m_strTotalAmount = L"0.00", m_strTotalCount = L"0.00";
    CString m_strPrintTemplate = L"采购订单";
    int m_nOrderStatus = 0, m_nAuditStatus = 0, m_nSourceKind = SOURCE_NONE;
    // Flags held as int, with zero for off; Locked() turns m_bLocked into a bool for callers.
    int m_bLocked = 0, m_bLoading = 0, m_bImporting = 0, m_bMultiCurrency = 0;
    // Row 0 is a real row, so -1 stands for no row being edited.
    int m_nEditRow = -1, m_nPanelTop = 35;

    // Members are destroyed in reverse order, so declaring the fonts ahead of the controls keeps
    // them alive until the controls are gone.
    CFont m_fontBillNo, m_fontTitle, m_fontBold, m_fontTotals;
    vel::purbill::CBillSheet m_sheet;
    CVelToolBar m_toolBar;
    CVelSelectWnd m_supp, m_user, m_currency, m_account;
    CVelDateTime m_date;
    CVelStatic m_title, m_billNo, m_owed, m_exRate, m_depositLabel;
    CVelNumberEdit m_rate, m_orderAmt, m_deposit, m_cell, m_exRateEdit;
    CVelEdit m_remark, m_addr, m_hidden;
    CVelBtn m_addLine, m_textBtn, m_dateBtn;
    CBillExtendWnd m_extText, m_extDate;
    CPurBillGrid m_list;
    CVelEditPanel m_panel;
    // Declared last and therefore destroyed first, while the panel, grid and lines still exist.
    std::unique_ptr<CPurLineEditor> m_pEditor;
};
