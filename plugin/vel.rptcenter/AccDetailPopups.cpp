/*
 * Shows one bill, money record, service record or course card in a small skinned window. Creation
 * asks GetTemplate for the controls, then OnInitDialog walks the same Items() table to wrap each
 * static, lets OnCreated add the controls the table can't express, and lays everything out through
 * OnSize. A Fill call comes after that: it reads through CRptCenterBLL and writes by control id,
 * and SetText does nothing while the controls don't exist. The bill and money record windows keep
 * the last code in m_strCode and skip a repeat, while the service and card windows query on each
 * call.
 */
#include "AccDetailPopups.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "RptCenterBLL.h"
#include "Util.h"
#include "VelImageMgr.h"

namespace acc_popups {

const wchar_t kSkin[] = L"\\mainframe\\skin\\CloudLogin\\bg.png";

// Formats with a fixed two decimals, whatever the price setting is; a NULL column counts as 0.0.
// The service record also sends its Times column through here.
CString PopupMoney(const CppSQLite3Query& q, const wchar_t* field)
{
    return CUtil::GetFormatString(q.getFloatField(field, 0.0), 2);
}
// Takes the number of decimals from the price setting, so a unit price can show a different
// precision from the amounts beside it.
CString PopupPrice(const CppSQLite3Query& q, const wchar_t* field)
{
    return CUtil::GetFormatString(q.getFloatField(field, 0.0), CUtil::GetPriceDecimalDot());
}

} // namespace acc_popups

using namespace acc_popups;

// ---- the shared look ----

CAccPopupBase::CAccPopupBase(UINT nIDD, CWnd* pReportPage, int nCloseID, int nPlainHeight, CRect rcNineGrid)
    : CDialog(nIDD, pReportPage), m_pPage(pReportPage), m_nCloseID(nCloseID), m_nPlainHeight(nPlainHeight),
      m_rcNineGrid(rcNineGrid)
{
    // The close button's id differs between the derived dialogs (10066 for the bill, 10068 for the
    // others), so the handler is bound at run time to the id passed in.
    MapCommand(static_cast<UINT>(nCloseID), &CAccPopupBase::OnCloseClicked);
}

// Builds the template from Items(), which is pure virtual in this class, so this can't move into
// the base constructor. The style leaves out WS_VISIBLE: making the window and showing it are
// separate steps, and the Fill methods don't show it either.
DialogTemplate CAccPopupBase::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 500, 300);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    // Keeps the pop-up out of the taskbar.
    t.exStyle = WS_EX_TOOLWINDOW;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    // The 10 by 10 rectangles are placeholders; Place gives each control its real position once
    // the client size is known.
    for (const Item& it : Items())
        t.items.push_back(DialogItem{L"STATIC", it.text, static_cast<UINT>(it.id), CRect(0, 0, 10, 10),
                                     static_cast<DWORD>(WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE), 0});
    t.items.push_back(DialogItem{L"BUTTON", L"", static_cast<UINT>(m_nCloseID), CRect(0, 0, 16, 16),
                                 static_cast<DWORD>(WS_CHILD | WS_VISIBLE | BS_OWNERDRAW), 0});
    return t;
}

// The order matters. The labels and the close button are subclassed first, OnCreated then adds the
// derived dialog's own controls, and the layout comes last so that it finds all of them.
BOOL CAccPopupBase::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const Item& it : Items()) {
        auto label = std::make_unique<CVelStatic>();
        label->SubclassDlgItem(it.id, this);
        if (it.right) label->SetAlignRight(1);
        // The map owns the wrapper for as long as the dialog object lives. An id used twice in one
        // table would replace, and so destroy, a wrapper already attached to a control, so ids
        // must be unique within a dialog.
        m_labels[it.id] = std::move(label);
    }
    m_btnClose.SubclassDlgItem(m_nCloseID, this);
    m_btnClose.SetBackgroundImage(L"\\images\\editpanel\\close_normal.png", L"\\images\\editpanel\\close_over.png",
                                  L"\\images\\editpanel\\close_press.png", L"", L"");
    m_btnClose.SetBackgroundDrawStyle(1);
    OnCreated();
    CRect rc;
    GetClientRect(&rc);
    // Size messages that came during creation were dropped by the close button check in OnSize, so
    // the first layout is asked for here. The call is virtual and also reaches the derived
    // dialog's override.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

// Finds just the statics listed in Items(); for the edits, the list, the check box or an unknown
// id it gives nullptr. The pointer still belongs to m_labels.
CVelStatic* CAccPopupBase::Label(int nID)
{
    const auto it = m_labels.find(nID);
    return it == m_labels.end() ? nullptr : it->second.get();
}

// Goes by window rather than by wrapper, so it also reads child controls that Label doesn't know.
// An unknown id gives an empty string.
CString CAccPopupBase::LabelText(int nID)
{
    CString s;
    if (CWnd* w = GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

// Prefers the CVelStatic wrapper, so that the text goes through its own SetWindowTextW, and falls
// back to the plain child window. An id that matches neither is ignored.
void CAccPopupBase::SetText(int nID, const CString& strText)
{
    if (CVelStatic* l = Label(nID)) l->SetWindowTextW(strText);
    else if (CWnd* w = GetDlgItem(nID)) w->SetWindowText(strText);
}

void CAccPopupBase::Place(int cx, int cy)
{
    for (const Item& it : Items()) {
        CWnd* w = GetDlgItem(it.id);
        if (!w) continue;
        CRect r = it.rc;
        // The sign of the left edge decides for left and right together, and the top edge likewise
        // for top and bottom, so both values of a pair must count from the same side. With cy =
        // 400, the bill's amount row (-40 to -17) lands at 360 to 383.
        if (r.left < 0) r.left += cx, r.right += cx;
        if (r.top < 0) r.top += cy, r.bottom += cy;
        w->MoveWindow(r);
    }
    // With cx = 500 the button covers 470 to 486, leaving 14 pixels to the right edge.
    if (m_btnClose.GetSafeHwnd()) m_btnClose.MoveWindow(cx - 30, 8, 16, 16);
}

// Does nothing while minimized or before OnInitDialog has attached the close button, since sizes
// arrive while the window is still being made. The region is set again on each resize because a
// window region doesn't grow with its window, and the full repaint is needed because the skin is
// stretched to the new size.
void CAccPopupBase::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType == SIZE_MINIMIZED || !m_btnClose.GetSafeHwnd()) return;
    Place(cx, cy);
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
    Invalidate();
}

// Paints the whole background through a memory DC; OnEraseBkgnd claims the erase, so nothing else
// clears it. White goes down first, which leaves a usable plain window when the skin can't be
// loaded. A window exactly m_nPlainHeight high still takes the band path, because the test below
// is strict.
void CAccPopupBase::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CVelImage* bg = CVelImageMgr::GetInstance()->GetImage(kSkin);
    if (!bg || !bg->IsValid()) return;
    if (rc.Height() > m_nPlainHeight) {
        bg->Draw9grid(mem.GetSafeHdc(), rc, m_rcNineGrid);
        return;
    }
    // A low window: the picture's top band, then its bottom part for the rest,
    // each with the outer four pixels kept at the sides and the middle stretched.
    const int w = bg->GetWidth(), h = bg->GetHeight(), mid = w / 2;
    // Draws one horizontal strip, scaling srcH picture rows to height window rows. The middle
    // comes from three columns around the picture's centre: a picture 100 wide gives columns 49 to
    // 51, stretched over 492 pixels in a window 500 wide.
    auto band = [&](int y, int height, int srcY, int srcH) {
        bg->StretchBlt(mem.GetSafeHdc(), 0, y, 4, height, 0, srcY, 4, srcH);
        bg->StretchBlt(mem.GetSafeHdc(), 4, y, rc.Width() - 8, height, mid - 1, srcY, 3, srcH);
        bg->StretchBlt(mem.GetSafeHdc(), rc.Width() - 4, y, 4, height, w - 4, srcY, 4, srcH);
    };
    // The top band is copied at its own height. With a picture 250 high and a window 148 high,
    // rows 0 to 19 go across unscaled and rows 20 to 249 are squeezed into the remaining 128. The
    // minimum keeps a picture lower than 20 rows from being read past its end.
    const int top = std::min(20, h);
    band(0, top, 0, top);
    if (rc.Height() > top && h > top) band(top, rc.Height() - top, top, h - top);
}

void CAccPopupBase::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The whole body drags the window, as a caption would.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CDialog::OnLButtonDown(nFlags, point);
}

// ---- the bill ----

CAccDetailDlg::CAccDetailDlg(CWnd* pReportPage)
    : CAccPopupBase(IDD, pReportPage, IDC_CLOSE, 224, CRect(5, 5, 5, 220))
{
}

// The bill number has just a label here; its value is the read-only edit made in OnCreated, which
// fills the gap from 290 to 410. The money row hangs from the bottom edge, clear of the list: with
// cy = 400 the list ends at 350 and the row starts at 360.
std::vector<CAccPopupBase::Item> CAccDetailDlg::Items() const
{
    return {
        {IDC_PARTNER_LABEL, L"客户：", CRect(10, 15, 60, 35), true},
        {IDC_PARTNER, L"", CRect(60, 15, 240, 35)},
        {IDC_NO_LABEL, L"单号：", CRect(250, 15, 290, 35)},
        {IDC_DATE_LABEL, L"日期：", CRect(420, 15, 460, 35)},
        {IDC_DATE, L"", CRect(460, 15, 540, 35)},
        {IDC_AMOUNT_LABEL, L"折后金额：", CRect(10, -40, 70, -17)},
        {IDC_AMOUNT, L"", CRect(70, -40, 140, -17)},
        {IDC_NOW_LABEL, L"本次收款：", CRect(150, -40, 210, -17)},
        {IDC_NOW, L"", CRect(210, -40, 280, -17)},
        {IDC_LATER_LABEL, L"后续收款：", CRect(290, -40, 350, -17)},
        {IDC_LATER, L"", CRect(350, -40, 420, -17)},
        {IDC_OWED_LABEL, L"    欠款：", CRect(430, -40, 490, -17)},
        {IDC_OWED, L"", CRect(490, -40, 560, -17)},
        // The salesperson is kept but not shown (no height).
        {IDC_USER_LABEL, L"营业员：", CRect(-250, -12, -190, -12)},
        {IDC_USER, L"", CRect(-190, -12, -130, -12)},
    };
}

void CAccDetailDlg::OnCreated()
{
    // A read-only edit rather than a static lets the user select and copy the number.
    m_editNo.Create(WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, CRect(290, 15, 410, 35), this, IDC_BILL_NO);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(10, 40, 100, 100), this, IDC_LIST);
    // The column order is shared with the shares in OnSize and the cell indexes in Fill, so a
    // column added or moved here must change in all three places, along with the count of 11 in
    // both loops.
    const struct {
        const wchar_t* title;
        int align;
    } cols[] = {{L"行号", LVCFMT_CENTER}, {L"条码", LVCFMT_LEFT},  {L"货品", LVCFMT_LEFT},
                {L"货品", LVCFMT_LEFT},   {L"数量", LVCFMT_RIGHT}, {L"单价", LVCFMT_RIGHT},
                {L"单价", LVCFMT_RIGHT},  {L"金额", LVCFMT_RIGHT}, {L"备注", LVCFMT_LEFT},
                {L"ProdID", LVCFMT_LEFT}, {L"ProdItemID", LVCFMT_LEFT}};
    // Columns start with no width; OnSize sets the widths from the window's.
    for (int c = 0; c < 11; ++c) m_list.InsertColumn(c, cols[c].title, cols[c].align, 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(30);
}

void CAccDetailDlg::OnSize(UINT nType, int cx, int cy)
{
    CAccPopupBase::OnSize(nType, cx, cy);
    if (!m_list.GetSafeHwnd()) return;
    m_editNo.MoveWindow(290, 15, 120, 20);
    m_list.MoveWindow(10, 40, cx - 20, cy - 90);
    // A share of 0 hides a column but keeps its text, so code, ProdID and ProdItemID can still be
    // read through Lines(). The shares add up to 0.93: with cx = 600 the columns take 558 pixels
    // of a list 580 wide.
    const double shares[] = {0.08, 0, 0.25, 0, 0.15, 0.15, 0, 0.15, 0.15, 0, 0};
    for (int c = 0; c < 11; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * shares[c]));
}

// Gives the number on display, which Fill takes from ClientBillCode. It can differ from Code(),
// the key the bill was looked up by.
CString CAccDetailDlg::BillNo()
{
    CString s;
    if (m_editNo.GetSafeHwnd()) m_editNo.GetWindowText(s);
    return s;
}

bool CAccDetailDlg::Fill(const CString& strBillCode, int nBillType)
{
    if (strBillCode.IsEmpty()) {
        CRptCenterBLL::ToolTip(m_pPage, L"单据编号错误!");
        // Forgetting the code makes the next call for the bill shown before load it again instead
        // of stopping at the comparison below.
        m_strCode.Empty();
        ShowWindow(SW_HIDE);
        return false;
    }
    // The bill shown already stays as it is.
    if (strBillCode == m_strCode) return true;
    // Types 1 and 3 are sale bills, 2 and 4 purchase bills. Type 4, for example, leaves sale
    // false, passes the next test and gets the supplier and payment captions.
    const bool sale = nBillType == 1 || nBillType == 3;
    if (!sale && nBillType != 2 && nBillType != 4) {
        ShowWindow(SW_HIDE);
        return false;
    }
    m_strCode = strBillCode;
    // The captions are set in both directions because the same window may have shown the other
    // kind of bill just before.
    SetText(IDC_PARTNER_LABEL, sale ? L"客户：" : L"供应商：");
    SetText(IDC_NOW_LABEL, sale ? L"本次收款：" : L"本次付款：");
    SetText(IDC_LATER_LABEL, sale ? L"后续收款：" : L"后续付款：");
    m_list.DeleteAllItems();
    CRptCenterBLL bll;
    // Head and lines share one try block, so head fields already written stay on screen when
    // reading the lines fails.
    try {
        CppSQLite3Query head = bll.GetBillHeadByCode(strBillCode, sale);
        if (!head.eof()) {
            m_editNo.SetWindowText(head.getStringField(L"ClientBillCode", L""));
            SetText(IDC_DATE, head.getStringField(L"BillDate", L""));
            SetText(IDC_PARTNER, head.getStringField(L"CompanyName", L""));
            SetText(IDC_AMOUNT, PopupMoney(head, L"Amount"));
            SetText(IDC_NOW, PopupMoney(head, L"GetAmount"));
            SetText(IDC_LATER, PopupMoney(head, L"ReGetAmount"));
            SetText(IDC_OWED, PopupMoney(head, L"OweAmount"));
            SetText(IDC_USER, head.getStringField(L"UserName", L""));
        }
        const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
        int n = 0;
        // n is both the zero-based list row and the base of the line number shown: the first
        // record goes into row 0 and reads 1.
        for (CppSQLite3Query q = bll.GetBillLinesByCode(strBillCode, sale); !q.eof(); q.nextRow(), ++n) {
            CString no, amount;
            no.Format(L"%d", n + 1);
            amount.Format(L"%0.2lf", q.getFloatField(L"Amount", 0.0));
            const CString code = q.getStringField(L"ProdCode", L"");
            const CString sku = q.getStringField(L"SKUVal", L"");
            m_list.InsertItem(n, no);
            m_list.SetItemText(n, 1, code);
            m_list.SetItemText(n, 2, q.getStringField(L"ProdName", L""));
            // Without an SKU value the cell holds the product code alone; otherwise the text made
            // from the SKU comes first, then a space and the code.
            m_list.SetItemText(n, 3, sku.IsEmpty() ? code : CUtil::GetProdSKUValSpeed(sku) + L" " + code);
            m_list.SetItemText(n, 4, CUtil::GetFormatString(q.getFloatField(L"ProdCount", 0.0), countDot) +
                                         q.getStringField(L"UnitName", L""));
            m_list.SetItemText(n, 5, L"原：" + CUtil::GetFormatString(q.getFloatField(L"SalePrice", 0.0), priceDot));
            m_list.SetItemText(n, 6, L"折：" + CUtil::GetFormatString(q.getFloatField(L"DisSalePrice", 0.0), priceDot));
            m_list.SetItemText(n, 7, amount);
            m_list.SetItemText(n, 8, q.getStringField(L"Remark", L""));
            m_list.SetItemText(n, 9, q.getStringField(L"ProdID", L""));
            m_list.SetItemText(n, 10, q.getStringField(L"ProdItemID", L""));
            // Ties the product name to the SKU text and the original price to the discounted one.
            // Columns 3 and 6 have no width of their own, and the span belongs to a row, so it is
            // set for each row inserted.
            m_list.SetColSpan(n, 2, 3);
            m_list.SetColSpan(n, 5, 6);
        }
    } catch (CppSQLite3Exception&) {
        // The adapter logged it; the pop-up shows what it had.
    }
    return true;
}

// ---- the money record ----

CAccRPDetailDlg::CAccRPDetailDlg(CWnd* pReportPage)
    : CAccPopupBase(IDD, pReportPage, IDC_CLOSE, 148, CRect(10, 10, 10, 10))
{
}

// The account and category captions are starting values; Fill renames them for a transfer.
std::vector<CAccPopupBase::Item> CAccRPDetailDlg::Items() const
{
    return {
        {IDC_ACC_LABEL, L"账户：", CRect(15, 20, 60, 40)},     {IDC_ACC, L"", CRect(60, 20, 190, 40)},
        {IDC_KIND_LABEL, L"类别：", CRect(200, 20, 245, 40)},  {IDC_KIND, L"", CRect(245, 20, 370, 40)},
        {IDC_AMOUNT_LABEL, L"金额：", CRect(15, 50, 60, 70)},  {IDC_AMOUNT, L"", CRect(60, 50, 190, 70)},
        {IDC_DATE_LABEL, L"日期：", CRect(200, 50, 245, 70)},  {IDC_DATE, L"", CRect(245, 50, 370, 70)},
        {IDC_REMARK_LABEL, L"备注：", CRect(15, 80, 60, 100)}, {IDC_REMARK, L"", CRect(60, 80, 370, 100)},
    };
}

// The type picks the query: 5, 6, 17 and 18 read a receipt or payment record, 13 and 14 a transfer
// between two accounts. Another type leaves the fields as they are.
void CAccRPDetailDlg::Fill(const CString& strRecCode, int nBillType)
{
    if (strRecCode == m_strCode) return;
    m_strCode = strRecCode;
    CRptCenterBLL bll;
    try {
        if (nBillType == 5 || nBillType == 6 || nBillType == 17 || nBillType == 18) {
            CppSQLite3Query q = bll.GetRecPayDetail(strRecCode);
            if (q.eof()) return;
            // Types 17 and 18 are shown with the sign turned: a stored -200 appears as a positive
            // 200.
            const double sign = nBillType == 17 || nBillType == 18 ? -1 : 1;
            SetText(IDC_AMOUNT, CUtil::GetFormatString(sign * q.getFloatField(L"RecAmount", 0.0), 2));
            SetText(IDC_REMARK, q.getStringField(L"Remark", L""));
            SetText(IDC_ACC, q.getStringField(L"AccName", L""));
            SetText(IDC_DATE, q.getStringField(L"RecDate", L""));
            SetText(IDC_KIND, q.getStringField(L"ProjectName", L""));
            // Puts back the captions that a transfer shown earlier in this window has replaced.
            SetText(IDC_ACC_LABEL, L"账户：");
            SetText(IDC_KIND_LABEL, L"类别：");
        } else if (nBillType == 13 || nBillType == 14) {
            CppSQLite3Query q = bll.GetAccExchangeDetail(strRecCode);
            if (q.eof()) return;
            SetText(IDC_REMARK, q.getStringField(L"Remark", L""));
            SetText(IDC_DATE, q.getStringField(L"RecDate", L""));
            // A transfer reuses the account field for the paying account and the category field
            // for the receiving one, hence the new captions.
            SetText(IDC_ACC, q.getStringField(L"OutAccName", L""));
            SetText(IDC_ACC_LABEL, L"转出：");
            SetText(IDC_KIND, q.getStringField(L"InAccName", L""));
            SetText(IDC_KIND_LABEL, L"转入：");
            SetText(IDC_AMOUNT, q.getStringField(L"RecAmount", L""));
        }
    } catch (CppSQLite3Exception&) {
    }
}

// ---- the service record ----

CAccSerItemDetailDlg::CAccSerItemDetailDlg(CWnd* pReportPage)
    : CAccPopupBase(IDD, pReportPage, IDC_CLOSE, 224, CRect(5, 5, 5, 220))
{
}

// The captions carry bare numbers because no code addresses them by name; the same numbers come
// back in the course card, which is fine as ids need to be unique just within one dialog. The
// space at 350 to 420 in the second row is left for the check box from OnCreated.
std::vector<CAccPopupBase::Item> CAccSerItemDetailDlg::Items() const
{
    return {
        {10078, L"客户名称：", CRect(20, 20, 80, 40), true},   {IDC_CUST, L"", CRect(80, 20, 340, 40)},
        {10079, L"服务项目：", CRect(20, 46, 80, 66), true},                   {IDC_SERVICE, L"", CRect(80, 46, 340, 66)},
        {10086, L"原价：", CRect(20, 72, 80, 92), true},                       {IDC_PRICE, L"", CRect(80, 72, 180, 92)},
        {10087, L"优惠价：", CRect(350, 72, 410, 92), true},                   {IDC_DISPRICE, L"", CRect(410, 72, 480, 92)},
        {10083, L"服务日期：", CRect(20, 98, 80, 118), true},                  {IDC_DATE, L"", CRect(80, 98, 180, 118)},
        {10102, L"工时：", CRect(350, 98, 410, 118), true},                    {IDC_TIMES, L"", CRect(410, 98, 480, 118)},
        {10088, L"顾问：", CRect(20, 124, 80, 144), true},                     {IDC_ADVISER, L"", CRect(80, 124, 180, 144)},
        {10089, L"技师：", CRect(350, 124, 410, 144), true},                   {IDC_DOER, L"", CRect(410, 124, 480, 144)},
        {10105, L"备注：", CRect(20, 150, 80, 170), true},                     {IDC_REMARK, L"", CRect(80, 150, 480, 170)},
        {10090, L"本次收款：", CRect(20, 190, 80, 210), true},                 {IDC_GET, L"", CRect(80, 190, 175, 210)},
        {10091, L"后续收款：", CRect(185, 190, 245, 210), true},               {IDC_LATER, L"", CRect(245, 190, 340, 210)},
        {10092, L"欠款：", CRect(350, 190, 410, 210), true},                   {IDC_OWED, L"", CRect(410, 190, 480, 210)},
    };
}

void CAccSerItemDetailDlg::OnCreated()
{
    m_chkFree.Create(L"免单", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(350, 46, 420, 66), this, IDC_FREE);
}

void CAccSerItemDetailDlg::OnSize(UINT nType, int cx, int cy)
{
    CAccPopupBase::OnSize(nType, cx, cy);
    if (m_chkFree.GetSafeHwnd()) m_chkFree.MoveWindow(350, 46, 70, 20);
}

// Keeps no code, so calling it again for the same record reads fresh data. When no record is
// found, the window is left untouched.
void CAccSerItemDetailDlg::Fill(const CString& strRecCode)
{
    CRptCenterBLL bll;
    CppSQLite3Query q = bll.GetSerItemByRecCode(strRecCode);
    if (q.eof()) return;
    SetText(IDC_CUST, q.getStringField(L"CustName", L""));
    SetText(IDC_SERVICE, q.getStringField(L"ServiceName", L""));
    SetText(IDC_DATE, q.getStringField(L"DoneDate", L""));
    SetText(IDC_TIMES, PopupMoney(q, L"Times"));
    SetText(IDC_PRICE, PopupPrice(q, L"SalePrice"));
    SetText(IDC_DISPRICE, PopupPrice(q, L"DisPrice"));
    SetText(IDC_REMARK, q.getStringField(L"Remark", L""));
    SetText(IDC_GET, PopupMoney(q, L"GetAmount"));
    SetText(IDC_LATER, PopupMoney(q, L"LastPayAmount"));
    SetText(IDC_OWED, PopupMoney(q, L"OweAmount"));
    SetText(IDC_ADVISER, q.getStringField(L"AdvUserName", L""));
    SetText(IDC_DOER, q.getStringField(L"DoUserName", L""));
    // A nonzero IsFree ticks the box; NULL counts as 0 and clears it.
    m_chkFree.SetCheck(q.getIntField(L"IsFree", 0) != 0 ? 1 : 0);
    // The box repaints only when shown again.
    m_chkFree.ShowWindow(SW_HIDE);
    m_chkFree.ShowWindow(SW_SHOW);
}

// ---- the course card ----

CAccNewCardDetailDlg::CAccNewCardDetailDlg(CWnd* pReportPage)
    : CAccPopupBase(IDD, pReportPage, IDC_CLOSE, 224, CRect(5, 5, 5, 220))
{
}

// The content caption has no value entry, since its text sits in the multi-line edit from
// OnCreated. That edit covers 72 to 152, which is why the next row starts at 158.
std::vector<CAccPopupBase::Item> CAccNewCardDetailDlg::Items() const
{
    return {
        {10078, L"客户名称：", CRect(20, 20, 80, 40), true},    {IDC_CUST, L"", CRect(80, 20, 460, 40)},
        {10079, L"疗程卡：", CRect(20, 46, 80, 66), true},      {IDC_CARD, L"", CRect(80, 46, 460, 66)},
        {10081, L"疗程内容：", CRect(20, 72, 80, 92), true},
        {10086, L"原价：", CRect(20, 158, 80, 178), true},      {IDC_PRICE, L"", CRect(80, 158, 180, 178)},
        {10087, L"优惠价：", CRect(350, 158, 410, 178), true},  {IDC_DISPRICE, L"", CRect(410, 158, 480, 178)},
        {10083, L"开卡日期：", CRect(20, 184, 80, 204), true},  {IDC_START, L"", CRect(80, 184, 180, 204)},
        {10085, L"疗程期限：", CRect(350, 184, 410, 204), true}, {IDC_END, L"", CRect(410, 184, 480, 204)},
        {10088, L"服务次数：", CRect(20, 210, 80, 230), true},  {IDC_TOTAL, L"", CRect(80, 210, 180, 230)},
        {10089, L"已用次数：", CRect(350, 210, 410, 230), true}, {IDC_USED, L"", CRect(410, 210, 480, 230)},
        {10090, L"本次收款：", CRect(20, 250, 80, 270), true},  {IDC_GET, L"", CRect(80, 250, 175, 270)},
        {10091, L"后续收款：", CRect(185, 250, 245, 270), true}, {IDC_LATER, L"", CRect(245, 250, 340, 270)},
        {10092, L"欠款：", CRect(350, 250, 410, 270), true},    {IDC_OWED, L"", CRect(410, 250, 480, 270)},
    };
}

void CAccNewCardDetailDlg::OnCreated()
{
    // Multi-line with vertical auto-scroll, because the content can be longer than the 80 pixels
    // given to it.
    m_editContent.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_BORDER,
                         CRect(80, 72, 460, 152), this, IDC_CONTENT);
}

void CAccNewCardDetailDlg::OnSize(UINT nType, int cx, int cy)
{
    CAccPopupBase::OnSize(nType, cx, cy);
    // Repeats the rectangle from OnCreated (80 + 380 = 460, 72 + 80 = 152), so resizing the window
    // neither moves nor stretches the edit.
    if (m_editContent.GetSafeHwnd()) m_editContent.MoveWindow(80, 72, 380, 80);
}

CString CAccNewCardDetailDlg::Content()
{
    CString s;
    if (m_editContent.GetSafeHwnd()) m_editContent.GetWindowText(s);
    return s;
}

// The dates and both service counts are shown as the query returns them; prices and amounts go
// through the two formatters. As in the service record, an empty result changes nothing.
void CAccNewCardDetailDlg::Fill(const CString& strRecCode)
{
    CRptCenterBLL bll;
    CppSQLite3Query q = bll.GetNewCardByRecCode(strRecCode);
    if (q.eof()) return;
    SetText(IDC_CUST, q.getStringField(L"CustName", L""));
    SetText(IDC_CARD, q.getStringField(L"ProdName", L""));
    m_editContent.SetWindowText(q.getStringField(L"ServiceContent", L""));
    SetText(IDC_START, q.getStringField(L"StartDate", L""));
    SetText(IDC_END, q.getStringField(L"EndDate", L""));
    SetText(IDC_TOTAL, q.getStringField(L"TotalTime", L""));
    SetText(IDC_USED, q.getStringField(L"UsedTime", L""));
    SetText(IDC_PRICE, PopupPrice(q, L"SalePrice"));
    SetText(IDC_DISPRICE, PopupPrice(q, L"DisPrice"));
    SetText(IDC_GET, PopupMoney(q, L"GetAmount"));
    SetText(IDC_LATER, PopupMoney(q, L"LastPayAmount"));
    SetText(IDC_OWED, PopupMoney(q, L"OweAmount"));
}
