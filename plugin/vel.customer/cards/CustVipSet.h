// The customer categories: add, rename and delete them.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"

class CCustVipSet : public CDialog {
public:
    enum { IDD = 2023, IDC_NAME = 2042, IDC_SAVE = 2078, IDC_LIST = 2077 };
    enum { COL_EDIT = 1, COL_DELETE = 2, COL_ID = 5 };

    explicit CCustVipSet(CWnd* pParent = nullptr);

    void FillList();
    void OnSaveClicked();
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    CVelListCtrl& List() { return m_list; }
    CVelEdit& NameEdit() { return m_name; }
    CString EditedID() const { return m_strEditID; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override { OnSaveClicked(); }

private:
    CCustomerBLL m_bll;
    CString m_strEditID;
    CVelEdit m_name;
    CVelBtn m_save;
    CVelListCtrl m_list;
};
