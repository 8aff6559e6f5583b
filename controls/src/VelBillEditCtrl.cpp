/*
 * Edits one line of a bill in a child panel. The line lives in m_f, keyed by field name:
 * SetShowInfo or a pick in a selector fills it, ShowLine copies it to the controls, OnOK reads
 * them back, and SendLine passes it to the parent window as JSON. The parent is reached by
 * synchronous messages and can answer during them through SetAllVal, whose separate store m_vals
 * holds the attribute names, their values and the error text of a save. The BILLEDIT_ functions at
 * the end offer all this to callers that hold a window handle, looked up in a map of living
 * editors.
 */
#include "VelBillEditCtrl.h"

#include "CharsetTransfer.h"
#include "SelectRows.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"

#include <json/json.h>

#include <cwchar>
#include <memory>

namespace {

// These are the keys SendLine writes; the constructor gives each an entry in m_f, so the JSON has
// all of them even when the line was filled in part.
const char* const kLineKeys[] = {"SaleContent", "SalePic",  "SaleProperty", "SaleUnit",  "SaleShowUnit", "Coffient",
                                 "SaleCount",   "SaleShowCount", "SalePrice", "SaleShowPrice", "SaleAmount", "Remark",
                                 "ProdItemID",  "ProdID",   "ProdCode",     "ProdType",  "ProdInPrice"};
// SetShowInfo's list, from element 1.
const char* const kShowKeys[] = {"SaleProperty", "SaleUnit", "SaleShowUnit", "Coffient", "SaleCount", "SaleShowCount",
                                 "SalePrice", "SaleShowPrice", "SaleAmount", "Remark", "SalePic", "ProdItemID",
                                 "ProdID", "ProdCode", "ProdType", "ProdInPrice"};
// Entry i of this table and of the next belong to the same attribute, the label and its edit
// field. Both must keep eight entries, the limit used by the attribute loops.
const UINT kSkuLabelIds[] = {4066, 4067, 4069, 4071, 4073, 4077, 4080, 4082};
const UINT kSkuValueIds[] = {4065, 4068, 4070, 4072, 4074, 4079, 4081, 4083};

void VelBillEditCtrlRegisterTemplate()
{
    // Runs for every editor constructed, so a template that is already registered is left alone.
    if (AfxFindDialogTemplate(CVelBillEditCtrl::IDD)) return;
    DialogTemplate t;
    t.rect = CRect(0, 0, 376, 198);
    t.style = 0x50080048;
    AfxRegisterDialogTemplate(CVelBillEditCtrl::IDD, t);
}

double Number(const CString& text) { return std::wcstod(text, nullptr); }

CString Fmt(double v, int decimals) { return CUtil::GetFormatString(v, decimals); }

// A JSON string literal of a text: quotes, backslashes and control characters escaped.
CString Quoted(const CString& text)
{
    CString out = L"\"";
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (c == L'"') out += L"\\\"";
        else if (c == L'\\') out += L"\\\\";
        else if (c == L'\n') out += L"\\n";
        else if (c == L'\r') out += L"\\r";
        else if (c == L'\t') out += L"\\t";
        else if (c < 0x20) {
            CString u;
            u.Format(L"\\u%04x", static_cast<unsigned>(c));
            out += u;
        } else {
            out += c;
        }
    }
    return out + L"\"";
}

// Holds each editor from BILLEDIT_CreateBillEidt until BILLEDIT_DestroyBillEidt. There is no lock,
// so all calls belong on the thread that owns the windows.
std::map<HWND, CVelBillEditCtrl*>& Registry()
{
    static std::map<HWND, CVelBillEditCtrl*> editors;
    return editors;
}

CVelBillEditCtrl* Find(HWND h)
{
    auto it = Registry().find(h);
    return it == Registry().end() ? nullptr : it->second;
}

} // namespace

// The comma expression registers the template before the base class is constructed, so it is in
// place when Create needs it.
CVelBillEditCtrl::CVelBillEditCtrl(CWnd* pParent) : CDialog((VelBillEditCtrlRegisterTemplate(), IDD), pParent)
{
    m_boldFont.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, GB2312_CHARSET, 0, 0, 0, FF_SWISS, L"宋体");
    for (const char* k : kLineKeys) m_f[k] = L"";
    m_f["Coffient"] = m_f["SaleCount"] = m_f["SaleShowCount"] = L"1.00";
    m_f["SalePrice"] = m_f["SaleShowPrice"] = m_f["SaleAmount"] = L"0.00";
}

CVelBillEditCtrl::~CVelBillEditCtrl()
{
    // Done here while the object is still whole; in the base destructor, virtual calls would no
    // longer reach this class.
    if (m_hWnd) DestroyWindow();
    m_boldFont.DeleteObject();
}

// Looks up without inserting, so an unknown key gives an empty text and leaves m_f unchanged.
CString CVelBillEditCtrl::Field(const char* key) const
{
    auto it = m_f.find(key);
    return it == m_f.end() ? CString() : it->second;
}

void CVelBillEditCtrl::MakeControls()
{
    CRect rc;
    GetClientRect(&rc);
    const int L = rc.left, T = rc.top, R = rc.right;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    auto label = [&](const wchar_t* text, UINT id, int x, int y) {
        auto s = std::make_unique<CVelStatic>();
        s->Create(text, child, CRect(x, y, x + 60, y + 16), this, id);
        s->SetWindowTextW(text);
        // The C++ object must live as long as its window, so it is kept in m_labels rather than
        // dropped at the end of the lambda.
        m_labels.push_back(std::move(s));
    };
    m_prompt.Create(L"请输入新货品名称或选择货品：", child, CRect(L + 10, T + 10, L + 210, T + 26), this, ID_PROMPT);
    m_prompt.SetTextFont(&m_boldFont);
    m_prompt.SetWindowTextW(L"请输入新货品名称或选择货品：");
    label(L"货品名称：", 2018, L + 10, T + 34);
    m_prod.Create(this, ID_PROD, 1, 0);
    m_prod.SetEnableAdd(0);
    m_prod.MoveWindow(L + 70, T + 32, 160, 23);
    const wchar_t* names[] = {L"货品条码：", L"货品类别：", L"计量单位：", L"进货价格：",
                              L"销售价格：", L"数    量：", L"金    额：", L"备    注："};
    const UINT labelIds[] = {4038, 2123, 2122, 4040, 4041, 2124, 2125, 2126};
    for (int k = 0; k < 8; ++k) {
        // Rows are 29 apart, and each field is 23 high, from y + 6 to y + 29. The first row's
        // field starts at T + 61, the last one's at T + 55 + 29 * 7 + 6 = T + 264.
        const int y = T + 55 + 29 * k;
        label(names[k], labelIds[k], L + 10, y + 8);
        const CRect in(L + 70, y + 6, L + 230, y + 29);
        switch (k) {
        case 0: m_code.Create(child | WS_TABSTOP | ES_AUTOHSCROLL, in, this, ID_CODE); break;
        case 1:
            m_type.Create(this, ID_TYPE, 9, 1);
            m_type.SetEditEnable(0);
            m_type.SetListHeight(150);
            m_type.MoveWindow(&in);
            break;
        case 2:
            m_unit.Create(this, ID_UNIT, 7, 1);
            m_unit.SetEditEnable(0);
            m_unit.SetListHeight(150);
            m_unit.MoveWindow(&in);
            break;
        case 3: m_inPrice.Create(child | WS_TABSTOP | ES_AUTOHSCROLL, in, this, ID_INPRICE); break;
        case 4: m_price.Create(child | WS_TABSTOP | ES_AUTOHSCROLL, in, this, ID_PRICE); break;
        case 5: m_count.Create(child | WS_TABSTOP | ES_AUTOHSCROLL, in, this, ID_COUNT); break;
        case 6: m_amount.Create(child | WS_TABSTOP | ES_AUTOHSCROLL, in, this, ID_AMOUNT); break;
        case 7: m_remark.Create(child | WS_TABSTOP | ES_AUTOHSCROLL, in, this, ID_REMARK); break;
        }
    }
    m_inPrice.SetDecimalDigits(static_cast<unsigned>(CUtil::GetPriceDecimalDot()));
    m_price.SetDecimalDigits(static_cast<unsigned>(CUtil::GetPriceDecimalDot()));
    m_count.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_amount.SetDecimalDigits(2);
    m_adv.Create(L"高级货品", child | BS_AUTOCHECKBOX, CRect(L + 260, T + 10, L + 460, T + 26), this, ID_ADVANCED);
    for (int i = 0; i < 8; ++i) {
        // Lines the attribute column up with the left one: entry 0 sits beside the product name,
        // entry 1 beside the first row of the loop above, and entry 7 beside the seventh.
        const int y = i == 0 ? T + 26 : T + 55 + 29 * (i - 1);
        m_skuLabel[i].Create(L"", child, CRect(L + 240, y + 8, L + 300, y + 24), this, kSkuLabelIds[i]);
        m_skuVal[i].Create(child | WS_TABSTOP | ES_AUTOHSCROLL, CRect(L + 300, y + 6, L + 460, y + 29), this,
                           kSkuValueIds[i]);
    }
    // Adding 35 puts the buttons at T + 264, level with the remark field.
    const int y8 = T + 229;
    m_cancel.Create(L"取消", child | WS_TABSTOP, CRect(R - 65, y8 + 35, R - 5, y8 + 59), this, IDCANCEL);
    m_cancel.SetWindowTextW(L"取消");
    m_ok.Create(L"确定", child | WS_TABSTOP | BS_DEFPUSHBUTTON, CRect(R - 135, y8 + 35, R - 75, y8 + 59), this, IDOK);
    m_ok.SetWindowTextW(L"确定");
    m_ok.SetRedBtn(1);
    m_cont.Create(L"连续添加", child | BS_AUTOCHECKBOX, CRect(R - 215, y8 + 39, R - 145, y8 + 59), this, ID_CONTINUE);
}

BOOL CVelBillEditCtrl::OnInitDialog()
{
    CDialog::OnInitDialog();
    MakeControls();
    m_bAdvanced = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", L"0") == L"1";
    m_adv.SetCheck(m_bAdvanced);
    m_cont.SetCheck(CUtil::GetVelClientINIVal(L"BILLSETTING", L"ADDCONTINUATION", L"0") == L"1");
    return TRUE;
}

void CVelBillEditCtrl::SetListData(const CStringArray& rows, int listType)
{
    // The list types are the numbers the selectors were created with in MakeControls: 1 products,
    // 7 units, 9 types. Another number is ignored.
    if (listType == 1) m_prod.SetListData(rows);
    else if (listType == 7) m_unit.SetListData(rows);
    else if (listType == 9) m_type.SetListData(rows);
}

bool CVelBillEditCtrl::SetAllVal(CString key, CString value)
{
    // Any key is accepted and a later value replaces the earlier one. The editor itself reads
    // SKUVal, ALL_SKUVal and BILL_ERR.
    m_vals[key] = value;
    return true;
}

CString CVelBillEditCtrl::GetVal(CString key) const
{
    auto it = m_vals.find(key);
    return it == m_vals.end() ? CString() : it->second;
}

// Fills the attribute fields: SKUVal lists the names, and each value is looked up by name in
// ALL_SKUVal. Both have to be set through SetAllVal beforehand; names after the eighth are not
// shown.
bool CVelBillEditCtrl::ShowSKUVal()
{
    const std::vector<CString> names = vel::select::Fields(GetVal(L"SKUVal"));
    const CString all = GetVal(L"ALL_SKUVal");
    for (size_t i = 0; i < names.size() && i < 8; ++i) {
        m_skuVal[i].SetWindowTextW(GetVal(L"SKUVal").IsEmpty() ? CString() : CUtil::GetSKUValBySKUName(names[i], all));
        const int len = m_skuVal[i].GetWindowTextLength();
        // Leaves the caret behind the text with nothing selected.
        m_skuVal[i].SetSel(len, len);
    }
    return true;
}

void CVelBillEditCtrl::Refresh()
{
    const CString sku = GetVal(L"SKUVal");
    const std::vector<CString> names = sku.IsEmpty() ? std::vector<CString>() : vel::select::Fields(sku);
    // All eight pairs are hidden first, so that a shorter list of names leaves no fields of the
    // former one on view.
    for (int i = 0; i < 8; ++i) {
        m_skuLabel[i].ShowWindow(SW_HIDE);
        m_skuVal[i].ShowWindow(SW_HIDE);
    }
    for (size_t i = 0; i < names.size() && i < 8; ++i) {
        m_skuLabel[i].SetWindowTextW(names[i] + L"：");
        m_skuLabel[i].ShowWindow(SW_SHOW);
        m_skuVal[i].ShowWindow(SW_SHOW);
    }
    for (auto& e : m_skuVal) e.EnableWindow(m_bAdvanced ? TRUE : FALSE);
}

// Starts the editing of a line: a name loads an existing line from values, an empty name sets up a
// new one with count 1 and price 0. A refused list changes nothing, not even the index.
void CVelBillEditCtrl::SetShowInfo(int index, CString name, const CStringArray& values)
{
    if (!name.IsEmpty() && values.GetSize() < 17) {
        // A short list would leave the line half filled: refuse it.
        vel::select::RefuseShortRow(name, static_cast<size_t>(values.GetSize()), 17, L"line values");
        return;
    }
    m_nIndex = index;
    if (!name.IsEmpty()) {
        m_f["SaleContent"] = name;
        // Element 0 of values is not read: element 1 goes to SaleProperty and element 16 to
        // ProdInPrice, hence the minimum of 17.
        for (int i = 0; i < 16; ++i) m_f[kShowKeys[i]] = values.GetAt(i + 1);
        m_bNewLine = 0;
    } else {
        m_f["ProdItemID"] = L"";
        m_f["ProdID"] = L"0";
        m_f["SaleContent"] = name;
        for (const char* k : {"SaleProperty", "ProdType", "ProdCode", "SaleUnit", "SaleShowUnit", "Remark", "SalePic"})
            m_f[k] = L"";
        m_f["SaleCount"] = m_f["SaleShowCount"] = Fmt(1, CUtil::GetCountDecimalDot());
        m_f["Coffient"] = L"1.0";
        m_f["SalePrice"] = m_f["SaleShowPrice"] = m_f["ProdInPrice"] = Fmt(0, CUtil::GetPriceDecimalDot());
        m_f["SaleAmount"] = L"0.00";
        m_bNewLine = 1;
    }
    ShowLine();
}

void CVelBillEditCtrl::ShowLine()
{
    // Before the window exists the values simply wait in m_f.
    if (!m_hWnd) return;
    // Setting the text of an edit field raises EN_CHANGE. Without this flag, writing the count
    // would make Recalc overwrite the amount from the old price, and writing the amount would
    // change the price.
    m_bInCalc = 1;
    m_code.SetWindowTextW(m_f["ProdCode"]);
    m_prod.SetWindowTextW(m_f["SaleContent"]);
    if (m_f["ProdType"].IsEmpty()) m_type.SetSelItemByIndex(0);
    else m_type.SetWindowTextW(m_f["ProdType"]);
    if (m_f["SaleShowUnit"].IsEmpty()) m_unit.SetSelItemByIndex(0);
    else m_unit.SetWindowTextW(m_f["SaleShowUnit"]);
    m_count.SetWindowTextW(m_f["SaleShowCount"]);
    m_inPrice.SetWindowTextW(m_f["ProdInPrice"]);
    m_price.SetWindowTextW(m_f["SaleShowPrice"]);
    m_amount.SetWindowTextW(m_f["SaleAmount"]);
    m_remark.SetWindowTextW(m_f["Remark"]);
    m_bInCalc = 0;
    const bool hasItem = !m_f["ProdItemID"].IsEmpty();
    m_adv.SetCheck(hasItem ? 1 : 0);
    m_adv.Invalidate();
    for (auto& e : m_skuVal) e.EnableWindow(hasItem ? TRUE : FALSE);
    if (Existing()) {
        // For an existing product the purchase price and type are locked, and the parent is told
        // which product is shown so that it can supply more data.
        m_inPrice.EnableWindow(FALSE);
        m_type.EnableWindow(FALSE);
        Relay(MSG_LINE, 1, m_f["ProdID"] + L"|" + m_f["ProdItemID"]);
    } else {
        m_inPrice.EnableWindow(TRUE);
        m_type.EnableWindow(TRUE);
        // A new product has no stored attribute values, so those of the previous line are cleared
        // from the fields.
        SetAllVal(L"ALL_SKUVal", L"");
        ShowSKUVal();
    }
}

void CVelBillEditCtrl::SetCtrlVal(int id, CString text)
{
    if (!m_hWnd) return;
    // m_bInCalc is not set here, so a count, price or amount written this way starts the same
    // recalculation as typing. m_f gets the value later, when OnOK reads the controls.
    if (CWnd* w = GetDlgItem(id)) w->SetWindowText(text);
}

void CVelBillEditCtrl::Relay(UINT message, WPARAM wParam, const CString& text)
{
    // The record lies on the stack and points into text, which is why it is sent and not posted: a
    // receiver must copy what it wants to keep before it returns.
    tagBillEditRelay rec{static_cast<const wchar_t*>(text), wParam, message, nullptr};
    if (CWnd* parent = GetParent()) parent->SendMessage(MSG_RELAY, 0, reinterpret_cast<LPARAM>(&rec));
}

// Reads fields 0 to 10, so the caller must have checked that there are at least 11. The row has
// one unit for both unit fields, which is why the coefficient is 1.00 and the shown count equals
// the base count.
void CVelBillEditCtrl::FillFromRow(const std::vector<CString>& f)
{
    m_f["ProdCode"] = f[0];
    m_f["SaleContent"] = f[1];
    m_f["SaleProperty"] = f[2];
    m_f["SaleUnit"] = m_f["SaleShowUnit"] = f[3];
    m_f["SalePrice"] = m_f["SaleShowPrice"] = m_f["SaleAmount"] = f[4];
    m_f["Remark"] = f[5];
    m_f["SalePic"] = f[6];
    m_f["ProdItemID"] = f[7];
    m_f["ProdID"] = f[8];
    m_f["ProdType"] = f[9];
    m_f["ProdInPrice"] = f[10];
    m_f["Coffient"] = L"1.00";
    m_f["SaleShowCount"] = m_f["SaleCount"];
}

LRESULT CVelBillEditCtrl::OnPick(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<UINT>(lParam) == ID_PROD) {
        // No text pointer means that the name was typed rather than picked from the list.
        if (!wParam) {
            CString text;
            m_prod.GetWindowTextW(text);
            if (text.IsEmpty()) {
                m_f["ProdItemID"] = m_f["ProdID"] = m_f["SaleProperty"] = m_f["SalePic"] = L"";
                m_f["Coffient"] = L"1.0";
                return 0;
            }
            m_f["SaleContent"] = text;
            if (Existing()) {
                // The typed name replaces a product that was picked before, so its ids, properties
                // and picture no longer apply and the coefficient returns to 1.
                m_f["ProdItemID"] = m_f["ProdID"] = m_f["SaleProperty"] = m_f["SalePic"] = L"";
                m_f["Coffient"] = L"1.0";
                SetTimer(TIMER_FOCUS_COUNT, 150, nullptr);
            }
            ShowLine();
            m_unit.SetSelItemByIndex(0);
            return 0;
        }
        const std::vector<CString> rows = vel::select::Rows(reinterpret_cast<const wchar_t*>(wParam));
        if (rows.empty()) return 0;
        if (rows.size() == 1) {
            const std::vector<CString> f = vel::select::Fields(rows[0]);
            if (vel::select::RefuseShortRow(rows[0], f.size(), 11, L"line editor pick")) return 0;
            FillFromRow(f);
            ShowLine();
            // After the line is shown, so that a price the bill window
            // proposes stays in the field.
            Relay(MSG_LINE, 2, Existing() ? m_f["ProdID"] + L"|" + m_f["ProdItemID"] : CString());
            // The focus moves by timer, after this message has been handled, and not while the
            // selector is still in the middle of its pick.
            SetTimer(TIMER_FOCUS_COUNT, 150, nullptr);
            return 1;
        }
        // All rows are checked before the first is sent, so a bad one refuses the whole pick
        // instead of leaving part of it in the bill.
        for (const CString& r : rows)
            if (vel::select::RefuseShortRow(r, vel::select::Fields(r).size(), 11, L"line editor pick")) return 0;
        const HCURSOR before = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        // Index -1 sends each row as a line of its own instead of replacing the one being edited.
        // It is set again after each row, because a parent that calls SetShowInfo while handling
        // the save would change it.
        m_nIndex = -1;
        for (const CString& r : rows) {
            FillFromRow(vel::select::Fields(r));
            Relay(MSG_LINE, 2, Existing() ? m_f["ProdID"] + L"|" + m_f["ProdItemID"] : CString());
            SendLine(1);
            m_nIndex = -1;
        }
        ShowLine();
        if (CWnd* parent = GetParent()) parent->SendMessage(MSG_CLOSE, 0, 0);
        ::SetCursor(before);
        SetTimer(TIMER_FOCUS_COUNT, 150, nullptr);
        return 1;
    }
    if (static_cast<UINT>(lParam) == ID_UNIT) {
        const CString text = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
        if (text.IsEmpty()) return 0;
        const std::vector<CString> f = vel::select::Fields(text);
        CString msg;
        if (Existing()) {
            if (vel::select::RefuseShortRow(text, f.size(), 2, L"unit pick")) return 0;
            // Product, item and the unit's second field tell the parent which unit was chosen. For
            // a product that does not exist yet the message stays empty.
            msg = m_f["ProdID"] + L"|" + m_f["ProdItemID"] + L"|" + f[1];
        }
        Relay(MSG_LINE, 2, msg);
        // The third field is the number of base units in the chosen unit; OnOK multiplies the
        // count and divides the price by it.
        if (Existing() && f.size() >= 3 && !f[2].IsEmpty()) m_f["Coffient"] = f[2];
        return 1;
    }
    return 1;
}

// Keeps count, price and amount consistent after one was changed: 3 at 2.5 gives the amount 7.50,
// while an amount of 10 for 4 pieces gives the price 2.5. With a count of 0 the price becomes 0
// instead of a division by zero.
void CVelBillEditCtrl::Recalc(int changedId)
{
    if (m_bInCalc) return;
    // The text set below raises EN_CHANGE again. Without the flag, 7 at 0.333 would give the
    // amount 2.33, and that would turn the price into about 0.3329.
    m_bInCalc = 1;
    CString t;
    if (changedId == ID_COUNT || changedId == ID_PRICE) {
        m_count.GetWindowText(t);
        const double q = Number(t);
        m_price.GetWindowText(t);
        m_amount.SetWindowTextW(Fmt(q * Number(t), 2));
    } else if (changedId == ID_AMOUNT) {
        m_count.GetWindowText(t);
        const double q = Number(t);
        m_amount.GetWindowText(t);
        m_price.SetWindowTextW(Fmt(q == 0 ? 0 : Number(t) / q, CUtil::GetPriceDecimalDot()));
    }
    m_bInCalc = 0;
}

// Builds a JSON object by hand, which keeps the names in the order of SKUVal where a Json::Value
// would sort them. Fields left blank are included, as in {"A":"x","B":""}, but when all are blank
// the result is an empty text.
CString CVelBillEditCtrl::SkuText()
{
    const CString sku = GetVal(L"SKUVal");
    const std::vector<CString> names = sku.IsEmpty() ? std::vector<CString>() : vel::select::Fields(sku);
    CString out;
    bool any = false;
    for (size_t i = 0; i < names.size() && i < 8; ++i) {
        CString v;
        m_skuVal[i].GetWindowText(v);
        v.Trim();
        any = any || !v.IsEmpty();
        if (i) out += L",";
        out += Quoted(names[i]) + L":" + Quoted(v);
    }
    if (!any) return CString();
    return L"{" + out + L"}";
}

// Sends m_f as it stands, without reading the line's controls. A 0 means that nothing was sent; a
// 1 means that it was sent, not that the parent accepted it, which BILL_ERR tells.
int CVelBillEditCtrl::SendLine(int newModel)
{
    if (m_f["SaleContent"].IsEmpty()) return 0;
    Json::Value line(Json::objectValue);
    for (const char* k : kLineKeys) line[k] = m_f[k].ToUtf8();
    line["bNewModel"] = newModel ? "1" : "0";
    CString sku;
    // Attributes are required only for a product that does not exist yet and with the advanced box
    // ticked; otherwise ProdSKUVal is sent empty.
    if (!Existing() && m_adv.GetCheck()) {
        sku = SkuText();
        if (sku.IsEmpty()) {
            CRect r;
            m_skuVal[0].GetWindowRect(&r);
            ShowPopupTips(L"货品属性不能全部为空！", this, r.left, r.top, ARROW_BOTTOM_CENTER, L"", 2000);
            return 0;
        }
    }
    line["ProdSKUVal"] = sku.ToUtf8();
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    w["emitUTF8"] = true;
    const std::string text = Json::writeString(w, line);
    Relay(MSG_SAVE, static_cast<WPARAM>(m_nIndex), CCharsetTransfer::UTF8ToUnicodeString(text.c_str()));
    return 1;
}

// Reads the controls into m_f, derives the base values, checks the required fields and sends the
// line. Each early return leaves the input on the panel for correction.
void CVelBillEditCtrl::OnOK()
{
    CString t;
    for (auto [key, sel] : {std::pair{"SaleContent", &m_prod}, {"ProdType", &m_type}, {"SaleShowUnit", &m_unit}}) {
        sel->GetWindowTextW(t);
        m_f[key] = t;
    }
    for (auto [key, wnd] : {std::pair<const char*, CWnd*>{"ProdCode", &m_code}, {"ProdInPrice", &m_inPrice},
                            {"Remark", &m_remark}, {"SaleShowCount", &m_count}, {"SaleShowPrice", &m_price}}) {
        wnd->GetWindowText(t);
        m_f[key] = t;
    }
    // A product that is being created has no base unit of its own yet, so the chosen unit becomes
    // it.
    if (m_f["SaleUnit"].IsEmpty() || !Existing()) m_f["SaleUnit"] = m_f["SaleShowUnit"];
    if (m_f["SaleShowCount"].IsEmpty()) m_f["SaleShowCount"] = L"1.00";
    if (m_f["SaleShowPrice"].IsEmpty()) m_f["SaleShowPrice"] = L"0.00";
    double rate = Number(m_f["Coffient"]);
    // A missing or unreadable coefficient counts as 1, since the price is divided by it below.
    if (rate == 0) {
        rate = 1;
        m_f["Coffient"].Format(L"%.02lf", 1.0);
    }
    // Converts from the shown unit to the base unit: 2 boxes at 24 with a coefficient of 12 become
    // 24 pieces at 2. The amount is the same in both units and is taken over unchanged.
    m_f["SaleCount"] = Fmt(Number(m_f["SaleShowCount"]) * rate, CUtil::GetCountDecimalDot());
    m_f["SalePrice"] = Fmt(Number(m_f["SaleShowPrice"]) / rate, CUtil::GetPriceDecimalDot());
    m_amount.GetWindowText(t);
    m_f["SaleAmount"] = t;
    // Comes before the checks, so that the empty test on the name sees the text that will really
    // be sent.
    for (const char* k : {"SaleContent", "SaleProperty", "Remark", "ProdCode"}) m_f[k] = CUtil::GetSafeString(m_f[k]);
    CRect r;
    if (m_f["SaleContent"].IsEmpty()) {
        m_prod.GetClientRect(&r);
        ShowPopupTips(L"请输入货品名称！", this, r.left + 10, r.top + 5, ARROW_BOTTOM_LEFT, L"", 2000);
        m_prod.SetEditFocus();
        return;
    }
    if (m_f["SaleShowUnit"].IsEmpty()) {
        m_unit.GetWindowRect(&r);
        ShowPopupTips(L"请选择货品计量单位！", this, r.right, r.top, ARROW_BOTTOM_LEFT, L"", 2000);
        m_unit.SetEditFocus();
        return;
    }
    if (m_f["ProdType"].IsEmpty()) {
        m_type.GetWindowRect(&r);
        ShowPopupTips(L"请选择货品类别！", this, r.right, r.top, ARROW_BOTTOM_LEFT, L"", 2000);
        m_type.SetEditFocus();
        return;
    }
    // A name no product has makes a new product with the line: only when
    // the user agrees.
    if (!Existing() &&
        ShowMessageBox(L"您选择的货品不存在！\r\n\r\n是否新建该货品？", 32, 4, this) != 1) {
        m_prod.SetEditFocus();
        return;
    }
    // Cleared so that an error of an earlier attempt is not taken for this one. The parent can set
    // it while SendLine runs, because the message is synchronous, and it is read right after.
    SetAllVal(L"BILL_ERR", L"");
    if (!SendLine(m_bNewLine)) return;
    const CString err = GetVal(L"BILL_ERR");
    if (!err.IsEmpty()) {
        ShowToolTips(err, this, 96, 0, 0, 1000, 380, 32);
        return;
    }
    // Reached only when the parent reported no error: the empty name resets the panel for another
    // line.
    SetShowInfo(m_nIndex, L"", CStringArray());
    if (m_cont.GetCheck()) SetTimer(TIMER_FOCUS_PROD, 100, nullptr);
    else if (CWnd* parent = GetParent()) parent->SendMessage(MSG_CLOSE, 0, 0);
}

void CVelBillEditCtrl::OnCancel()
{
    if (CWnd* parent = GetParent()) parent->SendMessage(MSG_CLOSE, 0, 0);
}

BOOL CVelBillEditCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == EN_CHANGE && (id == ID_COUNT || id == ID_PRICE || id == ID_AMOUNT)) {
        Recalc(static_cast<int>(id));
        return TRUE;
    }
    if (code == BN_CLICKED && id == ID_ADVANCED) {
        m_bAdvanced = m_adv.GetCheck() ? 1 : 0;
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", m_bAdvanced ? L"1" : L"0");
        // Attributes can be edited only for a line without an item id, so ticking the box while
        // such an item is loaded saves the setting but leaves the fields disabled.
        const bool on = m_bAdvanced && m_f["ProdItemID"].IsEmpty();
        for (auto& e : m_skuVal) e.EnableWindow(on ? TRUE : FALSE);
        return TRUE;
    }
    if (code == BN_CLICKED && id == ID_CONTINUE) {
        CString v;
        v.Format(L"%d", m_cont.GetCheck());
        CUtil::SetVelClientINIVal(L"BILLSETTING", L"ADDCONTINUATION", v);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CVelBillEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CVelSelectWnd::MSG_PICK) {
        // In this form of the message wParam is a control id and not a text pointer. It is passed
        // on to the main window as a usage code and must not be taken for a pick.
        if (lParam == 0 && wParam == ID_PROD) {
            const CString code = L"010314";
            if (HWND main = CUtil::GetVelMainDlgHwnd())
                ::SendMessage(main, MSG_USAGE, reinterpret_cast<WPARAM>(static_cast<const wchar_t*>(code)), 0);
            return 0;
        }
        return OnPick(wParam, lParam);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CVelBillEditCtrl::PreTranslateMessage(MSG* pMsg)
{
    // Swallowed here, as dialog processing would turn Escape into IDCANCEL and OnCancel would ask
    // the parent to close the panel.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    const bool arrow = pMsg->wParam == VK_DOWN || pMsg->wParam == VK_UP;
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || arrow)) {
        // As in the sale bill's line editor: the arrows walk a selector's
        // list, and an open pick list takes Enter as the pick itself; Enter
        // on a name goes on to the unit instead of confirming the line.
        const HWND focus = ::GetFocus();
        for (CVelSelectWnd* sel : {&m_prod, &m_unit, &m_type}) {
            // The focus may be on a window inside the selector, so its children count as well.
            const bool in = sel->m_hWnd && (focus == sel->m_hWnd || ::IsChild(sel->m_hWnd, focus));
            if (!in) continue;
            if (arrow || (sel->IsListShown() && sel->GetDropWnd().IsWindowVisible())) {
                // Straight to the selector: the page around the panel would
                // take an arrow or Enter as its own dialog navigation.
                ::TranslateMessage(pMsg);
                ::DispatchMessage(pMsg);
                return TRUE;
            }
            // With its list closed, the product selector passes Enter on to the unit. In the unit
            // and type selectors Enter falls through to the dialog, where it presses the default
            // button and so confirms the line.
            if (sel == &m_prod) {
                m_unit.SetEditFocus();
                return TRUE;
            }
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CVelBillEditCtrl::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, RGB(247, 243, 236));
    return TRUE;
}

void CVelBillEditCtrl::OnTimer(UINT_PTR nIDEvent)
{
    // Windows timers repeat until killed; this makes each focus move happen once.
    KillTimer(nIDEvent);
    if (nIDEvent == TIMER_FOCUS_PROD) m_prod.SetEditFocus();
    else if (nIDEvent == TIMER_FOCUS_COUNT) {
        m_count.SetFocus();
        // Selects the whole count, so that typing replaces it.
        m_count.SetSel(0, -1);
    }
}

// ---- the flat interface ----

extern "C" HWND BILLEDIT_CreateBillEidt(HWND parent)
{
    // The smart pointer frees the editor if its window can't be created. After release the
    // registry entry is the one that leads to it, and BILLEDIT_DestroyBillEidt has to be called to
    // free it.
    auto editor = std::make_unique<CVelBillEditCtrl>(CWnd::FromHandle(parent));
    if (!editor->Create(CVelBillEditCtrl::IDD, CWnd::FromHandle(parent))) return nullptr;
    editor->m_hOwner = parent;
    const HWND h = editor->m_hWnd;
    Registry().emplace(h, editor.release());
    return h;
}

extern "C" bool BILLEDIT_SetListArr(HWND editor, CStringArray& rows, int listType)
{
    CVelBillEditCtrl* e = Find(editor);
    // An unknown or already destroyed handle is answered with false here and is ignored by the
    // functions below that return nothing.
    if (!e) return false;
    e->SetListData(rows, listType);
    return true;
}

extern "C" bool BILLEDIT_SetAllVal(HWND editor, CString key, CString value)
{
    CVelBillEditCtrl* e = Find(editor);
    return e ? e->SetAllVal(key, value) : false;
}

extern "C" bool BILLEDIT_ShowSKUVal(HWND editor)
{
    // Shows the values stored by BILLEDIT_SetAllVal, so SKUVal and ALL_SKUVal must be set before
    // this call. The answer is true for an unknown handle too.
    if (CVelBillEditCtrl* e = Find(editor)) e->ShowSKUVal();
    return true;
}

extern "C" void BILLEDIT_Refresh(HWND editor)
{
    // Needs SKUVal set first: the labels and the number of visible fields come from it.
    if (CVelBillEditCtrl* e = Find(editor)) e->Refresh();
}

extern "C" void BILLEDIT_SetShowInfo(HWND editor, int index, CString name, CStringArray values)
{
    if (CVelBillEditCtrl* e = Find(editor)) e->SetShowInfo(index, name, values);
}

extern "C" void BILLEDIT_SetCtrlVal(HWND editor, int id, CString text)
{
    if (CVelBillEditCtrl* e = Find(editor)) e->SetCtrlVal(id, text);
}

extern "C" int BILLEDIT_DestroyBillEidt(HWND editor)
{
    auto it = Registry().find(editor);
    if (it == Registry().end()) return 1;
    CVelBillEditCtrl* e = it->second;
    // Removed from the map before the window goes, so that a call arriving during the destruction
    // no longer finds the editor. A second call for the same handle finds no entry and also
    // returns 1.
    Registry().erase(it);
    if (e->m_hWnd) e->DestroyWindow();
    delete e;
    return 1;
}
