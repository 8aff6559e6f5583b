// Sets which privileges one employee holds: the catalogue as a three-level
// tree of tri-state boxes, ticked from the stored rights, with the ticks of
// another employee to copy. Made once by its opener and hidden, not
// destroyed, when closed.
#pragma once

#include "AfxWin.h"
#include "ComboBox.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelStatic.h"
#include "VelTreeCtrl.h"

#include <map>
#include <set>
#include <vector>

class CEmpPrivilegeDlg : public CDialog {
public:
    enum { IDD = 9004, IDC_TREE = 2048, IDC_HEADING = 2074, IDC_REFERENCE = 1149, IDC_REFERENCE_LABEL = 9032,
           IDC_ALL = 2057, IDC_SAVE = 9001, IDC_CLOSE = 9002 };

    explicit CEmpPrivilegeDlg(CWnd* pParent = nullptr);
    ~CEmpPrivilegeDlg() override;

    // The employee whose rights are shown and saved (set before the tree is loaded).
    void SetEmployee(const CString& strUserID, const CString& strUserName);
    // Fills the tree with the rights of the user (nothing for an empty ID).
    void LoadPrivilegeTree(const CString& strUserID);

    CVelTreeCtrl& Tree() { return m_tree; }
    CComboBox& Reference() { return m_reference; }
    // The codes a save would leave the employee holding: a box the user
    // changed gives or takes its code; an unchanged one, and a code the tree
    // shows nothing of, stays as the loaded rights had it (a parent held
    // without its children shows unticked, yet is a right of its own).
    std::set<CString> CodesToSave() const;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override { ShowWindow(SW_HIDE); }

    void OnSavePrivileges();
    void OnCloseButton();
    void OnSelectAll();
    void OnReferenceChanged();
    void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnFrameClose(WPARAM, LPARAM);
    LRESULT OnFramePaint(WPARAM, LPARAM) { return 1; }

private:
    void SetHeading();
    // The rows whose box decides (row ID → held); inherited is the decision
    // of an ancestor ticked or unticked whole (1, 0) or none (-1).
    void Collect(HTREEITEM hItem, std::map<int, bool>& rows, int inherited) const;
    void RememberStates(HTREEITEM hItem);

    // What the tree showed when it was loaded: each row's box, and the codes
    // of the employee (or reference) it was loaded from.
    std::map<int, UINT> m_loadedStates;
    std::set<CString> m_loadedCodes;
    int m_nAllClicked = 0; // "全选" since the load: 0 not clicked, 1 last ticked, 2 last cleared

    CString m_strUserID, m_strUserName;
    CVelTreeCtrl m_tree;
    CImageList m_states;
    CVelStatic m_heading;
    CComboBox m_reference;
    CVelCheckBox m_all;
    CVelBtn m_save, m_close;
};
