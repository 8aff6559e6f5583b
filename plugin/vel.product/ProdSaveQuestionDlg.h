// Asked when a saved product's name was changed: save the edited data as a
// new product (OK) or change the existing one (Cancel).
#pragma once

#include "ProdModalDlg.h"

class CProdSaveQuestionDlg : public CProdModalDlg {
public:
    enum { IDD = 4064, IDC_TEXT = 4100, IDC_AS_NEW = 4099, IDC_UPDATE = 4286 };
    CProdSaveQuestionDlg(CString strOldName, CString strNewName, CWnd* pParent);
    BOOL OnInitDialog() override;

private:
    void OnAsNew() { EndDialog(IDOK); }
    void OnUpdate() { EndDialog(IDCANCEL); }
    CString m_strOldName, m_strNewName;
};
