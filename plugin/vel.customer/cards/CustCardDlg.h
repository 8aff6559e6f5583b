// What the two customer cards share: the customer they show, the money and
// category dialogs they run, privilege checks and print requests.
#pragma once

#include "CustPluginDlg.h"
#include "CustomerBLL.h"

class CCustCardDlg : public CCustPluginDlg {
public:
    using CCustPluginDlg::CCustPluginDlg;

    CString CustCode() const { return m_strCustCode; }
    CString CustName() const { return m_strCustName; }

protected:
    enum { MSG_PRINT_REQUEST = 114 };
    // Message 114 of a child: wParam >= 1 preview, <= -1 print the report lParam names.
    LRESULT OnPrintRequest(WPARAM wParam, LPARAM lParam);
    bool Allowed(LPCTSTR szPriv);

    // The dialogs the cards run modally; tests watch them.
    virtual void RunInitModify(int nMode);
    virtual void RunRecPay(int nKind);
    virtual void RunCategoryDialog();

    CCustomerBLL m_bll;
    CString m_strCustCode, m_strCustName;
};
