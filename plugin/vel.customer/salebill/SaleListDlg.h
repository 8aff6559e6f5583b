// The sale-bill list page: the sale bills of a period, one row per bill or
// one per sale line, filtered by customer, salesperson, product, customer
// kind, a keyword and owing only, with totals and the row actions open,
// receive and delete.
#pragma once

#include "BillExtendWnd.h"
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
#include "VelStatic.h"
#include "VelToolBar.h"

// The list with its cell texts readable.
class CSaleListCtrl : public CBillListCtrl {};

class CSaleListDlg : public CBillListPage<CCustPluginDlg> {
public:
    enum { IDD = 2033 };
    enum {
        IDC_KIND = 18111, IDC_CUST = 18108, IDC_USER = 18109, IDC_PROD = 18110, IDC_KEY = 2003, IDC_START = 2085,
        IDC_END = 2096, IDC_QUERY = 2012, IDC_EXTEND = 17006, IDC_TOOLBAR = 18112, IDC_DETAIL = 2057, IDC_OWE = 2134,
        IDC_PRINT = 4194, IDC_PERIOD = 2100, IDC_LIST = 2092
    };
    enum { COL_CODE = 2, COL_CUST = 3, COL_AMOUNT = 12, COL_GET = 14, COL_OWE = 15, COL_OPEN = 19, COL_REC = 20,
           COL_DEL = 21, COL_ID = 22, COL_COUNT = 23 };
    enum { TIMER_FOCUS = 1, TIMER_REFRESH = 2 };

    CSaleListDlg();
    ~CSaleListDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void Refresh();
    void Export();
    // A click on a link cell of the list; the result of the action.
    int OnLink(int nRow, int nCol);

    CSaleListCtrl& List() { return m_list; }
    CVelSelectWnd& Selector(UINT nID);
    CVelCheckBox& OweCheck() { return m_owe; }
    CString PeriodText() const;
    CString TotalSale() const { return m_strTotalSale; }
    CString TotalOwe() const { return m_strTotalOwe; }
    CString TotalCount() const { return m_strTotalCount; }
    CString TotalCost() const { return m_strTotalCost; }
    CString TotalBonus() const { return m_strTotalBonus; }
    CString PickedProdID() const { return m_strPickedProdID; }
    // Where the last refresh spent its time, in ms: the query to its first
    // row, reading the rest into list rows, handing them to the list, and
    // the whole refresh.
    using RefreshTimes = vel::billlist::FillTimes;
    const RefreshTimes& LastRefreshTimes() const { return m_times; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OpenRow(int nRow) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void Refill() override { Refresh(); }
    void OnPageTimer(UINT_PTR nIDEvent) override;
    void OnShowWindow(BOOL bShow, UINT nStatus) override;

private:
    struct Filter {
        CString start, end, cust, user, prod, key;
        int owe = 0, kind = 0;
    };
    Filter ReadFilter() const;
    void SetColumnWidths() override;
    bool Allowed(const wchar_t* priv) { return vel::billlist::Allowed(this, priv); }
    void Tip(const CString& text) { vel::billlist::Tip(this, text); }
    int Receive(int nRow);
    int Delete(int nRow);
    void ShowExtend(int nRow);

    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    void OnQuery();
    void OnDetail();
    void OnOweOnly();
    void OnPrintCheck();

    CCustomerBLL m_bll;
    CString m_strIndustry;
    CString m_strPickedProdText, m_strPickedProdID, m_strPickedItemID;
    CString m_strTotalSale = L"0.00", m_strTotalOwe = L"0.00", m_strTotalCount = L"0.00", m_strTotalCost = L"0.00",
            m_strTotalBonus = L"0.00";
    CFont m_font;
    CVelSelectWnd m_kind, m_cust, m_user, m_prod;
    CBillExtendWnd m_extend;
    CVelCheckBox m_owe, m_print;
    CVelStatic m_period;
    CSaleListCtrl m_list;
    RefreshTimes m_times;
};
