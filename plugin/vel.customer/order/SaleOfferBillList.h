// The quotation list page (FKHBJLB01): the quotations of a date range, one
// row per quotation or per quotation line, filtered by customer and a
// search text; opens, deletes and exports them.
#pragma once

#include "BillListCore.h"
#include "BillListPage.h"
#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

// The list with its cell texts readable.
class COfferListCtrl : public CBillListCtrl {};

class CSaleOfferBillList : public CBillListPage<CCustPluginDlg> {
public:
    enum { IDD = 2076 };
    enum {
        IDC_CUST_LABEL = 2093, IDC_CUST = 18108, IDC_SEARCH = 2003, IDC_START_LABEL = 2063, IDC_START = 2085,
        IDC_END_LABEL = 2087, IDC_END = 2096, IDC_QUERY = 2012, IDC_LINES = 2057, IDC_LIST = 2092, IDC_TOOLBAR = 18112
    };
    enum { COL_NO = 0, COL_DATE, COL_CODE, COL_CUST, COL_PROD, COL_PROP, COL_COUNT, COL_PRICE, COL_AMOUNT, COL_DISC,
           COL_USER, COL_REMARK, COL_OPEN, COL_DELETE, COL_ID, COL_ALL };
    enum { TIMER_REFRESH = 2 };

    CSaleOfferBillList();
    ~CSaleOfferBillList() override;

    void RefreshList();
    int Export();
    int DeleteRow(int nRow);
    // A click on a link cell: column 12 opens, 13 deletes.
    int OnLink(int nRow, int nCol);
    bool LineView() const { return DetailMode(); }

    COfferListCtrl& List() { return m_list; }
    CVelSelectWnd& Customer() { return m_cust; }
    CVelEdit& Search() { return m_key; }
    CVelCheckBox& LinesCheck() { return m_detail; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OpenRow(int nRow) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void Refill() override { RefreshList(); }

private:
    struct Filter {
        CString start, end, cust, search;
    };
    Filter ReadFilter();
    CppSQLite3Query RunQuery(const Filter& f);
    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnPick(WPARAM, LPARAM) { return 0; }
    void OnQuery();
    void OnShowLinesClick();
    void SetColumnWidths() override;
    void Tip(const CString& text) { vel::billlist::Tip(this, text); }

    CCustomerBLL m_bll;
    CFont m_font;
    CVelSelectWnd m_cust;
    COfferListCtrl m_list;
};
