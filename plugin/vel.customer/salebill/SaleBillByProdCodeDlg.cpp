/*
 * Turns scanned or typed product codes into sale-bill lines. Enter in the code box runs
 * AddScannedCode, which splits the text, looks the product up, builds a JSON record and sends it
 * to the bill window. After a line is sent the dialog closes through a short timer unless
 * continuous scanning is ticked; the tick is kept in the client settings. A customer name has to
 * be set before scanning if customer prices are to apply.
 */
#include "SaleBillByProdCodeDlg.h"

#include "BillLineModel.h"
#include "ProductBLL.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

using namespace vel::saleentry;

CSaleBillByProdCodeDlg::CSaleBillByProdCodeDlg(CWnd* pBillWnd) : CDialog(IDD, pBillWnd), m_pBillWnd(pBillWnd)
{
    MapCommand(IDC_CONTINUOUS, &CSaleBillByProdCodeDlg::OnContinuous);
}

DialogTemplate CSaleBillByProdCodeDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"扫描商品条码";
    t.rect = CRect(0, 0, 251, 97);
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"请扫条码：", IDC_PROMPT, CRect(14, 30, 62, 42), vis});
    t.items.push_back({L"EDIT", L"", IDC_CODE, CRect(62, 27, 236, 42), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"连续扫条码", IDC_CONTINUOUS, CRect(62, 54, 160, 66), vis | BS_AUTOCHECKBOX | WS_TABSTOP});
    return t;
}

BOOL CSaleBillByProdCodeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"扫描商品条码");
    m_stcPrompt.SubclassDlgItem(IDC_PROMPT, this);
    m_editCode.SubclassDlgItem(IDC_CODE, this);
    m_chkContinuous.SubclassDlgItem(IDC_CONTINUOUS, this);
    // A missing setting reads as an empty string, so the box starts unticked until OnContinuous
    // has stored "1".
    m_chkContinuous.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALEBILLPRODMORE", L"") == L"1" ? 1 : 0);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_editCode.SetFocus();
    return FALSE;
}

BOOL CSaleBillByProdCodeDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // Returning TRUE swallows Escape, so a stray key press does not end the scanning.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        // A scanner that ends its code with Tab.
        if (pMsg->wParam == VK_TAB) pMsg->wParam = VK_SPACE;
        // Enter is swallowed whatever has the focus. A failed lookup or a ticked box leaves the
        // dialog open for the next code.
        if (pMsg->wParam == VK_RETURN) {
            if (::GetFocus() == m_editCode.m_hWnd && AddScannedCode() && !m_chkContinuous.GetCheck())
                SetTimer(TIMER_CLOSE, 100, nullptr);
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CSaleBillByProdCodeDlg::OnTimer(UINT_PTR nIDEvent)
{
    // Windows timers repeat, so the timer is killed first and fires once.
    KillTimer(nIDEvent);
    if (nIDEvent == TIMER_CLOSE) OnCancel();
}

void CSaleBillByProdCodeDlg::OnContinuous()
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALEBILLPRODMORE", m_chkContinuous.GetCheck() ? L"1" : L"0");
}

bool CSaleBillByProdCodeDlg::AddScannedCode()
{
    CString text;
    m_editCode.GetWindowText(text);
    text.Trim();
    if (text.IsEmpty()) return false;
    CString code = text, qty;
    // The first blank splits code from quantity: "6901 3" gives code 6901 and quantity 3, while
    // "6901" alone gets quantity 1. A Tab turned into a blank by PreTranslateMessage works the
    // same way.
    const int blank = text.Find(L' ');
    if (blank >= 0) {
        code = text.Left(blank);
        qty = text.Mid(blank + 1);
        code.Trim();
        qty.Trim();
    }
    if (qty.IsEmpty()) qty = L"1";

    Json::Value line(Json::objectValue);
    try {
        CProductBLL prod;
        CppSQLite3Query q = prod.GetProdByCode(code);
        // A result without columns is not an empty result: it returns quietly and keeps the text,
        // while eof below means an unknown code, which is told and cleared.
        if (q.numFields() == 0) return false;
        if (q.eof()) {
            m_strTip.Format(L"没有该条码[%s]的货品记录", code.GetString());
            ShowToolTips(m_strTip, this, 96, 0, 0, 1000, 380, 32);
            m_editCode.SetWindowText(L"");
            return false;
        }
        auto set = [&line](const char* k, const CString& v) { line[k] = v.ToUtf8(); };
        const CString prodCode = q.getStringField(L"ProdCode", L"");
        const CString price = q.getStringField(L"SalePrice", L"");
        const CString unit = q.getStringField(L"UnitName", L"");
        CString prop = prodCode;
        // With a SKU the property reads "sku;code", for example "red;A01"; without one it is the
        // bare product code.
        if (!q.getStringField(L"SKUID", L"").IsEmpty()) {
            const CString sku = CUtil::GetProdSKUValSpeed(q.getStringField(L"SKUVal", L""));
            prop = sku.IsEmpty() ? CString() : sku + L";" + prodCode;
        }
        set("SaleContent", q.getStringField(L"ProdName", L""));
        set("SalePic", CUtil::GetPicturePathByCode(q.getStringField(L"Img", L"")));
        set("SaleProperty", prop);
        set("SaleUnit", unit);
        set("SaleShowUnit", unit);
        set("Coffient", L"1");
        set("SaleCount", qty);
        set("SaleShowCount", qty);
        for (const char* k : {"SalePrice", "SaleShowPrice", "SaleDiscountPrice"}) set(k, price);
        set("SaleAmount", MoneyText(Num(qty) * Num(price)));
        set("SaleDiscountRate", L"100.00");
        set("SaleCost", L"0");
        set("Bonus", L"0");
        CString flag;
        flag.Format(L"%d", q.getIntField(L"TypeFlag", 0));
        set("SNOFlag", flag);
        set("SNO", CString());
        set("Remark", CString());
        const CString prodID = q.getStringField(L"ProdID", L""), itemID = q.getStringField(L"ProdItemID", L"");
        set("ProdItemID", itemID);
        set("ProdID", prodID);
        if (!m_strCustName.IsEmpty()) {
            CString rate = L"100.0";
            const CString custPrice = m_bll.GetCustProdPrice(m_strCustName, prodID, itemID, L"", rate);
            if (Num(custPrice) > 0) {
                // A customer price above zero replaces the list price. Price 20 at rate 90 gives
                // 18, and three pieces come to 54; the amount is worked out from the formatted
                // price, so it agrees with the price on the line.
                const double disc = Num(custPrice) * Num(rate) / 100.0;
                set("SalePrice", custPrice);
                set("SaleShowPrice", custPrice);
                set("SaleDiscountRate", rate);
                set("SaleDiscountPrice", PriceText(disc));
                set("SaleAmount", MoneyText(Num(PriceText(disc)) * Num(qty)));
            }
        }
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), CSuperLog::enLogInfoNormal, true);
        return false;
    }
    // The message carries a pointer into this local string. SendMessage returns after the bill
    // window has handled it, so the string lives long enough; a posted message would not allow
    // this.
    const CString json = RecordText(line);
    if (m_pBillWnd && m_pBillWnd->m_hWnd)
        m_pBillWnd->SendMessage(MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(json.GetString()));
    m_editCode.SetWindowText(L"");
    return true;
}
