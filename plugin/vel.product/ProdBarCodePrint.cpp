/*
 * Prints barcode labels for one product or for the ticked rows of a list, and shows a table of
 * barcode usage. Both print dialogs run the same course: CheckedCopies refuses a missing template
 * or a zero count, CProductBLL turns the label data into one SQL text, that text is repeated once
 * per copy and run on the print database, and a window message then hands over the report name.
 * R_BARCODE is shared by both dialogs, so each print clears it before its own rows go in. A
 * database exception during printing ends in a log line and a tip.
 */
#include "ProdBarCodePrint.h"

#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "ProdUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelGetSelData.h"

#include <cmath>

using vel::product::ToolTip;

namespace vel::product {
// The extern declaration in the header gives this constant external linkage; without it a const
// array at namespace scope would be private to this file. Its address travels as an LPARAM, which
// works because the array lives as long as the module is loaded.
const wchar_t kBarcodeReport[] = L"货品条码打印";
}

namespace {

// The template check and the number of copies; 0 after a refusal.
int CheckedCopies(CWnd* pWnd, const CString& strCopies)
{
    // The template is checked first, so that nothing is read or cleared for a report that could
    // not be opened.
    if (!CUtil::CheckRptFileExist(vel::product::kBarcodeReport)) {
        CString tip;
        tip.Format(L"您选择的默认打印模板[%s]不存在，请重新选择打印模板！", vel::product::kBarcodeReport);
        ToolTip(pWnd, tip);
        return 0;
    }
    // Text without leading digits converts to 0, so an empty box is refused by the same test as a
    // typed 0, while "12" gives 12. Callers take 0 as "already reported" and return without
    // another tip.
    const int copies = static_cast<int>(std::wcstol(strCopies, nullptr, 10));
    if (copies == 0) {
        ToolTip(pWnd, L"打印份数不能为零！");
        return 0;
    }
    return copies;
}

} // namespace

// ---- one product ----

CProdBarCodePrint::CProdBarCodePrint(CString strProdID, CString strItemID, CString strName, CString strSKUText,
                                     double dStock, const CStringArray& arrValues, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"条码打印设置", CSize(400, 260)), m_strProdID(strProdID), m_strItemID(strItemID),
      m_strName(strName), m_strSKUText(strSKUText), m_dStock(dStock),
      m_hParent(pParent ? pParent->m_hWnd : nullptr)
{
    m_arrValues.Copy(arrValues);
    AddItem(L"STATIC", L"", IDC_NAME, CRect(30, 45, 370, 65));
    AddItem(L"STATIC", L"", IDC_SKU, CRect(30, 70, 370, 90));
    // The id 0xffff is shared by the captions, which are never looked up again. Controls that are
    // read or filled later need ids of their own.
    AddItem(L"STATIC", L"当前库存：", 0xffff, CRect(30, 100, 120, 120), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_STOCK, CRect(125, 98, 250, 122), WS_BORDER | ES_READONLY);
    AddItem(L"STATIC", L"打印份数：", 0xffff, CRect(30, 135, 120, 155), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_COPIES, CRect(125, 133, 250, 157), WS_BORDER | WS_TABSTOP | ES_NUMBER);
    AddItem(L"BUTTON", L"预览", IDC_PREVIEW, CRect(90, 190, 190, 220), BS_PUSHBUTTON);
    AddItem(L"BUTTON", L"打印", IDC_PRINT, CRect(210, 190, 310, 220), BS_PUSHBUTTON);
}

BOOL CProdBarCodePrint::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    SetDlgItemText(IDC_NAME, m_strName);
    SetDlgItemText(IDC_SKU, m_strSKUText);
    if (m_strSKUText.IsEmpty()) {
        GetDlgItem(IDC_SKU)->ShowWindow(SW_HIDE);
        for (int id : {IDC_STOCK, IDC_COPIES}) {
            CRect rc;
            GetDlgItem(id)->GetWindowRect(&rc);
            ScreenToClient(&rc);
            rc.OffsetRect(0, -25);
            GetDlgItem(id)->MoveWindow(rc);
        }
    }
    SetDlgItemText(IDC_STOCK, CUtil::GetFormatString(m_dStock, CUtil::GetCountDecimalDot()));
    CString copies = L"1";
    // One label per piece in stock is proposed, rounded to the nearest whole number: a stock of
    // 4.6 proposes 5. With zero or negative stock the proposal stays at 1.
    if (m_dStock > 0) copies.Format(L"%d", static_cast<int>(std::lround(m_dStock)));
    SetDlgItemText(IDC_COPIES, copies);
    return TRUE;
}

BOOL CProdBarCodePrint::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The two button ids are 1 and 2, the same values as IDOK and IDCANCEL. The clicks are
    // therefore handled here and are not passed on to the base class.
    if (HIWORD(wParam) == BN_CLICKED && (id == IDC_PREVIEW || id == IDC_PRINT)) {
        Print(id == IDC_PREVIEW);
        return TRUE;
    }
    return CProdModalDlg::OnCommand(wParam, lParam);
}

// Preview and print write the same rows and differ in the message sent at the end, 5032 or 5031.
// Every refusal returns before that message and leaves the dialog open, so the user can correct
// the input and try again.
void CProdBarCodePrint::Print(BOOL bPreview)
{
    try {
        const int copies = CheckedCopies(this, Text(IDC_COPIES));
        if (copies == 0) return;
        CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
        // A direct print clears the table before the label data is looked up, so it is left empty
        // even when no data is found. A preview clears it only through the first statement of the
        // list below.
        if (!bPreview) print->ExecDML(L"DELETE FROM R_BARCODE;");
        CppSQLite3Query row = m_bll.GetProdLabelInfo(m_strProdID, m_strItemID);
        CString sql;
        m_bll.MakeBarcodePrintSQL(row, sql);
        // An empty text is the sign that there is nothing to print for this product and item.
        row.finalize();
        if (sql.IsEmpty()) {
            ToolTip(this, L"没有打印数据,无法启动打印！");
            return;
        }
        CStringArray list;
        // The delete must stay first, or it would remove the new rows as well. For 3 copies the
        // list holds 4 statements: the delete and three times the same label text.
        list.Add(L"DELETE FROM R_BARCODE;");
        for (int i = 0; i < copies; ++i) list.Add(sql);
        if (!print->ExecSqlList(list)) {
            // The labels could not be written: say so and let the user retry.
            ToolTip(this, L"打印条码出错！");
            return;
        }
        ::SendMessage(m_hParent, bPreview ? 5032 : 5031, 1, reinterpret_cast<LPARAM>(vel::product::kBarcodeReport));
        // SendMessage returns only after the receiving window has handled the message, so the
        // dialog closes after that and not before.
        EndDialog(IDOK);
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(L"打印条码出错！");
        ToolTip(this, L"打印条码出错！");
    }
}

// ---- products picked from a list ----

CProdBarCodeListPrint::CProdBarCodeListPrint(HWND hHost, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"货品条码批量打印", CSize(820, 560)), m_hHost(hHost)
{
    AddItem(L"STATIC", L"类别：", 0xffff, CRect(20, 45, 70, 65), SS_RIGHT);
    AddItem(L"STATIC", L"名称：", 0xffff, CRect(280, 45, 330, 65), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_FILTER, CRect(335, 42, 520, 67), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
    AddItem(L"BUTTON", L"查询(&Q)", IDC_QUERY, CRect(530, 40, 610, 68), BS_PUSHBUTTON);
    AddItem(L"BUTTON", L"全选", IDC_ALL, CRect(20, 500, 90, 525), BS_AUTOCHECKBOX);
    AddItem(L"STATIC", L"打印份数：", 0xffff, CRect(420, 503, 500, 523), SS_RIGHT);
    AddItem(L"EDIT", L"1", IDC_COPIES, CRect(505, 500, 580, 525), WS_BORDER | WS_TABSTOP | ES_NUMBER);
    AddItem(L"BUTTON", L"打印(&P)", IDC_PRINT, CRect(620, 495, 720, 528), BS_PUSHBUTTON);
    MapCommand(IDC_QUERY, &CProdBarCodeListPrint::Query);
    MapCommand(IDC_PRINT, &CProdBarCodeListPrint::PrintChecked);
    MapCommand(IDC_ALL, &CProdBarCodeListPrint::OnAllClicked);
    MapMessage(CVelSelectWnd::MSG_PICK, &CProdBarCodeListPrint::OnTypePicked);
}

BOOL CProdBarCodeListPrint::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    // The type selector is created here and not in the constructor, because it needs the dialog's
    // window as its parent.
    m_selType.Create(this, IDC_TYPE, 0, 0);
    m_selType.MoveWindow(75, 42, 190, 25);
    m_selType.SetListHeight(250);
    CStringArray rows;
    CVelGetSelData::GetProdTypeList(&CDBAdapter::GetInstance()->m_db, rows, nullptr, 1);
    m_selType.SetListData(rows);
    m_selType.SetSelItemByIndex(0);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(20, 80, 800, 490), this, IDC_LIST);
    m_list.SetItemHeight(32);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetHeaderShow(1, 24);
    // The entries stand in the order of the COL_ values, since the loop uses one index for both.
    // Columns of width 0 are not seen; they carry the ids, codes and prices of the row, and
    // PrintChecked reads the ids and codes back from them.
    const struct {
        const wchar_t* header;
        double width;
    } cols[COL_COLUMNS] = {{L"行号", 0.10},   {L"选择", 0.08}, {L"货品", 0.40}, {L"货品", 0},    {L"类别", 0.15},
                           {L"数量", 0.10},   {L"单位", 0.10}, {L"ProdID", 0},  {L"ProdITemID", 0}, {L"CODE", 0},
                           {L"ICODE", 0},     {L"InPrice", 0}, {L"SalePrice", 0}};
    CRect rc;
    m_list.GetClientRect(&rc);
    for (int c = 0; c < COL_COLUMNS; ++c)
        m_list.InsertColumn(c, cols[c].header, LVCFMT_LEFT, static_cast<int>(rc.Width() * cols[c].width));
    // The first query waits for a timer message, so OnInitDialog can return before the product
    // search runs. OnTimer kills the timer at once, which makes this a single run.
    SetTimer(TIMER_QUERY, 100, nullptr);
    return TRUE;
}

BOOL CProdBarCodeListPrint::PreTranslateMessage(MSG* pMsg)
{
    // Enter starts a query whichever control has the focus. Returning TRUE ends the handling of
    // the key, so it does not also press a default button.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        Query();
        return TRUE;
    }
    return CProdModalDlg::PreTranslateMessage(pMsg);
}

void CProdBarCodeListPrint::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_QUERY) {
        KillTimer(TIMER_QUERY);
        Query();
        return;
    }
    CProdModalDlg::OnTimer(nIDEvent);
}

LRESULT CProdBarCodeListPrint::OnTypePicked(WPARAM wParam, LPARAM)
{
    CStringArray f;
    CUtil::splitString(wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString(), '|', f);
    // The type id is the third field: "a|b|T7" gives T7. A null pick or one with fewer than three
    // fields empties the filter. The rows on screen stay as they are until the next Query.
    m_strTypeID = f.GetSize() >= 3 ? f[2] : CString();
    return 0;
}

void CProdBarCodeListPrint::Query()
{
    m_list.DeleteAllItems();
    CString filter = Text(IDC_FILTER);
    CUtil::GetSafeString(filter);
    // GetSafeString works on the text in place, and the result is written back so that the box
    // shows the filter that was really searched for.
    SetDlgItemText(IDC_FILTER, filter);
    const int countDot = CUtil::GetCountDecimalDot();
    CppSQLite3Query q = m_bll.SearchProdList(m_strTypeID, filter, L"", 1);
    for (int i = 0; !q.eof(); q.nextRow(), ++i) {
        CString no, price;
        no.Format(L"%d", i + 1);
        m_list.InsertItem(i, no);
        m_list.SetItemCheckBox(i, COL_CHECK, L"");
        const CString name = q.getStringField(L"ProdName"), code = q.getStringField(L"ProdCode");
        CString text;
        text.Format(L"%s %s", name.GetString(), code.GetString());
        m_list.SetItemText(i, COL_NAME, text);
        text.Format(L"%s %s", CUtil::GetProdSKUValSpeed(q.getStringField(L"SKUVal")).GetString(), code.GetString());
        m_list.SetItemText(i, COL_SKU, text);
        m_list.SetColSpan(i, COL_NAME, COL_SKU);
        m_list.SetItemText(i, COL_TYPE, q.getStringField(L"ProdTypeName"));
        m_list.SetItemText(i, COL_COUNT, CUtil::GetFormatString(q.getFloatField(L"CurStock"), countDot));
        m_list.SetItemText(i, COL_UNIT, q.getStringField(L"UnitName"));
        m_list.SetItemText(i, COL_PROD, q.getStringField(L"ProdID"));
        m_list.SetItemText(i, COL_ITEM, q.getStringField(L"ProdItemID"));
        m_list.SetItemText(i, COL_CODE, code);
        m_list.SetItemText(i, COL_ICODE, code);
        price.Format(L"%0.2lf", q.getFloatField(L"SalePrice"));
        m_list.SetItemText(i, COL_PRICE1, price);
        price.Format(L"%0.2lf", q.getFloatField(L"InPrice"));
        m_list.SetItemText(i, COL_PRICE2, price);
    }
    q.finalize();
}

void CProdBarCodeListPrint::CheckAll(BOOL bCheck)
{
    // This sets the box on every row, also on rows without a code; PrintChecked leaves those out
    // later.
    for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.SetCheckbox(i, COL_CHECK, bCheck ? 1 : 0);
    m_list.Invalidate();
}

void CProdBarCodeListPrint::PrintChecked()
{
    try {
        const int copies = CheckedCopies(this, Text(IDC_COPIES));
        if (copies == 0) return;
        CStringArray list;
        for (int i = 0; i < m_list.GetItemCount(); ++i) {
            if (m_list.GetCheckbox(i, COL_CHECK) != 1) continue;
            const CString item = m_list.GetItemText(i, COL_ITEM);
            // A row with an item id takes its code from COL_ICODE, a row without one from
            // COL_CODE. Ticked rows with no code are passed over without a message.
            const CString code = m_list.GetItemText(i, item.IsEmpty() ? COL_CODE : COL_ICODE);
            if (code.IsEmpty()) continue;
            CppSQLite3Query row = m_bll.GetProdLabelInfo(m_list.GetItemText(i, COL_PROD), item);
            CString sql;
            m_bll.MakeBarcodePrintSQL(row, sql);
            row.finalize();
            if (sql.IsEmpty()) continue;
            // The copy count applies to each row: 3 ticked rows with data and 2 copies make 6
            // statements.
            for (int k = 0; k < copies; ++k) list.Add(sql);
        }
        if (list.GetSize() == 0) {
            vel::product::PopupTip(&m_list, 10, 2, L"请先选择有条码的货品！", 2000);
            return;
        }
        CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
        // The table is cleared only once there is something to print, so a refused run leaves the
        // earlier rows in place. The dialog stays open afterwards for the next batch.
        print->ExecDML(L"DELETE FROM R_BARCODE;");
        if (!print->ExecSqlList(list)) {
            ToolTip(this, L"打印条码出错！");
            return;
        }
        ::SendMessage(m_hHost, 5031, 1, reinterpret_cast<LPARAM>(vel::product::kBarcodeReport));
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(L"打印条码出错！");
        ToolTip(this, L"打印条码出错！");
    }
}

// ---- code usage ----

CProdBarCodeList::CProdBarCodeList(CWnd* pParent) : CProdModalDlg(IDD, pParent, L"条码使用列表", CSize(500, 420), false) {}

BOOL CProdBarCodeList::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(15, 40, 485, 400), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    CRect rc;
    m_list.GetClientRect(&rc);
    // The four fractions add up to 0.98 of a width already reduced by 16 pixels, so the columns
    // stay narrower than the list. With a client width of 470, w is 454 and the first column gets
    // 68 pixels.
    const int w = rc.Width() - 16;
    const struct {
        const wchar_t* header;
        double width;
    } cols[] = {{L"行号", 0.15}, {L"类别", 0.2}, {L"最大值", 0.3}, {L"条形码", 0.33}};
    for (int c = 0; c < 4; ++c) m_list.InsertColumn(c, cols[c].header, LVCFMT_LEFT, static_cast<int>(w * cols[c].width));
    // The CProductBLL here is a temporary that is gone after this statement, so the query must be
    // able to stand without it.
    CppSQLite3Query q = CProductBLL().GetBarCodeUsage();
    for (int i = 0; !q.eof(); q.nextRow(), ++i) {
        CString no;
        no.Format(L"%d", i + 1);
        m_list.InsertItem(i, no);
        m_list.SetItemText(i, 1, q.getStringField(L"bartype"));
        m_list.SetItemText(i, 2, q.getStringField(L"barvalue"));
        m_list.SetItemText(i, 3, q.getStringField(L"barcode"));
    }
    q.finalize();
    return TRUE;
}
