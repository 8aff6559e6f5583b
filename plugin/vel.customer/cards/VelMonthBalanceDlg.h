// The sale-bill period lock: the locks so far, a new lock at a chosen moment,
// removing a lock with every later one, and the amount summary of a lock.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"

class CVelMonthBalanceDlg : public CDialog {
public:
    enum { IDD = 2034, IDC_DATE = 2066, IDC_REMARK = 2030, IDC_LOCK = 2133, IDC_LIST = 2127 };
    enum { COL_DATE = 1, COL_CASH = 3, COL_OTHER = 4, COL_UNLOCK = 5, COL_ID = 6, COL_BALID = 7 };

    explicit CVelMonthBalanceDlg(CWnd* pParent);

    void FillLockList();
    void OnLock();
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    CVelListCtrl& List() { return m_list; }
    CVelDateTime& Date() { return m_date; }
    COleDateTime LatestLock() const { return m_latest; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    // The summary of a lock; tests watch it.
    virtual void RunSummary(const CString& balID);

private:
    void LayoutControls();

    CCustomerBLL m_bll;
    CWnd* m_pParentWnd;
    COleDateTime m_latest;
    CStatic m_note, m_dateLabel, m_remarkLabel;
    CVelDateTime m_date;
    CVelEdit m_remark;
    CVelBtn m_lock;
    CVelListCtrl m_list;
};

class CVelMonthBalAmt : public CDialog {
public:
    enum { IDD = 2086, IDC_PRINT = 4250, IDC_LIST = 2127, IDC_FIRST_VALUE = 4244 };

    explicit CVelMonthBalAmt(CWnd* pParent = nullptr);

    void SetBalID(const CString& balID) { m_strBalID = balID; }
    void FillAmountList();
    void OnPrint();
    CVelListCtrl& List() { return m_list; }
    CString Value(int i) const; // 0..5: the value labels 4244..4249

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}

private:
    CCustomerBLL m_bll;
    CString m_strBalID;
    CStatic m_captions[6];
    CStatic m_values[6];
    CVelBtn m_print;
    CVelListCtrl m_list;
};
