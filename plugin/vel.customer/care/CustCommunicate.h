// The communication tab of the customer card: the records of one customer
// (and those naming one of its contacts) with an editor above them, and
// the way to the care centre's log.
#pragma once

#include "CustomerBLL.h"
#include "PartnerCommunicatePage.h"

#include <functional>

class CCustCommunicate : public CPartnerCommunicatePage {
public:
    enum { IDD = 2011 };
    // Opens another function through the card's host (plug-in command 101).
    using OpenFunction = std::function<void(const CString& code)>;
    explicit CCustCommunicate(OpenFunction open = nullptr)
        : CPartnerCommunicatePage(IDD, {L"请先保存客户资料！", false, true, true}), m_open(std::move(open))
    {
    }

    void SetCustName(const CString& name) { SetCompanyName(name); }
    CString CustName() const { return CompanyName(); }

protected:
    BOOL Allowed() override;
    CString CodeOf(const CString& name) override { return m_bll.GetCustCodeByName(name); }
    void ContactsOf(const CString& filter, CStringArray& rows) override;
    CppSQLite3Query Records(const CString& name) override { return m_bll.GetCommunicateList(name, FALSE); }
    int Store(CString& strMsg, const std::vector<CString>& fields) override { return m_bll.SaveCommunicate(strMsg, fields); }
    BOOL SetStatus(int nStatus, const CString& key) override { return m_bll.SetCommunicateStatus(nStatus, key); }
    void OnManage() override
    {
        if (m_open) m_open(L"FKHGTGL");
    }

private:
    OpenFunction m_open;
    CCustomerBLL m_bll;
};
