/*
 * Fits the shared finance page to suppliers by setting its look and by loading and storing
 * currency, invoice type, tax rate and payment days. m_strName links both directions and must be
 * set first: without it loading shows blanks and saving is refused.
 */
#include "SuppEditFinanceDlg.h"

#include "PaintDC.h"
#include "SuperLog.h"
#include "VelControlApi.h"

namespace {
// A free function, because the look is an argument of the base class constructor and is needed
// before this object's own members exist.
CPartnerFinancePage::Look SuppFinanceLook()
{
    CPartnerFinancePage::Look look;
    look.currencyList = 15;
    look.currencyStyle = 2;
    look.pickWithOK = true;
    look.blankNumber = L"";
    look.labelTop = 0;
    look.labelHeight = 25;
    look.save = CSize(80, 25);
    return look;
}
} // namespace

CSuppEditFinanceDlg::CSuppEditFinanceDlg() : CPartnerFinancePage(SuppFinanceLook()) {}

// Creating the CPaintDC validates the update region; without it Windows would keep sending
// WM_PAINT.
void CSuppEditFinanceDlg::OnPaint()
{
    // The tab strip's own background shows through.
    CPaintDC dc(this);
}

void CSuppEditFinanceDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CSuppEditFinanceDlg::LoadFinance()
{
    // A new supplier starts from the base currency and empty fields: it
    // never takes over the values of the supplier shown before.
    if (m_strName.IsEmpty()) {
        ShowBlank();
        return;
    }
    // Without a matching row these stay empty and are shown so, while a row without a payment time
    // shows 0.
    CString currency, invoice, tax, days;
    try {
        CppSQLite3Query q = m_bll.GetSupplierByName(m_strName);
        if (!q.eof()) {
            currency = q.getStringField(L"CurName", L"");
            invoice = q.getStringField(L"InvoiceName", L"");
            tax = PercentText(q.getFloatField(L"TaxRate", 0));
            days.Format(L"%d", q.getIntField(L"PaymentTime", 0));
        }
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"读取供应商财务信息失败！") + e.errorMessage(), CSuperLog::enLogInfoNormal, true);
        Tip(L"读取供应商财务信息失败！");
        return;
    }
    ShowValues(currency, invoice, tax, days);
}

// Returns 1 only if the values were stored. bShowMsg 0 silences the hint about a missing name and
// the message of a refused save; success and database errors are told either way.
int CSuppEditFinanceDlg::SaveFinance(int bShowMsg)
{
    if (m_strName.IsEmpty()) {
        if (bShowMsg) Tip(L"请先保存供应商资料！");
        return 0;
    }
    const Entry entry = ReadEntry();
    CString message;
    int stored = 0;
    try {
        stored = m_bll.SaveSupplierFinance(m_strName, entry.currency, entry.invoice, entry.tax, entry.days, message);
    } catch (CppSQLite3Exception& e) {
        // Told whatever the flag: the user believes the fields stored.
        CSuperLog::WriteLog(CString(L"保存供应商财务信息失败！") + e.errorMessage(), CSuperLog::enLogInfoNormal, true);
        Tip(L"保存供应商财务信息失败！");
        return 0;
    }
    if (stored) {
        Tip(L"保存成功！");
        return 1;
    }
    if (bShowMsg) Tip(message);
    return 0;
}
