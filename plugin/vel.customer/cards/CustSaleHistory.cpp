/*
 * Shows one customer's sale lines for a date range and search text, and lets the user open or
 * delete the bill behind a line. GetTemplate declares plain controls, OnInitDialog attaches the
 * member objects to them by ID and creates the list, and OnSize places everything. OnQuery leads
 * to RefreshList, which stores each line's SaleID in a zero-width column. OnListLinkClick reads
 * that ID back from the clicked row, so the list itself is the only record of which bill a row
 * belongs to. Opening a bill or starting a sale is handed to the surrounding card through AskCard.
 */
#include "CustSaleHistory.h"

#include "CardCommon.h"
#include "VelControlApi.h"
#include "CustPluginDlg.h"
#include "DBAdapter.h"
#include "Util.h"
#include "VelDataCommon.h"

using namespace vel::cards;

namespace {

// width is a share of the list width, not pixels. OnSize turns it into pixels, and a share of 0
// keeps a column present but invisible.
struct CustSaleHistoryCol {
    const wchar_t* title;
    int fmt;
    double width;
};
// The position in this table is the column index used by RefreshList and by COL_VIEW, COL_DELETE
// and COL_ID, so a column added or moved here must be changed there too. The shares add up to
// 0.99, which keeps the columns inside the list.
const CustSaleHistoryCol kCustSaleHistoryCols[11] = {{L"行号", LVCFMT_CENTER, 0.06}, {L"日期", LVCFMT_LEFT, 0.10},  {L"货品", LVCFMT_LEFT, 0.26},
                       {L"数量", LVCFMT_RIGHT, 0.05},  {L"数量", LVCFMT_LEFT, 0.05},  {L"单价", LVCFMT_RIGHT, 0.10},
                       {L"金额", LVCFMT_RIGHT, 0.10},  {L"串号", LVCFMT_LEFT, 0.17},  {L"操作", LVCFMT_LEFT, 0.10},
                       {L"操作", LVCFMT_LEFT, 0},      {L"ID", LVCFMT_LEFT, 0}};

} // namespace

DialogTemplate CCustSaleHistory::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(760, 300);
    AddCtl(t, L"STATIC", L"日期", 2063);
    AddCtl(t, L"SysDateTimePick32", L"", IDC_FROM, WS_TABSTOP);
    AddCtl(t, L"STATIC", L"至", 2087);
    AddCtl(t, L"SysDateTimePick32", L"", IDC_TO, WS_TABSTOP);
    AddCtl(t, L"STATIC", L"查询内容", 2061);
    AddCtl(t, L"EDIT", L"", IDC_SEARCH, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"查询", IDC_QUERY, WS_TABSTOP | BS_OWNERDRAW);
    AddCtl(t, L"BUTTON", L"记销售", IDC_NEWSALE, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CCustSaleHistory::OnInitDialog()
{
    CDialog::OnInitDialog();
    const UINT labels[3] = {2063, 2087, 2061};
    // SubclassDlgItem finds controls by ID, so these IDs must match the ones GetTemplate gives the
    // three labels; their order here is also the order OnSize relies on.
    for (int i = 0; i < 3; ++i) m_labels[i].SubclassDlgItem(labels[i], this);
    m_from.SubclassDlgItem(IDC_FROM, this);
    m_to.SubclassDlgItem(IDC_TO, this);
    m_from.SetFormat(L"yyyy-MM-dd");
    m_to.SetFormat(L"yyyy-MM-dd");
    // The range starts at 1 January of the current year: from 2024-06-15, Left(5) keeps "2024-"
    // and the result is 2024-01-01.
    m_from.SetTime(ParseDate(TodayText().Left(5) + L"01-01"));
    m_to.SetTime(COleDateTime::GetCurrentTime());
    m_search.SubclassDlgItem(IDC_SEARCH, this);
    m_search.SetTips(L"请输入单据号、货品名称、备注或说明");
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);
    m_newSale.SubclassDlgItem(IDC_NEWSALE, this);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    // Columns start with width 0 because the real widths depend on the page size, which OnSize
    // applies.
    for (int i = 0; i < 11; ++i) m_list.InsertColumn(i, kCustSaleHistoryCols[i].title, kCustSaleHistoryCols[i].fmt, 0);
    MapCommand(IDC_QUERY, &CCustSaleHistory::OnQuery);
    MapCommand(IDC_NEWSALE, &CCustSaleHistory::OnNewSale);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCustSaleHistory::OnListLinkClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CCustSaleHistory::OnListDblClk);
    return TRUE;
}

void CCustSaleHistory::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has finished. The list is created after the
    // other controls are attached, so its handle shows that all of them can be moved.
    if (!m_list.GetSafeHwnd()) return;
    m_labels[0].MoveWindow(15, 14, 25, 20);
    m_from.MoveWindow(40, 11, 100, 24);
    m_labels[1].MoveWindow(142, 14, 15, 20);
    m_to.MoveWindow(157, 11, 100, 24);
    m_labels[2].MoveWindow(265, 14, 50, 20);
    // On a narrow page the buttons keep to its right edge and the search
    // field gives way.
    const int newSale = std::min(635, cx - 82), query = newSale - 90;
    // At cx 760 the buttons sit at 545 and 635 and the field is 220 wide. At cx 600 they move to
    // 428 and 518 and the field shrinks to 103; it stops shrinking at 80.
    m_search.MoveWindow(315, 11, std::max(80, query - 10 - 315), 24);
    m_query.MoveWindow(query, 10, 80, 26);
    m_newSale.MoveWindow(newSale, 10, 80, 26);
    m_list.MoveWindow(0, 48, cx, std::max(0, cy - 48));
    // Four pixels are held back before the split, so at cx 760 the product column gets 756 * 0.26,
    // cut to 196.
    for (int i = 0; i < 11; ++i) m_list.SetColumnWidth(i, static_cast<int>((cx - 4) * kCustSaleHistoryCols[i].width));
}

void CCustSaleHistory::OnPaint() { PaintPageTop(this); }

BOOL CCustSaleHistory::PreTranslateMessage(MSG* pMsg)
{
    // Escape is swallowed and Enter runs the query whichever control on the page has the focus, so
    // neither key reaches the standard dialog handling.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        OnQuery();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CCustSaleHistory::OnQuery()
{
    // Without a customer there is nothing to look up, so the old rows are cleared instead of being
    // left on show.
    if (m_strCustName.IsEmpty()) m_list.DeleteAllItems();
    else RefreshList();
}

void CCustSaleHistory::RefreshList()
{
    const CString search = m_search.GetWindowStr();
    COleDateTime from, to;
    m_from.GetTime(from);
    m_to.GetTime(to);
    // The list is emptied before the query runs, so rows of an earlier customer or range cannot
    // mix with the new ones.
    m_list.DeleteAllItems();
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    try {
        CppSQLite3Query q = m_bll.GetCustSaleHistory(m_strCustName, CUtil::COleDateTime2CString(from),
                                                     CUtil::COleDateTime2CString(to), search);
        for (int row = 0; !q.eof(); q.nextRow(), ++row) {
            CString s;
            s.Format(L"%d", row + 1);
            m_list.InsertItem(row, s);
            m_list.SetItemText(row, 1, q.getStringField(L"SaleDate", L""));
            const CString content = q.getStringField(L"SaleContent", L""), prop = q.getStringField(L"SaleProperty", L"");
            // The property is put in brackets after the product only when there is one: "手机" with
            // "黑色" becomes "手机(黑色)", and without it stays "手机".
            if (prop.IsEmpty()) s = content;
            else s.Format(L"%s(%s)", content.GetString(), prop.GetString());
            m_list.SetItemText(row, 2, s);
            m_list.SetItemText(row, 3, CUtil::GetFormatString(q.getFloatField(L"SaleCount", 0), countDot));
            m_list.SetItemText(row, 4, q.getStringField(L"ShowUnitName", L""));
            m_list.SetItemText(row, 5, CUtil::GetFormatString(q.getFloatField(L"SaleDiscountPrice", 0), priceDot));
            s.Format(L"%.02lf", q.getFloatField(L"SaleAmount", 0));
            m_list.SetItemText(row, 6, s);
            m_list.SetItemText(row, 7, q.getStringField(L"ProdSNO", L""));
            m_list.SetLinkItemText(row, COL_VIEW, L"查看", 1);
            m_list.SetLinkItemText(row, COL_DELETE, L"删除", 1);
            // OnListLinkClick depends on this hidden text to know which bill to open or delete.
            m_list.SetItemText(row, COL_ID, q.getStringField(L"SaleID", L""));
        }
    } catch (CppSQLite3Exception&) {
        // An error can strike halfway through the rows; those already inserted are removed so that
        // a partial history is not taken for a full one.
        m_list.DeleteAllItems();
    }
}

void CCustSaleHistory::AskCard(const CString& code, const CString& text)
{
    // The page sits two levels below the card, so the request goes to the parent's parent and is
    // dropped if either is absent. SendMessage returns only after the card has handled it, which
    // keeps both string pointers valid for the call; a posted message would not give that
    // guarantee.
    if (CWnd* strip = GetParent())
        if (CWnd* card = strip->GetParent())
            card->SendMessage(0xBD3, reinterpret_cast<WPARAM>(code.GetString()), reinterpret_cast<LPARAM>(text.GetString()));
}

void CCustSaleHistory::OnNewSale() { AskCard(L"FKHXSD02", m_strCustName); }

LRESULT CCustSaleHistory::OnListLinkClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    // Guards against a click that belongs to no existing row, before any cell text is read.
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    const CString saleID = m_list.GetItemText(row, COL_ID);
    if (col == COL_VIEW) {
        m_strSaleID = saleID;
        AskCard(L"FKHXSD02", m_strSaleID);
    } else if (col == COL_DELETE) {
        // Any answer but 1 leaves the bill untouched.
        if (ShowMessageBox(L"确认删除该销售记录？", 32, 1, this) != 1) return 0;
        // The bill, its stock, receipts and packets go together or not at all.
        const bool ok = InTransaction([&] { return m_bll.DeleteSaleBill(saleID, 0, 0) != 0; });
        // The row goes only after the transaction reports success; on failure it stays and the
        // user gets a tip.
        if (ok) m_list.DeleteItem(row);
        else Tip(this, L"删除销售记录失败！");
    }
    return 0;
}
