// The other in/out records page (function FQTCRK): the ledger rows of the
// other stock movements with filters and totals, new bills of each family,
// opening and deleting a bill, and the checked rows printed or exported.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"
#include "ProductBLL.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

class CProdStockRptDlg : public CDialog, public CPluginItem {
public:
    // Control ids of the page. IDC_TOOLBAR is larger than the 16-bit id field of WM_COMMAND, where
    // 198201 would read as 1593, so compare it as a full int.
    enum {
        IDD = 4027, IDC_KIND_LABEL = 4040, IDC_KINDS = 18016, IDC_CUST_LABEL = 4271, IDC_CUST = 18014,
        IDC_PROD_LABEL = 4272, IDC_PROD = 18015, IDC_DATE_LABEL = 4273, IDC_TO_LABEL = 4274, IDC_FROM = 4140,
        IDC_TO = 4141, IDC_QUERY = 4142, IDC_TOOLBAR = 198201, IDC_LIST = 4275
    };
    // The values count up from zero and serve as column indexes, for example in CellText.
    // COL_COUNT_ALL must stay last: it then equals the number of columns, 17, and grows by itself
    // when a column is added before it.
    enum {
        COL_NO, COL_CHECK, COL_NAME, COL_PROP, COL_KIND, COL_DATE, COL_CUST, COL_RELATED, COL_OUT, COL_IN, COL_PRICE,
        COL_USER, COL_REMARK, COL_OPEN, COL_DELETE, COL_ID, COL_FILEKEY, COL_COUNT_ALL
    };
    enum { TOOL_CHECK = 101, TOOL_LEND = 102, TOOL_USE = 103, TOOL_EXPORT = 104, TOOL_PRINT = 105, TOOL_MADE = 106 };

    explicit CProdStockRptDlg(CWnd* pParent = nullptr);
    ~CProdStockRptDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // INT_PTR is as wide as a pointer, so an argument can carry a number or an address; nCmd
    // decides how to read them.
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void OnBtnQuery();
    void OnLinkClick(int nRow, int nCol);
    // Deletes a bill and announces it; false when nothing changed.
    bool DeleteBill(const CString& strFileKey);

    // These accessors hand out the page's own controls by reference, so a change made through them
    // acts on the live page, and the reference must not outlive the dialog.
    CVelListCtrl& List() { return m_list; }
    CVelToolBar& ToolBar() { return m_toolbar; }
    CVelSelectWnd& Kinds() { return m_selKinds; }
    CVelSelectWnd& Customers() { return m_selCust; }
    CVelSelectWnd& Products() { return m_selProd; }
    CVelDateTime& FromDate() { return m_dateFrom; }
    CVelDateTime& ToDate() { return m_dateTo; }
    CString CellText(int nRow, int nCol) { return m_list.GetItemText(nRow, nCol); }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    // MFC calls this last, after the window handle is gone, so the child controls can no longer be
    // used here.
    void PostNcDestroy() override;

private:
    LRESULT OnToolbarCmd(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClk(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelectDone(WPARAM wParam, LPARAM lParam);
    void NewBill(const wchar_t* szKind);
    void PrintChecked(int nHostCmd);
    void Layout(int cx, int cy);

    CStatic m_lblKind, m_lblCust, m_lblProd, m_lblDate, m_lblTo;
    CVelSelectWnd m_selKinds, m_selCust, m_selProd;
    CVelDateTime m_dateFrom, m_dateTo;
    CVelBtn m_btnQuery;
    CVelToolBar m_toolbar;
    CVelListCtrl m_list;
    CProductBLL m_bll;
};
