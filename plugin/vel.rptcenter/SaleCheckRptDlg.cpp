/*
 * Lists the sale lines of a date range with their settlement prices and totals, exports them, and
 * submits them to the mobile-report service. A query empties the list, checks the range, packs the
 * rows read into m_lines, m_texts and m_skuTexts, and gives the list a callback into MakeRow,
 * which unpacks one line when asked. The list therefore depends on those three members: they may
 * change only while it holds no rows. Export and submission go back to the BLL with the dates now
 * in the pickers and do not use the kept lines.
 */
#include "SaleCheckRptDlg.h"

#include "DBAdapter.h"
#include "PluginMain.h"
#include "RptCenterApp.h"
#include "RptCenterBLL.h"
#include "RptCenterMainDlg.h"
#include "RptPageKit.h"
#include "FixedDigits.h"
#include "Util.h"
#include "Utf8Into.h"
#include "VelControlApi.h"
#include "VelListCtrlData.h"

#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Bill and date share one caption, and so do name and code: MakeRow joins each pair into one cell
// with a column span. The second column of a pair has width 0 in kSettleWidths, so headers, widths
// and formats must stay in the order of the COL_ enum.
const wchar_t* const kSettleHeaders[CSaleCheckRptDlg::COL_COUNT_ALL] = {
    L"行号", L"销售单", L"销售单", L"货品名称", L"货品名称", L"销售数量", L"单位",
    L"销售价格", L"销售金额", L"结算价格", L"结算金额", L"", L""};
// Fractions, not pixels; they add up to 0.97.
const double kSettleWidths[CSaleCheckRptDlg::COL_COUNT_ALL] = {0.04, 0.10, 0, 0.28, 0, 0.10, 0.05,
                                                               0.10, 0.10, 0.10, 0.10, 0, 0};
const int kSettleFormats[CSaleCheckRptDlg::COL_COUNT_ALL] = {
    LVCFMT_CENTER, LVCFMT_LEFT,  LVCFMT_LEFT,  LVCFMT_LEFT,  LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER,
    LVCFMT_RIGHT,  LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_LEFT, LVCFMT_LEFT};
// The report lists' usual row colours.
constexpr COLORREF kRowText = RGB(60, 60, 60), kRowBack = RGB(252, 252, 252);
// Compared with the difference between the two dates: 1 January to 2 March of a common year is 60
// and passes, 3 March is 61 and is refused. The tip in CheckedRange spells the number out, so
// change both together.
constexpr int kSettleMaxDays = 60;
// The message in OnBnClickedSubmit names the 30 minutes in its text as well.
constexpr double kSettleWaitMinutes = 30;

CString SettleDay(CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

// Drops the time of day. The end picker starts with the current time and the start picker with
// midnight; without this, two pickers on the same day could compare as reversed, and the day count
// would depend on the hour.
COleDateTime DayOf(CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0);
}

// Asked for anew by query, export and submission, each of which passes it on to its BLL call; the
// dialog keeps no copy.
CString SettlePrice() { return CDBAdapter::GetInstance()->GetSysSetting(L"SaleCheckRptPrice", L"1"); }

} // namespace

CSaleCheckRptDlg::CSaleCheckRptDlg(CRptCenterMainDlg*) : CDialog(IDD)
{
    MapMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, &CSaleCheckRptDlg::OnReportCommand);
    MapCommand(IDC_QUERY, &CSaleCheckRptDlg::OnQuery);
    MapCommand(IDC_SUBMIT, &CSaleCheckRptDlg::OnBnClickedSubmit);
}

// The window has to go while the child controls, which are members, still exist; they are
// destroyed right after this body.
CSaleCheckRptDlg::~CSaleCheckRptDlg()
{
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CSaleCheckRptDlg::GetTemplate() const
{
    DialogTemplate t = vel::rpt::PageTemplate();
    vel::rpt::AddPageItem(t, L"STATIC", L"【销售结算报表 】", IDC_TITLE, WS_VISIBLE);
    vel::rpt::AddPageItem(t, L"STATIC", L"日期范围", IDC_RANGE_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    vel::rpt::AddPageItem(t, L"STATIC", L"至", IDC_TO_LABEL, WS_VISIBLE | SS_CENTERIMAGE | SS_CENTER);
    vel::rpt::AddPageItem(t, L"BUTTON", L"统计(&Q)", IDC_QUERY, WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP);
    vel::rpt::AddPageItem(t, L"BUTTON", L"提交结算报表", IDC_SUBMIT, WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CSaleCheckRptDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblTitle.SubclassDlgItem(IDC_TITLE, this);
    m_lblTitle.SetTextFont(CVelRptCenterApp::Get().TitleFont());
    m_lblRange.SubclassDlgItem(IDC_RANGE_LABEL, this);
    m_lblTo.SubclassDlgItem(IDC_TO_LABEL, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);
    m_btnSubmit.SubclassDlgItem(IDC_SUBMIT, this);

    m_dateFrom.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(70, 35, 170, 62), this, IDC_FROM);
    m_dateTo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(192, 35, 292, 62), this, IDC_TO);
    m_dateFrom.SetFormat(L"yyyy-MM-dd");
    m_dateTo.SetFormat(L"yyyy-MM-dd");
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // The range starts as the current month up to now, so opened on 17 May it runs from 1 to 17
    // May and is well inside the limit.
    m_dateFrom.SetTime(COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0));
    m_dateTo.SetTime(now);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, 72, 1000, 570), this,
                  IDC_LIST);
    // Inserted with width 0; the Layout call at the end of this method gives the columns their
    // real widths.
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.InsertColumn(c, kSettleHeaders[c], kSettleFormats[c], 0);
    vel::rpt::SetUpPlainList(m_list, true);

    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    return TRUE;
}

void CSaleCheckRptDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED) Layout(cx, cy);
}

void CSaleCheckRptDlg::Layout(int cx, int cy)
{
    // A size message can arrive before OnInitDialog has made the controls. The list is created
    // last, so once it has a window the others have theirs too.
    if (!m_list.GetSafeHwnd()) return;
    const int y = 35, h = 27;
    m_lblTitle.MoveWindow(10, 5, cx - 20, 20);
    m_lblRange.MoveWindow(10, y, 60, h);
    m_dateFrom.MoveWindow(70, y, 100, h);
    m_lblTo.MoveWindow(174, y, 18, h);
    m_dateTo.MoveWindow(192, y, 100, h);
    m_btnQuery.MoveWindow(302, y, 80, h);
    m_btnSubmit.MoveWindow(cx - 110, y, 100, h);
    // The list starts below the control row at 72 and leaves 30 pixels free at the bottom: a
    // client height of 600 gives it 498.
    vel::rpt::PlaceList(m_list, 72, cx, cy - 72 - 30, kSettleWidths, COL_COUNT_ALL);
}

void CSaleCheckRptDlg::OnPaint()
{
    vel::rpt::PaintPage(this);
}

// Takes Return and Escape before the dialog's own key handling would turn them into OK and Cancel.
// Return runs OnQuery, so the command check there still applies; Escape does nothing.
BOOL CSaleCheckRptDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        if (pMsg->wParam == VK_RETURN) OnQuery();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Both texts are written only on success; after a refusal the caller must stop, since the user has
// already been told and the strings are unset.
bool CSaleCheckRptDlg::CheckedRange(CString& strFrom, CString& strTo)
{
    const COleDateTime from = DayOf(m_dateFrom), to = DayOf(m_dateTo);
    if (from > to) {
        CRptCenterBLL::ToolTip(this, L"时间范围选择有误，开始日期不能大于截止日期！");
        return false;
    }
    if ((to - from).GetDays() > kSettleMaxDays) {
        CRptCenterBLL::ToolTip(this, L"销售结算报表日期范围不能超过60天，请减少时间范围！");
        return false;
    }
    strFrom = SettleDay(m_dateFrom);
    strTo = SettleDay(m_dateTo);
    return true;
}

void CSaleCheckRptDlg::OnQuery()
{
    if (!CRptCenterBLL::BeginCommand(this, L"040501")) return;
    QueryReport();
}

// Does the work of OnQuery without its command check, so a direct caller has to settle that first.
// The old rows and totals are dropped before the range is checked: a refused range leaves an empty
// report, not old rows under new dates.
void CSaleCheckRptDlg::QueryReport()
{
    vel::rpt::CWaitCursorScope wait;
    m_list.SetRedraw(FALSE);
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    m_list.SetRedraw(TRUE);
    m_lines.clear();
    m_texts.clear();
    m_skuTexts.clear();
    const CString choice = SettlePrice();
    CString from, to;
    if (!CheckedRange(from, to)) return;
    m_countDot = CUtil::GetCountDecimalDot();
    m_priceDot = CUtil::GetPriceDecimalDot();
    double count = 0, sale = 0, check = 0;
    using B = CRptCenterBLL;
    // strtod needs a closing zero, which a string_view does not promise. Up to 63 characters are
    // copied to the stack buffer with a zero added, longer ones go through a std::string, and an
    // empty field counts as 0.
    const auto num = [](std::string_view v) {
        char buf[64];
        if (v.empty() || v.size() >= sizeof buf) return v.empty() ? 0.0 : std::strtod(std::string(v).c_str(), nullptr);
        v.copy(buf, v.size());
        buf[v.size()] = 0;
        return std::strtod(buf, nullptr);
    };
    // The zero ends each text for MakeRow, so a text must not contain a zero byte itself: the
    // texts after it in that line would be read from the wrong place.
    const auto keep = [this](std::string_view utf8) {
        m_texts += utf8;
        m_texts += '\0';
    };
    // A SKU value's readable text, made once for each value.
    std::unordered_map<std::string, uint32_t> skuTexts;
    std::wstring sku;
    const bool read = B::ReadSaleCheckRows(choice, from, to, [&](const B::SaleCheckRow& f) {
        // The offset is taken before the keep calls below append anything, so it points at the
        // bill code, the first of the line's five texts.
        Line line{static_cast<uint32_t>(m_texts.size()), kNoSku, num(f[B::SC_PROD_COUNT]), num(f[B::SC_SALE_PRICE]),
                  num(f[B::SC_SALE_AMOUNT]), num(f[B::SC_CHECK_PRICE]), num(f[B::SC_CHECK_AMOUNT])};
        keep(f[B::SC_BILL_CODE]);
        keep(f[B::SC_BILL_DATE]);
        keep(f[B::SC_PROD_NAME]);
        keep(f[B::SC_PROD_CODE]);
        keep(f[B::SC_UNIT_NAME]);
        const std::string_view skuID = f[B::SC_SKU_ID];
        // An empty or "0" SKU ID means a product without SKU; the line keeps kNoSku and MakeRow
        // shows the code alone.
        if (!skuID.empty() && skuID != "0") {
            // The number offered is the index the next emplace_back will fill, and it is stored
            // only if the value is new. Lines with the values A, B, A get 0, 1, 0, and the
            // conversion runs twice, not three times.
            auto [it, added] = skuTexts.try_emplace(std::string(f[B::SC_SKU_VAL]), static_cast<uint32_t>(m_skuTexts.size()));
            if (added) {
                vel::Utf8ToWideInto(f[B::SC_SKU_VAL], sku);
                m_skuTexts.emplace_back(CUtil::GetProdSKUValSpeed(CString(sku.c_str())).GetString());
            }
            line.sku = it->second;
        }
        m_lines.push_back(line);
        // Summed while reading, because the list makes its rows on demand and could not supply
        // totals without building them all.
        count += line.count;
        sale += line.amount;
        check += line.checkAmount;
    });
    if (!read) {
        // A read that failed half-way shows nothing rather than part of the range.
        m_lines.clear();
        m_texts.clear();
        m_skuTexts.clear();
        m_list.Invalidate();
        return;
    }
    m_list.SetRedraw(FALSE);
    // The callback reads m_lines through this, so the lines must outlive the rows in the list.
    // With no lines no source is set, and the totals below show zeros.
    if (!m_lines.empty()) m_list.SetRowSource(static_cast<int>(m_lines.size()), [this](int i) { return MakeRow(i); });
    const COLORREF text = RGB(60, 60, 60);
    CString s;
    m_list.SetSumText(COL_NO, L"合计", text, COL_NO, DT_CENTER);
    m_list.SetSumText(COL_COUNT, CUtil::GetFormatString(count, m_countDot), text, COL_COUNT, DT_RIGHT);
    s.Format(L"%.02lf", sale);
    m_list.SetSumText(COL_AMOUNT, s, text, COL_AMOUNT, DT_RIGHT);
    s.Format(L"%.02lf", check);
    m_list.SetSumText(COL_CHECK_AMOUNT, s, text, COL_CHECK_AMOUNT, DT_RIGHT);
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
}

// Index counts from 0 and must be below m_lines.size(); it is not checked here. The shown row
// number is index + 1.
CVelListRow CSaleCheckRptDlg::MakeRow(int index) const
{
    const Line& line = m_lines[static_cast<size_t>(index)];
    CVelListCtrlData r(COL_COUNT_ALL);
    std::wstring cell;
    wchar_t no[16];
    std::swprintf(no, std::size(no), L"%d", index + 1);
    r.InsertItem(0, L"", kRowText, kRowBack);
    r.SetItemText(0, COL_NO, no, kRowText, kRowBack);
    // The kept texts in the order QueryReport wrote them.
    const char* at = m_texts.data() + line.texts;
    // Steps through the line's texts: for a bill code of 8 bytes, at moves on by 9, past the zero,
    // to the date. Each call uses up one text, so the calls must follow the order of the keep
    // calls.
    const auto next = [&at] {
        const std::string_view text(at);
        at += text.size() + 1;
        return text;
    };
    const auto put = [&](int col, std::string_view utf8) {
        vel::Utf8ToWideInto(utf8, cell);
        r.SetItemText(0, col, cell.c_str(), kRowText, kRowBack);
    };
    const auto putNumber = [&](int col, double value, int dot) {
        cell.clear();
        vel::AppendFixed(cell, value, dot);
        r.SetItemText(0, col, cell.c_str(), kRowText, kRowBack);
    };
    put(COL_BILL, next());
    put(COL_DATE, next());
    put(COL_NAME, next());
    // Taken out before the branch, so that the unit comes next whether or not the line has a SKU.
    const std::string_view code = next();
    if (line.sku != kNoSku) {
        std::wstring wide;
        vel::Utf8ToWideInto(code, wide);
        cell = m_skuTexts[line.sku];
        cell += L' ';
        cell += wide;
        r.SetItemText(0, COL_CODE, cell.c_str(), kRowText, kRowBack);
    } else {
        put(COL_CODE, code);
    }
    putNumber(COL_COUNT, line.count, m_countDot);
    put(COL_UNIT, next());
    putNumber(COL_PRICE, line.price, m_countDot);
    putNumber(COL_AMOUNT, line.amount, m_priceDot);
    putNumber(COL_CHECK_PRICE, line.checkPrice, m_priceDot);
    putNumber(COL_CHECK_AMOUNT, line.checkAmount, m_priceDot);
    r.SetColSpan(0, COL_BILL, COL_DATE);
    r.SetColSpan(0, COL_NAME, COL_CODE);
    return r.GetData();
}

// Reads the data again rather than writing out m_lines, which lack the customer name. The file
// thus follows the pickers even if the list still shows another range.
void CSaleCheckRptDlg::Export()
{
    if (!CRptCenterBLL::BeginCommand(this, L"040502")) return;
    CString from, to;
    if (!CheckedRange(from, to)) return;
    const CString choice = SettlePrice();
    CRptCenterBLL::ExportSpec spec;
    spec.title.Format(L"销售结算报表【%s-%s】", from.GetString(), to.GetString());
    spec.sku = true;
    spec.emptyTip = L"没有需要导出的数据！";
    // Captions, keys and formats belong together by position, ten of each in both branches; a
    // column added to one string must be added to the other two.
    if (!CUtil::GetMemoryValue(L"SKUVAL").IsEmpty()) {
        // The SKU columns take the sale price's place.
        spec.captions = L"单据编号,单据日期,客户名称,货品条码,货品名称,[SKU],销售数量,销售金额,结算价格,结算金额";
        spec.keys = L"BillCode,BillDate,CustName,ProdCode,ProdName,SKUVal,ProdCount,SaleAmount,CheckPrice,CheckAmount";
        spec.formats = L"-1,-1,-1,-1,-1,-1,8,8,8,8";
    } else {
        spec.captions = L"单据编号,单据日期,客户名称,货品条码,货品名称,销售数量,销售价格,销售金额,结算价格,结算金额";
        spec.keys = L"BillCode,BillDate,CustName,ProdCode,ProdName,ProdCount,SalePrice,SaleAmount,CheckPrice,CheckAmount";
        spec.formats = L"-1,-1,-1,-1,-1,8,8,8,8,8";
    }
    vel::rpt::CWaitCursorScope wait;
    // The callback holds choice, from and to by reference and is valid only until this method
    // returns.
    CRptCenterBLL::Export(this, spec, std::function<CppSQLite3Query()>([&] {
                              return CRptCenterBLL::GetSaleCheckData(choice, from, to);
                          }));
}

LRESULT CSaleCheckRptDlg::OnReportCommand(WPARAM wParam, LPARAM)
{
    if (wParam == CRptCenterMainDlg::CMD_HIDDEN) {
        // The list lets go of its rows before the data they are made from. Swapping with empty
        // containers gives the memory back, where clear() would keep the capacity; after this the
        // report needs a new query.
        m_list.DeleteAllItems();
        m_list.ClearSumList();
        std::vector<Line>().swap(m_lines);
        std::string().swap(m_texts);
        std::vector<std::wstring>().swap(m_skuTexts);
        m_list.Invalidate();
    } else if (wParam == CRptCenterMainDlg::CMD_EXPORT) {
        Export();
    } else if (wParam == CRptCenterMainDlg::CMD_PRINT || wParam == CRptCenterMainDlg::CMD_PREVIEW) {
        // This report has no printout.
        if (CPluginMain* host = CRptCenterBLL::HostOf(this))
            host->OnPluginCommand(106, reinterpret_cast<INT_PTR>(L"040503"), 0, 0, 0);
        CRptCenterBLL::ToolTip(this, L"该功能正在开发中...");
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"040503"))
            CRptCenterBLL::ToolTip(this, L"您没有权限，请联系管理员！");
    }
    return 0;
}

// The checks run from privilege through waiting time and account to the range, and the first that
// fails ends the submission before anything is uploaded.
void CSaleCheckRptDlg::OnBnClickedSubmit()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"040504")) {
        CRptCenterBLL::ToolTip(this, L"您没有当前权限，请联系管理员！");
        return;
    }
    const CString last = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTUPSALECHECKRPT", L"");
    COleDateTime lastTime;
    // An empty or unreadable stored time skips the wait.
    if (!last.IsEmpty() && lastTime.ParseDateTime(last)) {
        const double seconds = (COleDateTime::GetCurrentTime() - lastTime).GetTotalSeconds();
        // Rounded to whole seconds, then cut to whole minutes: 1799 seconds give 29 and are
        // refused, 1800 give 30 and pass.
        if (static_cast<long long>(seconds + 0.5) / 60 < static_cast<long long>(kSettleWaitMinutes)) {
            ::ShowMessageBox(L"服务器正在处理您刚刚同步成功的数据，\r\n请30分钟后再做同步！\r\n\r\n上次同步时间：" + last, 96,
                             0, this);
            return;
        }
    }
    CString user, password;
    CDBAdapter::GetInstance()->GetCurCloudUser(user, password);
    const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    if (user.IsEmpty() || shop.IsEmpty()) {
        if (::ShowMessageBox(L"您还未启用移动报表服务，无法将销售结算报表提交至网页版中，是否立即开通？", 32, 4, this) == 1)
            if (CPluginMain* host = CRptCenterBLL::HostOf(this))
                host->OnPluginCommand(100, reinterpret_cast<INT_PTR>(L"mob"), 0, 0, 0);
        return;
    }
    const CString choice = SettlePrice();
    CString from, to;
    if (!CheckedRange(from, to)) return;
    vel::rpt::CWaitCursorScope wait;
    CString message;
    if (CRptCenterBLL::UploadSaleCheckRpt(user, password, choice, from, to, message)) {
        CRptCenterBLL::ToolTip(this, L"销售结算报表提交成功！");
        // Stored only after a success, so a failed submission can be repeated at once.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPSALECHECKRPT",
                                  COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d %H:%M:%S"));
        return;
    }
    CRptCenterBLL::ToolTip(this, L"销售结算报表提交失败，请确认网络畅通，或联系Brenmora客服人员！" +
                                     CRptCenterBLL::ServiceTel());
}
