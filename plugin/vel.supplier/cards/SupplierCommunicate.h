// The communication records tab of the supplier card: what was said with
// the supplier and what has to follow, each record pending or done.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CSupplierCommunicate : public CDialog {
public:
    enum { IDD = 8009, IDC_DATE = 2071, IDC_CONTACT = 18005, IDC_CONTENT = 2064, IDC_AFTER = 2052, IDC_ADD = 2059,
           IDC_LIST = 2063 };
    enum { COL_DATE = 0, COL_CONTACT = 1, COL_CONTENT = 2, COL_AFTER = 3, COL_STATUS = 4, COL_CHANGE = 5,
           COL_MODIFY = 6, COL_ID = 7 };

    // Stores the name and offers that supplier's contacts (every contact
    // while the supplier is not saved yet).
    void SetCompanyName(const CString& name);
    CString CompanyName() const { return m_strName; }
    void RefreshList();
    // bShowMsg 1: refusals are told. 1 stored.
    int SaveCommunicate(int bShowMsg);

    CVelListCtrl& List() { return m_list; }
    CVelSelectWnd& Contact() { return m_contact; }
    CVelDateTime& Date() { return m_date; }
    CString EditedKey() const { return m_strEditKey; }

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
    void OnAddCommunicate();
    LRESULT OnListLinkClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClk(WPARAM wParam, LPARAM lParam);
    void Tip(const CString& text);

    CSupplierBll m_bll;
    CString m_strName, m_strEditKey;
    CStatic m_labels[4];
    CVelDateTime m_date;
    CVelSelectWnd m_contact;
    CVelEdit m_content, m_after;
    CVelBtn m_add;
    CVelListCtrl m_list;
};
