/*
 * Shows an account's money movements as a filter row above a list. A query turns the kind, item
 * and date controls into a RecPayFilter, and each returned record becomes one row; changing a
 * filter alone does not reload the list. Clicking a link, or double-clicking a row that has one,
 * opens the transfer or the record dialog, and the list is loaded again when that dialog reports a
 * change.
 */
#include "AccRPListDlg.h"

#include "AccExchangeDlg.h"
#include "AccPluginDlg.h"
#include "DBAdapter.h"
#include "RecPayEditDlg.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"

#include <algorithm>

namespace {
const wchar_t* const kMovementTitles[CAccRPListDlg::COL_COUNT] = {L"行号", L"类别", L"项目", L"收支单号", L"日期",
                                                          L"金额", L"备注", L"操作", L"",     L"ID"};
// Parts of the list's client width, in column order. They add up to 0.97: at 1000 pixels the
// number column gets 50 and the remark 250, while the last two columns have no width.
const double kMovementShares[CAccRPListDlg::COL_COUNT] = {0.05, 0.1, 0.12, 0.13, 0.12, 0.12, 0.25, 0.08, 0, 0};
} // namespace

CAccRPListDlg::CAccRPListDlg(CAccPluginDlg* pCard) : CDialog(IDD, nullptr), m_pCard(pCard)
{
    MapCommand(IDC_QUERY, &CAccRPListDlg::OnQuery);
    MapMessage(CVelSelectWnd::MSG_PICK, &CAccRPListDlg::OnPick);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CAccRPListDlg::OnLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CAccRPListDlg::OnDblClick);
}

DialogTemplate CAccRPListDlg::GetTemplate() const
{
    using vel::account::AddControl;
    DialogTemplate t = vel::account::PixelTemplate(800, 300, WS_CHILD | WS_CLIPCHILDREN, L"");
    AddControl(t, L"BUTTON", L"查询", IDC_QUERY, CRect(540, 3, 610, 28), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CAccRPListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_selKind.Create(this, IDC_KIND, 11, 0);
    CStringArray rows;
    rows.Add(L"所有记录|所有资金变动记录|SYSZ|0");
    rows.Add(L"收入记录||SYSR|0");
    rows.Add(L"支出记录||SYZC|0");
    m_selKind.SetListData(rows);
    m_selKind.SetEditEnable(0);
    m_selKind.SetListSize(0, 100);
    m_selKind.SetSelItemByIndex(0);
    m_selItem.Create(this, IDC_ITEM, 12, 0);
    m_selItem.SetEditEnable(0);
    m_selItem.SetListSize(200, 200);
    FillItems(L"");
    m_from.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 25), this, IDC_FROM);
    m_to.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 25), this, IDC_TO);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 100, 100), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT; ++c)
        m_list.InsertColumn(c, kMovementTitles[c], c == COL_AMOUNT ? LVCFMT_RIGHT : c == COL_NO ? LVCFMT_CENTER : LVCFMT_LEFT, 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(28);
    CRect rc;
    GetClientRect(&rc);
    // OnSize ignores sizes that arrive before the list exists, so the first layout is made here by
    // hand.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CAccRPListDlg::FillItems(const CString& strKind) { vel::account::FillItemRows(m_selItem, strKind, true); }

LRESULT CAccRPListDlg::OnPick(WPARAM, LPARAM lParam)
{
    // lParam holds the selector's ID. A new kind drops the chosen item, since refilling selects
    // the blank row.
    if (static_cast<UINT>(lParam) == IDC_KIND) FillItems(vel::account::SelectorText(m_selKind));
    return 1;
}

void CAccRPListDlg::OnQuery()
{
    // Arg passes a bare pointer into the temporary string, which lives only until this statement
    // ends.
    if (m_pCard) m_pCard->HostCommand(106, CAccPluginDlg::Arg(CString(L"040108")));
    LoadList();
}

// Types outside 1 to 12 show the name from the query; OnListAction relies on this to recognise
// transfers by their text.
CString CAccRPListDlg::KindText(int nBillType, const CString& strTypeName)
{
    switch (nBillType) {
    case 1: case 3: case 5: case 9: case 10: case 11: case 12: return L"收入";
    case 2: case 4: case 6: return L"支出";
    case 7: case 8: return L"手动调整";
    default: return strTypeName;
    }
}

void CAccRPListDlg::LoadList()
{
    vel::account::WaitCursor wait;
    m_list.DeleteAllItems();
    const CString kind = vel::account::SelectorText(m_selKind);
    RecPayFilter f;
    // The filter follows the shown text, so a kind row renamed in OnInitDialog must be renamed
    // here too; another text, such as "所有记录", gives 0.
    f.nType = kind == L"收入记录" ? 5 : kind == L"支出记录" ? 6 : 0;
    f.AccountID = m_strAccID.IsEmpty() ? CString(L"-1") : m_strAccID;
    f.DateFrom = vel::account::PickerDate(m_from);
    f.DateTo = vel::account::PickerDate(m_to);
    f.ProjectName = vel::account::SelectorText(m_selItem);
    // An exception ends the loading with a message; rows added before it stay in the list.
    try {
        // n is the row index and, plus one, the number shown: the first record goes to row 0 as
        // "1". InsertItem has to come first, as SetItemText fills a row that exists.
        int n = 0;
        for (CppSQLite3Query q = m_bll.GetRecPayList(f, 1); !q.eof(); q.nextRow(), ++n) {
            const int type = q.getIntField(L"BillType", 0);
            CString no, money;
            no.Format(L"%d", n + 1);
            money.Format(L"%0.2lf", q.getFloatField(L"RecAmount", 0.0));
            m_list.InsertItem(n, no);
            m_list.SetItemText(n, COL_KIND, KindText(type, q.getStringField(L"BillTypeName", L"")));
            m_list.SetItemText(n, COL_ITEM, q.getStringField(L"ProjectName", L""));
            m_list.SetItemText(n, COL_CODE, q.getStringField(L"RecCode", L""));
            m_list.SetItemText(n, COL_DATE, q.getStringField(L"RecDate", L""));
            m_list.SetItemText(n, COL_AMOUNT, money);
            m_list.SetItemText(n, COL_REMARK, q.getStringField(L"Remark", L""));
            // Rows without this text cannot be opened: OnListAction stops at an empty link cell.
            if (type == 5 || type == 6 || type == 13 || type == 14) m_list.SetLinkItemText(n, COL_LINK, L"详细", 1);
        }
    } catch (CppSQLite3Exception& e) {
        ::MessageBox(m_hWnd, e.errorMessage(), L"", MB_OK);
    }
    m_list.Invalidate();
}

LRESULT CAccRPListDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    OnListAction(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CAccRPListDlg::OnDblClick(WPARAM wParam, LPARAM)
{
    // Passing the link column makes a double click on any cell act like a click on the link.
    OnListAction(static_cast<int>(wParam), COL_LINK);
    return 0;
}

void CAccRPListDlg::OnListAction(int nRow, int nCol)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount() || nCol != COL_LINK) return;
    if (m_list.GetCellText(nRow, COL_LINK).IsEmpty()) return;
    const CString kind = m_list.GetCellText(nRow, COL_KIND), code = m_list.GetCellText(nRow, COL_CODE);
    // KindText's fixed texts include neither of these, so both come from the record's type name.
    if (kind == L"账户转出" || kind == L"账户转入") {
        CString outCode = code;
        if (kind == L"账户转入") {
            // The in record names its transfer by the out record's number.
            const CString bill = CVelDataCommon::GetTableFieldStr(L"ClientBillCode", L"T_ReceiptsMain", L"RecCode", code);
            outCode = m_bll.GetRecCodeByBillCode(bill);
        }
        CAccExchangeDlg dlg(outCode, this);
        if (dlg.DoModal() == IDOK) LoadList();
    } else {
        CRecPayEditDlg dlg(code, this);
        dlg.DoModal();
        // The result of DoModal is not used here; Saved alone decides on the reload.
        if (dlg.Saved()) LoadList();
    }
}

BOOL CAccRPListDlg::PreTranslateMessage(MSG* pMsg)
{
    if (vel::account::IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CAccRPListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.m_hWnd || nType == SIZE_MINIMIZED) return;
    m_selKind.MoveWindow(0, 3, 110, 25);
    m_selItem.MoveWindow(115, 3, 120, 25);
    m_from.MoveWindow(240, 3, 110, 25);
    m_to.MoveWindow(355, 3, 110, 25);
    m_btnQuery.MoveWindow(470, 3, 70, 25);
    m_list.MoveWindow(0, 33, cx, std::max(0, cy - 33));
    CRect rc;
    m_list.GetClientRect(&rc);
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kMovementShares[c]));
}
