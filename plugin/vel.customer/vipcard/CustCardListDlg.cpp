/*
 * Shows the member cards that match a keyword and lets the user open, edit, export or import them.
 * LoadCardList runs the query, ReadCardRows turns each record into a list row, and the finished
 * rows go to the list in one step. The query text stays in m_strSql, which the export reuses. Tool
 * bar commands act on the ticked row, while clicks and double clicks act on the row under the
 * mouse.
 */
#include "CustCardListDlg.h"

#include "PrintDBAdapter.h"
#include "QueryRowCells.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"

#include <algorithm>
#include <vector>

using namespace vel::vipcard;

namespace {

const COLORREF kCardRowBack = RGB(252, 252, 252);
const COLORREF kCardRowText = RGB(60, 60, 60);

const PageColumn kCardListColumns[CCustCardListDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER}, {L"选择", LVCFMT_RIGHT}, {L"卡号", LVCFMT_LEFT},   {L"卡号", LVCFMT_LEFT},
    {L"客户名称", LVCFMT_LEFT}, {L"客户名称", LVCFMT_LEFT}, {L"开卡店名", LVCFMT_LEFT}, {L"有效期", LVCFMT_RIGHT},
    {L"有效期", LVCFMT_RIGHT}, {L"已用", LVCFMT_RIGHT}, {L"剩余", LVCFMT_RIGHT},  {L"状态", LVCFMT_LEFT},
    {L"备注", LVCFMT_LEFT},   {L"操作", LVCFMT_LEFT},  {L"操作", LVCFMT_LEFT},   {L"CARDID", LVCFMT_LEFT},
    {L"CUSTCODE", LVCFMT_LEFT},
};
// Parts of the list width per column, 0.98 in total; at 1000 pixels cell 2 gets 120. Columns with
// 0 are not seen but still hold their text, such as the customer code that the edit command reads.
const double kCardListShares[CCustCardListDlg::COL_COUNT] = {0.05, 0.05, 0.12, 0, 0.15, 0, 0.14, 0.10, 0,
                                                             0.09, 0.09, 0.05, 0.14, 0, 0,    0, 0};

// The query columns of the cells 2 to 12, 15 and 16.
enum CardField {
    // These values index both arrays below, so all three must change together. CF_ID, for example,
    // is 11: it reads "CardID" and goes to cell 15.
    CF_NAME, CF_NO, CF_CUST, CF_TEL, CF_SHOP, CF_START, CF_END, CF_USED, CF_LEAVE, CF_STATUS, CF_REMARK, CF_ID,
    CF_CODE, CF_FIELDS
};
const wchar_t* const kCardFieldNames[CF_FIELDS] = {L"CardName",      L"CardNo",         L"C_CustName", L"Tel",
                                                   L"ShopName",      L"StartDate",      L"EndDate",    L"UsedAmountTxt",
                                                   L"LeaveAmountTxt", L"CardStatus",    L"Remark",     L"CardID",
                                                   L"C_CustCode"};
const int kCardFieldCells[CF_FIELDS] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16};

// Each record becomes a one-row CVelListCtrlData whose data is appended to rows; cell 0 counts
// from 1. If a row cannot be inserted, reading stops and the rows before it are kept.
void ReadCardRows(CppSQLite3Query& q, std::vector<CVelListRow>& rows)
{
    if (q.numFields() == 0 || q.eof()) return;
    vel::db::QueryRowCells<CF_FIELDS> v(q, kCardFieldNames);
    vel::db::FixedCellText n;
    for (int i = 1; !q.eof(); q.nextRow(), ++i) {
        CVelListCtrlData r(CCustCardListDlg::COL_COUNT);
        if (r.InsertItem(0, L"", kCardRowText, kCardRowBack) < 0) break;
        r.SetItemText(0, 0, n.Put(L"", i, 0), kCardRowText, kCardRowBack);
        r.SetItemCheckBox(0, CCustCardListDlg::COL_CHECK, L"");
        for (int f = 0; f < CF_FIELDS; ++f) r.SetItemText(0, kCardFieldCells[f], v.Text(f), kCardRowText, kCardRowBack);
        r.SetLinkItemText(0, 13, L"详细", 0, kCardRowText, kCardRowBack);
        r.SetLinkItemText(0, 14, L"修改", 0, kCardRowText, kCardRowBack);
        // Cells 2, 4 and 7 each span the zero-width column after them, which holds the second
        // value of the pair: card number, phone or end date.
        for (int first : {2, 4, 7}) r.SetColSpan(0, first, first + 1);
        rows.push_back(r.GetData());
    }
}

} // namespace

CCustCardListDlg::CCustCardListDlg() : CCustPluginDlg(IDD)
{
    MapCommand(IDC_QUERY, &CCustCardListDlg::LoadCardList);
    // Toggling the check box reloads the list at once, with no need to press the query button.
    MapCommand(IDC_ALL, &CCustCardListDlg::LoadCardList);
    MapCommand(IDC_EXPORT, &CCustCardListDlg::ExportCardList);
    MapMessage(CVelToolBar::MSG_COMMAND, &CCustCardListDlg::OnToolbarCommand);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCustCardListDlg::OnListCellClick);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CCustCardListDlg::OnListCellClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CCustCardListDlg::OnListDblClick);
}

CCustCardListDlg::~CCustCardListDlg() = default;

DialogTemplate CCustCardListDlg::GetTemplate() const
{
    return CardPageTemplate({{L"STATIC", L"关键字：", IDC_KEY_LABEL, WS_VISIBLE},
                             {L"EDIT", L"", IDC_KEY, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
                             {L"STATIC", L"时间从： ", IDC_FROM_LABEL, 0},
                             {L"STATIC", L"至", IDC_TO_LABEL, 0},
                             {L"BUTTON", L"包含失效和退卡", IDC_ALL, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
                             {L"BUTTON", L"查询(&Q)", IDC_QUERY, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW},
                             {L"BUTTON", L"导出(&E)", IDC_EXPORT, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW}});
}

BOOL CCustCardListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The period pickers stay hidden: the list does not use them.
    m_from.Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, 95, 23), this, IDC_FROM);
    m_to.Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, 95, 23), this, IDC_TO);
    m_from.SetTime(COleDateTime::GetCurrentTime() - COleDateTimeSpan(30, 0, 0, 0));
    m_to.SetTime(COleDateTime::GetCurrentTime());

    AddMemberToolItems(m_toolBar, this, IDC_TOOLBAR);
    m_toolBar.AddItem(103, L"导出明细", L"\\images\\toolbar\\export.png", L"导出明细", CSize(90, 27), 0, 0, 0);
    m_toolBar.AddItem(104, L"导入会员卡", L"\\images\\toolbar\\import.png", L"导入会员卡资料", CSize(102, 27), 0, 0, 0);

    CreateCardRowList(m_list, this, IDC_LIST, kCardListColumns, COL_COUNT);

    m_key.SubclassDlgItem(IDC_KEY, this);
    m_key.SetTips(L"卡号、客户名称、手机号码");
    m_all.SubclassDlgItem(IDC_ALL, this);
    m_all.SetBackColor(RGB(255, 255, 255));
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);
    m_export.SubclassDlgItem(IDC_EXPORT, this);
    CRect rc;
    GetClientRect(&rc);
    // Lays the page out by hand once all controls exist: an earlier size message returns early in
    // OnSize while the list has no window, and the columns still have width 0.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CCustCardListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.m_hWnd || nType == SIZE_MINIMIZED) return;
    GetDlgItem(IDC_KEY_LABEL)->MoveWindow(10, 14, 50, 20);
    m_key.MoveWindow(60, 10, 250, 25);
    GetDlgItem(IDC_FROM_LABEL)->MoveWindow(310, 10, 0, 25);
    m_from.MoveWindow(310, 10, 0, 25);
    GetDlgItem(IDC_TO_LABEL)->MoveWindow(310, 10, 0, 25);
    m_to.MoveWindow(310, 10, 0, 25);
    m_all.MoveWindow(315, 15, 130, 20);
    m_query.MoveWindow(450, 8, 80, 27);
    m_export.MoveWindow(530, 8, 0, 27);
    m_toolBar.MoveWindow(-2, 45, cx + 4, 40);
    // The list starts at 95 and leaves 10 pixels below, so a height of 600 gives 495. Under 105
    // the height is held at 0 instead of going negative.
    m_list.MoveWindow(0, 95, cx, std::max(0, cy - 95 - 10));
    SetColumnWidths();
    Invalidate(FALSE);
}

void CCustCardListDlg::SetColumnWidths()
{
    CRect rc;
    m_list.GetClientRect(&rc);
    for (int i = 0; i < COL_COUNT; ++i) m_list.SetColumnWidth(i, static_cast<int>(rc.Width() * kCardListShares[i]));
}

void CCustCardListDlg::OnPaint() { PaintCardPage(this); }

BOOL CCustCardListDlg::PreTranslateMessage(MSG* pMsg)
{
    // In a dialog Escape and Enter would otherwise act as Cancel and OK and could close the page.
    // Both are swallowed here; Enter also starts the query, but only when the focus is in the
    // keyword edit.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND focus = ::GetFocus();
        if (focus == m_key.m_hWnd || ::IsChild(m_key.m_hWnd, focus)) LoadCardList();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// The list is emptied first, so a search without matches leaves it empty. The inner block ends the
// query before the rows are moved into the list.
void CCustCardListDlg::LoadCardList()
{
    CWaitCursorScope wait;
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    CString key = m_key.GetWindowStr();
    CUtil::GetSafeString(key);
    std::vector<CVelListRow> rows;
    {
        CppSQLite3Query q = CVelDataCommon::GetCustCardList(key, m_all.GetCheck(), m_strSql);
        ReadCardRows(q, rows);
    }
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    m_list.Invalidate(FALSE);
}

// Exports the last query that was run, not a keyword typed since then; a first load is done only
// if there is no query text yet. The three lists joined with "|" run parallel with nine entries
// each, so a new column needs one in all three.
void CCustCardListDlg::ExportCardList()
{
    if (m_strSql.IsEmpty()) LoadCardList();
    CPrintDBAdapter::GetInstance()->SetQuickExportInfo(
        L"卡名称|卡号|客户名称|客户电话|开卡店名|开始日期|失效日期|已用|剩余",
        L"CardName|CardNo|C_CustName|Tel|ShopName|StartDate|EndDate|UsedAmountTxt|LeaveAmountTxt", L"1|1|1|1|1|1|1|1|1",
        m_strSql);
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5037, 0, 0);
}

// With nothing ticked, FirstTicked gives -1 and Cell returns empty text: editing then ends in a
// tip and 102 opens a blank card window. The numbers are the item IDs given to AddItem.
LRESULT CCustCardListDlg::OnToolbarCommand(WPARAM wParam, LPARAM)
{
    const int ticked = m_list.FirstTicked(COL_CHECK);
    switch (static_cast<int>(wParam)) {
    case 101:
        if (EditCardMember(*this, m_list.Cell(ticked, COL_CUSTCODE), m_list.Cell(ticked, COL_CARDNO))) LoadCardList();
        break;
    case 102: OpenCardWindow(*this, m_list.Cell(ticked, COL_CARDNO)); break;
    case 103: ExportCardList(); break;
    case 104:
        ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5030, 101, 12);
        // SendMessage returns only after the main window has handled the message, so the clearing
        // comes after that.
        CVelGetSelData::ClearVipCard();
        break;
    default: break;
    }
    return 0;
}

LRESULT CCustCardListDlg::OnListCellClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    // The row can lie outside the list, for example after a click on its empty part, and is
    // checked before use.
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    if (col == COL_CHECK) m_list.KeepOnlyTick(row, COL_CHECK);
    else if (col == COL_DETAIL) OpenCardWindow(*this, m_list.Cell(row, COL_CARDNO));
    return 0;
}

LRESULT CCustCardListDlg::OnListDblClick(WPARAM wParam, LPARAM)
{
    const int row = static_cast<int>(wParam);
    if (row >= 0 && row < m_list.GetItemCount()) OpenCardWindow(*this, m_list.Cell(row, COL_CARDNO));
    return 0;
}
