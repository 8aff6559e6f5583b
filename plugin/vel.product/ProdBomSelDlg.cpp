/*
 * Searches the products by keyword and category, lists the hits, and sends the ticked ones to the
 * opener as text records. SearchProducts copies each result row into list cells, including
 * zero-width ones that are there for RowRecord, so the list is the only store and OnBtnOK reads
 * everything back from it. In transfer mode one floating edit control serves the count cell of
 * each row: OpenCountEditor lays it over the cell, CommitCount writes its text back, and
 * m_nEditRow links the two. The mode has to be set before the window opens, because Layout, the
 * search filter and the count editing depend on it.
 */
#include "ProdBomSelDlg.h"

#include "DBAdapter.h"
#include "FixedDigits.h"
#include "Utf8Into.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"

#include <string>
#include <string_view>
#include <vector>

using namespace vel::product;

namespace {

// Indexed by the COL_ enum, so a column added there needs its header and both widths at the same
// position here.
const wchar_t* const kBomSelHeaders[CProdBomSelDlg::COL_COUNT_ALL] = {
    L"行号", L"选择", L"货品", L"货品", L"类别", L"当前库存", L"预选数量", L"UnitName", L"ProdID", L"ProdITemID",
    L"CODE", L"ICODE", L"SalePrice", L"WholeSalePrice", L"InPrice", L"TYPEFLAG"};
// Fractions of the client width, applied in Layout. A column of width 0 is hidden but keeps its
// text, which RowRecord still reads.
const double kNormalWidths[CProdBomSelDlg::COL_COUNT_ALL] = {0.05, 0.05, 0.54, 0, 0.15, 0.15, 0, 0,
                                                             0,    0,    0,    0, 0,    0,    0, 0};
// The count column's 0.15 is taken from the name column, 0.54 down to 0.39, so the total stays the
// same in both modes.
const double kTransferWidths[CProdBomSelDlg::COL_COUNT_ALL] = {0.05, 0.05, 0.39, 0, 0.15, 0.15, 0.15, 0,
                                                               0,    0,    0,    0, 0,    0,    0,    0};


} // namespace

// The sort of every product carries a dozen columns instead of the view's thirty.
const wchar_t* CProdBomSelDlg::SearchColumns()
{
    // SearchProducts looks up each of these names with fieldIndex, so the two lists have to change
    // together.
    return L"ProdName,SKUVal,ProdCode,ProdTypeName,CurStock,UnitName,ProdID,ProdItemID,SalePrice,WholeSalePrice,"
           L"InPrice,TypeFlag";
}

// The rectangles are only starting positions, since Layout places the controls again. The category
// selector, the list and the count editor are not items here; OnInitDialog creates them.
CProdBomSelDlg::CProdBomSelDlg(CWnd* pOpener)
    : CProdModalDlg(IDD, pOpener, L"选择货品", CSize(800, 540), false), m_pOpener(pOpener)
{
    AddItem(L"STATIC", L"名称", IDC_NAME_LABEL, CRect(20, 30, 50, 55), SS_CENTERIMAGE);
    AddItem(L"EDIT", L"", IDC_KEYWORD, CRect(50, 30, 200, 55), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"STATIC", L"类别", IDC_TYPE_LABEL, CRect(210, 30, 240, 55), SS_CENTERIMAGE);
    AddItem(L"BUTTON", L"查询(&Q)", IDC_QUERY, CRect(400, 30, 470, 55), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"全选", IDC_ALL, CRect(85, 505, 165, 530), BS_OWNERDRAW);
    AddItem(L"BUTTON", L"调出所选货品全部库存", IDC_ALL_STOCK, CRect(175, 505, 375, 530), BS_OWNERDRAW);
    AddItem(L"BUTTON", L"确定", IDC_OK, CRect(690, 505, 770, 530), BS_OWNERDRAW | WS_TABSTOP);
    MapMessage(CVelSelectWnd::MSG_PICK, &CProdBomSelDlg::OnSelectDone);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CProdBomSelDlg::OnListClick);
    MapMessage(CVelNumberEdit::MSG_FOCUS_LEFT, &CProdBomSelDlg::OnCountEditDone);
    MapCommand(IDC_QUERY, &CProdBomSelDlg::SearchProducts);
    MapCommand(IDC_OK, &CProdBomSelDlg::OnBtnOK);
    MapCommand(IDC_ALL, &CProdBomSelDlg::OnChkAll);
    MapCommand(IDC_ALL_STOCK, &CProdBomSelDlg::OnChkAllStock);
}

// Controls are attached and columns inserted before Layout runs, as it moves them all and sets the
// column widths.
BOOL CProdBomSelDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_lblName.SubclassDlgItem(IDC_NAME_LABEL, this);
    m_lblType.SubclassDlgItem(IDC_TYPE_LABEL, this);
    m_editKeyword.SubclassDlgItem(IDC_KEYWORD, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnOK.SubclassDlgItem(IDC_OK, this);
    m_btnOK.SetRedBtn(1);
    m_chkAll.SubclassDlgItem(IDC_ALL, this);
    m_chkAllStock.SubclassDlgItem(IDC_ALL_STOCK, this);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(10, 65, 790, 495), this,
                  IDC_LIST);
    // A child of the dialog over the list, so that its focus loss reaches the dialog.
    m_editCount.Create(WS_CHILD | ES_AUTOHSCROLL | ES_RIGHT, CRect(0, 0, 60, 28), this, IDC_COUNT);
    // The same number of decimals as CommitCount and the search use when they format counts.
    m_editCount.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_editCount.ShowWindow(SW_HIDE);

    m_selType.Create(this, IDC_TYPE, 9, 1);
    m_selType.SetListSize(250, 250);
    CStringArray rows;
    CVelGetSelData::GetProdTypeList(&CDBAdapter::GetInstance()->m_db, rows, nullptr, 1);
    m_selType.SetListData(rows);
    m_selType.SetSelItemByIndex(0);
    // Cleared after the first entry is selected, so the first search passes an empty category id
    // whatever that selection stored.
    m_strTypeID.Empty();

    for (int c = 0; c < COL_COUNT_ALL; ++c) {
        const int fmt = c == COL_NO ? LVCFMT_CENTER : (c == COL_STOCK || c == COL_COUNT) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        m_list.InsertColumn(c, kBomSelHeaders[c], fmt, 0);
    }
    m_list.SetItemHeight(32);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);

    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    CenterWindow();
    m_editKeyword.SetFocus();
    // FALSE keeps the focus on the keyword box; TRUE would let the dialog manager give it to the
    // first tab stop.
    return FALSE;
}

void CProdBomSelDlg::Layout(int cx, int cy)
{
    // A size message can arrive before OnInitDialog has created the controls; moving them then
    // would fail.
    if (!m_list.m_hWnd) return;
    m_lblName.MoveWindow(20, 30, 30, 25);
    m_editKeyword.MoveWindow(50, 30, 150, 25);
    m_lblType.MoveWindow(210, 30, 30, 25);
    m_selType.MoveWindow(240, 30, 150, 25);
    m_btnQuery.MoveWindow(400, 30, 70, 25);
    // The list ends 40 above the bottom edge, clear of the button row at cy - 35. With cy = 540 it
    // is 435 high, from 65 to 500, and the buttons start at 505.
    m_list.MoveWindow(10, 65, cx - 20, cy - 105);
    const double* widths = TransferMode() ? kTransferWidths : kNormalWidths;
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * widths[c]));
    m_btnOK.MoveWindow(cx - 110, cy - 35, 80, 25);
    m_chkAll.MoveWindow(85, cy - 35, 80, 25);
    m_chkAllStock.MoveWindow(175, cy - 35, 200, 25);
    m_chkAllStock.ShowWindow(TransferMode() ? SW_SHOW : SW_HIDE);
}

void CProdBomSelDlg::OnSize(UINT nType, int cx, int cy)
{
    CProdModalDlg::OnSize(nType, cx, cy);
    Layout(cx, cy);
}

// lParam is the id of the selector and wParam its record, split at '|'. The third field is the
// category id, so "a|b|7" gives "7"; a null or shorter record clears the filter.
LRESULT CProdBomSelDlg::OnSelectDone(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<int>(lParam) != IDC_TYPE) return 0;
    const CString text(wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"");
    CStringArray f;
    CUtil::splitString(text, '|', f);
    m_strTypeID = f.GetSize() >= 3 ? f[2] : CString();
    return 0;
}

void CProdBomSelDlg::SearchProducts()
{
    WaitCursor wait;
    m_editCount.ShowWindow(SW_HIDE);
    // The index refers to the rows about to be deleted. With -1, CommitCount and MoveEditor cannot
    // touch a row of the new list through it.
    m_nEditRow = -1;
    m_list.DeleteAllItems();
    CString keyword = m_editKeyword.GetWindowStr();
    keyword = CUtil::GetSafeString(keyword);
    CString extra;
    // Outside transfer mode a product with any one of these four bits is left out: TypeFlag 544
    // (512 + 32) is dropped, 3 stays. CProdCardRuleSetDlg shows 512 and 1024 as 期限卡 and 充值卡.
    if (!TransferMode())
        extra.Format(L" AND ((TypeFlag&%d)=0 AND (TypeFlag&%d)=0 AND (TypeFlag&%d)=0 AND (TypeFlag&%d)=0) ", 32, 256,
                     512, 1024);
    const int countDot = CUtil::GetCountDecimalDot();
    const bool wholeStock = TransferMode() && m_chkAllStock.GetCheck();
    const COLORREF text = RGB(60, 60, 60), back = RGB(255, 255, 255);
    const CString one = CUtil::GetFormatString(1, countDot);
    std::vector<CVelListRow> rows;
    // Texts are read as the engine's bytes and decoded, digits written, into
    // a few reused buffers: a list of every product would otherwise make a
    // dozen strings a row, which was most of the search's time.
    std::wstring digits, textBuf, code, prop;
    // The returned pointer is into the shared buffer and holds only until the next call, so each
    // result has to be used up at once.
    auto fixed = [&digits](double d, int decimals) -> const wchar_t* {
        digits.clear();
        vel::AppendFixed(digits, d, decimals);
        return digits.c_str();
    };
    std::vector<std::string_view> bytes;
    try {
        CppSQLite3Query q = m_bll.SearchProdList(m_strTypeID, keyword, extra, 1, SearchColumns());
        const int fName = q.fieldIndex(L"ProdName"), fSku = q.fieldIndex(L"SKUVal"), fCode = q.fieldIndex(L"ProdCode"),
                  fType = q.fieldIndex(L"ProdTypeName"), fStock = q.fieldIndex(L"CurStock"),
                  fUnit = q.fieldIndex(L"UnitName"), fProd = q.fieldIndex(L"ProdID"), fItem = q.fieldIndex(L"ProdItemID"),
                  fSale = q.fieldIndex(L"SalePrice"), fWhole = q.fieldIndex(L"WholeSalePrice"),
                  fIn = q.fieldIndex(L"InPrice"), fFlag = q.fieldIndex(L"TypeFlag");
        // Shares one buffer in the same way: two results of textOf must not be needed at the same
        // time.
        auto textOf = [&bytes, &textBuf](int field) -> const wchar_t* {
            vel::Utf8ToWideInto(bytes[static_cast<size_t>(field)], textBuf);
            return textBuf.c_str();
        };
        for (int i = 0; !q.eof(); q.nextRow(), ++i) {
            q.getRowBytes(bytes);
            // Holds a single row, which is why each call below uses row 0; its data is then
            // collected in rows.
            CVelListCtrlData row(COL_COUNT_ALL);
            const std::wstring no = std::to_wstring(i + 1);
            row.InsertItem(0, no.c_str(), text, back);
            row.SetItemText(0, COL_NO, no.c_str(), text, back);
            row.SetItemCheckBox(0, COL_CHECK, L"");
            // The code has a buffer of its own because it is used in three more places below,
            // after textOf has overwritten textBuf.
            vel::Utf8ToWideInto(bytes[static_cast<size_t>(fCode)], code);
            if (bytes[static_cast<size_t>(fSku)].empty()) {
                prop = code;
            } else {
                prop = CUtil::GetProdSKUValSpeed(textOf(fSku)).GetString();
                prop += L' ';
                prop += code;
            }
            row.SetItemText(0, COL_NAME, textOf(fName), text, back);
            row.SetItemText(0, COL_PROP, prop.c_str(), text, back);
            // Joins the name cell with the zero-width attribute column, while both texts stay
            // separately readable for RowRecord.
            row.SetColSpan(0, COL_NAME, COL_PROP);
            row.SetItemText(0, COL_TYPE, textOf(fType), text, back);
            row.SetItemText(0, COL_STOCK, fixed(q.getFloatField(fStock), countDot), text, back);
            // digits still holds the stock text written by the line above, so this line has to
            // follow it directly, with no call of fixed between them.
            row.SetItemText(0, COL_COUNT, wholeStock ? digits.c_str() : one.GetString(), text, back);
            row.SetItemText(0, COL_UNIT, textOf(fUnit), text, back);
            row.SetItemText(0, COL_PROD, textOf(fProd), text, back);
            row.SetItemText(0, COL_ITEM, textOf(fItem), text, back);
            row.SetItemText(0, COL_CODE, code.c_str(), text, back);
            row.SetItemText(0, COL_ICODE, code.c_str(), text, back);
            // "%lf": six decimals.
            row.SetItemText(0, COL_SALE, fixed(q.getFloatField(fSale), 6), text, back);
            row.SetItemText(0, COL_WHOLE, fixed(q.getFloatField(fWhole), 6), text, back);
            row.SetItemText(0, COL_IN, fixed(q.getFloatField(fIn), 6), text, back);
            row.SetItemText(0, COL_FLAG, textOf(fFlag), text, back);
            rows.push_back(row.GetData());
        }
    } catch (CppSQLite3Exception&) {
        // What was read so far is listed.
    }
    // The rows are bound in one call.
    if (!rows.empty()) m_list.SetAllItems(std::move(rows));
}

// Reaches only the rows now in the list; a new search builds its rows without this state.
void CProdBomSelDlg::OnChkAll()
{
    const int state = m_chkAll.GetCheck() ? 1 : 0;
    for (int r = 0; r < m_list.GetItemCount(); ++r) m_list.SetCheckbox(r, COL_CHECK, state);
    m_list.Invalidate();
}

// Replaces the count of every row, including counts typed by hand.
void CProdBomSelDlg::OnChkAllStock()
{
    const bool whole = m_chkAllStock.GetCheck() != 0;
    for (int r = 0; r < m_list.GetItemCount(); ++r)
        m_list.SetItemText(r, COL_COUNT, whole ? m_list.GetItemText(r, COL_STOCK) : CString(L"1.00"));
    m_list.Invalidate();
}

// An invalid row or one without a name only hides the editor.
void CProdBomSelDlg::OpenCountEditor(int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount() || m_list.GetItemText(nRow, COL_NAME).IsEmpty()) {
        m_editCount.ShowWindow(SW_HIDE);
        return;
    }
    m_nEditRow = nRow;
    // Starts from the stock, not from the count set earlier, so leaving the editor without typing
    // sets the count to the whole stock.
    m_editCount.SetWindowTextW(m_list.GetItemText(nRow, COL_STOCK));
    CRect rc;
    m_list.GetSubItemRect(nRow, COL_COUNT, LVIR_BOUNDS, rc);
    // The cell rectangle is in list coordinates, but the editor is a child of the dialog.
    m_list.MapWindowPoints(this, &rc);
    ::SetWindowPos(m_editCount.m_hWnd, HWND_TOP, rc.left + 1, rc.top + 1, rc.Width() - 2, 29, 0);
    m_editCount.ShowWindow(SW_SHOW);
    m_editCount.SetFocus();
    m_editCount.SetSel(0, -1);
    // Blank while the editor lies over the cell; CommitCount fills it again.
    m_list.SetItemText(nRow, COL_COUNT, L"");
}

LRESULT CProdBomSelDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    if (col == COL_COUNT && TransferMode()) {
        OpenCountEditor(row);
    } else {
        CommitCount();
    }
    return 0;
}

// Can be called at any time: the visibility test makes it do nothing when no edit is open, also
// when hiding the editor brings a second call through the focus message. m_nEditRow is kept, since
// MoveEditor steps on from it.
void CProdBomSelDlg::CommitCount()
{
    if (!m_editCount.IsWindowVisible()) return;
    m_editCount.ShowWindow(SW_HIDE);
    if (m_nEditRow < 0 || m_nEditRow >= m_list.GetItemCount()) return;
    CString text;
    m_editCount.GetWindowText(text);
    // Empty or non-numeric text gives 0. With two decimals, "2.5" is stored as "2.50".
    const double count = std::wcstod(text.GetString(), nullptr);
    m_list.SetItemText(m_nEditRow, COL_COUNT, CUtil::GetFormatString(count, CUtil::GetCountDecimalDot()));
}

LRESULT CProdBomSelDlg::OnCountEditDone(WPARAM wParam, LPARAM)
{
    if (static_cast<int>(wParam) == IDC_COUNT) CommitCount();
    return 1;
}

// Commits first, so at either end of the list the value is kept and the editor just closes: from
// row 0, a step of -1 gives -1 and returns.
void CProdBomSelDlg::MoveEditor(int nStep)
{
    CommitCount();
    const int next = m_nEditRow + nStep;
    if (m_nEditRow < 0 || next < 0 || next >= m_list.GetItemCount()) return;
    m_list.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Has to come before the editor opens, because scrolling would move the cell away from the
    // position taken for it.
    m_list.EnsureVisible(next, FALSE);
    OpenCountEditor(next);
}

// Sees keys before the dialog's own handling. Escape is swallowed and so does not close the
// window, and Enter commits a count or searches instead of pressing a button. Up and Down outside
// the editor go on to the base class.
BOOL CProdBomSelDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        const bool inEditor = m_editCount.IsWindowVisible() && ::GetFocus() == m_editCount.m_hWnd;
        switch (pMsg->wParam) {
        case VK_ESCAPE: return TRUE;
        case VK_RETURN:
            if (inEditor) CommitCount();
            else SearchProducts();
            return TRUE;
        case VK_UP:
            if (!inEditor) break;
            MoveEditor(-1);
            return TRUE;
        case VK_DOWN:
            if (!inEditor) break;
            MoveEditor(1);
            return TRUE;
        }
    }
    return CProdModalDlg::PreTranslateMessage(pMsg);
}

// The order of the fields is what the receiver relies on: '|' separates them, '~' ends the record,
// and the sixth and seventh are always empty. Counting from 0, the count is field 13 and the stock
// field 15. The temporary strings live until Format returns, so their pointers stay valid.
CString CProdBomSelDlg::RowRecord(int nRow)
{
    auto c = [this, nRow](int col) { return m_list.GetItemText(nRow, col); };
    CString record;
    record.Format(L"%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s~", c(COL_CODE).GetString(), c(COL_NAME).GetString(),
                  c(COL_PROP).GetString(), c(COL_UNIT).GetString(), c(COL_IN).GetString(), L"", L"",
                  c(COL_ITEM).GetString(), c(COL_PROD).GetString(), c(COL_TYPE).GetString(), c(COL_ICODE).GetString(),
                  c(COL_SALE).GetString(), c(COL_WHOLE).GetString(), c(COL_COUNT).GetString(),
                  c(COL_FLAG).GetString(), c(COL_STOCK).GetString());
    return record;
}

void CProdBomSelDlg::OnBtnOK()
{
    // An open editor leaves its count cell blank, so the value has to be written back before the
    // rows are read.
    CommitCount();
    m_strBatch.Empty();
    WaitCursor wait;
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        if (m_list.GetCheckbox(r, COL_CHECK) != 1) continue;
        m_strBatch += RowRecord(r);
        // Unticked once collected, so that the next batch does not send the row again.
        m_list.SetCheckbox(r, COL_CHECK, 0);
    }
    if (m_strBatch.IsEmpty()) {
        PopupTip(&m_list, 10, 2, L"请先选择货品！", 2000);
        return;
    }
    // SendMessage returns only after the opener has handled the batch. The pointer is into
    // m_strBatch, which the next click empties, so the receiver must copy what it keeps.
    if (m_pOpener && m_pOpener->IsWindow())
        m_pOpener->SendMessage(MSG_LINES, reinterpret_cast<WPARAM>(m_strBatch.GetString()), 0);
    ToolTip(this, L"已添加，请继续选择货品！");
    m_chkAll.SetCheck(0);
    // With the box cleared, the next search starts each count at one again.
    m_chkAllStock.SetCheck(0);
    m_list.Invalidate();
}
