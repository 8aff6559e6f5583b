/*
 * Drives the sale bill page. Lines live in m_lines, and the list is a picture of them rebuilt by
 * RefreshList; after each change RecalcTotals carries the sum through rate, doses and balance
 * deduction to the received amount, which the account window then splits. LoadBill fills the page
 * for a stored or a new bill under m_bLoading, so that change handlers stay quiet, and ends by
 * taking the snapshot later changes are compared with. Host commands, the tool bar, keys and the
 * line editor all end in these same few steps.
 */
#include "SaleBillDlg.h"

#include "BillPage.h"
#include "BillSave.h"

#include "CustomerApp.h"
#include "DBAdapter.h"
#include "ExpressPrintDlg.h"
#include "JsonHelper.h"
#include "MenuMgr.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "saleeditor/AddServiceDlg.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "salebill/CustAccountEditDlg.h"
#include "salebill/SaleBillByProdCodeDlg.h"
#include "salebill/SaleBillImportDlg.h"
#include "salebill/SaleBillOthInfoDlg.h"
#include "salebill/VelBillEditDLg.h"

#include <algorithm>
#include <cmath>

using namespace vel::saleeditor;

namespace {

const wchar_t kSbdNoRight[] = L"您没有权限，请联系管理员！";
const wchar_t kSbdDefaultCust[] = L"默认客户";
const wchar_t kSbdSaveFirst[] = L"请先保存单据！";
const COLORREF kSbdTotals = 0x35831E;
const COLORREF kSbdLink = 0xE39A4A;

// The position in this table is the column number that the cells of a SaleLineRow use too, so an
// entry added or moved here must move in the COL_ enum as well. Columns of width 0 still carry
// data, such as the item and product ids.
const vel::billedit::GridColumn kSbdColumns[COL_COUNT_ALL] = {
    {L"行号", LVCFMT_CENTER, 0.058}, {L"货品", LVCFMT_LEFT, 0.06},    {L"货品", LVCFMT_LEFT, 0.2},
    {L"属性", LVCFMT_LEFT, 0},       {L"基本数量", LVCFMT_LEFT, 0},  {L"数量", LVCFMT_RIGHT, 0.1},
    {L"数量", LVCFMT_LEFT, 0},       {L"数量", LVCFMT_CENTER, 0.04}, {L"换算率", LVCFMT_LEFT, 0},
    {L"基本单价", LVCFMT_LEFT, 0},   {L"单价", LVCFMT_RIGHT, 0.14},  {L"折后价", LVCFMT_RIGHT, 0},
    {L"折扣率", LVCFMT_RIGHT, 0.07}, {L"金额", LVCFMT_RIGHT, 0.11},  {L"备注", LVCFMT_LEFT, 0.1},
    {L"操作", LVCFMT_LEFT, 0.04},    {L"操作", LVCFMT_LEFT, 0.04},   {L"操作", LVCFMT_LEFT, 0.04},
    {L"ItemID", LVCFMT_LEFT, 0},     {L"ProdID", LVCFMT_LEFT, 0},    {L"成本价", LVCFMT_LEFT, 0},
    {L"提成", LVCFMT_LEFT, 0},       {L"串号标志", LVCFMT_LEFT, 0},  {L"串号", LVCFMT_LEFT, 0},
    {L"RowID", LVCFMT_LEFT, 0},      {L"DeductCnt", LVCFMT_LEFT, 0},
};

// An empty or non-numeric text gives 0. Where empty has to mean 1, as with the doses, the callers
// test for it themselves.
double SbdNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
CString SbdMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}
CString SbdFmt(int decimals, double v) { return CUtil::GetFormatString(v, decimals, 0); }
CString SbdDateText(const COleDateTime& t) { return CUtil::COleDateTime2CString(t, 0); }

// A field object of an extension window's array.
Json::Value SbdField(const char* key, const char* type, const char* caption, const CString& value)
{
    Json::Value f;
    f["FieldKey"] = key;
    f["DataType"] = type;
    f["Caption"] = caption;
    f["IsFee"] = "0";
    f["Value"] = CJsonHelper::CString2stdString(value);
    f["AccoutName"] = "";
    return f;
}

// Gives an empty text for anything that is not an object or lacks the key, so report lists can be
// read without checking each entry.
CString SbdJsonStr(const Json::Value& v, const char* key)
{
    return v.isObject() && v.isMember(key) ? JsonText(v[key]) : CString();
}

} // namespace

// Connects controls and child windows to their handlers. The cell editor commits when it loses
// focus, so leaving it by mouse or key saves the value alike. The row menu is mapped as a range
// and relies on its ids being consecutive.
CSaleBillDlg::CSaleBillDlg() : CBillPage(IDD)
{
    MapMessage(CVelToolBar::MSG_COMMAND, &CSaleBillDlg::OnToolBar);
    MapMessage(CVelSelectWnd::MSG_PICK, &CSaleBillDlg::OnPick);
    MapMessage(CVelPreviousNextBtn::MSG_STEP, &CSaleBillDlg::OnStep);
    MapMessage(WM_PLUGINPAGE_SHOWN, &CSaleBillDlg::OnPageShown);
    MapMessage(MSG_NOTIFY, &CSaleBillDlg::OnExtendNotify);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CSaleBillDlg::OnNumberLeft);
    MapMessage(CVelDateTime::MSG_CHANGED, &CSaleBillDlg::OnDateChanged);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CSaleBillDlg::OnListLink);
    MapControl(EN_CHANGE, IDC_RATE, &CSaleBillDlg::OnRateChanged);
    MapControl(EN_CHANGE, IDC_DISCAMT, &CSaleBillDlg::OnDiscountChanged);
    MapControl(EN_CHANGE, IDC_DOSES, &CSaleBillDlg::OnDosesChanged);
    MapControl(EN_CHANGE, IDC_RECEIVED, &CSaleBillDlg::OnReceivedChanged);
    MapControl(EN_KILLFOCUS, IDC_CELL, &CSaleBillDlg::CommitCellEdit);
    MapCommand(IDC_ADDLINE, &CSaleBillDlg::OnAddLineButton);
    MapCommand(IDC_TEXTBTN, &CSaleBillDlg::OnTextBtn);
    MapCommand(IDC_DATEBTN, &CSaleBillDlg::OnDateBtn);
    MapCommand(IDC_FEEBTN, &CSaleBillDlg::OnFeeBtn);
    MapCommand(IDC_BALBTN, &CSaleBillDlg::OnBalBtn);
    MapCommand(IDC_ACCBTN, &CSaleBillDlg::OnAccountBtn);
    MapCommand(IDC_INFO, &CSaleBillDlg::OnInfoBtn);
    MapNotify(NM_RCLICK, IDC_LIST, &CSaleBillDlg::OnListRClick);
    MapCommandRange(ID_ADD_ROW, ID_CLEAR_ROW, &CSaleBillDlg::OnMenuCommand);
    MapMessage(CVelBtn::MSG_HOVER, &CSaleBillDlg::OnBtnHover);
}

// The windows are destroyed while their objects still exist. The account window is created under
// the main window, so it would not go down with this page.
CSaleBillDlg::~CSaleBillDlg()
{
    if (m_pEditor && m_pEditor->m_hWnd) m_pEditor->DestroyWindow();
    if (m_pAccounts && m_pAccounts->m_hWnd) m_pAccounts->DestroyWindow();
}

DialogTemplate CSaleBillDlg::GetTemplate() const
{
    DialogTemplate t = vel::billedit::PageTemplate(
        {{2101, L"客户："}, {2103, L"欠款："}, {2104, L"日期："}, {2105, L"备注："}, {2106, L"送货地址："},
         {2107, L"销售员："}, {2108, L"整单折扣："}, {2109, L"%"}, {2110, L"折后金额："}, {2102, L"实收金额："},
         {2111, L"付数："}, {2112, L"医生："}, {2114, L"收款："}, {2113, L"币种："}},
        60);
    vel::billedit::AddHeaderItems(t, {L"销售单", CSize(80, 24), CSize(200, 24), IDC_TITLE, IDC_BILLNO, IDC_OWED, IDC_EXRATE,
                                      IDC_EXRATE_EDIT, {IDC_RATE, IDC_DISCAMT, IDC_DOSES, IDC_RECEIVED}, IDC_REMARK, IDC_ADDR,
                                      IDC_HIDDEN, IDC_ADDLINE});
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"BUTTON", L"其他信息", IDC_INFO, CRect(0, 0, 70, 24), vis});
    t.items.push_back({L"BUTTON", L"0.00", IDC_FEEBTN, CRect(0, 0, 80, 22), vis});
    t.items.push_back({L"BUTTON", L"", IDC_DATEBTN, CRect(0, 0, 28, 22), vis});
    t.items.push_back({L"BUTTON", L"", IDC_TEXTBTN, CRect(0, 0, 28, 22), vis});
    t.items.push_back({L"BUTTON", L"余", IDC_BALBTN, CRect(0, 0, 24, 22), vis});
    t.items.push_back({L"BUTTON", L"", IDC_ACCBTN, CRect(0, 0, 200, 22), vis});
    t.items.push_back({L"STATIC", L"费用：", 2115 + 100, CRect(0, 0, 50, 18), vis});
    return t;
}

BOOL CSaleBillDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    m_strIndustry = CUtil::GetMemoryValue(L"_VELSOFTVER");
    // The multi-currency setting replaces the trade read above, so with it on the clinic parts of
    // the page stay off whatever the trade was.
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") == L"1") m_strIndustry = L"QUD";
    const bool clinic = m_strIndustry == L"ZHY";
    m_fontBillNo.CreateFont(16, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"微软雅黑");
    m_fontTitle.CreateFont(22, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"微软雅黑");
    m_fontBold.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"宋体");

    m_nav.ClearAll();
    m_nav.Init(L"销售单", this, IDC_NAV);
    m_doctor.Create(this, IDC_DOCTOR, 6, 1);
    CStringArray rows;
    CVelGetSelData::GetEmp(db, rows);
    m_doctor.SetListData(rows);
    // The doctor selector and the delivery address take turns: a clinic sees the former with its
    // label, all others the latter.
    for (UINT id : {2112u})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(clinic ? SW_SHOW : SW_HIDE);
    for (UINT id : {2106u, static_cast<unsigned>(IDC_ADDR)})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(clinic ? SW_HIDE : SW_SHOW);
    m_doctor.ShowWindow(clinic ? SW_SHOW : SW_HIDE);

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.AddItem(101, L"新单据", L"\\images\\toolbar\\add.png", L"新增单据", CSize(75, 27), 0, 0, 1);
    // Called between two AddItem calls because the tool bar shows its buttons in the order they
    // are added.
    InitPrintButtons(L"FKHXSD02");
    m_toolBar.AddItem(102, L"导入", L"\\images\\toolbar\\import.png", L"导入单据明细", CSize(66, 27), 0, 0, 1);
    if (clinic) m_toolBar.AddItem(108, L"添加服务", L"\\images\\toolbar\\add.png", L"诊金、理疗等", CSize(86, 27), 0, 0, 1);
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CONTINUOUSSCANNING", L"0") == L"1")
        m_toolBar.AddItem(110, L"扫条码", L"\\images\\toolbar\\barcode.png", L"扫条码", CSize(75, 27), 0, 0, 1);
    m_toolBar.AddItem(106, L"销售列表", L"\\images\\toolbar\\list.png", L"查看历史销售列表", CSize(85, 27), 0, 0, 1);
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BILLEXTPROPSET", L"0") == L"1")
        m_toolBar.AddItem(109, L"设置", L"\\images\\prod\\make.png", L"设置销售单扩展属性", CSize(66, 27), 0, 0, 1);
    m_toolBar.AddItem(111, L"快递单", L"\\images\\toolbar\\print.png", L"打印快递单", CSize(66, 27), 0, 0, 1);

    m_cust.Create(this, IDC_CUST, 0, 1);
    m_cust.SetListSize(200, 200);
    rows.RemoveAll();
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    m_user.Create(this, IDC_USER, 6, 1);
    rows.RemoveAll();
    CVelGetSelData::GetUser(db, rows);
    m_user.SetListData(rows);
    m_currency.Create(this, IDC_CURRENCY, 7, 1);
    m_currency.SetListSize(250, 200);
    rows.RemoveAll();
    CVelGetSelData::GetCurrencyList(db, rows);
    m_currency.SetListData(rows);

    m_exRate.SubclassDlgItem(IDC_EXRATE, this);
    m_exRate.SetHyLink(L"", kSbdLink);
    m_exRate.SetWindowTextW(SbdFmt(CUtil::GetExRateDecimalDot(), 1));
    m_exRateEdit.SubclassDlgItem(IDC_EXRATE_EDIT, this);
    m_exRateEdit.SetDecimalDigits(static_cast<unsigned>(CUtil::GetExRateDecimalDot()));
    m_exRateEdit.ShowWindow(SW_HIDE);
    // Without multi-currency the currency controls are hidden, not left out, so the loading code
    // can fill them in either case.
    if (m_strIndustry != L"QUD") {
        m_currency.ShowWindow(SW_HIDE);
        m_exRate.ShowWindow(SW_HIDE);
        if (CWnd* w = GetDlgItem(2113)) w->ShowWindow(SW_HIDE);
    }

    rows.RemoveAll();
    CVelGetSelData::GetAccountList(db, rows);
    const std::pair<CBillExtendWnd*, std::pair<const wchar_t*, UINT>> exts[] = {
        {&m_extText, {L"文本信息", IDC_EXT_TEXT}}, {&m_extDate, {L"日期信息", IDC_EXT_DATE}},
        {&m_extFee, {L"费用信息", IDC_EXT_FEE}}, {&m_extBal, {L"扣客户余额", IDC_EXT_BAL}}};
    // Text, date and fee windows are pages 1 to 3 of the stored extension data; LoadBill counts
    // the same way, so the order of the table matters. The balance window has no such page and
    // gets its own JSON below.
    int page = 1;
    for (const auto& [wnd, def] : exts) {
        wnd->Create(def.first, this, def.second);
        if (wnd != &m_extBal) wnd->SetJsonVal(CVelDataCommon::GetBillExtend(L"", L"销售单", page++), true);
    }
    m_extFee.SetAccoutArr(rows, false);
    m_extBal.SetJsonVal(GetBalanceDeductJson(), true);

    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetTextFont(&m_fontTitle);
    m_billNo.SubclassDlgItem(IDC_BILLNO, this);
    m_billNo.SetTextFont(&m_fontBillNo);
    m_owed.SubclassDlgItem(IDC_OWED, this);
    m_accBtn.SubclassDlgItem(IDC_ACCBTN, this);
    m_accBtn.SetStaticMode();
    m_accBtn.SetAlignLeft();
    m_rate.SubclassDlgItem(IDC_RATE, this);
    m_rate.SetPositiveNumber(1);
    m_rate.SetDecimalDigits(6);
    m_discAmt.SubclassDlgItem(IDC_DISCAMT, this);
    m_discAmt.SetDecimalDigits(2);
    m_doses.SubclassDlgItem(IDC_DOSES, this);
    m_doses.SetPositiveNumber(1);
    m_doses.SetDecimalDigits(0);
    m_doses.SetIntegerDigits(3);
    m_received.SubclassDlgItem(IDC_RECEIVED, this);
    m_received.SetDecimalDigits(2);
    // In a clinic the received amount is shown but not typed; the visit's money is settled in the
    // services dialog.
    if (clinic) m_received.SetReadOnly(TRUE);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_addr.SubclassDlgItem(IDC_ADDR, this);
    m_hidden.SubclassDlgItem(IDC_HIDDEN, this);
    m_addLine.SubclassDlgItem(IDC_ADDLINE, this);
    m_addLine.SetBackgroundImage(L"\\images\\salebill\\add_new_prod_normal.png", L"\\images\\salebill\\add_new_prod_on.png",
                                 L"\\images\\salebill\\add_new_prod_press.png", nullptr);
    m_addLine.SetWindowTextW(L"+ 添加行(F5)");
    m_info.SubclassDlgItem(IDC_INFO, this);
    m_feeBtn.SubclassDlgItem(IDC_FEEBTN, this);
    m_feeBtn.SetTextColor(kSbdLink);
    m_dateBtn.SubclassDlgItem(IDC_DATEBTN, this);
    m_dateBtn.SetWindowTextW(L"…");
    m_textBtn.SubclassDlgItem(IDC_TEXTBTN, this);
    m_textBtn.SetWindowTextW(L"…");
    m_balBtn.SubclassDlgItem(IDC_BALBTN, this);
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 150, 23), this, IDC_DATE);
    m_date.SetFormat(L"yyyy-MM-dd HH:mm:ss");

    // Comes after the add button has been attached, since the grid setup is given that button.
    vel::billedit::CreateLineGrid(m_list, this, IDC_LIST, kSbdColumns, COL_PIC, m_addLine);

    m_panel.Create(L"记销售", this, m_pPluginMain ? m_pPluginMain->m_hMainWnd : nullptr, IDC_PANEL);
    // The line editor is a child of the sliding panel, so the panel must exist first and is then
    // told which window it carries.
    m_pEditor = std::make_unique<CVelBillEditDLg>();
    m_pEditor->Create(CVelBillEditDLg::IDD, &m_panel);
    m_panel.SetWnd(m_pEditor.get());
    m_panel.ShowWindowEx(FALSE);

    vel::billedit::CreateCellEditor(m_cell, this, IDC_CELL);

    // Created hidden with the main window as its parent, which lets it reach beyond the page. For
    // the same reason the page has to hide it on a tab change and destroy it itself.
    m_pAccounts = std::make_unique<CCustAccountEditDlg>(this);
    m_pAccounts->Create(CCustAccountEditDlg::IDD, m_pPluginMain ? CWnd::FromHandle(m_pPluginMain->m_hMainWnd) : nullptr);
    m_pAccounts->ShowWindow(SW_HIDE);

    m_tips.Create(this, IDC_TIPS);
    // Stays behind the creation of the controls: it writes into nearly all of them, and into the
    // editor and the account window.
    LoadBill();
    CRect rc;
    GetClientRect(&rc);
    // Sizes the page once by hand, because the controls have only now been created and attached.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    SetTimer(TIMER_FOCUS, 100, nullptr);
    return TRUE;
}

// Adds the print, preview and template buttons for a report code. Printing and designing each
// remember a default template, the latter under the code with "_DIY" added; where none is stored,
// 销售单 is taken and stored.
void CSaleBillDlg::InitPrintButtons(const CString& code)
{
    const Json::Value rpts = CPrintDBAdapter::GetRptList(code);
    if (!rpts.isArray()) return;
    CDBAdapter* dba = CDBAdapter::GetInstance();
    m_toolBar.AddItem(200, L"打印", L"\\images\\toolbar\\print.png", L"打印", CSize(116, 27), 0, 1, 1);
    m_toolBar.AddItem(201, L"预览", L"", L"预览", CSize(66, 27), 0, 0, 1);
    m_strPrintTemplate = dba->GetDefaultReport(code);
    if (m_strPrintTemplate.IsEmpty()) {
        m_strPrintTemplate = L"销售单";
        dba->SaveDefaultReport(code, m_strPrintTemplate);
    }
    // With a single template there is nothing to choose, so the print button gets its drop-down
    // from two upwards. Entries are numbered from 1000 here and from 1500 for the design button,
    // which keeps the two lists apart.
    if (rpts.size() > 1)
        for (Json::ArrayIndex n = 0; n < rpts.size(); ++n) {
            const CString name = SbdJsonStr(rpts[n], "RptName");
            m_toolBar.AddDropDownList(200, 1000 + static_cast<int>(n), name, name == m_strPrintTemplate, 0);
        }
    m_toolBar.AddItem(202, L"打印模板设置", L"\\images\\toolbar\\diy.png", L"设置", CSize(126, 27), 0, 1, 0);
    m_strDesignTemplate = dba->GetDefaultReport(code + L"_DIY");
    if (m_strDesignTemplate.IsEmpty()) {
        m_strDesignTemplate = L"销售单";
        dba->SaveDefaultReport(code + L"_DIY", m_strDesignTemplate);
    }
    for (Json::ArrayIndex n = 0; n < rpts.size(); ++n) {
        const CString name = SbdJsonStr(rpts[n], "RptName");
        m_toolBar.AddDropDownList(202, 1500 + static_cast<int>(n), name, name == m_strDesignTemplate, 0);
    }
}

// ---- helpers ----

void CSaleBillDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CSaleBillDlg::SetText(CWnd& w, const CString& text) { w.SetWindowText(text); }

// Tests and callers reach a number field by its control id; an id not in the table gives the
// discounted amount.
CVelNumberEdit& CSaleBillDlg::Amount(UINT nID)
{
    return vel::billedit::ById<CVelNumberEdit>(
        nID, {{IDC_RATE, &m_rate}, {IDC_DOSES, &m_doses}, {IDC_RECEIVED, &m_received}, {IDC_EXRATE_EDIT, &m_exRateEdit}}, m_discAmt);
}

// The same lookup for the extension windows, with the text window for an id not in the table.
CBillExtendWnd& CSaleBillDlg::Extension(UINT nID)
{
    return vel::billedit::ById<CBillExtendWnd>(nID, {{IDC_DATEBTN, &m_extDate}, {IDC_FEEBTN, &m_extFee}, {IDC_BALBTN, &m_extBal}}, m_extText);
}

// ---- host commands ----

int CSaleBillDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    auto text = [](INT_PTR p) { return p ? CString(reinterpret_cast<const wchar_t*>(p)) : CString(); };
    CStringArray rows;
    switch (nCmd) {
    case 101: {
        const CString second = text(p2), a3 = text(p3);
        // A member card's line comes as "VipCard", its number and the
        // customer; otherwise the bill's number or the customer's name comes
        // in the fourth, third or second place, as the callers hand it (the
        // receivables list and the customer card put it second).
        const bool card = second == L"VipCard";
        const CString kind = card ? second : CString();
        const CString a4 = card ? text(p4) : p4 ? text(p4) : !a3.IsEmpty() ? a3 : second;
        // A value that reads as a number is taken as a bill's SaleID and loaded; anything else
        // goes on as a customer name on a new bill.
        if (!card && !a4.IsEmpty() && CUtil::IsDecimal(a4)) {
            m_strSaleID = a4;
            LoadBill();
            return 0;
        }
        // The blank bill is loaded before the name is set, because LoadBill empties the customer
        // field.
        m_strSaleID = L"0";
        LoadBill();
        m_cust.SetWindowTextW(a4);
        if (m_pEditor) m_pEditor->SetCustName(a4);
        OnCustomerChanged(a4);
        if (kind == L"VipCard" && !a3.IsEmpty() && m_pEditor) {
            // The editor takes a line as texts by position, so these indexes must match the ones
            // it reads. A card that is not found leaves them empty, except for the card number put
            // in at 19.
            std::vector<CString> f(38);
            CppSQLite3Query q = CVelDataCommon::GetVipInfoByNo(a3);
            if (q.numFields() > 0 && !q.eof()) {
                const int flags = q.getIntField(L"TypeFlag", 0);
                const CString price = SbdFmt(CUtil::GetPriceDecimalDot(), q.getFloatField(L"SalePrice", 0));
                f[0] = q.getStringField(L"ProdName", L"");
                f[2] = f[3] = q.getStringField(L"UnitName", L"");
                f[4] = f[5] = f[6] = L"1.00";
                f[7] = f[8] = f[10] = f[11] = price;
                f[9] = L"100.00";
                f[12] = q.getStringField(L"Remark", L"");
                f[14] = q.getStringField(L"ProdItemID", L"");
                f[15] = q.getStringField(L"ProdID", L"");
                f[16] = f[17] = L"0.00";
                f[18].Format(L"%d", flags);
                // The field packs three values split by '|', and the type flags choose which one
                // the line carries. For "10|90|5" with bit 256 set, f[31] is 10, f[33] is 5 and
                // the end date lies 90 days ahead.
                const std::vector<CString> parts = SplitText(q.getStringField(L"SKUVal2", L""), L'|');
                if (parts.size() >= 3) {
                    const CString whole = q.getStringField(L"SKUVal2", L"");
                    f[31] = (flags & 256) ? parts[0] : (flags & 1024) ? parts[2] : whole;
                    f[32] = L"0";
                    f[33] = parts[2];
                    const COleDateTime now = COleDateTime::GetCurrentTime();
                    f[34] = SbdDateText(now);
                    const int days = static_cast<int>(std::wcstol(parts[1], nullptr, 10));
                    // Zero days means no time limit, written as an end date a hundred years on.
                    f[35] = days == 0 ? SbdDateText(COleDateTime(now.GetYear() + 100, now.GetMonth(), now.GetDay(), 0, 0, 0))
                                      : SbdDateText(now + COleDateTimeSpan(days, 0, 0, 0));
                }
            }
            f[19] = a3;
            m_pEditor->SetItemData(0, f[0], f);
            m_pEditor->m_bNewItem = 1;
            m_panel.ShowWindowEx(TRUE);
            m_panel.ShowEditWnd(TRUE, FALSE);
        }
        return 0;
    }
    case 105:
        CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows);
        m_cust.SetListData(rows);
        return 0;
    case 117:
        if (m_pEditor) m_pEditor->RefreshProdList();
        return 0;
    case 118: {
        // An answer here settles the close without saving. With no answer the flow goes on to save
        // the bill, and a failed save returns 1 just as a missing right does.
        if (const auto answer = vel::billedit::AskBeforeClose(this, m_lines.AnyProduct(), IsBillModified())) return *answer;
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"010302")) {
            // The tab stays: closing would lose the bill the user wants kept.
            Tip(kSbdNoRight);
            return 1;
        }
        CWaitCursorScope wait;
        return SaveBill() ? 0 : 1;
    }
    case 122: {
        m_strSaleID = L"0";
        LoadBill();
        // Has to follow LoadBill, which sets the source kind back to 0.
        m_nSourceKind = static_cast<int>(p3);
        m_strSourceText.Empty();
        if (p3 == 1) {
            const CString json = text(p4);
            // Sent and not posted: the rows must be in m_lines before the loop below reads their
            // ids, and the text must outlive the call.
            SendMessage(MSG_LINES, 0, reinterpret_cast<LPARAM>(json.GetString()));
            // The orders shipped, by number: the bill's link to them, by
            // which the rest of a partly shipped order stays on order.
            std::vector<CString> rows;
            for (int r = 0; r < m_lines.RowCount(); ++r) rows.push_back(m_lines.Cell(r, COL_ROWID));
            m_strSourceText = CVelDataCommon::GetOrderCodesOfRows(rows, false);
            // The order's customer is the bill's, as if picked: its debt,
            // address, currency and the balance its deposit left to take.
            if (!CustomerName().IsEmpty()) OnCustomerChanged(CustomerName());
            // Needs the customer step first, because the deposit offer reads the last found
            // customer and the balance which that step has put in the balance window.
            OfferOrderDeposit();
        } else if (p3 == 6) {
            m_strSourceText = text(p4);
            LoadFromPurchaseBill();
        }
        return 0;
    }
    default: return 0;
    }
}

// ---- messages ----

LRESULT CSaleBillDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages about lines are answered by OnLineMessage; when the router gives no result, the
    // message goes on to the switch below.
    if (const auto line = vel::billedit::RouteLineMessage(message, wParam, lParam, {MSG_LINE, MSG_SHOW_LINE, MSG_LINES, MSG_HEIGHT, MSG_CELL_EDIT, MSG_CELL_CLICK, MSG_NEWLINE},
                                                          [this](UINT m, WPARAM w, LPARAM l) { return OnLineMessage(m, w, l); }))
        return *line;
    switch (message) {
    case MSG_PANEL_CLOSE:
        m_panel.ShowWindowEx(FALSE);
        return 1;
    case MSG_BOX:
        ShowMessageBox(reinterpret_cast<const wchar_t*>(wParam), 96, 0, this);
        return 0;
    case MSG_TABS:
        // The account window belongs to the main window and would otherwise stay in view over
        // another tab.
        if (m_pAccounts && m_pAccounts->m_hWnd) m_pAccounts->ShowWindow(SW_HIDE);
        return 0;
    case WM_DESTROY:
        if (m_pAccounts && m_pAccounts->m_hWnd) m_pAccounts->DestroyWindow();
        break;
    }
    return CCustPluginDlg::WindowProc(message, wParam, lParam);
}

LRESULT CSaleBillDlg::OnLineMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_LINE: {
        const Json::Value arr = CJsonHelper::ParseJsonData(lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString());
        // The line model decides whether the JSON changes a row or appends one; the list is then
        // rebuilt from it.
        const AddResult r = m_lines.AddLine(static_cast<int>(wParam), arr);
        RefreshList();
        // During an import many lines come one after another, so the totals wait until RunImport
        // asks for them once at the end.
        if (!m_bBulkAdd) RecalcTotals();
        if (r.selectLast && m_list.GetItemCount() > 0) {
            const int last = m_list.GetItemCount() - 1;
            m_list.SetItemState(last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_list.EnsureVisible(last, FALSE);
        }
        return 1;
    }
    case MSG_LINES: {
        const Json::Value arr = CJsonHelper::ParseJsonData(lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString());
        CString cust;
        // When the model refuses the data, the customer and the list stay as they were.
        if (!m_lines.ReplaceAll(arr, cust)) return 0;
        m_cust.SetWindowTextW(cust);
        RefreshList();
        if (!m_bBulkAdd) RecalcTotals();
        return 1;
    }
    case MSG_SHOW_LINE: ShowRowInEditor(static_cast<int>(wParam)); return 1;
    case MSG_HEIGHT: {
        CRect rc;
        m_list.GetWindowRect(&rc);
        if (m_pEditor) {
            const int w = rc.Width();
            // The panel covers the right three quarters of the list: with a list 800 wide it
            // starts 200 in and is 600 wide. Its height follows the editor, and its top is the one
            // OpenEditorOnRow worked out.
            m_panel.SetWindowPos(nullptr, rc.left + w / 4, rc.top + m_nEditPanelTop, w - w / 4, m_pEditor->m_nHeight + 30,
                                 SWP_NOACTIVATE | SWP_NOZORDER);
        }
        return 1;
    }
    case MSG_CELL_EDIT: return StartCellEdit(static_cast<int>(wParam), static_cast<int>(lParam), true);
    case MSG_CELL_CLICK: {
        const int row = static_cast<int>(wParam);
        if (row < 0) return 0;
        // A quantity is edited in place, without the serial-number refusal of the keyboard path; a
        // click on another cell opens the full editor.
        if (static_cast<int>(lParam) == COL_SHOWCOUNT) StartCellEdit(row, COL_SHOWCOUNT, false);
        else OpenEditorOnRow(row);
        return 1;
    }
    case MSG_NEWLINE: AddLine(); return 1;
    }
    return 0;
}

// Clicks on the list end in one of three ways: the quantity opens the cell editor, the three
// action columns run a line command, and the rest opens the row in the editor panel.
LRESULT CSaleBillDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (col == COL_SHOWCOUNT) return StartCellEdit(row, col, false);
    if (col != COL_ADD && col != COL_MODIFY && col != COL_DELETE) {
        if (row >= 0) OpenEditorOnRow(row);
        return 1;
    }
    // The row is selected first because OnLineCommand works on the current selection and is not
    // told which row was clicked.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    OnLineCommand(col == COL_MODIFY ? 1002 : col == COL_DELETE ? 1003 : 1001);
    return 1;
}

// Rebuilds the whole list from m_lines. The selection is lost with the old items, so a caller that
// wants a row marked sets it afterwards.
void CSaleBillDlg::RefreshList()
{
    m_list.DeleteAllItems();
    for (int r = 0; r < m_lines.RowCount(); ++r) {
        const SaleLineRow& row = m_lines.Row(r);
        m_list.InsertItem(r, row.col[COL_NO]);
        m_list.SetItemText(r, COL_NO, row.col[COL_NO]);
        for (int c = 1; c < COL_COUNT_ALL; ++c) {
            // The picture and the three action columns need their own calls; the other columns are
            // plain text.
            if (c == COL_PIC) m_list.SetItemImage(r, c, L"", row.col[COL_PIC]);
            else if (c >= COL_ADD && c <= COL_DELETE) m_list.SetLinkItemText(r, c, row.col[static_cast<size_t>(c)], 1);
            else m_list.SetItemText(r, c, row.col[static_cast<size_t>(c)]);
        }
        // The name runs across the property column and the shown price across the discounted
        // price, as the second column of each pair has width 0.
        m_list.SetColSpan(r, COL_NAME, COL_PROP);
        m_list.SetColSpan(r, COL_SHOWPRICE, COL_DISCPRICE);
    }
    m_list.SetItemCount(m_lines.RowCount());
    m_list.Invalidate(FALSE);
}

void CSaleBillDlg::ShowRowInEditor(int nRow)
{
    if (!m_pEditor) return;
    // A row without a product name is treated as blank, so the editor opens empty for it instead
    // of with leftover cells.
    if (m_lines.Cell(nRow, COL_NAME).IsEmpty()) m_pEditor->SetItemData(nRow, CString(), {});
    else m_pEditor->SetItemData(nRow, m_lines.Cell(nRow, COL_NAME), m_lines.EditorFields(nRow));
}

void CSaleBillDlg::OpenEditorOnRow(int nRow)
{
    if (nRow < 0 || nRow >= m_lines.RowCount()) return;
    ShowRowInEditor(nRow);
    CRect row, client;
    m_list.GetItemRect(nRow, &row, LVIR_BOUNDS);
    m_list.GetClientRect(&client);
    m_nEditPanelTop = row.bottom;
    // Near the lower edge the panel opens above the row. With a client height of 400 and rows of
    // 30, a row from 330 to 360 ends below 340, so the top becomes 330 - 190 = 140.
    if (m_nEditPanelTop > client.bottom - 2 * row.Height()) m_nEditPanelTop = row.top - 190;
    m_panel.ShowWindowEx(TRUE);
    m_panel.ShowEditWnd(TRUE, FALSE);
    // Places the panel from the top just computed; the handler reads m_nEditPanelTop, so that has
    // to be set first.
    SendMessage(MSG_HEIGHT, 0, 0);
    // Focus goes to the product field by a timer in the editor, after the panel has finished
    // opening.
    if (m_pEditor) m_pEditor->SetTimer(CVelBillEditDLg::TIMER_FOCUS_PROD, 100, nullptr);
}

// Opens the panel with a fresh line. Nothing enters m_lines yet: the row comes later, when the
// editor sends its data as MSG_LINE.
void CSaleBillDlg::AddLine()
{
    if (!m_pEditor) return;
    m_panel.ShowWindowEx(TRUE);
    m_panel.ShowEditWnd(TRUE, FALSE);
    m_pEditor->AddNewItem();
    SendMessage(MSG_HEIGHT, 0, 0);
    m_pEditor->SetTimer(CVelBillEditDLg::TIMER_FOCUS_PROD, 100, nullptr);
}

// Opens the in-place editor over one cell. The row and column members go along so that
// CommitCellEdit later knows which cell the typed text belongs to.
int CSaleBillDlg::StartCellEdit(int nRow, int nCol, bool byKey)
{
    // Only a cell reached from the keyboard refuses a line with serial numbers.
    return vel::billedit::OpenCellEditor(
        this, m_list, m_cell, {COL_SHOWCOUNT, COL_SHOWPRICE, COL_DISCPRICE, COL_FLAG}, nRow, nCol, m_lines.RowCount(),
        [this](int r, int c) { return m_lines.Cell(r, c); }, {byKey, byKey ? 4 : 1, false},
        [this](const CString& t) { Tip(t); }, m_nEditRow, m_nEditCol);
}

// Runs when the cell editor loses focus and writes the text into the model, which then feeds both
// list and totals.
void CSaleBillDlg::CommitCellEdit()
{
    // Losing focus while hidden has nothing to commit, and the row and column on record would be
    // those of an earlier edit.
    if (!m_cell.IsWindowVisible()) return;
    const CString text = m_cell.GetWindowStr();
    if (m_nEditCol == COL_SHOWCOUNT) m_lines.CommitQuantity(m_nEditRow, text);
    else if (m_nEditCol == COL_DISCPRICE) m_lines.CommitDiscountPrice(m_nEditRow, text.IsEmpty() ? CString(L"0.0") : text);
    m_cell.ShowWindow(SW_HIDE);
    RefreshList();
    RecalcTotals();
}

// Shared by the row menu and the action columns; the numbers are those of ID_ADD_ROW to
// ID_CLEAR_ROW. Deleting and clearing need a selected row and otherwise leave the bill untouched.
void CSaleBillDlg::OnLineCommand(int nCmd)
{
    const int sel = m_list.GetCurSel();
    switch (nCmd) {
    case 1001: AddLine(); break;
    case 1002: OpenEditorOnRow(sel); break;
    case 1003:
        if (sel < 0) return;
        m_lines.DeleteRow(sel);
        RefreshList();
        RecalcTotals();
        break;
    case 1004:
        if (sel < 0) return;
        m_lines.ClearRow(sel);
        RefreshList();
        RecalcTotals();
        break;
    }
}

// ---- amounts ----

void CSaleBillDlg::RecalcTotals()
{
    // All totals wait until the editor window exists, as the row count is handed to it below.
    if (!m_pEditor || !m_pEditor->m_hWnd) return;
    const int n = m_lines.RowCount();
    m_addLine.ShowWindow(n == 0 ? SW_SHOW : SW_HIDE);
    m_pEditor->SetItemCount(n);
    m_lines.Totals(m_strTotalCount, m_strTotalAmount);
    const double a = DiscountedAmount(SbdNum(m_strTotalAmount), SbdNum(m_rate.GetWindowStr()));
    // Set quietly so that no change message follows. OnDiscountChanged would otherwise derive a
    // new rate from the rounded amount and shift the one the user typed.
    SetNumberQuiet(m_discAmt, SbdMoney(a));
    // While a bill loads, the received amount is the stored one and must not be replaced by a
    // computed one.
    if (!m_bLoading) {
        const CString doses = m_doses.GetWindowStr();
        const bool recall = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALERECALL", L"1") == L"1";
        // Empty doses count as 1. With 90 after discount, 3 doses and 50 from the balance,
        // ReceivedNow gives 270 - 50 = 220.00. That is the path for a SALERECALL of 1, which is
        // also the default; other values leave the amount to RecalledReceived.
        m_received.SetWindowTextW(recall ? ReceivedNow(a * (doses.IsEmpty() ? 1 : SbdNum(doses)))
                                         : RecalledReceived(a, doses.IsEmpty() ? 1 : SbdNum(doses), recall));
    }
    Invalidate(FALSE);
}

// The rate leads here: the discounted amount follows quietly, and the received amount after it,
// times the doses.
void CSaleBillDlg::OnRateChanged()
{
    if (m_bLoading) return;
    const double a = DiscountedAmount(SbdNum(m_strTotalAmount), SbdNum(m_rate.GetWindowStr()));
    SetNumberQuiet(m_discAmt, SbdMoney(a));
    m_received.SetWindowTextW(ReceivedNow(a * SbdNum(m_doses.GetWindowStr())));
}

// The opposite direction: the typed amount leads and the rate is set quietly. If both handlers let
// their change message through, each would keep rewriting the field the other started from.
void CSaleBillDlg::OnDiscountChanged()
{
    if (m_bLoading) return;
    const double a = SbdNum(m_discAmt.GetWindowStr());
    SetNumberQuiet(m_rate, RateFromDiscounted(SbdNum(m_strTotalAmount), a));
    m_received.SetWindowTextW(ReceivedNow(a * SbdNum(m_doses.GetWindowStr())));
}

// Doses multiply what is to be paid, not the rate or the discounted amount of one dose, so those
// two fields stay.
void CSaleBillDlg::OnDosesChanged()
{
    if (m_bLoading) return;
    m_received.SetWindowTextW(ReceivedNow(SbdNum(m_discAmt.GetWindowStr()) * SbdNum(m_doses.GetWindowStr())));
}

// Spreads the new amount over the accounts. It also runs after code sets the field, so whatever
// changes the received amount reaches the account split without a call of its own.
void CSaleBillDlg::OnReceivedChanged()
{
    if (m_bLoading || !m_pAccounts || !m_pAccounts->m_hWnd) return;
    m_pAccounts->FillAccounts(m_strSaleID, SbdNum(m_received.GetWindowStr()));
    // The account button tells what each account takes: it follows the amount.
    m_accBtn.SetWindowTextW(m_pAccounts->GetSummaryText());
}

// A due of 100 with 30 taken from the balance leaves 70.00; if the balance covers more than is
// due, the result stops at 0.00 and does not turn negative.
CString CSaleBillDlg::ReceivedNow(double due) const
{
    // What the prepaid balance pays is not received now.
    return SbdMoney(std::max(0.0, due - m_dBalanceDeduct));
}

void CSaleBillDlg::OfferOrderDeposit()
{
    // Needs a found customer and at least one order number; without either there is no deposit to
    // look for.
    if (m_strLastCustName.IsEmpty() || m_strSourceText.IsEmpty()) return;
    // The deposits of the orders shipped wait in the customer's prepaid
    // balance: the bill takes them as the balance button would, no more than
    // is left of the balance and owed on the bill.
    double deposit = 0;
    CDBAdapter* db = CDBAdapter::GetInstance();
    for (const CString& code : SplitText(m_strSourceText, L',')) {
        if (code.IsEmpty()) continue;
        // The order number is bound as a parameter, not pasted into the statement, and an unknown
        // order adds 0.
        deposit += SbdNum(db->ScalarBound(L"SELECT IFNULL(SUM(GetAmount),0) FROM T_SaleOrderMain WHERE BillCode=?",
                                          {code}, L"0"));
    }
    const CString doses = m_doses.GetWindowStr();
    const double due = SbdNum(m_discAmt.GetWindowStr()) * (doses.IsEmpty() ? 1 : SbdNum(doses));
    const double balance = SbdNum(m_extBal.GetItemValue(L"StaticAmount", false));
    // The smaller figure wins, rounded to cents. Deposits of 300 with a balance of 500 on a bill
    // of 250 offer 250, and nothing remains to be received.
    const double offered = std::round(std::min(deposit, SuggestedDeduct(due, 0, balance)) * 100) / 100;
    if (offered <= 0) return;
    // Set before the JSON is built, because GetBalanceDeductJson writes this member into the
    // window's deduction field.
    m_dBalanceDeduct = offered;
    m_extBal.SetJsonVal(GetBalanceDeductJson(), false);
    m_received.SetWindowTextW(SbdMoney(std::max(0.0, due - offered)));
}

// Settles the figures once more when a field is left, after typing is done. Here the partner field
// is set in the ordinary way and not quietly.
LRESULT CSaleBillDlg::OnNumberLeft(WPARAM wParam, LPARAM)
{
    const double total = SbdNum(m_strTotalAmount);
    const double doses = SbdNum(m_doses.GetWindowStr());
    switch (wParam) {
    case IDC_RATE: {
        const double a = DiscountedAmount(total, SbdNum(m_rate.GetWindowStr()));
        m_discAmt.SetWindowTextW(SbdMoney(a));
        m_received.SetWindowTextW(ReceivedNow(a * doses));
        return 1;
    }
    case IDC_DISCAMT: {
        const double a = SbdNum(m_discAmt.GetWindowStr());
        m_rate.SetWindowTextW(RateFromDiscounted(total, a));
        m_received.SetWindowTextW(ReceivedNow(a * doses));
        return 1;
    }
    case IDC_EXRATE_EDIT: {
        const CString t = m_exRateEdit.GetWindowStr();
        // An emptied rate field keeps the rate shown before. The editor is then hidden and the
        // label takes its place again.
        if (!t.IsEmpty()) m_exRate.SetWindowTextW(t);
        m_exRate.ShowWindow(SW_SHOW);
        m_exRateEdit.ShowWindow(SW_HIDE);
        return 1;
    }
    }
    return 0;
}

// ---- customer, currency, navigation, date ----

LRESULT CSaleBillDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    const UINT id = static_cast<UINT>(lParam);
    if (id == IDC_CURRENCY) {
        const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
        if (text.IsEmpty()) return 0;
        // A currency record is the exchange rate, then the currency name. The name goes to the
        // account window, whose split is refilled for that currency.
        const std::vector<CString> parts = SplitText(text, L'|');
        m_exRate.SetWindowTextW(parts[0]);
        // A load refills the splitter itself once the bill's amounts are known.
        if (parts.size() > 1 && m_pAccounts && !m_bLoading) {
            m_pAccounts->SetCurName(parts[1]);
            m_pAccounts->FillAccounts(m_strSaleID, SbdNum(m_strTotalAmount));
            m_accBtn.SetWindowTextW(m_pAccounts->GetSummaryText());
        }
        return 0;
    }
    // An id of 0 counts as the customer selector too.
    if (id == IDC_CUST || id == 0) OnCustomerChanged(CustomerName());
    return 0;
}

// Looks the name up and brings debt, address, currency and prepaid balance into line with it. The
// editor gets the name even if no customer is found.
void CSaleBillDlg::OnCustomerChanged(const CString& name)
{
    CString safeName = name;
    vel::CustomerListFilter filter;
    filter.custName = CUtil::GetSafeString(safeName);
    CppSQLite3Query q = m_bll.GetActiveCustomers(filter);
    const vel::billedit::PartnerFacts facts = vel::billedit::ReadPartnerFacts(q);
    // A name that is not found leaves the last known customer in place, and the balance JSON below
    // is still built for that one.
    if (facts.found) m_strLastCustName = name;
    if (m_pEditor) m_pEditor->SetCustName(name);
    // The callback runs for the customer's currency and refills the account split from the bill
    // total.
    vel::billedit::ShowPartnerFacts(facts, m_owed, m_addr, m_extText, m_currency, m_pAccounts != nullptr,
                                    [this](const CString& curName) {
                                        m_pAccounts->SetCurName(curName);
                                        m_pAccounts->FillAccounts(m_strSaleID, SbdNum(m_strTotalAmount));
                                        m_accBtn.SetWindowTextW(m_pAccounts->GetSummaryText());
                                    });
    if (!m_strLastCustName.IsEmpty()) m_extBal.SetJsonVal(GetBalanceDeductJson(), false);
}

LRESULT CSaleBillDlg::OnStep(WPARAM, LPARAM lParam) { return Navigate(static_cast<int>(lParam)); }

int CSaleBillDlg::Navigate(int bNext)
{
    // Answering the question with 1 keeps the unsaved bill on screen so that the user can save it
    // first. A new bill without a product is left without asking.
    if (IsNewBill() && m_lines.AnyProduct() && ShowMessageBox(L"单据未保存，是否先保存？", 32, 4, this) == 1) return 0;
    CppSQLite3Query q = m_bll.GetSaleBillNeighbourQ(m_strBillCode, bNext ? 1 : 0);
    // At the first or last bill there is no neighbour, and the present bill stays loaded.
    if (q.numFields() == 0 || q.eof()) {
        Tip(L"没有了！");
        return 0;
    }
    m_strBillCode = q.getStringField(L"BillCode", L"");
    m_strSaleID = q.getStringField(L"SaleID", L"");
    LoadBill();
    return 1;
}

LRESULT CSaleBillDlg::OnDateChanged(WPARAM, LPARAM) { return OnBillDateChanged(); }

int CSaleBillDlg::OnBillDateChanged()
{
    const CString text = SbdDateText(vel::billedit::KeepBillDateInRange(m_date));
    // Seven characters are year and month. Bill numbers belong to a month, so another day in the
    // same month keeps the number, while moving from March to April draws a new one.
    if (text.Left(7) == m_strBillDate.Left(7)) return 0;
    m_strBillDate = text;
    // Moved back into the month it was loaded with, a bill takes its original number again and
    // uses up no new one.
    if (!m_strOrigBillDate.IsEmpty() && text.Left(7) == m_strOrigBillDate.Left(7)) m_strBillCode = m_strOrigBillCode;
    else m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(0, text, 0);
    CString no;
    no.Format(L"No：%s", m_strBillCode.GetString());
    m_billNo.SetWindowTextW(no);
    m_billNo.StaticUpdata();
    return 1;
}

// ---- extension windows ----

LRESULT CSaleBillDlg::OnExtendNotify(WPARAM wParam, LPARAM lParam)
{
    const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    // Notes about fees or accounts are dealt with in that call; what gets past it concerns the
    // balance deduction.
    if (!vel::billedit::TakeExtensionNote(text, reinterpret_cast<HWND>(lParam), m_accBtn, m_feeBtn, m_extFee, m_extBal))
        return 0;
    const double balance = SbdNum(m_extBal.GetItemValue(L"StaticAmount", false));
    if (text == L"BalAmount") {
        // Merely fills in a proposal. The deduction takes effect when the window reports the
        // entered amount, in the part below.
        const double d = SuggestedDeduct(SbdNum(m_discAmt.GetWindowStr()), SbdNum(m_received.GetWindowStr()), balance);
        m_extBal.SetItemValue(L"BalAmount", SbdMoney(d), false);
        return 0;
    }
    // The deduction loaded with a stored bill goes into the limit, since the customer's present
    // balance no longer contains it.
    const double limit = DeductLimit(balance, m_dOldBalanceDeduct, m_strSaleID);
    const double entered = SbdNum(m_extBal.GetItemValue(L"BalAmount", false));
    if (entered > limit) {
        vel::billedit::RefuseBalanceOver(this, m_balBtn, m_extBal, limit);
    } else {
        m_dBalanceDeduct = entered;
        // What the balance pays is not received now.
        const CString doses = m_doses.GetWindowStr();
        const double due = SbdNum(m_discAmt.GetWindowStr()) * (doses.IsEmpty() ? 1 : SbdNum(doses));
        // With 80 after discount, 2 doses and 60 entered, 160 - 60 = 100.00 remains to be
        // received.
        m_received.SetWindowTextW(SbdMoney(std::max(0.0, due - entered)));
    }
    return 0;
}

void CSaleBillDlg::OnExtButton(UINT nID)
{
    vel::billedit::OpenExtensionAt(GetDlgItem(nID), Extension(nID), {&m_extText, &m_extDate, &m_extFee, &m_extBal},
                                   nID == IDC_FEEBTN || nID == IDC_BALBTN ? 2 : 1);
}

void CSaleBillDlg::OnAccountBtn()
{
    if (m_pAccounts) m_pAccounts->ShowAbove(m_accBtn);
}

void CSaleBillDlg::OnInfoBtn()
{
    CSaleBillOthInfoDlg dlg(this);
    dlg.m_strPayType = m_strPaymentType;
    dlg.m_strLogistics = m_strLogisticsName;
    // The dialog works on copies, so cancelling leaves payment type and logistics as they were.
    if (dlg.DoModal() == IDOK) {
        m_strPaymentType = dlg.m_strPayType;
        m_strLogisticsName = dlg.m_strLogistics;
    }
}

// Builds the two fields of the balance window: the customer's balance, and the deduction held in
// m_dBalanceDeduct. Call it again after either the last customer or the deduction changes.
// OnExtendNotify and OfferOrderDeposit read the fields back under the same keys.
CString CSaleBillDlg::GetBalanceDeductJson()
{
    CString balance = L"0.00";
    CppSQLite3Query q = m_bll.GetCustomerQ(m_strLastCustName);
    // The balance is the running amount plus the opening amount; with no known customer it stays
    // at 0.00.
    if (!m_strLastCustName.IsEmpty() && q.numFields() > 0 && !q.eof())
        balance = SbdFmt(2, q.getFloatField(L"BalanceAmount", 0) + q.getFloatField(L"InitBalAmount", 0));
    Json::Value arr(Json::arrayValue);
    Json::Value a = SbdField("StaticAmount", "小数", "客户余额", balance);
    a["DecimalDot"] = "-1";
    a["BtnStatic"] = "0";
    Json::Value b = SbdField("BalAmount", "小数", "扣余额", SbdMoney(m_dBalanceDeduct));
    b["DecimalDot"] = "2";
    b["BtnStatic"] = "1";
    arr.append(a);
    arr.append(b);
    return CJsonHelper::JsonValue2CString(arr);
}

// ---- tool bar ----

LRESULT CSaleBillDlg::OnToolBar(WPARAM wParam, LPARAM lParam)
{
    // A zero wParam with a pointer is a choice from a drop-down list; otherwise wParam is the
    // button's number.
    if (wParam == 0 && lParam) {
        const auto* choice = reinterpret_cast<const tagToolBarDropDown*>(lParam);
        const CString name = choice->strText;
        if (!CUtil::CheckRptFileExist(name)) {
            Tip(vel::billedit::NoTemplateText(name));
            return 0;
        }
        if (name.IsEmpty()) return 0;
        // Choosing a print template makes it the default and opens the preview at once, while the
        // other list sets the design template and opens the designer. Neither is stored if the
        // template's file is missing.
        if (choice->nItemID == 200) {
            CDBAdapter::GetInstance()->SaveDefaultReport(L"FKHXSD02", name);
            m_strPrintTemplate = name;
            return ToolCommand(201);
        }
        CDBAdapter::GetInstance()->SaveDefaultReport(L"FKHXSD02_DIY", name);
        m_strDesignTemplate = name;
        return ToolCommand(202);
    }
    return ToolCommand(static_cast<int>(wParam));
}

int CSaleBillDlg::ToolCommand(int nCmd)
{
    switch (nCmd) {
    case 101: NewBill(); return 1;
    case 102: RunImport(); return 1;
    case 110: RunBarcode(); return 1;
    case 106: HostCommand(100, Arg(CString(L"FKHXSL01"))); return 1;
    case 109:
        CWnd::FromHandle(CUtil::GetVelMainDlgHwnd())->SendMessage(5030, 111, 1);
        return 1;
    case 111: {
        // The express form is for a stored bill, so a new one must be saved first.
        if (IsNewBill()) {
            Tip(L"请先保存单据后，再进行打印快递单！");
            return 0;
        }
        CExpressPrintDlg dlg(CustomerName(), CString(), this);
        dlg.DoModal();
        return 1;
    }
    case 200: return Print(false);
    case 201: return Print(true);
    case 202: HostCommand(113, Arg(m_strDesignTemplate)); return 1;
    case 108: return RunServices();
    case CVelToolBar::ID_SAVE:
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"010302")) {
            Tip(kSbdNoRight);
            return 0;
        }
        {
            // The scope ends the wait cursor before the host command goes out.
            CWaitCursorScope wait;
            SaveBill();
        }
        HostCommand(105, Arg(CString(L"FHYK01")));
        return 1;
    }
    return 0;
}

// The figures are reset before LoadBill, because its new-bill branch shows m_strCustOwed as it
// finds it.
void CSaleBillDlg::NewBill()
{
    m_strSaleID = L"0";
    m_strTotalAmount = m_strTotalCount = m_strCustOwed = L"0.00";
    m_nSourceKind = 0;
    if (m_pEditor) m_pEditor->RefreshProdList();
    LoadBill();
}

int CSaleBillDlg::Print(bool preview)
{
    // Rows that could not be made or staged must not print the bill staged
    // before them.
    auto fill = [this] {
        return vel::billedit::FillPrintRows([this](CStringArray& sql) { return m_bll.MakeSaleBillPrintData(sql, m_strBillCode); });
    };
    // A ticket template prints the shop's number of copies.
    auto send = [this](int command, const CString& name) {
        // A template whose name contains 小票, 58, 76 or 80 takes its copies from _SalePrintN, with
        // anything below 1 raised to 1. Other templates send one copy.
        int copies = 1;
        for (const wchar_t* mark : {L"小票", L"58", L"76", L"80"})
            if (name.Find(mark) >= 0) {
                copies = static_cast<int>(std::wcstol(CUtil::GetMemoryValue(L"_SalePrintN"), nullptr, 10));
                if (copies < 1) copies = 1;
                break;
            }
        HostCommand(command, Arg(name), copies);
    };
    // Refuses an unsaved bill through its first field. The fill step stages the rows, and the send
    // step passes the template to the host for printing or preview.
    return vel::billedit::PrintBill({!IsNewBill(), m_strPrintTemplate, m_strBillCode, L"客户", L"记销售", fill,
                                     L"生产打印数据失败，请联系客服！"},
                                    preview, [this](const CString& text) { Tip(text); }, send);
}

void CSaleBillDlg::RunImport()
{
    // Holds back RecalcTotals for each arriving line. It must be cleared again before the single
    // call below, and the inner block ends the dialog before that happens.
    m_bBulkAdd = 1;
    {
        // Each line arrives as a 3024 while the dialog runs.
        CSaleBillImportDlg dlg(this);
        dlg.DoModal();
    }
    m_bBulkAdd = 0;
    RecalcTotals();
    const int last = m_list.GetItemCount() - 1;
    if (last >= 0) {
        m_list.SetItemState(last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(last, FALSE);
    }
}

void CSaleBillDlg::RunBarcode()
{
        CSaleBillByProdCodeDlg dlg(this);
    CString cust = CustomerName();
    // A scan needs a customer, so an empty field is passed as 默认客户; the page's own field stays
    // empty.
    if (cust.IsEmpty()) cust = kSbdDefaultCust;
    dlg.m_strCustName = CUtil::GetSafeString(cust);
    dlg.DoModal();
}

// ---- keys ----

BOOL CSaleBillDlg::PreTranslateMessage(MSG* pMsg)
{
    // Keys are caught ahead of the controls, so Enter can walk the page, the arrows can move
    // through the quantities, and F5 to F7 work wherever the focus is. Other messages go straight
    // to the base class.
    if (pMsg->message != WM_KEYDOWN) return CCustPluginDlg::PreTranslateMessage(pMsg);
    const HWND focus = ::GetFocus();
    auto in = [focus](const CWnd& w) { return w.m_hWnd && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus)); };
    switch (pMsg->wParam) {
    case VK_RETURN:
        // An open list takes its key: Enter picks the entry, as in the order.
        if (m_cust.IsListShown() || m_user.IsListShown() || m_currency.IsListShown() || m_doctor.IsListShown())
            return FALSE;
        // From the customer Enter goes to the date and from there into a new line; from the remark
        // it runs down the footer to the received amount. In a cell it moves focus to the list,
        // which commits the value.
        if (in(m_cust)) m_date.SetFocus();
        else if (in(m_date)) AddLine();
        else if (in(m_remark)) m_addr.SetFocus();
        else if (in(m_addr)) m_user.SetEditFocus();
        else if (in(m_user)) m_rate.SetFocus();
        else if (in(m_rate)) m_discAmt.SetFocus();
        else if (in(m_discAmt)) m_received.SetFocus();
        else if (in(m_received)) m_hidden.SetFocus();
        else if (in(m_cell)) m_list.SetFocus();
        return TRUE;
    case VK_UP:
    case VK_DOWN: {
        if (!in(m_cell)) return CCustPluginDlg::PreTranslateMessage(pMsg);
        // Taking the focus away makes CommitCellEdit store the value and rebuild the list, so the
        // next row is selected after that. The row number is read beforehand.
        const int row = m_nEditRow;
        m_list.SetFocus();
        const int to = pMsg->wParam == VK_UP ? row - 1 : row + 1;
        if (to >= 0 && to < m_list.GetItemCount()) {
            m_list.SetItemState(to, 3, 3);
            m_list.EnsureVisible(to, FALSE);
            // Goes through the message for keyboard entry, so a row with serial numbers refuses
            // the edit here as well. Past the first or last row nothing opens.
            SendMessage(MSG_CELL_EDIT, static_cast<WPARAM>(to), COL_SHOWCOUNT);
        }
        return TRUE;
    }
    // Swallowed, as the base handling of Escape could close the page with the bill on it.
    case VK_ESCAPE: return TRUE;
    case VK_F5: AddLine(); return TRUE;
    case 0x75: // F6
        RunBarcode(); return TRUE;
    case 0x76: // F7
        RunImport(); return TRUE;
    }
    return CCustPluginDlg::PreTranslateMessage(pMsg);
}

void CSaleBillDlg::OnTimer(UINT_PTR nIDEvent)
{
    // Both timers are meant to fire once, so each is stopped before its work is done.
    KillTimer(nIDEvent);
    if (nIDEvent == TIMER_FOCUS) m_cust.SetEditFocus();
    if (nIDEvent == TIMER_TIP) {
        if (m_tips.m_hWnd && m_tips.IsWindowVisible()) m_tips.ShowWindow(SW_HIDE);
        m_bTipShown = 0;
    }
}

// ---- list menu, hover, stamp tip, services ----

void CSaleBillDlg::OnListRClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    vel::billedit::ShowRowMenu(this);
}

LRESULT CSaleBillDlg::OnBtnHover(WPARAM wParam, LPARAM lParam)
{
    if (lParam != 1) return 1;
    const UINT id = static_cast<UINT>(wParam);
    if (id == IDC_ACCBTN) {
        OnAccountBtn();
    } else if (id == IDC_TEXTBTN || id == IDC_DATEBTN || id == IDC_FEEBTN) {
        OnExtButton(id);
        // Just a window opened by hovering is told to hide when left; one opened by a click comes
        // through OnExtButton alone and does not get this setting.
        Extension(id).SetLeaveHide(1);
    }
    return 1;
}

// Area of the paid or owed stamp, used to detect the mouse over it. At a width of 1000 the number
// starts at 1000 - 85 - 286 = 629; 629 - 82 = 547 is less than 550, so the stamp spans 547 to 627
// and keeps clear of the number.
CRect CSaleBillDlg::StampRect() const
{
    CRect rc;
    GetClientRect(&rc);
    // Left of the bill number, which starts a third of the width from the right (OnSize).
    const int numberLeft = static_cast<int>(rc.right) - 85 - (rc.Width() - 140) / 3;
    const int x = std::min(static_cast<int>(rc.left) + static_cast<int>(0.55 * rc.Width()), numberLeft - 82);
    return CRect(x, rc.top + 54, x + 80, rc.top + 114);
}

void CSaleBillDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    // Windows reports a leave once per request, so tracking is asked for again on the first move
    // after each leave.
    if (!m_bMouseTracking) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = 200;
        ::TrackMouseEvent(&tme);
        m_bMouseTracking = 1;
    }
    const CRect stamp = StampRect();
    // The tip explains a stored bill's money, so new bills and clinics get none. The shown flag
    // stops it from being built again with each move.
    if (stamp.PtInRect(point) && m_strIndustry != L"ZHY" && !IsNewBill() && !m_bTipShown && m_tips.m_hWnd) {
        KillTimer(TIMER_TIP);
        CString text;
        // The first figure adds the deduction back to the cash part: LoadBill splits the bill's
        // received amount into those two, so the sum is the whole amount.
        text.Format(L" 本次收现款：%.02lf  | 后续收款：%.02lf| 单据欠款：%.02lf", m_dBalanceDeduct + m_dCashReceived,
                    m_dLaterReceipts, m_dOwed);
        CPoint at(stamp.left + 40, stamp.top + 5);
        ClientToScreen(&at);
        m_tips.ShowToolTips(text, at, ARROW_TOP_LEFT, L"", 500000);
        m_bTipShown = 1;
    }
    CCustPluginDlg::OnMouseMove(nFlags, point);
}

void CSaleBillDlg::OnMouseLeave()
{
    m_bMouseTracking = 0;
    // The tip goes half a second after the mouse leaves the page, not at once.
    if (m_bTipShown) SetTimer(TIMER_TIP, 500, nullptr);
    CCustPluginDlg::OnMouseLeave();
}

int CSaleBillDlg::RunServices()
{
    // The dialog replaces records of the bill under its number, so the bill must already be
    // stored.
    if (IsNewBill()) {
        Tip(kSbdSaveFirst);
        return 0;
    }
    CString doses = m_doses.GetWindowStr();
    if (doses.IsEmpty()) doses = L"1";
    // Empty doses were turned into 1 above, so this refuses a typed 0, with which the fee would
    // vanish.
    if (SbdNum(doses) <= 0) {
        Tip(L"付数必须大于0！");
        return 0;
    }
    CString amount = m_discAmt.GetWindowStr();
    if (amount.IsEmpty()) amount = L"0.0";
    CString cust = CustomerName();
    if (cust.IsEmpty()) cust = kSbdDefaultCust;
    CAddServiceDlg dlg(this);
    dlg.m_strBillCode = m_strBillCode;
    // The fee covers all doses: 45.50 for one dose and 3 doses give 136.50.
    dlg.m_strFee = SbdMoney(SbdNum(amount) * SbdNum(doses));
    dlg.m_strCustName = CUtil::GetSafeString(cust);
    dlg.DoModal();
    return 1;
}

// ---- loading ----

// Shown again by its main-window tab: a receipt taken meanwhile (收欠款)
// changes what the saved bill still owes and the customer's debt; the stamp
// and figures follow the database, the lines as they stand.
LRESULT CSaleBillDlg::OnPageShown(WPARAM, LPARAM)
{
    // A new bill has nothing in the database to compare with, and refreshing it would disturb what
    // is being typed.
    if (IsNewBill()) return 0;
    CppSQLite3Query q = m_bll.GetSaleBillDetailQ(m_strSaleID);
    if (q.numFields() == 0 || q.eof()) return 0;
    m_dOwed = q.getFloatField(L"OweAmount", 0);
    m_dLaterReceipts = q.getFloatField(L"RecBillGetAmount", 0);
    m_owed.SetWindowTextW(SbdMoney(q.getFloatField(L"CompanyOweAmount", 0)));
    q.finalize();
    // The stamp has three states: 0 for none, as on a new bill, 1 while money is owed and 2 when
    // the bill is paid.
    m_nStamp = m_dOwed > 0 ? 1 : 2;
    Invalidate(FALSE);
    return 0;
}

// Fills the page for m_strSaleID, from the database or as a blank bill. The order at the end
// matters: list, lock state, editor, totals, then the loading flag is cleared and the snapshot
// taken.
void CSaleBillDlg::LoadBill()
{
    CWaitCursorScope wait;
    // Stops the handlers of rate, discount, doses, received amount and currency from computing
    // while fields hold a mix of the old and the new bill.
    m_bLoading = 1;
    m_nSourceKind = 0;
    {
        CppSQLite3Query lock = m_bll.GetLastMonthBalance(TRUE);
        // The date up to which the books are balanced; ApplyLockState compares the bill date with
        // it. With no balance on record the text stays empty.
        CString balDate;
        if (lock.numFields() > 0 && !lock.eof()) balDate = lock.getStringField(L"BalDate", L"");
        m_dtLock = CUtil::CString2COleDateTime(balDate);
    }
    // A new bill starts without the payment type and logistics of the bill
    // shown before; a stored one reads its own below.
    m_strPaymentType.Empty();
    m_strLogisticsName.Empty();
    m_lines.Clear();
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    if (!IsNewBill()) {
        m_addLine.ShowWindow(SW_HIDE);
        CppSQLite3Query q = m_bll.GetSaleBillDetailQ(m_strSaleID);
        CString clientCode, discountAmount, remark, addr, userName, company, empName, createDate, curName, exRate;
        double bal = 0, owe = 0, later = 0, get = 0, rate = 0, companyOwe = 0;
        int copies = 1;
        if (q.numFields() > 0) {
            // The query gives one row per line, with the bill's own fields repeated in each. They
            // are simply read again every time, and the last row's values stand.
            for (; !q.eof(); q.nextRow()) {
                auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
                auto num = [&q](const wchar_t* f) { return q.getFloatField(f, 0); };
                bal = num(L"BalAmount");
                owe = num(L"OweAmount");
                later = num(L"RecBillGetAmount");
                m_strBillDate = m_strOrigBillDate = str(L"BillDate");
                m_strBillCode = m_strOrigBillCode = str(L"BillCode");
                clientCode = str(L"ClientBillCode");
                discountAmount = SbdFmt(2, num(L"DiscountAmount"));
                m_dOldDisAmount = num(L"DiscountAmount");
                rate = num(L"DiscountRate");
                remark = str(L"Remark");
                addr = str(L"SendAddr");
                get = num(L"GetAmount");
                copies = q.getIntField(L"Copies", 1);
                userName = str(L"UserName");
                company = str(L"CompanyName");
                companyOwe = num(L"CompanyOweAmount");
                empName = str(L"EmpName");
                createDate = str(L"CreateDate");
                m_strPaymentType = str(L"PaymentType");
                m_strLogisticsName = str(L"LogisticsName");
                curName = str(L"CurName");
                exRate = SbdFmt(CUtil::GetExRateDecimalDot(), num(L"ExRate"));

                SaleLineRow row;
                row.col[COL_PIC] = CUtil::GetProdPicByCode(str(L"SalePicture"));
                row.col[COL_NAME] = str(L"SaleContent");
                row.col[COL_PROP] = str(L"SaleProperty");
                row.col[COL_COUNT] = SbdFmt(countDot, num(L"SaleCount"));
                row.col[COL_SHOWCOUNT] = SbdFmt(countDot, num(L"SaleShowCount"));
                row.col[COL_UNIT] = str(L"UnitName");
                row.col[COL_SHOWUNIT] = str(L"ShowUnitName");
                row.col[COL_COEF] = str(L"Coefficient");
                row.col[COL_PRICE] = SbdFmt(priceDot, num(L"SalePrice"));
                row.col[COL_SHOWPRICE] = CString(kPricePrefix) + SbdFmt(priceDot, num(L"SaleShowPrice"));
                row.col[COL_DISCPRICE] = CString(kDiscPrefix) + SbdFmt(priceDot, num(L"SaleDiscountPrice"));
                row.col[COL_DISCRATE] = SbdFmt(2, num(L"SaleDiscountRate")) + L"%";
                row.col[COL_AMOUNT] = SbdFmt(2, num(L"SaleAmount"));
                row.col[COL_REMARK] = str(L"ItemRemark");
                row.col[COL_ITEMID] = str(L"SaleItemID");
                row.col[COL_PRODID] = str(L"SaleCode");
                row.col[COL_COST] = SbdFmt(2, num(L"SaleCost"));
                row.col[COL_BONUS] = SbdFmt(2, num(L"Bonus"));
                row.col[COL_FLAG].Format(L"%d", q.getIntField(L"TypeFlag", 0));
                row.col[COL_SNO] = str(L"ProdSNO");
                row.col[COL_ROWID] = str(L"RowID");
                row.col[COL_DEDUCT] = str(L"DeductCount");
                Json::Value& ex = row.extra;
                const std::vector<CString> skuNames = SplitText(CUtil::GetMemoryValue(L"SKUVAL"), L'|');
                // A line linked to a stock item takes its SKU values from the item record; a line
                // typed by hand, without both ids, keeps those saved in its own row.
                const bool fromItem = !row.col[COL_ITEMID].IsEmpty() && !row.col[COL_PRODID].IsEmpty();
                const CString itemSku = fromItem ? CVelDataCommon::GetProdItemByID(row.col[COL_ITEMID]) : CString();
                for (int j = 0; j < 8; ++j) {
                    const std::string key = "SKUVal" + std::to_string(j);
                    CString v;
                    if (fromItem) {
                        // There are eight SKU places but perhaps fewer names configured; a place
                        // without a name stays empty.
                        if (static_cast<size_t>(j) < skuNames.size()) v = CUtil::GetSKUValBySKUName(skuNames[static_cast<size_t>(j)], itemSku);
                    } else {
                        v = str(CString(key.c_str()));
                    }
                    ex[key] = CJsonHelper::CString2stdString(v);
                }
                ex["SecUnitName"] = CJsonHelper::CString2stdString(str(L"SecUnitName"));
                ex["SecCount"] = CJsonHelper::CString2stdString(SbdFmt(countDot, num(L"SecCount")));
                ex["SecPrice"] = CJsonHelper::CString2stdString(SbdFmt(priceDot, num(L"SecPrice")));
                ex["SNOFlag"] = CJsonHelper::CString2stdString(row.col[COL_FLAG]);
                ex["SNO"] = CJsonHelper::CString2stdString(row.col[COL_SNO]);
                for (const char* k : {"AddAmount", "FreeAmount", "LeaveAmount"})
                    ex[k] = CJsonHelper::CString2stdString(SbdFmt(2, num(CString(k))));
                for (const char* k : {"StartDate", "EndDate"}) ex[k] = CJsonHelper::CString2stdString(str(CString(k)));
                m_lines.Append(std::move(row));
            }
            // The rows are copied by now, so the query is closed before the calls below run their
            // own.
            q.finalize();
            m_cust.SetWindowTextW(company);
            m_owed.SetWindowTextW(SbdMoney(companyOwe));
            if (m_pEditor) m_pEditor->SetCustName(company);
            m_currency.SetSelItemWithSelOK(curName, 0);
            m_exRate.SetWindowTextW(exRate);
            m_user.SetWindowTextW(userName);
            m_doctor.SetWindowTextW(empName);
            const COleDateTime d = CUtil::CString2COleDateTime(m_strBillDate), c = CUtil::CString2COleDateTime(createDate);
            if (d.GetStatus() == COleDateTime::valid)
                m_date.SetTime(COleDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), c.GetStatus() == COleDateTime::valid ? c.GetHour() : 0,
                                            c.GetStatus() == COleDateTime::valid ? c.GetMinute() : 0,
                                            c.GetStatus() == COleDateTime::valid ? c.GetSecond() : 0));
            CString no;
            no.Format(L"No：%s", clientCode.GetString());
            m_billNo.SetWindowTextW(no);
            m_remark.SetWindowTextW(remark);
            m_addr.SetWindowTextW(addr);
            m_discAmt.SetWindowTextW(discountAmount);
            m_dCardPaid = m_bll.GetSaleBillCardPayAmount(m_strSaleID);
            // The field shows what came in besides balance and card: 500 received in all, with 100
            // from the balance and 50 by card, shows 350.00. The account split below gets the same
            // figure.
            m_received.SetWindowTextW(SbdFmt(2, get - bal - m_dCardPaid));
            if (m_pAccounts) {
                m_pAccounts->SetCurName(curName);
                m_pAccounts->FillAccounts(m_strSaleID, get - bal - m_dCardPaid);
                m_accBtn.SetWindowTextW(m_pAccounts->GetSummaryText());
            }
            CString rateText;
            // The stored rate is a fraction: 0.95 is shown as 95.000000.
            rateText.Format(L"%0.6lf", rate * 100);
            m_rate.SetWindowTextW(rateText);
            CString dosesText;
            dosesText.Format(L"%d", copies);
            m_doses.SetWindowTextW(dosesText);
            m_strLastCustName = m_strOrigCustomer = company;
            m_dCashReceived = get - bal;
            m_dLaterReceipts = later;
            m_dOwed = owe;
            // The old value stays as loaded while the other follows the user, so the limit check
            // can tell what this bill had already taken.
            m_dBalanceDeduct = m_dOldBalanceDeduct = bal;
            m_nStamp = owe > 0 ? 1 : 2;
        }
        int page = 1;
        for (CBillExtendWnd* w : {&m_extText, &m_extDate, &m_extFee})
            w->SetJsonVal(CVelDataCommon::GetBillExtend(m_strBillCode, L"销售单", page++), true);
        m_feeBtn.SetWindowTextW(m_extFee.GetFeeSum());
        // Built last, as it uses the customer and the deduction set just above.
        m_extBal.SetJsonVal(GetBalanceDeductJson(), true);
    } else {
        for (CVelSelectWnd* s : {&m_cust, &m_user, &m_doctor}) s->SetWindowTextW(L"");
        m_remark.SetWindowTextW(L"");
        m_addr.SetWindowTextW(L"");
        m_doses.SetWindowTextW(L"1");
        m_owed.SetHyLink(L"", kSbdLink);
        m_owed.SetWindowTextW(m_strCustOwed);
        const COleDateTime now = COleDateTime::GetCurrentTime();
        m_date.SetTime(now);
        m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(0, SbdDateText(now), 0);
        m_strBillDate = SbdDateText(now);
        CString no;
        no.Format(L"No：%s", m_strBillCode.GetString());
        m_billNo.SetWindowTextW(no);
        m_rate.SetWindowTextW(L"100.000000");
        m_discAmt.SetWindowTextW(L"0.00");
        m_received.SetWindowTextW(L"0.00");
        CString acc;
        acc.Format(L"收款账户：%s（默认）", m_bll.GetDefaultAccountName().GetString());
        m_accBtn.SetWindowTextW(acc);
        int uid = 0;
        CString user;
        CUtil::GetCurrentUser(&CDBAdapter::GetInstance()->m_db, uid, user);
        m_user.SetWindowTextW(user);
        m_addLine.ShowWindow(SW_SHOW);
        if (m_pAccounts) {
            m_pAccounts->SetCurName(L"");
            // Clears the split left by the bill shown before.
            m_pAccounts->FillAccounts(m_strSaleID, 0);
        }
        m_strOrigCustomer.Empty();
        m_strLastCustName.Empty();
        for (CBillExtendWnd* w : {&m_extText, &m_extDate, &m_extFee}) w->ClearData();
        m_currency.EnableWindow(TRUE);
        m_currency.SetSelItemWithSelOK(CVelDataCommon::GetBaseCurrencyName(), 0);
        m_dOldDisAmount = m_dCashReceived = m_dLaterReceipts = m_dOwed = m_dCardPaid = 0;
        m_dBalanceDeduct = m_dOldBalanceDeduct = 0;
        // Runs after customer and deduction have been emptied, so the window shows 0.00 for both
        // and nothing of the last customer.
        m_extBal.SetJsonVal(GetBalanceDeductJson(), true);
        m_feeBtn.SetWindowTextW(L"0.00");
        m_nStamp = 0;
    }
    RefreshList();
    ApplyLockState();
    if (m_pEditor) {
        m_pEditor->SetBillCode(m_strBillCode);
        if (m_lines.RowCount() == 0) m_pEditor->SetItemData(0, CString(), {});
        else ShowRowInEditor(0);
    }
    // Called while the loading flag is still up: count, total and discounted amount are refreshed,
    // and the received amount stays as set above.
    RecalcTotals();
    m_bLoading = 0;
    // Taken when all fields have their final text; taken earlier, the page's own filling would
    // look like a change by the user.
    m_strSnapshot = BuildBillSnapshot();
}

// Turns a purchase bill into the lines of a new sale. The caller has already loaded a blank bill
// and put the purchase number in m_strSourceText, so lines are appended to an empty model and the
// customer is left for the user.
void CSaleBillDlg::LoadFromPurchaseBill()
{
    m_addLine.ShowWindow(SW_HIDE);
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    CString curName, exRate, remark, addr, billDate;
    CppSQLite3Query q = m_bll.GetPurBillDetailQ(m_strSourceText);
    if (q.numFields() > 0) {
        for (; !q.eof(); q.nextRow()) {
            auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
            auto num = [&q](const wchar_t* f) { return q.getFloatField(f, 0); };
            curName = str(L"CurName");
            exRate = SbdFmt(CUtil::GetExRateDecimalDot(), num(L"ExRate"));
            remark = str(L"MainRemark");
            addr = str(L"SendAddr");
            billDate = str(L"BillDate");
            const double showPrice = num(L"SaleShowPrice"), rate = num(L"ProdDiscountRate");
            SaleLineRow row;
            const CString pic = str(L"ProdPicture");
            row.col[COL_PIC] = pic.IsEmpty() ? CString(kDefaultPic) : pic;
            row.col[COL_NAME] = str(L"ProdName");
            row.col[COL_PROP] = str(L"ProdProperty");
            row.col[COL_UNIT] = str(L"UnitName");
            row.col[COL_SHOWUNIT] = str(L"ShowUnitName");
            row.col[COL_COEF] = str(L"Coefficient");
            row.col[COL_COUNT] = SbdFmt(countDot, num(L"ProdCount"));
            row.col[COL_SHOWCOUNT] = SbdFmt(countDot, num(L"ProdShowCount"));
            row.col[COL_PRICE] = SbdFmt(priceDot, num(L"SalePrice"));
            row.col[COL_SHOWPRICE] = CString(kPricePrefix) + SbdFmt(priceDot, showPrice);
            row.col[COL_DISCRATE] = SbdFmt(2, rate * 100) + L"%";
            // The rate is a fraction here: a price of 20 at 0.9 for a quantity of 5 gives a
            // discounted price of 18, a shown rate of 90.00% and an amount of 90.00.
            row.col[COL_DISCPRICE] = CString(kDiscPrefix) + SbdFmt(priceDot, showPrice * rate);
            row.col[COL_AMOUNT] = SbdFmt(2, num(L"ProdShowCount") * showPrice * rate);
            row.col[COL_REMARK] = str(L"Remark");
            row.col[COL_COST] = row.col[COL_BONUS] = L"0.00";
            row.col[COL_FLAG].Format(L"%d", q.getIntField(L"TypeFlag", 0));
            row.col[COL_SNO] = str(L"ProdSNO");
            row.col[COL_ITEMID] = str(L"ProdItemID");
            row.col[COL_PRODID] = str(L"ProdCode");
            m_lines.Append(std::move(row));
        }
        q.finalize();
    }
    RefreshList();
    m_currency.SetSelItemWithSelOK(curName, 0);
    m_exRate.SetWindowTextW(exRate);
    m_user.SetWindowTextW(L"");
    m_doctor.SetWindowTextW(L"");
    COleDateTime d = CUtil::CString2COleDateTime(billDate);
    // A purchase bill without a readable date gives today at midnight, so a valid date is there to
    // draw the number from.
    if (d.GetStatus() != COleDateTime::valid) {
        const COleDateTime now = COleDateTime::GetCurrentTime();
        d = COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
    }
    m_date.SetTime(d);
    m_strBillDate = m_strOrigBillDate = SbdDateText(d);
    m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(0, SbdDateText(d), 0);
    CString no;
    no.Format(L"No：%s", m_strBillCode.GetString());
    m_billNo.SetWindowTextW(no);
    m_remark.SetWindowTextW(remark);
    m_addr.SetWindowTextW(addr);
    for (CBillExtendWnd* w : {&m_extText, &m_extDate, &m_extFee}) w->ClearData();
    m_extBal.SetJsonVal(GetBalanceDeductJson(), true);
    // The loading flag is down here, so unlike in LoadBill this also works out the received
    // amount. The snapshot is not taken again and remains that of the blank bill.
    RecalcTotals();
}

void CSaleBillDlg::ApplyLockState()
{
    m_bLocked = 0;
    const COleDateTime d = PickedDate();
    // A stored bill is locked unless its date is later than the balance date. A new bill is not
    // locked here, and without a readable balance date nothing is.
    if (!IsNewBill() && m_dtLock.GetStatus() == COleDateTime::valid && !(d > m_dtLock)) {
        m_bLocked = 1;
        // Adds to the number LoadBill has just written, so the mark does not pile up from one load
        // to the next.
        m_billNo.SetWindowTextW(LabelText(IDC_BILLNO) + L"(锁定)");
        m_billNo.StaticUpdata();
    }
    vel::billedit::EnableForLock(*this, m_bLocked != 0);
    // The tool bar is switched on again in any case, since a locked bill can still be printed or
    // left for a new one.
    m_toolBar.EnableWindow(TRUE);
}

// Joins all that counts as the bill's content into one text; two snapshots that differ mean the
// bill was changed. A field added to the page needs adding here, or edits to it go unnoticed.
CString CSaleBillDlg::BuildBillSnapshot() const
{
    CString s = m_lines.SnapshotText();
    // The separator after each text keeps neighbours apart: "1" and "23" would otherwise read the
    // same as "12" and "3".
    for (const CWnd* w : {static_cast<const CWnd*>(&m_discAmt), static_cast<const CWnd*>(&m_rate),
                          static_cast<const CWnd*>(&m_received), static_cast<const CWnd*>(&m_remark),
                          static_cast<const CWnd*>(&m_addr), static_cast<const CWnd*>(&m_doses)})
        s += Text(*w) + L"\x1f";
    // Customer, date, salesperson and the extension fields count as changes too.
    s += CustomerName() + L"\x1f";
    // The time is included down to the second, so a change of the time alone counts as well.
    s += const_cast<CSaleBillDlg*>(this)->PickedDate().Format(L"%Y-%m-%d %H:%M:%S") + L"\x1f";
    CString user;
    m_user.GetWindowTextW(user);
    s += user + L"\x1f";
    for (CBillExtendWnd* w : {&const_cast<CSaleBillDlg*>(this)->m_extText, &const_cast<CSaleBillDlg*>(this)->m_extDate,
                              &const_cast<CSaleBillDlg*>(this)->m_extFee})
        s += CJsonHelper::JsonValue2CString(w->GetExtendValue());
    return s;
}
