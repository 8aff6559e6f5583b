/*
 * Runs a cashier page: it builds the window, collects sale lines in a list control, takes payment,
 * and saves, prints, holds or resumes the bill. The list cells, including zero-width columns, are
 * the bill's working storage: totals, merging, repricing, saving and holding all read them back as
 * text. Scanned codes, picked names and top sellers meet in AddProductLine, which merges into an
 * existing row or appends one and then has UpdateTotals recompute the sums. Checkout runs
 * TakePayment first, which copies the dialog's result into members, and then SaveCashierBill,
 * which reads those members and the cells. NewBill resets the page and must run before another
 * bill is loaded into it.
 */
#include "SalePosBill.h"

#include "ComHelper.h"
#include "CustomerApp.h"
#include "DBAdapter.h"
#include "Menu.h"
#include "PaintDC.h"
#include "PosCashierList.h"
#include "PosCheckoutSave.h"
#include "PosLineEdit.h"
#include "PosSaleLines.h"
#include "SalePosBillDialogs.h"
#include "SalePosReceiveDlg.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImageMgr.h"
#include "salebill/CustSalePBTempListDlg.h"

#include <cmath>
#include <cwchar>
#include <utility>


namespace {

// One list column. The share is a fraction of the list width, applied in OnSize; a share of 0
// keeps the column out of sight while its cells still hold data for the bill.
struct PosColumn {
    const wchar_t* title;
    double share;
    int format;
};
// Indexed by column number, so an entry's position must agree with the COL_ constants. The shares
// add up to 0.98, which leaves a little of the width free. In a client area 1000 wide the list is
// 980 wide, and the 0.20 column gets 196 pixels.
const PosColumn kPosColumns[vel::pos::COL_COUNT_ALL] = {
    {L"行号", 0.06, LVCFMT_CENTER},   {L"货品", 0.20, LVCFMT_LEFT},      {L"属性/条码", 0.14, LVCFMT_LEFT},
    {L"基本数量", 0, LVCFMT_LEFT},     {L"数量", 0.11, LVCFMT_RIGHT},     {L"数量", 0, LVCFMT_LEFT},
    {L"数量", 0.04, LVCFMT_CENTER},   {L"换算率", 0, LVCFMT_LEFT},       {L"基本单价", 0, LVCFMT_LEFT},
    {L"单价", 0, LVCFMT_RIGHT},       {L"折后价", 0.12, LVCFMT_RIGHT},   {L"折扣率", 0.07, LVCFMT_RIGHT},
    {L"金额", 0.12, LVCFMT_RIGHT},    {L"备注", 0.12, LVCFMT_LEFT},      {L"串号标志", 0, LVCFMT_LEFT},
    {L"串号", 0, LVCFMT_LEFT},        {L"ItemID", 0, LVCFMT_LEFT},       {L"ProdID", 0, LVCFMT_LEFT}};

// Tells the shared sale-line helpers which column of this list holds which value. The initializer
// is positional, so its order has to follow the fields of SaleLineColumns and not the order of the
// columns on screen.
const vel::pos::SaleLineColumns kPosSaleLineColumns{
    vel::pos::COL_PRODUCT, vel::pos::COL_PROPERTY, vel::pos::COL_BASEUNIT, vel::pos::COL_UNIT, vel::pos::COL_FACTOR,
    vel::pos::COL_BASECOUNT, vel::pos::COL_COUNT, vel::pos::COL_BASEPRICE, vel::pos::COL_PRICE, vel::pos::COL_RATE,
    vel::pos::COL_DISCPRICE, vel::pos::COL_AMOUNT, vel::pos::COL_REMARK, vel::pos::COL_ITEMID, vel::pos::COL_PRODID,
    vel::pos::COL_TYPEFLAG, vel::pos::COL_SNO};
// Stands in for a blank customer in a held bill. HoldBill writes it and LoadHeldBill turns it back
// into a blank, so both must use the same text.
const wchar_t kPosDefaultCustomer[] = L"默认客户";
// Totals smaller than this in absolute value count as zero at checkout; a negative total is not
// zero and passes that test.
constexpr double kPosMoneyTolerance = 1e-8;

using vel::pos::CellCount;
using vel::pos::CellMoney;
using vel::pos::CellNum;
using vel::pos::CellPrice;

// The 10 by 10 rectangle is only a placeholder, since OnSize positions the controls. WS_VISIBLE is
// always added, so a control that must start hidden cannot be built with this helper; the IDC_QTY
// entry is therefore written out in full.
DialogItem PosItem(const wchar_t* cls, const wchar_t* text, UINT id, DWORD style = 0, DWORD ex = 0)
{
    return {cls, text, id, CRect(0, 0, 10, 10), DWORD{WS_CHILD | WS_VISIBLE} | style, ex};
}

} // namespace

CSalePosBill::CSalePosBill() : CCustPluginDlg(IDD)
{
    m_totalFont.CreateFont(24, 0, 0, 0, 400, FALSE, FALSE, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, L"微软雅黑");
    MapCommand(IDC_CHECKOUT, &CSalePosBill::OnCheckout);
    MapCommand(IDC_CHECKOUTPRINT, &CSalePosBill::OnCheckoutPrint);
    MapCommand(IDC_TEMPLATES, &CSalePosBill::OnTemplateMenu);
    // The print templates share one handler for a whole range of command ids. OnTemplateChosen
    // receives the id itself and passes it to the printer object, so other commands of this page
    // must stay out of the range.
    MapCommandRange(vel::pos::CPosTicketPrinter::kFirstMenuID, 2000, &CSalePosBill::OnTemplateChosen);
    MapCommand(IDC_MEMBER, &CSalePosBill::OnMemberCustomer);
    MapCommand(IDC_MODCOUNT, &CSalePosBill::OnModifyCount);
    MapCommand(IDC_MODPRICE, &CSalePosBill::OnModifyPrice);
    MapCommand(IDC_DELETE, &CSalePosBill::DeleteSelectedLine);
    MapCommand(IDC_PRODLIST, &CSalePosBill::OnProductList);
    MapCommand(IDC_SALELIST, &CSalePosBill::OnSaleList);
    MapCommand(IDC_CLEAR, &CSalePosBill::OnClearScreen);
    MapCommand(IDC_HOLD, &CSalePosBill::OnHoldBill);
    MapCommand(IDC_RESUME, &CSalePosBill::OnResumeBill);
    MapCommand(IDC_NAMEMODE, &CSalePosBill::OnNameMode);
    MapCommand(IDC_CODEMODE, &CSalePosBill::OnBarcodeMode);
    MapControl(STN_CLICKED, IDC_TOP1, &CSalePosBill::OnTopSeller1);
    MapControl(STN_CLICKED, IDC_TOP2, &CSalePosBill::OnTopSeller2);
    MapControl(EN_CHANGE, IDC_QTY, &CSalePosBill::OnQtyEditChange);
    MapControl(EN_KILLFOCUS, IDC_QTY, &CSalePosBill::OnQtyEditKillFocus);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CSalePosBill::OnNumberEditDone);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CSalePosBill::OnListCellClick);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSalePosBill::OnListCellClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CSalePosBill::OnListCellDblClick);
    MapMessage(CVelSelectWnd::MSG_PICK, &CSalePosBill::OnProductPicked);
    MapMessage(MSG_SYNC_TOTALS_ROW, &CSalePosBill::OnSyncTotalsRow);
}

// Blanks the pole display so that it does not go on showing the last price or total after the page
// is gone.
CSalePosBill::~CSalePosBill() { m_pole.Clear(); }

DialogTemplate CSalePosBill::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 600);
    t.inPixels = true;
    // A child page, not a popup. WS_CLIPCHILDREN keeps the full background fill in OnPaint from
    // drawing over the controls.
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    const DWORD btn = WS_TABSTOP | BS_OWNERDRAW;
    t.items = {PosItem(L"STATIC", L"日期：", IDC_DATECAP), PosItem(L"STATIC", L"", IDC_DATE),
               PosItem(L"STATIC", L"流水号：", IDC_SERIALCAP), PosItem(L"STATIC", L"", IDC_SERIAL),
               PosItem(L"STATIC", L"会员(客户)：", IDC_CUSTCAP), PosItem(L"STATIC", L"", IDC_CUST),
               PosItem(L"BUTTON", L"选名称", IDC_NAMEMODE, btn), PosItem(L"BUTTON", L"扫条码", IDC_CODEMODE, btn),
               PosItem(L"EDIT", L"", IDC_CODE, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
               PosItem(L"STATIC", L"", IDC_TOP1, SS_NOTIFY), PosItem(L"STATIC", L"", IDC_TOP2, SS_NOTIFY),
               PosItem(L"BUTTON", L"清屏(F12)", IDC_CLEAR, btn), PosItem(L"BUTTON", L"本单挂起(&S)", IDC_HOLD, btn),
               PosItem(L"BUTTON", L"挂单列表(&L)", IDC_RESUME, btn),
               {L"EDIT", L"", IDC_QTY, CRect(0, 0, 10, 10), WS_CHILD | ES_AUTOHSCROLL | ES_RIGHT, WS_EX_CLIENTEDGE},
               PosItem(L"STATIC", L"总金额：", IDC_TOTALCAP), PosItem(L"STATIC", L"", IDC_TOTAL),
               PosItem(L"BUTTON", L"结账(F9)", IDC_CHECKOUT, btn), PosItem(L"BUTTON", L"会员客户(F4)", IDC_MEMBER, btn),
               PosItem(L"BUTTON", L"修改数量(F6)", IDC_MODCOUNT, btn),
               PosItem(L"BUTTON", L"货品列表(F7)", IDC_PRODLIST, btn),
               PosItem(L"BUTTON", L"修改价格(F2)", IDC_MODPRICE, btn),
               PosItem(L"BUTTON", L"销售列表(F8)", IDC_SALELIST, btn),
               PosItem(L"BUTTON", L"删除所选(Del)", IDC_DELETE, btn),
               PosItem(L"BUTTON", L"结账打印(F5)", IDC_CHECKOUTPRINT, btn), PosItem(L"BUTTON", L"", IDC_TEMPLATES, btn)};
    return t;
}

// The order matters here: controls are attached before they are styled, the list gets its columns
// before NewBill clears it and resets the sums, and the layout runs last, when everything it moves
// exists.
BOOL CSalePosBill::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_hPluginWnd = m_hWnd;
    vel::pos::WriteCheckoutRecords(true);
    struct {
        CWnd* w;
        UINT id;
    } const items[] = {
        {&m_dateCap, IDC_DATECAP}, {&m_date, IDC_DATE},         {&m_serialCap, IDC_SERIALCAP},
        {&m_serial, IDC_SERIAL},   {&m_custCap, IDC_CUSTCAP},   {&m_cust, IDC_CUST},
        {&m_nameMode, IDC_NAMEMODE}, {&m_codeMode, IDC_CODEMODE}, {&m_code, IDC_CODE},
        {&m_top1, IDC_TOP1},       {&m_top2, IDC_TOP2},         {&m_clear, IDC_CLEAR},
        {&m_hold, IDC_HOLD},       {&m_resume, IDC_RESUME},     {&m_qty, IDC_QTY},
        {&m_totalCap, IDC_TOTALCAP}, {&m_total, IDC_TOTAL},     {&m_checkout, IDC_CHECKOUT},
        {&m_member, IDC_MEMBER},   {&m_modCount, IDC_MODCOUNT}, {&m_prodList, IDC_PRODLIST},
        {&m_modPrice, IDC_MODPRICE}, {&m_saleList, IDC_SALELIST}, {&m_delete, IDC_DELETE},
        {&m_checkoutPrint, IDC_CHECKOUTPRINT}, {&m_templates, IDC_TEMPLATES}};
    // Attaches the member objects to the windows created from the template. Until this has run the
    // members have no window handle, which is what OnSize tests for.
    for (const auto& it : items) it.w->SubclassDlgItem(it.id, this);

    m_pole.Open();

    for (vel::pos::CPosLabel* s : {&m_totalCap, &m_total}) {
        s->SetTextFont(&m_totalFont);
        s->SetTextColor(RGB(30, 131, 53));
    }
    for (CVelBtn* b : {&m_hold, &m_resume, &m_clear, &m_checkout, &m_modCount, &m_modPrice, &m_member, &m_delete,
                       &m_prodList, &m_saleList, &m_checkoutPrint, &m_templates})
        b->SetStaticMode();
    m_checkout.SetRedBtn(1);
    m_templates.SetLogoImage(L"\\images\\toolbar\\dropdown.png");

    // The name selector is not part of the template but is created here, so code that can run
    // earlier checks its handle first.
    m_select.Create(this, IDC_SELECT, 1, 1);
    m_select.SetWindowTextW(L"");
    const CString mode = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"POSPRODSELMODE", L"");
    // A missing setting and "1" both mean code entry (1); any other value means entry by name (0).
    // OnNameMode stores "2", which therefore reads back as 0.
    m_nEntryMode = mode == L"1" || mode.IsEmpty() ? 1 : 0;
    SkinModeButtons();
    // The product rows are read only when name entry is in use. A page that starts in code mode
    // leaves this to the first switch in OnNameMode.
    if (m_nEntryMode == 0) LoadSelectorRows();

    m_nameMode.SetButtonTip(L"按货品名称选择模式");
    m_codeMode.SetButtonTip(L"扫描货品条码选择模式");
    m_top1.SetLink(RGB(74, 154, 227));
    m_top2.SetLink(RGB(74, 154, 227));
    for (vel::pos::CPosLabel* l : {&m_dateCap, &m_date, &m_serialCap, &m_serial, &m_custCap, &m_cust, &m_top1, &m_top2,
                         &m_totalCap, &m_total})
        l->SetBackColor(RGB(248, 249, 254));

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, CRect(0, 0, 10, 10), this,
                  IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);
    // Columns start with width 0; OnSize gives them their real widths from the shares.
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.InsertColumn(c, kPosColumns[c].title, kPosColumns[c].format, 0);
    m_list.SetItemHeight(28);
    m_list.SetSortEnable(0);
    m_qty.SetPositiveNumber(1);
    m_qty.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_qty.ShowWindow(SW_HIDE);

    NewBill();
    CRect rc;
    GetClientRect(&rc);
    // Sizes that arrived before the controls were attached were ignored by OnSize, so the layout
    // is run once by hand with the current client area.
    OnSize(0, rc.Width(), rc.Height());
    // Held bills outlive the window: a cashier who closes the tab finds them again.
    // The scanner types into the code box (or the name selector) from the first
    // scan on: the page hands the focus it is given to the control focused here.
    if (m_nEntryMode == 1) m_code.SetFocus();
    else m_select.SetEditFocus();
    // FALSE tells the dialog manager that the focus has been set already; with TRUE it would move
    // it to the first tab stop.
    return FALSE;
}

// Brings buttons and entry fields in line with m_nEntryMode, so the mode has to be set before the
// call. The code box and the name selector occupy the same rectangle, and exactly one of them is
// shown.
void CSalePosBill::SkinModeButtons()
{
    CVelBtn& on = m_nEntryMode == 1 ? m_codeMode : m_nameMode;
    CVelBtn& off = m_nEntryMode == 1 ? m_nameMode : m_codeMode;
    on.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_down.png", L"\\images\\btn\\public\\redbtn_on.png",
                          L"\\images\\btn\\public\\redbtn_down.png");
    on.SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                    RGB(190, 190, 190));
    off.SetBackgroundImage(L"\\blank.png", L"\\blank.png", L"\\blank.png", L"\\blank.png", L"\\blank.png");
    off.SetTextColor(RGB(55, 126, 198), RGB(0, 0, 255), RGB(55, 126, 198), RGB(55, 126, 198), RGB(190, 190, 190));
    off.ShowWindow(SW_HIDE);
    off.ShowWindow(SW_SHOW);
    on.Invalidate();
    m_code.ShowWindow(m_nEntryMode == 1 ? SW_SHOW : SW_HIDE);
    if (m_select.m_hWnd) m_select.ShowWindow(m_nEntryMode == 1 ? SW_HIDE : SW_SHOW);
}

// Fills the selector with products that have none of four TypeFlag bits set. The four tests
// together equal a mask of 1824: a flag of 8 passes, while 40 (32 + 8) is left out because bit 32
// is set.
void CSalePosBill::LoadSelectorRows()
{
    CStringArray rows;
    CString filter;
    filter.Format(L" AND (TypeFlag&%d)=0 AND (TypeFlag&%d)=0 AND (TypeFlag&%d)=0 AND (TypeFlag&%d)=0 ", 32, 256, 512,
                  1024);
    CVelGetSelData::GetProdList(&CDBAdapter::GetInstance()->m_db, rows, filter);
    m_select.SetListData(rows);
}

int CSalePosBill::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR)
{
    // The only host command acted on here. The product list is dropped and read again once the
    // selector exists, whichever entry mode is active; every command returns 0.
    if (nCmd == 117 && m_select.m_hWnd) {
        CVelGetSelData::ClearProdList();
        LoadSelectorRows();
    }
    return 0;
}

void CSalePosBill::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    // The page is not yet shown or hidden while it is told so.
    PostMessage(MSG_SYNC_TOTALS_ROW, 0, 0);
}

LRESULT CSalePosBill::OnSyncTotalsRow(WPARAM, LPARAM)
{
    // Passes the page's visibility on to the list; 5 and 0 are the values of SW_SHOW and SW_HIDE.
    // IsWindowVisible also yields false when a parent is hidden, so a page on a hidden tab counts
    // as not shown.
    if (m_list.m_hWnd) m_list.SendMessage(CVelListCtrlBase::MSG_PAGE_SHOWN, IsWindowVisible() ? 5 : 0, 0);
    return 0;
}

void CSalePosBill::OnDestroy()
{
    // No retry can fire once the window is going away, so the timer is stopped and the records are
    // written once more directly.
    KillTimer(vel::pos::kMobileRecordsTimer);
    vel::pos::WriteCheckoutRecords();
    CDialog::OnDestroy();
    CVelCustomerApp::Get().RemovePluginItem(m_strFuncCode);
}

void CSalePosBill::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The first size messages come while the dialog is still being created, before the controls
    // are attached. A minimized window has no useful size, so the last layout is kept.
    if (!m_checkout.m_hWnd || nType == SIZE_MINIMIZED) return;
    const int L = 0, T = 0, R = cx, B = cy;
    // The three caption and value pairs share five units of width: 1.5, 1.5 and 2. The 70 pixels
    // taken off cover two gaps of 20 and the outer margins of 10 and 20.
    const int u = (R - L - 70) / 5;
    int x = L + 10;
    // Places a caption 80 wide and its value so that both together span the given units, then
    // moves x past them. With cx 1000, u is 186: the date value runs from 90 to 289, the next pair
    // starts at 309, and the third value ends at 980.
    auto pair = [&](CWnd& cap, CWnd& val, double units) {
        cap.MoveWindow(x, T + 20, 80, 16);
        const int from = x + 80;
        const int to = static_cast<int>(units * u + from - 80);
        val.MoveWindow(from, T + 20, std::max(0, to - from), 16);
        // In a very narrow window the computed right edge falls left of the value's start. The
        // value then gets width 0 and the next pair still starts beyond the caption.
        x = std::max(from, to) + 20;
    };
    pair(m_dateCap, m_date, 1.5);
    pair(m_serialCap, m_serial, 1.5);
    pair(m_custCap, m_cust, 2);
    m_nameMode.MoveWindow(L + 10, T + 51, 50, 25);
    m_codeMode.MoveWindow(L + 60, T + 51, 50, 25);
    m_code.MoveWindow(L + 110, T + 51, 230, 25);
    if (m_select.m_hWnd) m_select.MoveWindow(L + 110, T + 51, 230, 25);
    m_top1.MoveWindow(L + 350, T + 55, 75, 18);
    m_top2.MoveWindow(L + 435, T + 55, 75, 18);
    m_resume.MoveWindow(R - 90, T + 51, 80, 25);
    m_hold.MoveWindow(R - 175, T + 51, 80, 25);
    m_clear.MoveWindow(R - 255, T + 51, 75, 25);
    const int listW = R - L - 20;
    // The list ends 107 pixels above the bottom edge (80 - 187), which leaves room for the total
    // and the two button rows. The height is held at 0 or more for a very low window.
    m_list.MoveWindow(L + 10, T + 80, listW, std::max(0, B - T - 187));
    for (int c = 0; c < COL_COUNT_ALL; ++c)
        m_list.SetColumnWidth(c, static_cast<int>(kPosColumns[c].share * listW));
    m_totalCap.MoveWindow(L + 15, B - 60, 120, 25);
    m_total.MoveWindow(L + 135, B - 60, 200, 25);
    const int xs[4] = {R - 460, R - 350, R - 240, R - 130};
    CVelBtn* row1[4] = {&m_checkout, &m_modCount, &m_modPrice, &m_delete};
    CVelBtn* row2[3] = {&m_member, &m_prodList, &m_saleList};
    for (int i = 0; i < 4; ++i) row1[i]->MoveWindow(xs[i], B - 80, 100, 30);
    for (int i = 0; i < 3; ++i) row2[i]->MoveWindow(xs[i], B - 45, 100, 30);
    // Ends at R - 51, exactly where the template arrow begins, so the two look like one split
    // button.
    m_checkoutPrint.MoveWindow(R - 130, B - 45, 79, 30);
    m_templates.MoveWindow(R - 51, B - 45, 20, 30);
    Invalidate();
}

void CSalePosBill::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The white fill comes first because the skin images may be missing; the page then still has a
    // clean background. The bottom panel lies inside the area of the large frame, so it has to be
    // drawn after it.
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    if (CVelImage* top = images->GetImage(L"\\images\\salebill\\bill_top_bk.png"))
        top->Draw9grid(dc.GetSafeHdc(), CRect(rc.left + 10, rc.top + 10, rc.right - 10, rc.bottom - 10),
                       CRect(10, 10, 10, 10));
    if (CVelImage* bottom = images->GetImage(L"\\images\\customer\\common_top_bg.png"))
        bottom->Draw9grid(dc.GetSafeHdc(), CRect(rc.left + 10, rc.bottom - 85, rc.right - 10, rc.bottom - 13),
                          CRect(5, 5, 5, 5));
    dc.FillSolidRect(rc.left + 10, rc.top + 45, rc.Width() - 20, 1, RGB(202, 213, 231));
}

// ---- keys ----

BOOL CSalePosBill::PreTranslateMessage(MSG* pMsg)
{
    // WM_SYSKEYDOWN is included because Windows delivers F10 and Alt combinations that way and not
    // as WM_KEYDOWN.
    if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN) return CDialog::PreTranslateMessage(pMsg);
    switch (pMsg->wParam) {
    // Enter is consumed wherever the focus is, because the dialog would otherwise turn it into
    // IDOK or a default button press. Only in the code box does it do something: it enters the
    // typed or scanned code.
    case VK_RETURN:
        if (::GetFocus() == m_code.m_hWnd) {
            AddByCode();
            m_code.SetFocus();
        }
        return TRUE;
    // Swallowed so that the dialog does not translate Esc into IDCANCEL in the middle of a sale.
    case VK_ESCAPE: return TRUE;
    case VK_TAB:
    case VK_INSERT:
        m_code.SetFocus();
        return TRUE;
    case VK_UP:
    case VK_DOWN:
        // The arrow keys take the focus to the list, except while the cashier is in the name
        // selector's edit, which keeps it.
        if (::GetFocus() != m_select.GetEdit().m_hWnd) m_list.SetFocus();
        return CDialog::PreTranslateMessage(pMsg);
    default:
        // Keys not handled above are offered to the shared cashier function keys first; only those
        // it does not take go on to the dialog.
        if (vel::pos::RunCashierFunctionKey(*this, pMsg->wParam)) return TRUE;
        return CDialog::PreTranslateMessage(pMsg);
    }
}

void CSalePosBill::OnProductList() { HostCommand(101, Arg(L"FHPLB01"), Arg(L"")); }

void CSalePosBill::OnSaleList() { HostCommand(100, Arg(L"FKHXSL01")); }

// Also drops the link to a resumed held bill, because NewBill empties m_strResumedCode.
void CSalePosBill::OnClearScreen()
{
    NewBill();
    m_pole.Clear();
}

void CSalePosBill::OnNameMode()
{
    if (m_nEntryMode == 0) return;
    m_nEntryMode = 0;
    SkinModeButtons();
    // Rows already loaded are kept, so switching back and forth does not query the products again.
    if (m_select.GetItemCount() == 0) LoadSelectorRows();
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"POSPRODSELMODE", L"2");
}

void CSalePosBill::OnBarcodeMode()
{
    if (m_nEntryMode == 1) return;
    m_nEntryMode = 1;
    SkinModeButtons();
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"POSPRODSELMODE", L"1");
}

// ---- the list ----

int CSalePosBill::RowCount() const { return m_list.GetItemCount(); }

CString CSalePosBill::CellText(int row, int col) const { return m_list.GetCellText(row, col); }

// Copies a row with all its columns, the zero-width ones too, indexed by column number.
// LoadHeldBill writes the cells back by the same index.
vel::pos::CashierLine CSalePosBill::Line(int row) const
{
    vel::pos::CashierLine l(COL_COUNT_ALL);
    for (int c = 0; c < COL_COUNT_ALL; ++c) l[c] = CellText(row, c);
    return l;
}

void CSalePosBill::SetCell(int row, int col, const CString& text) { m_list.SetItemText(row, col, text); }

int CSalePosBill::ProductRows() const { return vel::pos::FilledListRows(m_list, COL_PRODUCT); }

int CSalePosBill::SelectedRow() { return vel::pos::SelectedListRow(m_list); }

void CSalePosBill::SelectRow(int row) { vel::pos::SelectListRow(m_list, row); }

void CSalePosBill::Tip(const CString& text, int displayMs) { vel::pos::CashierTip(this, text, displayMs); }

void CSalePosBill::LinePopup(int row, const CString& text) { vel::pos::CashierLinePopup(this, m_list, row, text); }

CString CSalePosBill::CustomerName() const
{
    CString s;
    m_cust.GetWindowText(s);
    return s;
}

// ---- new bill and totals ----

void CSalePosBill::NewBill()
{
    m_strTotalCount = L"0.00";
    m_strTotalAmount = L"0.00";
    m_strDiscount = L"0.00";
    m_strCash = L"0.00";
    m_total.SetWindowTextW(m_strTotalAmount);
    // The count editor sits over a row of the list, so it has to go before the rows are deleted.
    HideQtyEdit();
    m_list.SetRedraw(FALSE);
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    m_list.SetRedraw(TRUE);
    CString name1, name2;
    // The ids are emptied before the lookup, so a slot that gets no top seller stays blank and
    // AddTopSeller ignores a click on it.
    m_strTopProdID[0].Empty();
    m_strTopProdID[1].Empty();
    m_strTopItemID[0].Empty();
    m_strTopItemID[1].Empty();
    m_topSellers.Refresh(m_bll);
    m_topSellers.Get(0, m_strTopProdID[0], m_strTopItemID[0], name1);
    m_topSellers.Get(1, m_strTopProdID[1], m_strTopItemID[1], name2);
    m_top1.SetWindowTextW(name1);
    m_top2.SetWindowTextW(name2);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    CString date;
    date.Format(L"%d-%02d-%02d", now.GetYear(), now.GetMonth(), now.GetDay());
    m_date.SetWindowTextW(date);
    // The code is requested for the date just shown. The page displays only its last four
    // characters as the serial number, while m_strBillCode keeps the whole code for saving.
    m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(0, date, 0);
    m_serial.SetWindowTextW(m_strBillCode.Right(4));
    m_cust.SetWindowTextW(L"");
    // A fresh bill does not come from a held one. ResumeHeldBill relies on this order and sets the
    // code only after loading, which calls NewBill, is finished.
    m_strResumedCode.Empty();
    // Templates are loaded once and then kept, so a choice made by the cashier is not reset with
    // each bill.
    if (!m_printer.Loaded()) m_printer.LoadTemplates();
}

void CSalePosBill::UpdateTotals()
{
    // The sums are built anew from the cell texts instead of being adjusted, so they match the
    // rows shown after any edit, merge or deletion. Rows without a product name are left out.
    double count = 0, amount = 0;
    for (int r = 0; r < RowCount(); ++r) {
        if (CellText(r, COL_PRODUCT).IsEmpty()) continue;
        count += CellNum(CellText(r, COL_COUNT));
        amount += CellNum(CellText(r, COL_AMOUNT));
    }
    m_strTotalCount = CellCount(count);
    m_strTotalAmount = CellMoney(amount);
    // The sum bar is written in four steps: painted once, with the list.
    m_list.SetRedraw(FALSE);
    m_list.ClearSumList();
    m_list.SetSumText(0, L"合计", RGB(60, 60, 60), 0, LVCFMT_CENTER);
    m_list.SetSumText(COL_COUNT, m_strTotalCount, RGB(60, 60, 60), 0, LVCFMT_RIGHT);
    m_list.SetSumText(COL_AMOUNT, m_strTotalAmount, RGB(60, 60, 60), 0, LVCFMT_RIGHT);
    m_list.SetRedraw(TRUE);
    m_total.SetWindowTextW(m_strTotalAmount);
    // Setting a timer that is already running restarts it, so during quick scanning the pole
    // display keeps the unit price and changes to the total only 3 seconds after the last change.
    SetTimer(TIMER_TOTAL, 3000, nullptr);
}

void CSalePosBill::OnTimer(UINT_PTR nIDEvent)
{
    // Every timer here is stopped as soon as it fires and so works once; only the records timer is
    // started again, with the retry interval, while WriteCheckoutRecords returns nonzero.
    KillTimer(nIDEvent);
    if (nIDEvent == TIMER_TOTAL) m_pole.Show(L"总计", m_strTotalAmount);
    else if (nIDEvent == TIMER_CLEAR) m_pole.Clear();
    else if (nIDEvent == vel::pos::kMobileRecordsTimer && vel::pos::WriteCheckoutRecords())
        SetTimer(nIDEvent, vel::pos::kMobileRecordsRetryMs, nullptr);
}

// ---- in-place count ----

void CSalePosBill::HideQtyEdit()
{
    // Called from many places, often with no editor open; the list is repainted only when a
    // visible editor was really hidden.
    if (m_qty.m_hWnd && m_qty.IsWindowVisible()) {
        m_qty.ShowWindow(SW_HIDE);
        m_list.Invalidate();
    }
}

// Opens the count editor only for a click on the count cell of a row that has a product; a click
// elsewhere in the list closes it. wParam is the row and lParam the column.
LRESULT CSalePosBill::OnListCellClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (row < 0 || row >= RowCount() || col != COL_COUNT || CellText(row, COL_PRODUCT).IsEmpty()) {
        HideQtyEdit();
        return 0;
    }
    // Recorded before the editor opens, because putting text into an edit control raises EN_CHANGE
    // and the change handler must already find the right row.
    m_nQtyRow = row;
    vel::pos::ShowCountEdit(this, m_list, m_qty, row, col);
    return 0;
}

void CSalePosBill::OnQtyEditChange() { vel::pos::CashierLineEdit::CountTyped(*this, kPosSaleLineColumns); }

void CSalePosBill::OnQtyEditKillFocus() { HideQtyEdit(); }

LRESULT CSalePosBill::OnNumberEditDone(WPARAM wParam, LPARAM)
{
    if (static_cast<int>(wParam) == IDC_QTY) HideQtyEdit();
    return 0;
}

LRESULT CSalePosBill::OnListCellDblClick(WPARAM, LPARAM lParam)
{
    HideQtyEdit();
    ModifyLine(static_cast<int>(lParam) == COL_PRICE ? 2 : 1);
    return 0;
}

// ---- line entry ----

void CSalePosBill::AddPartsOrProduct(float fCount)
{
    // A product with a parts list is not sold as a line of its own: its parts are entered in its
    // place, each with its own count times fCount. A part with count 2 and fCount 1 is entered
    // with 2.
    if (m_bll.IsProdBomItem(m_strProdID, m_strItemID)) {
        CppSQLite3Query parts = m_bll.GetProdBomListQ(m_strProdID, m_strItemID);
        struct Part {
            CString prod, item, code;
            double count;
        };
        // The parts are copied out and the query is finalized before any line is added, since
        // adding lines runs further queries and the loop below overwrites the ids the query was
        // opened with.
        std::vector<Part> list;
        for (; parts.numFields() > 0 && !parts.eof(); parts.nextRow())
            list.push_back({parts.getStringField(L"RelProdID", L""), parts.getStringField(L"RelProdItemID", L""),
                            parts.getStringField(L"ProdCode", L""), parts.getFloatField(L"NumCount", 0.0)});
        parts.finalize();
        for (const Part& p : list) {
            // AddProductLine takes its product from these members: the code in code mode, the two
            // ids in name mode. All three are set so that either mode finds the part.
            m_strProdID = p.prod;
            m_strItemID = p.item;
            m_strCode = p.code;
            AddProductLine(static_cast<float>(p.count) * fCount);
        }
        return;
    }
    AddProductLine(fCount);
}

void CSalePosBill::AddByCode()
{
    m_strCode = m_code.GetWindowStr();
    m_strCode.Trim();
    // A code that finds nothing must not add what the last one found.
    m_strProdID.Empty();
    m_strItemID.Empty();
    try {
        // The ids found here serve the parts-list check. For a plain product in code mode
        // AddProductLine looks the product up again by m_strCode.
        m_bll.GetProdIDByCode(m_strCode, m_strProdID, m_strItemID);
        AddPartsOrProduct(1);
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
    }
    m_code.SetFocus();
}

LRESULT CSalePosBill::OnProductPicked(WPARAM wParam, LPARAM lParam)
{
    // The picked text comes as a pointer in wParam and the control id in lParam; messages from
    // another selector are ignored.
    if (static_cast<int>(lParam) != IDC_SELECT) return 0;
    m_strProdID.Empty();
    m_strItemID.Empty();
    const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (text.IsEmpty()) return 0;
    CWaitCursorScope wait;
    const int mode = m_nEntryMode;
    // The picked rows carry ids and no code, so name mode is forced for the lookup in
    // AddProductLine and the cashier's mode is put back after the loop.
    m_nEntryMode = 0;
    int start = 0;
    // Rows are separated by "~", fields by "|". Tokenize sets start to -1 when nothing is left,
    // which ends the loop.
    for (CString row = text.Tokenize(L"~", start); start >= 0 || !row.IsEmpty(); row = text.Tokenize(L"~", start)) {
        CStringArray fields;
        CUtil::splitString(row, '|', fields);
        // The item id is field 7 and the product id field 8, counted from 0, so a row needs at
        // least nine fields. From "a|b|c|d|e|f|g|I1|P1" the item is I1 and the product P1; shorter
        // rows are skipped.
        if (fields.GetSize() > 8) {
            m_strItemID = fields[7];
            m_strProdID = fields[8];
            // Caught for each row, so a database error on one picked product is logged and the
            // remaining ones are still entered.
            try {
                AddPartsOrProduct(1);
            } catch (CppSQLite3Exception& e) {
                CSuperLog::WriteLog(e.errorMessage(), 1, true);
            }
        }
        if (start < 0) break;
    }
    m_nEntryMode = mode;
    m_select.SetWindowTextW(L"");
    return 0;
}

void CSalePosBill::AddTopSeller(int n)
{
    if (m_strTopProdID[n].IsEmpty()) return;
    const int mode = m_nEntryMode;
    // Top sellers are known by their ids, so the lookup must not go by the code box, whatever mode
    // is active.
    m_nEntryMode = 0;
    m_strProdID = m_strTopProdID[n];
    m_strItemID = m_strTopItemID[n];
    try {
        AddProductLine(1);
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
    }
    // The cashier's chosen entry mode stays in force for the next scan.
    m_nEntryMode = mode;
}

// Common end of all entry paths. It finds the product by code or ids depending on m_nEntryMode,
// determines price and discount, asks for serial numbers if needed, then merges into an equal line
// or appends a new one. An empty code in code mode does nothing.
void CSalePosBill::AddProductLine(float fCount)
{
    const bool barcode = m_nEntryMode == 1;
    if (barcode && m_strCode.IsEmpty()) return;
    // Starts as no discount; CustomerPriceOf receives it along with the customer and the product,
    // and its value afterwards is used as a percentage.
    CString rate = L"100.00";
    const CString cust = CustomerName();
    bool scale = false;
    double weight = 0;
    CString sno;
    int snoCount = 0;

    CppSQLite3Query prod = barcode ? vel::pos::ProductOfCode(m_bll, m_strCode, scale, weight)
                                   : m_bll.GetProdByIDQ(m_strProdID, m_strItemID);
    auto finish = [&] {
        const int last = RowCount() - 1;
        SelectRow(last);
        m_code.SetWindowTextW(L"");
    };
    if (prod.eof()) {
        CString text;
        if (barcode) text.Format(L"名称或条码为【%s】的数据不存在！", m_strCode.GetString());
        else text = L"所选货品不存在！";
        Tip(text, 500);
        finish();
        return;
    }
    const CString prodID = prod.getStringField(L"ProdID", L"");
    const CString itemID = prod.getStringField(L"ProdItemID", L"");
    const double custPrice = vel::pos::CustomerPriceOf(m_bll, cust, prodID, itemID, rate);
    const int typeFlag = prod.getIntField(L"TypeFlag", 0);
    // Bit 8 marks goods sold by serial number. Without serials no line is made, and the method
    // returns before the list has been touched.
    if ((typeFlag & 8) && !vel::pos::AskSerials(this, sno, snoCount)) {
        Tip(L"串号不能为空！请重新扫描货品。");
        return;
    }
    CString flag;
    flag.Format(L"%d", typeFlag);
    const double salePrice = prod.getFloatField(L"SalePrice", 0.0);
    const double rateValue = CellNum(rate);
    // Goods from a scale code are not merged, so each weighing keeps its own line. The price
    // passed on is the discounted one: 20 at a rate of 90 gives 18, and without a customer price
    // it is 0, which makes MergeIntoLine use the sale price.
    if (!scale && MergeIntoLine(prod, fCount, custPrice * rateValue / 100.0)) {
        UpdateTotals();
        finish();
        return;
    }
    const int row = RowCount();
    // Without a positive customer price the line falls back to the product's sale price at 100
    // percent.
    const bool withPrice = custPrice > 0;
    CString qtyText;
    const double qty = vel::pos::NewLineCount(scale, weight, typeFlag, snoCount, fCount, qtyText);
    CString no;
    no.Format(L"%d", row + 1);
    // The row is written cell by cell: one repaint at the end, not one per cell.
    m_list.SetRedraw(FALSE);
    m_list.InsertItem(row, no);
    SetCell(row, COL_PRODUCT, prod.getStringField(L"ProdName", L""));
    const CString skuVal = prod.getStringField(L"SKUVal", L"");
    const CString code = prod.getStringField(L"ProdCode", L"");
    if (!skuVal.IsEmpty()) {
        CString s;
        s.Format(L"%s %s", CUtil::GetProdSKUValSpeed(skuVal).GetString(), code.GetString());
        SetCell(row, COL_PROPERTY, s);
    } else {
        SetCell(row, COL_PROPERTY, code);
    }
    SetCell(row, COL_BASECOUNT, qtyText);
    SetCell(row, COL_COUNT, qtyText);
    const CString unit = prod.getStringField(L"UnitName", L"");
    SetCell(row, COL_BASEUNIT, unit);
    SetCell(row, COL_UNIT, unit);
    // A new line is entered in the base unit, so the factor is 1 and count and base count start
    // out equal.
    SetCell(row, COL_FACTOR, L"1.00");
    double amount;
    // Example: a customer price of 20 with rate 90.00 and quantity 3 stores price 20, rate
    // "90.00%", discounted price 18 and amount 54. The amount is calculated from the unrounded
    // price and formatted only when it is stored.
    if (withPrice) {
        const CString p = CellPrice(custPrice);
        SetCell(row, COL_BASEPRICE, p);
        SetCell(row, COL_PRICE, p);
        SetCell(row, COL_DISCPRICE, CellPrice(custPrice * rateValue / 100.0));
        SetCell(row, COL_RATE, rate + L"%");
        amount = custPrice * rateValue / 100.0 * qty;
    } else {
        const CString p = CellPrice(salePrice);
        SetCell(row, COL_BASEPRICE, p);
        SetCell(row, COL_PRICE, p);
        SetCell(row, COL_DISCPRICE, p);
        SetCell(row, COL_RATE, L"100.00%");
        // Weighed and serial goods use the sale price as stored in the product; other goods use
        // the formatted price, so that their amount equals the price shown times the quantity.
        amount = (scale || (typeFlag & 8)) ? salePrice * qty : CellNum(p) * qty;
    }
    SetCell(row, COL_AMOUNT, CellMoney(amount));
    SetCell(row, COL_REMARK, prod.getStringField(L"Remark", L"") + L" " + sno);
    SetCell(row, COL_TYPEFLAG, flag);
    SetCell(row, COL_SNO, sno);
    // Both ids are needed later: MergeIntoLine compares them to recognize the same product, and
    // the column map hands them to the saving and repricing helpers.
    SetCell(row, COL_ITEMID, itemID);
    SetCell(row, COL_PRODID, prodID);
    m_list.SetRedraw(TRUE);
    m_pole.Show(L"单价", CellText(row, COL_DISCPRICE));
    // Must follow the amount cell, because the totals are read from the cells. It also starts the
    // timer that later replaces the unit price on the pole display.
    UpdateTotals();
    finish();
}

// Adds the count to the first line with the same product, item and discounted price and returns 1,
// or returns 0 when the caller has to append a line. Serial goods never merge, since each line
// carries its own serial numbers.
int CSalePosBill::MergeIntoLine(CppSQLite3Query& prod, double dCount, double dDiscPrice)
{
    if (RowCount() == 0 || (prod.getIntField(L"TypeFlag", 0) & 8)) return 0;
    if (dDiscPrice <= 0) dDiscPrice = prod.getFloatField(L"SalePrice", 0.0);
    const CString key = prod.getStringField(L"ProdID", L"") + L"-" + prod.getStringField(L"ProdItemID", L"");
    for (int r = 0; r < RowCount(); ++r) {
        if (CellText(r, COL_PRODID) + L"-" + CellText(r, COL_ITEMID) != key) continue;
        // The price is part of the match: a product already listed at 18 gets a second line when
        // it is now sold at 20, so neither price is lost.
        if (std::fabs(CellNum(CellText(r, COL_DISCPRICE)) - dDiscPrice) >= 1e-9) continue;
        const CString count = CellCount(CellNum(CellText(r, COL_COUNT)) + dCount);
        m_list.SetRedraw(FALSE);
        SetCell(r, COL_BASECOUNT, CellCount(CellNum(CellText(r, COL_BASECOUNT)) + dCount));
        SetCell(r, COL_COUNT, count);
        // Calculated from the new count and the line's own price, not added to the old amount: a
        // line of 2 at 18 that receives 1 more becomes 3 and 54.
        SetCell(r, COL_AMOUNT, CellMoney(CellNum(count) * CellNum(CellText(r, COL_DISCPRICE))));
        m_list.SetRedraw(TRUE);
        m_pole.Show(L"单价", CellText(r, COL_DISCPRICE));
        return 1;
    }
    return 0;
}

void CSalePosBill::ModifyLine(int nMode) { vel::pos::CashierLineEdit::Modify(*this, nMode, kPosSaleLineColumns); }

void CSalePosBill::DeleteSelectedLine() { vel::pos::CashierLineEdit::DeleteSelected(*this, COL_ROWNO, [](int) {}); }

void CSalePosBill::OnMemberCustomer() { vel::pos::CashierLineEdit::ChooseMember(*this); }

// Applies the current customer's prices to the lines already entered. With no customer the prices
// stay as they are. The helper changes cells only, so the totals have to be recomputed afterwards.
void CSalePosBill::RepriceLines()
{
    const CString cust = CustomerName();
    if (cust.IsEmpty()) return;
    vel::pos::RepriceSaleLines(
        m_bll, cust, RowCount(), [this](int r, int c) { return CellText(r, c); },
        [this](int r, int c, const CString& text) { SetCell(r, c, text); }, kPosSaleLineColumns);
    UpdateTotals();
}

// ---- checkout ----

std::vector<std::vector<CString>> CSalePosBill::SaleLines() const
{
    return vel::pos::BuildSaleLines(
        RowCount(), [this](int r, int c) { return CellText(r, c); }, kPosSaleLineColumns);
}

// Checks privilege and amount, runs the payment dialog and stores its result. PAY_STOPPED means a
// check refused the checkout, PAY_CANCELLED that the cashier left the dialog, and only
// PAY_ACCEPTED allows saving.
int CSalePosBill::TakePayment()
{
    HideQtyEdit();
    HostCommand(106, Arg(L"011002"));
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"011002")) {
        Tip(L"您没有权限，请联系管理员！");
        return PAY_STOPPED;
    }
    if (std::fabs(CellNum(m_strTotalAmount)) < kPosMoneyTolerance) {
        Tip(L"单据金额为零，不能结账！");
        return PAY_STOPPED;
    }
    CSalePosReceiveDlg dlg(this);
    dlg.SetBillAmount(m_strTotalAmount);
    if (dlg.DoModal() != IDOK) return PAY_CANCELLED;
    vel::pos::CashierPayment pay;
    pay.cash = dlg.GetCashAmount();
    pay.discount = dlg.GetDiscountAmount();
    pay.cardPay = dlg.m_strCardPay;
    pay.cardID = dlg.m_strCardID;
    pay.changeToCard = dlg.m_bChangeToCard;
    pay.change = dlg.m_strChange;
    pay.bankCard = dlg.m_bBankCard;
    pay.posAccID = dlg.m_strPosAccID;
    pay.posAccName = dlg.m_strPosAccName;
    SetPayment(pay);
    // A bank-card payment has to be booked to a bound account, so the sale is stopped here, before
    // anything is saved, if the dialog supplied none.
    if (m_bBankCard && m_strPosAccID.IsEmpty()) {
        Tip(L"您未设置刷卡绑定账户，请到资金->账户列表->详情设置！");
        return PAY_STOPPED;
    }
    return PAY_ACCEPTED;
}

void CSalePosBill::SetPayment(const vel::pos::CashierPayment& pay)
{
    m_strCash = pay.cash;
    m_strDiscount = pay.discount;
    m_strCardPay = pay.cardPay;
    m_strCardID = pay.cardID;
    m_bChangeToCard = pay.changeToCard;
    m_strChange = pay.change;
    m_bBankCard = pay.bankCard;
    // The account fields change only for a bank-card payment. After a cash payment they may still
    // hold an earlier account, so they are meaningful only while m_bBankCard is set, as
    // SaveCashierBill tests.
    if (m_bBankCard) {
        m_strPosAccID = pay.posAccID;
        m_strPosAccName = pay.posAccName;
    }
}

void CSalePosBill::OnCheckout()
{
    const int paid = TakePayment();
    if (paid == PAY_ACCEPTED) SaveCashierBill();
    // The pole display is cleared 3 seconds after a finished or cancelled payment. When a check
    // stopped the checkout the bill is still open and the display stays.
    if (paid != PAY_STOPPED) SetTimer(TIMER_CLEAR, 3000, nullptr);
}

// Gathers the bill from the members and cells, saves it and returns the id that OnCheckoutPrint
// uses. TakePayment must have succeeded first, since the payment members are read as they stand.
CString CSalePosBill::SaveCashierBill()
{
    vel::pos::CheckoutBill bill;
    bill.billCode = m_strBillCode;
    bill.customer = CustomerName();
    m_date.GetWindowText(bill.billDate);
    bill.totalAmount = m_strTotalAmount;
    bill.discount = m_strDiscount;
    // Received is the cash part plus the member-card part: 80 and 20 make 100.
    bill.received = CellNum(m_strCash) + CellNum(m_strCardPay);
    bill.lines = SaleLines();
    const CString amount = CellNum(m_strCardPay) > 0 ? m_strCash : m_strDiscount;
    if (m_bBankCard) bill.accounts.push_back({m_strPosAccName, amount, m_strPosAccID});
    else bill.accounts.push_back(vel::pos::CashAccountRow(amount));
    bill.cardID = m_strCardID;
    bill.cardPay = m_strCardPay;
    bill.changeToCard = m_bChangeToCard;
    bill.change = m_strChange;
    // Empty for a bill entered from scratch; otherwise the code of the held bill this one was
    // resumed from.
    bill.heldCode = m_strResumedCode;
    // Kept with the bill as the touch cashier keeps them: the cash the till
    // kept, the bank-card and member-card parts and the change given back;
    // the ticket prints the cash handed over from them.
    const CString none = L"0.00";
    // The same amount goes to Num14 for cash or to Num15 for a bank card, and the other gets 0.00.
    // With 80 paid by bank card, Num14 is 0.00 and Num15 is 80.
    bill.extension = vel::pos::CheckoutExtension({{"Num14", m_bBankCard ? none : m_strCash},
                                                  {"Num15", m_bBankCard ? m_strCash : none},
                                                  {"Num16", m_strCardPay},
                                                  {"Num20", m_strChange}});
    // The bill is moved into SaveCheckout, so it must not be read after this point.
    return vel::pos::EndCheckout(*this, vel::pos::SaveCheckout(m_bll, std::move(bill)));
}

void CSalePosBill::OnCheckoutPrint()
{
    const int paid = TakePayment();
    const CString saleID = paid == PAY_ACCEPTED ? SaveCashierBill() : CString();
    // Only a saved bill has a ticket.
    if (!saleID.IsEmpty() && saleID != L"0") {
        // Looked up by the saved id because m_strBillCode belongs to the bill on screen, which
        // NewBill gives a new code.
        const CString code = m_bll.GetBillCodeByID(saleID, 1);
        CString tip;
        // By now the sale is saved; a failed print only shows a tip and does not undo it.
        if (!vel::pos::CPosTicketPrinter::PrintSaleBill(*this, m_printer.Current(), code,
                                              vel::pos::CPosTicketPrinter::Copies(m_printer.Current()), tip))
            Tip(tip);
    }
    if (paid != PAY_STOPPED) SetTimer(TIMER_CLEAR, 3000, nullptr);
}

void CSalePosBill::OpenCashDrawer()
{
    CString tip;
    if (!vel::pos::CPosTicketPrinter::OpenCashDrawer(*this, tip)) Tip(tip);
}

void CSalePosBill::OnTemplateMenu()
{
    CRect r;
    m_templates.GetWindowRect(&r);
    m_printer.ChooseFromMenu(this, r);
}

void CSalePosBill::OnTemplateChosen(UINT nID) { m_printer.ChooseByCommand(nID); }

// ---- held bills ----

void CSalePosBill::OnHoldBill()
{
    // The screen is cleared only after the bill was stored, so a failed hold leaves the lines in
    // place.
    if (HoldBill()) NewBill();
}

int CSalePosBill::HoldBill()
{
    HideQtyEdit();
    vel::pos::HeldCashierBill bill;
    const CString now = CUtil::GetCurDateTimeString(1);
    // Held bills are keyed by the time of holding and not by the serial number, which stays unused
    // by the hold.
    bill.billCode = L"TIME " + now;
    CString cust = CustomerName();
    if (cust.IsEmpty()) cust = kPosDefaultCustomer;
    CUtil::GetSafeString(cust);
    bill.custName = cust;
    m_date.GetWindowText(bill.billDate);
    bill.billAmount = m_strTotalAmount;
    for (int r = 0; r < RowCount(); ++r)
        if (!CellText(r, COL_PRODUCT).IsEmpty()) bill.lines.push_back(Line(r));
    CString tip;
    // The code this bill was resumed from goes along, so the store routine can tell a bill held
    // again from a new one.
    const bool stored = vel::pos::StoreHeldBill(m_bll, bill, m_strResumedCode, tip);
    Tip(tip);
    if (!stored) return 0;
    // Cut only after success; if storing fails the bill on screen keeps its link to the held one.
    m_strResumedCode.Empty();
    return 1;
}

void CSalePosBill::OnResumeBill()
{
    HideQtyEdit();
    CCustSalePBTempListDlg dlg(this);
    dlg.DoModal();
    // An empty code means nothing was picked in the dialog, and the current bill stays as it is.
    if (!dlg.m_strBillCode.IsEmpty()) ResumeHeldBill(dlg.m_strBillCode);
}

int CSalePosBill::ResumeHeldBill(const CString& strCode)
{
    const int loaded = LoadHeldBill(strCode);
    // Set after loading because LoadHeldBill calls NewBill, which empties it. A failed load leaves
    // no link.
    m_strResumedCode = loaded ? strCode : CString();
    return loaded;
}

int CSalePosBill::LoadHeldBill(const CString& strCode)
{
    const CString text = vel::pos::HeldBillTextOf(m_bll, strCode);
    // Tested before NewBill, so a held bill that cannot be read does not wipe the one on screen.
    if (text.IsEmpty()) {
        Tip(L"挂起单载入失败！");
        return 0;
    }
    NewBill();
    vel::pos::HeldCashierBill bill;
    if (!vel::pos::HeldBillFromText(text, bill)) {
        Tip(L"挂起单载入失败！");
        return 0;
    }
    // The placeholder becomes a blank again; otherwise it would be taken for a real customer name
    // in price lookups and in the saved bill.
    m_cust.SetWindowTextW(bill.custName == kPosDefaultCustomer ? CString() : bill.custName);
    for (size_t j = 0; j < bill.lines.size(); ++j) {
        const int row = static_cast<int>(j);
        CString no;
        // Rows are numbered afresh from their position, so the first stored line becomes 1
        // whatever number it was held with. That is why the cell copy below starts at COL_PRODUCT
        // and leaves the number column out.
        no.Format(L"%d", row + 1);
        if (row >= RowCount()) m_list.InsertItem(row, no);
        else SetCell(row, COL_ROWNO, no);
        for (int c = COL_PRODUCT; c < COL_COUNT_ALL; ++c) SetCell(row, c, bill.lines[j][c]);
    }
    // The totals come from the restored lines, not from the amount stored with the held bill.
    UpdateTotals();
    return 1;
}
