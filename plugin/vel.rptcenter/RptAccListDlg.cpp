/*
 * Shows money movements for an account and period, or a day business summary, in one list that
 * serves both layouts. OnQuery leads to RunStatistics, which takes the mode from the main dialog
 * into m_bBusiness, sets the column widths and calls FillNormal or FillBusiness. FillNormal also
 * stores bill code and type in zero-width columns, and OpenDetail reads them back to choose a
 * pop-up for the clicked row. Export and Print query again from the current inputs instead of
 * reading the list. The business layout goes through a table in the print database, which
 * FillBusiness writes and then reads.
 */
#include "RptAccListDlg.h"

#include "DBAdapter.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "RptCenterApp.h"
#include "RptCenterBLL.h"
#include "RptCenterMainDlg.h"
#include "RptPageInputs.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"

#include <algorithm>
#include <cwchar>

using vel::rpt::PickerDate;
using vel::rpt::SelectorText;

namespace acclist_page {

// One list column with its share of the list width in each of the two layouts. A share of 0 hides
// the column in that layout.
struct FundsColumn {
    const wchar_t* title;
    int align;
    double normal, business;
};
// The order must match the COL_ enum, since the index is the column number. The visible shares add
// up to 0.97 in the normal layout and 0.95 in the business one. The columns titled ID and BillType
// are 0 in both: they only carry data for OpenDetail.
const FundsColumn kFundsColumns[CRptAccListDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER, 0.05, 0.05}, {L"账户", LVCFMT_LEFT, 0.12, 0},    {L"类别", LVCFMT_CENTER, 0.08, 0},
    {L"收支单号", LVCFMT_LEFT, 0.14, 0},  {L"项目", LVCFMT_LEFT, 0.10, 0},    {L"日期", LVCFMT_CENTER, 0.10, 0},
    {L"金额", LVCFMT_RIGHT, 0.10, 0},     {L"备注", LVCFMT_LEFT, 0.20, 0},    {L"操作", LVCFMT_LEFT, 0.08, 0},
    {L"", LVCFMT_LEFT, 0, 0},             {L"ID", LVCFMT_LEFT, 0, 0},         {L"BillType", LVCFMT_LEFT, 0, 0},
    {L"项目", LVCFMT_LEFT, 0, 0.30},      {L"现金", LVCFMT_RIGHT, 0, 0.20},   {L"POS", LVCFMT_RIGHT, 0, 0.20},
    {L"合计", LVCFMT_RIGHT, 0, 0.20},
};
const COLORREF kFundsText = RGB(60, 60, 60);
const COLORREF kFundsBack = RGB(252, 252, 252);
const COLORREF kMarked = RGB(255, 204, 153);
const wchar_t kFundsReport[] = L"资金统计报表";
const wchar_t kDayReport[] = L"日营业报表";
const wchar_t kMissingTemplate[] = L"您选择的默认打印模板[%s]不存在，请重新选择打印模板！";

// The 10 by 10 rectangle is a placeholder; OnSize gives each label its real place.
void AddStatic(DialogTemplate& t, const wchar_t* text, UINT id)
{
    t.items.push_back(DialogItem{L"STATIC", text, id, CRect(0, 0, 10, 10),
                                 static_cast<DWORD>(WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE), 0});
}

CString FundsNumber(const wchar_t* format, double v)
{
    CString s;
    s.Format(format, v);
    return s;
}

} // namespace acclist_page

using namespace acclist_page;

// The page gets its work through these messages: commands from the main dialog, picks from the
// selectors and clicks from the list. The query button is the one control mapped as a command.
CRptAccListDlg::CRptAccListDlg() : CDialog(IDD)
{
    MapMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, &CRptAccListDlg::OnPageCommand);
    MapMessage(CVelSelectWnd::MSG_PICK, &CRptAccListDlg::OnPicked);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CRptAccListDlg::OnListClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CRptAccListDlg::OnListDblClick);
    MapCommand(IDC_QUERY, &CRptAccListDlg::OnQuery);
}

CRptAccListDlg::~CRptAccListDlg() = default;

// Holds just the labels and the button. The date pickers, selectors and list are created in
// OnInitDialog, so they have no entry here.
DialogTemplate CRptAccListDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    AddStatic(t, L"收支类别", IDC_KIND_LABEL);
    AddStatic(t, L"账户", IDC_ACC_LABEL);
    AddStatic(t, L"日期范围", IDC_DATE_LABEL);
    AddStatic(t, L"至", IDC_TO_LABEL);
    t.items.push_back(DialogItem{L"BUTTON", L"统计(&Q)", IDC_QUERY, CRect(0, 0, 10, 10),
                                 static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW), 0});
    return t;
}

BOOL CRptAccListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblKind.SubclassDlgItem(IDC_KIND_LABEL, this);
    m_lblAcc.SubclassDlgItem(IDC_ACC_LABEL, this);
    m_lblDate.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_lblTo.SubclassDlgItem(IDC_TO_LABEL, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);

    m_from.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 25), this, IDC_FROM);
    m_to.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 25), this, IDC_TO);
    // Only the start date is moved, to the first of the month; the end date stays as the picker
    // was created.
    vel::rpt::StartOfMonth(m_from);

    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    m_selAcc.Create(this, IDC_ACC, 7, 1);
    CStringArray rows;
    CVelGetSelData::GetAccountList(db, rows, 1);
    m_selAcc.SetListData(rows);
    m_selAcc.SetEditEnable(0);
    m_selAcc.SetListSize(200, 200);
    m_selAcc.SetSelItemByIndex(0);
    // Read here so that the first query already has an account filter; later changes arrive
    // through OnPicked.
    m_strAccID = m_selAcc.GetSelValByIndex(1, 0);

    m_selKind.Create(this, IDC_KIND, 7, 1);
    rows.RemoveAll();
    // Each entry becomes a "|" row with the name twice, the code and 0. KindCode and FillItems
    // compare the names as text, so a changed name here must be changed there too.
    for (const auto& [name, code] : {std::pair{L"所有收支", L"SYSZ"}, {L"收入记录", L"SYSR"}, {L"支出记录", L"SYZC"}}) {
        CString row;
        row.Format(L"%s|%s|%s|%d", name, name, code, 0);
        rows.Add(row);
    }
    m_selKind.SetListData(rows);
    m_selKind.SetEditEnable(0);
    m_selKind.SetListSize(0, 100);
    m_selKind.SetSelItemByIndex(0);

    m_selItem.Create(this, IDC_ITEM, 7, 1);
    m_selItem.SetEditEnable(0);
    m_selItem.SetListSize(200, 320);
    // An empty kind matches neither income nor expense and so loads the items of both, which fits
    // the first kind selected above.
    FillItems(CString());

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 0, 100, 100), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT; ++c) m_list.InsertColumn(c, kFundsColumns[c].title, kFundsColumns[c].align, 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);
    // Must be known before OnSize below, which picks the column shares by it.
    m_bBusiness = ModeFromMain();
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

// The pop-ups are created with this page as parent, so their windows are destroyed while it still
// exists, and the objects are freed afterwards. A pointer is null when its pop-up was never
// opened.
void CRptAccListDlg::OnDestroy()
{
    for (CWnd* w : std::initializer_list<CWnd*>{m_pBill.get(), m_pRecord.get(), m_pService.get(), m_pCard.get()})
        if (w && w->GetSafeHwnd()) w->DestroyWindow();
    m_pBill.reset();
    m_pRecord.reset();
    m_pService.reset();
    m_pCard.reset();
    CDialog::OnDestroy();
}

// Reloads the item selector to fit the kind. A text with 支出 loads the expense items and one with
// 收入 the income items; 所有收支 contains neither word, so the expense items are appended to the income
// items. The first entry is selected again, which drops an earlier choice.
void CRptAccListDlg::FillItems(const CString& strKind)
{
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray rows, more;
    const bool income = strKind.Find(L"收入") >= 0, expense = strKind.Find(L"支出") >= 0;
    if (expense) {
        CVelGetSelData::GetAllProjectList(db, rows, 0, 1);
    } else {
        CVelGetSelData::GetAllProjectList(db, rows, 1, 1);
        if (!income) {
            CVelGetSelData::GetAllProjectList(db, more, 0, 0);
            rows.Append(more);
        }
    }
    m_selItem.SetListData(rows);
    m_selItem.SetSelItemByIndex(0);
}

// Gives false, the normal layout, when the parent is not the main dialog, because the dynamic_cast
// then yields null.
bool CRptAccListDlg::ModeFromMain()
{
    auto* main = dynamic_cast<CRptCenterMainDlg*>(GetParent());
    return main && main->AccountMode().GetCheck() != 0;
}

// Turns the selected name into the number that the queries take: 3 for income, 4 for expense, and
// 0 for anything else, including 所有收支.
int CRptAccListDlg::KindCode()
{
    const CString kind = SelectorText(m_selKind);
    return kind == L"收入记录" ? 3 : kind == L"支出记录" ? 4 : 0;
}

CString CRptAccListDlg::ItemName() { return SelectorText(m_selItem); }

void CRptAccListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has created the list. The list is the last child
    // made, so its handle shows that the others exist too.
    if (nType == SIZE_MINIMIZED || !m_list.GetSafeHwnd()) return;
    const int y = 24, h = 25;
    struct Place {
        CWnd* wnd;
        int x, w;
    } const places[] = {
        {&m_lblKind, 10, 55}, {&m_selKind, 67, 95},  {&m_selItem, 166, 110}, {&m_lblAcc, 282, 30},
        {&m_selAcc, 314, 105}, {&m_lblDate, 425, 55}, {&m_from, 482, 100},    {&m_lblTo, 584, 16},
        {&m_to, 602, 100},     {&m_btnQuery, 708, 80},
    };
    for (const Place& p : places) p.wnd->MoveWindow(p.x, y, p.w, h);
    // Starts below the input row and leaves 25 free at the bottom: a page 600 high gives a list of
    // 504. max keeps the height from going negative on a very low page.
    m_list.MoveWindow(0, 71, cx, std::max(0, cy - 71 - 25));
    SetColumnWidths();
    // These pop-ups were placed beside a row of the old layout, so they are hidden instead of
    // being left in the wrong spot.
    for (CWnd* w : std::initializer_list<CWnd*>{m_pBill.get(), m_pRecord.get()})
        if (w && w->GetSafeHwnd()) w->ShowWindow(SW_HIDE);
    Invalidate();
}

// Sets every column from the share of the current mode. It has to run after a change of size and
// after a change of m_bBusiness, as the widths depend on both.
void CRptAccListDlg::SetColumnWidths()
{
    CRect rc;
    m_list.GetClientRect(&rc);
    for (int c = 0; c < COL_COUNT; ++c)
        m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * (m_bBusiness ? kFundsColumns[c].business : kFundsColumns[c].normal)));
}

void CRptAccListDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Drawn off screen first to avoid flicker. OnEraseBkgnd does nothing, so the white fill below
    // has to cover the whole client area.
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CRptCenterBLL::PaintPageTop(mem, rc);
}

// Enter runs the query and Escape does nothing. Both are swallowed here, so the default dialog
// handling does not see them.
BOOL CRptAccListDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        if (pMsg->wParam == VK_RETURN) OnQuery();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Handles picks by the control id in lParam. A picked account is kept in m_strAccID, and a picked
// kind reloads the items. A picked item needs nothing here, since ItemName reads the selector when
// a query is made.
LRESULT CRptAccListDlg::OnPicked(WPARAM wParam, LPARAM lParam)
{
    bool has = false;
    const CString field = vel::rpt::PickedField(wParam, has);
    if (!has) return 0;
    if (static_cast<UINT>(lParam) == IDC_ACC) m_strAccID = field;
    else if (static_cast<UINT>(lParam) == IDC_KIND) FillItems(SelectorText(m_selKind));
    return 0;
}

void CRptAccListDlg::OnQuery()
{
    if (!CRptCenterBLL::BeginCommand(this, L"040401")) return;
    RunStatistics();
}

// The mode is taken over here and not when the main dialog's check changes. Until the next run
// m_bBusiness therefore describes what the list shows, and Print follows it.
void CRptAccListDlg::RunStatistics()
{
    const bool mode = ModeFromMain();
    if (mode != m_bBusiness) {
        m_bBusiness = mode;
        SetColumnWidths();
    }
    vel::rpt::WaitCursor wait;
    if (m_bBusiness) FillBusiness();
    else FillNormal();
}

// Fills the list with one row per money record and sums the amounts while reading. Rows are
// gathered in a vector and handed to the list in one go after the query has ended.
void CRptAccListDlg::FillNormal()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    std::vector<CVelListRow> rows;
    double income = 0, expense = 0, movedIn = 0, movedOut = 0;
    CRptCenterBLL bll;
    try {
        CppSQLite3Query q = bll.GetAccRecPayList(m_strAccID, PickerDate(m_from), PickerDate(m_to), ItemName(), KindCode());
        const int fType = q.fieldIndex(L"BillType"), fAmount = q.fieldIndex(L"RecAmount"),
                  fAcc = q.fieldIndex(L"AccountName"), fName = q.fieldIndex(L"BillTypeName"),
                  fCode = q.fieldIndex(L"RecCode"), fItem = q.fieldIndex(L"ProjectName"), fDate = q.fieldIndex(L"RecDate"),
                  fRemark = q.fieldIndex(L"Remark"), fBill = q.fieldIndex(L"BillCode");
        for (int n = 0; !q.eof(); q.nextRow(), ++n) {
            const int type = q.getIntField(fType, 0);
            const double amount = q.getFloatField(fAmount, 0.0);
            // Transfers are shown apart, as money moved in and out.
            if (CRptCenterBLL::IsFundsTransfer(type)) {
                (type == 13 ? movedIn : movedOut) += amount;
            } else {
                (CRptCenterBLL::IsFundsIncome(type) ? income : expense) += amount;
            }
            CVelListCtrlData r(COL_COUNT);
            if (r.InsertItem(0, L"", kFundsText, kFundsBack) < 0) break;
            r.SetItemText(0, COL_NO, std::to_wstring(n + 1).c_str(), kFundsText, kFundsBack);
            r.SetItemText(0, COL_ACCOUNT, q.getStringField(fAcc), kFundsText, kFundsBack);
            r.SetItemText(0, COL_KIND, q.getStringField(fName), kFundsText, kFundsBack);
            r.SetItemText(0, COL_CODE, q.getStringField(fCode), kFundsText, kFundsBack);
            r.SetItemText(0, COL_ITEM, q.getStringField(fItem), kFundsText, kFundsBack);
            r.SetItemText(0, COL_DATE, q.getStringField(fDate), kFundsText, kFundsBack);
            r.SetItemText(0, COL_AMOUNT, FundsNumber(L"%0.2lf", amount), kFundsText, kFundsBack);
            r.SetItemText(0, COL_REMARK, q.getStringField(fRemark), kFundsText, kFundsBack);
            // The link goes in COL_DETAIL, the column that OnListClick checks for.
            r.SetLinkItemText(0, COL_DETAIL, L"详细", 1, kFundsText, kFundsBack);
            // This and the type below are not visible; OpenDetail reads them back from the row.
            r.SetItemText(0, COL_BILLCODE, q.getStringField(fBill), kFundsText, kFundsBack);
            r.SetItemText(0, COL_BILLTYPE, std::to_wstring(type).c_str(), kFundsText, kFundsBack);
            rows.push_back(r.GetData());
        }
    } catch (CppSQLite3Exception& e) {
        // Nothing half-read is shown; the rows made so far go with an empty list.
        m_list.SetAllItems(std::move(rows));
        m_list.DeleteAllItems();
        ::MessageBox(m_hWnd, e.errorMessage(), L"", MB_OK);
        return;
    }
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    m_list.SetSumText(COL_NO, L"合计", kFundsText, 0, DT_CENTER);
    m_list.SetSumText(COL_ACCOUNT, FundsNumber(L"收入：%.02lf", income), kFundsText, COL_KIND, DT_RIGHT);
    m_list.SetSumText(COL_CODE, FundsNumber(L"支出：%.02lf", expense), kFundsText, COL_ITEM, DT_RIGHT);
    // The net leaves transfers out. With income 500, expense 200 and a transfer of 100 in and 100
    // out, it shows 300.00, and the transfers appear only under the remark column.
    m_list.SetSumText(COL_DATE, FundsNumber(L"净赚：%.02lf", income - expense), kFundsText, COL_AMOUNT, DT_RIGHT);
    CString moved;
    moved.Format(L"转入：%.02lf 转出：%.02lf", movedIn, movedOut);
    m_list.SetSumText(COL_REMARK, moved, kFundsText, 0, DT_RIGHT);
    m_list.Invalidate();
}

// Works in two steps: SaveDaySaleRpt makes the statements for the period, the print database runs
// them, and the rows are then read from R_DAYSALERPT. Reading first would show the table as an
// earlier run left it.
void CRptAccListDlg::FillBusiness()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    CStringArray statements;
    if (CDBAdapter::GetInstance()->SaveDaySaleRpt(statements, PickerDate(m_from), PickerDate(m_to)) &&
        statements.GetSize() > 0)
        CPrintDBAdapter::GetInstance()->ExecSqlList(statements);
    double cashTotal = 0, posTotal = 0;
    int n = 0;
    std::vector<CVelListRow> rows;
    try {
        for (CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT * FROM R_DAYSALERPT"); !q.eof();
             q.nextRow(), ++n) {
            CString type = q.getStringField(L"TypeName", L"");
            const bool marked = type == L"会员办卡" || type == L"项目收入";
            // 划卡合计 gets the marked colour but not the amounts: it is not in marked and does not
            // end in 次数 or 金额, so its cash and POS cells stay blank.
            const bool coloured = marked || type == L"划卡合计";
            const COLORREF back = coloured ? kMarked : kFundsBack;
            // The grand totals are columns of the table and are read from the first row only. With
            // no rows they stay 0.
            if (n == 0) {
                cashTotal = q.getFloatField(L"CashTotal", 0.0);
                posTotal = q.getFloatField(L"POSTotal", 0.0);
            }
            const double cash = q.getFloatField(L"CashAmount", 0.0);
            // Only the test uses the trimmed text; the list shows the name with its spaces. A name
            // ending in 次数 turns a cash value of 3 into "3次", while one ending in 金额 turns it into
            // "3.00".
            CString trimmed = type;
            trimmed.Trim();
            CString cashText;
            if (trimmed.Right(2) == L"次数") cashText.Format(L"%d次", static_cast<int>(cash));
            else if (trimmed.Right(2) == L"金额" || marked) cashText.Format(L"%0.2lf", cash);
            CString posText;
            // POS money is not read but worked out as the rest: a total of 500 with 200 in cash
            // gives "300.00".
            if (marked) posText.Format(L"%0.2f", q.getFloatField(L"TotalAmount", 0.0) - cash);
            CVelListCtrlData row(COL_COUNT);
            if (row.InsertItem(0, L"", kFundsText, back) < 0) break;
            row.SetItemText(0, COL_NO, std::to_wstring(n + 1).c_str(), kFundsText, back);
            // Each cell is set, even the empty ones, so that the row's colour runs across it.
            // COL_BILLTYPE is left empty too, which OpenDetail reads as type 0, so a double-click
            // on such a row opens nothing.
            for (int c = 1; c < COL_COUNT; ++c) row.SetItemText(0, c, L"", kFundsText, back);
            row.SetLinkItemText(0, COL_DETAIL, L"详细", 1, kFundsText, back);
            row.SetItemText(0, COL_DAY_ITEM, type, kFundsText, back);
            row.SetItemText(0, COL_DAY_CASH, cashText, kFundsText, back);
            row.SetItemText(0, COL_DAY_POS, posText, kFundsText, back);
            row.SetItemText(0, COL_DAY_TOTAL, q.getStringField(L"TotalAmount", L""), kFundsText, back);
            rows.push_back(row.GetData());
        }
    } catch (CppSQLite3Exception& e) {
        // The rows read so far stay; the totals are not set.
        if (!rows.empty()) m_list.SetAllItems(std::move(rows));
        ::MessageBox(m_hWnd, e.errorMessage(), L"", MB_OK);
        return;
    }
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    m_list.SetSumText(COL_NO, L"合计", kFundsText, 0, DT_CENTER);
    m_list.SetSumText(COL_DAY_ITEM, L"", kFundsText, 0, DT_RIGHT);
    m_list.SetSumText(COL_DAY_CASH, FundsNumber(L"现金：%.02lf", cashTotal), kFundsText, 0, DT_RIGHT);
    m_list.SetSumText(COL_DAY_POS, FundsNumber(L"POS：%.02lf", posTotal), kFundsText, 0, DT_RIGHT);
    m_list.SetSumText(COL_DAY_TOTAL, FundsNumber(L"合计：%.02lf", cashTotal + posTotal), kFundsText, 0, DT_RIGHT);
    m_list.Invalidate();
}

// Commands sent by the main dialog. When the page is hidden its rows and sums are dropped, and a
// new query is needed to see them again.
LRESULT CRptAccListDlg::OnPageCommand(WPARAM wParam, LPARAM)
{
    if (wParam == CRptCenterMainDlg::CMD_HIDDEN) {
        m_list.DeleteAllItems();
        m_list.ClearSumList();
        m_list.Invalidate();
    } else if (wParam == CRptCenterMainDlg::CMD_EXPORT) Export();
    else if (wParam == CRptCenterMainDlg::CMD_PRINT) Print(false);
    else if (wParam == CRptCenterMainDlg::CMD_PREVIEW) Print(true);
    return 0;
}

// Queries again with the current account, dates and kind. The three comma lists handed to
// WriteExcel have seven entries each and must stay in step; the single 2 stands at RecAmount.
void CRptAccListDlg::Export()
{
    if (!CRptCenterBLL::BeginCommand(this, L"040402")) return;
    const CString from = PickerDate(m_from), to = PickerDate(m_to), acc = m_strAccID;
    const int kind = KindCode();
    try {
        CRptCenterBLL bll;
        // The item does not narrow the export: every item of the kind.
        CUtil::WriteExcel(kFundsReport, bll.GetAccRecPayList(acc, from, to, CString(), kind),
                          L"账户,类别,收支单号,项目,日期,金额,备注",
                          L"AccountName,BillTypeName,RecCode,ProjectName,RecDate,RecAmount,Remark", L"-1,-1,-1,-1,-1,2,-1");
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement.
    }
}

// Fills the print database with the report's data and then asks the host to print or preview the
// named template. The template is checked first, so nothing is written when it is missing.
void CRptAccListDlg::Print(bool bPreview)
{
    if (!CRptCenterBLL::BeginCommand(this, L"040403")) return;
    const CString report = m_bBusiness ? kDayReport : kFundsReport;
    if (!CUtil::CheckRptFileExist(report)) {
        CString text;
        text.Format(kMissingTemplate, report.GetString());
        CRptCenterBLL::ToolTip(this, text);
        return;
    }
    const CString from = PickerDate(m_from), to = PickerDate(m_to);
    {
        // The inner block ends the wait cursor before the host takes over.
        vel::rpt::WaitCursor wait;
        CStringArray statements;
        try {
            if (m_bBusiness) {
                CDBAdapter::GetInstance()->SaveDaySaleRpt(statements, from, to);
            } else {
                CRptCenterBLL bll;
                for (const CString& s : bll.AccListPrintSql(m_strAccID, from, to, ItemName(), KindCode()))
                    statements.Add(s);
            }
        } catch (CppSQLite3Exception&) {
            return; // the adapter logged the statement
        }
        // Without its data the report is not started, so a failed write ends here.
        if (statements.GetSize() > 0 && !CPrintDBAdapter::GetInstance()->ExecSqlList(statements)) return;
    }
    // One copy to the printer; the preview takes none.
    if (CPluginMain* host = CRptCenterBLL::HostOf(this))
        host->OnPluginCommand(bPreview ? 115 : 114, reinterpret_cast<INT_PTR>(report.GetString()), bPreview ? 0 : 1, 0, 0);
}

// wParam is the row and lParam the column. A double-click opens the detail from whichever column
// it hits.
LRESULT CRptAccListDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<int>(lParam) == COL_DETAIL) OpenDetail(static_cast<int>(wParam));
    return 0;
}

LRESULT CRptAccListDlg::OnListDblClick(WPARAM wParam, LPARAM)
{
    OpenDetail(static_cast<int>(wParam));
    return 0;
}

// Places the pop-up in screen coordinates, left of the detail column, whose share of the width is
// the 0.08. With the page from 100 to 1100, a real width of 1000, row.left 0 and cx 600, left is
// 1100 - 80 - 600 - 50 = 370. A pop-up that would pass the page's bottom edge is moved up to end
// on it.
void CRptAccListDlg::PlacePopup(CWnd& popup, int nRow, int cx, int cy)
{
    CRect page, row;
    GetWindowRect(&page);
    m_list.GetSubItemRect(nRow, 0, LVIR_BOUNDS, row);
    const int left = page.right - row.left - static_cast<int>(m_list.GetRealWidth() * 0.08) - cx - 50;
    int top = page.top + 26 + row.top;
    if (top + cy > page.bottom) top = page.bottom - cy;
    popup.MoveWindow(left, top, cx, cy);
}

// Chooses what to open by the type stored in the row. Types 1 to 4 show the bill, and the others
// start from the record code. A row outside the list is ignored, and so is a type that no branch
// names.
void CRptAccListDlg::OpenDetail(int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    const int type = static_cast<int>(std::wcstol(m_list.TextAt(nRow, COL_BILLTYPE).GetString(), nullptr, 10));
    const CString billCode = m_list.TextAt(nRow, COL_BILLCODE);
    const CString recCode = m_list.TextAt(nRow, COL_CODE);
    const CString typeName = m_list.TextAt(nRow, COL_KIND);
    auto hide = [](CWnd* w) {
        if (w && w->GetSafeHwnd()) w->ShowWindow(SW_HIDE);
    };
    // Creates a pop-up on first use and returns the same one afterwards. The type comes from the
    // unique_ptr passed in, so each class must offer an IDD and a constructor taking the parent.
    auto made = [this](auto& slot) -> auto& {
        using Popup = typename std::remove_reference_t<decltype(slot)>::element_type;
        if (!slot) {
            slot = std::make_unique<Popup>(this);
            slot->Create(Popup::IDD, this);
        }
        return *slot;
    };
    CRptCenterBLL bll;
    try {
        if (type >= 1 && type <= 4) {
            hide(m_pRecord.get());
            // The first five characters of the bill code tell an initial debt: type 3 with QCXSD
            // or type 4 with QCJHD gives a tip, and other codes go on to the bill pop-up.
            if ((type == 3 && billCode.Left(5) == L"QCXSD") || (type == 4 && billCode.Left(5) == L"QCJHD")) {
                // Against an initial debt there is no bill to show: the tip says what was paid.
                CppSQLite3Query q = bll.GetRecPayDetail(recCode);
                if (q.eof()) return;
                CString text;
                text.Format(L"%s%s\r\n%s%s", type == 3 ? L"客 户：" : L"供应商：", q.getStringField(L"CompanyName", L"").GetString(),
                            type == 3 ? L"    收欠款：" : L"    付欠款：",
                            CUtil::GetFormatString(q.getFloatField(L"RecAmount", 0.0), 2).GetString());
                // The rectangle is in list coordinates and is mapped to the page and then to the
                // screen. COL_BILLCODE has no width but lies behind the visible columns, so its
                // left edge marks their right end.
                CRect cell;
                m_list.GetSubItemRect(nRow, COL_BILLCODE, LVIR_BOUNDS, cell);
                m_list.MapWindowPoints(this, &cell);
                ClientToScreen(&cell);
                ::ShowToolTips(text, this, 96, cell.left - 600, cell.top + 50, 2000, 400, 32);
                return;
            }
            CAccDetailDlg& bill = made(m_pBill);
            PlacePopup(bill, nRow, 600, 300);
            // Shown only when Fill reports success, unlike the other pop-ups, whose Fill result is
            // not checked.
            if (bill.Fill(billCode, type)) bill.ShowWindow(SW_SHOW);
        } else if (type == 5 || type == 6 || type == 17 || type == 18) {
            hide(m_pBill.get());
            CAccRPDetailDlg& record = made(m_pRecord);
            PlacePopup(record, nRow, 400, 150);
            record.Fill(recCode, type);
            record.ShowWindow(SW_SHOW);
        } else if (type == 9 || type == 10) {
            CAccSerItemDetailDlg& service = made(m_pService);
            PlacePopup(service, nRow, 500, 250);
            service.Fill(recCode);
            service.ShowWindow(SW_SHOW);
        } else if (type == 11 || type == 12) {
            CAccNewCardDetailDlg& card = made(m_pCard);
            PlacePopup(card, nRow, 500, 300);
            card.Fill(recCode);
            card.ShowWindow(SW_SHOW);
        } else if (type == 13 || type == 14) {
            // A transfer shows from its out record, whichever of the two was clicked.
            const CString code = typeName == L"账户转入" ? bll.GetTransferOutCode(recCode) : recCode;
            if (code.IsEmpty()) return;
            // Done after the check for an empty code, so a transfer without an out record leaves
            // an open bill pop-up as it was.
            hide(m_pBill.get());
            CAccRPDetailDlg& record = made(m_pRecord);
            PlacePopup(record, nRow, 400, 150);
            record.Fill(code, type);
            record.ShowWindow(SW_SHOW);
        }
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement; nothing opens.
    }
}
