// The product category manager (the list of categories with their paths and
// codes) and the editor of one category.
#pragma once

#include "ProdModalDlg.h"
#include "ProductBLL.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"

class CProdTypeEditEXDlg : public CProdModalDlg {
public:
    enum {
        IDD = 4060, IDC_PARENT_LABEL = 4277, IDC_PARENT = 4278, IDC_NAME_LABEL = 2043, IDC_CODE_LABEL = 4279,
        IDC_NAME = 4154, IDC_CODE = 4155, IDC_SAVE = 4100, IDC_CANCEL = 4222, IDC_NOTE = 4194
    };

    CProdTypeEditEXDlg(const CString& strParentID, const CString& strTypeID, const CString& strName, CWnd* pParent);
    BOOL OnInitDialog() override;
    void OnSave();
    CString TypeID() const { return m_strTypeID; }

private:
    void OnCancelBtn() { Close(IDCANCEL); }
    CString m_strParentID, m_strTypeID, m_strName;
    // Plain labels: a skinned one copies its parent's picture at every paint.
    CStatic m_parent;
    CVelEdit m_name;
    CVelNumberEdit m_code;
    CVelBtn m_btnSave, m_btnCancel;
    CProductBLL m_bll;
};

class CProdTypeEditDlg : public CProdModalDlg {
public:
    enum { IDD = 4019, IDC_LABEL = 4039, IDC_SEARCH = 4105, IDC_ADD = 4100, IDC_QUERY = 4106, IDC_IMPORT = 4101,
           IDC_LIST = 4104 };
    enum { COL_NO, COL_NAME, COL_PATH, COL_CODE, COL_ADD_SUB, COL_EDIT, COL_DELETE, COL_UP, COL_DOWN, COL_PARENT,
           COL_TYPEID, COL_SORT, COL_COUNT };

    explicit CProdTypeEditDlg(CWnd* pParent);
    BOOL OnInitDialog() override;

    void LoadTypes();
    void OnAdd();
    void OnImport();
    void ClickLink(int nRow, int nCol);
    CVelListCtrl& List() { return m_list; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    // The editor of one category: IDOK after a save. A test may answer.
    virtual int RunEditor(const CString& strParentID, const CString& strTypeID, const CString& strName);

private:
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnDblClick(WPARAM wParam, LPARAM lParam);
    bool BuiltIn(const CString& strTypeID) const;

    CVelEdit m_search;
    CVelBtn m_btnAdd, m_btnQuery, m_btnImport;
    CVelListCtrl m_list;
    CProductBLL m_bll;
};
