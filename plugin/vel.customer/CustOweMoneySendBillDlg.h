// Sends one statement (or quotation) page: addresses, signature and the
// message text can be edited before the page is uploaded and the text
// message goes out.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CCustOweMoneySendBillDlg : public CDialog {
public:
    enum { IDD = 2074, IDC_NAME = 2299, IDC_PHONES = 2300, IDC_EMAILS = 2301, IDC_CONTENT = 2302, IDC_SIGN = 2303,
           IDC_ATTACH = 2088, IDC_SEND = 2073 };

    explicit CCustOweMoneySendBillDlg(CWnd* pParent = nullptr);
    ~CCustOweMoneySendBillDlg() override;

    CString m_strMode = L"zize";
    CString m_strQuoteID;
    CString m_strCloudUser, m_strCloudPsw;
    CString m_strCustName;
    CString m_strPhones;
    CString m_strEmails;
    CString m_strOwe = L"0.0";
    CString m_strPagePath;
    CString m_strPageKey;
    CString m_strPcPage;
    CString m_strLastMessage;

    void OnSend();
    void OnAttachment();
    void RefreshContent();
    CVelEdit& Edit(UINT nID);

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnOK() override {}
    void OnNameChange() { RefreshContent(); }

private:
    void WritePage();
    void Tip(const CString& text);

    CCustomerBLL m_bll;
    CVelEdit m_name, m_phones, m_emails, m_content, m_sign;
    CVelStatic m_attach;
    CVelBtn m_btnSend;
};

// Phone numbers as the text-message service takes them: made safe, a last
// character that is no digit dropped, every separator turned into ",".
CString CleanPhoneList(CString strPhones);
// Separators of a list of mailboxes or numbers replaced by one separator.
CString JoinSeparators(CString strText, const wchar_t* pszSeparator, bool bWithComma);
