// The purchase bill list page: the purchase bills of a period, one row per
// bill or one per line, filtered by supplier, product and a keyword, with
// totals and the row actions open, pay and delete.
#pragma once

#include "BillExtendWnd.h"
#include "BillListPage.h"
#include "PurListCommon.h"
#include "SuppPluginDlg.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

// A purchase list with its cell texts readable.
class CPurListCtrl : public CBillListCtrl {};

class CPurBillList : public CBillListPage<CSuppPluginDlg> {
public:
    enum { IDD = 8013 };
    enum {
        IDC_SUPP = 18108, IDC_PROD = 18110, IDC_KEY = 2003, IDC_START = 2085, IDC_END = 2096, IDC_QUERY = 2012,
        IDC_DETAIL = 2057, IDC_PERIOD = 2100, IDC_LIST = 2092, IDC_TOOLBAR = 18112, IDC_EXTEND = 18113
    };
    enum { COL_CODE = 2, COL_SUPP = 3, COL_GET = 12, COL_OWE = 13, COL_OPEN = 16, COL_PAY = 17, COL_DEL = 18,
           COL_ID = 19, COL_COUNT = 20 };
    enum { TIMER_LOAD = 2 };

    CPurBillList();
    ~CPurBillList() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadBillList();
    // A click on a link cell of the list.
    void OnLink(int nRow, int nCol);

    CPurListCtrl& List() { return m_list; }
    CVelSelectWnd& Supplier() { return m_supp; }
    CVelSelectWnd& Product() { return m_prod; }
    CBillExtendWnd& Extend() { return m_extend; }
    CString PeriodText() const;
    CString TotalPurchase() const { return m_strTotalPur; }
    CString TotalOwe() const { return m_strTotalOwe; }
    CString TotalCount() const { return m_strTotalCount; }
    CString PickedProdID() const { return m_strPickedProdID; }
    CString PickedItemID() const { return m_strPickedItemID; }
    // Where the last load spent its time, in ms: the query to its first
    // row, reading the rest into list rows, handing them to the list, and
    // the whole load.
    using LoadTimes = vel::billlist::FillTimes;
    const LoadTimes& LastLoadTimes() const { return m_times; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OpenRow(int nRow) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void Refill() override { LoadBillList(); }

private:
    struct Filter {
        CString start, end, supp, prod, key;
    };
    Filter ReadFilter() const;
    CppSQLite3Query RunQuery(const Filter& f);
    void SetColumnWidths() override;
    vel::purlist::FilterRow Filters();
    bool Allowed(const wchar_t* priv) { return vel::billlist::Allowed(this, priv); }
    void Export();
    void Pay(int nRow);
    void Delete(int nRow);
    void ShowExtend(int nRow);

    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelOK(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    void OnSearch();
    void OnShowDetail();

    CSupplierBll m_bll;
    CString m_strPickedProdText, m_strPickedProdID, m_strPickedItemID;
    CString m_strTotalPur = L"0.00", m_strTotalOwe = L"0.00", m_strTotalCount = L"0.00";
    CVelSelectWnd m_supp, m_prod;
    CBillExtendWnd m_extend;
    CVelStatic m_period;
    CPurListCtrl m_list;
    LoadTimes m_times;
};
