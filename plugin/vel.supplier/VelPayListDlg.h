// The payables of one supplier up to a date: opening owed amount, unpaid
// purchase bills and deposits with balance left, with their totals, a
// combined payment, the export and the payment records of a row.
#pragma once

#include "SuppPluginDlg.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

class CVelImage;

class CVelPayListDlg : public CSuppPluginDlg {
public:
    enum { IDD = 8023, IDC_SUPPLIER = 17003, IDC_DATE = 2065, IDC_QUERY = 2012, IDC_DUE = 4204, IDC_TOOLBAR = 17002,
           IDC_LIST = 2107 };
    enum { COL_CODE = 3, COL_LEAVE = 7, COL_BILL_LINK = 8, COL_PAY_LINK = 9, COL_ID = 10, COL_KIND = 11 };

    CVelPayListDlg();
    ~CVelPayListDlg() override;

    void LoadPayables();
    CVelListCtrl& List() { return m_list; }
    CVelSelectWnd& Supplier() { return m_supplier; }
    CVelDateTime& Date() { return m_date; }
    CVelCheckBox& DueOnly() { return m_due; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    // The totals row's text of a column.
    CString SumText(int nCol) const;
    CString LastMessage() const { return m_strLastMessage; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}
    void LayoutControls();
    LRESULT OnToolBarItem(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);

private:
    CString DateText() const;
    void PopTip(const CString& text);
    void ShowTip(const CString& text);

    CVelStatic m_supplierLabel, m_dateLabel;
    CVelSelectWnd m_supplier;
    CVelDateTime m_date;
    CVelBtn m_btnQuery;
    CVelCheckBox m_due;
    CVelToolBar m_toolBar;
    CVelListCtrl m_list;
    CString m_sums[8];
    CString m_strLastMessage;
    CVelImage* m_pTop = nullptr;
};
