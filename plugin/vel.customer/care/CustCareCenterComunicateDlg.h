// The care centre's communication log: customer categories, the customers
// of the chosen one and the records filtered by customer, next-contact date,
// keyword and status; records are added, edited, switched between pending
// and done in place, and exported.
#pragma once

#include "AfxWin.h"
#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelRelFuncItemWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"
#include "VelTreeCtrl.h"

#include <map>

// The log's list, whose cells read back as shown.
class CCustComuList : public CVelListCtrlNew {
public:
    // Passes the request to the base class's CellText, which lets the dialog's callers read the
    // text of a cell by row and column.
    CString Text(int nRow, int nCol) const { return CellText(nRow, nCol); }
};

// The page keeps its own choice in m_nCustID and m_strTypeKey beside the filter controls, so a
// reload has the customer, category, dates, keyword and status at hand in one object.
class CCustCareCenterComunicateDlg : public CCustPluginDlg {
public:
    enum { IDD = 2094, IDC_KEY = 2003, IDC_FROM = 2085, IDC_TO = 2096, IDC_QUERY = 2012, IDC_PENDING = 4284,
           IDC_TYPES = 9039, IDC_TREE = 2048, IDC_LIST = 2092, IDC_TOOLBAR = 18113 };
    enum { TOOL_ADD = 101, TOOL_EXPORT = 103 };
    // The values are written out, so a new column needs its own number and COL_COUNT raised by
    // hand: the columns run from 0 to 12, which makes 13.
    enum { COL_NO = 0, COL_DATE = 1, COL_EMPLOYEE = 2, COL_CUST = 3, COL_CONTACT = 4, COL_TEL = 5, COL_CONTENT = 6,
           COL_AFTER = 7, COL_STATUS = 8, COL_SWITCH = 9, COL_EDIT = 10, COL_ID = 11, COL_KEY = 12, COL_COUNT = 13 };

    CCustCareCenterComunicateDlg();
    ~CCustCareCenterComunicateDlg() override;

    void LoadList();
    void FillTree(const CString& strTypeKey);
    void Export();
    int SelectedCustomer() const { return m_nCustID; }

    // These accessors return references to the dialog's own members, so a caller must not keep one
    // beyond the life of the dialog.
    CCustComuList& List() { return m_list; }
    CVelTreeCtrl& Tree() { return m_tree; }
    CVelSettingCtrl& Types() { return m_types; }
    CVelEdit& Key() { return m_key; }
    CVelDateTime& From() { return m_from; }
    CVelDateTime& To() { return m_to; }
    CVelCheckBox& Pending() { return m_pending; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // Both stay empty because a dialog turns Enter and Escape into these calls, and the default
    // handling would close the page.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Tip(const CString& text);
    void OnPendingClicked();
    void OnTreeClick(NMHDR*, LRESULT* pResult);
    void EditRecord(int nRecordID);
    LRESULT OnToolCommand(WPARAM wParam, LPARAM);
    LRESULT OnTypeChosen(WPARAM wParam, LPARAM);
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnRowDblClk(WPARAM wParam, LPARAM);
    CString DateText(CVelDateTime& picker);

    CCustomerBLL m_bll;
    // It is 0 until a customer is chosen, and SelectedCustomer hands that 0 out unchanged.
    int m_nCustID = 0;
    CString m_strTypeKey;
    // The keys compare as whole strings, so a lookup needs exactly the key that was stored.
    std::map<CString, CString> m_typeNames; // category key -> level name
    CVelEdit m_key;
    CVelDateTime m_from, m_to;
    CVelBtn m_query;
    CVelCheckBox m_pending;
    CVelStatic m_labels[2];
    CVelSettingCtrl m_types;
    CVelTreeCtrl m_tree;
    CCustComuList m_list;
    CVelToolBar m_toolbar;
};
