/*
 * Lists the other income and expense records that match the filter controls, with a totals row,
 * and lets the user add, view, delete and export them. Filter() turns the controls into a
 * RecPayFilter for both the list and the export. The list is empty when the window opens and is
 * filled by QueryList, on the query command and again after records were saved or deleted. The
 * user's commands ask Allowed with their own code before touching data, except viewing a record,
 * which only passes its code to the host.
 */
#include "RecPayListDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "RecPayEditDlg.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImageMgr.h"

#include <algorithm>

using vel::account::Allowed;
using vel::account::ToolTip;

namespace {
struct RecPayColumn {
    const wchar_t* title;
    int align;
    // Part of the list's client width, from 0 to 1.
    double share;
};
// The position in the table is the column number, so the entries must keep the order of the COL_
// values. The shares add up to 0.98. The last two are 0, which hides those columns although their
// cells can still hold text.
const RecPayColumn kRecPayColumns[CRecPayListDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER, 0.04}, {L"账户", LVCFMT_LEFT, 0.10},  {L"类别", LVCFMT_CENTER, 0.09},
    {L"收支单号", LVCFMT_LEFT, 0.11}, {L"项目", LVCFMT_LEFT, 0.13}, {L"日期", LVCFMT_LEFT, 0.09},
    {L"金额", LVCFMT_RIGHT, 0.10},    {L"备注", LVCFMT_LEFT, 0.14}, {L"往来单位", LVCFMT_LEFT, 0.10},
    {L"操作", LVCFMT_LEFT, 0.04},     {L"操作", LVCFMT_LEFT, 0.04}, {L"ID", LVCFMT_LEFT, 0},
    {L"Code", LVCFMT_LEFT, 0},
};
const COLORREF kRecPayTotalText = RGB(60, 60, 60);
} // namespace

CRecPayListDlg::CRecPayListDlg() : CAccPluginDlg(IDD)
{
    MapCommand(IDC_QUERY, &CRecPayListDlg::OnQueryButton);
    MapMessage(CVelToolBar::MSG_COMMAND, &CRecPayListDlg::OnToolBar);
    MapMessage(CVelSelectWnd::MSG_PICK, &CRecPayListDlg::OnPick);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CRecPayListDlg::OnLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CRecPayListDlg::OnDblClick);
}

CRecPayListDlg::~CRecPayListDlg() = default;

DialogTemplate CRecPayListDlg::GetTemplate() const
{
    using vel::account::AddControl;
    // Only the labels and the query button come from the template. Selectors and date pickers are
    // created in OnInitDialog and placed by OnSize at fixed positions that fit between these
    // rectangles: the first picker spans 500 to 600, the label 602 to 620, the second picker
    // starts at 622. Moving one means changing both places.
    DialogTemplate t = vel::account::PixelTemplate(1000, 600, WS_CHILD | WS_CLIPCHILDREN, L"");
    AddControl(t, L"STATIC", L"收支类别", IDC_KIND_LABEL, CRect(10, 14, 70, 32));
    AddControl(t, L"STATIC", L"账户", IDC_ACC_LABEL, CRect(284, 14, 324, 32));
    AddControl(t, L"STATIC", L"日期范围", IDC_DATE_LABEL, CRect(448, 14, 498, 32));
    AddControl(t, L"STATIC", L"至", IDC_TO_LABEL, CRect(602, 14, 620, 32));
    AddControl(t, L"BUTTON", L"查询", IDC_QUERY, CRect(726, 10, 806, 35), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CRecPayListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pTop = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png");
    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.SetSaveBtn(0);
    m_toolBar.AddItem(101, L"记其他收入", L"\\images\\toolbar\\add_red.png", L"记其他收入", CSize(96, 27), 1, 0, 0);
    m_toolBar.AddItem(102, L"记其他支出", L"\\images\\toolbar\\add.png", L"记其他支出", CSize(96, 27), 0, 0, 0);
    m_toolBar.AddItem(103, L"导出", L"\\images\\toolbar\\export.png", L"导出列表", CSize(66, 27), 0, 0, 0);

    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    m_selAccount.Create(this, IDC_ACCOUNT, 11, 0);
    CStringArray rows;
    CVelGetSelData::GetAccountList(db, rows, 1);
    m_selAccount.SetListData(rows);
    m_selAccount.SetEditEnable(0);
    m_selAccount.SetListSize(200, 200);
    m_selAccount.SetSelItemByIndex(0);
    // Queries use this id and not the text shown, so it has to be set along with the selected row.
    m_strAccID = vel::account::RowValue(m_selAccount, 0);

    m_selKind.Create(this, IDC_KIND, 11, 0);
    rows.RemoveAll();
    // Filter() recognises the kind by the text shown. A changed text here must be changed there
    // too, or that choice would silently select all kinds.
    rows.Add(L"所有收支||SYSZ|0");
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
    for (int c = 0; c < COL_COUNT; ++c) m_list.InsertColumn(c, kRecPayColumns[c].title, kRecPayColumns[c].align, 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);
    m_list.SetItemHeight(30);
    CRect rc;
    GetClientRect(&rc);
    // The controls were created with placeholder sizes and the columns with width 0; this call
    // lays them out. It has to follow the creation of the list, because OnSize does nothing before
    // that.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CRecPayListDlg::FillItems(const CString& strKind) { vel::account::FillItemRows(m_selItem, strKind, false); }

// Keeps the account id in step and refills the items when the kind changes. A pick does not query
// by itself, so the rows shown stay those of the last query. The item selector needs no case, as
// Filter() reads its text directly.
LRESULT CRecPayListDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    const UINT id = static_cast<UINT>(lParam);
    if (id == IDC_ACCOUNT) m_strAccID = vel::account::PickedValue(wParam);
    else if (id == IDC_KIND) FillItems(vel::account::SelectorText(m_selKind));
    return 1;
}

// Builds the query conditions from the controls as they stand now. bWithItem is false for the
// export, which leaves ProjectName at its default.
RecPayFilter CRecPayListDlg::Filter(bool bWithItem)
{
    RecPayFilter f;
    const CString kind = vel::account::SelectorText(m_selKind);
    // 5 selects income and 6 expense, matching BillType in the rows; the first selector row, or
    // any unknown text, gives 0.
    f.nType = kind == L"收入记录" ? 5 : kind == L"支出记录" ? 6 : 0;
    f.AccountID = m_strAccID;
    f.DateFrom = vel::account::PickerDate(m_from);
    f.DateTo = vel::account::PickerDate(m_to);
    if (bWithItem) f.ProjectName = vel::account::SelectorText(m_selItem);
    return f;
}

// The user's way to a query. The host is told of the command before the permission check, so it
// also hears of refused ones. Reloads after a save or delete call QueryList directly and skip this
// check.
void CRecPayListDlg::OnBnClickedQuery()
{
    HostCommand(106, Arg(CString(L"040301")));
    if (!Allowed(this, L"040301")) return;
    QueryList();
}

// Refills the list and adds up the totals in the same pass, so the totals row always describes the
// rows read.
void CRecPayListDlg::QueryList()
{
    vel::account::WaitCursor wait;
    // Cleared before the query runs: if it fails, the list shows no rows from earlier filters,
    // only those read before the error.
    m_list.DeleteAllItems();
    double income = 0, expense = 0;
    try {
        int n = 0;
        for (CppSQLite3Query q = m_bll.GetRecPayList(Filter(true), 0); !q.eof(); q.nextRow(), ++n) {
            const int type = q.getIntField(L"BillType", 0);
            const double amount = q.getFloatField(L"RecAmount", 0.0);
            CString no, money;
            no.Format(L"%d", n + 1);
            money.Format(L"%0.2lf", amount);
            m_list.InsertItem(n, no);
            m_list.SetItemText(n, COL_ACCOUNT, q.getStringField(L"AccountName", L""));
            m_list.SetItemText(n, COL_KIND, q.getStringField(L"BillTypeName", L""));
            m_list.SetItemText(n, COL_CODE, q.getStringField(L"RecCode", L""));
            m_list.SetItemText(n, COL_ITEM, q.getStringField(L"ProjectName", L""));
            m_list.SetItemText(n, COL_DATE, q.getStringField(L"RecDate", L""));
            m_list.SetItemText(n, COL_AMOUNT, money);
            m_list.SetItemText(n, COL_REMARK, q.getStringField(L"Remark", L""));
            m_list.SetItemText(n, COL_PARTNER, q.getStringField(L"CompanyName", L""));
            m_list.SetLinkItemText(n, COL_VIEW, L"详细", 1);
            // Rows of other types get no delete link. OnListAction relies on this and treats an
            // empty cell in this column as not deletable.
            if (type == 5 || type == 6) m_list.SetLinkItemText(n, COL_DELETE, L"删除", 1);
            CString t;
            t.Format(L"%d", type);
            m_list.SetItemText(n, COL_TYPE, t);
            // Income rows of 100 and 50 and an expense row of 30 give 150, 30 and a balance of
            // 120. A counter entry of -20 on the income side lowers income to 130. Rows of other
            // types are listed but enter neither sum.
            if (type == 5) income += amount;
            else if (type == 6) expense += amount;
        }
    } catch (CppSQLite3Exception& e) {
        ::MessageBox(m_hWnd, e.errorMessage(), L"", MB_OK);
    }
    CString text;
    // Reached after an error too, so the totals then cover just the rows that were read.
    m_list.ClearSumList();
    m_list.SetSumText(COL_NO, L"合计", kRecPayTotalText, 0, DT_CENTER);
    text.Format(L"收入：%.02lf", income);
    m_list.SetSumText(COL_ITEM, text, kRecPayTotalText, 0, DT_LEFT);
    text.Format(L"支出：%.02lf", expense);
    m_list.SetSumText(COL_DATE, text, kRecPayTotalText, COL_AMOUNT, DT_LEFT);
    text.Format(L"余额：%.02lf", income - expense);
    m_list.SetSumText(COL_REMARK, text, kRecPayTotalText, 0, DT_LEFT);
    m_list.Invalidate();
}

LRESULT CRecPayListDlg::OnToolBar(WPARAM wParam, LPARAM)
{
    OnToolbarCommand(static_cast<int>(wParam));
    return 0;
}

void CRecPayListDlg::OnToolbarCommand(int nID)
{
    // 101 and 102 are the ids given to the tool bar in OnInitDialog, for a new income and a new
    // expense record. Each has its own permission code.
    if (nID == 101 || nID == 102) {
        const wchar_t* code = nID == 101 ? L"040302" : L"040303";
        HostCommand(106, Arg(CString(code)));
        if (!Allowed(this, code)) return;
        // The empty record code opens the window for a new record, and the empty account id lets
        // it choose the first account.
        CRecPayEditDlg dlg(nID == 101 ? 1 : 0, CString(), CString(), this);
        dlg.DoModal();
        if (dlg.Saved()) QueryList();
    } else if (nID == 103) {
        HostCommand(106, Arg(CString(L"040304")));
        if (!Allowed(this, L"040304")) return;
        // The export runs its own query instead of copying the list, so filters changed since the
        // last query already apply. The titles, field names and number settings are three parallel
        // lists of eight entries; adding a column means extending all three at the same position.
        try {
            // The item filter does not apply to the export.
            CUtil::WriteExcel(L"账户资金明细报表", m_bll.GetRecPayList(Filter(false), 0),
                              L"账户,类别,收支单号,项目,日期,金额,备注,往来单位",
                              L"AccountName,BillTypeName,RecCode,ProjectName,RecDate,RecAmount,Remark,CompanyName",
                              L"-1,-1,-1,-1,-1,2,-1,-1");
        } catch (CppSQLite3Exception& e) {
            ::MessageBox(m_hWnd, e.errorMessage(), L"", MB_OK);
        }
    }
}

LRESULT CRecPayListDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    OnListAction(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CRecPayListDlg::OnDblClick(WPARAM wParam, LPARAM)
{
    // A double click anywhere in a row opens the record, like the link in the view column.
    OnListAction(static_cast<int>(wParam), COL_VIEW);
    return 0;
}

void CRecPayListDlg::OnListAction(int nRow, int nCol)
{
    // A row number outside the list, such as -1, ends here before any cell is read.
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    const CString code = m_list.GetCellText(nRow, COL_CODE);
    if (nCol == COL_VIEW) {
        HostCommand(106, Arg(CString(L"040307")));
        // This constructor opens the stored record in view mode, where saving is refused.
        CRecPayEditDlg dlg(code, this);
        dlg.DoModal();
        if (dlg.Saved()) QueryList();
    } else if (nCol == COL_DELETE && !m_list.GetCellText(nRow, COL_DELETE).IsEmpty()) {
        // The code is the only key to the record, so a row without one cannot be deleted.
        if (code.IsEmpty()) return;
        if (!Allowed(this, L"040308")) return;
        // A document's money goes with its document, in its own window:
        // deleted here, the account would move and the document keep it.
        CString owner;
        try {
            owner = m_bll.GetRecPayOwner(code);
        } catch (CppSQLite3Exception&) {
            // A failed lookup counts as owned: the text makes the next test stop the delete, so a
            // record whose owner is unknown stays.
            owner = L"删除失败！";
        }
        // GetRecPayOwner answers with the text to show the user, and only an empty answer lets the
        // delete go on.
        if (!owner.IsEmpty()) {
            ::ShowMessageBox(owner, 48, 0, this);
            return;
        }
        if (!vel::account::Ask(this, L"您确定要删除该条收支记录吗？")) return;
        // The record, the balance and both packets go together.
        if (!vel::db::InTransaction([&] {
                // The order matters: if the record cannot be deleted, the second call is not made.
                // Either failure returns false, and then the list is not reloaded.
                if (!m_bll.DeleteRecPayRecord(code) || CVelDataCommon::MakeDelRecFile(code, CString()) != 1) return false;
                CVelDataCommon::MakeMobRecFile(code, 1);
                return true;
            }))
            return;
        // A full reload rather than removing one row, so row numbers and totals are right again.
        QueryList();
    }
}

BOOL CRecPayListDlg::PreTranslateMessage(MSG* pMsg)
{
    // Escape is swallowed here and does not reach the dialog.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        // Enter queries from the filters, and is ignored elsewhere.
        for (CWnd* w : {static_cast<CWnd*>(&m_selKind), static_cast<CWnd*>(&m_selAccount), static_cast<CWnd*>(&m_from),
                        static_cast<CWnd*>(&m_to)})
            if (pMsg->hwnd == w->m_hWnd || ::IsChild(w->m_hWnd, pMsg->hwnd)) {
                // With one of these lists open, Enter is left to the normal handling so that it
                // can act on the list instead of starting a query. IsChild in the test above is
                // needed because the focus may sit in a window inside the control.
                if (m_selKind.IsListShown() || m_selAccount.IsListShown()) return CDialog::PreTranslateMessage(pMsg);
                OnBnClickedQuery();
                return TRUE;
            }
        // Consumed even without a query, so Enter does not set off the dialog's default handling.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CRecPayListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The list is the last control OnInitDialog creates, so once it has a window the others can be
    // moved too.
    if (!m_list.m_hWnd || nType == SIZE_MINIMIZED) return;
    m_selKind.MoveWindow(72, 10, 100, 25);
    m_selItem.MoveWindow(176, 10, 100, 25);
    m_selAccount.MoveWindow(324, 10, 120, 25);
    m_from.MoveWindow(500, 10, 100, 25);
    m_to.MoveWindow(622, 10, 100, 25);
    // In a very narrow window cx - 20 would be negative; max turns that into 0.
    m_toolBar.MoveWindow(10, 40, std::max(0, cx - 20), 40);
    // The list starts at 90, below the tool bar that ends at 80, and leaves 30 pixels free at the
    // bottom: a height of 600 gives a list of 480.
    m_list.MoveWindow(0, 90, cx, std::max(0, cy - 90 - 30));
    CRect rc;
    m_list.GetClientRect(&rc);
    // Fractions are cut off: at a client width of 990 the item column gets 128 pixels, from 128.7.
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kRecPayColumns[c].share));
    // No background erase is needed, because OnPaint fills the whole client area itself.
    Invalidate(FALSE);
}

void CRecPayListDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(252, 252, 252));
    // The top band is 72 pixels high and lies behind the filters and most of the tool bar. Without
    // the image it is filled with a plain colour.
    if (m_pTop) m_pTop->Draw(dc.GetSafeHdc(), CRect(0, 0, rc.Width(), 72));
    else dc.FillSolidRect(CRect(0, 0, rc.Width(), 72), RGB(248, 249, 254));
}
