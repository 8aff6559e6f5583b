/*
 * Moves a customer's finance terms between the database layer and the fields of the base page,
 * keyed by the customer name. SetCustName has to come before a load or a save, because an empty
 * name gives blank fields in the one and a refusal in the other.
 */
#include "CustEditFinanceDlg.h"

#include "CardCommon.h"

using namespace vel::cards;

void CCustEditFinanceDlg::LoadFinance()
{
    // A new customer starts from empty fields, not the previous customer's.
    if (m_strCustName.IsEmpty()) {
        ShowBlank();
        return;
    }
    CString cur, invoice;
    double tax = 0;
    int days = 0;
    try {
        CppSQLite3Query q = m_bll.GetCustomerQ(m_strCustName);
        // With no matching row, or after a read error, the defaults above are shown: empty texts,
        // rate 0 and 0 days.
        if (!q.eof()) {
            cur = q.getStringField(L"CurName", L"");
            invoice = q.getStringField(L"InvoiceName", L"");
            tax = q.getFloatField(L"TaxRate", 0);
            days = q.getIntField(L"PaymentTime", 0);
        }
    } catch (CppSQLite3Exception&) {
    }
    CString s;
    s.Format(L"%d", days);
    ShowValues(cur, invoice, PercentText(tax), s);
}

int CCustEditFinanceDlg::SaveFinance(int bShowMsg)
{
    if (m_strCustName.IsEmpty()) {
        if (bShowMsg) Tip(this, L"请先保存客户资料！");
        return 0;
    }
    const Entry e = ReadEntry();
    CString error;
    if (m_bll.UpdateCustCurrency(m_strCustName, e.currency, e.invoice, e.tax, e.days, error)) {
        Tip(this, L"保存成功！");
        return 1;
    }
    if (bShowMsg) Tip(this, error);
    return 0;
}
