// The sale-history page of the retail customer card: the customer's sale
// lines in a date range, with links to open or delete the bill of a line.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelStatic.h"

// SetCustName only stores the name. The rows stay as they were until OnQuery or RefreshList runs,
// so call one of them after changing the customer, and only once the window and its controls
// exist.
class CCustSaleHistory : public CDialog {
public:
    enum { IDD = 2013, IDC_FROM = 2085, IDC_TO = 2096, IDC_SEARCH = 2003, IDC_QUERY = 2066, IDC_NEWSALE = 2151,
           IDC_LIST = 2060 };
    // These are indexes into the column table in the .cpp file and must move together with it.
    enum { COL_VIEW = 8, COL_DELETE = 9, COL_ID = 10 };

    void SetCustName(const CString& name) { m_strCustName = name; }
    void RefreshList();
    void Clear() { m_list.DeleteAllItems(); }
    LRESULT OnListLinkClick(WPARAM wParam, LPARAM lParam);
    void OnQuery();
    CVelListCtrl& List() { return m_list; }
    CVelDateTime& From() { return m_from; }
    // Set when a bill is opened from the list; deleting a line does not change it.
    CString OpenedSaleID() const { return m_strSaleID; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnNewSale();
    // Passes COL_VIEW whichever column was hit, so a double-click opens the bill and cannot itself
    // enter the delete branch.
    LRESULT OnListDblClk(WPARAM wParam, LPARAM) { return OnListLinkClick(wParam, COL_VIEW); }
    void AskCard(const CString& code, const CString& text);

    CCustomerBLL m_bll;
    CString m_strCustName, m_strSaleID;
    CStatic m_labels[3];
    CVelDateTime m_from, m_to;
    CVelEdit m_search;
    CVelBtn m_query, m_newSale;
    CVelListCtrl m_list;
};
