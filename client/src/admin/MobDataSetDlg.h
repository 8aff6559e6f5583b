// Asks for the shop alias under which this shop's data is kept on the mobile
// service (transfers between branch shops and the mobile reports tell the
// shops of one account apart by it), checks it against the names the account
// already uses, and stores it where it is kept (StoreMobShopName below).
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CMobDataSetDlg : public CDialog {
public:
    enum { IDD = 179, IDC_LABEL = 1110, IDC_ALIAS = 1124, IDC_NOTE = 1190, IDC_SAVE = 1028 };

    // strAccount: the cloud account whose shops the name is checked against.
    CMobDataSetDlg(const CString& strAccount, CWnd* pParent = nullptr);

    // The alias shown first (the main window's, or the opener's proposal);
    // after OK the one stored.
    CString m_strAlias;

    CVelEdit& AliasEdit() { return m_edAlias; }
    void OnSave();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    CString m_strAccount;
    CVelStatic m_lblAlias, m_lblNote;
    CVelEdit m_edAlias;
    CVelBtn m_btnSave;
};

class CVelMainDlg;

// Stores the shop alias in its three places (S_SysSetting and the client ini
// file under MOBDATASHOPNAME, the main window's job record) and hands it to
// the main window, whose runs send under it from then on.
void StoreMobShopName(CVelMainDlg* pMain, const CString& strAlias);

// Asks the mobile service whether the account's shops already use the name
// (the path format takes the URL-encoded account and name). True with the
// trimmed reply; false, logged, when there was none or an error.
bool AskShopNameInUse(const wchar_t* pszPathFormat, const CString& strAccount, const CString& strName, CString& strReply);
