/*
 * Lists the stock whose expiry falls within a chosen number of days, and hands the same result to
 * the host for export. OnInitDialog builds the controls and only then sets m_bReady, which lets
 * OnSize lay them out. OnQuery turns the picked day and the warning days into one cut-off date,
 * buffers the rows, fills the list and leaves the SQL text in m_strSql. ExportRows depends on that
 * text, so a query has to come before an export.
 */
#include "ProdDateLimitDlg.h"

#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "RptCenterApp.h"
#include "RptStockPage.h"
#include "Util.h"

#include <cwchar>
#include <vector>

namespace {

const wchar_t* const kLimitCaptions[CProdDateLimitDlg::COL_COUNT] = {L"行号",     L"货品",     L"货品",    L"货品",
                                                                 L"当前库存", L"有效期至", L"剩余天数"};
// Shares of the page width in the order of the COL_ enum, multiplied by cx in OnSize. They add up
// to 0.97; on a page 1000 wide the stock column gets 190. COL_SKU can stay at 0 since OnQuery
// spans the name cell over it, and COL_LEFT is filled with empty text.
const double kLimitWidths[CProdDateLimitDlg::COL_COUNT] = {0.05, 0.05, 0.49, 0, 0.19, 0.19, 0};

} // namespace

CProdDateLimitDlg::CProdDateLimitDlg() : CRptStockPage(IDD, L"031003")
{
    MapCommand(IDC_QUERY, &CProdDateLimitDlg::OnQuery);
}

DialogTemplate CProdDateLimitDlg::GetTemplate() const
{
    DialogTemplate t = PageTemplate();
    vel::rpt::AddShownPageItem(t, L"STATIC", L"【有效期预警报表】", IDC_TITLE, 0);
    vel::rpt::AddShownPageItem(t, L"STATIC", L"类别：", IDC_TYPE_LABEL, SS_CENTERIMAGE | SS_RIGHT);
    vel::rpt::AddShownPageItem(t, L"STATIC", L"失效日期：", IDC_DATE_LABEL, SS_CENTERIMAGE | SS_RIGHT);
    vel::rpt::AddShownPageItem(t, L"SysDateTimePick32", L"", IDC_DATE, WS_TABSTOP);
    vel::rpt::AddShownPageItem(t, L"STATIC", L"提前预警天数：", IDC_DAYS_LABEL, SS_CENTERIMAGE | SS_RIGHT);
    vel::rpt::AddShownPageItem(t, L"EDIT", L"", IDC_DAYS, WS_TABSTOP | ES_AUTOHSCROLL);
    vel::rpt::AddShownPageItem(t, L"BUTTON", L"查询(&Q)", IDC_QUERY, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CProdDateLimitDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);
    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetTextFont(CVelRptCenterApp::Get().TitleFont());
    m_lblType.SubclassDlgItem(IDC_TYPE_LABEL, this);
    m_lblDate.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_lblDays.SubclassDlgItem(IDC_DAYS_LABEL, this);
    m_date.SubclassDlgItem(IDC_DATE, this);
    m_days.SubclassDlgItem(IDC_DAYS, this);
    // No decimals, to match OnQuery, which parses the text as a whole number.
    m_days.SetDecimalDigits(0);
    m_days.SetIntegerDigits(3);
    m_days.SetPositiveNumber(1);
    m_days.SetEnableCale(0);
    // Brings back the text that OnQuery stored at its last run, with 7 as the fallback.
    m_days.SetWindowTextW(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODDAYLIMIT", L"7"));

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT; ++c) {
        const int fmt = c == COL_NO || c == COL_EXPIRY ? LVCFMT_CENTER
                        : c == COL_STOCK || c == COL_LEFT ? LVCFMT_RIGHT
                                                          : LVCFMT_LEFT;
        m_list.InsertColumn(c, kLimitCaptions[c], fmt, 0);
    }
    m_list.SetItemHeight(35);
    m_list.SetSortEnable(0);
    m_list.SetShowProdPic(COL_PIC, 1);
    CRptCenterBLL::SetUpList(m_list, false);

    // No row is picked: the first query covers every category.
    CreateTypes(m_types, 200);

    // OnSize ignores sizes until this is set, because WM_SIZE can arrive before the children
    // exist. The sizes skipped that way are made up for by calling OnSize by hand below.
    m_bReady = true;
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

void CProdDateLimitDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_bReady || nType == SIZE_MINIMIZED) return;
    m_title.MoveWindow(10, 10, 400, 36);
    const int top = 48, h = 27;
    int x = 10;
    // Puts one control at x and moves x past it with a gap of 5: m_lblType starts at 10 and is 50
    // wide, so m_types starts at 65. The order of the calls is the order on screen.
    auto place = [&](CWnd& w, int width) {
        w.MoveWindow(x, top, width, h);
        x += width + 5;
    };
    place(m_lblType, 50);
    place(m_types, 100);
    place(m_lblDate, 60);
    place(m_date, 100);
    place(m_lblDays, 90);
    place(m_days, 50);
    place(m_btnQuery, 80);
    m_list.MoveWindow(0, 80, cx, cy > 80 ? cy - 80 : 0);
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * kLimitWidths[c]));
    Invalidate();
}

void CProdDateLimitDlg::OnQuery()
{
    if (!CRptCenterBLL::BeginCommand(this, L"031001", false)) return;
    CRptWaitCursor wait;
    const CString daysText = m_days.GetWindowStr();
    // Stored before the query runs, so the entry is kept even when the query fails.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODDAYLIMIT", daysText);
    m_list.DeleteAllItems();
    // wcstol gives 0 for an empty text, so a blank field means no advance days.
    const int days = static_cast<int>(std::wcstol(daysText.GetString(), nullptr, 10));
    COleDateTime day;
    // Only year, month and day are used below, so a time of day in the picker cannot shift the
    // limit. With 2024-03-10 and 7 days the limit is 2024-03-18, which makes 2024-03-17 the last
    // day that counts.
    m_date.GetTime(day);
    // On or before the day plus the days: before the day after that.
    const COleDateTime limit = COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 0, 0, 0) +
                               COleDateTimeSpan(days + 1, 0, 0, 0);
    const int countDot = CUtil::GetCountDecimalDot();
    struct Row {
        CString name, sku, stock, expiry, picture;
    };
    // Buffered rather than inserted while reading, so that the rows can be walked backwards
    // afterwards and those read before an exception are still shown.
    std::vector<Row> found;
    CString sql;
    try {
        CppSQLite3Query q = m_bll.GetProdDateLimitList(m_strTypeID, limit.Format(L"%Y-%m-%d"), sql);
        vel::rpt::CRowTexts r(q);
        const int fItem = r.Field(L"ProdItemID"), fName = r.Field(L"ProdName"), fSku = r.Field(L"SKUVal"),
                  fCode = r.Field(L"ProdCode"), fStock = r.Field(L"CurStock"), fUnit = r.Field(L"UnitName"),
                  fExpiry = r.Field(L"SKUVal2");
        // One read of the picture folder, not a file check per item.
        const vel::rpt::CProdPictures pictures;
        for (; !q.eof(); q.nextRow()) {
            r.Next();
            Row row;
            row.picture = pictures.Of(r.Text(fItem));
            row.name = r.Text(fName);
            const CString code = r.Text(fCode);
            row.sku = vel::rpt::SkuAndCode(r.Text(fSku), code);
            row.stock = r.Fixed(r.Number(fStock), countDot);
            row.stock += L" ";
            row.stock += r.Text(fUnit);
            row.expiry = r.Text(fExpiry);
            found.push_back(row);
        }
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement; what was read is shown.
    }
    m_strSql = sql;
    // Each row goes on top of the ones before it: the last found shows first.
    m_list.SetRedraw(FALSE);
    int at = 0;
    // With three rows found, the third goes to index 0 as number 1 and the first to index 2 as
    // number 3.
    for (auto it = found.rbegin(); it != found.rend(); ++it, ++at) {
        CString no;
        no.Format(L"%d", at + 1);
        m_list.InsertItem(at, no);
        m_list.SetItemImage(at, COL_PIC, L"", it->picture);
        m_list.SetItemText(at, COL_NAME, it->name);
        m_list.SetItemText(at, COL_SKU, it->sku);
        m_list.SetColSpan(at, COL_NAME, COL_SKU);
        m_list.SetItemText(at, COL_STOCK, it->stock);
        m_list.SetItemText(at, COL_EXPIRY, it->expiry);
        m_list.SetItemText(at, COL_LEFT, L"");
    }
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
}

// Builds three parallel "|" lists whose entries must stay in step. For the captions "A|B" the keys
// become ProdCode|ProdName|SKUVal0|SKUVal1|CurStock|UnitName and the types 1|1|1|1|0|1, where the
// 0 belongs to the stock.
void CProdDateLimitDlg::ExportColumns(const CString& skuCaptions, CString& captions, CString& keys, CString& types)
{
    CStringArray names;
    if (!skuCaptions.IsEmpty()) CUtil::splitString(skuCaptions, '|', names);
    CString skuKeys, skuTypes;
    for (int i = 0; i < names.GetSize(); ++i) {
        CString key;
        key.Format(L"SKUVal%d|", i);
        skuKeys += key;
        skuTypes += L"1|";
    }
    // Without SKU captions no empty caption is left between the name and
    // the stock: every caption keeps its own column.
    captions = L"货品条码|货品名称|" + (skuCaptions.IsEmpty() ? CString() : skuCaptions + L"|") + L"当前库存|单位";
    keys = L"ProdCode|ProdName|" + skuKeys + L"CurStock|UnitName";
    types = L"1|1|" + skuTypes + L"0|1";
}

void CProdDateLimitDlg::ExportRows()
{
    if (!CRptCenterBLL::BeginCommand(this, L"031002", false)) return;
    if (m_strSql.IsEmpty()) {
        CRptCenterBLL::ToolTip(this, L"请点击查询按钮，先查询有效的数据再进行导出！");
        return;
    }
    CString captions, keys, types;
    ExportColumns(CUtil::GetMemoryValue(L"SKUVAL"), captions, keys, types);
    // Has to come before the message, whose two parameters are 0 and carry none of this.
    CPrintDBAdapter::GetInstance()->SetQuickExportInfo(captions, keys, types, m_strSql);
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5037, 0, 0);
}

void CProdDateLimitDlg::ReleaseRows()
{
    // m_strSql is left as it is, so an export after this still uses the last statement.
    m_list.DeleteAllItems();
    m_list.Invalidate();
}
