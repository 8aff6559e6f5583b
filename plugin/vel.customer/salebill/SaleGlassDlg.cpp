/*
 * Sells glasses to a customer: one window takes the customer's data, a prescription for right and
 * left eye, up to four products and the payment. Picking a customer loads the stored data and
 * prescription, and the prescription then narrows the lens lists. Editing a number updates its
 * row, and a changed row amount updates the totals. OnSave runs SaveSteps, which stores the
 * customer, then the prescription, then the bill with its points, and can print a ticket. The
 * earlier steps stay stored when a later one fails, so a retry updates the same customer.
 */
#include "SaleGlassDlg.h"

#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "SaleEntrySeams.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"
#include "cards/CardCommon.h"

#include <cerrno>
#include <stdexcept>

namespace {

// Top of the first band, below the frame's title band.
constexpr int kGlassTop = 45;
constexpr COLORREF kGlassHead = RGB(74, 154, 227);
// The titles from column 2 on are also the keys under which the prescription values are saved and
// looked up. Changing one would leave values stored under the old title unread.
const wchar_t* const kGlassHeaders[8] = {L"", L" ", L"S 球镜", L"C 柱镜", L"AX轴位", L"PD瞳位", L"PH瞳高", L"ADD下加光"};
// Shares of the grid width. Column 0 has width zero, so the far or near text put there takes no
// room; the shares add up to 0.96, which leaves a margin.
const double kGlassWidths[8] = {0, 0.12, 0.14, 0.14, 0.14, 0.14, 0.14, 0.14};
// The names go by row index and must keep the order of kRows: right lens, left lens, frame, other.
const wchar_t* const kGlassRowNames[CSaleGlassDlg::ROW_COUNT] = {L"右镜片", L"左镜片", L"镜架", L"其他"};
// The customer fields the window does not show, kept for a stored customer.
const char* const kGlassHiddenFields[] = {"Fax", "PostCode", "VipCard", "VipTypeName", "InitAmount", "Discount",
                                          "CustPhotoID", "CustPhotoName", "PersonNo", "BirthDay"};

CString GlassFmt(const wchar_t* f, double v)
{
    CString s;
    s.Format(f, v);
    return s;
}

CString GlassToday() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0); }

CString GlassClean(CString text) { return CUtil::GetSafeString(text); }

// The type condition over a type and every type below it.
CString GlassTypeCondition(CCustomerBLL& bll, const wchar_t* type)
{
    // The subtype list is placed in the IN clause without quotes of its own, so GetProdTypeTree
    // has to deliver it quoted and separated by commas. With no subtypes a plain comparison avoids
    // a trailing comma.
    CString subs;
    bll.GetProdTypeTree(type, subs);
    CString cond;
    if (subs.IsEmpty()) cond.Format(L" AND PEX.TypeID='%s' ", type);
    else cond.Format(L" AND PEX.TypeID IN('%s',%s) ", type, subs.GetString());
    return cond;
}

} // namespace

// The control ids of the product rows. The index is shared with m_prod, m_count, m_price, m_rate,
// m_amount and m_products, so a row must sit at the same place in all of them. The label ids 4270
// and 4271 are also tested by value for the heading style.
const CSaleGlassDlg::RowIds CSaleGlassDlg::kRows[ROW_COUNT] = {
    {4269, 17003, 2042, 2053, 2037, 2052},
    {4268, 17004, 2056, 2054, 2039, 2055},
    {4270, 17005, 2059, 2057, 2041, 2058},
    {4271, 17006, 2062, 2060, 2044, 2061},
};

CSaleGlassDlg::CSaleGlassDlg() : CCustPluginDlg(IDD)
{
    MapCommand(IDC_FILTER, &CSaleGlassDlg::OnFilter);
    MapCommand(IDC_OK, &CSaleGlassDlg::OnSave);
    MapCommand(IDC_CANCEL, &CSaleGlassDlg::OnCancelClicked);
    MapCommand(IDC_FAR, &CSaleGlassDlg::OnSightChanged);
    MapCommand(IDC_NEAR, &CSaleGlassDlg::OnSightChanged);
    MapCommand(IDC_CARD, &CSaleGlassDlg::OnCardPayment);
    MapControl(EN_CHANGE, IDC_CELL, &CSaleGlassDlg::OnCellChange);
    MapControl(EN_KILLFOCUS, IDC_CELL, &CSaleGlassDlg::OnCellKillFocus);
    // The amounts report each change, which keeps the totals current. The other number fields are
    // handled when they lose the focus, through MSG_FOCUS_LEFT.
    for (const RowIds& r : kRows) MapControl(EN_CHANGE, r.amount, &CSaleGlassDlg::OnAmountChange);
    MapMessage(CVelSelectWnd::MSG_PICK, &CSaleGlassDlg::OnPick);
    MapMessage(CVelSelectWnd::MSG_ADD, &CSaleGlassDlg::OnSelectorAdd);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CSaleGlassDlg::OnGridClick);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CSaleGlassDlg::OnNumberLeft);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CSaleGlassDlg::OnPaintBack);
}

CSaleGlassDlg::~CSaleGlassDlg() = default;

DialogTemplate CSaleGlassDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"客户配镜";
    t.rect = CRect(0, 0, 640, kGlassTop + 533);
    t.inPixels = true;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    const int T = kGlassTop;
    auto label = [&](UINT id, const wchar_t* text, int x, int y, int w, DWORD extra = 0) {
        t.items.push_back({L"STATIC", text, id, CRect(x, y, x + w, y + 20), vis | extra});
    };
    auto edit = [&](UINT id, int x, int y, int w) {
        t.items.push_back({L"EDIT", L"", id, CRect(x, y, x + w, y + 24), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    };
    // WS_GROUP on the first button starts a radio group, and the next control with WS_GROUP ends
    // it. That is why the address label and the lens heading carry the style: without it sex,
    // sight and payment would switch each other off.
    auto radio = [&](UINT id, const wchar_t* text, int x, int y, int w, bool first) {
        t.items.push_back({L"BUTTON", text, id, CRect(x, y, x + w, y + 20),
                           static_cast<DWORD>(vis | WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? WS_GROUP : 0))});
    };
    label(IDC_CUST_HEAD, L"客户", 15, T, 60);
    label(2018, L"姓名", 15, T + 30, 35);
    label(2028, L"电话", 218, T + 30, 35);
    edit(IDC_TEL, 255, T + 27, 140);
    label(2026, L"ＱＱ", 410, T + 30, 35);
    edit(IDC_QQ, 447, T + 27, 175);
    label(2032, L"性别", 15, T + 62, 35);
    radio(IDC_MALE, L"男   ", 52, T + 62, 55, true);
    radio(IDC_FEMALE, L"女   ", 110, T + 62, 55, false);
    label(2027, L"地址", 218, T + 62, 35, WS_GROUP);
    edit(IDC_ADDR, 255, T + 59, 367);
    label(2029, L"备注", 15, T + 94, 35);
    edit(IDC_REMARK, 52, T + 91, 570);
    radio(IDC_FAR, L"远视", 15, T + 124, 60, true);
    radio(IDC_NEAR, L"近视", 80, T + 124, 60, false);
    label(IDC_LENS_HEAD, L"镜片", 15, T + 250, 40, WS_GROUP);
    t.items.push_back({L"BUTTON", L"过滤", IDC_FILTER, CRect(60, T + 247, 116, T + 271), vis | WS_TABSTOP});
    label(2068, L"数量", 330, T + 252, 60);
    label(2123, L"单价", 400, T + 252, 80);
    label(2038, L"折扣(%)", 490, T + 252, 60);
    label(2069, L"金额", 560, T + 252, 62);
    for (int i = 0; i < ROW_COUNT; ++i) {
        // Rows are 30 pixels apart. Layout places the product selectors by the same formula, so
        // both have to be changed together.
        const int y = T + 278 + 30 * i;
        const RowIds& r = kRows[i];
        label(r.label, kGlassRowNames[i], 15, y + 3, 50);
        edit(r.count, 330, y, 60);
        edit(r.price, 400, y, 80);
        edit(r.rate, 490, y, 60);
        edit(r.amount, 560, y, 62);
    }
    const int yt = T + 415;
    label(2168, L"合计", 15, yt + 3, 35);
    edit(IDC_TOTAL, 52, yt, 90);
    label(2047, L"整单折扣(%)", 155, yt + 3, 80);
    edit(IDC_BILLRATE, 235, yt, 60);
    label(2102, L"折后收款", 308, yt + 3, 60);
    edit(IDC_RECEIVED, 368, yt, 90);
    label(2116, L"营业员", 472, yt + 3, 45);
    const int yp = T + 450;
    label(2155, L"付款方式", 15, yp + 2, 60);
    radio(IDC_CASH, L"现金收款", 80, yp + 2, 80, true);
    radio(IDC_CARD, L"刷银行卡", 165, yp + 2, 80, false);
    const int yb = T + 490;
    t.items.push_back({L"BUTTON", L"确定(&F5)", IDC_OK, CRect(430, yb, 520, yb + 28), vis | WS_TABSTOP | WS_GROUP});
    t.items.push_back({L"BUTTON", L"取消(&C)", IDC_CANCEL, CRect(530, yb, 620, yb + 28), vis | WS_TABSTOP});
    return t;
}

BOOL CSaleGlassDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"客户配镜");
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    // The headings in their colour and weight (OnCtlColor); plain labels
    // keep no copy of the background behind them, which keeps painting cheap.
    m_headFont.CreateFont(12, 0, 0, 0, 600, FALSE, FALSE, 0, 0, 0, 0, 0, 0, L"微软雅黑");
    m_back.CreateSolidBrush(RGB(255, 255, 255));
    // The font is a member because the controls keep using its handle after SetFont and do not own
    // it.
    for (UINT id : {UINT(IDC_CUST_HEAD), UINT(IDC_LENS_HEAD), 4270u, 4271u})
        if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_headFont);
    m_ok.SubclassDlgItem(IDC_OK, this);
    m_ok.SetRedBtn(1);
    m_cancel.SubclassDlgItem(IDC_CANCEL, this);
    m_filter.SubclassDlgItem(IDC_FILTER, this);
    m_tel.SubclassDlgItem(IDC_TEL, this);
    m_qq.SubclassDlgItem(IDC_QQ, this);
    m_addr.SubclassDlgItem(IDC_ADDR, this);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    const struct {
        CVelRadioBox* r;
        UINT id;
    } radios[] = {{&m_male, IDC_MALE}, {&m_female, IDC_FEMALE}, {&m_far, IDC_FAR},
                  {&m_near, IDC_NEAR}, {&m_cash, IDC_CASH},     {&m_card, IDC_CARD}};
    for (const auto& r : radios) r.r->SubclassDlgItem(r.id, this);

    // Counts and prices follow the configured number of decimals, while rates and amounts are
    // fixed at two.
    const auto countDot = static_cast<unsigned>(CUtil::GetCountDecimalDot());
    const auto priceDot = static_cast<unsigned>(CUtil::GetPriceDecimalDot());
    for (int i = 0; i < ROW_COUNT; ++i) {
        m_count[i].SubclassDlgItem(kRows[i].count, this);
        m_price[i].SubclassDlgItem(kRows[i].price, this);
        m_rate[i].SubclassDlgItem(kRows[i].rate, this);
        m_amount[i].SubclassDlgItem(kRows[i].amount, this);
        m_count[i].SetDecimalDigits(countDot);
        m_price[i].SetDecimalDigits(priceDot);
        m_rate[i].SetDecimalDigits(2);
        m_amount[i].SetDecimalDigits(2);
        for (CVelNumberEdit* e : {&m_count[i], &m_price[i], &m_rate[i], &m_amount[i]}) e->SetPositiveNumber(1);
    }
    m_total.SubclassDlgItem(IDC_TOTAL, this);
    m_billRate.SubclassDlgItem(IDC_BILLRATE, this);
    m_received.SubclassDlgItem(IDC_RECEIVED, this);
    for (CVelNumberEdit* e : {&m_total, &m_billRate, &m_received}) e->SetDecimalDigits(2);
    m_total.SetPositiveNumber(1);
    m_received.SetPositiveNumber(1);
    // The total is derived from the row amounts, so it cannot be typed.
    m_total.SetReadOnly(TRUE);

    // The titles must be in the array before the columns are inserted and before the grid is first
    // filled, as both read them from there.
    for (int i = 0; i < 8; ++i) m_arrGridHeaders.emplace_back(kGlassHeaders[i]);
    m_grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(15, kGlassTop + 148, 622, kGlassTop + 228),
                  this, IDC_GRID);
    for (int i = 0; i < 8; ++i) m_grid.InsertColumn(i, m_arrGridHeaders[static_cast<size_t>(i)], i < 2 ? LVCFMT_CENTER : LVCFMT_RIGHT, 0);
    m_grid.SetHeaderShow(1, 24);
    m_grid.SetItemHeight(24);
    // One hidden edit serves the whole grid; OnGridCellClick moves it over the clicked cell.
    m_cell.Create(WS_CHILD | ES_AUTOHSCROLL, CRect(0, 0, 10, 21), this, IDC_CELL);
    m_cell.ShowWindow(SW_HIDE);

    // The selectors and the grid are not in the dialog template. They are created here, and Layout
    // gives the selectors their place.
    m_cust.Create(this, IDC_CUST, 0, 1);
    CStringArray rows;
    CVelGetSelData::GetCustList(db, rows);
    m_cust.SetListData(rows);
    m_user.Create(this, IDC_USER, 6, 1);
    rows.RemoveAll();
    CVelGetSelData::GetUser(db, rows);
    m_user.SetListData(rows);
    m_user.SetListSize(0, 100);
    m_user.SetEditEnable(0);
    int userID = 0;
    CString userName;
    CUtil::GetCurrentUser(db, userID, userName);
    m_user.SetWindowTextW(userName);
    for (int i = 0; i < ROW_COUNT; ++i) {
        m_prod[i].Create(this, kRows[i].sel, 1, 0);
        m_prod[i].SetEnableAdd(1);
    }

    Layout();
    m_near.SetCheck(1);
    m_female.SetCheck(1);
    m_cash.SetCheck(1);
    const CString zeroPrice = CUtil::GetFormatString(0, static_cast<int>(priceDot), 0);
    // Setting a text raises EN_CHANGE. The flag makes OnAmountChange ignore it while the defaults
    // go in, so no totals are worked out from half-filled fields.
    m_bCalc = true;
    for (int i = 0; i < ROW_COUNT; ++i) {
        m_price[i].SetWindowTextW(zeroPrice);
        m_count[i].SetWindowTextW(L"1");
        m_rate[i].SetWindowTextW(L"100.00");
        m_amount[i].SetWindowTextW(L"0.00");
    }
    m_total.SetWindowTextW(L"0.00");
    m_billRate.SetWindowTextW(L"100.00");
    m_received.SetWindowTextW(L"0.00");
    m_bCalc = false;
    RefreshPrescriptionGrid();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_cust.SetEditFocus();
    // FALSE tells Windows that the focus has already been set; TRUE would move it to the first tab
    // stop.
    return FALSE;
}

void CSaleGlassDlg::Layout()
{
    const int T = kGlassTop;
    m_cust.MoveWindow(52, T + 27, 150, 24);
    for (int i = 0; i < ROW_COUNT; ++i) m_prod[i].MoveWindow(70, T + 278 + 30 * i, 250, 24);
    m_user.MoveWindow(517, T + 415, 105, 24);
    // Two rows under the header, with room for the frame so that no scroll bar shows.
    CRect grid(15, T + 148, 622, T + 228);
    m_grid.MoveWindow(&grid);
    // The grid is 607 wide and 4 are kept for the frame, so 603 are shared out: 72 for the eye
    // column and 84 for each of the six values. The 576 in total fit without a horizontal scroll
    // bar.
    for (int i = 0; i < 8; ++i) m_grid.SetColumnWidth(i, static_cast<int>((grid.Width() - 4) * kGlassWidths[i]));
    // OnPaintBack draws its separators at these two heights, here 288 and 448.
    m_nSepLine1Y = grid.bottom + 15;
    m_nSepLine2Y = T + 278 + 30 * (ROW_COUNT - 1) + 35;
}

HBRUSH CSaleGlassDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor == CTLCOLOR_STATIC && pWnd) {
        const int id = pWnd->GetDlgCtrlID();
        // The label text is drawn transparently over the white brush returned below. The brush
        // belongs to the dialog and must live as long as its controls are painted.
        pDC->SetBkMode(TRANSPARENT);
        if (id == IDC_CUST_HEAD || id == IDC_LENS_HEAD || id == 4270 || id == 4271) pDC->SetTextColor(kGlassHead);
        return static_cast<HBRUSH>(m_back.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

LRESULT CSaleGlassDlg::OnPaintBack(WPARAM wParam, LPARAM lParam)
{
    // wParam is the device context and lParam the rectangle to paint; without both there is
    // nothing to draw on.
    if (!wParam || !lParam) return 0;
    CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
    const RECT* rc = reinterpret_cast<const RECT*>(lParam);
    // One plain face under the title band, so that the labels' white sits on white.
    CRect face(rc->left + 1, rc->top + 32, rc->right - 1, rc->bottom - 1);
    dc->FillSolidRect(&face, RGB(255, 255, 255));
    CPen pen(PS_SOLID, 1, RGB(202, 211, 231));
    CPen* old = dc->SelectObject(&pen);
    for (int y : {m_nSepLine1Y, m_nSepLine2Y}) {
        dc->MoveTo(rc->left + 1, y);
        dc->LineTo(rc->right - rc->left - 1, y);
    }
    // The old pen goes back before the local pen is destroyed, since a GDI object should not be
    // deleted while selected.
    dc->SelectObject(old);
    return 0;
}

CVelSelectWnd& CSaleGlassDlg::Selector(UINT nID)
{
    // An id that matches neither the user selector nor a product row gives the customer selector,
    // so a wrong id is not noticed here.
    if (nID == IDC_USER) return m_user;
    for (int i = 0; i < ROW_COUNT; ++i)
        if (kRows[i].sel == nID) return m_prod[i];
    return m_cust;
}

CVelNumberEdit& CSaleGlassDlg::Number(UINT nID)
{
    for (int i = 0; i < ROW_COUNT; ++i) {
        if (kRows[i].count == nID) return m_count[i];
        if (kRows[i].price == nID) return m_price[i];
        if (kRows[i].rate == nID) return m_rate[i];
        if (kRows[i].amount == nID) return m_amount[i];
    }
    // Ids outside the rows end here, and an unknown one gives the total field.
    if (nID == IDC_BILLRATE) return m_billRate;
    if (nID == IDC_RECEIVED) return m_received;
    return m_total;
}

CVelEdit& CSaleGlassDlg::Edit(UINT nID)
{
    switch (nID) {
    case IDC_QQ: return m_qq;
    case IDC_ADDR: return m_addr;
    case IDC_REMARK: return m_remark;
    case IDC_CELL: return m_cell;
    // Ids not listed above fall back to the telephone edit.
    default: return m_tel;
    }
}

CVelRadioBox& CSaleGlassDlg::Radio(UINT nID)
{
    switch (nID) {
    case IDC_MALE: return m_male;
    case IDC_FEMALE: return m_female;
    case IDC_FAR: return m_far;
    case IDC_NEAR: return m_near;
    case IDC_CARD: return m_card;
    default: return m_cash;
    }
}

void CSaleGlassDlg::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

void CSaleGlassDlg::Popup(CWnd& at, const CString& text)
{
    CRect rc;
    at.GetWindowRect(&rc);
    ShowPopupTips(text, this, rc.left + 10, rc.top, static_cast<ARROW_DIRECTION>(16), L"", 2000);
}

// Text that does not start with a number, or an empty field, reads as 0, so the arithmetic needs
// no check of its own for blank fields.
double CSaleGlassDlg::Value(UINT nID) { return std::wcstod(Number(nID).GetWindowStr().GetString(), nullptr); }

// Writing a row amount through here raises EN_CHANGE and with it OnAmountChange, which is how a
// changed row reaches the totals.
void CSaleGlassDlg::SetValue(UINT nID, double v) { Number(nID).SetWindowTextW(GlassFmt(L"%.02lf", v)); }

bool CSaleGlassDlg::FarSight() const { return m_far.GetCheck() != 0; }

// ---- customer and prescription ----

LRESULT CSaleGlassDlg::OnPick(WPARAM wParam, LPARAM lParam)
{
    // lParam is the id of the selector and wParam the picked row as text, which may be null. For
    // the customer the text is not used: the name is read back from the selector.
    const UINT id = static_cast<UINT>(lParam);
    const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (id == IDC_CUST) {
        OnCustomerChosen();
        return 1;
    }
    for (int i = 0; i < ROW_COUNT; ++i)
        if (kRows[i].sel == id) OnProductChosen(i, text);
    return 1;
}

void CSaleGlassDlg::ReadStoredCustomer(const CString& strName, const CString& strCode)
{
    if (strName.IsEmpty() && strCode.IsEmpty()) return;
    const Json::Value rows = m_bll.GetCustomerList(strName, strCode);
    // When nothing is found, the fields and the code kept from before stay as they are.
    if (!rows.isArray() || rows.empty()) return;
    // The last row wins.
    const Json::Value& row = rows[rows.size() - 1];
    // These values are remembered so that SaveSteps can write them back. Otherwise saving from
    // this window would replace them with the defaults meant for a new customer.
    m_stored.clear();
    for (const char* k : kGlassHiddenFields) m_stored[k] = vel::cards::JsonStr(row, k);
    m_strCustCode = vel::cards::JsonStr(row, "CustCode");
}

void CSaleGlassDlg::OnCustomerChosen()
{
    CString name;
    m_cust.GetWindowTextW(name);
    // An emptied name box resets the visible fields to these defaults.
    CString sex = L"1", tel, qq, addr, remark;
    if (!name.IsEmpty()) {
        const Json::Value rows = m_bll.GetCustomerList(name, L"");
        // A name not on file drops the old code and hidden fields, so that SaveSteps does not
        // overwrite the customer chosen before. What has been typed into the visible fields stays.
        if (rows.isNull()) {
            m_strCustCode.Empty();
            m_stored.clear();
            return;
        }
        // Each row overwrites the one before, so with several matches the last one shows, the same
        // row ReadStoredCustomer takes.
        for (const Json::Value& row : rows) {
            sex = vel::cards::JsonStr(row, "Sex");
            tel = vel::cards::JsonStr(row, "Tel");
            qq = vel::cards::JsonStr(row, "QQ");
            addr = vel::cards::JsonStr(row, "Addr");
            remark = vel::cards::JsonStr(row, "Remark");
        }
        ReadStoredCustomer(name, L"");
    }
    const bool male = std::wcstol(sex.GetString(), nullptr, 10) == 1;
    m_male.SetCheck(male ? 1 : 0);
    m_female.SetCheck(male ? 0 : 1);
    m_tel.SetWindowTextW(tel);
    m_qq.SetWindowTextW(qq);
    m_addr.SetWindowTextW(addr);
    m_remark.SetWindowTextW(remark);
    // The grid has to be filled first, because the lens filters are built from its cells.
    RefreshPrescriptionGrid();
    FilterProducts();
}

void CSaleGlassDlg::RefreshPrescriptionGrid()
{
    m_cell.SetWindowTextW(L"");
    m_cell.ShowWindow(SW_HIDE);
    // With no cell being edited, OnCellChange writes nothing into the rebuilt grid.
    m_nEditRow = m_nEditCol = -1;
    // The grid is rebuilt from the stored history, also when far and near are switched, so cells
    // typed but not saved are dropped.
    m_grid.DeleteAllItems();
    const bool far = FarSight();
    m_grid.InsertItem(0, far ? L"远" : L"近");
    m_grid.SetItemText(0, 1, L"R 右");
    m_grid.InsertItem(1, L"用");
    m_grid.SetItemText(1, 1, L"L 左");
    CString name;
    m_cust.GetWindowTextW(name);
    if (name.IsEmpty()) return;
    try {
        CppSQLite3Query q = m_bll.GetGlassesHistoryQ(name, L"");
        int row = 0;
        // The history is read as up to four records in the order in which SaveSteps writes them:
        // far right, far left, near right, near left. For near sight, positions 0 and 1 are
        // skipped and 2 and 3 go to grid rows 0 and 1.
        for (int pos = 0; pos < 4 && !q.eof(); ++pos, q.nextRow()) {
            const bool taken = far ? pos < 2 : pos >= 2;
            if (!taken || row > 1) continue;
            const CString info = q.getStringField(L"GlassesInfo", L"");
            if (!info.IsEmpty()) {
                Json::Value v;
                Json::Reader reader;
                // Text that is not a JSON object is taken as the name and value format read by
                // GetSKUValBySKUName, so both forms can be shown.
                const bool json = reader.parse(info.ToUtf8(), v) && v.isObject();
                for (int c = 2; c < 8; ++c) {
                    const CString& h = m_arrGridHeaders[static_cast<size_t>(c)];
                    m_grid.SetItemText(row, c, json ? vel::cards::JsonStr(v, h.ToUtf8().c_str())
                                                    : CUtil::GetSKUValBySKUName(h, info));
                }
            }
            // The row advances for an empty record too; otherwise the left eye's values would move
            // up into the right eye's row.
            ++row;
        }
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), CSuperLog::enLogInfoNormal, true);
    }
}

CString CSaleGlassDlg::GetPrescriptionRowText(int nRow, bool* bHasData) const
{
    // Written by the JSON writer, so a quote typed into a cell reads back.
    std::vector<std::pair<CString, CString>> pairs;
    // The six values are written even when blank. The flag tells SaveSteps whether the row holds
    // anything, and bHasData may be null when the caller does not need it.
    bool data = false;
    for (int c = 2; c < 8; ++c) {
        CString text = m_grid.GetItemText(nRow, c);
        if (!text.IsEmpty()) data = true;
        pairs.emplace_back(m_arrGridHeaders[static_cast<size_t>(c)], text.Trim());
    }
    if (bHasData) *bHasData = data;
    return vel::cards::OrderedJson(pairs);
}

void CSaleGlassDlg::OnSightChanged() { RefreshPrescriptionGrid(); }

LRESULT CSaleGlassDlg::OnGridClick(WPARAM wParam, LPARAM lParam)
{
    OnGridCellClick(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

void CSaleGlassDlg::OnGridCellClick(int nRow, int nCol)
{
    // The position is set before the text goes into the edit below. That text raises EN_CHANGE,
    // and OnCellChange must then write it to the new cell, not to the one edited before.
    m_nEditRow = nRow;
    m_nEditCol = nCol;
    // Columns 0 and 1 hold the row labels, so the edit opens only over the values in columns 2 to
    // 7.
    if (nRow < 0 || nRow > 1 || nCol < 2 || nCol > 7) {
        m_cell.ShowWindow(SW_HIDE);
        return;
    }
    CRect rc;
    m_grid.GetSubItemRect(nRow, nCol, LVIR_LABEL, rc);
    // The cell rectangle is relative to the grid while the edit is a child of the dialog, so it is
    // converted by way of screen coordinates.
    m_grid.ClientToScreen(&rc);
    ScreenToClient(&rc);
    m_cell.SetWindowTextW(m_grid.GetItemText(nRow, nCol));
    m_cell.MoveWindow(rc.left, rc.top + 1, rc.Width() - 1, 21);
    m_cell.ShowWindow(SW_SHOW);
    m_cell.BringWindowToTop();
    m_cell.SetFocus();
}

void CSaleGlassDlg::OnCellChange()
{
    if (m_nEditRow < 0 || m_nEditCol < 2) return;
    // The grid is updated on each change, so leaving the edit needs no commit and OnCellKillFocus
    // merely hides it.
    m_grid.SetItemText(m_nEditRow, m_nEditCol, m_cell.GetWindowStr());
}

void CSaleGlassDlg::OnCellKillFocus()
{
    m_cell.ShowWindow(SW_HIDE);
    Invalidate();
}

// ---- products ----

CString CSaleGlassDlg::ProductFilter(int nRow) const
{
    CCustomerBLL& bll = const_cast<CCustomerBLL&>(m_bll);
    // The last row offers what the other rows do not: types 122 (lenses) and 123 (frames) and
    // their subtypes are excluded. If 122 had the one subtype '124' and 123 had none, the
    // condition would read not in('122','124','123').
    if (nRow == ROW_OTHER) {
        CString list = L"'122'";
        CString subs;
        bll.GetProdTypeTree(L"122", subs);
        if (!subs.IsEmpty()) list += L"," + subs;
        list += L",'123'";
        subs.Empty();
        bll.GetProdTypeTree(L"123", subs);
        if (!subs.IsEmpty()) list += L"," + subs;
        CString cond;
        cond.Format(L" And PEX.TypeID not in(%s) ", list.GetString());
        return cond;
    }
    if (nRow == ROW_FRAME) return GlassTypeCondition(bll, L"123");
    CStringArray names;
    const CString sku = CUtil::GetMemoryValue(L"SKUVAL");
    // As many value columns take part as there are configured SKU names, at most three. With two
    // names columns 2 and 3 are used; with none, only the lens type limits the list.
    const int n = std::min(3, sku.IsEmpty() ? 0 : CUtil::splitString(sku, '|', names));
    const int gridRow = nRow == ROW_RIGHT ? 0 : 1;
    CString filter;
    for (int c = 2; c <= n + 1; ++c) {
        const CString text = m_grid.GetItemText(gridRow, c);
        if (text.IsEmpty()) continue;
        // The cell is free text typed by the user and goes into the SQL, so it must pass through
        // SqlEscape first.
        const CString v = SqlEscape(text);
        CString cond;
        // A value may match in any of five product columns, but the conditions of the filled cells
        // are joined by AND. With -2.00 and -0.50 entered, a lens must contain both. The doubled
        // percent signs come out of Format as single LIKE wildcards.
        cond.Format(L" AND (PEX.ProdName LIKE '%%%s%%' OR PEX.ProdCode LIKE '%%%s%%' OR PEX.SearchCode LIKE '%%%s%%' OR "
                    L"PEX.SKUVal LIKE '%%%s%%' OR PEX.Remark LIKE '%%%s%%') ",
                    v.GetString(), v.GetString(), v.GetString(), v.GetString(), v.GetString());
        filter += cond;
    }
    return filter + GlassTypeCondition(bll, L"122");
}

void CSaleGlassDlg::FilterProducts(int nRow)
{
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    for (int i = 0; i < ROW_COUNT; ++i) {
        // A negative row refreshes all four lists; OnQuickAddProduct passes its own row to reload
        // just that one.
        if (nRow >= 0 && i != nRow) continue;
        CStringArray rows;
        CVelGetSelData::GetProdList(db, rows, ProductFilter(i));
        m_prod[i].SetListData(rows);
    }
}

void CSaleGlassDlg::OnFilter() { FilterProducts(); }

void CSaleGlassDlg::OnProductChosen(int nRow, const CString& text)
{
    CStringArray parts, f;
    // Picked entries are separated by a tilde and their fields by a bar; the first entry alone is
    // used.
    if (CUtil::splitString(text, '~', parts) == 0 || parts[0].IsEmpty()) return;
    const int n = CUtil::splitString(parts[0], '|', f);
    // Fields up to index 8 are read below, so a shorter record is ignored and the row keeps its
    // former product.
    if (n < 9) return;
    GlassLineProduct& p = m_products[nRow];
    m_prod[nRow].SetWindowTextW(f[1]);
    p.strProdID = f[8];
    p.strProdItemID = f[7];
    p.strUnit = f[3];
    // The type flags are the twelfth field. In a shorter record they are derived: 1 for a product
    // without an item id, 2 for one with it.
    p.nTypeFlags = n >= 12 ? static_cast<int>(std::wcstol(f[11].GetString(), nullptr, 10)) : (f[7].IsEmpty() ? 1 : 2);
    const double price = std::wcstod(f[4].GetString(), nullptr);
    m_count[nRow].SetWindowTextW(CUtil::GetFormatString(1, CUtil::GetCountDecimalDot(), 0));
    m_price[nRow].SetWindowTextW(CUtil::GetFormatString(price, CUtil::GetPriceDecimalDot(), 0));
    m_rate[nRow].SetWindowTextW(L"100.00");
    // The amount equals the price because count is 1 and rate 100. It is written last, since this
    // change is what sets off the totals.
    m_amount[nRow].SetWindowTextW(CUtil::GetFormatString(price, 2, 0));
}

LRESULT CSaleGlassDlg::OnSelectorAdd(WPARAM, LPARAM lParam)
{
    for (int i = 0; i < ROW_COUNT; ++i)
        if (kRows[i].sel == static_cast<UINT>(lParam)) OnQuickAddProduct(i);
    return 1;
}

void CSaleGlassDlg::OnQuickAddProduct(int nRow)
{
    auto& quick = vel::saleentry::Seams().quickProd;
    CString name, record;
    m_prod[nRow].GetWindowTextW(name);
    // An unset hook, a cancelled dialog and an empty record all leave the row unchanged.
    if (!quick || !quick(this, name, record) || record.IsEmpty()) return;
    // The product list is cleared before the reload so that the new product can appear in it.
    CVelGetSelData::ClearProdList();
    FilterProducts(nRow);
    // The new product takes the same path as a normal pick. The call is synchronous, so the
    // pointer into the local record stays valid throughout.
    SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(record.GetString()), kRows[nRow].sel);
}

// ---- arithmetic ----

int CSaleGlassDlg::RowOfControl(UINT nID, int which) const
{
    // With which 0 the count, price and rate fields match; with 1 the amount field does.
    // OnNumberChanged needs the two apart because they are calculated in opposite directions.
    for (int i = 0; i < ROW_COUNT; ++i) {
        const RowIds& r = kRows[i];
        if ((which == 0 && (nID == r.count || nID == r.price || nID == r.rate)) || (which == 1 && nID == r.amount))
            return i;
    }
    return -1;
}

LRESULT CSaleGlassDlg::OnNumberLeft(WPARAM wParam, LPARAM)
{
    OnNumberChanged(static_cast<UINT>(wParam));
    return 1;
}

void CSaleGlassDlg::OnNumberChanged(UINT nID)
{
    if (int i = RowOfControl(nID, 0); i >= 0) {
        const RowIds& r = kRows[i];
        // Two pieces at 100 with a rate of 90 give 180.00.
        SetValue(r.amount, Value(r.rate) / 100.0 * (Value(r.price) * Value(r.count)));
    } else if (int j = RowOfControl(nID, 1); j >= 0) {
        const RowIds& r = kRows[j];
        const double gross = Value(r.price) * Value(r.count);
        // The other way round, a typed amount of 150 on 200 gives a rate of 75.00. A row worth
        // nothing gets 100, which avoids dividing by zero.
        SetValue(r.rate, gross > 0 ? Value(r.amount) / gross * 100.0 : 100.0);
    } else if (nID == IDC_TOTAL || nID == IDC_BILLRATE) {
        // A total of 500 at a bill rate of 80 gives 400.00 to be received.
        SetValue(IDC_RECEIVED, Value(IDC_BILLRATE) / 100.0 * Value(IDC_TOTAL));
    } else if (nID == IDC_RECEIVED) {
        const double total = Value(IDC_TOTAL);
        // A typed 450 on a total of 500 sets the bill rate to 90.00; with a total of zero the rate
        // becomes 100.
        SetValue(IDC_BILLRATE, total > 0 ? Value(IDC_RECEIVED) / total * 100.0 : 100.0);
    }
}

void CSaleGlassDlg::OnAmountChange()
{
    if (!m_bCalc) RecalcTotals();
}

void CSaleGlassDlg::RecalcTotals()
{
    double sum = 0;
    for (const RowIds& r : kRows) sum += Value(r.amount);
    SetValue(IDC_TOTAL, sum);
    // The bill rate is kept and the received sum follows it: amounts of 180 and 50.50 at 90
    // percent give 207.45. A received sum typed earlier survives only as its rate.
    SetValue(IDC_RECEIVED, Value(IDC_BILLRATE) / 100.0 * sum);
}

void CSaleGlassDlg::OnCardPayment()
{
    CString id, name;
    // Card payment needs a linked account, which SaveSteps reads again when it books the money.
    // Without one the choice goes back to cash.
    if (m_bll.GetPOSAccount(id, name)) return;
    Tip(L"您未设置刷卡绑定账户，请到资金->账户列表->详情设置！");
    m_card.SetCheck(0);
    m_cash.SetCheck(1);
}

// ---- save ----

BOOL CSaleGlassDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // Escape is swallowed so that a key press cannot discard a half-filled order.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_F5) {
            OnSave();
            return TRUE;
        }
        if (pMsg->wParam == VK_RETURN) {
            // An open pick list takes Enter as its pick.
            const HWND focus = ::GetFocus();
            auto listOpen = [focus](CVelSelectWnd& s) {
                return s.m_hWnd && (focus == s.m_hWnd || ::IsChild(s.m_hWnd, focus)) && s.IsListShown() &&
                       s.GetDropWnd().IsWindowVisible();
            };
            // FALSE lets the message go on to the selector, which needs it to take the highlighted
            // entry.
            if (listOpen(m_cust) || listOpen(m_user)) return FALSE;
            for (CVelSelectWnd& s : m_prod)
                if (listOpen(s)) return FALSE;
            // Apart from an open list and the OK button, Enter does nothing, so it cannot save the
            // order from an input field.
            if (focus == m_ok.m_hWnd) OnSave();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CSaleGlassDlg::OnCancelClicked() { EndDialog(IDCANCEL); }

void CSaleGlassDlg::OnSave()
{
    // The disabled button doubles as a lock. SaveSteps shows message boxes, and F5 reaches this
    // method without the button, so a second call made during a save has to stop here.
    if (!m_ok.IsWindowEnabled()) return;
    m_ok.EnableWindow(FALSE);
    // threw starts as true and is cleared after SaveSteps returns, so each of the handlers below
    // leaves it set without code of its own.
    bool done = false, threw = true;
    try {
        done = SaveSteps();
        threw = false;
    } catch (CppSQLite3Exception&) {
    } catch (CException* e) {
        e->Delete();
    } catch (const std::exception&) {
    }
    if (threw) {
        CString log;
        log.Format(L"配镜发生错误，错误码%d!", static_cast<int>(::GetLastError()));
        CSuperLog::WriteLog(log, CSuperLog::enLogInfoNormal, true);
        // Each step is a transaction of its own: the one that raised left
        // nothing, and the user learns the order was not finished.
        if (IsWindow()) Tip(L"单据保存失败！");
    }
    // After success the button stays disabled while the dialog closes, which keeps the order from
    // being saved twice.
    if (done) {
        EndDialog(IDOK);
        return;
    }
    // The button comes back for another try, provided the window still exists.
    if (IsWindow()) m_ok.EnableWindow(TRUE);
}

bool CSaleGlassDlg::SaveSteps()
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString typedName;
    m_cust.GetWindowTextW(typedName);
    const CString custName = GlassClean(typedName);
    if (custName.IsEmpty()) {
        Popup(m_cust, L"请输入客户名称！");
        return false;
    }

    // 1. The customer. A stored customer keeps what the window does not show.
    const bool stored = !m_strCustCode.IsEmpty() && !m_stored.empty();
    auto keep = [&](const char* key, const wchar_t* fresh) { return stored ? m_stored[key] : CString(fresh); };
    // SaveCustomer takes the fields by position, so their order is fixed and an unused one has to
    // be added as an empty string.
    CStringArray fields;
    fields.Add(custName);
    fields.Add(GlassClean(m_addr.GetWindowStr()));
    fields.Add(GlassClean(m_tel.GetWindowStr()));
    fields.Add(keep("Fax", L""));
    fields.Add(keep("PostCode", L""));
    fields.Add(keep("VipCard", L""));
    fields.Add(keep("VipTypeName", L"普通客户"));
    fields.Add(keep("InitAmount", L"0.0"));
    fields.Add(GlassClean(m_remark.GetWindowStr()));
    fields.Add(keep("Discount", L"100.0"));
    fields.Add(keep("CustPhotoID", L"0"));
    fields.Add(stored ? m_stored["CustPhotoName"] : m_strCustCode);
    fields.Add(keep("PersonNo", L""));
    fields.Add(GlassFmt(L"%.0f", m_male.GetCheck() ? 1 : 0));
    fields.Add(stored ? m_stored["BirthDay"] : GlassToday());
    fields.Add(GlassClean(m_qq.GetWindowStr()));
    // The e-mail is neither shown here nor among the kept fields, so it is read from the table
    // again to survive the update.
    fields.Add(m_strCustCode.IsEmpty() ? CString()
                                       : CVelDataCommon::GetTableFieldStr(L"Email", L"T_Customer", L"CustCode", m_strCustCode));
    fields.Add(m_strCustCode);
    CString custCode, error;
    // A result of 0 makes the step fail, and nothing after it is attempted.
    if (!InTransaction([&] { return m_bll.SaveCustomer(custCode, error, fields) != 0; })) {
        Tip(L"保存会员信息失败！");
        return false;
    }
    // A later OK updates this customer, keeping what it has now.
    ReadStoredCustomer(L"", custCode);

    // 2. The prescription set, rows in the order far right, far left, near right, near left.
    const CString today = GlassToday();
    bool data0 = false, data1 = false;
    const CString row0 = GetPrescriptionRowText(0, &data0), row1 = GetPrescriptionRowText(1, &data1);
    CStringArray set;
    // The two unused places are filled with empty strings, so that the positions agree with what
    // RefreshPrescriptionGrid expects when it reads them back.
    if (FarSight()) {
        set.Add(row0);
        set.Add(row1);
        set.Add(CString());
        set.Add(CString());
    } else {
        set.Add(CString());
        set.Add(CString());
        set.Add(row0);
        set.Add(row1);
    }
    // A prescription with no value in either row is not stored.
    if (data0 || data1) m_bll.SaveGlassesHistory(m_strGlassBillCode, custName, today, today + L"配镜", set);
    // From now on the order belongs to this customer, so a retry after a failure further down
    // updates the record and does not add a second one.
    m_strCustCode = custCode;

    // 3. The sale bill.
    CCustomerBLL::SaleBillMainFields head(CCustomerBLL::SALEMAIN_COUNT);
    const CString billCode = db->GetNewBillCode(0, today, 0);
    head[0] = L"0";
    head[1] = billCode;
    head[2] = GlassClean(typedName.IsEmpty() ? CString(L"默认客户") : typedName);
    head[3] = today;
    head[4] = GlassClean(m_remark.GetWindowStr());
    CString user;
    m_user.GetWindowTextW(user);
    head[6] = GlassClean(user);
    head[7] = m_total.GetWindowStr();
    // The rate is stored as a fraction: 85.00 percent becomes 0.850000.
    head[8] = GlassFmt(L"%.06lf", Value(IDC_BILLRATE) / 100.0);
    head[9] = m_received.GetWindowStr();
    head[10] = m_received.GetWindowStr();
    head[11] = L"1";
    head[12] = L"1";
    head[16] = L"0.0";
    // Only an answer of 1 goes on. Stopping here or at a later check leaves the customer and
    // prescription stored, and the window stays open.
    if (std::wcstod(head[8].GetString(), nullptr) == 0 && ShowMessageBox(L"折扣率为零,是否要继续保存？", 48, 4, nullptr) != 1)
        return false;
    // A row counts as used when its selector shows a name; the same test decides below whether its
    // line is filled.
    bool any = false;
    for (CVelSelectWnd& s : m_prod) {
        CString t;
        s.GetWindowTextW(t);
        any = any || !t.IsEmpty();
    }
    if (!any) {
        Popup(m_prod[ROW_RIGHT], L"请至少选择一种货品！");
        return false;
    }
    CCustomerBLL::SaleBillAccountRows accounts;
    // Cash is booked to account 1, and without that account no payment row is added. Card money
    // goes to the account OnCardPayment checked for.
    if (m_cash.GetCheck()) {
        const Json::Value acc = m_bll.GetAccountByID(1);
        if (acc.isArray() && !acc.empty())
            accounts.push_back({vel::cards::JsonStr(acc[0], "AccName"), m_received.GetWindowStr(),
                                vel::cards::JsonStr(acc[0], "AccID")});
    } else {
        CString id, name;
        m_bll.GetPOSAccount(id, name);
        accounts.push_back({name, m_received.GetWindowStr(), id});
    }
    if (Value(IDC_RECEIVED) <= 0 && ShowMessageBox(L"本次收款为零，确认要继续？", 32, 1, nullptr) != 1) return false;

    std::vector<CCustomerBLL::SaleBillLineFields> lines;
    for (int i = 0; i < ROW_COUNT; ++i) {
        // An empty row still adds a line of 22 empty fields, so the list has one entry per row in
        // the window.
        CCustomerBLL::SaleBillLineFields l(22);
        CString name;
        m_prod[i].GetWindowTextW(name);
        if (!name.IsEmpty()) {
            const GlassLineProduct& p = m_products[i];
            l[0] = name;
            l[1] = p.strSKUText;
            l[2] = l[3] = p.strUnit;
            l[4] = L"1.00";
            l[5] = l[6] = m_count[i].GetWindowStr();
            l[7] = l[8] = m_price[i].GetWindowStr();
            // Line rates are fractions too, with two decimals: 90.00 percent is stored as 0.90.
            l[9] = GlassFmt(L"%.02lf", Value(kRows[i].rate) / 100.0);
            l[10] = l[11] = m_amount[i].GetWindowStr();
            l[13] = CUtil::GetPicturePathByCode(p.strProdID);
            l[14] = p.strProdItemID;
            l[15] = p.strProdID;
            l[16] = L"1.00";
            l[17] = l[18] = L"0";
            l[19] = GlassFmt(L"%.0f", p.nTypeFlags);
        }
        lines.push_back(l);
    }
    // The bill and its points go in together; a commit that fails (a full
    // disk) is a save that failed, told and left to be done again.
    CString saveError;
    const bool saved = InTransaction([&] {
        const CString saleID = m_bll.SaveSaleBill(saveError, head, lines, accounts, Json::Value(), {});
        // An empty id or "0" means that no bill was stored. Returning false makes the whole step
        // fail, and no points are booked.
        if (saleID == L"0" || saleID.IsEmpty()) return false;
        m_bll.SaveBillScore(head[2], billCode, 3, L"", Value(IDC_RECEIVED), 0);
        return true;
    });
    if (!saved) {
        // The reason given by SaveSaleBill is preferred; the general text covers failures without
        // one, such as a failed commit.
        Tip(saveError.IsEmpty() ? CString(L"单据保存失败！") : saveError);
        return false;
    }

    // Printing is offered after the bill is stored, so a problem with the ticket does not undo the
    // sale.
    if (ShowMessageBox(L"是否打印开卡小票?", 32, 4, nullptr) == 1) PrintTicket(billCode);
    HostCommand(101, Arg(CString(L"FKHGLXZ01")), Arg(CString(L"Modify")), Arg(head[2]), 0);
    return true;
}

void CSaleGlassDlg::PrintTicket(const CString& strBillCode)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString report = db->GetDefaultReport(L"FKHXSD03");
    // With no default chosen, the small ticket is used and saved as the default for next time.
    if (report.IsEmpty()) {
        report = L"销售小票58";
        db->SaveDefaultReport(L"FKHXSD03", report);
    }
    // A missing template ends the printing before any print data is written; the bill itself is
    // already stored.
    if (!CUtil::CheckRptFileExist(report)) {
        CString tip;
        tip.Format(L"您选择的默认打印模板[%s]不存在，请重新选择打印模板！", report.GetString());
        Tip(tip);
        return;
    }
    CStringArray sql;
    m_bll.MakeSaleBillPrintData(sql, strBillCode);
    // The print database must hold this bill before the main window is told to print, as the
    // message carries just the number of copies and the report name.
    CPrintDBAdapter::GetInstance()->ExecSqlList(sql);
    // The configured number of copies applies to ticket reports, recognised by 小票, 58, 76 or 80 in
    // the name. "销售小票58" uses the setting, while a report without any of these marks is printed
    // once.
    CString copies = CUtil::GetMemoryValue(L"_SalePrintN");
    if (report.Find(L"小票") < 0 && report.Find(L"58") < 0 && report.Find(L"76") < 0 && report.Find(L"80") < 0)
        copies = L"1";
    ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5031, static_cast<WPARAM>(std::wcstol(copies.GetString(), nullptr, 10)),
                  reinterpret_cast<LPARAM>(report.GetString()));
}
