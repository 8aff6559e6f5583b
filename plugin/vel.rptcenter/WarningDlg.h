// The open reminders of customer care: call-backs (FHFTX), appointments
// (FYYTX) and birthdays (FSRTX), one page per code.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <functional>

// Holds one page of reminders: a date range with a query button, a toolbar and the list they act
// on. The constructor takes the page's code. Commands from the toolbar, the list and its links
// arrive as window messages with private handlers, while LoadList is public, so an owner can load
// the list as well.
class CWarningDlg : public CDialog {
public:
    enum {
        IDD = 10031, IDC_TITLE = 10053, IDC_RANGE_LABEL = 10043, IDC_TO_LABEL = 10044, IDC_FROM = 10041,
        IDC_TO = 10042, IDC_QUERY = 10045, IDC_LIST = 10046, IDC_TOOLBAR = 18001, TOOL_SMS = 101,
    };
    // Numbering starts at 0, so COL_COUNT_ALL is 12, the number of columns before it. A new column
    // has to go ahead of it to be counted.
    enum {
        COL_NO, COL_CHECK, COL_TYPE, COL_CUST, COL_TEL, COL_DATE, COL_TEXT, COL_LINK, COL_LINK2, COL_FRMCODE,
        COL_CUSTID, COL_ID, COL_COUNT_ALL
    };

    explicit CWarningDlg(const CString& strCode);
    ~CWarningDlg() override;

    int Kind() const { return m_nKind; }
    // These accessors hand out the members themselves, so a reference must not outlive the dialog.
    CVelListCtrl& List() { return m_list; }
    CVelToolBar& ToolBar() { return m_toolbar; }
    CVelDateTime& From() { return m_dateFrom; }
    CVelDateTime& To() { return m_dateTo; }
    void LoadList();

    // Runs the call-back dialog of a care record; true when a record was
    // saved. Tests and callers may replace it.
    static std::function<bool(const CString& strCSRecordID, CWnd* pParent)> callBack;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // The base handlers would end the dialog on Enter or Escape; the empty bodies keep the page
    // open.
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnReportCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnToolCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnToolCheck(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClk(WPARAM wParam, LPARAM lParam);
    void OnQuery();
    void HandleRow(int nRow);
    void SendSms();
    void Export();
    void Layout(int cx, int cy);
    CString Day(CVelDateTime& picker) const;

    CString m_strCode, m_strTitle;
    int m_nKind = 0;
    CVelStatic m_lblTitle, m_lblRange, m_lblTo;
    CVelDateTime m_dateFrom, m_dateTo;
    CVelBtn m_btnQuery;
    CVelToolBar m_toolbar;
    CVelListCtrl m_list;
};
