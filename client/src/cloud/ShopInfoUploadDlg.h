// The web shop card form: the card the shop publishes on the card site
// (name, industry, introduction, main business, contact data, a logo and up
// to five showcase pictures), its audit status, and its submission, local
// preview, opening and sharing.
#pragma once

#include "Dialog.h"
#include "HttpHelper.h"
#include "ShopCardText.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CShopInfoUploadDlg : public CDialog {
public:
    enum {
        IDD = 171,
        IDC_SEC_BASIC = 1107,
        IDC_SEC_CONTACT = 1108,
        IDC_SEC_PICTURES = 1109,
        IDC_STAR_NAME = 1123,
        IDC_STATUS = 1125,
        IDC_STAR_TEL = 1126,
        IDC_STAR_ADDR = 1127,
        IDC_NAME = 1124,
        IDC_INDUSTRY = 1131,
        IDC_INTRO = 1132,
        IDC_QQ = 1133,
        IDC_TEL = 1134,
        IDC_MAINBIZ = 1135,
        IDC_CONTACTOR = 1136,
        IDC_WEB = 1137,
        IDC_ADDR = 1138,
        IDC_LOGO = 1139,
        IDC_PIC1 = 1140,
        IDC_PIC2 = 1141,
        IDC_PIC3 = 1142,
        IDC_PIC4 = 1143,
        IDC_PIC5 = 1144,
        IDC_PREVIEW = 1017,
        IDC_SHARE_TENCENT = 1018,
        IDC_SHARE_SINA = 1019,
        IDC_BACK = 1023,
        IDC_PICK_LOGO = 1027,
        IDC_SUBMIT = 1028,
        IDC_PICK_PIC1 = 1029,
        IDC_PICK_PIC5 = 1033,
        IDC_OPEN_CARD = 1034,
        IDC_REFRESH = 1035,
        IDC_SHARE_QZONE = 1206,
        IDC_SHARE_LABEL = 1208,
        // The field labels (no number of their own on the original form).
        IDC_LABEL_FIRST = 1300,
    };

    explicit CShopInfoUploadDlg(CWnd* pParent = nullptr);
    ~CShopInfoUploadDlg() override;
    BOOL Create(CWnd* pParent);

    void LoadShopInfo();
    void RefreshHomePageStatus();

    void OnSubmit();
    void UploadShopPicture(int nSlot, const CString& strPath);
    // Marks the card submitted and stores it; false when the store failed.
    bool MarkSubmitted(const vel::cloud::ShopCard& card, const CString& strFingerprint);
    void OnPreview();
    void OnOpenCard();
    void OnRefresh();
    void OnBack();

    // What the form holds now.
    CString StatusText() const { return m_strStatus; }
    CString Fingerprint() const { return m_strMD5; }
    CString AgentNo() const { return m_strAgentNo; }
    static CString PreviewFile();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnShare(UINT nID);
    void OnPickPicture(UINT nID);
    void Tip(const CString& strText);
    void ShowStatus(const CString& strStatus);
    // The current cloud account's agent number, and what needs it shown or hidden.
    void LoadAgentNo();
    vel::cloud::ShopCard ReadCard() const;
    CVelEdit& FieldEdit(int nField);

    CFont m_fontBold;
    vel::cloud::ShopCard m_card;
    CString m_strAgentNo, m_strStatus, m_strMD5;
    CHttpHelper m_http;

    CVelStatic m_stSections[3], m_stStars[3], m_stStatus, m_stShare;
    CVelStatic m_stLabels[vel::cloud::CARD_FIELDS];
    CVelEdit m_edFields[vel::cloud::CARD_FIELDS];
    CVelBtn m_btnPick[6];
    CVelBtn m_btnPreview, m_btnSubmit, m_btnBack, m_btnOpenCard, m_btnRefresh, m_btnQZone, m_btnTencent, m_btnSina;
};
