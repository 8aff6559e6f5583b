/*
 * Takes a payment for a single bill and books it. SetBillInfo supplies the customer, the bill and
 * the debt before the dialog opens; start-up then shows them with the prepaid balance and the
 * customer's accounts. The cash box is typed into directly, or in multi-account mode follows the
 * sum of the account rows. SaveReceipt checks the amounts against the debt shown, reads the bill's
 * debt again, cuts the payment to it and books receipt and excess in one transaction. Points are
 * saved after that, and the dialog closes only on success.
 */
#include "VelRecDlg.h"

#include "CustPluginDlg.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <json/json.h>

namespace {

// Reads the number at the start of the text; empty text or text without a number gives 0, so an
// empty amount counts as zero.
double Number(const CString& s) { return std::wcstod(s, nullptr); }

CString VelRecDlgMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

// Bill-number series of receipts.
const int kReceiptCodeType = 4;

} // namespace

CVelRecDlg::CVelRecDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_MULTI, &CVelRecDlg::OnMultiAccount);
    MapCommand(IDC_DEDUCT_CHECK, &CVelRecDlg::OnDeductBalance);
}

CVelRecDlg::~CVelRecDlg() = default;

// Must be called before the dialog is shown, since OnInitDialog copies the name and the debt into
// the controls.
void CVelRecDlg::SetBillInfo(CString strCustName, CString strBillID, CString strOwe, CString strOther)
{
    m_strCustName = std::move(strCustName);
    m_strBillID = std::move(strBillID);
    m_strOwe = std::move(strOwe);
    m_strOther = std::move(strOther);
}

DialogTemplate CVelRecDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 420, 330);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const struct {
        UINT id;
        const wchar_t* text;
        int x, y, w;
    } labels[] = {{2097, L"客户：", 20, 44, 90},     {2098, L"当前欠款：", 20, 76, 90},  {IDC_DEBT, L"", 110, 76, 100},
                  {2111, L"预付款余额：", 220, 76, 90}, {IDC_BALANCE, L"", 310, 76, 90}, {IDC_CASH_LABEL, L"", 20, 108, 150},
                  {IDC_DEDUCT_LABEL, L"扣余额：", 20, 140, 90}, {2062, L"日期：", 20, 172, 90}, {2029, L"备注：", 20, 204, 90}};
    for (const auto& l : labels) t.items.push_back({L"STATIC", l.text, l.id, CRect(l.x, l.y, l.x + l.w, l.y + 22), vis});
    t.items.push_back({L"STATIC", L"", 18201, CRect(110, 44, 400, 66), vis});
    t.items.push_back({L"EDIT", L"0.00", IDC_CASH, CRect(170, 106, 300, 130), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"扣余额", IDC_DEDUCT_CHECK, CRect(310, 108, 400, 130), vis | BS_AUTOCHECKBOX});
    // Created without WS_VISIBLE; OnDeductBalance shows it when the check box is ticked.
    t.items.push_back({L"EDIT", L"0.00", IDC_DEDUCT, CRect(110, 138, 240, 162), WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(110, 202, 400, 226), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"多账户收款", IDC_MULTI, CRect(20, 280, 120, 310), vis});
    t.items.push_back({L"BUTTON", L"确定", IDOK, CRect(200, 280, 290, 310), vis});
    t.items.push_back({L"BUTTON", L"取消", IDCANCEL, CRect(300, 280, 390, 310), vis});
    return t;
}

// The controls are attached before RefreshCustInfo writes to them. OnDeductBalance comes after it,
// because RefreshCustInfo decides whether the box starts ticked.
BOOL CVelRecDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"客户收款");
    GetDlgItem(18201)->SetWindowText(m_strCustName);
    m_debt.SubclassDlgItem(IDC_DEBT, this);
    m_balance.SubclassDlgItem(IDC_BALANCE, this);
    m_cashLabel.SubclassDlgItem(IDC_CASH_LABEL, this);
    m_deductLabel.SubclassDlgItem(IDC_DEDUCT_LABEL, this);
    m_deductCheck.SubclassDlgItem(IDC_DEDUCT_CHECK, this);
    m_cash.SubclassDlgItem(IDC_CASH, this);
    m_deduct.SubclassDlgItem(IDC_DEDUCT, this);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_deduct.SetPositiveNumber(1);
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(110, 170, 240, 194), this, IDC_DATE);
    m_date.SetTime(COleDateTime::GetCurrentTime());
    // Set here as well as in RefreshCustInfo, which returns early for a customer it cannot find.
    m_debt.SetWindowTextW(m_strOwe);
    m_cash.SetWindowText(m_strOwe);
    RefreshCustInfo();
    // Created hidden; OnMultiAccount shows it and makes room for it.
    m_accounts.Create(WS_CHILD | LVS_REPORT | LVS_SINGLESEL, CRect(20, 236, 400, 386), this, IDC_ACCOUNTS);
    m_accounts.SetHeaderShow(1, 24);
    m_accounts.SetItemHeight(24);
    m_accounts.InsertColumn(0, L"行号", LVCFMT_CENTER, 58);
    m_accounts.InsertColumn(1, L"账户名称", LVCFMT_LEFT, 145);
    m_accounts.InsertColumn(2, L"收款金额", LVCFMT_RIGHT, 145);
    // A column of width 0 keeps the account's id with its row, out of sight, for SaveReceipt to
    // read.
    m_accounts.InsertColumn(3, L"ACCID", LVCFMT_LEFT, 0);
    FillAccountList(0);
    OnDeductBalance();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

CString CVelRecDlg::Text(UINT nID) const
{
    CString s;
    if (const CWnd* w = GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

// Keeps the text as well as showing it, so that LastMessage can return it afterwards.
void CVelRecDlg::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

// Loads the balance and resets the amounts to the full debt in cash and nothing from the balance.
// An unknown customer leaves all controls as they are.
void CVelRecDlg::RefreshCustInfo()
{
    const Json::Value rows = m_bll.GetCustomerByName(m_strCustName);
    if (!rows.isArray() || rows.empty()) return;
    for (const Json::Value& r : rows) {
        // The balance is the opening amount plus the running one, with null as 0: 50 and 30.5 give
        // "80.50".
        auto num = [&](const char* f) { return r[f].isNull() ? 0.0 : Number(CString(r[f].asString().c_str())); };
        m_strBalance = VelRecDlgMoney(num("InitBalAmount") + num("BalanceAmount"));
    }
    CString label;
    label.Format(L"本次收款(%s)：", m_bll.GetCustAccount(m_strCustName).GetString());
    m_cashLabel.SetWindowTextW(label);
    m_debt.SetWindowTextW(m_strOwe);
    m_cash.SetWindowText(m_strOwe);
    m_balance.SetWindowTextW(m_strBalance);
    m_deduct.SetWindowText(L"0.00");
    // Deducting makes sense only with both a balance and a debt; otherwise the box is cleared and
    // disabled, and SaveReceipt takes the deduction as 0.
    const bool both = Number(m_strBalance) != 0 && Number(m_strOwe) != 0;
    m_deductCheck.SetCheck(both ? 1 : 0);
    m_deductCheck.EnableWindow(both ? TRUE : FALSE);
}

void CVelRecDlg::OnDeductBalance()
{
    const int show = m_deductCheck.GetCheck() ? SW_SHOW : SW_HIDE;
    m_deductLabel.ShowWindow(show);
    m_deduct.ShowWindow(show);
}

// Lists the accounts for the customer's CurName. Without a customer row, or when the query fails,
// the filter stays empty. The amount given goes to the default account and the others start at
// 0.00.
void CVelRecDlg::FillAccountList(double dAmount)
{
    m_accounts.DeleteAllItems();
    CString filter;
    try {
        CppSQLite3Query q = m_bll.GetCustomerQ(m_strCustName);
        const CString cur = q.eof() ? CString() : q.getStringField(L"CurName", L"");
        filter = cur;
    } catch (CppSQLite3Exception&) {
    }
    const Json::Value rows = m_bll.GetAccountList(filter);
    if (!rows.isArray()) return;
    int row = 0;
    for (const Json::Value& r : rows) {
        CString no;
        no.Format(L"%d", row + 1);
        m_accounts.InsertItem(row, no);
        m_accounts.SetItemText(row, 1, CString(r["AccName"].asString().c_str()));
        const bool isDefault = r["IsDefault"].asString() == "1";
        m_accounts.SetItemText(row, 2, isDefault ? CUtil::GetFormatString(dAmount, 2) : CString(L"0.00"));
        m_accounts.SetItemText(row, 3, CString(r["AccID"].asString().c_str()));
        ++row;
    }
}

// Overwrites the cash box with the sum of the rows: 70.00 and 30.50 give "100.50".
void CVelRecDlg::UpdateTotalAmount()
{
    double sum = 0;
    for (int i = 0; i < m_accounts.GetItemCount(); ++i) {
        const CString t = m_accounts.GetItemText(i, 2);
        if (!t.IsEmpty()) sum += Number(t);
    }
    m_cash.SetWindowText(VelRecDlgMoney(sum));
}

// Ignores a row out of range or without an account name. The amount is stored with two decimals,
// so "12.5" becomes "12.50", and the cash total follows at once.
void CVelRecDlg::SetAccountAmount(int nRow, const CString& text)
{
    if (nRow < 0 || nRow >= m_accounts.GetItemCount() || m_accounts.GetItemText(nRow, 1).IsEmpty()) return;
    m_accounts.SetItemText(nRow, 2, text.IsEmpty() ? CString(L"0.00") : VelRecDlgMoney(Number(text)));
    UpdateTotalAmount();
}

// Switches between one account and several. With several, the cash box is locked because its value
// comes from the rows. The window grows by 150 pixels and must shrink by the same amount, or its
// height would drift with each switch.
void CVelRecDlg::OnMultiAccount()
{
    m_bMulti = !m_bMulti;
    CRect rc;
    GetWindowRect(&rc);
    if (m_bMulti) {
        m_cash.EnableWindow(FALSE);
        UpdateTotalAmount();
        SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height() + 150, SWP_NOMOVE | SWP_NOZORDER);
        m_accounts.ShowWindow(SW_SHOW);
    } else {
        m_cash.EnableWindow(TRUE);
        SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height() - 150, SWP_NOMOVE | SWP_NOZORDER);
        m_accounts.ShowWindow(SW_HIDE);
    }
    Invalidate();
}

// Works in three stages: refuse bad input, fit the amounts to what the bill owes now, then write.
// Every refusal leaves the dialog open with a message, so the user can correct the amounts.
bool CVelRecDlg::SaveReceipt()
{
    const CString name = m_strCustName;
    double cash = Number(m_cash.GetWindowStr());
    // An amount left in the hidden box does not count once the tick is removed.
    double deduct = m_deductCheck.GetCheck() ? Number(m_deduct.GetWindowStr()) : 0.0;
    const double owedText = Number(m_strOwe);
    if (Number(m_strBalance) < deduct) {
        CString msg;
        msg.Format(L"本次使用的用户余额不能超过用户现有余额%s元！", m_strBalance.GetString());
        Tip(msg);
        return false;
    }
    if (name.IsEmpty()) {
        Tip(L"请选择收款的客户！");
        return false;
    }
    if (cash == 0 && deduct == 0) {
        Tip(L"收款金额不能为零！");
        return false;
    }
    // The small margin absorbs rounding in doubles: 0.10 cash plus 0.20 from the balance is
    // slightly more than 0.30 when added, and would otherwise be refused for a debt of 0.30.
    if (cash + deduct > owedText + 0.000001) {
        Tip(L"收款金额不能大于欠款金额！");
        return false;
    }
    double rowsSum = 0;
    for (int i = 0; i < m_accounts.GetItemCount(); ++i)
        if (!m_accounts.GetItemText(i, 2).IsEmpty()) rowsSum += Number(m_accounts.GetItemText(i, 2));
    // The cash must cover the account rows. The same margin applies, since the box holds a sum
    // rounded to two decimals.
    if (cash + 0.000001 < rowsSum) {
        Tip(L"多账户收款金额不能小于收款金额！");
        return false;
    }
    CString remark = m_remark.GetWindowStr();
    // An empty remark is replaced by one with today's date and the amounts as entered, before they
    // are cut below.
    if (remark.IsEmpty()) remark.Format(L"%s收款%.02lf，扣余额%.02lf", CUtil::GetCurDateTimeString().Left(10).GetString(), cash, deduct);
    COleDateTime when;
    m_date.GetTime(when);
    const CString date = CUtil::COleDateTime2CString(when, 0);

    // The bill by the id passed in, in its own table.
    double owe = 0;
    // The kind selects the table: 2 is a course card, 3 a service record, and any other value a
    // sale bill.
    CString billCode;
    try {
        CppSQLite3Query q = m_nBillKind == 2   ? m_bll.GetCustCardItemByID(m_strBillID)
                            : m_nBillKind == 3 ? m_bll.GetCSRecordByID(m_strBillID)
                                               : [&] {
                                                     return m_bll.GetSaleBillItemList(
                                                         {.saleID = static_cast<int>(std::wcstol(m_strBillID, nullptr, 10))});
                                                 }();
        if (q.numFields() > 0 && !q.eof()) {
            owe = q.getFloatField(L"OweAmount");
            billCode = q.getStringField(L"BillCode", L"");
        }
    } catch (CppSQLite3Exception&) {
    }
    // The check above used the debt passed in, while this uses the one just read, which may be
    // lower. If 120 was shown and paid but only 100 is still owed, cash becomes 100, the excess 20
    // and the deduction 0. With 100 owed, 80 cash and 30 from the balance, the deduction drops to
    // 20. Cash is used first, so the balance gives only what is missing.
    double excess = 0;
    if (cash >= owe) {
        excess = cash - owe;
        cash = owe;
        deduct = 0;
    } else if (cash != 0) {
        if (owe < cash + deduct) deduct = owe - cash;
    } else if (deduct > owe) {
        deduct = owe;
    }

    // Across several accounts only the cash earns points. The receipt's
    // packet carries them, so that the other machines book the same.
    const CCustomerBLL::RepaymentPoints points{billCode, m_bMulti ? cash : cash + deduct};
    CString error;
    const bool ok = InTransaction([&] {
        if (!m_bMulti) {
            if (m_bll.ReceiveBillAmount(name, m_strBillID, L"", m_nBillKind, remark, error, L"", date, Json::Value(),
                                        cash + deduct, deduct, &points) != 1)
                return false;
        } else {
            // The account rows give what the bill receives in cash, in order.
            Json::Value rows(Json::arrayValue);
            // Rows are used up in list order until the cut cash is spent. With 100 left and rows
            // of 70 and 50, the first gives 70 and the second 30; later rows get no entry.
            double left = cash;
            for (int i = 0; i < m_accounts.GetItemCount() && left > 0; ++i) {
                if (m_accounts.GetItemText(i, 1).IsEmpty()) continue;
                const double take = std::min(left, Number(m_accounts.GetItemText(i, 2)));
                if (take <= 0) continue;
                left -= take;
                Json::Value e(Json::objectValue);
                e["BillID"] = m_strBillID.ToUtf8();
                e["BillCode"] = billCode.ToUtf8();
                e["DisAmount"] = "0.00";
                e["OweAmount"] = m_strOwe.ToUtf8();
                e["AccountName"] = m_accounts.GetItemText(i, 1).ToUtf8();
                e["GetAmount"] = VelRecDlgMoney(take).ToUtf8();
                CString lineRemark;
                // Notes this row's share of the whole payment, deduction included, such as
                // "70.00/100.00".
                lineRemark.Format(L"%s/%.02lf", VelRecDlgMoney(take).GetString(), cash + deduct);
                e["Remark"] = lineRemark.ToUtf8();
                e["AccountID"] = m_accounts.GetItemText(i, 3).ToUtf8();
                rows.append(e);
            }
            CDBAdapter* db = CDBAdapter::GetInstance();
            // The number is fetched here but moved on only after the receipt is written, so a
            // refused receipt does not advance the series at this point.
            m_strRecCode = db->GetNewBillCode(kReceiptCodeType, date, 0);
            if (m_bll.ReceiveBillAmount(name, m_strBillID, m_strRecCode, m_nBillKind, remark, error, L"", date, rows,
                                        cash + deduct, deduct, &points) != 1)
                return false;
            db->IncBillCodeNo(kReceiptCodeType, date, 0);
        }
        // The excess onto the prepaid balance, once, with the receipt.
        if (excess > 0) {
            CString excessRemark, acc;
            excessRemark.Format(L"单据[%s]收款超过欠款，充余额%.02lf！", billCode.GetString(), excess);
            // Failing here fails the whole transaction, so a receipt is not kept without the
            // customer's excess.
            if (!m_bll.AddCustBalance(name, L"", acc, excessRemark, date, L"", excess, 0)) {
                error = L"收款超过欠款的部分未能存入余额！";
                return false;
            }
        }
        return true;
    });
    // The text set by the failing step is shown if there is one, otherwise a general message.
    if (!ok) {
        Tip(error.IsEmpty() ? CString(L"客户收款失败！") : error);
        return false;
    }
    // Points follow the committed receipt; a failure there keeps the receipt.
    m_bll.SaveRepaymentScore(name, points);
    EndDialog(IDOK);
    return true;
}
