/*
 * Lists serial numbers with their counts and lets the user filter them, open one, add more or
 * export them. OnInitDialog builds the controls but runs no query, so the list stays empty until
 * the user asks for one. RunQuery reads the filters from the controls and serves both OnBtnQuery,
 * which fills the list, and OnExport, which writes a sheet. Clicks and double-clicks meet in
 * OnLinkClick, which takes the product and item ids from two zero-width columns and queries again
 * after a change.
 */
#include "SCNOMgrDlg.h"

#include "DBAdapter.h"
#include "PaintDC.h"
#include "ProdIMEIDlgs.h"
#include "ProdUi.h"
#include "ProductBLL.h"
#include "Util.h"
#include "VelListCtrlData.h"
#include "VelGetSelData.h"
#include "VelImageMgr.h"
#include "VelProductApp.h"

#include <algorithm>

using namespace vel::product;

namespace {

// Titles and widths are indexed by the COL_ values, so a new column needs an entry at the same
// place in both arrays.
const wchar_t* const kSCNOHeaders[CSCNOMgrDlg::COL_COUNT_ALL] = {
    L"行号", L"货品名称", L"货品名称", L"货品名称", L"串号", L"数量", L"操作", L"操作", L"ID", L"ID"};
// Shares of the page width, turned into pixels by Layout: at 820 pixels the name column gets 311.
// Columns with share 0 are not seen but still hold data.
const double kSCNOWidths[CSCNOMgrDlg::COL_COUNT_ALL] = {0.05, 0.05, 0.38, 0, 0.27, 0.1, 0.06, 0.06, 0, 0};
const COLORREF kSCNOSumText = 0x3C3C3C;
// A COLORREF is laid out as 0x00BBGGRR, so this is red FF, green CC, blue 99: a light orange.
const COLORREF kSCNOAbnormal = 0x99CCFF;

} // namespace

CSCNOMgrDlg::CSCNOMgrDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelToolBar::MSG_COMMAND, &CSCNOMgrDlg::OnToolbarCmd);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSCNOMgrDlg::OnListLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CSCNOMgrDlg::OnListDblClk);
    MapMessage(CVelSelectWnd::MSG_PICK, &CSCNOMgrDlg::OnProdPicked);
    MapCommand(IDC_QUERY, &CSCNOMgrDlg::OnBtnQuery);
    MapCommand(IDC_HIDE_ZERO, &CSCNOMgrDlg::OnHideZero);
}

CSCNOMgrDlg::~CSCNOMgrDlg()
{
    // The window must go while this object is still whole, so that PostNcDestroy and the message
    // handlers of this class still run; in the base destructor they would no longer be reached.
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CSCNOMgrDlg::GetTemplate() const
{
    // The product picker, toolbar and list are not in the template but created in OnInitDialog.
    // The gap from x 50 to 235 in the top row is kept for the picker.
    DialogTemplate t = PixelTemplate(820, 560, WS_CHILD | WS_CLIPCHILDREN);
    AddControl(t, L"STATIC", L"货品：", IDC_PROD_LABEL, CRect(10, 8, 50, 33), SS_CENTERIMAGE);
    AddControl(t, L"STATIC", L"串号：", IDC_NUMBER_LABEL, CRect(245, 8, 290, 33), SS_CENTERIMAGE);
    AddControl(t, L"EDIT", L"", IDC_NUMBER, CRect(290, 8, 440, 33), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"BUTTON", L"不显示零库存串号", IDC_HIDE_ZERO, CRect(450, 8, 590, 33), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"查询", IDC_QUERY, CRect(600, 8, 670, 33), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CSCNOMgrDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblProd.SubclassDlgItem(IDC_PROD_LABEL, this);
    m_lblNumber.SubclassDlgItem(IDC_NUMBER_LABEL, this);
    m_editNumber.SubclassDlgItem(IDC_NUMBER, this);
    m_chkHideZero.SubclassDlgItem(IDC_HIDE_ZERO, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);

    m_toolbar.Create(CRect(0, 38, 10, 72), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    m_toolbar.AddItem(TOOL_EXPORT, L"导出清单", L"\\images\\toolbar\\export.png", L"导出清单", CSize(96, 27), 0, 0, 1);

    m_selProd.Create(this, IDC_PROD, 1, 0);
    m_selProd.SetListSize(260, 250);
    CStringArray rows;
    CString filter;
    // Keeps products whose TypeFlag has the bit 8 set: 12 & 8 gives 8 and passes, 4 & 8 gives 0
    // and is left out.
    filter.Format(L" AND (PEX.TypeFlag&%d)>0", 8);
    CVelGetSelData::GetProdList(&CDBAdapter::GetInstance()->m_db, rows, filter);
    m_selProd.SetListData(rows);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 76, 820, 555), this, IDC_LIST);
    // The columns start with width 0; the Layout call at the end gives them their real widths.
    for (int c = 0; c < COL_COUNT_ALL; ++c)
        m_list.InsertColumn(c, kSCNOHeaders[c], c == COL_NO ? LVCFMT_CENTER : c == COL_COUNT ? LVCFMT_RIGHT : LVCFMT_LEFT,
                            0);
    m_list.SetItemHeight(38);
    m_list.SetBkColor(RGB(255, 255, 255));
    // Without sorting the rows stay in query order, and the running numbers in COL_NO stay in
    // sequence.
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);
    m_list.SetShowProdPic(COL_PIC, 1);
    // With no stored setting the box is ticked, so zero counts are hidden at first.
    m_chkHideZero.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", L"1") == L"1" ? 1 : 0);

    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    return TRUE;
}

void CSCNOMgrDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Kept as the last step: no member is used after the page has been handed back.
    CVelProductApp::Instance().ReleasePage(m_strFuncCode, this);
}

int CSCNOMgrDlg::OnHostCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) { return 0; }

BOOL CSCNOMgrDlg::PreTranslateMessage(MSG* pMsg)
{
    // Must come before the general Enter and Escape test, which would swallow the key and leave
    // the number field without its query.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == m_editNumber.m_hWnd) {
        OnBtnQuery();
        return TRUE;
    }
    if (IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CSCNOMgrDlg::Layout(int cx, int cy)
{
    // A size message can arrive before OnInitDialog has made the controls. The list is created
    // last of the three moved here, so once it exists the picker and toolbar do too.
    if (!m_list.IsWindow()) return;
    m_selProd.MoveWindow(50, 8, 185, 25);
    m_toolbar.MoveWindow(0, 38, cx, 34);
    // The totals row hangs below the list: leave it room inside the page.
    m_list.MoveWindow(0, 76, cx, std::max(0, cy - 76 - 24));
    // Width 0 keeps COL_PROP, COL_PROD and COL_ITEM out of sight at any page size.
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * kSCNOWidths[c]));
}

void CSCNOMgrDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout(cx, cy);
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CSCNOMgrDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CSCNOMgrDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    CVelImage* top = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png");
    // The source leaves out 2 pixels at the left and right and 1 at the top and bottom; the size
    // test keeps the remaining part larger than nothing. Without the image the top stays white.
    if (top && top->GetWidth() > 4 && top->GetHeight() > 2)
        top->StretchBlt(dc.GetSafeHdc(), 0, 0, rc.Width(), 72, 2, 1, top->GetWidth() - 4, top->GetHeight() - 2);
}

// Reads the filters at the moment of the call, so an export follows what the controls say now, not
// the rows on show. True means that the query has columns; it may still have no rows. Database
// exceptions are left to the callers, which both catch them.
bool CSCNOMgrDlg::RunQuery(CppSQLite3Query& query)
{
    CString name, number;
    m_selProd.GetWindowTextW(name);
    number = m_editNumber.GetWindowStr();
    CUtil::GetSafeString(name);
    CUtil::GetSafeString(number);
    name.Trim();
    number.Trim();
    // The flag is the reverse of the box: ticked gives 0, unticked gives 1, which asks for zero
    // counts as well.
    const int all = m_chkHideZero.GetCheck() ? 0 : 1;
    CProductBLL bll;
    return bll.SearchIMEIList(query, name, number, all) != 0 && query.numFields() > 0;
}

void CSCNOMgrDlg::OnBtnQuery()
{
    // Cleared before the query, so a failed one leaves no old rows or totals behind.
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    int total = 0;
    std::vector<CVelListRow> rows;
    std::vector<int> abnormal;
    try {
        CppSQLite3Query q;
        if (RunQuery(q)) {
            const PictureFolder pictures;
            // Column positions are looked up once here rather than by name for every row.
            const int fImg = q.fieldIndex(L"Img"), fName = q.fieldIndex(L"ProdName"), fSku = q.fieldIndex(L"SKUVal"),
                      fCode = q.fieldIndex(L"ProdCode"), fNo = q.fieldIndex(L"IMEINO"),
                      fCount = q.fieldIndex(L"SCNOCount"), fProd = q.fieldIndex(L"ProdID"),
                      fItem = q.fieldIndex(L"ProdItemID");
            // One product's numbers follow each other: its texts are made once.
            CString lastProd, lastItem, picture, prop;
            for (int n = 0; !q.eof(); q.nextRow(), ++n) {
                const CString prod = q.getStringField(fProd), item = q.getStringField(fItem);
                // The n == 0 test makes the texts for the first row even if its ids are empty and
                // so equal to the initial lastProd and lastItem.
                if (n == 0 || prod != lastProd || item != lastItem) {
                    picture = pictures.PictureOf(q.getStringField(fImg));
                    const CString sku = q.getStringField(fSku);
                    prop = sku.IsEmpty() ? CString()
                                         : CUtil::GetProdSKUValSpeed(sku) + L" " + q.getStringField(fCode);
                    lastProd = prod;
                    lastItem = item;
                }
                CVelListCtrlData row(COL_COUNT_ALL);
                CString no;
                no.Format(L"%d", n + 1);
                const COLORREF text = RGB(60, 60, 60), back = RGB(255, 255, 255);
                row.InsertItem(0, no, text, back);
                row.SetItemText(0, COL_NO, no, text, back);
                row.SetItemImage(0, COL_PIC, L"", picture);
                row.SetItemText(0, COL_NAME, q.getStringField(fName), text, back);
                if (!prop.IsEmpty()) row.SetItemText(0, COL_PROP, prop, text, back);
                // COL_PROP has no width of its own, so it is joined to COL_NAME.
                row.SetColSpan(0, COL_NAME, COL_PROP);
                row.SetItemText(0, COL_NUMBER, q.getStringField(fNo), text, back);
                const int count = q.getIntField(fCount, 0);
                CString countText;
                countText.Format(L"%d", count);
                row.SetItemText(0, COL_COUNT, countText, text, back);
                row.SetLinkItemText(0, COL_DETAIL, L"详细", 1);
                row.SetLinkItemText(0, COL_ADD, L"添加", 1);
                // The two ids are never seen; OnLinkClick reads them back to know which product
                // and item a row stands for.
                row.SetItemText(0, COL_PROD, prod, text, back);
                row.SetItemText(0, COL_ITEM, item, text, back);
                rows.push_back(row.GetData());
                // Only the index is noted, as the rows reach the list together after the loop.
                // Negative counts still enter the total: 3, -1 and 2 give 4, with row 1 coloured.
                if (count < 0) abnormal.push_back(n);
                total += count;
            }
        }
    } catch (CppSQLite3Exception&) {
        // Logged by the adapter; the list shows the rows read so far.
    }
    m_list.SetAllItems(std::move(rows));
    for (int row : abnormal) m_list.SetItemColor(row, kSCNOAbnormal, static_cast<COLORREF>(-1));
    CString sum;
    sum.Format(L"%d", total);
    m_list.SetSumText(COL_NO, L"合计", kSCNOSumText, COL_NO, DT_CENTER);
    m_list.SetSumText(COL_COUNT, sum, kSCNOSumText, COL_COUNT, DT_RIGHT);
    m_list.Invalidate();
}

void CSCNOMgrDlg::OnHideZero()
{
    // Stored at once, so the next opening of the page starts with the same choice.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", m_chkHideZero.GetCheck() ? L"1" : L"0");
    OnBtnQuery();
}

void CSCNOMgrDlg::OnExport()
{
    try {
        CppSQLite3Query q;
        if (!RunQuery(q) || q.eof()) {
            ToolTip(this, L"没有需要导出的数据！");
            return;
        }
        // The titles, fields and last list match by position, four entries each, so 串号 takes
        // IMEINO and 串号数量 takes SCNOCount. A further column needs an entry in all three.
        CUtil::WriteExcel(L"货品串号清单", q, L"串号,串号数量,货品条码,货品名称", L"IMEINO,SCNOCount,ProdCode,ProdName",
                          L"-1,8,-1,-1");
    } catch (CppSQLite3Exception& e) {
        ToolTip(this, e.errorMessage());
    }
}

void CSCNOMgrDlg::OnLinkClick(int nRow, int nCol)
{
    // A row outside the list, such as -1, is ignored before any cell is read.
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    const CString prod = m_list.GetItemText(nRow, COL_PROD), item = m_list.GetItemText(nRow, COL_ITEM);
    if (nCol == COL_DETAIL) {
        CProdIMEIEditDlg dlg(prod, item, m_list.GetItemText(nRow, COL_NUMBER), this);
        dlg.DoModal();
        // The list is queried again only after a change, as that rebuilds all rows.
        if (dlg.m_bChanged) OnBtnQuery();
    } else if (nCol == COL_ADD) {
        CProdIMEIMgrDlg dlg(prod, item, 1, nullptr);
        dlg.DoModal();
        if (dlg.m_bChanged) OnBtnQuery();
    }
}

LRESULT CSCNOMgrDlg::OnToolbarCmd(WPARAM wParam, LPARAM)
{
    if (static_cast<int>(wParam) == TOOL_EXPORT) OnExport();
    return 0;
}

LRESULT CSCNOMgrDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    OnLinkClick(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CSCNOMgrDlg::OnListDblClk(WPARAM wParam, LPARAM)
{
    // The column in lParam is not used: a double-click anywhere in a row acts like its 详细 link.
    OnLinkClick(static_cast<int>(wParam), COL_DETAIL);
    return 0;
}
