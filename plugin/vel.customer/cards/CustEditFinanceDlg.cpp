#include "CustEditFinanceDlg.h"

#include "CardCommon.h"
#include "DBAdapter.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"

#include <cmath>

using namespace vel::cards;

DialogTemplate CCustEditFinanceDlg::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(500, 200);
    AddCtl(t, L"STATIC", L"结算币种：", 4200);
    AddCtl(t, L"STATIC", L"发票抬头：", 4201);
    AddCtl(t, L"STATIC", L"税率(%)：", 4202);
    AddCtl(t, L"STATIC", L"月结天数：", 4203);
    AddCtl(t, L"EDIT", L"", IDC_INVOICE, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"EDIT", L"0", IDC_TAX, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"EDIT", L"0", IDC_DAYS, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"保存", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CCustEditFinanceDlg::OnInitDialog()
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
    m_currency.Create(this, IDC_CURRENCY, 2, 0);
    m_currency.SetListSize(250, 200);
    CStringArray rows;
    CVelGetSelData::GetCurrencyList(&CDBAdapter::GetInstance()->m_db, rows);
    m_currency.SetListData(rows);
    m_currency.SetSelItemByVal(CVelDataCommon::GetBaseCurrencyName(), 0);
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") != L"1") m_currency.EnableWindow(FALSE);
    MapCommand(IDC_SAVE, &CCustEditFinanceDlg::OnSaveClicked);
    return TRUE;
}

void CCustEditFinanceDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_save.GetSafeHwnd()) return;
    CWnd* fields[4] = {&m_currency, &m_invoice, &m_tax, &m_days};
    for (int i = 0; i < 4; ++i) {
        const int y = 25 + 30 * i;
        m_labels[i].MoveWindow(45, y + 3, 60, 20);
        fields[i]->MoveWindow(107, y, 120, 25);
    }
    m_save.MoveWindow(327, 115, 70, 26);
}

void CCustEditFinanceDlg::Clear()
{
    m_currency.SetSelItemByVal(CVelDataCommon::GetBaseCurrencyName(), 0);
    m_invoice.SetWindowTextW(L"");
    m_tax.SetWindowText(L"0");
    m_days.SetWindowText(L"0");
}

void CCustEditFinanceDlg::LoadFinance()
{
    // A new customer starts from empty fields, not the previous customer's.
    if (m_strCustName.IsEmpty()) {
        Clear();
        return;
    }
    CString cur, invoice;
    double tax = 0;
    int days = 0;
    try {
        CppSQLite3Query q = m_bll.GetCustomerQ(m_strCustName);
        if (!q.eof()) {
            cur = q.getStringField(L"CurName", L"");
            invoice = q.getStringField(L"InvoiceName", L"");
            tax = q.getFloatField(L"TaxRate", 0);
            days = q.getIntField(L"PaymentTime", 0);
        }
    } catch (CppSQLite3Exception&) {
    }
    m_currency.SetSelItemByVal(cur, 0);
    m_invoice.SetWindowTextW(invoice);
    CString s;
    s.Format(L"%d", static_cast<int>(std::lround(tax * 100)));
    m_tax.SetWindowText(s);
    s.Format(L"%d", days);
    m_days.SetWindowText(s);
}

int CCustEditFinanceDlg::SaveFinance(int bShowMsg)
{
    if (m_strCustName.IsEmpty()) {
        if (bShowMsg) Tip(this, L"请先保存客户资料！");
        return 0;
    }
    CString cur;
    m_currency.GetWindowTextW(cur);
    if (cur.IsEmpty()) cur = L"人民币";
    const CString invoice = WndText(&m_invoice);
    const int tax = static_cast<int>(std::wcstol(m_tax.GetWindowStr(), nullptr, 10));
    const int days = static_cast<int>(std::wcstol(m_days.GetWindowStr(), nullptr, 10));
    CString error;
    if (m_bll.UpdateCustCurrency(m_strCustName, cur, invoice, tax, days, error)) {
        Tip(this, L"保存成功！");
        return 1;
    }
    if (bShowMsg) Tip(this, error);
    return 0;
}
