// The line editor of the sale bills and sale orders: one bill line at a time
// (product, unit, count, prices, amount, remark, and the rows of particular
// kinds of product), handed back to its owner as JSON in message 3024. It
// never touches the owner's list; the owner loads lines into it.
#pragma once

#include "AfxWin.h"
#include "BillLineModel.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <vector>

// The input controls are members by value, and the accessors hand out references to them, so such
// a reference holds only as long as the dialog object does. Line() gives its reference as const: a
// caller can read the line being edited but has to change it through the dialog.
class CVelBillEditDLg : public CDialog {
public:
    enum {
        IDD = 2030,
        IDC_PROP = 2298, IDC_PROD = 17010, IDC_UNIT = 17011, IDC_SECUNIT = 17012,
        IDC_COUNT = 2042, IDC_PRICE = 2053, IDC_RATE = 2037, IDC_DISCPRICE = 2003, IDC_AMOUNT = 2052,
        // IDC_REMARK has the same number as IDD, 2030. They do not clash, because one picks the
        // dialog and the other a child window inside it. Two controls of this dialog sharing a
        // number would clash.
        IDC_COST = 2054, IDC_BONUS = 2055, IDC_REMARK = 2030, IDC_SNO = 2043, IDC_SNOBTN = 2297,
        IDC_SECCOUNT = 2056, IDC_SECPRICE = 2058, IDC_SECAMOUNT = 4212, IDC_ADDAMT = 4209, IDC_FREEAMT = 4210,
        IDC_STARTDATE = 4214, IDC_ENDDATE = 2066, IDC_DEDUCT = 4217,
        IDC_PREV = 2012, IDC_POS = 2017, IDC_NEXT = 2013, IDC_ADD = 2121, IDC_NEWLINE = 2128, IDC_CONTINUE = 2057,
        IDC_COLLAPSE = 2080,
        // labels
        IDS_PROD = 2083, IDS_UNIT = 2122, IDS_COUNT = 2068, IDS_PRICE = 2123, IDS_RATE = 2038, IDS_DISCPRICE = 2091,
        IDS_AMOUNT = 2069, IDS_COST = 2196, IDS_BONUS = 2125, IDS_REMARK = 2029, IDS_SNO = 2070, IDS_SECUNIT = 4206,
        IDS_SECCOUNT = 4204, IDS_SECPRICE = 4205, IDS_SECAMOUNT = 4211, IDS_ADDAMT = 4207, IDS_FREEAMT = 4208,
        IDS_STARTDATE = 4213, IDS_ENDDATE = 4215, IDS_DEDUCT = 4216, IDS_POS = 2074,
    };
    // Messages to and through the owner.
    enum { MSG_LINE = 3024, MSG_SHOW_LINE = 3025, MSG_USAGE = 3028, MSG_HEIGHT = 3032, MSG_RELAY = 9026, MSG_CLOSE = 9027 };
    // Windows keeps timer ids per window, so these need only differ from one another. Setting a
    // timer with an id that is still running replaces it rather than starting a second one.
    enum { TIMER_FOCUS_PROD = 1, TIMER_FOCUS_COUNT = 3, TIMER_RETURN_TIP = 4 };

    explicit CVelBillEditDLg(CWnd* pParent = nullptr);
    ~CVelBillEditDLg() override;

    void SetItemData(int nItem, CString strName, std::vector<CString> fields);
    void SetItemCount(int nCount);
    // The name is taken by value and moved into the member, so a caller that passes a temporary
    // pays for no second copy. Nothing on screen is refreshed here.
    void SetCustName(CString strName) { m_strCustName = std::move(strName); }
    void SetBillCode(CString strCode) { m_strBillCode = std::move(strCode); }
    void AddNewItem();
    void RefreshProdList();

    int m_bNewItem = 0;
    int m_bOrderMode = 0;
    int m_nHeight = 160;

    // What tests and the owner look at.
    const vel::saleentry::CBillLine& Line() const { return m_line; }
    int CurItem() const { return m_nCurItem; }
    vel::saleentry::LineKind Kind() const { return m_kind; }
    CVelSelectWnd& Prod() { return m_prod; }
    CVelSelectWnd& Unit() { return m_unit; }
    CVelNumberEdit& Edit(UINT nID);
    CVelEdit& Remark() { return m_remark; }
    CVelEdit& Serial() { return m_sno; }
    // The index goes straight into m_skuEdit without a check, so i must be 0 to 7.
    CVelEdit& SkuEdit(int i) { return m_skuEdit[i]; }
    CVelDateTime& StartDate() { return m_start; }
    CVelDateTime& EndDate() { return m_end; }
    CVelCheckBox& Continuous() { return m_continue; }
    CString LabelText(UINT nID) const;

    // The commands, as the buttons and keys run them.
    void OnAddItem();
    void OnPrev();
    void OnNext();
    void OnNewLine();

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    // Sees key messages before the focused child control does, which is what lets a dialog give
    // keys such as Enter a meaning of its own.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;

private:
    void ShowItemData();
    void ShowKindRows();
    void ShowSKUFields(bool show);
    // Being const, it cannot write m_line as a member; its results go into the line passed by
    // reference, so the caller decides which line is filled.
    void LoadItemSKUValues(vel::saleentry::CBillLine& line, const CString& prodID, const CString& itemID) const;
    void ShowSnoRow(bool show);
    void ShowSecUnitRow(bool show);
    void ShowCardRow(bool show);
    void ShowDeductCountRow(bool show);
    void LayoutAddButtons();
    void Layout();
    int SendItemToOwner(bool isNew);
    void ApplyCustPrice(vel::saleentry::CBillLine& line);
    void UpdateProdPrice(const CString& unitRow);

    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelectorAdd(WPARAM wParam, LPARAM lParam);
    LRESULT OnNumberLeft(WPARAM wParam, LPARAM lParam);
    LRESULT OnProdPicked(const CString& text);
    void OnPriceChanged();
    void OnRateChanged();
    void OnCountChanged();
    void OnSerialLeft();
    void OnContinuous();
    void OnCollapse();

    LRESULT ToOwner(UINT message, WPARAM wParam, LPARAM lParam);
    void Usage(const wchar_t* code);
    void ClosePanel();
    void SetRateField(const CString& text);
    void Tip(const CString& text, int cx = 380);
    void PopupAt(CWnd& at, int dx, int dy, const CString& text, const wchar_t* code, int ms);
    void RunQuickProduct(const CString& name);
    bool CheckCardLine(const CString& cardNo, int nSerials);
    double Field(UINT nID);

    CCustomerBLL m_bll;
    vel::saleentry::CBillLine m_line;
    vel::saleentry::LineKind m_kind = vel::saleentry::LineKind::Plain;
    // Starts at -1, which no zero-based row can have, so it cannot be mistaken for the first line.
    int m_nCurItem = -1;
    int m_nItemCount = 0;
    int m_bF5 = 0;
    int m_bReturnTipShown = 0;
    // The one flag among these that starts set; the others start at 0.
    int m_bRateCalc = 1;
    int m_bDeductCount = 0;
    int m_bHeightChanged = 0;
    int m_nCardDays = 0;
    CString m_strSoftVer;
    CString m_strBillCode;
    CString m_strCustName;
    // By that layout a row "Box|12|36.00|5" reads as name Box, rate 12, price 36.00 and id 5.
    std::vector<CString> m_unitRows; // "name|rate|price|id" of the unit selector
    CStringArray m_prodRows;

    CVelStatic m_prop;
    // The vector holds plain pointers: clearing or destroying it frees no label, so a label made
    // with new needs its own delete.
    std::vector<CVelStatic*> m_labels;
    CVelSelectWnd m_prod, m_unit, m_secUnit;
    CVelNumberEdit m_count, m_price, m_rate, m_discPrice, m_amount, m_cost, m_bonus, m_secCount, m_secPrice, m_secAmount,
        m_addAmt, m_freeAmt, m_deduct;
    CVelEdit m_remark, m_sno;
    CVelEdit m_skuEdit[8];
    CVelDateTime m_start, m_end;
    CVelBtn m_snoBtn, m_prev, m_pos, m_next, m_add, m_newLine, m_collapse;
    CVelCheckBox m_continue;
    // A member because a brush returned from OnCtlColor must still exist after the call returns,
    // when the control paints with it; a local brush would already be gone.
    CBrush m_back;
};
