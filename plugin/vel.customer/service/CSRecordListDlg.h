// The service record page (FFWJL): records filtered by customer, service,
// adviser, technician, date and the not-called-back and owing boxes; each
// opened, called back, charged or deleted from its row.
#pragma once

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"
#include "vipcard/CardListCommon.h"

// A plug-in page that hands out its selectors, date pickers, check boxes and toolbar by reference,
// so a caller works on the live controls and must not keep the references longer than the page.
// Search, Export and OnHostCommand are open to callers; the work on a single row stays private,
// some of it addressed by row number and some by record id.
class CCSRecordListDlg : public CCustPluginDlg {
public:
    enum {
        IDD = 2045, IDC_CUST = 18011, IDC_SERVICE = 18012, IDC_ADVISER = 18013, IDC_DOUSER = 18014, IDC_FROM = 2203,
        IDC_TO = 2066, IDC_NOCALLBACK = 2057, IDC_OWING = 2229, IDC_QUERY = 2202, IDC_TOOLBAR = 18001, IDC_LIST = 2206,
        IDC_LABEL_FIRST = 2300
    };
    // Values count up from zero, so COL_COUNT is 22 and must stay last; a column added before it
    // shifts the ones behind it.
    enum {
        COL_NO, COL_CUST, COL_SERVICE, COL_CODE, COL_DATE, COL_TIMES, COL_PRICE, COL_DISPRICE, COL_GOT, COL_OWE,
        COL_FREE, COL_ADVISER, COL_DOUSER, COL_REMARK, COL_CALLBACK, COL_DETAIL, COL_RECEIVE, COL_DELETE, COL_ID,
        COL_CALLID, COL_CUSTID, COL_ISOWE, COL_COUNT
    };

    CCSRecordListDlg();
    ~CCSRecordListDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;
    void Search();
    void Export();
    vel::vipcard::CCardRowList& List() { return m_list; }
    CVelSelectWnd& Cust() { return m_cust; }
    CVelSelectWnd& Service() { return m_service; }
    CVelSelectWnd& Adviser() { return m_adviser; }
    CVelSelectWnd& DoUser() { return m_doUser; }
    CVelDateTime& From() { return m_from; }
    CVelDateTime& To() { return m_to; }
    CVelCheckBox& NoCallBack() { return m_noCallBack; }
    CVelCheckBox& Owing() { return m_owing; }
    CVelToolBar& ToolBar() { return m_toolBar; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // TRUE tells Windows that the background is dealt with, which leaves the whole surface to
    // OnPaint.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // The empty overrides keep Enter and Escape from ending the page as they would end a plain
    // dialog.
    void OnOK() override {}
    void OnCancel() override {}

private:
    // The result comes back by value and holds an open statement until the caller finalizes or
    // destroys it.
    CppSQLite3Query Query();
    bool OfSaleBill(const CString& id);
    void OpenRecord(const CString& id);
    // CallBack and Receive take a row number, OpenRecord and Delete a record id; the two are not
    // interchangeable.
    void CallBack(int row);
    void Receive(int row);
    void Delete(const CString& id);
    LRESULT OnToolbarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnListCellClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClick(WPARAM wParam, LPARAM lParam);

    CCustomerBLL m_bll;
    CVelSelectWnd m_cust, m_service, m_adviser, m_doUser;
    CVelDateTime m_from, m_to;
    CVelCheckBox m_noCallBack, m_owing;
    CVelBtn m_query;
    CVelToolBar m_toolBar;
    vel::vipcard::CCardRowList m_list;
};
