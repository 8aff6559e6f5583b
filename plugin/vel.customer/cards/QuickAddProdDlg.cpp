/*
 * Collects the data of a new product, checks it and adds it to the database, leaving the result in
 * members for the caller. OnInitDialog attaches the controls, fills the lists and restores the
 * saved SKU mode. Two switches, m_nSkuMode and m_nSerialMode, decide which fields can be used and
 * which of them OnOK checks and stores. OnOK validates, looks for an existing product, adds the
 * new one in a transaction, and only then sets the result members and closes. A refusal or failure
 * keeps the dialog open with its text in m_strLastMessage.
 */
#include "QuickAddProdDlg.h"

#include "CardCommon.h"
#include "CustPluginDlg.h"
#include "DBAdapter.h"
#include "NumberField.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <algorithm>
#include <vector>

using namespace vel::cards;

// Label and edit with the same index form one SKU slot, so the two arrays must keep the same order
// and length.
const UINT CQuickAddProdDlg::kSkuLabels[8] = {4066, 4067, 4069, 4071, 4073, 4077, 4080, 4082};
const UINT CQuickAddProdDlg::kSkuEdits[8] = {4065, 4068, 4070, 4072, 4074, 4079, 4081, 4083};

namespace {

// One entry drives the template, the number set-up and the check in OnOK. The range matters only
// when number is true.
struct Row {
    UINT labelID;
    const wchar_t* label;
    UINT editID;
    bool number;
    vel::NumberRange range{vel::kPriceRange};
};
// The number rows take m_numbers entries in the order listed here. A new row also needs a place in
// OnSize and, if numeric, room in m_numbers.
const Row kRows[] = {
    {2018, L"货品名称：", CQuickAddProdDlg::IDC_NAME, false},
    {2194, L"货品条码：", CQuickAddProdDlg::IDC_CODE, false},
    {4040, L"进货价格：", CQuickAddProdDlg::IDC_INPRICE, true},
    {4053, L"批发价格：", CQuickAddProdDlg::IDC_WHOLESALE, true},
    {2195, L"销售价格：", CQuickAddProdDlg::IDC_SALEPRICE, true},
    {4045, L"当前库存：", CQuickAddProdDlg::IDC_STOCK, true, vel::kStockRange},
};

// Serial numbers typed with any of the usual separators, kept with commas.
CString UniformSerials(CString text)
{
    // For example "A1， A2；A3" becomes "A1,,A2,A3" here and "A1,A2,A3" after the loop below.
    for (const wchar_t* sep : {L"，", L"；", L";", L"\r\n", L"\n", L"\r", L" ", L"、"}) text.Replace(sep, L",");
    // One pass only halves a run of commas, four to two, so it repeats until Replace reports no
    // change.
    while (text.Replace(L",,", L",")) {
    }
    // Text made of separators alone ends up empty, which lets OnOK refuse it as missing.
    text.Trim(L",");
    return text;
}

} // namespace

CQuickAddProdDlg::CQuickAddProdDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    // The font is a member because the heading control keeps using it for as long as the window
    // lives.
    m_fontHead.CreateFont(14, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, FF_SWISS, L"宋体");
    MapCommand(IDC_SKU_CHECK, &CQuickAddProdDlg::OnSkuCheck);
    MapCommand(IDC_SERIAL_CHECK, &CQuickAddProdDlg::OnSerialCheck);
    MapCommand(IDC_OK, &CQuickAddProdDlg::OnOK);
    MapCommand(IDC_CANCEL, &CQuickAddProdDlg::OnCancel);
}

CQuickAddProdDlg::~CQuickAddProdDlg() = default;

DialogTemplate CQuickAddProdDlg::GetTemplate() const
{
    // The category and unit boxes are not in the template, only their labels are; OnInitDialog
    // creates the boxes themselves.
    DialogTemplate t;
    t.rect = CRect(0, 0, 600, 470);
    t.inPixels = true;
    t.caption = L"新建货品";
    AddCtl(t, L"STATIC", L"请输入新货品资料：", 2074);
    for (const Row& r : kRows) {
        AddCtl(t, L"STATIC", r.label, r.labelID);
        AddCtl(t, L"EDIT", L"", r.editID, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    }
    AddCtl(t, L"STATIC", L"货品类别：", 4206);
    AddCtl(t, L"STATIC", L"计量单位：", 2122);
    AddCtl(t, L"BUTTON", L"有串号", IDC_SERIAL_CHECK, WS_TABSTOP | BS_AUTOCHECKBOX);
    AddCtl(t, L"STATIC", L"货品串号：", 2070);
    AddCtl(t, L"EDIT", L"", IDC_SERIALS, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"使用高级货品属性", IDC_SKU_CHECK, WS_TABSTOP | BS_AUTOCHECKBOX);
    for (int i = 0; i < 8; ++i) {
        CString label;
        label.Format(L"SKU%d", i + 1);
        AddCtl(t, L"STATIC", label, kSkuLabels[i]);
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
    m_head.SubclassDlgItem(2074, this);
    m_head.SetFont(&m_fontHead);
    int numbers = 0;
    for (const Row& r : kRows) {
        if (!r.number) continue;
        CVelNumberEdit& e = m_numbers[numbers++];
        e.SubclassDlgItem(r.editID, this);
        // A range that starts below zero must accept a minus sign, so the positive-only setting is
        // off for it. The same test picks the decimals: price digits for ranges from zero up,
        // count digits for the others.
        e.SetPositiveNumber(r.range.low >= 0 ? 1 : 0);
        e.SetDecimalDigits(static_cast<unsigned>(std::max(0, r.range.low >= 0 ? CUtil::GetPriceDecimalDot()
                                                                               : CUtil::GetCountDecimalDot())));
        e.SetWindowText(L"0");
    }
    GetDlgItem(IDC_NAME)->SetWindowText(m_strProdNameIn);
    m_serialCheck.SubclassDlgItem(IDC_SERIAL_CHECK, this);
    m_skuCheck.SubclassDlgItem(IDC_SKU_CHECK, this);
    m_ok.SubclassDlgItem(IDC_OK, this);
    m_ok.SetRedBtn(1);
    m_cancel.SubclassDlgItem(IDC_CANCEL, this);
    m_category.Create(this, IDC_CATEGORY, 2, 0);
    m_unit.Create(this, IDC_UNIT, 2, 0);
    m_unit.SetEditEnable(0);
    CStringArray rows;
    CVelGetSelData::GetProdTypeList(&CDBAdapter::GetInstance()->m_db, rows);
    m_category.SetListData(rows);
    CVelGetSelData::GetProdUnitList(&CDBAdapter::GetInstance()->m_db, rows);
    m_unit.SetListData(rows);
    // The purchase price is offered only to whoever may see it, as in the
    // product editor.
    m_bInPrice = CDBAdapter::GetInstance()->CheckPrivilege(L"9901") != FALSE;
    // Without the privilege the field stays disabled at the "0" set above, and OnOK sends "0" for
    // it in any case.
    GetDlgItem(IDC_INPRICE)->EnableWindow(m_bInPrice);
    ShowSKUFields();
    // The mode is the one last chosen in OnSkuCheck; any stored value other than "1" means off.
    m_nSkuMode = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", L"0") == L"1" ? 1 : 0;
    m_skuCheck.SetCheck(m_nSkuMode);
    ApplyModes();
    CRect rc;
    GetClientRect(&rc);
    // Size messages that came before m_ok was attached were ignored, so the layout is run once
    // here by hand.
    OnSize(0, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CQuickAddProdDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_ok.GetSafeHwnd()) return;
    m_head.MoveWindow(20, 40, 300, 20);
    // Two columns of label and field.
    auto place = [&](UINT label, UINT field, int col, int row) {
        // Column 1, row 2 gives x = 305 and y = 136: the label goes to 305, 140 and the field to
        // 377, 136.
        const int x = 20 + col * 285, y = 70 + row * 33;
        if (CWnd* l = GetDlgItem(label)) l->MoveWindow(x, y + 4, 70, 20);
        if (CWnd* f = GetDlgItem(field)) f->MoveWindow(x + 72, y, 180, 25);
    };
    place(2018, IDC_NAME, 0, 0);
    place(2194, IDC_CODE, 1, 0);
    place(4040, IDC_INPRICE, 0, 1);
    place(4053, IDC_WHOLESALE, 1, 1);
    place(2195, IDC_SALEPRICE, 0, 2);
    place(4045, IDC_STOCK, 1, 2);
    // Row 3 follows the same arithmetic as place, written out because the two boxes are moved
    // through their member objects.
    GetDlgItem(4206)->MoveWindow(20, 70 + 3 * 33 + 4, 70, 20);
    m_category.MoveWindow(92, 70 + 3 * 33, 180, 25);
    GetDlgItem(2122)->MoveWindow(305, 70 + 3 * 33 + 4, 70, 20);
    m_unit.MoveWindow(377, 70 + 3 * 33, 180, 25);
    m_serialCheck.MoveWindow(20, 70 + 4 * 33 + 2, 80, 22);
    place(2070, IDC_SERIALS, 1, 4);
    m_skuCheck.MoveWindow(20, 70 + 5 * 33 + 2, 180, 22);
    // The slots fill rows 6 to 9 from left to right: index 5 lands in column 1 of row 8.
    for (int i = 0; i < 8; ++i) place(kSkuLabels[i], kSkuEdits[i], i % 2, 6 + i / 2);
    m_ok.MoveWindow(cx - 200, cy - 44, 82, 30);
    m_cancel.MoveWindow(cx - 106, cy - 44, 82, 30);
}

void CQuickAddProdDlg::ShowSKUFields()
{
    CStringArray names;
    const CString val = CUtil::GetMemoryValue(L"SKUVAL");
    if (!val.IsEmpty()) CUtil::splitString(val, '|', names);
    // All slots are hidden first, so that only those named in SKUVAL appear; with no names none
    // do.
    for (int i = 0; i < 8; ++i) {
        GetDlgItem(kSkuLabels[i])->ShowWindow(SW_HIDE);
        GetDlgItem(kSkuEdits[i])->ShowWindow(SW_HIDE);
    }
    for (int i = 0; i < 8 && i < names.GetSize(); ++i) {
        // A blank name leaves its own slot hidden without shifting the later ones, so name and
        // slot keep the same index.
        if (names[i].IsEmpty()) continue;
        GetDlgItem(kSkuLabels[i])->SetWindowText(names[i] + L"：");
        GetDlgItem(kSkuLabels[i])->ShowWindow(SW_SHOW);
        GetDlgItem(kSkuEdits[i])->ShowWindow(SW_SHOW);
    }
}

// Switching a mode off disables the SKU fields or hides the serial field but does not erase what
// was typed. OnOK therefore checks the mode before it uses either.
void CQuickAddProdDlg::ApplyModes()
{
    for (UINT id : kSkuEdits) GetDlgItem(id)->EnableWindow(m_nSkuMode ? TRUE : FALSE);
    const int sw = m_nSerialMode ? SW_SHOW : SW_HIDE;
    GetDlgItem(2070)->ShowWindow(sw);
    GetDlgItem(IDC_SERIALS)->ShowWindow(sw);
}

void CQuickAddProdDlg::OnSkuCheck()
{
    m_nSkuMode = m_skuCheck.GetCheck() ? 1 : 0;
    // Saved at once, even if the dialog is cancelled later, and read again by the next
    // OnInitDialog.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", m_nSkuMode ? L"1" : L"0");
    ApplyModes();
}

void CQuickAddProdDlg::OnSerialCheck()
{
    m_nSerialMode = m_serialCheck.GetCheck() ? 1 : 0;
    ApplyModes();
}

CString CQuickAddProdDlg::MakeSkuText() const
{
    // Written by the one JSON writer, so quotes in values stay readable.
    std::vector<std::pair<CString, CString>> pairs;
    for (int i = 0; i < 8; ++i) {
        const CWnd* label = GetDlgItem(kSkuLabels[i]);
        // Visibility marks a slot as in use, so hidden slots stay out of the result. Visible slots
        // are written even when their value is empty.
        if (!label || !label->IsWindowVisible()) continue;
        CString name = WndText(label);
        // ShowSKUFields added this colon for display; without removing it, it would become part of
        // the stored name.
        name.TrimRight(L"：");
        CString value = DlgText(this, kSkuEdits[i]);
        pairs.emplace_back(name, value.Trim());
    }
    return OrderedJson(pairs);
}

// Records the message and points a tip at the field in question. It does not close the dialog, so
// callers must return right after it.
void CQuickAddProdDlg::Refuse(UINT nID, const CString& text)
{
    m_strLastMessage = text;
    CRect rc;
    if (CWnd* w = GetDlgItem(nID)) w->GetWindowRect(&rc);
    ShowPopupTips(text, this, rc.left + 20, rc.bottom, ARROW_TOP_LEFT, nullptr, 2000);
}

void CQuickAddProdDlg::OnOK()
{
    if (m_nSkuMode) {
        bool any = false;
        for (int i = 0; i < 8; ++i) {
            const CWnd* e = GetDlgItem(kSkuEdits[i]);
            CString v = DlgText(this, kSkuEdits[i]);
            // Only visible slots count, and blanks alone do not, so at least one shown property
            // must have real text.
            any |= e && e->IsWindowVisible() && !v.Trim().IsEmpty();
        }
        if (!any) return Refuse(kSkuEdits[0], L"货品属性不能全部为空！");
    }
    CString name = DlgText(this, IDC_NAME);
    name = CUtil::GetSafeString(name.Trim());
    // Tested after trimming and GetSafeString, so a name that either of them reduces to nothing is
    // refused too.
    if (name.IsEmpty()) return Refuse(IDC_NAME, L"货品名称不能为空！");
    CString unit;
    m_unit.GetWindowTextW(unit);
    if (unit.IsEmpty()) return Refuse(IDC_UNIT, L"请选择货品计量单位！");
    const CString serials = UniformSerials(DlgText(this, IDC_SERIALS));
    if (m_nSerialMode && serials.IsEmpty()) return Refuse(IDC_SERIALS, L"请填写货品串号！");
    for (const Row& r : kRows) {
        double value = 0;
        if (!r.number) continue;
        const vel::NumberRead read = vel::ReadNumberField(DlgText(this, r.editID), r.range, value);
        // An empty number is accepted and passed on as typed; other failed reads take the focus
        // back to the field and stop the save.
        if (read == vel::NumberRead::Ok || read == vel::NumberRead::Empty) continue;
        CString caption = r.label;
        caption.TrimRight(L"：");
        GetDlgItem(r.editID)->SetFocus();
        return Refuse(r.editID, vel::NumberFieldTip(caption, r.range));
    }
    CString category;
    m_category.GetWindowTextW(category);
    CString code = DlgText(this, IDC_CODE);
    // The order of these values is their meaning, and both CheckProdExists and AddProduct receive
    // the same list. Serials and SKU text are blanked when their mode is off, so leftovers in
    // disabled or hidden fields are not stored.
    const std::vector<CString> fields = {name,
                                         CUtil::GetSafeString(code.Trim()),
                                         m_bInPrice ? DlgText(this, IDC_INPRICE) : CString(L"0"),
                                         DlgText(this, IDC_WHOLESALE),
                                         DlgText(this, IDC_SALEPRICE),
                                         unit,
                                         DlgText(this, IDC_STOCK),
                                         m_nSerialMode ? L"1" : L"0",
                                         m_nSerialMode ? serials : CString(),
                                         m_nSkuMode ? L"1" : L"0",
                                         m_nSkuMode ? MakeSkuText() : CString(),
                                         category,
                                         CString()};
    if (CVelDataCommon::CheckProdExists(fields)) {
        m_strLastMessage = L"该货品已经存在！请修改货品名称、条码或高级属性。";
        ShowPopupTips(m_strLastMessage, this, 0, 0, ARROW_TOP_LEFT, nullptr, 2000);
        return;
    }
    CString record, error;
    const bool ok = InTransaction([&] {
        record = CVelDataCommon::AddProduct(error, CUtil::GetMemoryValue(L"SKUID"), fields);
        // An empty record is how AddProduct reports failure, and it becomes the false result of
        // the transaction.
        return !record.IsEmpty();
    });
    if (!ok) {
        m_strLastMessage = error.IsEmpty() ? CString(L"新建货品失败！") : error;
        ShowMessageBox(m_strLastMessage, 96, 0, this);
        return;
    }
    // Results are set only after the add has succeeded, and before EndDialog returns control to
    // the caller.
    m_strProdRecord = record;
    m_strSerials = m_nSerialMode ? serials : CString();
    m_strSerialFlag = m_nSerialMode ? L"1" : L"0";
    CVelGetSelData::ClearProdList();
    CVelGetSelData::ClearPurProdList();
    EndDialog(IDOK);
}

void CQuickAddProdDlg::OnCancel()
{
    // Emptying the record means a cancelled dialog cannot hand back a product from an earlier use.
    m_strProdRecord.Empty();
    EndDialog(IDCANCEL);
}
