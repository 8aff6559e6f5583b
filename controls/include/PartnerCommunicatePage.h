// The communication records tab of a partner card (customer or supplier):
// what was said with the partner and what has to follow, each record
// pending or done, with an editor above the list. The card's module gives
// the records, the saves and the privilege.
#pragma once

#include "AfxWin.h"
#include "CppSQLite3U.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"

#include <vector>

class CPartnerCommunicatePage : public CDialog {
public:
    enum { IDC_DATE = 2071, IDC_CONTACT = 18005, IDC_CONTENT = 2064, IDC_AFTER = 2052, IDC_ADD = 2059,
           IDC_MANAGE = 4295, IDC_LIST = 2063 };
    enum { COL_DATE = 0, COL_CONTACT = 1, COL_CONTENT = 2, COL_AFTER = 3, COL_STATUS = 4, COL_CHANGE = 5,
           COL_MODIFY = 6, COL_ID = 7 };

    // What differs between the partners' tabs.
    struct Kind {
        CString unsavedTip;  // told when the partner has no name yet
        bool showAfter;      // the follow-up note is offered
        bool showManage;     // the "沟通管理" button is offered
        bool stopUnnamed;    // an unnamed partner lists nothing
    };
    CPartnerCommunicatePage(UINT nIDTemplate, Kind kind) : CDialog(nIDTemplate), m_kind(std::move(kind)) {}

    // Stores the name and offers that partner's contacts (every contact
    // while it is not saved yet).
    void SetCompanyName(const CString& name);
    CString CompanyName() const { return m_strName; }
    void RefreshList();
    // bShowMsg 1: refusals are told. 1 stored.
    int SaveCommunicate(int bShowMsg);

    CVelListCtrl& List() { return m_list; }
    CVelSelectWnd& Contact() { return m_contact; }
    CVelEdit& Content() { return m_content; }
    CVelDateTime& Date() { return m_date; }
    CString EditedKey() const { return m_strEditKey; }

protected:
    // The module's side.
    virtual BOOL Allowed() = 0;
    virtual CString CodeOf(const CString& name) = 0;
    virtual void ContactsOf(const CString& filter, CStringArray& rows) = 0;
    virtual CppSQLite3Query Records(const CString& name) = 0;
    // FileKey, name, content, date, follow-up, status, contact; 1 stored.
    virtual int Store(CString& strMsg, const std::vector<CString>& fields) = 0;
    virtual BOOL SetStatus(int nStatus, const CString& key) = 0;
    virtual void OnManage() {}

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

    Kind m_kind;
    CString m_strName, m_strEditKey;
    CStatic m_labels[4];
    CVelDateTime m_date;
    CVelSelectWnd m_contact;
    CVelEdit m_content, m_after;
    CVelBtn m_add, m_manage;
    CVelListCtrl m_list;
};
