/*
 * Drives the purchase receipt page: it builds the controls, shows a stored or an empty bill, and
 * keeps lines, totals, discount, payment and account split in step while the user edits. Line
 * texts come in as window messages, are parsed into m_lines, and the grid is redrawn from there
 * before the totals are worked out again. The rate, discounted amount and paid fields feed one
 * another through their change notifications, and m_bLoading silences those handlers while
 * LoadBill fills the page. Putting "0" in m_strPurID before LoadBill asks for an empty bill, a
 * stored id for that bill. Callers that start from another document set the source kind after
 * LoadBill, which clears it.
 */
#include "SuppInStockDlg.h"

#include "BillPage.h"
#include "BillSave.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "MenuMgr.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "PurLineEditor.h"
#include "SuperLog.h"
#include "SupplierSeams.h"
#include "Util.h"
#include "VelAccountEditDlg.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"

#include <cmath>

using namespace vel::purbill;

namespace {

// The key under which this page's print entries are added to the tool bar and the chosen default
// template is saved.
const wchar_t kSisCode[] = L"FGYSJHD01";
const wchar_t kSisKind[] = L"进货单";
// Starts with " And " because it is appended to an existing condition; alone it would not be valid
// SQL.
const wchar_t kSisSuppliers[] = L" And CustType=2 ";
// A COLORREF holds blue in the high byte: this one is red 74, green 154, blue 227.
const COLORREF kSisLink = 14916170;

// The position of an entry is its COL_ number, the same number used to address the cells of
// m_lines, so a column has to be inserted here and in the enum at the same place. An array with
// fewer entries than COL_COUNT_ALL still compiles and leaves null titles at its end.
const vel::billedit::GridColumn kSisColumns[COL_COUNT_ALL] = {
    {L"行号", LVCFMT_CENTER, 0}, {L"货品", LVCFMT_LEFT, 0},     {L"货品", LVCFMT_LEFT, 0},     {L"属性", LVCFMT_LEFT, 0},
    {L"基本数量", LVCFMT_LEFT, 0}, {L"数量", LVCFMT_RIGHT, 0},  {L"数量", LVCFMT_LEFT, 0},     {L"数量", LVCFMT_CENTER, 0},
    {L"换算率", LVCFMT_LEFT, 0}, {L"基本单价", LVCFMT_LEFT, 0}, {L"单价", LVCFMT_RIGHT, 0},    {L"折后价", LVCFMT_RIGHT, 0},
    {L"折扣率", LVCFMT_RIGHT, 0}, {L"金额", LVCFMT_RIGHT, 0},   {L"备注", LVCFMT_LEFT, 0},     {L"操作", LVCFMT_LEFT, 0},
    {L"操作", LVCFMT_LEFT, 0},   {L"操作", LVCFMT_LEFT, 0},     {L"ItemID", LVCFMT_LEFT, 0},   {L"ProdID", LVCFMT_LEFT, 0},
    {L"", LVCFMT_LEFT, 0},       {L"", LVCFMT_LEFT, 0},         {L"串号标志", LVCFMT_LEFT, 0}, {L"串号", LVCFMT_LEFT, 0},
};

// Reads as far as the text is a number and gives 0 when it doesn't start with one: "12.5%" gives
// 12.5, an empty field gives 0. An empty amount field therefore counts as zero in the calculations
// below.
double SisNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
CString SisMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}
CString SisFmt(int decimals, double v) { return CUtil::GetFormatString(v, decimals, 0); }
CString SisDateText(const COleDateTime& t) { return CUtil::COleDateTime2CString(t, 0); }
// Host command arguments carry texts as pointers inside integers. Null becomes an empty string,
// and the text is copied, so the result outlives the sender's buffer.
CString SisArg(INT_PTR p) { return p ? CString(reinterpret_cast<const wchar_t*>(p)) : CString(); }

} // namespace

// The line message numbers go to the base class, and OnLineMessage holds the cases for them; the
// messages and control notifications mapped below belong to this page itself.
CSuppInStockDlg::CSuppInStockDlg()
    : CLineBillPage(IDD, m_supp, {MSG_LINE, MSG_SHOW_LINE, MSG_LINES, MSG_LINK, MSG_CELL_CLICK, MSG_CELL_DBLCLICK, MSG_NEWLINE})
{
    MapMessage(CVelPreviousNextBtn::MSG_STEP, &CSuppInStockDlg::OnStep);
    MapMessage(MSG_NOTIFY, &CSuppInStockDlg::OnPanelNotify);
    MapMessage(CVelDateTime::MSG_CHANGED, &CSuppInStockDlg::OnDateChanged);
    MapMessage(CVelBtn::MSG_HOVER, &CSuppInStockDlg::OnBtnHover);
    MapControl(EN_CHANGE, IDC_RATE, &CSuppInStockDlg::OnRateChanged);
    MapControl(EN_CHANGE, IDC_DISCAMT, &CSuppInStockDlg::OnDiscountChanged);
    MapControl(EN_CHANGE, IDC_PAID, &CSuppInStockDlg::OnPaidChanged);
    // Moving the focus out of the cell editor commits it, so clicking elsewhere or sending the
    // focus to the list by key needs no commit of its own.
    MapControl(EN_KILLFOCUS, IDC_CELL, &CSuppInStockDlg::CommitCellEdit);
    MapCommand(IDC_ADDLINE, &CSuppInStockDlg::OnAddLineButton);
    MapCommand(IDC_TEXTBTN, &CSuppInStockDlg::OnTextBtn);
    MapCommand(IDC_DATEBTN, &CSuppInStockDlg::OnDateBtn);
    MapCommand(IDC_FEEBTN, &CSuppInStockDlg::OnFeeBtn);
    MapCommand(IDC_BALBTN, &CSuppInStockDlg::OnBalBtn);
    MapCommand(IDC_ACCBTN, &CSuppInStockDlg::OnAccountBtn);
    MapControl(STN_CLICKED, IDC_OWED, &CSuppInStockDlg::OnOwedLink);
    MapControl(STN_CLICKED, IDC_EXRATE, &CSuppInStockDlg::OnExRateLink);
    // Routes a whole range: a new row command reaches OnMenuCommand only if its id lies between
    // these two.
    MapCommandRange(ID_ADD_ROW, ID_CLEAR_ROW, &CSuppInStockDlg::OnMenuCommand);
}

CSuppInStockDlg::~CSuppInStockDlg()
{
    // The editor was created on m_panel, so it goes first, while the panel still exists. The
    // account window is normally gone by now through WM_DESTROY; the handle test covers both
    // cases.
    m_pEditor.reset();
    if (m_pAccounts && m_pAccounts->m_hWnd) m_pAccounts->DestroyWindow();
}

// Builds the dialog in memory instead of from a resource. The items are plain STATIC, BUTTON and
// edit controls that OnInitDialog later subclasses by id, so an id dropped here makes the matching
// SubclassDlgItem fail.
DialogTemplate CSuppInStockDlg::GetTemplate() const
{
    DialogTemplate t = vel::billedit::PageTemplate(
        {{IDC_SUPP_LABEL, L"供应商："}, {IDC_OWED_LABEL, L"欠款："}, {IDC_DATE_LABEL, L"日期："},
         {IDC_CUR_LABEL, L"币别："}, {IDC_REMARK_LABEL, L"说    明："}, {IDC_ADDR_LABEL, L"送货地址："},
         {IDC_USER_LABEL, L"营业员："}, {IDC_RATE_LABEL, L"整单折扣(%)"}, {IDC_DISC_LABEL, L"折后金额："},
         {IDC_FEE_LABEL, L"费    用："}},
        60);
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"本次付款：", IDC_PAID_LABEL, CRect(0, 0, 70, 18), vis});
    // Lacks WS_VISIBLE, unlike its neighbours, so this label starts hidden.
    t.items.push_back({L"STATIC", L"结算账户：", IDC_ACC_LABEL, CRect(0, 0, 60, 18), WS_CHILD});
    vel::billedit::AddHeaderItems(t, {kSisKind, CSize(80, 30), CSize(200, 26), IDC_TITLE, IDC_BILLNO, IDC_OWED, IDC_EXRATE,
                                      IDC_EXRATE_EDIT, {IDC_RATE, IDC_DISCAMT, IDC_PAID}, IDC_REMARK, IDC_ADDR, IDC_HIDDEN,
                                      IDC_ADDLINE});
    t.items.push_back({L"BUTTON", L"0.00", IDC_FEEBTN, CRect(0, 0, 80, 22), vis});
    t.items.push_back({L"BUTTON", L"", IDC_DATEBTN, CRect(0, 0, 28, 22), vis});
    t.items.push_back({L"BUTTON", L"", IDC_TEXTBTN, CRect(0, 0, 28, 22), vis});
    t.items.push_back({L"BUTTON", L"余", IDC_BALBTN, CRect(0, 0, 24, 22), vis});
    t.items.push_back({L"BUTTON", L"", IDC_ACCBTN, CRect(0, 0, 200, 22), vis});
    return t;
}

// Creates every control before LoadBill runs, because LoadBill writes into nearly all of them, the
// account window and the extension panels included. The layout pass comes last, when there is
// something to place.
BOOL CSuppInStockDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    const bool multiCurrency = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") == L"1";
    vel::billedit::CreateHeadingFonts(m_fontTitle, m_fontBillNo, 0);
    m_fontBold.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"宋体");
    m_fontTotals.CreateFont(16, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"微软雅黑");

    m_nav.ClearAll();
    m_nav.Init(kSisKind, this, IDC_NAV);

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    // The first argument is the command number that ToolCommand switches on, so a new button needs
    // a case there.
    m_toolBar.AddItem(101, L"新单据", L"\\images\\toolbar\\add.png", L"新增单据", CSize(75, 27), 0, 0, 1);
    AddPrintItems(kSisCode);
    m_toolBar.AddItem(102, L"导入", L"\\images\\toolbar\\import.png", L"导入单据明细", CSize(66, 27), 0, 0, 1);
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CONTINUOUSSCANNING", L"0") == L"1")
        m_toolBar.AddItem(110, L"扫条码", L"\\images\\toolbar\\barcode.png", L"扫条码", CSize(75, 27), 0, 0, 1);
    m_toolBar.AddItem(106, L"进货列表", L"\\images\\toolbar\\list.png", L"查看历史进货列表", CSize(85, 27), 0, 0, 1);
    m_toolBar.AddItem(108, L"转销售单", L"\\images\\toolbar\\export.png", L"将进货单信息带到销售单", CSize(85, 27), 0, 0, 1);
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BILLEXTPROPSET", L"0") == L"1")
        m_toolBar.AddItem(109, L"设置", L"\\images\\prod\\make.png", L"设置进货单扩展属性", CSize(66, 27), 0, 0, 1);

    // One array serves all the lists in turn; it is emptied before each reuse so that rows of one
    // list can't turn up in the next.
    CStringArray rows;
    m_supp.Create(this, IDC_SUPP, 0, 1);
    m_supp.SetListSize(200, 200);
    CVelGetSelData::GetCustList(db, rows, kSisSuppliers);
    m_supp.SetListData(rows);
    m_user.Create(this, IDC_USER, 6, 1);
    m_user.SetListHeight(100);
    rows.RemoveAll();
    CVelGetSelData::GetUser(db, rows);
    m_user.SetListData(rows);
    m_user.SetEditEnable(0);

    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetTextFont(&m_fontTitle);
    m_billNo.SubclassDlgItem(IDC_BILLNO, this);
    m_billNo.SetTextFont(&m_fontBillNo);
    m_paidLabel.SubclassDlgItem(IDC_PAID_LABEL, this);
    m_paidLabel.SetTextFont(&m_fontBold);
    m_owed.SubclassDlgItem(IDC_OWED, this);
    m_accBtn.SubclassDlgItem(IDC_ACCBTN, this);
    m_accBtn.SetBackgroundImage(L"\\images\\toolbar\\btn_on.png", L"\\images\\toolbar\\btn_on.png",
                                L"\\images\\toolbar\\btn_press.png", nullptr);
    m_accBtn.SetAlignLeft();
    m_rate.SubclassDlgItem(IDC_RATE, this);
    m_rate.SetPositiveNumber(1);
    // Six decimals let a rate worked out from an amount lead back to that amount. On a total of
    // 30000, a discounted 29999 is 99.996667%, which gives 29999.00 again; with two decimals the
    // rate would be 100.00 and the discount would vanish.
    m_rate.SetDecimalDigits(6);
    m_discAmt.SubclassDlgItem(IDC_DISCAMT, this);
    m_discAmt.SetDecimalDigits(2);
    m_paid.SubclassDlgItem(IDC_PAID, this);
    m_paid.SetDecimalDigits(2);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_addr.SubclassDlgItem(IDC_ADDR, this);
    m_hidden.SubclassDlgItem(IDC_HIDDEN, this);
    m_addLine.SubclassDlgItem(IDC_ADDLINE, this);
    m_addLine.SetBackgroundImage(L"\\images\\salebill\\add_new_normal2.png", L"\\images\\salebill\\add_new_on2.png",
                                 L"\\images\\salebill\\add_new_press2.png", nullptr);
    m_addLine.SetWindowTextW(L"+ 添加行(F5)");
    m_feeBtn.SubclassDlgItem(IDC_FEEBTN, this);
    m_feeBtn.SetTextColor(kSisLink);
    m_dateBtn.SubclassDlgItem(IDC_DATEBTN, this);
    m_textBtn.SubclassDlgItem(IDC_TEXTBTN, this);
    for (CVelBtn* b : {&m_textBtn, &m_dateBtn}) {
        b->SetBackgroundImage(L"\\images\\btn\\public\\btn_ext_normal.png", L"\\images\\btn\\public\\btn_ext_over.png",
                              L"\\images\\btn\\public\\btn_ext_press.png", nullptr);
        b->SetWindowTextW(L"…");
    }
    m_balBtn.SubclassDlgItem(IDC_BALBTN, this);
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 150, 23), this, IDC_DATE);
    // The bill keeps its day only: a time shown would always read 00:00:00.
    m_date.SetFormat(L"yyyy-MM-dd");

    m_panel.Create(L"记进货", this, m_pPluginMain ? m_pPluginMain->m_hMainWnd : nullptr, IDC_PANEL);
    // The line editor comes from a factory that may not be set, which is why each use of m_pEditor
    // tests it for null. It is created on the panel, so the panel has to exist first.
    if (vel::supplier::Seams().purLineEditor) m_pEditor = vel::supplier::Seams().purLineEditor(&m_panel);
    if (m_pEditor && m_pEditor->Window()) m_panel.SetWnd(m_pEditor->Window());
    // The panel stays hidden until a line is added or opened.
    m_panel.ShowWindowEx(FALSE);

    vel::billedit::CreateLineGrid(m_list, this, IDC_LIST, kSisColumns, COL_PIC, m_addLine);

    // This window is created on the main frame, not on the page, so it doesn't vanish with the
    // page by itself: WindowProc hides it on MSG_TABS and destroys it on WM_DESTROY.
    m_pAccounts = std::make_unique<CVelAccountEditDlg>(CWnd::FromHandle(CUtil::GetVelMainDlgHwnd()));
    m_pAccounts->Create(CVelAccountEditDlg::IDD, m_pPluginMain ? CWnd::FromHandle(m_pPluginMain->m_hMainWnd) : nullptr);
    m_pAccounts->SetResultWnd(this);
    m_pAccounts->ShowWindow(SW_HIDE);

    m_currency.Create(this, IDC_CURRENCY, 7, 1);
    m_currency.SetListSize(250, 200);
    rows.RemoveAll();
    CVelGetSelData::GetCurrencyList(db, rows);
    m_currency.SetListData(rows);
    m_exRate.SubclassDlgItem(IDC_EXRATE, this);
    m_exRate.SetHyLink(L"", kSisLink);
    m_exRate.SetWindowTextW(SisFmt(CUtil::GetExRateDecimalDot(), 1));
    m_exRateEdit.SubclassDlgItem(IDC_EXRATE_EDIT, this);
    m_exRateEdit.SetDecimalDigits(static_cast<unsigned>(CUtil::GetExRateDecimalDot()));
    // Link and edit share the job of showing the exchange rate and are swapped: OnExRateLink
    // brings up the edit, OnNumberLeft brings back the link.
    m_exRateEdit.ShowWindow(SW_HIDE);
    // Without multiple currencies the controls are hidden but still created, since LoadBill sets
    // the currency and the rate in both cases.
    if (!multiCurrency) {
        m_currency.ShowWindow(SW_HIDE);
        m_exRate.ShowWindow(SW_HIDE);
    }
    if (CWnd* w = GetDlgItem(IDC_CUR_LABEL)) w->ShowWindow(multiCurrency ? SW_SHOW : SW_HIDE);

    // The accounts are fetched before the loop because the fee panel takes them as its choices.
    rows.RemoveAll();
    CVelGetSelData::GetAccountList(db, rows);
    int page = 1;
    // The order matters: page counts 1, 2, 3 for text, date and fee, and LoadBill walks the panels
    // in the same order with the same numbers. Swapping two entries in one place would show one
    // panel's fields in another.
    for (const auto& [wnd, def] : {std::make_pair(&m_extText, std::make_pair(L"文本信息", IDC_EXT_TEXT)),
                                   std::make_pair(&m_extDate, std::make_pair(L"日期信息", IDC_EXT_DATE)),
                                   std::make_pair(&m_extFee, std::make_pair(L"费用信息", IDC_EXT_FEE))}) {
        wnd->Create(def.first, this, def.second);
        if (wnd == &m_extFee) wnd->SetAccoutArr(rows, false);
        wnd->SetJsonVal(CVelDataCommon::GetBillExtend(L"", kSisKind, page++), true);
    }
    // Not part of the loop above, because its fields don't come from GetBillExtend but are put
    // together by GetBalanceExtendJson.
    m_extBal.Create(L"扣供应商余额", this, IDC_EXT_BAL);
    m_extBal.SetJsonVal(GetBalanceExtendJson(), true);

    vel::billedit::CreateCellEditor(m_cell, this, IDC_CELL);

    LoadBill();
    // Runs the layout by hand with the current client size, now that the controls exist.
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    SetTimer(TIMER_FOCUS, 100, nullptr);
    return TRUE;
}

// ---- helpers ----

CVelNumberEdit& CSuppInStockDlg::Amount(UINT nID)
{
    // IDC_DISCAMT isn't in the table: the last argument is what an unlisted id gets, so a new
    // number field must be added to the table or it would be mistaken for the discounted amount.
    return vel::billedit::ById<CVelNumberEdit>(nID, {{IDC_RATE, &m_rate}, {IDC_PAID, &m_paid}, {IDC_EXRATE_EDIT, &m_exRateEdit}}, m_discAmt);
}

CBillExtendWnd& CSuppInStockDlg::Extension(UINT nID)
{
    // The text panel is the fallback here, which is how IDC_TEXTBTN reaches it.
    return vel::billedit::ById<CBillExtendWnd>(nID, {{IDC_DATEBTN, &m_extDate}, {IDC_FEEBTN, &m_extFee}, {IDC_BALBTN, &m_extBal}}, m_extText);
}

void CSuppInStockDlg::ReloadSplit(double dAmount)
{
    // Spreads dAmount over the accounts of the current bill and shows the outcome on the account
    // button. It works on m_strPurID and the currency name last given to the account window, so
    // both have to be set before the call. Without the account window it does nothing.
    if (!m_pAccounts) return;
    m_pAccounts->LoadAccounts(m_strPurID, dAmount);
    m_accBtn.SetWindowTextW(m_pAccounts->GetAccountAmountText());
}

// ---- host commands ----

int CSuppInStockDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    CStringArray rows;
    switch (nCmd) {
    // Opens the page on the text in p4 or, when p4 is null, in p2. A number is taken as the id of
    // a stored bill; any other text starts an empty bill for the supplier of that name.
    case 101: {
        const CString text = p4 ? SisArg(p4) : SisArg(p2);
        if (!text.IsEmpty() && CUtil::IsDecimal(text)) {
            m_strPurID = text;
            LoadBill();
            return 0;
        }
        m_strPurID = L"0";
        LoadBill();
        // Has to follow LoadBill, which blanks the supplier field of a new bill. ApplySupplier
        // then reads the name back from the field and fetches what belongs to it.
        m_supp.SetWindowTextW(text);
        if (m_pEditor) m_pEditor->SetCompanyName(text);
        ApplySupplier();
        return 0;
    }
    case 105:
        CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows, kSisSuppliers);
        m_supp.SetListData(rows);
        return 0;
    case 117:
        if (m_pEditor) m_pEditor->RefreshProdList();
        return 0;
    case 118: {
        // A value from AskBeforeClose is the final answer and is returned as it is. Without one
        // the bill is saved here, and the caller gets 0 when that worked and 1 when it failed.
        if (const auto answer = vel::billedit::AskBeforeClose(this, m_lines.AnyProduct(), IsBillModified())) return *answer;
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020302")) {
            Tip(L"您没有权限，请联系管理员！");
            return 0;
        }
        CPurWaitCursor wait;
        return SaveBill() ? 0 : 1;
    }
    case 122: {
        m_strPurID = L"0";
        LoadBill();
        // Set after LoadBill, which resets the source kind to 0.
        m_nSourceKind = static_cast<int>(p3);
        m_strSourceID.Empty();
        const CString text = SisArg(p4);
        CSuperLog::WriteLog(text, 1, true);
        // Only kind 5 brings lines along here; for the others the bill stays empty and just the
        // kind is noted.
        if (p3 == 5) {
            // SendMessage returns after the lines are in m_lines, so the loop below reads the new
            // rows. If the text can't be parsed, the lines stay empty from LoadBill and no row ids
            // are collected.
            SendMessage(MSG_LINES, 0, reinterpret_cast<LPARAM>(text.GetString()));
            // The orders received, by number: the bill's link to them, by
            // which the rest of a partly received order stays on order.
            std::vector<CString> rows;
            for (int r = 0; r < m_lines.RowCount(); ++r) rows.push_back(m_lines.Cell(r, COL_ROWID));
            m_strSourceID = CVelDataCommon::GetOrderCodesOfRows(rows, true);
        }
        return 0;
    }
    default: return 0;
    }
}

// ---- messages ----

LRESULT CSuppInStockDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The account window belongs to the main frame and would otherwise stay on screen over another
    // tab.
    case MSG_TABS:
        if (m_pAccounts && m_pAccounts->m_hWnd) m_pAccounts->ShowWindow(SW_HIDE);
        return 0;
    // Breaks instead of returning, so the base class still handles WM_DESTROY. Once the handle is
    // gone the destructor skips its own DestroyWindow.
    case WM_DESTROY:
        if (m_pAccounts && m_pAccounts->m_hWnd) m_pAccounts->DestroyWindow();
        break;
    }
    return CLineBillPage::WindowProc(message, wParam, lParam);
}

LRESULT CSuppInStockDlg::OnLineMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the two line messages carry a text in lParam.
    const bool hasText = (message == MSG_LINE || message == MSG_LINES) && lParam;
    // In MSG_LINK and the cell messages lParam is a column number; read as a pointer, a column
    // such as 5 would be an invalid address.
    const CString text = hasText ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString();
    switch (message) {
    case MSG_LINE: {
        // Only a bill-line record is a line: other text adds or replaces nothing.
        vel::purline::PurBillLine line;
        if (!vel::purline::ReadAddLineText(text, line)) return 0;
        // Going through INT_PTR keeps a negative row number negative although wParam is unsigned.
        m_lines.AddLine(static_cast<int>(static_cast<INT_PTR>(wParam)), line);
        RefreshGrid();
        if (!m_bImporting) UpdateTotals();
        SelectLastRow();
        return 1;
    }
    // Replaces the whole bill. The text is parsed completely into a separate vector first, so one
    // that can't be read leaves the present lines alone and answers 0. The supplier's name comes
    // out of ReplaceAll along with the lines.
    case MSG_LINES: {
        std::vector<vel::purline::PurBillLine> lines;
        if (!vel::purline::ReadLinesText(text, lines)) return 0;
        CString supplier;
        m_lines.ReplaceAll(lines, supplier);
        m_supp.SetWindowTextW(supplier);
        RefreshGrid();
        UpdateTotals();
        SelectLastRow();
        return 1;
    }
    case MSG_SHOW_LINE: ShowRowInEditor(static_cast<int>(wParam)); return 1;
    case MSG_LINK: {
        const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
        // Selects the clicked row first, because OnLineCommand acts on the grid's current
        // selection and not on a row passed to it.
        if (row >= 0 && row < m_list.GetItemCount()) m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Any link column other than modify and delete counts as "add row".
        OnLineCommand(col == COL_MODIFY ? ID_EDIT_ROW : col == COL_DELETE ? ID_DELETE_ROW : ID_ADD_ROW);
        return 1;
    }
    case MSG_CELL_CLICK: return StartCellEdit(static_cast<int>(wParam), static_cast<int>(lParam), 4);
    case MSG_CELL_DBLCLICK: {
        const int row = static_cast<int>(wParam);
        // A double click on the count edits it in place, but only where a count is shown; on an
        // empty one the cell editor is put away. In other columns it opens the whole line in the
        // side panel.
        if (static_cast<int>(lParam) == COL_SHOWCOUNT) {
            if (m_lines.Cell(row, COL_SHOWCOUNT).IsEmpty()) m_cell.ShowWindow(SW_HIDE);
            else StartCellEdit(row, COL_SHOWCOUNT, 1);
        } else {
            OpenEditorOnRow(row);
        }
        return 1;
    }
    case MSG_NEWLINE: AddLineAction(); return 1;
    }
    return 0;
}

void CSuppInStockDlg::RefreshGrid()
{
    vel::purbill::FillGrid(m_list, m_lines, {{vel::purbill::COL_SHOWPRICE, vel::purbill::COL_DISCPRICE}});
}

void CSuppInStockDlg::SelectLastRow() { vel::purbill::SelectLastRow(m_list); }

void CSuppInStockDlg::ShowRowInEditor(int nRow) { vel::purbill::ShowRowInEditor(m_pEditor.get(), m_lines, nRow); }

void CSuppInStockDlg::OpenEditorOnRow(int nRow)
{
    // The grid can report a row past the last line or none at all; such a row is ignored.
    if (nRow < 0 || nRow >= m_lines.RowCount()) return;
    ShowRowInEditor(nRow);
    if (m_pEditor) m_pEditor->FocusSoon(100);
    // Stored before OnSize is run by hand, so the layout can put the panel next to this row before
    // it is shown.
    m_nPanelTop = vel::purbill::PanelTopForRow(m_list, nRow);
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    m_panel.ShowWindowEx(TRUE);
    m_panel.ShowEditWnd(TRUE, FALSE);
    if (m_pEditor) m_pEditor->FocusSoon(100);
}

void CSuppInStockDlg::AddLineAction() { vel::purbill::StartNewLine(m_panel, m_pEditor.get()); }

// Opens the in-place editor over a cell. m_nEditRow and m_nEditCol record which cell it stands
// for, and CommitCellEdit relies on them later. The text comes from m_lines, not from the grid.
int CSuppInStockDlg::StartCellEdit(int nRow, int nCol, int nTop)
{
    // The cell shows empty while it is edited.
    return vel::billedit::OpenCellEditor(
        this, m_list, m_cell, {COL_SHOWCOUNT, COL_SHOWPRICE, COL_DISCPRICE, COL_FLAG}, nRow, nCol, m_lines.RowCount(),
        [this](int r, int c) { return m_lines.Cell(r, c); }, {true, nTop, true}, [this](const CString& t) { Tip(t); },
        m_nEditRow, m_nEditCol);
}

void CSuppInStockDlg::CommitCellEdit()
{
    // An editor that is already hidden has nothing to commit. This makes a second focus loss
    // harmless and lets LoadBill drop an edit by hiding the cell first.
    if (!m_cell.IsWindowVisible()) return;
    const CString text = m_cell.GetWindowStr();
    // The count and the discounted price are the columns written back. For any other column the
    // typed text is dropped, and RefreshGrid shows the stored value again.
    if (m_nEditCol == COL_SHOWCOUNT) m_lines.CommitCount(m_nEditRow, text);
    else if (m_nEditCol == COL_DISCPRICE) m_lines.CommitDiscountPrice(m_nEditRow, text);
    m_cell.ShowWindow(SW_HIDE);
    RefreshGrid();
    UpdateTotals();
}

void CSuppInStockDlg::OnLineCommand(int nCmd)
{
    // Adding and opening a row go through the two callbacks; a false result means there is nothing
    // to redraw or add up.
    if (!vel::purbill::RunRowCommand(nCmd, m_list.GetCurSel(), m_lines, [this] { AddLineAction(); },
                                     [this](int row) { OpenEditorOnRow(row); }))
        return;
    RefreshGrid();
    UpdateTotals();
}

// ---- amounts ----

void CSuppInStockDlg::UpdateTotals()
{
    // Run after each change of the lines: it offers the add button only on a bill without rows,
    // tells the editor the row count, and carries the new total through the discount into the
    // payment.
    const int n = m_lines.RowCount();
    m_addLine.ShowWindow(n < 1 ? SW_SHOW : SW_HIDE);
    if (m_pEditor) m_pEditor->SetLineCount(n);
    m_lines.Totals(m_strTotalCount, m_strTotalAmount);
    // The rate is in percent: a total of 200.00 at 95 gives 190.00.
    const CString discounted = SisMoney(SisNum(m_rate.GetWindowStr()) / 100 * SisNum(m_strTotalAmount));
    // An ordinary write would raise EN_CHANGE, and OnDiscountChanged would work the rate out again
    // from the rounded amount: 0.10 at 33% shows as 0.03, which would turn the rate into 30%.
    SetNumberQuiet(m_discAmt, discounted);
    // The whole discounted amount is paid unless a stored bill says otherwise.
    if (!m_bLoading) m_paid.SetWindowTextW(discounted);
    Invalidate(FALSE);
}

void CSuppInStockDlg::OnRateChanged()
{
    // LoadBill writes the stored rate into this field. Without the guard that write would replace
    // the stored discounted amount and payment with computed ones.
    if (m_bLoading) return;
    const CString discounted = SisMoney(SisNum(m_strTotalAmount) * SisNum(m_rate.GetWindowStr()) / 100);
    SetNumberQuiet(m_discAmt, discounted);
    // An ordinary write, unlike the one above: its EN_CHANGE runs OnPaidChanged, which spreads the
    // new amount over the accounts.
    m_paid.SetWindowTextW(discounted);
}

// The opposite direction of OnRateChanged: the typed amount stands and the rate follows from it,
// written quietly so that OnRateChanged doesn't answer by rewriting the amount under the user's
// cursor.
void CSuppInStockDlg::OnDiscountChanged()
{
    if (m_bLoading) return;
    const double discounted = SisNum(m_discAmt.GetWindowStr());
    SetNumberQuiet(m_rate, RateFromDiscounted(SisNum(m_strTotalAmount), discounted));
    m_paid.SetWindowTextW(SisMoney(discounted));
}

void CSuppInStockDlg::OnPaidChanged()
{
    // While loading, LoadBill calls ReloadSplit itself, after it has set the bill's currency.
    if (m_bLoading) return;
    ReloadSplit(SisNum(m_paid.GetWindowStr()));
}

// Settles the fields once a number field has been left; wParam is that field's id. Returns 1 when
// the field is one of those handled here, otherwise 0.
LRESULT CSuppInStockDlg::OnNumberLeft(WPARAM wParam, LPARAM)
{
    const double total = SisNum(m_strTotalAmount);
    switch (wParam) {
    case IDC_DISCAMT: {
        // Read before the rate is written: that write raises EN_CHANGE, and OnRateChanged then
        // rewrites the amount and payment fields from the rate.
        const double discounted = SisNum(m_discAmt.GetWindowStr());
        m_rate.SetWindowTextW(RateFromDiscounted(total, discounted));
        m_paid.SetWindowTextW(SisMoney(discounted));
        return 1;
    }
    case IDC_RATE: {
        const CString discounted = SisMoney(total * SisNum(m_rate.GetWindowStr()) / 100);
        m_discAmt.SetWindowTextW(discounted);
        m_paid.SetWindowTextW(discounted);
        return 1;
    }
    case IDC_EXRATE_EDIT: {
        const CString t = m_exRateEdit.GetWindowStr();
        // An emptied edit keeps the old rate, since the link text is the rate in force.
        if (!t.IsEmpty()) m_exRate.SetWindowTextW(t);
        m_exRate.ShowWindow(SW_SHOW);
        m_exRateEdit.ShowWindow(SW_HIDE);
        return 1;
    }
    }
    return 0;
}

// ---- supplier, currency, navigation, date ----

LRESULT CSuppInStockDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    // lParam is the id of the list picked from. wParam is used for the currency alone; for the
    // supplier the name is read from the field.
    const UINT id = static_cast<UINT>(lParam);
    if (id == IDC_CURRENCY) {
        const CString text = SisArg(static_cast<INT_PTR>(wParam));
        if (text.IsEmpty()) return 0;
        // The text is the rate, then the currency name, separated by bars: "7.10|USD|x" puts 7.10
        // into the rate and hands USD to the account window. Without a bar the whole text is the
        // rate and the split stays as it is.
        int at = text.Find(L'|');
        m_exRate.SetWindowTextW(at < 0 ? text : text.Left(at));
        // A load fills the split itself once the bill's amounts are known.
        if (at >= 0 && m_pAccounts && !m_bLoading) {
            CString rest = text.Mid(at + 1);
            const int next = rest.Find(L'|');
            m_pAccounts->SetCurName(next < 0 ? rest : rest.Left(next));
            ReloadSplit(SisNum(m_strTotalAmount));
        }
        return 0;
    }
    if (id == IDC_SUPP) ApplySupplier();
    return 0;
}

void CSuppInStockDlg::ApplySupplier()
{
    const CString name = SupplierName();
    // The name goes to the look-up quoted, never pasted into a condition.
    CppSQLite3Query q = m_bll.GetSupplierByName(name);
    const vel::billedit::PartnerFacts facts = vel::billedit::ReadPartnerFacts(q);
    // The facts are copied out before the query is closed.
    q.finalize();
    // Only a name that was found becomes the applied supplier, the one whose balance
    // GetBalanceExtendJson looks up.
    if (facts.found) m_strAppliedSupplier = name;
    if (m_pEditor) m_pEditor->SetCompanyName(name);
    // The flag tells the callee whether there is an account window; the callback uses m_pAccounts
    // without testing it and depends on that flag.
    vel::billedit::ShowPartnerFacts(facts, m_owed, m_addr, m_extText, m_currency, m_pAccounts != nullptr,
                                    [this](const CString& curName) {
                                        m_pAccounts->SetCurName(curName);
                                        ReloadSplit(SisNum(m_strTotalAmount));
                                    });
    m_owed.StaticUpdata();
    if (!m_strAppliedSupplier.IsEmpty()) m_extBal.SetJsonVal(GetBalanceExtendJson(), false);
}

LRESULT CSuppInStockDlg::OnStep(WPARAM, LPARAM lParam) { return OnPrevNext(static_cast<int>(lParam)); }

int CSuppInStockDlg::OnPrevNext(int bNext)
{
    // Asked only for a new bill with at least one product. Answer 1 stays on the page so that the
    // user can save; nothing is saved here.
    if (IsNewBill() && m_lines.AnyProduct() && ShowMessageBox(L"单据未保存，是否先保存？", 32, 4, this) == 1) return 0;
    // Steps by bill number, not by id. No result set and an empty one both mean the end of the
    // list.
    CppSQLite3Query q = m_bll.GetPrevNextPurBill(m_strBillCode, bNext ? 1 : 0);
    if (q.numFields() == 0 || q.eof()) {
        Tip(L"没有了！");
        return 0;
    }
    // Number and id are taken over together, and before finalize: LoadBill fetches by m_strPurID,
    // while the next step starts from m_strBillCode.
    m_strBillCode = q.getStringField(L"BillCode", L"");
    m_strPurID = q.getStringField(L"PurID", L"");
    q.finalize();
    LoadBill();
    return 1;
}

LRESULT CSuppInStockDlg::OnDateChanged(WPARAM, LPARAM) { return OnBillDateChanged(); }

// Keeps the bill number in line with the month of the date. Returns 1 when the number was set
// again and 0 when the month is unchanged.
int CSuppInStockDlg::OnBillDateChanged()
{
    COleDateTime t = PickedDate();
    // An invalid date or one before the year 2000 becomes the first day of 2000, one after 2100
    // the last day of 2099. Both replacements lie inside the accepted range, so a further change
    // notification leaves them alone.
    if (t.GetStatus() != COleDateTime::valid || t.GetYear() < 2000) {
        t = COleDateTime(2000, 1, 1, 0, 0, 0);
        m_date.SetTime(t);
    } else if (t.GetYear() > 2100) {
        t = COleDateTime(2099, 12, 31, 0, 0, 0);
        m_date.SetTime(t);
    }
    const CString text = SisDateText(t);
    // The first seven characters are year and month: another day in the same month keeps the
    // number.
    if (text.Left(7) == m_strNumberDate.Left(7)) return 0;
    m_strNumberDate = text;
    // Back in the month it was saved under, a stored bill gets its own number again instead of
    // using up a new one.
    if (!m_strSavedDate.IsEmpty() && text.Left(7) == m_strSavedDate.Left(7)) m_strBillCode = m_strSavedBillCode;
    else m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(2, text, 0);
    ShowBillNumber();
    return 1;
}

// ---- side panels ----

LRESULT CSuppInStockDlg::OnPanelNotify(WPARAM wParam, LPARAM lParam)
{
    const CString text = SisArg(static_cast<INT_PTR>(wParam));
    // Other notes, such as those for the account and fee buttons, are dealt with inside the call;
    // what follows concerns the balance panel.
    if (!vel::billedit::TakeExtensionNote(text, reinterpret_cast<HWND>(lParam), m_accBtn, m_feeBtn, m_extFee, m_extBal))
        return 0;
    const double balance = SisNum(m_extBal.GetItemValue(L"StaticAmount", false));
    // This note asks for a proposal: the amount to deduct is suggested from the discounted amount,
    // the payment and the balance, and written into the panel. m_dBalanceUse isn't changed yet.
    if (text == L"BalAmount") {
        const double use = ProposedBalanceUse(SisNum(m_discAmt.GetWindowStr()), SisNum(m_paid.GetWindowStr()), balance);
        m_extBal.SetItemValue(L"BalAmount", SisMoney(use), false);
        return 0;
    }
    // The saved bill's own deduction goes into the limit, since the balance read from the database
    // may already reflect it.
    const double allowed = BalanceUseLimit(balance, m_dSavedBalanceUse, m_strPurID);
    const double wanted = SisNum(m_extBal.GetItemValue(L"BalAmount", false));
    // The margin absorbs rounding in doubles: 1.0 - 0.9 comes out slightly below 0.1, so a
    // permitted 0.10 would be refused without it. Only an accepted amount reaches m_dBalanceUse.
    if (wanted > allowed + 1e-9) {
        vel::billedit::RefuseBalanceOver(this, m_balBtn, m_extBal, allowed);
    } else {
        m_dBalanceUse = wanted;
    }
    return 0;
}

void CSuppInStockDlg::OnPanelButton(UINT nID)
{
    vel::billedit::OpenExtensionAt(GetDlgItem(nID), Extension(nID), {&m_extText, &m_extDate, &m_extFee, &m_extBal},
                                   nID == IDC_FEEBTN || nID == IDC_BALBTN ? 2 : 1);
}

void CSuppInStockDlg::OnAccountBtn()
{
    if (m_pAccounts) m_pAccounts->ShowAbove(m_accBtn);
}

LRESULT CSuppInStockDlg::OnBtnHover(WPARAM wParam, LPARAM lParam)
{
    // Only lParam 1 opens something. The balance button isn't among those below, so hovering over
    // it does nothing.
    if (lParam != 1) return 1;
    const UINT id = static_cast<UINT>(wParam);
    if (id == IDC_ACCBTN) OnAccountBtn();
    else if (id == IDC_TEXTBTN || id == IDC_DATEBTN || id == IDC_FEEBTN) OnPanelButton(id);
    return 1;
}

void CSuppInStockDlg::OnOwedLink()
{
    const CString name = SupplierName();
    if (name.IsEmpty()) return;
    // The temporary strings live until this statement ends, so the pointers inside the arguments
    // are good only during the call.
    HostCommand(101, Arg(CString(L"FXJGYS01")), Arg(CString(L"Modify")), Arg(name));
}

void CSuppInStockDlg::OnExRateLink()
{
    // The edit starts from the rate on the link; leaving it brings the link back through
    // OnNumberLeft.
    m_exRateEdit.SetWindowTextW(LabelText(IDC_EXRATE));
    m_exRate.ShowWindow(SW_HIDE);
    m_exRateEdit.ShowWindow(SW_SHOW);
    m_exRateEdit.SetFocus();
}

// Builds the two fields of the balance panel: the supplier's balance to look at and the amount to
// deduct. It uses m_strAppliedSupplier and m_dBalanceUse, so both must be up to date before the
// call.
CString CSuppInStockDlg::GetBalanceExtendJson()
{
    // Stands when the supplier isn't found. Otherwise the balance is the running amount plus the
    // opening one: 120.5 and 30 make 150.50.
    CString balance = L"0.00";
    CppSQLite3Query q = m_bll.GetSupplierByName(m_strAppliedSupplier);
    if (q.numFields() > 0 && !q.eof())
        balance = SisFmt(2, q.getFloatField(L"BalanceAmount", 0) + q.getFloatField(L"InitBalAmount", 0));
    q.finalize();
    // Every field carries the same set of keys, and the values are texts, numbers included.
    auto field = [](const char* key, const char* caption, const CString& value) {
        Json::Value f;
        f["FieldKey"] = key;
        f["DataType"] = "小数";
        f["Caption"] = caption;
        f["IsFee"] = "0";
        f["DecimalDot"] = "-1";
        f["Value"] = CJsonHelper::CString2stdString(value);
        f["AccoutName"] = "";
        f["BtnStatic"] = "0";
        return f;
    };
    Json::Value arr(Json::arrayValue);
    // OnPanelNotify reads the values back by these field keys, so a key renamed here has to be
    // renamed there too.
    arr.append(field("StaticAmount", "供应商余额", balance));
    Json::Value use = field("BalAmount", "扣余额", SisMoney(m_dBalanceUse));
    use["DecimalDot"] = "2";
    use["BtnStatic"] = "1";
    arr.append(use);
    return CJsonHelper::JsonValue2CString(arr);
}

// ---- tool bar ----

LRESULT CSuppInStockDlg::OnToolBar(WPARAM wParam, LPARAM lParam)
{
    // A zero wParam with a pointer is a choice from a drop-down list of templates; anything else
    // is a button's command number.
    if (wParam == 0 && lParam) {
        const auto* choice = reinterpret_cast<const tagToolBarDropDown*>(lParam);
        const CString name = choice->strText;
        if (!CUtil::CheckRptFileExist(name)) {
            Tip(vel::billedit::NoTemplateText(name));
            return 0;
        }
        if (name.IsEmpty()) return 0;
        // The chosen template becomes the default for this kind of bill, whichever of the two
        // lists it came from.
        CDBAdapter::GetInstance()->SaveDefaultReport(kSisCode, name);
        // Item 200 is the print list; a choice from another list goes to the command that hands
        // the template to the host for design.
        if (choice->nItemID == 200) {
            m_strPrintTemplate = name;
            return ToolCommand(201);
        }
        m_strDesignTemplate = name;
        return ToolCommand(202);
    }
    return ToolCommand(static_cast<int>(wParam));
}

int CSuppInStockDlg::ToolCommand(int nCmd)
{
    switch (nCmd) {
    case 101:
        m_strPurID = L"0";
        // m_strOwedText is reset here because LoadBill shows it as the amount owed on a new bill.
        m_strTotalAmount = m_strTotalCount = m_strOwedText = L"0.00";
        m_nSourceKind = 0;
        if (m_pEditor) m_pEditor->RefreshProdList();
        LoadBill();
        return 1;
    case 102: RunImport(); return 1;
    case 110: RunScan(); return 1;
    case 106: HostCommand(100, Arg(CString(L"FGYSJHL01")), Arg(CString(L"PGYSGL01"))); return 1;
    case 105: HostCommand(100, Arg(CString(L"FGNFK01")), Arg(CString(L"FKHGL01"))); return 1;
    case 108:
        // The sales bill is filled by this bill's number, so the bill has to be stored first.
        if (IsNewBill()) {
            Tip(L"请先保存进货单！");
            return 0;
        }
        HostCommand(122, Arg(CString(L"FKHXSD02")), 0, 6, Arg(m_strBillCode));
        return 1;
    case 109:
        if (HWND main = CUtil::GetVelMainDlgHwnd()) ::SendMessage(main, 5030, 111, 2);
        return 1;
    case 200: return Print(false);
    case 201: return Print(true);
    case 202: HostCommand(113, Arg(m_strDesignTemplate)); return 1;
    case CVelToolBar::ID_SAVE:
        // The same privilege is tested in host command 118. SaveBill is called straight after in
        // both places, so a further way to save needs the test as well.
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020302")) {
            Tip(L"您没有权限，请联系管理员！");
            return 0;
        }
        {
            CPurWaitCursor wait;
            SaveBill();
        }
        return 1;
    }
    return 0;
}

// ---- keys ----

BOOL CSuppInStockDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter walks the header along this chain: supplier, date, then a new line; after the lines,
    // remark, address, user, rate, discounted amount and payment. Leaving m_cell for the list
    // makes it lose the focus, which commits it. Editing a row by key sends the same message as a
    // click on its count, so both take one path. A negative result means the key wasn't handled,
    // and the base class gets it.
    const int done = vel::purbill::HandlePageKey(
        *pMsg, {.chain = {{&m_supp, [this] { m_date.SetFocus(); }},
                          {&m_date, [this] { AddLineAction(); }},
                          {&m_remark, [this] { m_addr.SetFocus(); }},
                          {&m_addr, [this] { m_user.SetEditFocus(); }},
                          {&m_user, [this] { m_rate.SetFocus(); }},
                          {&m_rate, [this] { m_discAmt.SetFocus(); }},
                          {&m_discAmt, [this] { m_paid.SetFocus(); }},
                          {&m_paid, [this] { m_hidden.SetFocus(); }},
                          {&m_cell, [this] { m_list.SetFocus(); }}},
                .lists = {&m_supp, &m_user},
                .cell = &m_cell,
                .list = &m_list,
                .editRow = m_nEditRow,
                .editRowAt = [this](int row) { SendMessage(MSG_CELL_CLICK, static_cast<WPARAM>(row), COL_SHOWCOUNT); },
                .addLine = [this] { AddLineAction(); },
                .scan = [this] { RunScan(); },
                .import = [this] { ToolCommand(102); }});
    return done >= 0 ? done : CSuppPluginDlg::PreTranslateMessage(pMsg);
}

// ---- loading ----

void CSuppInStockDlg::LoadBill()
{
    CPurWaitCursor wait;
    // From here to the end the change handlers stay quiet, so the stored discount, payment and
    // split aren't overwritten by computed ones. A return added in between would leave them silent
    // for good.
    m_bLoading = 1;
    m_nSourceKind = 0;
    {
        // The inner block ends the lock query before the bill is read. Without a closed month the
        // lock date stays empty and nothing is locked.
        CCustomerBLL locks;
        CppSQLite3Query lock = locks.GetLastMonthBalance(TRUE, 2);
        m_strLockDate.Empty();
        if (lock.numFields() > 0 && !lock.eof()) m_strLockDate = lock.getStringField(L"BalDate", L"");
    }
    // Hidden before the lines change, so that CommitCellEdit finds it invisible and can't write a
    // half-typed value into the newly loaded bill.
    m_cell.ShowWindow(SW_HIDE);
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    if (!IsNewBill()) {
        m_addLine.ShowWindow(SW_HIDE);
        CppSQLite3Query q = m_bll.GetPurBillByID(m_strPurID);
        // Without a result set the lines and fields keep what they showed before.
        if (q.numFields() > 0) {
            m_lines.Clear();
            CString clientCode, remark, addr, user, company, curName, exRate, rateText;
            double balAmount = 0, get = 0, discount = 0, owe = 0, rate = 0;
            // Each record is one line with the bill's own columns repeated beside it, so the
            // bill's values are simply taken again on each pass and written to the controls once
            // after the loop.
            for (; !q.eof(); q.nextRow()) {
                auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
                auto num = [&q](const wchar_t* f) { return q.getFloatField(f, 0); };
                PurRow row;
                const CString pic = CUtil::GetProdPicByCode(str(L"ProdPicture"));
                row.col[COL_PIC] = pic.IsEmpty() ? CString(kDefaultPic) : pic;
                row.col[COL_NAME] = str(L"ProdName");
                row.col[COL_PROP] = str(L"ProdProperty");
                row.col[COL_UNIT] = str(L"UnitName");
                row.col[COL_SHOWUNIT] = str(L"ShowUnitName");
                row.col[COL_COEF] = str(L"Coefficient");
                row.col[COL_COUNT] = SisFmt(countDot, num(L"ProdCount"));
                row.col[COL_SHOWCOUNT] = SisFmt(countDot, num(L"ProdShowCount"));
                row.col[COL_PRICE] = SisFmt(priceDot, num(L"ProdPrice"));
                row.col[COL_SHOWPRICE] = CString(kPricePrefix) + SisFmt(priceDot, num(L"ProdShowPrice"));
                // The line's rate is already in percent, unlike the bill's rate, which is
                // multiplied by 100 further down.
                row.col[COL_DISCRATE] = SisFmt(2, num(L"ProdDiscountRate")) + L"%";
                row.col[COL_DISCPRICE] = CString(kDiscPrefix) + SisFmt(priceDot, num(L"ProdDiscountPrice"));
                row.col[COL_AMOUNT] = SisFmt(2, num(L"ProdAmount"));
                row.col[COL_REMARK] = str(L"ItemRemark");
                row.col[COL_ITEMID] = str(L"ProdItemID");
                row.col[COL_PRODID] = str(L"ProdID");
                row.col[COL_FLAG].Format(L"%d", q.getIntField(L"TypeFlag", 0));
                row.col[COL_SNO] = str(L"ProdSNO");
                row.col[COL_ORDERID] = str(L"OrderID");
                row.col[COL_ROWID] = str(L"RowID");
                m_lines.Append(std::move(row));
                m_dLaterPayments = num(L"PayBillGetAmount");
                balAmount = num(L"BalAmount");
                // The number date starts out equal to the saved date, so setting the date control
                // below looks like no change of month and keeps the bill's number.
                m_strSavedDate = m_strNumberDate = str(L"BillDate");
                m_strBillCode = m_strSavedBillCode = str(L"BillCode");
                clientCode = str(L"ClientBillCode");
                discount = num(L"DiscountAmount");
                rate = num(L"DiscountRate");
                remark = str(L"Remark");
                addr = str(L"SendAddr");
                get = num(L"GetAmount");
                user = str(L"UserName");
                company = str(L"CompanyName");
                owe = num(L"CompanyOweAmount");
                curName = str(L"CurName");
                exRate = SisFmt(CUtil::GetExRateDecimalDot(), num(L"ExRate"));
            }
            q.finalize();
            // Has to come before GetBalanceExtendJson, which shows m_dBalanceUse. The saved copy
            // stays unchanged while the user edits and serves for the limit.
            m_dBalanceUse = m_dSavedBalanceUse = balAmount;
            m_supp.SetWindowTextW(company);
            CString owed;
            owed.Format(L"%0.2lf", owe);
            m_owed.SetWindowTextW(owed);
            m_user.SetWindowTextW(user);
            m_date.SetTime(CUtil::CString2COleDateTime(m_strSavedDate));
            CString no;
            no.Format(L"No：%s", clientCode.GetString());
            m_billNo.SetWindowTextW(no);
            m_remark.SetWindowTextW(remark);
            m_addr.SetWindowTextW(addr);
            m_discAmt.SetWindowTextW(SisFmt(2, discount));
            // The stored amount includes the part taken from the balance: 500 with 80 from the
            // balance shows as 420.00 paid.
            m_paid.SetWindowTextW(SisFmt(2, get - balAmount));
            if (m_pAccounts) {
                m_pAccounts->SetCurName(curName);
                ReloadSplit(get - balAmount);
            }
            // The bill's rate is stored as a fraction: 0.95 shows as 95.000000.
            rateText.Format(L"%0.6lf", rate * 100);
            m_rate.SetWindowTextW(rateText);
            m_strSavedSupplier = m_strAppliedSupplier = company;
            if (m_pEditor) m_pEditor->SetCompanyName(company);
            m_currency.EnableWindow(TRUE);
            m_currency.SetSelItemWithSelOK(curName, 0);
            // Written after the currency is selected, because picking a currency puts the list's
            // rate into this same label through OnPick; the bill keeps the rate it was saved with.
            m_exRate.SetWindowTextW(exRate);
            int page = 1;
            for (CBillExtendWnd* w : {&m_extText, &m_extDate, &m_extFee})
                w->SetJsonVal(CVelDataCommon::GetBillExtend(m_strBillCode, kSisKind, page++), false);
            m_feeBtn.SetWindowTextW(m_extFee.GetFeeSum());
            m_extBal.SetJsonVal(GetBalanceExtendJson(), false);
        }
    } else {
        m_lines.Clear();
        m_supp.SetWindowTextW(L"");
        m_user.SetWindowTextW(L"");
        m_remark.SetWindowTextW(L"");
        m_addr.SetWindowTextW(L"");
        m_owed.SetHyLink(L"", kSisLink);
        m_owed.SetWindowTextW(m_strOwedText);
        // A new bill keeps the date standing in the date control and takes its number for that
        // month.
        m_strNumberDate = SisDateText(PickedDate());
        m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(2, m_strNumberDate, 0);
        // With no saved date, OnBillDateChanged has no old number to return to and fetches a new
        // one for each change of month.
        m_strSavedDate.Empty();
        m_strSavedBillCode.Empty();
        ShowBillNumber();
        m_rate.SetWindowTextW(L"100.000000");
        m_discAmt.SetWindowTextW(L"0.00");
        m_paid.SetWindowTextW(L"0.00");
        CString acc;
        acc.Format(L"付款账户：%s（默认）", m_bll.GetSupplierAccount(L"").GetString());
        m_accBtn.SetWindowTextW(acc);
        int uid = 0;
        CString user;
        CUtil::GetCurrentUser(&CDBAdapter::GetInstance()->m_db, uid, user);
        m_user.SetWindowTextW(user);
        m_addLine.ShowWindow(SW_SHOW);
        if (m_pAccounts) {
            m_pAccounts->SetCurName(L"");
            // Called directly and not through ReloadSplit, which would replace the default account
            // text just put on the button.
            m_pAccounts->LoadAccounts(m_strPurID, 0);
        }
        m_strSavedSupplier.Empty();
        m_strAppliedSupplier.Empty();
        // Zeroed before the balance panel is rebuilt below, or it would show the previous bill's
        // deduction.
        m_dLaterPayments = m_dBalanceUse = m_dSavedBalanceUse = 0;
        for (CBillExtendWnd* w : {&m_extText, &m_extDate, &m_extFee}) w->ClearData();
        m_currency.EnableWindow(TRUE);
        m_currency.SetSelItemWithSelOK(CVelDataCommon::GetBaseCurrencyName(), 0);
        m_extBal.SetJsonVal(GetBalanceExtendJson(), false);
        m_feeBtn.SetWindowTextW(L"0.00");
    }
    RefreshGrid();
    // Needs the date and the bill number in place: it compares the one and appends to the other.
    UpdateLockState();
    if (m_pEditor) {
        if (m_lines.RowCount() == 0) m_pEditor->SetLineData(0, CString(), {});
        else ShowRowInEditor(0);
    }
    // Still under m_bLoading, so the stored payment isn't replaced by the full discounted amount.
    UpdateTotals();
    m_bLoading = 0;
    // The state as loaded, for telling later whether something was changed. Taken after
    // UpdateTotals, which writes the discounted amount that is part of the key.
    m_strContentKey = GetBillContentKey();
}

void CSuppInStockDlg::UpdateLockState()
{
    m_bLocked = 0;
    const COleDateTime lock = CUtil::CString2COleDateTime(m_strLockDate);
    const COleDateTime d = PickedDate();
    // A stored bill is locked when its date is on or before the lock date, the day itself
    // included. A new bill is not locked, nor is any bill when the lock date is empty or
    // unreadable.
    if (!IsNewBill() && !m_strLockDate.IsEmpty() && lock.GetStatus() == COleDateTime::valid && !(d > lock)) {
        m_bLocked = 1;
        // Appends to the text in the label, so it relies on LoadBill having written the plain
        // number first; run twice on one bill, the mark would appear twice.
        m_billNo.SetWindowTextW(LabelText(IDC_BILLNO) + L"(锁定)");
        m_billNo.StaticUpdata();
    }
    // Called in both cases, so that controls disabled for a locked bill come back when the next
    // one isn't.
    vel::billedit::EnableForLock(*this, m_bLocked != 0);
}

CString CSuppInStockDlg::GetBillContentKey() const
{
    // The lines and five header fields joined into one text; two equal keys mean none of these has
    // changed.
    CString s = m_lines.ContentKey();
    for (const CWnd* w : {static_cast<const CWnd*>(&m_discAmt), static_cast<const CWnd*>(&m_rate),
                          static_cast<const CWnd*>(&m_paid), static_cast<const CWnd*>(&m_remark),
                          static_cast<const CWnd*>(&m_addr)}) {
        CString t;
        const_cast<CWnd*>(w)->GetWindowText(t);
        // The separator keeps neighbouring fields apart: "1" and "23" would otherwise give the
        // same key as "12" and "3".
        s += t + L"\x1f";
    }
    return s;
}
