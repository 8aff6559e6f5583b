/*
 * Builds and fills a partner's finance page: settlement currency, invoice title, tax rate and
 * monthly settlement days. The template declares every control except the currency selector, which
 * OnInitDialog creates while it binds the others to their members and sets the number limits.
 * OnSize then lays out labels and fields in rows. Values go in through ShowValues or ShowBlank and
 * come out through ReadEntry, which reads the windows directly and so needs an initialised dialog.
 */
#include "PartnerFinancePage.h"

#include "DBAdapter.h"
#include "PartnerCardPage.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"

#include <cmath>
#include <cwchar>

using vel::partnercard::AddCtl;

DialogTemplate CPartnerFinancePage::GetTemplate() const
{
    DialogTemplate t = vel::partnercard::ChildTemplate(500, 200);
    // Ids 4200 to 4203 must stay consecutive and in field order: OnInitDialog binds label i to
    // 4200 + i, and OnSize puts label i beside field i.
    AddCtl(t, L"STATIC", L"结算币种：", 4200);
    AddCtl(t, L"STATIC", L"发票抬头：", 4201);
    AddCtl(t, L"STATIC", L"税率(%)：", 4202);
    AddCtl(t, L"STATIC", L"月结天数：", 4203);
    AddCtl(t, L"EDIT", L"", IDC_INVOICE, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"EDIT", m_look.blankNumber, IDC_TAX, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"EDIT", m_look.blankNumber, IDC_DAYS, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"保存", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CPartnerFinancePage::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < 4; ++i) m_labels[i].SubclassDlgItem(4200 + i, this);
    m_invoice.SubclassDlgItem(IDC_INVOICE, this);
    m_tax.SubclassDlgItem(IDC_TAX, this);
    m_days.SubclassDlgItem(IDC_DAYS, this);
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    // Whole percentages 0-99 and whole days.
    for (CVelNumberEdit* e : {&m_tax, &m_days}) {
        e->SetPositiveNumber(1);
        e->SetDecimalDigits(0);
    }
    // Two characters keep the tax at 99 or less, three keep the days at 999 or less.
    m_tax.SetLimitText(2);
    m_days.SetLimitText(3);
    m_currency.Create(this, IDC_CURRENCY, m_look.currencyList, m_look.currencyStyle);
    m_currency.SetListSize(250, 200);
    CStringArray rows;
    CVelGetSelData::GetCurrencyList(&CDBAdapter::GetInstance()->m_db, rows);
    m_currency.SetListData(rows);
    SelectCurrency(CVelDataCommon::GetBaseCurrencyName());
    // A shop that works in one currency cannot change it here.
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") != L"1") m_currency.EnableWindow(FALSE);
    MapCommand(IDC_SAVE, &CPartnerFinancePage::OnSaveClicked);
    return TRUE;
}

void CPartnerFinancePage::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has bound the children, and moving them then
    // would fail.
    if (!m_save.GetSafeHwnd() || !m_currency.GetSafeHwnd() || nType == SIZE_MINIMIZED) return;
    CWnd* fields[4] = {&m_currency, &m_invoice, &m_tax, &m_days};
    for (int i = 0; i < 4; ++i) {
        // Rows start at 25, 55, 85 and 115, so the save button shares its top with the last field.
        const int y = 25 + 30 * i;
        m_labels[i].MoveWindow(45, y + m_look.labelTop, 60, m_look.labelHeight);
        fields[i]->MoveWindow(107, y, 120, 25);
    }
    m_save.MoveWindow(327, 115, m_look.save.cx, m_look.save.cy);
}

void CPartnerFinancePage::SelectCurrency(const CString& name)
{
    if (m_look.pickWithOK) m_currency.SetSelItemWithSelOK(name, 0);
    else m_currency.SetSelItemByVal(name, 0);
}

void CPartnerFinancePage::ShowValues(const CString& currency, const CString& invoice, const CString& tax,
                                     const CString& days)
{
    SelectCurrency(currency);
    m_invoice.SetWindowTextW(invoice);
    m_tax.SetWindowText(tax);
    m_days.SetWindowText(days);
}

void CPartnerFinancePage::ShowBlank()
{
    ShowValues(CVelDataCommon::GetBaseCurrencyName(), CString(), m_look.blankNumber, m_look.blankNumber);
}

// Rounds instead of cutting off: 0.29 * 100 is slightly below 29 in floating point, and a plain
// cast would show 28.
CString CPartnerFinancePage::PercentText(double fraction)
{
    CString s;
    s.Format(L"%d", static_cast<int>(std::lround(fraction * 100)));
    return s;
}

CPartnerFinancePage::Entry CPartnerFinancePage::ReadEntry() const
{
    Entry e;
    m_currency.GetWindowTextW(e.currency);
    if (e.currency.IsEmpty()) e.currency = L"人民币";
    e.invoice = vel::partnercard::WndText(&m_invoice);
    // Text without digits reads as 0. The tax stays a whole percentage here (13), whereas
    // PercentText takes a fraction (0.13).
    e.tax = static_cast<int>(std::wcstol(m_tax.GetWindowStr(), nullptr, 10));
    e.days = static_cast<int>(std::wcstol(m_days.GetWindowStr(), nullptr, 10));
    return e;
}
