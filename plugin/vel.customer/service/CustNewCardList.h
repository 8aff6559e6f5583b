// The opened course and box cards (FKKJL): cards of a date range filtered
// by customer, item and content, owing or still usable, with the price and
// debt totals and an export; new cards opened from the tool bar, and each
// row edited, paid or deleted.
#pragma once

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"
#include "vipcard/CardListCommon.h"

// Declares a page window that joins filter controls, a tool bar and a card list, and keeps two
// totals as ready-made text for its footer. The filter values live in the controls themselves, and
// the accessors hand out references, so a change made through them acts on the live page. Query()
// returns an open query by value. Tool bar commands, cell clicks and the two check boxes come in
// through private handlers.
class CCustNewCardList : public CCustPluginDlg {
public:
    enum {
        IDD = 2051, IDC_CUST = 18108, IDC_ITEM = 18110, IDC_KEYWORD = 2003, IDC_FROM = 2085, IDC_TO = 2096,
        IDC_OWE = 2134, IDC_VALID = 2057, IDC_QUERY = 2011, IDC_SUMMARY = 2100, IDC_LIST = 2211, IDC_TOOLBAR = 18112,
        IDC_LABEL_FIRST = 2350
    };
    enum {
        // The position in this enum is the column index. COL_COUNT gives the number of columns
        // while it stays last, so a new column belongs before it.
        COL_NO, COL_CUST, COL_NAME, COL_KIND, COL_START, COL_END, COL_PRICE, COL_DISPRICE, COL_GOT, COL_OWE,
        COL_TOTAL, COL_USED, COL_ADVISER, COL_EDIT, COL_RECEIVE, COL_DELETE, COL_ID, COL_COUNT
    };

    CCustNewCardList();
    ~CCustNewCardList() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;
    void LoadCardList();
    vel::vipcard::CCardRowList& List() { return m_list; }
    CVelSelectWnd& Cust() { return m_cust; }
    CVelSelectWnd& Item() { return m_item; }
    CVelEdit& Keyword() { return m_keyword; }
    CVelDateTime& From() { return m_from; }
    CVelDateTime& To() { return m_to; }
    CVelCheckBox& Owing() { return m_owe; }
    CVelCheckBox& Valid() { return m_valid; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    // The footer's totals ("%.02lf元").
    const CString& TotalText() const { return m_strTotal; }
    const CString& OweText() const { return m_strOwe; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // TRUE reports the background as erased, so OnPaint has to cover the whole client area itself.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Enter and Escape reach a dialog as OK and Cancel; the empty overrides keep them from closing
    // the page.
    void OnOK() override {}
    void OnCancel() override {}

private:
    CppSQLite3Query Query();
    void Export();
    void OpenCard(int nKind, const CString& custName, const CString& cardID);
    void Receive(int row);
    void Delete(const CString& cardID);
    void OnOweClicked();
    void OnValidClicked();
    LRESULT OnToolbarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnListCellClick(WPARAM wParam, LPARAM lParam);

    CCustomerBLL m_bll;
    CVelSelectWnd m_cust, m_item;
    CVelEdit m_keyword;
    CVelDateTime m_from, m_to;
    CVelCheckBox m_owe, m_valid;
    CVelBtn m_query;
    CVelToolBar m_toolBar;
    vel::vipcard::CCardRowList m_list;
    CFont m_font, m_footFont;
    // Both start without the unit, so the accessors have text to return before a first load.
    CString m_strTotal = L"0.00", m_strOwe = L"0.00";
};
