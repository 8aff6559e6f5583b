/*
 * Lists the items of one product inside the product page, where they can be opened, added or
 * deleted. LoadItemList rebuilds all rows from the database using the product and template IDs
 * held by the page, and runs again after a deletion or a change of the zero-stock filter. Clicks
 * and double clicks meet in ClickLink, which finds the item through ID columns of zero width. The
 * page steps through items by the row numbers shown here, so a position is good for the rows of
 * the latest load.
 */
#include "ProdItemListDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PaintDC.h"
#include "ProdEditExDlg.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"

namespace {

// Shares of the list's width, in column order like the headers below. Zero keeps a column out of
// sight while its text can still be read, as with the two IDs at the end. At a list width of 930
// the attribute column gets 0.28 * 930 = 260 pixels.
const double kWidths[CProdItemListDlg::COL_COUNT] = {0.05, 0.05, 0, 0.28, 0.13, 0, 0.13, 0, 0.09, 0.1, 0.04, 0.04, 0, 0};
const wchar_t* const kHeaders[CProdItemListDlg::COL_COUNT] = {
    L"行号", L"属性", L"属性", L"属性", L"价格", L"价格", L"价格", L"价格", L"库存", L"备注", L"操作", L"操作", L"ProdID",
    L"ProdITemID"};

} // namespace

CProdItemListDlg::CProdItemListDlg(CProdEditExDlg* pPage) : CDialog(IDD, pPage), m_pPage(pPage)
{
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdItemListDlg::OnLinkClicked);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CProdItemListDlg::OnRowDblClick);
    MapCommand(IDC_ADD, &CProdItemListDlg::OnAdd);
    MapCommand(IDC_HIDE_ZERO, &CProdItemListDlg::OnHideZero);
}

CProdItemListDlg::~CProdItemListDlg()
{
    // Done here, while the members that the message handlers use still exist.
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CProdItemListDlg::GetTemplate() const
{
    // The control positions are placeholders; OnSize sets the real ones.
    DialogTemplate t = vel::product::PixelTemplate(970, 510, WS_CHILD | WS_CLIPCHILDREN);
    vel::product::AddControl(t, L"BUTTON", L"+ 新增货品明细", IDC_ADD, CRect(0, 0, 100, 25), BS_PUSHBUTTON);
    vel::product::AddControl(t, L"BUTTON", L"零库存隐藏", IDC_HIDE_ZERO, CRect(0, 0, 120, 25), BS_AUTOCHECKBOX);
    return t;
}

BOOL CProdItemListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(20, 10, 300, 300), this, IDC_LIST);
    m_list.SetItemHeight(40);
    m_list.SetHeaderShow(1, 24);
    m_list.SetShowProdPic(COL_PIC, 1);
    for (int c = 0; c < COL_COUNT; ++c) m_list.InsertColumn(c, kHeaders[c], c == COL_STOCK ? LVCFMT_RIGHT : LVCFMT_LEFT, 0);
    // Restores the filter the user left; LoadItemList reads it from the box, so it must be set
    // before the first load.
    CheckDlgButton(IDC_HIDE_ZERO,
                   CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODITEMLISTHIDEZERO", L"0") == L"1" ? BST_CHECKED
                                                                                                : BST_UNCHECKED);
    CRect rc;
    GetClientRect(&rc);
    // Called by hand because a size message that arrives before the list exists is ignored by
    // OnSize, and the columns were inserted with width 0.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

BOOL CProdItemListDlg::PreTranslateMessage(MSG* pMsg)
{
    // A dialog takes Enter as OK and Escape as Cancel, which would close this child window inside
    // the page.
    if (vel::product::IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CProdItemListDlg::LoadItemList()
{
    if (!m_pPage || !m_pPage->IsWindow() || !m_list.IsWindow()) return;
    // Emptied before the ID test, so a new product does not show the rows of the one before it.
    m_list.DeleteAllItems();
    if (m_pPage->m_strProdID.IsEmpty() || m_pPage->m_strSKUID.IsEmpty()) return;
    const BOOL showIn = CDBAdapter::GetInstance()->CheckPrivilege(L"9901");
    const int priceDot = CUtil::GetPriceDecimalDot(), countDot = CUtil::GetCountDecimalDot();
    CStringArray titles;
    m_bll.GetSKUTitles(m_pPage->m_strSKUID, titles);
    double total = 0;
    // One repaint for the whole list: a link cell repaints itself at once
    // unless the list is hidden.
    const BOOL shown = m_list.IsWindowVisible();
    if (shown) m_list.ShowWindow(SW_HIDE);
    m_list.SetRedraw(FALSE);
    CppSQLite3Query q = m_bll.GetProdItemList(m_pPage->m_strProdID, IsDlgButtonChecked(IDC_HIDE_ZERO) ? 1 : 0);
    for (int i = 0; !q.eof(); q.nextRow(), ++i) {
        const CString item = q.getStringField(L"ProdItemID"), code = q.getStringField(L"ProdItemCode");
        CString no;
        no.Format(L"%d", i + 1);
        m_list.InsertItem(i, no);
        m_list.SetColSpan(i, COL_IN, COL_WHOLE);
        m_list.SetColSpan(i, COL_EMPTY, COL_SALE);
        m_list.SetItemImage(i, COL_PIC, L"", CUtil::GetProdPicByCode(item));
        m_list.SetItemText(i, COL_CODE, code);
        CString values = CUtil::GetProdSKUVal(titles, q.getStringField(L"SKUVal"), 0);
        // Cuts the last character, so that a value text ending in its separator does not get a
        // second one when the code is appended.
        if (!values.IsEmpty()) values = values.Left(values.GetLength() - 1);
        if (!code.IsEmpty()) values += L";" + code;
        m_list.SetItemText(i, COL_SKU, values);
        m_list.SetItemText(i, COL_IN,
                           showIn ? L"进：" + CUtil::GetFormatString(q.getFloatField(L"InPrice"), priceDot) : CString(L"进：*"));
        m_list.SetItemText(i, COL_WHOLE, L"批：" + CUtil::GetFormatString(q.getFloatField(L"WholeSalePrice"), priceDot));
        m_list.SetItemText(i, COL_EMPTY, L"");
        m_list.SetItemText(i, COL_SALE, L"零：" + CUtil::GetFormatString(q.getFloatField(L"SalePrice"), priceDot));
        const double stock = q.getFloatField(L"CurStock");
        total += stock;
        m_list.SetItemText(i, COL_STOCK, CUtil::GetFormatString(stock, countDot));
        m_list.SetItemText(i, COL_REMARK, q.getStringField(L"Remark"));
        m_list.SetLinkItemText(i, COL_EDIT, L"修改", 1);
        m_list.SetLinkItemText(i, COL_DELETE, L"删除", 1);
        // The two IDs are kept as cell text: opening, deleting and looking up a row all read them
        // from here.
        m_list.SetItemText(i, COL_PROD, q.getStringField(L"ProdID"));
        m_list.SetItemText(i, COL_ITEM, item);
    }
    q.finalize();
    m_list.SetRedraw(TRUE);
    if (shown) m_list.ShowWindow(SW_SHOW);
    m_list.Invalidate();
    // With no rows or no stock the page keeps the total it already shows.
    if (total > 0.00001) m_pPage->SetStockTotal(total);
}

// Gives the position counted from 1, taken from the row number column; 0 means not listed.
int CProdItemListDlg::GetItemIndex(const CString& strItemID)
{
    if (strItemID.IsEmpty() || !m_list.IsWindow()) return 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        if (m_list.GetItemText(i, COL_ITEM) == strItemID) return std::wcstol(m_list.GetItemText(i, COL_NO), nullptr, 10);
    return 0;
}

// nRow counts from 1, so the row itself is at index nRow - 1, the previous one at nRow - 2 and the
// next one at nRow. In a list of 3, position 2 leads to indexes 0 and 2; going on from position 3
// gives index 3, which is past the end, and the ID stays empty.
void CProdItemListDlg::GetNeighbourItem(int nRow, CString& strItemID, int bPrevious)
{
    strItemID.Empty();
    if (!m_list.IsWindow()) return;
    const int at = bPrevious ? nRow - 2 : nRow;
    if (at < 0 || at >= m_list.GetItemCount()) return;
    strItemID = m_list.GetItemText(at, COL_ITEM);
}

LRESULT CProdItemListDlg::OnLinkClicked(WPARAM wParam, LPARAM lParam)
{
    ClickLink(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

// A double click anywhere in the row acts like its edit link.
LRESULT CProdItemListDlg::OnRowDblClick(WPARAM wParam, LPARAM)
{
    ClickLink(static_cast<int>(wParam), COL_EDIT);
    return 0;
}

void CProdItemListDlg::ClickLink(int nRow, int nCol)
{
    // DeleteRow relies on this range test and does not repeat it.
    if (nRow < 0 || nRow >= m_list.GetItemCount() || !m_pPage) return;
    if (nCol == COL_EDIT) m_pPage->OpenProdItem(m_list.GetItemText(nRow, COL_ITEM));
    else if (nCol == COL_DELETE) DeleteRow(nRow);
}

void CProdItemListDlg::DeleteRow(int nRow)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    if (!db->CheckPrivilege(L"030108")) {
        vel::product::ToolTip(this, vel::product::kNoRight);
        return;
    }
    // Copied before the deletion, since the reload replaces the rows.
    const CString prod = m_list.GetItemText(nRow, COL_PROD), item = m_list.GetItemText(nRow, COL_ITEM);
    if (prod.IsEmpty() || item.IsEmpty()) return;
    // The question is asked just for items that already occur in purchases or sales.
    if (m_bll.HasItemBillStock(prod, item) &&
        !vel::product::Ask(this, L"该货品已经发生了进货或销售业务，是否确认要删除？"))
        return;
    // Counted with the row still in it: 2 or more means another listed row remains. After the last
    // one the page starts a new product instead of showing an empty list.
    const int rows = m_list.GetItemCount();
    CString error;
    // A false result rolls the deletion back, and the list is left as it was.
    if (!vel::db::InTransaction([&] { return m_bll.DeleteProdItem(prod, item, error) != FALSE; })) {
        // The user learns why the row stays.
        vel::product::ToolTip(this, error.IsEmpty() ? CString(L"删除货品资料失败！") : error);
        return;
    }
    if (rows >= 2) LoadItemList();
    else m_pPage->NewProduct();
}

void CProdItemListDlg::OnAdd()
{
    // An empty item ID opens the editor on a new item.
    if (m_pPage) m_pPage->OpenProdItem(L"");
}

void CProdItemListDlg::OnHideZero()
{
    // Stored in the client's settings, from which OnInitDialog restores it.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODITEMLISTHIDEZERO", IsDlgButtonChecked(IDC_HIDE_ZERO) ? L"1" : L"0");
    LoadItemList();
}

void CProdItemListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can come while the dialog is still being created, before there is a list to
    // move.
    if (!m_list.IsWindow()) return;
    const int w = cx - 40;
    m_list.MoveWindow(20, 10, w, cy - 60);
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(w * kWidths[c]));
    // Both controls stay at the lower right. At a width of 970 the check box covers 720 to 840 and
    // the button starts at 850.
    if (CWnd* add = GetDlgItem(IDC_ADD)) add->MoveWindow(cx - 120, cy - 40, 100, 25);
    if (CWnd* box = GetDlgItem(IDC_HIDE_ZERO)) box->MoveWindow(cx - 250, cy - 35, 120, 25);
}

// Reports the background as erased, because OnPaint fills the whole client area; erasing it as
// well would flicker.
BOOL CProdItemListDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CProdItemListDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    // Drawn over the white fill; without the image the dialog is plain white.
    if (CVelImage* frame = CVelImageMgr::GetInstance()->GetImage(L"\\images\\editpanel\\edit_on.png"))
        frame->Draw9grid(dc.GetSafeHdc(), rc, CRect(5, 5, 5, 5));
}
