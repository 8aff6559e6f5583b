// The purchase order list page: the orders of a period, one row per order or
// one per line, with tick boxes to receive the ticked orders into a new
// purchase bill, close them or delete them.
#pragma once

#include "BillExtendWnd.h"
#include "PurBillList.h"
#include "PurListCommon.h"
#include "SuppPluginDlg.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

// Sits on CBillListPage, whose hooks it overrides: Refill reloads the orders, OpenRow takes a row
// number and SetColumnWidths sizes the list. The public load, close, delete and receive methods
// can be called without going through the toolbar.
class CSPOrderBillListDlg : public CBillListPage<CSuppPluginDlg> {
public:
    enum { IDD = 8021 };
    enum {
        IDC_SUPP = 14178, IDC_PROD = 14179, IDC_KEY = 2003, IDC_START = 2085, IDC_END = 2096, IDC_QUERY = 2012,
        IDC_DETAIL = 2057, IDC_ALL = 2058, IDC_CLOSED = 2059, IDC_LIST = 2092, IDC_TOOLBAR = 18112, IDC_EXTEND = 18113
    };
    // These positions have gaps, for instance 2 and 6, so inserting or moving a column means
    // renumbering the constants behind it.
    enum {
        COL_CHECK = 1, COL_CODE = 3, COL_SUPP = 4, COL_PRODNAME = 5, COL_ORDERCOUNT = 7, COL_PRICE = 9, COL_UNIT = 12,
        COL_STATUS = 16, COL_ID = 17, COL_PRODCODE = 21, COL_SKU = 22, COL_LEFT = 23, COL_ROWID = 26, COL_COUNT = 30
    };
    enum { TIMER_LOAD = 2 };

    CSPOrderBillListDlg();
    ~CSPOrderBillListDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadOrderList();
    void CloseOrders();
    void DeleteOrders();
    void ReceiveOrders();

    // The accessors return the live controls by reference, so a change made through them acts on
    // the page itself, and the reference is good only while the dialog exists.
    CPurListCtrl& List() { return m_list; }
    CVelSelectWnd& Supplier() { return m_supp; }
    CVelSelectWnd& Product() { return m_prod; }
    CVelCheckBox& ClosedCheck() { return m_closed; }
    // Refers to the member, not to a snapshot; copy it to keep the figures of one load.
    const CPurBillList::LoadTimes& LastLoadTimes() const { return m_times; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OpenRow(int nRow) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void Refill() override { LoadOrderList(); }

private:
    void SetColumnWidths() override;
    vel::purlist::FilterRow Filters();
    // The member's name hides the namespace function of the same name, so the call has to stay
    // fully qualified.
    bool Allowed(const wchar_t* priv) { return vel::billlist::Allowed(this, priv); }
    void ShowExtend(int nRow);

    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelOK(WPARAM wParam, LPARAM lParam);
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    void OnSearch();
    void OnShowDetail();
    void OnSelectAll();
    void OnShowClosed();

    CSupplierBll m_bll;
    CVelSelectWnd m_supp, m_prod;
    CBillExtendWnd m_extend;
    CVelCheckBox m_all, m_closed;
    CPurListCtrl m_list;
    CPurBillList::LoadTimes m_times;
};
