/*
 * Fits the shared contacts page to retail customers. CustContactLook gives the base its texts,
 * right and sizes, and the overrides store and delete contacts through m_bll under the page's
 * partner name.
 */
#include "CustContanct.h"

#include "CardCommon.h"
#include "Util.h"

namespace {
CPartnerContactPage::Look CustContactLook()
{
    CPartnerContactPage::Look look;
    look.noPartnerText = L"请先保存客户资料！";
    look.addRight = L"010107";
    look.cardSaveFlag = 1;
    look.listScrollBar = false;
    look.clearEntryWithoutPartner = true;
    look.fitNarrow = true;
    look.labelTop = 3;
    look.labelHeight = 20;
    look.fieldHeight = 24;
    look.deleteAskType = 4;
    look.enterInDateParts = false;
    return look;
}
} // namespace

CCustContanct::CCustContanct() : CPartnerContactPage(CustContactLook()) {}

bool CCustContanct::StoreContact(const Contact& c, CString& message)
{
    CString cust = PartnerName(), phone = c.phone;
    // Dashes are dropped as in CCustEditDlg::SaveCustInfo, so 010-1234 is stored as 0101234.
    phone.Replace(L"-", L"");
    // The values go by position, so a new one must not shift those after it.
    CStringArray f;
    f.Add(c.id);
    f.Add(CUtil::GetSafeString(cust));
    f.Add(c.name);
    f.Add(phone);
    f.Add(c.birth);
    f.Add(c.qq);
    f.Add(c.wish);
    return m_bll.SaveContact(message, f) != 0;
}

bool CCustContanct::RemoveContact(const CString& contactName)
{
    return m_bll.DeleteContact(PartnerName(), contactName) != 0;
}

// The customer pages keep their last notice for whoever asks.
void CCustContanct::Tell(const CString& text, int) { vel::cards::Tip(this, text); }
