/*
 * The page that lists communication records, narrowed by customer, period, keyword and an
 * only-pending box. Choosing a category fills the customer tree, clicking a customer sets
 * m_nCustID, and LoadList reads that ID together with the controls and rebuilds the list. Links in
 * a row switch its status or open the editor, and the toolbar adds a record or exports. FillTree
 * also empties the list, so at the start it has to run before LoadList.
 */
#include "CustCareCenterComunicateDlg.h"

#include "CustCareCenterComuAddDlg.h"
#include "DBAdapter.h"
#include "PartnerCardPage.h"
#include "PartnerRecordFilter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"

#include <algorithm>
#include <cwchar>

namespace {

// Indexed by column number in OnInitDialog and OnSize, so the entries must stay in the order of
// the COL_ values. A share of 0 gives a column no width: it either holds data for the code, such
// as the ID and key, or lies under a neighbour that spans it.
const struct {
    const wchar_t* caption;
    double share;
    int format;
} kComuCols[CCustCareCenterComunicateDlg::COL_COUNT] = {
    {L"行号", 0.07, LVCFMT_CENTER}, {L"沟通日期", 0.13, LVCFMT_LEFT}, {L"沟通日期", 0, LVCFMT_LEFT},
    {L"客户", 0.25, LVCFMT_LEFT},   {L"客户", 0, LVCFMT_LEFT},        {L"客户", 0, LVCFMT_LEFT},
    {L"沟通内容", 0.4, LVCFMT_LEFT}, {L"跟进", 0, LVCFMT_LEFT},        {L"状态", 0, LVCFMT_LEFT},
    {L"操作", 0.07, LVCFMT_LEFT},   {L"操作", 0.07, LVCFMT_CENTER},   {L"ComuID", 0, LVCFMT_LEFT},
    {L"ComuKey", 0, LVCFMT_LEFT}};

// The setting is stored the opposite way round to the check box: "0" means only pending records
// are shown, "1" means all. A missing setting reads as "1", so the box starts unticked.
const wchar_t kPendingKey[] = L"SHOWALLCUSTOMERCOMUNICATE";
// The seeded first category: every customer.
const wchar_t kAllCustomersType[] = L"1";
// The filter strip takes 48 pixels and the toolbar 36, so the body starts at y 84. Category list
// and tree are 150 wide each, which puts the record list at x 300.
constexpr int kTop = 48, kBar = 36, kSide = 150;

// Empty fields are kept, so positions stay reliable: "a||b" gives "a", "" and "b". Text without a
// bar comes back as one field, and an empty text as one empty field, so the result is never empty.
std::vector<CString> SplitBar(const CString& row)
{
    std::vector<CString> out;
    int start = 0;
    for (int at; (at = row.Find(L'|', start)) >= 0; start = at + 1) out.push_back(row.Mid(start, at - start));
    out.push_back(row.Mid(start));
    return out;
}

} // namespace

CCustCareCenterComunicateDlg::CCustCareCenterComunicateDlg() : CCustPluginDlg(IDD)
{
    MapCommand(IDC_QUERY, &CCustCareCenterComunicateDlg::LoadList);
    MapCommand(IDC_PENDING, &CCustCareCenterComunicateDlg::OnPendingClicked);
    MapNotify(NM_CLICK, IDC_TREE, &CCustCareCenterComunicateDlg::OnTreeClick);
    MapMessage(CVelToolBar::MSG_COMMAND, &CCustCareCenterComunicateDlg::OnToolCommand);
    MapMessage(CVelSettingCtrl::kChosenMessage, &CCustCareCenterComunicateDlg::OnTypeChosen);
    MapMessage(CVelListCtrl::MSG_CLICK_ACTIVE, &CCustCareCenterComunicateDlg::OnLink);
    MapMessage(CVelListCtrl::MSG_DBLCLK, &CCustCareCenterComunicateDlg::OnRowDblClk);
}

CCustCareCenterComunicateDlg::~CCustCareCenterComunicateDlg() = default;

DialogTemplate CCustCareCenterComunicateDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 640);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"EDIT", L"", IDC_KEY, CRect(12, 12, 212, 38), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"STATIC", L"日期", 2086, CRect(224, 17, 256, 35), vis});
    t.items.push_back({L"SysDateTimePick32", L"", IDC_FROM, CRect(258, 12, 378, 38), vis | WS_TABSTOP});
    t.items.push_back({L"STATIC", L"至", 2087, CRect(384, 17, 402, 35), vis});
    t.items.push_back({L"SysDateTimePick32", L"", IDC_TO, CRect(404, 12, 524, 38), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"查询(&S)", IDC_QUERY, CRect(536, 11, 616, 39), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"只显示待处理", IDC_PENDING, CRect(630, 15, 760, 35), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"SysTreeView32", L"", IDC_TREE, CRect(kSide, kTop + kBar, 2 * kSide, 640),
                       vis | WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT, 0});
    return t;
}

BOOL CCustCareCenterComunicateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_key.SubclassDlgItem(IDC_KEY, this);
    m_key.SetTips(L" 关键字");
    m_labels[0].SubclassDlgItem(2086, this);
    m_labels[1].SubclassDlgItem(2087, this);
    m_from.SubclassDlgItem(IDC_FROM, this);
    m_to.SubclassDlgItem(IDC_TO, this);
    m_from.SetFormat(L"yyyy-MM-dd");
    m_to.SetFormat(L"yyyy-MM-dd");
    // The period starts out as the last 30 days up to today.
    const COleDateTime today = COleDateTime::GetCurrentTime();
    m_from.SetTime(today - COleDateTimeSpan(30, 0, 0, 0));
    m_to.SetTime(today);
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);
    m_pending.SubclassDlgItem(IDC_PENDING, this);
    m_pending.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", kPendingKey, L"1") == L"0" ? 1 : 0);
    m_tree.SubclassDlgItem(IDC_TREE, this);

    // The category list, the toolbar and the record list are created in code, while the tree comes
    // from the template.
    m_types.Create(CRect(0, kTop + kBar, kSide, 640), this, IDC_TYPES);
    CStringArray types;
    CVelGetSelData::GetCustTypeList(&CDBAdapter::GetInstance()->m_db, types, L" And LevelType=1");
    for (int i = 0; i < types.GetSize(); ++i) {
        // Field 3 serves as the key and field 0 as the name. Rows with fewer than four fields are
        // skipped, which keeps those two accesses in range. The first usable row becomes the
        // starting category.
        const std::vector<CString> f = SplitBar(types[i]);
        if (f.size() < 4) continue;
        m_typeNames[f[3]] = f[0];
        m_types.AddItem(f[3], f[0], f[0], L"", L"", 0);
        if (m_strTypeKey.IsEmpty()) m_strTypeKey = f[3];
    }
    // m_strTypeKey already holds this key, so if the selection is reported, OnTypeChosen sees no
    // change and does not fill the tree a second time.
    if (!m_strTypeKey.IsEmpty()) m_types.SetSelectedItemByID(m_strTypeKey);

    m_toolbar.Create(CRect(0, kTop, 1000, kTop + kBar), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    m_toolbar.AddItem(TOOL_ADD, L"记沟通", L"\\images\\toolbar\\add.png", L"记沟通", CSize(86, 27), 0, 0, 1);
    m_toolbar.AddItem(TOOL_EXPORT, L"导出", L"\\images\\toolbar\\export.png", L"导出", CSize(76, 27), 0, 0, 1);

    // LVS_OWNERDATA makes this a virtual list: rows are handed over as data and not inserted one
    // by one as items. With LVS_SINGLESEL one row at a time can be selected.
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL,
                  CRect(2 * kSide, kTop + kBar, 1000, 640), this, IDC_LIST);
    // Columns start with no width; OnSize works out the real ones.
    for (int c = 0; c < COL_COUNT; ++c) m_list.InsertColumn(c, kComuCols[c].caption, kComuCols[c].format, 0);
    // High enough for the content cell, which LoadList builds with two lines.
    m_list.SetItemHeight(40);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);

    FillTree(m_strTypeKey);
    LoadList();
    return TRUE;
}

void CCustCareCenterComunicateDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive before OnInitDialog has created the list, and a minimized window
    // has no useful size to lay out.
    if (!m_list.GetSafeHwnd() || nType == SIZE_MINIMIZED) return;
    // Clamped at 0, so a window lower than the two strips does not give a negative height.
    const int body = kTop + kBar, h = std::max(0, cy - body);
    m_toolbar.MoveWindow(0, kTop, cx, kBar);
    m_types.MoveWindow(0, body, kSide, h);
    m_tree.MoveWindow(kSide, body, kSide, h);
    const int listWidth = std::max(0, cx - 2 * kSide);
    m_list.MoveWindow(2 * kSide, body, listWidth, h);
    // The shares are of the list less a fixed room; the short columns keep
    // room for a date and the link texts, the content takes the rest.
    const int shared = std::max(0, listWidth - 316);
    int used = 0;
    for (int c = 0; c < COL_COUNT; ++c) {
        // Example for a width of 1000: the list gets 700 and 384 are shared. The number column
        // gets 26 and the customer 96, the date is raised from 49 to 96, and the two link columns
        // from 26 to 56. That makes 330 used, which leaves 700 − 330 − 20 = 350 for the content.
        int w = static_cast<int>(shared * kComuCols[c].share);
        if (c == COL_DATE) w = std::max(w, 96);
        if (c == COL_SWITCH || c == COL_EDIT) w = std::max(w, 56);
        if (c != COL_CONTENT) {
            m_list.SetColumnWidth(c, w);
            used += w;
        }
    }
    // Set last, because it needs the sum of the others. The content's own share is not used for
    // this, and 80 is the least it gets in a narrow window.
    m_list.SetColumnWidth(COL_CONTENT, std::max(80, listWidth - used - 20));
}

void CCustCareCenterComunicateDlg::OnPaint() { vel::partnercard::PaintPageTop(this, kTop); }

void CCustCareCenterComunicateDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

CString CCustCareCenterComunicateDlg::DateText(CVelDateTime& picker)
{
    COleDateTime d;
    picker.GetTime(d);
    return CUtil::COleDateTime2CString(d);
}

// Fills the tree with the customers of one category and clears the list, whose rows belonged to
// the earlier choice. With an empty key both stay as they are.
void CCustCareCenterComunicateDlg::FillTree(const CString& strTypeKey)
{
    if (strTypeKey.IsEmpty()) return;
    m_tree.DeleteAllItems();
    m_list.DeleteAllItems();
    vel::CustomerListFilter filter;
    // The first category is every customer; the others are those of that level.
    if (strTypeKey != kAllCustomersType) {
        const auto name = m_typeNames.find(strTypeKey);
        // The filter wants the category's name, not its key; a key without a known name is passed
        // on as it is.
        filter.categories.push_back(name == m_typeNames.end() ? strTypeKey : name->second);
    }
    CppSQLite3Query q = m_bll.GetActiveCustomers(filter);
    // A category without customers leaves the tree empty, without even the item for all customers.
    if (q.eof()) return;
    HTREEITEM all = m_tree.InsertItem(L"全部客户");
    // Item data 0 stands for no particular customer. OnTreeClick copies it to m_nCustID, where the
    // query and the editor get it.
    m_tree.SetItemData(all, 0);
    for (; !q.eof(); q.nextRow()) {
        HTREEITEM h = m_tree.InsertItem(q.getStringField(L"CustName", L""));
        m_tree.SetItemData(h, static_cast<DWORD_PTR>(q.getIntField(L"ID", 0)));
    }
}

// wParam points to the chosen item. Only the tree is filled here; the records follow when a
// customer is clicked or a query is run.
LRESULT CCustCareCenterComunicateDlg::OnTypeChosen(WPARAM wParam, LPARAM)
{
    const auto* item = reinterpret_cast<const tagSettingItem*>(wParam);
    // The start's own choice, or the same category again, keeps the list.
    if (!item || item->strID == m_strTypeKey) return 0;
    m_strTypeKey = item->strID;
    FillTree(m_strTypeKey);
    return 0;
}

void CCustCareCenterComunicateDlg::OnTreeClick(NMHDR*, LRESULT* pResult)
{
    if (pResult) *pResult = 0;
    // The notification has no coordinates, so the item is looked up from the cursor position.
    CPoint pt;
    ::GetCursorPos(&pt);
    m_tree.ScreenToClient(&pt);
    UINT flags = 0;
    HTREEITEM hit = m_tree.HitTest(pt, &flags);
    // A click beside the items drops the customer but does not reload. The change shows with the
    // next query.
    if (!hit) {
        m_nCustID = 0;
        return;
    }
    m_tree.SelectItem(hit);
    m_nCustID = static_cast<int>(m_tree.GetItemData(hit));
    LoadList();
}

// Rebuilds the whole list from the current filters. The last argument is the status wanted: 0 for
// pending records when the box is ticked, −1 for every status.
void CCustCareCenterComunicateDlg::LoadList()
{
    CWaitCursorScope wait;
    m_list.DeleteAllItems();
    CppSQLite3Query q = m_bll.GetCommunicateListFiltered(m_nCustID, DateText(m_from), DateText(m_to),
                                                         m_key.GetWindowStr(), m_pending.GetCheck() ? 0 : -1);
    // Without a result set there are no fields to look up, so the list just stays empty.
    if (q.numFields() == 0) return m_list.Invalidate();
    // The columns by number once, and every row built before the list takes
    // them all: a year of records is a hundred thousand rows.
    enum { F_STATUS, F_CREATE, F_EMPLOYEE, F_COMPANY, F_CONTACT, F_TEL, F_CONTENT, F_DATE, F_AFTER, F_ID, F_KEY, F_COUNT };
    const wchar_t* const names[F_COUNT] = {L"Status",      L"CreateDate", L"EmployeeName", L"CompanyName",
                                           L"ContactName", L"ContactTel", L"ComContent",   L"ComDate",
                                           L"ComAfter",    L"ID",         L"FileKey"};
    int field[F_COUNT];
    for (int f = 0; f < F_COUNT; ++f) field[f] = q.fieldIndex(names[f]);
    // A column the result does not have gives an empty text, so one absent field does not stop the
    // loading.
    auto text = [&](int f) -> CString { return field[f] < 0 ? CString() : CString(q.getStringField(field[f], L"")); };
    const COLORREF plain = static_cast<COLORREF>(-1);
    std::vector<CVelListRow> rows;
    for (int row = 0; !q.eof(); q.nextRow(), ++row) {
        // A status that is absent or null counts as "0", pending. Any other value than "0" is
        // shown as done.
        CString status = field[F_STATUS] < 0 ? CString(L"0") : CString(q.getStringField(field[F_STATUS], L"0"));
        const CString state = status == L"0" ? L"待处理" : L"已处理";
        CString no;
        no.Format(L"%d", row + 1);
        // Each record is built in a holder of its own with a single row, which is why the row
        // index below is 0 throughout; row itself serves only for the number shown.
        CVelListCtrlData r(COL_COUNT);
        if (r.InsertItem(0, no, plain, plain) < 0) break;
        r.SetItemText(0, COL_NO, no, plain, plain);
        r.SetItemText(0, COL_DATE, text(F_CREATE), plain, plain);
        r.SetItemText(0, COL_EMPLOYEE, text(F_EMPLOYEE), plain, plain);
        r.SetItemText(0, COL_CUST, text(F_COMPANY), plain, plain);
        r.SetItemText(0, COL_CONTACT, text(F_CONTACT), plain, plain);
        r.SetItemText(0, COL_TEL, text(F_TEL), plain, plain);
        // The second line of the cell carries the next contact date, so that it needs no column of
        // its own.
        r.SetItemText(0, COL_CONTENT, text(F_CONTENT) + L"\r\n下次沟通时间：" + text(F_DATE), plain, plain);
        r.SetItemText(0, COL_AFTER, text(F_AFTER), plain, plain);
        // The state is written twice: OnLink reads this plain cell to learn the status, and the
        // link cell after it is what the user clicks.
        r.SetItemText(0, COL_STATUS, state, plain, plain);
        r.SetLinkItemText(0, COL_SWITCH, state, DT_CENTER, plain, plain);
        r.SetLinkItemText(0, COL_EDIT, L"修改", DT_CENTER, plain, plain);
        r.SetItemText(0, COL_ID, text(F_ID), plain, plain);
        r.SetItemText(0, COL_KEY, text(F_KEY), plain, plain);
        // The date cell runs on over the employee and the customer cell over contact and
        // telephone. The covered cells still hold their texts.
        r.SetColSpan(0, COL_DATE, COL_EMPLOYEE);
        r.SetColSpan(0, COL_CUST, COL_TEL);
        rows.push_back(r.GetData());
    }
    // The rows are moved into the list in one call; the vector is not used after that.
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    m_list.Invalidate();
}

// The choice is saved in the inverted form OnInitDialog reads, then the list is loaded again to
// match it.
void CCustCareCenterComunicateDlg::OnPendingClicked()
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", kPendingKey, m_pending.GetCheck() ? L"0" : L"1");
    LoadList();
}

// An ID of 0 opens an empty editor with the customer chosen in the tree. For a stored record the
// editor shows the record's own customer instead. The list is reloaded only if something was
// saved.
void CCustCareCenterComunicateDlg::EditRecord(int nRecordID)
{
    CCustCareCenterComuAddDlg dlg(nRecordID, m_nCustID, this);
    if (dlg.DoModal() == IDOK) LoadList();
}

LRESULT CCustCareCenterComunicateDlg::OnToolCommand(WPARAM wParam, LPARAM)
{
    if (wParam == TOOL_ADD) EditRecord(0);
    else if (wParam == TOOL_EXPORT) Export();
    return 0;
}

// wParam is the row and lParam the column. A row outside the list or without an ID is ignored,
// since there is no record to act on.
LRESULT CCustCareCenterComunicateDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_list.GetItemCount() || m_list.Text(row, COL_ID).IsEmpty()) return 0;
    if (lParam == COL_SWITCH) {
        // A pending record is stored as 1 and a done one as 0. The record is addressed by its key
        // here, whereas editing uses the ID.
        const bool pending = m_list.Text(row, COL_STATUS) == L"待处理";
        // The cells show what is stored: a switch that did not go in is told.
        if (!m_bll.SetCommunicateStatus(pending ? 1 : 0, m_list.Text(row, COL_KEY))) {
            Tip(L"修改状态失败！");
            return 0;
        }
        const CString state = pending ? L"已处理" : L"待处理";
        // Both cells change together, because the next click reads the status cell. The list is
        // not reloaded, so the row keeps its place even when only pending records are shown.
        m_list.SetItemText(row, COL_STATUS, state);
        m_list.SetLinkItemText(row, COL_SWITCH, state, DT_CENTER);
        m_list.Invalidate();
    } else if (lParam == COL_EDIT) {
        // The ID was stored in the list as text and is turned back into a number here.
        EditRecord(static_cast<int>(std::wcstol(m_list.Text(row, COL_ID), nullptr, 10)));
    }
    return 0;
}

// A double click in whatever column acts like the edit link of that row.
LRESULT CCustCareCenterComunicateDlg::OnRowDblClk(WPARAM wParam, LPARAM) { return OnLink(wParam, COL_EDIT); }

void CCustCareCenterComunicateDlg::Export()
{
    // The filters are read from the controls at this moment, so the export follows them even if
    // the list has not been queried again since they changed.
    const CString key = m_key.GetWindowStr(), from = DateText(m_from), to = DateText(m_to);
    // Every status goes out, whatever the list shows.
    CppSQLite3Query q = m_bll.GetCommunicateListFiltered(m_nCustID, from, to, key, -1);
    // With nothing to export the user gets a tip, and neither a file nor a log entry is made.
    if (q.eof()) return Tip(L"没有需要导出的数据！");
    CString title;
    title.Format(L"客户沟通记录_%s_从%s至%s", key.GetString(), from.GetString(), to.GetString());
    // The three lists go together by position and have seven entries each; adding or removing a
    // column means changing all of them.
    CUtil::WriteExcel(title, q, L"沟通日期,客户公司,联系人,电话,沟通内容,业务员,下次沟通时间",
                      L"CreateDate,CompanyName,ContactName,ContactTel,ComContent,EmployeeName,ComDate", L"-1,-1,-1,-1,-1,-1,-1");
    CDBAdapter::GetInstance()->WriteOperateLog(L"客户", L"沟通管理", L"导出", title);
}

// Enter in the keyword box works like the query button. Other keys, and Enter elsewhere, take the
// normal way.
BOOL CCustCareCenterComunicateDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == m_key.GetSafeHwnd()) {
        LoadList();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}
