/*
 * Runs the purchase order page: it loads a stored order or starts a new one, lets the lines and
 * heading be edited, and passes saving, signing in and printing on. The order's lines live in
 * m_lines; the grid is refilled from them after a change, and UpdateTotals then derives the
 * amounts. LoadOrder is the common start of opening, clearing and filling, and it sets m_bLoading
 * so that the change handlers stay quiet meanwhile. The content key taken at the end of a load or
 * fill is the mark that later changes are measured against. The order status decides whether line
 * links, the save button and editing are offered.
 */
#include "SPOrderBillEditDlg.h"

#include "BillPage.h"
#include "DBAdapter.h"
#include "MenuMgr.h"
#include "PluginMain.h"
#include "purbill/PurBillFrame.h"
#include "purbill/PurLineEditor.h"
#include "SupplierSeams.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"

#include <algorithm>
#include <cmath>

using namespace vel::purorder;

namespace {

// Besides being the title, this text is the key under which print templates and the extension
// fields are looked up, so it is more than a caption.
const wchar_t kOeKind[] = L"采购订单";
// A fragment of a query condition that is appended to others, which is why it begins with And.
const wchar_t kOeSuppliers[] = L" And CustType=2 ";
const COLORREF kOeLink = 14916170;
const int kOeCodeType = 15;

// Indexed by OrderCol, so the entries must stay in the order of that enum. Picture and name share
// one heading text, as do count and unit and the three link columns.
const vel::billedit::GridColumn kOeColumns[OC_COUNT_ALL] = {
    {L"行号", LVCFMT_CENTER, 0}, {L"货品", LVCFMT_LEFT, 0},   {L"货品", LVCFMT_LEFT, 0},   {L"属性", LVCFMT_LEFT, 0},
    {L"基本数量", LVCFMT_LEFT, 0}, {L"数量", LVCFMT_RIGHT, 0}, {L"数量", LVCFMT_LEFT, 0},   {L"数量", LVCFMT_CENTER, 0},
    {L"换算率", LVCFMT_LEFT, 0}, {L"基本单价", LVCFMT_LEFT, 0}, {L"单位价", LVCFMT_LEFT, 0}, {L"单价", LVCFMT_RIGHT, 0},
    {L"折扣率", LVCFMT_LEFT, 0}, {L"金额", LVCFMT_RIGHT, 0},  {L"备注", LVCFMT_LEFT, 0},   {L"操作", LVCFMT_LEFT, 0},
    {L"操作", LVCFMT_LEFT, 0},   {L"操作", LVCFMT_LEFT, 0},   {L"ItemID", LVCFMT_LEFT, 0}, {L"ProdID", LVCFMT_LEFT, 0},
    {L"RowID", LVCFMT_LEFT, 0},
};
// Shares of the grid width, in the order of OrderCol; together they come to 0.99. Columns with
// share 0 take no width but still carry values that the editor and saving read, such as the
// coefficient and the ids.
const double kOeWidths[OC_COUNT_ALL] = {0.06, 0.06, 0.2, 0, 0, 0.1, 0, 0.04, 0, 0, 0, 0.14, 0, 0.14, 0.13, 0.04, 0.04,
                                        0.04, 0, 0, 0};

// An empty or unreadable field counts as 0, so the amount handlers need no check of their own.
double OeNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
CString OeMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}
// Host arguments arrive as text pointers packed into integers. The text is copied at once, and a
// null pointer becomes an empty text.
CString OeArg(INT_PTR p) { return p ? CString(reinterpret_cast<const wchar_t*>(p)) : CString(); }
// Six decimals let the amount survive the way through the rate. 100 of 300 becomes 33.333333,
// which gives 100.00 again; with two decimals, 33.33 would give 99.99.
CString OeRate(double fraction)
{
    CString s;
    s.Format(L"%0.6lf", fraction * 100);
    return s;
}

} // namespace

CSPOrderBillEditDlg::CSPOrderBillEditDlg()
    : CLineBillPage(IDD, m_supp, {MSG_LINE, MSG_SHOW_LINE, MSG_LINK, MSG_CELL_CLICK, MSG_CELL_DBLCLICK, MSG_NEWLINE})
{
    MapMessage(CVelDateTime::MSG_CHANGED, &CSPOrderBillEditDlg::OnDateChanged);
    MapControl(EN_CHANGE, IDC_RATE, &CSPOrderBillEditDlg::OnRateChanged);
    MapControl(EN_CHANGE, IDC_ORDERAMT, &CSPOrderBillEditDlg::OnOrderAmountChanged);
    MapControl(EN_KILLFOCUS, IDC_CELL, &CSPOrderBillEditDlg::CommitCellEdit);
    MapCommand(IDC_ADDLINE, &CSPOrderBillEditDlg::OnAddLineButton);
    MapCommand(IDC_TEXTBTN, &CSPOrderBillEditDlg::OnTextBtn);
    MapCommand(IDC_DATEBTN, &CSPOrderBillEditDlg::OnDateBtn);
    MapControl(STN_CLICKED, IDC_OWED, &CSPOrderBillEditDlg::OnOwedLink);
    MapControl(STN_CLICKED, IDC_EXRATE, &CSPOrderBillEditDlg::OnExRateLink);
    MapNotify(NM_RCLICK, IDC_LIST, &CSPOrderBillEditDlg::OnListRClick);
    // The row menu is mapped as one range, so its command ids must lie between ID_ADD_ROW and
    // ID_CLEAR_ROW.
    MapCommandRange(ID_ADD_ROW, ID_CLEAR_ROW, &CSPOrderBillEditDlg::OnMenuCommand);
}

// The line editor was created on m_panel, so it is destroyed here, while the members it sits on
// still exist.
CSPOrderBillEditDlg::~CSPOrderBillEditDlg() { m_pEditor.reset(); }

DialogTemplate CSPOrderBillEditDlg::GetTemplate() const
{
    DialogTemplate t = vel::billedit::PageTemplate(
        {{IDC_SUPP_LABEL, L"供应商："}, {IDC_OWED_LABEL, L"欠款："}, {IDC_DATE_LABEL, L"日期："},
         {IDC_CUR_LABEL, L"币别："}, {IDC_REMARK_LABEL, L"说    明："}, {IDC_ADDR_LABEL, L"送货地址："},
         {IDC_USER_LABEL, L"营业员："}, {IDC_RATE_LABEL, L"整单折扣(%)"}, {IDC_ORDERAMT_LABEL, L"订单金额："},
         {IDC_ACC_LABEL, L"付款账户："}},
        60);
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"预付定金：", IDC_DEPOSIT_LABEL, CRect(0, 0, 70, 18), vis});
    vel::billedit::AddHeaderItems(t, {kOeKind, CSize(100, 30), CSize(200, 26), IDC_TITLE, IDC_BILLNO, IDC_OWED, IDC_EXRATE,
                                      IDC_EXRATE_EDIT, {IDC_RATE, IDC_ORDERAMT, IDC_DEPOSIT}, IDC_REMARK, IDC_ADDR, IDC_HIDDEN,
                                      IDC_ADDLINE});
    t.items.push_back({L"BUTTON", L"", IDC_TEXTBTN, CRect(0, 0, 28, 22), vis});
    t.items.push_back({L"BUTTON", L"", IDC_DATEBTN, CRect(0, 0, 28, 22), vis});
    return t;
}

BOOL CSPOrderBillEditDlg::OnInitDialog()
{
    // Must come first: it builds the controls of the template that the SubclassDlgItem calls below
    // attach to.
    CDialog::OnInitDialog();
    m_bMultiCurrency = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") == L"1";
    vel::billedit::CreateHeadingFonts(m_fontTitle, m_fontBillNo, 0);
    m_fontBold.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"宋体");
    m_fontTotals.CreateFont(20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"微软雅黑");

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.AddItem(101, L"新订单", L"\\images\\toolbar\\add.png", L"新增采购单据", CSize(75, 27), 0, 0, 1);
    vel::purbill::AddPrintTools(m_toolBar, L"FCGDD01", kOeKind, m_strPrintTemplate);
    m_toolBar.AddItem(106, L"订单列表", L"\\images\\toolbar\\list.png", L"查看历史订单列表列表", CSize(85, 27), 0, 0, 1);
    m_toolBar.AddItem(102, L"签收订单", L"\\images\\toolbar\\import.png", L"签收订单，转进货单", CSize(85, 27), 0, 0, 1);
    m_toolBar.AddItem(103, L"转云订单", L"\\images\\toolbar\\sms.png", L"转云订单", CSize(85, 27), 0, 0, 1);
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BILLEXTPROPSET", L"0") == L"1")
        m_toolBar.AddItem(109, L"设置", L"\\images\\prod\\make.png", L"设置采购订单扩展属性", CSize(66, 27), 0, 0, 1);

    // The choice lists are filled before LoadOrder runs, because it selects entries in them by
    // name or value.
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray rows;
    m_supp.Create(this, IDC_SUPP, 0, 1);
    m_supp.SetListSize(200, 200);
    CVelGetSelData::GetCustList(db, rows, kOeSuppliers);
    m_supp.SetListData(rows);
    m_user.Create(this, IDC_USER, 6, 1);
    m_user.SetListHeight(100);
    rows.RemoveAll();
    CVelGetSelData::GetUser(db, rows);
    m_user.SetListData(rows);
    m_user.SetEditEnable(0);
    m_currency.Create(this, IDC_CURRENCY, 7, 1);
    m_currency.SetListSize(250, 200);
    rows.RemoveAll();
    CVelGetSelData::GetCurrencyList(db, rows);
    m_currency.SetListData(rows);
    m_account.Create(this, IDC_ACCOUNT, 6, 1);
    m_account.SetListHeight(100);
    m_account.SetEditEnable(0);

    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetTextFont(&m_fontTitle);
    m_billNo.SubclassDlgItem(IDC_BILLNO, this);
    m_billNo.SetTextFont(&m_fontBillNo);
    m_depositLabel.SubclassDlgItem(IDC_DEPOSIT_LABEL, this);
    m_depositLabel.SetTextFont(&m_fontBold);
    m_owed.SubclassDlgItem(IDC_OWED, this);
    m_owed.SetHyLink(L"", kOeLink);
    m_rate.SubclassDlgItem(IDC_RATE, this);
    m_rate.SetPositiveNumber(1);
    m_rate.SetDecimalDigits(6);
    // The whole-order rate follows the order amount; it is not shown.
    m_rate.ShowWindow(SW_HIDE);
    if (CWnd* w = GetDlgItem(IDC_RATE_LABEL)) w->ShowWindow(SW_HIDE);
    m_orderAmt.SubclassDlgItem(IDC_ORDERAMT, this);
    m_orderAmt.SetDecimalDigits(2);
    m_deposit.SubclassDlgItem(IDC_DEPOSIT, this);
    m_deposit.SetDecimalDigits(2);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_addr.SubclassDlgItem(IDC_ADDR, this);
    m_hidden.SubclassDlgItem(IDC_HIDDEN, this);
    m_addLine.SubclassDlgItem(IDC_ADDLINE, this);
    m_addLine.SetBackgroundImage(L"\\images\\salebill\\add_new_prod_normal.png", L"\\images\\salebill\\add_new_prod_on.png",
                                 L"\\images\\salebill\\add_new_prod_press.png", nullptr);
    m_addLine.SetWindowTextW(L"+ 添加行(F5)");
    for (CVelBtn* b : {&m_textBtn, &m_dateBtn}) {
        b->SubclassDlgItem(b == &m_textBtn ? IDC_TEXTBTN : IDC_DATEBTN, this);
        b->SetBackgroundImage(L"\\images\\btn\\public\\btn_ext_normal.png", L"\\images\\btn\\public\\btn_ext_over.png",
                              L"\\images\\btn\\public\\btn_ext_press.png", nullptr);
        b->SetWindowTextW(L"…");
    }
    // Needed before LoadOrder, which takes a new order's date and bill number from this control.
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 150, 23), this, IDC_DATE);
    // The order keeps its day only: a time shown would always read 00:00:00.
    m_date.SetFormat(L"yyyy-MM-dd");

    m_exRate.SubclassDlgItem(IDC_EXRATE, this);
    m_exRate.SetHyLink(L"", kOeLink);
    m_exRate.SetWindowTextW(CUtil::GetFormatString(1, CUtil::GetExRateDecimalDot(), 0));
    m_exRateEdit.SubclassDlgItem(IDC_EXRATE_EDIT, this);
    m_exRateEdit.SetDecimalDigits(static_cast<unsigned>(CUtil::GetExRateDecimalDot()));
    m_exRateEdit.ShowWindow(SW_HIDE);
    // Without several currencies the controls are only hidden. LoadOrder still sets the currency
    // and the exchange rate in them.
    if (!m_bMultiCurrency) {
        m_currency.ShowWindow(SW_HIDE);
        m_exRate.ShowWindow(SW_HIDE);
        if (CWnd* w = GetDlgItem(IDC_CUR_LABEL)) w->ShowWindow(SW_HIDE);
    }

    m_panel.Create(L"订单", this, m_pPluginMain ? m_pPluginMain->m_hMainWnd : nullptr, IDC_PANEL);
    // The line editor comes from a replaceable factory and may be absent, which is why its uses on
    // this page test m_pEditor first.
    if (vel::supplier::Seams().purLineEditor) m_pEditor = vel::supplier::Seams().purLineEditor(&m_panel);
    if (m_pEditor) m_pEditor->DisableSerialNumbers();
    if (m_pEditor && m_pEditor->Window()) m_panel.SetWnd(m_pEditor->Window());
    m_panel.ShowWindowEx(FALSE);

    vel::billedit::CreateLineGrid(m_list, this, IDC_LIST, kOeColumns, OC_PIC, m_addLine);

    m_extText.Create(L"文本信息", this, IDC_EXT_TEXT);
    m_extText.SetJsonVal(CVelDataCommon::GetBillExtend(L"", kOeKind, 1), true);
    m_extDate.Create(L"日期信息", this, IDC_EXT_DATE);
    m_extDate.SetJsonVal(CVelDataCommon::GetBillExtend(L"", kOeKind, 2), true);

    vel::billedit::CreateCellEditor(m_cell, this, IDC_CELL);

    // Loading touches nearly all the controls, so it waits until they are made. The layout follows
    // by hand, since OnSize returns early as long as the grid does not exist.
    LoadOrder();
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    SetTimer(TIMER_FOCUS, 100, nullptr);
    m_orderAmt.EnableWindow(FALSE);
    return TRUE;
}

// ---- helpers ----

CVelNumberEdit& CSPOrderBillEditDlg::Amount(UINT nID)
{
    return vel::billedit::ById<CVelNumberEdit>(nID, {{IDC_RATE, &m_rate}, {IDC_DEPOSIT, &m_deposit}, {IDC_EXRATE_EDIT, &m_exRateEdit}},
                                          m_orderAmt);
}

// Selecting a currency can report back through OnPick, which would replace the exchange rate. The
// loading flag holds that off, so the rate on the page stays. The old flag value is put back
// rather than cleared, because LoadOrder calls this in the middle of its own loading.
void CSPOrderBillEditDlg::ChooseCurrency(const CString& name)
{
    const int was = m_bLoading;
    m_bLoading = 1;
    m_currency.SetSelItemWithSelOK(name, 0);
    m_bLoading = was;
}

// ---- host commands ----

int CSPOrderBillEditDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    CStringArray rows;
    switch (nCmd) {
    // The argument is either an order id or a supplier name: a decimal text opens that order,
    // other text starts a new order for that supplier. The fourth parameter takes precedence over
    // the second.
    case 101: {
        const CString text = p4 ? OeArg(p4) : OeArg(p2);
        m_nSourceKind = SOURCE_NONE;
        m_strSourceText.Empty();
        if (!text.IsEmpty() && CUtil::IsDecimal(text)) {
            m_strPurID = text;
            LoadOrder();
            return 0;
        }
        // "0" is the id of an order not stored yet.
        m_strPurID = L"0";
        LoadOrder();
        m_supp.SetWindowTextW(text);
        if (!text.IsEmpty()) ApplySupplier();
        // Choosing the supplier may fill in the delivery address, which is part of the key. Taken
        // again here, it keeps an untouched new order from counting as changed.
        m_strContentKey = GetBillContentKey();
        return 0;
    }
    case 105:
        CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows, kOeSuppliers);
        m_supp.SetListData(rows);
        return 0;
    case 117:
        if (m_pEditor) m_pEditor->RefreshProdList();
        return 0;
    case 118: {
        // An answer means the question is settled and goes straight back to the host. Without one
        // the order is to be saved, under the same right and status checks as the tool bar's save.
        if (const auto answer = vel::billedit::AskBeforeClose(this, m_lines.AnyProduct(), IsContentChanged())) return *answer;
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020702")) {
            Tip(L"您没有权限，请联系管理员！");
            return 0;
        }
        if (m_nOrderStatus >= 1) {
            ShowMessageBox(L"该订单已经进入签收状态，不允许修改！", 48, 1, this);
            return 0;
        }
        CPurWaitCursor wait;
        // The result is turned round for the host: 0 when the order was saved, 1 when it was not.
        return SaveOrder() ? 0 : 1;
    }
    case 122: StartFilled(static_cast<int>(p3), OeArg(p4)); return 0;
    default: return 0;
    }
}

// LoadOrder comes first because it empties the lines and heading that the fill then writes.
// Another kind than the two tested leaves an empty new order.
void CSPOrderBillEditDlg::StartFilled(int nKind, const CString& text)
{
    m_strPurID = L"0";
    LoadOrder();
    m_nSourceKind = nKind;
    m_strSourceText = text;
    if (nKind == SOURCE_SALE_ORDER) FillFromSaleOrder(text);
    else if (nKind == SOURCE_LOW_STOCK) FillFromLowStock();
}

// ---- messages ----

LRESULT CSPOrderBillEditDlg::OnLineMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_LINE: {
        // Only a bill-line record is a line: other text adds or replaces nothing.
        vel::purline::PurBillLine line;
        if (!lParam || !vel::purline::ReadAddLineText(reinterpret_cast<const wchar_t*>(lParam), line)) return 0;
        // The row travels in an unsigned parameter; the signed cast brings a -1 back, which
        // PutLine takes as append.
        m_lines.PutLine(static_cast<int>(static_cast<INT_PTR>(wParam)), line);
        RefreshGrid();
        // During an import the totals are not worked out again for each arriving line.
        if (!m_bImporting) UpdateTotals();
        SelectLastRow();
        return 1;
    }
    case MSG_SHOW_LINE: ShowRowInEditor(static_cast<int>(wParam)); return 1;
    case MSG_LINK: {
        const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
        if (row < 0) return 0;
        // The clicked row is selected first, because OnLineCommand takes its row from the grid's
        // selection and not from an argument.
        m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Columns other than modify and delete count as add.
        OnLineCommand(col == OC_MODIFY ? ID_EDIT_ROW : col == OC_DELETE ? ID_DELETE_ROW : ID_ADD_ROW);
        return 1;
    }
    case MSG_CELL_CLICK:
        // The second argument is the editor's vertical offset and also tells the kind of click: 6
        // for a single click, 1 for a double click.
        if (static_cast<int>(lParam) == OC_SHOWCOUNT) return StartCellEdit(static_cast<int>(wParam), 6);
        // A click on another column ends an edit that is still on screen.
        m_cell.ShowWindow(SW_HIDE);
        return 0;
    case MSG_CELL_DBLCLICK: {
        const int row = static_cast<int>(wParam);
        if (row < 0) return 0;
        if (static_cast<int>(lParam) == OC_SHOWCOUNT) StartCellEdit(row, 1);
        else OpenEditorOnRow(row);
        return 1;
    }
    case MSG_NEWLINE: AddLineAction(); return 1;
    }
    return 0;
}

void CSPOrderBillEditDlg::RefreshGrid() { vel::purbill::FillGrid(m_list, m_lines); }

void CSPOrderBillEditDlg::SelectLastRow() { vel::purbill::SelectLastRow(m_list); }

void CSPOrderBillEditDlg::ShowRowInEditor(int nRow) { vel::purbill::ShowRowInEditor(m_pEditor.get(), m_lines, nRow); }

// The panel's place depends on the row, so its top is worked out first and then OnSize is called
// by hand to lay the page out with it. Only after that is the panel shown.
void CSPOrderBillEditDlg::OpenEditorOnRow(int nRow)
{
    if (nRow < 0 || nRow >= m_lines.RowCount()) return;
    ShowRowInEditor(nRow);
    if (m_pEditor) m_pEditor->FocusSoon(100);
    m_nPanelTop = vel::purbill::PanelTopForRow(m_list, nRow);
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    m_panel.ShowWindowEx(TRUE);
    m_panel.ShowEditWnd(TRUE, FALSE);
}

void CSPOrderBillEditDlg::AddLineAction() { vel::purbill::StartNewLine(m_panel, m_pEditor.get()); }

int CSPOrderBillEditDlg::StartCellEdit(int nRow, int nTop)
{
    // An empty count means a cleared row or one out of range; there is nothing to edit, and an
    // open editor is put away.
    const CString text = m_lines.Cell(nRow, OC_SHOWCOUNT);
    if (text.IsEmpty()) {
        m_cell.ShowWindow(SW_HIDE);
        return 0;
    }
    // Remembered because the selection may already be on another row when the editor loses the
    // focus and CommitCellEdit runs.
    m_nEditRow = nRow;
    m_cell.SetWindowTextW(text);
    CRect rc;
    m_list.GetSubItemRect(nRow, OC_SHOWCOUNT, LVIR_LABEL, rc);
    // The cell's rectangle is in the grid's coordinates, while the editor is positioned as a child
    // of the page.
    m_list.MapWindowPoints(this, &rc);
    ::SetWindowPos(m_cell.m_hWnd, HWND_TOP, rc.left + 1, rc.top + nTop, rc.Width() - 2, 29, 0);
    // A single click empties the cell while it is edited.
    if (nTop != 1) m_list.SetItemText(nRow, OC_SHOWCOUNT, CString());
    m_cell.ShowWindow(SW_SHOW);
    m_cell.SetFocus();
    m_cell.SetSel(0, -1);
    return 1;
}

// Runs when the count editor loses the focus. The value goes into m_lines first, then the grid is
// refilled from there, which also brings back the cell text that StartCellEdit blanked on screen.
void CSPOrderBillEditDlg::CommitCellEdit()
{
    // A hidden editor has no edit in progress. Without this test, a late loss of focus would write
    // its old text into m_nEditRow.
    if (!m_cell.IsWindowVisible()) return;
    CString text = m_cell.GetWindowStr();
    // An emptied cell is taken as a count of 0, not as a cancelled edit.
    if (text.IsEmpty()) text = L"0";
    m_lines.CommitCount(m_nEditRow, text);
    m_cell.ShowWindow(SW_HIDE);
    RefreshGrid();
    UpdateTotals();
}

void CSPOrderBillEditDlg::OnListRClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    vel::billedit::ShowRowMenu(this);
}

// Adding and editing are handed over as callbacks that open the panel. The grid and totals are
// renewed only when RunRowCommand reports true.
void CSPOrderBillEditDlg::OnLineCommand(int nCmd)
{
    if (!vel::purbill::RunRowCommand(nCmd, m_list.GetCurSel(), m_lines, [this] { AddLineAction(); },
                                     [this](int row) { OpenEditorOnRow(row); }))
        return;
    RefreshGrid();
    UpdateTotals();
}

// ---- amounts ----

void CSPOrderBillEditDlg::UpdateTotals()
{
    if (!m_pEditor && !m_list.m_hWnd) return;
    const int n = m_lines.RowCount();
    // The add button stands in for the rows of an empty grid and goes away with the first one.
    m_addLine.ShowWindow(n < 1 ? SW_SHOW : SW_HIDE);
    if (m_pEditor) m_pEditor->SetLineCount(n);
    m_lines.Totals(m_strTotalCount, m_strTotalAmount);
    // The rate is the fixed side here: when the lines change, the order amount follows. At 95
    // percent, lines of 200.00 give 190.00.
    const double orderAmount = OeNum(m_rate.GetWindowStr()) / 100 * OeNum(m_strTotalAmount);
    CString text;
    text.Format(L"%.02lf", orderAmount);
    SetNumberQuiet(m_orderAmt, text);
    // The deposit the user typed stays; it can never be more than the order.
    if (!m_bLoading && OeNum(m_deposit.GetWindowStr()) > OeNum(text)) m_deposit.SetWindowTextW(text);
    Invalidate(FALSE);
}

// The opposite direction to UpdateTotals: a typed order amount sets the rate. 150 on lines of 200
// gives 75.000000. While the lines add up to 0 the rate becomes 100, which avoids a division by
// zero.
void CSPOrderBillEditDlg::OnOrderAmountChanged()
{
    if (m_bLoading) return;
    const double total = OeNum(m_strTotalAmount), amount = OeNum(m_orderAmt.GetWindowStr());
    SetNumberQuiet(m_rate, OeRate(total != 0 ? amount / total : 1));
    // A deposit above the lowered amount is cut down to it; a smaller one stays as typed.
    if (OeNum(m_deposit.GetWindowStr()) > amount) m_deposit.SetWindowTextW(OeMoney(amount));
}

// A new rate sets the order amount and also overwrites the deposit with that whole amount: 90
// percent of 200.00 puts 180.00 in both. Code that writes the rate outside loading therefore has
// to set the deposit afterwards.
void CSPOrderBillEditDlg::OnRateChanged()
{
    if (m_bLoading) return;
    const CString amount = OeMoney(OeNum(m_strTotalAmount) * OeNum(m_rate.GetWindowStr()) / 100);
    // This handler and OnOrderAmountChanged each write the other's field, so both go through
    // SetNumberQuiet rather than a plain SetWindowTextW.
    SetNumberQuiet(m_orderAmt, amount);
    m_deposit.SetWindowTextW(amount);
}

LRESULT CSPOrderBillEditDlg::OnNumberLeft(WPARAM wParam, LPARAM)
{
    // Only the exchange rate editor is swapped for its label when it is left; the other number
    // fields need nothing.
    if (wParam != IDC_EXRATE_EDIT) return 0;
    const CString t = m_exRateEdit.GetWindowStr();
    // An emptied editor leaves the former rate on the label.
    if (!t.IsEmpty()) m_exRate.SetWindowTextW(t);
    m_exRate.ShowWindow(SW_SHOW);
    m_exRateEdit.ShowWindow(SW_HIDE);
    return 1;
}

// ---- supplier, currency, date ----

LRESULT CSPOrderBillEditDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    const UINT id = static_cast<UINT>(lParam);
    // The picked currency's text carries the rate before the first bar: "6.5|x" sets 6.5, and a
    // text without a bar is taken whole. Nothing is set while loading, so a stored rate survives.
    if (id == IDC_CURRENCY) {
        const CString text = OeArg(static_cast<INT_PTR>(wParam));
        const int at = text.Find(L'|');
        if (!text.IsEmpty() && !m_bLoading) m_exRate.SetWindowTextW(at < 0 ? text : text.Left(at));
        return 0;
    }
    if (id != IDC_SUPP) return 0;
    ApplySupplier();
    return 1;
}

// Brings everything that hangs on the supplier in line with the name in the box: currency,
// accounts, debt, address and the line editor. A name that is not found leaves the code empty and
// shows a debt of 0.00.
void CSPOrderBillEditDlg::ApplySupplier()
{
    const CString name = SupplierName();
    CString code, curName;
    double owed = 0;
    // The name goes to the look-up quoted, never pasted into a condition.
    CppSQLite3Query q = m_bll.GetSupplierByName(name);
    if (q.numFields() > 0 && !q.eof()) {
        code = q.getStringField(L"CustCode", L"");
        curName = q.getStringField(L"CurName", L"");
        // The debt shown is the sum of both amounts: 100 and 50 give 150.00.
        owed = q.getFloatField(L"InitAmount", 0) + q.getFloatField(L"CurAmount", 0);
    }
    q.finalize();
    if (!curName.IsEmpty()) {
        ChooseCurrency(curName);
        // A supplier with a currency of its own fixes the order's currency. LoadOrder opens the
        // choice again for the next order.
        m_currency.EnableWindow(FALSE);
    }
    CStringArray rows;
    CVelGetSelData::GetAccountList(&CDBAdapter::GetInstance()->m_db, rows, 0, code);
    m_account.SetListData(rows);
    m_account.SetSelItemByIndex(0);
    m_owed.SetWindowTextW(OeMoney(owed));
    m_owed.StaticUpdata();
    // The configured address is only a default; an address already on the page is kept.
    if (m_addr.GetWindowStr().IsEmpty())
        m_addr.SetWindowTextW(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDER_ADDRESS", L""));
    if (m_pEditor) m_pEditor->SetCompanyName(name);
}

// Keeps the date within bounds and the bill number in step with its month. An invalid date or a
// year before 2000 becomes 2000-01-01, and a year after 2100 becomes 2099-12-31.
int CSPOrderBillEditDlg::OnOrderDateChanged()
{
    COleDateTime t = PickedDate();
    if (t.GetStatus() != COleDateTime::valid || t.GetYear() < 2000) {
        t = COleDateTime(2000, 1, 1, 0, 0, 0);
        m_date.SetTime(t);
    } else if (t.GetYear() > 2100) {
        t = COleDateTime(2099, 12, 31, 0, 0, 0);
        m_date.SetTime(t);
    }
    const CString text = CUtil::COleDateTime2CString(t, 0);
    // The first seven characters of a date like 2024-05-17 are year and month. A move within the
    // month keeps the number, so no new one is drawn.
    if (text.Left(7) == m_strLastDate.Left(7)) return 0;
    m_strLastDate = text;
    // Returning to the month the order was loaded with restores its own number. An order from May
    // moved to June gets a new one, and moved back to May it has the old one again.
    if (text.Left(7) != m_strLoadedDate.Left(7))
        m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(kOeCodeType, text, 0);
    else
        m_strBillCode = m_strLoadedCode;
    ShowBillNumber(m_strBillCode);
    return 1;
}

void CSPOrderBillEditDlg::ShowExtension(UINT nButton)
{
    // Both extension windows are hidden first, so at most the one asked for is open.
    m_extText.ShowWindow(SW_HIDE);
    m_extDate.ShowWindow(SW_HIDE);
    CWnd* btn = GetDlgItem(nButton);
    if (!btn) return;
    CRect rc;
    // Screen coordinates, so the window opens at the button wherever the page stands.
    btn->GetWindowRect(&rc);
    Extension(nButton).ShowExtendWnd(rc.TopLeft(), 1);
}

void CSPOrderBillEditDlg::OnOwedLink()
{
    const CString name = SupplierName();
    if (name.IsEmpty()) return;
    HostCommand(101, Arg(CString(L"FXJGYS01")), Arg(CString(L"Modify")), Arg(name));
}

// The label is swapped for an editor holding the same rate; OnNumberLeft takes the value back and
// swaps them again.
void CSPOrderBillEditDlg::OnExRateLink()
{
    m_exRateEdit.SetWindowTextW(LabelText(IDC_EXRATE));
    m_exRate.ShowWindow(SW_HIDE);
    m_exRateEdit.ShowWindow(SW_SHOW);
    m_exRateEdit.SetFocus();
}

// ---- tool bar ----

LRESULT CSPOrderBillEditDlg::OnToolBar(WPARAM wParam, LPARAM lParam)
{
    // A zero command with data is a choice from a drop-down, whose text names the print template.
    // Everything else is an ordinary button.
    if (wParam == 0 && lParam) return PickTemplate(reinterpret_cast<const tagToolBarDropDown*>(lParam)->strText);
    return ToolCommand(static_cast<int>(wParam));
}

int CSPOrderBillEditDlg::ToolCommand(int nCmd)
{
    switch (nCmd) {
    case 101:
        HostCommand(106, Arg(CString(L"020303")));
        // The id and the source are reset before LoadOrder, which decides by the id whether it
        // reads an order or empties the page.
        m_strPurID = L"0";
        m_strTotalAmount = m_strTotalCount = L"0.00";
        m_nSourceKind = SOURCE_NONE;
        m_strSourceText.Empty();
        if (m_pEditor) m_pEditor->RefreshProdList();
        LoadOrder();
        return 1;
    case 106:
        HostCommand(106, Arg(CString(L"020307")));
        HostCommand(100, Arg(CString(L"FCGDDLB01")), Arg(CString(L"PGYSGL01")));
        return 1;
    case 102: return SignInOrder();
    case 103: return SendToCloud();
    case 109:
        if (HWND main = CUtil::GetVelMainDlgHwnd()) ::SendMessage(main, 5030, 111, 4);
        return 1;
    case 200: return Print(false);
    case 201: return Print(true);
    case CVelToolBar::ID_SAVE: {
        // The right is checked before the status, and a refusal returns 0. Past that point the
        // command counts as handled and returns 1, whether or not SaveOrder succeeded.
        if (!UseRight(L"020702")) return 0;
        CPurWaitCursor wait;
        if (m_nOrderStatus >= 1) {
            ShowMessageBox(L"该订单已经进入签收状态，不允许修改！", 48, 1, this);
            return 1;
        }
        SaveOrder();
        return 1;
    }
    }
    return 0;
}

// Only a stored order that is past the draft state can be passed on, since the receiver gets
// nothing but the bill number.
int CSPOrderBillEditDlg::SendToCloud()
{
    if (IsNewOrder()) {
        Tip(L"请先保存订单！");
        return 0;
    }
    if (m_nOrderStatus == 0) {
        Tip(L"请先提交订单后，才能转为云订单！");
        return 0;
    }
    // SendMessage returns only after the main window has handled the message, so the pointer into
    // m_strBillCode stays valid for the whole call.
    if (HWND main = CUtil::GetVelMainDlgHwnd())
        ::SendMessage(main, 5035, 8, reinterpret_cast<LPARAM>(m_strBillCode.GetString()));
    return 1;
}

// ---- keys ----

BOOL CSPOrderBillEditDlg::PreTranslateMessage(MSG* pMsg)
{
    // Each pair of the chain names a control and the step taken from it, so the order of entry on
    // the page is set here. A negative result means the key was not used, and the base class gets
    // it.
    const int done = vel::purbill::HandlePageKey(
        *pMsg, {.chain = {{&m_supp, [this] { m_date.SetFocus(); }},
                          {&m_date, [this] { AddLineAction(); }},
                          {&m_remark, [this] { m_addr.SetFocus(); }},
                          {&m_addr, [this] { m_user.SetEditFocus(); }},
                          // The rate is not shown: the order amount stands for it.
                          {&m_user, [this] { m_orderAmt.SetFocus(); }},
                          {&m_orderAmt, [this] { m_deposit.SetFocus(); }},
                          {&m_cell, [this] { m_list.SetFocus(); }},
                          {&m_deposit, [this] { m_hidden.SetFocus(); }}},
                .lists = {&m_supp, &m_user, &m_account},
                .cell = &m_cell,
                .list = &m_list,
                .editRow = m_nEditRow,
                .editRowAt = [this](int row) { StartCellEdit(row, 6); },
                .addLine = [this] { AddLineAction(); },
                .scan = [this] { RunScan(); },
                .import = [this] { RunImport(); }});
    return done >= 0 ? done : CSuppPluginDlg::PreTranslateMessage(pMsg);
}

// ---- loading ----

void CSPOrderBillEditDlg::LoadOrder()
{
    CPurWaitCursor wait;
    // From here to the end of the load the handlers of rate, amount and currency ignore changes.
    // Otherwise each field written below would recompute another and overwrite the stored values.
    m_bLoading = 1;
    m_cell.ShowWindow(SW_HIDE);
    CDBAdapter* dba = CDBAdapter::GetInstance();
    if (!IsNewOrder()) {
        m_addLine.ShowWindow(SW_HIDE);
        CppSQLite3Query q = m_bll.GetPurOrderByID(m_strPurID);
        // A result without columns gives nothing to show; the lines and heading then stay as they
        // were.
        if (q.numFields() > 0) {
            m_lines.Clear();
            CString clientCode, remark, addr, user, company, curName, exRate, account;
            double discount = 0, get = 0, rate = 1, owe = 0;
            bool any = false;
            // The query repeats the heading on each line record, so the heading values are simply
            // overwritten and those of the last record remain.
            for (; !q.eof(); q.nextRow()) {
                auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
                auto num = [&q](const wchar_t* f) { return q.getFloatField(f, 0); };
                // The state first: a draft's lines carry their links.
                m_nOrderStatus = q.getIntField(L"OrderStatus", 0);
                m_nAuditStatus = q.getIntField(L"AuditStatus", 0);
                m_lines.AddStored(q, m_nOrderStatus == 0);
                any = true;
                m_strFileKey = str(L"FileKey");
                // The loaded date and number are kept next to the current ones, so
                // OnOrderDateChanged can tell whether the month has really moved.
                m_strLoadedDate = m_strLastDate = str(L"BillDate");
                m_strBillCode = m_strLoadedCode = str(L"BillCode");
                clientCode = str(L"ClientBillCode");
                company = str(L"CompanyName");
                owe = num(L"CompanyOweAmount");
                curName = str(L"CurName");
                exRate = CUtil::GetFormatString(num(L"ExRate"), CUtil::GetExRateDecimalDot(), 0);
                user = str(L"UserName");
                remark = str(L"Remark");
                addr = str(L"SendAddr");
                discount = num(L"DiscountAmount");
                get = num(L"GetAmount");
                rate = num(L"DiscountRate");
                account = str(L"AccountID");
            }
            q.finalize();
            (void)any;
            m_supp.SetWindowTextW(company);
            CString owed;
            owed.Format(L"%0.2lf", owe);
            m_owed.SetWindowTextW(owed);
            m_owed.StaticUpdata();
            // The supplier shown before may have locked the currency, so it is opened before the
            // order's own is chosen.
            m_currency.EnableWindow(TRUE);
            ChooseCurrency(curName);
            m_exRate.SetWindowTextW(exRate);
            m_user.SetWindowTextW(user);
            m_date.SetTime(CUtil::CString2COleDateTime(m_strLoadedDate));
            // Only the display prefers the client's number; m_strBillCode keeps the order's own,
            // which the extension fields and the cloud order use.
            ShowBillNumber(clientCode.IsEmpty() ? m_strBillCode : clientCode);
            m_remark.SetWindowTextW(remark);
            // The order's own address: another order's never replaces it.
            m_addr.SetWindowTextW(addr);
            // These three come from the order as stored and are not derived from each other here,
            // because the loading flag keeps their handlers still.
            m_orderAmt.SetWindowTextW(OeMoney(discount));
            m_deposit.SetWindowTextW(OeMoney(get));
            m_rate.SetWindowTextW(OeRate(rate));
            CStringArray rows;
            CVelGetSelData::GetAccountList(&dba->m_db, rows, 0, m_bll.GetSupplierCodeByName(company));
            m_account.SetListData(rows);
            if (!account.IsEmpty()) m_account.SetSelItemByVal(account, 1);
            if (m_pEditor) m_pEditor->SetCompanyName(company);
        }
    } else {
        m_lines.Clear();
        // A fresh key, so a new order does not go on using the file key of the one shown before.
        m_strFileKey = CUtil::GetMiliSecondTime();
        m_supp.SetWindowTextW(L"");
        m_user.SetWindowTextW(L"");
        m_remark.SetWindowTextW(L"");
        m_addr.SetWindowTextW(L"");
        m_owed.SetWindowTextW(L"0.00");
        m_owed.StaticUpdata();
        // The date control is not reset: a new order starts on the day it shows, and its number is
        // drawn for that day.
        const CString date = CUtil::COleDateTime2CString(PickedDate(), 0);
        m_strBillCode = m_strLoadedCode = dba->GetNewBillCode(kOeCodeType, date, 0);
        m_strLoadedDate = m_strLastDate = date;
        ShowBillNumber(m_strBillCode);
        m_rate.SetWindowTextW(L"100.000000");
        m_orderAmt.SetWindowTextW(L"0.00");
        m_deposit.SetWindowTextW(L"0.00");
        CStringArray rows;
        CVelGetSelData::GetAccountList(&dba->m_db, rows);
        m_account.SetListData(rows);
        m_account.SetWindowTextW(m_bll.GetSupplierAccount(L""));
        m_extText.ClearData();
        m_extDate.ClearData();
        m_currency.EnableWindow(TRUE);
        // A new order starts in the base currency; choosing a supplier may change that.
        ChooseCurrency(CVelDataCommon::GetBaseCurrencyName());
        int uid = 0;
        CString user;
        CUtil::GetCurrentUser(&dba->m_db, uid, user);
        m_user.SetWindowTextW(user);
        m_addLine.ShowWindow(SW_SHOW);
        m_nOrderStatus = 0;
        m_nAuditStatus = 0;
        m_toolBar.HideItem(CVelToolBar::ID_SAVE, 0);
    }
    RefreshGrid();
    // Comes after the bill number was written, because locking appends its mark to the number on
    // the label.
    ApplyLockState();
    // Looked up by bill number, so it has to wait until either branch has settled m_strBillCode.
    m_extText.SetJsonVal(CVelDataCommon::GetBillExtend(m_strBillCode, kOeKind, 1), false);
    m_extDate.SetJsonVal(CVelDataCommon::GetBillExtend(m_strBillCode, kOeKind, 2), false);
    if (m_pEditor) {
        // The line editor is set to the first row, or emptied, so that it does not keep a line of
        // the previous order.
        if (m_lines.RowCount() == 0) m_pEditor->SetLineData(0, CString(), {});
        else ShowRowInEditor(0);
    }
    // Still under the loading flag, so the stored deposit is not cut to the computed order amount.
    UpdateTotals();
    m_bLoading = 0;
    // Taken last, after the totals have rewritten the order amount; an earlier key would already
    // differ from the page.
    m_strContentKey = GetBillContentKey();
    // A draft loaded after a submitted order is saved again.
    m_toolBar.HideItem(CVelToolBar::ID_SAVE, m_nOrderStatus > 0 ? 1 : 0);
}

// With auditing on, only the audit status locks an order; without it, order status 1 or 5 does. A
// submitted order, status 3, is then not locked here, though saving is refused from status 1
// upwards. A new order is not locked.
void CSPOrderBillEditDlg::ApplyLockState()
{
    m_bLocked = 0;
    if (!IsNewOrder()) {
        if (CUtil::GetMemoryValue(L"PurOrderAudit") == L"1") m_bLocked = m_nAuditStatus != 0;
        else m_bLocked = m_nOrderStatus == 1 || m_nOrderStatus == 5;
    }
    if (m_bLocked) {
        m_billNo.SetWindowTextW(LabelText(IDC_BILLNO) + L"(锁定)");
        m_billNo.StaticUpdata();
    }
    vel::billedit::EnableForLock(*this, m_bLocked != 0);
}

// Joins the lines' key with the order amount, rate, deposit, remark and address as they stand on
// the page. The separator after each field keeps text moved from one field to the next from
// looking the same. Supplier, date, user and account are not part of it.
CString CSPOrderBillEditDlg::GetBillContentKey() const
{
    CString s = m_lines.ContentKey();
    for (const CWnd* w : {static_cast<const CWnd*>(&m_orderAmt), static_cast<const CWnd*>(&m_rate),
                          static_cast<const CWnd*>(&m_deposit), static_cast<const CWnd*>(&m_remark),
                          static_cast<const CWnd*>(&m_addr)}) {
        CString t;
        const_cast<CWnd*>(w)->GetWindowText(t);
        s += t + L"\x1f";
    }
    return s;
}

// ---- fills ----

void CSPOrderBillEditDlg::FillFromLowStock()
{
    CppSQLite3Query q;
    // A failing query is treated like one without a result: the new order stays empty and
    // FinishFill still runs.
    try {
        q = m_bll.GetLowStockProdList();
    } catch (CppSQLite3Exception&) {
        q = CppSQLite3Query();
    }
    if (q.numFields() > 0) {
        m_lines.Clear();
        // If the result holds no record after all, UpdateTotals in FinishFill shows the button
        // again.
        m_addLine.ShowWindow(SW_HIDE);
        for (; !q.eof(); q.nextRow()) m_lines.AddLowStock(q);
        q.finalize();
        RefreshGrid();
    }
    FinishFill();
}

// Copies the customer's order into a new purchase order: lines, currency, rates, user, date and
// remark. Supplier and account are not taken over, and the delivery address is the configured one.
void CSPOrderBillEditDlg::FillFromSaleOrder(const CString& code)
{
    CppSQLite3Query q = m_bll.GetSaleOrderByCode(code);
    if (q.numFields() > 0) {
        m_lines.Clear();
        m_addLine.ShowWindow(SW_HIDE);
        CString curName, exRate, user, date, remark;
        double rate = 1;
        bool any = false;
        for (; !q.eof(); q.nextRow()) {
            m_lines.AddSaleOrderLine(q);
            any = true;
            curName = q.getStringField(L"CurName", L"");
            exRate = CUtil::GetFormatString(q.getFloatField(L"ExRate", 0), CUtil::GetExRateDecimalDot(), 0);
            user = q.getStringField(L"UserName", L"");
            date = q.getStringField(L"BillDate", L"");
            remark = q.getStringField(L"Remark", L"");
            rate = q.getFloatField(L"DiscountRate", 1);
        }
        q.finalize();
        RefreshGrid();
        // Without a line there are no heading values either, so the defaults set by LoadOrder are
        // kept.
        if (any) {
            ChooseCurrency(curName);
            m_exRate.SetWindowTextW(exRate);
            m_user.SetWindowTextW(user);
            m_date.SetTime(CUtil::CString2COleDateTime(date));
            // Read back from the control after it was set, so the number is drawn for the date the
            // page really shows.
            const CString picked = CUtil::COleDateTime2CString(PickedDate(), 0);
            m_strBillCode = m_strLoadedCode = CDBAdapter::GetInstance()->GetNewBillCode(kOeCodeType, picked, 0);
            // Loaded and last date are set together with the number, which makes this month the
            // order's own for OnOrderDateChanged.
            m_strLoadedDate = m_strLastDate = picked;
            ShowBillNumber(m_strBillCode);
            m_remark.SetWindowTextW(remark);
            m_addr.SetWindowTextW(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDER_ADDRESS", L""));
            // Writing the rate sets off OnRateChanged, which still sees the old line total and
            // also fills the deposit. The deposit is therefore written after it, and FinishFill
            // then works the order amount out from the new lines and this rate.
            m_rate.SetWindowTextW(OeRate(rate));
            // The customer's deposit is no deposit to the supplier.
            m_deposit.SetWindowTextW(L"0.00");
        }
    }
    FinishFill();
}

// Closes both fills, also when they brought no lines: the editor gets the first row or is emptied,
// then totals and key follow. The key comes last because UpdateTotals changes the order amount it
// contains.
void CSPOrderBillEditDlg::FinishFill()
{
    if (m_pEditor) {
        if (m_lines.RowCount() == 0) m_pEditor->SetLineData(0, CString(), {});
        else ShowRowInEditor(0);
    }
    UpdateTotals();
    m_strContentKey = GetBillContentKey();
}

// ---- layout ----

void CSPOrderBillEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CSuppPluginDlg::OnSize(nType, cx, cy);
    // Size messages can arrive while the page is still being built; without the grid there is
    // nothing to lay out. OnInitDialog calls this again when all is made.
    if (nType == SIZE_MINIMIZED || !m_list.m_hWnd) return;
    // Leaves 65 at either side, hence 130 off the width.
    m_toolBar.MoveWindow(65, 12, cx - 130, 40);
    const vel::purbill::PageParts parts{
        &m_title, GetDlgItem(IDC_CUR_LABEL), &m_currency, &m_exRate, &m_exRateEdit, &m_billNo, &m_textBtn,
        GetDlgItem(IDC_SUPP_LABEL), &m_supp, GetDlgItem(IDC_OWED_LABEL), &m_owed, GetDlgItem(IDC_DATE_LABEL), &m_date,
        &m_dateBtn, &m_list, &m_addLine, &m_panel, GetDlgItem(IDC_REMARK_LABEL), &m_remark, GetDlgItem(IDC_USER_LABEL),
        &m_user, GetDlgItem(IDC_ADDR_LABEL), &m_addr};
    const auto rows = vel::purbill::LayoutPage(parts, cx, cy, 110, kOeWidths, OC_COUNT_ALL, m_nPanelTop);
    // The first lower row: order amount, deposit, its account; the discount rate keeps no width.
    const int col = rows.col, x0 = rows.x0, by = rows.top;
    // Three equal columns of a 70 wide label and a field. With x0 at 100 and col at 300 the first
    // field runs from 170 to 390, and the next label starts at 400.
    vel::purbill::MoveIfMade(GetDlgItem(IDC_ORDERAMT_LABEL), x0, by + 3, 70, 18);
    vel::purbill::MoveIfMade(&m_orderAmt, x0 + 70, by, col - 80, 20);
    vel::purbill::MoveIfMade(&m_depositLabel, x0 + col, by + 3, 70, 18);
    vel::purbill::MoveIfMade(&m_deposit, x0 + col + 70, by, col - 80, 20);
    vel::purbill::MoveIfMade(GetDlgItem(IDC_ACC_LABEL), x0 + 2 * col, by + 3, 70, 18);
    vel::purbill::MoveIfMade(&m_account, x0 + 2 * col + 70, by, col - 80, 20);
    Invalidate(FALSE);
}

void CSPOrderBillEditDlg::OnPaint()
{
    // Made before anything else, since it marks the window as painted; without it Windows would go
    // on asking for a repaint.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The totals are painted onto the sheet and are no controls of their own, which is why
    // UpdateTotals ends by invalidating the page.
    m_sheet.Draw(dc, rc, m_fontTotals, m_strTotalCount, m_strTotalAmount, {0.32, 0.44, 0.58, 0.72});
}
