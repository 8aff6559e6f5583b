// The communication records tab of the supplier card: what was said with
// the supplier and what has to follow, each record pending or done.
#pragma once

#include "PartnerCommunicatePage.h"
#include "SupplierBll.h"

class CSupplierCommunicate : public CPartnerCommunicatePage {
public:
    enum { IDD = 8009 };
    CSupplierCommunicate() : CPartnerCommunicatePage(IDD, {L"请先保存供应商资料！", true, false, false}) {}

protected:
    BOOL Allowed() override;
    CString CodeOf(const CString& name) override { return m_bll.GetSupplierCodeByName(name); }
    void ContactsOf(const CString& filter, CStringArray& rows) override;
    CppSQLite3Query Records(const CString& name) override { return m_bll.GetCommunicateList(name, FALSE); }
    int Store(CString& strMsg, const std::vector<CString>& fields) override { return m_bll.SaveCommunicate(strMsg, fields); }
    BOOL SetStatus(int nStatus, const CString& key) override { return m_bll.SetCommunicateStatus(nStatus, key); }

private:
    CSupplierBll m_bll;
};
