// The phone book of the care centre: contacts by group, each picked with the
// check picture of its tree item. Picks live in T_Contact.IsChecked, so that
// they survive changing groups and searching; "确定" tells the owner, which
// reads the numbers of every pick.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelStatic.h"
#include "VelTabBar.h"
#include "VelTreeCtrl.h"

class CCustCareBookDlg : public CDialog {
public:
    enum { IDD = 2024, IDC_TABS = 12580, IDC_GROUP = 2074, IDC_KEY = 2003, IDC_SEARCH = 2011, IDC_TREE = 2048,
           IDC_ALL = 2057, IDC_OK = 2081, IDC_HIDE = 2080 };
    enum { MSG_PICKED = 4084 };

    explicit CCustCareBookDlg(CWnd* pOwner);
    ~CCustCareBookDlg() override;

    // The tree for a group ("客户" when empty) and keyword.
    void FillTree(CString strGroup, CString strKey);
    CString CurrentGroup() const { return m_strGroup; }
    CVelTreeCtrl& Tree() { return m_tree; }
    CVelTabBar& Tabs() { return m_tabs; }
    CVelEdit& Key() { return m_key; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }

private:
    LRESULT OnTabClick(WPARAM wParam, LPARAM);
    LRESULT OnFrameClose(WPARAM, LPARAM);
    LRESULT OnFramePaint(WPARAM wParam, LPARAM lParam);
    void OnSearch();
    void OnTreeClick(NMHDR*, LRESULT* pResult);
    void OnSelectAll();
    void OnConfirm();
    void OnHide() { ShowWindow(SW_HIDE); }

    CWnd* m_pOwner;
    CCustomerBLL m_bll;
    CString m_strGroup = L"客户";
    CString m_strKey;
    CVelTabBar m_tabs;
    CVelStatic m_group;
    CVelEdit m_key;
    CVelBtn m_search, m_ok, m_hide;
    CVelTreeCtrl m_tree;
    CImageList m_states;
    CVelCheckBox m_all;
    CFont m_groupFont;
};
