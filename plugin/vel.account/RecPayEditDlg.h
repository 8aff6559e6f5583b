// One other income or expense record: entered for an account (new mode) or
// shown as stored (view mode, nothing can be saved: a wrong record is
// deleted or balanced by another with a negative amount).
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"

class CRecPayEditDlg : public CDialog {
public:
    enum { IDD = 7004 };
    enum {
        IDC_ACC_LABEL = 7041, IDC_DATE_LABEL = 7042, IDC_ITEM_LABEL = 7043, IDC_AMOUNT_LABEL = 7044,
        IDC_PARTNER_LABEL = 7045, IDC_REMARK_LABEL = 7046, IDC_DATE = 7026, IDC_AMOUNT = 7014, IDC_REMARK = 7028,
        IDC_NOTE = 7037, IDC_EDIT_ITEMS = 7038, IDC_CONTINUE = 7040, IDC_SAVE = 7027, IDC_CANCEL = 7017,
        // The item and the partner each have their own id: a pick in one
        // must never be taken for the other.
        IDC_ACCOUNT = 18004, IDC_ITEM = 18005, IDC_PARTNER = 18006
    };

    // A new record; the account card passes its account, the list none.
    CRecPayEditDlg(int nIncome, const CString& strRecCode, const CString& strAccID, CWnd* pParent);
    // A stored record, shown.
    explicit CRecPayEditDlg(const CString& strRecCode, CWnd* pParent = nullptr);

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    int Saved() const { return m_nSaved; }
    bool ViewMode() const { return !m_strRecCode.IsEmpty(); }
    int Income() const { return m_nIncome; }
    CString AccountID() const { return m_strAccID; }
    CString ItemID() const { return m_strItemID; }

    void LoadRecord();
    void ResetForNext();
    void OnBnClickedSave();
    void OnBnClickedEditItems();

    CVelSelectWnd& Account() { return m_selAccount; }
    CVelSelectWnd& Item() { return m_selItem; }
    CVelSelectWnd& Partner() { return m_selPartner; }
    CVelNumberEdit& Amount() { return m_amount; }
    CVelEdit& Remark() { return m_remark; }
    CVelDateTime& Date() { return m_date; }
    CVelCheckBox& Continuous() { return m_continue; }

protected:
    void OnOK() override {}
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    void FillItems();
    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnFrameClose(WPARAM wParam, LPARAM lParam);

    int m_nIncome = 1;
    CString m_strRecCode, m_strAccID, m_strItemID, m_strPartner, m_strRemark, m_strAmount, m_strDate;
    int m_nSaved = 0;
    CVelSelectWnd m_selAccount, m_selItem, m_selPartner;
    CVelDateTime m_date;
    CVelNumberEdit m_amount;
    CVelEdit m_remark;
    CVelCheckBox m_continue;
    CVelBtn m_btnSave, m_btnCancel, m_btnItems;
};
