/*
 * Shows one partner's account statement as a child page, with one class serving customers and
 * suppliers. The selector, the range box and the date pickers hold the arguments. OnQuery checks
 * the privilege and RunStatistics fills the list from Query; Export runs Query afresh, and Print
 * refills a print table from SQL built on the same arguments. Neither of those two uses the list's
 * rows, so a changed date reaches an export before the list shows it.
 */
#include "RptAccountCheckingDlg.h"

#include "DBAdapter.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "PrintDBAdapter.h"
#include "RptCenterApp.h"
#include "RptCenterBLL.h"
#include "RptCenterMainDlg.h"
#include "RptPageInputs.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"

#include <algorithm>
#include <cwchar>

using vel::rpt::PickerDate;
using vel::rpt::SelectorText;

namespace statement_page {

struct StatementColumn {
    const wchar_t* customer;
    const wchar_t* supplier;
    int align;
    double share;
};
// RunStatistics addresses these columns by number, so a change of order here must be followed
// there. The shares add up to 0.97: a list 1000 pixels wide gives about 970 to its columns and
// leaves 30 free.
const StatementColumn kStatementColumns[CRptAccountCheckingDlg::COL_COUNT] = {
    {L"行号", L"行号", LVCFMT_CENTER, 0.04},      {L"日期", L"日期", LVCFMT_LEFT, 0.08},
    {L"货品", L"货品", LVCFMT_LEFT, 0.17},        {L"货品", L"货品", LVCFMT_LEFT, 0},
    {L"数量", L"数量", LVCFMT_RIGHT, 0.08},       {L"单价", L"单价", LVCFMT_RIGHT, 0.08},
    {L"金额", L"金额", LVCFMT_RIGHT, 0.10},       {L"折后金额", L"折后金额", LVCFMT_RIGHT, 0.10},
    {L"应收款", L"应付款", LVCFMT_RIGHT, 0.10},   {L"已收款", L"已付款", LVCFMT_RIGHT, 0.10},
    {L"备注", L"备注", LVCFMT_LEFT, 0.12},
};
const COLORREF kStatementTotal = RGB(60, 60, 60);
const COLORREF kStatementRed = RGB(255, 0, 0);

void AddStatementItem(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, DWORD style)
{
    t.items.push_back(DialogItem{cls, text, id, CRect(0, 0, 10, 10), static_cast<DWORD>(WS_CHILD | style), 0});
}

// Parses the database text and formats it anew with two decimals; an empty text has no number to
// parse and counts as 0.
CString StatementMoney(const CString& text) { return CUtil::GetFormatString(std::wcstod(text.GetString(), nullptr), 2); }

} // namespace statement_page

using namespace statement_page;

// Any kind other than 1 makes a customer page. The kind picks headings, privilege codes, query and
// print template, so it has to be known before the window exists.
CRptAccountCheckingDlg::CRptAccountCheckingDlg(int nKind) : CDialog(IDD), m_nKind(nKind)
{
    MapMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, &CRptAccountCheckingDlg::OnPageCommand);
    MapCommand(IDC_QUERY, &CRptAccountCheckingDlg::OnQuery);
    MapCommand(IDC_RANGE, &CRptAccountCheckingDlg::OnRange);
}

DialogTemplate CRptAccountCheckingDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    AddStatementItem(t, L"STATIC", L"", IDC_TITLE, WS_VISIBLE | SS_CENTERIMAGE);
    AddStatementItem(t, L"STATIC", L"", IDC_PARTNER_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    AddStatementItem(t, L"BUTTON", L"时间范围", IDC_RANGE, WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP);
    AddStatementItem(t, L"STATIC", L"日期范围", IDC_DATE_LABEL, SS_CENTERIMAGE);
    AddStatementItem(t, L"STATIC", L"至", IDC_TO_LABEL, SS_CENTERIMAGE);
    AddStatementItem(t, L"BUTTON", L"统计", IDC_QUERY, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

// Attaches the template's controls, then creates those the template lacks. The list comes last
// because OnSize takes its handle as the sign that the page is ready for layout.
BOOL CRptAccountCheckingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblTitle.SubclassDlgItem(IDC_TITLE, this);
    m_lblTitle.SetTextFont(CVelRptCenterApp::Get().TitleFont());
    m_lblTitle.SetWindowTextW(IsSupplier() ? L"【 供应商对账单 】" : L"【 客户对账单 】");
    m_lblPartner.SubclassDlgItem(IDC_PARTNER_LABEL, this);
    m_lblPartner.SetWindowTextW(IsSupplier() ? L"供应商" : L"客户");
    m_lblDate.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_lblTo.SubclassDlgItem(IDC_TO_LABEL, this);
    m_chkRange.SubclassDlgItem(IDC_RANGE, this);
    m_chkRange.SetCheck(0);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);

    m_selPartner.Create(this, IDC_PARTNER, 0, 1);
    m_selPartner.SetEnableAdd(0);
    CStringArray rows;
    CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows, IsSupplier() ? L" And CustType=2 " : nullptr);
    m_selPartner.SetListData(rows);
    m_selPartner.SetListSize(300, 250);

    m_from.Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, 100, 25), this, IDC_FROM);
    m_to.Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, 100, 25), this, IDC_TO);
    vel::rpt::StartOfMonth(m_from);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 100, 100), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT; ++c)
        m_list.InsertColumn(c, IsSupplier() ? kStatementColumns[c].supplier : kStatementColumns[c].customer, kStatementColumns[c].align, 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(1, 24);
    CRect rc;
    GetClientRect(&rc);
    // OnSize ignores a size that comes before the list exists, so the first layout is asked for by
    // hand.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CRptAccountCheckingDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType == SIZE_MINIMIZED || !m_list.GetSafeHwnd()) return;
    Layout();
    // The list starts right under the 69-pixel band OnPaint draws and ends 25 pixels above the
    // bottom: a height of 600 gives 506. The max avoids a negative height on a page shorter than
    // 94.
    m_list.MoveWindow(0, 69, cx, std::max(0, cy - 69 - 25));
    CRect rc;
    m_list.GetClientRect(&rc);
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kStatementColumns[c].share));
    Invalidate();
}

// Has to run whenever the range box changes, because the query button moves to make room for the
// dates: it sits at 315 without them and at 315 + 287 = 602 with them.
void CRptAccountCheckingDlg::Layout()
{
    const int y = 36, h = 25;
    m_lblTitle.MoveWindow(10, 4, 300, 28);
    m_lblPartner.MoveWindow(10, y, 45, h);
    m_selPartner.MoveWindow(57, y, 160, h);
    m_chkRange.MoveWindow(227, y + 2, 80, 21);
    const bool range = m_chkRange.GetCheck() != 0;
    int x = 315;
    if (range) {
        m_lblDate.MoveWindow(x, y, 55, h);
        m_from.MoveWindow(x + 57, y, 100, h);
        m_lblTo.MoveWindow(x + 159, y, 16, h);
        m_to.MoveWindow(x + 177, y, 100, h);
        x += 287;
    }
    for (CWnd* w : std::initializer_list<CWnd*>{&m_lblDate, &m_from, &m_lblTo, &m_to})
        w->ShowWindow(range ? SW_SHOW : SW_HIDE);
    m_btnQuery.MoveWindow(x, y, 80, h);
}

void CRptAccountCheckingDlg::OnRange()
{
    Layout();
    Invalidate();
}

// OnEraseBkgnd leaves the background alone, so the entire client area is painted here, first white
// and then the band. mem is declared after dc and so destroyed before it, while dc is still valid.
void CRptAccountCheckingDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CRptCenterBLL::PaintPageTop(mem, rc, 69);
}

// Enter queries whichever control of the page has the focus, and Escape is swallowed. Returning
// TRUE keeps both keys from the control and from the dialog's default handling.
BOOL CRptAccountCheckingDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        if (pMsg->wParam == VK_RETURN) OnQuery();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

bool CRptAccountCheckingDlg::PartnerName(CString& strName)
{
    strName = SelectorText(m_selPartner);
    if (!strName.IsEmpty()) return true;
    CRect rc;
    m_selPartner.GetWindowRect(&rc);
    ::ShowPopupTips(IsSupplier() ? L"请选择供应商！" : L"请选择客户！", this, rc.left + 15, rc.top + 10,
                    static_cast<ARROW_DIRECTION>(16), L"", 2000);
    return false;
}

// Reads the controls at the moment of the call, not what the list was filled from. Both dates are
// passed even with the range off; the flag tells the report class whether they count.
CppSQLite3Query CRptAccountCheckingDlg::Query()
{
    const CString name = SelectorText(m_selPartner);
    const bool range = m_chkRange.GetCheck() != 0;
    CRptCenterBLL bll;
    return IsSupplier() ? bll.GetAccountCheckingBySupplier(name, range, PickerDate(m_from), PickerDate(m_to))
                        : bll.GetAccountCheckingByCust(name, range, PickerDate(m_from), PickerDate(m_to));
}

void CRptAccountCheckingDlg::OnQuery()
{
    vel::rpt::WaitCursor wait;
    // BeginCommand has already told the user of a refusal. RunStatistics makes no such check, so
    // its callers have to.
    if (!CRptCenterBLL::BeginCommand(this, IsSupplier() ? L"020601" : L"010801")) return;
    RunStatistics();
}

// Fills the list row by row and adds up the totals on the way. Redrawing is off meanwhile, and
// each return path has to switch it on again or the list would stay frozen.
void CRptAccountCheckingDlg::RunStatistics()
{
    m_list.SetRedraw(FALSE);
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    CString name;
    if (!PartnerName(name)) {
        m_list.SetRedraw(TRUE);
        return;
    }
    double charged = 0, paid = 0;
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    int n = 0;
    try {
        CppSQLite3Query q = Query();
        if (!q.isNull()) {
            const int fCode = q.fieldIndex(L"SaleCode"), fDate = q.fieldIndex(L"BillDate"),
                      fContent = q.fieldIndex(L"SaleContent"), fProd = q.fieldIndex(L"ProdCode"),
                      fSku = q.fieldIndex(L"SKUVal"), fCount = q.fieldIndex(L"SaleShowCount"),
                      fUnit = q.fieldIndex(L"UnitName"), fPrice = q.fieldIndex(L"SaleDiscountPrice"),
                      fBill = q.fieldIndex(L"BillAmount"), fDis = q.fieldIndex(L"DiscountAmount"),
                      fOwe = q.fieldIndex(L"OweAmount"), fGet = q.fieldIndex(L"GetAmount"),
                      fRemark = q.fieldIndex(L"Remark");
            for (; !q.eof(); q.nextRow(), ++n) {
                const CString code = q.getStringField(fCode);
                // SaleCode tells the kind of row; a code other than these three is taken as a bill
                // line. The kind decides the cells: lines get quantity and price, payments no bill
                // amount, and only charges and opening rows the discounted and owed amounts.
                const bool charge = code == L"XSD", payment = code == L"SKD", opening = code == L"QCD";
                const bool line = !charge && !payment && !opening;
                CString prod = q.getStringField(fProd), sku = q.getStringField(fSku);
                sku.Trim();
                if (!sku.IsEmpty()) prod = CUtil::GetProdSKUValSpeed(sku) + L" " + prod;
                m_list.InsertItem(n, std::to_wstring(n + 1).c_str());
                m_list.SetItemText(n, 1, q.getStringField(fDate));
                m_list.SetItemText(n, 2, q.getStringField(fContent));
                m_list.SetItemText(n, 3, prod);
                m_list.SetColSpan(n, 2, 3);
                if (line) {
                    m_list.SetItemText(n, 4, CUtil::GetFormatString(q.getFloatField(fCount, 0.0), countDot) +
                                                 q.getStringField(fUnit));
                    m_list.SetItemText(n, 5, CUtil::GetFormatString(q.getFloatField(fPrice, 0.0), priceDot));
                }
                if (!payment) m_list.SetItemText(n, 6, StatementMoney(q.getStringField(fBill)));
                if (charge || opening) {
                    m_list.SetItemText(n, 7, StatementMoney(q.getStringField(fDis)));
                    m_list.SetItemText(n, 8, StatementMoney(q.getStringField(fOwe)));
                }
                if (!line) m_list.SetItemText(n, 9, StatementMoney(q.getStringField(fGet)));
                m_list.SetItemText(n, 10, q.getStringField(fRemark));
                // Only charge rows add to charged, and charge and payment rows to paid; bill lines
                // and opening rows are shown without being summed.
                if (charge) {
                    charged += q.getFloatField(fDis, 0.0);
                    paid += q.getFloatField(fGet, 0.0);
                    for (int c = 0; c < COL_COUNT; ++c) {
                        // Setting a cell's colours needs its text as well, so it is read back
                        // first. Blank cells are included, which gives the row an unbroken
                        // background.
                        const CString text = m_list.GetItemText(n, c);
                        m_list.SetItemText(n, c, text, c == 8 ? kOwedText : kChargeText, kChargeBack);
                    }
                } else if (payment) {
                    paid += q.getFloatField(fGet, 0.0);
                    m_list.SetItemText(n, 9, m_list.GetItemText(n, 9), kPaidText, kChargeBack);
                }
            }
        }
    } catch (CppSQLite3Exception& e) {
        // What was read stays; the totals are not set.
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
        CRptCenterBLL::ToolTip(this, e.errorMessage());
        m_list.SetRedraw(TRUE);
        return;
    }
    CString text;
    m_list.SetSumText(0, L"合计", kStatementTotal, 0, DT_CENTER);
    text.Format(L"%.02lf", charged);
    m_list.SetSumText(8, text, kOwedText, 0, DT_RIGHT);
    text.Format(L"%.02lf", paid);
    m_list.SetSumText(9, text, kPaidText, 0, DT_RIGHT);
    // A charge of 100 with 30 paid at once and a later payment of 50 gives charged 100 and paid
    // 80, so the cell reads 欠：20.00.
    text.Format(L"欠：%.02lf", charged - paid);
    m_list.SetSumText(10, text, kStatementRed, 0, DT_RIGHT);
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
}

// For CMD_ARGUMENT lParam points to a zero-terminated wide text that must stay valid during the
// call. A null pointer or an unknown command is ignored, and the answer is 0 regardless.
LRESULT CRptAccountCheckingDlg::OnPageCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == CRptCenterMainDlg::CMD_EXPORT) Export();
    else if (wParam == CRptCenterMainDlg::CMD_PRINT) Print(false);
    else if (wParam == CRptCenterMainDlg::CMD_PREVIEW) Print(true);
    else if (wParam == CRptCenterMainDlg::CMD_ARGUMENT && lParam) OpenWith(reinterpret_cast<const wchar_t*>(lParam));
    return 0;
}

// Export has a privilege code of its own. Captions, keys and formats are parallel lists, so a
// column added to one needs an entry in the other two: eleven entries with the SKU column, ten
// without.
void CRptAccountCheckingDlg::Export()
{
    if (!CRptCenterBLL::BeginCommand(this, IsSupplier() ? L"020602" : L"010802")) return;
    CString name;
    if (!PartnerName(name)) return;
    const CString title = name + L"对账单";
    const CString sku = CUtil::GetMemoryValue(L"SKUVAL");
    try {
        CppSQLite3Query q = Query();
        if (!sku.IsEmpty())
            CUtil::WriteExcelForSKU(title, q, L"日期,货品条码,货品名称,[SKU],数量,单价,金额,折后金额,应收款,已收款,备注",
                                    L"BillDate,ProdCode,SaleContent,SKUVal,SaleShowCount,SaleDiscountPrice,BillAmount,"
                                    L"DiscountAmount,OweAmount,GetAmount,Remark",
                                    L"-1,-1,-1,-1,8,8,8,8,8,8,-1", sku);
        else
            CUtil::WriteExcel(title, q, L"日期,货品条码,货品名称,数量,单价,金额,折后金额,应收款,已收款,备注",
                              L"BillDate,ProdCode,SaleContent,SaleShowCount,SaleDiscountPrice,BillAmount,DiscountAmount,"
                              L"OweAmount,GetAmount,Remark",
                              L"-1,-1,-1,8,8,8,8,8,8,-1");
    } catch (CppSQLite3Exception&) {
    }
}

void CRptAccountCheckingDlg::Print(bool bPreview)
{
    const CString report = ReportName();
    // Checked here because spec.missingTemplate stays empty, and the shared Print then makes no
    // template check.
    if (!CUtil::CheckRptFileExist(report)) {
        CString text;
        text.Format(L"您选择的默认打印模板[%s]不存在，请重新选择打印模板！", report.GetString());
        CRptCenterBLL::ToolTip(this, text);
        return;
    }
    CString name;
    if (!PartnerName(name)) return;
    CRptCenterBLL::PrintSpec spec;
    spec.report = report;
    spec.preview = bPreview;
    spec.emptyTip = L"没有打印数据！";
    spec.direct = true;
    const bool range = m_chkRange.GetCheck() != 0;
    // The function below captures these by reference, which holds because Print runs it before
    // returning.
    const CString from = PickerDate(m_from), to = PickerDate(m_to);
    // A statement without rows prints nothing: the table would still hold the last partner's rows.
    CRptCenterBLL::Print(this, spec, [&] {
        CRptCenterBLL bll;
        const std::vector<CString> sql = bll.AccountCheckingPrintSql(IsSupplier(), name, range, from, to);
        if (sql.empty()) return false;
        CStringArray statements;
        for (const CString& s : sql) statements.Add(s);
        return CPrintDBAdapter::GetInstance()->ExecSqlList(statements) != FALSE;
    });
}

// Takes a text of the form name|flag|from|to and queries at once. Fewer than four parts are
// ignored, further ones are not read, and a flag other than 1 leaves the range box and dates as
// they are.
void CRptAccountCheckingDlg::OpenWith(const CString& strArgument)
{
    std::vector<CString> parts;
    int start = 0;
    // For "A|0|x|y" the bars at 1, 3 and 5 yield "A", "0" and "x" and leave start at 6; the push
    // after the loop adds the rest, "y".
    for (int bar = strArgument.Find(L'|'); bar >= 0; bar = strArgument.Find(L'|', start)) {
        parts.push_back(strArgument.Mid(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(strArgument.Mid(start));
    if (parts.size() <= 3) return;
    m_selPartner.SetWindowTextW(parts[0]);
    if (parts[1] == L"1") {
        m_chkRange.SetCheck(1);
        vel::rpt::SetPickerDate(m_from, parts[2]);
        vel::rpt::SetPickerDate(m_to, parts[3]);
        OnRange();
    }
    OnQuery();
}
