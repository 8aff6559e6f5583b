/*
 * Settles a sale bill together with the services added to it, then prints the ticket. Service
 * lines, typed in or loaded from saved records, go into the list, and each amount runs through
 * AddRow, AddToOther and OnPayChanged into the totals and the cash due. Settle reads the list and
 * the payment fields back, checks them and replaces the bill's receipts and service records in one
 * transaction. m_bFilling silences the change handlers while code writes the fields. m_bSettled
 * links the two ends: Settle refuses when it is set, PrintTicket when it is not.
 */
#include "AddServiceDlg.h"

#include "DBAdapter.h"
#include "CustPluginDlg.h"
#include "DBTransaction.h"
#include "PrintDBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <cwchar>

namespace {

// Sums go back into the fields as this text and are read from there again, so they are carried at
// two decimals: 12.5 becomes "12.50".
CString AsdMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

// Reads the leading number and stops at the first character that does not fit, so "12.5x" gives
// 12.5 and text without a number gives 0.
double AsdNum(const CString& s) { return s.IsEmpty() ? 0.0 : std::wcstod(s.GetString(), nullptr); }

} // namespace

// An edit control sends EN_CHANGE for text set by code as well as for typing, so the handlers
// mapped here also run on the dialog's own writes unless m_bFilling is set. The opener is kept
// because PrintTicket later prints through it, so it has to outlive the dialog.
CAddServiceDlg::CAddServiceDlg(CWnd* pParent) : CDialog(IDD, pParent), m_pOpener(pParent)
{
    MapMessage(CVelSelectWnd::MSG_PICK, &CAddServiceDlg::OnPick);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CAddServiceDlg::OnListLink);
    MapCommand(IDC_ADD, &CAddServiceDlg::OnAddBtn);
    MapCommand(IDC_SETTLE, &CAddServiceDlg::OnSettleBtn);
    MapCommand(IDC_PRINT, &CAddServiceDlg::OnPrintBtn);
    MapCommand(IDC_PREVIEW, &CAddServiceDlg::OnPreviewBtn);
    MapControl(EN_CHANGE, IDC_COUNT, &CAddServiceDlg::OnEntryChanged);
    MapControl(EN_CHANGE, IDC_PRICE, &CAddServiceDlg::OnEntryChanged);
    MapControl(EN_CHANGE, IDC_STORED, &CAddServiceDlg::OnPayChanged);
    MapControl(EN_CHANGE, IDC_CARD, &CAddServiceDlg::OnPayChanged);
    MapControl(EN_CHANGE, IDC_CASH, &CAddServiceDlg::OnCashChanged);
}

DialogTemplate CAddServiceDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"诊金结算";
    t.rect = CRect(0, 0, 720, 470);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const DWORD edit = vis | WS_TABSTOP | ES_AUTOHSCROLL;
    const DWORD num = edit | ES_RIGHT;
    auto label = [&](const wchar_t* text, UINT id, CRect rc) { t.items.push_back({L"STATIC", text, id, rc, vis}); };
    // The template leaves the space to the right of this label empty; OnInitDialog creates the
    // service selector at run time and moves it there.
    label(L"服务项目：", 2101, CRect(20, 44, 90, 64));
    label(L"数量：", 2102, CRect(290, 44, 330, 64));
    t.items.push_back({L"EDIT", L"1", IDC_COUNT, CRect(330, 40, 390, 64), num});
    label(L"单价：", 2103, CRect(400, 44, 440, 64));
    t.items.push_back({L"EDIT", L"0.00", IDC_PRICE, CRect(440, 40, 520, 64), num});
    label(L"金额：", 2104, CRect(530, 44, 570, 64));
    t.items.push_back({L"EDIT", L"0.00", IDC_AMOUNT, CRect(570, 40, 640, 64), num | ES_READONLY});
    label(L"备注：", 2105, CRect(20, 78, 90, 98));
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(90, 74, 564, 98), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"添加", IDC_ADD, CRect(580, 74, 640, 98), vis | WS_TABSTOP});
    const wchar_t* const names[] = {L"药费：", L"其他：", L"合计金额：", L"扣充值卡：", L"刷银行卡：", L"收取现金："};
    const UINT ids[] = {IDC_FEE, IDC_OTHER, IDC_TOTAL, IDC_STORED, IDC_CARD, IDC_CASH};
    // Lays the six sums out in two rows of three, with names and ids matched by position. For i =
    // 4 (card), x = 20 + 1 * 230 = 250 and y = 330 + 1 * 34 = 364. The first three are results of
    // the calculation and so read-only; the last three are the payments.
    for (int i = 0; i < 6; ++i) {
        const int x = 20 + (i % 3) * 230, y = 330 + (i / 3) * 34;
        label(names[i], static_cast<UINT>(2110 + i), CRect(x, y + 4, x + 80, y + 24));
        const DWORD ro = i < 3 ? ES_READONLY : 0;
        t.items.push_back({L"EDIT", L"0.00", ids[i], CRect(x + 80, y, x + 200, y + 24), num | ro});
    }
    t.items.push_back({L"STATIC", L"", IDC_BALANCE, CRect(20, 404, 400, 424), vis});
    t.items.push_back({L"STATIC", L"", IDC_CHANGE, CRect(20, 432, 350, 452), vis});
    t.items.push_back({L"BUTTON", L"打印", IDC_PRINT, CRect(380, 426, 470, 456), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"预览", IDC_PREVIEW, CRect(480, 426, 570, 456), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"结账", IDC_SETTLE, CRect(580, 426, 690, 456), vis | WS_TABSTOP});
    return t;
}

BOOL CAddServiceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"诊金结算");
    // Held until all fields and saved rows are in place, since each SetWindowTextW below could
    // otherwise start a calculation on half-filled fields.
    m_bFilling = 1;
    m_add.SubclassDlgItem(IDC_ADD, this);
    m_add.SetRedBtn(1);
    m_settle.SubclassDlgItem(IDC_SETTLE, this);
    m_settle.SetRedBtn(1);
    m_print.SubclassDlgItem(IDC_PRINT, this);
    m_preview.SubclassDlgItem(IDC_PREVIEW, this);
    m_service.Create(this, IDC_SERVICE, 0, 1);
    m_service.MoveWindow(90, 40, 180, 24);
    CStringArray rows;
    CVelGetSelData::GetSerItemList(&CDBAdapter::GetInstance()->m_db, rows);
    m_service.SetListData(rows);
    const std::pair<CVelNumberEdit*, UINT> nums[] = {{&m_count, IDC_COUNT}, {&m_price, IDC_PRICE},   {&m_amount, IDC_AMOUNT},
                                                     {&m_fee, IDC_FEE},     {&m_other, IDC_OTHER},   {&m_total, IDC_TOTAL},
                                                     {&m_stored, IDC_STORED}, {&m_card, IDC_CARD},  {&m_cash, IDC_CASH}};
    for (const auto& [e, id] : nums) {
        e->SubclassDlgItem(id, this);
        e->SetDecimalDigits(2);
    }
    // Has to follow the loop, which gives every number field two decimals; the count takes whole
    // numbers.
    m_count.SetPositiveNumber(1);
    m_count.SetDecimalDigits(0);
    m_count.SetIntegerDigits(4);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_balance.SubclassDlgItem(IDC_BALANCE, this);
    m_change.SubclassDlgItem(IDC_CHANGE, this);
    m_change.SetTextColor(RGB(255, 0, 0));

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(20, 110, 700, 318), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(26);
    static const struct {
        const wchar_t* title;
        int align;
        double share;
    } kCols[COL_COUNT_ALL] = {{L"行号", LVCFMT_CENTER, 0.08}, {L"服务名称", LVCFMT_LEFT, 0.22}, {L"数量", LVCFMT_RIGHT, 0.10},
                              {L"单价", LVCFMT_RIGHT, 0.15},  {L"金额", LVCFMT_RIGHT, 0.15},    {L"备注", LVCFMT_LEFT, 0.21},
                              {L"操作", LVCFMT_LEFT, 0.08},   {L"ID", LVCFMT_LEFT, 0}};
    // 680 is the list's width, 700 - 20. Each column takes its share of the remaining 664, so the
    // name column gets 664 * 0.22 = 146 pixels. The ID column has share 0 and so no width: it
    // carries the record id out of sight.
    const int w = 680 - 16;
    for (int c = 0; c < COL_COUNT_ALL; ++c)
        m_list.InsertColumn(c, kCols[c].title, kCols[c].align, static_cast<int>(w * kCols[c].share));

    m_strSaleID = m_bll.GetSaleIDByCode(m_strBillCode);
    m_fee.SetWindowTextW(m_strFee);
    // The total starts as the fee alone; each saved row loaded below adds its amount through
    // AddRow. With a fee of 80 and saved services of 15 and 5, it ends at 100.
    m_total.SetWindowTextW(m_strFee);
    m_dBalance = AsdNum(m_bll.GetCustBalanceAmount(m_strCustName));
    CString bal;
    bal.Format(L"%s余额：%.02lf元", m_strCustName.GetString(), m_dBalance);
    m_balance.SetWindowTextW(bal);
    // With nothing on the stored-value card the field is locked, so no deduction can be typed.
    if (m_dBalance <= 0) m_stored.SetReadOnly(TRUE);
    CppSQLite3Query q = m_bll.GetServiceRecordsBySaleBill(m_strBillCode);
    if (q.numFields() > 0)
        for (; !q.eof(); q.nextRow()) {
            CString count, price, amount;
            count.Format(L"%d", q.getIntField(L"SaleCount", 1));
            price.Format(L"%.03lf", q.getFloatField(L"DiscountPrice", 0));
            amount = AsdMoney(q.getFloatField(L"Amount", 0));
            AddRow(q.getStringField(L"ServiceName", L""), count, price, amount, q.getStringField(L"Remark", L""),
                   q.getStringField(L"CSRecordID", L""));
        }
    m_bSettled = m_bll.GetSaleBizStatus(m_strBillCode) == L"已结账";
    m_bFilling = 0;
    // The calls made while the rows were loading returned early because of m_bFilling, so the cash
    // due is worked out once here, from the finished total.
    OnPayChanged();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

// Any id not listed falls through to the cash field, so a wrong id reads or writes cash instead of
// failing.
CVelNumberEdit& CAddServiceDlg::Money(UINT nID)
{
    switch (nID) {
    case IDC_COUNT: return m_count;
    case IDC_PRICE: return m_price;
    case IDC_AMOUNT: return m_amount;
    case IDC_FEE: return m_fee;
    case IDC_OTHER: return m_other;
    case IDC_TOTAL: return m_total;
    case IDC_STORED: return m_stored;
    case IDC_CARD: return m_card;
    default: return m_cash;
    }
}

CString CAddServiceDlg::LabelText(UINT nID) const
{
    CString s;
    // The cast is there because GetDlgItem is called from a const method; nothing is changed. An
    // id without a control gives an empty string.
    if (CWnd* w = const_cast<CAddServiceDlg*>(this)->GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

double CAddServiceDlg::Value(UINT nID) { return AsdNum(Money(nID).GetWindowStr()); }

void CAddServiceDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

LRESULT CAddServiceDlg::OnPick(WPARAM, LPARAM)
{
    CString name;
    m_service.GetWindowTextW(name);
    if (name.IsEmpty()) {
        m_strServiceID.Empty();
        m_price.SetWindowTextW(L"0.00");
        return 0;
    }
    // A name the lookup does not find leaves the price at 0.00; AddLine checks the name again
    // before it takes the line.
    m_strServiceID = m_bll.GetServiceIDByName(name);
    CString price = L"0.00";
    CppSQLite3Query q = m_bll.GetServiceByID(m_strServiceID);
    if (q.numFields() > 0 && !q.eof()) price = AsdMoney(q.getFloatField(L"SalePrice", 0));
    m_price.SetWindowTextW(price);
    OnEntryChanged();
    return 0;
}

void CAddServiceDlg::OnEntryChanged()
{
    if (m_bFilling || !m_amount.m_hWnd) return;
    const CString count = m_count.GetWindowStr();
    // An empty count stands for 1, as it does in AddLine: a price of 12.50 shows 12.50 with no
    // count and 37.50 with a count of 3.
    m_amount.SetWindowTextW(AsdMoney((count.IsEmpty() ? 1.0 : AsdNum(count)) * Value(IDC_PRICE)));
}

// Cash is what the other two payments leave open: total 100, stored value 30 and card 20 give
// 50.00. The flag keeps this write from reaching OnCashChanged, which would show change for money
// nobody has typed in yet. Earlier change is dropped because it belonged to the old split.
void CAddServiceDlg::OnPayChanged()
{
    if (m_bFilling || !m_cash.m_hWnd) return;
    m_bFilling = 1;
    m_cash.SetWindowTextW(AsdMoney(Value(IDC_TOTAL) - Value(IDC_STORED) - Value(IDC_CARD)));
    m_bFilling = 0;
    m_change.SetWindowTextW(L"");
    m_strChange.Empty();
}

void CAddServiceDlg::OnCashChanged()
{
    if (m_bFilling || !m_change.m_hWnd) return;
    // With 50.00 due and 60 typed, the change is 60 + 30 + 20 - 100 = 10.00. Too little cash shows
    // as a negative number here; Settle is what refuses it.
    m_strChange = AsdMoney(Value(IDC_CASH) + Value(IDC_STORED) + Value(IDC_CARD) - Value(IDC_TOTAL));
    m_change.SetWindowTextW(L"找零：" + m_strChange + L"元");
}

// Moves both sums by the same amount, so the total stays fee plus other. A negative amount takes a
// line out again. The cash is worked out anew each time, which replaces a figure typed by hand.
void CAddServiceDlg::AddToOther(double amount)
{
    m_other.SetWindowTextW(AsdMoney(Value(IDC_OTHER) + amount));
    m_total.SetWindowTextW(AsdMoney(Value(IDC_TOTAL) + amount));
    OnPayChanged();
}

// Used for saved rows and new ones alike, so it leaves m_bSettled alone: loading a settled bill
// must not make it look changed. m_nLines has to equal the list's row count, as it is both the
// insert position and the source of the next number.
void CAddServiceDlg::AddRow(const CString& name, const CString& count, const CString& price, const CString& amount,
                            const CString& remark, const CString& id)
{
    CString no;
    no.Format(L"%d", m_nLines + 1);
    const int row = m_list.InsertItem(m_nLines, no);
    m_list.SetItemText(row, COL_NAME, name);
    m_list.SetItemText(row, COL_COUNT, count);
    m_list.SetItemText(row, COL_PRICE, price);
    m_list.SetItemText(row, COL_AMOUNT, amount);
    m_list.SetItemText(row, COL_REMARK, remark);
    m_list.SetLinkItemText(row, COL_DELETE, L"删除", 1);
    m_list.SetItemText(row, COL_ID, id);
    ++m_nLines;
    AddToOther(AsdNum(amount));
}

int CAddServiceDlg::AddLine()
{
    CString name;
    m_service.GetWindowTextW(name);
    CString count = m_count.GetWindowStr(), price = m_price.GetWindowStr();
    if (count.IsEmpty()) count = L"1";
    if (price.IsEmpty()) price = L"0";
    // The selector also holds free text, so the name must belong to a known service; Settle finds
    // the service id by this name.
    if (name.IsEmpty() || !m_bll.GetServiceByName(name)) {
        Tip(L"请选择服务项目！");
        return 0;
    }
    AddRow(name, count, price, AsdMoney(AsdNum(count) * AsdNum(price)), m_remark.GetWindowStr(), CString());
    m_list.SetItemState(m_nLines - 1, LVIS_SELECTED, LVIS_SELECTED);
    m_list.EnsureVisible(m_nLines - 1, FALSE);
    // The bill no longer matches what was saved, so it has to be settled again before it can be
    // printed.
    m_bSettled = 0;
    m_service.SetWindowTextW(L"");
    m_bFilling = 1;
    m_price.SetWindowTextW(L"0.00");
    m_amount.SetWindowTextW(L"0.00");
    m_count.SetWindowTextW(L"1");
    m_bFilling = 0;
    m_strServiceID.Empty();
    return 1;
}

void CAddServiceDlg::RemoveLine(int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    // Read before the delete, because afterwards the same index means the next row or none.
    const double amount = AsdNum(m_list.GetItemText(nRow, COL_AMOUNT));
    m_list.DeleteItem(nRow);
    --m_nLines;
    // Only the list and the sums change here. A saved record of this line goes at the next Settle,
    // which deletes the bill's records and writes back the rows that are left.
    AddToOther(-amount);
    m_bSettled = 0;
}

LRESULT CAddServiceDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<int>(lParam) == COL_DELETE) RemoveLine(static_cast<int>(wParam));
    return 1;
}

BOOL CAddServiceDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        const HWND focus = ::GetFocus();
        // Swallowed, because CDialog would otherwise take Escape as cancel and close the dialog
        // with its unsaved lines.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_RETURN && focus == m_count.m_hWnd) {
            AddLine();
            return TRUE;
        }
        // The focus may sit on a window inside the selector rather than on the selector itself,
        // hence the IsChild test. Together with the case above, Enter leads from service to count
        // and from there into the list.
        if (pMsg->wParam == VK_RETURN && (focus == m_service.m_hWnd || ::IsChild(m_service.m_hWnd, focus))) {
            m_count.SetFocus();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

int CAddServiceDlg::Settle()
{
    if (m_bSettled) {
        Tip(L"此单已经结账！");
        return 0;
    }
    const double stored = Value(IDC_STORED), card = Value(IDC_CARD), cash = Value(IDC_CASH), total = Value(IDC_TOTAL);
    const char* refusal = nullptr;
    // What cash has to cover. With total 100, stored value 30 and card 20 it is 50: cash of 60
    // passes, 49.99 is refused. The margin of 0.000001 in the tests only absorbs binary rounding
    // of the decimals. The first test that fails gives the message.
    const double due = total - stored - card;
    // A cent of rounding is not a shortfall.
    if (stored < 0) refusal = "扣充值卡金额不能为负！";
    else if (stored > m_dBalance + 0.000001) refusal = "客户充值卡余额不足！";
    else if (card < 0) refusal = "刷卡金额不能为负！";
    else if (cash < 0) refusal = "收现金不能为负！";
    else if (due < -0.000001) refusal = "其他方式收款太多！";
    else if (cash < due - 0.000001) refusal = "收现金不足额！";
    if (refusal) {
        Tip(CString(refusal));
        return 0;
    }
    const CString custCode = m_bll.GetCustCodeBySafeName(m_strCustName);
    int userID = 0;
    CString userName;
    CUtil::GetCurrentUser(&CDBAdapter::GetInstance()->m_db, userID, userName);
    CString user;
    user.Format(L"%d", userID);
    const CString today = CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 1);
    // Collected before the transaction, so that nothing has been written if the list turns out
    // empty. The fields of a record are known by position alone, so their order must match what
    // SaveCustServiceRecordZHY reads.
    std::vector<std::vector<CString>> records;
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        const CString name = m_list.GetItemText(r, COL_NAME);
        if (name.IsEmpty()) continue;
        CString count = m_list.GetItemText(r, COL_COUNT);
        if (count.IsEmpty()) count = L"1";
        const CString price = m_list.GetItemText(r, COL_PRICE), amount = m_list.GetItemText(r, COL_AMOUNT);
        records.push_back({custCode, CString(), m_bll.GetServiceIDByName(name), L"1", price, price, amount, today, today,
                           m_list.GetItemText(r, COL_REMARK), user, user, L"0", CString(), count, amount, m_strBillCode});
    }
    // Stops before the deletes below, so an empty list leaves the earlier receipts and records in
    // place.
    if (records.empty()) {
        Tip(L"请添加服务！");
        return 0;
    }
    // The services, the receipts and the settled state go with one commit;
    // a commit that fails (a full disk) is a settlement that failed. Each
    // step names itself first: a step that raises is told as one that failed.
    const wchar_t* failure = L"单据结账失败！";
    const bool settled = vel::db::InTransaction([&] {
        failure = L"删除之前收款记录失败！";
        // Old receipts and services go first because the list holds the saved rows as well as the
        // new ones; without the deletes, settling again would store the old ones twice.
        if (!m_bll.DeleteReceiptsByBillCode(custCode, m_strBillCode, 0)) return false;
        failure = L"删除之前服务记录失败！";
        if (!m_bll.DeleteServiceRecordsBySaleBill(m_strBillCode)) return false;
        failure = L"添加服务保存失败！";
        for (const auto& rec : records) {
            CString id;
            if (!m_bll.SaveCustServiceRecordZHY(id, rec)) return false;
        }
        const CString date = CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 1);
        struct Pay {
            const wchar_t* fmt;
            CString account;
            // Cash is booked as the amount due, not as the cash typed: with 50 due and 60 handed
            // over, 50 is the receipt and the 10 of change stays out. Only the stored-value entry
            // fills balance as well.
            double amount, balance;
        } pays[] = {{L"%s收现金%.02lf", CString(), due, 0},
                    {L"%s刷卡%.02lf", m_bll.GetPosAccountName(), card, 0},
                    {L"%s扣充值卡%.02lf", CString(), stored, stored}};
        failure = L"收款记录保存失败！";
        for (Pay& p : pays) {
            // A way of paying that was not used leaves no receipt.
            if (p.amount == 0 && p.balance == 0) continue;
            CString remark, error;
            remark.Format(p.fmt, date.GetString(), p.amount);
            if (m_bll.ReceiveSaleBillPayment(m_strCustName, m_strSaleID, remark, error, p.account, L"", L"", p.amount,
                                             p.balance) <= 0)
                return false;
        }
        // The commit's own failure is told as the settlement's.
        failure = L"单据结账失败！";
        // Here 0 still counts as success, unlike the payment call above, which has to return more
        // than 0.
        return m_bll.SetSaleBizStatus(m_strBillCode, L"已结账") >= 0;
    });
    if (!settled) {
        Tip(failure);
        return 0;
    }
    // Runs after the transaction has succeeded, and its result is not looked at, so it cannot undo
    // the settlement.
    m_bll.SaveBillScore(m_strCustName, m_strBillCode, 4, L"", total, 0);
    Tip(L"结账成功！");
    // Must be set before PrintTicket, which turns away an unsettled bill. Settle returns 1 whether
    // or not the ticket prints.
    m_bSettled = 1;
    PrintTicket(false);
    return 1;
}

int CAddServiceDlg::PrintTicket(bool bPreview)
{
    if (!m_bSettled) {
        Tip(L"请先结账！");
        return 0;
    }
    auto text = [this](UINT id) {
        const CString v = Money(id).GetWindowStr();
        return v.IsEmpty() ? CString(L"0") : v;
    };
    const CString other = text(IDC_OTHER), total = text(IDC_TOTAL), stored = text(IDC_STORED), card = text(IDC_CARD),
                  cash = text(IDC_CASH);
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CppSQLite3Query bill = db.QueryBound(L"SELECT * FROM T_Sale WHERE BillCode=?", {m_strBillCode});
    if (bill.eof()) {
        Tip(L"数据不存在！");
        return 0;
    }
    // The sale bill's own amount from the database; the total taken from the screen above also
    // includes the services.
    const CString amount = CUtil::GetFormatString(bill.getFloatField(L"BillAmount", 0), 2);
    const CString copies = bill.getStringField(L"Copies", L""), company = bill.getStringField(L"CompanyName", L""),
                  date = bill.getStringField(L"BillDate", L""), doctor = bill.getStringField(L"EmpName", L""),
                  user = bill.getStringField(L"UserName", L"");
    CStringArray sql;
    // Goes first in the batch, so the table holds only the rows of this ticket.
    sql.Add(L"DELETE FROM R_SALELISTZHY");
    int index = 0;
    // Every value quoted: a name or remark with a quote is text, not the
    // end of the statement (it broke the whole batch).
    auto row = [&](const CString& prod, const CString& price, const CString& count, const CString& itemAmount) {
        // The INSERT names no columns, so the row number and these 17 values must follow the
        // table's column order exactly. The bill's sums are repeated on every row; m_strChange is
        // empty if the cash was not edited after the last recalculation.
        const CString v[] = {company, m_strBillCode, copies, date,  prod,  price, count,    itemAmount, amount,
                             other,   total,         card,   stored, cash, m_strChange, user, doctor};
        CString line;
        line.Format(L"INSERT INTO R_SALELISTZHY VALUES(%d", ++index);
        for (const CString& x : v) line += L",'" + SqlEscape(x) + L"'";
        sql.Add(line + L");");
    };
    // The left join keeps a sale line whose unit is not found; its count is then printed without a
    // unit name. The goods come first in line order, and the services from the list follow with
    // the numbering running on.
    CppSQLite3Query lines = db.QueryBound(L"SELECT A.*,B.UnitName FROM T_SaleList AS A LEFT JOIN T_Unit AS B ON "
                                          L"A.SaleShowUnitCode=B.UnitID WHERE A.SaleBillCode=? ORDER BY A.ID",
                                          {m_strBillCode});
    for (; !lines.eof(); lines.nextRow())
        row(lines.getStringField(L"SaleContent", L""), lines.getStringField(L"SaleDiscountPrice", L""),
            CString(lines.getStringField(L"SaleShowCount", L"")) + lines.getStringField(L"UnitName", L""),
            lines.getStringField(L"SaleAmount", L""));
    for (int r = 0; r < m_list.GetItemCount(); ++r)
        row(m_list.GetItemText(r, COL_NAME), m_list.GetItemText(r, COL_PRICE), m_list.GetItemText(r, COL_COUNT) + L"次",
            m_list.GetItemText(r, COL_AMOUNT));
    CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
    if (!print || !print->ExecSqlList(sql)) {
        Tip(L"生成打印数据失败！");
        return 0;
    }
    // The sale bill's host prints; without one nothing happens.
    auto* host = dynamic_cast<CCustPluginDlg*>(m_pOpener);
    if (!host) return 0;
    // Reached only once the print rows are stored, so the host finds this ticket's data; bPreview
    // changes nothing but the command sent.
    host->HostCommand(bPreview ? 115 : 114, CCustPluginDlg::Arg(L"中医销售小票58"));
    return 1;
}
