/*
 * Lets the user type a new current stock for one product or SKU item and writes it with the
 * counted mark. OnInitDialog loads the stored figure and locks the edit and the save button when
 * the right is missing; OnBtnSave checks the right and the text again, stores both values in one
 * transaction and then fills the public members the opener reads. Leaving by Escape stores
 * nothing, and m_bSaved stays FALSE.
 */
#include "ProdCurStockDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "ProdUi.h"
#include "ProductBLL.h"
#include "Util.h"

using namespace vel::product;

namespace {
const wchar_t kCurStockRight[] = L"030122";
}

CProdCurStockDlg::CProdCurStockDlg(const CString& strProdID, const CString& strProdItemID, BOOL bChecked,
                                   CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"修改当前库存", CSize(380, 170)), m_bChecked(bChecked), m_strProdID(strProdID),
      m_strProdItemID(strProdItemID)
{
    AddItem(L"STATIC", L"当前库存：", IDC_LABEL, CRect(30, 50, 110, 76), SS_CENTERIMAGE);
    AddItem(L"EDIT", L"", IDC_STOCK, CRect(110, 50, 260, 76), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"STATIC", L"个", IDC_UNIT, CRect(268, 50, 350, 76), SS_CENTERIMAGE);
    AddItem(L"BUTTON", L"标记为已盘点", IDC_CHECKED, CRect(110, 86, 260, 110), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"保存", IDC_SAVE, CRect(140, 122, 240, 152), BS_OWNERDRAW | WS_TABSTOP);
    MapCommand(IDC_SAVE, &CProdCurStockDlg::OnBtnSave);
}

BOOL CProdCurStockDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_lblStock.SubclassDlgItem(IDC_LABEL, this);
    m_lblUnit.SubclassDlgItem(IDC_UNIT, this);
    m_editStock.SubclassDlgItem(IDC_STOCK, this);
    m_editStock.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_chkChecked.SubclassDlgItem(IDC_CHECKED, this);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    LoadCurStock();
    if (!CDBAdapter::GetInstance()->CheckPrivilege(kCurStockRight)) {
        m_btnSave.EnableWindow(FALSE);
        m_editStock.EnableWindow(FALSE);
    }
    CenterWindow();
    m_editStock.SetFocus();
    // FALSE keeps the focus on the edit set above.
    return FALSE;
}

BOOL CProdCurStockDlg::PreTranslateMessage(MSG* pMsg)
{
    // Escape leaves the dialog unsaved, as its close box does.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        Close(IDCANCEL);
        return TRUE;
    }
    return CProdModalDlg::PreTranslateMessage(pMsg);
}

void CProdCurStockDlg::LoadCurStock()
{
    try {
        CProductBLL bll;
        CppSQLite3Query q = bll.GetProdItemInfo(m_strProdID, m_strProdItemID);
        // Without a row m_dStock stays 0 and the edit stays empty, which OnBtnSave refuses.
        if (q.numFields() > 0 && !q.eof()) {
            m_dStock = q.getFloatField(L"CurStock", 0);
            m_editStock.SetWindowTextW(CUtil::GetFormatString(m_dStock, CUtil::GetCountDecimalDot()));
            const CString unit = q.getStringField(L"UnitName", L"");
            // An empty unit name leaves the template's general 个 in place.
            if (!unit.IsEmpty()) m_lblUnit.SetWindowText(unit);
        }
    } catch (CppSQLite3Exception&) {
        // Logged by the adapter; the dialog shows what it has.
    }
    // Set outside the try block, so the box shows the opener's mark even if the query fails.
    m_chkChecked.SetCheck(m_bChecked ? 1 : 0);
}

void CProdCurStockDlg::OnBtnSave()
{
    CRect rc;
    m_editStock.GetClientRect(&rc);
    if (!CDBAdapter::GetInstance()->CheckPrivilege(kCurStockRight)) {
        PopupTip(&m_editStock, 10, rc.Height() + 2, kNoRight, 2000);
        return;
    }
    CString text = m_editStock.GetWindowStr();
    text.Trim();
    double value = 0;
    wchar_t* end = nullptr;
    if (!text.IsEmpty()) value = std::wcstod(text.GetString(), &end);
    // The whole text must be a number: "12x" stops at x and is refused, and an empty text leaves
    // end null.
    if (text.IsEmpty() || !end || *end != 0) {
        PopupTip(&m_editStock, 10, rc.Height() + 2, L"请正确填写库存数量！", 2000);
        return;
    }
    const BOOL checked = m_chkChecked.GetCheck() ? TRUE : FALSE;
    CProductBLL bll;
    if (!vel::db::InTransaction([&] { return bll.SetProdCurStock(m_strProdID, m_strProdItemID, checked, value) != FALSE; })) {
        Inform(this, L"修改货品当前库存失败！");
        return;
    }
    // Changed after the write has succeeded, so on failure the opener keeps the old values and the
    // dialog stays open for another try.
    m_dStock = value;
    m_bChecked = checked;
    m_bSaved = TRUE;
    m_strStock = text;
    Close(IDOK);
}
