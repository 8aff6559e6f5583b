// The communication tab of the customer card: the records of one customer
// (and those naming one of its contacts) with an editor above them.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"

#include <functional>

class CCustCommunicate : public CDialog {
public:
    enum { IDD = 2011, IDC_DATE = 2071, IDC_CONTACT = 18005, IDC_CONTENT = 2064, IDC_AFTER = 2052, IDC_ADD = 2059,
           IDC_MANAGE = 4295, IDC_LIST = 2063 };
    enum { COL_DATE = 0, COL_CONTACT = 1, COL_CONTENT = 2, COL_AFTER = 3, COL_STATUS = 4, COL_CHANGE = 5,
           COL_MODIFY = 6, COL_ID = 7 };

    // Opens another function through the card's host (plug-in command 101).
    using OpenFunction = std::function<void(const CString& code)>;
    explicit CCustCommunicate(OpenFunction open = nullptr) : CDialog(IDD), m_open(std::move(open)) {}

    void SetCustName(const CString& name);
    CString CustName() const { return m_strName; }
    void RefreshList();
    // bShowMsg 1: refusals are told. 1 stored.
    int SaveCommunicate(int bShowMsg);

    CVelListCtrl& List() { return m_list; }
    CVelSelectWnd& Contact() { return m_contact; }
    CVelEdit& Content() { return m_content; }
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
    void OnAdd();
    void OnManage();
    LRESULT OnListLinkClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClk(WPARAM wParam, LPARAM lParam);
    void Tip(const CString& text);

    OpenFunction m_open;
    CCustomerBLL m_bll;
    CString m_strName, m_strEditKey;
    CStatic m_labels[4];
    CVelDateTime m_date;
    CVelSelectWnd m_contact;
    CVelEdit m_content, m_after;
    CVelBtn m_add, m_manage;
    CVelListCtrl m_list;
};
