/*
 * Runs the modal form for adding or changing one service record. The selectors show names while
 * the ids that get stored sit in separate string members, so code that changes one has to keep the
 * other in step. OnInitDialog creates the controls, fills their lists and then either loads a
 * record or preselects a customer. From then on OnPicked turns selections into ids, prices and
 * hours, and ApplyFree ties the amount received to the free box. Both save buttons go through
 * SaveRecord, which checks the form before it writes.
 */
#include "CSRecordEditDlg.h"

#include "ServicePageKit.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <cmath>
#include <cwchar>

using vel::service::PickField;
using vel::service::PickFields;
using vel::service::SelectorText;

// Per file: the library is compiled in unity batches.
namespace record_editor {

// Position and width are client coordinates; the height of 25 is fixed in OnSize. A label's place
// in the table also decides its control id, so GetTemplate and OnSize must walk the table in the
// same order. The third entry, for example, becomes IDC_LABEL_FIRST + 2 = 2302.
struct Label {
    const wchar_t* text;
    int x, y, w;
};
// Two columns of fields: labels at 15 and 330, values 85 wide further on.
const Label kLabels[] = {
    {L"客户名称：", 15, 40, 75},  {L"疗程卡：", 330, 40, 75},   {L"护理项目：", 15, 75, 75},
    {L"工时：", 330, 75, 75},     {L"标准价格：", 15, 110, 75}, {L"折后价：", 330, 110, 75},
    {L"顾问：", 15, 145, 75},     {L"技师：", 330, 145, 75},    {L"本次收款：", 15, 180, 75},
    {L"收款账户：", 330, 180, 75}, {L"护理日期：", 15, 215, 75}, {L"下次日期：", 330, 215, 75},
    {L"备注：", 15, 250, 75},
};

// Empty text counts as 0, and so does text that does not start with a number, because wcstod then
// converts nothing. The result can also be infinite or not a number, which SaveRecord has to
// filter out before it compares amounts.
double Amount(CWnd& edit)
{
    CString s;
    edit.GetWindowText(s);
    s.Trim();
    return s.IsEmpty() ? 0.0 : std::wcstod(s.GetString(), nullptr);
}

// Trimmed, so a field holding only blanks is treated as empty.
CString EditText(CWnd& edit)
{
    CString s;
    edit.GetWindowText(s);
    s.Trim();
    return s;
}

} // namespace record_editor
using namespace record_editor;

// An empty strRecordID means a new record, and strCustID may then name the customer to preselect.
// With a record id, the customer stored in the record replaces strCustID.
CCSRecordEditDlg::CCSRecordEditDlg(const CString& strRecordID, const CString& strCustID, CWnd* pParent)
    : CDialog(IDD, pParent), m_strRecordID(strRecordID), m_strCustID(strCustID)
{
    MapCommand(IDC_SAVE, &CCSRecordEditDlg::OnSave);
    MapCommand(IDC_SAVENEW, &CCSRecordEditDlg::OnSaveAndNew);
    MapCommand(IDC_CANCEL_BTN, &CCSRecordEditDlg::OnCancelBtn);
    MapCommand(IDC_FREE, &CCSRecordEditDlg::OnFreeClicked);
    // A single-line edit also raises EN_CHANGE when code sets its text, so OnDisPriceChange runs
    // during loading and resetting too, not just while the user types.
    MapControl(EN_CHANGE, IDC_DISPRICE, &CCSRecordEditDlg::OnDisPriceChange);
    MapMessage(CVelSelectWnd::MSG_PICK, &CCSRecordEditDlg::OnPicked);
}

CCSRecordEditDlg::~CCSRecordEditDlg() = default;

DialogTemplate CCSRecordEditDlg::GetTemplate() const
{
    const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
    DialogTemplate t = vel::service::MakeTemplate(
        false, CRect(0, 0, 640, 370), L"客户护理记录",
        {{L"EDIT", L"", IDC_PRICE, edit, WS_EX_CLIENTEDGE},
         {L"EDIT", L"", IDC_DISPRICE, edit, WS_EX_CLIENTEDGE},
         {L"EDIT", L"", IDC_TIMES, edit, WS_EX_CLIENTEDGE},
         {L"EDIT", L"", IDC_GETAMOUNT, edit, WS_EX_CLIENTEDGE},
         {L"EDIT", L"", IDC_REMARK, edit, WS_EX_CLIENTEDGE},
         {L"BUTTON", L"本次服务免单", IDC_FREE, WS_TABSTOP | BS_AUTOCHECKBOX},
         {L"STATIC", L"如果客户未开卡可不选", IDC_HINT, SS_CENTERIMAGE},
         {L"BUTTON", L"保存", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW},
         {L"BUTTON", L"保存并新增", IDC_SAVENEW, WS_TABSTOP | BS_OWNERDRAW},
         {L"BUTTON", L"取消", IDC_CANCEL_BTN, WS_TABSTOP | BS_OWNERDRAW}});
    // Labels get consecutive ids in table order, and OnSize finds them again by the same count.
    // Their 10 by 10 box is a placeholder until OnSize places them.
    UINT id = IDC_LABEL_FIRST;
    for (const Label& l : kLabels)
        t.items.push_back({L"STATIC", l.text, id++, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 0});
    return t;
}

// The order matters: lists and edits must exist before LoadRecord writes into them, and the layout
// runs last, when there is something to place.
BOOL CCSRecordEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"客户护理记录");
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray rows;
    m_cust.Create(this, IDC_CUST, 0, 1);
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    m_card.Create(this, IDC_CARD, 14, 1);
    m_card.SetListSize(600, 200);
    m_card.SetListMulSel(0);
    m_service.Create(this, IDC_SERVICE, 9, 1);
    CVelGetSelData::GetSerItemList(db, rows);
    m_service.SetListData(rows);
    // One list of users who are not deleted serves both the adviser and the technician.
    CVelGetSelData::GetUser(db, rows, L" where IsDelete=0 ");
    for (CVelSelectWnd* user : {&m_adviser, &m_doUser}) {
        user->Create(this, user == &m_adviser ? IDC_ADVISER : IDC_DOUSER, 6, 1);
        user->SetListData(rows);
        user->SetEditEnable(0);
    }
    m_account.Create(this, IDC_ACCOUNT, 5, 1);
    CVelGetSelData::GetAccountList(db, rows);
    m_account.SetListData(rows);
    m_account.SetEditEnable(0);
    // The first account is the default; LoadRecord replaces it when the record names an account.
    if (m_account.GetItemCount() > 0) m_account.SetSelItemByIndex(0);
    // Both prices follow the configured number of decimals, while hours and the amount received
    // use two.
    for (auto [e, id, dec] : {std::tuple{&m_price, IDC_PRICE, CUtil::GetPriceDecimalDot()},
                              {&m_disPrice, IDC_DISPRICE, CUtil::GetPriceDecimalDot()}, {&m_times, IDC_TIMES, 2},
                              {&m_getAmount, IDC_GETAMOUNT, 2}}) {
        e->SubclassDlgItem(id, this);
        e->SetDecimalDigits(static_cast<unsigned>(dec));
    }
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_remark.SetLimitText(100);
    m_doneDate.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 200, 25), this, IDC_DONEDATE);
    m_nextDate.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 200, 25), this, IDC_NEXTDATE);
    for (CVelDateTime* d : {&m_doneDate, &m_nextDate}) {
        d->SetFormat(L"yyyy-MM-dd");
        d->SetTime(COleDateTime::GetCurrentTime());
    }
    m_free.SubclassDlgItem(IDC_FREE, this);
    m_free.SetBackColor(RGB(255, 255, 255));
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    m_save.SetButtonTip(L"保存本次服务记录，并关闭窗口");
    m_saveNew.SubclassDlgItem(IDC_SAVENEW, this);
    m_saveNew.SetButtonTip(L"保存本次服务记录，并继续增加服务记录");
    m_cancel.SubclassDlgItem(IDC_CANCEL_BTN, this);
    // Uses the customer passed to the constructor. LoadRecord fills the cards again if the record
    // belongs to someone else.
    LoadCards();
    // A record id wins over a customer id. Value 4 of a customer row is the id, the same position
    // OnPicked reads.
    if (!m_strRecordID.IsEmpty()) LoadRecord();
    else if (!m_strCustID.IsEmpty()) m_cust.SetSelItemByVal(m_strCustID, 4);
    // Size messages that came before the buttons were attached were ignored by OnSize, so the
    // layout is run once by hand.
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    // LoadRecord disables the card selector, so an existing record starts in the remark and a new
    // one in the card. FALSE is returned because the focus has been set here.
    if (!m_strRecordID.IsEmpty()) m_remark.SetFocus();
    else m_card.SetEditFocus();
    return FALSE;
}

// Depends on m_strCustID and must run again whenever that changes. It leaves m_strCardID alone, so
// clearing or setting the card id is up to the caller.
void CCSRecordEditDlg::LoadCards()
{
    CStringArray rows;
    CVelGetSelData::GetCustSerCardList(&CDBAdapter::GetInstance()->m_db, rows, m_strCustID);
    m_card.SetListData(rows);
}

// Copies the stored ids into the members and the stored names into the selectors. If no row is
// found, the form keeps its initial values.
void CCSRecordEditDlg::LoadRecord()
{
    CppSQLite3Query q = m_bll.GetCSRecordByID(m_strRecordID);
    if (q.numFields() == 0 || q.eof()) return;
    const CString cust = q.getStringField(L"CustID", L"");
    // The card list was filled for the constructor's customer, so it is reloaded only if the
    // record has a different one.
    if (cust != m_strCustID) {
        m_strCustID = cust;
        LoadCards();
    }
    m_strCardID = q.getStringField(L"CSCID", L"");
    m_strCardID.Trim();
    m_strAdviserID = q.getStringField(L"AdviserID", L"");
    m_strDoUserID = q.getStringField(L"DoUserID", L"");
    m_strServiceID = q.getStringField(L"ServiceID", L"");
    m_remark.SetWindowText(q.getStringField(L"Remark", L""));
    m_times.SetWindowText(CUtil::GetFormatString(q.getFloatField(L"Times", 0.0), 2));
    m_price.SetWindowText(CUtil::GetFormatString(q.getFloatField(L"SalePrice", 0.0), CUtil::GetPriceDecimalDot()));
    // Must come before the amount received. Its change notification copies the discount price into
    // that field, so in the reverse order a stored amount of 50 on a price of 80 would show as 80.
    m_disPrice.SetWindowText(CUtil::GetFormatString(q.getFloatField(L"DiscountPrice", 0.0), CUtil::GetPriceDecimalDot()));
    m_getAmount.SetWindowText(CUtil::GetFormatString(q.getFloatField(L"GetAmount", 0.0), 2));
    // Names come from the record's own row and not from the lists, which leave out deleted users.
    m_cust.SetWindowTextW(q.getStringField(L"CustName", L""));
    m_card.SetWindowTextW(q.getStringField(L"ProdName", L""));
    m_adviser.SetWindowTextW(q.getStringField(L"AdvUserName", L""));
    m_doUser.SetWindowTextW(q.getStringField(L"DoUserName", L""));
    m_service.SetWindowTextW(q.getStringField(L"ServiceName", L""));
    m_doneDate.SetTime(CUtil::CString2COleDateTime(q.getStringField(L"DoneDate", L"")));
    m_nextDate.SetTime(CUtil::CString2COleDateTime(q.getStringField(L"NextDate", L"")));
    const CString free = q.getStringField(L"IsFree", L"0");
    // ApplyFree has to follow both the check mark and the stored amount, since it reads the first
    // and may overwrite the second with 0.00.
    m_free.SetCheck(free == L"1" ? 1 : 0);
    ApplyFree();
    // The customer and card of a stored record cannot be changed here.
    m_cust.EnableWindow(FALSE);
    m_card.EnableWindow(FALSE);
    const CString accID = q.getStringField(L"AccID", L"");
    if (!accID.IsEmpty()) m_account.SetSelItemByVal(accID, 1);
}

void CCSRecordEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has built the form. The save button is attached after
    // the selectors, edits and dates, so its handle shows that they exist.
    if (!m_save.GetSafeHwnd()) return;
    UINT id = IDC_LABEL_FIRST;
    for (const Label& l : kLabels)
        if (CWnd* w = GetDlgItem(id++)) w->MoveWindow(l.x, l.y, l.w, 25);
    // Left fields run from 90 to 305 and right ones from 405 to 620. The remark spans both
    // columns: 405 + 215 - 90 = 530 wide.
    const int left = 90, right = 405, w = 215;
    m_cust.MoveWindow(left, 40, w, 25);
    m_card.MoveWindow(right, 40, w, 25);
    m_service.MoveWindow(left, 75, w, 25);
    m_times.MoveWindow(right, 75, w, 25);
    m_price.MoveWindow(left, 110, w, 25);
    m_disPrice.MoveWindow(right, 110, w, 25);
    m_adviser.MoveWindow(left, 145, w, 25);
    m_doUser.MoveWindow(right, 145, w, 25);
    m_getAmount.MoveWindow(left, 180, 110, 25);
    m_free.MoveWindow(left + 118, 184, 100, 17);
    m_account.MoveWindow(right, 180, w, 25);
    m_doneDate.MoveWindow(left, 215, w, 25);
    m_nextDate.MoveWindow(right, 215, w, 25);
    m_remark.MoveWindow(left, 250, right + w - left, 25);
    GetDlgItem(IDC_HINT)->MoveWindow(left, 282, 300, 20);
    // The buttons follow the bottom right corner: at a client width of 640, save starts at 330,
    // save and new at 420 and cancel at 530.
    m_save.MoveWindow(cx - 310, cy - 40, 80, 27);
    m_saveNew.MoveWindow(cx - 220, cy - 40, 100, 27);
    m_cancel.MoveWindow(cx - 110, cy - 40, 80, 27);
}

BOOL CCSRecordEditDlg::PreTranslateMessage(MSG* pMsg)
{
    // Esc is swallowed so that a stray key press does not close the form and lose the input.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Works from the current check state, so it can be called after a click as well as after SetCheck.
// Clearing the box only unlocks the amount; the 0.00 stays until it is typed over or the discount
// price changes.
void CCSRecordEditDlg::ApplyFree()
{
    const bool free = m_free.GetCheck() != 0;
    if (free) m_getAmount.SetWindowText(L"0.00");
    m_getAmount.EnableWindow(free ? FALSE : TRUE);
}

// Proposes the full discount price as the amount received, replacing whatever was typed there
// before. The handle test is needed because the discount price edit is attached before the amount
// edit.
void CCSRecordEditDlg::OnDisPriceChange()
{
    if (m_free.GetCheck() != 0 || !m_getAmount.GetSafeHwnd()) return;
    m_getAmount.SetWindowText(EditText(m_disPrice));
}

// wParam carries the fields of the picked row and lParam the control id of the selector. The field
// positions belong to each list: 4 is the customer id, 0 the card, 2 the service and 3 the user.
LRESULT CCSRecordEditDlg::OnPicked(WPARAM wParam, LPARAM lParam)
{
    const std::vector<CString> f = PickFields(wParam);
    switch (static_cast<UINT>(lParam)) {
    case IDC_CUST: {
        const CString code = PickField(f, 4);
        // Cards belong to a customer, so a different customer drops the chosen card and reloads
        // the list. Picking the same customer again keeps the card.
        if (code != m_strCustID) {
            m_card.SetWindowTextW(L"");
            m_strCardID.Empty();
            m_strCustID = code;
            LoadCards();
        }
        break;
    }
    case IDC_CARD: {
        const CString card = PickField(f, 0);
        // Without a card, the adviser that may have come from it and the free mark are taken back
        // as well.
        if (card.IsEmpty()) {
            m_strCardID.Empty();
            m_strAdviserID.Empty();
            m_adviser.SetWindowTextW(L"");
            m_card.SetWindowTextW(L"");
            m_free.SetCheck(0);
            ApplyFree();
        } else if (card != m_strCardID) {
            // Reached only for a different card, so picking the same one again does not undo a
            // later change of adviser or free mark.
            m_strCardID = card;
            CppSQLite3Query q = m_bll.GetCustSerCardRow(card);
            if (q.numFields() > 0 && !q.eof()) {
                m_strAdviserID = q.getStringField(L"AdviserID", L"");
                m_adviser.SetSelItemByVal(m_strAdviserID, 3);
            }
            // A service on a card was paid with the card.
            m_free.SetCheck(1);
            ApplyFree();
        }
        break;
    }
    case IDC_SERVICE: {
        m_strServiceID = PickField(f, 2);
        if (m_strServiceID.IsEmpty()) {
            m_service.SetWindowTextW(L"");
            for (CWnd* e : {static_cast<CWnd*>(&m_disPrice), static_cast<CWnd*>(&m_times), static_cast<CWnd*>(&m_price)})
                e->SetWindowText(L"0.00");
            break;
        }
        CppSQLite3Query q = m_bll.GetServiceByID(m_strServiceID);
        if (q.numFields() == 0 || q.eof()) break;
        const CString price = CUtil::GetFormatString(q.getFloatField(L"SalePrice", 0.0), CUtil::GetPriceDecimalDot());
        m_price.SetWindowText(price);
        // The service's sale price is also the starting discount price, which the user can then
        // change.
        m_disPrice.SetWindowText(price);
        m_times.SetWindowText(CUtil::GetFormatString(q.getFloatField(L"Times", 0.0), 2));
        if (m_free.GetCheck() == 0 && m_strRecordID.IsEmpty()) m_getAmount.SetWindowText(price);
        else if (m_free.GetCheck() != 0) m_getAmount.SetWindowText(L"0.00");
        break;
    }
    case IDC_ADVISER: m_strAdviserID = PickField(f, 3); break;
    case IDC_DOUSER: m_strDoUserID = PickField(f, 3); break;
    default: break;
    }
    return 0;
}

// The result is false in every case, so SaveRecord can show the tip and leave in one statement.
bool CCSRecordEditDlg::Refuse(CWnd& control, const wchar_t* text)
{
    vel::service::TipBelow(this, &control, text);
    return false;
}

// The first failed check shows a tip at its control and stops before anything is written. After
// success m_strRecordID holds the stored record's id.
bool CCSRecordEditDlg::SaveRecord()
{
    // The card is optional: an erased text means no card, so an id left from an earlier pick must
    // not be saved.
    if (SelectorText(m_card).IsEmpty()) m_strCardID.Empty();
    // Text and id are both tested because they can differ: text may be erased while the id
    // remains, or typed without a pick so that no id was set.
    if (SelectorText(m_cust).IsEmpty() || m_strCustID.IsEmpty()) return Refuse(m_cust, L"客户不能为空，请选择！");
    if (SelectorText(m_service).IsEmpty() || m_strServiceID.IsEmpty()) return Refuse(m_service, L"请选择护理项目！");
    if (SelectorText(m_adviser).IsEmpty() || m_strAdviserID.IsEmpty()) return Refuse(m_adviser, L"顾问不能为空，请选择！");
    if (SelectorText(m_doUser).IsEmpty() || m_strDoUserID.IsEmpty()) return Refuse(m_doUser, L"技师不能为空，请选择！");
    const bool free = m_free.GetCheck() != 0;
    const double got = Amount(m_getAmount), due = Amount(m_disPrice);
    // This must precede the comparison below, because any comparison with a NaN is false and such
    // a value would pass as not too large.
    for (double d : {got, due, Amount(m_price), Amount(m_times)})
        if (!std::isfinite(d) || std::fabs(d) > 1e12) return Refuse(m_getAmount, L"收款金额不能大于折后金额！");
    // The small tolerance absorbs binary rounding. With 100.00 due, 100.00 passes and 100.01 is
    // refused. A free record skips the test because 0.00 is stored for it anyway.
    if (!free && got - due > 1e-9) return Refuse(m_getAmount, L"收款金额不能大于折后金额！");

    CString remark = EditText(m_remark);
    CUtil::GetSafeString(remark);
    CString gotText = free ? CString(L"0.00") : EditText(m_getAmount);
    if (gotText.IsEmpty()) gotText = L"0";
    // The values are passed by position without names, so their order must match what
    // SaveCustServiceRecord expects. An entry added in the middle would shift all that follow.
    const std::vector<CString> values = {m_strCustID,
                                         m_strCardID,
                                         m_strServiceID,
                                         EditText(m_times),
                                         EditText(m_price),
                                         EditText(m_disPrice),
                                         gotText,
                                         vel::service::PickedDay(m_doneDate),
                                         vel::service::PickedDay(m_nextDate),
                                         remark,
                                         m_strAdviserID,
                                         m_strDoUserID,
                                         free ? L"1" : L"0",
                                         SelectorText(m_account),
                                         CUtil::GetMemoryValue(L"_ISCLIENT"),
                                         CUtil::GetMemoryValue(L"MACHNO")};
    // The save works on a copy, and the member takes the id over only after success. A failed new
    // record therefore stays new and can be saved again.
    CString id = m_strRecordID;
    const CString custName = SelectorText(m_cust);
    const bool ok = vel::db::InTransaction([&] {
        if (!m_bll.SaveCustServiceRecord(id, values)) return false;
        // The amount received earns points; a record saved again replaces
        // its points. Points that cannot be booked leave the record standing.
        m_bll.SaveBillScore(custName, id, 3, L"", std::wcstod(gotText.GetString(), nullptr), 0);
        return true;
    });
    if (!ok) {
        vel::service::Notice(this, L"客户护理记录保存失败！");
        return false;
    }
    m_strRecordID = id;
    // Stays set even if the user saves, continues and then cancels, so the caller still knows that
    // its list is out of date.
    m_nSaved = 1;
    CVelDataCommon::MakeSerRecordFile(m_strRecordID, 1, L"");
    return true;
}

void CCSRecordEditDlg::OnSave()
{
    // A refused or failed save leaves the window open with the input intact.
    if (SaveRecord()) EndDialog(IDOK);
}

// Customer, adviser, account, hours and both dates are left as they are; the rest is cleared, ids
// along with their texts.
void CCSRecordEditDlg::OnSaveAndNew()
{
    if (!SaveRecord()) return;
    // The next record of the same customer with the same adviser.
    m_strDoUserID.Empty();
    m_doUser.SetWindowTextW(L"");
    for (CWnd* e : {static_cast<CWnd*>(&m_remark), static_cast<CWnd*>(&m_price), static_cast<CWnd*>(&m_disPrice),
                    static_cast<CWnd*>(&m_getAmount)})
        e->SetWindowText(L"");
    m_card.SetWindowTextW(L"");
    m_strCardID.Empty();
    // With the id empty, the next save is for a new record and does not touch the one just stored.
    m_strRecordID.Empty();
    m_free.SetCheck(0);
    // Unlocks the amount received, which stays disabled after a free record.
    ApplyFree();
    m_service.SetWindowTextW(L"");
    m_strServiceID.Empty();
    // The card may have been disabled by LoadRecord, but the next record needs to choose one.
    m_card.EnableWindow(TRUE);
}
