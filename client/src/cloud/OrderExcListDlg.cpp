/*
 * Lists the cloud orders exchanged with other shops and brings in new order files in two separate
 * stages. A timer starts a worker that downloads files; its result waits in a global map, and a
 * posted message carries the entry's number to OnRunDone, which keeps the result in m_run. The
 * files are applied only when OnQuery finds the page idle with files waiting, after which the list
 * is read again. Rows keep their type, status and keys in zero-width columns, from which OpenRow
 * decides what to open. The worker must have ended before the page and its map entries go.
 */
#include "OrderExcListDlg.h"

#include "CloudHost.h"
#include "CloudOrderConfrimDlg.h"
#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelImageMgr.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// Indexed by the COL_ values, so a new column needs its entry here and in kExcListWidths at the
// same place. Neighbours shown as one cell repeat the same heading; from COL_STATUS on the columns
// have none and stay hidden.
const wchar_t* const kExcListHeaders[COrderExcListDlg::COL_ALL] = {
    L"行号",     L"单号/日期", L"单号/日期", L"单号/日期", L"订货单位", L"订货单位", L"接收单位",
    L"接收单位", L"数量/金额", L"数量/金额", L"备注",      L"处理状态", L"操作",     L"操作",
    L"",         L"",          L"",          L"",          L"",         L""};
// Shares of the list's width, adding up to 0.98. A share of 0 hides a column but keeps its text:
// in a list 1000 pixels wide COL_CODE gets 150 pixels and COL_DATE none.
const double kExcListWidths[COrderExcListDlg::COL_ALL] = {0.05, 0.03, 0.15, 0, 0.2, 0, 0.2, 0, 0.1, 0,
                                                          0.1,  0.1,  0.05, 0, 0,   0, 0,   0, 0,   0};
const COLORREF kExcListText = RGB(60, 60, 60);

// A run's result on its way to its page: the message carries only the
// number, so that a result for a page closed meanwhile is dropped here.
struct ExcListResult {
    HWND hPage = nullptr;
    vel::cloud::CloudOrderRun run;
};
// Guards the map and the counter together, since a worker files results while the user-interface
// thread takes them out.
std::mutex g_excListLock;
std::map<LPARAM, ExcListResult> g_excListResults;
// Raised before use, so the first result gets number 1.
LPARAM g_excListNext = 0;

CString ExcListDate(const CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    return CUtil::COleDateTime2CString(t);
}

// Null marks a status without wording; LoadOrderList then shows the number itself, so a status of
// 5 appears as "5".
const wchar_t* ExcListStatusText(int status)
{
    switch (status) {
    case 1: return L"等待接收";
    case 2: return L"等待确认";
    case 3: return L"已经确认";
    case 4: return L"被拒绝";
    default: return nullptr;
    }
}

} // namespace

// The check box shares the query button's handler, so changing the filter can also apply waiting
// files or ask for a new run.
COrderExcListDlg::COrderExcListDlg(CPluginMain* pMain) : CDialog(IDD, nullptr), m_pMain(pMain)
{
    MapCommand(IDC_QUERY, &COrderExcListDlg::OnQuery);
    MapCommand(IDC_OPEN_ONLY, &COrderExcListDlg::OnQuery);
    MapMessage(MSG_RUN_DONE, &COrderExcListDlg::OnRunDone);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &COrderExcListDlg::OnListClick);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &COrderExcListDlg::OnListDblClick);
}

// The window is destroyed here because OnDestroy is virtual and a base class destructor could no
// longer reach this class's version. Stopping and waiting once more covers a page whose window is
// already gone. The worker uses m_runShop, m_bStop and m_task, so it must end before these members
// do.
COrderExcListDlg::~COrderExcListDlg()
{
    if (IsWindow()) DestroyWindow();
    m_bStop = true;
    m_task.Stop();
    WaitForThreads();
}

BOOL COrderExcListDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate COrderExcListDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 560);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.items = {
        {L"STATIC", L"日期", IDC_LBL_DATE, CRect(10, 10, 40, 35), WS_VISIBLE},
        {L"STATIC", L"至", IDC_LBL_TO, CRect(144, 10, 162, 35), WS_VISIBLE},
        {L"BUTTON", L"查询", IDC_QUERY, CRect(272, 10, 332, 35), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"仅显示未完成的云订单", IDC_OPEN_ONLY, CRect(342, 15, 998, 35),
         WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX},
    };
    return t;
}

BOOL COrderExcListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblDate.SubclassDlgItem(IDC_LBL_DATE, this);
    m_lblTo.SubclassDlgItem(IDC_LBL_TO, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_chkOpenOnly.SubclassDlgItem(IDC_OPEN_ONLY, this);
    m_dtFrom.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(40, 10, 140, 35), this, IDC_FROM);
    m_dtTo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(162, 10, 262, 35), this, IDC_TO);
    m_toolbar.Create(CRect(-2, 45, 1002, 85), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    m_chkOpenOnly.SetCheck(1);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(-2, 90, 1002, 530), this, IDC_LIST);
    // Columns start without width; ResizeColumns shares out the space once the list has its size.
    for (int c = 0; c < COL_ALL; ++c) {
        const int fmt = (c == COL_COUNT || c == COL_AMOUNT) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        m_list.InsertColumn(c, kExcListHeaders[c], fmt, 0);
    }
    // Column 0 is centred after its insertion, because a Windows list view does not honour
    // centring given while column 0 is being inserted.
    LVCOLUMN centred{};
    centred.mask = LVCF_FMT;
    centred.fmt = LVCFMT_CENTER;
    m_list.SetColumn(COL_NO, &centred);
    m_list.SetItemHeight(35);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);

    // Midnight is used so that the time of day does not shift the range. On the 15th it runs from
    // the 8th to the 15th.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const COleDateTime today(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
    m_dtTo.SetTime(today);
    m_dtFrom.SetTime(today - COleDateTimeSpan(7, 0, 0, 0));
    m_btnQuery.SetRedBtn(1);
    // OnSize ignores size messages that arrive before the list exists, so the layout is done once
    // by hand.
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    // The first run waits for the timer, which lets initialisation finish first. m_bAsked is still
    // false, so a failure of this run stays silent unless the user presses query meanwhile.
    SetTimer(TIMER_RUN, 100, nullptr);
    return TRUE;
}

void COrderExcListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The list is the last control created, so its handle shows that the others exist too.
    if (nType == SIZE_MINIMIZED || !m_list.m_hWnd) return;
    m_lblDate.MoveWindow(10, 10, 30, 25);
    m_dtFrom.MoveWindow(40, 10, 100, 25);
    m_lblTo.MoveWindow(144, 10, 18, 25);
    m_dtTo.MoveWindow(162, 10, 100, 25);
    m_btnQuery.MoveWindow(272, 10, 60, 25);
    m_chkOpenOnly.MoveWindow(342, 15, std::max(0, cx - 2 - 342), 20);
    m_toolbar.MoveWindow(-2, 45, cx + 4, 40);
    // The list leaves 90 pixels above and 30 below: a client height of 560 gives 440, and anything
    // under 120 gives 0 instead of a negative height. The 4 extra pixels of width put both side
    // edges 2 pixels outside the page.
    m_list.MoveWindow(-2, 90, cx + 4, std::max(0, cy - 30 - 90));
    ResizeColumns();
    Invalidate(FALSE);
}

void COrderExcListDlg::ResizeColumns()
{
    CRect rc;
    m_list.GetClientRect(&rc);
    for (int c = 0; c < COL_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kExcListWidths[c]));
}

// Claims the background as done because OnPaint fills the whole client area; erasing first would
// only add flicker.
BOOL COrderExcListDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void COrderExcListDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    // Stretches the inner part of the picture, leaving out 2 pixels at each side and 1 at top and
    // bottom. The size test keeps that part positive: a picture of 5 by 3 still leaves 1 by 1.
    // Without a picture the white fill remains.
    CVelImage* top = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png");
    if (top && top->GetWidth() > 4 && top->GetHeight() > 2)
        top->StretchBlt(dc.GetSafeHdc(), 0, 0, rc.Width(), 72, 2, 1, top->GetWidth() - 4, top->GetHeight() - 2);
}

void COrderExcListDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_RUN) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // Windows timers repeat until killed, so this one is ended first. A second run must not start
    // beside a running one, as both would use m_runShop and m_task.
    KillTimer(TIMER_RUN);
    if (!m_bBusy.load()) StartRun();
}

// Copies the account before the thread starts, so the worker need not read the main window's
// members while they may change.
void COrderExcListDlg::StartRun()
{
    if (m_bStop.load()) return;
    m_bBusy = true;
    if (m_pMain) m_runShop = {m_pMain->m_strCloudUser, m_pMain->m_strCloudPsw, m_pMain->m_strMobShopName};
    m_task.Init();
    // Without a thread no result will arrive to clear the flag, and the page would stay busy.
    if (!StartThread(0)) m_bBusy = false;
}

void COrderExcListDlg::Run(int)
{
    CUtil::FreeIMEWindow();
    const HWND page = m_hWnd;
    ExcListResult result;
    result.hPage = page;
    result.run = vel::cloud::CollectCloudOrders(m_runShop, &m_bStop, &m_task);
    LPARAM id = 0;
    {
        // The entry is filed before its number is posted; otherwise OnRunDone could look for it
        // too early and drop the message.
        std::lock_guard<std::mutex> lock(g_excListLock);
        id = ++g_excListNext;
        g_excListResults[id] = std::move(result);
    }
    // After a failed post nobody will collect the entry, so it is taken out again.
    if (!::PostMessage(page, MSG_RUN_DONE, 0, id)) {
        std::lock_guard<std::mutex> lock(g_excListLock);
        g_excListResults.erase(id);
    }
}

// Takes the result over on the user-interface thread, which is why m_run itself needs no lock.
LRESULT COrderExcListDlg::OnRunDone(WPARAM, LPARAM lParam)
{
    ExcListResult result;
    {
        std::lock_guard<std::mutex> lock(g_excListLock);
        auto it = g_excListResults.find(lParam);
        if (it == g_excListResults.end()) return 0;
        result = std::move(it->second);
        g_excListResults.erase(it);
    }
    m_run = std::move(result.run);
    m_bBusy = false;
    ++m_nRuns;
    // An empty list cannot tell an account without orders from a server
    // that was not reached (logged): the one who asked is told.
    if (m_bAsked && !m_run.listed) vel::client::ShowToolTip(this, L"云订单查询失败，请确认网络畅通，或联系Brenmora客服");
    m_bAsked = false;
    return 1;
}

void COrderExcListDlg::OnDestroy()
{
    // A download under way ends after its current chunk; the run then
    // stops before the next file, and its result finds no page.
    m_bStop = true;
    // Waiting comes before the clean-up, since a worker still running could file an entry after
    // the loop has passed. Comparing window handles leaves the results of other pages in place.
    m_task.Stop();
    WaitForThreads();
    {
        std::lock_guard<std::mutex> lock(g_excListLock);
        for (auto it = g_excListResults.begin(); it != g_excListResults.end();)
            it = it->second.hPage == m_hWnd ? g_excListResults.erase(it) : std::next(it);
    }
    CDialog::OnDestroy();
}

// Either applies what the last run fetched or asks for a new run, not both. If the opening run
// fetched 3 files, the first press applies them and lists the orders; the next press lists what is
// stored and starts a run, whose files wait for another press.
void COrderExcListDlg::OnQuery()
{
    vel::cloud::WaitCursor wait;
    if (m_bBusy.load() || m_run.fetched <= 0) {
        LoadOrderList();
        m_bAsked = true;
        SetTimer(TIMER_RUN, 100, nullptr);
        return;
    }
    ApplyFiles();
    LoadOrderList();
}

void COrderExcListDlg::ApplyFiles()
{
    const vel::cloud::ApplyResult result = vel::cloud::ApplyCloudOrderFiles(m_run);
    // Emptied whatever the outcome, so the same files are not applied a second time from m_run.
    m_run = vel::cloud::CloudOrderRun();
    if (result == vel::cloud::ApplyResult::Incomplete)
        ShowMessageBox(L"解析云订单数据有错误发生！请重试，或者请联系Brenmora客服人员！", 96, 0, this);
}

void COrderExcListDlg::LoadOrderList()
{
    m_list.DeleteAllItems();
    double totalCount = 0;
    const int countDot = CUtil::GetCountDecimalDot();
    try {
        // The last argument is the reverse of the box: true when it is clear and finished orders
        // are wanted too.
        CppSQLite3Query q =
            CVelDataCommon::GetCloudOrderList(ExcListDate(m_dtFrom), ExcListDate(m_dtTo), m_chkOpenOnly.GetCheck() == 0);
        for (int row = 0; !q.eof(); q.nextRow(), ++row) {
            const int type = q.getIntField(L"OrderType");
            const int status = q.getIntField(L"OrderStatus");
            const double count = q.getFloatField(L"OrderCount");
            const double amount = q.getFloatField(L"OrderAmount");
            totalCount += count;
            CString no, typeText, statusNumber;
            no.Format(L"%d", row + 1);
            typeText.Format(L"%d", type);
            statusNumber.Format(L"%d", status);
            m_list.InsertItem(row, no);
            // Type 9 is an order received; 8 is a purchase order sent, and other types get the
            // wording of a sent sales order.
            if (type == 9)
                m_list.SetItemButton(row, COL_KIND, L"转入销售订单", L"\\images\\toolbar\\import.png");
            else
                m_list.SetItemButton(row, COL_KIND, type == 8 ? L"转出采购订单" : L"转出销售订单",
                                     L"\\images\\toolbar\\export.png");
            m_list.SetItemText(row, COL_CODE, q.getStringField(L"OrderCode"));
            m_list.SetItemText(row, COL_DATE, q.getStringField(L"CreateDate"));
            m_list.SetItemText(row, COL_FROM_ACCOUNT, q.getStringField(L"CloudID"));
            m_list.SetItemText(row, COL_FROM_SHOP, q.getStringField(L"ShopName"));
            m_list.SetItemText(row, COL_TO_ACCOUNT, q.getStringField(L"ToCloudID"));
            m_list.SetItemText(row, COL_TO_SHOP, q.getStringField(L"ToShopName"));
            m_list.SetItemText(row, COL_COUNT, CUtil::GetFormatString(count, countDot));
            m_list.SetItemText(row, COL_AMOUNT, CUtil::GetFormatString(amount, 1));
            m_list.SetItemText(row, COL_REMARK, q.getStringField(L"Remark"));
            const wchar_t* words = ExcListStatusText(status);
            m_list.SetItemText(row, COL_STATUS_TEXT, words ? CString(words) : statusNumber);
            m_list.SetLinkItemText(row, COL_ACTION, type == 9 && status == 2 ? L"确认" : L"详情", 1);
            m_list.SetLinkItemText(row, COL_DELETE, L"删除", 1);
            // The status is stored as a number beside its wording because OpenRow has to compute
            // with it.
            m_list.SetItemText(row, COL_STATUS, statusNumber);
            m_list.SetItemText(row, COL_KEY, q.getStringField(L"OrderKey"));
            m_list.SetItemText(row, COL_FILEKEY, q.getStringField(L"FileKey"));
            m_list.SetItemText(row, COL_TYPE, typeText);
            m_list.SetItemText(row, COL_TYPE_TEXT, typeText);
            for (int first : {COL_CODE, COL_FROM_ACCOUNT, COL_TO_ACCOUNT, COL_COUNT})
                m_list.SetColSpan(row, first, first + 1);
        }
    } catch (const CppSQLite3Exception& e) {
        CSuperLog::WriteLog(L"LoadOrderList ERROR " + CString(e.errorMessage()), 1, true);
    }
    // Also reached after a database error: rows read before it stay listed and the total covers
    // them. Quantities of 3 and 2.5 give 5.5; amounts are not summed.
    m_list.ClearSumList();
    m_list.SetSumText(COL_NO, L"合计", kExcListText, COL_NO, LVCFMT_CENTER);
    m_list.SetSumText(COL_COUNT, CUtil::GetFormatString(totalCount, countDot), kExcListText, COL_COUNT, LVCFMT_RIGHT);
    m_list.Invalidate();
}

LRESULT COrderExcListDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    // The row's button and its link open the same; the other cells nothing.
    if (lParam == COL_ACTION || lParam == COL_KIND) OpenRow(static_cast<int>(wParam));
    return 0;
}

LRESULT COrderExcListDlg::OnListDblClick(WPARAM wParam, LPARAM)
{
    OpenRow(static_cast<int>(wParam));
    return 0;
}

// Works from the row's stored texts alone, without asking the list query again. The range check
// turns away clicks that belong to no row.
void COrderExcListDlg::OpenRow(int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    const CString code = m_list.GetCellText(nRow, COL_CODE);
    const int type = static_cast<int>(std::wcstol(m_list.GetCellText(nRow, COL_TYPE_TEXT).GetString(), nullptr, 10));
    const int status = static_cast<int>(std::wcstol(m_list.GetCellText(nRow, COL_STATUS).GetString(), nullptr, 10));
    if (type == 9) {
        // A true result means the listed status may be out of date, so the rows are read again.
        if (vel::cloud::ConfirmReceivedOrder(nullptr, m_pMain, m_list.GetCellText(nRow, COL_KEY), status))
            LoadOrderList();
        return;
    }
    if (type != 7 && type != 8) return;
    CString id;
    try {
        // Sent orders are listed by bill code, but the editor is opened by the local order's ID,
        // looked up here. A failed query leaves the ID empty and is treated like a deleted order.
        id = CDBAdapter::GetInstance()->ScalarBound(type == 7 ? L"SELECT OrderID FROM T_SaleOrderMain WHERE BillCode=?"
                                                              : L"SELECT PurID FROM T_PurOrderMain WHERE BillCode=?",
                                                    {code});
    } catch (const CppSQLite3Exception&) {
        id.Empty();
    }
    if (id.IsEmpty()) {
        vel::client::ShowToolTip(this, L"该订单在本店已不存在！");
        return;
    }
    const CString func = type == 7 ? L"FKHDD01" : L"FCGDD01";
    // Both texts are passed as bare pointers into local strings, so they are valid only until this
    // function returns.
    if (m_pMain)
        m_pMain->OnPluginCommand(101, reinterpret_cast<INT_PTR>(func.GetString()), 0, 0,
                                 reinterpret_cast<INT_PTR>(id.GetString()));
}
