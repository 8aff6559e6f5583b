/*
 * Books money received from or advanced by one customer, with m_nKind choosing the form: 0 is a
 * repayment, 1 a deposit and 2 an advance. FillBillList loads the balance and the bills or balance
 * records, and the rows keep bill ID and kind in hidden columns. SaveRecPay reads those rows back,
 * spreads the amount over the ticked debts, books everything in one transaction and refills the
 * list. The caller must therefore set kind, name and code before the dialog opens. A deposit row
 * can also be printed as a receipt through the parent window.
 */
#include "CustRecPayDlg.h"

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "PartnerMoneyRows.h"
#include "PrintDBAdapter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <cmath>
#include <json/json.h>
#include <map>
#include <vector>

namespace {

CString CustRecPayDlgMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

// Reads the leading number only; empty text or text that does not start with a number gives 0 and
// raises no error.
double CustRecPayDlgNumber(const CString& s) { return std::wcstod(s, nullptr); }

// A missing member reads as null and gives an empty string. Arrays and objects are filtered out
// because asString throws on them.
CString JsonText(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    return v.isNull() || v.isArray() || v.isObject() ? CString() : CString(v.asString().c_str());
}

// The columns of a repayment or advance, and of a deposit.
const vel::controls::ListColumn kDebtCols[12] = {
    {L"行号", LVCFMT_CENTER, 0.06}, {L"选择", LVCFMT_CENTER, 0.06}, {L"日期", LVCFMT_LEFT, 0.1},
    {L"单据编号", LVCFMT_LEFT, 0.14}, {L"类型", LVCFMT_CENTER, 0.07}, {L"金额", LVCFMT_RIGHT, 0.15},
    {L"剩余欠款", LVCFMT_RIGHT, 0.15}, {L"备注", LVCFMT_LEFT, 0.2},  {L"营业员", LVCFMT_LEFT, 0.06},
    {L"打印", LVCFMT_CENTER, 0},      {L"ID", LVCFMT_LEFT, 0},       {L"TYPE", LVCFMT_LEFT, 0},
};
// Both tables keep the same twelve positions, so one set of COL_ indexes serves every kind. A
// width of 0 hides a column: here the tick box and the remaining debt, in the other table the
// print link. ID and TYPE are hidden in both.
const vel::controls::ListColumn kDepositCols[12] = {
    {L"行号", LVCFMT_CENTER, 0.08}, {L"选择", LVCFMT_CENTER, 0},     {L"日期", LVCFMT_LEFT, 0.1},
    {L"单据编号", LVCFMT_LEFT, 0.14}, {L"类型", LVCFMT_CENTER, 0.08}, {L"金额", LVCFMT_RIGHT, 0.18},
    {L"剩余欠款", LVCFMT_RIGHT, 0},   {L"备注", LVCFMT_LEFT, 0.24},  {L"营业员", LVCFMT_LEFT, 0.1},
    {L"打印", LVCFMT_CENTER, 0.06},   {L"ID", LVCFMT_LEFT, 0},       {L"TYPE", LVCFMT_LEFT, 0},
};

} // namespace

// The parent is remembered because receipt printing is requested from it.
CCustRecPayDlg::CCustRecPayDlg(CWnd* pParent) : CDialog(IDD, pParent), m_pParent(pParent)
{
    MapCommand(IDC_SAVE, &CCustRecPayDlg::OnSave);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCustRecPayDlg::OnListLink);
}

CCustRecPayDlg::~CCustRecPayDlg() = default;

// Decides the wording of the title and the receipt, and whether a deposit offers a gift amount.
bool CCustRecPayDlg::IsServiceShop() const { return CUtil::GetMemoryValue(L"_VELSOFTVER") == L"MER"; }

// The 10 by 10 rectangles are placeholders that LayoutControls replaces. The gift label and field
// start without WS_VISIBLE, as they belong only to a service shop's deposit.
DialogTemplate CCustRecPayDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 860, 520);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"", IDC_TOTAL_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"0.00", IDC_TOTAL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"收款金额：", IDC_AMOUNT_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"0.00", IDC_AMOUNT, CRect(0, 0, 10, 10), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"STATIC", L"账户：", IDC_ACC_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"营业员：", IDC_USER_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"日期：", IDC_DATE_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"备注：", IDC_REMARK_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(0, 0, 10, 10), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"STATIC", L"赠送：", IDC_GIFT_LABEL, CRect(0, 0, 10, 10), WS_CHILD});
    t.items.push_back({L"EDIT", L"0.00", IDC_GIFT, CRect(0, 0, 10, 10), WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"收款", IDC_SAVE, CRect(0, 0, 10, 10), vis | BS_OWNERDRAW});
    return t;
}

// Controls are attached first, then the selectors and the list are created, and only then does the
// layout run and the data load. FillBillList writes to the total, amount, remark and list, so it
// cannot move ahead of them.
BOOL CCustRecPayDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const wchar_t* prefix = m_nKind == 0 ? L"客户还款-" : m_nKind == 1 ? (IsServiceShop() ? L"充值-" : L"收定金-") : L"客户垫付款-";
    SetWindowText(CString(prefix) + m_strCustName);
    m_totalLabel.SubclassDlgItem(IDC_TOTAL_LABEL, this);
    m_total.SubclassDlgItem(IDC_TOTAL, this);
    m_amountLabel.SubclassDlgItem(IDC_AMOUNT_LABEL, this);
    m_accLabel.SubclassDlgItem(IDC_ACC_LABEL, this);
    m_userLabel.SubclassDlgItem(IDC_USER_LABEL, this);
    m_dateLabel.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_remarkLabel.SubclassDlgItem(IDC_REMARK_LABEL, this);
    m_giftLabel.SubclassDlgItem(IDC_GIFT_LABEL, this);
    m_amount.SubclassDlgItem(IDC_AMOUNT, this);
    m_gift.SubclassDlgItem(IDC_GIFT, this);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    m_totalLabel.SetWindowTextW(m_nKind == 1 ? L"预收款余额：" : L"总欠款：");
    if (m_nKind == 2) {
        m_amountLabel.SetWindowTextW(L"垫付金额");
        m_btnSave.SetWindowTextW(L"保存");
    }
    if (m_nKind != 0) m_amount.SetPositiveNumber(1);
    m_gift.SetPositiveNumber(0);
    m_total.SetTextColor(RGB(0, 0, 255));
    m_total.SetWindowTextW(L"0.00");
    m_amount.SetWindowText(L"0.00");
    m_gift.SetWindowText(L"0.00");

    CDBAdapter* db = CDBAdapter::GetInstance();
    m_account.Create(this, IDC_ACCOUNT, 5, 1);
    CStringArray accounts;
    CVelGetSelData::GetAccountList(&db->m_db, accounts, 0, m_strCustCode);
    m_account.SetListData(accounts);
    m_account.SetEditEnable(0);
    // Preselects the first account. With no accounts the name stays empty and SaveRecPay refuses
    // to book.
    if (accounts.GetSize() > 0) m_account.SetSelItemByIndex(0);
    m_user.Create(this, IDC_USER, 6, 1);
    CStringArray users;
    CVelGetSelData::GetUser(&db->m_db, users);
    m_user.SetListData(users);
    m_user.SetEditEnable(0);
    if (users.GetSize() > 0) m_user.SetSelItemByIndex(0);
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10), this, IDC_DATE);
    m_date.SetTime(COleDateTime::GetCurrentTime());

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    vel::controls::InsertColumns(m_list, m_nKind == 1 ? kDepositCols : kDebtCols, 12);
    LayoutControls();
    FillBillList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CCustRecPayDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The save button is the last template control attached, so once it is a window the others are
    // too. Controls created later are checked one by one in LayoutControls.
    if (m_btnSave.IsWindow()) LayoutControls();
}

void CCustRecPayDlg::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    const int top = 40, h = 26, gap = 10;
    // First row: total, amount, account, user.
    int x = 10;
    // Moves x on even when the control does not exist yet, so the positions of the others don't
    // depend on creation order. From x 10, a width of 86 puts the next control at 100, and one of
    // 90 after it leads to 194.
    auto place = [&](CWnd& w, int width, int y) {
        if (w.IsWindow()) w.MoveWindow(x, y, width, h);
        x += width + 4;
    };
    place(m_totalLabel, 86, top);
    place(m_total, 90, top);
    x += gap;
    place(m_amountLabel, 70, top);
    place(m_amount, 100, top);
    x += gap;
    place(m_accLabel, 44, top);
    place(m_account, 130, top);
    x += gap;
    place(m_userLabel, 58, top);
    place(m_user, 110, top);
    // Second row: date, remark, gift, button.
    const int y2 = top + h + 10;
    x = 10;
    place(m_dateLabel, 44, y2);
    place(m_date, 130, y2);
    x += gap;
    place(m_remarkLabel, 44, y2);
    place(m_remark, 260, y2);
    x += gap;
    // The gift field is offered only for a deposit in a service shop; in other cases it is hidden
    // and takes no room in the row.
    const bool gift = m_nKind == 1 && IsServiceShop();
    m_giftLabel.ShowWindow(gift ? SW_SHOW : SW_HIDE);
    m_gift.ShowWindow(gift ? SW_SHOW : SW_HIDE);
    if (gift) {
        place(m_giftLabel, 44, y2);
        place(m_gift, 80, y2);
    }
    if (m_btnSave.IsWindow()) m_btnSave.MoveWindow(rc.Width() - 100, y2, 90, h + 2);
    // The second row is at 40 + 26 + 10 = 76, so the list starts at 76 + 26 + 14 = 116.
    const int listTop = y2 + h + 14;
    if (!m_list.IsWindow()) return;
    m_list.MoveWindow(10, listTop, rc.Width() - 20, std::max(0, rc.Height() - listTop - 10));
    vel::controls::FitColumns(m_list, m_nKind == 1 ? kDepositCols : kDebtCols, 12, rc.Width() - 20);
}

CString CCustRecPayDlg::TotalText() const
{
    CString s;
    m_total.GetWindowText(s);
    return s;
}

// Reloads the total and rows from the database, both on opening and after a save. If the name
// finds no customer, everything on screen stays as it was.
void CCustRecPayDlg::FillBillList()
{
    CCustomerBLL bll;
    const Json::Value rows = bll.GetCustomerByName(m_strCustName);
    if (!rows.isArray() || rows.empty()) return;
    double owe = 0, balance = 0;
    for (const Json::Value& r : rows) {
        // The balance is the running amount plus the opening amount: 80 and 20 show as 100.00.
        owe = CustRecPayDlgNumber(JsonText(r, "CurAmount")) + CustRecPayDlgNumber(JsonText(r, "InitAmount"));
        balance = CustRecPayDlgNumber(JsonText(r, "BalanceAmount")) + CustRecPayDlgNumber(JsonText(r, "InitBalAmount"));
    }
    m_dCurAmount = m_nKind == 1 ? balance : owe;
    m_total.SetWindowTextW(CustRecPayDlgMoney(m_dCurAmount));
    // Clearing amount and remark after a save keeps a second press from booking the same money
    // again.
    m_amount.SetWindowText(L"0.00");
    m_remark.SetWindowTextW(L"");

    CCustomerBLL::PartnerRecordFilter filter;
    filter.companyCode = bll.GetCustCodeByName(m_strCustName);
    m_list.DeleteAllItems();
    // Tells the shared row helpers where date, bill code, type, amount and remark go; it has to
    // follow the column tables.
    const vel::controls::MoneyRowLayout at{2, 3, COL_TYPE, COL_AMOUNT, 7};
    try {
        if (m_nKind == 1) {
            filter.balanceMoves = 1;
            CppSQLite3Query q = bll.GetBalanceRecordList(filter);
            for (; !q.eof(); q.nextRow()) {
                const vel::controls::MoneyRow r = vel::controls::AddBalanceRow(m_list, at, q);
                m_list.SetItemText(r.row, COL_OWE, L"0.00");
                m_list.SetItemText(r.row, 8, q.getStringField(L"UserName", L""));
                // Only receipt rows get the print link, so OnListLink is not offered for other
                // balance moves.
                if (r.type == L"收") m_list.SetLinkItemText(r.row, COL_PRINT, L"打印", 1);
                m_list.SetItemText(r.row, COL_ID, q.getStringField(L"BillID", L""));
                m_list.SetItemText(r.row, COL_KIND, L"0");
            }
        } else {
            CppSQLite3Query q = bll.GetCustDebtDetails(filter, 1);
            for (; !q.eof(); q.nextRow()) {
                const bool owed = CString(q.getStringField(L"BillType", L"")) == L"欠";
                const vel::controls::MoneyRow r = vel::controls::AddOwedRow(m_list, at, q, owed);
                // Only owed bills can be ticked, and they start ticked. A payment thus covers all
                // of them in list order unless the user takes some out.
                if (owed) {
                    m_list.SetItemCheckBox(r.row, 1, L"");
                    m_list.SetCheckbox(r.row, 1, 1);
                }
                m_list.SetItemText(r.row, COL_OWE, owed ? CustRecPayDlgMoney(q.getFloatField(L"OweAmount")) : CString());
                m_list.SetItemText(r.row, 8, q.getStringField(L"UserName", L""));
                m_list.SetItemText(r.row, COL_ID, q.getStringField(L"BillID", L""));
                // SaveRecPay groups the bills by this hidden value, so it must be filled for each
                // owed row.
                m_list.SetItemText(r.row, COL_KIND, q.getStringField(L"OweType", L""));
            }
        }
    } catch (CppSQLite3Exception&) {
        // An unreadable list shows what was read.
    }
}

// Places the tip under the control whose input is wrong, unlike Tip, which takes no control.
void CCustRecPayDlg::PopTip(CWnd& at, const CString& text)
{
    m_strLastMessage = text;
    CRect rc;
    at.GetWindowRect(&rc);
    ShowPopupTips(text, this, rc.left + 10, rc.bottom, ARROW_TOP_LEFT, L"", 2000);
}

void CCustRecPayDlg::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

// Returns false when a check or the booking fails, leaving the input in place for another try.
// True means the transaction succeeded and the list has been reloaded.
bool CCustRecPayDlg::SaveRecPay()
{
    COleDateTime when;
    m_date.GetTime(when);
    const CString date = CUtil::COleDateTime2CString(when, 0);
    CString user, accName;
    m_user.GetWindowTextW(user);
    m_account.GetWindowTextW(accName);
    // Checked before anything else because each booking below is made to an account.
    if (accName.IsEmpty()) {
        PopTip(m_account, L"请选择收款账户，如果没有账户请到资金模块新增！");
        return false;
    }
    CCustomerBLL bll;
    CString accID;
    accID.Format(L"%d", bll.GetAccountIDByName(accName));
    const double amount = CustRecPayDlgNumber(m_amount.GetWindowStr());
    // A deposit has to be above zero, while a gift of zero is fine. A repayment is checked
    // separately below, since it may be negative.
    if (m_nKind == 1 && amount <= 0) {
        PopTip(m_amount, L"收定金不能小于等于零！");
        return false;
    }
    const double gift = CustRecPayDlgNumber(m_gift.GetWindowStr());
    if (m_nKind == 1 && gift < 0) {
        PopTip(m_gift, L"充值赠送金额不能小于零！");
        return false;
    }
    const CString remark = m_remark.GetWindowStr();

    if (m_nKind == 1) {
        // The deposit and its account move commit together or not at all.
        const bool ok = InTransaction(
            [&] { return bll.AddCustBalance(m_strCustName, L"", accName, remark, date, user, amount, gift) != FALSE; });
        if (!ok) {
            Tip(L"收款失败，请稍后重试！");
            return false;
        }
    } else {
        // Money is booked in whole cents, as the sale editor compares it:
        // paying exactly what the ticked bills owe leaves nothing over, not a
        // remainder of binary fractions booked as a 0.00 deposit.
        const auto cents = [](double v) { return std::llround(v * 100); };
        // The test is on rounded cents, so 0.004 counts as zero and is refused as well.
        if (cents(amount) == 0) {
            PopTip(m_amount, L"收款金额不能等于零！");
            return false;
        }
        const int rows = m_list.GetItemCount();
        const long long paid = cents(amount);
        long long rest = paid;
        // The receiving rows of each bill kind, in list order: every kind is
        // lowered in its own table.
        std::vector<int> kinds;
        // A map sorts by key, so the separate vector keeps the kinds in the order they first
        // appear. The sums stay in whole cents until they are handed over.
        std::map<int, Json::Value> groups;
        std::map<int, long long> sums;
        // Paying 100.00 against ticked bills of 60.00 and 70.00 takes 6000 cents, then the
        // remaining 4000, and the loop ends. Against 60.00 and 30.00, 1000 cents are left over and
        // become a deposit of 10.00.
        for (int i = 0; i < rows && rest != 0; ++i) {
            if (m_list.GetItemText(i, COL_TYPE) != L"欠" || m_list.GetCheckbox(i, 1) != 1) continue;
            CString oweText = m_list.GetItemText(i, COL_OWE);
            if (oweText.IsEmpty()) oweText = L"0";
            const long long owe = cents(CustRecPayDlgNumber(oweText));
            // A bill with nothing open would only add an empty entry to its group.
            if (owe == 0) continue;
            long long take;
            // A negative payment also lands here at the first bill with a positive debt: -20.00 is
            // booked to it in full and the rest becomes 0.
            if (rest <= owe) {
                take = rest;
                rest = 0;
            } else {
                // The bill is settled completely. If its open amount is negative, taking it raises
                // the rest: 100.00 paid against -30.00 leaves 130.00 for the bills that follow.
                take = owe;
                rest -= owe;
            }
            const int kind = std::wcstol(m_list.GetItemText(i, COL_KIND), nullptr, 10);
            Json::Value e(Json::objectValue);
            e["BillID"] = m_list.GetItemText(i, COL_ID).ToUtf8();
            e["BillCode"] = m_list.GetItemText(i, 3).ToUtf8();
            e["DisAmount"] = m_list.GetItemText(i, COL_AMOUNT).ToUtf8();
            e["OweAmount"] = oweText.ToUtf8();
            e["GetAmount"] = CUtil::GetFormatString(take / 100.0, 2, 0).ToUtf8();
            CString lineRemark;
            // Notes the bill's share and the whole payment, such as "40.00/100.00" when 40 of 100
            // went to this bill.
            lineRemark.Format(L"%.02lf/%.02lf ", take / 100.0, paid / 100.0);
            e["Remark"] = lineRemark.ToUtf8();
            e["AccountID"] = accID.ToUtf8();
            e["AccountName"] = accName.ToUtf8();
            // The first bill of a kind creates its array and fixes the kind's place in the booking
            // order.
            if (!groups.count(kind)) {
                kinds.push_back(kind);
                groups[kind] = Json::Value(Json::arrayValue);
            }
            groups[kind].append(e);
            sums[kind] += take;
        }
        // With no rows the loop has taken nothing, so a negative amount would have no debt to go
        // against.
        if (rest < 0 && rows == 0) {
            PopTip(m_amount, L"客户没有欠款，收款金额不能为负！");
            return false;
        }
        CString error;
        // All kinds and the leftover deposit share one transaction. A false return from any step
        // fails the whole booking, so bills are not lowered without the rest being recorded.
        const bool ok = InTransaction([&] {
            for (int kind : kinds)
                if (bll.ReceiveBillAmount(m_strCustName, L"0", L"", kind, remark, error, user, date, groups[kind],
                                          sums[kind] / 100.0, 0) != 1)
                    return false;
            // Money beyond the ticked debts goes to the customer's prepaid balance, with a dated
            // remark of its own in place of the typed one.
            if (rest > 0) {
                CString restRemark;
                restRemark.Format(L"%s收款金额部分收到预付款余额中！", date.GetString());
                if (!bll.AddCustBalance(m_strCustName, L"", accName, restRemark, date, L"", rest / 100.0, 0)) {
                    error = L"收款金额部分收到预付款余额失败！";
                    return false;
                }
            }
            return true;
        });
        if (!ok) {
            // A booking step can fail without giving a reason, so a general text stands in for an
            // empty one.
            Tip(error.IsEmpty() ? CString(L"客户收款失败！") : error);
            return false;
        }
        // Told only after the booking succeeded. The row count tells a payment larger than the
        // ticked debts from one where the list had no rows at all.
        if (rest > 0)
            PopTip(m_amount, rows > 0 ? L"收款金额部分收到预付款余额中！" : L"客户没有欠款，收款金额全部收到预付款余额中！");
    }
    // The code is looked up by name if the caller left it blank.
    CVelDataCommon::MakeMobCustFile(m_strCustCode.IsEmpty() ? bll.GetCustCodeByName(m_strCustName) : m_strCustCode, 0);
    FillBillList();
    return true;
}

// Acts only on the print column of the deposit form. The receipt data must be saved before the
// parent is asked to print, and a missing record or a database error ends in the same tip.
LRESULT CCustRecPayDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (col != COL_PRINT || m_nKind != 1) return 0;
    const CString recCode = m_list.GetItemText(row, 3);
    CCustomerBLL bll;
    bool ok = false;
    try {
        // The receipt's purpose text depends on the shop type: a service top-up or an advance
        // deposit.
        CppSQLite3Query q = bll.GetReceiptPrintData(recCode, IsServiceShop() ? L"服务充值费" : L"预付定金");
        if (!q.eof()) ok = CPrintDBAdapter::GetInstance()->SavePrintData(L"收款收据", q, TRUE) != FALSE;
    } catch (CppSQLite3Exception&) {
        ok = false;
    }
    if (!ok) {
        Tip(L"数据错误，无法打印！");
        return 0;
    }
    // Static storage keeps the report name valid even if the receiver holds on to the pointer.
    static const wchar_t kReport[] = L"收款收据";
    // Message 114 is the value that CCustListDlg names MSG_PRINT. Without a live parent window the
    // print data is saved but no request goes out.
    if (m_pParent && m_pParent->IsWindow()) m_pParent->SendMessage(114, 1, reinterpret_cast<LPARAM>(kReport));
    return 0;
}
