// Stores a telephone number as a contact of a customer or supplier company,
// in the contact group "客户" or "供应商", with the call's note.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "Edit.h"
#include "VelBtn.h"
#include "VelComboBox.h"
#include "VelStatic.h"

class CAddContactDlg : public CDialog {
public:
    enum {
        IDD = 134,
        IDC_NAME = 1014,
        IDC_SAVE = 1017,
        IDC_CANCELBTN = 1028,
        IDC_LBLNAME = 1029,
        IDC_LBLGROUP = 1030,
        IDC_LBLTEL = 1031,
        IDC_LBLCOMPANY = 1032,
        IDC_TEL = 1033,
        IDC_GROUP = 1034,
        IDC_COMPANY = 1036,
    };

    explicit CAddContactDlg(CWnd* pParent = nullptr);

    // Set before running.
    CString m_strTel;
    CString m_strName;
    CString m_strNote;

    void OnSave();
    void OnGroupChanged();
    // Fills the company list: 1 customers, 2 suppliers.
    void FillCompanies(int nKind);

    CEdit& TelEdit() { return m_editTel; }
    CEdit& NameEdit() { return m_editName; }
    CVelComboBox& GroupList() { return m_cmbGroup; }
    CVelComboBox& CompanyList() { return m_cmbCompany; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnOK() override { OnSave(); }
    void OnSize(UINT nType, int cx, int cy) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Refuse(const wchar_t* pszText, CWnd& focus);

    CEdit m_editTel, m_editName;
    CVelComboBox m_cmbGroup, m_cmbCompany;
    CVelStatic m_lblCompany, m_lblName, m_lblGroup, m_lblTel;
    CVelBtn m_btnSave, m_btnCancel;
};
