// The pages of the employee list (FYGLB01) and the employee editor (FXJYG01)
// until they come with "Employee list and editor, and saving an employee":
// a plain page of the code's slot that answers the host like the others,
// so the entry, the slots and the host's tabs work for every code already.
#pragma once

#include "EmpPluginDlg.h"

class CEmpStandInDlg : public CEmpPluginDlg {
public:
    enum { IDD_EDIT = 9000, IDD_LIST = 9001, IDC_NOTE = 2041 };

    CEmpStandInDlg(const CString& strCode, UINT nIDTemplate);

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    CString SlotCode() const override { return m_strCode; }

private:
    CString m_strCode;
};
