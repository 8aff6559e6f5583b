// The quotation editor page (FKHBJ01): one quotation at a time — customer,
// date and number, lines from the line-entry control, count and price typed
// in place, a whole-bill discount — saved, printed, previewed and sent to
// the customer as a page.
#pragma once

#include "BillPage.h"
#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelEditPanel.h"
#include "VelListCtrlNew.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <array>
#include <json/json.h>
#include <vector>

namespace vel::offer {

// The order is shared with kQbColumns and is also the grid's column index, so a new column goes
// into both at the same place. QC_COUNT, QC_UNIT and QC_PRICE hold the base figures, the SHOW
// forms those the user sees and types. QC_COUNT_ALL is the number of columns, 18.
enum OfferCol {
    QC_NO = 0, QC_PIC, QC_NAME, QC_PROP, QC_COUNT, QC_SHOWCOUNT, QC_UNIT, QC_SHOWUNIT, QC_COEF, QC_PRICE,
    QC_SHOWPRICE, QC_AMOUNT, QC_REMARK, QC_ADD, QC_MODIFY, QC_DELETE, QC_ITEMID, QC_PRODID, QC_COUNT_ALL
};

using OfferRow = std::array<CString, QC_COUNT_ALL>;

// The lines of the editor without a window.
class COfferLines {
public:
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // Bounds-checked: a row outside 0 to RowCount() - 1 throws std::out_of_range.
    const OfferRow& Row(int n) const { return m_rows.at(static_cast<size_t>(n)); }
    CString Cell(int row, int col) const;
    void Clear() { m_rows.clear(); }
    // A line of the line-entry control into row atRow, appended for atRow < 0; the row it went to.
    int PutLine(int atRow, const Json::Value& line);
    void AddStored(CppSQLite3Query& q);
    void SetCell(int row, int col, const CString& text);
    // A typed count (QC_SHOWCOUNT) or price (QC_SHOWPRICE): base figure and amount follow.
    void CommitCell(int row, int col, const CString& text);
    void DeleteRow(int row);
    void ClearRow(int row);
    void Totals(CString& count, CString& amount) const;
    bool AnyProduct() const;
    // 14 texts per row, empty ones for a row without a product.
    std::vector<std::vector<CString>> SaveLines() const;
    CString ContentKey() const;

private:
    void Renumber();
    // A row's index here is its row in the grid as well, since RefreshList inserts the rows in
    // this order.
    std::vector<OfferRow> m_rows;
};

} // namespace vel::offer

// One instance can show several quotations in turn: LoadOffer replaces the content in place, while
// the child windows stay from OnInitDialog to OnDestroy. State that belongs to a single quotation
// therefore has to be reset there.
class CSaleOfferBill : public vel::billedit::CBillPage<CCustPluginDlg> {
public:
    enum { IDD = 2075 };
    enum {
        IDC_ADDLINE = 2011, IDC_CUST_LABEL = 2018, IDC_REMARK_LABEL = 2029, IDC_REMARK = 2030, IDC_ADDR_LABEL = 2031,
        IDC_ADDR = 2032, IDC_RATE = 2037, IDC_RATE_LABEL = 2038, IDC_AMOUNT = 2052, IDC_DATE_LABEL = 2062,
        IDC_DATE = 2065, IDC_AMOUNT_LABEL = 2069, IDC_DEBT_LABEL = 2114, IDC_LIST = 2115, IDC_USER_LABEL = 2116,
        IDC_TITLE = 2118, IDC_BILLNO = 2119, IDC_DEBT = 2120, IDC_CELL = 2241, IDC_TOOLBAR = 17002, IDC_CUST = 17003,
        IDC_USER = 17004, IDC_PANEL = 17005,
    };
    // Messages taken in WindowProc. The values are agreed with the sender, so a change here has to
    // be made there too.
    enum { MSG_LINE = 3024, MSG_SHOW_LINE = 3025, MSG_PRODUCT = 3031, MSG_NEWLINE = 4086 };
    // The constructor maps these as one range, so they must stay consecutive, with ID_ADD_ROW
    // first and ID_CLEAR_ROW last.
    enum { ID_ADD_ROW = 1001, ID_EDIT_ROW = 1002, ID_DELETE_ROW = 1003, ID_CLEAR_ROW = 1004 };
    enum { TIMER_FOCUS = 1 };

    CSaleOfferBill();
    ~CSaleOfferBill() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadOffer();
    int SaveOffer();
    CString GetBillContentKey() const;
    // Compares with the key LoadOffer took once the fields were filled, so an edit that is typed
    // back again counts as no change.
    bool IsBillChanged() const { return GetBillContentKey() != m_strContentKey; }
    void UpdateTotals();
    int ToolCommand(int nCmd);
    int OnDateChange();

    // What tests and the host look at.
    const vel::offer::COfferLines& Lines() const { return m_lines; }
    CVelListCtrlNew& List() { return m_list; }
    CVelSelectWnd& Customer() { return m_cust; }
    CVelSelectWnd& Salesman() { return m_user; }
    CVelDateTime& Date() { return m_date; }
    CVelNumberEdit& Rate() { return m_rate; }
    CVelNumberEdit& Amount() { return m_amount; }
    CVelEdit& Remark() { return m_remark; }
    CVelEdit& Address() { return m_addr; }
    CVelNumberEdit& CellEditor() { return m_cell; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    CVelBtn& AddLineButton() { return m_addLine; }
    CVelEditPanel& Panel() { return m_panel; }
    HWND LineEditor() const { return m_hEditor; }
    CString LabelText(UINT nID) const { return vel::billedit::ItemText(*this, nID); }
    CString OfferID() const { return m_strOfferID; }
    CString BillCode() const { return m_strBillCode; }
    CString FileKey() const { return m_strFileKey; }
    CString CustName() const { return m_strCustName; }
    CString TotalAmount() const { return m_strTotalAmount; }
    CString TotalCount() const { return m_strTotalCount; }
    CString PrintTemplate() const { return m_strPrintTemplate; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnDateChanged(WPARAM, LPARAM) { return OnDateChange(); }
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnListCellClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClick(WPARAM wParam, LPARAM lParam);
    void OnDiscountChange();
    void OnOfferAmountChange();
    void OnCellEditKillFocus();
    void OnAddLineButton() { OnAddLine(); }
    void OnDebtClick();
    void OnListRClick(NMHDR*, LRESULT* pResult);
    void OnMenuCommand(UINT nID) { OnLineCommand(static_cast<int>(nID)); }

    int OnLineEdited(int nRow, const CString& json);
    int OnProductChosen(int nKind, const CString& text);
    CString CreateLineProduct(const Json::Value& line);
    void TakeBackMadeProduct(const CString& prodID);
    void OnLineCommand(int nCmd);
    void OnAddLine();
    void EditLine(int nRow);
    void OpenEditorOnRow(int nRow);
    int StartCellEdit(int nRow, int nCol, bool dbl);
    void RefreshList();
    void SetEditorLists();
    void OnSelOK();
    void AddPrintItems(const CString& code);
    int Print(bool preview);
    int Send();
    void NewOffer();
    void Tip(const CString& text, int ms = 1000);
    CString CustomerText() const { return vel::billedit::TextOf(m_cust); }
    COleDateTime PickedDate() { return vel::billedit::PickedDate(m_date); }
    // Writes a field without its change handling running back.
    void SetQuiet(CWnd& e, const CString& text)
    {
        // Works through m_bBusy, which OnDiscountChange and OnOfferAmountChange test; without it,
        // rounding would let the two fields rewrite each other.
        vel::billedit::Quietly(m_bBusy, [&] { e.SetWindowText(text); });
    }
    void ShowBillNo(const CString& code) { vel::billedit::ShowBillNumber(m_billNo, code); }
    bool IsNewOffer() const { return m_strOfferID.IsEmpty() || m_strOfferID == L"0"; }

    CCustomerBLL m_bll;
    vel::offer::COfferLines m_lines;
    CString m_strOfferID = L"0";
    // m_strBillCode and m_strLastDate are the current number and date. The m_strStored pair is
    // what the loaded quotation was saved with; it is empty for a new one, and OnDateChange tells
    // the two cases apart by that.
    CString m_strBillCode, m_strCustName, m_strLastDate, m_strStoredDate, m_strStoredCode;
    // The totals are kept as the texts OnPaint draws, and the discount is calculated from these
    // texts, so it agrees with the total on the screen.
    CString m_strTotalAmount = L"0.00", m_strTotalCount = L"0.00", m_strDebt = L"0.00";
    CString m_strFileKey, m_strContentKey, m_strPrintTemplate;
    // m_nPanelTop is measured from the top of the list window. m_nCellRow and m_nCellCol name the
    // cell being typed in and are -1 when there is none. A non-zero m_bBusy mutes the two discount
    // handlers.
    int m_nPanelTop = 10, m_nCellRow = -1, m_nCellCol = -1, m_bBusy = 0;
    // Owned by the page: created in OnInitDialog and destroyed in OnDestroy or, failing that, in
    // the destructor.
    HWND m_hEditor = nullptr;

    // Declared before the static controls that are given these fonts, so the fonts are destroyed
    // after them.
    CFont m_fontTitle, m_fontBillNo, m_fontSum;
    CVelToolBar m_toolBar;
    CVelSelectWnd m_cust, m_user;
    CVelDateTime m_date;
    CVelStatic m_title, m_billNo, m_debt;
    // m_cell is a single field moved over whichever count or price cell is being typed;
    // StartCellEdit sets its decimals for that column.
    CVelNumberEdit m_rate, m_amount, m_cell;
    CVelEdit m_remark, m_addr;
    CVelBtn m_addLine;
    CVelListCtrlNew m_list;
    CVelEditPanel m_panel;
    // Products made for lines while this editor was open.
    std::vector<CString> m_madeProducts;
};
