/*
 * Runs a period query over card operations and shows it in one list that has two shapes, switched
 * by the m_sum check box. LoadRecords gathers the filters, runs the query and hands the result to
 * ReadDetailRows or ReadSumRows, which build list rows and gather RecTotals for the footer. The
 * query's statement text stays in m_strSql, and ExportRecords passes that text on instead of the
 * rows. Column numbers tie the file together: kRecColumns, kRecShares, kRecFieldCells, the literal
 * columns in the readers and footer, and the COL_ constants must be changed together.
 */
#include "CustCardUsedListDlg.h"

#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "QueryRowCells.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelListCtrlData.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace vel::vipcard;

namespace {

const COLORREF kRecRowBack = RGB(252, 252, 252);
const COLORREF kRecRowText = RGB(60, 60, 60);
// The position in this array is the type number LoadRecords gives the query, so the order matters:
// 消费 is at index 1 and is sent as 1. The same texts fill the drop-down, which is how a choice is
// matched back to its index.
const wchar_t* const kOptKinds[] = {L"开卡", L"消费", L"充值", L"退卡", L"挂失", L"解挂", L"停用", L"启用"};

// Equal neighbouring headings mark columns that belong together, such as 2 and 3. ReadDetailRows
// joins the pairs starting at 2, 4, 7 and 12 in each row.
const PageColumn kRecColumns[CCustCardUsedListDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER},     {L"选择", LVCFMT_LEFT},   {L"卡号", LVCFMT_LEFT},      {L"卡号", LVCFMT_LEFT},
    {L"客户名称", LVCFMT_LEFT},   {L"客户名称", LVCFMT_LEFT}, {L"开卡店名", LVCFMT_LEFT}, {L"消费店名/日期", LVCFMT_LEFT},
    {L"消费店名/日期", LVCFMT_LEFT}, {L"类型", LVCFMT_CENTER}, {L"次数/金额", LVCFMT_RIGHT}, {L"收款金额", LVCFMT_RIGHT},
    {L"营业员", LVCFMT_LEFT},     {L"营业员", LVCFMT_LEFT},  {L"操作", LVCFMT_LEFT},      {L"操作", LVCFMT_LEFT},
    {L"ID", LVCFMT_LEFT},         {L"ID", LVCFMT_LEFT},
};
// Width shares of the client width, one row per mode: detail, totals.
const double kRecShares[2][CCustCardUsedListDlg::COL_COUNT] = {
    {0.04, 0.04, 0.13, 0, 0.15, 0, 0.1, 0.18, 0, 0.06, 0.1, 0.1, 0.1, 0, 0, 0, 0, 0},
    {0.04, 0.04, 0.3, 0, 0, 0, 0, 0, 0, 0.24, 0.2, 0.2, 0, 0, 0, 0, 0, 0},
};

// The order is shared with kRecFieldNames and kRecFieldCells. Fields before RF_ADD are copied to a
// cell unchanged; those from RF_ADD on need a unit or only steer the counting, so a plain text
// field belongs before RF_ADD. For example RF_DATE is 6, which reads OptDateTime and lands in
// column 8.
enum RecField {
    RF_CARDNAME, RF_CARDNO, RF_CUST, RF_TEL, RF_STARTSHOP, RF_USEDSHOP, RF_DATE, RF_OPTNAME, RF_USER, RF_REMARK,
    RF_OPTID, RF_CUSTCODE, RF_ADD, RF_GET, RF_TYPE, RF_FREE, RF_FIELDS
};
const wchar_t* const kRecFieldNames[RF_FIELDS] = {
    L"CardName", L"CardNo",   L"CustName", L"Tel",      L"StartShopName", L"UsedShopName", L"OptDateTime", L"OptName",
    L"UserName", L"Remark",   L"OptID",    L"CustCode", L"AddAmount",     L"RelGetAmount", L"CardType",    L"IsFree"};
// Where the texts of the fields before RF_ADD go.
const int kRecFieldCells[RF_ADD] = {2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 16, 17};

// The two readers fill different members. Detail mode uses rows, cards, money and uses; totals
// mode uses only uses and received. The set keeps each card number once, so three records of one
// card add one to its size.
struct RecTotals {
    int rows = 0, uses = 0;
    double money = 0, received = 0;
    std::set<std::wstring> cards;
};

// The row is always 0 because each CVelListCtrlData built here holds a single row, which is then
// moved out with GetData.
void SetRecCell(CVelListCtrlData& r, int col, const wchar_t* text) { r.SetItemText(0, col, text, kRecRowText, kRecRowBack); }

// The format must hold exactly one %s and no other conversion, since text is the only argument
// passed.
CString Fmt(const wchar_t* f, const wchar_t* text)
{
    CString s;
    s.Format(f, text);
    return s;
}

// Appends one list row per record and adds it to the totals in the same pass. A result without
// fields or records leaves both untouched.
void ReadDetailRows(CppSQLite3Query& q, RecTotals& totals, std::vector<CVelListRow>& rows)
{
    if (q.numFields() == 0 || q.eof()) return;
    vel::db::QueryRowCells<RF_FIELDS> v(q, kRecFieldNames);
    vel::db::FixedCellText n;
    for (; !q.eof(); q.nextRow()) {
        CVelListCtrlData r(CCustCardUsedListDlg::COL_COUNT);
        // A failed insert ends the reading before the counter moves, so totals.rows still equals
        // the number of rows delivered.
        if (r.InsertItem(0, L"", kRecRowText, kRecRowBack) < 0) break;
        ++totals.rows;
        SetRecCell(r, 0, n.Put(L"", totals.rows, 0));
        r.SetItemCheckBox(0, CCustCardUsedListDlg::COL_CHECK, L"");
        for (int f = 0; f < RF_ADD; ++f) SetRecCell(r, kRecFieldCells[f], v.Text(f));
        totals.cards.insert(v.Text(RF_CARDNO));
        // Bit 1024 of the card type decides the unit. Type 1025 has it, so an amount of 50 reads
        // "50 元" and goes to money; type 1 lacks it, so 50 reads "50 次" and goes to uses.
        const bool value = (static_cast<int>(v.Num(RF_TYPE)) & 1024) != 0;
        const CString add = v.Text(RF_ADD);
        SetRecCell(r, 10, Fmt(value ? L"%s 元" : L"%s 次", add));
        // Free uses are listed but not counted.
        if (*v.Text(RF_FREE) == 0 && std::wcscmp(v.Text(RF_OPTNAME), L"消费") == 0) {
            // Only 消费 records with an empty IsFree text get here, so issues and top-ups never
            // enter these two sums. Counts are cut to whole numbers one record at a time: 2.5 adds
            // 2.
            if (value) totals.money += v.Num(RF_ADD);
            else totals.uses += static_cast<int>(v.Num(RF_ADD));
        }
        SetRecCell(r, 11, Fmt(L"%s 元", v.Text(RF_GET)));
        r.SetLinkItemText(0, 14, L"详细", 0, kRecRowText, kRecRowBack);
        r.SetLinkItemText(0, 15, L"修改", 0, kRecRowText, kRecRowBack);
        for (int first : {2, 4, 7, 12}) r.SetColSpan(0, first, first + 1);
        rows.push_back(r.GetData());
    }
}

// Rows here carry only the card kind, operation, amount and received money. The card number and
// customer code cells stay blank and there is no check box, which is why OnListDblClick ignores
// this mode.
void ReadSumRows(CppSQLite3Query& q, RecTotals& totals, std::vector<CVelListRow>& rows)
{
    if (q.numFields() == 0 || q.eof()) return;
    for (; !q.eof(); q.nextRow()) {
        CVelListCtrlData r(CCustCardUsedListDlg::COL_COUNT);
        if (r.InsertItem(0, L"", kRecRowText, kRecRowBack) < 0) break;
        SetRecCell(r, 2, q.getStringField(L"CardName", L""));
        SetRecCell(r, 9, Fmt(L"%s", q.getStringField(L"OptName", L"")));
        SetRecCell(r, 10, Fmt(L"%s", q.getStringField(L"AddAmount", L"")));
        SetRecCell(r, 11, Fmt(L"%s", q.getStringField(L"RelGetAmount", L"")));
        totals.uses += q.getIntField(L"AddAmount", 0);
        totals.received += q.getFloatField(L"RelGetAmount", 0.0);
        rows.push_back(r.GetData());
    }
}

// LoadRecords and DayReport both turn the pickers into text here, so the list and the day report
// describe the period in the same form.
CString Picked(CVelDateTime& d)
{
    COleDateTime t;
    d.GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

} // namespace

CCustCardUsedListDlg::CCustCardUsedListDlg() : CCustPluginDlg(IDD)
{
    MapCommand(IDC_QUERY, &CCustCardUsedListDlg::LoadRecords);
    MapCommand(IDC_EXPORT, &CCustCardUsedListDlg::ExportRecords);
    MapCommand(IDC_SUM, &CCustCardUsedListDlg::OnBnClickedSumByKind);
    MapMessage(CVelToolBar::MSG_COMMAND, &CCustCardUsedListDlg::OnToolbarCommand);
    // Both click messages share one handler, which depends only on the row and column and may
    // therefore run twice for the same cell without a different outcome for the tick.
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCustCardUsedListDlg::OnListCellClick);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CCustCardUsedListDlg::OnListCellClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CCustCardUsedListDlg::OnListDblClick);
}

CCustCardUsedListDlg::~CCustCardUsedListDlg() = default;

// Only plain controls are listed, without positions, because OnSize places them. The kind
// drop-down, the two date pickers, the toolbar and the list are added in OnInitDialog.
DialogTemplate CCustCardUsedListDlg::GetTemplate() const
{
    const DWORD vis = WS_VISIBLE;
    return CardPageTemplate({{L"STATIC", L"类别", IDC_KIND_LABEL, vis},
                             {L"STATIC", L"卡号", IDC_KEY_LABEL, vis},
                             {L"EDIT", L"", IDC_KEY, vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
                             {L"STATIC", L"时间从", IDC_FROM_LABEL, vis},
                             {L"STATIC", L"至", IDC_TO_LABEL, vis},
                             {L"BUTTON", L"只看跨店", IDC_OTHER_SHOPS, vis | WS_TABSTOP | BS_AUTOCHECKBOX},
                             {L"BUTTON", L"按卡类合计", IDC_SUM, vis | WS_TABSTOP | BS_AUTOCHECKBOX},
                             {L"BUTTON", L"查询(&Q)", IDC_QUERY, vis | WS_TABSTOP | BS_OWNERDRAW},
                             {L"BUTTON", L"导出(&E)", IDC_EXPORT, vis | WS_TABSTOP | BS_OWNERDRAW}});
}

BOOL CCustCardUsedListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    AddMemberToolItems(m_toolBar, this, IDC_TOOLBAR);
    m_kind.Create(this, IDC_KIND, 7, 1);
    CStringArray kinds;
    // The first entry is blank. Choosing it matches no text in kOptKinds, so LoadRecords sends -1
    // as the type.
    kinds.Add(L"|||");
    for (const wchar_t* k : kOptKinds) kinds.Add(CString(k) + L"|" + k + L"||");
    m_kind.SetListData(kinds);
    m_kind.SetListSize(0, 200);
    m_kind.SetEditEnable(0);
    m_kind.SetWindowTextW(L"消费");

    CreateCardRowList(m_list, this, IDC_LIST, kRecColumns, COL_COUNT);
    m_list.SetSumShow(1, 24);
    // These numbers are the case labels in OnToolbarCommand. That switch also handles 101 and 102,
    // which are not added here.
    m_toolBar.AddItem(103, L"导出记录", L"\\images\\toolbar\\export.png", L"导出记录明细", CSize(90, 27), 0, 0, 0);
    m_toolBar.AddItem(200, L"打印日营业报表", L"\\images\\toolbar\\print.png", L"打印日营业报表", CSize(170, 27), 0, 0, 0);
    m_toolBar.AddItem(201, L"预览", L"", L"预览", CSize(66, 27), 0, 0, 0);

    m_key.SubclassDlgItem(IDC_KEY, this);
    m_key.SetTips(L"卡号、客户名称、手机号码");
    m_from.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 89, 25), this, IDC_FROM);
    m_to.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 89, 25), this, IDC_TO);
    m_from.SetTime(COleDateTime::GetCurrentTime());
    m_to.SetTime(COleDateTime::GetCurrentTime());
    m_otherShops.SubclassDlgItem(IDC_OTHER_SHOPS, this);
    m_sum.SubclassDlgItem(IDC_SUM, this);
    for (CVelCheckBox* c : {&m_otherShops, &m_sum}) c->SetBackColor(RGB(255, 255, 255));
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);
    m_export.SubclassDlgItem(IDC_EXPORT, this);
    CRect rc;
    GetClientRect(&rc);
    // Sizes that arrive before the list exists are ignored by OnSize, so one layout is made by
    // hand once all the controls are there.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CCustCardUsedListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.m_hWnd || nType == SIZE_MINIMIZED) return;
    GetDlgItem(IDC_KIND_LABEL)->MoveWindow(10, 14, 30, 20);
    m_kind.MoveWindow(45, 10, 80, 25);
    GetDlgItem(IDC_KEY_LABEL)->MoveWindow(130, 14, 30, 20);
    m_key.MoveWindow(165, 10, 150, 25);
    GetDlgItem(IDC_FROM_LABEL)->MoveWindow(320, 14, 40, 20);
    m_from.MoveWindow(362, 10, 89, 25);
    GetDlgItem(IDC_TO_LABEL)->MoveWindow(455, 14, 18, 20);
    m_to.MoveWindow(473, 10, 89, 25);
    m_otherShops.MoveWindow(567, 18, 70, 17);
    m_sum.MoveWindow(642, 18, 80, 17);
    m_query.MoveWindow(732, 8, 70, 27);
    // Width 0 keeps this button out of sight; the export is reached through toolbar item 103.
    m_export.MoveWindow(807, 8, 0, 27);
    m_toolBar.MoveWindow(-2, 45, cx + 4, 40);
    // The list starts 10 pixels below the toolbar and leaves 40 free at the bottom: a height of
    // 700 gives 565. The lower bound of 0 stops a very low window from giving a negative height.
    m_list.MoveWindow(0, 95, cx, std::max(0, cy - 95 - 40));
    SetColumnWidths();
    Invalidate(FALSE);
}

// Turns the shares of the current mode into pixels after keeping 16 back. With a client width of
// 1016, column 2 gets 130 in detail mode and 300 in totals mode. Columns with share 0 are hidden
// but still hold their text, so the customer code in column 17 can be read from a row.
void CCustCardUsedListDlg::SetColumnWidths()
{
    CRect rc;
    GetClientRect(&rc);
    const double w = rc.Width() - 16;
    const double* shares = kRecShares[SumMode() ? 1 : 0];
    for (int i = 0; i < COL_COUNT; ++i) m_list.SetColumnWidth(i, static_cast<int>(w * shares[i]));
}

void CCustCardUsedListDlg::OnPaint() { PaintCardPage(this); }

BOOL CCustCardUsedListDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        // While the kind list is dropped down, Enter must reach it to pick an entry, so the
        // message is let through. Otherwise Enter starts a query from the keyword edit and is
        // swallowed everywhere else.
        const HWND focus = ::GetFocus();
        if (m_kind.m_hWnd && (focus == m_kind.m_hWnd || ::IsChild(m_kind.m_hWnd, focus)) && m_kind.IsListShown() &&
            m_kind.GetDropWnd().IsWindowVisible())
            return FALSE;
        if (focus == m_key.m_hWnd) LoadRecords();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// The rows on show have the shape of the other mode, so they and the footer are cleared before the
// widths change. Nothing is loaded until the next query.
void CCustCardUsedListDlg::OnBnClickedSumByKind()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    SetColumnWidths();
    m_list.Invalidate(FALSE);
}

void CCustCardUsedListDlg::LoadRecords()
{
    CWaitCursorScope wait;
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    CString kindText;
    m_kind.GetWindowTextW(kindText);
    int type = -1;
    for (int i = 0; i < static_cast<int>(std::size(kOptKinds)); ++i)
        if (kindText == kOptKinds[i]) type = i;
    CString key = m_key.GetWindowStr();
    CUtil::GetSafeString(key);
    const bool sum = SumMode();
    RecTotals totals;
    std::vector<CVelListRow> rows;
    try {
        CppSQLite3Query q = CVelDataCommon::GetVipOptStat(type, Picked(m_from), Picked(m_to), key, m_otherShops.GetCheck(),
                                                          sum ? 1 : 0, m_strSql);
        if (sum) ReadSumRows(q, totals, rows);
        else ReadDetailRows(q, totals, rows);
    } catch (CppSQLite3Exception& e) {
        // A failure can come halfway through the reading. Dropping the rows and the totals
        // together keeps the footer in step with the empty list.
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
        rows.clear();
        totals = RecTotals();
    }
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    CString s;
    m_list.SetSumText(0, L"合计", kRecRowText, 0, DT_CENTER);
    if (sum) {
        s.Format(L"共：%d 笔", totals.uses);
        m_list.SetSumText(10, s, kRecRowText, 0, DT_RIGHT);
        s.Format(L"共：%0.0lf 元", totals.received);
        m_list.SetSumText(11, s, kRecRowText, 0, DT_RIGHT);
    } else {
        s.Format(L"共计 %d 笔", totals.rows);
        m_list.SetSumText(2, s, kRecRowText, 0, DT_LEFT);
        s.Format(L"共计 %d 人", static_cast<int>(totals.cards.size()));
        m_list.SetSumText(4, s, kRecRowText, 0, DT_LEFT);
        // From the shop column on, so that it does not cover the count of members.
        s.Format(L"充值卡消费：%0.2lf 元", totals.money);
        m_list.SetSumText(6, s, RGB(0, 0, 0), 8, DT_RIGHT);
        s.Format(L"次卡消费：%d 次", totals.uses);
        m_list.SetSumText(9, s, RGB(0, 0, 0), 11, DT_RIGHT);
    }
    m_list.Invalidate(FALSE);
}

// Hands over headings, field names and column flags as lists divided by bars, which must stay
// equal in length and order: twelve entries each for details, four for totals. The main window is
// told only after the information is set. Before the first query there is no statement and nothing
// happens.
void CCustCardUsedListDlg::ExportRecords()
{
    if (m_strSql.IsEmpty()) return;
    if (SumMode())
        CPrintDBAdapter::GetInstance()->SetQuickExportInfo(L"卡名称|消费类型|次数|收款", L"CardName|OptName|AddAmount|RelGetAmount",
                                                           L"1|1|0|0", m_strSql);
    else
        CPrintDBAdapter::GetInstance()->SetQuickExportInfo(
            L"卡名称|卡号|客户名称|客户电话|开卡店名|消费店名|消费日期|消费类型|次数/金额|收款|营业员|备注",
            L"CardName|CardNo|CustName|Tel|StartShopName|UsedShopName|OptDateTime|OptName|AddAmountTxt|RelGetAmountTxt|"
            L"UserName|Remark",
            // 收款 carries its unit, so it goes out as text.
            L"1|1|1|1|1|1|1|1|1|1|1|1", m_strSql);
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5037, 0, 0);
}

void CCustCardUsedListDlg::DayReport(int nHostCmd)
{
    CStringArray sql;
    // The steps depend on each other: the statements are produced, then run, and only then is the
    // host asked for the report. A failure or an empty statement list ends it without a message.
    if (!CDBAdapter::GetInstance()->SaveDaySaleRpt(sql, Picked(m_from), Picked(m_to)) || sql.IsEmpty()) return;
    if (!CPrintDBAdapter::GetInstance()->ExecSqlList(sql)) return;
    HostCommand(nHostCmd, Arg(CString(L"日营业报表")), 0, 0, 0);
}

LRESULT CCustCardUsedListDlg::OnToolbarCommand(WPARAM wParam, LPARAM)
{
    const int ticked = m_list.FirstTicked(COL_CHECK);
    switch (static_cast<int>(wParam)) {
    case 101:
        // The list is read again only when the edit reports success, so changed member data shows
        // up at once.
        if (EditCardMember(*this, m_list.Cell(ticked, COL_CUSTCODE), m_list.Cell(ticked, COL_CARDNO))) LoadRecords();
        break;
    case 102:
        if (ticked >= 0) OpenCardWindow(*this, m_list.Cell(ticked, COL_CARDNO));
        break;
    case 103: ExportRecords(); break;
    case 200: DayReport(114); break;
    case 201: DayReport(115); break;
    default: break;
    }
    return 0;
}

LRESULT CCustCardUsedListDlg::OnListCellClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    // Ticking one row clears the others, so the first ticked row that OnToolbarCommand looks for
    // is the row last clicked.
    if (col == COL_CHECK) m_list.KeepOnlyTick(row, COL_CHECK);
    else if (col == COL_DETAIL) OpenCardWindow(*this, m_list.Cell(row, COL_CARDNO));
    return 0;
}

LRESULT CCustCardUsedListDlg::OnListDblClick(WPARAM wParam, LPARAM)
{
    const int row = static_cast<int>(wParam);
    if (row >= 0 && row < m_list.GetItemCount() && !SumMode()) OpenCardWindow(*this, m_list.Cell(row, COL_CARDNO));
    return 0;
}
