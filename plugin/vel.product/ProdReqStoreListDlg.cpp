/*
 * Shows one shop's transfer bills between two dates and lets the user open, withdraw or delete
 * them, start a new one, or fetch changes from the server. LoadList rebuilds the rows from the
 * local query. Later clicks work from the texts in the cells, including zero-width columns that
 * carry the status and the bill's key. A server check runs as a chain: CheckServerUpdates stores
 * the reply, step 1 downloads the changed bills, and step 2, if the user agrees, saves them and
 * reloads the list. The steps share m_contents, m_nChanged and m_strSearchTime, so these must be
 * set before the first step is sent.
 */
#include "ProdReqStoreListDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "JsonHelper.h"
#include "PluginMain.h"
#include "ProdReqStoreBillDlg.h"
#include "ProdReqStoreConfrimDlg.h"
#include "ProdUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelProductApp.h"

using namespace vel::product;

namespace {

// Indexed by the COL_ values, like the width table below, so a new column needs an entry at the
// same place in both. A caption that appears twice belongs to two neighbouring columns.
const wchar_t* const kReqListHeaders[CProdReqStoreListDlg::COL_COUNT_ALL] = {
    L"行号",     L"单号",     L"单号", L"发起分店", L"发起分店", L"接收分店", L"发起日期", L"处理日期", L"数量",
    L"数量",     L"金额",     L"单据状态", L"操作", L"操作",     L"_Status",  L"_Type",    L"FileKey"};
// Fractions of the client width, adding up to 0.98. A column of width 0 is not seen, but its text
// can still be read, which is how the bill number, status and key stay available to the click
// handlers.
const double kReqListWidths[CProdReqStoreListDlg::COL_COUNT_ALL] = {0.05, 0.12, 0,    0.11, 0.03, 0.12, 0.12, 0,   0.1,
                                                             0,    0.1,  0.15, 0.04, 0.04, 0,    0,    0};
// Indexed by the bill's DataType: 0 stock, 1 price, 2 request. The toolbar passes the same numbers
// when it starts a new bill.
const wchar_t* const kReqListKinds[3] = {L"库存单", L"价格单", L"申请单"};
const COLORREF kReqListText = RGB(60, 60, 60);

// Pads month and day to two digits, so 5 March 2024 gives "2024-03-05", the form the pickers show.
CString ReqListDate(CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    CString s;
    s.Format(L"%d-%02d-%02d", t.GetYear(), t.GetMonth(), t.GetDay());
    return s;
}

// Gives an empty string when v is no object, the member is missing, or it is an array, object or
// null. A number comes back as its text, so a status sent as 3 or as "3" compares the same.
CString ReqListJsonText(const Json::Value& v, const char* name)
{
    if (!v.isObject() || !v.isMember(name)) return CString();
    const Json::Value& m = v[name];
    return m.isString() || m.isNumeric() ? CString(m.asString().c_str()) : CString();
}

} // namespace

CProdReqStoreListDlg::CProdReqStoreListDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelToolBar::MSG_COMMAND, &CProdReqStoreListDlg::OnToolbarCmd);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdReqStoreListDlg::OnListLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CProdReqStoreListDlg::OnListDblClk);
    MapMessage(MSG_STEP, &CProdReqStoreListDlg::OnStep);
    MapCommand(IDC_QUERY, &CProdReqStoreListDlg::LoadList);
    MapCommand(IDC_REFRESH, &CProdReqStoreListDlg::OnBtnRefreshShops);
    MapCommand(IDC_PENDING, &CProdReqStoreListDlg::OnPendingCheck);
}

// The window goes while the members that wrap its controls still exist; they are destroyed only
// after this body has run.
CProdReqStoreListDlg::~CProdReqStoreListDlg()
{
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CProdReqStoreListDlg::GetTemplate() const
{
    DialogTemplate t = PixelTemplate(1000, 640, WS_CHILD | WS_CLIPCHILDREN);
    AddControl(t, L"STATIC", L"发起分店：", IDC_SHOP_LABEL, CRect(10, 10, 80, 35), SS_CENTERIMAGE);
    AddControl(t, L"BUTTON", L"刷新分店列表", IDC_REFRESH, CRect(270, 10, 370, 35), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"STATIC", L"日期", IDC_DATE_LABEL, CRect(380, 10, 410, 35), SS_CENTERIMAGE);
    AddControl(t, L"STATIC", L"至", IDC_TO_LABEL, CRect(530, 10, 550, 35), SS_CENTERIMAGE);
    AddControl(t, L"BUTTON", L"查询", IDC_QUERY, CRect(680, 10, 750, 35), BS_OWNERDRAW | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"仅显示未完成的调拨单", IDC_PENDING, CRect(770, 10, 990, 35), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

// Fills the page from top to bottom and leaves the first query to a timer. Layout does nothing
// until m_list has a window, so the explicit call near the end is what puts the finished set of
// controls in place.
BOOL CProdReqStoreListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblShop.SubclassDlgItem(IDC_SHOP_LABEL, this);
    m_lblDate.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_lblTo.SubclassDlgItem(IDC_TO_LABEL, this);
    m_btnRefresh.SubclassDlgItem(IDC_REFRESH, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);
    m_chkPending.SubclassDlgItem(IDC_PENDING, this);

    m_toolbar.Create(CRect(0, 45, 10, 85), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    m_toolbar.AddItem(TOOL_STOCK, L"新建库存调拨单", L"\\images\\toolbar\\add_red.png", L"新建库存调拨单，接收方更新库存",
                      CSize(120, 27), 1, 0, 1);
    m_toolbar.AddItem(TOOL_PRICE, L"新建价格调拨单", L"\\images\\toolbar\\add.png",
                      L"新建价格调拨单，更新分店货品价格，不涉及库存变动", CSize(120, 27), 0, 0, 1);
    m_toolbar.AddItem(TOOL_REQUEST, L"新建调拨申请单", L"\\images\\toolbar\\add.png", L"新建调拨申请单", CSize(120, 27), 0,
                      0, 1);
    m_toolbar.AddItem(TOOL_CHECK, L"读取最新调拨单", L"\\images\\toolbar\\refresh.png", L"读取调拨单最新调拨单和处理状态",
                      CSize(120, 27), 0, 0, 1);
    m_chkPending.SetCheck(1);

    m_selShops.Create(this, IDC_SHOPS, 2, 0);
    m_selShops.SetListSize(180, 250);
    // Without a host the account stays empty, and CheckServerUpdates then stops with a message
    // instead of calling the server.
    if (m_pPluginMain) {
        m_strUser = m_pPluginMain->m_strCloudUser;
        m_strPassword = m_pPluginMain->m_strCloudPsw;
    }
    m_strShop = ShopName();
    if (!m_strShop.IsEmpty())
        FillShopSelector(CDBAdapter::GetInstance()->GetSysSetting(L"SHOPLIST", L""), m_strShop);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 85, 1000, 610), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT_ALL; ++c)
        m_list.InsertColumn(c, kReqListHeaders[c], c == COL_NO ? LVCFMT_CENTER : LVCFMT_LEFT, 0);
    m_list.SetItemHeight(40);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);

    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_dateFrom.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(410, 10, 530, 35), this, IDC_FROM);
    m_dateTo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(550, 10, 670, 35), this, IDC_TO);
    m_dateFrom.SetFormat(L"yyyy-MM-dd");
    m_dateTo.SetFormat(L"yyyy-MM-dd");
    m_dateTo.SetTime(now);
    // The default range reaches from 15 days ago to today: opened on 20 March, it starts at 5
    // March.
    m_dateFrom.SetTime(now - COleDateTimeSpan(15, 0, 0, 0));

    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    // The query waits for the timer, so the dialog finishes its setup first. OnTimer kills the
    // timer before loading, which makes this a single load.
    SetTimer(TIMER_LOAD, 100, nullptr);
    return TRUE;
}

void CProdReqStoreListDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Last statement on purpose: no member is touched after the application has been handed this
    // object.
    CVelProductApp::Instance().ReleasePage(m_strFuncCode, this);
}

int CProdReqStoreListDlg::OnHostCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) { return 0; }

BOOL CProdReqStoreListDlg::PreTranslateMessage(MSG* pMsg)
{
    // Messages accepted here go no further, so the dialog's default handling cannot turn them into
    // OK or Cancel.
    if (IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Reads the setting on each call. m_strShop is a copy taken at start and renewed by the shop
// refresh and the server check; OnLinkClick compares with the fresh value instead.
CString CProdReqStoreListDlg::ShopName() const
{
    return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
}

void CProdReqStoreListDlg::Layout(int cx, int cy)
{
    if (!m_list.m_hWnd) return;
    m_lblShop.MoveWindow(10, 10, 70, 25);
    m_selShops.MoveWindow(80, 10, 180, 25);
    m_btnRefresh.MoveWindow(270, 10, 100, 25);
    m_lblDate.MoveWindow(380, 10, 30, 25);
    m_dateFrom.MoveWindow(410, 10, 120, 25);
    m_lblTo.MoveWindow(530, 10, 20, 25);
    m_dateTo.MoveWindow(550, 10, 120, 25);
    m_btnQuery.MoveWindow(680, 10, 70, 25);
    // Keeps to the right edge but never starts left of 760, clear of the query button that ends at
    // 750: a width of 1000 gives 800, a width of 900 gives 760.
    m_chkPending.MoveWindow(std::max(760, cx - 200), 10, 190, 25);
    m_toolbar.MoveWindow(0, 45, cx, 40);
    // The list starts under the toolbar at 85 and leaves 30 pixels free at the bottom, so a height
    // of 640 gives 525. The lower bound of 0 prevents a negative height in a very small window.
    m_list.MoveWindow(0, 85, cx, std::max(0, cy - 85 - 30));
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * kReqListWidths[c]));
}

void CProdReqStoreListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout(cx, cy);
}

void CProdReqStoreListDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_LOAD) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    KillTimer(TIMER_LOAD);
    LoadList();
}

// The result tells whether there was any shop to offer. The refresh button needs it for its
// message; the start of the dialog ignores it.
bool CProdReqStoreListDlg::FillShopSelector(const CString& strList, const CString& strShop)
{
    CStringArray rows;
    for (const CString& r : ReqStoreShopRows(strList, strShop)) rows.Add(r);
    m_selShops.SetListData(rows);
    return rows.GetSize() > 0;
}

// Finds a row by the key in its zero-width column and gives -1 when the bill is not listed, for
// instance because the filter or the dates exclude it.
int CProdReqStoreListDlg::RowOf(const CString& strFileKey)
{
    for (int r = 0; r < m_list.GetItemCount(); ++r)
        if (CellText(r, COL_FILEKEY) == strFileKey) return r;
    return -1;
}

// ---- the list -------------------------------------------------------------------

void CProdReqStoreListDlg::LoadList()
{
    // Emptied before the query runs, so a query that fails at once leaves no old rows behind.
    m_list.DeleteAllItems();
    const CString from = ReqListDate(m_dateFrom), to = ReqListDate(m_dateTo);
    CString filter;
    m_selShops.GetWindowTextW(filter);
    const int pending = m_chkPending.GetCheck() ? 1 : 0;
    const int countDot = CUtil::GetCountDecimalDot();
    // The stored name comes first; the setting is read only when that is empty, so a name set
    // after the page opened is still found.
    const CString shop = m_strShop.IsEmpty() ? ShopName() : m_strShop;
    try {
        CppSQLite3Query q = m_bll.QueryReqStoreList(shop, filter, from, to, pending);
        // A result without columns ends the loop before eof is asked.
        for (int row = 0; q.numFields() > 0 && !q.eof(); q.nextRow(), ++row) {
            auto f = [&q](const wchar_t* name) { return CString(q.getStringField(name, L"")); };
            const int status = q.getIntField(L"Status", 0), type = q.getIntField(L"Type", 0),
                      dataType = q.getIntField(L"DataType", 0);
            CString no, text;
            no.Format(L"%d", row + 1);
            m_list.InsertItem(row, no);
            m_list.SetItemText(row, COL_NO, no);
            // A DataType outside 0 to 2 leaves the cell blank instead of reading past the table.
            m_list.SetItemText(row, COL_KIND, dataType >= 0 && dataType <= 2 ? kReqListKinds[dataType] : L"");
            m_list.SetItemText(row, COL_CODE, f(L"BillCode"));
            // The number's own column has no width, so it needs the span to be seen. It stays a
            // separate cell because OnLinkClick takes the bill number from it for the operation
            // log.
            m_list.SetColSpan(row, COL_KIND, COL_CODE);
            m_list.SetItemText(row, COL_SEND_SHOP, f(L"SendShopName"));
            m_list.SetItemText(row, COL_ARROW, L"->");
            m_list.SetItemText(row, COL_REC_SHOP, f(L"RecShopName"));
            m_list.SetItemText(row, COL_SEND_DATE, f(L"SendDate"));
            // Keeps the day of a date with time: "2024-03-05 14:20:00" becomes "2024-03-05". A
            // bill without a receiving date gets an empty cell, not a bare prefix.
            const CString recDate = f(L"RecDate").Left(10);
            if (recDate.IsEmpty()) text.Empty();
            else text.Format(L"收：%s", recDate.GetString());
            m_list.SetItemText(row, COL_REC_DATE, text);
            // RebuildTotals skips this prefix by its length. With a label of three characters the
            // rest would begin with the colon, and the count would add 0 to the sum.
            text.Format(L"出：%s", CUtil::GetFormatString(q.getFloatField(L"SendProdCount", 0), countDot).GetString());
            m_list.SetItemText(row, COL_SEND_COUNT, text);
            text.Format(L"收：%s", CUtil::GetFormatString(q.getFloatField(L"RecProdCount", 0), countDot).GetString());
            m_list.SetItemText(row, COL_REC_COUNT, text);
            m_list.SetColSpan(row, COL_SEND_COUNT, COL_REC_COUNT);
            m_list.SetItemText(row, COL_AMOUNT, CUtil::GetFormatString(q.getFloatField(L"SendProdAmount", 0), 2));
            m_list.SetItemText(row, COL_STATE, CProductBLL::GetReqStoreStatusText(status, dataType, type));
            // Status 0 offers sending; status 1 with a type other than 1 offers approval for a
            // request and signing for the other kinds; status 4 with type 1 offers confirmation;
            // other bills only show details. So status 1, type 0, DataType 2 reads "审核". The
            // caption does not steer the click: OnLinkClick chooses by sender and status.
            const wchar_t* open = L"详情";
            if (status == 0) open = L"调出";
            else if (status == 1 && type != 1) open = dataType == 2 ? L"审核" : L"签收";
            else if (status == 4 && type == 1) open = L"确认";
            m_list.SetLinkItemText(row, COL_OPEN, open, 1);
            // Unlike the caption before it, this one is part of the logic: OnLinkClick compares
            // the cell with "撤回" before it withdraws, so both places must use the same word.
            m_list.SetLinkItemText(row, COL_REMOVE, type == 1 && status == 1 ? L"撤回" : L"删除", 1);
            // Kept as plain decimal text because OnLinkClick compares it with strings such as "-1"
            // and "0".
            text.Format(L"%d", status);
            m_list.SetItemText(row, COL_STATUS, text);
            text.Format(L"%d", type);
            m_list.SetItemText(row, COL_TYPE, text);
            m_list.SetItemText(row, COL_FILEKEY, f(L"FileKey"));
            // Statuses from 3 upwards get the orange background; -1, 0, 1 and 2 keep the normal
            // one.
            if (status > 2) m_list.SetItemColor(row, RGB(255, 204, 153), kReqListText);
        }
    } catch (CppSQLite3Exception&) {
        // The rows read so far are listed.
    }
    // Runs after a failed read too, so the totals match the rows that are listed.
    RebuildTotals();
    m_list.Invalidate();
}

// Adds up the formatted cells, not the values of the query, so the sums are those of the numbers
// on screen. An empty list gives zeros.
void CProdReqStoreListDlg::RebuildTotals()
{
    const int countDot = CUtil::GetCountDecimalDot();
    double sent = 0, received = 0, amount = 0;
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        // "出：" and "收：": the number after the first two characters.
        sent += std::wcstod(CellText(r, COL_SEND_COUNT).Mid(2).GetString(), nullptr);
        received += std::wcstod(CellText(r, COL_REC_COUNT).Mid(2).GetString(), nullptr);
        amount += std::wcstod(CellText(r, COL_AMOUNT).GetString(), nullptr);
    }
    m_list.ClearSumList();
    m_list.SetSumText(COL_NO, L"合计", kReqListText, COL_NO, DT_CENTER);
    m_list.SetSumText(COL_KIND, L"出货：" + CUtil::GetFormatString(sent, countDot), kReqListText, COL_ARROW, DT_LEFT);
    m_list.SetSumText(COL_SEND_DATE, L"收货：" + CUtil::GetFormatString(received, countDot), kReqListText, COL_REC_COUNT,
                      DT_LEFT);
    m_list.SetSumText(COL_AMOUNT, L"金额：" + CUtil::GetFormatString(amount, 2), kReqListText, COL_STATE, DT_LEFT);
}

// ---- tool bar, shops and the server --------------------------------------------

LRESULT CProdReqStoreListDlg::OnToolbarCmd(WPARAM wParam, LPARAM)
{
    const int id = static_cast<int>(wParam);
    // Each button that starts a bill is tied to the right it needs and to the kind number passed
    // to the editor. A new kind needs only another entry here.
    struct {
        int id;
        const wchar_t* right;
        int kind;
    } const kinds[] = {{TOOL_STOCK, L"030701", 0}, {TOOL_PRICE, L"030703", 1}, {TOOL_REQUEST, L"030704", 2}};
    for (const auto& k : kinds) {
        if (k.id != id) continue;
        if (!CDBAdapter::GetInstance()->CheckPrivilege(k.right)) {
            ToolTip(this, kNoRight);
            return 0;
        }
        // The host receives bare pointers into these two strings, which live only until the return
        // below. The empty one stands where OnLinkClick passes the key of an existing bill.
        const CString code = L"FDBDMX", empty;
        HostCommand(m_pPluginMain, 101, reinterpret_cast<INT_PTR>(code.GetString()),
                    reinterpret_cast<INT_PTR>(empty.GetString()), k.kind, 0);
        return 0;
    }
    if (id == TOOL_CHECK) {
        m_strShop = ShopName();
        WaitCursor wait;
        CheckServerUpdates();
    }
    return 0;
}

void CProdReqStoreListDlg::OnBtnRefreshShops()
{
    m_strShop = ShopName();
    // The inner block ends the wait cursor before a message is shown.
    CString shops;
    {
        WaitCursor wait;
        shops = m_bll.RefreshShopList(m_strUser);
    }
    // An empty answer and an answer without usable shops end the same way: the selector is
    // cleared, so no shop from an earlier list can be chosen.
    if (!shops.IsEmpty() && FillShopSelector(shops, m_strShop)) {
        ToolTip(this, L"店铺列表刷新成功！");
        return;
    }
    ToolTip(this, L"没有可以调拨的其他分店！");
    m_selShops.DeleteAllItem();
}

void CProdReqStoreListDlg::CheckServerUpdates()
{
    if (m_strUser.IsEmpty()) {
        ToolTip(this, L"云账号为空，请注册云账号或登录已有的云账号！");
        return;
    }
    if (m_strShop.IsEmpty()) {
        ToolTip(this, L"当前店铺名称为空，请设置！");
        return;
    }
    // Answers whose request status could not be uploaded when they were
    // sent go up first, so that the check sees them as the server has them.
    m_bll.UploadPendingReqStatuses(m_strUser, m_strPassword);
    const CString reply = m_bll.CheckReqStoreUpdates(m_strUser, m_strPassword, m_strShop);
    // The reply is either one of these short codes or JSON, so the codes are sorted out before
    // parsing.
    if (reply == L"001") {
        ToolTip(this, L"云账号密码错误，请重新登录云账号！");
        return;
    }
    if (reply == L"002") {
        ToolTip(this, L"服务器异常，请联系Brenmora客服！");
        return;
    }
    m_nChanged = 0;
    Json::Value v;
    // Accepted only as an object with both members, and with "contents" as an array. An empty
    // array is a valid answer: step 1 then reports that nothing needs updating. Anything else
    // falls through to the server error at the end.
    if (!reply.IsEmpty() && CJsonHelper::ParseJsonData(reply, v) && v.isObject() && v.isMember("contents") &&
        v.isMember("searchTime")) {
        if (v["contents"].isArray()) {
            m_contents = v["contents"];
            m_nChanged = static_cast<int>(m_contents.size());
            // Must be set before the step is sent, because ApplyChanged saves it. It is the
            // server's time from the reply, not this machine's clock.
            m_strSearchTime = ReqListJsonText(v, "searchTime");
            // SendMessage returns only when the step is done, so the download, the question to the
            // user and the saving are all over before the two lines below run. LASTUPRQBILLSTATUS
            // is therefore written even if the user declines, unlike LASTRSUPDATETIME.
            SendMessage(MSG_STEP, 1, 0);
            CSuperLog::WriteLog(reply, 1, true);
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPRQBILLSTATUS", CUtil::GetCurDateTimeString());
            return;
        }
        m_contents = Json::Value();
    } else if (!reply.IsEmpty()) {
        CSuperLog::WriteLog(L"解析文件失败" + reply, 1, true);
    }
    ToolTip(this, L"服务器异常，请联系Brenmora客服！");
}

LRESULT CProdReqStoreListDlg::OnStep(WPARAM wParam, LPARAM)
{
    if (wParam == 1) DownloadChanged();
    else if (wParam == 2) ApplyChanged();
    return 0;
}

void CProdReqStoreListDlg::DownloadChanged()
{
    // On entry the counter holds the entries in the reply; from here on it counts downloads. With
    // 5 entries, 3 of them changed and one download failing, it goes from 5 to 2.
    if (m_nChanged < 1) {
        ToolTip(this, L"没有调拨单需要更新！");
        return;
    }
    m_nChanged = 0;
    for (const Json::Value& e : m_contents) {
        const CString key = ReqListJsonText(e, "fileKey"), status = ReqListJsonText(e, "fileStatus"), md5 = ReqListJsonText(e, "md5key");
        if (!m_bll.IsReqStoreStatusChanged(key, status)) continue;
        if (m_bll.DownloadReqStoreFiles(m_strUser, m_strPassword, ReqListJsonText(e, "fileName"), md5)) ++m_nChanged;
    }
    if (m_nChanged == 0) {
        ToolTip(this, L"没有调拨单需要更新！");
        return;
    }
    // Declining saves nothing and leaves LASTRSUPDATETIME as it was.
    if (Ask(this, L"调拨单有更新，是否立刻更新？")) SendMessage(MSG_STEP, 2, 0);
}

void CProdReqStoreListDlg::ApplyChanged()
{
    WaitCursor wait;
    bool allGood = true;
    for (const Json::Value& e : m_contents) {
        const CString key = ReqListJsonText(e, "fileKey"), status = ReqListJsonText(e, "fileStatus");
        // m_contents still holds the whole reply, including entries that step 1 passed over, so
        // the same test is needed again.
        if (!m_bll.IsReqStoreStatusChanged(key, status)) continue;
        // A bill that cannot be saved does not stop the others, but it keeps LASTRSUPDATETIME from
        // moving on.
        if (!m_bll.SaveRSJsonData(ReqListJsonText(e, "fileName"), key, ReqListJsonText(e, "md5key"))) allGood = false;
    }
    if (allGood) {
        ToolTip(this, L"调拨单更新成功,请及时处理相关状态的单据！");
        CDBAdapter::GetInstance()->SaveSysSetting(L"LASTRSUPDATETIME", m_strSearchTime);
    }
    // Reloads after a failure too, since some of the bills may have been saved.
    LoadList();
}

// ---- opening, withdrawing and deleting bills -------------------------------------------

LRESULT CProdReqStoreListDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    OnLinkClick(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CProdReqStoreListDlg::OnListDblClk(WPARAM wParam, LPARAM)
{
    // A double click counts as the open link, whichever column it hits.
    OnLinkClick(static_cast<int>(wParam), COL_OPEN);
    return 0;
}

void CProdReqStoreListDlg::OnLinkClick(int nRow, int nCol)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    CDBAdapter* db = CDBAdapter::GetInstance();
    // Copied before anything else, because LoadList deletes the rows, and the bill number is still
    // needed for the log after that.
    const CString key = CellText(nRow, COL_FILEKEY), status = CellText(nRow, COL_STATUS),
                  sender = CellText(nRow, COL_SEND_SHOP), code = CellText(nRow, COL_CODE);
    const CString shop = ShopName();
    if (nCol == COL_OPEN) {
        if (!db->CheckPrivilege(L"030702")) {
            ToolTip(this, kNoRight);
            return;
        }
        // Only a bill of this shop that is still at status 0 goes to the editor, with its key.
        // Other bills open in the confirmation dialog, which is also used for plain viewing.
        if (sender.CompareNoCase(shop) == 0 && status == L"0") {
            const CString editor = L"FDBDMX";
            HostCommand(m_pPluginMain, 101, reinterpret_cast<INT_PTR>(editor.GetString()),
                        reinterpret_cast<INT_PTR>(key.GetString()), 0, 0);
            return;
        }
        // Taken out of the dialog before its block ends, so the list is reloaded only if something
        // changed, and after the dialog is gone.
        int changed = 0;
        {
            WaitCursor wait;
            CProdReqStoreConfrimDlg dlg(this, m_pPluginMain, key);
            dlg.DoModal();
            changed = dlg.Changed();
        }
        if (changed) LoadList();
        return;
    }
    if (nCol != COL_REMOVE) return;
    if (!db->CheckPrivilege(L"030705")) {
        ToolTip(this, L"您没有删除或撤回调拨单权限，请联系管理员！");
        return;
    }
    // All three must hold. A bill at status 1 from another shop fails here, is not among the
    // deletable statuses below either, and so ends at the final message.
    if (CellText(nRow, COL_REMOVE) == L"撤回" && status == L"1" && sender.CompareNoCase(shop) == 0) {
        if (!Ask(this, L"您确认要撤回这个调拨单吗？")) return;
        // Only a withdrawal that happened is logged.
        if (WithdrawBill(key, code)) db->WriteOperateLog(L"货品", L"调拨单", L"撤回", code);
        return;
    }
    // Statuses 1, 3 and 4 are refused as unfinished. WithdrawBill sets -1, so a withdrawn bill can
    // be deleted afterwards.
    if (status == L"2" || status == L"5" || status == L"0" || status == L"-1") {
        if (!Ask(this, L"您确认要删除这个调拨单吗？")) return;
        if (m_bll.DeleteReqStoreBill(key)) {
            ToolTip(this, L"该调拨单删除成功！");
            LoadList();
            db->WriteOperateLog(L"货品", L"调拨单", L"删除", code);
        } else {
            ToolTip(this, L"删除失败！");
        }
        return;
    }
    ToolTip(this, L"该调拨单还没有处理完成，不允许删除！");
}

// Sets the status, returns the stock, uploads and makes the packets, stopping at the first step
// that fails. Returns true only when the transaction reports success, and the caller writes its
// log entry on that.
bool CProdReqStoreListDlg::WithdrawBill(const CString& strFileKey, const CString& strBillCode)
{
    // Set inside the transaction and read after it, so that the message boxes wait for the user
    // only once the transaction has ended.
    enum { OK, STATUS_FAILED, FAILED } outcome = OK;
    CString message;
    // The stock comes back before the upload, in the same transaction: the
    // server never shows a withdrawal whose stock did not come back here.
    const bool done = vel::db::InTransaction([&] {
        if (!m_bll.SetReqStoreStatus(-1, strFileKey)) {
            outcome = STATUS_FAILED;
            return false;
        }
        if (!m_bll.ReturnReqStoreStock(strFileKey, strBillCode)) {
            outcome = FAILED;
            return false;
        }
        WaitCursor wait;
        // Sends the same status that was set locally above. If the upload fails and has filled in
        // a message, that text is shown as the reason; otherwise the general network hint appears.
        if (!m_bll.UploadReqStoreBill(message, strFileKey, m_strUser, m_strPassword, L"-1")) {
            outcome = FAILED;
            return false;
        }
        // The returned stock's packets belong to the change.
        CVelDataCommon::MakeProdByReqBillSend(strFileKey, 1, CString());
        return true;
    });
    if (done) {
        LoadList();
        ToolTip(this, L"调拨单成功撤回，调出货品库存已经恢复！");
        return true;
    }
    if (outcome == STATUS_FAILED) Inform(this, L"调拨单调出失败！");
    else if (outcome == FAILED)
        Inform(this, message.IsEmpty() ? CString(L"调拨单处理失败，请确认网络是否畅通，或联系Brenmora客服确认问题！！")
                                       : L"调拨单处理失败,原因：" + message);
    return false;
}
