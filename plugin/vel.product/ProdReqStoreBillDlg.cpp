/*
 * Shows and edits one transfer bill between shops: a stock transfer, a price transfer or a
 * transfer request, chosen by m_nKind. OpenBill starts a blank bill, loads a saved one or builds
 * lines from another shop's request. New lines reach the list as text records in MSG_LINES,
 * handled by OnAddLines. The list cells are the working data: the floating editors write into
 * them, and RecalcTotals reads them back to fill the amounts and the sum row. m_strFileKey and
 * m_strBillCode identify the saved bill and are both empty for a new one.
 */
#include "ProdReqStoreBillDlg.h"

#include "DBAdapter.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "ProdBomSelDlg.h"
#include "ProdUi.h"
#include "ReqStoreImportDlg.h"
#include "SelProdByCodeDlg.h"
#include "SqlEscape.h"
#include "VelImageMgr.h"
#include "VelProductApp.h"

#include <cmath>


using namespace vel::product;

namespace {

// The texts of one bill kind: the caption of a new bill, the caption of a loaded one and the label
// of the send button.
struct KindText {
    const wchar_t *fresh, *loaded, *send;
};
// Indexed by m_nKind, so the order is stock 0, price 1, request 2.
const KindText kKinds[3] = {
    {L"【库存调拨单】", L"【库存单】", L"确认调出"},
    {L"【价格调拨单】", L"【价格单】", L"确认调出"},
    {L"【调拨申请单】", L"【申请单】", L"确认申请"},
};

const wchar_t* const kHeaders[CProdReqStoreBillDlg::COL_COUNT_ALL] = {
    L"行号", L"货品", L"货品", L"类别", L"单位", L"价格", L"数量", L"金额", L"操作", L"操作", L"操作", L"ProdID",
    L"ProdITemID"};
// Shares of the page width, together 0.97. COL_PROP has none because SetColSpan joins it to the
// name, and the two ID columns have none because they hold keys for the code, not for the reader.
const double kWidths[CProdReqStoreBillDlg::COL_COUNT_ALL] = {0.05, 0.3,  0,    0.12, 0.05, 0.07, 0.13,
                                                             0.13, 0.04, 0.04, 0.04, 0,    0};

// Text without a leading number gives 0, so blank cells and fields count as zero.
double ToNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

CString Trimmed(CString s)
{
    s.Trim();
    return s;
}

} // namespace

namespace vel::product {

double ReqStoreLinePrice(const CString& strSetting, const CString& strIn, const CString& strWhole,
                         const CString& strSale)
{
    // Setting "0" takes the first price that is not practically zero, in the order purchase,
    // wholesale, sale: with 0, 12.5 and 20 the line gets 12.5. Settings "1", "2" and "3" name one
    // price and take it even when it is zero. Other text, blank included, gives 0.
    const double in = ToNum(strIn), whole = ToNum(strWhole), sale = ToNum(strSale);
    const CString s = Trimmed(strSetting);
    if (s == L"0") return in >= 0.00001 ? in : whole >= 0.00001 ? whole : sale;
    if (s == L"1") return in;
    if (s == L"2") return whole;
    if (s == L"3") return sale;
    return 0;
}

std::vector<CString> ReqStoreShopRows(const CString& strShopList, const CString& strOwnAlias)
{
    // Names are compared and returned in lower case, and the own shop and empty parts are left
    // out. "A|B|C" with the own alias "b" gives "a|||" and "c|||", each a row whose first field is
    // the name.
    std::vector<CString> rows;
    CString own = strOwnAlias;
    own.MakeLower();
    CStringArray names;
    CUtil::splitString(strShopList, '|', names);
    for (int i = 0; i < names.GetSize(); ++i) {
        CString name = names[i];
        name.MakeLower();
        if (name.IsEmpty() || name == own) continue;
        rows.push_back(name + L"|||");
    }
    return rows;
}

} // namespace vel::product

CProdReqStoreBillDlg::CProdReqStoreBillDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    // MSG_LINES is the common way in for lines; LoadRequestLines sends it to this same window.
    MapMessage(MSG_LINES, &CProdReqStoreBillDlg::OnAddLines);
    MapMessage(CVelSelectWnd::MSG_PICK, &CProdReqStoreBillDlg::OnSelectDone);
    MapMessage(CVelToolBar::MSG_COMMAND, &CProdReqStoreBillDlg::OnToolbarCmd);
    MapMessage(MSG_LINK, &CProdReqStoreBillDlg::OnListLink);
    MapMessage(MSG_CELL, &CProdReqStoreBillDlg::OnListClick);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CProdReqStoreBillDlg::OnEditDone);
    MapCommand(IDC_SAVE, &CProdReqStoreBillDlg::OnBtnSave);
    MapCommand(IDC_SEND, &CProdReqStoreBillDlg::OnBtnSend);
    MapCommand(IDC_REFRESH, &CProdReqStoreBillDlg::OnBtnRefreshShops);
    MapCommand(IDC_ADD, &CProdReqStoreBillDlg::OnBtnAddLines);
    MapControl(EN_CHANGE, IDC_COUNT, &CProdReqStoreBillDlg::OnCountChange);
    MapControl(EN_CHANGE, IDC_PRICE, &CProdReqStoreBillDlg::OnPriceChange);
    MapControl(EN_KILLFOCUS, IDC_COUNT, &CProdReqStoreBillDlg::OnCountKillFocus);
    MapControl(EN_KILLFOCUS, IDC_PRICE, &CProdReqStoreBillDlg::OnPriceKillFocus);
}

CProdReqStoreBillDlg::~CProdReqStoreBillDlg()
{
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CProdReqStoreBillDlg::GetTemplate() const
{
    // The positions here are provisional for the controls that Layout moves; the remark label and
    // box are not among them.
    DialogTemplate t = PixelTemplate(1000, 640, WS_CHILD | WS_CLIPCHILDREN);
    AddControl(t, L"STATIC", L"【库存调拨单】", IDC_KIND, CRect(10, 15, 100, 40), SS_CENTERIMAGE);
    AddControl(t, L"STATIC", L"接收分店名称：", IDC_SHOP_LABEL, CRect(110, 15, 200, 40), SS_CENTERIMAGE);
    AddControl(t, L"BUTTON", L"刷新店铺列表", IDC_REFRESH, CRect(500, 15, 580, 40), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"STATIC", L"调出日期：", IDC_DATE_LABEL, CRect(600, 55, 660, 80), SS_CENTERIMAGE);
    AddControl(t, L"STATIC", L"", IDC_BILLNO, CRect(790, 55, 940, 80), SS_CENTERIMAGE);
    AddControl(t, L"BUTTON", L"添加货品明细", IDC_ADD, CRect(0, 0, 110, 35), BS_OWNERDRAW);
    AddControl(t, L"STATIC", L"备注：", IDC_REMARK_LABEL, CRect(10, 600, 60, 625));
    AddControl(t, L"EDIT", L"", IDC_REMARK, CRect(60, 600, 400, 625), ES_AUTOHSCROLL);
    AddControl(t, L"BUTTON", L"保存", IDC_SAVE, CRect(780, 595, 880, 625), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"确认调出", IDC_SEND, CRect(890, 595, 990, 625), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CProdReqStoreBillDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblKind.SubclassDlgItem(IDC_KIND, this);
    m_lblShop.SubclassDlgItem(IDC_SHOP_LABEL, this);
    m_lblDate.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_lblBillNo.SubclassDlgItem(IDC_BILLNO, this);
    m_lblRemark.SubclassDlgItem(IDC_REMARK_LABEL, this);
    m_editRemark.SubclassDlgItem(IDC_REMARK, this);
    // The remark controls stay hidden but still exist, since loading and clearing a bill write to
    // them.
    m_lblRemark.ShowWindow(SW_HIDE);
    m_editRemark.ShowWindow(SW_HIDE);
    m_btnRefresh.SubclassDlgItem(IDC_REFRESH, this);
    m_btnAdd.SubclassDlgItem(IDC_ADD, this);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSend.SubclassDlgItem(IDC_SEND, this);

    // Several shops may be chosen; names come from the list only.
    m_selShops.Create(this, IDC_SHOPS, 2, 0);
    m_selShops.SetListMulSel(1);
    m_selShops.SetListSize(300, 250);
    // Made small: the layout's resize lays its items out.
    m_toolbar.Create(CRect(0, 50, 10, 60), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    m_toolbar.AddItem(TOOL_NEW, L"新建", L"\\images\\toolbar\\add.png", L"新建库存调拨单", CSize(76, 27), 0, 0, 1);
    m_toolbar.AddItem(TOOL_PRINT, L"打印", L"\\images\\toolbar\\print.png", L"打印空白调拨签收单", CSize(106, 27), 0, 1, 1);
    m_toolbar.AddItem(TOOL_PREVIEW, L"预览", L"", L"打印调拨签收单", CSize(66, 27), 0, 0, 1);
    m_toolbar.AddItem(TOOL_LIST, L"调拨单列表", L"\\images\\toolbar\\list.png", L"调拨单列表", CSize(96, 27), 0, 0, 1);
    m_toolbar.SetCheckBox(0);
    m_lblBillNo.SetWindowText(L"");
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(660, 55, 780, 80), this, IDC_DATE);
    m_date.SetFormat(L"yyyy-MM-dd HH:mm:ss");
    m_date.SetTime(COleDateTime::GetCurrentTime());

    // Without a shop name in the client's settings the list stays empty, because the own shop
    // could not be told from the others.
    m_strAlias = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    if (!m_strAlias.IsEmpty())
        FillShopList(CDBAdapter::GetInstance()->GetSysSetting(L"SHOPLIST", L""), m_strAlias);
    m_selShops.SetEditEnable(0);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 90, 1000, 565), this,
                  IDC_LIST);
    // Columns start with no width; Layout gives them their share once the page size is known.
    for (int c = 0; c < COL_COUNT_ALL; ++c) {
        const int fmt = c == COL_NO ? LVCFMT_CENTER : (c >= COL_PRICE && c <= COL_AMOUNT) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        m_list.InsertColumn(c, kHeaders[c], fmt, 0);
    }
    m_list.SetItemHeight(40);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    // As a child of the list the button lies over the empty rows, and its position in Layout is
    // counted from the list's corner, not the page's.
    m_btnAdd.SetParent(&m_list);
    m_btnAdd.SetRedBtn(1);
    m_list.SetSumShow(1, 24);
    // The cell editors are children of the page over the list, so that
    // their changes and focus loss reach the page.
    m_editCount.Create(WS_CHILD | ES_AUTOHSCROLL | ES_RIGHT, CRect(0, 0, 60, 28), this, IDC_COUNT);
    m_editCount.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_editCount.ShowWindow(SW_HIDE);
    m_btnSend.SetRedBtn(1);
    m_editPrice.Create(WS_CHILD | ES_AUTOHSCROLL | ES_RIGHT, CRect(0, 0, 60, 28), this, IDC_PRICE);
    m_editPrice.SetDecimalDigits(static_cast<unsigned>(CUtil::GetPriceDecimalDot()));
    m_editPrice.ShowWindow(SW_HIDE);
    m_list.DeleteAllItems();
    m_editRemark.SetWindowText(L"");
    m_selShops.SetWindowTextW(L"");
    // Needs the labels, the send button and the tool bar, so it comes after they are made.
    SetKindTexts(false);
    RecalcTotals();

    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    return TRUE;
}

void CProdReqStoreBillDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Hands the page back to the application by its function code. Keep this the last step, so
    // that nothing here touches the object after its release.
    CVelProductApp::Instance().ReleasePage(m_strFuncCode, this);
}

CString CProdReqStoreBillDlg::ShopText() const
{
    CString text;
    if (m_selShops.m_hWnd) m_selShops.GetWindowTextW(text);
    return text;
}

CString CProdReqStoreBillDlg::CloudText(int nIndex) const
{
    // Index 0 is the user name, other values the password; with no plugin main set the text is
    // empty.
    if (!m_pPluginMain) return CString();
    return nIndex == 0 ? m_pPluginMain->m_strCloudUser : m_pPluginMain->m_strCloudPsw;
}

void CProdReqStoreBillDlg::SetKindTexts(bool bLoaded)
{
    // Guards the table index, as m_nKind can come from the host or from a stored bill.
    if (m_nKind < 0 || m_nKind > 2) return;
    m_lblKind.SetWindowText(bLoaded ? kKinds[m_nKind].loaded : kKinds[m_nKind].fresh);
    m_btnSend.SetWindowText(kKinds[m_nKind].send);
    m_toolbar.SetItem(TOOL_NEW, L"新建", L"\\images\\toolbar\\add.png",
                      m_nKind == 1 ? L"新建价格调拨单" : m_nKind == 2 ? L"新建调拨申请单" : L"新建库存调拨单",
                      CSize(76, 27), 0, 0, 1);
}

void CProdReqStoreBillDlg::ShowButtons(bool bShow)
{
    m_btnSend.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    m_btnSave.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CProdReqStoreBillDlg::Layout(int cx, int cy)
{
    // A size message can arrive while the dialog is still being built, before the list exists;
    // OnInitDialog calls this again at its end.
    if (!m_list.m_hWnd) return;
    m_lblKind.MoveWindow(10, 15, 90, 25);
    m_lblShop.MoveWindow(110, 15, 90, 25);
    m_selShops.MoveWindow(200, 15, 300, 25);
    m_btnRefresh.MoveWindow(500, 15, 80, 25);
    m_toolbar.MoveWindow(-2, 50, 300, 40);
    // The picker is wide enough for its seconds.
    m_lblDate.MoveWindow(cx - 430, 55, 60, 25);
    m_date.MoveWindow(cx - 370, 55, 150, 25);
    m_lblBillNo.MoveWindow(cx - 210, 55, 200, 25);
    // Keeps 90 pixels above for the header area and 75 below for the buttons: a page 640 high
    // gives a list of 475, from y 90 to 565. A very low page gives 0 rather than a negative
    // height.
    const int listHeight = std::max(0, cy - 75 - 90);
    m_list.MoveWindow(-2, 90, cx + 4, listHeight);
    m_btnAdd.MoveWindow((cx - 110) / 2, 110, 110, 35);
    m_btnSave.MoveWindow(cx - 220, cy - 45, 100, 30);
    m_btnSend.MoveWindow(cx - 110, cy - 45, 100, 30);
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * kWidths[c]));
}

void CProdReqStoreBillDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout(cx, cy);
}

BOOL CProdReqStoreBillDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CProdReqStoreBillDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    CVelImage* top = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png");
    // The drawing below trims 4 pixels from the width and 2 from the height, so a smaller image
    // would leave no source area.
    if (top && top->GetWidth() > 4 && top->GetHeight() > 2) {
        top->StretchBlt(dc.GetSafeHdc(), 0, 0, rc.Width(), 72, 2, 1, top->GetWidth() - 4, top->GetHeight() - 2);
        top->Draw9grid(dc.GetSafeHdc(), CRect(-1, 47, rc.right - 2, 87), CRect(5, 5, 5, 5));
    }
}

// ---- opening and loading -------------------------------------------------

int CProdReqStoreBillDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    // Command 101 opens a bill: p2 points to the key text and may be null, p3 is the kind, and a
    // nonzero p4 says that the key names a request.
    if (nCmd != 101) return 0;
    const CString text = p2 ? CString(reinterpret_cast<const wchar_t*>(p2)) : CString();
    OpenBill(text, static_cast<int>(p3), p4 != 0);
    return 0;
}

void CProdReqStoreBillDlg::ClearBill()
{
    // Resets what is shown but not m_strFileKey or m_strBillCode; the callers empty both first. It
    // also unlocks the shop box, so a caller that wants it locked must do so afterwards.
    HideEditors();
    m_list.DeleteAllItems();
    m_editRemark.SetWindowText(L"");
    m_selShops.SetWindowTextW(L"");
    m_bNewBill = true;
    m_lblBillNo.SetWindowText(L"");
    m_btnAdd.ShowWindow(SW_SHOW);
    ShowButtons(true);
    RecalcTotals();
    m_selShops.EnableWindow(TRUE);
}

void CProdReqStoreBillDlg::OpenBill(const CString& strText, int nKind, bool bFromRequest)
{
    CString text = strText;
    m_bFromRequest = bFromRequest;
    // For a request the text is the request's key, not that of this bill, so it moves to
    // m_strReqFileKey and the bill itself starts without a key.
    if (!text.IsEmpty() && m_bFromRequest) {
        m_strReqFileKey = text;
        text.Empty();
    }
    m_nKind = nKind;
    if (nKind < 0 || nKind > 2) return;
    SetKindTexts(false);
    m_date.SetTime(COleDateTime::GetCurrentTime());
    if (!m_bFromRequest) {
        // Opening the bill that is already shown does not reload its lines, so edits in the list
        // survive.
        if (text != m_strFileKey) {
            if (text.IsEmpty()) {
                m_strFileKey.Empty();
                m_strBillCode.Empty();
                ClearBill();
            } else {
                m_bNewBill = false;
                m_strFileKey = text;
                LoadBill();
                // The receiving shop of an existing bill is fixed.
                m_selShops.EnableWindow(FALSE);
            }
        }
        ShowButtons(true);
    } else if (!m_strReqFileKey.IsEmpty()) {
        m_strFileKey.Empty();
        m_strBillCode.Empty();
        ClearBill();
        LoadRequestLines();
        RecalcTotals();
        // Must follow ClearBill, which enables the box. The shop comes from the request and is not
        // chosen here.
        m_selShops.EnableWindow(FALSE);
    }
}

void CProdReqStoreBillDlg::SetLinks(int nRow, bool bOn)
{
    // The text is also the switch: OnListLink ignores a link cell that is empty.
    m_list.SetLinkItemText(nRow, COL_ADD, bOn ? L"添加" : L"", 1);
    m_list.SetLinkItemText(nRow, COL_EDIT, bOn ? L"修改" : L"", 1);
    m_list.SetLinkItemText(nRow, COL_DELETE, bOn ? L"删除" : L"", 1);
}

void CProdReqStoreBillDlg::LoadBill()
{
    HideEditors();
    m_list.DeleteAllItems();
    m_editRemark.SetWindowText(L"");
    m_selShops.SetWindowTextW(L"");
    try {
        CppSQLite3Query head = m_bll.QueryReqStore(m_strFileKey);
        // No columns or no row means that there is no such bill; the list has been emptied by
        // then.
        if (head.numFields() == 0 || head.eof()) return;
        m_strBillCode = head.getStringField(L"BillCode", L"");
        CString label;
        label.Format(L"调拨单号：%s", m_strBillCode.GetString());
        m_lblBillNo.SetWindowText(label);
        m_strFileKey = head.getStringField(L"FileKey", L"");
        m_bNewBill = false;
        m_selShops.SetWindowTextW(head.getStringField(L"RecShopName", L""));
        m_lblRemark.SetWindowText(head.getStringField(L"SendRemark", L""));
        // The stored kind replaces the one given to OpenBill, and so must be read before
        // SetKindTexts(true) picks the captions.
        m_nKind = head.getIntField(L"DataType", 0);
        m_strReqFileKey = head.getStringField(L"ReqFileKey", L"");
        // Whether the bill came from a request follows from the stored request key, not from how
        // it was opened.
        m_bFromRequest = !Trimmed(m_strReqFileKey).IsEmpty();
        COleDateTime sent;
        if (sent.ParseDateTime(head.getStringField(L"SendDate", L""))) m_date.SetTime(sent);
        // The header query is finished with here, before the lines are queried.
        head.finalize();
        SetKindTexts(true);
        CppSQLite3Query lines = m_bll.QueryReqStoreItems(m_strFileKey);
        for (int row = 0; !lines.eof(); lines.nextRow(), ++row) {
            CString no, prop, price, count;
            no.Format(L"%d", row + 1);
            const CString sku = lines.getStringField(L"SKUVal", L""), code = lines.getStringField(L"ProdCode", L"");
            // A line with a SKU shows its readable value and then the product code; one without
            // shows the code alone.
            prop = sku.IsEmpty() ? code : CUtil::GetProdSKUValSpeed(sku) + L" " + code;
            // The shop's decimals, as the lines were typed: a save of the
            // reopened bill stores what the cells show.
            price = CUtil::GetFormatString(lines.getFloatField(L"Price", 0), CUtil::GetPriceDecimalDot());
            count = CUtil::GetFormatString(lines.getFloatField(L"SendProdCount", 0), CUtil::GetCountDecimalDot());
            m_list.InsertItem(row, no);
            m_list.SetItemText(row, COL_NAME, lines.getStringField(L"ProdName", L""));
            m_list.SetItemText(row, COL_PROP, prop);
            m_list.SetColSpan(row, COL_NAME, COL_PROP);
            m_list.SetItemText(row, COL_TYPE, lines.getStringField(L"TypeName", L""));
            m_list.SetItemText(row, COL_UNIT, lines.getStringField(L"UnitName", L""));
            m_list.SetItemText(row, COL_PRICE, price);
            m_list.SetItemText(row, COL_COUNT, count);
            // Left blank because RecalcTotals, at the end, computes the amounts from the price and
            // count cells.
            m_list.SetItemText(row, COL_AMOUNT, L"");
            SetLinks(row, true);
            m_list.SetItemText(row, COL_PROD, lines.getStringField(L"ProdID", L""));
            m_list.SetItemText(row, COL_ITEM, lines.getStringField(L"ProdItemID", L""));
        }
    } catch (CppSQLite3Exception&) {
        // A bill that cannot be read shows what was read of it.
    }
    if (m_list.GetItemCount() > 0) m_btnAdd.ShowWindow(SW_HIDE);
    RecalcTotals();
}

void CProdReqStoreBillDlg::LoadRequestLines()
{
    HideEditors();
    m_list.DeleteAllItems();
    m_editRemark.SetWindowText(L"");
    m_selShops.SetWindowTextW(L"");
    CString records;
    try {
        CppSQLite3Query q = m_bll.QueryReqStoreItemsByProd(m_strReqFileKey);
        for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
            // Each call returns its own CString, which lives until the end of the statement using
            // it, so the pointers given to Format below stay valid.
            auto f = [&q](const wchar_t* name) { return CString(q.getStringField(name, L"")); };
            CString record;
            // The field order is a contract with the REC_ positions that AddRowFromRecord reads:
            // "|" ends a field and "~" a record. The seventh field is deliberately empty; dropping
            // it would shift the IDs, prices and count after it.
            record.Format(L"%s|%s|%s|%s|%s|%s||%s|%s|%s|%s|%s|%s|%s|%s|~", f(L"ProdCode").GetString(),
                          f(L"ProdName").GetString(), CUtil::GetProdSKUValSpeed(f(L"SKUVal")).GetString(),
                          f(L"RUnitName").GetString(), f(L"InPrice").GetString(), f(L"Remark").GetString(),
                          f(L"ProdItemID").GetString(), f(L"ProdID").GetString(), f(L"ProdTypeName").GetString(),
                          f(L"ProdCode").GetString(), f(L"SalePrice").GetString(), f(L"WholeSalePrice").GetString(),
                          f(L"SProdCount").GetString(), f(L"TypeFlag").GetString());
            records += record;
        }
    } catch (CppSQLite3Exception&) {
        // A read that fails halfway drops the records gathered so far, so a request is never
        // turned into part of its lines.
        records.Empty();
    }
    if (records.IsEmpty()) {
        Inform(this, L"请确认分店申请的货品资料已经存在！");
        return;
    }
    // Goes through OnAddLines like other new lines. SendMessage returns after the handler is done,
    // so the pointer into records holds for the whole call.
    SendMessage(MSG_LINES, reinterpret_cast<WPARAM>(records.GetString()), 0);
    CString sql;
    // The shop that sent the request becomes the receiver of this bill. The key is escaped because
    // it stands inside a quoted SQL literal.
    sql.Format(L"SELECT SendShopName FROM T_ReqStore WHERE FileKey='%s'", SqlEscape(m_strReqFileKey).GetString());
    m_selShops.SetWindowTextW(CDBAdapter::GetInstance()->ExecForScalarStr(sql));
}

// ---- lines -----------------------------------------------------------------

void CProdReqStoreBillDlg::AddRowFromRecord(const CStringArray& f, const CString& strPriceSetting)
{
    // Expects a record of at least REC_MIN_FIELDS fields, which OnAddLines has checked. The new
    // row goes at the end, so its number is the old count plus one.
    const int row = m_list.GetItemCount();
    CString no;
    no.Format(L"%d", row + 1);
    m_list.InsertItem(row, no);
    m_list.SetItemText(row, COL_NAME, f[REC_NAME]);
    m_list.SetItemText(row, COL_PROP, f[REC_PROP] + L" ");
    m_list.SetColSpan(row, COL_NAME, COL_PROP);
    m_list.SetItemText(row, COL_TYPE, f[REC_TYPE]);
    m_list.SetItemText(row, COL_UNIT, f[REC_UNIT]);
    const double price = ReqStoreLinePrice(strPriceSetting, f[REC_IN], f[REC_WHOLE], f[REC_SALE]);
    m_list.SetItemText(row, COL_PRICE, CUtil::GetFormatString(price, CUtil::GetPriceDecimalDot()));
    CString count = L"0";
    // A price transfer moves no goods, so its count is 0. In the other kinds a missing or zero
    // count becomes 1: an empty field gives a line of 1, and "3" gives 3.
    if (m_nKind != 1) {
        double c = ToNum(f[REC_COUNT]);
        if (c < 0.000001) c = 1;
        count = CUtil::GetFormatString(c, CUtil::GetCountDecimalDot());
    }
    m_list.SetItemText(row, COL_COUNT, count);
    m_list.SetItemText(row, COL_AMOUNT, L"");
    SetLinks(row, true);
    m_list.SetItemText(row, COL_PROD, f[REC_PROD]);
    m_list.SetItemText(row, COL_ITEM, f[REC_ITEM]);
}

LRESULT CProdReqStoreBillDlg::OnAddLines(WPARAM wParam, LPARAM)
{
    const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (Trimmed(text).IsEmpty()) return 0;
    const CString priceSetting = CDBAdapter::GetInstance()->GetSysSetting(L"ReqStorePrice", L"0");
    CStringArray records;
    CUtil::splitString(text, '~', records);
    // Rows added by this message are not compared with each other.
    const int before = m_list.GetItemCount();
    for (int r = 0; r < records.GetSize(); ++r) {
        // Drops the empty piece after the last "~" and other scraps too short to be a record.
        if (records[r].GetLength() < 8) continue;
        CStringArray f;
        CUtil::splitString(records[r], '|', f);
        // A short record has no count and may lack the ids: it is no line.
        if (f.GetSize() < REC_MIN_FIELDS) continue;
        // A line is the same only if both product and item IDs match, so two SKU items of one
        // product keep separate rows.
        int same = -1;
        for (int i = 0; i < before && same < 0; ++i)
            if (Trimmed(m_list.GetItemText(i, COL_PROD)) == f[REC_PROD] &&
                Trimmed(m_list.GetItemText(i, COL_ITEM)) == f[REC_ITEM])
                same = i;
        if (same >= 0) {
            // A scan or an import counts the product again, as a second
            // scan of it would; a pick from the list keeps the line.
            if ((m_bScanning || m_bImporting) && m_nKind != 1) {
                // A row showing 2 that is scanned again with a count of 3 becomes 5. The row keeps
                // its price.
                const double count = ToNum(m_list.GetItemText(same, COL_COUNT)) + ToNum(f[REC_COUNT]);
                m_list.SetItemText(same, COL_COUNT, CUtil::GetFormatString(count, CUtil::GetCountDecimalDot()));
            }
            continue;
        }
        AddRowFromRecord(f, priceSetting);
    }
    // During an import the totals wait for RunImport, which computes them once at the end rather
    // than after each message.
    if (!m_bImporting) RecalcTotals();
    const int count = m_list.GetItemCount();
    if (count > 0) {
        // Selects and scrolls to the last row, so newly added lines are in view.
        m_list.SetItemState(count - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(count - 1, FALSE);
        m_btnAdd.ShowWindow(SW_HIDE);
    }
    return 0;
}

void CProdReqStoreBillDlg::RecalcTotals()
{
    // Rebuilds both totals from the cells, so call it after a change to rows, prices or counts.
    m_dTotalCount = m_dTotalAmount = 0;
    const int countDot = CUtil::GetCountDecimalDot();
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        const double count = ToNum(m_list.GetItemText(r, COL_COUNT));
        const double amount = ToNum(m_list.GetItemText(r, COL_PRICE)) * count;
        m_dTotalCount += count;
        CString a;
        a.Format(L"%0.2lf", amount);
        m_list.SetItemText(r, COL_AMOUNT, a);
        // Adds the rounded amount, so the sum row agrees with the amounts shown. Three lines worth
        // 0.333 each show 0.33 and sum to 0.99, where unrounded values would give 1.00.
        m_dTotalAmount += ToNum(a);
    }
    m_list.ClearSumList();
    const COLORREF colour = 0x3C3C3C;
    m_list.SetSumText(COL_NO, L"合计", colour, COL_NO, LVCFMT_CENTER);
    m_list.SetSumText(COL_COUNT, CUtil::GetFormatString(m_dTotalCount, countDot), colour, COL_COUNT, LVCFMT_RIGHT);
    CString amount;
    amount.Format(L"%0.2lf", m_dTotalAmount);
    m_list.SetSumText(COL_AMOUNT, amount, colour, COL_AMOUNT, LVCFMT_RIGHT);
}

void CProdReqStoreBillDlg::OnBtnAddLines()
{
    // Neither the scan nor the import flag is set here, so picking a product that is already
    // listed leaves its row as it is.
    CProdBomSelDlg dlg(this);
    dlg.SetMode(L"调拨");
    dlg.DoModal();
}

void CProdReqStoreBillDlg::RunScan()
{
    // The flag covers the whole time the modal window runs, so lines arriving meanwhile add to the
    // counts of rows already present.
    m_bScanning = true;
    CSelProdByCodeDlg dlg(this);
    dlg.DoModal();
    m_bScanning = false;
}

void CProdReqStoreBillDlg::RunImport()
{
    // While set, this flag makes repeated products add up and holds back the totals, hence the
    // RecalcTotals after it is cleared.
    m_bImporting = true;
    CReqStoreImportDlg dlg(this);
    dlg.DoModal();
    m_bImporting = false;
    RecalcTotals();
}

// ---- cell editors and keys ----------------------------------------------------

void CProdReqStoreBillDlg::HideEditors()
{
    // The handle is tested because an editor may not have been created yet.
    if (m_editCount.m_hWnd) m_editCount.ShowWindow(SW_HIDE);
    if (m_editPrice.m_hWnd) m_editPrice.ShowWindow(SW_HIDE);
}

void CProdReqStoreBillDlg::OpenEditor(CVelNumberEdit& edit, int nRow, int nCol)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount() || m_list.GetItemText(nRow, COL_NAME).IsEmpty()) {
        edit.ShowWindow(SW_HIDE);
        return;
    }
    // Set before the text: OnEditChange writes to m_nEditRow, so a change notice raised by
    // SetWindowTextW must already find the new row. The text then equals the cell and nothing is
    // marked as changed.
    m_nEditRow = nRow;
    CRect rc;
    m_list.GetSubItemRect(nRow, nCol, LVIR_BOUNDS, rc);
    // The cell's rectangle is in list coordinates, while the editors are children of the page.
    m_list.MapWindowPoints(this, &rc);
    ::SetWindowPos(edit.m_hWnd, HWND_TOP, rc.left + 1, rc.top + 1, rc.Width() - 2, std::min(30, rc.Height() - 2), 0);
    edit.SetWindowTextW(m_list.GetItemText(nRow, nCol));
    edit.ShowWindow(SW_SHOW);
    edit.SetFocus();
    edit.SetSel(0, -1);
}

LRESULT CProdReqStoreBillDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (m_nKind == 1 && col != COL_COUNT) return 0;
    if (col == COL_COUNT) {
        // The two editors share m_nEditRow, so one is hidden before the other opens.
        m_editPrice.ShowWindow(SW_HIDE);
        OpenEditor(m_editCount, row, COL_COUNT);
    } else if (col == COL_PRICE) {
        m_editCount.ShowWindow(SW_HIDE);
        OpenEditor(m_editPrice, row, COL_PRICE);
    } else {
        HideEditors();
    }
    return 0;
}

LRESULT CProdReqStoreBillDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    if (m_list.GetItemText(row, col).IsEmpty()) return 0;
    switch (col) {
    case COL_DELETE: {
        m_editCount.ShowWindow(SW_HIDE);
        m_list.DeleteItem(row);
        // Closes the gap in the numbering: after row 2 of 4 is deleted, the old rows 3 and 4
        // become 2 and 3. Rows above keep their numbers.
        for (int r = row; r < m_list.GetItemCount(); ++r) {
            CString no;
            no.Format(L"%d", r + 1);
            m_list.SetItemText(r, COL_NO, no);
        }
        if (m_list.GetItemCount() == 0) m_btnAdd.ShowWindow(SW_SHOW);
        RecalcTotals();
        break;
    }
    case COL_ADD:
        m_editCount.ShowWindow(SW_HIDE);
        OnBtnAddLines();
        break;
    case COL_EDIT: OpenEditor(m_editCount, row, COL_COUNT); break;
    }
    return 0;
}

void CProdReqStoreBillDlg::OnEditChange(CVelNumberEdit& edit, int nCol, int nDot)
{
    // Text set while the editor is hidden is not typing and must not reach the list. The row is
    // checked because lines may have been deleted since the editor opened.
    if (!edit.IsWindowVisible() || m_nEditRow < 0 || m_nEditRow >= m_list.GetItemCount()) return;
    CString text;
    edit.GetWindowText(text);
    const CString value = CUtil::GetFormatString(Trimmed(text).IsEmpty() ? 0 : ToNum(text), nDot);
    // The value is compared in its formatted form, so typing that leaves the same number does not
    // trigger a new calculation later.
    if (value == m_list.GetItemText(m_nEditRow, nCol)) return;
    m_list.SetItemText(m_nEditRow, nCol, value);
    m_bCellChanged = true;
}

void CProdReqStoreBillDlg::OnEditLeft(CVelNumberEdit& edit)
{
    edit.ShowWindow(SW_HIDE);
    // The cell already holds the typed value; only the totals wait until the editor is left.
    // Clearing the flag makes a second call for the same edit do no further work.
    if (m_bCellChanged) {
        RecalcTotals();
        m_bCellChanged = false;
        m_list.Invalidate();
    }
}

LRESULT CProdReqStoreBillDlg::OnEditDone(WPARAM wParam, LPARAM)
{
    if (static_cast<int>(wParam) == IDC_COUNT) OnEditLeft(m_editCount);
    else if (static_cast<int>(wParam) == IDC_PRICE) OnEditLeft(m_editPrice);
    return 1;
}

BOOL CProdReqStoreBillDlg::PreTranslateMessage(MSG* pMsg)
{
    // Keys are caught here, before the focused control gets them, because the editors would
    // otherwise take the arrows themselves.
    if (pMsg->message != WM_KEYDOWN) return CDialog::PreTranslateMessage(pMsg);
    const HWND focus = ::GetFocus();
    const bool inCount = m_editCount.m_hWnd && focus == m_editCount.m_hWnd && m_editCount.IsWindowVisible();
    switch (pMsg->wParam) {
    case VK_RETURN:
        // A hidden editor keeps no focus: the list takes it, which commits the cell.
        if (inCount) {
            m_list.SetFocus();
            m_editCount.ShowWindow(SW_HIDE);
        }
        return TRUE;
    // Swallowed, as Enter is above, so that the dialog's default handling cannot close the page.
    case VK_ESCAPE: return TRUE;
    case VK_UP:
    case VK_DOWN: {
        // Outside the count editor the arrows keep their usual meaning.
        if (!inCount) break;
        // Moving the focus away commits the cell and hides the editor.
        m_list.SetFocus();
        m_editCount.ShowWindow(SW_HIDE);
        const int next = pMsg->wParam == VK_UP ? m_nEditRow - 1 : m_nEditRow + 1;
        // At the first or last row the editor stays closed and the key is used up.
        if (next < 0 || next >= m_list.GetItemCount()) return TRUE;
        m_nEditRow = next;
        m_list.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(next, FALSE);
        OpenEditor(m_editCount, next, COL_COUNT);
        return TRUE;
    }
    case VK_F6: RunScan(); return TRUE;
    case VK_F7: RunImport(); return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// ---- shops -----------------------------------------------------------------------

bool CProdReqStoreBillDlg::FillShopList(const CString& strShopList, const CString& strAlias)
{
    // Returns false when no other shop is left, which the refresh button reports to the user.
    CStringArray rows;
    for (const CString& r : ReqStoreShopRows(strShopList, strAlias)) rows.Add(r);
    m_selShops.SetListData(rows);
    return rows.GetSize() > 0;
}

LRESULT CProdReqStoreBillDlg::OnSelectDone(WPARAM wParam, LPARAM lParam)
{
    // wParam points to the picked rows and lParam is the ID of the control they come from; other
    // selection boxes are ignored.
    if (lParam == 0 || static_cast<int>(lParam) != IDC_SHOPS || !wParam) return 0;
    const CString text(reinterpret_cast<const wchar_t*>(wParam));
    if (text.IsEmpty()) return 0;
    CStringArray rows;
    CUtil::splitString(text, '~', rows);
    CString names;
    for (int i = 0; i < rows.GetSize(); ++i) {
        if (rows[i].IsEmpty()) continue;
        CStringArray f;
        CUtil::splitString(rows[i], '|', f);
        if (f.GetSize() <= 1) continue;
        if (!names.IsEmpty()) names += L",";
        // The name is the second field of a picked row, and rows without one are skipped.
        // "x|north~y|south" gives "north,south".
        names += Trimmed(f[1]);
    }
    m_selShops.SetWindowTextW(names);
    return 0;
}

void CProdReqStoreBillDlg::ShopTip(const CString& strText)
{
    // The lambda runs at once and gives the height of the box, so the tip opens 2 pixels below it.
    PopupTip(&m_selShops, 10, 2 + [this] {
        CRect rc;
        m_selShops.GetClientRect(&rc);
        return rc.Height();
    }(), strText, 2000);
}

void CProdReqStoreBillDlg::OnBtnRefreshShops()
{
    CString alias;
    // The alias must be known first, since it is what keeps the own shop out of the list.
    if (!CheckShopAlias(alias)) return;
    m_strAlias = alias;
    CString shops;
    {
        // The inner block ends the wait cursor before a tip is shown.
        WaitCursor wait;
        shops = m_bll.RefreshShopList(CloudText(0));
    }
    // An empty answer and a list that names only this shop end the same way: with the tip below
    // and an emptied selection list.
    if (!shops.IsEmpty() && FillShopList(shops, alias)) {
        ShopTip(L"店铺列表刷新成功！");
        return;
    }
    ShopTip(L"没有可以调拨的其他分店！");
    m_selShops.DeleteAllItem();
}

// ---- tool bar and printing --------------------------------------------------------

LRESULT CProdReqStoreBillDlg::OnToolbarCmd(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    case TOOL_NEW:
        if (!m_strBillCode.IsEmpty() && !m_strFileKey.IsEmpty()) m_list.DeleteAllItems();
        // The keys go first, as ClearBill leaves them alone. m_nKind stays, so the new bill is of
        // the same kind as the last.
        m_strFileKey.Empty();
        m_strBillCode.Empty();
        ClearBill();
        m_list.Invalidate();
        break;
    case TOOL_LIST: {
        // Named variables, so that the pointers passed as integers stay valid throughout the call.
        const CString code = L"FDBDLB", empty;
        HostCommand(m_pPluginMain, 101, reinterpret_cast<INT_PTR>(code.GetString()),
                    reinterpret_cast<INT_PTR>(empty.GetString()));
        break;
    }
    case TOOL_PRINT: Print(false); break;
    case TOOL_PREVIEW: Print(true); break;
    }
    return 0;
}

void CProdReqStoreBillDlg::Print(bool bPreview)
{
    // Printing is given the file key, not the lines on screen, so the bill must have been saved
    // first.
    if (m_strBillCode.IsEmpty() || m_bNewBill) {
        ToolTip(this, L"请先保存调拨单后再打印");
        return;
    }
    PrintReqStoreBill(this, m_pPluginMain, m_strFileKey, bPreview);
}
