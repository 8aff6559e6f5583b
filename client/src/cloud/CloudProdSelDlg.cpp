/*
 * Lets the user pick one local product in a small pop-up and leaves the choice in the dialog's
 * public texts. OnInitDialog fills the selector with product rows; a pick comes back as MSG_PICK,
 * and OnSelectProduct cuts the row into ids and SKU text. OnConfirm adds the selector's text and
 * ends with IDOK, while the close box ends with IDCANCEL, so the caller should read the texts
 * after IDOK.
 */
#include "CloudProdSelDlg.h"

#include "DBAdapter.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelSelectWndEx.h"

CCloudProdSelDlg::CCloudProdSelDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_pBack = CVelImageMgr::GetInstance()->GetImage(L"\\images\\sysset\\rclick.png");
    MapCommand(IDC_CONFIRM, &CCloudProdSelDlg::OnConfirm);
    MapCommand(IDC_CLOSE, &CCloudProdSelDlg::OnClose);
    MapMessage(CVelSelectWnd::MSG_PICK, &CCloudProdSelDlg::OnSelectProduct);
}

DialogTemplate CCloudProdSelDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"选择货品";
    t.rect = CRect(0, 0, 331, 70);
    t.style = WS_POPUP | WS_BORDER;
    return t;
}

BOOL CCloudProdSelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblName.Create(L"请选择货品：", WS_CHILD | WS_VISIBLE, CRect(10, 30, 90, 55), this, IDC_LABEL);
    m_lblSku.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 60, 300, 85), this, IDC_SKU);

    m_selProd.Create(this, IDC_PROD, 1, 1);
    m_selProd.SetListSize(550, 300);
    // Purchase prices show only to an operator who may see them, as in
    // every other product list.
    CDBAdapter* db = CDBAdapter::GetInstance();
    m_selProd.SetListData(CVelGetSelData::GetProdRows(&db->m_db, db->CheckPrivilege(L"9901") ? 1 : 0));
    m_selProd.SetWindowTextW(L"");

    m_btnConfirm.Create(L"确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(400, 30, 460, 55), this,
                        IDC_CONFIRM);
    m_btnConfirm.SetRedBtn(1);
    m_btnClose.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 45, 23), this, IDC_CLOSE);
    m_btnClose.SetBackgroundImage(L"\\mainframe\\skin\\SysButton\\button_colse_normal.png",
                                  L"\\mainframe\\skin\\SysButton\\button_close_highlightbackground.png",
                                  L"\\mainframe\\skin\\SysButton\\button_close_pushedbackground.png");
    CRect rc;
    GetClientRect(&rc);
    // Laid out by hand once, because size messages that came before the last control existed were
    // skipped by OnSize.
    OnSize(0, rc.Width(), rc.Height());
    CenterWindow();
    m_selProd.SetEditFocus();
    // FALSE tells the dialog manager that the focus is already set; TRUE would move it away from
    // the selector's edit field.
    return FALSE;
}

void CCloudProdSelDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The close button is created last, so its window handle shows that all the controls moved
    // below exist.
    if (nType == SIZE_MINIMIZED || !m_btnClose.m_hWnd) return;
    m_lblName.MoveWindow(10, 30, 80, 25);
    m_selProd.MoveWindow(90, 30, 300, 25);
    m_btnConfirm.MoveWindow(400, 30, 60, 25);
    m_lblSku.MoveWindow(10, 60, std::max(0, cx - 10), 25);
    m_btnClose.MoveWindow(cx - 44, -1, 45, 23);
}

LRESULT CCloudProdSelDlg::OnSelectProduct(WPARAM wParam, LPARAM)
{
    // wParam points to the picked text: rows parted by "~", fields by "|", of which the first row
    // is used. A null pointer leaves the earlier choice alone.
    if (!wParam) return 0;
    CString text(reinterpret_cast<const wchar_t*>(wParam));
    text.Trim();
    // The old results go before the new row is checked, so a row that is too short leaves an empty
    // product id and not the previous product's.
    m_strProdID.Empty();
    m_strProdItemID.Empty();
    m_strProdText.Empty();
    m_strSKUText.Empty();
    if (text.IsEmpty()) return 0;
    CStringArray rows;
    CUtil::splitString(text, '~', rows);
    CString row = rows.GetSize() ? rows[0] : CString();
    row.Trim();
    if (row.GetLength() < 8) return 0;
    CStringArray f;
    CUtil::splitString(row, '|', f);
    using namespace vel::select;
    if (f.GetSize() <= PROD_PICK_PROD_ID) return 0;
    m_strProdID = f[PROD_PICK_PROD_ID];
    m_strProdItemID = f[PROD_PICK_ITEM_ID];
    // The field is "SKU text;code", or the code alone for a product
    // without SKU: the SKU text is what stands before the ";".
    const CString skuAndCode = f[PROD_PICK_SKU_CODE];
    // The search runs from the right because the SKU text may hold a ";" itself: "Red;L;A100"
    // gives "Red;L". A lone "A100" gives -1, and the SKU text stays empty.
    const int semi = skuAndCode.ReverseFind(L';');
    if (semi >= 0) m_strSKUText = skuAndCode.Left(semi);
    CString label;
    if (!m_strSKUText.IsEmpty()) label.Format(L"所选规格：%s", m_strSKUText.GetString());
    m_lblSku.SetWindowTextW(label);
    m_lblSku.Invalidate();
    return 0;
}

CString CCloudProdSelDlg::SkuLabelText() const
{
    CString text;
    m_lblSku.GetWindowText(text);
    return text;
}

void CCloudProdSelDlg::OnConfirm()
{
    // This is whatever stands in the selector, even without a pick; the ids tell whether a product
    // was chosen.
    m_selProd.GetWindowTextW(m_strProdText);
    EndDialog(IDOK);
}

void CCloudProdSelDlg::OnClose() { EndDialog(IDCANCEL); }

// OnPaint fills the whole client area, so erasing it first would merely flicker.
BOOL CCloudProdSelDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CCloudProdSelDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    if (m_pBack) m_pBack->Draw9grid(mem.GetSafeHdc(), rc, CRect(5, 5, 5, 5));
    // The close box's cross is drawn for the skinned frames' title band:
    // the window's top carries that band, so the box shows.
    if (CVelImage* band = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\CloudLogin\\top_bk.png"))
        band->Draw9grid(mem.GetSafeHdc(), CRect(rc.left, rc.top, rc.right, rc.top + 22), CRect(5, 5, 5, 5));
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(255, 255, 255));
    // The title ends 50 pixels before the right edge, clear of the 45 pixel wide close box.
    CRect title(rc.left + 10, rc.top, rc.right - 50, rc.top + 22);
    mem.DrawText(L"选择货品", &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}
