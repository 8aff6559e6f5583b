// "会员开卡" / "会员资料": sells a member card to a member as a one-line sale
// bill (mode 0), or edits the personal data of a card's member, possibly
// moving the card to another or a new member (mode 1).
#pragma once

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelRadioBox.h"
#include "VelSelectWnd.h"

#include <functional>
#include <memory>
#include <vector>

class CPluginMain;
class CVelImage;

class CVipCardNewDlg : public CCustPluginDlg {
public:
    enum { IDD = 2089 };
    enum {
        IDC_NAME_SEL = 17001, IDC_USER_SEL = 17002, IDC_NAME = 2003, IDC_MALE = 4192, IDC_FEMALE = 4193,
        IDC_BIRTHDAY = 2070, IDC_TEL = 2019, IDC_QQ = 2021, IDC_ADDR = 2020, IDC_MEMO = 2031, IDC_MEMO_LABEL = 2033,
        IDC_PHOTO = 4278, IDC_CHOOSE = 2013, IDC_CAMERA = 2014, IDC_CARDNO = 2043, IDC_READ = 2049, IDC_KIND = 4257,
        IDC_ADD_LABEL = 4207, IDC_ADD = 4209, IDC_FREE_LABEL = 4208, IDC_FREE = 4210, IDC_START = 4214, IDC_END = 2066,
        IDC_PRICE = 4252, IDC_DISCOUNT = 2039, IDC_PERCENT = 4264, IDC_CASH = 2260, IDC_BANK = 2262,
        IDC_RECEIVED = 2054, IDC_REMARK_LABEL = 2029, IDC_REMARK = 2030, IDC_SAVE = 2078, IDC_CANCEL = 2012,
        IDC_MEMBER_BOX = 4254, IDC_CARD_BOX = 4255, IDC_MEMBER_HEAD = 4234, IDC_CARD_HEAD = 4233
    };
    enum { MODE_ISSUE = 0, MODE_MEMBER = 1 };
    enum { MSG_CAMERA_PHOTO = 0x2290, TIMER_FOCUS = 1 };

    explicit CVipCardNewDlg(int nMode = MODE_ISSUE);
    ~CVipCardNewDlg() override;

    void SetCardNo(const CString& strCardNo) { m_strCardNo = strCardNo; }
    void SetCustCode(const CString& strCustCode) { m_strCustCode = strCustCode; }

    int Mode() const { return m_nMode; }
    CString CustCode() const { return m_strCustCode; }
    CString BillCode() const { return m_strBillCode; }
    CString PhotoPath() const { return m_strPhotoPath; }
    CVelSelectWnd& NameSelector() { return m_nameSel; }
    CVelSelectWnd& UserSelector() { return m_userSel; }
    CVelEdit& Edit(UINT nID);
    CVelNumberEdit& Number(UINT nID);
    CVelDateTime& Date(UINT nID);
    CVelRadioBox& Radio(UINT nID);
    CVelBtn& SaveButton() { return m_save; }
    CString KindText() const;

    // The save of the button, F5 or Enter on it.
    void DoOpenCard();
    void LoadCardInfo();
    void LoadMemberInfo();

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;
    void OnOK() override {}
    void OnCancel() override {}
    // After the card sale's bill is written, inside its transaction: the
    // points of the money received, for the member the bill was saved for.
    virtual bool BookCardPoints(const CString& strCustName, const CString& strBillCode, double dReceived);

private:
    void ArrangeControls();
    void Tip(const CString& text);
    void Popup(CWnd& at, const CString& text, int style);
    double Value(UINT nID);
    CString PickerText(UINT nID);
    void ShowPhoto();
    void TakePhoto(const CString& relativePath);
    // The steps of the save: each checks and asks what it needs and queues
    // its writes; false when it stopped (the dialog stays open, nothing
    // written). The queued writes then go in as one transaction, so a card
    // refused at its sale leaves no member behind.
    bool SaveMember(CString& name, CString& phone);
    bool SaveCardSale(const CString& name);
    bool KeepCardPassword(const CString& password);
    bool StoreQueued();
    struct StoreStep {
        std::function<bool(CString& error)> work;   // inside the transaction
        std::function<void(const CString& error)> failed;
        std::function<void()> done;                 // after the commit
    };
    std::vector<StoreStep> m_steps;
    void PrintIssueTicket();
    void Finish();

    void OnReadCard();
    void OnBankCard();
    void OnChoosePhoto();
    void OnTakePhoto();
    void OnCancelClicked();
    void OnSaveClicked() { DoOpenCard(); }
    LRESULT OnCustSelected(WPARAM wParam, LPARAM lParam);
    LRESULT OnNumberEditKillFocus(WPARAM wParam, LPARAM lParam);
    LRESULT OnCameraPhoto(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaintBack(WPARAM wParam, LPARAM lParam);

    int m_nMode;
    CString m_strCardNo, m_strProdID, m_strCustCode, m_strLoadedName;
    int m_nCardKind = 256;
    CString m_strAddAmount = L"0", m_strFreeAmount = L"0", m_strStartDate, m_strEndDate;
    CString m_strNewPhotoName, m_strPhotoPath, m_strBillCode;
    CString m_strPrice = L"0";
    CCustomerBLL m_bll;

    CVelSelectWnd m_nameSel, m_userSel;
    CVelEdit m_name, m_tel, m_qq, m_addr, m_memo, m_cardNo, m_remark;
    CVelRadioBox m_male, m_female, m_cash, m_bank;
    CVelDateTime m_birthday, m_start, m_end;
    CVelNumberEdit m_add, m_free, m_price, m_discount, m_received;
    CVelBtn m_photo, m_choose, m_camera, m_read, m_kind, m_save, m_cancel;
    std::unique_ptr<CVelImage> m_photoImage;
    CFont m_headFont;
    CBrush m_back;
};

// Runs the dialog modally over the host: mode 0 issues a card (the number
// preset, may be empty), mode 1 edits the member of that card. True when it
// ended with OK (something was saved); the caller then reloads.
bool ShowVipCardNewDlg(CPluginMain* pMain, int nMode, const CString& strCardNo, const CString& strCustCode);
