// The product list page (functions FHPLB01 and FHPLB02): products searched by
// text and category, one row per product or per SKU item with picture,
// prices, stock in the display unit and the counted mark, and a toolbar from
// which every product task starts.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"
#include "ProductBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

#include <vector>

namespace vel::product {
// The stock cell as the list shows it at load: S in the main unit U, shown in
// the display unit M that holds R main units.
CString StockText(double dStock, const CString& strUnit, const CString& strMuUnit, double dRate, int nCountDot);
// The stock cell after the stock window changed it; strUnits is "U|M|R".
CString RedrawnStockText(double dStock, const CString& strUnits, int nCountDot);
} // namespace vel::product

class CProdListDlg : public CDialog, public CPluginItem {
public:
    enum {
        IDD = 4003, IDC_NAME_LABEL = 4039, IDC_SEARCH = 2003, IDC_TYPE_LABEL = 2043, IDC_TYPE = 18006,
        IDC_QUERY = 2011, IDC_DETAIL = 4092, IDC_HIDE_ZERO = 4093, IDC_LIST = 2040, IDC_TOOLBAR = 198201,
        TIMER_FIRST_LOAD = 110, FIRST_LOAD_LIMIT = 200
    };
    enum {
        COL_NO, COL_PIC, COL_NAME, COL_CODE, COL_KIND, COL_EMPTY5, COL_IN, COL_WHOLE, COL_EMPTY8, COL_SALE,
        COL_DASH, COL_STOCK, COL_UNITS, COL_CHECKED, COL_SHOP, COL_REMARK, COL_EDIT, COL_DELETE, COL_PROD,
        COL_ITEM, COL_FLAG, COL_COUNT
    };
    enum {
        TOOL_NEW = 101, TOOL_IMPORT = 1021, TOOL_EXPORT = 103, TOOL_SKU = 120, TOOL_BOM = 109, TOOL_BATCH = 108,
        TOOL_PRINT = 112, TOOL_MAKE_CODES = 114, TOOL_CODE_TABLE = 111, TOOL_CHECK_STOCK = 115,
        TOOL_CLEAR_CHECK = 106, TOOL_SCALE = 113, TOOL_IMPORT_SERVICE = 116
    };
    enum { MSG_LINK = CVelListCtrlBase::MSG_CLICK_ACTIVE, MSG_ROW_DBLCLK = CVelListCtrlBase::MSG_DBLCLK };

    explicit CProdListDlg(CWnd* pParent = nullptr);
    ~CProdListDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void OnQuery();
    void LoadProdList(int nLimit);
    // A click on a link or button cell of a row.
    void OnListLinkClick(int nRow, int nCol);

    CVelListCtrlNew& List() { return m_list; }
    CVelToolBar& ToolBar() { return m_toolbar; }
    CVelSelectWnd& TypeSelector() { return m_selType; }
    CString CellText(int nRow, int nCol) { return m_list.GetItemText(nRow, nCol); }
    int RowCount() const { return m_list.IsWindow() ? m_list.GetItemCount() : 0; }
    CString TypeFilter() const { return m_strTypeID; }
    BOOL DetailMode() const { return m_bDetail; }
    BOOL FirstLoadDone() const { return m_bFirstLoaded; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void PostNcDestroy() override;

private:
    LRESULT OnToolBarClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnTypeSelected(WPARAM wParam, LPARAM lParam);
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnDblClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnPageShown(WPARAM wParam, LPARAM lParam);
    void OnDetailCheck();
    void OnHideZeroCheck();
    void FillTypes();
    void SetColumnWidths();
    void EditStock(int nRow);
    void OtherShopStock(int nRow);
    void DeleteRow(int nRow);
    void Export();
    void MakeCodes();
    void ExportScale();
    void ProductsChanged();

    // Plain labels: a skinned one copies its parent's picture at every paint.
    CStatic m_lblName, m_lblType;
    CVelEdit m_search;
    CVelSelectWnd m_selType;
    CVelBtn m_btnQuery;
    CVelCheckBox m_chkDetail, m_chkHideZero;
    CVelListCtrlNew m_list;
    CVelToolBar m_toolbar;
    CString m_strTypeID;
    BOOL m_bDetail = FALSE;
    BOOL m_bHideZero = FALSE;
    BOOL m_bFirstLoaded = FALSE;
    int m_nLastLimit = 0;
    CProductBLL m_bll;
};
