// The feedback page: an opinion, one optional attachment and the contact
// data, sent to the maker's server as a demand order. The contact data stays
// in the current cloud-account row, so the page shows it again next time.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"
#include "VelBtn.h"
#include "VelEdit.h"

#include <json/value.h>

class CVelImage;

class CFeedBackDlg : public CDialog, public CPluginItem {
public:
    enum { IDD = 1002, IDC_OPINION = 1000, IDC_CONTACT = 1001, IDC_PHONE = 1002, IDC_SUBMIT = 1005, IDC_QQ = 1004,
           IDC_ATTACHMENT = 1007, IDC_BROWSE = 1009 };
    // From this size on an attachment is refused (the integer count of MiB above 10).
    static constexpr long long kTooLarge = 11LL * 1024 * 1024;

    CFeedBackDlg();
    ~CFeedBackDlg() override;

    // Commands 100 and 102 carry the host's cloud-account record (five texts,
    // the user name first); every command is answered with 0.
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void OnBnClickedBrowse();
    void OnBnClickedSubmit();
    // The current cloud-account rows; sets the user name from the first.
    Json::Value LoadCloudUser();
    void SubmitFeedback();
    void SaveContactDetails(const CString& contact, const CString& phone, const CString& qq);

    CString UserName() const { return m_strUserName; }
    CVelEdit& Opinion() { return m_opinion; }
    CVelEdit& Contact() { return m_contact; }
    CVelEdit& Phone() { return m_phone; }
    CVelEdit& QQ() { return m_qq; }
    CVelEdit& Attachment() { return m_attachment; }
    CVelBtn& SubmitButton() { return m_submit; }
    CVelBtn& BrowseButton() { return m_browse; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT nType, int cx, int cy) override;
    void OnDestroy() override;
    void PostNcDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void DrawLabels(CDC* pDC, const CRect& rc);
    void Tip(const CString& text);

    CFont m_fontNormal, m_fontBold;
    CVelImage* m_pBg = nullptr;
    CVelImage* m_pShadow = nullptr;
    CVelImage* m_pLine = nullptr;
    CVelImage* m_pPin = nullptr;
    CVelEdit m_opinion, m_contact, m_phone, m_qq, m_attachment;
    CVelBtn m_browse, m_submit;
    CString m_strUserName;
};
