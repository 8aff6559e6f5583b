/*
 * Takes a payment to a supplier, optionally using up prepaid balance and optionally split over
 * several accounts. SetPayInfo supplies the bill's data, OnInitDialog builds the controls and
 * loads debt, balance and accounts, and Book checks the input and saves it in a transaction. In
 * multi-account mode the account rows are the source of the amount: an edit in the floating cell
 * goes into its row, and the sum of the rows replaces the amount field. In supplier mode Book
 * saves nothing and only leaves the amount for the caller. Money travels as text with two decimals
 * and is mostly compared in whole cents.
 */
#include "VelPayDlg.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <cmath>
#include <json/json.h>

namespace {

// Reads the number at the start of the text; empty or non-numeric text gives 0. wcstod also
// accepts words such as "inf" and "nan", which is why Book tests for finite values.
double PayNumber(const CString& s) { return std::wcstod(s, nullptr); }

CString PayMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

// Bill-number series of supplier payments.
const int kPaymentCodeType = 6;
// Serves both as the height of the account list and as the amount the window grows by in
// OnMultiAccount, so the two can't drift apart.
const int kMultiHeight = 150;

} // namespace

CVelPayDlg::CVelPayDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_MULTI, &CVelPayDlg::OnMultiAccount);
    MapCommand(IDC_USE_BALANCE, &CVelPayDlg::OnUseBalance);
    MapMessage(CVelSelectWnd::MSG_PICK, &CVelPayDlg::OnSelOK);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CVelPayDlg::OnListClick);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CVelPayDlg::OnCellLeft);
}

CVelPayDlg::~CVelPayDlg() = default;

// Call it before the dialog opens: OnInitDialog copies the name and the debt into the controls,
// and a later call would not reach them.
void CVelPayDlg::SetPayInfo(CString strName, CString strBillID, CString strOwe, CString strPaid)
{
    m_strName = std::move(strName);
    m_strBillID = std::move(strBillID);
    m_strOwe = std::move(strOwe);
    m_strPaid = std::move(strPaid);
}

DialogTemplate CVelPayDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 440, 340);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const struct {
        UINT id;
        const wchar_t* text;
    } labels[] = {{2097, L"供应商："},   {2098, L"当前欠款："}, {IDC_OWE, L""},  {2111, L"预付款余额："},
                  {IDC_BALANCE, L""},    {IDC_AMOUNT_LABEL, L""},  {2062, L"日期："}, {2029, L"备注："}};
    for (const auto& l : labels) t.items.push_back({L"STATIC", l.text, l.id, CRect(0, 0, 90, 22), vis});
    // This label and the IDC_USED edit start without WS_VISIBLE; OnUseBalance shows them when the
    // balance box is ticked.
    t.items.push_back({L"STATIC", L"扣余额：", IDC_USED_LABEL, CRect(0, 0, 90, 22), WS_CHILD});
    t.items.push_back({L"EDIT", L"0.00", IDC_AMOUNT, CRect(0, 0, 130, 24), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"扣余额", IDC_USE_BALANCE, CRect(0, 0, 80, 22), vis | BS_AUTOCHECKBOX});
    t.items.push_back({L"EDIT", L"0.00", IDC_USED, CRect(0, 0, 130, 24), WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(0, 0, 290, 24), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"多账户付款", IDC_MULTI, CRect(0, 0, 100, 30), vis});
    t.items.push_back({L"BUTTON", L"确定", IDOK, CRect(0, 0, 90, 30), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"取消", IDCANCEL, CRect(0, 0, 90, 30), vis | WS_TABSTOP});
    return t;
}

BOOL CVelPayDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"供应商付款");
    m_supp.Create(this, IDC_SUPP, 0, 1);
    m_supp.SetListSize(200, 200);
    m_supp.SetEditEnable(0);
    m_supp.SetWindowTextW(m_strName);
    // The supplier can be changed only in supplier mode; otherwise the payment belongs to the bill
    // passed in, and so to its supplier.
    m_supp.EnableWindow(m_nSupplierMode ? TRUE : FALSE);
    m_owe.SubclassDlgItem(IDC_OWE, this);
    m_balance.SubclassDlgItem(IDC_BALANCE, this);
    m_amountLabel.SubclassDlgItem(IDC_AMOUNT_LABEL, this);
    m_usedLabel.SubclassDlgItem(IDC_USED_LABEL, this);
    m_amount.SubclassDlgItem(IDC_AMOUNT, this);
    m_useBalance.SubclassDlgItem(IDC_USE_BALANCE, this);
    m_used.SubclassDlgItem(IDC_USED, this);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_used.SetPositiveNumber(1);
    m_owe.SetWindowTextW(m_strOwe);
    m_amount.SetWindowText(m_strOwe);
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 130, 24), this, IDC_DATE);
    m_date.SetTime(COleDateTime::GetCurrentTime());
    // Has to follow the subclassing above, since it writes into these controls, and has to precede
    // OnUseBalance below, since it sets the tick that call reads.
    LoadSupplierAmounts();
    m_accounts.Create(WS_CHILD | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_ACCOUNTS);
    m_accounts.SetHeaderShow(1, 24);
    m_accounts.SetItemHeight(24);
    m_accounts.InsertColumn(0, L"行号", LVCFMT_CENTER, 0);
    m_accounts.InsertColumn(1, L"账户名称", LVCFMT_LEFT, 0);
    m_accounts.InsertColumn(2, L"付款金额", LVCFMT_RIGHT, 0);
    m_accounts.InsertColumn(3, L"ACCID", LVCFMT_LEFT, 0);
    // The cell editor is a child of the list, so the coordinates from GetSubItemRect can be used
    // for it unchanged. Its change notices go to the list as parent and not to this dialog, hence
    // the m_onChange callback.
    m_cell.Create(WS_CHILD | ES_AUTOHSCROLL | ES_RIGHT, CRect(0, 0, 10, 23), &m_accounts, IDC_CELL);
    m_cell.SetPositiveNumber(1);
    m_cell.m_onChange = [this] { OnCellChanged(); };
    LayoutControls();
    LoadAccountRows(0);
    // Setting a tick from code sends no click, so the visibility of the used-balance fields is
    // brought into line here.
    OnUseBalance();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

// Places the controls in rows 34 pixels apart starting at 44 and depends on m_bMulti for the lower
// part. The area below the rows starts at 44 + 6 * 34 + 6 = 254; the buttons stand there in the
// simple form and at 254 + 150 + 10 = 414 when the account list is open.
void CVelPayDlg::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    const int x0 = 20, x1 = 115, top = 44, step = 34;
    auto place = [this](UINT id, int x, int y, int w, int h) {
        if (CWnd* c = GetDlgItem(id)) c->MoveWindow(x, y, w, h);
    };
    place(2097, x0, top + 3, 90, 20);
    m_supp.MoveWindow(x1, top, 200, 24);
    place(2098, x0, top + step + 3, 90, 20);
    m_owe.MoveWindow(x1, top + step + 3, 100, 20);
    place(2111, 225, top + step + 3, 90, 20);
    m_balance.MoveWindow(315, top + step + 3, 100, 20);
    m_amountLabel.MoveWindow(x0, top + 2 * step + 3, 150, 20);
    m_amount.MoveWindow(170, top + 2 * step, 130, 24);
    m_useBalance.MoveWindow(315, top + 2 * step + 2, 80, 20);
    m_usedLabel.MoveWindow(x0, top + 3 * step + 3, 90, 20);
    m_used.MoveWindow(x1, top + 3 * step, 130, 24);
    place(2062, x0, top + 4 * step + 3, 90, 20);
    m_date.MoveWindow(x1, top + 4 * step, 130, 24);
    place(2029, x0, top + 5 * step + 3, 90, 20);
    m_remark.MoveWindow(x1, top + 5 * step, 300, 24);
    const int lower = top + 6 * step + 6;
    const int listHeight = m_bMulti ? kMultiHeight : 0;
    m_accounts.MoveWindow(x0, lower, rc.Width() - 40, kMultiHeight);
    const double w = rc.Width() - 40 - 16;
    // The fourth column has no width: it holds the account ID, which Book reads back for each row.
    const double widths[4] = {0.16, 0.4, 0.4, 0};
    for (int i = 0; i < 4; ++i) m_accounts.SetColumnWidth(i, static_cast<int>(w * widths[i]));
    const int buttons = lower + listHeight + (m_bMulti ? 10 : 0);
    place(IDC_MULTI, x0, buttons, 100, 30);
    place(IDOK, rc.Width() - 210, buttons, 90, 30);
    place(IDCANCEL, rc.Width() - 110, buttons, 90, 30);
}

CString CVelPayDlg::Text(UINT nID) const
{
    CString s;
    if (const CWnd* w = GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

void CVelPayDlg::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

void CVelPayDlg::Popup(CWnd* pAt, const CString& text)
{
    m_strLastMessage = text;
    CRect rc;
    pAt->GetWindowRect(&rc);
    ::ShowPopupTips(text, pAt, rc.left + 15, rc.top + 5, ARROW_BOTTOM_LEFT, L"", 2000);
}

// Looks up the supplier in m_strName and resets debt, amount, balance and used balance from it,
// discarding what the user typed there. Debt and balance stay 0 when the lookup returns no rows;
// if it returns several, the last one counts.
void CVelPayDlg::LoadSupplierAmounts()
{
    double cur = 0, balance = 0;
    const Json::Value rows = m_bll.GetSupplierJsonByName(m_strName);
    if (rows.isArray())
        for (const Json::Value& r : rows) {
            auto num = [&r](const char* f) { return r[f].isNull() ? 0.0 : PayNumber(CString(r[f].asString().c_str())); };
            cur = num("CurAmount");
            // The opening prepayment counts as well: 30 in BalanceAmount and 20 in InitBalAmount
            // show as 50.00.
            balance = num("BalanceAmount") + num("InitBalAmount");
        }
    CString label;
    label.Format(L"本次付款(%s)：", m_bll.GetCustAccount(m_strName).GetString());
    m_amountLabel.SetWindowTextW(label);
    // Supplier mode shows the whole debt from the supplier's record; otherwise it is the debt of
    // the bill given to SetPayInfo. The amount field is prefilled with the same figure, so full
    // payment is the default.
    const CString owe = m_nSupplierMode ? PayMoney(cur) : m_strOwe;
    m_owe.SetWindowTextW(owe);
    m_amount.SetWindowText(owe);
    m_strBalance = PayMoney(balance);
    m_balance.SetWindowTextW(m_strBalance);
    m_used.SetWindowText(L"0.00");
    // Offsetting needs both a balance and a debt. If either is 0, the box is cleared and disabled,
    // and Book then takes the used balance as 0.
    const bool both = balance != 0 && cur != 0;
    m_useBalance.SetCheck(both ? 1 : 0);
    m_useBalance.EnableWindow(both ? TRUE : FALSE);
}

// Fills the list with the accounts for the supplier's currency and puts dAmount on the default
// account, 0.00 on the others. If the supplier can't be read, the currency stays empty and is
// passed on like that; if the account query throws, the list stays empty.
void CVelPayDlg::LoadAccountRows(double dAmount)
{
    m_accounts.DeleteAllItems();
    CString currency;
    try {
        CppSQLite3Query q = m_bll.GetSupplierByName(m_strName);
        if (q.numFields() > 0 && !q.eof()) currency = q.getStringField(L"CurName", L"");
    } catch (CppSQLite3Exception&) {
    }
    Json::Value rows;
    try {
        rows = CCustomerBLL().GetAccountList(currency);
    } catch (CppSQLite3Exception&) {
        return;
    }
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

double CVelPayDlg::SumAccountRows() const
{
    double sum = 0;
    // The cast is there to call the list's getters from a const method; the rows are only read.
    auto& list = const_cast<CVelListCtrl&>(m_accounts);
    for (int i = 0; i < list.GetItemCount(); ++i) sum += PayNumber(list.GetItemText(i, 2));
    return sum;
}

// Several controls may send this message, so lParam is checked for the supplier box. A new
// supplier brings new amounts with it.
LRESULT CVelPayDlg::OnSelOK(WPARAM, LPARAM lParam)
{
    if (static_cast<UINT>(lParam) != IDC_SUPP) return 0;
    m_supp.GetWindowTextW(m_strName);
    LoadSupplierAmounts();
    return 1;
}

LRESULT CVelPayDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    // Only the amount column of a row with an account name can be edited. A click elsewhere in the
    // list puts the editor away; its value is already in the row, because OnCellChanged stores
    // each change at once.
    if (col != 2 || row < 0 || row >= m_accounts.GetItemCount() || m_accounts.GetItemText(row, 1).IsEmpty()) {
        m_cell.ShowWindow(SW_HIDE);
        return 0;
    }
    // Must be set before the editor's text. SetWindowText raises a change notice, and if the
    // editor is still open from row 0 when row 2 is clicked, OnCellChanged would otherwise write
    // row 2's amount into row 0.
    m_nEditRow = row;
    CRect cell;
    m_accounts.GetSubItemRect(row, col, LVIR_BOUNDS, cell);
    m_cell.SetWindowText(m_accounts.GetItemText(row, col));
    m_cell.MoveWindow(cell.left + 1, cell.top + 1, cell.Width() - 2, 23);
    m_cell.ShowWindow(SW_SHOW);
    m_cell.SetFocus();
    m_cell.SetSel(0, -1);
    return 0;
}

LRESULT CVelPayDlg::OnCellLeft(WPARAM wParam, LPARAM)
{
    if (static_cast<UINT>(wParam) == IDC_CELL) m_cell.ShowWindow(SW_HIDE);
    return 1;
}

// Receives the edit's own WM_COMMAND notices reflected back by its parent, which lets the owner
// react to typing without a handler in the list. The message still goes on to the base class.
BOOL CPayCellEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && m_onChange) m_onChange();
    return CVelNumberEdit::OnChildNotify(message, wParam, lParam, pResult);
}

void CVelPayDlg::OnCellChanged()
{
    // Changes made while the editor is hidden come from code, such as the text set before it is
    // shown, and must not alter a row or the amount.
    if (!m_cell.IsWindowVisible() || m_nEditRow < 0 || m_nEditRow >= m_accounts.GetItemCount()) return;
    CString text;
    m_cell.GetWindowText(text);
    // The row gets the normalised text while the editor keeps what was typed: 12.5 is stored as
    // 12.50, and an emptied editor as 0.00.
    m_accounts.SetItemText(m_nEditRow, 2, text.IsEmpty() ? CString(L"0.00") : PayMoney(PayNumber(text)));
    m_amount.SetWindowText(PayMoney(SumAccountRows()));
}

void CVelPayDlg::OnUseBalance()
{
    const int show = m_useBalance.GetCheck() ? SW_SHOW : SW_HIDE;
    m_usedLabel.ShowWindow(show);
    m_used.ShowWindow(show);
}

void CVelPayDlg::OnMultiAccount()
{
    // Flipped first, because the lines below and LayoutControls all read the new state.
    m_bMulti = !m_bMulti;
    CRect rc;
    GetWindowRect(&rc);
    // While the list is open the amount is the sum of its rows, so typing into the field is
    // blocked and the sum is put in at once.
    m_amount.EnableWindow(m_bMulti ? FALSE : TRUE);
    if (m_bMulti) m_amount.SetWindowText(PayMoney(SumAccountRows()));
    else m_cell.ShowWindow(SW_HIDE);
    SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height() + (m_bMulti ? kMultiHeight : -kMultiHeight),
                 SWP_NOMOVE | SWP_NOZORDER);
    LayoutControls();
    m_accounts.ShowWindow(m_bMulti ? SW_SHOW : SW_HIDE);
    Invalidate();
}

// Checks run from permission through the amounts to the accounts, and the first that fails shows
// its message and returns false with the dialog still open. True means that EndDialog was called
// and m_bDone is set.
bool CVelPayDlg::Book()
{
    // Whoever opened the dialog, paying a supplier is the operator's right.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020117")) {
        Tip(L"您没有权限，请联系管理员！");
        return false;
    }
    const double amount = PayNumber(m_amount.GetWindowStr());
    // A figure left in the hidden field has no effect once the box is unticked.
    const double used = m_useBalance.GetCheck() ? PayNumber(m_used.GetWindowStr()) : 0.0;
    // A payment moves money from the account to the supplier: nothing else
    // than a finite amount of at least zero is one.
    if (!std::isfinite(amount) || amount < 0) {
        Popup(&m_amount, L"付款金额不能小于零！");
        return false;
    }
    if (!std::isfinite(used) || used < 0) {
        Popup(&m_used, L"本次使用的用户余额不能小于零！");
        return false;
    }
    // Compared in cents: the texts hold two decimals.
    auto cents = [](double v) { return static_cast<long long>(v * 100 + (v < 0 ? -0.5 : 0.5)); };
    if (cents(used) > cents(PayNumber(m_strBalance))) {
        CString msg;
        msg.Format(L"本次使用的用户余额不能超过用户现有余额%s元！", m_strBalance.GetString());
        Popup(&m_used, msg);
        return false;
    }
    if (m_strName.IsEmpty()) {
        Popup(&m_supp, L"请选择供应商！");
        return false;
    }
    if (cents(amount) == 0 && cents(used) == 0) {
        Popup(&m_amount, L"付款金额不能为零！");
        return false;
    }
    // Cash and used balance together may reach the debt but not pass it. With 100.00 owed, 80.00
    // plus 20.00 goes through, while 80.00 plus 30.00 compares 10000 with 11000 cents and is
    // refused.
    if (cents(PayNumber(m_strOwe)) < cents(amount + used)) {
        Popup(&m_amount, L"付款金额不能大于欠款金额！");
        return false;
    }
    // In this mode the dialog only collects input: exactly one account must hold a positive
    // amount, and the amount is handed over in m_strPaid. Booking is left to the caller, so no
    // transaction is opened here.
    if (m_nSupplierMode) {
        int positive = 0;
        for (int i = 0; i < m_accounts.GetItemCount(); ++i)
            if (PayNumber(m_accounts.GetItemText(i, 2)) > 0) ++positive;
        if (positive != 1) {
            Tip(L"多张单据付款时，只能选择一个账户进行付款！");
            return false;
        }
        m_strPaid = m_amount.GetWindowStr();
        m_bDone = true;
        EndDialog(IDOK);
        return true;
    }
    if (cents(SumAccountRows()) > cents(amount + used)) {
        Tip(L"多账户付款金额不能小于付款金额！");
        return false;
    }

    CString remark = m_remark.GetWindowStr();
    // An empty remark is replaced by one made of today's date, the amount and the used balance.
    // The date here is the current one, not the payment date chosen in the picker.
    if (remark.IsEmpty())
        remark.Format(L"%s付款%.02lf，扣余额%.02lf", CUtil::GetCurDateTimeString().Left(10).GetString(), amount, used);
    COleDateTime when;
    m_date.GetTime(when);
    CString date;
    date.Format(L"%d-%02d-%02d", when.GetYear(), when.GetMonth(), when.GetDay());
    CString error, code;
    CDBAdapter* db = CDBAdapter::GetInstance();
    bool ok = false;
    if (m_bMulti) {
        Json::Value rows(Json::arrayValue);
        const CString billCode = m_bll.GetPurBillCodeByID(m_strBillID);
        for (int i = 0; i < m_accounts.GetItemCount(); ++i) {
            // Rows without an account name can't be edited in the list either, so they carry no
            // payment.
            if (m_accounts.GetItemText(i, 1).IsEmpty()) continue;
            Json::Value e(Json::objectValue);
            e["BillID"] = m_strBillID.ToUtf8();
            e["BillCode"] = billCode.ToUtf8();
            e["DisAmount"] = "0.00";
            e["OweAmount"] = m_strOwe.ToUtf8();
            e["AccountName"] = m_accounts.GetItemText(i, 1).ToUtf8();
            e["GetAmount"] = m_accounts.GetItemText(i, 2).ToUtf8();
            CString lineRemark;
            // Notes the account's part of the whole: 60.00 from this account in a payment of
            // 100.00 gives "60.00/100.00".
            lineRemark.Format(L"%s/%.02lf", m_accounts.GetItemText(i, 2).GetString(), amount + used);
            e["Remark"] = lineRemark.ToUtf8();
            e["AccountID"] = m_accounts.GetItemText(i, 3).ToUtf8();
            rows.append(e);
        }
        // The booking writes the payment's log row itself, inside the
        // transaction: a second one here would log the payment twice.
        ok = vel::db::InTransaction(
            [&] {
                // The number is fetched inside the transaction and the series is advanced only
                // after the save returned 1, so a refused payment never reaches the increment.
                code = db->GetNewBillCode(kPaymentCodeType, date, 0);
                // The total passed is cash plus used balance, with the used part given again by
                // itself: 80.00 paid and 20.00 offset arrive as 100 and 20.
                if (m_bll.SavePurPayment(m_strName, m_strBillID, code, remark, error, L"", date, rows, amount + used,
                                         used) != 1)
                    return false;
                db->IncBillCodeNo(kPaymentCodeType, date, 0);
                return true;
            },
            &error);
    } else {
        // Without the account list the save gets an empty payment code and a null Json value in
        // place of the rows, and the number series is not touched here.
        ok = vel::db::InTransaction(
            [&] {
                return m_bll.SavePurPayment(m_strName, m_strBillID, L"", remark, error, L"", date, Json::Value(),
                                            amount + used, used) == 1;
            },
            &error);
    }
    // error can be filled by the save or by the transaction helper, which both receive it; the
    // general text appears only when neither left a reason. The dialog stays open with its input
    // for another try.
    if (!ok) {
        Tip(error.IsEmpty() ? CString(L"供应商付款失败！") : error);
        return false;
    }
    // Set only once the transaction has succeeded, so the caller can rely on it to tell a booked
    // payment from a cancelled dialog.
    m_bDone = true;
    EndDialog(IDOK);
    return true;
}
