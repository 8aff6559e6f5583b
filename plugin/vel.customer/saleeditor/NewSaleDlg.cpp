/*
 * Runs a one-row sale panel: picks and typing fill the fields, the change handlers keep amount,
 * discount and received amount in step, and Save turns the fields into bill, line and account
 * records written in one transaction. LoadSale puts the panel into one of two modes, stored sale
 * or new sale, and m_strSaleID ("0" for new) tells Save which one applies. Units, base quantities
 * and ids that have no field of their own wait in members between a pick and the save. After a
 * save the panel takes a fresh bill number, empties itself and tells its parent.
 */
#include "NewSaleDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "JsonHelper.h"
#include "SaleBillLines.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelEditPanel.h"
#include "VelGetSelData.h"

#include <cmath>

using vel::saleeditor::JsonText;
using vel::saleeditor::SplitText;

namespace {

// Reads the leading number of a text; an empty field or plain words give 0, so callers that need
// another default test for empty first.
double NsNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
CString NsMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}
CString NsCount(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot(), 0); }
CString NsPrice(double v) { return CUtil::GetFormatString(v, CUtil::GetPriceDecimalDot(), 0); }

} // namespace

// Both quantity and price lead to one handler. EN_CHANGE also comes when code sets a field's text,
// which is why the handlers look at m_bFilling.
CNewSaleDlg::CNewSaleDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelSelectWnd::MSG_PICK, &CNewSaleDlg::OnPick);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CNewSaleDlg::OnNumberLeft);
    MapControl(EN_CHANGE, IDC_QTY, &CNewSaleDlg::OnQtyOrPriceChanged);
    MapControl(EN_CHANGE, IDC_PRICE, &CNewSaleDlg::OnQtyOrPriceChanged);
    MapControl(EN_CHANGE, IDC_DISCOUNT, &CNewSaleDlg::OnDiscountChanged);
    MapCommand(IDC_SAVE, &CNewSaleDlg::OnSaveBtn);
    MapCommand(IDC_CLEAR, &CNewSaleDlg::OnClearBtn);
}

DialogTemplate CNewSaleDlg::GetTemplate() const
{
    // The rectangles are placeholders, as OnSize lays the controls out. WS_CHILD makes the panel
    // live inside its parent instead of as a window of its own.
    DialogTemplate t;
    t.rect = CRect(0, 0, 900, 120);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    for (const auto& [id, text] : std::initializer_list<std::pair<UINT, const wchar_t*>>{
             {2018, L"客户"}, {2083, L"货品"}, {2062, L"日期"}, {2091, L"单价"}, {2068, L"数量"}, {2122, L"单位"},
             {2069, L"金额"}, {2038, L"折扣"}, {2040, L"%"}, {2101, L"折后额"}, {2102, L"实收额"}, {2029, L"备注"}})
        t.items.push_back({L"STATIC", text, id, CRect(0, 0, 40, 16), vis});
    for (UINT id : {IDC_PRICE, IDC_QTY, IDC_AMOUNT, IDC_DISCOUNT, IDC_DISCAMT, IDC_RECEIVED})
        t.items.push_back({L"EDIT", L"", id, CRect(0, 0, 60, 23), vis | WS_TABSTOP | ES_AUTOHSCROLL});
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(0, 0, 100, 23), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"添加", IDC_SAVE, CRect(0, 0, 60, 23), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"清空", IDC_CLEAR, CRect(0, 0, 60, 23), vis | WS_TABSTOP});
    return t;
}

BOOL CNewSaleDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, 0, 0, 0, 0x20, L"宋体");
    m_back.CreateSolidBrush(RGB(247, 243, 236));
    m_cust.Create(this, IDC_CUST, 0, 1);
    m_cust.SetListSize(200, 200);
    m_prod.Create(this, IDC_PROD, 1, 0);
    m_unit.Create(this, IDC_UNIT, 7, 1);
    m_unit.SetEditEnable(0);
    m_unit.SetListSize(100, 150);
    FillSelectors();
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 23), this, IDC_DATE);
    m_date.SetTime(COleDateTime::GetCurrentTime());
    const std::pair<CVelNumberEdit*, UINT> nums[] = {{&m_price, IDC_PRICE},     {&m_qty, IDC_QTY},
                                                     {&m_amount, IDC_AMOUNT},   {&m_discount, IDC_DISCOUNT},
                                                     {&m_discAmt, IDC_DISCAMT}, {&m_received, IDC_RECEIVED}};
    // The number fields must be attached to their controls before the sign and decimal rules below
    // are set on them.
    for (const auto& [e, id] : nums) e->SubclassDlgItem(id, this);
    m_price.SetPositiveNumber(1);
    m_price.SetDecimalDigits(static_cast<unsigned>(CUtil::GetPriceDecimalDot()));
    m_qty.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    m_clear.SubclassDlgItem(IDC_CLEAR, this);
    // LoadSale with "0" leaves the bill number alone, so a new sale's number has to be drawn
    // separately here and again after a save.
    m_strBillCode = CDBAdapter::GetInstance()->GetNewBillCode(0, CUtil::GetCurDateTimeString(1).Left(10), 0);
    LoadSale(L"0");
    // Focus is set a moment later by a timer, once the parent has finished showing the panel.
    SetTimer(TIMER_FOCUS, 100, nullptr);
    return TRUE;
}

// Fetches both pick lists afresh. Besides the start-up call, Save calls it after dropping the
// cached lists.
void CNewSaleDlg::FillSelectors()
{
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray rows;
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    rows.RemoveAll();
    CVelGetSelData::GetProdList(db, rows);
    m_prod.SetListData(rows);
}

// An id that is not listed gives the amount field, so a wrong id does not fail visibly.
CVelNumberEdit& CNewSaleDlg::Field(UINT nID)
{
    switch (nID) {
    case IDC_PRICE: return m_price;
    case IDC_QTY: return m_qty;
    case IDC_DISCOUNT: return m_discount;
    case IDC_DISCAMT: return m_discAmt;
    case IDC_RECEIVED: return m_received;
    default: return m_amount;
    }
}

CString CNewSaleDlg::Text(const CVelSelectWnd& s) const
{
    CString t;
    s.GetWindowTextW(t);
    return t;
}

CString CNewSaleDlg::ButtonText() const
{
    CString t;
    const_cast<CVelBtn&>(m_save).GetWindowText(t);
    return t;
}

// An empty id counts as "0". A stored sale is read from the first row of its query, since the
// panel has room for one line; an id that finds no row leaves the fields as they were. The button
// caption shows the mode: 保存 for a stored sale, 添加 for a new one.
void CNewSaleDlg::LoadSale(const CString& strSaleID)
{
    m_strSaleID = strSaleID.IsEmpty() ? CString(L"0") : strSaleID;
    // While this is set the change handlers return at once. Without it, setting the quantity would
    // recompute the amounts from a price not yet loaded and overwrite the stored ones.
    m_bFilling = 1;
    if (m_strSaleID != L"0") {
        CppSQLite3Query q = m_bll.GetSaleBillDetailQ(m_strSaleID);
        if (q.numFields() > 0 && !q.eof()) {
            auto str = [&q](const wchar_t* f) { return CString(q.getStringField(f, L"")); };
            auto num = [&q](const wchar_t* f) { return q.getFloatField(f, 0); };
            m_date.SetTime(CUtil::CString2COleDateTime(str(L"BillDate")));
            m_strBillCode = str(L"BillCode");
            m_cust.SetWindowTextW(str(L"CompanyName"));
            m_prod.SetWindowTextW(str(L"SaleContent"));
            m_strProperty = str(L"SaleProperty");
            m_strBaseUnit = str(L"UnitName");
            m_unit.SetWindowTextW(str(L"ShowUnitName"));
            m_strCoef = str(L"Coefficient");
            m_strBaseQty = str(L"SaleCount");
            m_qty.SetWindowTextW(NsCount(num(L"SaleShowCount")));
            m_strBasePrice = NsCount(num(L"SalePrice"));
            m_price.SetWindowTextW(NsPrice(num(L"SaleShowPrice")));
            m_strDiscPrice = NsPrice(num(L"SaleDiscountPrice"));
            m_strItemID = str(L"SaleItemID");
            m_strProdID = str(L"SaleCode");
            m_strPicture = str(L"SalePicture");
            m_strLineRemark = str(L"ItemRemark");
            m_remark.SetWindowTextW(str(L"Remark"));
            // The rate is stored as a fraction and shown as a percentage: 0.9 appears as 90. Save
            // divides by 100 again.
            m_discount.SetWindowTextW(CUtil::GetFormatString(num(L"DiscountRate") * 100, 2, 0));
            m_amount.SetWindowTextW(CUtil::GetFormatString(num(L"SaleAmount"), 2, 0));
            m_discAmt.SetWindowTextW(NsMoney(num(L"DiscountAmount")));
            m_received.SetWindowTextW(NsMoney(num(L"GetAmount")));
            m_save.SetWindowTextW(L"保存");
        }
    } else {
        for (CVelSelectWnd* s : {&m_cust, &m_prod, &m_unit}) s->SetWindowTextW(L"");
        m_price.SetWindowTextW(NsPrice(0));
        m_strBasePrice = NsPrice(0);
        m_qty.SetWindowTextW(NsCount(1));
        m_strBaseQty = NsCount(1);
        m_discount.SetWindowTextW(L"100.00");
        m_amount.SetWindowTextW(L"0.00");
        m_remark.SetWindowTextW(L"");
        m_discAmt.SetWindowTextW(L"0.00");
        m_received.SetWindowTextW(L"0.00");
        m_save.SetWindowTextW(L"添加");
        m_strItemID = m_strProdID = L"0";
        m_strProperty.Empty();
        m_strBaseUnit.Empty();
        m_strPicture.Empty();
        m_strLineRemark.Empty();
        // A coefficient of 1 means the shown unit is the base unit, so shown and base quantity are
        // equal until a unit with another factor is picked.
        m_strCoef = L"1.00";
        m_strDiscPrice = m_strBasePrice;
    }
    m_bFilling = 0;
}

// Amount is quantity times price, and the received amount follows the discounted one. With 3 at 20
// and a discount of 90, the amount is 60.00 and both other fields become 54.00.
void CNewSaleDlg::OnQtyOrPriceChanged()
{
    if (m_bFilling) return;
    const double amount = NsNum(m_qty.GetWindowStr()) * NsNum(m_price.GetWindowStr());
    m_amount.SetWindowTextW(NsMoney(amount));
    // The discount shown keeps applying to the new amount.
    const CString rate = m_discount.GetWindowStr();
    // An empty discount field means no discount here, hence 100 and not the 0 that NsNum would
    // give.
    const double disc = amount * (rate.IsEmpty() ? 100 : NsNum(rate)) / 100;
    m_discAmt.SetWindowTextW(NsMoney(disc));
    m_received.SetWindowTextW(NsMoney(disc));
}

// Works forward from the amount: 200 at 85 gives 170.00 discounted and received. A received amount
// typed earlier is replaced.
void CNewSaleDlg::OnDiscountChanged()
{
    if (m_bFilling) return;
    const double disc = NsNum(m_amount.GetWindowStr()) * NsNum(m_discount.GetWindowStr()) / 100;
    m_discAmt.SetWindowTextW(NsMoney(disc));
    m_received.SetWindowTextW(NsMoney(disc));
}

// Works backwards when the user leaves a total: a typed amount yields the unit price, and a typed
// discounted amount yields the rate. Other fields need nothing, as their change handlers have done
// the work already.
LRESULT CNewSaleDlg::OnNumberLeft(WPARAM wParam, LPARAM)
{
    if (wParam == IDC_AMOUNT) {
        const double q = NsNum(m_qty.GetWindowStr());
        // An amount of 100 for a quantity of 4 gives a price of 25; a quantity of 0 gives price 0
        // instead of a division by zero.
        m_price.SetWindowTextW(NsPrice(q == 0 ? 0 : NsNum(m_amount.GetWindowStr()) / q));
        OnDiscountChanged();
    } else if (wParam == IDC_DISCAMT) {
        const double amount = NsNum(m_amount.GetWindowStr());
        // A discounted amount of 90 on an amount of 120 sets the rate to 75.00. With an amount of
        // 0 there is no ratio, so the rate stays.
        if (amount != 0) m_discount.SetWindowTextW(NsMoney(NsNum(m_discAmt.GetWindowStr()) / amount * 100));
    }
    return 1;
}

// All three selectors report here: lParam holds the selector's id and wParam the picked record as
// text, or null. A customer pick is passed on to the parent, while product and unit picks fill
// fields of this panel.
LRESULT CNewSaleDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    const UINT id = static_cast<UINT>(lParam);
    if (id == IDC_CUST) {
        // The local copy keeps the text alive while the parent handles the pointer; SendMessage
        // returns before it goes out of scope.
        const CString name = Text(m_cust);
        ToJournal(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(name.GetString()));
        return 0;
    }
    if (text.IsEmpty()) return 0;
    if (id == IDC_PROD) {
        // The part before the first '~' is the product record, with its fields split by '|'. The
        // at() helper gives an empty text for a field the record lacks, so a short record does not
        // read past the end.
        const std::vector<CString> f = SplitText(SplitText(text, L'~')[0], L'|');
        auto at = [&f](size_t i) { return i < f.size() ? f[i] : CString(); };
        m_strProperty = at(2);
        m_strBaseUnit = at(3);
        m_unit.SetWindowTextW(m_strBaseUnit);
        m_price.SetWindowTextW(NsPrice(NsNum(at(4))));
        m_strDiscPrice = NsPrice(NsNum(at(4)));
        m_strLineRemark = at(5);
        m_strPicture = at(6);
        m_strItemID = at(7);
        m_strProdID = at(8);
        m_qty.SetWindowTextW(NsCount(1));
        m_strBaseQty = NsCount(1);
        m_strCoef = L"1.00";
        // Extra units are looked up just for a product that has an id; otherwise the base unit set
        // above stands.
        if (!m_strProdID.IsEmpty() && m_strProdID != L"0") {
            CStringArray units;
            CVelGetSelData::GetProdMultiUnitList(&CDBAdapter::GetInstance()->m_db, units, m_strProdID, m_strItemID);
            m_unit.SetListData(units);
            if (units.GetSize() > 0) m_unit.SetSelItemByIndex(0);
        }
    } else if (id == IDC_UNIT) {
        const std::vector<CString> f = SplitText(text, L'|');
        // A unit record starts with the price for that unit and has its factor in the third field.
        // An absent factor leaves the old one; Save uses it to convert quantity and price to the
        // base unit.
        m_price.SetWindowTextW(NsPrice(NsNum(f[0])));
        if (f.size() > 2 && !f[2].IsEmpty()) m_strCoef = f[2];
    }
    return 0;
}

// Wraps a message number and its parameter in a relay record for the parent. The record lives on
// this stack frame, so it has to be sent and not posted.
void CNewSaleDlg::ToJournal(UINT message, WPARAM wParam)
{
    tagEditPanelRelay rec{0, wParam, message, nullptr};
    if (CWnd* panel = GetParent()) panel->SendMessage(MSG_RELAY, 0, reinterpret_cast<LPARAM>(&rec));
}

// Checks the customer, the locked period and the user's right before anything is written, then
// gathers header, line and account rows and saves them together. Each refusal returns 0 and leaves
// the panel as typed, so the user can correct it and try again.
int CNewSaleDlg::Save()
{
    CString cust = Text(m_cust);
    if (cust.IsEmpty()) {
        CRect rc;
        m_cust.GetWindowRect(&rc);
        ShowPopupTips(L"请输入客户名称！", this, rc.left + 15, rc.bottom, ARROW_TOP_LEFT, L"", 2000);
        m_cust.SetEditFocus();
        return 0;
    }
    auto tip = [this](const wchar_t* text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); };
    COleDateTime date;
    m_date.GetTime(date);
    // The sale editor's rules hold here too: nothing dated into a balanced
    // (locked) period, and a stored bill changed only with the right.
    if (m_bll.IsSalePeriodLocked(CUtil::COleDateTime2CString(date, 0))) {
        tip(L"单据已锁定不能修改!");
        return 0;
    }
    // Decides two things: whether the right to change stored bills is needed, and whether the log
    // calls this a change or an addition.
    const bool stored = !m_strSaleID.IsEmpty() && m_strSaleID != L"0";
    if (stored && !CDBAdapter::GetInstance()->CheckPrivilege(L"010404")) {
        tip(L"您没有权限，请联系管理员！");
        return 0;
    }
    CCustomerBLL::SaleBillMainFields main(CCustomerBLL::SALEMAIN_COUNT);
    CString remark = m_remark.GetWindowStr();
    const CString rateText = m_discount.GetWindowStr();
    // The rate goes back to a fraction: 95 is saved as 0.95000000, and an empty field as 1,
    // meaning no discount.
    CString rate = L"1";
    if (!rateText.IsEmpty()) rate.Format(L"%.08lf", NsNum(rateText) / 100);
    CString disc = m_discAmt.GetWindowStr();
    if (disc.IsEmpty()) disc = L"0.0";
    main[CCustomerBLL::SALEMAIN_SALEID] = m_strSaleID;
    main[CCustomerBLL::SALEMAIN_BILLCODE] = m_strBillCode;
    main[CCustomerBLL::SALEMAIN_CUSTNAME] = CUtil::GetSafeString(cust);
    main[CCustomerBLL::SALEMAIN_BILLDATE] = CUtil::COleDateTime2CString(date, 0);
    main[CCustomerBLL::SALEMAIN_REMARK] = CUtil::GetSafeString(remark);
    main[CCustomerBLL::SALEMAIN_BILLAMOUNT] = m_amount.GetWindowStr();
    main[CCustomerBLL::SALEMAIN_DISCOUNTRATE] = rate;
    main[CCustomerBLL::SALEMAIN_DISCOUNTAMOUNT] = disc;
    main[CCustomerBLL::SALEMAIN_GETAMOUNT] = m_received.GetWindowStr();
    main[CCustomerBLL::SALEMAIN_BILLTYPE] = L"-1";
    // One copy: the save reads a missing count of copies as none.
    main[CCustomerBLL::SALEMAIN_COPIES] = L"1";
    main[CCustomerBLL::SALEMAIN_BALAMOUNT] = L"0.0";

    std::vector<CCustomerBLL::SaleBillLineFields> lines;
    const CString prod = Text(m_prod);
    // Without a product name the bill is saved with no line at all; header and account row are
    // still handed over.
    if (!prod.IsEmpty()) {
        CCustomerBLL::SaleBillLineFields l(CCustomerBLL::SALELINE_COUNT_ALL);
        double coef = NsNum(m_strCoef);
        // A missing or zero factor counts as 1, which also keeps the price division below from
        // dividing by zero.
        if (m_strCoef.IsEmpty() || coef == 0) coef = 1;
        const CString qtyText = m_qty.GetWindowStr().IsEmpty() ? CString(L"1.00") : m_qty.GetWindowStr();
        const CString priceText = m_price.GetWindowStr().IsEmpty() ? CString(L"0.00") : m_price.GetWindowStr();
        l[CCustomerBLL::SALELINE_NAME] = prod;
        l[CCustomerBLL::SALELINE_PROPERTY] = m_strProperty;
        l[CCustomerBLL::SALELINE_UNIT] = m_strBaseUnit;
        l[CCustomerBLL::SALELINE_SHOWUNIT] = Text(m_unit);
        l[CCustomerBLL::SALELINE_COEFFICIENT] = NsMoney(coef);
        // Base and shown figures describe the same goods. With a factor of 12, a quantity of 2 at
        // 60 is stored as 24 base units at 5, and both come to 120.
        l[CCustomerBLL::SALELINE_COUNT] = NsCount(NsNum(qtyText) * coef);
        l[CCustomerBLL::SALELINE_SHOWCOUNT] = m_qty.GetWindowStr();
        l[CCustomerBLL::SALELINE_PRICE] = NsPrice(NsNum(priceText) / coef);
        l[CCustomerBLL::SALELINE_SHOWPRICE] = m_price.GetWindowStr();
        // The line itself carries no discount: the panel's rate belongs to the bill header, and
        // putting it here too would count it twice.
        l[CCustomerBLL::SALELINE_DISCOUNTRATE] = L"1.00";
        l[CCustomerBLL::SALELINE_DISCOUNTPRICE] = m_price.GetWindowStr();
        l[CCustomerBLL::SALELINE_AMOUNT] = m_amount.GetWindowStr();
        l[CCustomerBLL::SALELINE_REMARK] = m_strLineRemark;
        l[CCustomerBLL::SALELINE_PICTURE] = m_strPicture;
        l[CCustomerBLL::SALELINE_ITEMID] = m_strItemID;
        l[CCustomerBLL::SALELINE_PRODID] = m_strProdID;
        l[CCustomerBLL::SALELINE_COPIES] = L"1";
        l[CCustomerBLL::SALELINE_COST] = l[CCustomerBLL::SALELINE_BONUS] = L"0";
        l[CCustomerBLL::SALELINE_TYPEFLAG] = L"0";
        l[CCustomerBLL::SALELINE_DEDUCTCOUNT] = L"0";
        lines.push_back(std::move(l));
    }
    // The money goes to the default account, or to the first account when
    // none is the default: never to a row without an account.
    CCustomerBLL::SaleBillAccountRows accounts;
    CString accName, accID;
    const Json::Value def = m_bll.GetDefaultAccount();
    if (def.isArray() && !def.empty()) {
        // The u suffix matters: a plain 0 could mean an index or a null key to the JSON class, and
        // the call would be ambiguous.
        accName = JsonText(def[0u]["AccName"]);
        accID = JsonText(def[0u]["AccID"]);
    } else {
        accName = m_bll.GetDefaultAccountName();
        if (!accName.IsEmpty()) accID.Format(L"%d", m_bll.GetAccountIDByName(accName));
    }
    accounts.push_back({accName, m_received.GetWindowStr(), accID});

    CDBAdapter* dba = CDBAdapter::GetInstance();
    CString error;
    // The bill and its log row go in together; a commit that fails (a full
    // disk) is a save that failed.
    const bool saved = vel::db::InTransaction([&] {
        const CString id = m_bll.SaveSaleBill(error, main, lines, accounts, Json::Value(), {});
        // An empty id or "0" means the bill was not stored. Returning false makes the whole
        // transaction count as failed, so no log row is written for it.
        if (id.IsEmpty() || id == L"0") return false;
        CString logText;
        logText.Format(L"单号%s 金额%s 折后:%s 收:%s", m_strBillCode.GetString(), m_amount.GetWindowStr().GetString(),
                       disc.GetString(), m_received.GetWindowStr().GetString());
        return dba->WriteOperateLog(L"客户", L"记销售", stored ? L"修改" : L"新增", logText) != FALSE;
    });
    if (!saved) {
        tip(error.IsEmpty() ? CString(L"保存失败！") : error);
        return 0;
    }
    // The next number is drawn after the commit, when the saved bill already holds the old one,
    // and LoadSale then empties the panel for the next sale.
    m_strBillCode = dba->GetNewBillCode(0, CUtil::GetCurDateTimeString(1).Left(10), 0);
    LoadSale(L"0");
    ToJournal(MSG_SAVED, 0);
    SetTimer(TIMER_FOCUS, 200, nullptr);
    // The cached lists are dropped before refilling, so the selectors show customers and products
    // as they stand after this save.
    CVelGetSelData::ClearCustList();
    CVelGetSelData::ClearProdList();
    FillSelectors();
    return 1;
}

void CNewSaleDlg::Clear()
{
    LoadSale(L"0");
    m_prod.SetWindowTextW(L"");
    m_cust.SetEditFocus();
}

// Escape is swallowed so that it cannot close the panel. Enter walks the fields in entry order and
// saves on the save button; on a control outside that chain it does nothing. The child test is
// needed because a selector's focus sits on an edit inside it.
BOOL CNewSaleDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND focus = ::GetFocus();
        auto in = [focus](const CWnd& w) { return w.m_hWnd && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus)); };
        if (in(m_save)) Save();
        else if (in(m_cust)) m_prod.SetEditFocus();
        else if (in(m_prod)) m_date.SetFocus();
        else if (in(m_date)) m_qty.SetFocus();
        else if (in(m_qty)) m_price.SetFocus();
        else if (in(m_price)) m_amount.SetFocus();
        else if (in(m_amount)) m_discount.SetFocus();
        else if (in(m_discount)) m_discAmt.SetFocus();
        else if (in(m_discAmt)) m_received.SetFocus();
        else if (in(m_received)) m_remark.SetFocus();
        else if (in(m_remark)) m_save.SetFocus();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Each timer fires once: it is killed first, then acted on.
void CNewSaleDlg::OnTimer(UINT_PTR nIDEvent)
{
    KillTimer(nIDEvent);
    if (nIDEvent == TIMER_FOCUS) m_cust.SetEditFocus();
}

void CNewSaleDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizing messages arrive during creation too, before the controls are attached; there is
    // nothing to lay out yet.
    if (!m_save.m_hWnd) return;
    // Two rows of label and field pairs; the buttons end the second row.
    const int lw = 42, h = 23, gap = 6, right = cx - 2 * (60 + gap) - 10;
    struct Item {
        UINT label;
        CWnd* field;
        int weight;
    };
    const Item row1[] = {{2018, &m_cust, 4}, {2083, &m_prod, 5}, {2062, &m_date, 4}, {2091, &m_price, 2}, {2068, &m_qty, 2}, {2122, &m_unit, 2}};
    const Item row2[] = {{2069, &m_amount, 2}, {2038, &m_discount, 2}, {2101, &m_discAmt, 2}, {2102, &m_received, 2}, {2029, &m_remark, 4}};
    auto lay = [&](const Item* items, int n, int y, int end) {
        int weights = 0;
        for (int i = 0; i < n; ++i) weights += items[i].weight;
        // After the margin and fixed label widths are taken off, fields share the rest by weight.
        // At a panel width of 900 the first row has 890 - 10 - 252 = 628 to share over 19 weights,
        // so the customer gets 132, less a gap of 6.
        const int free = end - 10 - n * lw;
        int x = 10;
        for (int i = 0; i < n; ++i) {
            if (CWnd* l = GetDlgItem(items[i].label)) l->MoveWindow(x, y + 4, lw - 4, 16);
            const int w = free * items[i].weight / weights;
            items[i].field->MoveWindow(x + lw, y, w - gap, h);
            x += lw + w;
        }
    };
    lay(row1, 6, 12, cx - 10);
    lay(row2, 5, 12 + h + 14, right);
    m_save.MoveWindow(right + gap, 12 + h + 14, 60, h);
    m_clear.MoveWindow(right + 2 * gap + 60, 12 + h + 14, 60, h);
    // The percent sign has no place in this layout, so it is hidden instead of being left at its
    // template position.
    if (CWnd* pct = GetDlgItem(2040)) pct->ShowWindow(SW_HIDE);
    (void)cy;
}

// Fills the whole client area itself, since OnEraseBkgnd reports the background as done without
// drawing.
void CNewSaleDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(247, 243, 236));
}
