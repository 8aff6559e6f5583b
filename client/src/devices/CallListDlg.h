// The call list: a small pop-up above the main window's call-record button
// with the missed, answered and all calls, from which a caller is added as a
// contact or his card opened.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCallListCtrl.h"
#include "VelToolRadio.h"

class CCallListDlg : public CDialog {
public:
    enum {
        IDD = 133,
        IDC_CLEAR = 1017,
        IDC_TAB_ANSWERED = 1023,
        IDC_LIST = 1025,
        IDC_TAB_MISSED = 1026,
        IDC_TAB_ALL = 1027,
        IDC_MORE = 1028,
        MSG_ROW_ACTION = 4080,
    };

    explicit CCallListDlg(CWnd* pParent = nullptr);

    CPoint m_ptAnchor;

    void LoadCalls(CString strFilter);
    void OnTab(UINT nId);
    void OnClear();
    void OnMore();
    LRESULT OnRowAction(WPARAM wParam, LPARAM lParam);

    CVelCallListCtrl& List() { return m_list; }
    CVelToolRadio& Tab(int nId);
    CString Filter() const { return m_strFilter; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }
    void OnSize(UINT nType, int cx, int cy) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT OnPaintBack(WPARAM wParam, LPARAM lParam);

private:
    CVelCallListCtrl m_list;
    CVelToolRadio m_tabMissed, m_tabAnswered, m_tabAll;
    CVelBtn m_btnClear, m_btnMore;
    CString m_strFilter;
};
