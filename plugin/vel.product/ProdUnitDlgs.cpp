/*
 * Runs the unit windows of a product: an editor for one additional unit, a page that lists a
 * product's units beside its pricing unit, and a dictionary of unit names. On the page, SetProduct
 * stores the product and LoadUnits fills the list from the database; adding or editing copies the
 * row into an Input, runs the modal editor and loads the list again. The editor writes through its
 * own CProductBLL, so nothing comes back to the page but the reload. The dictionary stands apart
 * and keeps the chosen unit's id between a click and the save. Successful unit saves and deletes
 * are followed by a CVelDataCommon packet.
 */
#include "ProdUnitDlgs.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PaintDC.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"

#include <json/json.h>

using namespace vel::product;

namespace {

// Gives prices the configured number of decimals, so that the editor's boxes and the page's list
// show the same text for the same value.
CString Price(double d) { return CUtil::GetFormatString(d, CUtil::GetPriceDecimalDot()); }

// A missing member reads as null in jsoncpp and ends up as empty text. Arrays and objects are
// caught as well, because asString throws on them.
CString ProdUnitDlgsJsonText(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    return v.isNull() || v.isArray() || v.isObject() ? CString() : CString(v.asString().c_str());
}

// Reads the leading number and ignores what follows: "2.5kg" gives 2.5. Text without a number
// gives 0, which OnSave of the editor counts on to refuse an unusable rate.
double ProdUnitDlgsNumber(const CString& text) { return std::wcstod(text, nullptr); }

} // namespace

// ---- One additional unit ----

CProdMuUnitDLG::CProdMuUnitDLG(const Input& input, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"货品多单位管理", CSize(493, 150)), m_in(input)
{
    // The first row reads as an equation, 1 additional unit = rate × main unit, so the rate counts
    // main units in one additional unit. With a rate of 12, one box holds 12 pieces. OnRateChange
    // multiplies prices in the same direction.
    AddItem(L"STATIC", L"1", 0xFFFF, CRect(15, 44, 25, 62));
    AddItem(L"STATIC", L"  =  ", IDC_EQUALS, CRect(150, 44, 180, 62));
    AddItem(L"EDIT", L"", IDC_RATE, CRect(180, 40, 280, 63), WS_TABSTOP | ES_AUTOHSCROLL);
    AddItem(L"STATIC", L"", IDC_MAIN_UNIT2, CRect(285, 44, 345, 62));
    AddItem(L"STATIC", L"主单位：", 0xFFFF, CRect(350, 44, 400, 62));
    AddItem(L"EDIT", L"", IDC_MAIN_UNIT, CRect(400, 40, 478, 63), ES_READONLY);
    AddItem(L"STATIC", L"零售价：", 0xFFFF, CRect(15, 79, 65, 97));
    AddItem(L"EDIT", L"", IDC_SALE, CRect(65, 75, 160, 98), WS_TABSTOP | ES_AUTOHSCROLL);
    AddItem(L"STATIC", L"批发价：", 0xFFFF, CRect(170, 79, 220, 97));
    AddItem(L"EDIT", L"", IDC_WHOLE, CRect(220, 75, 315, 98), WS_TABSTOP | ES_AUTOHSCROLL);
    AddItem(L"STATIC", L"进货价：", 0xFFFF, CRect(325, 79, 375, 97));
    AddItem(L"EDIT", L"", IDC_IN, CRect(375, 75, 478, 98), WS_TABSTOP | ES_AUTOHSCROLL);
    AddItem(L"BUTTON", L"为主单位相同的所有货品添加此单位", IDC_ALL, CRect(10, 113, 250, 135), BS_OWNERDRAW);
    AddItem(L"BUTTON", L"设为货品列表显示单位", IDC_SHOW, CRect(252, 113, 405, 135), BS_OWNERDRAW);
    AddItem(L"BUTTON", L"保存", IDC_SAVE, CRect(410, 111, 478, 136), BS_OWNERDRAW | WS_TABSTOP);
    MapMessage(CVelSelectWnd::MSG_PICK, &CProdMuUnitDLG::OnUnitPick);
    MapCommand(IDC_SAVE, &CProdMuUnitDLG::OnSave);
    MapCommand(IDC_ALL, &CProdMuUnitDLG::OnAllClicked);
    MapCommand(IDC_SHOW, &CProdMuUnitDLG::OnShowClicked);
    MapControl(EN_CHANGE, IDC_RATE, &CProdMuUnitDLG::OnRateChange);
}

// Fills the boxes from the Input first and reads the product's base prices last. The base prices
// are still 0 while the rate is set, so a change notice raised by that finds nothing to multiply
// and leaves the passed prices alone. Moving the price query above the rate would let it overwrite
// them.
BOOL CProdMuUnitDLG::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_selUnit.Create(this, IDC_UNIT, 7, 0);
    m_selUnit.MoveWindow(30, 40, 115, 23);
    CStringArray rows;
    CVelGetSelData::GetProdUnitList(&CDBAdapter::GetInstance()->m_db, rows, nullptr, 1);
    m_selUnit.SetListData(rows);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    m_chkAll.SubclassDlgItem(IDC_ALL, this);
    m_chkShow.SubclassDlgItem(IDC_SHOW, this);
    m_mainUnit2.SubclassDlgItem(IDC_MAIN_UNIT2, this);
    m_rate.SubclassDlgItem(IDC_RATE, this);
    m_sale.SubclassDlgItem(IDC_SALE, this);
    m_whole.SubclassDlgItem(IDC_WHOLE, this);
    m_inPrice.SubclassDlgItem(IDC_IN, this);
    m_chkAll.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SETMUUNITALL", L"0") == L"1");
    m_chkShow.SetCheck(m_in.isShowStock == 1);
    SetDlgItemText(IDC_MAIN_UNIT, m_in.unitName);
    m_mainUnit2.SetWindowText(m_in.unitName);
    if (!m_in.muUnitID.IsEmpty()) m_selUnit.SetSelItemByVal(m_in.muUnitID, 1);
    // Six decimals reach down to 0.000001, the smallest rate OnSave accepts.
    m_rate.SetDecimalDigits(6);
    m_sale.SetWindowTextW(m_in.sale);
    m_whole.SetWindowTextW(m_in.whole);
    m_inPrice.SetWindowTextW(m_in.in);
    m_rate.SetWindowTextW(m_in.rate);
    // These are the prices of one main unit, the base for every later rate change. If the query
    // throws or has no row they stay 0, and the price boxes are then left to the user.
    if (!m_in.prodID.IsEmpty()) {
        try {
            CppSQLite3Query q = m_bll.GetProdPrices(m_in.prodID);
            if (!q.eof()) {
                m_dIn = q.getFloatField(L"InPrice");
                m_dSale = q.getFloatField(L"SalePrice");
                m_dWhole = q.getFloatField(L"WholeSalePrice");
            }
        } catch (CppSQLite3Exception&) {
        }
    }
    // A new unit starts with the main unit's prices, which fit the rate of 1 that OnAdd passes. An
    // existing unit keeps the prices from its row until the rate is changed. Anything up to
    // 0.00001 counts as no price and leaves its box as it is.
    if (m_in.muUnitID.IsEmpty()) {
        if (m_dIn > 0.00001) SetPrice(IDC_IN, m_dIn);
        if (m_dSale > 0.00001) SetPrice(IDC_SALE, m_dSale);
        if (m_dWhole > 0.00001) SetPrice(IDC_WHOLE, m_dWhole);
    }
    CenterWindow();
    return TRUE;
}

// The subclassed boxes are set through their own class; the plain dialog call is the way out when
// the cast finds no CVelNumberEdit.
void CProdMuUnitDLG::SetPrice(int nID, double dValue)
{
    if (auto* box = dynamic_cast<CVelNumberEdit*>(GetDlgItem(nID))) box->SetWindowTextW(Price(dValue));
    else SetDlgItemText(nID, Price(dValue));
}

// Only stores and records the text; OnTimer shows the tip 100 ms later, when the calling handler
// has returned. The timer id also chooses the control the tip points at. A second notice within
// that time replaces the text of the first.
void CProdMuUnitDLG::Notice(const CString& text, UINT nTimer)
{
    m_strNotice = text;
    Notices().push_back(text);
    SetTimer(nTimer, 100, nullptr);
}

void CProdMuUnitDLG::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_AT_UNIT && nIDEvent != TIMER_AT_RATE) return;
    // A window timer repeats until it is killed, so without this the tip would come back every 100
    // ms.
    KillTimer(nIDEvent);
    CWnd* at = nIDEvent == TIMER_AT_UNIT ? static_cast<CWnd*>(&m_selUnit) : static_cast<CWnd*>(&m_rate);
    CRect rc;
    at->GetWindowRect(&rc);
    ::ShowPopupTips(m_strNotice, at, rc.left + 15, rc.top + 5, ARROW_BOTTOM_LEFT, L"", 2000);
}

// The picked row arrives as a text pointer in wParam and the selector's id in lParam. Once "~" is
// removed, the text is split at "|": "1|Box|U7" gives the name "Box" from field 1 and the id "U7"
// from field 2. Rows with fewer than three fields are ignored.
LRESULT CProdMuUnitDLG::OnUnitPick(WPARAM wParam, LPARAM lParam)
{
    if (!wParam || static_cast<UINT>(lParam) != IDC_UNIT) return 0;
    CString text(reinterpret_cast<const wchar_t*>(wParam));
    if (text.IsEmpty()) return 0;
    text.Replace(L"~", L"");
    CStringArray f;
    CUtil::splitString(text, '|', f);
    if (f.GetSize() < 3) return 0;
    const CString candidate = f[2];
    // Both refusals set the selector back to the last accepted unit and leave m_in as it was. The
    // choice is taken over only below, after the two checks, so what the selector shows and what
    // OnSave writes stay the same unit.
    if (candidate == m_in.unitID) {
        m_selUnit.SetSelItemByVal(m_in.muUnitID, 1);
        Notice(L"辅助单位不能和主单位一样！", TIMER_AT_UNIT);
        return 0;
    }
    if (m_bll.ExistsAuxUnit(m_in.prodID, candidate)) {
        m_selUnit.SetSelItemByVal(m_in.muUnitID, 1);
        Notice(L"所选的辅助单位已经存在，请修改为其他的辅助单位！", TIMER_AT_UNIT);
        return 0;
    }
    m_in.muUnitID = candidate;
    m_in.muUnitName = f[1];
    return 0;
}

// Works out each price again as rate times the main unit's price: a base sale price of 2.5 and a
// rate of 12 put 30 in the box. Prices typed by hand are replaced by this, while a price without a
// base stays untouched. An emptied rate box counts as 0.
void CProdMuUnitDLG::OnRateChange()
{
    // A change notice can come before OnInitDialog has attached m_rate, and there is no text to
    // read then.
    if (!m_rate.IsWindow()) return;
    CString text;
    m_rate.GetWindowText(text);
    const double r = ProdUnitDlgsNumber(text);
    if (m_dIn > 0.00001) SetPrice(IDC_IN, r * m_dIn);
    if (m_dSale > 0.00001) SetPrice(IDC_SALE, r * m_dSale);
    if (m_dWhole > 0.00001) SetPrice(IDC_WHOLE, r * m_dWhole);
}

// The tick goes to the client settings at once, so the next editor opens with it even if this one
// is closed without saving.
void CProdMuUnitDLG::OnAllClicked()
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SETMUUNITALL", m_chkAll.GetCheck() ? L"1" : L"0");
}

// This tick lives in m_in alone and reaches the database only with OnSave, which reads the box
// once more.
void CProdMuUnitDLG::OnShowClicked() { m_in.isShowStock = m_chkShow.GetCheck() ? 1 : 0; }

// Checks the unit and the rate, saves the unit of this product, then offers it to the other
// products if the box is ticked. A refusal or a failed save returns with the window open, so the
// entries can be corrected and saved again.
void CProdMuUnitDLG::OnSave()
{
    if (m_in.muUnitID == m_in.unitID) {
        m_selUnit.SetSelItemByVal(m_in.muUnitID, 1);
        Notice(L"辅助单位不能和主单位一样！", TIMER_AT_UNIT);
        return;
    }
    if (m_in.muUnitID.IsEmpty()) {
        Notice(L"请选择辅助辅助单位！", TIMER_AT_UNIT);
        return;
    }
    const double rate = ProdUnitDlgsNumber(Text(IDC_RATE));
    // Text that is no number reads as 0 and is refused here together with negative rates.
    if (rate < 0.000001) {
        Notice(L"请输入正确的主辅单位换算率（应大于0)", TIMER_AT_RATE);
        return;
    }
    // The prices have no such check: an empty box is saved as 0.
    const double sale = ProdUnitDlgsNumber(Text(IDC_SALE)), in = ProdUnitDlgsNumber(Text(IDC_IN)), whole = ProdUnitDlgsNumber(Text(IDC_WHOLE));
    m_in.isShowStock = m_chkShow.GetCheck() ? 1 : 0;
    BOOL ok = FALSE;
    try {
        ok = m_bll.SaveMultiUnit(m_in.id, m_in.prodID, m_in.unitID, m_in.muUnitID, m_in.isShowStock, sale, whole, in,
                                 rate);
    } catch (CppSQLite3Exception&) {
        ok = FALSE;
    }
    if (!ok) {
        Notice(L"辅助单位保存失败！", TIMER_AT_UNIT);
        return;
    }
    // The product's own unit is already stored when the batch runs, and a failed batch does not
    // take it back. It only clears the flag, so that the packet below covers this product alone.
    BOOL all = m_chkAll.GetCheck() ? TRUE : FALSE;
    if (all) {
        WaitCursor wait;
        if (!m_bll.BatchAddMultiUnit(m_in.unitID, m_in.muUnitID, rate)) {
            // The other products got nothing; the user learns it.
            Inform(this, L"为主单位相同的所有货品添加此单位失败！");
            all = FALSE;
        }
    }
    // An empty product id goes with a successful batch, since more products than this one may have
    // changed.
    CVelDataCommon::MakeProdMuUnitFile(all ? CString() : m_in.prodID, 1, L"");
    // A saved and a cancelled editor close alike. RunUnitEditor drops the result and its callers
    // reload the list in either case.
    Close(IDCANCEL);
}

// ---- The multiple-unit page ----

namespace {
// Shares of the list's client width, in the order of the COL_ values, as are the headers below.
// The shares add up to 0.97, and the three id columns have width 0: they are hidden but hold the
// keys a click needs.
const double kUnitWidths[CProdUnitDlg::COL_COUNT] = {0.05, 0.2, 0.17, 0.11, 0.12, 0.12, 0.1, 0.1, 0, 0, 0};
const wchar_t* const kUnitHeaders[CProdUnitDlg::COL_COUNT] = {
    L"行号", L"辅计量单位", L"换算率", L"零售价", L"批发价", L"进货价", L"修改", L"删除", L"UnitID", L"MuUnitID", L"ID"};
// Kind bits that rule out additional units; a single one is enough. A type flag of 0x81 leaves
// 0x80 under this mask and is refused, while a flag of 1 leaves 0 and passes.
const int kNotMultiUnit = 0x10 | 0x80 | 0x100 | 0x200 | 0x400;
} // namespace

CProdUnitDlg::CProdUnitDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdUnitDlg::OnLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CProdUnitDlg::OnDblClick);
    MapCommand(IDC_ADD, &CProdUnitDlg::OnAdd);
    MapCommand(IDC_SEC, &CProdUnitDlg::OnSecCheck);
    MapCommand(IDC_SEC_SAVE, &CProdUnitDlg::OnSecSave);
}

DialogTemplate CProdUnitDlg::GetTemplate() const
{
    DialogTemplate t = PixelTemplate(900, 300, WS_CHILD | WS_CLIPCHILDREN);
    AddControl(t, L"STATIC", L"主计量单位：", IDC_MAIN_LABEL, CRect(10, 14, 90, 32));
    AddControl(t, L"STATIC", L"", IDC_MAIN_NAME, CRect(90, 14, 170, 32));
    AddControl(t, L"BUTTON", L"启用辅助计价单位", IDC_SEC, CRect(180, 10, 320, 35), BS_OWNERDRAW);
    AddControl(t, L"STATIC", L"单价：", IDC_PRICE_LABEL, CRect(460, 14, 500, 32));
    AddControl(t, L"EDIT", L"", IDC_PRICE, CRect(500, 10, 580, 35), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddControl(t, L"BUTTON", L"保存", IDC_SEC_SAVE, CRect(590, 10, 650, 35), BS_OWNERDRAW);
    AddControl(t, L"BUTTON", L"新增辅助单位", IDC_ADD, CRect(780, 10, 890, 35), BS_OWNERDRAW | WS_TABSTOP);
    return t;
}

BOOL CProdUnitDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_btnAdd.SubclassDlgItem(IDC_ADD, this);
    m_btnAdd.SetRedBtn(1);
    m_btnSecSave.SubclassDlgItem(IDC_SEC_SAVE, this);
    m_chkSec.SubclassDlgItem(IDC_SEC, this);
    m_price.SubclassDlgItem(IDC_PRICE, this);
    m_selSec.Create(this, IDC_SEC_UNIT, 7, 0);
    m_selSec.MoveWindow(330, 10, 120, 25);
    CStringArray rows;
    CVelGetSelData::GetProdUnitList(&CDBAdapter::GetInstance()->m_db, rows);
    m_selSec.SetListData(rows);
    m_selSec.SetEditEnable(0);
    if (rows.GetSize() > 0) m_selSec.SetSelItemByIndex(0);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(10, 45, 890, 290), this, IDC_LIST);
    m_list.SetItemHeight(40);
    // Columns start with width 0 and get their pixels from the OnSize call below, which needs the
    // list to exist. Earlier size messages return before reaching it.
    for (int c = 0; c < COL_COUNT; ++c)
        m_list.InsertColumn(c, kUnitHeaders[c], c == COL_NO ? LVCFMT_CENTER : (c >= COL_RATE && c <= COL_IN) ? LVCFMT_RIGHT : LVCFMT_LEFT, 0);
    m_list.SetHeaderShow(1, 24);
    m_chkSec.SetCheck(0);
    ShowPricing(FALSE);
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

BOOL CProdUnitDlg::PreTranslateMessage(MSG* pMsg)
{
    if (IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Only shows or hides the controls; the tick of m_chkSec and the stored price are the caller's
// business.
void CProdUnitDlg::ShowPricing(BOOL bShow)
{
    const int show = bShow ? SW_SHOW : SW_HIDE;
    m_selSec.ShowWindow(show);
    for (int id : {IDC_PRICE_LABEL, IDC_PRICE, IDC_SEC_SAVE})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show);
}

// The product is kept even if the window does not exist yet, but LoadUnits then does nothing and
// OnInitDialog does not load by itself. A call made before creation therefore needs LoadUnits or
// SetProduct again afterwards.
void CProdUnitDlg::SetProduct(const CString& strProdID, const CString& strUnitID, const CString& strUnitName,
                              int nTypeFlag)
{
    m_strProdID = strProdID;
    m_strUnitID = strUnitID;
    m_strUnitName = strUnitName;
    m_nTypeFlag = nTypeFlag;
    LoadUnits();
}

// Rebuilds the page from the database, so it can be called after any change. The list is emptied
// first, which means a product without an id or without a readable unit list shows no rows from
// the previous product.
void CProdUnitDlg::LoadUnits()
{
    if (!m_list.IsWindow()) return;
    m_list.DeleteAllItems();
    SetDlgItemText(IDC_MAIN_NAME, m_strUnitName);
    // No id means the product has not been saved yet, so there is nothing to query and the pricing
    // unit is off.
    if (m_strProdID.IsEmpty()) {
        m_chkSec.SetCheck(0);
        m_price.SetWindowTextW(L"0.0");
        ShowPricing(FALSE);
        return;
    }
    // The pricing unit has no separate switch in this result: a row means on, no row means off. A
    // failed read is passed over, and the unit rows are loaded all the same.
    try {
        CppSQLite3Query q = m_bll.GetProdSecPriceList(m_strProdID);
        if (!q.eof()) {
            m_chkSec.SetCheck(1);
            m_selSec.SetWindowTextW(q.getStringField(L"UnitName"));
            m_price.SetWindowTextW(CUtil::GetFormatString(q.getFloatField(L"Price"), 2));
        } else {
            m_chkSec.SetCheck(0);
            m_selSec.SetWindowTextW(L"");
            m_price.SetWindowTextW(L"0.00");
        }
    } catch (CppSQLite3Exception&) {
    }
    ShowPricing(m_chkSec.GetCheck());
    m_chkSec.Invalidate();
    const Json::Value rows = m_bll.GetMultiUnitList(m_strProdID);
    if (!rows.isArray()) return;
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        const Json::Value& r = rows[i];
        const int n = static_cast<int>(i);
        CString no, rate;
        no.Format(L"%d", n + 1);
        rate.Format(L"%0.3lf", ProdUnitDlgsNumber(ProdUnitDlgsJsonText(r, "ExRate")));
        // The row has to be inserted before its other columns can be set. Rows are added in array
        // order, so list row 0 is array element 0 and shows number 1.
        m_list.InsertItem(n, no);
        m_list.SetItemText(n, COL_UNIT, ProdUnitDlgsJsonText(r, "MuUnitName"));
        m_list.SetItemText(n, COL_RATE, rate);
        m_list.SetItemText(n, COL_SALE, Price(ProdUnitDlgsNumber(ProdUnitDlgsJsonText(r, "SalePrice"))));
        m_list.SetItemText(n, COL_WHOLE, Price(ProdUnitDlgsNumber(ProdUnitDlgsJsonText(r, "WholeSalePrice"))));
        m_list.SetItemText(n, COL_IN, Price(ProdUnitDlgsNumber(ProdUnitDlgsJsonText(r, "InPrice"))));
        m_list.SetLinkItemText(n, COL_EDIT, L"修改", 1);
        m_list.SetLinkItemText(n, COL_DELETE, L"删除", 1);
        m_list.SetItemText(n, COL_UNITID, ProdUnitDlgsJsonText(r, "UnitID"));
        // ClickLink reads this id and the one below back from the hidden columns to know which
        // unit a row stands for.
        m_list.SetItemText(n, COL_MUUNITID, ProdUnitDlgsJsonText(r, "MuUnitID"));
        m_list.SetItemText(n, COL_ID, ProdUnitDlgsJsonText(r, "ID"));
    }
    m_list.Invalidate();
}

// Returns true when the action must stop, and has then already shown the reason. The tests run
// from an unsaved product over its kind to the privilege, and only the first that fails is told.
bool CProdUnitDlg::RefuseKind(int nBits, const wchar_t* szText)
{
    if (m_strProdID.IsEmpty()) {
        ToolTip(this, L"请先保存货品资料!");
        return true;
    }
    if (m_nTypeFlag & nBits) {
        ToolTip(this, szText);
        return true;
    }
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030106")) {
        ToolTip(this, kNoRight);
        return true;
    }
    return false;
}

void CProdUnitDlg::RunUnitEditor(const CProdMuUnitDLG::Input& input)
{
    CProdMuUnitDLG dlg(input, this);
    dlg.DoModal();
}

// The empty id and muUnitID mark a unit still to be chosen, and the rate of 1 matches the main
// unit's prices the editor fills in.
void CProdUnitDlg::OnAdd()
{
    if (RefuseKind(kNotMultiUnit, L"只有简单或高级货品支持多计量单位！")) return;
    CProdMuUnitDLG::Input in;
    in.prodID = m_strProdID;
    in.unitID = m_strUnitID;
    in.unitName = m_strUnitName;
    in.rate = L"1";
    RunUnitEditor(in);
    LoadUnits();
}

// The box has its new state when this runs, so the refusal is asked only while switching on and
// has to take the tick back itself. The mask is wider than for additional units: bits 0x04 and
// 0x08 are refused here too.
void CProdUnitDlg::OnSecCheck()
{
    if (m_chkSec.GetCheck() &&
        RefuseKind(kNotMultiUnit | 0x04 | 0x08, L"只有简单或高级货品支持辅助销售单位！")) {
        m_chkSec.SetCheck(0);
        m_chkSec.Invalidate();
        return;
    }
    ShowPricing(m_chkSec.GetCheck());
    // The switch is stored at once, with no unit and a price of 0; OnSecSave writes the real
    // values later.
    m_bll.SaveProdSecPrice(m_strProdID, m_chkSec.GetCheck() ? 1 : 0, L"", 0);
}

// Stores the unit by the name shown in the selector, the same text LoadUnits puts back from
// UnitName.
void CProdUnitDlg::OnSecSave()
{
    CString unit, price;
    m_selSec.GetWindowTextW(unit);
    m_price.GetWindowText(price);
    ToolTip(this, m_bll.SaveProdSecPrice(m_strProdID, 1, unit, ProdUnitDlgsNumber(price)) ? L"设置成功！" : L"设置失败！");
}

LRESULT CProdUnitDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    ClickLink(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

// A double click anywhere in a row counts as a click on its edit link.
LRESULT CProdUnitDlg::OnDblClick(WPARAM wParam, LPARAM)
{
    ClickLink(static_cast<int>(wParam), COL_EDIT);
    return 0;
}

// Serves the link clicks and the double clicks; columns other than edit and delete do nothing.
void CProdUnitDlg::ClickLink(int nRow, int nCol)
{
    // Messages may carry a row that is not in the list, such as -1.
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    const CString mu = m_list.GetItemText(nRow, COL_MUUNITID);
    if (nCol == COL_EDIT) {
        CProdMuUnitDLG::Input in;
        in.prodID = m_strProdID;
        in.id = m_list.GetItemText(nRow, COL_ID);
        in.unitID = m_strUnitID;
        in.unitName = m_strUnitName;
        in.muUnitID = mu;
        in.muUnitName = m_list.GetItemText(nRow, COL_UNIT);
        in.rate = m_list.GetItemText(nRow, COL_RATE);
        in.sale = m_list.GetItemText(nRow, COL_SALE);
        in.whole = m_list.GetItemText(nRow, COL_WHOLE);
        in.in = m_list.GetItemText(nRow, COL_IN);
        // This flag has no column in the list and is asked for separately.
        in.isShowStock = m_bll.GetMultiUnitShowStock(m_strProdID, mu);
        RunUnitEditor(in);
        LoadUnits();
    } else if (nCol == COL_DELETE) {
        // A unit in use is refused before the question, so the user is not asked about a delete
        // that cannot happen.
        if (m_bll.IsMultiUnitUsed(m_strProdID, mu)) {
            ToolTip(this, L"该辅助单位已经在货品资料中使用，不允许删除！");
            return;
        }
        Notices().push_back(L"您确认要删除该辅助单位吗？");
        if (::ShowMessageBox(L"您确认要删除该辅助单位吗？", 32, 1, this) != 1) return;
        // The unit and its packet go with one commit; the window tells the
        // deletion done only after it.
        const bool ok = vel::db::InTransaction([&] {
            if (!m_bll.DeleteMultiUnit(m_strProdID, mu)) return false;
            CVelDataCommon::MakeProdMuUnitFile(m_strProdID, 1, L"");
            return true;
        });
        if (ok) {
            LoadUnits();
            ToolTip(this, L"该辅助单位已经被删除！");
        } else {
            ToolTip(this, L"该辅助单位删除失败！");
        }
    }
}

// Keeps the add button 10 pixels from the right edge and gives the list the rest. At a width of
// 900 the button spans 780 to 890 and the list is 880 wide. A height below 55 would make the
// list's height negative, hence the lower bound of 0.
void CProdUnitDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.IsWindow()) return;
    m_btnAdd.MoveWindow(cx - 120, 10, 110, 25);
    m_list.MoveWindow(10, 45, cx - 20, std::max(0, cy - 55));
    CRect rc;
    m_list.GetClientRect(&rc);
    // Widths are cut to whole pixels: 850 × 0.05 is 42.5 and gives 42, so the columns together
    // never exceed the list.
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kUnitWidths[c]));
}

// OnPaint fills the whole client area, and erasing before that would only flicker.
BOOL CProdUnitDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CProdUnitDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
}

// ---- The unit dictionary ----

namespace {
// Shares of the list's client width in the order of the COL_ values. A width of 0 hides a column
// but keeps its text, and ClickLink reads UnitID that way.
const double kDictWidths[CProdUnitEditDlg::COL_COUNT] = {0.12, 0.65, 0, 0, 0.07, 0.07, 0, 0};
const wchar_t* const kDictHeaders[CProdUnitEditDlg::COL_COUNT] = {L"行号", L"单位名称", L"操作", L"操作",
                                                                  L"操作", L"操作", L"UnitID", L"SortID"};
} // namespace

CProdUnitEditDlg::CProdUnitEditDlg(CWnd* pParent) : CProdModalDlg(IDD, pParent, L"货品单位管理", CSize(420, 430))
{
    AddItem(L"STATIC", L"单位名称：", IDC_LABEL, CRect(15, 49, 85, 67));
    AddItem(L"EDIT", L"", IDC_NAME, CRect(85, 45, 235, 70), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"BUTTON", L"保存", IDC_SAVE, CRect(245, 45, 320, 70), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"清空", IDC_CLEAR, CRect(330, 45, 405, 70), BS_OWNERDRAW | WS_TABSTOP);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdUnitEditDlg::OnLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CProdUnitEditDlg::OnDblClick);
    MapCommand(IDC_SAVE, &CProdUnitEditDlg::OnSave);
    MapCommand(IDC_CLEAR, &CProdUnitEditDlg::OnClear);
}

BOOL CProdUnitEditDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_name.SetTips(L"请输入单位名称");
    m_name.SetLimitText(20);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    m_btnClear.SubclassDlgItem(IDC_CLEAR, this);
    // There is nothing to clear until an edit link loads a unit; ClickLink enables the button and
    // a successful save disables it.
    m_btnClear.EnableWindow(FALSE);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(15, 80, 405, 415), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT; ++c) m_list.InsertColumn(c, kDictHeaders[c], c == COL_NO ? LVCFMT_CENTER : LVCFMT_LEFT, 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(30);
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    LoadUnits();
    CenterWindow();
    return TRUE;
}

// Only the rows are rebuilt. The chosen unit in m_strUnitID is not touched, so callers that finish
// with it empty it themselves.
void CProdUnitEditDlg::LoadUnits()
{
    m_list.DeleteAllItems();
    const Json::Value rows = m_bll.GetUnitListJson();
    if (!rows.isArray()) return;
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        const int n = static_cast<int>(i);
        CString no;
        no.Format(L"%d", n + 1);
        m_list.InsertItem(n, no);
        m_list.SetItemText(n, COL_NAME, ProdUnitDlgsJsonText(rows[i], "UnitName"));
        m_list.SetLinkItemText(n, COL_UP, L"上移", 1);
        m_list.SetLinkItemText(n, COL_DOWN, L"下移", 1);
        m_list.SetLinkItemText(n, COL_EDIT, L"修改", 1);
        m_list.SetLinkItemText(n, COL_DELETE, L"删除", 1);
        m_list.SetItemText(n, COL_UNITID, ProdUnitDlgsJsonText(rows[i], "UnitID"));
        m_list.SetItemText(n, COL_SORTID, ProdUnitDlgsJsonText(rows[i], "SortID"));
    }
    m_list.Invalidate();
}

LRESULT CProdUnitEditDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    ClickLink(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CProdUnitEditDlg::OnDblClick(WPARAM wParam, LPARAM)
{
    ClickLink(static_cast<int>(wParam), COL_EDIT);
    return 0;
}

// m_strUnitID decides what the next save does: filled, it changes that unit; empty, it adds a new
// one. Editing only loads the name into the box, and the change is written by OnSave.
void CProdUnitEditDlg::ClickLink(int nRow, int nCol)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    m_strUnitID = m_list.GetItemText(nRow, COL_UNITID);
    if (nCol == COL_EDIT) {
        m_name.SetWindowTextW(m_list.GetItemText(nRow, COL_NAME));
        m_name.SetFocus();
        m_btnClear.EnableWindow(TRUE);
    } else if (nCol == COL_DELETE) {
        if (m_bll.IsUnitInMultiUnit(m_strUnitID)) {
            ToolTip(this, L"该单位已经在货品资料中使用，不允许删除！");
            return;
        }
        Notices().push_back(L"确认要删除该单位？");
        if (::ShowMessageBox(L"确认要删除该单位？", 32, 1, this) != 1) {
            // A cancelled delete chooses nothing: a following save adds.
            m_strUnitID.Empty();
            return;
        }
        // The id is needed for the packet after m_strUnitID has been emptied, so it is copied
        // first.
        const CString unit = m_strUnitID;
        BOOL ok = FALSE;
        try {
            ok = m_bll.DeleteUnit(unit);
        } catch (CppSQLite3Exception&) {
            ok = FALSE;
        }
        // Emptied after a failed delete as well, so that a following save does not address this
        // unit.
        m_strUnitID.Empty();
        if (ok) {
            LoadUnits();
            ToolTip(this, L"所选单位已经被删除！");
            CVelDataCommon::MakeDelUnitFile(unit, 1, L"");
        } else {
            ToolTip(this, L"所选单位删除失败！");
        }
    }
}

void CProdUnitEditDlg::OnSave()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030106")) {
        ToolTip(this, kNoRight);
        return;
    }
    CString name = m_name.GetWindowStr(); // the prompt is not a name
    // The cleaned name goes back into the box, so the user sees exactly what is checked and
    // stored. The test for an empty name comes after it and also catches a name of which nothing
    // is left.
    name = CUtil::GetSafeString(name);
    m_name.SetWindowTextW(name);
    if (name.IsEmpty()) {
        ToolTip(this, L"名称不能为空！");
        m_name.SetFocus();
        return;
    }
    if (m_bll.ExistsUnitName(m_strUnitID, name)) {
        ToolTip(this, L"该名称已存在，请修改！");
        m_name.SetFocus();
        return;
    }
    // SaveUnit gets a copy, so m_strUnitID and the typed name outlast a failure and a second try
    // addresses the same unit.
    CString id = m_strUnitID;
    BOOL ok = FALSE;
    try {
        ok = m_bll.SaveUnit(name, id);
    } catch (CppSQLite3Exception&) {
        ok = FALSE;
    }
    if (!ok) {
        ToolTip(this, L"单位保存失败！");
        return;
    }
    LoadUnits();
    ToolTip(this, L"单位保存成功！");
    // Back to adding: a kept id would make the next name overwrite the unit just saved.
    m_strUnitID.Empty();
    m_name.SetWindowTextW(L"");
    m_btnClear.EnableWindow(FALSE);
}

// Id and text go together; a name left in the box without its id would be saved as a new unit.
void CProdUnitEditDlg::OnClear()
{
    m_strUnitID.Empty();
    m_name.SetWindowTextW(L"");
    m_name.SetFocus();
}

void CProdUnitEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CProdModalDlg::OnSize(nType, cx, cy);
    if (!m_list.IsWindow()) return;
    // Leaves 15 pixels at the sides and below: a client area of 420 by 430 gives a list of 390 by
    // 335, the size it was created with.
    m_list.MoveWindow(15, 80, cx - 30, cy - 95);
    CRect rc;
    m_list.GetClientRect(&rc);
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kDictWidths[c]));
}
