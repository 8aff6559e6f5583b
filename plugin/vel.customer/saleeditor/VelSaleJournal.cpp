/*
 * Lists the sale lines of a period and lets the user edit, pay off, delete, export or print them,
 * with a quick-sale panel above and one customer's figures at the side. The search fields become a
 * filter in BuildFilter; Query fills the list and its totals from it, and the export runs on the
 * same filter. Row clicks, toolbar commands and messages from the quick-sale panel end in
 * OnRowAction, ToolCommand, ShowCustomer or Query. OnInitDialog must create the child windows
 * before OnSize can place them. Query and ShowCustomer leave finished texts in members, which
 * OnPaint draws without touching the database.
 */
#include "VelSaleJournal.h"

#include <vector>

#include "DBAdapter.h"
#include "NewSaleDlg.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"
#include "MemDC.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelRecDlg.h"

#include <set>

namespace {

// Used and stored as the default template when none has been saved for this report yet.
const wchar_t kSjTicket[] = L"销售流水小票58";
const wchar_t kSjNoTemplate[] = L"您选择的默认打印模板[%s]不存在，请重新选择打印模板！";
// Shares of the usable list width, in the order of the COL_ values; they add up to 1. COL_OWE gets
// 0 because every row spans COL_GET over it, and the last three are 0 because they only carry ids
// and flags for the code.
const double kSjWidths[CVelSaleJournal::COL_ALL] = {0.06, 0.11, 0.15, 0.15, 0.11, 0.11, 0.13, 0, 0.06, 0.06, 0.06, 0, 0, 0};
// Indexed by the same COL_ values as the widths, so a new column needs an entry at the same place
// in both tables.
const wchar_t* const kSjTitles[CVelSaleJournal::COL_ALL] = {L"选择", L"日期", L"客户", L"货品", L"数量",
                                                           L"折后金额", L"收款", L"欠款", L"操作", L"操作",
                                                           L"操作", L"ID", L"IsSystem", L"ItemID"};

// The format must take exactly one double, since it goes to Format unchecked.
CString SjFmt(const wchar_t* f, double v)
{
    CString s;
    s.Format(f, v);
    return s;
}

// A typed text as it may stand inside a quoted SQL literal.
CString SjQuoted(CString text) { return CUtil::GetSafeString(text); }

} // namespace

// The links between the child controls' messages and the handlers are set up here, before any
// window exists. A plain row click is not among them; WindowProc handles it.
CVelSaleJournal::CVelSaleJournal() : CBillPage(IDD)
{
    MapCommand(IDC_QUERY, &CVelSaleJournal::OnQueryBtn);
    MapMessage(CVelToolBar::MSG_COMMAND, &CVelSaleJournal::OnToolBar);
    MapMessage(CVelSelectWnd::MSG_PICK, &CVelSaleJournal::OnPick);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CVelSaleJournal::OnListLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CVelSaleJournal::OnListDblClk);
}

// Defined here because the header only declares CNewSaleDlg, and the unique_ptr needs the complete
// class to delete it.
CVelSaleJournal::~CVelSaleJournal() = default;

// The controls all start at the corner with rough sizes, as OnSize gives them their real places.
// It finds the four labels by the ids given here, so those numbers must match the ones in OnSize.
DialogTemplate CVelSaleJournal::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    for (const auto& [id, text] : std::initializer_list<std::pair<UINT, const wchar_t*>>{
             {2093, L"客户"}, {2084, L"货品"}, {2063, L"日期"}, {2087, L"至"}})
        t.items.push_back({L"STATIC", text, id, CRect(0, 0, 30, 16), vis});
    t.items.push_back({L"STATIC", L"", IDC_CAPTION, CRect(0, 0, 280, 16), vis});
    t.items.push_back({L"BUTTON", L"查询", IDC_QUERY, CRect(0, 0, 60, 23), vis | WS_TABSTOP});
    return t;
}

BOOL CVelSaleJournal::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"宋体");
    m_fontBold.CreateFont(12, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"宋体");
    // The customer and product lists are both read through this one connection, and the rows array
    // is emptied in between so that customers do not turn up among the products.
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray rows;
    m_cust.Create(this, IDC_CUST, 0, 1);
    m_cust.SetListSize(200, 200);
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    m_prod.Create(this, IDC_PROD, 1, 0);
    rows.RemoveAll();
    CVelGetSelData::GetProdList(db, rows);
    m_prod.SetListData(rows);
    m_start.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 98, 23), this, IDC_START);
    m_end.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 98, 23), this, IDC_END);
    // The first eight characters of today's date plus "01" give the first of the month: 2024-05-17
    // becomes 2024-05-01. The period therefore starts as this month up to today.
    m_start.SetTime(CUtil::CString2COleDateTime(CUtil::GetCurDateTimeString(1).Left(8) + L"01"));
    m_end.SetTime(COleDateTime::GetCurrentTime());
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);
    m_caption.SubclassDlgItem(IDC_CAPTION, this);

    // The panel comes first, because the quick-sale dialog is created as its child and only then
    // handed to it. Without a plugin main object the panel gets a null main window.
    m_panel.Create(L"记销售", this, m_pPluginMain ? m_pPluginMain->m_hMainWnd : nullptr, IDC_PANEL);
    m_pSale = std::make_unique<CNewSaleDlg>();
    m_pSale->Create(CNewSaleDlg::IDD, &m_panel);
    m_panel.SetWnd(m_pSale.get());
    m_panel.ShowWindowEx(TRUE);
    m_panel.ShowEditWnd(TRUE, FALSE);

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.SetSaveBtn(0);
    m_toolBar.AddItem(103, L"导出", L"\\images\\toolbar\\export.png", L"导出", CSize(66, 27), 0, 0, 1);
    m_toolBar.AddItem(105, L"收款", L"\\images\\toolbar\\rec.png", L"收款", CSize(66, 27), 0, 0, 1);
    // Printing and preview are offered only if the report list comes back as an array.
    if (CPrintDBAdapter::GetRptList(L"FKHXSD01").isArray()) {
        m_toolBar.AddItem(200, L"打印", L"\\images\\toolbar\\print.png", L"打印", CSize(106, 27), 0, 1, 1);
        m_toolBar.AddItem(201, L"预览", L"", L"预览", CSize(66, 27), 0, 0, 1);
    }
    m_toolBar.AddItem(106, L"查看销售报表", L"\\images\\toolbar\\rpt.png", L"查看销售报表", CSize(112, 27), 0, 0, 1);
    m_strTemplate = CDBAdapter::GetInstance()->GetDefaultReport(L"FKHXSD01");
    // The fallback name is saved at once, so that the stored default and m_strTemplate agree from
    // the first opening on.
    if (m_strTemplate.IsEmpty()) {
        m_strTemplate = kSjTicket;
        CDBAdapter::GetInstance()->SaveDefaultReport(L"FKHXSD01", m_strTemplate);
    }

    // With LVS_OWNERDATA the control keeps no rows of its own and must be told their number, which
    // Query does at its end.
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 0, 100, 100), this, IDC_LIST);
    // The columns start with width 0; SetColumnWidths sizes them once the list has its place.
    for (int c = 0; c < COL_ALL; ++c)
        m_list.InsertColumn(c, kSjTitles[c], c >= COL_COUNT && c <= COL_OWE ? LVCFMT_RIGHT : LVCFMT_LEFT, 0);
    m_list.SetItemHeight(40);
    m_list.SetHeaderShow(1, 24);
    CRect rc;
    GetClientRect(&rc);
    // Called by hand because OnSize returns early as long as the list has no window, so size
    // messages before this point placed nothing.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    // The first query waits 200 ms, which lets the page open before the database is read.
    SetTimer(TIMER_QUERY, 200, nullptr);
    return TRUE;
}

CString CVelSaleJournal::DateOf(CVelDateTime& d) const
{
    COleDateTime t;
    d.GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

void CVelSaleJournal::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

// An empty search field leaves its part of the filter unset instead of searching for an empty
// text. The dates are always set.
vel::SaleLineFilter CVelSaleJournal::BuildFilter() const
{
    vel::SaleLineFilter f;
    f.opening = 0;
    CString cust, prod;
    m_cust.GetWindowTextW(cust);
    m_prod.GetWindowTextW(prod);
    // Made safe as the saved names were.
    if (!cust.IsEmpty()) f.companyLike = SjQuoted(cust);
    if (!prod.IsEmpty()) f.contentLike = SjQuoted(prod);
    // DateOf needs a non-const control, so this const method casts its own constness away to pass
    // the two date fields.
    auto* self = const_cast<CVelSaleJournal*>(this);
    f.dateFrom = DateOf(self->m_start);
    f.dateTo = DateOf(self->m_end);
    return f;
}

// Rebuilds the whole list from the search fields as they stand now. It runs after each change that
// may alter the lines: a saved sale, a payment or a deletion.
void CVelSaleJournal::Query()
{
    CWaitCursorScope wait;
    m_list.DeleteAllItems();
    double total = 0, owe = 0;
    CppSQLite3Query q = m_bll.GetSaleBillItemList(BuildFilter());
    int r = 0;
    try {
        // A result without columns counts as no rows, so the loop body is not entered for it.
        for (; q.numFields() > 0 && !q.eof(); q.nextRow(), ++r) {
            auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
            // A null amount reads as 0, so it neither breaks the totals nor leaves the cell blank.
            auto num = [&q](const wchar_t* f) { return q.getFloatField(f, 0); };
            m_list.InsertItem(r, L"");
            m_list.SetItemCheckBox(r, COL_CHECK, L"选择");
            m_list.SetItemText(r, COL_DATE, str(L"BillDate"));
            m_list.SetItemText(r, COL_CUST, str(L"CompanyName"));
            m_list.SetItemText(r, COL_PROD, str(L"ProdName"));
            m_list.SetItemText(r, COL_COUNT, SjFmt(L"%.02lf", num(L"ItemCount")));
            m_list.SetItemText(r, COL_AMOUNT, SjFmt(L"%.02lf", num(L"ItemDiscountAmount")));
            // The mark before the amount takes two characters, which OnRowAction cuts off again
            // with Mid(2). A longer or shorter mark here needs the same change there.
            m_list.SetItemText(r, COL_GET, SjFmt(L"收:%.02lf", num(L"GetAmount")));
            // An amount above 0 stands out in orange; 0 or less is drawn in the normal grey.
            m_list.SetItemText(r, COL_OWE, SjFmt(L"欠:%.02lf", num(L"OweAmount")), num(L"OweAmount") > 0 ? RGB(201, 93, 55) : RGB(60, 60, 60), RGB(252, 252, 252));
            m_list.SetLinkItemText(r, COL_MODIFY, L"修改", 1);
            m_list.SetLinkItemText(r, COL_REC, L"收款", 1);
            m_list.SetLinkItemText(r, COL_DEL, L"删除", 1);
            // These three cells have no width. OnRowAction reads the bill's id back from COL_ID,
            // and Print reads the line's id from COL_ITEMID.
            m_list.SetItemText(r, COL_ID, str(L"SaleID"));
            m_list.SetItemText(r, COL_SYSTEM, str(L"IsSystem"));
            m_list.SetItemText(r, COL_ITEMID, str(L"ItemID"));
            m_list.SetColSpan(r, COL_GET, COL_OWE);
            total += num(L"ItemDiscountAmount");
            owe += num(L"OweAmount");
        }
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"CVelSaleJournal::Query:Error +") + e.errorMessage(), 1, true);
    }
    // The virtual list shows rows only up to this count, so it has to be set after the last row is
    // in.
    m_list.SetItemCount(r);
    m_strListTotal = SjFmt(L"%.02lf元", total);
    m_strListOwe = SjFmt(L"%.02lf元", owe);
    CString caption;
    caption.Format(L"销售记录：%s～%s", DateOf(m_start).GetString(), DateOf(m_end).GetString());
    m_caption.SetWindowTextW(caption);
    Invalidate(FALSE);
}

// Fills the side panel for one customer: photo, totals over the bills and one text per sale line.
// It ignores the period of the search fields.
void CVelSaleJournal::ShowCustomer(const CString& name)
{
    m_strCustomer = name;
    // Emptied before the reading, so that after an error no lines or photo of the previous
    // customer remain beside the new name.
    m_recent.clear();
    m_pPhoto = nullptr;
    double total = 0, owe = 0;
    try {
        CString safe = name;
        CppSQLite3Query c = m_bll.GetActiveCustomers({.custName = CUtil::GetSafeString(safe)});
        if (c.numFields() > 0 && !c.eof()) {
            const CString photo = c.getStringField(L"CustPhotoName", L"");
            if (!photo.IsEmpty()) m_pPhoto = CVelImageMgr::GetInstance()->GetImage(CUtil::GetPicturePathByCode(photo));
        }
        CppSQLite3Query q = m_bll.GetSaleBillItemList({.companyName = CUtil::GetSafeString(safe), .opening = 0});
        // Each bill counts once, however many lines it has.
        std::set<CString> bills;
        for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
            const CString id = q.getStringField(L"SaleID", L"");
            // The insert tells whether the id is new. The bill amounts are repeated on each of its
            // lines: a bill of two lines with 30 owed adds 30 once, not 60.
            if (bills.insert(id).second) {
                total += q.getFloatField(L"DiscountAmount", 0);
                owe += q.getFloatField(L"OweAmount", 0);
            }
            CString entry;
            // The last five characters of the date leave month and day, so 2024-05-17 shows as
            // 05-17.
            entry.Format(L"%s %s 单价：%.02lf", CString(q.getStringField(L"BillDate", L"")).Right(5).GetString(),
                         q.getStringField(L"ProdName", L""), q.getFloatField(L"ItemPrice", 0));
            m_recent.push_back(entry);
        }
    } catch (CppSQLite3Exception& e) {
        CString log;
        log.Format(L"%s %s %d 出错", L"VelSaleJournal.cpp", L"CVelSaleJournal::OnSelOK", __LINE__);
        CSuperLog::WriteLog(log + e.errorMessage(), 1, true);
    }
    m_strCustTotal = SjFmt(L"%.02lf", total);
    m_strCustOwe = SjFmt(L"%.02lf", owe);
    Invalidate(FALSE);
}

// Handles what the constructor did not map. Cases that return end the message here; those that
// break let the base class see it as well.
LRESULT CVelSaleJournal::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The quick-sale panel wraps its messages in a record that lParam points to. A picked customer
    // goes on to OnPick with lParam 0, which marks wParam as a text pointer and not a control's
    // notice.
    case MSG_RELAY: {
        const auto* rec = reinterpret_cast<const tagEditPanelRelay*>(lParam);
        if (!rec) return 0;
        if (rec->message == MSG_SAVED) {
            Query();
            return 1;
        }
        if (rec->message == CVelSelectWnd::MSG_PICK) return OnPick(rec->wParam, 0);
        return 0;
    }
    case MSG_SAVED: Query(); return 1;
    case CVelListCtrlBase::MSG_CLICK: {
        const int row = static_cast<int>(wParam);
        if (row >= 0) ShowCustomer(m_list.Cell(row, COL_CUST));
        break;
    }
    // The tick box in the toolbar sets all rows alike, to the state in wParam.
    case CVelToolBar::MSG_CHECK:
        for (int r = 0; r < m_list.GetItemCount(); ++r) m_list.SetCheckbox(r, COL_CHECK, wParam ? 1 : 0);
        m_list.Invalidate(FALSE);
        return 1;
    // The quick-sale window is destroyed while the page's own window still exists; its object
    // lives on until the page is deleted. The handle is tested because the dialog may never have
    // been created.
    case WM_DESTROY:
        if (m_pSale && m_pSale->m_hWnd) m_pSale->DestroyWindow();
        break;
    }
    return CCustPluginDlg::WindowProc(message, wParam, lParam);
}

LRESULT CVelSaleJournal::OnPick(WPARAM wParam, LPARAM lParam)
{
    // A non-zero lParam is the id of the sending control, and only the customer field counts, so
    // choosing a product leaves the side panel alone. With lParam 0 the caller must pass a wide
    // text or null in wParam; null gives an empty name.
    if (lParam != 0 && static_cast<UINT>(lParam) != IDC_CUST) return 0;
    CString name;
    if (lParam == 0) name = wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"";
    else m_cust.GetWindowTextW(name);
    ShowCustomer(name);
    return 0;
}

LRESULT CVelSaleJournal::OnListLink(WPARAM wParam, LPARAM lParam)
{
    return OnRowAction(static_cast<int>(wParam), static_cast<int>(lParam));
}

// A double click anywhere in a row acts like its modify link.
LRESULT CVelSaleJournal::OnListDblClk(WPARAM wParam, LPARAM) { return OnRowAction(static_cast<int>(wParam), COL_MODIFY); }

// Returns 1 when the action was carried out, and 0 for a bad row, a column without an action, a
// refusal or a failed deletion.
int CVelSaleJournal::OnRowAction(int nRow, int nCol)
{
    // A click can arrive with a row outside the list, for example below the last one, and then
    // nothing may happen.
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return 0;
    const CString id = m_list.Cell(nRow, COL_ID);
    switch (nCol) {
    case COL_MODIFY: {
        CString sql;
        // The id passes through wcstol, so only a number can enter the statement, whatever the
        // cell holds. Rows with IsSystem set are not counted as lines.
        sql.Format(L"SELECT COUNT(*) FROM T_SaleList WHERE SaleID=%d AND IsSystem=0",
                   static_cast<int>(std::wcstol(id, nullptr, 10)));
        // A bill of several lines is changed in full in the sale-bill
        // editor: the one-line panel would replace it by its first line.
        if (CDBAdapter::GetInstance()->m_db.execScalar(sql) > 1) {
            // The host opens the sale-bill editor with this id, and the quick-sale panel keeps
            // what it shows.
            HostCommand(101, Arg(CString(L"FKHXSD02")), 0, 0, Arg(id));
            return 1;
        }
        if (m_pSale) m_pSale->LoadSale(id);
        return 1;
    }
    case COL_REC: {
        CVelRecDlg dlg(this);
        // Mid(2) drops the two-character mark that Query put before the number, leaving for
        // example 12.50 for the dialog.
        dlg.SetBillInfo(m_list.Cell(nRow, COL_CUST), id, m_list.Cell(nRow, COL_OWE).Mid(2),
                        m_list.Cell(nRow, COL_GET).Mid(2));
        dlg.DoModal();
        // The list is read again whatever the dialog returned, so its result needs no test.
        Query();
        return 1;
    }
    case COL_DEL: {
        // As from the sale list: its right, and its row in the log.
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"010403")) {
            Tip(L"您没有权限，请联系管理员！");
            return 0;
        }
        if (ShowMessageBox(L"确认删除单据？", 32, 1, this) != 1) return 0;
        CString remark;
        // The bill's code for the log is looked up before the deletion, while the bill is sure to
        // be there.
        remark.Format(L"单据号：%s", CVelDataCommon::GetTableFieldStr(L"BillCode", L"T_Sale", L"SaleID", id).GetString());
        // Deletion and log entry form one step that succeeds only if both do. The && also keeps a
        // failed deletion out of the log.
        const bool ok = InTransaction([&] {
            return m_bll.DeleteSaleBill(id, 0, 0) != 0 &&
                   CDBAdapter::GetInstance()->WriteOperateLog(L"客户", L"销售列表", L"删除", remark);
        });
        Tip(ok ? L"删除单据成功！" : L"删除单据失败！");
        if (ok) Query();
        return ok ? 1 : 0;
    }
    }
    return 0;
}

LRESULT CVelSaleJournal::OnToolBar(WPARAM wParam, LPARAM lParam)
{
    // Command 0 with a pointer is a template chosen from the print button's menu; other commands
    // carry only their number.
    if (wParam == 0 && lParam) {
        const auto* choice = reinterpret_cast<const tagToolBarDropDown*>(lParam);
        return ToolCommand(0, choice->strText);
    }
    return ToolCommand(static_cast<int>(wParam));
}

int CVelSaleJournal::ToolCommand(int nCmd, const CString& text)
{
    switch (nCmd) {
    case 0:
        // A template is checked before it is kept, so a missing one never replaces the current
        // choice.
        if (!CUtil::CheckRptFileExist(text)) {
            CString msg;
            msg.Format(kSjNoTemplate, text.GetString());
            Tip(msg);
            return 0;
        }
        if (!text.IsEmpty()) {
            CDBAdapter::GetInstance()->SaveDefaultReport(L"FKHXSD01", text);
            m_strTemplate = text;
        }
        return 1;
    case 101:
        if (m_pSale) m_pSale->LoadSale(L"0");
        return 1;
    case 103: {
        // The export queries anew and does not copy the list, so it follows the search fields as
        // they are now, even if they changed since the last query.
        CppSQLite3Query q = m_bll.GetSaleBillItemList(BuildFilter());
        // The three lists belong together by position, nine entries each: title, field and format.
        // A column added to one must be added to all.
        CUtil::WriteExcel(L"销售记录", q, L"时间,客户名称,货品名称,数量,单价,金额,收款,欠款,备注",
                          L"BillDate,CompanyName,ProdName,ItemCount,ItemPrice,ItemAmount,GetAmount,OweAmount,ItemRemark",
                          L"-1,-1,-1,8,8,8,8,8,-1");
        return 1;
    }
    case 106: HostCommand(112, Arg(CString(L"FKHXSBB01"))); return 1;
    case 200: return Print(false);
    case 201: return Print(true);
    }
    return 0;
}

// Sends the ticked lines to the template. The data are stored first, because the host command
// passes on only the template's name.
int CVelSaleJournal::Print(bool preview)
{
    if (!CUtil::CheckRptFileExist(m_strTemplate)) {
        CString msg;
        msg.Format(kSjNoTemplate, m_strTemplate.GetString());
        Tip(msg);
        return 0;
    }
    std::vector<int> ids;
    const CString first = m_list.Cell(0, COL_CUST);
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        // One printout holds one customer: ticked rows whose customer differs from that of the
        // first row are left out.
        if (!m_list.GetCheckbox(r, COL_CHECK) || m_list.Cell(r, COL_CUST) != first) continue;
        ids.push_back(static_cast<int>(std::wcstol(m_list.Cell(r, COL_ITEMID), nullptr, 10)));
    }
    CppSQLite3Query q;
    // With no ids the query is not run at all and q stays empty; the test below tells the user in
    // both cases.
    if (!ids.empty()) q = m_bll.GetSaleListQByIDs(ids);
    if (ids.empty() || q.numFields() == 0 || q.eof()) {
        Tip(L"没有打印数据,无法启动打印！");
        return 0;
    }
    CPrintDBAdapter::GetInstance()->SavePrintData(m_strTemplate, q, TRUE);
    HostCommand(preview ? 115 : 114, Arg(m_strTemplate), 0, 0, 0);
    return 1;
}

BOOL CVelSaleJournal::PreTranslateMessage(MSG* pMsg)
{
    // Escape is swallowed, because a dialog would otherwise take it as Cancel and close the page.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND focus = ::GetFocus();
        // The focus may sit in a window inside the control, such as its edit field, so children
        // count as well.
        auto in = [focus](const CWnd& w) { return w.m_hWnd && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus)); };
        // Enter walks from customer to product to the query button and then runs the query.
        // Elsewhere it goes to the base class.
        if (in(m_cust)) {
            m_prod.SetEditFocus();
            return TRUE;
        }
        if (in(m_prod)) {
            m_query.SetFocus();
            return TRUE;
        }
        if (in(m_query)) {
            Query();
            return TRUE;
        }
    }
    return CCustPluginDlg::PreTranslateMessage(pMsg);
}

void CVelSaleJournal::OnTimer(UINT_PTR nIDEvent)
{
    // Killed first, so each timer fires once and not at every interval.
    KillTimer(nIDEvent);
    if (nIDEvent == TIMER_QUERY) Query();
    else if (nIDEvent == TIMER_FOCUS) m_cust.SetEditFocus();
}

void CVelSaleJournal::SetColumnWidths()
{
    CRect lc;
    m_list.GetClientRect(&lc);
    // The 16 pixels kept free leave room at the right edge. In a list 800 wide, w is 784 and a
    // share of 0.15 gives 117; the cut-off fractions keep the sum within w.
    const int w = lc.Width() - 16;
    for (int c = 0; c < COL_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(w * kSjWidths[c]));
}

void CVelSaleJournal::OnSize(UINT nType, int cx, int cy)
{
    CCustPluginDlg::OnSize(nType, cx, cy);
    // Size messages also arrive before OnInitDialog has made the list, when none of the children
    // can be moved.
    if (!m_list.m_hWnd) return;
    if (m_panel.m_hWnd) {
        CRect rc(-2, 12, cx - 205, 12 + 210);
        // The panel is placed in screen coordinates, unlike the other controls, which use those of
        // the page.
        ClientToScreen(&rc);
        m_panel.SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), 120, SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // The search row's top. Toolbar, caption and list hang below it, and OnPaint draws its header
    // band at fixed heights just above it, so both must move together.
    const int y = 152;
    int x = 10;
    const std::pair<UINT, int> labels[] = {{2093, 30}, {2084, 30}, {2063, 30}, {2087, 16}};
    // Places a label and moves x past it; x moves on even if the label is missing, which keeps the
    // fields in place. The first label ends at 40, the customer field runs from 40 to 190, and the
    // next label starts at 200.
    auto label = [&](UINT id, int w) {
        if (CWnd* l = GetDlgItem(id)) l->MoveWindow(x, y + 4, w, 16);
        x += w;
    };
    label(labels[0].first, labels[0].second);
    m_cust.MoveWindow(x, y, 150, 23);
    x += 160;
    label(labels[1].first, labels[1].second);
    m_prod.MoveWindow(x, y, 150, 23);
    x += 160;
    label(labels[2].first, labels[2].second);
    m_start.MoveWindow(x, y, 98, 23);
    x += 102;
    label(labels[3].first, labels[3].second);
    m_end.MoveWindow(x, y, 98, 23);
    x += 106;
    m_query.MoveWindow(x, y, 60, 23);
    m_toolBar.MoveWindow(5, y + 32, cx - 215, 40);
    m_caption.MoveWindow(50, y + 80, 280, 16);
    // At a page width of 1000 the list runs from 5 to 790, five pixels short of the line at 795
    // where OnPaint starts the side panel.
    m_list.MoveWindow(5, y + 100, cx - 215, cy - (y + 100) - 15);
    SetColumnWidths();
    Invalidate(FALSE);
}

// Draws all that is not a control: the totals, the search header and the side panel. Everything
// goes into mem, and the old font and pen are put back at the end.
void CVelSaleJournal::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(rc, RGB(255, 255, 255));
    mem.SetBkMode(TRANSPARENT);
    CFont* of = mem.SelectObject(&m_fontBold);
    // The totals after the caption line.
    CRect cap;
    m_caption.GetWindowRect(&cap);
    ScreenToClient(&cap);
    int x = cap.left + 240;
    // The first DrawText only measures: it shrinks r to the text, so x ends up where the next text
    // can start.
    auto text = [&](const CString& s, COLORREF c) {
        mem.SetTextColor(c);
        CRect r(x, cap.top, x + 200, cap.bottom + 2);
        mem.DrawText(s, -1, &r, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        mem.DrawText(s, -1, &r, DT_LEFT | DT_SINGLELINE);
        x = r.right;
    };
    text(L"总销售：", RGB(60, 60, 60));
    text(m_strListTotal, RGB(30, 131, 53));
    x += 40;
    text(L"欠款：", RGB(60, 60, 60));
    text(m_strListOwe, RGB(201, 93, 55));
    // The search header above the search fields.
    const CRect band(rc.left + 3, 118, rc.right - 208, 146);
    // A plain band replaces the header picture if that cannot be loaded.
    if (CVelImage* head = CVelImageMgr::GetInstance()->GetImage(L"\\images\\salebill\\top_normal.png"))
        head->Draw9grid(mem.m_hDC, band, CRect(5, 5, 5, 5));
    else
        mem.FillSolidRect(band, RGB(240, 244, 250));
    if (CVelImage* search = CVelImageMgr::GetInstance()->GetImage(L"\\images\\salebill\\sale_search.png"))
        search->Draw(mem.m_hDC, band.CenterPoint().x - 44, band.top + 6, 16, 16);
    mem.SetTextColor(RGB(60, 60, 60));
    CRect title(band.CenterPoint().x - 24, band.top, band.CenterPoint().x + 80, band.bottom);
    mem.DrawText(L"销售查询", -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The side panel.
    const int sx = rc.right - 205;
    CPen rule(PS_SOLID, 1, RGB(220, 224, 230));
    CPen* op = mem.SelectObject(&rule);
    mem.MoveTo(sx, rc.top);
    mem.LineTo(sx, rc.bottom);
    const CRect frame(rc.right - 45 - 115, rc.top + 15, rc.right - 45, rc.top + 130);
    mem.Rectangle(frame);
    // Without a customer photo the standard head is drawn, and if that is missing too, the frame
    // stays empty.
    if (CVelImage* pic = m_pPhoto ? m_pPhoto : CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\costomer_head.png"))
        pic->Draw(mem.m_hDC, CRect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1));
    mem.SelectObject(&m_font);
    int y = frame.bottom + 10;
    // Draws one line of the side panel and moves y down by 20; overlong texts end in an ellipsis.
    auto line = [&](const CString& s, COLORREF c) {
        mem.SetTextColor(c);
        CRect r(sx + 15, y, rc.right - 10, y + 16);
        mem.DrawText(s, -1, &r, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
        y += 20;
    };
    line(m_strCustomer, RGB(60, 60, 60));
    line(L"销售额：" + m_strCustTotal, RGB(98, 98, 98));
    line(L"欠款：" + m_strCustOwe, RGB(98, 98, 98));
    mem.MoveTo(sx + 10, y);
    mem.LineTo(rc.right - 10, y);
    y += 8;
    mem.SelectObject(&m_fontBold);
    line(L"最近交易：", RGB(60, 60, 60));
    mem.SelectObject(&m_font);
    mem.SetTextColor(RGB(98, 98, 98));
    if (m_recent.empty()) line(L"(暂无)", RGB(98, 98, 98));
    // At most 11 entries are drawn, each wrapped to 175 pixels. The measuring call sets the real
    // height, so a two-line entry pushes the next one down. Further entries are hinted at by dots.
    for (size_t i = 0; i < m_recent.size() && i < 11; ++i) {
        CRect r(sx + 15, y, sx + 15 + 175, y + 400);
        mem.DrawText(m_recent[i], -1, &r, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
        mem.DrawText(m_recent[i], -1, &r, DT_LEFT | DT_WORDBREAK);
        y = r.bottom + 3;
    }
    if (m_recent.size() > 11) line(L"\u2026\u2026", RGB(98, 98, 98));
    // The pen must leave the context here: rule is declared after mem and so is destroyed before
    // it.
    mem.SelectObject(op);
    mem.SelectObject(of);
}
