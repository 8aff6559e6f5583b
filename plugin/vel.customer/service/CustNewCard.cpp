/*
 * Opens a box card (kind 0) or a course card (kind 1) for a customer, or shows a stored card for
 * editing. OnInitDialog builds the controls and ends by calling LoadCard, which fills in a new
 * card's dates or a stored card's values. Picks set the item ids and prices, and a change in one
 * price field flows on to the next. OnOK checks the user's right and calls SaveCard, which
 * validates, stores card and points in one transaction, and then makes the card file.
 */
#include "CustNewCard.h"

#include "ServicePageKit.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <cwchar>
#include <tuple>

using vel::service::SelectorText;

// Per file: the library is compiled in unity batches.
namespace new_card {

struct Label {
    const wchar_t* text;
    int x, y;
};
// Labels 70 wide at the left and in the middle; values 120 wide beside them.
const int kLeft = 10, kMid = 210, kLabelW = 70, kValueW = 120, kWideW = 310;
// Labels are numbered from IDC_LABEL_FIRST in this order, in GetTemplate and again in OnSize. The
// item label at height 50 isn't here, because its text depends on the card's kind.
const Label kLabels[] = {
    {L"客户名称：", kLeft, 15}, {L"疗程内容：", kLeft, 85}, {L"开卡日期：", kLeft, 145}, {L"疗程限期：", kMid, 145},
    {L"原价：", kLeft, 180},    {L"优惠价：", kMid, 180},   {L"服务次数：", kLeft, 215}, {L"使用次数：", kMid, 215},
    {L"开卡收款：", kLeft, 250}, {L"后续收款：", kMid, 250}, {L"付款方式：", kLeft, 285}, {L"顾问：", kMid, 285},
};

CString EditText(CWnd& edit)
{
    CString s;
    edit.GetWindowText(s);
    s.Trim();
    return s;
}

// Takes the leading number: "12" gives 12, while empty text or text that starts with no number
// gives 0.
double EditNumber(CWnd& edit) { return std::wcstod(EditText(edit).GetString(), nullptr); }

// The fields of a pick's first row: the text up to its first "~", split at "|".
std::vector<CString> FirstRowFields(const CString& text)
{
    // "A1|Box|3~B2|Cup|5" gives A1, Box and 3. Empty fields are kept, so "a||b" has three and
    // positions don't shift; empty text gives no fields at all.
    std::vector<CString> fields;
    const int tilde = text.Find(L'~');
    const CString row = tilde >= 0 ? text.Left(tilde) : text;
    if (row.IsEmpty()) return fields;
    int start = 0;
    for (int bar = row.Find(L'|'); bar >= 0; bar = row.Find(L'|', start)) {
        fields.push_back(row.Mid(start, bar - start));
        start = bar + 1;
    }
    // The last field has no bar behind it, so the loop can't add it; after a trailing bar it is
    // empty.
    fields.push_back(row.Mid(start));
    return fields;
}

CString Money(double v) { return CUtil::GetFormatString(v, 2); }

} // namespace new_card
using namespace new_card;

// Every kind other than 0 becomes 1, so the rest of the code can treat kind as a choice of two.
CCustNewCard::CCustNewCard(int nKind, CWnd* pParent) : CDialog(IDD, pParent), m_nKind(nKind == 0 ? 0 : 1)
{
    // Windows sends EN_CHANGE for these single-line fields also when code sets their text, so
    // LoadCard and OnPicked set off the price handlers too.
    MapControl(EN_CHANGE, IDC_PRICE, &CCustNewCard::OnPriceChange);
    MapControl(EN_CHANGE, IDC_DISPRICE, &CCustNewCard::OnDisPriceChange);
    MapMessage(CVelSelectWnd::MSG_PICK, &CCustNewCard::OnPicked);
}

CCustNewCard::~CCustNewCard() = default;

DialogTemplate CCustNewCard::GetTemplate() const
{
    const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
    DialogTemplate t = vel::service::MakeTemplate(
        false, CRect(0, 0, 420, 365), m_nKind == 0 ? L"套盒开卡" : L"疗程开卡",
        {{L"STATIC", m_nKind == 0 ? L"套盒名称：" : L"疗程卡名称：", IDC_ITEM_LABEL, SS_CENTERIMAGE},
         {L"EDIT", L"", IDC_CONTENT, WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, WS_EX_CLIENTEDGE},
         {L"EDIT", L"", IDC_PRICE, edit, WS_EX_CLIENTEDGE},
         {L"EDIT", L"", IDC_DISPRICE, edit, WS_EX_CLIENTEDGE},
         {L"EDIT", L"", IDC_TOTAL, edit, WS_EX_CLIENTEDGE},
         {L"EDIT", L"", IDC_USED, edit, WS_EX_CLIENTEDGE},
         {L"EDIT", L"", IDC_GETAMOUNT, edit, WS_EX_CLIENTEDGE},
         {L"EDIT", L"", IDC_LASTPAY, edit, WS_EX_CLIENTEDGE},
         {L"BUTTON", L"确定", IDOK, WS_TABSTOP | BS_OWNERDRAW},
         {L"BUTTON", L"取消", IDCANCEL, WS_TABSTOP | BS_OWNERDRAW}});
    UINT id = IDC_LABEL_FIRST;
    for (const Label& l : kLabels)
        t.items.push_back({L"STATIC", l.text, id++, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 0});
    return t;
}

BOOL CCustNewCard::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_nKind == 0 ? L"套盒开卡" : L"疗程开卡");
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray rows;
    m_cust.Create(this, IDC_CUST, 0, 1);
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    // The item selector's source depends on the kind, and so does the layout of the row that
    // OnPicked receives.
    if (m_nKind == 0) {
        m_item.Create(this, IDC_ITEM, 1, 1);
        m_item.SetListData(CVelGetSelData::GetProdRows(db));
    } else {
        m_item.Create(this, IDC_ITEM, 9, 1);
        CVelGetSelData::GetSerCardList(db, rows, L"");
        m_item.SetListData(rows);
    }
    m_account.Create(this, IDC_ACCOUNT, 5, 1);
    CVelGetSelData::GetAccountList(db, rows);
    m_account.SetListData(rows);
    m_account.SetEditEnable(0);
    // The first account is the default; SaveCard refuses an empty one.
    if (m_account.GetItemCount() > 0) m_account.SetSelItemByIndex(0);
    m_adviser.Create(this, IDC_ADVISER, 6, 1);
    CVelGetSelData::GetUser(db, rows, L" where IsDelete=0 ");
    m_adviser.SetListData(rows);
    m_adviser.SetEditEnable(0);
    m_content.SubclassDlgItem(IDC_CONTENT, this);
    // In a Windows edit control the limit applies to what the user enters; text set by code isn't
    // cut.
    m_content.SetLimitText(100);
    // Amounts with 2 decimals and never negative; counts whole.
    for (auto [e, id, dec] : {std::tuple{&m_price, IDC_PRICE, 2}, {&m_disPrice, IDC_DISPRICE, 2}, {&m_total, IDC_TOTAL, 0},
                              {&m_used, IDC_USED, 0}, {&m_getAmount, IDC_GETAMOUNT, 2}, {&m_lastPay, IDC_LASTPAY, 2}}) {
        // The window has to be attached first, as the digit rules belong to the control behind it.
        e->SubclassDlgItem(id, this);
        e->SetDecimalDigits(static_cast<unsigned>(dec));
        e->SetPositiveNumber(1);
        e->SetIntegerDigits(9);
    }
    m_used.SetWindowTextW(L"0");
    m_lastPay.SetWindowTextW(L"0.00");
    // Used count and later payments are shown for information. They can't be edited here, and
    // SaveCard doesn't pass them on.
    m_used.EnableWindow(FALSE);
    m_lastPay.EnableWindow(FALSE);
    m_start.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, kValueW, 25), this, IDC_START);
    m_end.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, kValueW, 25), this, IDC_END);
    for (CVelDateTime* d : {&m_start, &m_end}) d->SetFormat(L"yyyy-MM-dd");
    m_ok.SubclassDlgItem(IDOK, this);
    m_ok.SetRedBtn(1);
    m_cancel.SubclassDlgItem(IDCANCEL, this);
    // Called after every control exists, because it writes into nearly all of them.
    LoadCard();
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CCustNewCard::LoadCard()
{
    if (!m_strCustName.IsEmpty()) m_cust.SetWindowTextW(m_strCustName);
    const COleDateTime today = COleDateTime::GetCurrentTime();
    if (m_strCardID.IsEmpty()) {
        m_start.SetTime(today);
        // A new card is offered a term of 90 days from today; the user can change both ends.
        m_end.SetTime(today + COleDateTimeSpan(90, 0, 0, 0));
        return;
    }
    // For a stored card each row overwrites the fields, so if there were several, the last would
    // show.
    CppSQLite3Query q = m_bll.GetCustCardItemByID(m_strCardID);
    if (q.numFields() > 0)
        for (; !q.eof(); q.nextRow()) {
            m_strCustMark = q.getStringField(L"CustID", L"");
            m_strCustName = q.getStringField(L"CustName", L"");
            m_cust.SetWindowTextW(m_strCustName);
            // The ids are kept as well as the name, so a stored card can be saved again without a
            // new pick.
            m_strItemID = q.getStringField(L"ProdID", L"");
            m_strSkuID = q.getStringField(L"ProdItemID", L"");
            m_item.SetWindowTextW(q.getStringField(L"ProdName", L""));
            m_content.SetWindowTextW(q.getStringField(L"ServiceContent", L""));
            m_start.SetTime(CUtil::CString2COleDateTime(q.getStringField(L"StartDate", L"")));
            m_end.SetTime(CUtil::CString2COleDateTime(q.getStringField(L"EndDate", L"")));
            // In this order: each price typed flows on to the next field.
            m_price.SetWindowTextW(Money(q.getFloatField(L"SalePrice", 0.0)));
            // Take prices 100 and 80 with 50 paid. Setting 100 puts 100 in all three fields,
            // setting 80 puts 80 in the last two, and the paid amount then becomes 50. Were the
            // paid amount set first, the 80 would replace it.
            m_disPrice.SetWindowTextW(Money(q.getFloatField(L"DiscountPrice", 0.0)));
            m_getAmount.SetWindowTextW(Money(q.getFloatField(L"GetAmount", 0.0)));
            m_total.SetWindowTextW(CUtil::GetFormatString(q.getFloatField(L"TotalTime", 0.0), 0));
            m_used.SetWindowTextW(CUtil::GetFormatString(q.getFloatField(L"UsedTime", 0.0), 0));
            m_lastPay.SetWindowTextW(Money(q.getFloatField(L"LastPayAmount", 0.0)));
            // A card paid nothing at opening names no account: the first one stays chosen.
            const CString account = q.getStringField(L"AccountName", L"");
            if (!account.IsEmpty()) m_account.SetWindowTextW(account);
            m_adviser.SetWindowTextW(q.getStringField(L"UserName", L""));
        }
    // Reached only with a card id: a stored card keeps its customer.
    m_cust.EnableWindow(FALSE);
}

void CCustNewCard::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Early size messages find no controls yet; the OK button is attached after the fields and
    // stands for them.
    if (!m_ok.GetSafeHwnd()) return;
    UINT id = IDC_LABEL_FIRST;
    for (const Label& l : kLabels)
        if (CWnd* w = GetDlgItem(id++)) w->MoveWindow(l.x, l.y, kLabelW, 25);
    GetDlgItem(IDC_ITEM_LABEL)->MoveWindow(kLeft, 50, kLabelW, 25);
    const int left = kLeft + kLabelW, mid = kMid + kLabelW;
    m_cust.MoveWindow(left, 15, kWideW, 25);
    m_item.MoveWindow(left, 50, kWideW, 25);
    m_content.MoveWindow(left, 85, kWideW, 50);
    m_start.MoveWindow(left, 145, kValueW, 25);
    m_end.MoveWindow(mid, 145, kValueW, 25);
    m_price.MoveWindow(left, 180, kValueW, 25);
    m_disPrice.MoveWindow(mid, 180, kValueW, 25);
    m_total.MoveWindow(left, 215, kValueW, 25);
    m_used.MoveWindow(mid, 215, kValueW, 25);
    m_getAmount.MoveWindow(left, 250, kValueW, 25);
    m_lastPay.MoveWindow(mid, 250, kValueW, 25);
    m_account.MoveWindow(left, 285, kValueW, 25);
    m_adviser.MoveWindow(mid, 285, kValueW, 25);
    m_ok.MoveWindow(cx - 140, cy - 38, 60, 25);
    m_cancel.MoveWindow(cx - 72, cy - 38, 60, 25);
}

// Copies the price into the discount price, whose own change handler then copies it into the paid
// amount. Typing 100 fills all three, and a discount or part payment typed afterwards replaces the
// copy. The window test covers changes that arrive before the next field is attached.
void CCustNewCard::OnPriceChange()
{
    if (m_disPrice.GetSafeHwnd()) m_disPrice.SetWindowTextW(EditText(m_price));
}

void CCustNewCard::OnDisPriceChange()
{
    if (m_getAmount.GetSafeHwnd()) m_getAmount.SetWindowTextW(EditText(m_disPrice));
}

LRESULT CCustNewCard::OnPicked(WPARAM wParam, LPARAM lParam)
{
    // A null pick becomes empty text, which the cases below treat as no choice and clear the ids.
    const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    switch (static_cast<UINT>(lParam)) {
    case IDC_CUST: {
        const std::vector<CString> f = FirstRowFields(text);
        if (f.empty()) {
            m_strCustMark.Empty();
            m_strCustName.Empty();
            break;
        }
        m_strCustMark = f[0];
        m_strCustName = f.size() > 1 ? f[1] : CString();
        break;
    }
    case IDC_ITEM: {
        // A box pick: name 1, sale price 4, SKU item 7, product 8; a course
        // card pick: name 1, item 2, sale price 3.
        std::vector<CString> f;
        // For a box only the first row counts. For a course card the tildes are dropped instead,
        // so the whole text is split at its bars.
        if (m_nKind == 0) f = FirstRowFields(text);
        else {
            CString plain = text;
            plain.Remove(L'~');
            f = FirstRowFields(plain);
        }
        // One more than the highest position read: 8 for a box, 3 for a course card. A shorter row
        // clears the ids, and SaveCard then refuses the item.
        const size_t need = m_nKind == 0 ? 9 : 4;
        if (f.size() < need) {
            m_strItemID.Empty();
            m_strSkuID.Empty();
            m_strItemName.Empty();
            break;
        }
        m_strItemName = f[1];
        m_strItemID = m_nKind == 0 ? f[8] : f[2];
        m_strSkuID = m_nKind == 0 ? f[7] : CString();
        // Read as a number and written back with two decimals, so all three fields show the same
        // form.
        const CString price = Money(std::wcstod((m_nKind == 0 ? f[4] : f[3]).GetString(), nullptr));
        m_price.SetWindowTextW(price);
        m_disPrice.SetWindowTextW(price);
        m_getAmount.SetWindowTextW(price);
        break;
    }
    default: break;
    }
    return 0;
}

// Returns false in every case, so a check can show its tip and leave SaveCard in one statement.
bool CCustNewCard::Refuse(CWnd& control, const wchar_t* text, int dy)
{
    CRect rc;
    control.GetWindowRect(&rc);
    // The control's rectangle comes in screen coordinates, while the tip is placed relative to the
    // dialog.
    ScreenToClient(&rc);
    ShowPopupTips(text, this, rc.left + 15, rc.top + dy, ARROW_TOP_LEFT, L"", 2000);
    return false;
}

// Checks run first and stop at the first one that fails, with the tip beside its control; nothing
// is written until all have passed.
bool CCustNewCard::SaveCard()
{
    m_strCustName = SelectorText(m_cust);
    // The card is stored under the customer of the name shown: a name typed
    // over an earlier pick is looked up again, not taken for that pick.
    m_strCustMark = m_strCustName.IsEmpty() ? CString() : m_bll.GetCustCodeByName(m_strCustName);
    if (m_strCustMark.IsEmpty())
        return Refuse(m_cust, m_strCustName.IsEmpty() ? L"请输入客户名称!" : L"客户名称不存在，请重新选择!");
    CString itemName = SelectorText(m_item);
    CUtil::GetSafeString(itemName);
    if (itemName.IsEmpty()) return Refuse(m_item, m_nKind == 0 ? L"请选择套盒！" : L"请选择疗程卡！");
    // The id comes from a pick or from the stored card. A name typed without either has none and
    // is refused here.
    if (m_strItemID.IsEmpty())
        return Refuse(m_item, m_nKind == 0 ? L"该套盒不存在，请重新选择！" : L"该疗程卡不存在，请重新选择！");
    CString account = SelectorText(m_account);
    CUtil::GetSafeString(account);
    if (account.IsEmpty()) return Refuse(m_account, L"请选择付款方式!");
    // An empty count reads as 0, so it is refused together with zero.
    if (!(EditNumber(m_total) > 0)) return Refuse(m_total, L"服务次数不能为零!");
    const CString adviser = SelectorText(m_adviser);
    if (adviser.IsEmpty()) {
        m_adviser.SetEditFocus();
        return Refuse(m_adviser, L"顾问不能为空，请选择！", 5);
    }

    CString content = EditText(m_content);
    CUtil::GetSafeString(content);
    // SaveCustCardItem gets these 14 values by position, so their order is part of the call and a
    // value can't be moved or left out alone.
    const std::vector<CString> fields = {m_strItemID,
                                         m_strSkuID,
                                         itemName,
                                         content,
                                         vel::service::PickedDay(m_start),
                                         vel::service::PickedDay(m_end),
                                         EditText(m_total),
                                         EditText(m_price),
                                         EditText(m_disPrice),
                                         EditText(m_getAmount),
                                         adviser,
                                         account,
                                         CUtil::GetMemoryValue(L"_ISCLIENT"),
                                         CUtil::GetMemoryValue(L"MACHNO")};
    // The points are worked out from the discount price, not from the list price or the amount
    // paid.
    const double price = EditNumber(m_disPrice);
    // A working copy: m_strCardID takes the id only after the transaction succeeds, so a failed
    // first attempt is still a new card on the next try.
    CString id = m_strCardID;
    // Only a card stored counts: a refused one (-1) is a failure too, with
    // no points and no packet. The points join the card's transaction.
    const bool ok = vel::db::InTransaction([&] {
        if (m_bll.SaveCustCardItem(m_nKind, m_strCustName, id, fields) != 1) return false;
        CString billCode;
        // The stored card is read back for its bill code, which the points are booked under.
        CppSQLite3Query q = m_bll.GetCustCardItemByID(id);
        if (q.numFields() > 0 && !q.eof()) billCode = q.getStringField(L"BillCode", L"");
        // Closes the read before the points are written and the transaction ends, so no open
        // statement gets in their way.
        q.finalize();
        // Without a bill code the points would have nothing to refer to, so the whole save counts
        // as failed.
        if (billCode.IsEmpty()) return false;
        m_bll.SaveBillScore(m_strCustName, billCode, 3, L"", price, 0);
        return true;
    });
    if (!ok) {
        vel::service::Notice(this, L"客户开卡失败，请重试！");
        return false;
    }
    m_strCardID = id;
    // Made after the transaction, so a card that was rolled back leaves no file behind.
    CVelDataCommon::MakeSerCardFile(m_strCardID, 1, L"");
    return true;
}

void CCustNewCard::OnOK()
{
    // Opening a card books its money to an account.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"012801")) {
        vel::service::Notice(this, L"您没有权限，请联系管理员！");
        return;
    }
    // A refused or failed save keeps the dialog open with the entries in place.
    if (SaveCard()) EndDialog(IDOK);
}
