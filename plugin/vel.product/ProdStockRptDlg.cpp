/*
 * Lists the stock movements that match the filters and lets the user add, open, delete, export or
 * print them. OnInitDialog makes the filters, the tool bar and the list; OnBtnQuery rebuilds the
 * rows and totals from the filters as they stand. Zero-width columns hold the ID and FileKey of a
 * row, and the row actions and printing read them back from there, so the list itself is the
 * shared state. Adding and opening go through CProdStockEditDlg, deleting through a transaction,
 * and the list is queried again afterwards if something may have changed.
 */
#include "ProdStockRptDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PrintDBAdapter.h"
#include "ProdStockEditDlg.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelProductApp.h"

#include <cwchar>

using namespace vel::product;

namespace {

// Headers and widths are both indexed by column number and must be kept in step. A repeated header
// belongs to a pair of columns that OnBtnQuery joins into one cell.
const wchar_t* const kRptHeaders[CProdStockRptDlg::COL_COUNT_ALL] = {
    L"行号", L"选择", L"货品名称", L"货品名称", L"类别", L"日期", L"关联客户/单号", L"关联客户/单号", L"出库",
    L"入库", L"价格", L"员工", L"备注", L"操作", L"操作", L"ID", L"FileKey"};
// Fractions of the page width, adding up to 0.98. The zeros are the second columns of the joined
// pairs and the two key columns at the end, which hold data without being seen.
const double kRptWidths[CProdStockRptDlg::COL_COUNT_ALL] = {0.05, 0.05, 0.14, 0,    0.1,  0,    0.13, 0, 0.08,
                                                            0.08, 0.08, 0.08, 0.11, 0.04, 0.04, 0,    0};
// The texts go into the query as they are, so they have to equal the kinds that CProdStockEditDlg
// stores.
const wchar_t* const kRptOfferedKinds[] = {L"库存盘盈", L"库存盘亏", L"借货出库", L"还货入库", L"消耗出库", L"报废出库"};
const COLORREF kRptText = RGB(60, 60, 60);
const wchar_t kRptReport[] = L"其他出入库";

CString RptDay(CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

} // namespace

CProdStockRptDlg::CProdStockRptDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelToolBar::MSG_COMMAND, &CProdStockRptDlg::OnToolbarCmd);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdStockRptDlg::OnListLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CProdStockRptDlg::OnListDblClk);
    MapMessage(CVelSelectWnd::MSG_PICK, &CProdStockRptDlg::OnSelectDone);
    MapCommand(IDC_QUERY, &CProdStockRptDlg::OnBtnQuery);
}

CProdStockRptDlg::~CProdStockRptDlg()
{
    // Destroys the window while the child control members and this class's PostNcDestroy are still
    // there; in the base destructor both would already be gone.
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CProdStockRptDlg::GetTemplate() const
{
    // A child window without a frame, as it is a page inside another window. The selectors, dates,
    // tool bar and list are not in the template and are made in OnInitDialog.
    DialogTemplate t = PixelTemplate(1000, 640, WS_CHILD | WS_CLIPCHILDREN);
    AddControl(t, L"STATIC", L"类型：", IDC_KIND_LABEL, CRect(5, 10, 45, 35), SS_CENTERIMAGE);
    AddControl(t, L"STATIC", L"客户：", IDC_CUST_LABEL, CRect(168, 10, 208, 35), SS_CENTERIMAGE);
    AddControl(t, L"STATIC", L"货品：", IDC_PROD_LABEL, CRect(332, 10, 372, 35), SS_CENTERIMAGE);
    AddControl(t, L"STATIC", L"日期：", IDC_DATE_LABEL, CRect(516, 10, 556, 35), SS_CENTERIMAGE);
    AddControl(t, L"STATIC", L"至", IDC_TO_LABEL, CRect(652, 10, 668, 35), SS_CENTERIMAGE | SS_CENTER);
    AddControl(t, L"BUTTON", L"查询", IDC_QUERY, CRect(768, 10, 828, 35), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CProdStockRptDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblKind.SubclassDlgItem(IDC_KIND_LABEL, this);
    m_lblCust.SubclassDlgItem(IDC_CUST_LABEL, this);
    m_lblProd.SubclassDlgItem(IDC_PROD_LABEL, this);
    m_lblDate.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_lblTo.SubclassDlgItem(IDC_TO_LABEL, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);

    m_selKinds.Create(this, IDC_KINDS, 2, 0);
    // Several kinds can be picked at once; OnSelectDone turns the picks into the comma list that
    // OnBtnQuery expects.
    m_selKinds.SetListMulSel(1);
    m_selKinds.SetListSize(300, 200);
    CStringArray rows;
    for (const wchar_t* kind : kRptOfferedKinds) rows.Add(CString(kind) + L"|||");
    m_selKinds.SetListData(rows);
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    m_selCust.Create(this, IDC_CUST, 0, 1);
    m_selCust.SetEnableAdd(0);
    CVelGetSelData::GetCustList(db, rows);
    m_selCust.SetListData(rows);
    m_selProd.Create(this, IDC_PROD, 1, 0);
    m_selProd.SetEnableAdd(0);
    CString cond;
    // Leaves out products with bit 16 set in TypeFlag. Bit 128 is not tested here, unlike in the
    // edit form, so this filter can offer products that the form does not.
    cond.Format(L" AND (PEX.TypeFlag&%d)=0", 16);
    CVelGetSelData::GetProdList(db, rows, cond);
    m_selProd.SetListData(rows);

    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_dateFrom.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(556, 10, 650, 35), this, IDC_FROM);
    m_dateTo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(670, 10, 764, 35), this, IDC_TO);
    m_dateFrom.SetFormat(L"yyyy-MM-dd");
    m_dateTo.SetFormat(L"yyyy-MM-dd");
    // The default range runs from the first day of the current month to today.
    m_dateFrom.SetTime(COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0));
    m_dateTo.SetTime(now);

    m_toolbar.Create(CRect(0, 45, 10, 85), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    m_toolbar.AddItem(TOOL_CHECK, L"盘点出入库", L"\\images\\toolbar\\add_red.png", L"盘点出入库", CSize(96, 27), 1, 0, 1);
    m_toolbar.AddItem(TOOL_LEND, L"借还出入库", L"\\images\\toolbar\\add.png", L"借还出入库", CSize(96, 27), 0, 0, 1);
    m_toolbar.AddItem(TOOL_USE, L"消耗领用出库", L"\\images\\toolbar\\add.png", L"消耗领用出库", CSize(105, 27), 0, 0, 1);
    m_toolbar.AddItem(TOOL_MADE, L"成品入库", L"\\images\\toolbar\\add.png", L"成品入库", CSize(105, 27), 0, 0, 1);
    m_toolbar.AddItem(TOOL_EXPORT, L"导出清单", L"\\images\\toolbar\\export.png", L"导出清单", CSize(96, 27), 0, 0, 1);
    m_toolbar.AddItem(TOOL_PRINT, L"打印清单", L"\\images\\toolbar\\print.png", L"打印清单", CSize(96, 27), 0, 0, 1);

    // The list is made after the other children because Layout takes its window as the sign that
    // they all exist.
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 95, 1000, 610), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT_ALL; ++c) {
        const int fmt = c == COL_NO ? LVCFMT_CENTER
                        : (c == COL_OUT || c == COL_IN || c == COL_PRICE) ? LVCFMT_RIGHT
                                                                           : LVCFMT_LEFT;
        // Width 0 is temporary; the Layout call at the end of this method sets the real widths.
        m_list.InsertColumn(c, kRptHeaders[c], fmt, 0);
    }
    m_list.SetItemHeight(38);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);

    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    return TRUE;
}

void CProdStockRptDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Comes last, so the page does nothing more with itself once the application has been told to
    // release it.
    CVelProductApp::Instance().ReleasePage(m_strFuncCode, this);
}

int CProdStockRptDlg::OnHostCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) { return 0; }

BOOL CProdStockRptDlg::PreTranslateMessage(MSG* pMsg)
{
    // Swallows both keys, since a dialog by default answers them with OnOK or OnCancel, which
    // would end a page that should stay open.
    if (IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Returning TRUE tells Windows that the background is dealt with, so no erase comes before
// painting.
BOOL CProdStockRptDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CProdStockRptDlg::Layout(int cx, int cy)
{
    // Size messages can arrive while OnInitDialog is still creating controls. Without the list the
    // other windows may be missing too, so nothing is moved yet.
    if (!m_list.m_hWnd || IsIconic()) return;
    // The dates are a little wider than the other filters give room for:
    // a whole date shows in the module's font.
    m_lblKind.MoveWindow(5, 10, 40, 25);
    m_selKinds.MoveWindow(45, 10, 120, 25);
    m_lblCust.MoveWindow(168, 10, 40, 25);
    m_selCust.MoveWindow(208, 10, 120, 25);
    m_lblProd.MoveWindow(332, 10, 40, 25);
    m_selProd.MoveWindow(372, 10, 140, 25);
    m_lblDate.MoveWindow(516, 10, 40, 25);
    m_dateFrom.MoveWindow(556, 10, 94, 25);
    m_lblTo.MoveWindow(652, 10, 16, 25);
    m_dateTo.MoveWindow(670, 10, 94, 25);
    m_btnQuery.MoveWindow(768, 10, 60, 25);
    m_toolbar.MoveWindow(-2, 45, cx + 2, 40);
    // Leaves 95 above for the filters and tool bar and 30 below: a page height of 640 gives a list
    // height of 515. The lower bound of 0 prevents a negative height in a very small window.
    m_list.MoveWindow(0, 95, cx, std::max(0, cy - 95 - 30));
    // The cast drops fractions: at a width of 1000 the name column gets 140, at 1005 it also gets
    // 140.
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * kRptWidths[c]));
}

void CProdStockRptDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED) Layout(cx, cy);
}

// ---- the list ----------------------------------------------------------------

void CProdStockRptDlg::OnBtnQuery()
{
    WaitCursor wait;
    // Rows are cleared before the query, so a failing query leaves an empty list and not the
    // results of earlier filters.
    m_list.DeleteAllItems();
    CString cust, prod, kinds;
    m_selCust.GetWindowTextW(cust);
    m_selProd.GetWindowTextW(prod);
    m_selKinds.GetWindowTextW(kinds);
    // Turns the comma list into quoted SQL values: 库存盘盈,库存盘亏 becomes '库存盘盈','库存盘亏'. No choice is
    // passed on as an empty text, without quotes.
    if (!kinds.IsEmpty()) {
        kinds.Replace(L",", L"','");
        kinds = L"'" + kinds + L"'";
    }
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    const CString titles = CUtil::GetMemoryValue(L"SKUVAL");
    double in = 0, out = 0;
    int row = 0;
    try {
        CppSQLite3Query q = m_bll.QueryOtherStockRecords(prod, cust, kinds, RptDay(m_dateFrom), RptDay(m_dateTo), L"");
        for (; !q.eof(); q.nextRow(), ++row) {
            auto f = [&q](const wchar_t* name) { return CString(q.getStringField(name, L"")); };
            CString no;
            no.Format(L"%d", row + 1);
            m_list.InsertItem(row, no);
            m_list.SetItemText(row, COL_NO, no);
            m_list.SetItemCheckBox(row, COL_CHECK, L"");
            m_list.SetItemText(row, COL_NAME, f(L"ProdName"));
            const CString prop = CUtil::GetProdSKUValSpeed(f(L"SKUVal"));
            // The product code is added only for a row with a SKUID; otherwise the attribute text
            // stands alone.
            m_list.SetItemText(row, COL_PROP, f(L"SKUID").IsEmpty() ? prop : prop + L" " + f(L"ProdCode"));
            // Lets the name cell reach over the zero-width column beside it; the kind with its
            // date and the customer with the related number are joined the same way below.
            m_list.SetColSpan(row, COL_NAME, COL_PROP);
            const CString kind = f(L"ChangeType");
            m_list.SetItemText(row, COL_KIND, kind);
            m_list.SetItemText(row, COL_DATE, f(L"ChangeDate"));
            m_list.SetColSpan(row, COL_KIND, COL_DATE);
            m_list.SetItemText(row, COL_CUST, f(L"CustName"));
            CString related = f(L"BillCode");
            related.Replace(L"REL-", L"");
            m_list.SetItemText(row, COL_RELATED, related);
            m_list.SetColSpan(row, COL_CUST, COL_RELATED);
            // The kind decides which column is filled and which total grows, so a row shows its
            // count on one side and the other cell stays empty.
            if (CProdStockEditDlg::IsInKind(kind)) {
                const double n = q.getFloatField(L"InCount", 0);
                in += n;
                m_list.SetItemText(row, COL_IN, CUtil::GetFormatString(n, countDot));
            } else {
                const double n = q.getFloatField(L"OutCount", 0);
                out += n;
                m_list.SetItemText(row, COL_OUT, CUtil::GetFormatString(n, countDot));
            }
            m_list.SetItemText(row, COL_PRICE, CUtil::GetFormatString(q.getFloatField(L"Price", 0), priceDot));
            m_list.SetItemText(row, COL_USER, f(L"UserName"));
            m_list.SetItemText(row, COL_REMARK, f(L"Remark"));
            m_list.SetLinkItemText(row, COL_OPEN, L"详细", 1);
            m_list.SetLinkItemText(row, COL_DELETE, L"删除", 1);
            // These two cells are not visible but carry the row's identity: PrintChecked collects
            // the ID, and OnLinkClick uses the FileKey to open or delete the bill.
            m_list.SetItemText(row, COL_ID, f(L"ID"));
            m_list.SetItemText(row, COL_FILEKEY, f(L"FileKey"));
        }
    } catch (CppSQLite3Exception&) {
        // The rows read so far are listed.
    }
    // Cleared even when no row was found, so an empty result does not keep the totals of the query
    // before it.
    m_list.ClearSumList();
    if (row > 0) {
        m_list.SetSumText(COL_NO, L"合计", kRptText, COL_NO, DT_CENTER);
        CString text;
        // The difference is computed by adding, which relies on outgoing counts being negative: 10
        // in and -4 out give 6.
        text.Format(L"入库数量：%s   出库数量：%s    差：%s", CUtil::GetFormatString(in, countDot).GetString(),
                    CUtil::GetFormatString(out, countDot).GetString(),
                    CUtil::GetFormatString(in + out, countDot).GetString());
        m_list.SetSumText(COL_CHECK, text, kRptText, COL_DELETE, DT_LEFT);
    }
    m_list.Invalidate();
}

LRESULT CProdStockRptDlg::OnSelectDone(WPARAM wParam, LPARAM lParam)
{
    // Picks in the customer and product selectors need no work here, because OnBtnQuery reads
    // their window text directly.
    if (static_cast<int>(lParam) != IDC_KINDS || !wParam) return 0;
    const CString text(reinterpret_cast<const wchar_t*>(wParam));
    if (text.IsEmpty()) return 0;
    CStringArray records;
    // Records are separated by ~ and their fields by |, with the kind in the second field. Records
    // with fewer than two fields or a blank kind are skipped.
    CUtil::splitString(text, '~', records);
    CString kinds;
    for (int i = 0; i < records.GetSize(); ++i) {
        CStringArray f;
        CUtil::splitString(records[i], '|', f);
        if (f.GetSize() < 2) continue;
        CString kind = f[1];
        kind.Trim();
        if (kind.IsEmpty()) continue;
        kinds += kind + L",";
    }
    // A comma left at the end would reach the query as an extra empty value, '库存盘盈',''.
    kinds.TrimRight(L',');
    m_selKinds.SetWindowTextW(kinds);
    return 0;
}

// ---- tool bar ------------------------------------------------------------------

void CProdStockRptDlg::NewBill(const wchar_t* szKind)
{
    // The right is checked before the form opens, so a user without it never gets to fill in a
    // bill.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030301")) {
        ToolTip(this, kNoRight);
        return;
    }
    {
        // The empty key makes the form start a new bill; szKind picks the family and the radio
        // button checked at first.
        CProdStockEditDlg dlg(szKind, CString(), this);
        dlg.DoModal();
    }
    // Queries again whatever the form returned: in continuous mode bills may have been saved
    // before the user left with Cancel.
    OnBtnQuery();
}

void CProdStockRptDlg::PrintChecked(int nHostCmd)
{
    // Checks the template first, so no print data is produced for a report that cannot be opened.
    if (!CUtil::CheckRptFileExist(kRptReport)) {
        CString text;
        text.Format(L"您选择的默认打印模板[%s]不存在，请重新选择打印模板！", kRptReport);
        ToolTip(this, text);
        return;
    }
    CString ids;
    for (int r = 0; r < m_list.GetItemCount(); ++r)
        if (m_list.GetCheckbox(r, COL_CHECK) == 1) ids += CellText(r, COL_ID) + L",";
    if (ids.IsEmpty()) {
        ToolTip(this, L"请勾选需要处理的记录！");
        return;
    }
    // Closes the trailing comma: checked rows 12 and 15 give 12,15, and then 12,15,0. It has to
    // follow the empty test above, which would otherwise never be true.
    ids += L"0";
    CStringArray sql;
    if (!m_bll.MakeStockChangePrintData(sql, ids)) {
        ToolTip(this, L"没有需要处理的数据！");
        return;
    }
    // The rows have to be in the print database before the host is called to work with the report.
    if (!CPrintDBAdapter::GetInstance()->ExecSqlList(sql)) {
        ToolTip(this, L"生成打印数据失败！");
        return;
    }
    const CString report = kRptReport;
    // The host receives a plain pointer into the local string, which is valid only until this
    // method returns.
    HostCommand(m_pPluginMain, nHostCmd, reinterpret_cast<INT_PTR>(report.GetString()));
}

LRESULT CProdStockRptDlg::OnToolbarCmd(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    // Passes the first kind of a family; the user can switch to the second one in the form.
    case TOOL_CHECK: NewBill(L"库存盘盈"); break;
    case TOOL_LEND: NewBill(L"借货出库"); break;
    case TOOL_USE: NewBill(L"消耗出库"); break;
    case TOOL_MADE: NewBill(L"成品入库"); break;
    case TOOL_EXPORT: {
        CDBAdapter* db = CDBAdapter::GetInstance();
        // Exporting needs both rights. After that it shares the checks and data of printing and
        // differs in the host command number alone.
        if (!db->CheckPrivilege(L"030304") || !db->CheckPrivilege(L"030305")) {
            ToolTip(this, kNoRight);
            break;
        }
        PrintChecked(123);
        break;
    }
    case TOOL_PRINT: PrintChecked(115); break;
    default: break;
    }
    return 0;
}

// ---- opening and deleting bills ------------------------------------------------------

LRESULT CProdStockRptDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    OnLinkClick(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CProdStockRptDlg::OnListDblClk(WPARAM wParam, LPARAM)
{
    // A double-click anywhere in a row acts like its detail link, with the same range and right
    // checks.
    OnLinkClick(static_cast<int>(wParam), COL_OPEN);
    return 0;
}

bool CProdStockRptDlg::DeleteBill(const CString& strFileKey)
{
    // The stock comes back and the rows go in one step; the delete packet is
    // held back with them and leaves only when both are stored.
    return vel::db::InTransaction([&] {
        if (!m_bll.DeleteOtherStockBill(strFileKey)) return false;
        // A result of 0 makes the step fail, so the delete is not kept without its packet.
        return CVelDataCommon::MakeDelStockChangeFile(strFileKey, 1, CString()) != 0;
    });
}

void CProdStockRptDlg::OnLinkClick(int nRow, int nCol)
{
    // Refuses a row outside the list before its cells are read, as a click need not land on a row.
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    CDBAdapter* db = CDBAdapter::GetInstance();
    // The key is copied out before anything else, since a later OnBtnQuery empties the list it
    // comes from.
    const CString key = CellText(nRow, COL_FILEKEY);
    if (nCol == COL_OPEN) {
        if (!db->CheckPrivilege(L"030302")) {
            ToolTip(this, kNoRight);
            return;
        }
        int result = IDCANCEL;
        {
            CProdStockEditDlg dlg(CellText(nRow, COL_KIND), key, this);
            result = static_cast<int>(dlg.DoModal());
        }
        // The list is read again for IDOK, which the form returns after a save that closes it.
        if (result == IDOK) OnBtnQuery();
        return;
    }
    if (nCol != COL_DELETE) return;
    if (!db->CheckPrivilege(L"030303")) {
        ToolTip(this, kNoRight);
        return;
    }
    // The right is checked before the question, so the user is not asked to confirm something that
    // would then be refused.
    if (!Ask(this, L"您确认要删除这个记录吗？")) return;
    if (!DeleteBill(key)) {
        ToolTip(this, L"删除失败！");
        return;
    }
    OnBtnQuery();
}
