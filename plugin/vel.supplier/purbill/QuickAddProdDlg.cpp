/*
 * Builds a form from the product stored under the typed name, checks what the user enters and
 * stores it as a new product inside a transaction. OnInitDialog first attaches the controls and
 * loads the unit and category lists; ShowSkuFields, PrefillFromName, ApplyModes and a direct
 * OnSize call then build on them in that order. The two check boxes are shared state: ApplyModes
 * turns them into enabled or visible fields, and OnOK reads them again to decide which inputs
 * count. OnOK stops at the first failed check through Refuse, which leaves the dialog open, and
 * fills the result members once the product is stored.
 */
#include "QuickAddProdDlg.h"

#include "BillLineMath.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PartnerCardPage.h"
#include "PluginMain.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <vector>

using vel::partnercard::AddCtl;
using vel::partnercard::DlgText;
using vel::partnercard::WndText;

// Paired by index with kSkuEdits: label i captions edit i, and slot i holds the i-th attribute
// name. Creating, showing, placing and reading the fields all rely on this pairing.
const UINT CQuickAddProdDlg::kSkuLabels[8] = {4066, 4067, 4069, 4071, 4073, 4077, 4080, 4082};
const UINT CQuickAddProdDlg::kSkuEdits[8] = {4065, 4068, 4070, 4072, 4074, 4079, 4081, 4083};

namespace {

struct QuickRow {
    UINT labelID;
    const wchar_t* label;
    UINT editID;
};
// The order is also the layout: OnSize puts even entries in the left column and odd ones in the
// right. It loops over exactly six entries and starts the unit row right below them, so a new
// entry needs changes there too.
const QuickRow kQuickRows[] = {
    {2018, L"货品名称：", CQuickAddProdDlg::IDC_NAME},      {2194, L"货品条码：", CQuickAddProdDlg::IDC_CODE},
    {4040, L"进货价格：", CQuickAddProdDlg::IDC_INPRICE},   {4053, L"批发价格：", CQuickAddProdDlg::IDC_WHOLESALE},
    {2195, L"销售价格：", CQuickAddProdDlg::IDC_SALEPRICE}, {4045, L"当前库存：", CQuickAddProdDlg::IDC_STOCK},
};

// Splits the SKUVAL memory value at '|'. An empty value gives an empty array, with which SkuText
// returns an empty text.
CStringArray SkuNames()
{
    CStringArray names;
    const CString val = CUtil::GetMemoryValue(L"SKUVAL");
    if (!val.IsEmpty()) CUtil::splitString(val, '|', names);
    return names;
}

// A JSON string as the stored attribute texts write it: other characters as they are.
CString Quoted(CString s)
{
    // Backslashes go first: the other way round, the backslash put before a quote would be doubled
    // again. The text a"b becomes "a\"b" with its outer quotes.
    s.Replace(L"\\", L"\\\\");
    s.Replace(L"\"", L"\\\"");
    return L"\"" + s + L"\"";
}

} // namespace

CQuickAddProdDlg::CQuickAddProdDlg() : CDialog(IDD, nullptr)
{
    m_fontHead.CreateFont(14, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, FF_SWISS, L"宋体");
    // The buttons have their own IDs instead of the standard IDOK and IDCANCEL, so each is tied to
    // its handler here.
    MapCommand(IDC_SKU_CHECK, &CQuickAddProdDlg::OnSkuCheck);
    MapCommand(IDC_SERIAL_CHECK, &CQuickAddProdDlg::OnSerialCheck);
    MapCommand(IDC_OK, &CQuickAddProdDlg::OnOK);
    MapCommand(IDC_CANCEL, &CQuickAddProdDlg::OnCancel);
}

DialogTemplate CQuickAddProdDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 600, 470);
    t.inPixels = true;
    t.caption = L"新建货品";
    AddCtl(t, L"STATIC", L"请输入新货品资料：", IDS_HEAD);
    for (const QuickRow& r : kQuickRows) {
        AddCtl(t, L"STATIC", r.label, r.labelID);
        AddCtl(t, L"EDIT", L"", r.editID, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    }
    AddCtl(t, L"STATIC", L"计量单位：", IDS_UNIT);
    AddCtl(t, L"STATIC", L"货品类别：", IDS_CATEGORY);
    AddCtl(t, L"BUTTON", L"有串号", IDC_SERIAL_CHECK, WS_TABSTOP | BS_AUTOCHECKBOX);
    AddCtl(t, L"STATIC", L"货品串号：", IDS_SERIALS);
    AddCtl(t, L"EDIT", L"", IDC_SERIALS, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"使用高级货品属性", IDC_SKU_CHECK, WS_TABSTOP | BS_AUTOCHECKBOX);
    // All eight attribute pairs are created without a caption; ShowSkuFields later names and shows
    // as many as there are attribute names.
    for (int i = 0; i < 8; ++i) {
        AddCtl(t, L"STATIC", L"", kSkuLabels[i]);
        AddCtl(t, L"EDIT", L"", kSkuEdits[i], WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    }
    AddCtl(t, L"BUTTON", L"确定", IDC_OK, WS_TABSTOP | BS_OWNERDRAW);
    AddCtl(t, L"BUTTON", L"取消", IDC_CANCEL, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CQuickAddProdDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"新建货品");
    GetDlgItem(IDS_HEAD)->SetFont(&m_fontHead);
    const unsigned priceDot = static_cast<unsigned>(CUtil::GetPriceDecimalDot());
    for (CVelNumberEdit* e : {&m_inPrice, &m_wholesale, &m_salePrice}) {
        e->SetPositiveNumber(1);
        e->SetDecimalDigits(priceDot);
    }
    m_inPrice.SubclassDlgItem(IDC_INPRICE, this);
    m_wholesale.SubclassDlgItem(IDC_WHOLESALE, this);
    m_salePrice.SubclassDlgItem(IDC_SALEPRICE, this);
    m_stock.SubclassDlgItem(IDC_STOCK, this);
    m_stock.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    for (CVelNumberEdit* e : {&m_inPrice, &m_wholesale, &m_salePrice, &m_stock}) e->SetWindowTextW(L"0");
    m_serialCheck.SubclassDlgItem(IDC_SERIAL_CHECK, this);
    m_skuCheck.SubclassDlgItem(IDC_SKU_CHECK, this);
    m_ok.SubclassDlgItem(IDC_OK, this);
    m_ok.SetRedBtn(1);
    m_cancel.SubclassDlgItem(IDC_CANCEL, this);
    // The unit and category selectors are not part of the template, which holds just their
    // captions; they are created here and have to exist before their lists are set and before the
    // prefill looks up a unit.
    m_unit.Create(this, IDC_UNIT, 2, 0);
    m_unit.SetEditEnable(0);
    m_category.Create(this, IDC_CATEGORY, 2, 0);
    CStringArray rows;
    CVelGetSelData::GetProdUnitList(&CDBAdapter::GetInstance()->m_db, rows);
    m_unit.SetListData(rows);
    rows.RemoveAll();
    CVelGetSelData::GetProdTypeList(&CDBAdapter::GetInstance()->m_db, rows);
    m_category.SetListData(rows);
    // Starts from the choice OnSkuCheck saved last. It is set before the prefill, so a stored
    // product with attributes can still turn it on.
    m_skuCheck.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", L"0") == L"1" ? 1 : 0);
    ShowSkuFields();
    PrefillFromName();
    // The prefill sets the serial check box last, after its own possible OnSkuCheck call, so the
    // modes are applied again to show or hide the serial field accordingly.
    ApplyModes();
    CRect rc;
    GetClientRect(&rc);
    // OnSize ignores sizes that arrive before the OK button is attached, so the first layout is
    // made here by a direct call.
    OnSize(0, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

// Hides all eight pairs first, then captions and shows one pair per name in the attribute template
// with the current SKUID. Names beyond the eighth get no field; without a template all pairs stay
// hidden.
void CQuickAddProdDlg::ShowSkuFields()
{
    CStringArray names;
    const CString sku = m_bll.GetSKUValByID(CUtil::GetMemoryValue(L"SKUID"));
    if (!sku.IsEmpty()) CUtil::splitString(sku, '|', names);
    for (int i = 0; i < 8; ++i) {
        GetDlgItem(kSkuLabels[i])->ShowWindow(SW_HIDE);
        GetDlgItem(kSkuEdits[i])->ShowWindow(SW_HIDE);
    }
    for (int i = 0; i < 8 && i < names.GetSize(); ++i) {
        GetDlgItem(kSkuLabels[i])->SetWindowText(names[i] + L"：");
        GetDlgItem(kSkuLabels[i])->ShowWindow(SW_SHOW);
        GetDlgItem(kSkuEdits[i])->ShowWindow(SW_SHOW);
    }
}

// Copies code, unit, prices and flags of a product that already has this name, as a starting
// point. Without a match just the name is filled in and the other fields keep what OnInitDialog
// gave them. Stock restarts at 0, because it is the new product's opening stock.
void CQuickAddProdDlg::PrefillFromName()
{
    GetDlgItem(IDC_NAME)->SetWindowText(m_strProdName);
    m_serialCheck.SetCheck(0);
    CppSQLite3Query q = m_bll.GetProdByName(m_strProdName);
    if (q.numFields() == 0 || q.eof()) return;
    const int priceDot = CUtil::GetPriceDecimalDot();
    GetDlgItem(IDC_CODE)->SetWindowText(q.getStringField(L"ProdCode", L""));
    const CString unit = q.getStringField(L"UnitName", L"");
    // Selects one item after another until the edit shows the stored unit. If none matches, the
    // last item stays selected, and the line after the loop still writes the stored unit's name
    // into the control.
    for (int i = 0; i < m_unit.GetItemCount(); ++i) {
        m_unit.SetSelItemByIndex(i);
        if (WndText(&m_unit.GetEdit()) == unit) break;
    }
    m_unit.SetWindowTextW(unit);
    m_stock.SetWindowTextW(L"0");
    m_salePrice.SetWindowTextW(CUtil::GetFormatString(q.getFloatField(L"SalePrice", 0), priceDot, 0));
    m_wholesale.SetWindowTextW(CUtil::GetFormatString(q.getFloatField(L"WholeSalePrice", 0), priceDot, 0));
    m_inPrice.SetWindowTextW(CUtil::GetFormatString(q.getFloatField(L"InPrice", 0), priceDot, 0));
    // A filled SKUID means the product has attributes. OnSkuCheck is called directly, so this also
    // saves the check box state as the new PRODSTYLE setting.
    if (!q.getStringField(L"SKUID", L"").IsEmpty()) {
        m_skuCheck.SetCheck(1);
        OnSkuCheck();
    }
    // Bit 8 marks a serial-number product; 1 alone is an ordinary one.
    m_serialCheck.SetCheck((q.getIntField(L"TypeFlag", 0) & 8) ? 1 : 0);
}

void CQuickAddProdDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizes can arrive while the dialog is being created, before OnInitDialog has attached the
    // controls that are moved below.
    if (!m_ok.GetSafeHwnd()) return;
    GetDlgItem(IDS_HEAD)->MoveWindow(20, 40, 300, 20);
    // Two columns of label and field.
    auto place = [&](UINT label, CWnd* field, int col, int row) {
        const int x = 20 + col * 285, y = 70 + row * 33;
        if (CWnd* l = GetDlgItem(label)) l->MoveWindow(x, y + 4, 70, 20);
        if (field) field->MoveWindow(x + 72, y, 180, 25);
    };
    // Entry 2, the purchase price, gets column 0 and row 1: x = 20 and y = 70 + 33 = 103, so its
    // label stands at (20, 107) and its field at (92, 103).
    for (int i = 0; i < 6; ++i) place(kQuickRows[i].labelID, GetDlgItem(kQuickRows[i].editID), i % 2, i / 2);
    place(IDS_UNIT, &m_unit, 0, 3);
    place(IDS_CATEGORY, &m_category, 1, 3);
    m_serialCheck.MoveWindow(20, 70 + 4 * 33 + 2, 80, 22);
    place(IDS_SERIALS, GetDlgItem(IDC_SERIALS), 1, 4);
    m_skuCheck.MoveWindow(20, 70 + 5 * 33 + 2, 180, 22);
    // The attribute pairs fill rows 6 to 9, two per row; pair 7 lands in column 1, row 9, at y =
    // 367.
    for (int i = 0; i < 8; ++i) place(kSkuLabels[i], GetDlgItem(kSkuEdits[i]), i % 2, 6 + i / 2);
    m_ok.MoveWindow(cx - 200, cy - 44, 82, 30);
    m_cancel.MoveWindow(cx - 106, cy - 44, 82, 30);
}

// Derives the field states from the check boxes alone, so it can be called again at any time.
// Attribute edits are greyed but stay in view, while the serial label and edit disappear.
void CQuickAddProdDlg::ApplyModes()
{
    const BOOL sku = m_skuCheck.GetCheck() ? TRUE : FALSE;
    for (UINT id : kSkuEdits) GetDlgItem(id)->EnableWindow(sku);
    const int sw = m_serialCheck.GetCheck() ? SW_SHOW : SW_HIDE;
    GetDlgItem(IDS_SERIALS)->ShowWindow(sw);
    GetDlgItem(IDC_SERIALS)->ShowWindow(sw);
}

void CQuickAddProdDlg::OnSkuCheck()
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", m_skuCheck.GetCheck() ? L"1" : L"0");
    ApplyModes();
}

void CQuickAddProdDlg::OnSerialCheck() { ApplyModes(); }

// Writes every name, even with an empty value, as long as at least one value is filled. Names 颜色
// and 尺码 with the values 红 and nothing give {"颜色":"红","尺码":""}. Inputs that are all empty give an
// empty text, which OnOK takes as a refusal.
CString CQuickAddProdDlg::SkuText() const
{
    const CStringArray names = SkuNames();
    CString out;
    bool any = false;
    for (int i = 0; i < 8 && i < names.GetSize(); ++i) {
        CString value = DlgText(this, kSkuEdits[i]);
        value.Trim();
        any |= !value.IsEmpty();
        // The template's order is kept, so the text matches the stored items'.
        out += CString(i ? L"," : L"") + Quoted(names[i]) + L":" + Quoted(value);
    }
    return any ? L"{" + out + L"}" : CString();
}

// Keeps the text for LastMessage, moves the focus to the field at fault and opens the tip at its
// lower edge. It returns nothing, so that OnOK can refuse and leave in one statement.
void CQuickAddProdDlg::Refuse(UINT nID, const CString& text)
{
    m_strLastMessage = text;
    CRect rc;
    if (CWnd* w = GetDlgItem(nID)) {
        w->GetWindowRect(&rc);
        w->SetFocus();
    }
    ShowPopupTips(text, this, rc.left + 20, rc.bottom, ARROW_TOP_LEFT, nullptr, 2000);
}

void CQuickAddProdDlg::OnOK()
{
    CString name = DlgText(this, IDC_NAME);
    CUtil::GetSafeString(name);
    CString code = DlgText(this, IDC_CODE);
    code.Trim();
    CString unit = WndText(&m_unit.GetEdit()), category = WndText(&m_category.GetEdit());
    CUtil::GetSafeString(unit);
    CUtil::GetSafeString(category);
    int nSerials = 0;
    const bool serial = m_serialCheck.GetCheck() != 0;
    // Without the check mark, numbers typed earlier are dropped: serials stays empty and nSerials
    // stays 0.
    const CString serials = serial ? vel::billline::CleanSerials(DlgText(this, IDC_SERIALS), nSerials) : CString();
    const bool sku = m_skuCheck.GetCheck() != 0;
    CString skuText;
    if (sku) {
        skuText = SkuText();
        // This check comes before the one for the name, so a form lacking both reports the
        // attributes first.
        if (skuText.IsEmpty()) return Refuse(kSkuEdits[0], L"货品属性不能全部为空！");
    }
    if (name.IsEmpty()) return Refuse(IDC_NAME, L"货品名称不能为空！");
    if (unit.IsEmpty()) return Refuse(IDC_UNIT, L"请选择货品计量单位！");
    if (serial && nSerials == 0) return Refuse(IDC_SERIALS, L"请填写货品串号！");
    // The order is a contract with CheckProdExists and AddProduct, which both take this list.
    // Index 2, the purchase price, is also read again below when the selection row is adjusted.
    const std::vector<CString> fields = {name,           code,          DlgText(this, IDC_INPRICE),
                                         DlgText(this, IDC_WHOLESALE), DlgText(this, IDC_SALEPRICE), unit,
                                         DlgText(this, IDC_STOCK),     serial ? L"1" : L"0",          serials,
                                         sku ? L"1" : L"0",            skuText,       category,
                                         CString()};
    if (CVelDataCommon::CheckProdExists(fields)) return Refuse(IDC_NAME, L"该货品已经存在！请修改货品名称、条码或高级属性。");
    CString row, error;
    // The work counts as successful when AddProduct reports no error and also returns a row; an
    // empty row without an error text fails too and gets the general message below.
    const bool ok = vel::db::InTransaction([&] {
        row = CVelDataCommon::AddProduct(error, CUtil::GetMemoryValue(L"SKUID"), fields);
        return error.IsEmpty() && !row.IsEmpty();
    });
    if (!ok) {
        m_strLastMessage = error.IsEmpty() ? CString(L"新增货品资料失败！") : error;
        ShowMessageBox(m_strLastMessage, 96, 0, this);
        return;
    }
    // The data layer's row carries the sale price where a purchase line
    // reads its price: the purchase price typed here goes there instead; a
    // product without attributes has its code alone as property text.
    CStringArray f;
    // More than four fields are needed, as f[4] is replaced; a shorter row is passed on unchanged.
    // With a purchase price of 5 and a sale price of 9, f[4] turns from 9 into 5, and a property
    // text ";6901" becomes "6901".
    if (CUtil::splitString(row, '|', f) > 4) {
        f[4] = fields[2];
        f[2].TrimLeft(L';');
        row = f[0];
        for (int i = 1; i < f.GetSize(); ++i) row += L"|" + f[i];
    }
    m_strProdRow = row;
    m_strSerials = serials;
    m_strSerialFlag = serial ? L"1" : L"0";
    // The product lists are cleared before the host is told, so that it does not meet lists from
    // before the new product while handling 117.
    CVelGetSelData::ClearProdList();
    CVelGetSelData::ClearPurProdList();
    if (m_pHost) m_pHost->OnPluginCommand(117, 0, 0, 0, 0);
    EndDialog(IDOK);
}

void CQuickAddProdDlg::OnCancel()
{
    m_strProdRow.Empty();
    EndDialog(IDCANCEL);
}
