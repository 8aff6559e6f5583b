#include "SuppEditFinanceDlg.h"

#include "DBAdapter.h"
#include "PaintDC.h"
#include "PartnerCardPage.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"

#include <cmath>

using namespace vel::partnercard;

DialogTemplate CSuppEditFinanceDlg::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(500, 200);
    AddCtl(t, L"STATIC", L"结算币种：", 4200);
    AddCtl(t, L"STATIC", L"发票抬头：", 4201);
    AddCtl(t, L"STATIC", L"税率(%)：", 4202);
    AddCtl(t, L"STATIC", L"月结天数：", 4203);
    AddCtl(t, L"EDIT", L"", IDC_INVOICE, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"EDIT", L"", IDC_TAX, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"EDIT", L"", IDC_DAYS, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"保存", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CSuppEditFinanceDlg::OnInitDialog()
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
    m_tax.SetLimitText(2);
    m_days.SetLimitText(3);
    m_currency.Create(this, IDC_CURRENCY, 15, 2);
    m_currency.SetListSize(250, 200);
    CStringArray rows;
    CVelGetSelData::GetCurrencyList(&CDBAdapter::GetInstance()->m_db, rows);
    m_currency.SetListData(rows);
    m_currency.SetSelItemWithSelOK(CVelDataCommon::GetBaseCurrencyName(), 0);
    // A shop that works in one currency cannot change it here.
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") != L"1") m_currency.EnableWindow(FALSE);
    MapCommand(IDC_SAVE, &CSuppEditFinanceDlg::OnSaveClicked);
    return TRUE;
}

void CSuppEditFinanceDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_save.GetSafeHwnd() || !m_currency.GetSafeHwnd() || nType == SIZE_MINIMIZED) return;
    CWnd* fields[4] = {&m_currency, &m_invoice, &m_tax, &m_days};
    for (int i = 0; i < 4; ++i) {
        const int y = 25 + 30 * i;
        m_labels[i].MoveWindow(45, y, 60, 25);
        fields[i]->MoveWindow(107, y, 120, 25);
    }
    m_save.MoveWindow(327, 115, 80, 25);
}

void CSuppEditFinanceDlg::OnPaint()
{
    // The tab strip's own background shows through.
    CPaintDC dc(this);
}

void CSuppEditFinanceDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CSuppEditFinanceDlg::ShowValues(const CString& currency, const CString& invoice, const CString& tax,
                                     const CString& days)
{
    m_currency.SetSelItemWithSelOK(currency, 0);
    m_invoice.SetWindowTextW(invoice);
    m_tax.SetWindowText(tax);
    m_days.SetWindowText(days);
}

void CSuppEditFinanceDlg::LoadFinance()
{
    // A new supplier starts from the base currency and empty fields: it
    // never takes over the values of the supplier shown before.
    if (m_strName.IsEmpty()) {
        ShowValues(CVelDataCommon::GetBaseCurrencyName(), CString(), CString(), CString());
        return;
    }
    CString currency, invoice, tax, days;
    try {
        CppSQLite3Query q = m_bll.GetSupplierByName(m_strName);
        if (!q.eof()) {
            currency = q.getStringField(L"CurName", L"");
            invoice = q.getStringField(L"InvoiceName", L"");
            tax.Format(L"%d", static_cast<int>(std::lround(q.getFloatField(L"TaxRate", 0) * 100)));
            days.Format(L"%d", q.getIntField(L"PaymentTime", 0));
        }
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"读取供应商财务信息失败！") + e.errorMessage(), CSuperLog::enLogInfoNormal, true);
        Tip(L"读取供应商财务信息失败！");
        return;
    }
    ShowValues(currency, invoice, tax, days);
}

int CSuppEditFinanceDlg::SaveFinance(int bShowMsg)
{
    if (m_strName.IsEmpty()) {
        if (bShowMsg) Tip(L"请先保存供应商资料！");
        return 0;
    }
    CString currency;
    m_currency.GetWindowTextW(currency);
    if (currency.IsEmpty()) currency = L"人民币";
    const CString invoice = WndText(&m_invoice);
    const int tax = static_cast<int>(std::wcstol(m_tax.GetWindowStr(), nullptr, 10));
    const int days = static_cast<int>(std::wcstol(m_days.GetWindowStr(), nullptr, 10));
    CString message;
    int stored = 0;
    try {
        stored = m_bll.SaveSupplierFinance(m_strName, currency, invoice, tax, days, message);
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
