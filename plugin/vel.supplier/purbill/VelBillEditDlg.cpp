/*
 * Edits one purchase line at a time, held twice: in m_line and in the boxes on screen. SetLineData
 * fills m_line and ShowLine copies it to the boxes, where the change and focus handlers keep rate,
 * discounted price and amount in step. Picking a product or unit rewrites parts of m_line and may
 * bring in a supplier price. OnSave reads the boxes back into m_line, and SendLine passes it as
 * text through the parent's relay. The owner supplies the line count through SetLineCount, and
 * m_nRow is a zero-based position against it.
 */
#include "VelBillEditDlg.h"

#include "BillLineMath.h"
#include "DBAdapter.h"
#include "PluginItem.h"
#include "QuickAddProdDlg.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelEditPanel.h"
#include "VelGetSelData.h"

using namespace vel::billline;

namespace {

// Shared by the erased background and by the brush given to static controls, so that labels show
// no box of their own.
const COLORREF kBack = RGB(247, 243, 236);

struct LabelDef {
    UINT id;
    const wchar_t* text;
};
// Read by GetTemplate to create the controls and by OnInitDialog to attach them. A new entry also
// needs a position in Layout, since the template gives every label the same rectangle.
const LabelDef kPurLineLabels[] = {
    {CVelBillEditDlg::IDS_PROD, L"货品"},          {CVelBillEditDlg::IDS_UNIT, L"单位"},
    {CVelBillEditDlg::IDS_COUNT, L"数量"},         {CVelBillEditDlg::IDS_PRICE, L"原价"},
    {CVelBillEditDlg::IDS_RATE, L"折扣率(%)"},    {CVelBillEditDlg::IDS_DISCPRICE, L"折扣价"},
    {CVelBillEditDlg::IDS_AMOUNT, L"金额"},        {CVelBillEditDlg::IDS_REMARK, L"备注"},
    {CVelBillEditDlg::IDS_SNO, L"串号"},           {CVelBillEditDlg::IDS_POS, L"当前所在单据行是："},
};

// Yields an empty string for a control that is not attached yet, so callers need no handle check.
CString WndText(const CWnd& w)
{
    CString s;
    if (w.m_hWnd) w.GetWindowText(s);
    return s;
}

void Show(CWnd* w, bool show)
{
    if (w && w->m_hWnd) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Negative sizes are raised to 0, because Layout subtracts fixed label widths and can go below
// zero in a narrow panel.
void Place(CWnd* w, int x, int y, int cx, int cy)
{
    if (w && w->m_hWnd) w->MoveWindow(x, y, std::max(0, cx), std::max(0, cy));
}

} // namespace

CVelBillEditDlg::CVelBillEditDlg() : CDialog(IDD, nullptr)
{
    MapMessage(CVelSelectWnd::MSG_PICK, &CVelBillEditDlg::OnPick);
    MapMessage(CVelSelectWnd::MSG_ADD, &CVelBillEditDlg::OnSelectorAdd);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CVelBillEditDlg::OnNumberLeft);
    MapCommand(IDC_SAVE, &CVelBillEditDlg::OnSaveClicked);
    MapCommand(IDC_PREV, &CVelBillEditDlg::OnPrev);
    MapCommand(IDC_NEXT, &CVelBillEditDlg::OnNext);
    MapCommand(IDC_COLLAPSE, &CVelBillEditDlg::OnCollapse);
    MapCommand(IDC_CONTINUE, &CVelBillEditDlg::OnContinuous);
    // Only price, rate and count recalculate on each keystroke. Discounted price and amount have
    // no EN_CHANGE entry, so the handlers can write them without setting off a further round;
    // those two are worked out when the focus leaves them.
    MapControl(EN_CHANGE, IDC_PRICE, &CVelBillEditDlg::OnPriceChanged);
    MapControl(EN_CHANGE, IDC_RATE, &CVelBillEditDlg::OnRateChanged);
    MapControl(EN_CHANGE, IDC_COUNT, &CVelBillEditDlg::OnCountChanged);
    MapControl(EN_KILLFOCUS, IDC_SNO, &CVelBillEditDlg::OnSerialLeft);
}

CVelBillEditDlg::~CVelBillEditDlg()
{
    // The window goes first, while the members its messages reach still exist; the label objects
    // attached to its controls can be deleted only after that.
    if (m_hWnd) DestroyWindow();
    for (CVelStatic* l : m_labels) delete l;
}

DialogTemplate CVelBillEditDlg::GetTemplate() const
{
    DialogTemplate t;
    // The size and most control rectangles are starting values only; Layout places the controls
    // from the real client area.
    t.rect = CRect(0, 0, 700, 160);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const DWORD edit = vis | WS_TABSTOP | ES_AUTOHSCROLL;
    t.items.push_back({L"STATIC", L"", IDC_PROP, CRect(30, 5, 600, 20), vis});
    for (const LabelDef& l : kPurLineLabels) t.items.push_back({L"STATIC", l.text, l.id, CRect(0, 0, 30, 16), vis});
    for (UINT id : {IDC_COUNT, IDC_PRICE, IDC_RATE, IDC_DISCPRICE, IDC_AMOUNT})
        t.items.push_back({L"EDIT", L"", id, CRect(0, 0, 60, 23), edit | ES_RIGHT});
    t.items.push_back({L"EDIT", L"", IDC_REMARK, CRect(0, 0, 60, 23), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"EDIT", L"", IDC_SNO, CRect(0, 0, 60, 23), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"...", IDC_SNOBTN, CRect(0, 0, 25, 23), vis});
    t.items.push_back({L"BUTTON", L"", IDC_PREV, CRect(0, 0, 28, 26), vis});
    t.items.push_back({L"BUTTON", L"1/1", IDC_POS, CRect(0, 0, 40, 26), vis});
    t.items.push_back({L"BUTTON", L"", IDC_NEXT, CRect(0, 0, 28, 26), vis});
    t.items.push_back({L"BUTTON", L"添加行 F5", IDC_SAVE, CRect(0, 0, 80, 23), vis | WS_TABSTOP});
    // Created without WS_VISIBLE: LayoutButtons shows it only while an existing line is edited, in
    // the corner where a new line has the check box.
    t.items.push_back({L"BUTTON", L"新增一行", IDC_NEWLINE, CRect(0, 0, 80, 23), WS_CHILD | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"连续添加", IDC_CONTINUE, CRect(0, 0, 80, 18), vis | BS_AUTOCHECKBOX});
    t.items.push_back({L"BUTTON", L"收起(&C)", IDC_COLLAPSE, CRect(0, 0, 60, 23), WS_CHILD});
    return t;
}

BOOL CVelBillEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_back.CreateSolidBrush(kBack);
    m_prop.SubclassDlgItem(IDC_PROP, this);
    m_prop.SetFontSize(11, 0, 0, 0);
    m_prop.SetTextColor(RGB(201, 93, 55));
    for (const LabelDef& l : kPurLineLabels) {
        // Owned by m_labels and deleted in the destructor, after the window is gone.
        auto* s = new CVelStatic;
        s->SubclassDlgItem(l.id, this);
        m_labels.push_back(s);
    }
    const struct {
        CVelNumberEdit* e;
        UINT id;
    } numbers[] = {{&m_count, IDC_COUNT}, {&m_price, IDC_PRICE}, {&m_rate, IDC_RATE},
                   {&m_discPrice, IDC_DISCPRICE}, {&m_amount, IDC_AMOUNT}};
    // The controls must be attached before the sign, digit and image settings below are applied to
    // them.
    for (const auto& n : numbers) n.e->SubclassDlgItem(n.id, this);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_sno.SubclassDlgItem(IDC_SNO, this);
    // Count and amount may go below 0 (a return line); prices may not.
    m_price.SetPositiveNumber(1);
    m_discPrice.SetPositiveNumber(1);
    m_count.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_price.SetDecimalDigits(static_cast<unsigned>(CUtil::GetPriceDecimalDot()));
    m_discPrice.SetDecimalDigits(static_cast<unsigned>(CUtil::GetPriceDecimalDot()));
    m_rate.SetDecimalDigits(2);
    m_amount.SetDecimalDigits(2);
    const CString bk = L"\\images\\editpanel\\edit.png", bkOn = L"\\images\\editpanel\\edit_on.png";
    for (CVelNumberEdit* e : {&m_discPrice, &m_count, &m_rate, &m_price, &m_amount}) e->SetBkImage(bk, bkOn);

    m_prod.Create(this, IDC_PROD, 1, 0);
    m_prod.SetEnableAdd(1);
    m_prod.SetBkImage(bk, bkOn);
    m_unit.Create(this, IDC_UNIT, 7, 1);
    m_unit.SetEditEnable(0);
    m_unit.SetListHeight(150);
    m_unit.SetBkImage(bk, bkOn);
    RefreshProdList();

    m_snoBtn.SubclassDlgItem(IDC_SNOBTN, this);
    m_prev.SubclassDlgItem(IDC_PREV, this);
    m_prev.SetBackgroundImage(L"\\images\\btn\\public\\l_normal.png", L"\\images\\btn\\public\\l_press.png",
                              L"\\images\\btn\\public\\l_down.png");
    m_next.SubclassDlgItem(IDC_NEXT, this);
    m_next.SetBackgroundImage(L"\\images\\btn\\public\\r_normal.png", L"\\images\\btn\\public\\r_press.png",
                              L"\\images\\btn\\public\\r_down.png");
    m_pos.SubclassDlgItem(IDC_POS, this);
    m_pos.SetStaticMode();
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    m_newLine.SubclassDlgItem(IDC_NEWLINE, this);
    m_collapse.SubclassDlgItem(IDC_COLLAPSE, this);
    m_continue.SubclassDlgItem(IDC_CONTINUE, this);
    m_continue.SetBackColor(kBack);
    // Restores the choice that OnContinuous stored; a missing entry counts as off.
    m_continue.SetCheck(CUtil::GetVelClientINIVal(L"BILLSETTING", L"PURADDCONTINUATION", L"0") == L"1" ? 1 : 0);

    // Starts with a blank new line at row 0. This replaces a line set before the window existed,
    // so an owner loads its line after creation.
    SetLineData(0, CString(), {});
    // FALSE keeps the dialog manager from setting the focus itself; the owner asks for it with
    // FocusSoon.
    return FALSE;
}

// Any id not listed falls back to the count box, which is also how IDC_COUNT itself is served.
CVelNumberEdit& CVelBillEditDlg::Edit(UINT nID)
{
    switch (nID) {
    case IDC_PRICE: return m_price;
    case IDC_RATE: return m_rate;
    case IDC_DISCPRICE: return m_discPrice;
    case IDC_AMOUNT: return m_amount;
    default: return m_count;
    }
}

CString CVelBillEditDlg::LabelText(UINT nID) const
{
    const CWnd* w = GetDlgItem(nID);
    return w ? WndText(*w) : CString();
}

double CVelBillEditDlg::Field(UINT nID) { return Num(WndText(Edit(nID))); }

// ---- owner interface ----

void CVelBillEditDlg::SetLineData(int nRow, const CString& name, const std::vector<CString>& fields)
{
    // The row is stored as given. An empty name, not the row number, is what makes this a new
    // line.
    m_nRow = nRow;
    m_line = {};
    if (!name.IsEmpty()) {
        CString* const slots[] = {nullptr,          &m_line.property,  &m_line.unit,        &m_line.showUnit,
                                  &m_line.coefficient, &m_line.count,   &m_line.showCount,   &m_line.price,
                                  &m_line.showPrice, &m_line.discountRate, &m_line.discountPrice, &m_line.amount,
                                  &m_line.remark,    &m_line.picture,   &m_line.prodItemID,  &m_line.prodID};
        // The position in slots is the field index: fields[1] is the property, fields[15] the
        // product id. fields[0] is skipped because the name comes as its own argument, and a short
        // record leaves the remaining members empty.
        for (size_t i = 1; i < std::size(slots) && i < fields.size(); ++i) *slots[i] = fields[i];
        // The trailing fields are taken in pairs: 16 and 17 only from a record of at least 18
        // fields, 18 and 19 only from one of at least 20.
        if (fields.size() >= 18) {
            m_line.orderID = fields[16];
            m_line.rowID = fields[17];
        }
        if (fields.size() >= 20) {
            m_line.snoFlag = fields[18];
            m_line.sno = fields[19];
        }
        m_line.content = name;
        m_bAdding = false;
    } else {
        // A new line starts as one unit at price 0 and full rate. The ids are "0", which
        // HasProduct reads as no product chosen.
        m_line.coefficient = L"1.0";
        m_line.count = m_line.showCount = CountText(1);
        m_line.price = m_line.showPrice = m_line.discountPrice = PriceText(0);
        m_line.discountRate = L"100.00";
        m_line.amount = L"0.00";
        m_line.prodItemID = m_line.prodID = m_line.orderID = L"0";
        m_line.snoFlag = L"0";
        m_bAdding = true;
    }
    if (m_line.snoFlag.IsEmpty()) m_line.snoFlag = L"0";
    // Without a window only m_line, m_nRow and m_bAdding are updated.
    if (!m_hWnd) return;
    LayoutButtons();
    // Bit 8 of the flag asks for serial numbers, so "8" and "9" both pass while "1" does not. A
    // new line starts with the remark box until a product is picked.
    ShowSerialEntry(!m_bAdding && (std::wcstol(m_line.snoFlag, nullptr, 10) & 8) && !m_bNoSerial);
    ShowLine();
    m_prod.EnableWindow(TRUE);
    m_unit.EnableWindow(TRUE);
    m_newLine.EnableWindow(FALSE);
}

// Shows the position counted from 1: row 2 of 5 reads "3/5". With no lines yet the total is shown
// as 1, so a blank first line reads "1/1".
void CVelBillEditDlg::SetLineCount(int nCount)
{
    m_nCount = nCount;
    if (!m_pos.m_hWnd) return;
    CString pos;
    pos.Format(L"%d/%d", m_nRow + 1, std::max(1, nCount));
    m_pos.SetWindowTextW(pos);
}

void CVelBillEditDlg::RefreshLine()
{
    // The new line takes the index just after the last one: with 3 lines, rows 0 to 2 are in use
    // and this becomes row 3.
    m_nRow = m_nCount;
    SetLineData(m_nRow, CString(), {});
    if (m_hWnd) SetTimer(TIMER_RETURN_TIP, 500, nullptr);
}

void CVelBillEditDlg::RefreshProdList()
{
    if (!m_prod.m_hWnd) return;
    CStringArray rows;
    CVelGetSelData::GetPurProdList(&CDBAdapter::GetInstance()->m_db, rows);
    m_prod.SetListData(rows);
}

// The focus is set from a timer, so it moves only after the current message has been handled.
void CVelBillEditDlg::FocusSoon(UINT nElapse)
{
    if (m_hWnd) SetTimer(TIMER_FOCUS_PROD, nElapse, nullptr);
}

LRESULT CVelBillEditDlg::ToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The record lives on the stack, which works because SendMessage returns only after the parent
    // has handled it. Without a parent the result is 0.
    tagEditPanelRelay rec{lParam, wParam, message, nullptr};
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(MSG_RELAY, 0, reinterpret_cast<LPARAM>(&rec)) : 0;
}

void CVelBillEditDlg::Usage(const wchar_t* code)
{
    if (CWnd* parent = GetParent()) parent->SendMessage(MSG_USAGE, reinterpret_cast<WPARAM>(code), 0);
}

void CVelBillEditDlg::ClosePanel()
{
    if (CWnd* parent = GetParent()) parent->SendMessage(MSG_CLOSE, 0, 0);
}

void CVelBillEditDlg::Tip(const CString& text, int cx, int ms, int x, int y)
{
    ShowToolTips(text, this, 96, x, y, ms, cx, 32);
}

CPluginMain* CVelBillEditDlg::Host() const
{
    // The editor sits in the panel of a page of the plug-in.
    CWnd* parent = GetParent();
    HWND page = parent ? parent->m_hWnd : nullptr;
    // The direct parent is normally the edit panel, which then names the page's window; any other
    // parent is tried as the page itself. The result is null when neither leads to a CPluginItem.
    if (auto* panel = dynamic_cast<CVelEditPanel*>(parent)) page = panel->GetParentHwnd();
    auto* item = dynamic_cast<CPluginItem*>(CWnd::FromHandlePermanent(page));
    return item ? item->m_pPluginMain : nullptr;
}

// ---- showing the line ----

void CVelBillEditDlg::ShowSerialEntry(bool show)
{
    // DisableSerialNumbers wins over whatever the caller asks for. Remark and serial box share one
    // place in the layout, so exactly one of the two groups is shown.
    show = show && !m_bNoSerial;
    m_bSerialShown = show;
    Show(GetDlgItem(IDS_SNO), show);
    Show(&m_sno, show);
    Show(&m_snoBtn, show);
    Show(GetDlgItem(IDS_REMARK), !show);
    Show(&m_remark, !show);
    // The flag is rewritten to match what is shown, so other bits of a loaded flag are dropped and
    // SendLine reports the entry really in use.
    m_line.snoFlag = show ? L"8" : L"0";
}

void CVelBillEditDlg::ShowLine()
{
    if (!m_hWnd) return;
    // The change rules fire while count, rate and price are written; the
    // discounted price and amount come after them and so end as the line's.
    m_prop.SetWindowTextW(m_line.property);
    m_prod.SetWindowTextW(m_line.content);
    m_unit.SetWindowTextW(m_line.showUnit);
    m_count.SetWindowTextW(m_line.showCount);
    // Written without recalculation; the price written next goes through OnPriceChanged, which
    // then already finds the new count and rate.
    SetRateField(m_line.discountRate);
    m_price.SetWindowTextW(m_line.showPrice);
    m_discPrice.SetWindowTextW(m_line.discountPrice);
    m_amount.SetWindowTextW(m_line.amount);
    m_remark.SetWindowTextW(m_line.remark);
    m_sno.SetWindowTextW(m_line.sno);

    CStringArray rows;
    m_unitRows.clear();
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    // A chosen product offers its own units with their coefficients; otherwise the general unit
    // list is offered.
    if (HasProduct()) CVelGetSelData::GetProdInMultiUnitList(db, rows, m_line.prodID, m_line.prodItemID);
    else CVelGetSelData::GetProdUnitList(db, rows);
    for (int i = 0; i < rows.GetSize(); ++i) m_unitRows.push_back(rows[i]);
    m_unit.SetListData(rows);
    // Only a new line takes the first unit's price; a loaded line keeps its own. This comes after
    // the boxes are filled, because the price written there recalculates discounted price and
    // amount from the count and rate boxes.
    if (HasProduct() && m_bAdding && !m_unitRows.empty()) ApplyUnitRow(m_unitRows.front());
    SetLineCount(m_nCount);
    Invalidate();
}

// Takes "name|coefficient|price|..." and brings unit, price and coefficient in line with it.
// Missing fields count as empty, and an empty price or coefficient leaves the current one in
// place.
void CVelBillEditDlg::ApplyUnitRow(const CString& row)
{
    if (row.IsEmpty()) return;
    CStringArray f;
    CUtil::splitString(row, '|', f);
    while (f.GetSize() < 4) f.Add(CString());
    // Without a product a coefficient has no base unit to refer to, so it is ignored.
    const CString coef = HasProduct() ? f[1] : CString();
    if (!f[2].IsEmpty()) m_line.showPrice = PriceText(Num(f[2]));
    if (!m_strCompany.IsEmpty()) {
        CString price, scratch = L"100.00";
        const bool baseUnit = !coef.IsEmpty() && Num(coef) == 1.0;
        // The supplier's price replaces the list price, but only when it is above 0. For
        // coefficient 1 the unit name is passed as empty, any other unit by its name. The rate
        // argument goes to a scratch value, so the line's own rate stays.
        const double p = Num(m_bll.GetSupplierProdPrice(price, m_strCompany, m_line.prodID, m_line.prodItemID,
                                                        baseUnit ? CString() : f[0], scratch));
        if (p > 0) m_line.showPrice = m_line.price = PriceText(p);
    }
    m_unit.SetWindowTextW(f[0]);
    // This write fires OnPriceChanged, which renews discounted price and amount for the new unit.
    m_price.SetWindowTextW(m_line.showPrice);
    if (!coef.IsEmpty()) m_line.coefficient = coef;
}

void CVelBillEditDlg::LayoutButtons()
{
    // Sizing messages can arrive before OnInitDialog has attached the controls. The ones attached
    // after m_save are covered by the handle checks in Place and Show.
    if (!m_save.m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    Place(&m_save, rc.right - 194, rc.bottom - 31, 80, 23);
    if (m_bAdding) {
        Place(&m_continue, rc.right - 104, rc.bottom - 28, 80, 18);
        Show(&m_continue, true);
        Show(&m_newLine, false);
        m_save.SetWindowTextW(L"添加行 F5");
    } else {
        Place(&m_newLine, rc.right - 104, rc.bottom - 31, 80, 23);
        Show(&m_newLine, true);
        Show(&m_continue, false);
        m_save.SetWindowTextW(L"保存修改 F5");
    }
}

void CVelBillEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED) Layout();
}

void CVelBillEditDlg::Layout()
{
    if (!m_save.m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    // Three rows: product over half the width, unit and count a quarter each;
    // the prices and amount; remark or serial numbers over the full width.
    const int L = rc.left + 6, T = rc.top, W = rc.Width() - 12;
    // Two gaps of 10 separate the columns. At a client width of 700, L is 6, W is 688 and c is
    // 167, so the count box runs from 557 to 694, leaving the same margin of 6 as on the left.
    const int c = (W - 20) / 4;
    auto label = [this](UINT id, int x, int y, int w) { Place(GetDlgItem(id), x, y + 4, w, 16); };
    auto field = [](CWnd& w, int x, int y, int cx) { Place(&w, x, y, cx, 23); };
    Place(&m_prop, L + 30, T + 5, W - 45, 16);
    int y = T + 26;
    label(IDS_PROD, L, y, 30);
    field(m_prod, L + 30, y, 2 * c - 30);
    label(IDS_UNIT, L + 2 * c + 10, y, 30);
    field(m_unit, L + 2 * c + 40, y, c - 30);
    label(IDS_COUNT, L + 3 * c + 20, y, 30);
    field(m_count, L + 3 * c + 50, y, c - 30);
    y += 29;
    label(IDS_PRICE, L, y, 30);
    field(m_price, L + 30, y, c - 30);
    label(IDS_RATE, L + c + 4, y, 56);
    field(m_rate, L + c + 60, y, c - 60);
    label(IDS_DISCPRICE, L + 2 * c + 4, y, 40);
    field(m_discPrice, L + 2 * c + 44, y, c - 34);
    label(IDS_AMOUNT, L + 3 * c + 20, y, 30);
    field(m_amount, L + 3 * c + 50, y, c - 30);
    y += 29;
    label(IDS_REMARK, L, y, 30);
    // Remark and serial box start at the same point; the serial box is 30 narrower to leave room
    // for its button. ShowSerialEntry decides which is visible.
    field(m_remark, L + 30, y, 4 * c - 10);
    label(IDS_SNO, L, y, 30);
    field(m_sno, L + 30, y, 4 * c - 40);
    Place(&m_snoBtn, L + 4 * c - 6, y, 25, 23);
    const int by = rc.bottom - 32;
    Place(GetDlgItem(IDS_POS), L + 5, by + 5, 110, 16);
    Place(&m_prev, L + 115, by, 28, 26);
    Place(&m_pos, L + 143, by, 40, 26);
    Place(&m_next, L + 183, by, 28, 26);
    LayoutButtons();
    Invalidate();
}

BOOL CVelBillEditDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, kBack);
    return TRUE;
}

HBRUSH CVelBillEditDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        // The brush stays owned by m_back and must live as long as the window. Read-only and
        // disabled edits also ask with CTLCOLOR_STATIC and so get the same background.
        return static_cast<HBRUSH>(m_back.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// ---- picks ----

void CVelBillEditDlg::TakeProductRow(vel::purline::PurBillLine& line, const CStringArray& f)
{
    // The caller must pass a row of at least 9 fields, as indexes 1 to 8 are read unchecked. Only
    // line is written, not the boxes, so the same code serves the line on screen and the lines of
    // a multiple pick.
    line.content = f[1];
    line.property = f[2];
    line.unit = line.showUnit = f[3];
    line.count = line.showCount = CountText(1);
    line.coefficient = L"1.00";
    line.price = line.showPrice = line.discountPrice = line.amount = f[4];
    line.discountRate = L"100.00";
    line.remark = f[5];
    line.picture = f[6];
    line.prodItemID = f[7];
    line.prodID = f[8];
    line.sno.Empty();
    // The row carries no serial flag, so it is looked up by product name, unless serial numbers
    // are switched off for this editor.
    line.snoFlag = m_bNoSerial || !CDBAdapter::GetInstance()->IsSNOProdByName(line.content) ? L"0" : L"8";
    if (m_strCompany.IsEmpty()) return;
    CString price;
    const double p = Num(m_bll.GetSupplierProdPrice(price, m_strCompany, line.prodID, line.prodItemID, L"",
                                                    line.discountRate));
    // Without a supplier price above 0 the price from the row stands.
    if (p <= 0) return;
    line.showPrice = line.price = PriceText(p);
    // For a price of 20 and a rate of 90 this gives 18, and the amount is 18 as well because a
    // freshly picked line has count 1.
    line.discountPrice = PriceText(p * Num(line.discountRate) / 100.0);
    line.amount = MoneyText(Num(line.discountPrice));
}

// Cuts the line loose from its product but keeps the typed name, so OnSave finds no product and
// offers to create one.
void CVelBillEditDlg::Unbind()
{
    m_line.prodItemID = m_line.prodID = L"0";
    m_line.property.Empty();
    m_line.picture.Empty();
    m_line.coefficient = L"1.0";
}

LRESULT CVelBillEditDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    // This form carries a control id in wParam instead of a text pointer, so it must be sorted out
    // before the cast below.
    if (wParam == IDC_PROD && lParam == 0) {
        Usage(L"020320");
        return 0;
    }
    const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (static_cast<UINT>(lParam) == IDC_UNIT) {
        if (text.IsEmpty()) return 0;
        // The unit selector's row: price, unit name, coefficient.
        CStringArray f;
        CUtil::splitString(text, '|', f);
        while (f.GetSize() < 3) f.Add(CString());
        // Reorders the fields to what ApplyUnitRow expects: "12.5|箱|10" becomes "箱|10|12.5".
        ApplyUnitRow(f[1] + L"|" + f[2] + L"|" + f[0]);
        return 0;
    }
    if (static_cast<UINT>(lParam) != IDC_PROD) return 0;
    if (text.IsEmpty()) {
        const CString typed = WndText(m_prod.GetEdit());
        if (typed.IsEmpty()) {
            Unbind();
            return 0;
        }
        m_line.content = typed;
        // A typed name that no longer matches the bound product must not keep its id, or the line
        // would be saved under the old product.
        if (HasProduct() && m_bll.GetProdNameByID(m_line.prodID) != typed) {
            Unbind();
            SetTimer(TIMER_SELECT_PROD, 150, nullptr);
        }
        ShowLine();
        if (m_unit.GetItemCount() > 0) m_unit.SetSelItemByIndex(0);
        return 0;
    }
    CStringArray parts;
    CUtil::splitString(text, '~', parts);
    std::vector<CStringArray*> rows;
    std::vector<std::unique_ptr<CStringArray>> keep;
    for (int i = 0; i < parts.GetSize(); ++i) {
        if (parts[i].IsEmpty()) continue;
        auto f = std::make_unique<CStringArray>();
        // TakeProductRow reads up to index 8, so shorter rows are dropped here.
        if (CUtil::splitString(parts[i], '|', *f) < 9) continue;
        // rows holds bare pointers; keep owns the arrays and must outlive the loop below. Moving
        // the unique_ptr does not move the array itself.
        rows.push_back(f.get());
        keep.push_back(std::move(f));
    }
    if (rows.empty()) return 0;
    if (rows.size() == 1) {
        TakeProductRow(m_line, *rows.front());
        // Comes after TakeProductRow, which sets the flag, and before ShowLine, so that the right
        // entry box is already visible when the texts are written.
        ShowSerialEntry(m_line.snoFlag == L"8");
        ShowLine();
        // As in every bill's line editor: a picked product goes on to its count.
        SetTimer(TIMER_FOCUS_COUNT, 150, nullptr);
        return 0;
    }
    // Several products at once: each is a new line of its own.
    m_nRow = -1;
    for (CStringArray* f : rows) {
        vel::purline::PurBillLine line;
        line.orderID = L"0";
        TakeProductRow(line, *f);
        m_line = line;
        // Set for each row so that SendLine marks it as new, even if the pick began on an existing
        // line.
        m_bAdding = true;
        SendLine();
        // SendLine runs the owner's handler to its end, and calls such as SetLineData change
        // m_nRow, so it is reset before the next row goes out.
        m_nRow = -1;
    }
    // Moves to the last line by the count the owner has given so far; SetLineCount is what keeps
    // that count current.
    m_nRow = m_nCount - 1;
    ShowLine();
    ClosePanel();
    SetTimer(TIMER_SELECT_PROD, 150, nullptr);
    return 0;
}

LRESULT CVelBillEditDlg::OnSelectorAdd(WPARAM, LPARAM lParam)
{
    if (static_cast<UINT>(lParam) != IDC_PROD) return 0;
    RunQuickProduct(WndText(m_prod.GetEdit()));
    return 1;
}

// Returns false when the dialog is cancelled or yields no row, leaving the line as it was.
// Otherwise the new product is picked just as if it came from the list.
bool CVelBillEditDlg::RunQuickProduct(const CString& name)
{
    CQuickAddProdDlg dlg;
    dlg.m_strProdName = name;
    dlg.m_pHost = Host();
    if (dlg.DoModal() != IDOK || dlg.m_strProdRow.IsEmpty()) return false;
    // Reloaded before the pick, so that the selector's list already includes the new product.
    RefreshProdList();
    // Must run before the serial numbers are set, because TakeProductRow empties them. The row
    // text belongs to dlg, which outlives this synchronous call.
    SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(dlg.m_strProdRow.GetString()), IDC_PROD);
    // The product's own serial numbers, as typed in the dialog.
    if (dlg.m_strSerialFlag == L"1" && !m_bNoSerial) {
        m_line.sno = dlg.m_strSerials;
        ShowSerialEntry(true);
        m_sno.SetWindowTextW(m_line.sno);
    }
    return true;
}

// ---- arithmetic ----

void CVelBillEditDlg::SetRateField(const CString& text)
{
    // The edit sends EN_CHANGE while its text is being set, so OnRateChanged runs inside the next
    // call and finds the flag off. Otherwise it would overwrite a discounted price or amount the
    // user has just typed.
    m_bRateCalc = false;
    m_rate.SetWindowTextW(text);
    m_bRateCalc = true;
}

void CVelBillEditDlg::OnPriceChanged()
{
    // The result cannot be shown until the amount box is attached, which happens after the price,
    // rate and count boxes.
    if (!m_amount.m_hWnd) return;
    const Amounts a = OnPriceOrRateChanged(Field(IDC_COUNT), Field(IDC_PRICE), Field(IDC_RATE));
    m_discPrice.SetWindowTextW(a.discPrice);
    m_amount.SetWindowTextW(a.amount);
}

void CVelBillEditDlg::OnRateChanged()
{
    if (m_bRateCalc) OnPriceChanged();
}

void CVelBillEditDlg::OnCountChanged()
{
    if (!m_amount.m_hWnd) return;
    // Only the amount follows the count; rate and discounted price stay. The full qualification is
    // needed because this method has the same name and would hide the function.
    m_amount.SetWindowTextW(vel::billline::OnCountChanged(Field(IDC_COUNT), Field(IDC_DISCPRICE)).amount);
}

// Works backwards from the box just left: a discounted price gives rate and amount, an amount
// gives rate and discounted price. The box the user typed in is not rewritten, and other number
// boxes need nothing here.
LRESULT CVelBillEditDlg::OnNumberLeft(WPARAM wParam, LPARAM)
{
    if (static_cast<UINT>(wParam) == IDC_DISCPRICE) {
        const Amounts a = OnDiscountPriceLeft(Field(IDC_COUNT), Field(IDC_PRICE), Field(IDC_DISCPRICE));
        SetRateField(a.rate);
        m_amount.SetWindowTextW(a.amount);
    } else if (static_cast<UINT>(wParam) == IDC_AMOUNT) {
        const Amounts a = OnAmountLeft(Field(IDC_COUNT), Field(IDC_PRICE), Field(IDC_AMOUNT));
        SetRateField(a.rate);
        m_discPrice.SetWindowTextW(a.discPrice);
    }
    return 1;
}

void CVelBillEditDlg::OnSerialLeft()
{
    const Amounts a = OnDiscountPriceLeft(Field(IDC_COUNT), Field(IDC_PRICE), Field(IDC_DISCPRICE));
    SetRateField(a.rate);
    m_amount.SetWindowTextW(a.amount);
}

// ---- saving a line ----

void CVelBillEditDlg::OnSaveClicked()
{
    m_bF5 = false;
    OnSave();
}

// Checks the product, gathers the boxes into m_line and hands it on. Each way out leaves m_bF5
// false, so the shorter F5 message cannot carry over to a later save.
void CVelBillEditDlg::OnSave()
{
    if (m_bAdding) Usage(L"020317");
    Usage(L"010321");
    const CString name = WndText(m_prod.GetEdit());
    if (name.IsEmpty()) {
        CRect rc;
        m_prod.GetWindowRect(&rc);
        ShowPopupTips(L"请输入货品名称!", this, rc.left + 15, rc.top + 10, ARROW_BOTTOM_LEFT, L"", 2000);
        SetTimer(TIMER_FOCUS_PROD, 100, nullptr);
        m_bF5 = false;
        return;
    }
    if (!HasProduct()) {
        m_bF5 = false;
        // Even if a product is created here, the line is not saved; the user sees it filled in and
        // saves again.
        if (ShowMessageBox(L"您选择的货品不存在！\r\n\r\n是否立即去新建货品？", 32, 4, this) == 1) RunQuickProduct(name);
        return;
    }
    int n = 0;
    m_line.sno = CleanSerials(WndText(m_sno), n);
    m_line.content = name;
    m_line.showUnit = WndText(m_unit.GetEdit());
    m_line.showCount = WndText(m_count);
    m_line.showPrice = WndText(m_price);
    // unit normally keeps the product's own unit next to the one shown; the shown name fills it
    // only when it is missing.
    if (m_line.unit.IsEmpty() || m_line.prodID == L"0") m_line.unit = m_line.showUnit;
    if (m_line.showCount.IsEmpty()) m_line.showCount = L"1.00";
    if (m_line.showPrice.IsEmpty()) m_line.showPrice = L"0.00";
    // Guards the division below and gives a line without a coefficient the plain unit.
    if (Num(m_line.coefficient) == 0) m_line.coefficient = L"1.00";
    const double coef = Num(m_line.coefficient);
    // Count and price are stored per base unit as well. With a coefficient of 12, a shown count of
    // 2 at price 24 becomes 24 at price 2, so their product stays 48.
    m_line.count = CountText(Num(m_line.showCount) * coef);
    m_line.price = PriceText(Num(m_line.showPrice) / coef);
    m_line.discountRate = WndText(m_rate);
    m_line.discountPrice = WndText(m_discPrice);
    m_line.amount = WndText(m_amount);
    m_line.remark = WndText(m_remark);
    for (CString* s : {&m_line.content, &m_line.property, &m_line.remark}) CUtil::GetSafeString(*s);
    SendLine();

    CRect prod;
    m_prod.GetWindowRect(&prod);
    ScreenToClient(&prod);
    if (m_bF5) Tip(m_bAdding ? L"已添加！" : L"已修改！", 80, 1000, prod.left + 15, prod.top - 150);
    else
        Tip(m_bAdding ? L"已添加。小提示：添加行可以按 “F5” 快捷键操作。" : L"已修改。小提示：保存修改可以按 “F5” 快捷键操作。",
            400, 2000, prod.left + 15, prod.top - 150);
    m_bF5 = false;
    if (m_bAdding) {
        // Goes on with a blank line after the last one. With continuous adding the focus returns
        // to the product box, otherwise the panel closes.
        m_nRow = m_nCount;
        SetLineData(m_nRow, CString(), {});
        if (m_continue.GetCheck()) SetTimer(TIMER_FOCUS_PROD, 100, nullptr);
        else ClosePanel();
    } else {
        SetTimer(TIMER_FOCUS_PROD, 100, nullptr);
    }
}

void CVelBillEditDlg::SendLine()
{
    // A line without a product name is not sent.
    if (m_line.content.IsEmpty()) return;
    vel::purline::PurBillLine line = m_line;
    line.newModel = m_bAdding ? L"1" : L"0";
    const CString text = vel::purline::WriteAddLineText(line);
    // The text is a local string, valid only during this call; a receiver that needs it longer
    // must copy it.
    ToOwner(MSG_LINE, static_cast<WPARAM>(m_nRow), reinterpret_cast<LPARAM>(text.GetString()));
}

// ---- keys, timers, moves ----

BOOL CVelBillEditDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_KEYDOWN) return CDialog::PreTranslateMessage(pMsg);
    switch (pMsg->wParam) {
    // Swallowed, so that Escape does not reach the dialog's default handling, which would cancel
    // the editor.
    case VK_ESCAPE: return TRUE;
    case VK_F5:
        m_bF5 = true;
        OnSave();
        return TRUE;
    case VK_RETURN: break;
    default: return CDialog::PreTranslateMessage(pMsg);
    }
    const HWND focus = ::GetFocus();
    // A selector holds an edit of its own, so focus on a child window counts as being in the
    // control.
    auto in = [focus](const CWnd& w) { return w.m_hWnd && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus)); };
    // An open pick list takes Enter as the pick itself.
    if ((in(m_prod) && m_prod.IsListShown() && m_prod.GetDropWnd().IsWindowVisible()) ||
        (in(m_unit) && m_unit.IsListShown() && m_unit.GetDropWnd().IsWindowVisible()))
        return FALSE;
    // Enter walks the boxes in the order they are laid out and ends on the save button, where a
    // further Enter saves. Wherever the focus is, the key goes no further.
    if (in(m_prod)) m_unit.SetEditFocus();
    else if (in(m_unit)) m_count.SetFocus();
    else if (in(m_count)) m_price.SetFocus();
    else if (in(m_price)) m_rate.SetFocus();
    else if (in(m_rate)) m_discPrice.SetFocus();
    else if (in(m_discPrice)) m_amount.SetFocus();
    else if (in(m_amount)) {
        if (m_bSerialShown) m_sno.SetFocus();
        else m_remark.SetFocus();
    } else if (in(m_remark) || in(m_sno)) m_save.SetFocus();
    else if (in(m_save)) OnSave();
    return TRUE;
}

void CVelBillEditDlg::OnTimer(UINT_PTR nIDEvent)
{
    // Makes every timer fire once. This also covers ids not listed below, so a repeating timer
    // would need an exception here.
    KillTimer(nIDEvent);
    switch (nIDEvent) {
    case TIMER_FOCUS_PROD: m_prod.SetEditFocus(); break;
    case TIMER_SELECT_PROD:
        m_prod.SetEditFocus();
        m_prod.GetEdit().SetSel(0, -1);
        break;
    case TIMER_FOCUS_COUNT:
        // A product with serial numbers takes them first, as Enter would.
        if (m_bSerialShown) {
            m_sno.SetFocus();
        } else {
            m_count.SetFocus();
            m_count.SetSel(0, -1);
        }
        break;
    case TIMER_RETURN_TIP:
        // Once for an editor: a hint read, or passed by, is not told at each new line.
        if (!m_bReturnTipShown && !CUtil::GetTipsCodeSet(L"JHTHTIPS")) {
            m_bReturnTipShown = true;
            CRect rc;
            m_count.GetWindowRect(&rc);
            ShowPopupTips(L"小提示：\r\n数量输入负数时，表示采购退货。\r\n<我知道了>", this, rc.right - 20, rc.top,
                          ARROW_BOTTOM_LEFT, L"JHTHTIPS", 4000);
        }
        break;
    default: CDialog::OnTimer(nIDEvent);
    }
}

void CVelBillEditDlg::OnPrev()
{
    Usage(L"010315");
    // Also covers -1, the value before a line has been set.
    if (m_nRow <= 0) {
        Tip(L"已经是第一行！");
        return;
    }
    // The row moves first and the owner is then asked for that line. From a blank new line at row
    // 3 of 3 lines, this leads to row 2, the last existing one.
    --m_nRow;
    ToOwner(MSG_SHOW_LINE, static_cast<WPARAM>(m_nRow), 0);
}

void CVelBillEditDlg::OnNext()
{
    Usage(L"010316");
    // The last existing row is count - 1, so a blank new line, which lies beyond it, also stops
    // here.
    if (m_nRow >= m_nCount - 1) {
        Tip(L"已经是最后一行！");
        return;
    }
    ++m_nRow;
    ToOwner(MSG_SHOW_LINE, static_cast<WPARAM>(m_nRow), 0);
}

void CVelBillEditDlg::OnCollapse() { ClosePanel(); }

void CVelBillEditDlg::OnContinuous()
{
    Usage(L"010318");
    CString v;
    // Stored as "1" or "0", the form OnInitDialog compares against.
    v.Format(L"%d", m_continue.GetCheck() ? 1 : 0);
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"PURADDCONTINUATION", v);
}
