// One service record of a customer: the service, its prices and hours, the
// adviser and technician, the money received now on an account, a course
// or box card it is done on (then free), and the dates of this and the next
// visit. Saves through the business class in one transaction and writes the
// record's packet after the commit.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"

class CCSRecordEditDlg : public CDialog {
public:
    enum {
        IDD = 2052, IDC_CUST = 18021, IDC_CARD = 18022, IDC_SERVICE = 18023, IDC_ADVISER = 18024, IDC_DOUSER = 18025,
        IDC_ACCOUNT = 18026, IDC_PRICE = 2003, IDC_DISPRICE = 2042, IDC_TIMES = 2004, IDC_GETAMOUNT = 2217,
        IDC_REMARK = 2052, IDC_DONEDATE = 2065, IDC_NEXTDATE = 2066, IDC_FREE = 2057, IDC_HINT = 2230, IDC_SAVE = 2193,
        IDC_SAVENEW = 2238, IDC_CANCEL_BTN = 2012, IDC_LABEL_FIRST = 2300
    };

    CCSRecordEditDlg(const CString& strRecordID, const CString& strCustID, CWnd* pParent = nullptr);
    ~CCSRecordEditDlg() override;

    int m_nSaved = 0;
    const CString& RecordID() const { return m_strRecordID; }
    const CString& CustID() const { return m_strCustID; }
    const CString& CardID() const { return m_strCardID; }
    const CString& AdviserID() const { return m_strAdviserID; }
    CVelSelectWnd& Cust() { return m_cust; }
    CVelSelectWnd& Card() { return m_card; }
    CVelSelectWnd& Service() { return m_service; }
    CVelSelectWnd& Adviser() { return m_adviser; }
    CVelSelectWnd& DoUser() { return m_doUser; }
    CVelSelectWnd& Account() { return m_account; }
    CVelNumberEdit& Price() { return m_price; }
    CVelNumberEdit& DisPrice() { return m_disPrice; }
    CVelNumberEdit& Times() { return m_times; }
    CVelNumberEdit& GetAmount() { return m_getAmount; }
    CVelEdit& Remark() { return m_remark; }
    CVelCheckBox& Free() { return m_free; }
    CVelDateTime& DoneDate() { return m_doneDate; }
    CVelDateTime& NextDate() { return m_nextDate; }

    // Saves the form; true when the record was stored.
    bool SaveRecord();

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    void LoadRecord();
    void LoadCards();
    void ApplyFree();
    void OnSave();
    void OnSaveAndNew();
    void OnCancelBtn() { EndDialog(IDCANCEL); }
    void OnFreeClicked() { ApplyFree(); }
    void OnDisPriceChange();
    LRESULT OnPicked(WPARAM wParam, LPARAM lParam);
    bool Refuse(CWnd& control, const wchar_t* text);

    CString m_strRecordID, m_strCustID, m_strCardID, m_strServiceID, m_strAdviserID, m_strDoUserID;
    CCustomerBLL m_bll;
    CVelSelectWnd m_cust, m_card, m_service, m_adviser, m_doUser, m_account;
    CVelNumberEdit m_price, m_disPrice, m_times, m_getAmount;
    CVelEdit m_remark;
    CVelDateTime m_doneDate, m_nextDate;
    CVelCheckBox m_free;
    CVelBtn m_save, m_saveNew, m_cancel;
};
