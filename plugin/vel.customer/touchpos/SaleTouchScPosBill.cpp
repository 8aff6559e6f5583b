/*
 * Runs the main window of the touch cashier: it builds and places the controls, keeps the current
 * bill as rows of a list, shows its totals, and can set a bill aside and bring it back. The list
 * cells are the bill's data, and m_lineOptions holds the options of each line under the same row
 * index, so both have to change together. NewBill empties this state, and UpdateTotals derives the
 * totals and the second screen's text from the cells after a change. Holding translates the rows
 * into the column order of the keyboard cashier's held bills, and resuming goes the other way.
 * Timers keep the clock running and return the keyboard to the code edit.
 */
#include "SaleTouchScPosBill.h"

#include "CustomerApp.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "PaintDC.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImageMgr.h"
#include "pos/PosCashierList.h"
#include "pos/PosCheckoutSave.h"
#include "pos/PosHeldBill.h"
#include "salebill/CustSalePBTempListDlg.h"

#include <algorithm>
#include <cwchar>

namespace {

// share is the column's part of the list width. Columns with share 0 are there but have no width:
// they carry data of the line, such as its ItemID and ProdID, that the cashier does not see.
struct TouchColumnDef {
    const wchar_t* title;
    double share;
    int format;
};
// The entries have to stand in the order of the TCOL_ values, because columns are inserted and
// cells are read by that index. The shares add up to 1.00, so widening one column means narrowing
// another.
const TouchColumnDef kTouchColumns[vel::touchpos::TCOL_COUNT_ALL] = {
    {L"行号", 0.08, LVCFMT_CENTER},  {L"货品", 0.08, LVCFMT_LEFT},   {L"货品", 0.26, LVCFMT_LEFT},
    {L"货品", 0, LVCFMT_LEFT},       {L"基本数量", 0, LVCFMT_LEFT},  {L"数量", 0.13, LVCFMT_RIGHT},
    {L"数量", 0, LVCFMT_LEFT},       {L"数量", 0.04, LVCFMT_CENTER}, {L"换算率", 0, LVCFMT_LEFT},
    {L"基本单价", 0, LVCFMT_LEFT},   {L"单价/折后", 0.15, LVCFMT_LEFT}, {L"单价/折后", 0, LVCFMT_RIGHT},
    {L"折扣率", 0, LVCFMT_RIGHT},    {L"金额", 0, LVCFMT_RIGHT},     {L"备注", 0, LVCFMT_LEFT},
    {L"串号标志", 0, LVCFMT_LEFT},   {L"串号", 0, LVCFMT_LEFT},      {L"操作", 0.09, LVCFMT_LEFT},
    {L"操作", 0.09, LVCFMT_LEFT},    {L"操作", 0.08, LVCFMT_LEFT},   {L"ItemID", 0, LVCFMT_LEFT},
    {L"ProdID", 0, LVCFMT_LEFT}};

// Stands in for an empty customer name in a held bill. LoadHeldBill turns it back into an empty
// field, so the text must be the same in both directions.
const wchar_t kTouchDefaultCustomer[] = L"默认客户";

using vel::pos::CellFixed;
using vel::pos::CellNum;

// Adds WS_VISIBLE and a placeholder size that OnSize replaces. The quantity edit is declared
// without this helper because it has to start hidden.
DialogItem TouchItem(const wchar_t* cls, const wchar_t* text, UINT id, DWORD style = 0, DWORD ex = 0)
{
    return {cls, text, id, CRect(0, 0, 10, 10), DWORD{WS_CHILD | WS_VISIBLE} | style, ex};
}

// Touch column → keyboard cashier column of the held-bill format.
int TouchHeldColumn(int touchCol)
{
    using namespace vel::touchpos;
    // Between the name and the serial number column the held format runs one place further left,
    // so 1 is subtracted. This holds only while both column lists keep the same order in that
    // range. Columns answered with -1, such as the row number and the buttons, are not stored.
    if (touchCol >= TCOL_NAME && touchCol <= TCOL_SNO) return touchCol - 1;
    if (touchCol == TCOL_ITEMID) return vel::pos::COL_ITEMID;
    if (touchCol == TCOL_PRODID) return vel::pos::COL_PRODID;
    return -1;
}

void TouchDrawNine(CDC& dc, const wchar_t* path, const CRect& r, const CRect& border)
{
    CVelImage* img = CVelImageMgr::GetInstance()->GetImage(path);
    // A missing picture or a rectangle without area draws nothing. The latter happens in narrow
    // windows: at 500 pixels the info box in OnPaint would run from 246 to 190.
    if (img && img->IsValid() && r.Width() > 0 && r.Height() > 0) img->Draw9grid(dc.GetSafeHdc(), r, border);
}

} // namespace

namespace vel::touchpos {

// The limits belong to the later greeting: 11 is still morning, 12 to 18 is afternoon and 19 is
// evening.
CString TouchGreeting(int hour)
{
    if (hour < 12) return L"早上好";
    if (hour < 19) return L"下午好";
    return L"晚上好";
}

// Checks the tab and tells the parent about the click itself, after the base class has handled the
// button release. A release outside the tab counts as no click. The command is sent and not
// posted, so OnGroup1 or OnGroup2 has switched the options by the time this returns.
void CTouchGroupTab::OnLButtonUp(UINT nFlags, CPoint point)
{
    CVelToolRadio::OnLButtonUp(nFlags, point);
    CRect rc;
    GetClientRect(&rc);
    if (!rc.PtInRect(point) || !GetParent()) return;
    SendMessage(BM_SETCHECK, 1);
    GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

CString TouchOptionLabel(const CString& oldLabel, const CString& sku0, const CString& sku1)
{
    CString g;
    // The text made from sku0 and ";" is a temporary that lives until the end of this statement,
    // which is long enough for Format. Moving its pointer into a variable first would leave it
    // dangling.
    g.Format(L"%s%s", sku0.IsEmpty() ? L"" : (sku0 + L";").GetString(), sku1.GetString());
    // Whatever stands before the first parenthesis is kept and the rest replaced: "A(B)" with "红"
    // and "L" becomes "A红;L". A label without a parenthesis is replaced completely, and an empty
    // sku0 leaves no leading semicolon.
    const int paren = oldLabel.Find(L'(');
    return paren >= 0 ? oldLabel.Left(paren) + g : g;
}

} // namespace vel::touchpos

CSaleTouchScPosBill::CSaleTouchScPosBill()
    : CCustPluginDlg(IDD), m_printer(L"FKHXSD04", L"触屏销售小票58")
{
    m_totalFont.CreateFont(24, 0, 0, 0, 400, FALSE, FALSE, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, L"微软雅黑");
    m_labelFont.CreateFont(14, 0, 0, 0, 400, FALSE, FALSE, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, L"宋体");
    m_editFont.CreateFont(13, 0, 0, 0, 400, FALSE, FALSE, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, L"宋体");
    m_titleFont.CreateFont(13, 0, 0, 0, 600, FALSE, FALSE, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, L"宋体");
    MapCommand(IDC_CLOSE, &CSaleTouchScPosBill::OnCloseButton);
    MapCommand(IDC_CHECKOUT, &CSaleTouchScPosBill::OnCheckout);
    MapCommand(IDC_CHECKOUTPRINT, &CSaleTouchScPosBill::OnCheckoutPrint);
    MapCommand(IDC_TEMPLATES, &CSaleTouchScPosBill::OnTemplateMenu);
    // Every command ID from kFirstMenuID to 2000 is taken as a chosen print template, so a new
    // control of this window needs an ID outside that range.
    MapCommandRange(vel::pos::CPosTicketPrinter::kFirstMenuID, 2000, &CSaleTouchScPosBill::OnTemplateChosen);
    MapCommand(IDC_DRAWER, &CSaleTouchScPosBill::OpenCashDrawer);
    MapCommand(IDC_MEMBER, &CSaleTouchScPosBill::OnMemberCustomer);
    MapCommand(IDC_CLEAR, &CSaleTouchScPosBill::OnClearScreen);
    MapCommand(IDC_HOLD, &CSaleTouchScPosBill::OnHoldBill);
    MapCommand(IDC_RESUME, &CSaleTouchScPosBill::OnResumeBill);
    MapCommand(IDC_SCAN, &CSaleTouchScPosBill::OnScanButton);
    MapCommand(IDC_FIRST, &CSaleTouchScPosBill::OnFirstPage);
    MapCommand(IDC_PREV, &CSaleTouchScPosBill::OnPrevPage);
    MapCommand(IDC_NEXT, &CSaleTouchScPosBill::OnNextPage);
    MapCommand(IDC_LAST, &CSaleTouchScPosBill::OnLastPage);
    MapCommand(IDC_GROUP1, &CSaleTouchScPosBill::OnGroup1);
    MapCommand(IDC_GROUP2, &CSaleTouchScPosBill::OnGroup2);
    MapControl(EN_CHANGE, IDC_QTY, &CSaleTouchScPosBill::OnQtyEditChange);
    MapControl(EN_KILLFOCUS, IDC_QTY, &CSaleTouchScPosBill::OnQtyEditKillFocus);
    // The quantity edit floats over the list and is hidden through this message once the focus
    // leaves it.
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CSaleTouchScPosBill::OnNumberEditDone);
    MapMessage(CVelItemWnd::kPressMessage, &CSaleTouchScPosBill::OnItemWndClick);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSaleTouchScPosBill::OnListCellButton);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CSaleTouchScPosBill::OnListCellClick);
}

CSaleTouchScPosBill::~CSaleTouchScPosBill() { m_pole.Clear(); }

DialogTemplate CSaleTouchScPosBill::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 700);
    t.inPixels = true;
    // The window is a child without a frame, shown as a page of its host. The 1000 x 700 size is
    // only a start value that OnInitDialog replaces with the screen size.
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    const DWORD btn = WS_TABSTOP | BS_OWNERDRAW;
    t.items = {TouchItem(L"BUTTON", L"", IDC_CLOSE, btn),
               TouchItem(L"STATIC", L"流水号：", IDC_SERIALCAP), TouchItem(L"STATIC", L"001", IDC_SERIAL),
               TouchItem(L"STATIC", L"会员(客户)：", IDC_CUSTCAP), TouchItem(L"STATIC", L"", IDC_CUST),
               TouchItem(L"BUTTON", L"扫条码", IDC_SCAN, btn),
               TouchItem(L"EDIT", L"", IDC_CODE, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE),
               TouchItem(L"BUTTON", L"清屏(F12)", IDC_CLEAR, btn), TouchItem(L"BUTTON", L"本单挂起(&S)", IDC_HOLD, btn),
               TouchItem(L"BUTTON", L"挂单列表(&F11)", IDC_RESUME, btn),
               {L"EDIT", L"", IDC_QTY, CRect(0, 0, 10, 10), WS_CHILD | ES_AUTOHSCROLL | ES_RIGHT, WS_EX_CLIENTEDGE},
               TouchItem(L"BUTTON", L"结账(F9)", IDC_CHECKOUT, btn),
               TouchItem(L"BUTTON", L"会员客户(F4)", IDC_MEMBER, btn),
               TouchItem(L"BUTTON", L"结账打印(F5)", IDC_CHECKOUTPRINT, btn),
               TouchItem(L"BUTTON", L"", IDC_TEMPLATES, btn), TouchItem(L"BUTTON", L"打开钱箱(F3)", IDC_DRAWER, btn),
               TouchItem(L"BUTTON", L"<< 首屏", IDC_FIRST, btn), TouchItem(L"BUTTON", L"< 上一屏", IDC_PREV, btn),
               TouchItem(L"BUTTON", L"下一屏 >", IDC_NEXT, btn), TouchItem(L"BUTTON", L"末屏 >>", IDC_LAST, btn)};
    return t;
}

BOOL CSaleTouchScPosBill::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_hPluginWnd = m_hWnd;
    vel::pos::WriteCheckoutRecords(true);
    SetWindowText(L"收银台");
    struct {
        CWnd* w;
        UINT id;
    } const items[] = {{&m_close, IDC_CLOSE},       {&m_serialCap, IDC_SERIALCAP}, {&m_serial, IDC_SERIAL},
                       {&m_custCap, IDC_CUSTCAP},   {&m_cust, IDC_CUST},           {&m_scan, IDC_SCAN},
                       {&m_code, IDC_CODE},         {&m_clear, IDC_CLEAR},         {&m_hold, IDC_HOLD},
                       {&m_resume, IDC_RESUME},     {&m_qty, IDC_QTY},             {&m_checkout, IDC_CHECKOUT},
                       {&m_member, IDC_MEMBER},     {&m_checkoutPrint, IDC_CHECKOUTPRINT},
                       {&m_templates, IDC_TEMPLATES}, {&m_drawer, IDC_DRAWER},     {&m_first, IDC_FIRST},
                       {&m_prev, IDC_PREV},         {&m_next, IDC_NEXT},           {&m_last, IDC_LAST}};
    // The template's controls get their objects here. The categories, tiles, tabs, option panes
    // and the list are not in the template and are created one by one below.
    for (const auto& it : items) it.w->SubclassDlgItem(it.id, this);

    m_close.SetBackgroundImage(L"\\images\\main\\touchscpos\\close_normal.png",
                               L"\\images\\main\\touchscpos\\close_on.png",
                               L"\\images\\main\\touchscpos\\close_down.png");

    m_categories.Create(this, IDC_CATEGORIES);
    m_categories.SetItemSize(CSize(110, 40));
    m_categories.ShowPNBtn(1);
    m_tiles.Create(this, IDC_TILES);
    m_tiles.SetItemSize(CSize(128, 118));
    m_tiles.SetShowMode(0);
    m_group1.Create(L"属性1", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, IDC_GROUP1);
    m_group2.Create(L"属性2", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, IDC_GROUP2);
    m_group1.SetTabs(1);
    m_group2.SetTabs(1);
    // The checked tab and the visible pane have to agree from the start: the first tab is checked
    // here and the second options pane is hidden below.
    m_group1.SetCheck(1);
    for (CVelItemWnd* w : {&m_options1, &m_options2}) {
        w->Create(this, w == &m_options1 ? IDC_OPTIONS1 : IDC_OPTIONS2);
        w->SetItemSize(CSize(80, 30));
        w->ShowPNBtn(1);
        w->SetMultiSel(1);
    }
    m_options2.ShowWindow(SW_HIDE);

    m_pole.Open();
    m_nFromSearch = 1;
    m_scan.SetRedBtn(1);
    m_scan.SetButtonTip(L"扫描货品条码选择模式");

    for (vel::pos::CPosLabel* l : {&m_serialCap, &m_serial, &m_custCap, &m_cust}) {
        l->SetTextColor(RGB(255, 255, 255));
        l->SetBackColor(RGB(80, 122, 178));
        l->SetTextFont(&m_labelFont);
    }
    m_code.SetFont(&m_editFont);
    for (CVelBtn* b : {&m_checkout, &m_member, &m_drawer, &m_checkoutPrint}) b->SetTextFont(&m_labelFont);
    for (CVelBtn* b : {&m_clear, &m_hold, &m_resume, &m_member, &m_drawer, &m_checkoutPrint, &m_templates, &m_first,
                       &m_prev, &m_next, &m_last})
        b->SetStaticMode();
    m_templates.SetLogoImage(L"\\images\\toolbar\\dropdown.png");
    m_checkout.SetRedBtn(1);
    m_checkout.SetLogoImage(L"\\images\\main\\touchscpos\\submit.png");
    m_checkout.SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                            RGB(190, 190, 190));

    // The list is created after the other children that OnSize moves. OnSize returns while the
    // list has no window, so a size message during the setup does not reach controls that are not
    // there yet.
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, CRect(0, 0, 10, 10), this,
                  IDC_LIST);
    // Besides emptying the bill, this first call fetches a bill number and loads the print
    // templates and the categories. It needs the list and the labels to have their windows
    // already.
    NewBill();
    // The columns start without width; the call of OnSize below gives them their share of the
    // list.
    for (int c = 0; c < TCOL_COUNT_ALL; ++c) m_list.InsertColumn(c, kTouchColumns[c].title, kTouchColumns[c].format, 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(35);
    // Sorting has to stay off: m_lineOptions is matched by row index, so reordered rows would get
    // the options of other lines.
    m_list.SetSortEnable(0);

    m_qty.SetPositiveNumber(1);
    m_qty.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_qty.ShowWindow(SW_HIDE);

    // Held bills stay: a bill held before the window was closed is resumed
    // when the cashier opens it again.
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    if (cx > 0 && cy > 0) SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    CRect rc;
    GetClientRect(&rc);
    // Called directly because SetWindowPos sends no WM_SIZE when the size does not change, and the
    // controls would then keep their placeholder sizes.
    OnSize(0, rc.Width(), rc.Height());
    // Only the clock timer keeps running. OnTimer stops the other two at their first tick, so they
    // fire once.
    SetTimer(TIMER_CLOCK, 1000, nullptr);
    SetTimer(TIMER_FOCUS, 200, nullptr);
    SetTimer(TIMER_START, 1000, nullptr);
    return TRUE;
}

void CSaleTouchScPosBill::OnDestroy()
{
    // The retry timer is stopped before the last attempt to write the records, so it cannot fire
    // while the window is being taken down.
    KillTimer(vel::pos::kMobileRecordsTimer);
    vel::pos::WriteCheckoutRecords();
    SendSecondScreen(nullptr);
    CDialog::OnDestroy();
    CVelCustomerApp::Get().RemovePluginItem(m_strFuncCode);
}

void CSaleTouchScPosBill::OnCloseButton()
{
    // The message is posted, so this handler can return before the main window acts on it. Only a
    // pointer into m_strFuncCode travels along, so that string has to stay alive and unchanged
    // until the message is handled.
    CWnd::FromHandle(CUtil::GetVelMainDlgHwnd())
        ->PostMessage(kCloseTabMessage, reinterpret_cast<WPARAM>(m_strFuncCode.GetString()), 0);
}

void CSaleTouchScPosBill::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages arrive before all the controls exist, and a minimised window has no useful
    // area. Both are left without a layout.
    if (!m_close.m_hWnd || !m_list.m_hWnd || nType == SIZE_MINIMIZED) return;
    // X divides the goods on the left from the bill on the right at 46.5 percent, which is 465 in
    // a window 1000 wide. OnPaint works out the same X for the frames around the controls, so the
    // factor has to be changed in both places.
    const int W = cx, H = cy, X = static_cast<int>(0.465 * W);
    m_close.MoveWindow(W - 65, 0, 47, 24);
    m_categories.MoveWindow(0, 30, W, 62);
    m_first.MoveWindow(20, 102, 80, 30);
    m_prev.MoveWindow(110, 102, 80, 30);
    m_next.MoveWindow(X - 180, 102, 80, 30);
    m_last.MoveWindow(X - 90, 102, 80, 30);
    m_tiles.MoveWindow(10, 137, X - 15, H - 267);
    m_group1.MoveWindow(10, H - 130, 110, 33);
    m_group2.MoveWindow(122, H - 130, 110, 33);
    // Both option panes take the same place, since only one is visible at a time.
    m_options1.MoveWindow(11, H - 75, X - 11, 40);
    m_options2.MoveWindow(11, H - 75, X - 11, 40);
    // The button ends at X + 85, where the code edit starts. In a window 1000 wide the edit gets
    // 1000 - 270 - 550 = 180 pixels; at 1920 it stops at its limit of 190.
    m_scan.MoveWindow(X + 5, 102, 80, 30);
    // The code edit gives way to the buttons on its right when the window is narrow.
    m_code.MoveWindow(X + 85, 102, std::max(60, std::min(190, W - 270 - (X + 85))), 30);
    m_clear.MoveWindow(W - 265, 102, 80, 30);
    m_resume.MoveWindow(W - 180, 102, 80, 30);
    m_hold.MoveWindow(W - 95, 102, 80, 30);
    m_list.MoveWindow(X, 136, W - 10 - X, H - 294);
    // The bill's number and member give way to the buttons on their right
    // (from W - 295) when the window is narrow, as the main window's page is.
    const int labelsEnd = W - 300, labelLeft = labelsEnd < X + 225 ? X + 5 : X + 25;
    // In a window 900 wide labelsEnd is 600, less than X + 225 = 643, so the labels move left to
    // 423. The customer name then starts at 523 and gets 77 pixels. The lower limit of 0 keeps the
    // widths from turning negative in still narrower windows.
    m_serialCap.MoveWindow(labelLeft, H - 100, 65, 25);
    m_serial.MoveWindow(labelLeft + 65, H - 100, std::max(0, std::min(100, labelsEnd - (labelLeft + 65))), 25);
    m_custCap.MoveWindow(labelLeft, H - 65, 100, 25);
    m_cust.MoveWindow(labelLeft + 100, H - 65, std::max(0, std::min(100, labelsEnd - (labelLeft + 100))), 25);
    m_member.MoveWindow(W - 295, H - 115, 110, 40);
    m_checkoutPrint.MoveWindow(W - 170, H - 115, 119, 40);
    m_templates.MoveWindow(W - 51, H - 115, 20, 40);
    m_drawer.MoveWindow(W - 295, H - 65, 110, 40);
    m_checkout.MoveWindow(W - 170, H - 65, 140, 38);
    CRect lc;
    // The client width is read after the list was moved, and 16 pixels of it are left free. With
    // 525 pixels the widest column gets 0.26 of 509, cut down to 132.
    m_list.GetClientRect(&lc);
    for (int c = 0; c < TCOL_COUNT_ALL; ++c)
        m_list.SetColumnWidth(c, static_cast<int>(kTouchColumns[c].share * (lc.Width() - 16)));
    // The rounded corners follow the size; set in the painting they would
    // ask for the next painting.
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
    Invalidate(FALSE);
}

void CSaleTouchScPosBill::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom, X = static_cast<int>(0.465 * rc.Width());
    dc.FillSolidRect(&rc, RGB(240, 243, 250));
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    // The title band carries white text: its picture goes over a dark ground.
    dc.FillSolidRect(L, T, R - L, 30, RGB(38, 98, 171));
    if (CVelImage* top = images->GetImage(L"\\images\\main\\touchscpos\\topbg.jpg"); top && top->IsValid())
        top->Draw9grid(dc.GetSafeHdc(), CRect(L, T + 30, R, T + 30 + top->GetHeight()),
                       CRect(std::max(0, top->GetWidth() - 21), 5, 20, 5));
    // The title starts further right only if the logo was drawn, so a missing logo leaves no gap.
    int titleLeft = L + 10;
    if (CVelImage* logo = images->GetImage(L"\\mainframe\\skin\\dialog\\logo16.png"); logo && logo->IsValid()) {
        logo->Draw(dc.GetSafeHdc(), 10, 8, logo->GetWidth(), logo->GetHeight());
        titleLeft = L + 30;
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    CFont* old = dc.SelectObject(&m_titleFont);
    // The band's 95 pixels were measured for a shorter program name: the
    // title gets what its text needs, so the name is never cut.
    const CString titleText = L"Brenmora-收银台";
    const int titleWidth = std::max(95, static_cast<int>(dc.GetTextExtent(titleText).cx) + 4);
    CRect title(titleLeft, T + 8, titleLeft + titleWidth, T + 22);
    dc.DrawText(titleText, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    dc.SelectObject(&m_editFont);
    // The rectangle is kept so that the clock timer can repaint just this strip every second. It
    // depends on the measured title width and is therefore known only after the first painting.
    m_rcGreeting = CRect(title.right + 5, T + 8, title.right + 355, T + 22);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const CString greeting = now.GetStatus() == COleDateTime::valid ? vel::touchpos::TouchGreeting(now.GetHour())
                                                                    : CString(L"早上好");
    CString text;
    text.Format(L"%s %s %s", greeting.GetString(), CUtil::GetMemoryValue(L"_CURUSERNAME").GetString(),
                CUtil::COleDateTime2CString(now, 1).GetString());
    dc.DrawText(text, &m_rcGreeting, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);

    CPen pen(PS_SOLID, 1, RGB(202, 209, 223));
    CPen* oldPen = dc.SelectObject(&pen);
    dc.MoveTo(L + 10, T + 137);
    dc.LineTo(L + 10, B - 128);
    TouchDrawNine(dc, L"\\images\\customer\\common_top_bg.png", CRect(L + 10, T + 97, X + 1, T + 137), CRect(5, 5, 5, 5));
    TouchDrawNine(dc, L"\\images\\customer\\common_top_bg.png", CRect(X, T + 97, R - 10, T + 137), CRect(5, 5, 5, 5));
    TouchDrawNine(dc, L"\\images\\toolbar\\toolbar_bg.png", CRect(L + 9, B - 130, X + 2, B - 10),
                  CRect(10, 10, 10, 10));
    TouchDrawNine(dc, L"\\images\\toolbar\\toolbar_bg.png", CRect(X - 1, B - 130, R - 9, B - 10),
                  CRect(10, 10, 10, 10));
    TouchDrawNine(dc, L"\\images\\main\\touchscpos\\Info_Bk.png", CRect(X + 14, B - 115, R - 310, B - 30),
                  CRect(10, 10, 10, 10));

    // The totals box under the list.
    CRect list;
    // The totals box hangs on the list's real position, converted from screen to client
    // coordinates, so it follows the layout in OnSize. It is kept in m_rcTotals for UpdateTotals
    // and NewBill to repaint.
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    m_rcTotals = CRect(list.left, list.bottom - 1, list.right, list.bottom + 29);
    dc.FillSolidRect(&m_rcTotals, RGB(254, 254, 156));
    dc.MoveTo(m_rcTotals.left, m_rcTotals.top);
    dc.LineTo(m_rcTotals.right - 1, m_rcTotals.top);
    dc.LineTo(m_rcTotals.right - 1, m_rcTotals.bottom - 1);
    dc.LineTo(m_rcTotals.left, m_rcTotals.bottom - 1);
    dc.LineTo(m_rcTotals.left, m_rcTotals.top);
    // The pen is declared after the device context and so is destroyed before it; it has to be
    // selected out first.
    dc.SelectObject(oldPen);
    dc.SelectObject(&m_totalFont);
    dc.SetTextColor(RGB(30, 131, 53));
    // The quantity ends and the amount begins 54 percent of the list width past the left margin.
    // With a list at 465 that is 525 wide, the split is at 758.
    const int bl = m_rcTotals.left, split = static_cast<int>(0.54 * list.Width() + bl + 10);
    CRect part(bl + 10, m_rcTotals.top, bl + 50, m_rcTotals.bottom);
    const UINT centre = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    dc.DrawText(L"合计", &part, centre);
    part = CRect(bl + 50, m_rcTotals.top, split, m_rcTotals.bottom);
    dc.DrawText(L"数量：" + m_strTotalCount, &part, centre);
    part = CRect(split, m_rcTotals.top, list.right - 10, m_rcTotals.bottom);
    dc.DrawText(L"金额：" + m_strTotalAmount, &part, centre);
    dc.SelectObject(old);
}

// ---- keys ----

BOOL CSaleTouchScPosBill::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_KEYDOWN) return CDialog::PreTranslateMessage(pMsg);
    switch (pMsg->wParam) {
    case VK_RETURN:
        // Enter starts the search only from the code edit, and the focus is set back there for the
        // next code. Anywhere else the key is swallowed, so it does not press a button.
        if (::GetFocus() == m_code.m_hWnd) {
            EnterSearchText();
            m_code.SetFocus();
        }
        return TRUE;
    // Escape is swallowed, as the dialog manager would otherwise treat it as a cancel.
    case VK_ESCAPE: return TRUE;
    case VK_TAB:
    case VK_INSERT:
        m_code.SetFocus();
        return TRUE;
    case VK_UP:
    case VK_DOWN:
        m_list.SetFocus();
        return CDialog::PreTranslateMessage(pMsg);
    default:
        // The function keys shown on the buttons are handled by a shared routine that works on
        // this window. Keys it does not take go on to the normal dialog handling.
        if (vel::pos::RunCashierFunctionKey(*this, pMsg->wParam)) return TRUE;
        return CDialog::PreTranslateMessage(pMsg);
    }
}

void CSaleTouchScPosBill::OnProductList() { HostCommand(101, Arg(L"FHPLB01"), Arg(L"")); }

void CSaleTouchScPosBill::OnSaleList() { HostCommand(100, Arg(L"FKHXSL01")); }

void CSaleTouchScPosBill::OnClearScreen()
{
    // The lines are dropped without asking. The pole display is cleared separately, since NewBill
    // does not touch it.
    NewBill();
    m_pole.Clear();
}

void CSaleTouchScPosBill::OnGroup1()
{
    // Only the visibility changes, so the choices in the hidden pane are not touched by switching
    // tabs.
    m_options1.ShowWindow(SW_SHOW);
    m_options2.ShowWindow(SW_HIDE);
}

void CSaleTouchScPosBill::OnGroup2()
{

    m_options2.ShowWindow(SW_SHOW);
    m_options1.ShowWindow(SW_HIDE);
}

// ---- helpers ----

int CSaleTouchScPosBill::ProductRows() const { return vel::pos::FilledListRows(m_list, TCOL_NAME); }

int CSaleTouchScPosBill::SelectedRow() { return vel::pos::SelectedListRow(m_list); }

void CSaleTouchScPosBill::SelectRow(int row) { vel::pos::SelectListRow(m_list, row); }

void CSaleTouchScPosBill::Tip(const CString& text, int displayMs) { vel::pos::CashierTip(this, text, displayMs); }

void CSaleTouchScPosBill::LinePopup(int row, const CString& text)
{
    vel::pos::CashierLinePopup(this, m_list, row, text);
}

CString CSaleTouchScPosBill::CustomerName() const
{
    CString s;
    m_cust.GetWindowText(s);
    return s;
}

const Json::Value& CSaleTouchScPosBill::LineOptions(int row) const
{
    // Rows without an entry get this shared null value, so callers can test isObject() without
    // checking the index. The returned reference may point into m_lineOptions and must not be used
    // after that vector changes.
    static const Json::Value none;
    return row >= 0 && row < static_cast<int>(m_lineOptions.size()) ? m_lineOptions[row] : none;
}

void CSaleTouchScPosBill::HideQtyEdit()
{
    // The visibility test avoids a full repaint when the edit is already hidden, which is the
    // usual case for NewBill and the held-bill commands.
    if (m_qty.m_hWnd && m_qty.IsWindowVisible()) {
        m_qty.ShowWindow(SW_HIDE);
        Invalidate(FALSE);
    }
}

LRESULT CSaleTouchScPosBill::OnNumberEditDone(WPARAM wParam, LPARAM)
{
    // The message carries the ID of the edit that lost the focus, and only the quantity edit is
    // handled here.
    if (static_cast<int>(wParam) == IDC_QTY) HideQtyEdit();
    return 0;
}

// ---- new bill, totals, second screen ----

void CSaleTouchScPosBill::SendSecondScreen(const CString* pText)
{
    HWND main = CUtil::GetVelMainDlgHwnd();
    // Without a main window nothing is sent. The message below is sent and not posted, so the text
    // only has to live until the call returns; UpdateTotals passes a local string.
    if (!main || !::IsWindow(main)) return;
    ::SendMessage(main, kSecondScreenMessage, 1000, pText ? reinterpret_cast<LPARAM>(pText->GetString()) : 0);
}

void CSaleTouchScPosBill::NewBill()
{
    m_strTotalCount = L"0.00";
    m_strTotalAmount = L"0.00";
    m_pay.due = L"0.00";
    m_pay.cash = L"0.00";
    HideQtyEdit();
    // Rows and options are emptied together, because LineOptions finds the options by row index.
    m_list.DeleteAllItems();
    m_lineOptions.clear();
    m_nOptionRow = -1;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    CString date;
    date.Format(L"%d-%02d-%02d", now.GetYear(), now.GetMonth(), now.GetDay());
    m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(0, date, 0);
    // The cashier sees only the last four characters; the full number stays in m_strBillCode.
    m_serial.SetWindowTextW(m_strBillCode.Right(4));
    m_cust.SetWindowTextW(L"");
    // A new bill no longer stands for a held one. Code that resumes a bill therefore has to set
    // m_strResumedCode after NewBill, not before.
    m_strResumedCode.Empty();
    if (!m_rcTotals.IsRectEmpty()) InvalidateRect(&m_rcTotals, FALSE);
    SendSecondScreen(nullptr);
    // Read once a bill: a scan must not parse the settings file.
    m_bSecondScreen = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"USESECONDSCREEN", L"0") == L"1";
    if (!m_printer.Loaded()) m_printer.LoadTemplates();
    // The categories are loaded once for the life of the window. The flag is set before the load,
    // so a further NewBill during it would not start a second one.
    if (!m_bCategoriesLoaded) {
        m_bCategoriesLoaded = 1;
        LoadCategories();
    }
    // The next customer's first scan goes into the code edit, whichever
    // dialog (payment, change) had the keyboard last.
    if (IsWindowVisible() && m_code.IsWindowEnabled()) m_code.SetFocus();
}

// Adds up the bill from the cell texts, so it has to run after any change to a quantity, price or
// line. Rows without a name are not goods lines and are left out of both the totals and the second
// screen's list.
void CSaleTouchScPosBill::UpdateTotals()
{
    double count = 0, amount = 0;
    const bool second = m_bSecondScreen;
    Json::Value lines(Json::arrayValue);
    for (int r = 0; r < RowCount(); ++r) {
        if (CellText(r, TCOL_NAME).IsEmpty()) continue;
        count += CellNum(CellText(r, TCOL_COUNT));
        amount += CellNum(CellText(r, TCOL_AMOUNT));
        // The JSON is built only when a second screen is in use, which spares the conversion for
        // every line at each scan.
        if (!second) continue;
        Json::Value line(Json::objectValue);
        line["SaleName"] = CJsonHelper::CString2stdString(CellText(r, TCOL_NAME));
        line["SaleProperty"] = CJsonHelper::CString2stdString(CellText(r, TCOL_LABEL));
        line["SaleItemCount"] = CJsonHelper::CString2stdString(CellText(r, TCOL_COUNT));
        line["SaleDisPrice"] = CJsonHelper::CString2stdString(CellText(r, TCOL_DISCPRICE));
        line["SaleAmount"] = CJsonHelper::CString2stdString(CellText(r, TCOL_AMOUNT));
        lines.append(line);
    }
    if (second) {
        // No line left: the screen gets a null list.
        const CString text = lines.empty() ? CString(L"null") : CJsonHelper::JsonValue2CString(lines);
        SendSecondScreen(&text);
    }
    // The quantity uses the configured number of decimals, as the quantity edit does, while the
    // amount has two. HoldBill stores this amount text with the bill.
    m_strTotalCount = CellFixed(count, CUtil::GetCountDecimalDot());
    m_strTotalAmount = CellFixed(amount, 2);
    if (!m_rcTotals.IsRectEmpty()) InvalidateRect(&m_rcTotals, FALSE);
    // Setting a running timer again restarts it, so the keyboard goes back to the code edit three
    // seconds after the last change and not in the middle of a series of changes.
    SetTimer(TIMER_FOCUS, 3000, nullptr);
}

void CSaleTouchScPosBill::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == vel::pos::kMobileRecordsTimer) {
        // The timer is stopped before the records are written, so it cannot fire again meanwhile.
        // It is started again, with the retry delay, only if WriteCheckoutRecords returns
        // non-zero.
        KillTimer(nIDEvent);
        if (vel::pos::WriteCheckoutRecords()) SetTimer(nIDEvent, vel::pos::kMobileRecordsRetryMs, nullptr);
        return;
    }
    if (nIDEvent == TIMER_CLOCK) {
        if (!m_rcGreeting.IsRectEmpty()) InvalidateRect(&m_rcGreeting, FALSE);
        // Returning before the KillTimer below is what keeps the clock going; every timer that
        // gets past this point fires once.
        return;
    }
    KillTimer(nIDEvent);
    if (nIDEvent == TIMER_FOCUS) {
        // A scan that follows lands in the search edit.
        if (!m_qty.IsWindowVisible()) m_code.SetFocus();
    } else if (nIDEvent == TIMER_POLE) {
        m_pole.Clear();
    }
}

// ---- held bills ----

void CSaleTouchScPosBill::OnHoldBill()
{
    // The screen is emptied only after the bill was stored. If storing fails, the lines stay for
    // another try.
    if (HoldBill()) NewBill();
}

int CSaleTouchScPosBill::HoldBill()
{
    HideQtyEdit();
    vel::pos::HeldCashierBill bill;
    // A held bill goes under a code made from the current time, not under its bill number.
    bill.billCode = L"TIME " + CUtil::GetCurDateTimeString(1);
    CString cust = CustomerName();
    if (cust.IsEmpty()) cust = kTouchDefaultCustomer;
    CUtil::GetSafeString(cust);
    bill.custName = cust;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    bill.billDate.Format(L"%d-%02d-%02d", now.GetYear(), now.GetMonth(), now.GetDay());
    bill.billAmount = m_strTotalAmount;
    for (int r = 0; r < RowCount(); ++r) {
        if (CellText(r, TCOL_NAME).IsEmpty()) continue;
        // The line is laid out with the columns of the keyboard cashier, so its index is the held
        // column k and not the touch column c.
        vel::pos::CashierLine line(vel::pos::COL_COUNT_ALL);
        for (int c = 0; c < TCOL_COUNT_ALL; ++c)
            if (const int k = TouchHeldColumn(c); k >= 0) line[k] = CellText(r, c);
        bill.lines.push_back(line);
        // The options go with the line, so that a resumed line saves as it was.
        const Json::Value& opt = LineOptions(r);
        // A line without options adds an empty text instead of nothing, so the options keep the
        // same index as the lines.
        bill.options.push_back(opt.isObject() ? CJsonHelper::JsonValue2CString(opt) : CString());
    }
    CString tip;
    // The code of the bill this one was resumed from goes along to the store function. It is
    // forgotten only after success, so a second try after a failure still passes it.
    const bool stored = vel::pos::StoreHeldBill(m_bll, bill, m_strResumedCode, tip);
    Tip(tip);
    if (!stored) return 0;
    m_strResumedCode.Empty();
    return 1;
}

void CSaleTouchScPosBill::OnResumeBill()
{
    HideQtyEdit();
    CCustSalePBTempListDlg dlg(this);
    dlg.DoModal();
    // An empty code means that no bill was chosen, and the current bill stays as it is.
    if (dlg.m_strBillCode.IsEmpty()) return;
    ResumeHeldBill(dlg.m_strBillCode);
}

int CSaleTouchScPosBill::ResumeHeldBill(const CString& strCode)
{
    // The code is noted only after the load, because LoadHeldBill calls NewBill, which clears
    // m_strResumedCode.
    if (!LoadHeldBill(strCode)) return 0;
    m_strResumedCode = strCode;
    return 1;
}

int CSaleTouchScPosBill::LoadHeldBill(const CString& strCode)
{
    // The text is fetched before NewBill, so a code without a stored text leaves the current bill
    // on the screen.
    const CString text = vel::pos::HeldBillTextOf(m_bll, strCode);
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
    m_cust.SetWindowTextW(bill.custName == kTouchDefaultCustomer ? CString() : bill.custName);
    for (size_t j = 0; j < bill.lines.size(); ++j) {
        const int row = static_cast<int>(j);
        // The picture is not part of the held bill and is looked up again from the product ID.
        InsertLine(row, bill.lines[j], CUtil::GetProdPicByCodeEx(bill.lines[j][vel::pos::COL_PRODID]));
        Json::Value opt;
        if (j < bill.options.size() && !bill.options[j].IsEmpty()) CJsonHelper::ParseJsonData(bill.options[j], opt);
        // Each line adds one entry, a null value if it has no usable options, so that the row
        // index fits both the list and the options.
        m_lineOptions.push_back(opt.isObject() ? opt : Json::Value());
    }
    // The totals are worked out again from the restored cells; the amount stored with the held
    // bill is not used for them.
    UpdateTotals();
    return 1;
}
