/*
 * Shows one line of a sale bill in a child panel, lets the user change it and hands it back to the
 * parent window. The owner feeds a line in through SetItemData; ShowItemData picks the extra row
 * its product needs, lays the panel out and fills the controls from m_line. While the user types,
 * the change and focus handlers keep count, price, rate, discount price and amount in step.
 * OnAddItem reads the controls back into m_line, and SendItemToOwner relays it as record text by a
 * synchronous message. m_nCurItem, m_nItemCount and m_bNewItem decide whether that means a new
 * line or a changed one.
 */
#include "VelBillEditDLg.h"

#include "CustPluginDlg.h"
#include "DBAdapter.h"
#include "SaleEntrySeams.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelEditPanel.h"
#include "VelGetSelData.h"

using namespace vel::saleentry;

namespace {

// Parallel to kSkuEdits: slot i in both tables stands for the line value SKUVal i. The ids have
// gaps, so they must be looked up here and not computed from the first one.
const UINT kSkuLabels[8] = {4066, 4067, 4069, 4071, 4073, 4077, 4080, 4082};
const UINT kSkuEdits[8] = {4065, 4068, 4070, 4072, 4074, 4079, 4081, 4083};
const COLORREF kBack = RGB(247, 243, 236);
const COLORREF kGreyLabel = RGB(98, 98, 98);

// One fixed caption of the panel; grey marks the captions that OnInitDialog paints in kGreyLabel.
struct LabelDef {
    UINT id;
    const wchar_t* text;
    bool grey;
};
// Drives both the template and the subclassing in OnInitDialog. Layout dereferences GetDlgItem for
// these ids without a check, so an id used there must keep its entry here.
const LabelDef kVelBillEditDLgLabels[] = {
    {CVelBillEditDLg::IDS_PROD, L"货品", false},         {CVelBillEditDLg::IDS_UNIT, L"单位", false},
    {CVelBillEditDLg::IDS_COUNT, L"数量", false},        {CVelBillEditDLg::IDS_PRICE, L"原价", false},
    {CVelBillEditDLg::IDS_RATE, L"折扣率(%)", false},   {CVelBillEditDLg::IDS_DISCPRICE, L"折扣价", false},
    {CVelBillEditDLg::IDS_AMOUNT, L"金额", false},       {CVelBillEditDLg::IDS_COST, L"进价", false},
    {CVelBillEditDLg::IDS_BONUS, L"提成", false},        {CVelBillEditDLg::IDS_REMARK, L"备注", false},
    {CVelBillEditDLg::IDS_SNO, L"串号", true},           {CVelBillEditDLg::IDS_SECUNIT, L"计价单位", true},
    {CVelBillEditDLg::IDS_SECCOUNT, L"计价数量", true},  {CVelBillEditDLg::IDS_SECPRICE, L"计价单价", true},
    {CVelBillEditDLg::IDS_SECAMOUNT, L"计价金额", true}, {CVelBillEditDLg::IDS_ADDAMT, L"充值", true},
    {CVelBillEditDLg::IDS_FREEAMT, L"赠送", true},       {CVelBillEditDLg::IDS_STARTDATE, L"开始日期", true},
    {CVelBillEditDLg::IDS_ENDDATE, L"结束日期", true},   {CVelBillEditDLg::IDS_DEDUCT, L"短码", true},
    {CVelBillEditDLg::IDS_POS, L"当前所在单据行是：", false},
};

// Gives an empty string for a control that has no window yet, so the readers need no check of
// their own.
CString Text(const CWnd& w)
{
    CString s;
    if (w.m_hWnd) w.GetWindowText(s);
    return s;
}

void Show(CWnd& w, bool show)
{
    if (w.m_hWnd) w.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Negative sizes are cut to zero because Layout subtracts fixed label widths from a share of the
// client width. With a share of 17 pixels, the 55 pixel label would leave a field of -38.
void Place(CWnd& w, int x, int y, int cx, int cy)
{
    if (w.m_hWnd) w.MoveWindow(x, y, std::max(0, cx), std::max(0, cy));
}

// The cast is there because the picker's GetTime cannot be called on a const object.
CString DateOf(const CVelDateTime& d)
{
    COleDateTime t;
    const_cast<CVelDateTime&>(d).GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

} // namespace

// Price, rate and count react to EN_CHANGE, which an edit also sends when code writes its text.
// Discount price and amount react when the focus leaves them, so the handlers can write those two
// without setting off another calculation.
CVelBillEditDLg::CVelBillEditDLg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelSelectWnd::MSG_PICK, &CVelBillEditDLg::OnPick);
    MapMessage(CVelSelectWnd::MSG_ADD, &CVelBillEditDLg::OnSelectorAdd);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CVelBillEditDLg::OnNumberLeft);
    MapCommand(IDC_ADD, &CVelBillEditDLg::OnAddItem);
    MapCommand(IDC_NEWLINE, &CVelBillEditDLg::OnNewLine);
    MapCommand(IDC_PREV, &CVelBillEditDLg::OnPrev);
    MapCommand(IDC_NEXT, &CVelBillEditDLg::OnNext);
    MapCommand(IDC_COLLAPSE, &CVelBillEditDLg::OnCollapse);
    MapCommand(IDC_CONTINUE, &CVelBillEditDLg::OnContinuous);
    MapControl(EN_CHANGE, IDC_PRICE, &CVelBillEditDLg::OnPriceChanged);
    MapControl(EN_CHANGE, IDC_RATE, &CVelBillEditDLg::OnRateChanged);
    MapControl(EN_CHANGE, IDC_COUNT, &CVelBillEditDLg::OnCountChanged);
    MapControl(EN_KILLFOCUS, IDC_SNO, &CVelBillEditDLg::OnSerialLeft);
}

// The caption objects are created with new in OnInitDialog and owned through m_labels; the other
// controls are members.
CVelBillEditDLg::~CVelBillEditDLg()
{
    for (CVelStatic* l : m_labels) delete l;
}

// Most of the rectangles here are mere placeholders, since Layout moves the controls later. A
// control that OnInitDialog subclasses has to be listed here first; the selectors and date pickers
// are absent because they are created there by hand.
DialogTemplate CVelBillEditDLg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 760, 160);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const DWORD edit = vis | WS_TABSTOP | ES_AUTOHSCROLL;
    t.items.push_back({L"STATIC", L"", IDC_PROP, CRect(30, 5, 700, 20), vis});
    for (const LabelDef& l : kVelBillEditDLgLabels) t.items.push_back({L"STATIC", l.text, l.id, CRect(0, 0, 30, 16), vis});
    for (int i = 0; i < 8; ++i) {
        CString s;
        s.Format(L"SKU%d", i + 1);
        // Created without WS_VISIBLE, as are the edits below: ShowSKUFields brings up just as many
        // pairs as the product has attributes.
        t.items.push_back({L"STATIC", s, kSkuLabels[i], CRect(0, 0, 60, 16), WS_CHILD});
        t.items.push_back({L"EDIT", L"", kSkuEdits[i], CRect(0, 0, 60, 23), WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL,
                           WS_EX_CLIENTEDGE});
    }
    for (UINT id : {IDC_COUNT, IDC_PRICE, IDC_RATE, IDC_DISCPRICE, IDC_AMOUNT, IDC_COST, IDC_BONUS, IDC_SECCOUNT,
                    IDC_SECPRICE, IDC_SECAMOUNT, IDC_ADDAMT, IDC_FREEAMT, IDC_DEDUCT})
        t.items.push_back({L"EDIT", L"", id, CRect(0, 0, 60, 23), edit | ES_RIGHT});
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(0, 0, 60, 23), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"EDIT", L"", IDC_SNO, CRect(0, 0, 60, 23), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"...", IDC_SNOBTN, CRect(0, 0, 25, 23), vis});
    t.items.push_back({L"BUTTON", L"", IDC_PREV, CRect(0, 0, 28, 26), vis});
    t.items.push_back({L"BUTTON", L"1/1", IDC_POS, CRect(0, 0, 40, 26), vis});
    t.items.push_back({L"BUTTON", L"", IDC_NEXT, CRect(0, 0, 28, 26), vis});
    t.items.push_back({L"BUTTON", L"添加(F5)", IDC_ADD, CRect(0, 0, 80, 24), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"新增一行", IDC_NEWLINE, CRect(0, 0, 80, 23), WS_CHILD | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"连续添加", IDC_CONTINUE, CRect(0, 0, 80, 18), vis | BS_AUTOCHECKBOX});
    t.items.push_back({L"BUTTON", L"收起(&C)", IDC_COLLAPSE, CRect(0, 0, 60, 23), WS_CHILD});
    return t;
}

// Attaches the control objects, sets their number formats, creates the selectors and pickers, and
// lays out once at the end, when the controls exist. Returning FALSE keeps the dialog manager from
// moving the focus into the panel.
BOOL CVelBillEditDLg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_strSoftVer = CUtil::GetMemoryValue(L"_VELSOFTVER");
    m_back.CreateSolidBrush(kBack);
    m_prop.SubclassDlgItem(IDC_PROP, this);
    m_prop.SetFontSize(11, 0, 0, 0);
    m_prop.SetTextColor(RGB(201, 93, 55));
    for (const LabelDef& l : kVelBillEditDLgLabels) {
        // The object must be a CVelStatic that stays attached to the window: ShowSnoRow,
        // ShowCardRow and ShowSKUFields cast the result of GetDlgItem back to that type to change
        // the caption.
        auto* s = new CVelStatic;
        s->SubclassDlgItem(l.id, this);
        if (l.grey) s->SetTextColor(kGreyLabel);
        m_labels.push_back(s);
    }
    for (int i = 0; i < 8; ++i) {
        auto* s = new CVelStatic;
        s->SubclassDlgItem(kSkuLabels[i], this);
        s->SetTextColor(kGreyLabel);
        m_labels.push_back(s);
        m_skuEdit[i].SubclassDlgItem(kSkuEdits[i], this);
    }
    const struct {
        CVelNumberEdit* e;
        UINT id;
    } numbers[] = {{&m_count, IDC_COUNT},       {&m_price, IDC_PRICE},       {&m_rate, IDC_RATE},
                   {&m_discPrice, IDC_DISCPRICE}, {&m_amount, IDC_AMOUNT},   {&m_cost, IDC_COST},
                   {&m_bonus, IDC_BONUS},       {&m_secCount, IDC_SECCOUNT}, {&m_secPrice, IDC_SECPRICE},
                   {&m_secAmount, IDC_SECAMOUNT}, {&m_addAmt, IDC_ADDAMT},   {&m_freeAmt, IDC_FREEAMT},
                   {&m_deduct, IDC_DEDUCT}};
    for (const auto& n : numbers) n.e->SubclassDlgItem(n.id, this);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_sno.SubclassDlgItem(IDC_SNO, this);
    for (CVelNumberEdit* e : {&m_price, &m_discPrice, &m_cost, &m_bonus}) e->SetPositiveNumber(1);
    for (CVelNumberEdit* e : {&m_price, &m_bonus, &m_count}) e->SetEnableCale(1);
    // Counts and the deduct count share one configured precision, price and discount price
    // another. The other money fields and the rate get two digits.
    const auto countDot = static_cast<unsigned>(CUtil::GetCountDecimalDot());
    const auto priceDot = static_cast<unsigned>(CUtil::GetPriceDecimalDot());
    m_count.SetDecimalDigits(countDot);
    m_deduct.SetDecimalDigits(countDot);
    m_price.SetDecimalDigits(priceDot);
    m_discPrice.SetDecimalDigits(priceDot);
    for (CVelNumberEdit* e : {&m_cost, &m_bonus, &m_rate, &m_amount, &m_secAmount}) e->SetDecimalDigits(2);
    const CString bk = L"\\images\\editpanel\\edit.png", bkOn = L"\\images\\editpanel\\edit_on.png";
    for (CVelNumberEdit* e : {&m_discPrice, &m_count, &m_rate, &m_price, &m_amount}) e->SetBkImage(bk, bkOn);

    m_prod.Create(this, IDC_PROD, 1, 0);
    m_prod.SetEnableAdd(1);
    m_prod.SetBkImage(bk, bkOn);
    m_unit.Create(this, IDC_UNIT, 7, 1);
    m_unit.SetEditEnable(0);
    m_unit.SetListHeight(150);
    m_unit.SetBkImage(bk, bkOn);
    m_secUnit.Create(this, IDC_SECUNIT, 7, 1);
    m_secUnit.SetEditEnable(0);
    m_secUnit.SetListHeight(150);
    // Has to follow m_prod.Create, because RefreshProdList returns at once while the selector has
    // no window.
    RefreshProdList();

    // Created hidden; ShowCardRow shows them for card products.
    m_start.Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, 100, 23), this, IDC_STARTDATE);
    m_end.Create(WS_CHILD | WS_TABSTOP, CRect(0, 0, 100, 23), this, IDC_ENDDATE);
    // ShowCardRow reads m_start as the start date of a new card, so the picker needs a value
    // before the first line is shown.
    m_start.SetTime(COleDateTime::GetCurrentTime());
    m_end.SetTime(COleDateTime::GetCurrentTime());

    m_snoBtn.SubclassDlgItem(IDC_SNOBTN, this);
    m_prev.SubclassDlgItem(IDC_PREV, this);
    m_prev.SetBackgroundImage(L"\\images\\btn\\public\\l_normal.png", L"\\images\\btn\\public\\l_press.png",
                              L"\\images\\btn\\public\\l_down.png");
    m_next.SubclassDlgItem(IDC_NEXT, this);
    m_next.SetBackgroundImage(L"\\images\\btn\\public\\r_normal.png", L"\\images\\btn\\public\\r_press.png",
                              L"\\images\\btn\\public\\r_down.png");
    m_pos.SubclassDlgItem(IDC_POS, this);
    m_pos.SetStaticMode();
    m_add.SubclassDlgItem(IDC_ADD, this);
    m_add.SetRedBtn(1);
    m_newLine.SubclassDlgItem(IDC_NEWLINE, this);
    m_collapse.SubclassDlgItem(IDC_COLLAPSE, this);
    m_continue.SubclassDlgItem(IDC_CONTINUE, this);
    m_continue.SetBackColor(kBack);
    // The user's last choice, which OnContinuous writes back under the same key. OnAddItem uses it
    // to decide whether the panel stays open after an add.
    m_continue.SetCheck(CUtil::GetVelClientINIVal(L"BILLSETTING", L"ADDCONTINUATION", L"0") == L"1" ? 1 : 0);

    // The rows of particular kinds start hidden.
    ShowSKUFields(false);
    ShowSnoRow(false);
    ShowSecUnitRow(false);
    ShowCardRow(false);
    ShowDeductCountRow(false);
    Layout();
    return FALSE;
}

// Knows the number fields alone. Its default is the count, so IDC_COUNT and an id that is not
// listed both end there; the remark and serial edits are not reachable this way.
CVelNumberEdit& CVelBillEditDLg::Edit(UINT nID)
{
    switch (nID) {
    case IDC_PRICE: return m_price;
    case IDC_RATE: return m_rate;
    case IDC_DISCPRICE: return m_discPrice;
    case IDC_AMOUNT: return m_amount;
    case IDC_COST: return m_cost;
    case IDC_BONUS: return m_bonus;
    case IDC_SECCOUNT: return m_secCount;
    case IDC_SECPRICE: return m_secPrice;
    case IDC_SECAMOUNT: return m_secAmount;
    case IDC_ADDAMT: return m_addAmt;
    case IDC_FREEAMT: return m_freeAmt;
    case IDC_DEDUCT: return m_deduct;
    default: return m_count;
    }
}

// Gives an empty string when the panel has no control with that id.
CString CVelBillEditDLg::LabelText(UINT nID) const
{
    const CWnd* w = GetDlgItem(nID);
    return w ? Text(*w) : CString();
}

// Reads what the control shows at this moment, not m_line, which is brought up to date from most
// fields only in OnAddItem.
double CVelBillEditDLg::Field(UINT nID) { return Num(Text(Edit(nID))); }

// ---- owner interface ----

void CVelBillEditDLg::SetItemData(int nItem, CString strName, std::vector<CString> fields)
{
    m_nCurItem = nItem;
    // A refused record is logged and the method carries on with what m_line then holds.
    if (!m_line.Load(strName, fields)) {
        CString msg;
        msg.Format(L"CVelBillEditDLg::SetItemData: a line of %d fields is refused", static_cast<int>(fields.size()));
        CSuperLog::WriteLog(msg, CSuperLog::enLogInfoNormal, true);
    }
    // The condition groups as (no name or no content) ? 1 : 0. A line the owner passes under a
    // name but without SaleContent therefore counts as new too, which turns on the default values
    // and the add buttons.
    m_bNewItem = strName.IsEmpty() || m_line.Get("SaleContent").IsEmpty() ? 1 : 0;
    LayoutAddButtons();
    ShowItemData();
}

// The count is stored before the window check, so the owner may set it before the panel exists.
// The index is zero based: index 1 of 5 lines shows as "2/5", and with a count of 0 the total is
// left out.
void CVelBillEditDLg::SetItemCount(int nCount)
{
    m_nItemCount = nCount;
    if (!m_hWnd) return;
    CString pos;
    if (nCount > 0) pos.Format(L"%d/%d", m_nCurItem + 1, nCount);
    else pos.Format(L"%d", m_nCurItem + 1);
    m_pos.SetWindowTextW(pos);
}

// A new line sits one past the last: with 3 lines its index is 3. An empty name and no fields make
// SetItemData treat it as new.
void CVelBillEditDLg::AddNewItem()
{
    m_nCurItem = m_nItemCount;
    SetItemData(m_nCurItem, CString(), {});
    SetTimer(TIMER_RETURN_TIP, 500, nullptr);
}

// Keeps the rows in m_prodRows and gives them to the selector. It is called again after a product
// was created from the panel, so that the new one can be picked.
void CVelBillEditDLg::RefreshProdList()
{
    if (!m_prod.m_hWnd) return;
    m_prodRows.RemoveAll();
    CVelGetSelData::GetProdList(&CDBAdapter::GetInstance()->m_db, m_prodRows);
    m_prod.SetListData(m_prodRows);
}

// Wraps a message in a record and passes it to the parent as MSG_RELAY. SendMessage returns after
// the parent has handled it, which is what lets the record live on the stack and lets callers pass
// pointers to local strings; posting would leave them dangling. The initialiser follows the member
// order of the struct: lParam, wParam, message.
LRESULT CVelBillEditDLg::ToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    tagEditPanelRelay rec{lParam, wParam, message, nullptr};
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(MSG_RELAY, 0, reinterpret_cast<LPARAM>(&rec)) : 0;
}

// Goes straight to the parent rather than through the MSG_RELAY wrapper.
void CVelBillEditDLg::Usage(const wchar_t* code)
{
    if (CWnd* parent = GetParent()) parent->SendMessage(MSG_USAGE, reinterpret_cast<WPARAM>(code), 0);
}

void CVelBillEditDLg::ClosePanel()
{
    if (CWnd* parent = GetParent()) parent->SendMessage(MSG_CLOSE, 0, 0);
}

void CVelBillEditDLg::Tip(const CString& text, int cx) { ShowToolTips(text, this, 96, 0, 0, 1000, cx, 32); }

// The offsets count from the top left corner of the control in screen coordinates.
void CVelBillEditDLg::PopupAt(CWnd& at, int dx, int dy, const CString& text, const wchar_t* code, int ms)
{
    CRect rc;
    at.GetWindowRect(&rc);
    ShowPopupTips(text, this, rc.left + dx, rc.top + dy, ARROW_BOTTOM_LEFT, code, ms);
}

// ---- showing the line ----

void CVelBillEditDLg::LoadItemSKUValues(CBillLine& line, const CString& prodID, const CString& itemID) const
{
    // Without both ids there is no item to read from, and the line keeps the values it has.
    if (prodID.IsEmpty() || itemID.IsEmpty()) return;
    const CString item = CVelDataCommon::GetProdItemByID(itemID);
    // A line whose item has no text keeps the values typed on it.
    if (item.IsEmpty()) return;
    // The position in the SKUVAL list picks the key. With "Colour|Size", the Colour value goes to
    // SKUVal0 and the Size value to SKUVal1, while SKUVal2 to SKUVal7 stay as they were. Names
    // past the eighth are ignored.
    CStringArray names;
    CUtil::splitString(CUtil::GetMemoryValue(L"SKUVAL"), '|', names);
    for (int i = 0; i < 8 && i < names.GetSize(); ++i) {
        CString key;
        key.Format(L"SKUVal%d", i);
        line[key.ToUtf8()] = CUtil::GetSKUValBySKUName(names[i], item);
    }
}

// Rebuilds the panel from m_line: it hides the special rows, loads units, picks the kind row, asks
// the owner for a new height if needed, lays out, then fills the controls. The fill comes last
// because the steps before it still write defaults into m_line.
void CVelBillEditDLg::ShowItemData()
{
    if (!m_hWnd) return;
    // The special rows are hidden first since ShowKindRows below shows the one that fits and does
    // not hide the rest.
    ShowSKUFields(false);
    LoadItemSKUValues(m_line, m_line.Get("ProdID"), m_line.Get("ProdItemID"));
    ShowSnoRow(false);
    ShowSecUnitRow(false);
    ShowCardRow(false);
    ShowDeductCountRow(false);
    m_price.EnableWindow(TRUE);

    // Units of the product, or every unit for a line without one.
    CStringArray rows;
    // A copy of the full rows stays here so that OnPick can find the rate and price behind a unit
    // name.
    m_unitRows.clear();
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    if (m_line.HasProduct()) {
        CVelGetSelData::GetProdMultiUnitList(db, rows, m_line.Get("ProdID"), m_line.Get("ProdItemID"));
    } else {
        CVelGetSelData::GetProdUnitList(db, rows);
    }
    for (int i = 0; i < rows.GetSize(); ++i) m_unitRows.push_back(rows[i]);
    m_unit.SetListData(rows);
    // A new line starts with the first unit of its product and that unit's price. An existing line
    // skips this and keeps the price stored with it.
    if (m_line.HasProduct() && m_bNewItem && !m_unitRows.empty()) UpdateProdPrice(m_unitRows.front());

    const int oldHeight = m_nHeight;
    ShowKindRows();
    if (m_nHeight != oldHeight) {
        // The flag is up just while the owner handles MSG_HEIGHT, which is a synchronous call.
        // Layout follows it, so the controls are placed for the size the panel then has.
        m_bHeightChanged = 1;
        ToOwner(MSG_HEIGHT, 1, 0);
        m_bHeightChanged = 0;
    }
    Layout();

    // The change rules fire while count, rate and price are written; the
    // discount price and amount come after them and so end as the line's.
    m_prop.SetWindowTextW(m_line.Get("SaleProperty"));
    m_prod.SetWindowTextW(m_line.Get("SaleContent"));
    m_unit.SetWindowTextW(m_line.Get("SaleShowUnit"));
    m_count.SetWindowTextW(m_line.Get("SaleShowCount"));
    m_rate.SetWindowTextW(m_line.Get("SaleDiscountRate"));
    m_price.SetWindowTextW(m_line.Get("SaleShowPrice"));
    m_discPrice.SetWindowTextW(m_line.Get("SaleDiscountPrice"));
    m_amount.SetWindowTextW(m_line.Get("SaleAmount"));
    m_remark.SetWindowTextW(m_line.Get("Remark"));
    m_cost.SetWindowTextW(m_line.Get("SaleCost"));
    m_bonus.SetWindowTextW(m_line.Get("Bonus"));
    m_sno.SetWindowTextW(m_line.Get("SNO"));
    // Hidden edits are filled as well, because OnAddItem reads the eight of them back whether they
    // are shown or not. Left unfilled, they would pass an earlier line's values into this one. The
    // same goes for the second-unit, card and deduct fields below.
    for (int i = 0; i < 8; ++i) m_skuEdit[i].SetWindowTextW(m_line.Get("SKUVal" + std::to_string(i)));
    CStringArray sec;
    // The name goes into the first two fields, as the selector hands a row back with the name in
    // field 1.
    sec.Add(m_line.Get("SecUnitName") + L"|" + m_line.Get("SecUnitName") + L"||");
    m_secUnit.SetListData(sec);
    m_secUnit.SetWindowTextW(m_line.Get("SecUnitName"));
    m_secCount.SetWindowTextW(m_line.Get("SecCount"));
    m_secPrice.SetWindowTextW(m_line.Get("SecPrice"));
    m_addAmt.SetWindowTextW(m_line.Get("AddAmount"));
    m_freeAmt.SetWindowTextW(m_line.Get("FreeAmount"));
    // This control carries LeaveAmount, and OnAddItem reads it back into the same key.
    m_secAmount.SetWindowTextW(m_line.Get("LeaveAmount"));
    m_start.SetTime(CUtil::CString2COleDateTime(m_line.Get("StartDate")));
    m_end.SetTime(CUtil::CString2COleDateTime(m_line.Get("EndDate")));
    // Writing the count above has already put a computed value into the deduct field. For a new
    // line that result is wanted; for a stored one the saved DeductCount must overwrite it.
    if (m_bDeductCount && m_bNewItem) OnCountChanged();
    else m_deduct.SetWindowTextW(CountText(Num(m_line.Get("DeductCount"))));
    // The count has not changed; the call refreshes the position text for the current index.
    SetItemCount(m_nItemCount);
    Invalidate();
}

// Decides which extra row the line gets. ChooseKind weighs the product flags, the number of named
// attributes, the deduct setting and the order mode; its kind and height are then shared with
// Layout and OnPaint.
void CVelBillEditDLg::ShowKindRows()
{
    const int flags = m_line.Flags();
    CString attrs;
    // Counts the names that are not empty, so "A||B" gives 2. A failing query leaves it at 0.
    int names = 0;
    if (m_line.HasProduct() && (flags & kFlagSkuAttrs)) {
        try {
            attrs = CDBAdapter::GetInstance()->GetSKUValue(m_line.Get("ProdID"), 2);
        } catch (CppSQLite3Exception&) {
        }
        CStringArray parts;
        CUtil::splitString(attrs, '|', parts);
        for (int i = 0; i < parts.GetSize(); ++i)
            if (!parts[i].IsEmpty()) ++names;
    }
    const bool deductOn = CUtil::GetMemoryValue(L"SALEDEDUCTCOUNT") == L"1";
    const KindChoice k = ChooseKind(flags, m_line.HasProduct(), names, deductOn, m_bOrderMode != 0);
    m_kind = k.kind;
    m_nHeight = k.height;
    switch (m_kind) {
    case LineKind::SkuAttrs: ShowSKUFields(true); break;
    case LineKind::Serials: ShowSnoRow(true); break;
    case LineKind::SecUnit: ShowSecUnitRow(true); break;
    case LineKind::Card: ShowCardRow(true); break;
    case LineKind::DeductCount: ShowDeductCountRow(true); break;
    case LineKind::Plain: break;
    }
}

// Hides the eight pairs first, then fills them from the left. Empty names are skipped and take no
// slot: "A||B" shows A in slot 0 and B in slot 1. Without a product, or when the query fails, the
// pairs stay hidden.
void CVelBillEditDLg::ShowSKUFields(bool show)
{
    for (int i = 0; i < 8; ++i) {
        Show(*GetDlgItem(kSkuLabels[i]), false);
        Show(m_skuEdit[i], false);
    }
    if (!show || m_line.Get("ProdID").IsEmpty()) return;
    CString attrs;
    try {
        attrs = CDBAdapter::GetInstance()->GetSKUValue(m_line.Get("ProdID"), 2);
    } catch (CppSQLite3Exception&) {
        return;
    }
    CStringArray names;
    CUtil::splitString(attrs, '|', names);
    int shown = 0;
    for (int i = 0; i < names.GetSize() && shown < 8; ++i) {
        if (names[i].IsEmpty()) continue;
        CWnd* label = GetDlgItem(kSkuLabels[shown]);
        static_cast<CVelStatic*>(label)->SetWindowTextW(names[i]);
        Show(*label, true);
        Show(m_skuEdit[shown], true);
        ++shown;
    }
}

// Puts the caption back to the serial text each time, because ShowCardRow uses the same label for
// the card number.
void CVelBillEditDLg::ShowSnoRow(bool show)
{
    static_cast<CVelStatic*>(GetDlgItem(IDS_SNO))->SetWindowTextW(L"串号");
    Show(*GetDlgItem(IDS_SNO), show);
    Show(m_sno, show);
    Show(m_snoBtn, show);
    if (show && m_bNewItem) {
        // The count goes into m_line and not just into the control, since ShowItemData later fills
        // the control from SaleShowCount.
        m_line["SaleCount"] = m_line["SaleShowCount"] = CountText(1);
        m_count.SetWindowTextW(CountText(1));
    }
}

// On a new line the price is locked, because OnNumberLeft derives it from the second count and
// second price. On an existing line, or when the row is hidden, the price can be typed.
void CVelBillEditDLg::ShowSecUnitRow(bool show)
{
    for (UINT id : {IDS_SECCOUNT, IDS_SECPRICE, IDS_SECUNIT, IDS_SECAMOUNT}) Show(*GetDlgItem(id), show);
    Show(m_secCount, show);
    Show(m_secPrice, show);
    Show(m_secAmount, show);
    Show(m_secUnit, show);
    if (show && m_bNewItem) {
        m_price.EnableWindow(FALSE);
        if (!m_line.Get("ProdID").IsEmpty()) {
            CString name, price;
            // Fills both the second unit's name and its price; they go into m_line and reach the
            // controls when ShowItemData writes them.
            CVelDataCommon::GetProdSecPrice(m_line.Get("ProdID"), name, price);
            m_line["SecUnitName"] = name;
            m_line["SecPrice"] = price;
        }
    } else {
        m_price.EnableWindow(TRUE);
    }
}

// The number field and its button are shared with the serial row, so a call with false after
// ShowSnoRow(true) would hide them again. ShowItemData therefore does the hiding before
// ShowKindRows shows a row.
void CVelBillEditDLg::ShowCardRow(bool show)
{
    for (UINT id : {IDS_ADDAMT, IDS_FREEAMT, IDS_STARTDATE, IDS_ENDDATE, IDS_SNO}) Show(*GetDlgItem(id), show);
    Show(m_addAmt, show);
    Show(m_freeAmt, show);
    Show(m_start, show);
    Show(m_end, show);
    Show(m_sno, show);
    Show(m_snoBtn, show);
    if (!show) return;
    static_cast<CVelStatic*>(GetDlgItem(IDS_SNO))->SetWindowTextW(L"卡号");
    const int flags = m_line.Flags();
    if (m_bNewItem) {
        CString settings;
        try {
            settings = CDBAdapter::GetInstance()->GetSKUValue(m_line.Get("ProdID"), 3);
        } catch (CppSQLite3Exception&) {
        }
        CStringArray f;
        // Needs three fields: the count, the days and the value. From "10|365|500.00" a count card
        // takes 10, a value card takes 500.00, and 365 days fix the end date. With fewer fields
        // the line keeps its own values.
        if (CUtil::splitString(settings, '|', f) > 2) {
            if (flags & kFlagCountCard) m_line["AddAmount"] = f[0];
            else if (flags & kFlagValueCard) m_line["AddAmount"] = f[2];
            m_line["FreeAmount"] = L"0.00";
            // An empty or non-numeric field gives 0 days.
            m_nCardDays = f[1].IsEmpty() ? 0 : static_cast<int>(std::wcstol(f[1].GetString(), nullptr, 10));
            const CString start = DateOf(m_start);
            m_line["StartDate"] = start;
            m_line["EndDate"] = CardEndDate(start, m_nCardDays);
        }
    }
    CVelStatic* addLabel = static_cast<CVelStatic*>(GetDlgItem(IDS_ADDAMT));
    // The first flag that matches wins, so a product marked as both count and value card is
    // handled as a count card. Counts are shown without decimals, values with two.
    if (flags & kFlagCountCard) {
        addLabel->SetWindowTextW(L"次数");
        for (CVelNumberEdit* e : {&m_addAmt, &m_freeAmt, &m_secAmount}) e->SetDecimalDigits(0);
        // The rounded text goes back into m_line, from which ShowItemData fills the fields
        // afterwards.
        m_line["AddAmount"] = CUtil::GetFormatString(Num(m_line["AddAmount"]), 0, 0);
        m_line["FreeAmount"] = CUtil::GetFormatString(Num(m_line["FreeAmount"]), 0, 0);
    } else if (flags & kFlagValueCard) {
        addLabel->SetWindowTextW(L"充值");
        for (CVelNumberEdit* e : {&m_addAmt, &m_freeAmt, &m_secAmount}) e->SetDecimalDigits(2);
        m_line["AddAmount"] = MoneyText(Num(m_line["AddAmount"]));
        m_line["FreeAmount"] = MoneyText(Num(m_line["FreeAmount"]));
    } else if (flags & kFlagPeriodCard) {
        // A period card is described by its dates, so the amount fields shown above are hidden
        // again.
        for (UINT id : {IDS_ADDAMT, IDS_FREEAMT, IDS_SECAMOUNT}) Show(*GetDlgItem(id), false);
        for (CVelNumberEdit* e : {&m_addAmt, &m_freeAmt, &m_secAmount}) Show(*e, false);
    }
}

void CVelBillEditDLg::ShowDeductCountRow(bool show)
{
    // Must be set before OnCountChanged runs, as that method fills the deduct field only while the
    // flag is up.
    m_bDeductCount = show ? 1 : 0;
    Show(*GetDlgItem(IDS_DEDUCT), show);
    Show(m_deduct, show);
    if (show) OnCountChanged();
}

// Two buttons tied to the bottom right corner. In a client area 700 wide, the add button spans 506
// to 586 and its neighbour 596 to 676. A new line has the keep-adding box beside it, an existing
// line the new-line button, and the add button's caption changes to match.
void CVelBillEditDLg::LayoutAddButtons()
{
    if (!m_add.m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    if (m_bNewItem) {
        Place(m_continue, rc.right - 104, rc.bottom - 23, 80, 18);
        Show(m_continue, true);
        Show(m_newLine, false);
        Place(m_add, rc.right - 194, rc.bottom - 26, 80, 24);
        m_add.SetWindowTextW(L"添加行 F5");
    } else {
        Place(m_newLine, rc.right - 104, rc.bottom - 23, 80, 23);
        Show(m_newLine, true);
        Show(m_continue, false);
        Place(m_add, rc.right - 194, rc.bottom - 23, 80, 23);
        m_add.SetWindowTextW(L"保存修改 F5");
    }
}

// Sizes can arrive before OnInitDialog has attached the buttons, and a minimised window has no
// useful client area; both are ignored.
void CVelBillEditDLg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_add.m_hWnd || nType == SIZE_MINIMIZED) return;
    Layout();
}

// Places the controls from the client size, m_kind and m_nHeight, so it has to run after
// ShowKindRows has set the last two. Controls of hidden rows are moved as well; several rows share
// the same places and their visibility tells them apart.
void CVelBillEditDLg::Layout()
{
    if (!m_add.m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    // A small margin keeps the labels off the panel's edge.
    const int L = rc.left + 6, T = rc.top, R = rc.right - 6, W = rc.Width() - 12;
    // c is the column of the main rows, h that of the extra rows. At a client width of 760, W is
    // 748, c is 182 and h is 179. The count field then starts at 602, is 152 wide and ends at 754,
    // exactly on R.
    const int c = (W - 20) / 4, h = (W - 32) / 4;
    auto label = [this](UINT id, int x, int y, int w) { Place(*GetDlgItem(id), x, y + 2, w, 16); };
    auto field = [](CWnd& w, int x, int y, int cx) { Place(w, x, y, cx, 23); };

    Place(m_prop, L + 30, T + 5, W - 45, 15);
    int y = T + 26;
    label(IDS_PROD, L, y, 30);
    field(m_prod, L + 30, y, 2 * c - 30);
    label(IDS_UNIT, L + 2 * c + 10, y, 30);
    field(m_unit, L + 2 * c + 40, y, c - 30);
    label(IDS_COUNT, L + 3 * c + 20, y, 30);
    field(m_count, L + 3 * c + 50, y, c - 30);

    // The tops of the two extra rows; the 29 pixel step leaves 6 pixels between fields 23 high.
    const int y1 = T + 60, y2 = T + 89;
    // Second-unit row.
    label(IDS_SECUNIT, L + 15, y1, 55);
    field(m_secUnit, L + 70, y1, h - 55);
    label(IDS_SECCOUNT, L + h + 15, y1, 50);
    field(m_secCount, L + h + 65, y1, h - 50);
    label(IDS_SECPRICE, L + 2 * h + 20, y1, 50);
    field(m_secPrice, L + 2 * h + 70, y1, h - 50);
    label(IDS_SECAMOUNT, L + 3 * h + 25, y1, 50);
    field(m_secAmount, L + 3 * h + 75, y1, h - 50);
    // Serial row, or the card number beside the start date.
    if (m_kind == LineKind::Card) {
        // For a card the number moves right to make room for the start date. At a width of 760,
        // its caption starts at 230 and its field runs from 260 to 726, where the button begins.
        const int x = L + (W - 32) / 4 + 45;
        label(IDS_SNO, x, y1, 30);
        field(m_sno, x + 30, y1, R - 28 - (x + 30));
    } else {
        label(IDS_SNO, L + 15, y1, 30);
        field(m_sno, L + 45, y1, R - 28 - (L + 45));
    }
    Place(m_snoBtn, R - 28, y1, 25, 23);
    // Card rows.
    label(IDS_STARTDATE, L + 15, y1, 50);
    field(m_start, L + 65, y1, h - 20);
    label(IDS_ENDDATE, L + 15, y2, 50);
    field(m_end, L + 65, y2, h - 20);
    label(IDS_ADDAMT, L + h + 45, y2, 30);
    field(m_addAmt, L + h + 75, y2, h - 40);
    label(IDS_FREEAMT, L + 2 * h + 35, y2, 30);
    field(m_freeAmt, L + 2 * h + 65, y2, h - 40);
    // Attribute rows, four a row.
    const int f = h - 58;
    // The first four slots go on the upper row and the last four below, in the same columns.
    for (int i = 0; i < 8; ++i) {
        const int yy = i < 4 ? y1 : y2;
        const int x = L + 15 + (i % 4) * (f + 60);
        Place(*GetDlgItem(kSkuLabels[i]), x, yy + 2, 60, 16);
        // A framed edit stops short of the next attribute's name.
        field(m_skuEdit[i], x + 60, yy, f - 8);
    }
    // Deduct count.
    label(IDS_DEDUCT, L + 15, y1, 50);
    field(m_deduct, L + 65, y1, h - 20);

    // Top of the price row, pushed down to clear the extra row: 55 for a plain line, 94 below
    // serials or a second unit, 126 below the two rows of a card. The remark and the navigation
    // buttons follow from it.
    int py = T + 55;
    switch (m_kind) {
    case LineKind::Serials:
    case LineKind::SecUnit: py = T + 94; break;
    case LineKind::DeductCount: py = T + 97; break;
    case LineKind::Card: py = T + 126; break;
    case LineKind::SkuAttrs: py = m_nHeight == 230 ? T + 126 : T + 55; break;
    case LineKind::Plain: break;
    }
    // With this setting on, cost and bonus stand in the two places where price and rate otherwise
    // are; card lines keep price and rate. The unused pair must be hidden, as both would be drawn
    // on one spot.
    const bool costInput = CUtil::GetMemoryValue(L"SALECOSTINPUTSET") == L"1" && m_kind != LineKind::Card;
    const UINT l1 = costInput ? IDS_COST : IDS_PRICE, l2 = costInput ? IDS_BONUS : IDS_RATE;
    CVelNumberEdit& f1 = costInput ? m_cost : m_price;
    CVelNumberEdit& f2 = costInput ? m_bonus : m_rate;
    for (UINT id : {IDS_COST, IDS_BONUS, IDS_PRICE, IDS_RATE}) Show(*GetDlgItem(id), id == l1 || id == l2);
    Show(m_cost, costInput);
    Show(m_bonus, costInput);
    Show(m_price, !costInput);
    Show(m_rate, !costInput);
    label(l1, L, py, 30);
    field(f1, L + 30, py, c - 30);
    label(l2, L + c, py, 60);
    field(f2, L + c + 60, py, c - 60);
    label(IDS_DISCPRICE, L + 2 * c, py, 40);
    field(m_discPrice, L + 2 * c + 40, py, c - 30);
    label(IDS_AMOUNT, L + 3 * c + 20, py, 30);
    field(m_amount, L + 3 * c + 50, py, c - 30);
    label(IDS_REMARK, L, py + 29, 30);
    field(m_remark, L + 30, py + 29, 4 * c - 10);
    const int by = py + 55;
    Place(*GetDlgItem(IDS_POS), L + 5, by + 5, 110, 14);
    Place(m_prev, L + 115, by, 28, 26);
    Place(m_pos, L + 143, by, 40, 26);
    Place(m_next, L + 183, by, 28, 26);
    LayoutAddButtons();
    Invalidate();
}

// Uses the same colour as the m_back brush, so the captions painted through OnCtlColor blend into
// the panel. TRUE tells Windows that the background is done.
BOOL CVelBillEditDLg::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, kBack);
    return TRUE;
}

void CVelBillEditDLg::OnPaint()
{
    // Must be created before the early return below: it validates the update region, and without
    // it Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // 160 is the height of a panel without an extra row, so there is no box to draw.
    if (m_nHeight == 160) return;
    // The panel of the extra rows.
    CRect panel(rc.left + 12, rc.top + 56, rc.right - 1, rc.top + 56 + (m_nHeight == 230 ? 63 : 32));
    // The box reaches from 56 to 119 for two rows and to 88 for one. That encloses the fields,
    // which end at 112 and 83.
    dc.FillSolidRect(&panel, RGB(252, 250, 245));
    CPen pen(PS_SOLID, 1, RGB(221, 210, 190));
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(panel.left, panel.top);
    dc.LineTo(panel.right - 1, panel.top);
    dc.LineTo(panel.right - 1, panel.bottom - 1);
    dc.LineTo(panel.left, panel.bottom - 1);
    dc.LineTo(panel.left, panel.top);
    // The pen is destroyed when the method ends and must not still be selected into the device
    // context then.
    dc.SelectObject(old);
}

HBRUSH CVelBillEditDLg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        // m_back keeps ownership of the brush, so it has to live as long as the panel's captions
        // are painted.
        return static_cast<HBRUSH>(m_back.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// ---- picks ----

LRESULT CVelBillEditDLg::OnPick(WPARAM wParam, LPARAM lParam)
{
    // A null wParam becomes an empty string, which OnProdPicked takes as typed text without a
    // pick.
    const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (static_cast<UINT>(lParam) == IDC_PROD) return OnProdPicked(text);
    if (static_cast<UINT>(lParam) == IDC_UNIT) {
        if (text.IsEmpty()) return 0;
        // The selector hands the row back with the name in field 1.
        CStringArray f;
        CUtil::splitString(text, '|', f);
        // Text without a separator is taken as the name itself.
        const CString name = f.GetSize() > 1 ? f[1] : text;
        for (const CString& row : m_unitRows) {
            CStringArray r;
            CUtil::splitString(row, '|', r);
            if (r.GetSize() && r[0] == name) {
                UpdateProdPrice(row);
                return 0;
            }
        }
        // A name that is not among the rows goes on without rate or price: the coefficient stays,
        // and the price changes just when the customer has one for that unit.
        UpdateProdPrice(name + L"|||");
    }
    return 0;
}

void CVelBillEditDLg::ApplyCustPrice(CBillLine& line)
{
    // Without a customer, or when no price above zero comes back, the line keeps its normal price
    // and rate.
    if (m_strCustName.IsEmpty()) return;
    // Copied first because the lookup may change it; the line takes the new rate only together
    // with a valid price.
    CString rate = line["SaleDiscountRate"];
    const double p = Num(m_bll.GetCustProdPrice(m_strCustName, line["ProdID"], line["ProdItemID"], L"", rate));
    if (p <= 0) return;
    line["SaleDiscountRate"] = rate;
    line["SaleShowPrice"] = line["SalePrice"] = PriceText(p);
    // A price of 200 at a rate of 80 gives a discount price of 160. The amount below is that of a
    // single unit, also 160, since the count is not multiplied in.
    line["SaleDiscountPrice"] = PriceText(p * Num(rate) / 100.0);
    line["SaleAmount"] = MoneyText(Num(line["SaleDiscountPrice"]));
}

// Handles three cases: typed text without a pick, one picked row, and several rows at once. The
// first two stay in the panel for editing; several rows are sent to the owner directly.
LRESULT CVelBillEditDLg::OnProdPicked(const CString& text)
{
    if (text.IsEmpty()) {
        CString typed;
        m_prod.GetWindowTextW(typed);
        if (typed.IsEmpty()) {
            m_line.ClearProduct();
            return 0;
        }
        m_line["SaleContent"] = typed;
        // Typed text that differs from the chosen product's name cuts the line loose from that
        // product, so the line cannot carry one product's id under another name.
        if (m_line.HasProduct() && m_bll.GetProdNameByID(m_line.Get("ProdID")) != typed) {
            m_line.ClearProduct();
            SetTimer(TIMER_FOCUS_COUNT, 150, nullptr);
        }
        ShowItemData();
        // Done after ShowItemData, which has just refilled the unit list.
        if (m_unit.GetItemCount() > 0 && m_line.HasProduct()) m_unit.SetSelItemByIndex(0);
        return 0;
    }
    CStringArray parts;
    CUtil::splitString(text, '~', parts);
    std::vector<CString> rows;
    for (int i = 0; i < parts.GetSize(); ++i)
        if (!parts[i].IsEmpty()) rows.push_back(parts[i]);
    if (rows.size() == 1) {
        // A row that cannot be taken ends the pick here, before prices or controls are touched.
        if (!m_line.TakeProductRow(rows.front())) return 0;
        ApplyCustPrice(m_line);
        ShowItemData();
        SetTimer(TIMER_FOCUS_COUNT, 150, nullptr);
        return 0;
    }
    CWaitCursorScope wait;
    // The picked rows are not at a known position in the bill, so they are sent with index -1.
    m_nCurItem = -1;
    for (const CString& row : rows) {
        CBillLine line;
        // Cards are left out of a multiple pick, because a card line needs its own number, which
        // CheckCardLine asks for in OnAddItem.
        if (!line.TakeProductRow(row) || IsCard(line.Flags())) continue;
        if (line.Flags() & kFlagSkuItems) LoadItemSKUValues(line, line["ProdID"], line["ProdItemID"]);
        ApplyCustPrice(line);
        // SendItemToOwner works on m_line, so the local line must be copied there first. After the
        // loop m_line still holds the last row sent, which ShowItemData then shows.
        m_line = line;
        SendItemToOwner(true);
        // Set again for the next row, as the owner may have moved the index through SetItemData
        // while it handled this one.
        m_nCurItem = -1;
    }
    // Points at the last line of the bill, using the count the owner last gave through
    // SetItemCount.
    m_nCurItem = m_nItemCount - 1;
    ShowItemData();
    ClosePanel();
    SetTimer(TIMER_FOCUS_COUNT, 150, nullptr);
    return 0;
}

// Applies a unit row of name, rate and price. The row's own price comes first, and a customer
// price above zero then replaces it. An empty row changes nothing.
void CVelBillEditDLg::UpdateProdPrice(const CString& unitRow)
{
    if (unitRow.IsEmpty()) return;
    CStringArray f;
    CUtil::splitString(unitRow, '|', f);
    while (f.GetSize() < 4) f.Add(CString());
    const CString name = f[0];
    // Without a product the rate is dropped, so the coefficient is left alone.
    const CString rate = m_line.HasProduct() ? f[1] : CString();
    if (!f[2].IsEmpty()) m_line["SaleShowPrice"] = PriceText(Num(f[2]));
    if (!m_strCustName.IsEmpty()) {
        CString disc = L"100.00";
        // For the base unit, whose rate is 1, the customer price is asked for without a unit name;
        // for other units the name is passed. The discount handed back in disc is not applied to
        // the line.
        const bool baseUnit = !rate.IsEmpty() && Num(rate) == 1.0;
        const double p = Num(m_bll.GetCustProdPrice(m_strCustName, m_line["ProdID"], m_line["ProdItemID"],
                                                    baseUnit ? CString() : name, disc));
        if (p > 0) m_line["SaleShowPrice"] = PriceText(p);
    }
    m_unit.SetWindowTextW(name);
    // Writing the price fires OnPriceChanged, which brings discount price and amount along. When
    // ShowItemData is the caller, it overwrites those fields from m_line afterwards.
    m_price.SetWindowTextW(m_line["SaleShowPrice"]);
    // The number of base units in this unit; OnAddItem converts count and price with it.
    if (!rate.IsEmpty()) m_line["Coffient"] = rate;
}

// The product selector alone offers creation; other selectors get 0.
LRESULT CVelBillEditDLg::OnSelectorAdd(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<UINT>(lParam) != IDC_PROD) return 0;
    CString name;
    m_prod.GetWindowTextW(name);
    (void)wParam;
    RunQuickProduct(name);
    RefreshProdList();
    return 1;
}

// Stops when no callback is set, when it reports failure or when it returns an empty record, and
// the line then stays as it was.
void CVelBillEditDLg::RunQuickProduct(const CString& name)
{
    auto& quick = Seams().quickProd;
    CString record;
    if (!quick || !quick(this, name, record) || record.IsEmpty()) return;
    CVelGetSelData::ClearProdList();
    RefreshProdList();
    // Takes the same way as a pick by hand, through OnPick to OnProdPicked. The call is
    // synchronous, so the record's buffer is still valid while it is read.
    SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(record.GetString()), IDC_PROD);
}

// ---- arithmetic ----

void CVelBillEditDLg::SetRateField(const CString& text)
{
    // The edit reports the change during SetWindowTextW, and OnRateChanged ignores it while this
    // is 0. Otherwise a typed discount price of 100 on a price of 300 would give a rate of 33.33,
    // and that rate would turn the discount price into 99.99.
    m_bRateCalc = 0;
    m_rate.SetWindowTextW(text);
    m_bRateCalc = 1;
}

// Reads count, price and rate from the controls and writes discount price and amount. Neither has
// an EN_CHANGE handler here, so the calculation does not come back to itself.
void CVelBillEditDLg::OnPriceChanged()
{
    const Amounts a = OnPriceOrRateChanged(Field(IDC_COUNT), Field(IDC_PRICE), Field(IDC_RATE));
    m_discPrice.SetWindowTextW(a.discPrice);
    m_amount.SetWindowTextW(a.amount);
}

void CVelBillEditDLg::OnRateChanged()
{
    if (!m_bRateCalc) return;
    OnPriceChanged();
}

// Works from the discount price, so a new count changes the amount but neither price nor rate.
void CVelBillEditDLg::OnCountChanged()
{
    if (!m_amount.m_hWnd) return;
    const double count = Field(IDC_COUNT);
    // The namespace is spelled out because the member of the same name would hide the function.
    m_amount.SetWindowTextW(vel::saleentry::OnCountChanged(count, Field(IDC_DISCPRICE)).amount);
    if (m_bDeductCount) {
        const DeductSetting s = ParseDeductSetting(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALEDEDUCTCOUNT_DETAIL", L""));
        m_deduct.SetWindowTextW(CountText(DeductCountFor(s, count)));
    }
}

// Runs the calculation backwards when one of these fields is left: a discount price gives rate and
// amount, an amount gives rate and discount price. Waiting for the focus to leave keeps half-typed
// numbers from disturbing the other fields.
LRESULT CVelBillEditDLg::OnNumberLeft(WPARAM wParam, LPARAM)
{
    switch (static_cast<UINT>(wParam)) {
    case IDC_DISCPRICE: {
        const Amounts a = OnDiscountPriceLeft(Field(IDC_COUNT), Field(IDC_PRICE), Field(IDC_DISCPRICE));
        SetRateField(a.rate);
        m_amount.SetWindowTextW(a.amount);
        break;
    }
    case IDC_AMOUNT: {
        const Amounts a = OnAmountLeft(Field(IDC_COUNT), Field(IDC_PRICE), Field(IDC_AMOUNT));
        SetRateField(a.rate);
        m_discPrice.SetWindowTextW(a.discPrice);
        break;
    }
    case IDC_SECCOUNT:
    case IDC_SECPRICE: {
        const Amounts a = OnSecondLeft(Field(IDC_COUNT), Field(IDC_SECCOUNT), Field(IDC_SECPRICE));
        // This write fires OnPriceChanged, so discount price and amount follow from the
        // second-unit figures too.
        m_price.SetWindowTextW(a.price);
        m_secAmount.SetWindowTextW(a.secAmount);
        break;
    }
    default: break;
    }
    return 1;
}

// The number of serials becomes the count of the line: three serials set it to 3. The rate and the
// amount are then worked out again from the price and discount price shown.
void CVelBillEditDLg::OnSerialLeft()
{
    int n = 0;
    const CString cleaned = CleanSerials(Text(m_sno), n);
    m_sno.SetWindowTextW(cleaned);
    CString count;
    count.Format(L"%d", n);
    m_count.SetWindowTextW(count);
    const Amounts a = OnDiscountPriceLeft(n, Field(IDC_PRICE), Field(IDC_DISCPRICE));
    SetRateField(a.rate);
    m_amount.SetWindowTextW(a.amount);
}

// ---- hand-over ----

bool CVelBillEditDLg::CheckCardLine(const CString& cardNo, int nSerials)
{
    // A card line is for exactly one card; an empty field and a list of numbers are both turned
    // away.
    if (nSerials != 1) {
        PopupAt(m_sno, 15, -2, L"卡号必填,且只能唯一！", L"", 2000);
        return false;
    }
    if (CVelDataCommon::VipCardIsUsed(cardNo, m_strBillCode)) {
        PopupAt(m_sno, 15, -2, L"卡号已经使用，不能重复销售！", L"", 2000);
        return false;
    }
    CString prodID;
    try {
        CppSQLite3Query q = CVelDataCommon::GetVipInfoByNo(cardNo);
        // When the query fails, prodID stays empty and the card is reported as not existing.
        if (q.numFields() > 0 && !q.eof()) prodID = q.getStringField(L"ProdID", L"");
    } catch (CppSQLite3Exception&) {
    }
    if (prodID.IsEmpty()) {
        PopupAt(m_sno, 15, -2, L"卡号不存在，请导入卡号！", L"", 2000);
        return false;
    }
    CString password;
    if (CVelDataCommon::VipCardIsHavePsw(cardNo, password) && !password.IsEmpty()) {
        CString typed;
        auto& ask = Seams().cardPassword;
        // If no prompt callback is set, a card with a password is refused, as is an empty or wrong
        // entry.
        const bool ok = ask && ask(this, cardNo, typed);
        if (!ok || typed.IsEmpty() || typed != password) {
            Tip(L"验证码不正确！");
            return false;
        }
    }
    return true;
}

// Checks the line, reads the controls into m_line, converts to base units, sends it and prepares
// the next one. The early exits clear m_bF5, so that a later click on the button is not mistaken
// for the key.
void CVelBillEditDLg::OnAddItem()
{
    CString name;
    m_prod.GetWindowTextW(name);
    m_line["SaleContent"] = name;
    if (name.IsEmpty()) {
        PopupAt(m_prod, 15, 10, L"请输入货品名称!", L"", 2000);
        SetTimer(TIMER_FOCUS_PROD, 100, nullptr);
        m_bF5 = 0;
        return;
    }
    if (!m_line.HasProduct()) {
        m_bF5 = 0;
        // Creating the product fills the line through the pick but does not add it; the user adds
        // it with a second press.
        if (ShowMessageBox(L"您选择的货品不存在！\r\n\r\n是否立即去新建货品？", 32, 4, this) == 1) RunQuickProduct(name);
        return;
    }
    int n = 0;
    // Cleaned here again because F5 does not take the focus out of the serial field, so
    // OnSerialLeft may not have run yet.
    const CString serials = CleanSerials(Text(m_sno), n);
    m_line["SNO"] = serials;
    const int flags = m_line.Flags();
    // In order mode the card checks are skipped, and so is taking the count from the serials
    // below.
    if (IsCard(flags) && !m_bOrderMode && !CheckCardLine(serials, n)) {
        m_bF5 = 0;
        return;
    }
    if ((flags & kFlagSerials) && !IsCard(flags) && !m_bOrderMode && n > 0) {
        CString count;
        count.Format(L"%d", n);
        // Written to the control before the fields are read below: the change fires
        // OnCountChanged, and the amount picked up afterwards fits the new count.
        m_count.SetWindowTextW(count);
    }

    // The line from the controls.
    m_line["SaleShowUnit"] = Text(m_unit.GetEdit());
    m_line["SaleShowCount"] = Text(m_count);
    m_line["SaleShowPrice"] = Text(m_price);
    if (m_line["SaleUnit"].IsEmpty() || m_line["ProdID"] == L"0") m_line["SaleUnit"] = m_line["SaleShowUnit"];
    if (m_line["SaleShowCount"].IsEmpty()) m_line["SaleShowCount"] = L"1.00";
    if (m_line["SaleShowPrice"].IsEmpty()) m_line["SaleShowPrice"] = L"0.00";
    // The coefficient divides the price below, so a missing or zero one becomes 1.
    if (Num(m_line["Coffient"]) == 0) m_line["Coffient"] = L"1.00";
    const double coef = Num(m_line["Coffient"]);
    // Two boxes at 240 with a coefficient of 12 give SaleCount 24 and SalePrice 20. The total of
    // 480 is the same in either unit.
    m_line["SaleCount"] = CountText(Num(m_line["SaleShowCount"]) * coef);
    m_line["SalePrice"] = PriceText(Num(m_line["SaleShowPrice"]) / coef);
    m_line["SaleDiscountRate"] = Text(m_rate);
    m_line["SaleDiscountPrice"] = Text(m_discPrice);
    m_line["SaleAmount"] = Text(m_amount);
    m_line["SaleCost"] = Text(m_cost);
    m_line["Bonus"] = Text(m_bonus);
    m_line["Remark"] = Text(m_remark);
    // Changes the strings in place, before the record text is built from them.
    for (const char* k : {"SaleContent", "SaleProperty", "Remark"}) CUtil::GetSafeString(m_line[k]);
    for (int i = 0; i < 8; ++i) {
        CString v = Text(m_skuEdit[i]);
        CUtil::GetSafeString(v);
        m_line["SKUVal" + std::to_string(i)] = v;
    }
    m_line["SecUnitName"] = Text(m_secUnit.GetEdit());
    m_line["SecCount"] = Text(m_secCount);
    m_line["SecPrice"] = Text(m_secPrice);
    m_line["AddAmount"] = Text(m_addAmt);
    m_line["FreeAmount"] = Text(m_freeAmt);
    m_line["LeaveAmount"] = Text(m_secAmount);
    m_line["DeductCount"] = Text(m_deduct);
    m_line["StartDate"] = DateOf(m_start);
    m_line["EndDate"] = DateOf(m_end);
    // Comes after the fields have been read back, so it works on the values now shown.
    m_line.ApplyPropertySummary();

    // Noted before the hand-over, because the owner may call SetItemData while it handles the
    // message, and that would change m_bNewItem.
    const bool isNew = m_bNewItem != 0;
    SendItemToOwner(isNew);

    CRect prod;
    m_prod.GetWindowRect(&prod);
    const CString done = isNew ? L"已添加！" : L"已修改！";
    // A user who pressed F5, or whose hint is already marked as read, gets the short notice;
    // otherwise the popup points out the key.
    if (m_bF5 || CUtil::GetTipsCodeSet(L"NEWBILLITEMTIPS"))
        ShowToolTips(done, this, 96, prod.left, prod.top - 150, 1000, 280, 32);
    else
        ShowPopupTips(L"已修改。小提示：保存修改可以按 “F5” 快捷键操作。 <我知道了>", this, prod.left, prod.top - 150,
                      ARROW_BOTTOM_LEFT, L"NEWBILLITEMTIPS", 2000);
    m_bF5 = 0;
    if (isNew) {
        // Relies on the owner having updated the count through SetItemCount while it took the
        // line, so that the next blank line stands behind the one just added.
        m_nCurItem = m_nItemCount;
        SetItemData(m_nCurItem, CString(), {});
        if (m_continue.GetCheck()) SetTimer(TIMER_FOCUS_PROD, 100, nullptr);
        else ClosePanel();
    } else {
        SetTimer(TIMER_FOCUS_PROD, 100, nullptr);
    }
}

// Sends m_line as record text, or one record per part for an assembled product. A line without
// content is not sent and gives 0.
int CVelBillEditDLg::SendItemToOwner(bool isNew)
{
    if (m_line.Get("SaleContent").IsEmpty()) return 0;
    const int flags = m_line.Flags();
    if (!IsAssembled(flags)) {
        const CString text = RecordText(m_line.Record(isNew));
        ToOwner(MSG_LINE, static_cast<WPARAM>(m_nCurItem), reinterpret_cast<LPARAM>(text.GetString()));
        return 1;
    }
    // An assembled product goes as its parts.
    std::vector<BomPart> parts;
    // The parts are gathered before the first one is sent, so the query is finished by the time
    // the owner handles a message.
    try {
        CppSQLite3Query q = m_bll.GetProdBomListQ(m_line.Get("ProdID"), m_line.Get("ProdItemID"));
        for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
            BomPart p;
            p.prodName = q.getStringField(L"ProdName", L"");
            p.img = q.getStringField(L"Img", L"");
            p.skuVal = q.getStringField(L"SKUVal", L"");
            p.unitName = q.getStringField(L"UnitName", L"");
            p.remark = q.getStringField(L"Remark", L"");
            p.relProdID = q.getStringField(L"RelProdID", L"");
            p.relProdItemID = q.getStringField(L"RelProdItemID", L"");
            p.typeFlag = q.getIntField(L"TypeFlag", 0);
            p.numCount = q.getFloatField(L"NumCount", 0);
            p.salePrice = q.getFloatField(L"SalePrice", 0);
            parts.push_back(p);
        }
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), CSuperLog::enLogInfoNormal, true);
    }
    for (BomPart& p : parts) {
        if (p.typeFlag & kFlagSkuItems) {
            // A scratch line used only to look up the part's attribute values, so that those of
            // m_line are not touched.
            CBillLine values;
            LoadItemSKUValues(values, p.relProdID, p.relProdItemID);
            for (int i = 0; i < 8; ++i) p.skuValues.push_back(values.Get("SKUVal" + std::to_string(i)));
        }
        // m_line itself is turned into one part after the other; after the loop it keeps the flags
        // and ids of the last one.
        m_line.SetFlags(p.typeFlag);
        m_line["ProdItemID"] = p.relProdItemID;
        m_line["ProdID"] = p.relProdID;
        const CString text = RecordText(PartRecord(m_line, p, isNew));
        // Parts have no position of their own in the bill, hence the index -1.
        ToOwner(MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString()));
    }
    return 1;
}

// ---- keys, timers, moves ----

BOOL CVelBillEditDLg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_KEYDOWN) return CDialog::PreTranslateMessage(pMsg);
    switch (pMsg->wParam) {
    // Swallowed, because the default dialog handling would take Escape as cancel.
    case VK_ESCAPE: return TRUE;
    case VK_F5:
        m_bF5 = 1;
        OnAddItem();
        return TRUE;
    case VK_RETURN: break;
    default: return CDialog::PreTranslateMessage(pMsg);
    }
    const HWND focus = ::GetFocus();
    // Also true when a child of the control has the focus, as the selectors hold an edit window of
    // their own.
    auto in = [focus](const CWnd& w) { return w.m_hWnd && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus)); };
    // An open pick list takes Enter as the pick itself.
    if ((in(m_prod) && m_prod.IsListShown() && m_prod.GetDropWnd().IsWindowVisible()) ||
        (in(m_unit) && m_unit.IsListShown() && m_unit.GetDropWnd().IsWindowVisible()))
        return FALSE;
    // From here Enter walks through the fields in the order of entry: product, unit, count, price,
    // rate, discount price, amount, remark, add button. A visible serial field takes the place of
    // the unit.
    if (in(m_prod)) {
        if (m_sno.IsWindowVisible()) m_sno.SetFocus();
        else m_unit.SetEditFocus();
    } else if (in(m_unit)) {
        m_count.SetFocus();
    } else if (in(m_count) || in(m_sno)) {
        // For this version value, Enter in the count or serial field adds the line at once instead
        // of moving on.
        if (m_strSoftVer == L"ZHY") OnAddItem();
        else m_price.SetFocus();
    } else if (in(m_price)) {
        m_rate.SetFocus();
    } else if (in(m_rate)) {
        m_discPrice.SetFocus();
    } else if (in(m_discPrice)) {
        m_amount.SetFocus();
    } else if (in(m_amount)) {
        m_remark.SetFocus();
    } else if (in(m_remark)) {
        m_add.SetFocus();
    } else if (in(m_add)) {
        OnAddItem();
    } else if (in(m_newLine)) {
        OnNewLine();
    }
    // Enter is consumed in other controls too, so it does not press a default button.
    return TRUE;
}

void CVelBillEditDLg::OnTimer(UINT_PTR nIDEvent)
{
    // The timers here are one-shot. Moving the focus by timer lets the message that asked for it
    // finish first.
    KillTimer(nIDEvent);
    switch (nIDEvent) {
    case TIMER_FOCUS_PROD: m_prod.SetEditFocus(); break;
    case TIMER_FOCUS_COUNT:
        m_count.SetFocus();
        // Selects the whole count, so that typing replaces it.
        m_count.SetSel(0, -1);
        m_count.SendMessage(EM_SCROLLCARET);
        break;
    case TIMER_RETURN_TIP:
        // Once for an editor: a hint read, or passed by, is not told at each new line.
        if (!m_bReturnTipShown && !CUtil::GetTipsCodeSet(L"XSTHTIPS")) {
            m_bReturnTipShown = 1;
            CRect rc;
            m_count.GetWindowRect(&rc);
            ShowPopupTips(L"小提示：\r\n数量输入负数时，表示销售退货。\r\n<我知道了>", this, rc.right - 20, rc.top,
                          ARROW_BOTTOM_LEFT, L"XSTHTIPS", 4000);
        }
        break;
    default: CDialog::OnTimer(nIDEvent);
    }
}

void CVelBillEditDLg::OnPrev()
{
    Usage(L"010315");
    // Also catches the index -1 that a multiple pick sets for a while.
    if (m_nCurItem <= 0) {
        Tip(L"已经是第一行！");
        return;
    }
    --m_nCurItem;
    // The panel just moves its index and asks the owner for that line; edits that were not added
    // are not sent along.
    ToOwner(MSG_SHOW_LINE, static_cast<WPARAM>(m_nCurItem), 0);
}

void CVelBillEditDLg::OnNext()
{
    Usage(L"010316");
    // With 3 lines, index 2 is the last. A new line stands at index 3 and stops here as well.
    if (m_nCurItem >= m_nItemCount - 1) {
        Tip(L"已经是最后一行！");
        return;
    }
    ++m_nCurItem;
    ToOwner(MSG_SHOW_LINE, static_cast<WPARAM>(m_nCurItem), 0);
}

// Does the same as AddNewItem, but without starting the timer for the hint on returns.
void CVelBillEditDLg::OnNewLine()
{
    Usage(L"010322");
    m_nCurItem = m_nItemCount;
    SetItemData(m_nCurItem, CString(), {});
}

void CVelBillEditDLg::OnCollapse() { ClosePanel(); }

// Stored as "1" or "0", the form OnInitDialog compares with when the panel opens again.
void CVelBillEditDLg::OnContinuous()
{
    Usage(L"010318");
    CString v;
    v.Format(L"%d", m_continue.GetCheck() ? 1 : 0);
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"ADDCONTINUATION", v);
}
