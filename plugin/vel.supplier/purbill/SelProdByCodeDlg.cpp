/*
 * Turns each scanned text into one complete bill line and sends it to the owner window.
 * PreTranslateMessage catches the Enter that ends a scan and calls ProcessScan, which splits the
 * text, looks the product up and fills the line. After a sent line a timer closes the dialog
 * unless continuous scanning is ticked, a choice kept in the client settings.
 */
#include "SelProdByCodeDlg.h"

#include "BillLineMath.h"
#include "ProductBLL.h"
#include "PurBillLine.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

CSelProdByCodeDlg::CSelProdByCodeDlg(CWnd* pOwner) : CDialog(IDD, pOwner), m_pOwner(pOwner)
{
    MapCommand(IDC_CONTINUOUS, &CSelProdByCodeDlg::OnContinuous);
}

DialogTemplate CSelProdByCodeDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"扫描商品条码";
    t.rect = CRect(0, 0, 360, 130);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"请扫条码：", IDC_PROMPT, CRect(20, 52, 90, 72), vis});
    t.items.push_back({L"EDIT", L"", IDC_CODE, CRect(90, 48, 340, 74), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"连续扫条码", IDC_CONTINUOUS, CRect(90, 88, 230, 108), vis | BS_AUTOCHECKBOX | WS_TABSTOP});
    return t;
}

BOOL CSelProdByCodeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"扫描商品条码");
    m_prompt.SubclassDlgItem(IDC_PROMPT, this);
    m_code.SubclassDlgItem(IDC_CODE, this);
    m_continuous.SubclassDlgItem(IDC_CONTINUOUS, this);
    // A missing setting reads as empty and leaves continuous scanning off.
    m_continuous.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SUPPBILLRODMORE", L"") == L"1" ? 1 : 0);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_code.SetFocus();
    // FALSE tells Windows that the focus was set here; with TRUE it would move to the first
    // control with a tab stop.
    return FALSE;
}

BOOL CSelProdByCodeDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // Escape is swallowed, so it does not close the dialog.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        // A scanner that ends its code with Tab.
        if (pMsg->wParam == VK_TAB) pMsg->wParam = VK_SPACE;
        // ProcessScan runs just when the code edit has the focus, and the timer starts only after
        // a sent line with continuous scanning off. Enter is consumed in every case, so it does
        // not reach the default button handling.
        if (pMsg->wParam == VK_RETURN) {
            if (::GetFocus() == m_code.m_hWnd && ProcessScan() && !m_continuous.GetCheck())
                SetTimer(TIMER_CLOSE, 100, nullptr);
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CSelProdByCodeDlg::OnTimer(UINT_PTR nIDEvent)
{
    KillTimer(nIDEvent);
    // Ends with IDCANCEL although a line was sent: the lines travel by message, so the dialog's
    // result says nothing about them.
    if (nIDEvent == TIMER_CLOSE) EndDialog(IDCANCEL);
}

void CSelProdByCodeDlg::OnContinuous()
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SUPPBILLRODMORE", m_continuous.GetCheck() ? L"1" : L"0");
}

// The first blank parts code from count: "6901 5" gives code 6901 and count 5, while "6901" alone
// gets count 1. A Tab typed by the scanner arrives here as such a blank. An unknown code empties
// the edit for the next scan; a database error is logged and leaves the text standing.
bool CSelProdByCodeDlg::ProcessScan()
{
    CString text;
    m_code.GetWindowText(text);
    text.Trim();
    if (text.IsEmpty()) return false;
    CString code = text, count;
    const int blank = text.Find(L' ');
    if (blank >= 0) {
        code = text.Left(blank);
        count = text.Mid(blank + 1);
        code.Trim();
        count.Trim();
    }
    if (count.IsEmpty()) count = L"1";
    if (code.IsEmpty()) return false;

    vel::purline::PurBillLine line;
    try {
        // Through the code indexes: a scanner waits for no full read of the products.
        CProductBLL prod;
        CppSQLite3Query q = prod.GetProdByCode(code);
        if (q.numFields() == 0 || q.eof()) {
            CString tip;
            tip.Format(L"没有该条码[%s]的货品记录", code.GetString());
            ShowToolTips(tip, this, 96, 0, 0, 1000, 380, 32);
            m_code.SetWindowText(L"");
            return false;
        }
        const CString prodCode = q.getStringField(L"ProdCode", L"");
        CString skuID = q.getStringField(L"SKUID", L"");
        CString prop = prodCode;
        // A product with attributes shows them before its code, such as "红;6901"; one without a
        // SKUID shows the code alone.
        if (!skuID.Trim().IsEmpty()) {
            const CString sku = CUtil::GetProdSKUValSpeed(q.getStringField(L"SKUVal", L""));
            prop = sku.IsEmpty() ? CString() : sku + L";" + prodCode;
        }
        // The price with the shop's price decimals, as every other line shows it ("3.20", not "3.2").
        const double inPriceValue = q.getFloatField(L"InPrice", 0.0);
        const CString inPrice = vel::billline::PriceText(inPriceValue);
        line.content = q.getStringField(L"ProdName", L"");
        line.picture = CUtil::GetPicturePathByCode(q.getStringField(L"Img", L""));
        line.property = prop;
        line.unit = line.showUnit = q.getStringField(L"UnitName", L"");
        // The line is in the product's own unit, so the factor is 1 and count and shown count are
        // equal.
        line.coefficient = L"1";
        line.count = line.showCount = count;
        line.price = line.showPrice = line.discountPrice = inPrice;
        line.discountRate = L"100.00";
        // The amount follows the price kept, not the shown one.
        line.amount = vel::billline::MoneyText(vel::billline::Num(count) * inPriceValue);
        // Passes the whole flag number on as text, not just the serial-number bit, so a reader has
        // to test the bit itself.
        line.snoFlag.Format(L"%d", q.getIntField(L"TypeFlag", 0));
        line.prodItemID = q.getStringField(L"ProdItemID", L"");
        line.prodID = q.getStringField(L"ProdID", L"");
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), CSuperLog::enLogInfoNormal, true);
        return false;
    }
    const CString record = vel::purline::WriteAddLineText(line);
    // SendMessage returns after the owner has handled the line, so the pointer into the local
    // record stays valid that long; a posted message would outlive it.
    if (m_pOwner && m_pOwner->m_hWnd)
        m_pOwner->SendMessage(MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(record.GetString()));
    m_code.SetWindowText(L"");
    return true;
}
