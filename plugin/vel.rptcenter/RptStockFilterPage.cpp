/*
 * Builds the filter row, list and totals row shared by stock reports that take a category, date
 * range and keyword, and guards their run and export. The template creates the controls,
 * OnInitDialog attaches the members to them, and from then on OnSize places them. A derived page
 * supplies the columns, their width shares and the statistics run. Export takes a query callback
 * instead, so the privilege checks, title and error handling stay here while the page decides what
 * is read.
 */
#include "RptStockFilterPage.h"

#include "DBAdapter.h"
#include "RptCenterApp.h"
#include "Util.h"

// The group code is the stem of the privilege codes: "0305" hands "030503" to the base for print
// and preview, while Code() makes "030501" for the run and "030502" for the export.
CRptStockFilterPage::CRptStockFilterPage(UINT idd, const wchar_t* title, const wchar_t* group, unsigned dropHeight)
    : CRptStockPage(idd, CString(group) + L"03"), m_strTitle(title), m_strGroup(group), m_nDropHeight(dropHeight)
{
    MapCommand(IDC_QUERY, &CRptStockFilterPage::OnQuery);
}

DialogTemplate CRptStockFilterPage::GetTemplate() const
{
    DialogTemplate t = PageTemplate();
    vel::rpt::AddShownPageItem(t, L"STATIC", m_strTitle, IDC_TITLE, 0);
    vel::rpt::AddShownPageItem(t, L"STATIC", L"货品类别", IDC_TYPE_LABEL, SS_CENTERIMAGE | SS_RIGHT);
    vel::rpt::AddShownPageItem(t, L"STATIC", L"日期范围", IDC_DATE_LABEL, SS_CENTERIMAGE | SS_RIGHT);
    vel::rpt::AddShownPageItem(t, L"SysDateTimePick32", L"", IDC_START, WS_TABSTOP);
    vel::rpt::AddShownPageItem(t, L"STATIC", L"至", IDC_TO, SS_CENTERIMAGE | SS_CENTER);
    vel::rpt::AddShownPageItem(t, L"SysDateTimePick32", L"", IDC_END, WS_TABSTOP);
    vel::rpt::AddShownPageItem(t, L"STATIC", L"关键字", IDC_KEY_LABEL, SS_CENTERIMAGE | SS_RIGHT);
    vel::rpt::AddShownPageItem(t, L"EDIT", L"", IDC_KEYWORD, WS_TABSTOP | ES_AUTOHSCROLL);
    vel::rpt::AddShownPageItem(t, L"BUTTON", L"统计(&Q)", IDC_QUERY, WS_TABSTOP | BS_OWNERDRAW);
    // Pushed with WS_CHILD but no WS_VISIBLE, so this label starts hidden; a page that wants it
    // must show it.
    t.items.push_back(DialogItem{L"STATIC", L"统计字段：", IDC_FIELDS, CRect(0, 0, 10, 10), WS_CHILD, 0});
    // The page's own items come last and so follow the shared ones in tab order.
    AddItems(t);
    return t;
}

BOOL CRptStockFilterPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetTextFont(CVelRptCenterApp::Get().TitleFont());
    m_lblType.SubclassDlgItem(IDC_TYPE_LABEL, this);
    m_lblDate.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_lblTo.SubclassDlgItem(IDC_TO, this);
    m_lblKey.SubclassDlgItem(IDC_KEY_LABEL, this);
    m_lblFields.SubclassDlgItem(IDC_FIELDS, this);
    m_start.SubclassDlgItem(IDC_START, this);
    m_end.SubclassDlgItem(IDC_END, this);
    m_keyword.SubclassDlgItem(IDC_KEYWORD, this);
    m_keyword.SetTips(L"名称、条码、属性或备注");
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);

    CreateTypes(m_types, m_nDropHeight);
    m_types.SetSelItemByIndex(0);
    // An empty id means all categories; from here on OnPicked replaces it.
    m_strTypeID.Empty(); // "所有类别"

    // The first of this month to today.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_start.SetTime(COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0));
    m_end.SetTime(now);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 0, 10, 10), this,
                  IDC_LIST);
    const std::vector<Column> columns = Columns();
    // Columns start at width 0; ApplyWidths sets the real widths once the client size is known.
    for (size_t c = 0; c < columns.size(); ++c)
        m_list.InsertColumn(static_cast<int>(c), columns[c].caption, columns[c].format, 0);
    m_list.SetItemHeight(35);
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);

    // Sizes that arrive earlier are ignored by OnSize because the list and selector may not exist
    // yet; the explicit call below makes up for them.
    m_bReady = true;
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

// Lays the row out from x 10 with 5 px gaps, so the button ends at 760 and PlaceAfterButton starts
// at 765. The list begins at y 80 and leaves 25 px at the bottom for the totals: a height of 600
// gives it 495. A height of 105 or less gives 0, not a negative value.
void CRptStockFilterPage::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_bReady || nType == SIZE_MINIMIZED) return;
    m_title.MoveWindow(10, 10, 400, 36);
    const int top = 48, h = 27;
    int x = 10;
    auto place = [&](CWnd& w, int width) {
        w.MoveWindow(x, top, width, h);
        x += width + 5;
    };
    place(m_lblType, 55);
    place(m_types, 110);
    place(m_lblDate, 55);
    place(m_start, 100);
    place(m_lblTo, 15);
    place(m_end, 100);
    place(m_lblKey, 45);
    place(m_keyword, 150);
    place(m_btnQuery, 80);
    x = PlaceAfterButton(x, top, h);
    m_lblFields.MoveWindow(x, top, 70, h);
    // The totals row sits under the list.
    m_list.MoveWindow(0, 80, cx, cy > 105 ? cy - 105 : 0);
    ApplyWidths();
    Invalidate();
}

// Widths() must not return more entries than there are columns. Fractions of a pixel are dropped,
// so a share of 0.125 on 1001 px gives 125.
void CRptStockFilterPage::ApplyWidths()
{
    if (!m_list.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    const std::vector<double> widths = Widths();
    for (size_t c = 0; c < widths.size(); ++c)
        m_list.SetColumnWidth(static_cast<int>(c), static_cast<int>(rc.Width() * widths[c]));
}

void CRptStockFilterPage::OnQuery()
{
    if (!CRptCenterBLL::BeginCommand(this, Code(L"01"), false)) return;
    CRptWaitCursor wait;
    RunStatistics();
}

// Both the export code and "9902" must pass before anything is read. The dates are taken once, so
// the title and the query name the same range.
void CRptStockFilterPage::ExportRange(const Book& book,
                                      const std::function<CppSQLite3Query(const CString&, const CString&)>& query)
{
    if (!CRptCenterBLL::BeginCommand(this, Code(L"02"))) return;
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"9902")) {
        CRptCenterBLL::ToolTip(this, L"您没有权限，请联系管理员！");
        return;
    }
    CRptWaitCursor wait;
    const CString start = StartText(), end = EndText();
    CString title;
    title.Format(book.titleFormat, start.GetString(), end.GetString());
    const CString sku = CUtil::GetMemoryValue(L"SKUVAL");
    // The query runs inside the try as well, so a failing statement ends the export here and the
    // wait cursor still goes out of scope normally.
    try {
        CppSQLite3Query rows = query(start, end);
        if (sku.IsEmpty())
            CUtil::WriteExcel(title, rows, book.captions, book.keys, book.formats);
        else
            CUtil::WriteExcelForSKU(title, rows, book.skuCaptions, book.skuKeys, book.skuFormats, sku);
    } catch (CppSQLite3Exception&) {
        // Logged by the adapter; nothing written.
    }
}

// Dates, category and keyword are left alone, so a user who returns to the page needs only to run
// it again.
void CRptStockFilterPage::ReleaseRows()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    m_list.Invalidate();
}
