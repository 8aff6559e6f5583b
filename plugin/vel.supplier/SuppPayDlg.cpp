/*
 * Lets the operator pay a supplier's bills or put down a deposit, with m_nMode choosing between
 * the two. The mode and the supplier's name must be set before the dialog opens, because captions,
 * columns and the list query depend on them. OnInitDialog builds the controls and LoadBillRows
 * fills the total and the list. The pay button runs OnPay, which checks the right and the account,
 * then books a deposit itself or hands over to PayBills. PayBills reads ticks and owed amounts
 * back from the list cells, so the list is working data and not just display. After a committed
 * payment the rows are loaded again.
 */
#include "SuppPayDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PartnerMoneyRows.h"
#include "SupplierBll.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <cmath>
#include <json/json.h>

namespace {

// Two decimals without thousands separators. PayBills parses the owed cell back with wcstod, which
// would stop at a separator: "1,234.50" would be read as 1.
CString SuppPayMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

// Accepts amounts stored as numbers or as text. A missing member, an array, an object or text that
// does not start with a number counts as 0.
double SuppPayNumber(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    if (v.isNull() || v.isArray() || v.isObject()) return 0;
    return v.isNumeric() ? v.asDouble() : std::wcstod(CString(v.asString().c_str()), nullptr);
}

// The columns of bill mode, and of deposit mode (no tick, no remaining owed).
const vel::controls::ListColumn kBillCols[9] = {
    {L"行号", LVCFMT_CENTER, 0.08}, {L"选择", LVCFMT_CENTER, 0.08}, {L"日期", LVCFMT_LEFT, 0.1},
    {L"单据编号", LVCFMT_LEFT, 0.14}, {L"类型", LVCFMT_CENTER, 0.08}, {L"金额", LVCFMT_RIGHT, 0.15},
    {L"剩余欠款", LVCFMT_RIGHT, 0.15}, {L"备注", LVCFMT_LEFT, 0.21}, {L"ID", LVCFMT_LEFT, 0},
};
// The tick and owed columns get a share of 0 instead of being left out, so the COL_ indexes hold
// in both modes. The ID column has share 0 in both.
const vel::controls::ListColumn kDepositCols[9] = {
    {L"行号", LVCFMT_CENTER, 0.08}, {L"选择", LVCFMT_CENTER, 0},   {L"日期", LVCFMT_LEFT, 0.15},
    {L"单据编号", LVCFMT_LEFT, 0.18}, {L"类型", LVCFMT_CENTER, 0.08}, {L"金额", LVCFMT_RIGHT, 0.2},
    {L"剩余欠款", LVCFMT_RIGHT, 0},   {L"备注", LVCFMT_LEFT, 0.28}, {L"ID", LVCFMT_LEFT, 0},
};

// Money is walked in whole cents: paying exactly what the ticked bills owe
// leaves nothing over, not a remainder of binary fractions.
long long Cents(double v) { return std::llround(v * 100); }

} // namespace

CSuppPayDlg::CSuppPayDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_PAY, &CSuppPayDlg::OnPayClicked);
}

CSuppPayDlg::~CSuppPayDlg() = default;

DialogTemplate CSuppPayDlg::GetTemplate() const
{
    DialogTemplate t;
    // The child rectangles are placeholders, replaced by LayoutControls. The account, date and
    // list controls have no entry here; OnInitDialog creates them.
    t.rect = CRect(0, 0, 820, 500);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"", IDC_TOTAL_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"0.00", IDC_TOTAL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"付款金额：", IDC_AMOUNT_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"0.00", IDC_AMOUNT, CRect(0, 0, 10, 10), vis | WS_TABSTOP | ES_AUTOHSCROLL,
                       WS_EX_CLIENTEDGE});
    t.items.push_back({L"STATIC", L"账户：", IDC_ACC_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"日期：", IDC_DATE_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"备注：", IDC_REMARK_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(0, 0, 10, 10), vis | WS_TABSTOP | ES_AUTOHSCROLL,
                       WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"付款", IDC_PAY, CRect(0, 0, 10, 10), vis | BS_OWNERDRAW});
    return t;
}

BOOL CSuppPayDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const bool deposit = m_nMode == 1;
    SetWindowText(CString(deposit ? L"付定金-" : L"供应商付款-") + m_strSupplierName);
    m_totalLabel.SubclassDlgItem(IDC_TOTAL_LABEL, this);
    m_total.SubclassDlgItem(IDC_TOTAL, this);
    m_amountLabel.SubclassDlgItem(IDC_AMOUNT_LABEL, this);
    m_accLabel.SubclassDlgItem(IDC_ACC_LABEL, this);
    m_dateLabel.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_remarkLabel.SubclassDlgItem(IDC_REMARK_LABEL, this);
    m_amount.SubclassDlgItem(IDC_AMOUNT, this);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_btnPay.SubclassDlgItem(IDC_PAY, this);
    m_btnPay.SetRedBtn(1);
    m_totalLabel.SetWindowTextW(deposit ? L"预付款余额：" : L"总欠款：");
    // Set for deposits alone. In bill mode the sign stays open, because PayBills accepts an amount
    // below zero.
    if (deposit) m_amount.SetPositiveNumber(1);
    m_total.SetWindowTextW(L"0.00");
    m_amount.SetWindowText(L"0.00");

    // A caller may give just the name. The code is needed for the account list below and again
    // when a payment is booked.
    if (m_strSupplierCode.IsEmpty()) m_strSupplierCode = CSupplierBll().GetSupplierCodeByName(m_strSupplierName);
    m_account.Create(this, IDC_ACCOUNT, 5, 1);
    CStringArray accounts;
    // Only accounts of the supplier's currency pay it.
    CVelGetSelData::GetAccountList(&CDBAdapter::GetInstance()->m_db, accounts, 0, m_strSupplierCode);
    m_account.SetListData(accounts);
    m_account.SetEditEnable(0);
    // Without accounts the field stays empty, and OnPay then stops with a tip.
    if (accounts.GetSize() > 0) m_account.SetSelItemByIndex(0);
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10), this, IDC_DATE);
    m_date.SetTime(COleDateTime::GetCurrentTime());

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    // The columns have to exist before LoadBillRows writes cells by column index.
    vel::controls::InsertColumns(m_list, m_nMode == 1 ? kDepositCols : kBillCols, 9);
    // Called by hand because OnSize does nothing until the list exists.
    LayoutControls();
    LoadBillRows();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CSuppPayDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The list is the last control OnInitDialog creates, so its window shows that the others have
    // been set up too.
    if (m_list.IsWindow()) LayoutControls();
}

void CSuppPayDlg::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    const int top = 40, h = 26;
    int x = 10;
    // Puts a control at x and moves x past it plus a gap of 4. In the first row the label starts
    // at 10, the total at 10 + 90 + 4 = 104, and the amount label at 104 + 100 + 4 + 10 = 218. x
    // advances even if a window is missing, so the rest keep their places.
    auto place = [&](CWnd& w, int width, int y) {
        if (w.IsWindow()) w.MoveWindow(x, y, width, h);
        x += width + 4;
    };
    // First row: total, amount, account.
    place(m_totalLabel, 90, top);
    place(m_total, 100, top);
    x += 10;
    place(m_amountLabel, 74, top);
    place(m_amount, 110, top);
    x += 10;
    place(m_accLabel, 44, top);
    place(m_account, 160, top);
    // Second row: date, remark, the pay button at the right.
    const int y2 = top + h + 10;
    x = 10;
    place(m_dateLabel, 44, y2);
    place(m_date, 130, y2);
    x += 10;
    place(m_remarkLabel, 44, y2);
    place(m_remark, 300, y2);
    if (m_btnPay.IsWindow()) m_btnPay.MoveWindow(rc.Width() - 100, y2, 90, h + 2);
    // With top 40 and h 26 the second row is at 76 and the list starts at 76 + 26 + 14 = 116.
    const int listTop = y2 + h + 14;
    if (!m_list.IsWindow()) return;
    // A client area lower than 126 would give a negative height, so it is held at 0.
    m_list.MoveWindow(10, listTop, rc.Width() - 20, std::max(0, rc.Height() - listTop - 10));
    vel::controls::FitColumns(m_list, m_nMode == 1 ? kDepositCols : kBillCols, 9, rc.Width() - 20);
}

CString CSuppPayDlg::TotalText() const
{
    CString s;
    m_total.GetWindowText(s);
    return s;
}

// Reloads the total and the rows from the database, at opening and after each committed payment,
// so what is shown comes from the books and not from local arithmetic.
void CSuppPayDlg::LoadBillRows()
{
    CSupplierBll bll;
    const bool deposit = m_nMode == 1;
    const Json::Value rows = bll.GetSupplierJsonByName(m_strSupplierName);
    double owe = 0, balance = 0;
    // Each pass overwrites both sums, so with several rows the last one counts. Without a row both
    // stay 0.
    for (const Json::Value& r : rows) {
        owe = SuppPayNumber(r, "CurAmount") + SuppPayNumber(r, "InitAmount");
        balance = SuppPayNumber(r, "BalanceAmount") + SuppPayNumber(r, "InitBalAmount");
    }
    m_dTotal = deposit ? balance : owe;
    m_total.SetWindowTextW(SuppPayMoney(m_dTotal));
    // Clearing the amount also guards against a second press of the pay button: both modes refuse
    // an amount of zero.
    m_amount.SetWindowText(L"0.00");
    m_remark.SetWindowTextW(L"");

    vel::PartnerRecordFilter filter;
    filter.companyCode = bll.GetSupplierCodeByName(m_strSupplierName);
    m_list.DeleteAllItems();
    // The 2 is the date column, which has no COL_ constant.
    const vel::controls::MoneyRowLayout at{2, COL_CODE, COL_TYPE, COL_AMOUNT, COL_REMARK};
    try {
        if (deposit) filter.balanceMoves = 1;
        CppSQLite3Query q = deposit ? bll.GetSupDepositList(filter) : bll.GetSupOweDetailList(filter, 1);
        for (; !q.eof(); q.nextRow()) {
            // In the owed list an ID of 0 marks a row that can be paid. Other rows get no tick box
            // and an empty owed cell, so PayBills passes them over.
            const bool owed = !deposit && q.getIntField(L"ID") == 0;
            const vel::controls::MoneyRow r =
                deposit ? vel::controls::AddBalanceRow(m_list, at, q) : vel::controls::AddOwedRow(m_list, at, q, owed);
            if (owed) {
                m_list.SetItemCheckBox(r.row, COL_TICK, L"");
                // Owed bills start ticked: unless the operator unticks some, a payment runs down
                // the whole list.
                m_list.SetCheckbox(r.row, COL_TICK, 1);
            }
            m_list.SetItemText(r.row, COL_OWE,
                               deposit ? CString(L"0.00") : owed ? SuppPayMoney(q.getFloatField(L"OweAmount")) : CString());
            // Not meant for reading on screen: this cell carries the bill's ID to PayBills.
            m_list.SetItemText(r.row, COL_ID, q.getStringField(L"BillID", L""));
        }
    } catch (CppSQLite3Exception&) {
        // An unreadable list shows what was read.
    }
}

// Shows the text just below the control it concerns and keeps it for LastMessage. Tip does the
// same for messages that belong to no single control.
void CSuppPayDlg::PopTip(CWnd& at, const CString& text)
{
    m_strLastMessage = text;
    CRect rc;
    at.GetWindowRect(&rc);
    ShowPopupTips(text, this, rc.left + 10, rc.bottom, ARROW_TOP_LEFT, L"", 2000);
}

void CSuppPayDlg::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

bool CSuppPayDlg::OnPay()
{
    // The dialog books money itself: whoever opened it, the operator must
    // hold the right to pay debts or deposits.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(m_nMode == 1 ? L"020118" : L"020117")) {
        Tip(L"您没有权限，请联系管理员！");
        return false;
    }
    CString accName;
    m_account.GetWindowTextW(accName);
    if (accName.IsEmpty()) {
        PopTip(m_account, L"请选择付款账户，如果没有账户请到资金模块新增！");
        return false;
    }
    CString accID;
    // The control holds just the account's name. Deposits are booked by name, while the bill
    // entries carry both name and ID.
    accID.Format(L"%d", CDBAdapter::GetInstance()->GetAccountIDByName(accName));
    COleDateTime when;
    m_date.GetTime(when);
    const CString date = CUtil::COleDateTime2CString(when, 0);
    CSupplierBll bll;
    if (m_nMode == 1) {
        const double amount = std::wcstod(m_amount.GetWindowStr(), nullptr);
        // Tested in cents, so an amount that rounds to nothing is refused as well: 0.004 becomes
        // 0.
        if (Cents(amount) <= 0) {
            PopTip(m_amount, L"付定金不能小于等于零！");
            return false;
        }
        const CString remark = m_remark.GetWindowStr();
        // The deposit, its account and the supplier's balance commit together.
        if (!vel::db::InTransaction([&] {
                if (!bll.PaySupplierDeposit(m_strSupplierName, L"", accName, remark, date, L"", amount)) return false;
                CVelDataCommon::MakeMobCustFile(m_strSupplierCode, 0);
                return true;
            })) {
            Tip(L"付定金失败！");
            return false;
        }
    } else if (!PayBills(accName, accID, date)) {
        return false;
    }
    // Reached after a commit only. A refused or failed payment returns earlier and leaves the
    // operator's entries and ticks as they were.
    LoadBillRows();
    return true;
}

// Spreads the amount over the ticked bills and books it. For example, 100.00 against bills of
// 60.00 and 80.00 takes 60.00, then 40.00, and leaves nothing. Against 30.00 and 50.00 it takes
// both, books 80.00 as payment and puts 20.00 on the prepaid balance.
bool CSuppPayDlg::PayBills(const CString& accName, const CString& accID, const CString& date)
{
    const long long paid = Cents(std::wcstod(m_amount.GetWindowStr(), nullptr));
    if (paid == 0) {
        PopTip(m_amount, L"付款金额不能等于零！");
        return false;
    }
    const int rows = m_list.GetItemCount();
    // With an empty list there is no bill that a negative amount could be set against.
    if (paid < 0 && rows == 0) {
        PopTip(m_amount, L"供应商的欠款为零，付款金额不能为负！");
        return false;
    }
    // The ticked owed bills in list order take what they owe until the
    // amount is spent.
    long long rest = paid;
    Json::Value parts(Json::arrayValue);
    for (int i = 0; i < rows && rest != 0; ++i) {
        // Rows without a tick box fail this test, and so do bills the operator has unticked.
        if (m_list.GetItemText(i, COL_TYPE) != L"欠" || m_list.GetCheckbox(i, COL_TICK) != 1) continue;
        const CString oweText = m_list.GetItemText(i, COL_OWE);
        const long long owe = Cents(std::wcstod(oweText, nullptr));
        if (owe == 0) continue;
        // Takes the smaller of the two. When a positive amount meets a bill with a negative owed
        // sum, that sum is taken whole and raises the rest: 100.00 against -30.00 leaves 130.00
        // for the bills after it.
        const long long take = owe >= rest ? rest : owe;
        rest -= take;
        Json::Value e(Json::objectValue);
        e["BillID"] = m_list.GetItemText(i, COL_ID).ToUtf8();
        e["BillCode"] = m_list.GetItemText(i, COL_CODE).ToUtf8();
        e["DisAmount"] = m_list.GetItemText(i, COL_AMOUNT).ToUtf8();
        e["OweAmount"] = oweText.ToUtf8();
        e["GetAmount"] = CUtil::GetFormatString(take / 100.0, 2, 0).ToUtf8();
        CString lineRemark;
        // Records this bill's share of the whole payment, such as "40.00/100.00 ".
        lineRemark.Format(L"%.02lf/%.02lf ", take / 100.0, paid / 100.0);
        e["Remark"] = lineRemark.ToUtf8();
        e["AccountID"] = accID.ToUtf8();
        e["AccountName"] = accName.ToUtf8();
        parts.append(e);
    }
    CString error;
    CSupplierBll bll;
    // The bills' payment and the deposit of the rest are one booking: a
    // failing deposit takes the payment back with it.
    const bool ok = vel::db::InTransaction([&] {
        // paid - rest is the sum of the shares in parts. With no bill ticked, parts is empty and
        // the sum is 0, and a positive amount then goes wholly to the deposit below.
        if (bll.SavePurPayment(m_strSupplierName, L"0", L"", L"", error, L"", date, parts, (paid - rest) / 100.0, 0) != 1)
            return false;
        if (rest > 0) {
            CString restRemark;
            restRemark.Format(L"%s付款金额部分收到预付款余额中！", date.GetString());
            if (!bll.PaySupplierDeposit(m_strSupplierName, L"", accName, restRemark, date, L"", rest / 100.0)) {
                error = L"付款金额部分付到预付款余额失败！";
                return false;
            }
        }
        CVelDataCommon::MakeMobCustFile(m_strSupplierCode, 0);
        return true;
    });
    if (!ok) {
        // The lambda captures error by reference, so a text set during the booking outlives it.
        // The general message appears when there is none.
        Tip(error.IsEmpty() ? CString(L"供应商付款失败！") : error);
        return false;
    }
    // rows was counted before the booking, so the wording tells an empty list from an amount
    // larger than the ticked bills.
    if (rest > 0)
        PopTip(m_amount, rows > 0 ? L"付款金额部分付到预付款余额中！" : L"供应商的欠款为零，付款金额全部付到预付款余额中！");
    return true;
}
