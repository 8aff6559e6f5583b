// The contacts tab of the supplier card: the supplier's contact persons, an
// entry row to add or change one, and the birthday greeting switch.
#pragma once

#include "PartnerContactPage.h"
#include "SupplierBll.h"

class CSupplierContact : public CPartnerContactPage {
public:
    enum { IDD = 8008 };

    CSupplierContact();

    void SetSupplierName(const CString& name) { SetPartnerName(name); }
    CString SupplierName() const { return PartnerName(); }
    // A caller's telephone and name waiting in the entry row.
    void PresetContact(const CString& phone, const CString& contactName) { PresetEntry(phone, contactName, true); }
    // bShowMsg 1: refusals are told. 1 stored.
    int AddContact(int bShowMsg) { return SaveEntry(bShowMsg); }

protected:
    bool PartnerStored() override { return !m_bll.GetSupplierCodeByName(PartnerName()).IsEmpty(); }
    Json::Value ReadContacts() override { return m_bll.GetSupplierContactJson(PartnerName()); }
    bool StoreContact(const Contact& c, CString& message) override;
    bool RemoveContact(const CString& contactName) override;
    void StoreWish(int contactID, int on) override { m_bll.UpdateContactField(contactID, L"IsSendMsg", on); }
    void Tell(const CString& text, int ms) override;

private:
    CSupplierBll m_bll;
};
