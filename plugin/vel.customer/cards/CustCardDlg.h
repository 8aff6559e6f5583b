// What the two customer cards share: the customer they show, the money and
// category dialogs they run, privilege checks and print requests, the
// category selector and the first steps of saving the customer.
#pragma once

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelSelectWnd.h"

class CCustCardDlg : public CCustPluginDlg {
public:
    using CCustPluginDlg::CCustPluginDlg;

    enum { IDC_CATEGORY = 18004 };

    CString CustCode() const { return m_strCustCode; }
    CString CustName() const { return m_strCustName; }
    // The text of a field; IDC_CATEGORY is the category selector's.
    CString Text(UINT nID) const;
    CVelSelectWnd& Category() { return m_category; }

protected:
    enum { MSG_PRINT_REQUEST = 114 };
    // Message 114 of a child: wParam >= 1 preview, <= -1 print the report lParam names.
    LRESULT OnPrintRequest(WPARAM wParam, LPARAM lParam);
    bool Allowed(LPCTSTR szPriv);

    // The dialogs the cards run modally; tests watch them.
    virtual void RunInitModify(int nMode);
    virtual void RunRecPay(int nKind);
    virtual void RunCategoryDialog();
    // The categories' dialog for those allowed; the selector lists them again after it.
    void OnCategorySet();
    // The selector's list: the customer categories.
    void FillCategories();
    void OnCamera();

    // A field's text as the save stores it, quoted.
    CString SafeText(UINT nID) const;
    // The name typed to save, quoted; empty after an arrow tip under the
    // name edit asks for one.
    CString NameToSave(const CWnd& nameEdit);
    // The customer row and its packets for the other shops and the mobile
    // side; false with the reason in error when the row is refused.
    bool SaveCustomerRow(CString& code, CString& error, CStringArray& fields);

    CCustomerBLL m_bll;
    CString m_strCustCode, m_strCustName;
    CVelSelectWnd m_category;
};
