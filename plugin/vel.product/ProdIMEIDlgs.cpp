/*
 * Three modal dialogs manage the serial or card numbers of a product or product item: one lists
 * the numbers with their summed counts, one adds numbers, one shows the movements of a single
 * number. The list dialog opens the other two, reads their m_bAdded or m_bChanged after DoModal
 * and reloads its own rows. The product and item IDs come in through the constructors and go with
 * the queries, the insert and the delete. Both list dialogs fill themselves from a one-shot timer,
 * so the window is up before the query runs. Import is handed to a replaceable callback that works
 * on the product page.
 */
#include "ProdIMEIDlgs.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "ProdEditExDlg.h"
#include "ProdItemDlg.h"
#include "ProdUi.h"
#include "ProductBLL.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelProductApp.h"

using namespace vel::product;

namespace {

// Entries follow the order of the IMEI_COL_ values. The last three have no heading and no width:
// they carry IDs in the row without showing them.
const wchar_t* const kIMEIMgrHeaders[IMEI_COL_COUNT_ALL] = {L"行号", L"来源", L"日期", L"业务单号", L"串号",
                                                            L"数量", L"操作", L"",     L"",         L""};
// Shares of the list's client width. At 600 pixels the shown columns get 30, 330, 120 and 84,
// which leaves 36 pixels free.
const double kIMEIMgrWidths[IMEI_COL_COUNT_ALL] = {0.05, 0, 0, 0, 0.55, 0.2, 0.14, 0, 0, 0};
const wchar_t* const kIMEIEditHeaders[IMEI_COL_COUNT_ALL] = {L"行号", L"来源", L"日期", L"业务单号", L"串号",
                                                             L"数量", L"操作", L"",     L"",         L""};
// The history also shows source and bill number. The date keeps width 0, but its text is still
// stored in the row.
const double kIMEIEditWidths[IMEI_COL_COUNT_ALL] = {0.05, 0.22, 0, 0.22, 0.2, 0.18, 0.1, 0, 0, 0};
// A COLORREF holds blue in the high byte and red in the low one, so this is red 255, green 204,
// blue 153, a light orange.
const COLORREF kIMEIAbnormal = 0x99CCFF;

// Turns the shares into pixels from the current client width, cutting off fractions. The list and
// its columns must exist before this runs.
void SizeIMEIColumns(CVelListCtrl& list, const double* widths)
{
    CRect rc;
    list.GetClientRect(&rc);
    for (int c = 0; c < IMEI_COL_COUNT_ALL; ++c) list.SetColumnWidth(c, static_cast<int>(rc.Width() * widths[c]));
}

// Builds the report list both dialogs use. Columns are inserted with width 0, so nothing shows
// until SizeIMEIColumns has run.
void MakeIMEIList(CVelListCtrl& list, CWnd* parent, CRect rc, const wchar_t* const* headers, bool centred)
{
    // The edit dialog declares the same number for its own IDC_LIST, so this ID fits both parents.
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, rc, parent, CProdIMEIMgrDlg::IDC_LIST);
    for (int c = 0; c < IMEI_COL_COUNT_ALL; ++c)
        list.InsertColumn(c, headers[c], centred || c == IMEI_COL_NO || c == IMEI_COL_COUNT ? LVCFMT_CENTER : LVCFMT_LEFT,
                          0);
    list.SetItemHeight(35);
    list.SetBkColor(RGB(255, 255, 255));
    // Without sorting, the running numbers in the first column stay in the order of the query.
    list.SetSortEnable(0);
    list.SetHeaderShow(1, 24);
}

} // namespace

namespace vel::product {
// Returns a reference to a static function object, so the host can put another handler in place of
// the default one.
std::function<void()>& IMEIImportRequest()
{
    // The import works on the product open in the product page.
    static std::function<void()> request = [] {
        // The cast gives null if no page is found or the page is of another class, and the request
        // then does nothing.
        auto* page = dynamic_cast<CProdEditExDlg*>(CVelProductApp::Instance().GetPage(L"FXJHP02"));
        if (page && page->ItemDlg()) page->ItemDlg()->RequestIMEIImport();
    };
    return request;
}
} // namespace vel::product

// ---- The numbers of an item ----

CProdIMEIMgrDlg::CProdIMEIMgrDlg(const CString& strProdID, const CString& strProdItemID, int nKind, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, nKind == 1 ? L"货品串号管理" : L"卡号管理", CSize(600, 460), false),
      m_strProdID(strProdID), m_strProdItemID(strProdItemID), m_nKind(nKind)
{
    // nKind changes the wording here, while the control IDs stay the same. OnInitDialog later
    // attaches the member controls through these IDs.
    AddItem(L"STATIC", nKind == 1 ? L"串号：" : L"卡号：", IDC_LABEL, CRect(15, 40, 60, 66), SS_CENTERIMAGE);
    AddItem(L"EDIT", L"", IDC_NUMBER, CRect(60, 40, 230, 66), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"BUTTON", L"查询", IDC_QUERY, CRect(240, 40, 300, 66), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"添加", IDC_ADD, CRect(308, 40, 368, 66), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", nKind == 1 ? L"导入串号" : L"导入卡号", IDC_IMPORT, CRect(376, 40, 456, 66),
            BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"不显示零库存串号", IDC_HIDE_ZERO, CRect(462, 40, 592, 66), BS_OWNERDRAW | WS_TABSTOP);
    // The query button runs the same load as the timer, with whatever filter stands in the edit at
    // that moment.
    MapCommand(IDC_QUERY, &CProdIMEIMgrDlg::LoadList);
    MapCommand(IDC_ADD, &CProdIMEIMgrDlg::OnBtnAdd);
    MapCommand(IDC_IMPORT, &CProdIMEIMgrDlg::OnBtnImport);
    MapCommand(IDC_HIDE_ZERO, &CProdIMEIMgrDlg::OnHideZero);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdIMEIMgrDlg::OnLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CProdIMEIMgrDlg::OnDblClick);
}

BOOL CProdIMEIMgrDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_lblNumber.SubclassDlgItem(IDC_LABEL, this);
    m_editNumber.SubclassDlgItem(IDC_NUMBER, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);
    m_btnAdd.SubclassDlgItem(IDC_ADD, this);
    m_btnImport.SubclassDlgItem(IDC_IMPORT, this);
    m_chkHideZero.SubclassDlgItem(IDC_HIDE_ZERO, this);
    const wchar_t* const* headers = kIMEIMgrHeaders;
    const wchar_t* cardHeaders[IMEI_COL_COUNT_ALL];
    // Card numbers need a different heading in one column, so the shared table is copied and
    // changed. The copy is declared outside this block because headers still points to it when the
    // list is built.
    if (m_nKind != 1) {
        for (int c = 0; c < IMEI_COL_COUNT_ALL; ++c) cardHeaders[c] = kIMEIMgrHeaders[c];
        cardHeaders[IMEI_COL_NUMBER] = L"卡号";
        headers = cardHeaders;
        // A setting other than "1" turns off adding and importing for card numbers; serial numbers
        // never look at it. The buttons must already be attached for EnableWindow to reach them.
        const BOOL allowed = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"IMPORTCARDNO", L"1") == L"1";
        m_btnAdd.EnableWindow(allowed);
        m_btnImport.EnableWindow(allowed);
    }
    MakeIMEIList(m_list, this, CRect(0, 76, 600, 455), headers, false);
    SizeIMEIColumns(m_list, kIMEIMgrWidths);
    // Restored before the first load, because LoadList reads the check box to decide on zero
    // counts.
    m_chkHideZero.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", L"1") == L"1" ? 1 : 0);
    CenterWindow();
    SetTimer(TIMER_LOAD, 500, nullptr);
    m_editNumber.SetFocus();
    // FALSE tells the dialog manager that the focus was set here; TRUE would move it to the first
    // tab stop.
    return FALSE;
}

void CProdIMEIMgrDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_LOAD) {
        CProdModalDlg::OnTimer(nIDEvent);
        return;
    }
    // Makes the timer fire once. Left running, it would reload the list every 500 ms.
    KillTimer(TIMER_LOAD);
    WaitCursor wait;
    LoadList();
}

// Escape is swallowed, so it can't close the window. Enter adds a number from whichever control
// has the focus, and is swallowed even when adding is disabled.
BOOL CProdIMEIMgrDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_RETURN) {
            // A disabled "添加" keeps its word for Enter too.
            if (m_btnAdd.IsWindowEnabled()) OnBtnAdd();
            return TRUE;
        }
    }
    return CProdModalDlg::PreTranslateMessage(pMsg);
}

// Clears the list and fills it again from the trimmed filter and the check box. The timer, the
// query button, the check box, an add, an import and a changed history all end here.
void CProdIMEIMgrDlg::LoadList()
{
    m_list.DeleteAllItems();
    CString filter = m_editNumber.GetWindowStr();
    filter.Trim();
    // The query flag is the reverse of the box: checked, meaning hide zero stock, passes 0, and
    // unchecked passes 1.
    const int all = m_chkHideZero.GetCheck() ? 0 : 1;
    try {
        CProductBLL bll;
        CppSQLite3Query q = bll.GetProdIMEIList(m_strProdID, m_strProdItemID, filter, all);
        // A result without fields has no rows to step through, so it ends the loop before eof is
        // asked.
        for (int row = 0; q.numFields() > 0 && !q.eof(); q.nextRow(), ++row) {
            CString no;
            no.Format(L"%d", row + 1);
            m_list.InsertItem(row, no);
            m_list.SetItemText(row, IMEI_COL_NO, no);
            m_list.SetColSpan(row, IMEI_COL_SOURCE, IMEI_COL_DATE);
            m_list.SetItemText(row, IMEI_COL_NUMBER, q.getStringField(L"IMEINO", L""));
            const int sum = q.getIntField(L"IMEICount", 0);
            CString count;
            count.Format(L"%d", sum);
            m_list.SetItemText(row, IMEI_COL_COUNT, count);
            m_list.SetLinkItemText(row, IMEI_COL_OP, L"详细", 1);
            m_list.SetItemText(row, IMEI_COL_PROD, q.getStringField(L"ProdID", L""));
            m_list.SetItemText(row, IMEI_COL_ITEM, q.getStringField(L"ProdItemID", L""));
            // One number should be in stock once or not at all. Sums of 0 and 1 stay plain, while
            // 2 or -1 colours the row.
            if (sum < 0 || sum > 1) m_list.SetItemColor(row, kIMEIAbnormal, static_cast<COLORREF>(-1));
        }
    } catch (CppSQLite3Exception&) {
        // Logged by the adapter; the list keeps what it shows.
    }
    m_list.Invalidate();
}

// Text already typed as a filter becomes the starting number of the add dialog. That dialog can
// add several numbers before it closes, so the list is reloaded once afterwards.
void CProdIMEIMgrDlg::OnBtnAdd()
{
    CProdIMEIAddDlg dlg(m_strProdID, m_strProdItemID, m_nKind, m_editNumber.GetWindowStr(), nullptr);
    dlg.DoModal();
    m_bChanged = dlg.m_bAdded;
    LoadList();
}

void CProdIMEIMgrDlg::OnBtnImport()
{
    if (!::GetParent(m_hWnd)) return;
    // Calling an empty std::function throws, hence the test. The request names no product: the
    // default handler works on the one open in the product page.
    if (IMEIImportRequest()) IMEIImportRequest()();
    LoadList();
    // The request returns nothing, so an import is counted as a change whatever came of it.
    m_bChanged = TRUE;
}

void CProdIMEIMgrDlg::OnHideZero()
{
    // Stored at once, so the next opening of the dialog starts with the same choice.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", m_chkHideZero.GetCheck() ? L"1" : L"0");
    LoadList();
}

// Opens the movements of the number in a row. Rows out of range or without a number are ignored,
// and the list is reloaded if a movement was deleted.
void CProdIMEIMgrDlg::OpenNumber(int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    const CString number = m_list.GetItemText(nRow, IMEI_COL_NUMBER);
    if (number.IsEmpty()) return;
    CProdIMEIEditDlg dlg(m_strProdID, m_strProdItemID, number, nullptr);
    dlg.DoModal();
    m_bChanged = dlg.m_bChanged;
    if (dlg.m_bChanged) LoadList();
}

// wParam is the row and lParam the column; clicks on links in other columns do nothing.
LRESULT CProdIMEIMgrDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<int>(lParam) == IMEI_COL_OP) OpenNumber(static_cast<int>(wParam));
    return 0;
}

// A double click opens the number whichever column it hits.
LRESULT CProdIMEIMgrDlg::OnDblClick(WPARAM wParam, LPARAM)
{
    OpenNumber(static_cast<int>(wParam));
    return 0;
}

// ---- Adding numbers ----

CProdIMEIAddDlg::CProdIMEIAddDlg(const CString& strProdID, const CString& strProdItemID, int nKind,
                                 const CString& strNumber, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"添加", CSize(420, 190), false), m_strProdID(strProdID),
      m_strProdItemID(strProdItemID), m_strNumber(strNumber), m_nKind(nKind)
{
    AddItem(L"STATIC", nKind == 1 ? L"输入或扫描串号：" : L"输入或扫描卡号：", IDC_LABEL, CRect(20, 50, 140, 76),
            SS_CENTERIMAGE);
    AddItem(L"EDIT", L"", IDC_NUMBER, CRect(140, 50, 390, 76), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"STATIC", L"  密码（可选）：", IDC_PWD_LABEL, CRect(20, 90, 140, 116), SS_CENTERIMAGE);
    AddItem(L"EDIT", L"", IDC_PWD, CRect(140, 90, 390, 116), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"BUTTON", L"添加", IDC_ADD, CRect(160, 135, 260, 165), BS_OWNERDRAW | WS_TABSTOP);
    MapCommand(IDC_ADD, &CProdIMEIAddDlg::OnBtnAdd);
}

BOOL CProdIMEIAddDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_lblNumber.SubclassDlgItem(IDC_LABEL, this);
    m_lblPwd.SubclassDlgItem(IDC_PWD_LABEL, this);
    m_editNumber.SubclassDlgItem(IDC_NUMBER, this);
    m_editPwd.SubclassDlgItem(IDC_PWD, this);
    m_btnAdd.SubclassDlgItem(IDC_ADD, this);
    m_btnAdd.SetRedBtn(1);
    // The number handed over by the opener is a starting value and can still be edited.
    m_editNumber.SetWindowTextW(m_strNumber);
    CenterWindow();
    m_editNumber.SetFocus();
    return FALSE;
}

// Enter and Escape never reach the base class. In the password field Enter does nothing, so a
// half-typed password isn't saved.
BOOL CProdIMEIAddDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        // A scanner ends each number with Enter: it adds, one after the other.
        if (pMsg->wParam == VK_RETURN && ::GetFocus() == m_editNumber.m_hWnd) OnBtnAdd();
        return TRUE;
    }
    return CProdModalDlg::PreTranslateMessage(pMsg);
}

// Adds one number and stays open for the next. The order is: refuse empty text, refuse a number
// already there, insert inside a transaction, then clear the fields. A refusal or failure leaves
// both fields as typed.
void CProdIMEIAddDlg::OnBtnAdd()
{
    CString number = m_editNumber.GetWindowStr();
    number.Trim();
    CUtil::GetSafeString(number);
    CRect rc;
    // The height places the tips just below the edit, both for the empty field here and for the
    // success at the end.
    m_editNumber.GetClientRect(&rc);
    if (number.IsEmpty()) {
        PopupTip(&m_editNumber, 10, rc.Height() + 2, L"这里输入！ ", 2000);
        return;
    }
    CString password = m_editPwd.GetWindowStr();
    password.Trim();
    CUtil::GetSafeString(password);
    CProductBLL bll;
    CString error;
    bool added = false;
    try {
        // The check gets the number alone, without the product or item. It runs before the
        // transaction starts.
        if (bll.CountManualIMEI(number) > 0) {
            ToolTip(this, L"您输入的串号已经存在，请确认后修改正确的串号！");
            return;
        }
        // added becomes true only if the insert reports success. A false result and an exception
        // therefore end in the same failure branch.
        added = vel::db::InTransaction(
            [&] { return CVelDataCommon::AddIMEI(m_strProdID, m_strProdItemID, number, password) != FALSE; }, &error);
    } catch (CppSQLite3Exception& e) {
        error = e.errorMessage();
    }
    if (!added) {
        // The number stays in the edit, so the user can try again.
        CSuperLog::WriteLog(L"CProdIMEIAddDlg::OnBtnAdd() ERR:" + error, 1, true);
        Inform(this, (m_nKind == 1 ? CString(L"串号") : CString(L"卡号")) + number + L"添加失败，请稍后重试！");
        return;
    }
    // Stays TRUE until the dialog closes, even if a later number fails, so the opener learns that
    // something was added.
    m_bAdded = TRUE;
    // Both fields are emptied and the focus returns to the number, ready for the next scan.
    m_editNumber.SetWindowTextW(L"");
    m_editPwd.SetWindowTextW(L"");
    m_editNumber.SetFocus();
    PopupTip(&m_editNumber, 10, rc.Height() + 2, L"已成功添加，请继续！", 2000);
}

// ---- The movements of one number ----

CProdIMEIEditDlg::CProdIMEIEditDlg(const CString& strProdID, const CString& strProdItemID, const CString& strNumber,
                                   CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"货品串号管理 " + strNumber, CSize(640, 400)), m_strProdID(strProdID),
      m_strProdItemID(strProdItemID), m_strNumber(strNumber)
{
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdIMEIEditDlg::OnLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CProdIMEIEditDlg::OnDblClick);
}

// Unlike the list dialog, the columns are all centred. The rows follow from the timer half a
// second later.
BOOL CProdIMEIEditDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    MakeIMEIList(m_list, this, CRect(0, 36, 640, 395), kIMEIEditHeaders, true);
    SizeIMEIColumns(m_list, kIMEIEditWidths);
    CenterWindow();
    SetTimer(TIMER_LOAD, 500, nullptr);
    return TRUE;
}

void CProdIMEIEditDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_LOAD) {
        CProdModalDlg::OnTimer(nIDEvent);
        return;
    }
    KillTimer(TIMER_LOAD);
    WaitCursor wait;
    LoadHistory();
}

// Fills one row for each movement of the number. DeleteRow later works from the texts stored here,
// so the ID and source columns must be filled.
void CProdIMEIEditDlg::LoadHistory()
{
    m_list.DeleteAllItems();
    try {
        CProductBLL bll;
        CppSQLite3Query q = bll.GetProdIMEIHistory(m_strProdID, m_strProdItemID, m_strNumber);
        for (int row = 0; q.numFields() > 0 && !q.eof(); q.nextRow(), ++row) {
            CString no;
            no.Format(L"%d", row + 1);
            m_list.InsertItem(row, no);
            m_list.SetItemText(row, IMEI_COL_NO, no);
            m_list.SetItemText(row, IMEI_COL_SOURCE, q.getStringField(L"BillType", L""));
            m_list.SetItemText(row, IMEI_COL_DATE, q.getStringField(L"BillDate", L""));
            // The date column has no width of its own; the span joins it to the source column.
            m_list.SetColSpan(row, IMEI_COL_SOURCE, IMEI_COL_DATE);
            m_list.SetItemText(row, IMEI_COL_BILL, q.getStringField(L"BillCode", L""));
            m_list.SetItemText(row, IMEI_COL_NUMBER, q.getStringField(L"IMEINO", L""));
            m_list.SetItemText(row, IMEI_COL_COUNT, q.getStringField(L"IMEICount", L""));
            m_list.SetLinkItemText(row, IMEI_COL_OP, L"删除", 1);
            // Hidden, but DeleteRow needs it to name the record; a row without it can't be
            // deleted.
            m_list.SetItemText(row, IMEI_COL_ID, q.getStringField(L"ID", L""));
            m_list.SetItemText(row, IMEI_COL_PROD, q.getStringField(L"ProdID", L""));
            m_list.SetItemText(row, IMEI_COL_ITEM, q.getStringField(L"ProdItemID", L""));
        }
    } catch (CppSQLite3Exception&) {
        // Logged by the adapter; the list keeps what it shows.
    }
    m_list.Invalidate();
}

LRESULT CProdIMEIEditDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<int>(lParam) == IMEI_COL_OP) DeleteRow(static_cast<int>(wParam));
    return 0;
}

// Deletes one movement after three checks: the row exists, it has an ID, and it was entered by
// hand. The user is asked last, so a refused row never brings up the question.
void CProdIMEIEditDlg::DeleteRow(int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    const CString id = m_list.GetItemText(nRow, IMEI_COL_ID);
    if (id.IsEmpty()) return;
    // The source is recognised by the text the query returned as BillType, so the wording compared
    // below must match that text exactly.
    const CString source = m_list.GetItemText(nRow, IMEI_COL_SOURCE);
    // Only rows entered by hand are this window's to delete.
    if (source != L"手动添加") {
        ToolTip(this, L"该串号来源于业务单据，不能手动删除，如需删除请修改对应的单据！");
        return;
    }
    if (!Ask(this, L"您确认要删除这个串号的添加记录吗？")) return;
    CProductBLL bll;
    // A nonzero result of the delete counts as success for the transaction.
    const bool done = vel::db::InTransaction(
        [&] { return bll.DeleteProdIMEI(m_strProdID, m_strProdItemID, id, m_strNumber) != 0; });
    if (!done) {
        ToolTip(this, L"删除失败，请稍后重试！");
        return;
    }
    // Tells the number list to reload when this dialog closes; the rows here are read again
    // straight away.
    m_bChanged = TRUE;
    LoadHistory();
}
