// The attribute lists: the current product attribute template (template
// mode) or the service attributes of one service item (service mode); the
// window to add or rename one attribute; the common values of one service
// attribute.
#pragma once

#include "ProdModalDlg.h"
#include "ProductBLL.h"
#include "VelListCtrl.h"

class CProdSKUEditDlg : public CProdModalDlg {
public:
    enum { IDD = 4021, IDC_LIST = 4104, IDC_ADD = 4055, IDC_LABEL = 4056, IDC_NOTE1 = 4057, IDC_NOTE2 = 4058 };
    enum { MODE_TEMPLATE = 1, MODE_SERVICE = 2 };
    enum { COL_NO, COL_NAME, COL_VALUES, COL_EDIT, COL_ADD, COL_SET, COL_DELETE, COL_UP, COL_DOWN, COL_TEXT, COL_EMPTY,
           COL_ID, COL_COUNT };

    CProdSKUEditDlg(CString strListID, int nMode, CString strListName, CWnd* pParent);
    BOOL OnInitDialog() override;

    void LoadAttributeList();
    void EditAttribute(const CString& strListID, const CString& strListName, const CString& strListText,
                       const CString& strName);
    // A link of a row, as a click on it.
    void ClickLink(int nRow, int nCol);
    void OnAddButton();
    CVelListCtrl& List() { return m_list; }

    CString m_strListID;
    CString m_strListName;
    int m_nMode;
    CString m_strListText;

protected:
    void OnSize(UINT nType, int cx, int cy) override;

private:
    LRESULT OnLinkClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnRowDblClick(WPARAM wParam, LPARAM lParam);
    BOOL IsExpiryName(const CString& strName) const;
    void DeleteAttribute(const CString& strName);

    CVelListCtrl m_list;
    CProductBLL m_bll;
};

class CProdSKUItemEditDlg : public CProdModalDlg {
public:
    enum { IDD = 4029, IDC_OLD = 4128, IDC_NEW = 4129, IDC_OLD_LABEL = 4130, IDC_NEW_LABEL = 4131, IDC_SMART = 4291,
           IDC_SAVE = 4100 };

    CProdSKUItemEditDlg(int nMode, CString strListID, CString strListName, CString strListText, CString strName,
                        CWnd* pParent);
    BOOL OnInitDialog() override;
    void OnSave();

    // The list after renaming a whole name (others containing it stay).
    static CString RenameInList(const CString& strList, const CString& strOld, const CString& strNew);

private:
    int m_nMode;
    CString m_strListID, m_strListName, m_strListText, m_strName;
    BOOL m_bAdd = FALSE;
    CProductBLL m_bll;
};

class CProdSerItemEditDlg : public CProdModalDlg {
public:
    enum { IDD = 4090, IDC_FIRST_VALUE = 4154, IDC_LIST = 4104, IDC_LABEL = 4056, IDC_SAVE = 4100, IDC_CANCEL = 4289,
           VALUE_COUNT = 8 };

    CProdSerItemEditDlg(CString strProdID, CString strName, CWnd* pParent);
    BOOL OnInitDialog() override;
    void LoadValues();
    void OnSave();
    void QuickAdd(int nRow);
    CVelListCtrl& List() { return m_list; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;

private:
    LRESULT OnLinkClicked(WPARAM wParam, LPARAM lParam);
    void OnCancelButton() { EndDialog(IDCANCEL); }

    CString m_strProdID, m_strName;
    CVelListCtrl m_list;
    CProductBLL m_bll;
};
