// The supplier categories: add, rename and delete them.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"

class CSupplierLevelSet : public CDialog {
public:
    enum { IDD = 8010, IDC_NAME = 2042, IDC_SAVE = 2078, IDC_LIST = 2077 };
    enum { COL_NAME = 0, COL_EDIT = 1, COL_DELETE = 2, COL_ID = 5 };

    CSupplierLevelSet();

    void LoadLevelList();
    CVelListCtrl& List() { return m_list; }
    CVelEdit& NameEdit() { return m_name; }
    CVelBtn& SaveButton() { return m_save; }
    CString EditedID() const { return m_strEditID; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}

private:
    void OnSaveClicked();
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    void Tip(const CString& text);

    CSupplierBll m_bll;
    CString m_strEditID;
    CVelEdit m_name;
    CVelBtn m_save;
    CVelListCtrl m_list;
};
