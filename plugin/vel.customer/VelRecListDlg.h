// The receivables of one customer up to a date: opening debt, unpaid sale
// bills, course cards, service records and deposits, with a merged receipt.
#pragma once

#include "CustPluginDlg.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

class CVelImage;

class CVelRecListDlg : public CCustPluginDlg {
public:
    enum { IDD = 2077, IDC_CUST = 17003, IDC_DATE = 2065, IDC_QUERY = 2012, IDC_DUE = 4197, IDC_TOOLBAR = 17002, IDC_LIST = 2107 };
    // Zero-based list columns. OnListLink reads the bill code, id and kind back out of the row's
    // own cells, so these numbers must agree with the columns the list is created with.
    enum { COL_CODE = 3, COL_LEAVE = 7, COL_ID = 10, COL_KIND = 11 };

    CVelRecListDlg();
    ~CVelRecListDlg() override;

    void QueryOweList();
    CVelListCtrl& List() { return m_list; }
    CVelSelectWnd& Customer() { return m_cust; }
    CVelDateTime& Date() { return m_date; }
    CString SumText(int nCol) const;
    CString LastMessage() const { return m_strLastMessage; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // Reporting the background as erased leaves all painting to OnPaint and avoids a flash before
    // it.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // The default handlers would end the dialog on Enter or Esc, while this page has to stay open
    // in its host.
    void OnOK() override {}
    void OnCancel() override {}
    void LayoutControls();
    LRESULT OnToolBarItem(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    // The dialogs this page runs; tests replace them.
    virtual void RunRecPay(const CString& strName, const CString& strCode);
    virtual void RunRecepts(const CString& strCode, int nKind);

private:
    CString DateText() const;
    void PopTip(const CString& text);

    CVelStatic m_custLabel, m_dateLabel;
    CVelSelectWnd m_cust;
    CVelDateTime m_date;
    CVelBtn m_btnQuery;
    CVelCheckBox m_due;
    CVelToolBar m_toolBar;
    CVelListCtrl m_list;
    // Sum texts by column, filled by ShowOweSums; the range check in SumText must match this size.
    CString m_sums[8];
    CString m_strLastMessage;
    // Null until OnInitDialog has run; this class hands it to the painting and does not delete it.
    CVelImage* m_pTop = nullptr;
};
