// The customers-not-come report: the shop's cards whose holders used to
// come in a period but have stayed away lately; their numbers go to the SMS
// care centre or the list to a spreadsheet.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"
#include "VelToolBar.h"

class CRptCenterMainDlg;

class CCustNotComeDlg : public CDialog {
public:
    enum {
        IDD = 10038, IDC_TITLE = 10053, IDC_IN_LABEL = 10117, IDC_DAYS_LABEL = 10075, IDC_DAYS = 10039,
        IDC_QUERY = 10045, IDC_LIST = 10046, IDC_PERIOD = 18013, IDC_TOOLBAR = 18001, TOOL_SMS = 101,
    };
    enum {
        COL_NO, COL_CHECK, COL_CARD_NAME, COL_CARD_NO, COL_CUST, COL_TEL, COL_USED, COL_LEFT, COL_DATE, COL_ID,
        COL_COUNT_ALL
    };

    explicit CCustNotComeDlg(CRptCenterMainDlg* pMain = nullptr);
    ~CCustNotComeDlg() override;

    CVelListCtrl& List() { return m_list; }
    CVelSelectWnd& Period() { return m_period; }
    CVelNumberEdit& Days() { return m_days; }
    CVelToolBar& ToolBar() { return m_toolbar; }
    const CString& LastSql() const { return m_strSql; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnQuery();
    LRESULT OnReportCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnToolCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnToolCheck(WPARAM wParam, LPARAM lParam);
    void SendSms();
    void Export();
    void Layout(int cx, int cy);

    CVelStatic m_lblTitle, m_lblIn, m_lblDays;
    CVelSelectWnd m_period;
    CVelNumberEdit m_days;
    CVelBtn m_btnQuery;
    CVelToolBar m_toolbar;
    CVelListCtrl m_list;
    CString m_strSql; // the last statistics' statement, which the export runs again
};
