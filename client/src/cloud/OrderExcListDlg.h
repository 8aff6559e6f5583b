// The cloud order page (function FFEIDLB): the orders this shop sent to and
// received from the other shops of its cloud account in a date range. It is
// where orders and their status changes come in: a worker asks the server
// for new order files and downloads them into CloudRec; the query button
// then applies them. A received order waiting for its decision opens in the
// confirmation window, a sent one in its own editor.
#pragma once

#include "BaseMultiThread.h"
#include "CloudOrderExchange.h"
#include "Dialog.h"
#include "DownLoadTask.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <atomic>

class CPluginMain;

class COrderExcListDlg : public CDialog, public CBaseMultiThread {
public:
    enum {
        IDD = 209,
        IDC_LBL_DATE = 10043,
        IDC_LBL_TO = 10044,
        IDC_FROM = 4140,
        IDC_TO = 4141,
        IDC_QUERY = 4142,
        IDC_OPEN_ONLY = 1243,
        IDC_LIST = 1233,
        IDC_TOOLBAR = 198201,
    };
    enum {
        COL_NO, COL_KIND, COL_CODE, COL_DATE, COL_FROM_ACCOUNT, COL_FROM_SHOP, COL_TO_ACCOUNT, COL_TO_SHOP, COL_COUNT,
        COL_AMOUNT, COL_REMARK, COL_STATUS_TEXT, COL_ACTION, COL_DELETE, COL_STATUS, COL_KEY, COL_FILEKEY, COL_TYPE,
        COL_TYPE_TEXT, COL_SPARE, COL_ALL
    };
    enum { TIMER_RUN = 10, MSG_RUN_DONE = WM_USER + 0x2A1 };

    // pMain: the host (the main window in the program): the cloud account,
    // its password and the own shop, and the opening of a sent order.
    explicit COrderExcListDlg(CPluginMain* pMain);
    ~COrderExcListDlg() override;

    BOOL Create(CWnd* pParent);

    void LoadOrderList();
    // The query button's work (the check box does the same).
    void OnQuery();

    bool IsBusy() const { return m_bBusy.load(); }
    int PendingCount() const { return m_run.fetched; }
    int FinishedRuns() const { return m_nRuns; }
    CVelListCtrl& List() { return m_list; }
    CVelDateTime& FromPicker() { return m_dtFrom; }
    CVelDateTime& ToPicker() { return m_dtTo; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}
    void Run(int nThreadType) override;

private:
    LRESULT OnRunDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClick(WPARAM wParam, LPARAM lParam);
    void StartRun();
    void ApplyFiles();
    void OpenRow(int nRow);
    void ResizeColumns();

    CPluginMain* m_pMain;
    CVelStatic m_lblDate, m_lblTo;
    CVelDateTime m_dtFrom, m_dtTo;
    CVelBtn m_btnQuery;
    CVelCheckBox m_chkOpenOnly;
    CVelListCtrl m_list;
    CVelToolBar m_toolbar;

    // Set from a run's start (user-interface thread) until its result
    // arrives; the worker only reads the account copied for it.
    std::atomic<bool> m_bBusy{false};
    std::atomic<bool> m_bStop{false};
    vel::cloud::CloudShop m_runShop;
    CDownLoadTask m_task;
    // The last run's files waiting to be applied (user-interface thread only).
    vel::cloud::CloudOrderRun m_run;
    int m_nRuns = 0;
    bool m_bAsked = false; // the running run was asked for by the query button
};
