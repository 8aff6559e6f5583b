// The call-back page (FHFJL): call-backs filtered by customer, item,
// adviser, technician, caller and day; added, opened, deleted, exported.
#pragma once

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"
#include "vipcard/CardListCommon.h"

// A plug-in page that keeps its filters in live controls, with no separate copy of their values:
// Query reads them each time. Callers set filters through the accessors or OnHostCommand and then
// run Search, as changing a control doesn't refill the list by itself.
class CCallBackListDlg : public CCustPluginDlg {
public:
    enum {
        IDD = 2046, IDC_CUST = 18011, IDC_SERVICE = 18012, IDC_ADVISER = 18013, IDC_DOUSER = 18014, IDC_CALLER = 18015,
        IDC_FROM = 2203, IDC_TO = 2066, IDC_QUERY = 2202, IDC_TOOLBAR = 18001, IDC_LIST = 2206, IDC_LABEL_FIRST = 2300
    };
    // Values count from zero, so COL_COUNT is 13 and sizes the heading and width tables; a new
    // column needs an entry in each.
    enum {
        COL_NO, COL_CUST, COL_CALLER, COL_CALLDATE, COL_SERVICE, COL_DONE, COL_ADVISER, COL_DOUSER, COL_TEXT,
        COL_REMARK, COL_DETAIL, COL_DELETE, COL_ID, COL_COUNT
    };

    CCallBackListDlg();
    ~CCallBackListDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;
    void Search();
    void Export();
    vel::vipcard::CCardRowList& List() { return m_list; }
    CVelSelectWnd& Cust() { return m_cust; }
    CVelSelectWnd& Caller() { return m_caller; }
    CVelDateTime& From() { return m_from; }
    CVelDateTime& To() { return m_to; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Both are empty so that Enter or Escape can't end a page that lives inside the host.
    void OnOK() override {}
    void OnCancel() override {}

private:
    // The result is an open statement owned by the caller.
    CppSQLite3Query Query();
    // Open and Delete take the call-back's id, not a row number, since a refilled list may put it
    // in another row.
    void Open(const CString& id);
    void Delete(const CString& id);
    LRESULT OnToolbarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnListCellClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClick(WPARAM wParam, LPARAM lParam);

    CCustomerBLL m_bll;
    CVelSelectWnd m_cust, m_service, m_adviser, m_doUser, m_caller;
    CVelDateTime m_from, m_to;
    CVelBtn m_query;
    CVelToolBar m_toolBar;
    vel::vipcard::CCardRowList m_list;
};
