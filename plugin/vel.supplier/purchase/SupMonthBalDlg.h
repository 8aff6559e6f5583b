// The purchase period lock: the purchase locks so far, a new lock up to a
// day, and removing a lock with every later one.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"

// Modal use and direct calls share the same methods: LoadLocks, OnLock and Unlock are public and
// report through LastMessage, which keeps the latest tip. They need the controls made in
// OnInitDialog.
class CSupMonthBalDlg : public CDialog {
public:
    enum { IDD = 8016, IDC_NOTE = 2100, IDC_DATE = 2066, IDC_REMARK = 2030, IDC_LOCK = 2133, IDC_LIST = 2127 };
    enum { COL_DATE = 1, COL_REMARK = 2, COL_USER = 3, COL_UNLOCK = 4, COL_ID = 5, COL_COUNT = 6 };

    explicit CSupMonthBalDlg(CWnd* pParent);

    void LoadLocks();
    void OnLock();
    void Unlock(int nRow);
    CVelListCtrl& List() { return m_list; }
    CVelDateTime& Date() { return m_date; }
    CVelEdit& Remark() { return m_remark; }
    CString LastLockDate() const { return m_strLast; }
    CString LastMessage() const { return m_strLastMessage; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    // Left empty so that Enter, which a dialog turns into IDOK, does not close the window while a
    // remark is being typed.
    void OnOK() override {}

private:
    void Tip(const CString& text);
    void Layout();
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);

    CSupplierBll m_bll;
    // Not owned. Unlock casts it to CSuppPluginDlg and skips the host call when it is another kind
    // of window.
    CWnd* m_pParentWnd;
    CString m_strLast = L"1970-01-01";
    CString m_strLastMessage;
    CStatic m_note, m_dateLabel, m_remarkLabel;
    CVelDateTime m_date;
    CVelEdit m_remark;
    CVelBtn m_lock;
    CVelListCtrl m_list;
};
