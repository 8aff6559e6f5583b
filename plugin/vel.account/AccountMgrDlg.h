// The accounts list: every active account with its opening and current
// amount and their total, the summary of the selected account, and the
// tool bar for new accounts, transfers, the export and the funds report.
#pragma once

#include "AccPluginDlg.h"
#include "AccountBLL.h"
#include "VelListCtrl.h"
#include "VelToolBar.h"

class CAccountMgrDlg : public CAccPluginDlg {
public:
    enum { IDD = 7003 };
    enum { IDC_TOOLBAR = 198203, IDC_LIST = 7018 };
    enum { COL_NO, COL_NAME, COL_BANK, COL_BANKNO, COL_CURRENCY, COL_INIT, COL_CUR, COL_DETAIL, COL_DELETE, COL_ID, COL_COUNT };
    static const int kPanelWidth = 204;

    CAccountMgrDlg();
    ~CAccountMgrDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadList();
    void ShowSummary(int nRow);
    void OnListClick(int nRow, int nCol);
    void OnToolbarCommand(int nID);

    CVelListCtrl& List() { return m_list; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    CString SummaryAccID() const { return m_strAccID; }
    CString SummaryName() const { return m_strAccName; }
    const AccountSummary& Summary() const { return m_sum; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

private:
    void AddTemplates();
    void Export();
    void DeleteAccount(int nRow);
    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnDblClick(WPARAM wParam, LPARAM lParam);

    CAccountBLL m_bll;
    CVelToolBar m_toolBar;
    CVelListCtrl m_list;
    CString m_strAccID, m_strAccName;
    AccountSummary m_sum;
    CFont m_fontLabel, m_fontName;
};
