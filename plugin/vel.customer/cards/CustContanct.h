// The contacts page of the retail customer card: the customer's contact
// persons, an entry row to add or change one, the birthday greeting switch.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelStatic.h"

class CCustContanct : public CDialog {
public:
    enum { IDD = 2003, IDC_NAME = 2003, IDC_PHONE = 2019, IDC_QQ = 2021, IDC_BIRTH = 2070, IDC_WISH = 2307,
           IDC_ADD = 2011, IDC_LIST = 2045 };
    enum { COL_WISH = 4, COL_EDIT = 5, COL_DELETE = 6, COL_ID = 7 };

    CCustContanct() = default;

    void SetCustName(const CString& name) { m_strCustName = name; }
    CString GetCustName() const { return m_strCustName; }
    void SetCompany(const CString& phone, const CString& contactName);
    void RefreshList();
    // 1 stored.
    int SaveContactEntry(int bShowMsg);
    void OnBnClickedAdd();
    void OnBirthdayWishClick();
    LRESULT OnContactListClick(WPARAM wParam, LPARAM lParam);

    CVelListCtrl& List() { return m_list; }
    CVelCheckBox& WishBox() { return m_wish; }
    CString EditedID() const { return m_strEditID; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnListDblClk(WPARAM wParam, LPARAM lParam);
    void ResetEntry();
    // Asks for a cloud account when there is none; true when one is there.
    bool HaveCloudAccount();

    CCustomerBLL m_bll;
    CString m_strCustName, m_strEditID;
    CStatic m_labels[4];
    CVelEdit m_name, m_phone, m_qq;
    CVelDateTime m_birth;
    CVelCheckBox m_wish;
    CVelBtn m_add;
    CVelListCtrl m_list;
};
