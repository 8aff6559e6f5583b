/*
 * Ties a product to a list of parts with a ratio for each, and assembles or disassembles a
 * quantity of it, moving the stock of product and parts. ChooseProduct loads the product and its
 * stored list; if there is none, parts come from the parts dialog or from another product's list.
 * The grid itself is the working data: hidden columns hold ids and ratios, which the checks and
 * the save read back. m_bSaved separates an open list from a stored one, which can no longer be
 * edited. DoAssemble does the checks, writes everything in one transaction and only then updates
 * the flags kept in memory.
 */
#include "ProdBomDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "ProdBomSelDlg.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <cmath>
#include <cwchar>

using namespace vel::product;

namespace {

// Headers and both width tables are indexed by the COL_ values, so a new column needs an entry at
// the same place in all three.
const wchar_t* const kBomHeaders[CProdBomDlg::COL_COUNT_ALL] = {
    L"行号", L"货品", L"货品", L"类别", L"配比用量", L"当前库存", L"当前库存", L"操作", L"操作", L"操作",
    L"ProdID", L"ProdITemID", L"COUNT"};
const double kOpenWidths[CProdBomDlg::COL_COUNT_ALL] = {0.08, 0.2, 0, 0.17, 0.15, 0.15, 0, 0.06, 0.06, 0.06, 0, 0, 0};
// A stored list cannot be edited, so its three 操作 columns shrink to 0 and their room goes mostly
// to the name and stock columns.
const double kSavedWidths[CProdBomDlg::COL_COUNT_ALL] = {0.1, 0.34, 0, 0.15, 0.15, 0.2, 0, 0, 0, 0, 0, 0, 0};
// A COLORREF keeps red in its lowest byte, so this is red CD, green 5D and blue 3A.
const COLORREF kBomInfoColour = 0x3A5DCD;
const int kBomServiceFlag = 0x10, kBomHasBomFlag = 0x40, kBomExpandFlag = 0x80;

// Conversion stops at the first character that is not part of a number, so "5.00 件" gives 5 and an
// empty cell gives 0. CheckPartsStock relies on this, because stock cells also carry the unit.
double BomNumber(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

const wchar_t* BomActionName(int bAssemble) { return bAssemble ? L"组装" : L"拆卸"; }

} // namespace

CProdBomDlg::CProdBomDlg(CWnd* pParent) : CProdModalDlg(IDD, pParent, L"货品组装和拆卸", CSize(760, 560))
{
    AddItem(L"STATIC", L"选择货品：", IDC_PROD_LABEL, CRect(20, 40, 80, 65), SS_CENTERIMAGE);
    AddItem(L"STATIC", L"数量：", IDC_COUNT_LABEL, CRect(280, 40, 320, 65), SS_CENTERIMAGE);
    AddItem(L"EDIT", L"1.00", IDC_COUNT, CRect(320, 40, 380, 65), WS_TABSTOP | ES_AUTOHSCROLL | ES_RIGHT,
            WS_EX_CLIENTEDGE);
    AddItem(L"BUTTON", L"组装", IDC_ASSEMBLE, CRect(390, 40, 460, 65), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"拆卸", IDC_DISASSEMBLE, CRect(470, 40, 540, 65), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"解除", IDC_RELEASE, CRect(560, 40, 620, 65), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"STATIC", L"当前货品：", IDC_CUR_LABEL, CRect(20, 70, 100, 90), SS_CENTERIMAGE);
    AddItem(L"STATIC", L"", IDC_NAME, CRect(100, 70, 400, 90), SS_CENTERIMAGE);
    AddItem(L"STATIC", L"", IDC_ATTR, CRect(400, 70, 400, 90), SS_CENTERIMAGE);
    AddItem(L"STATIC", L"类别：", IDC_TYPE_LABEL, CRect(410, 70, 450, 90), SS_CENTERIMAGE);
    AddItem(L"STATIC", L"", IDC_TYPE, CRect(450, 70, 550, 90), SS_CENTERIMAGE);
    AddItem(L"STATIC", L"库存：", IDC_STOCK_LABEL, CRect(560, 70, 600, 90), SS_CENTERIMAGE);
    AddItem(L"STATIC", L"", IDC_STOCK, CRect(600, 70, 710, 90), SS_CENTERIMAGE);
    AddItem(L"STATIC", L"", IDC_UNIT, CRect(710, 70, 710, 90), SS_CENTERIMAGE);
    AddItem(L"BUTTON", L"单据中自动展开模式，自动增减配件库存", IDC_EXPAND, CRect(20, 95, 270, 115), BS_OWNERDRAW);
    AddItem(L"STATIC", L"货品组装清单", IDC_LIST_LABEL, CRect(20, 122, 170, 142), SS_CENTERIMAGE);
    AddItem(L"STATIC", L"参考其他货品", IDC_REF_LABEL, CRect(460, 122, 540, 145), SS_CENTERIMAGE);
    AddItem(L"STATIC", L"数量合计：", IDC_TOTAL_LABEL, CRect(460, 515, 560, 540), SS_CENTERIMAGE | SS_RIGHT);
    AddItem(L"STATIC", L"0.00", IDC_TOTAL, CRect(560, 515, 660, 540), SS_CENTERIMAGE);
    // The child controls report through window messages, which are bound to their handlers here,
    // before the dialog window and its controls exist.
    MapMessage(CVelSelectWnd::MSG_PICK, &CProdBomDlg::OnSelectDone);
    MapMessage(MSG_PARTS, &CProdBomDlg::OnPartsMessage);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdBomDlg::OnListLink);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CProdBomDlg::OnListClick);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CProdBomDlg::OnFocusLeft);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CProdBomDlg::OnPaintBack);
    MapCommand(IDC_ASSEMBLE, &CProdBomDlg::OnAssemble);
    MapCommand(IDC_DISASSEMBLE, &CProdBomDlg::OnDisassemble);
    MapCommand(IDC_RELEASE, &CProdBomDlg::OnBtnRelease);
    MapCommand(IDC_ADD, &CProdBomDlg::OnBtnAddParts);
    MapCommand(IDC_EXPAND, &CProdBomDlg::OnChkAutoExpand);
    MapControl(EN_CHANGE, IDC_RATIO, &CProdBomDlg::OnRatioChange);
}

BOOL CProdBomDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_lblProd.SubclassDlgItem(IDC_PROD_LABEL, this);
    m_lblCount.SubclassDlgItem(IDC_COUNT_LABEL, this);
    m_lblList.SubclassDlgItem(IDC_LIST_LABEL, this);
    m_lblRef.SubclassDlgItem(IDC_REF_LABEL, this);
    m_lblTotal.SubclassDlgItem(IDC_TOTAL_LABEL, this);
    struct {
        CVelStatic* label;
        int id;
    } const infos[] = {{&m_lblCur, IDC_CUR_LABEL}, {&m_lblName, IDC_NAME},        {&m_lblAttr, IDC_ATTR},
                       {&m_lblType, IDC_TYPE_LABEL}, {&m_lblTypeText, IDC_TYPE}, {&m_lblUnit, IDC_UNIT},
                       {&m_lblStock, IDC_STOCK_LABEL}, {&m_lblStockText, IDC_STOCK}};
    for (const auto& i : infos) {
        i.label->SubclassDlgItem(i.id, this);
        if (i.id != IDC_ATTR) i.label->SetTextColor(kBomInfoColour);
    }
    m_lblTotalText.SubclassDlgItem(IDC_TOTAL, this);
    m_lblTotalText.SetTextColor(255);
    // The product's details stay hidden until LoadProdInfo has found a record to show.
    ShowInfo(false);

    m_selProd.Create(this, IDC_PROD, 1, 0);
    m_selProd.SetEnableAdd(0);
    CStringArray rows;
    CString cond;
    // Products with any of these four type bits set are not offered. The service bit, 0x10, is not
    // among them, so services can be chosen, and ApplyServiceRule depends on that.
    cond.Format(L" AND (TypeFlag&%d)=0 AND (TypeFlag&%d)=0 AND (TypeFlag&%d)=0 AND (TypeFlag&%d)=0 ", 32, 256, 512,
                1024);
    CVelGetSelData::GetProdList(&CDBAdapter::GetInstance()->m_db, rows, cond);
    m_selProd.SetListData(rows);

    m_editCount.SubclassDlgItem(IDC_COUNT, this);
    m_editCount.SetPositiveNumber(1);
    m_editCount.SetIntegerDigits(4);
    m_editCount.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_btnAssemble.SubclassDlgItem(IDC_ASSEMBLE, this);
    m_btnAssemble.SetRedBtn(1);
    m_btnDisassemble.SubclassDlgItem(IDC_DISASSEMBLE, this);
    m_btnDisassemble.SetRedBtn(1);
    m_btnRelease.SubclassDlgItem(IDC_RELEASE, this);
    m_chkExpand.SubclassDlgItem(IDC_EXPAND, this);

    m_selRef.Create(this, IDC_REF, 2, 0);
    m_selRef.SetEnableAdd(0);
    m_selRef.SetListMulSel(1);
    m_selRef.SetListSize(300, 250);
    // The products that have a list, as rows whose pick carries the product
    // and item ids: name, text, search code, product id, item id.
    CStringArray refs, refRows;
    CVelGetSelData::GetProdHasBOMList(&CDBAdapter::GetInstance()->m_db, refs);
    for (int i = 0; i < refs.GetSize(); ++i) {
        const std::vector<CString> f = RecordFields(refs[i]);
        // Field 12 is the highest one read below, so a shorter record is dropped. The order built
        // here is the one ChooseReference reads: product id in field 3, item id in field 4.
        if (f.size() < 13) continue;
        refRows.Add(f[0] + L"|" + f[1] + L"|" + f[2] + L"|" + f[12] + L"|" + f[11]);
    }
    m_selRef.SetListData(refRows);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(10, 151, 750, 510), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT_ALL; ++c) {
        const int fmt = c == COL_NO ? LVCFMT_CENTER : (c == COL_RATIO || c == COL_STOCK) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        // Columns start with width 0; the Layout call at the end of this method gives them their
        // real widths through SetWidths.
        m_list.InsertColumn(c, kBomHeaders[c], fmt, 0);
    }
    m_list.SetItemHeight(32);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    // The add button sits inside the empty list; its click comes on through the list.
    m_btnAdd.Create(L"添加组装配件", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(270, 30, 410, 80), &m_list, IDC_ADD);
    m_btnAdd.SetRedBtn(1);
    // The ratio editor is the dialog's child over the list, so that its focus loss reaches the dialog.
    m_editRatio.Create(WS_CHILD | ES_AUTOHSCROLL | ES_RIGHT, CRect(0, 0, 60, 28), this, IDC_RATIO);
    m_editRatio.ShowWindow(SW_HIDE);

    m_lblRef.ShowWindow(SW_HIDE);
    m_selRef.ShowWindow(SW_HIDE);
    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    CenterWindow();
    return TRUE;
}

LRESULT CProdBomDlg::OnPaintBack(WPARAM wParam, LPARAM lParam) { return PaintPanelBack(wParam, lParam, 30); }

void CProdBomDlg::Layout(int cx, int cy)
{
    // Size messages can arrive before OnInitDialog has created the controls. The list is tested
    // because it is created after most of them, and OnInitDialog calls Layout itself once all are
    // there.
    if (!m_list.m_hWnd) return;
    m_lblProd.MoveWindow(20, 40, 60, 25);
    m_selProd.MoveWindow(90, 40, 180, 25);
    m_lblCount.MoveWindow(280, 40, 40, 25);
    m_editCount.MoveWindow(320, 40, 60, 25);
    m_btnAssemble.MoveWindow(390, 40, 70, 25);
    m_btnDisassemble.MoveWindow(470, 40, 70, 25);
    m_btnRelease.MoveWindow(560, 40, 60, 25);
    m_lblCur.MoveWindow(20, 70, 80, 20);
    m_lblName.MoveWindow(100, 70, 300, 20);
    m_lblAttr.MoveWindow(400, 70, 0, 20);
    m_lblType.MoveWindow(410, 70, 40, 20);
    m_lblTypeText.MoveWindow(450, 70, 100, 20);
    m_lblStock.MoveWindow(560, 70, 40, 20);
    m_lblStockText.MoveWindow(600, 70, 110, 20);
    m_lblUnit.MoveWindow(710, 70, 0, 20);
    m_chkExpand.MoveWindow(20, 95, 250, 20);
    m_lblList.MoveWindow(20, 122, 150, 20);
    m_lblRef.MoveWindow(cx - 300, 122, 80, 23);
    m_selRef.MoveWindow(cx - 220, 122, 180, 23);
    // The list takes up the dialog's growth, while the total below it keeps to the bottom right.
    // At 760 by 560 the list is 740 by 359 and ends at y 510, and the total starts at y 515.
    m_list.MoveWindow(10, 151, cx - 20, cy - 201);
    SetWidths();
    m_btnAdd.MoveWindow(270, 30, 140, 50);
    m_lblTotal.MoveWindow(cx - 300, cy - 45, 100, 25);
    m_lblTotalText.MoveWindow(cx - 200, cy - 45, 100, 25);
}

void CProdBomDlg::SetWidths()
{
    CRect rc;
    GetClientRect(&rc);
    const double* widths = m_bSaved ? kSavedWidths : kOpenWidths;
    // Widths are fractions of the dialog's client width, cut to whole pixels: 0.34 of 760 gives
    // 258. This has to run again whenever m_bSaved changes or the dialog is resized.
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * widths[c]));
}

void CProdBomDlg::OnSize(UINT nType, int cx, int cy)
{
    CProdModalDlg::OnSize(nType, cx, cy);
    Layout(cx, cy);
}

void CProdBomDlg::ShowInfo(bool bShow)
{
    for (CWnd* w : std::initializer_list<CWnd*>{&m_lblCur, &m_lblName, &m_lblAttr, &m_lblType, &m_lblTypeText,
                                                &m_lblUnit, &m_lblStock, &m_lblStockText})
        w->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

// ---- choosing the product ----------------------------------------------------

LRESULT CProdBomDlg::OnSelectDone(WPARAM wParam, LPARAM lParam)
{
    CString record(wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"");
    CString trimmed = record;
    trimmed.Trim();
    if (trimmed.IsEmpty()) return 0;
    record.Replace(L"~", L"");
    // lParam tells which selector was used. The record has already lost its "~" marks, and a null
    // or blank pick never gets this far, so the current product stays.
    if (static_cast<int>(lParam) == IDC_PROD) ChooseProduct(record);
    else if (static_cast<int>(lParam) == IDC_REF) ChooseReference(record);
    return 0;
}

// All state of the previous product is reset before anything is loaded. If the lookup finds
// nothing, m_dStock stays 0 and DoAssemble refuses every disassembly.
void CProdBomDlg::ChooseProduct(const CString& strRecord)
{
    const bool wasSaved = m_bSaved;
    m_dStock = 0;
    m_strProdID.Empty();
    m_strItemID.Empty();
    m_bForced = false;
    m_bSaved = false;
    HideRatioEditor();
    const std::vector<CString> f = RecordFields(strRecord);
    // The flags must be set before LoadPartsList, because each loaded row is compared with them in
    // ApplyServiceRule.
    m_nTypeFlag = static_cast<int>(std::wcstol(FieldAt(f, 11).GetString(), nullptr, 10));
    m_strProdID = FieldAt(f, 8);
    m_strItemID = FieldAt(f, 7);
    m_lblName.SetWindowTextW(FieldAt(f, 1) + L" " + FieldAt(f, 2));
    m_lblUnit.SetWindowTextW(FieldAt(f, 3));
    LoadProdInfo();
    LoadPartsList();
    if (m_bSaved) {
        m_lblRef.ShowWindow(SW_HIDE);
        m_selRef.ShowWindow(SW_HIDE);
        m_btnAdd.ShowWindow(SW_HIDE);
        // The box shows the stored mode and needs both bits: 0xC0 ticks it, 0x40 or 0x80 alone
        // does not. This comes after the rows are loaded, so it replaces a tick that
        // ApplyServiceRule set on the way.
        m_chkExpand.SetCheck((m_nTypeFlag & kBomHasBomFlag) && (m_nTypeFlag & kBomExpandFlag) ? 1 : 0);
    } else {
        m_lblRef.ShowWindow(SW_SHOW);
        m_selRef.ShowWindow(SW_SHOW);
        m_btnAdd.ShowWindow(SW_SHOW);
        m_bForced = false;
    }
    // Going from a stored list to an open one is seen only here, since LoadPartsList starts with
    // m_bSaved already cleared and finds no change of its own.
    if (wasSaved != m_bSaved) SetWidths();
    if (m_list.GetItemCount() > 0) m_btnAdd.ShowWindow(SW_HIDE);
    Invalidate();
}

void CProdBomDlg::LoadProdInfo()
{
    try {
        CppSQLite3Query q = m_bll.GetProdItemInfo(m_strProdID, m_strItemID);
        if (q.eof()) return;
        const int countDot = CUtil::GetCountDecimalDot();
        m_lblTypeText.SetWindowTextW(q.getStringField(L"ProdTypeName", L""));
        m_dStock = q.getFloatField(L"CurStock", 0);
        // The text shown is rounded for display; the disassembly check uses the full value in
        // m_dStock.
        m_lblStockText.SetWindowTextW(CUtil::GetFormatString(m_dStock, countDot) + L" " +
                                      q.getStringField(L"UnitName", L""));
        ShowInfo(true);
    } catch (CppSQLite3Exception&) {
        // The product's information stays hidden.
    }
}

void CProdBomDlg::AppendRow(const CString& strName, const CString& strProp, const CString& strType,
                            const CString& strRatio, const CString& strStock, const CString& strUnit,
                            const CString& strProd, const CString& strItem)
{
    const int row = m_list.GetItemCount();
    CString no;
    no.Format(L"%d", row + 1);
    m_list.InsertItem(row, no);
    m_list.SetItemText(row, COL_NO, no);
    m_list.SetItemText(row, COL_NAME, strName);
    m_list.SetItemText(row, COL_PROP, strProp);
    // The name cell spans the property column, whose own width is 0.
    m_list.SetColSpan(row, COL_NAME, COL_PROP);
    m_list.SetItemText(row, COL_TYPE, strType);
    m_list.SetItemText(row, COL_RATIO, strRatio);
    m_list.SetItemText(row, COL_STOCK, strStock);
    m_list.SetItemText(row, COL_UNIT, strUnit);
    m_list.SetLinkItemText(row, COL_ADD, L"添加", 1);
    m_list.SetLinkItemText(row, COL_EDIT, L"修改", 1);
    m_list.SetLinkItemText(row, COL_DEL, L"删除", 1);
    m_list.SetItemText(row, COL_PROD, strProd);
    m_list.SetItemText(row, COL_ITEM, strItem);
    // The ratio is kept twice, in the visible column and in the hidden COL_COUNT. Some code reads
    // one and some the other, so both must be written together, as OnRatioChange does.
    m_list.SetItemText(row, COL_COUNT, strRatio);
}

void CProdBomDlg::AppendStoredRow(CppSQLite3Query& q, bool bReference)
{
    const int countDot = CUtil::GetCountDecimalDot();
    const CString unit = q.getStringField(L"UnitName", L"");
    CString prop = CUtil::GetProdSKUValSpeed(q.getStringField(L"SKUVal", L""));
    // Rows taken from a reference also show the product code: "红" and "A01" become "红 A01", and
    // without a property the code stands alone.
    if (bReference) {
        const CString code = q.getStringField(L"ProdCode", L"");
        prop = prop.IsEmpty() ? code : prop + L" " + code;
    }
    AppendRow(q.getStringField(L"ProdName", L""), prop, q.getStringField(L"ProdTypeName", L""),
              CUtil::GetFormatString(q.getFloatField(L"NumCount", 0), countDot),
              CUtil::GetFormatString(q.getFloatField(L"CurStock", 0), countDot) + L" " + unit, unit,
              q.getStringField(L"ProdID", L""), q.getStringField(L"ProdItemID", L""));
    ApplyServiceRule(q.getIntField(L"TypeFlag", 0));
}

void CProdBomDlg::LoadPartsList()
{
    m_list.DeleteAllItems();
    const bool wasSaved = m_bSaved;
    try {
        CppSQLite3Query q = m_bll.GetProdBomList(m_strProdID, m_strItemID);
        for (; !q.eof(); q.nextRow()) AppendStoredRow(q, false);
    } catch (CppSQLite3Exception&) {
        // The rows read so far are listed.
    }
    UpdateTotal();
    // Whether a list is stored is judged by its rows: one row read is enough to lock the list, and
    // none leaves it open for editing.
    m_bSaved = m_list.GetItemCount() > 0;
    if (wasSaved != m_bSaved) SetWidths();
    if (m_list.GetItemCount() > 0) m_btnAdd.ShowWindow(SW_HIDE);
}

// A service product with a part that is not a service must expand automatically, because the part
// has stock to keep. Product flag 0x10 with part flag 0 forces the box, while a part that has 0x10
// as well does not. This method only sets m_bForced; ChooseProduct clears it.
void CProdBomDlg::ApplyServiceRule(int nPartFlag)
{
    if ((m_nTypeFlag & kBomServiceFlag) && !(nPartFlag & kBomServiceFlag)) {
        m_chkExpand.SetCheck(1);
        m_bForced = true;
    }
}

// Two rows are the same part only if product id and item id both match, so two items of one
// product can stand side by side. Spaces around the ids are ignored.
bool CProdBomDlg::Listed(const CString& strProd, const CString& strItem)
{
    CString prod = strProd, item = strItem;
    prod.Trim();
    item.Trim();
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        CString p = Cell(r, COL_PROD), i = Cell(r, COL_ITEM);
        p.Trim();
        i.Trim();
        if (p == prod && i == item) return true;
    }
    return false;
}

void CProdBomDlg::ChooseReference(const CString& strRecord)
{
    HideRatioEditor();
    m_list.DeleteAllItems();
    const std::vector<CString> f = RecordFields(strRecord);
    if (f.size() >= 5) {
        // The pick: search code, name, text, product id, item id.
        const CString refProd = f[3], refItem = f[4];
        try {
            CppSQLite3Query q = m_bll.GetProdBomList(refProd, refItem);
            for (; !q.eof(); q.nextRow()) {
                const CString prod = q.getStringField(L"ProdID", L""), item = q.getStringField(L"ProdItemID", L"");
                // The chosen product cannot be a part of itself, and a part that is already in the
                // list is not added twice.
                if ((prod == m_strProdID && item == m_strItemID) || Listed(prod, item)) continue;
                AppendStoredRow(q, true);
            }
        } catch (CppSQLite3Exception&) {
            // The rows read so far are listed.
        }
    }
    AfterRowsChanged();
}

// ---- adding, editing and deleting parts -------------------------------------------

void CProdBomDlg::OnBtnAddParts()
{
    if (m_strProdID.IsEmpty()) {
        PopupTip(&m_selProd, 10, 2, L"请先选择要组装的货品！", 2000);
        return;
    }
    HideRatioEditor();
    CProdBomSelDlg dlg(this);
    // The parts come back as a MSG_PARTS message handled by OnPartsMessage, so the result of
    // DoModal is not needed.
    dlg.SetMode(L"组装拆卸");
    dlg.DoModal();
}

LRESULT CProdBomDlg::OnPartsMessage(WPARAM wParam, LPARAM)
{
    if (wParam) OnPickedParts(reinterpret_cast<const wchar_t*>(wParam));
    return 0;
}

// The text holds several records separated by "~", and each is judged alone: one that is too
// short, is the product itself, would close a loop or is already listed is skipped, and the rest
// are still added. A new part starts with a ratio of 1.00. Nothing is taken while no product is
// chosen or the list is stored.
void CProdBomDlg::OnPickedParts(const CString& strText)
{
    if (m_bSaved || m_strProdID.IsEmpty()) return;
    CStringArray records;
    CUtil::splitString(strText, '~', records);
    for (int i = 0; i < records.GetSize(); ++i) {
        CString record = records[i];
        record.Trim();
        const std::vector<CString> f = RecordFields(record);
        if (record.GetLength() < 8 || f.size() < 9) continue;
        const CString prod = f[8], item = f[7];
        if (prod == m_strProdID && item == m_strItemID) continue;
        // A part whose own list holds this product would make a loop.
        if (m_bll.ExistsProdBomItem(prod, item, m_strProdID, m_strItemID)) continue;
        if (Listed(prod, item)) continue;
        const CString unit = FieldAt(f, 3);
        AppendRow(f[1], f[2], f[9], L"1.00", FieldAt(f, 15) + L" " + unit, unit, prod, item);
        ApplyServiceRule(static_cast<int>(std::wcstol(FieldAt(f, 14).GetString(), nullptr, 10)));
        UpdateTotal();
    }
    if (m_list.GetItemCount() > 0) m_btnAdd.ShowWindow(SW_HIDE);
    m_list.Invalidate();
}

void CProdBomDlg::AfterRowsChanged()
{
    UpdateTotal();
    m_btnAdd.ShowWindow(m_list.GetItemCount() > 0 ? SW_HIDE : SW_SHOW);
    m_list.Invalidate();
}

LRESULT CProdBomDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    // Links on a stored list do nothing, whatever the column.
    if (row < 0 || row >= m_list.GetItemCount() || m_bSaved) return 0;
    if (col == COL_ADD) {
        OnBtnAddParts();
    } else if (col == COL_EDIT) {
        OpenRatioEditor(row);
    } else if (col == COL_DEL) {
        // The editor is closed before the row goes, because m_nEditRow would otherwise point at
        // the row that moves up into its place.
        HideRatioEditor();
        m_list.DeleteItem(row);
        AfterRowsChanged();
    }
    return 0;
}

LRESULT CProdBomDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    if (m_bSaved) return 0;
    if (static_cast<int>(lParam) == COL_RATIO) OpenRatioEditor(static_cast<int>(wParam));
    else HideRatioEditor();
    return 0;
}

void CProdBomDlg::OpenRatioEditor(int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount() || Cell(nRow, COL_NAME).IsEmpty()) {
        HideRatioEditor();
        return;
    }
    m_nEditRow = nRow;
    CRect rc;
    m_list.GetSubItemRect(nRow, COL_RATIO, LVIR_BOUNDS, rc);
    // The rectangle comes in list coordinates, but the editor is a child of the dialog, so it has
    // to be converted first.
    m_list.MapWindowPoints(this, &rc);
    // Setting the text sends EN_CHANGE at once, and OnRatioChange would write the value back with
    // two decimals. Without the guard, merely opening a cell that holds 0.126 would turn it into
    // 0.13.
    m_bFilling = true;
    m_editRatio.SetWindowTextW(Cell(nRow, COL_COUNT));
    m_bFilling = false;
    ::SetWindowPos(m_editRatio.m_hWnd, HWND_TOP, rc.left + 1, rc.top + 1, rc.Width() - 2, 29, 0);
    m_editRatio.ShowWindow(SW_SHOW);
    m_editRatio.SetFocus();
    m_editRatio.SetSel(0, -1);
}

void CProdBomDlg::HideRatioEditor()
{
    if (m_editRatio.m_hWnd) m_editRatio.ShowWindow(SW_HIDE);
}

void CProdBomDlg::OnRatioChange()
{
    // The row number can be older than the rows, so it is checked against the current count before
    // anything is written.
    if (m_bFilling || m_list.GetItemCount() == 0 || m_nEditRow < 0 || m_nEditRow >= m_list.GetItemCount()) return;
    const CString text = m_editRatio.GetWindowStr();
    CString ratio = L"0.00";
    // Every keystroke goes straight into both ratio cells with two decimals: "2.5" is stored as
    // 2.50, and an emptied box as 0.00. The total follows at once.
    if (!text.IsEmpty()) ratio.Format(L"%.02lf", BomNumber(text));
    m_list.SetItemText(m_nEditRow, COL_COUNT, ratio);
    m_list.SetItemText(m_nEditRow, COL_RATIO, ratio);
    m_list.Invalidate();
    UpdateTotal();
}

LRESULT CProdBomDlg::OnFocusLeft(WPARAM wParam, LPARAM)
{
    const int id = static_cast<int>(wParam);
    // Hiding the editor loses nothing, because OnRatioChange has already stored each keystroke in
    // the row.
    if (id == IDC_RATIO || id == IDC_COUNT) HideRatioEditor();
    return 1;
}

void CProdBomDlg::UpdateTotal()
{
    double total = 0;
    // The total is the plain sum of the ratios, without the quantity to assemble: 1.00 and 2.50
    // show as 3.5 with the configured number of decimals.
    for (int r = 0; r < m_list.GetItemCount(); ++r) total += BomNumber(Cell(r, COL_COUNT));
    m_lblTotalText.SetWindowTextW(CUtil::GetFormatString(total, CUtil::GetCountDecimalDot()));
}

void CProdBomDlg::OnChkAutoExpand()
{
    // Once ApplyServiceRule has forced the mode, clearing the box is undone and the reason is
    // shown. Ticking it is always accepted.
    if (!m_chkExpand.GetCheck() && m_bForced) {
        m_chkExpand.SetCheck(1);
        PopupTip(&m_chkExpand, 120, 0,
                 L"当前所选货品为服务项目，且配件中有库存产品，需要管理库存，必须设置为自动展开模式！", 2000);
    }
}

// ---- assembling, disassembling and releasing ------------------------------------------------

bool CProdBomDlg::BomLines(CStringArray& lines)
{
    // Each row becomes "product id|item id|ratio", the form SaveProdBom is given. The first ratio
    // that is zero or negative stops the whole save with its row number, so the caller must not
    // use lines after a false.
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        CString ratio = Cell(r, COL_RATIO);
        if (ratio.IsEmpty()) ratio = L"0.0";
        if (BomNumber(ratio) < 1e-9) {
            CString text;
            text.Format(L"第%d行的配比数量应大于0！", r + 1);
            ToolTip(this, text);
            return false;
        }
        CString line;
        line.Format(L"%s|%s|%s", Cell(r, COL_PROD).GetString(), Cell(r, COL_ITEM).GetString(),
                    Cell(r, COL_COUNT).GetString());
        lines.Add(line);
    }
    return true;
}

bool CProdBomDlg::WriteBom(const CStringArray& lines)
{
    // Both callers run this inside InTransaction. The cost price is set after the list is stored,
    // with the new parts already in place.
    if (!m_bll.SaveProdBom(m_strProdID, m_strItemID, m_chkExpand.GetCheck() ? 1 : 0, lines)) return false;
    CDBAdapter::GetInstance()->SetProdCostPrice(m_strProdID, m_strItemID);
    return true;
}

// Call this only after the transaction has succeeded: it marks the list as stored and locks it in
// the dialog, so a failed save must leave these fields untouched.
void CProdBomDlg::BomStored()
{
    // The stored flags are what the next change of the box compares with.
    m_nTypeFlag |= kBomHasBomFlag;
    if (m_chkExpand.GetCheck()) m_nTypeFlag |= kBomExpandFlag;
    else m_nTypeFlag &= ~kBomExpandFlag;
    m_bSaved = true;
    SetWidths();
    m_lblRef.ShowWindow(SW_HIDE);
    m_selRef.ShowWindow(SW_HIDE);
    m_list.Invalidate();
}

bool CProdBomDlg::CheckPartsStock(double dCount)
{
    // Parts are checked only when the setting is "0"; with other values assembling may take stock
    // below zero.
    if (CUtil::GetMemoryValue(L"_NegativeStock") != L"0") return true;
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        const double ratio = BomNumber(Cell(r, COL_RATIO));
        CString text;
        if (ratio < 0.000001) {
            // A row needs stock for quantity times ratio. Assembling 3 with a ratio of 2.00 needs
            // 6, so a stock cell of "5.00 件" is refused, while exactly 6 passes. The first row
            // that fails ends the check.
            text.Format(L"第%d行的配比数量应大于0！", r + 1);
        } else if (BomNumber(Cell(r, COL_STOCK)) < dCount * ratio) {
            text.Format(L"第%d行的组装消耗数量大于当前库存，不允许负库存出货！", r + 1);
        } else {
            continue;
        }
        ToolTip(this, text);
        return false;
    }
    return true;
}

void CProdBomDlg::KeepExpandBox()
{
    // Both sides are reduced to 0 or 1 so that they compare directly. The flag in memory changes
    // only if the database accepted the new value, and m_nChanged then records that something was
    // stored.
    const int box = m_chkExpand.GetCheck() ? 1 : 0, stored = (m_nTypeFlag & kBomExpandFlag) ? 1 : 0;
    if (box != stored && m_bll.SetProdBomFlag(m_strProdID, m_strItemID, box)) {
        if (box) m_nTypeFlag |= kBomExpandFlag;
        else m_nTypeFlag &= ~kBomExpandFlag;
        m_nChanged = 1;
    }
}

// Takes 1 to assemble and 0 to disassemble. An open list is confirmed and checked first, then the
// quantity and the stock, and only then is anything written. A quantity of zero still saves the
// list or the expand box, but moves no stock and leaves the dialog open.
void CProdBomDlg::DoAssemble(int bAssemble)
{
    HideRatioEditor();
    // This is remembered at the start because BomStored sets m_bSaved later, and the tip in the
    // zero branch still has to know which case it was.
    const bool saveBom = !m_bSaved;
    CStringArray lines;
    if (saveBom) {
        if (m_list.GetItemCount() == 0) {
            ToolTip(this, L"请添加组装该货品的配件！");
            return;
        }
        if (!Ask(this, L"您确认要按这个列表上的货品和配比数量来组装货品吗？\r\n组装清单和配比数量保存之后，将不允许修改。\r\n"))
            return;
        if (!BomLines(lines)) return;
    }
    CString countText = m_editCount.GetWindowStr();
    if (countText.IsEmpty()) countText = L"0";
    const double count = BomNumber(countText);
    // An empty box counts as 0 and comes here too, as does a negative quantity.
    if (count <= 0.0001) {
        // Nothing to move: said so, rather than a success that changed no stock.
        if (saveBom) {
            if (!vel::db::InTransaction([&] { return WriteBom(lines); })) {
                ToolTip(this, L"保存货品配比关系失败！");
                return;
            }
            // From here on the list is locked, so a following click with a real quantity skips the
            // confirmation and does not write the list again.
            BomStored();
            m_nChanged = 1;
        } else {
            KeepExpandBox();
        }
        ToolTip(this, saveBom ? L"组装清单已保存，数量为0，库存没有变动！" : L"请输入大于0的数量，库存没有变动！");
        return;
    }
    if (bAssemble) {
        if (!CheckPartsStock(count)) return;
    } else if (count > m_dStock) {
        ToolTip(this, L"当前拆卸的货品库存数量小于拆卸数量，不允许负库存出库！");
        return;
    }
    const int box = m_chkExpand.GetCheck() ? 1 : 0, stored = (m_nTypeFlag & kBomExpandFlag) ? 1 : 0;
    // A list being saved now carries the box with it through WriteBom, so the separate flag update
    // is needed only for a list that was stored before.
    const bool flagChange = !saveBom && box != stored;
    // The list, its cost, the stock moves and the packets telling the other
    // machines of them are one change: stock moved that no machine hears
    // of, or a list stored without its assembly, is none of it.
    CString error;
    const bool done = vel::db::InTransaction(
        [&] {
            // The order matters: the list must be stored before AssembleProd, and the packets come
            // after the stock has moved. The first step that fails returns false and the later
            // ones are not run; for the two packet calls a result of 0 means failure.
            if (saveBom && !WriteBom(lines)) return false;
            if (flagChange && !m_bll.SetProdBomFlag(m_strProdID, m_strItemID, box)) return false;
            if (!m_bll.AssembleProd(m_strProdID, m_strItemID, bAssemble, std::fabs(count))) return false;
            return CVelDataCommon::MakeProdBomFile(m_strProdID, m_strItemID, m_editCount.GetWindowStr(), bAssemble,
                                                   CString()) != 0 &&
                   CVelDataCommon::MakeMobProdFile(m_strProdID, m_strItemID, 0) != 0;
        },
        &error);
    if (!done) {
        CString text;
        text.Format(L"货品%s失败！", BomActionName(bAssemble));
        if (!error.IsEmpty()) text += L"\r\n" + error;
        Inform(this, text);
        // After a failure no field has been changed, so the dialog still shows the list as it was
        // and the user can try again.
        return;
    }
    if (saveBom) BomStored();
    // The flags in memory follow only now, after the transaction has gone through.
    if (flagChange) {
        if (box) m_nTypeFlag |= kBomExpandFlag;
        else m_nTypeFlag &= ~kBomExpandFlag;
    }
    m_nChanged = 1;
    CString text;
    text.Format(L"货品%s成功，货品和配件库存数量均已经更新！", BomActionName(bAssemble));
    Inform(this, text);
    // IDCANCEL is passed on success as well, so the result code does not tell whether anything was
    // done; m_nChanged does.
    Close(IDCANCEL);
}

void CProdBomDlg::OnBtnRelease()
{
    if (m_strProdID.IsEmpty()) {
        PopupTip(&m_selProd, 10, 2, L"请先选择要组装的货品！", 2000);
        return;
    }
    // The question comes before the delete, and a refusal leaves the stored list and the dialog as
    // they are.
    if (!Ask(this, L"您确认要解除这个货品的组装关系吗？")) return;
    if (!m_bll.DeleteProdBom(m_strProdID, m_strItemID)) {
        ToolTip(this, L"解除失败！");
        return;
    }
    // m_bSaved and m_nTypeFlag still describe the removed list at this point. They are not reset,
    // as the dialog is closed right after the message.
    m_nChanged = 1;
    Inform(this, L"该货品的组装关系已经被解除！");
    Close(IDCANCEL);
}
