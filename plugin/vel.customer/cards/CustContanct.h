// The contacts page of the retail customer card: the customer's contact
// persons, an entry row to add or change one, the birthday greeting switch.
#pragma once

#include "CustomerBLL.h"
#include "PartnerContactPage.h"

class CCustContanct : public CPartnerContactPage {
public:
    enum { IDD = 2003 };

    CCustContanct();

    void SetCustName(const CString& name) { SetPartnerName(name); }
    CString GetCustName() const { return PartnerName(); }
    void SetCompany(const CString& phone, const CString& contactName) { PresetEntry(phone, contactName, false); }
    void RefreshList() { LoadContacts(); }
    // 1 stored.
    int SaveContactEntry(int bShowMsg) { return SaveEntry(bShowMsg); }

protected:
    bool PartnerStored() override { return !m_bll.GetCustCodeByName(PartnerName()).IsEmpty(); }
    Json::Value ReadContacts() override { return m_bll.GetContactList(PartnerName()); }
    bool StoreContact(const Contact& c, CString& message) override;
    bool RemoveContact(const CString& contactName) override;
    void StoreWish(int contactID, int on) override { m_bll.UpdateContactField(contactID, L"IsSendMsg", on); }
    void Tell(const CString& text, int ms) override;

private:
    CCustomerBLL m_bll;
};
