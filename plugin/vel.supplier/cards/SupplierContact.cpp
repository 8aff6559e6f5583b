/*
 * Fits the shared contact page to suppliers: the look is handed over once, at construction, and
 * later stores and deletes go through m_bll under the page's current partner name.
 */
#include "SupplierContact.h"

#include "VelControlApi.h"

namespace {
CPartnerContactPage::Look SuppContactLook()
{
    CPartnerContactPage::Look look;
    look.wishColumn = L"发送生日短信";
    look.noPartnerText = L"请先保存供应商资料！";
    look.addRight = L"020107";
    look.cloudTipMs = 2000;
    return look;
}
} // namespace

CSupplierContact::CSupplierContact() : CPartnerContactPage(SuppContactLook()) {}

bool CSupplierContact::StoreContact(const Contact& c, CString& message)
{
    // The supplier's name as stored (see the communication tab).
    return m_bll.SaveContact(message, {c.id, PartnerName(), c.name, c.phone, c.birth, c.qq, c.wish}) != 0;
}

bool CSupplierContact::RemoveContact(const CString& contactName)
{
    // The contact is identified by partner name and contact name, not by an id.
    return m_bll.DeleteContact(PartnerName(), contactName) != 0;
}

void CSupplierContact::Tell(const CString& text, int ms) { ShowToolTips(text, this, 96, 0, 0, ms, 380, 32); }
