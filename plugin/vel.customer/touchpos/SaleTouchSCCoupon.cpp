/*
 * Collects coupons for a payment in a pop-up that stays alive between uses. The list control is
 * the only store of the rows: OnAdd checks a number against the database and the list before
 * inserting it, and Recount rebuilds the total from the amount cells after each insertion or
 * deletion. The parent is told to look again when the window closes or when a report is requested
 * from outside. Closing only hides the window, so rows and total remain readable afterwards.
 */
#include "SaleTouchSCCoupon.h"

#include "CustomerBLL.h"
#include "OleDateTime.h"
#include "PaintDC.h"
#include "SaleTouchSCPosRec.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImageMgr.h"

#include <cwchar>

namespace {

// These must match the order in which OnInitDialog inserts the columns; column 0 is the line
// number. The coupon's end date goes under the remarks heading, and the last column is given no
// width.
enum { kCouponColNo = 1, kCouponColAmount = 2, kCouponColEnd = 3, kCouponColLink = 4, kCouponColKey = 5 };

DialogItem TouchCouponItem(const wchar_t* cls, const wchar_t* text, UINT id, DWORD style = 0, DWORD ex = 0)
{
    return {cls, text, id, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE | style, ex};
}

} // namespace

CSaleTouchSCCoupon::CSaleTouchSCCoupon()
{
    MapCommand(IDC_IMPORT, &CSaleTouchSCCoupon::OnImport);
    MapCommand(IDCANCEL, &CSaleTouchSCCoupon::OnClose);
    MapMessage(WM_LIST_LINK, &CSaleTouchSCCoupon::OnListLink);
    MapMessage(WM_COUPON_REPORT, &CSaleTouchSCCoupon::OnReport);
}

// Destroyed here while the members and overrides of this class still exist; by the time the base
// destructor runs they are gone.
CSaleTouchSCCoupon::~CSaleTouchSCCoupon()
{
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CSaleTouchSCCoupon::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CSaleTouchSCCoupon::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"优惠券";
    t.rect = CRect(0, 0, 560, 360);
    t.inPixels = true;
    // OnPaint fills the whole client area, and WS_CLIPCHILDREN keeps that from painting over the
    // controls.
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    t.items = {TouchCouponItem(L"STATIC", L"券号", IDC_NOCAP),
               TouchCouponItem(L"EDIT", L"", IDC_COUPONNO, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
               TouchCouponItem(L"BUTTON", L"添加", IDOK, WS_TABSTOP | BS_OWNERDRAW),
               TouchCouponItem(L"BUTTON", L"导入优惠券", IDC_IMPORT, WS_TABSTOP | BS_OWNERDRAW),
               TouchCouponItem(L"BUTTON", L"", IDCANCEL, BS_OWNERDRAW),
               TouchCouponItem(L"STATIC", L"合计：", IDC_SUMCAP), TouchCouponItem(L"STATIC", L"0.00", IDC_SUM)};
    return t;
}

BOOL CSaleTouchSCCoupon::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"优惠券");
    m_noCap.SubclassDlgItem(IDC_NOCAP, this);
    m_couponNo.SubclassDlgItem(IDC_COUPONNO, this);
    m_add.SubclassDlgItem(IDOK, this);
    m_import.SubclassDlgItem(IDC_IMPORT, this);
    m_close.SubclassDlgItem(IDCANCEL, this);
    m_sumCap.SubclassDlgItem(IDC_SUMCAP, this);
    m_sum.SubclassDlgItem(IDC_SUM, this);

    m_font12.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"宋体");
    m_font24.CreateFont(24, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"微软雅黑");
    m_couponNo.SetFont(&m_font24);
    m_sumCap.SetTextFont(&m_font24);
    m_sum.SetTextFont(&m_font24);
    m_sum.SetTextColor(RGB(30, 131, 53));
    m_add.SetRedBtn(1);
    m_close.SetBackgroundImage(L"\\images\\main\\touchscpos\\close_normal.png", L"\\images\\main\\touchscpos\\close_on.png",
                               L"\\images\\main\\touchscpos\\close_down.png");

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(28);
    const struct {
        const wchar_t* title;
        int fmt;
    } cols[] = {{L"行号", LVCFMT_CENTER}, {L"券号", LVCFMT_LEFT},  {L"金额", LVCFMT_RIGHT},
                {L"备注", LVCFMT_LEFT},   {L"操作", LVCFMT_LEFT}, {L"FileKey", LVCFMT_LEFT}};
    // Inserted with no width; Layout shares out the space once the size of the list is known.
    for (int i = 0; i < 6; ++i) m_list.InsertColumn(i, cols[i].title, cols[i].fmt, 0);

    m_keypad.Create(this, IDC_KEYPAD);
    // A size message can arrive while the window is being created, before its controls exist, and
    // OnSize ignores it until this is set. Layout is therefore called once by hand.
    m_ready = true;
    Layout();
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
    m_couponNo.SetFocus();
    return FALSE;
}

void CSaleTouchSCCoupon::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (m_ready) Layout();
}

void CSaleTouchSCCoupon::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    m_noCap.MoveWindow(10, 31, 40, 30);
    m_couponNo.MoveWindow(52, 31, 270, 30);
    m_add.MoveWindow(330, 31, 60, 30);
    m_import.MoveWindow(w - 90, 31, 80, 30);
    // In a client of 560 by 360 the list runs from 10 to 380, so it is 370 wide and lw is 354. The
    // number column gets 35% of that, 123 after truncation, and the last column's 0 hides it. The
    // keypad starts at 390, leaving a gap of 10.
    const CRect list(10, 71, w - 180, h - 10);
    m_list.MoveWindow(list);
    const double widths[] = {0.08, 0.35, 0.2, 0.2, 0.15, 0};
    const int lw = list.Width() - 16;
    for (int i = 0; i < 6; ++i) m_list.SetColumnWidth(i, static_cast<int>(lw * widths[i]));
    m_keypad.MoveWindow(w - 170, 70, 160, 213);
    m_sumCap.MoveWindow(w - 172, 290, 78, 30);
    m_sum.MoveWindow(w - 94, 290, 86, 30);
    m_close.MoveWindow(w - 47, 0, 47, 24);
    Invalidate();
}

void CSaleTouchSCCoupon::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    CVelImage* back = CVelImageMgr::GetInstance()->GetImage(L"\\images\\main\\touchscpos\\touchpos_rec_bk.png");
    if (back && back->IsValid()) back->Draw9grid(dc.GetSafeHdc(), rc, CRect(10, 30, 10, 70));
    dc.FillSolidRect(CRect(0, 0, rc.right, 30), vel::touchpos::kTouchTitleBand);
    // Covers the picture again except for a one-pixel edge at the left, right and bottom, which
    // serves as the frame. If the picture is missing, the edge is simply white.
    dc.FillSolidRect(CRect(1, 30, rc.right - 1, rc.bottom - 1), RGB(255, 255, 255));
    CFont* old = dc.SelectObject(&m_font12);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    CRect title(30, 8, rc.right - 30, 22);
    dc.DrawText(L"Brenmora-结账", &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // The old font goes back before the device context is released, so m_font12 is not left
    // selected in it.
    dc.SelectObject(old);
}

void CSaleTouchSCCoupon::Tip(const wchar_t* text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

// Gives 0 before the list window exists, so the loops over the rows do nothing then.
int CSaleTouchSCCoupon::GetRowCount() const { return m_list.GetSafeHwnd() ? m_list.GetItemCount() : 0; }

CString CSaleTouchSCCoupon::GetCouponAmount() const
{
    CString s;
    s.Format(L"%.02lf", m_dTotal);
    return s;
}

// Rows come in list order, newest first, since OnAdd inserts at the top. A row without a number is
// still returned, but its amount is left unset.
std::vector<vel::touchpos::TouchCouponRow> CSaleTouchSCCoupon::GetCouponRows() const
{
    std::vector<vel::touchpos::TouchCouponRow> rows;
    for (int i = 0; i < GetRowCount(); ++i) {
        vel::touchpos::TouchCouponRow row;
        row.strCouponNo = m_list.GetItemText(i, kCouponColNo);
        if (!row.strCouponNo.IsEmpty()) row.strAmount = m_list.GetItemText(i, kCouponColAmount);
        rows.push_back(row);
    }
    return rows;
}

// Starts from zero and adds the cells as shown, so "20.00" and "5.50" give "25.50" and no error
// builds up over many changes. An empty cell counts as 0.
void CSaleTouchSCCoupon::Recount()
{
    m_dTotal = 0;
    for (int i = 0; i < GetRowCount(); ++i) m_dTotal += std::wcstod(m_list.GetItemText(i, kCouponColAmount), nullptr);
    m_sum.SetWindowTextW(GetCouponAmount());
}

// Every check comes before the first change to the list. A refused coupon therefore leaves rows
// and total untouched, and its number stays in the box for correction.
void CSaleTouchSCCoupon::OnAdd()
{
    const CString no = m_couponNo.GetWindowStr();
    if (no.IsEmpty()) {
        Tip(L"优惠券号不能为空！");
        return;
    }
    struct {
        bool found = false;
        CString billCode, start, end, amount;
    } coupon;
    {
        // The inner block ends the query before a tip or question can appear, so no statement
        // stays open while the user decides.
        CppSQLite3Query q = CCustomerBLL().GetCouponsInfo(no);
        // A result without columns skips the loop and counts as not found. If several records
        // match, the last one read supplies the values.
        if (q.numFields() > 0)
            for (; !q.eof(); q.nextRow()) {
                coupon.found = true;
                coupon.billCode = q.getStringField(L"BillCode", L"");
                coupon.start = q.getStringField(L"StartDate", L"");
                coupon.end = q.getStringField(L"EndDate", L"");
                coupon.amount = CUtil::GetFormatString(q.getFloatField(L"Amount", 0.0), 2, 0);
            }
    }
    if (!coupon.found) {
        Tip(L"该优惠券不存在！");
        return;
    }
    // A coupon spends once: neither a bill's nor a second row of this list.
    bool listed = false;
    // Adding a row writes nothing to the database, so the bill code cannot reveal a coupon already
    // entered here; the list itself has to be searched.
    for (int i = 0; i < GetRowCount() && !listed; ++i) listed = m_list.GetItemText(i, kCouponColNo) == no;
    if (!coupon.billCode.IsEmpty() || listed) {
        Tip(L"优惠券已经使用！");
        return;
    }
    if (!coupon.end.IsEmpty() || !coupon.start.IsEmpty()) {
        const COleDateTime now = COleDateTime::GetCurrentTime();
        const wchar_t* question = nullptr;
        if (now > CUtil::CString2COleDateTime(coupon.end))
            question = L"该优惠券已经过期，是否继续使用？";
        else if (now < CUtil::CString2COleDateTime(coupon.start))
            question = L"该优惠券还没有生效，是否继续使用？";
        // The dates only raise a question, they do not forbid the coupon. Any answer but 1 leaves
        // everything as it was.
        if (question && ShowMessageBox(question, 32, 4, this) != 1) return;
    }
    // Row 0 is the new row for all the calls below; the older ones move down by one.
    m_list.InsertItem(0, L"1");
    m_list.SetItemText(0, kCouponColNo, no);
    m_list.SetItemText(0, kCouponColAmount, coupon.amount);
    m_list.SetItemText(0, kCouponColEnd, coupon.end);
    // A click on this cell comes back as WM_LIST_LINK and ends in OnDeleteRow.
    m_list.SetLinkItemText(0, kCouponColLink, L"删除", 1);
    m_list.SetItemText(0, kCouponColKey, L"");
    // Has to follow the amount cell, or the total would miss this coupon.
    Recount();
    m_couponNo.SetWindowTextW(L"");
    m_couponNo.SetFocus();
}

void CSaleTouchSCCoupon::OnDeleteRow(int nRow)
{
    // The row number arrives in a message, so one that is no longer in the list is ignored. Once
    // deleted, the same coupon can be entered again.
    if (nRow < 0 || nRow >= GetRowCount()) return;
    m_list.DeleteItem(nRow);
    Recount();
}

LRESULT CSaleTouchSCCoupon::OnListLink(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<int>(lParam) == kCouponColLink) OnDeleteRow(static_cast<int>(wParam));
    return 0;
}

LRESULT CSaleTouchSCCoupon::OnReport(WPARAM, LPARAM)
{
    // SendMessage returns only after the parent has handled it, so the parent can read the total
    // during the call. For an owned pop-up GetParent gives the owner.
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_COUPON_CHANGED, 0, 0);
    return 0;
}

void CSaleTouchSCCoupon::OnImport()
{
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5030, 101, 14);
}

void CSaleTouchSCCoupon::OnClose()
{
    // Reported before hiding, so the parent has dealt with the total by the time the window
    // disappears.
    OnReport(0, 0);
    ShowWindow(SW_HIDE);
}

BOOL CSaleTouchSCCoupon::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // Swallowed because Esc would otherwise become IDCANCEL, which is mapped to OnClose.
        if (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_F1) return TRUE;
        // Enter adds the typed number wherever the focus is, even on the import or close button.
        if (pMsg->wParam == VK_RETURN) {
            OnAdd();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}
