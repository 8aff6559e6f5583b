// The serial-number list (function FCHGL): the numbers of every serial-number
// product with their summed counts, narrowed by product and number, with the
// movements of a number, adding numbers to an item and export.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

class CppSQLite3Query;

// The controls are members attached to child windows, and the destructor destroys the page window
// before they go.
class CSCNOMgrDlg : public CDialog, public CPluginItem {
public:
    enum {
        IDD = 4063, IDC_TOOLBAR = 198201, IDC_PROD = 18015, IDC_PROD_LABEL = 4272, IDC_NUMBER_LABEL = 4282,
        IDC_NUMBER = 4283, IDC_HIDE_ZERO = 4216, IDC_QUERY = 4142, IDC_LIST = 4275
    };
    // The order is shared with the title and width arrays and with the cells filled in OnBtnQuery.
    // COL_COUNT is the column showing a number's count; COL_COUNT_ALL, being last, equals the
    // number of columns, 10.
    enum {
        COL_NO, COL_PIC, COL_NAME, COL_PROP, COL_NUMBER, COL_COUNT, COL_DETAIL, COL_ADD, COL_PROD, COL_ITEM,
        COL_COUNT_ALL
    };
    enum { TOOL_EXPORT = 104 };

    explicit CSCNOMgrDlg(CWnd* pParent = nullptr);
    ~CSCNOMgrDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void OnBtnQuery();
    void OnExport();
    // Acts on COL_DETAIL and COL_ADD; a click in another column does nothing.
    void OnLinkClick(int nRow, int nCol);

    CVelListCtrlNew& List() { return m_list; }
    CVelSelectWnd& Products() { return m_selProd; }
    CVelToolBar& ToolBar() { return m_toolbar; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void PostNcDestroy() override;

private:
    LRESULT OnToolbarCmd(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClk(WPARAM wParam, LPARAM lParam);
    // Picking a product does not start a query; RunQuery reads the picker's text when the next one
    // runs.
    LRESULT OnProdPicked(WPARAM, LPARAM) { return 0; }
    void OnHideZero();
    // Needs the controls made by OnInitDialog. The caller supplies the query object and walks its
    // rows afterwards.
    bool RunQuery(CppSQLite3Query& query);
    void Layout(int cx, int cy);

    CStatic m_lblProd, m_lblNumber;
    CVelSelectWnd m_selProd;
    CVelEdit m_editNumber;
    CVelCheckBox m_chkHideZero;
    CVelBtn m_btnQuery;
    CVelToolBar m_toolbar;
    CVelListCtrlNew m_list;
};
