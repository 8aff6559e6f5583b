/*
 * Runs the edit page of a sales order: it builds the controls, loads a stored or new order into
 * the fields and m_lines, and shows m_lines in a grid. Changes to lines come from a floating
 * editor panel or an in-place quantity cell; they go into m_lines first, after which RefreshList
 * redraws the grid and UpdateTotals recomputes the order amount. Amount, discount percentage and
 * deposit rewrite one another, held in check by m_bLoading, the focus and m_bAmountTyped.
 * SetBillLockState decides m_bLocked, which the line-editing methods test. OnInitDialog has to
 * create the controls before LoadOrder fills them.
 */
#include "OrderEditDlg.h"

#include "BillSheet.h"
#include "CharsetTransfer.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "MemDC.h"
#include "MenuMgr.h"
#include "OrderCloudSeam.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "salebill/VelBillEditDLg.h"
#include "saleeditor/SaleBillLines.h"

#include <cwchar>
#include <utility>

using namespace vel::order;

namespace {

const wchar_t kOeNoRight[] = L"您没有权限，请联系管理员！";
const wchar_t kOeSaveFirst[] = L"请先保存订单！";
const COLORREF kOeLink = 14916170;
const int kOeOrderCodeType = 16;

// Entries stand in the order of the OC_ column indexes, since OnSize looks widths up by that
// index. A width is a share of the grid's width; the shares add up to 0.99. A column with 0 takes
// no room on screen but still holds its text.
const vel::billedit::GridColumn kOeColumns[OC_COUNT_ALL] = {
    {L"行号", LVCFMT_CENTER, 0.06}, {L"货品", LVCFMT_LEFT, 0.06},     {L"货品", LVCFMT_LEFT, 0.2},
    {L"属性", LVCFMT_LEFT, 0},      {L"基本数量", LVCFMT_LEFT, 0},   {L"数量", LVCFMT_RIGHT, 0.1},
    {L"数量", LVCFMT_LEFT, 0},      {L"数量", LVCFMT_CENTER, 0.04},  {L"换算率", LVCFMT_LEFT, 0},
    {L"基本单价", LVCFMT_LEFT, 0},  {L"单位价", LVCFMT_RIGHT, 0},    {L"单价", LVCFMT_RIGHT, 0.14},
    {L"折扣率", LVCFMT_RIGHT, 0},   {L"金额", LVCFMT_RIGHT, 0.14},   {L"备注", LVCFMT_LEFT, 0.13},
    {L"操作", LVCFMT_LEFT, 0.04},   {L"操作", LVCFMT_LEFT, 0.04},    {L"操作", LVCFMT_LEFT, 0.04},
    {L"ItemID", LVCFMT_LEFT, 0},    {L"ProdID", LVCFMT_LEFT, 0},     {L"_SaleCostPrice", LVCFMT_LEFT, 0},
    {L"_SaleBonus", LVCFMT_LEFT, 0}, {L"_ProdSNOFlag", LVCFMT_LEFT, 0}, {L"_ProdSNO", LVCFMT_LEFT, 0},
    {L"RowID", LVCFMT_LEFT, 0},
};

// Reads the number at the start of the text and stops at the first character that does not fit:
// empty text gives 0 and "12abc" gives 12. Texts passed in must therefore carry no thousands
// separators, as "1,234.00" would count as 1.
double OeNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
CString OeFmt(int decimals, double v) { return CUtil::GetFormatString(v, decimals, 0); }
CString OeMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

// Skips a control that is missing or has no window yet, and cuts a negative width to 0, which the
// layout sums can produce on a narrow page.
void OeMove(CWnd* w, int x, int y, int cx, int cy)
{
    if (w && w->m_hWnd) w->MoveWindow(x, y, cx > 0 ? cx : 0, cy);
}

} // namespace

COrderEditDlg::COrderEditDlg()
    : CLineBillPage(IDD, m_cust, {MSG_LINE, MSG_SHOW_LINE, MSG_HEIGHT, MSG_CELL_CLICK, MSG_DBLCLICK, MSG_NEWLINE})
{
    MapMessage(CVelDateTime::MSG_CHANGED, &COrderEditDlg::OnDateChanged);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &COrderEditDlg::OnListLink);
    MapControl(EN_CHANGE, IDC_RATE, &COrderEditDlg::OnDiscountChange);
    MapControl(EN_CHANGE, IDC_AMOUNT, &COrderEditDlg::OnOrderAmountChange);
    // Losing the focus is what commits the quantity, so code that merely moves the focus away from
    // the cell, as the Enter and arrow keys do, also stores the value.
    MapControl(EN_KILLFOCUS, IDC_CELL, &COrderEditDlg::OnQuantityKillFocus);
    MapCommand(IDC_ADDLINE, &COrderEditDlg::OnAddLineButton);
    MapCommand(IDC_EXT_DATE_BTN, &COrderEditDlg::OnExtDateClick);
    MapCommand(IDC_EXT_TEXT_BTN, &COrderEditDlg::OnExtTextClick);
    MapControl(STN_CLICKED, IDC_DEBT, &COrderEditDlg::OnDebtClick);
    MapControl(STN_CLICKED, IDC_EXRATE, &COrderEditDlg::OnRateLinkClick);
    MapNotify(NM_RCLICK, IDC_LIST, &COrderEditDlg::OnListRClick);
    // The row commands are mapped as one id range, so a further row command reaches OnMenuCommand
    // only with an id between these two.
    MapCommandRange(ID_ADD_ROW, ID_CLEAR_ROW, &COrderEditDlg::OnMenuCommand);
}

// Destroys the editor's window while its C++ object still exists; the unique_ptr frees the object
// afterwards. The handle test covers a page that was never initialised and a window already gone.
COrderEditDlg::~COrderEditDlg()
{
    if (m_pEditor && m_pEditor->m_hWnd) m_pEditor->DestroyWindow();
}

// Describes the child controls that OnInitDialog later subclasses by the same ids, so an id
// removed here must go there too. The rectangles are provisional, because OnSize places the
// controls.
DialogTemplate COrderEditDlg::GetTemplate() const
{
    DialogTemplate t = vel::billedit::PageTemplate(
        {{IDC_CUST_LABEL, L"客户："}, {IDC_DEBT_LABEL, L"欠款："}, {IDC_DATE_LABEL, L"日期："},
         {IDC_REMARK_LABEL, L"说    明："}, {IDC_ADDR_LABEL, L"送货地址："}, {IDC_USER_LABEL, L"销售员："},
         {IDC_ACCOUNT_LABEL, L"收款账户："}, {IDC_AMOUNT_LABEL, L"订单金额："}, {IDC_RATE_LABEL, L"整单折扣(%)"},
         {IDC_CURRENCY_LABEL, L"币种："}},
        70);
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"预收定金：", IDC_DEPOSIT_LABEL, CRect(0, 0, 80, 18), vis});
    vel::billedit::AddHeaderItems(t, {L"销售订单", CSize(120, 30), CSize(260, 26), IDC_TITLE, IDC_BILLNO, IDC_DEBT, IDC_EXRATE,
                                      IDC_EXRATE_EDIT, {IDC_RATE, IDC_AMOUNT, IDC_DEPOSIT}, IDC_REMARK, IDC_ADDR, 0,
                                      IDC_ADDLINE});
    t.items.push_back({L"BUTTON", L"", IDC_EXT_DATE_BTN, CRect(0, 0, 28, 22), vis});
    t.items.push_back({L"BUTTON", L"", IDC_EXT_TEXT_BTN, CRect(0, 0, 28, 22), vis});
    return t;
}

// Creates the controls, then the editor panel, the extension windows and the grid, and only then
// loads the order, because LoadOrder writes to nearly all of them. The layout comes after that.
BOOL COrderEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    m_bMultiCurrency = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") == L"1";
    vel::billedit::CreateHeadingFonts(m_fontTitle, m_fontBillNo, 0x20);
    m_fontBold.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"宋体");
    m_fontSum.CreateFont(20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"微软雅黑");

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.AddItem(101, L"新订单", L"\\images\\toolbar\\add.png", L"新增销售单据", CSize(78, 27), 0, 0, 1);
    InitPrintButtons();
    m_toolBar.AddItem(106, L"订单列表", L"\\images\\toolbar\\list.png", L"查看历史订单列表列表", CSize(86, 27), 0, 0, 1);
    m_toolBar.AddItem(107, L"订单发货", L"\\images\\toolbar\\export.png", L"转销售单发货", CSize(86, 27), 0, 0, 1);
    m_toolBar.AddItem(109, L"转采购订单", L"\\images\\toolbar\\import.png", L"转采购订单", CSize(95, 27), 0, 0, 1);
    m_toolBar.AddItem(108, L"转云订单", L"\\images\\toolbar\\sms.png", L"订单云订单到其他店铺或公司", CSize(86, 27), 0, 0,
                      1);
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BILLEXTPROPSET", L"0") == L"1")
        m_toolBar.AddItem(119, L"设置", L"\\images\\prod\\make.png", L"设置销售订单扩展属性", CSize(66, 27), 0, 0, 1);

    CStringArray rows;
    m_cust.Create(this, IDC_CUST, 0, 1);
    m_cust.SetListSize(200, 200);
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    m_user.Create(this, IDC_USER, 6, 1);
    m_user.SetEditEnable(0);
    m_user.SetListHeight(100);
    rows.RemoveAll();
    CVelGetSelData::GetUser(db, rows);
    m_user.SetListData(rows);
    m_account.Create(this, IDC_ACCOUNT, 6, 1);
    m_account.SetEditEnable(0);
    m_account.SetListHeight(100);
    rows.RemoveAll();
    CVelGetSelData::GetAccountList(db, rows);
    m_account.SetListData(rows);
    m_currency.Create(this, IDC_CURRENCY, 7, 1);
    m_currency.SetListSize(250, 200);
    rows.RemoveAll();
    CVelGetSelData::GetCurrencyList(db, rows);
    m_currency.SetListData(rows);

    m_exRate.SubclassDlgItem(IDC_EXRATE, this);
    m_exRate.SetHyLink(L"", kOeLink);
    m_exRate.SetWindowTextW(OeFmt(CUtil::GetExRateDecimalDot(), 1));
    m_exRateEdit.SubclassDlgItem(IDC_EXRATE_EDIT, this);
    m_exRateEdit.SetDecimalDigits(static_cast<unsigned>(CUtil::GetExRateDecimalDot()));
    m_exRateEdit.ShowWindow(SW_HIDE);
    // The currency controls are hidden but still created and filled, because LoadOrder goes on
    // choosing a currency and writing a rate into them.
    if (!m_bMultiCurrency) {
        m_currency.ShowWindow(SW_HIDE);
        m_exRate.ShowWindow(SW_HIDE);
        if (CWnd* w = GetDlgItem(IDC_CURRENCY_LABEL)) w->ShowWindow(SW_HIDE);
    }

    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetTextFont(&m_fontTitle);
    m_billNo.SubclassDlgItem(IDC_BILLNO, this);
    m_billNo.SetTextFont(&m_fontBillNo);
    m_debt.SubclassDlgItem(IDC_DEBT, this);
    m_debt.SetHyLink(L"", kOeLink);
    m_depositLabel.SubclassDlgItem(IDC_DEPOSIT_LABEL, this);
    m_depositLabel.SetTextFont(&m_fontBold);
    m_rate.SubclassDlgItem(IDC_RATE, this);
    m_rate.SetPositiveNumber(1);
    // Six decimals let a percentage worked out from an amount lead back to that amount: 100 of 300
    // is 33.333333 percent, which gives 100.00 again, while 33.33 percent would give 99.99.
    m_rate.SetDecimalDigits(6);
    m_amount.SubclassDlgItem(IDC_AMOUNT, this);
    m_amount.SetDecimalDigits(2);
    m_deposit.SubclassDlgItem(IDC_DEPOSIT, this);
    m_deposit.SetDecimalDigits(2);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_addr.SubclassDlgItem(IDC_ADDR, this);
    m_addLine.SubclassDlgItem(IDC_ADDLINE, this);
    m_addLine.SetBackgroundImage(L"\\images\\salebill\\add_new_prod_normal.png", L"\\images\\salebill\\add_new_prod_on.png",
                                 L"\\images\\salebill\\add_new_prod_press.png", nullptr);
    m_addLine.SetWindowTextW(L"+ 添加行(F5)");
    for (CVelBtn* b : {&m_extDateBtn, &m_extTextBtn}) {
        b->SubclassDlgItem(b == &m_extDateBtn ? IDC_EXT_DATE_BTN : IDC_EXT_TEXT_BTN, this);
        b->SetBackgroundImage(L"\\images\\btn\\public\\btn_ext_normal.png", L"\\images\\btn\\public\\btn_ext_over.png",
                              L"\\images\\btn\\public\\btn_ext_press.png", nullptr);
        b->SetWindowTextW(L"…");
    }
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 150, 23), this, IDC_DATE);
    m_date.SetFormat(L"yyyy-MM-dd");

    m_panel.Create(L"订单", this, m_pPluginMain ? m_pPluginMain->m_hMainWnd : nullptr, IDC_PANEL);
    m_pEditor = std::make_unique<CVelBillEditDLg>();
    // Set before Create, so the mode is already in place while the editor's window initialises.
    m_pEditor->m_bOrderMode = 1;
    m_pEditor->Create(CVelBillEditDLg::IDD, &m_panel);
    m_panel.SetWnd(m_pEditor.get());
    // The panel stays hidden until OpenEditorOnRow or AddLine shows it.
    m_panel.ShowWindowEx(FALSE);

    m_extText.Create(L"文本信息", this, IDC_EXT_TEXT);
    m_extDate.Create(L"日期信息", this, IDC_EXT_DATE);
    // Loaded here without a bill code; LoadOrder loads both windows again once the order's code is
    // known.
    m_extText.SetJsonVal(CVelDataCommon::GetBillExtend(L"", L"销售订单", 1), true);
    m_extDate.SetJsonVal(CVelDataCommon::GetBillExtend(L"", L"销售订单", 2), true);

    // m_addLine is handed to the grid because the button lies over the list: OnSize centres it in
    // the list's own co-ordinates.
    vel::billedit::CreateLineGrid(m_list, this, IDC_LIST, kOeColumns, OC_PIC, m_addLine);
    vel::billedit::CreateCellEditor(m_cell, this, IDC_CELL);

    LoadOrder();
    CRect rc;
    GetClientRect(&rc);
    // Called by hand because size messages that came before the grid existed were left unanswered
    // by OnSize.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    SetTimer(TIMER_FOCUS, 100, nullptr);
    // Enabled again by the next load of a changeable order.
    m_amount.EnableWindow(FALSE);
    return TRUE;
}

// Settles the print template first and adds the buttons second, so m_strPrintTemplate has a value
// even when no report list comes back and the buttons are left out.
void COrderEditDlg::InitPrintButtons()
{
    const Json::Value rpts = CPrintDBAdapter::GetRptList(L"FKHDD01");
    CDBAdapter* dba = CDBAdapter::GetInstance();
    m_strPrintTemplate = dba->GetDefaultReport(L"FKHDD01");
    if (m_strPrintTemplate.IsEmpty()) {
        m_strPrintTemplate = L"销售订单";
        // The fallback name is saved as the default, so the stored setting and m_strPrintTemplate
        // agree from here on.
        dba->SaveDefaultReport(L"FKHDD01", m_strPrintTemplate);
    }
    if (!rpts.isArray()) return;
    // The print button gets its drop-down part when there is more than one report to choose from.
    m_toolBar.AddItem(200, L"打印", L"\\images\\toolbar\\print.png", L"打印", CSize(116, 27), 0, rpts.size() > 1, 1);
    m_toolBar.AddItem(201, L"预览", L"", L"预览", CSize(66, 27), 0, 0, 1);
    if (rpts.size() > 1)
        for (Json::ArrayIndex n = 0; n < rpts.size(); ++n) {
            const CString name = vel::saleeditor::JsonText(rpts[n]["RptName"]);
            // The command id carries the report's index, so the third entry, index 2, is 1002.
            // These ids are tied to the order of the report list. The entry matching the current
            // template is flagged.
            m_toolBar.AddDropDownList(200, 1000 + static_cast<int>(n), name, name == m_strPrintTemplate, 0);
        }
}

// ---- helpers ----

void COrderEditDlg::Tip(const CString& text, int ms) { ShowToolTips(text, this, 96, 0, 0, ms, 380, 32); }

CVelNumberEdit& COrderEditDlg::Amount(UINT nID)
{
    return vel::billedit::ById<CVelNumberEdit>(nID, {{IDC_RATE, &m_rate}, {IDC_DEPOSIT, &m_deposit}, {IDC_EXRATE_EDIT, &m_exRateEdit}},
                                          m_amount);
}

void COrderEditDlg::ShowBillNo()
{
    // The client's bill code has precedence over the order's own; m_strBillCode shows when
    // m_strShownCode is empty, as on a new order or after a change of month.
    vel::billedit::ShowBillNumber(m_billNo, m_strShownCode.IsEmpty() ? m_strBillCode : m_strShownCode, m_bLocked != 0);
}

// The currency chosen as the user would (its rate reaches the link), without
// the selector taking the focus afterwards as it does for a user's pick.
void COrderEditDlg::ChooseCurrency(const CString& name)
{
    m_currency.SetSelItemWithSelOK(name, 0);
    ::KillTimer(m_currency.m_hWnd, CVelSelectWnd::TIMER_FOCUS);
}

bool COrderEditDlg::MayWrite() const
{
    // Creating and changing orders are separate privileges, picked by IsNewOrder at the moment of
    // the call, so the answer may differ once a new order has been stored.
    return CDBAdapter::GetInstance()->CheckPrivilege(IsNewOrder() ? L"011702" : L"011802") != FALSE;
}

// ---- loading ----

void COrderEditDlg::LoadOrder()
{
    CWaitCursorScope wait;
    // Keeps the change handlers of amount and discount from reacting while the fields are filled.
    // It is cleared at the very end, so an early return added to this method would leave those
    // handlers switched off.
    m_bLoading = 1;
    // Drops the mark left by typing in the previous order; otherwise leaving the amount field
    // could overwrite the deposit loaded now.
    m_bAmountTyped = false;
    m_cell.ShowWindow(SW_HIDE);
    CDBAdapter* dba = CDBAdapter::GetInstance();
    if (!IsNewOrder()) {
        m_addLine.ShowWindow(SW_HIDE);
        CppSQLite3Query q = m_bll.GetSaleOrderBillDetailQ(m_strOrderID);
        // A result without columns leaves the lines and fields as they were. One with columns
        // clears the lines first, so loading the same order twice does not double them.
        if (q.numFields() > 0) {
            m_lines.Clear();
            CString account, clientCode, discAmount, remark, addr, userName, company, curName, exRate;
            double rate = 1, deposit = 0, owe = 0;
            // Header and line come joined in one row. The header values are read anew from each
            // row, so the last row's stand, while AddStored appends the line that row holds.
            for (; !q.eof(); q.nextRow()) {
                auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
                m_strFileKey = str(L"FileKey");
                m_nAuditStatus = q.getIntField(L"AuditStatus", 0);
                m_nOrderStatus = q.getIntField(L"OrderStatus", 0);
                account = str(L"AccountID");
                // The start date and start code keep what was loaded, so OnDateChange can give the
                // original code back when the user returns to the original month.
                m_strLastDate = m_strStartDate = str(L"BillDate");
                m_strBillCode = m_strStartCode = str(L"BillCode");
                clientCode = str(L"ClientBillCode");
                discAmount = OeMoney(q.getFloatField(L"DiscountAmount", 0));
                rate = q.getFloatField(L"DiscountRate", 1);
                remark = str(L"Remark");
                addr = str(L"SendAddr");
                deposit = q.getFloatField(L"GetAmount", 0);
                userName = str(L"UserName");
                company = str(L"CompanyName");
                owe = q.getFloatField(L"CompanyOweAmount", 0);
                curName = str(L"CurName");
                exRate = OeFmt(CUtil::GetExRateDecimalDot(), q.getFloatField(L"ExRate", 1));
                m_lines.AddStored(q);
            }
            m_cust.SetWindowTextW(company);
            CString debt;
            debt.Format(L"%0.2lf", owe);
            m_debt.SetWindowTextW(debt);
            if (!curName.IsEmpty()) ChooseCurrency(curName);
            // Written after ChooseCurrency, which puts the currency's own rate into the link; the
            // rate stored with the order has to win.
            m_exRate.SetWindowTextW(exRate);
            m_user.SetWindowTextW(userName);
            m_date.SetTime(CUtil::CString2COleDateTime(m_strLastDate));
            m_remark.SetWindowTextW(remark);
            m_addr.SetWindowTextW(addr);
            m_amount.SetWindowTextW(discAmount);
            m_deposit.SetWindowTextW(OeMoney(deposit));
            if (!account.IsEmpty()) m_account.SetSelItemByVal(account, 1);
            CString pct;
            // The database holds the discount as a fraction and the field shows a percentage: 0.95
            // becomes 95.000000.
            pct.Format(L"%0.6lf", rate * 100);
            m_rate.SetWindowTextW(pct);
            m_strShownCode = clientCode;
        }
    } else {
        // A new order resets the page field by field, because the same window may have shown
        // another order before.
        m_lines.Clear();
        m_strShownCode.Empty();
        m_strFileKey = CUtil::GetMiliSecondTime();
        m_cust.SetWindowTextW(L"");
        m_user.SetWindowTextW(L"");
        m_remark.SetWindowTextW(L"");
        m_addr.SetWindowTextW(L"");
        m_debt.SetWindowTextW(L"0.00");
        const CString date = CUtil::COleDateTime2CString(PickedDate(), 0);
        // The code is drawn for the picked date, and OnDateChange draws another when the month
        // changes.
        m_strBillCode = dba->GetNewBillCode(kOeOrderCodeType, date, 0);
        m_strLastDate = m_strStartDate = date;
        m_strStartCode = m_strBillCode;
        m_rate.SetWindowTextW(L"100.000000");
        m_amount.SetWindowTextW(L"0.00");
        m_deposit.SetWindowTextW(L"0.00");
        CStringArray rows;
        CVelGetSelData::GetAccountList(&dba->m_db, rows);
        m_account.SetListData(rows);
        m_account.SetWindowTextW(m_bll.GetDefaultAccountName());
        // Undoes the lock OnCustSelected puts on the selector when a customer has a currency of
        // its own.
        m_currency.EnableWindow(TRUE);
        int userID = 0;
        CString userName;
        CUtil::GetCurrentUser(&dba->m_db, userID, userName);
        m_user.SetWindowTextW(userName);
        m_addLine.ShowWindow(SW_SHOW);
        m_extText.ClearData();
        m_extDate.ClearData();
        ChooseCurrency(CVelDataCommon::GetBaseCurrencyName());
        m_nOrderStatus = 0;
        m_nAuditStatus = 0;
        // Brings the save button back in case an earlier order with a status above 0 had it
        // hidden.
        m_toolBar.HideItem(CVelToolBar::ID_SAVE, 0);
    }
    // Placed after both branches because the bill code is settled only then, whether read from the
    // store or newly drawn.
    m_extText.SetJsonVal(CVelDataCommon::GetBillExtend(m_strBillCode, L"销售订单", 1), true);
    m_extDate.SetJsonVal(CVelDataCommon::GetBillExtend(m_strBillCode, L"销售订单", 2), true);
    if (m_nOrderStatus > 0) m_toolBar.HideItem(CVelToolBar::ID_SAVE, 1);
    // Needs the audit and order status set above, and comes before the grid and the editor are
    // filled.
    SetBillLockState();
    RefreshList();
    if (m_pEditor) {
        // Gives the editor the first line, or empties it when there are none, so it does not keep
        // a line of the order shown before.
        if (m_lines.RowCount() == 0) m_pEditor->SetItemData(0, CString(), {});
        else EditLine(0);
    }
    // Runs while m_bLoading is still set. It replaces the order amount written above by the
    // percentage of the line total and leaves the loaded deposit alone.
    UpdateTotals();
    m_bLoading = 0;
}

// A new order is not locked. With PurOrderAudit at "1" the audit status alone decides, and a value
// other than 0 locks; otherwise order status 1 or 5 does. With auditing off, an order of status 2
// thus stays editable, although LoadOrder hides its save button.
void COrderEditDlg::SetBillLockState()
{
    m_bLocked = 0;
    if (!IsNewOrder()) {
        if (CUtil::GetMemoryValue(L"PurOrderAudit") == L"1") m_bLocked = m_nAuditStatus != 0;
        else m_bLocked = m_nOrderStatus == 1 || m_nOrderStatus == 5;
    }
    ShowBillNo();
    vel::billedit::EnableForLock(*this, m_bLocked != 0);
    // Enabled again after the lock has been applied to the page, so commands such as printing and
    // the order list stay within reach on a locked order.
    m_toolBar.EnableWindow(TRUE);
}

// ---- lines ----

void COrderEditDlg::RefreshList()
{
    // Rebuilds the grid from m_lines, so text changed only in the grid is lost, and so is the
    // selection; callers that need a selected row must set it again afterwards.
    m_list.DeleteAllItems();
    for (int r = 0; r < m_lines.RowCount(); ++r) {
        const OrderRow& row = m_lines.Row(r);
        m_list.InsertItem(r, row.col[OC_NO]);
        m_list.SetItemText(r, OC_NO, row.col[OC_NO]);
        for (int c = 1; c < OC_COUNT_ALL; ++c) {
            if (c == OC_PIC) m_list.SetItemImage(r, c, L"", row.col[OC_PIC]);
            else if (c >= OC_ADD && c <= OC_DELETE) m_list.SetLinkItemText(r, c, row.col[static_cast<size_t>(c)], 1);
            else m_list.SetItemText(r, c, row.col[static_cast<size_t>(c)]);
        }
        m_list.SetColSpan(r, OC_NAME, OC_PROP);
    }
    m_list.SetItemCount(m_lines.RowCount());
    m_list.Invalidate(FALSE);
}

// Recomputes the totals from m_lines and the order amount from them. Without an editor window it
// returns at once and nothing is updated, so it has no effect before OnInitDialog has created the
// editor.
void COrderEditDlg::UpdateTotals()
{
    if (!m_pEditor || !m_pEditor->m_hWnd) return;
    // The button covers the middle of the grid, so it shows only while there are no lines.
    m_addLine.ShowWindow(m_lines.RowCount() == 0 ? SW_SHOW : SW_HIDE);
    m_pEditor->SetItemCount(m_lines.RowCount());
    m_lines.Totals(m_strTotalCount, m_strTotalAmount);
    // The percentage is kept and the amount follows the lines: at 95 percent, lines worth 200.00
    // give 190.00. The deposit is not touched.
    SetQuiet(m_amount, OeMoney(OeNum(m_rate.GetWindowStr()) / 100 * OeNum(m_strTotalAmount)));
    Invalidate(FALSE);
}

// Loads a row into the editor without showing the panel. A row without a product name is a blank
// one and is passed with no fields, which clears the editor but still tells it the row number.
void COrderEditDlg::EditLine(int nRow)
{
    if (!m_pEditor) return;
    if (m_lines.Cell(nRow, OC_NAME).IsEmpty()) m_pEditor->SetItemData(nRow, CString(), {});
    else m_pEditor->SetItemData(nRow, m_lines.Cell(nRow, OC_NAME), m_lines.EditorFields(nRow));
}

void COrderEditDlg::OpenEditorOnRow(int nRow)
{
    // Callers may pass -1 for no selection; that, a row past the end and a locked order are all
    // turned away here.
    if (nRow < 0 || nRow >= m_lines.RowCount() || m_bLocked) return;
    EditLine(nRow);
    CRect row, client;
    m_list.GetItemRect(nRow, &row, LVIR_BOUNDS);
    m_list.GetClientRect(&client);
    m_nPanelTop = row.bottom;
    // Near the lower edge the panel goes above the row instead. With a client bottom of 400 and
    // rows 30 high the limit is 340: a row ending at 350 starts at 320, so the panel's top becomes
    // 130.
    if (m_nPanelTop > client.bottom - 2 * row.Height()) m_nPanelTop = row.top - 190;
    m_panel.ShowWindowEx(TRUE);
    m_panel.ShowEditWnd(TRUE, FALSE);
    // Sent after m_nPanelTop is set, because its handler does the actual placing from that value.
    SendMessage(MSG_HEIGHT, 0, 0);
    if (m_pEditor) m_pEditor->SetTimer(CVelBillEditDLg::TIMER_FOCUS_PROD, 100, nullptr);
}

void COrderEditDlg::AddLine()
{
    if (!m_pEditor || m_bLocked) return;
    m_panel.ShowWindowEx(TRUE);
    m_panel.ShowEditWnd(TRUE, FALSE);
    // m_nPanelTop is left unchanged, so the panel for a new line opens at the offset last used for
    // a row.
    m_pEditor->AddNewItem();
    SendMessage(MSG_HEIGHT, 0, 0);
    m_pEditor->SetTimer(CVelBillEditDLg::TIMER_FOCUS_PROD, 100, nullptr);
}

// Lays the edit field over the quantity cell of a row. Returns 1 when editing has begun, and 0
// with the field hidden when the row does not exist, has no quantity text or the order is locked.
int COrderEditDlg::StartCellEdit(int nRow, bool bClick)
{
    if (nRow < 0 || nRow >= m_lines.RowCount() || m_lines.Cell(nRow, OC_SHOWCOUNT).IsEmpty() || m_bLocked) {
        m_cell.ShowWindow(SW_HIDE);
        return 0;
    }
    // OnQuantityKillFocus writes to this row, so an edit still open on another row must have been
    // committed before this changes.
    m_nCellRow = nRow;
    m_cell.SetWindowTextW(m_lines.Cell(nRow, OC_SHOWCOUNT));
    CRect rc;
    m_list.GetSubItemRect(nRow, OC_SHOWCOUNT, LVIR_LABEL, rc);
    // The rectangle comes in the list's co-ordinates, but the edit field is a child of the page
    // and is placed in the page's.
    m_list.MapWindowPoints(this, &rc);
    ::SetWindowPos(m_cell.m_hWnd, HWND_TOP, rc.left + 1, rc.top + 4, rc.Width() - 2, 29, 0);
    m_cell.ShowWindow(SW_SHOW);
    m_cell.SetFocus();
    m_cell.SetSel(0, -1);
    // Blanks the grid's text beneath the field after a click. m_lines keeps the value, so the next
    // RefreshList puts it back.
    if (bClick) m_list.SetItemText(nRow, OC_SHOWCOUNT, CString());
    return 1;
}

void COrderEditDlg::OnQuantityKillFocus()
{
    // A hidden cell has nothing to commit; the test keeps a focus loss that follows hiding from
    // writing the quantity again.
    if (!m_cell.IsWindowVisible()) return;
    // The store must take the quantity before the two refreshes below, since both the grid and the
    // totals are read from it.
    m_lines.CommitQuantity(m_nCellRow, m_cell.GetWindowStr());
    m_cell.ShowWindow(SW_HIDE);
    RefreshList();
    UpdateTotals();
}

// Carries out a row command on the selected row. Adding needs no selection; adding and editing
// leave the lock test to AddLine and OpenEditorOnRow, while deleting and clearing test it here
// before they change m_lines.
void COrderEditDlg::OnLineCommand(int nCmd)
{
    const int sel = m_list.GetCurSel();
    switch (nCmd) {
    case ID_ADD_ROW: AddLine(); break;
    case ID_EDIT_ROW: OpenEditorOnRow(sel); break;
    case ID_DELETE_ROW:
        if (sel < 0 || m_bLocked) return;
        m_lines.DeleteRow(sel);
        RefreshList();
        UpdateTotals();
        break;
    case ID_CLEAR_ROW:
        if (sel < 0 || m_bLocked) return;
        m_lines.ClearRow(sel);
        RefreshList();
        UpdateTotals();
        break;
    }
}

void COrderEditDlg::OnListRClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    vel::billedit::ShowRowMenu(this);
}

LRESULT COrderEditDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (row < 0) return 0;
    // The clicked row is selected first because OnLineCommand works on the selection and not on a
    // row passed to it.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // A link column other than modify and delete counts as add.
    OnLineCommand(col == OC_MODIFY ? ID_EDIT_ROW : col == OC_DELETE ? ID_DELETE_ROW : ID_ADD_ROW);
    return 1;
}

// ---- messages ----

LRESULT COrderEditDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // These messages are answered here and do not reach the base class. Closing the panel only
    // hides it, so the editor's window lives on for the next line.
    switch (message) {
    case MSG_PANEL_CLOSE: m_panel.ShowWindowEx(FALSE); return 1;
    case MSG_NOTIFY:
    case MSG_TABS:
    case MSG_IGNORED: return 0;
    }
    return CLineBillPage::WindowProc(message, wParam, lParam);
}

// Answers the line messages whose ids the constructor gave to the base class. wParam holds the row
// in those that concern one, and lParam the column for clicks or the text of a line for MSG_LINE.
LRESULT COrderEditDlg::OnLineMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_LINE: {
        if (m_bLocked) return 0;
        const Json::Value arr =
            CJsonHelper::ParseJsonData(lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString());
        // A line has to arrive as a JSON array whose first element is an object. Anything else is
        // logged and dropped before m_lines is touched; a null lParam is parsed as empty text.
        if (!arr.isArray() || arr.empty() || !arr[0u].isObject()) {
            CString log;
            log.Format(L"添加货品明细出错！错误号%d", 0);
            CSuperLog::WriteLog(log, 1, true);
            return 0;
        }
        // Going through INT_PTR reads the unsigned wParam as a signed number, so a row sent as -1
        // arrives as -1.
        m_lines.PutLine(static_cast<int>(static_cast<INT_PTR>(wParam)), arr);
        RefreshList();
        UpdateTotals();
        // RefreshList has removed the selection. It is set to the last row and scrolled into view,
        // whichever row was written.
        const int last = m_list.GetItemCount() - 1;
        if (last >= 0) {
            m_list.SetItemState(last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_list.EnsureVisible(last, FALSE);
        }
        return 1;
    }
    case MSG_SHOW_LINE: EditLine(static_cast<int>(wParam)); return 1;
    case MSG_HEIGHT: {
        // The offset is taken in the list's co-ordinates (a row's bottom), so
        // the panel is placed from the list's top as the sale bill's is: it
        // opens under the row it edits, and a new line's panel stays off the
        // tool bar and its 保存.
        CRect rc;
        m_list.GetWindowRect(&rc);
        if (m_pEditor) {
            // The panel covers the right three quarters of the list: on a list 1000 wide it starts
            // at 250 and is 750 wide. Its height is the editor's present m_nHeight, so this
            // message has to be sent again when that changes.
            const int w = rc.Width();
            m_panel.SetWindowPos(nullptr, rc.left + w / 4, rc.top + m_nPanelTop, w - w / 4, m_pEditor->m_nHeight,
                                 SWP_NOACTIVATE | SWP_NOZORDER);
        }
        return 1;
    }
    case MSG_CELL_CLICK:
        if (static_cast<int>(lParam) == OC_SHOWCOUNT) return StartCellEdit(static_cast<int>(wParam), true);
        // A click in another column ends the cell's display; the quantity itself is stored by the
        // focus loss.
        m_cell.ShowWindow(SW_HIDE);
        return 0;
    case MSG_DBLCLICK: {
        const int row = static_cast<int>(wParam);
        if (row < 0 || row >= m_lines.RowCount()) return 0;
        // A double click on the quantity opens the cell but leaves the grid's text in place; other
        // columns open the editor panel.
        if (static_cast<int>(lParam) == OC_SHOWCOUNT) return StartCellEdit(row, false);
        OpenEditorOnRow(row);
        return 1;
    }
    case MSG_NEWLINE: AddLine(); return 1;
    }
    return 0;
}

// ---- amounts ----

// Only what is typed counts: a field tidying its own text when it is left
// must not start the other fields over.
void COrderEditDlg::OnDiscountChange()
{
    // The focus test lets typing through and ignores texts set by code. During loading the handler
    // is off altogether.
    if (m_bLoading || ::GetFocus() != m_rate.m_hWnd) return;
    m_bAmountTyped = true;
    // With lines worth 200.00, typing 95 gives 190.00, and the deposit is set to the same amount.
    const CString a = OeMoney(OeNum(m_strTotalAmount) * OeNum(m_rate.GetWindowStr()) / 100);
    SetQuiet(m_amount, a);
    m_deposit.SetWindowTextW(a);
}

void COrderEditDlg::OnOrderAmountChange()
{
    if (m_bLoading || ::GetFocus() != m_amount.m_hWnd) return;
    m_bAmountTyped = true;
    const double total = OeNum(m_strTotalAmount);
    // A line total of 0 would mean dividing by zero, so the ratio is taken as 1, which shows as
    // 100 percent. Otherwise 150 typed against 200 gives 75.000000.
    const double ratio = total == 0 ? 1 : OeNum(m_amount.GetWindowStr()) / total;
    CString pct;
    pct.Format(L"%.06lf", ratio * 100);
    SetQuiet(m_rate, pct);
    // The deposit stands at zero while the amount is being typed; OnNumberLeft fills it when the
    // field is left.
    m_deposit.SetWindowTextW(L"0.00");
}

// Finishes the sums when a number field is left, wParam being the field's id. For amount and rate
// the typed mark is read and cleared in one step, so leaving the field a second time without
// typing changes nothing.
LRESULT COrderEditDlg::OnNumberLeft(WPARAM wParam, LPARAM)
{
    // A field only passed through leaves the stored deposit as it is.
    if ((wParam == IDC_AMOUNT || wParam == IDC_RATE) && !std::exchange(m_bAmountTyped, false)) return 1;
    switch (wParam) {
    case IDC_AMOUNT: {
        // Read before the field is rewritten, because the deposit takes the amount as typed.
        // Typing 150 against lines of 200 sets 75.000000 percent, and amount and deposit to
        // 150.00.
        const CString typed = m_amount.GetWindowStr();
        const double total = OeNum(m_strTotalAmount);
        const double ratio = total == 0 ? 1 : OeNum(typed) / total;
        CString pct;
        pct.Format(L"%.06lf", ratio * 100);
        SetQuiet(m_rate, pct);
        // The amount follows the percentage, as when the discount is typed.
        SetQuiet(m_amount, OeMoney(total * ratio));
        m_deposit.SetWindowTextW(OeMoney(OeNum(typed)));
        return 1;
    }
    case IDC_RATE: {
        const CString a = OeMoney(OeNum(m_strTotalAmount) * OeNum(m_rate.GetWindowStr()) / 100);
        SetQuiet(m_amount, a);
        m_deposit.SetWindowTextW(a);
        return 1;
    }
    case IDC_EXRATE_EDIT: {
        const CString t = m_exRateEdit.GetWindowStr();
        // An empty entry leaves the former exchange rate in the link.
        if (!t.IsEmpty()) m_exRate.SetWindowTextW(t);
        m_exRate.ShowWindow(SW_SHOW);
        m_exRateEdit.ShowWindow(SW_HIDE);
        return 1;
    }
    }
    return 0;
}

void COrderEditDlg::OnRateLinkClick()
{
    // Swaps the link for an edit field holding the same rate. OnNumberLeft swaps them back, so the
    // field must be given the focus here for that to follow.
    m_exRateEdit.SetWindowTextW(LabelText(IDC_EXRATE));
    m_exRate.ShowWindow(SW_HIDE);
    m_exRateEdit.ShowWindow(SW_SHOW);
    m_exRateEdit.SetFocus();
}

// ---- customer, currency, date ----

LRESULT COrderEditDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    // lParam names the selector and wParam points to the chosen text; a null pointer is turned
    // into empty text.
    OnCustSelected(static_cast<UINT>(lParam), wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString());
    return 0;
}

void COrderEditDlg::OnCustSelected(UINT nID, const CString& text)
{
    if (nID == IDC_CURRENCY) {
        if (text.IsEmpty()) return;
        // The entry is split at '|' and its first part is used as the exchange rate.
        m_exRate.SetWindowTextW(vel::saleeditor::SplitText(text, L'|')[0]);
        if (m_bMultiCurrency) m_exRate.ShowWindow(SW_SHOW);
        return;
    }
    // Picking a salesperson or an account changes no other field.
    if (nID != IDC_CUST) return;
    const CString name = CustomerName();
    // GetSafeString works on a copy, so the name given to the editor further down is the one in
    // the field.
    CString safe = name;
    vel::CustomerListFilter filter;
    filter.custName = CUtil::GetSafeString(safe);
    CppSQLite3Query q = m_bll.GetActiveCustomers(filter);
    // A name that matches no customer leaves currency, account, debt and address as they are.
    if (q.numFields() == 0 || q.eof()) return;
    const CString code = q.getStringField(L"CustCode", L"");
    const CString curName = q.getStringField(L"CurName", L"");
    const CString addr = q.getStringField(L"Addr", L"");
    // The debt shown is the sum of both amounts: 100 and 50 give 150.00.
    const double owe = q.getFloatField(L"InitAmount", 0) + q.getFloatField(L"CurAmount", 0);
    if (!curName.IsEmpty()) {
        ChooseCurrency(curName);
        // A customer with a currency of its own fixes it for the order. The selector is enabled
        // again when a new order is loaded.
        m_currency.EnableWindow(FALSE);
    }
    CStringArray rows;
    // The account list is fetched again with the customer's code, so the previous choice no longer
    // holds and the first entry is selected.
    CVelGetSelData::GetAccountList(&CDBAdapter::GetInstance()->m_db, rows, 0, code);
    m_account.SetListData(rows);
    m_account.SetSelItemByIndex(0);
    m_debt.SetWindowTextW(OeMoney(owe));
    // An address already entered is kept, so after a second choice of customer the address of the
    // first one stays.
    if (m_addr.GetWindowStr().IsEmpty()) m_addr.SetWindowTextW(addr);
    if (m_pEditor) m_pEditor->SetCustName(name);
}

// Renews the order code when the month changes and returns 1 if it did so, 0 if not.
int COrderEditDlg::OnDateChange()
{
    const CString text = CUtil::COleDateTime2CString(vel::billedit::KeepBillDateInRange(m_date), 0);
    // The first seven characters are year and month, so moving from the 5th to the 20th of one
    // month keeps the code.
    if (text.Left(7) == m_strLastDate.Left(7)) return 0;
    m_strLastDate = text;
    // Without this ShowBillNo would go on showing the client's code instead of the new one.
    m_strShownCode.Empty();
    // Back in the month the order started in, it regains its first code rather than drawing
    // another.
    if (text.Left(7) == m_strStartDate.Left(7)) m_strBillCode = m_strStartCode;
    else m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(kOeOrderCodeType, text, 0);
    ShowBillNo();
    return 1;
}

void COrderEditDlg::ShowExtension(UINT nButton)
{
    CBillExtendWnd& show = nButton == IDC_EXT_DATE_BTN ? m_extDate : m_extText;
    // Both windows are hidden first, so the two are not open side by side.
    for (CBillExtendWnd* w : {&m_extText, &m_extDate})
        if (w->m_hWnd) w->ShowWindow(SW_HIDE);
    CWnd* btn = GetDlgItem(nButton);
    if (!btn) return;
    CRect rc;
    btn->GetWindowRect(&rc);
    show.ShowExtendWnd(rc.TopLeft(), 1);
}

void COrderEditDlg::OnDebtClick()
{
    const CString name = CustomerName();
    // Without a customer there is no record for the host to open.
    if (name.IsEmpty()) return;
    HostCommand(101, Arg(CString(L"FKHGLXZ01")), Arg(CString(L"Modify")), Arg(name));
}

// ---- keys, timer, layout, painting ----

BOOL COrderEditDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_KEYDOWN) return CCustPluginDlg::PreTranslateMessage(pMsg);
    const HWND focus = ::GetFocus();
    // The selectors are composite windows whose inner edit holds the focus, so a focused child
    // counts as the control itself.
    auto in = [focus](const CWnd& w) { return w.m_hWnd && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus)); };
    switch (pMsg->wParam) {
    case VK_RETURN:
    case VK_TAB:
        // An open list takes its key: Enter picks the entry.
        if (m_cust.IsListShown() || m_user.IsListShown() || m_account.IsListShown() || m_currency.IsListShown())
            return FALSE;
        // Enter and Tab walk the page in the order of work instead of the tab order. From the date
        // they go straight to a new line, and leaving the quantity cell for the list commits it.
        if (in(m_cust)) m_date.SetFocus();
        else if (in(m_date)) AddLine();
        else if (in(m_remark)) m_addr.SetFocus();
        else if (in(m_addr)) m_user.SetEditFocus();
        else if (in(m_user)) m_rate.SetFocus();
        else if (in(m_amount)) m_deposit.SetFocus();
        else if (in(m_cell)) m_list.SetFocus();
        // The key is used up even where no step is defined, so Enter does not reach the dialog's
        // default button.
        return TRUE;
    case VK_UP:
    case VK_DOWN: {
        if (!in(m_cell)) return CCustPluginDlg::PreTranslateMessage(pMsg);
        // Read before the focus moves, because that commits the quantity and rebuilds the grid.
        const int row = m_nCellRow;
        m_list.SetFocus();
        const int to = pMsg->wParam == VK_UP ? row - 1 : row + 1;
        // On the first or last row there is nowhere to go; the edit is then simply finished.
        if (to >= 0 && to < m_list.GetItemCount()) {
            m_list.SetItemState(to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_list.EnsureVisible(to, FALSE);
            // Sent as a click on the quantity, so the neighbouring cell opens by the same path as
            // with the mouse.
            SendMessage(MSG_CELL_CLICK, static_cast<WPARAM>(to), OC_SHOWCOUNT);
        }
        return TRUE;
    }
    // Swallowed, since the standard dialog handling would take Escape as cancel.
    case VK_ESCAPE: return TRUE;
    case VK_F5: AddLine(); return TRUE;
    }
    return CCustPluginDlg::PreTranslateMessage(pMsg);
}

void COrderEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CCustPluginDlg::OnSize(nType, cx, cy);
    // Size messages also arrive before OnInitDialog has created the grid, when there is nothing to
    // lay out.
    if (nType == SIZE_MINIMIZED || !m_list.m_hWnd) return;
    const int W = cx, right = cx, bottom = cy;
    m_toolBar.MoveWindow(5, 12, W - 10, 40);
    // The header is laid out in three columns; a page 1240 wide gives 400 for each.
    const int d = (W - 40) / 3;
    int y = 65;
    OeMove(&m_title, 30, y, 120, 30);
    OeMove(GetDlgItem(IDC_CURRENCY_LABEL), 30 + d, y + 5, 40, 18);
    OeMove(&m_currency, 70 + d, y + 2, d / 2 - 40, 24);
    OeMove(&m_exRate, 70 + d + d / 2 - 30, y + 5, 60, 20);
    OeMove(&m_exRateEdit, 70 + d + d / 2 - 30, y + 2, 60, 22);
    OeMove(&m_billNo, right - 20 - d, y + 2, d - 40, 26);
    OeMove(&m_extTextBtn, right - 50, y + 2, 28, 22);
    y = 100;
    OeMove(GetDlgItem(IDC_CUST_LABEL), 30, y + 3, 45, 18);
    OeMove(&m_cust, 75, y, d - 60, 23);
    OeMove(GetDlgItem(IDC_DEBT_LABEL), 30 + d, y + 3, 45, 18);
    OeMove(&m_debt, 75 + d, y + 3, d - 80, 18);
    OeMove(GetDlgItem(IDC_DATE_LABEL), right - 20 - d, y + 3, 45, 18);
    OeMove(&m_date, right - 20 - d + 45, y, d - 100, 23);
    OeMove(&m_extDateBtn, right - 50, y, 28, 22);
    // The list takes the height between the header and the lowest 110 pixels, which hold the
    // totals bar and two rows of fields.
    const int listTop = y + 37, listBottom = bottom - 110;
    m_list.MoveWindow(5, listTop, W - 10, listBottom - listTop);
    CRect lc;
    m_list.GetClientRect(&lc);
    const int lw = lc.Width() - 16;
    // Shares become pixels after 16 are set aside: a client width of 1016 leaves 1000, so a share
    // of 0.2 is 200 wide.
    for (int c = 0; c < OC_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(lw * kOeColumns[c].width));
    m_addLine.MoveWindow((lc.Width() - 152) / 2, (lc.Height() - 53) / 2, 152, 53);
    // Bottom rows: remark, amount, (discount), deposit, account, salesperson;
    // then the address.
    const int col = (W - 60) / 5, x0 = 30;
    int by = bottom - 78;
    OeMove(GetDlgItem(IDC_REMARK_LABEL), x0, by + 3, 70, 18);
    OeMove(&m_remark, x0 + 70, by, col - 80, 22);
    OeMove(GetDlgItem(IDC_AMOUNT_LABEL), x0 + col, by + 3, 70, 18);
    OeMove(&m_amount, x0 + col + 70, by, col - 80, 22);
    // Label and field of the percentage get no width, and the deposit starts at the same place.
    // The field must still exist, because UpdateTotals reads the percentage from it.
    OeMove(GetDlgItem(IDC_RATE_LABEL), x0 + 2 * col, by + 3, 0, 18);
    OeMove(&m_rate, x0 + 2 * col, by, 0, 22);
    OeMove(&m_depositLabel, x0 + 2 * col, by + 3, 80, 18);
    OeMove(&m_deposit, x0 + 2 * col + 80, by, col - 90, 22);
    OeMove(GetDlgItem(IDC_ACCOUNT_LABEL), x0 + 3 * col, by + 3, 70, 18);
    OeMove(&m_account, x0 + 3 * col + 70, by, col - 80, 22);
    OeMove(GetDlgItem(IDC_USER_LABEL), x0 + 4 * col, by + 3, 60, 18);
    OeMove(&m_user, x0 + 4 * col + 60, by, col - 70, 22);
    by += 30;
    OeMove(GetDlgItem(IDC_ADDR_LABEL), x0, by + 3, 70, 18);
    OeMove(&m_addr, x0 + 70, by, 3 * col - 80, 22);
    // The panel is placed in screen co-ordinates from the list's position, so an open one has to
    // be moved along with the page.
    if (m_pEditor && m_panel.m_hWnd && m_panel.IsWindowVisible()) SendMessage(MSG_HEIGHT, 0, 0);
    Invalidate(FALSE);
}

void COrderEditDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Declared after the paint DC, so it is destroyed first, while the DC it was built on still
    // exists.
    CMemDC mem(&dc, rc);
    vel::billedit::DrawSheet(mem, rc, 5);
    // The totals bar under the list, its places along the list's width.
    CRect lr;
    m_list.GetClientRect(&lr);
    // Draws the texts UpdateTotals last stored; its Invalidate is what brings new totals to the
    // screen.
    vel::billedit::DrawTotals(mem, vel::billedit::TotalsBand(rc, 5), lr.Width(), m_fontSum, m_strTotalCount,
                              m_strTotalAmount, {0.32, 0.44, 0.58, 0.72});
}

// Joins the lines' key with the texts of amount, rate, deposit, remark and address, so that a
// difference in one of them gives another key. The method adds nothing for customer, date, account
// or salesperson.
CString COrderEditDlg::GetBillContentKey() const
{
    CString key = m_lines.ContentKey();
    for (const CWnd* w : {static_cast<const CWnd*>(&m_amount), static_cast<const CWnd*>(&m_rate),
                          static_cast<const CWnd*>(&m_deposit), static_cast<const CWnd*>(&m_remark),
                          static_cast<const CWnd*>(&m_addr)}) {
        CString s;
        const_cast<CWnd*>(w)->GetWindowText(s);
        // The separator keeps neighbouring fields apart: "1" and "23" would otherwise join to the
        // same text as "12" and "3".
        key += s + L"\x1f";
    }
    return key;
}
