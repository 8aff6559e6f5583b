/*
 * Lists products or SKU items with a check box per row and applies one action to all ticked rows:
 * delete, change prices or move to a category. The two selectors only store the picked category id
 * in m_strFilter or m_strTarget; the list changes when LoadProdList runs. The actions check the
 * user's privilege and the ticks, then read the ids back from zero-width columns of the list, so
 * the texts written at load are the input of the actions. After a change the list is loaded anew,
 * which clears the ticks.
 */
#include "ProdMuMgrDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "ProdPriceDlgs.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelListCtrlData.h"
#include "VelSubClassWnd.h"

using namespace vel::product;

namespace {

// Shares of the list's client width, applied in OnSize and cut to whole pixels: of 740 pixels,
// 0.12 gives 88. A column with share 0 still holds text, either an id or code for later use or the
// second half of a cell spanned from its left neighbour. The order must match the column enum and
// the headers.
const double kProdMuMgrDlgWidths[CProdMuMgrDlg::COL_COUNT] = {0.05, 0.05, 0.3, 0, 0, 0.15, 0, 0.12, 0, 0.12, 0, 0.15, 0, 0};
const wchar_t* const kProdMuMgrDlgHeaders[CProdMuMgrDlg::COL_COUNT] = {
    L"行号", L"选择", L"货品", L"货品", L"代码", L"类别", L"UnitName", L"价格", L"价格", L"价格", L"价格",
    L"当前库存", L"ProdID", L"ProdITemID"};

} // namespace

CProdMuMgrDlg::CProdMuMgrDlg(CWnd* pParent) : CProdModalDlg(IDD, pParent, L"批量管理货品", CSize(760, 480))
{
    AddItem(L"STATIC", L"名称", IDC_NAME_LABEL, CRect(20, 34, 50, 52));
    AddItem(L"EDIT", L"", IDC_SEARCH, CRect(50, 30, 250, 55), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"STATIC", L"类别", IDC_TYPE_LABEL, CRect(260, 34, 290, 52));
    AddItem(L"BUTTON", L"查询(&Q)", IDC_QUERY, CRect(450, 30, 520, 55), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"全选", IDC_ALL, CRect(20, 70, 80, 95), BS_OWNERDRAW);
    AddItem(L"BUTTON", L"批量删除", IDC_DELETE, CRect(90, 70, 170, 95), BS_OWNERDRAW);
    AddItem(L"BUTTON", L"批量调价", IDC_PRICE, CRect(180, 70, 260, 95), BS_OWNERDRAW);
    AddItem(L"STATIC", L"批量移动到类别：", IDC_TARGET_LABEL, CRect(300, 74, 400, 92));
    AddItem(L"BUTTON", L"批量移动类别", IDC_MOVE, CRect(605, 70, 705, 95), BS_OWNERDRAW);
    MapMessage(CVelSelectWnd::MSG_PICK, &CProdMuMgrDlg::OnSelectorPick);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CProdMuMgrDlg::OnFrameBackground);
    MapCommand(IDC_QUERY, &CProdMuMgrDlg::LoadProdList);
    MapCommand(IDC_ALL, &CProdMuMgrDlg::OnTickAll);
    MapCommand(IDC_DELETE, &CProdMuMgrDlg::OnBatchDelete);
    MapCommand(IDC_PRICE, &CProdMuMgrDlg::OnBatchPrice);
    MapCommand(IDC_MOVE, &CProdMuMgrDlg::OnBatchMove);
}

BOOL CProdMuMgrDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_lblName.SubclassDlgItem(IDC_NAME_LABEL, this);
    m_lblType.SubclassDlgItem(IDC_TYPE_LABEL, this);
    m_lblTarget.SubclassDlgItem(IDC_TARGET_LABEL, this);
    m_search.SubclassDlgItem(IDC_SEARCH, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnDelete.SubclassDlgItem(IDC_DELETE, this);
    m_btnDelete.SetRedBtn(1);
    m_btnPrice.SubclassDlgItem(IDC_PRICE, this);
    m_btnMove.SubclassDlgItem(IDC_MOVE, this);
    m_chkAll.SubclassDlgItem(IDC_ALL, this);

    CStringArray rows;
    CVelGetSelData::GetProdTypeList(&CDBAdapter::GetInstance()->m_db, rows, nullptr, 1);
    m_selType.Create(this, IDC_TYPE, 9, 1);
    m_selTarget.Create(this, IDC_TARGET, 9, 1);
    m_selTarget.SetEditEnable(0);
    // Both selectors offer the same category rows, so an id has the same place in a filter record
    // and in a target record.
    for (CVelSelectWnd* s : {&m_selType, &m_selTarget}) {
        s->SetListData(rows);
        s->SetListHeight(250);
    }
    m_selType.SetSelItemByIndex(0);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(10, 105, 750, 470), this,
                  IDC_LIST);
    m_list.SetItemHeight(32);
    for (int c = 0; c < COL_COUNT; ++c)
        m_list.InsertColumn(c, kProdMuMgrDlgHeaders[c], c == COL_NO ? LVCFMT_CENTER : c == COL_STOCK ? LVCFMT_RIGHT : LVCFMT_LEFT, 0);
    m_list.SetHeaderShow(1, 24);
    CRect rc;
    GetClientRect(&rc);
    // Called by hand because a size message that came before the list existed was ignored. Without
    // this call the columns would keep the width 0 they were inserted with.
    OnSize(0, rc.Width(), rc.Height());
    CenterWindow();
    return TRUE;
}

BOOL CProdMuMgrDlg::PreTranslateMessage(MSG* pMsg)
{
    // Both keys have to be handled before the base call, which swallows them in this window. Enter
    // starts the search wherever the focus is; Escape does nothing.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        LoadProdList();
        return TRUE;
    }
    return CProdModalDlg::PreTranslateMessage(pMsg);
}

// wParam carries the picked record as text and lParam the id of the selector. The category id is
// the third field, so "a|b|c" stores "c". A null pointer or a record with fewer than three fields
// stores an empty id, which clears the filter or the target.
LRESULT CProdMuMgrDlg::OnSelectorPick(WPARAM wParam, LPARAM lParam)
{
    const CString text(wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"");
    CStringArray f;
    CUtil::splitString(text, '|', f);
    const CString id = f.GetSize() >= 3 ? f[2] : CString();
    if (static_cast<UINT>(lParam) == IDC_TYPE) m_strFilter = id;
    else if (static_cast<UINT>(lParam) == IDC_TARGET) m_strTarget = id;
    return 0;
}

void CProdMuMgrDlg::LoadProdList()
{
    WaitCursor wait;
    m_list.DeleteAllItems();
    CString search = m_search.GetWindowStr();
    search = CUtil::GetSafeString(search);
    // The label for all categories is not an id, so it is passed on as an empty filter.
    const CString filter = m_strFilter == L"所有类别" ? CString() : m_strFilter;
    // Asked once per load. Without this privilege the purchase price cell shows an asterisk in
    // place of the number.
    const BOOL seeIn = CDBAdapter::GetInstance()->CheckPrivilege(L"9901");
    const int priceDot = CUtil::GetPriceDecimalDot(), countDot = CUtil::GetCountDecimalDot();
    const COLORREF text = RGB(60, 60, 60), back = RGB(252, 252, 252);
    std::vector<CVelListRow> rows;
    try {
        CppSQLite3Query q = m_bll.SearchProdList(filter, search, L"", 1);
        // The field positions are looked up once, so the loop reads each record by index.
        const int fCode = q.fieldIndex(L"ProdCode"), fSku = q.fieldIndex(L"SKUVal"), fName = q.fieldIndex(L"ProdName"),
                  fType = q.fieldIndex(L"ProdTypeName"), fUnit = q.fieldIndex(L"UnitName"), fIn = q.fieldIndex(L"InPrice"),
                  fWhole = q.fieldIndex(L"WholeSalePrice"), fSale = q.fieldIndex(L"SalePrice"),
                  fStock = q.fieldIndex(L"CurStock"), fProd = q.fieldIndex(L"ProdID"), fItem = q.fieldIndex(L"ProdItemID");
        for (int i = 0; !q.eof(); q.nextRow(), ++i) {
            // Each record gets a data object of its own that holds a single row, which is why the
            // row index is 0 throughout. The counter i only feeds the visible number, starting at
            // 1.
            CVelListCtrlData row(COL_COUNT);
            CString no;
            no.Format(L"%d", i + 1);
            row.InsertItem(0, no, text, back);
            row.SetItemText(0, COL_NO, no, text, back);
            // Each span joins a visible column with the zero-width one to its right: name with
            // code, purchase with wholesale price, and the empty column with the sale price.
            row.SetColSpan(0, COL_NAME, COL_CODE);
            row.SetColSpan(0, COL_IN, COL_WHOLE);
            row.SetColSpan(0, COL_EMPTY9, COL_SALE);
            row.SetItemCheckBox(0, COL_TICK, L"");
            const CString code = q.getStringField(fCode), sku = q.getStringField(fSku);
            row.SetItemText(0, COL_NAME, q.getStringField(fName), text, back);
            // For a SKU item the readable SKU values come before the code: values "Red" and code
            // "1001" give "Red 1001". The bare code is kept apart in COL_PRODCODE.
            CString codeText = code;
            if (!sku.IsEmpty()) codeText.Format(L"%s %s", CUtil::GetProdSKUValSpeed(sku).GetString(), code.GetString());
            row.SetItemText(0, COL_CODE, codeText, text, back);
            row.SetItemText(0, COL_PRODCODE, code, text, back);
            row.SetItemText(0, COL_TYPE, q.getStringField(fType), text, back);
            const CString unit = q.getStringField(fUnit);
            row.SetItemText(0, COL_UNIT, unit, text, back);
            row.SetItemText(0, COL_IN,
                            seeIn ? L"进：" + CUtil::GetFormatString(q.getFloatField(fIn), priceDot) : CString(L"进：*"),
                            text, back);
            row.SetItemText(0, COL_WHOLE, L"批：" + CUtil::GetFormatString(q.getFloatField(fWhole), priceDot), text, back);
            row.SetItemText(0, COL_SALE, L"零：" + CUtil::GetFormatString(q.getFloatField(fSale), priceDot), text, back);
            CString stock;
            stock.Format(L"%s %s", CUtil::GetFormatString(q.getFloatField(fStock), countDot).GetString(), unit.GetString());
            row.SetItemText(0, COL_STOCK, stock, text, back);
            // The two ids are not visible, but the batch actions read them from here. Leaving them
            // out would make those actions work on empty ids.
            row.SetItemText(0, COL_PROD, q.getStringField(fProd), text, back);
            row.SetItemText(0, COL_ITEM, q.getStringField(fItem), text, back);
            rows.push_back(row.GetData());
        }
    } catch (CppSQLite3Exception&) {
        // What was read so far is listed.
    }
    // The rows are bound in one call.
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
    // The new rows start without ticks, so the select-all box is cleared to match them.
    m_chkAll.SetCheck(0);
    m_chkAll.Invalidate();
    // Posted, not sent, so the load does not wait for the main window to handle it.
    if (HWND main = CUtil::GetVelMainDlgHwnd()) ::PostMessage(main, 5033, 1, 1013);
}

void CProdMuMgrDlg::OnTickAll()
{
    // Row -1 addresses all rows at once.
    m_list.SetCheckbox(-1, COL_TICK, m_chkAll.GetCheck() ? 1 : 0);
    m_list.Invalidate();
}

// Returns row indexes in ascending order. They hold only until the next LoadProdList, so a caller
// has to finish reading cells by these indexes before it reloads.
std::vector<int> CProdMuMgrDlg::TickedRows()
{
    std::vector<int> rows;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        if (m_list.GetCheckbox(i, COL_TICK) == 1) rows.push_back(i);
    return rows;
}

// Shows the tip itself when nothing is ticked, so a caller only has to return on false.
bool CProdMuMgrDlg::CheckSelection()
{
    if (!TickedRows().empty()) return true;
    PopupTip(&m_chkAll, 50, 32, L"请勾选需要批量处理的货品！", 2000);
    return false;
}

void CProdMuMgrDlg::OnBatchDelete()
{
    if (!CheckSelection()) return;
    CDBAdapter* db = CDBAdapter::GetInstance();
    if (!db->CheckPrivilege(L"030207")) {
        ToolTip(this, kNoRight);
        return;
    }
    const std::vector<int> ticked = TickedRows();
    // Asked once for the whole batch, not per product.
    if (!Ask(this, L"您确认要删除该货品资料吗？")) return;
    int failed = 0;
    {
        // The wait cursor is limited to this block, so it ends before the reload, which sets its
        // own, and before the failure tip.
        WaitCursor wait;
        // The list is not reloaded inside the loop, so the collected indexes keep pointing at the
        // ticked rows even after some products are deleted.
        for (int row : ticked) {
            CString prod = m_list.GetItemText(row, COL_PROD), item = m_list.GetItemText(row, COL_ITEM);
            // Trimmed first, because the length of the item id decides below what gets deleted.
            prod.Trim();
            item.Trim();
            CString error, remark;
            remark.Format(L"货品名称：%s %s", m_list.GetItemText(row, COL_NAME).GetString(),
                          m_list.GetItemText(row, COL_CODE).GetString());
            // Each product with its log row goes with one commit; one that
            // fails (a full disk) is counted, and the next is tried.
            const bool ok = vel::db::InTransaction([&] {
                // An item id shorter than two characters counts as no SKU item: "" or "0" deletes
                // the whole product, while "17" deletes only that item.
                if (!(item.GetLength() < 2 ? m_bll.DeleteProd(prod, error) : m_bll.DeleteProdItem(prod, item, error)))
                    return false;
                // The log entry is part of the unit of work, so a deletion that cannot be logged
                // counts as failed.
                return db->WriteOperateLog(L"货品", L"货品列表", L"删除", remark) != FALSE;
            });
            if (!ok) ++failed;
        }
    }
    LoadProdList();
    if (failed > 0) {
        // The rows that stayed are told, not left silently.
        CString text;
        text.Format(L"有%d个货品删除失败！", failed);
        ToolTip(this, text);
    }
}

// Reports the window's own changed flag, not the result of DoModal, so the list is refreshed after
// a price change however the window was closed.
BOOL CProdMuMgrDlg::RunPriceDlg(const CString& strSelection)
{
    CProdChangePriceDlg dlg(strSelection, this);
    dlg.DoModal();
    return dlg.m_bChanged;
}

void CProdMuMgrDlg::OnBatchPrice()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030213")) {
        ToolTip(this, kNoRight);
        return;
    }
    if (!CheckSelection()) return;
    CString selection;
    // Builds one "product-item" entry per ticked row, each closed by a bar: product 12 with item 0
    // and product 15 with item 3 give "12-0|15-3|".
    for (int row : TickedRows()) {
        CString entry;
        entry.Format(L"%s-%s|", m_list.GetItemText(row, COL_PROD).GetString(), m_list.GetItemText(row, COL_ITEM).GetString());
        selection += entry;
    }
    // Removes the closing bar, which would otherwise look like the start of one more, empty entry.
    selection.TrimRight(L'|');
    // If no price changed, the list and its ticks stay as they are, and the user can go on with
    // the same selection.
    if (RunPriceDlg(selection)) {
        LoadProdList();
        ToolTip(this, L"价格批量调整成功！");
    }
}

void CProdMuMgrDlg::OnBatchMove()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030103")) {
        ToolTip(this, kNoRight);
        return;
    }
    if (!CheckSelection()) return;
    if (m_strTarget.IsEmpty()) {
        PopupTip(&m_selTarget, 10, 2, L"请选择将货品移动到的新类别！", 2000);
        return;
    }
    // Shows the stored target in the selector before the move; 2 is the same field position from
    // which OnSelectorPick took the id.
    m_selTarget.SetSelItemByVal(m_strTarget, 2);
    CString list;
    // Only product ids go into the list, so ticking one SKU item names its whole product. Two
    // ticked items of P1 and one of P2 give 'P1','P1','P2'.
    for (int row : TickedRows()) list += L"'" + m_list.GetItemText(row, COL_PROD) + L"',";
    list.TrimRight(L',');
    if (m_bll.MuChangeProdType(list, m_strTarget)) {
        LoadProdList();
        ToolTip(this, L"所选货品已经批量更新了类别！");
        // Runs only once the category change has succeeded, and uses the same quoted list. The
        // target is kept, so a further batch can go to the same category.
        CVelDataCommon::MakeChangeProdType(list, m_strTarget, 1, L"");
    } else {
        Inform(this, L"批量修改货品类别失败！");
    }
}

// The panel starts at 60, so the search row above it lies on the plain fill and the batch buttons
// at 70 lie on the panel.
LRESULT CProdMuMgrDlg::OnFrameBackground(WPARAM wParam, LPARAM lParam) { return PaintPanelBack(wParam, lParam, 60); }

void CProdMuMgrDlg::OnSize(UINT nType, int cx, int cy)
{
    CProdModalDlg::OnSize(nType, cx, cy);
    // Size messages can arrive while the window is being created, before the selectors and the
    // list exist.
    if (!m_list.IsWindow()) return;
    m_selType.MoveWindow(290, 30, 150, 25);
    m_selTarget.MoveWindow(400, 70, 200, 25);
    // The 115 is the top offset of 105 plus a bottom margin of 10: a client height of 480 leaves a
    // list 365 high.
    m_list.MoveWindow(10, 105, cx - 20, cy - 115);
    CRect rc;
    m_list.GetClientRect(&rc);
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kProdMuMgrDlgWidths[c]));
}
