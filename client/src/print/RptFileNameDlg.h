// Asks for the name of a new print template; refuses an empty name, one that
// could leave the templates folder, and one the report catalogue already has.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CRptFileNameDlg : public CDialog {
public:
    enum { IDD = 216, IDC_LABEL = 1029, IDC_NAME = 1104, IDC_SAVE = 1028, kMaxName = 10 };

    explicit CRptFileNameDlg(CWnd* pParent = nullptr);

    // The accepted (cleaned) name once the dialog ended with OK.
    CString m_strFileName;

    // Whether a cleaned name can be a file name below Report\Desgin.
    static bool IsUsableName(const CString& strName);

    CVelEdit& NameEdit() { return m_editName; }
    CVelBtn& SaveButton() { return m_btnSave; }
    void OnSave();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnOK() override { OnSave(); }

private:
    void Refuse(const wchar_t* pszText);

    CVelStatic m_lblName;
    CVelEdit m_editName;
    CVelBtn m_btnSave;
};
