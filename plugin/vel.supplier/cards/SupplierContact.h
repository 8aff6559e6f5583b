// The contacts tab of the supplier card: the supplier's contact persons, an
// entry row to add or change one, and the birthday greeting switch.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelStatic.h"

class CSupplierContact : public CDialog {
public:
    enum { IDD = 8008, IDC_NAME = 2003, IDC_PHONE = 2019, IDC_QQ = 2021, IDC_BIRTH = 2070, IDC_WISH = 2307,
           IDC_ADD = 2011, IDC_LIST = 2045 };
    enum { COL_NAME = 0, COL_PHONE = 1, COL_QQ = 2, COL_BIRTH = 3, COL_WISH = 4, COL_EDIT = 5, COL_DELETE = 6,
           COL_ID = 7 };

    void SetSupplierName(const CString& name) { m_strName = name; }
    CString SupplierName() const { return m_strName; }
    // A caller's telephone and name waiting in the entry row.
    void PresetContact(const CString& phone, const CString& contactName);
    void LoadContacts();
    // bShowMsg 1: refusals are told. 1 stored.
    int AddContact(int bShowMsg);

    CVelListCtrl& List() { return m_list; }
    CVelCheckBox& WishBox() { return m_wish; }
    CVelDateTime& Birthday() { return m_birth; }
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
    void OnAddContact();
    void OnWishClicked();
    LRESULT OnContactListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClk(WPARAM wParam, LPARAM lParam);
    void ResetEntry();
    // Asks for a cloud login when nobody is logged in; true when someone is.
    bool HaveCloudAccount();
    void Tip(const CString& text, int ms = 1000);

    CSupplierBll m_bll;
    CString m_strName, m_strEditID;
    CStatic m_labels[4];
    CVelEdit m_name, m_phone, m_qq;
    CVelDateTime m_birth;
    CVelCheckBox m_wish;
    CVelBtn m_add;
    CVelListCtrl m_list;
};
