/*
 * Looks up a scanned barcode and sends the product to the owner window as one line record. Enter
 * drives it: in the count field it moves on to the code field, and in the code field it runs
 * LookUpScannedCode, which builds the record with MakeRecord and sends it. After a hit the dialog
 * closes by timer unless continuous scanning is ticked, in which case the emptied field waits for
 * the next code.
 */
#include "SelProdByCodeDlg.h"

#include "ProdUi.h"
#include "Util.h"

using namespace vel::product;

CSelProdByCodeDlg::CSelProdByCodeDlg(CWnd* pOwner)
    : CProdModalDlg(IDD, pOwner, L"扫描商品条码", CSize(360, 160), false), m_pOwner(pOwner)
{
    AddItem(L"STATIC", L"请扫条码：", IDC_CODE_LABEL, CRect(20, 49, 95, 67));
    AddItem(L"EDIT", L"", IDC_CODE, CRect(95, 45, 335, 70), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"STATIC", L"预选数量：", IDC_COUNT_LABEL, CRect(20, 89, 95, 107));
    AddItem(L"EDIT", L"", IDC_COUNT, CRect(95, 85, 195, 110), WS_TABSTOP | ES_AUTOHSCROLL);
    AddItem(L"BUTTON", L"连续扫条码", IDC_MORE, CRect(215, 85, 335, 110), BS_OWNERDRAW);
    MapCommand(IDC_MORE, &CSelProdByCodeDlg::OnMoreClicked);
}

BOOL CSelProdByCodeDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_lblCode.SubclassDlgItem(IDC_CODE_LABEL, this);
    m_lblCount.SubclassDlgItem(IDC_COUNT_LABEL, this);
    m_code.SubclassDlgItem(IDC_CODE, this);
    m_count.SubclassDlgItem(IDC_COUNT, this);
    m_count.SetDecimalDigits(CUtil::GetCountDecimalDot());
    m_count.SetWindowTextW(L"1");
    m_chkMore.SubclassDlgItem(IDC_MORE, this);
    // The stored choice is read here and written by OnMoreClicked; without one, a single hit
    // closes the dialog.
    m_chkMore.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"REQSTOREPRODMORE", L"0") == L"1");
    CenterWindow();
    m_code.SetFocus();
    return FALSE;
}

void CSelProdByCodeDlg::OnMoreClicked()
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"REQSTOREPRODMORE", m_chkMore.GetCheck() ? L"1" : L"0");
}

BOOL CSelProdByCodeDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND focus = ::GetFocus();
        if (focus == m_code.m_hWnd) {
            // A code that is not found keeps the dialog open in either mode. The close is left to
            // OnTimer, 100 ms later, so this key message is finished first.
            if (LookUpScannedCode() && !m_chkMore.GetCheck()) SetTimer(TIMER_CLOSE, 100, nullptr);
        } else if (focus == m_count.m_hWnd) {
            m_code.SetFocus();
        }
        return TRUE;
    }
    return CProdModalDlg::PreTranslateMessage(pMsg);
}

void CSelProdByCodeDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_CLOSE) return;
    // A window timer repeats until it is killed.
    KillTimer(TIMER_CLOSE);
    // The result is IDCANCEL even after a hit, so it does not tell whether a product was found;
    // the record has gone out by message before.
    Close(IDCANCEL);
}

// Fifteen fields closed by "~", in the positions that CReqStoreImportDlg::RowToRecord uses. The
// second joins name and code, the third SKU text and code. Prices and count go in as text, without
// rounding here.
CString CSelProdByCodeDlg::MakeRecord(CppSQLite3Query& q, const CString& strCount)
{
    auto f = [&q](const wchar_t* name) { return CString(q.getStringField(name, L"")); };
    const CString code = f(L"ProdCode");
    CString record;
    record.Format(L"%s|%s %s|%s %s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s~", code.GetString(), f(L"ProdName").GetString(),
                  code.GetString(), CUtil::GetProdSKUValSpeed(f(L"SKUVal")).GetString(), code.GetString(),
                  f(L"UnitName").GetString(), f(L"InPrice").GetString(), f(L"Remark").GetString(), f(L"Img").GetString(),
                  f(L"ProdItemID").GetString(), f(L"ProdID").GetString(), f(L"ProdTypeName").GetString(), code.GetString(),
                  f(L"SalePrice").GetString(), f(L"WholeSalePrice").GetString(), strCount.GetString(),
                  f(L"TypeFlag").GetString());
    return record;
}

BOOL CSelProdByCodeDlg::LookUpScannedCode()
{
    CString code = m_code.GetWindowStr();
    try {
        CppSQLite3Query q = m_bll.GetProdByCode(code);
        if (q.numFields() == 0 || q.eof()) {
            CString text;
            text.Format(L"没有该条码[%s]的货品记录", code.GetString());
            ToolTip(this, text);
            // Emptied so that the next scan is not appended to the unknown code.
            m_code.SetWindowTextW(L"");
            return FALSE;
        }
        CString count;
        m_count.GetWindowText(count);
        // The count stays in its field after a hit, so in continuous mode it applies to the
        // following scans too.
        m_strRecord = MakeRecord(q, count);
    } catch (CppSQLite3Exception&) {
        m_code.SetWindowTextW(L"");
        return FALSE;
    }
    if (m_pOwner && m_pOwner->IsWindow()) {
        // Sent synchronously, with a pointer into m_strRecord that the next hit overwrites.
        m_pOwner->SendMessage(MSG_SCANNED, reinterpret_cast<WPARAM>(m_strRecord.GetString()), 0);
        m_code.SetWindowTextW(L"");
    }
    return TRUE;
}
