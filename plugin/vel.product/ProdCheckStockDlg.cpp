/*
 * Turns scanned lines of product code and count into list rows and then writes the counts as
 * current stock. Enter in the edit queues the last line under a rising scan number and starts a
 * worker, which looks the code up, queues a record and posts MSG_SCANNED; the user-interface
 * thread turns queued records into rows. The queues and the window handle sit in a block shared
 * under one mutex, while the list and m_rowScan belong to the user-interface thread. Rows are
 * placed by scan number, and OnApplyCounts walks them in that order, one transaction per row.
 */
#include "ProdCheckStockDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "ProdUi.h"
#include "ProductBLL.h"
#include "SuperLog.h"
#include "Util.h"

#include <cmath>
#include <algorithm>
#include <cwchar>

using namespace vel::product;

namespace {

const wchar_t* const kCheckStockHeaders[CProdCheckStockDlg::COL_COUNT_ALL] = {
    L"行号", L"货品", L"货品", L"货品", L"类别", L"库存数量", L"盘点数量", L"盘点状态", L"ProdID", L"ProdITemID"};
// Shares of the client width, in COL_ order: at a width of 820 the name column gets 0.25 * 820 =
// 205 pixels. The two id columns have width 0 and stay out of sight, yet OnApplyCounts reads its
// ids from them.
const double kCheckStockWidths[CProdCheckStockDlg::COL_COUNT_ALL] = {0.05, 0.06, 0.25, 0,    0.15,
                                                                   0.15, 0.14, 0.15, 0, 0};
const wchar_t kCheckStockUnknown[] = L"无该条码货品";
// A counted quantity that is no number is shown but never applied.
const wchar_t kCheckStockBadCount[] = L"盘点数量无效";
const COLORREF kCheckStockOrange = 0x99CCFF;
const COLORREF kCheckStockDiffers = 0xC5EDD6;

// The whole text is one finite number (blanks around it allowed).
bool CheckStockNumber(const CString& strText, double& dValue)
{
    CString t = strText;
    t.Trim();
    if (t.IsEmpty()) return false;
    wchar_t* end = nullptr;
    // wcstod stops at the first character it cannot use, so "12" ends on the terminator and passes
    // while "12a" ends on the a and fails. Overflowing input such as "1e999" comes back infinite
    // and is refused by isfinite.
    dValue = std::wcstod(t.GetString(), &end);
    return end && *end == 0 && std::isfinite(dValue);
}

} // namespace

CProdCheckStockDlg::CProdCheckStockDlg(CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"扫描条码盘点库存", CSize(820, 560), false)
{
    AddItem(L"STATIC", L"光标定位到下面的输入框后，接受盘点数据，然后点击确定", IDC_HINT, CRect(15, 40, 600, 62),
            SS_CENTERIMAGE);
    AddItem(L"EDIT", L"", IDC_EDIT, CRect(15, 66, 805, 146),
            ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
    AddItem(L"BUTTON", L"确定", IDC_APPLY, CRect(615, 36, 705, 62), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"清空", IDC_CLEAR, CRect(715, 36, 805, 62), BS_OWNERDRAW | WS_TABSTOP);
    MapCommand(IDC_APPLY, &CProdCheckStockDlg::OnApplyCounts);
    MapCommand(IDC_CLEAR, &CProdCheckStockDlg::OnClear);
    MapMessage(MSG_SCANNED, &CProdCheckStockDlg::OnScannedProd);
}

CProdCheckStockDlg::~CProdCheckStockDlg()
{
    {
        // The inner block gives the lock back before WaitForThreads: a worker needs this lock to
        // finish, so waiting with it held would hang. The null handle and the empty queue make a
        // worker that starts late return at once.
        std::lock_guard<std::mutex> g(m_shared->lock);
        m_shared->hWnd = nullptr;
        m_shared->lines.clear();
    }
    // The workers use this object's queue: they end before its members go.
    // None of them waits for this thread, so this wait always ends.
    WaitForThreads();
}

BOOL CProdCheckStockDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_lblHint.SubclassDlgItem(IDC_HINT, this);
    m_edit.SubclassDlgItem(IDC_EDIT, this);
    m_edit.EnableMultline(1);
    m_btnApply.SubclassDlgItem(IDC_APPLY, this);
    m_btnApply.SetRedBtn(1);
    m_btnClear.SubclassDlgItem(IDC_CLEAR, this);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 152, 820, 555), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT_ALL; ++c) {
        const int fmt = c == COL_NO ? LVCFMT_CENTER : (c == COL_STOCK || c == COL_COUNTED || c == COL_STATE) ? LVCFMT_RIGHT
                                                                                                        : LVCFMT_LEFT;
        m_list.InsertColumn(c, kCheckStockHeaders[c], fmt, 0);
    }
    m_list.SetItemHeight(32);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetShowProdPic(COL_PIC, 1);
    {
        std::lock_guard<std::mutex> g(m_shared->lock);
        m_shared->hWnd = m_hWnd;
    }

    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    CenterWindow();
    m_edit.SetFocus();
    return FALSE;
}

void CProdCheckStockDlg::OnDestroy()
{
    {
        // Workers finishing now keep their rows to themselves.
        std::lock_guard<std::mutex> g(m_shared->lock);
        m_shared->hWnd = nullptr;
        m_shared->lines.clear();
        m_shared->records.clear();
    }
    CProdModalDlg::OnDestroy();
}

void CProdCheckStockDlg::Layout(int cx, int cy)
{
    // WM_SIZE can arrive before OnInitDialog has made the list; OnInitDialog calls Layout itself
    // afterwards.
    if (!m_list.m_hWnd) return;
    m_lblHint.MoveWindow(15, 40, std::max(0, cx - 235), 22);
    m_btnApply.MoveWindow(cx - 205, 36, 90, 26);
    m_btnClear.MoveWindow(cx - 105, 36, 90, 26);
    m_edit.MoveWindow(15, 66, std::max(0, cx - 30), 80);
    m_list.MoveWindow(0, 152, cx, std::max(0, cy - 157));
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * kCheckStockWidths[c]));
}

void CProdCheckStockDlg::OnSize(UINT nType, int cx, int cy)
{
    CProdModalDlg::OnSize(nType, cx, cy);
    Layout(cx, cy);
}

BOOL CProdCheckStockDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // Swallowed here, Escape cannot reach the dialog's default handling as a cancel and drop
        // the rows counted so far.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_RETURN && pMsg->hwnd == m_edit.m_hWnd) {
            // Read before the edit breaks the line, then the line break.
            OnScanLine();
            m_edit.ReplaceSel(L"\r\n", TRUE);
            // Taken as handled, the key makes no WM_CHAR, so the edit does not add a second line
            // break.
            return TRUE;
        }
        if (pMsg->wParam == VK_TAB) {
            // A collector separating code and count with Tab gives the same
            // line as with a blank, and Tab never moves the focus here.
            if (::GetFocus() == m_edit.m_hWnd) m_edit.ReplaceSel(L" ", TRUE);
            return TRUE;
        }
    }
    return CProdModalDlg::PreTranslateMessage(pMsg);
}

void CProdCheckStockDlg::OnScanLine()
{
    CString text;
    m_edit.GetWindowText(text);
    text.Replace(L"\r\n", L"\n");
    // For "A1 5\nB2 3" the break is at 4 and Mid(5) gives "B2 3"; without a break ReverseFind
    // gives -1 and the whole text is the line. The last line counts, wherever the caret stands.
    const int at = text.ReverseFind(L'\n');
    const CString line = at < 0 ? text : text.Mid(at + 1);
    {
        std::lock_guard<std::mutex> g(m_shared->lock);
        // Queued before the thread starts, so the worker finds it. Counting up first makes 1 the
        // lowest number and leaves 0 to mean no place in AddRecord.
        m_shared->lines.emplace_back(++m_nNextScan, line);
    }
    if (!StartThread(RUN_LOOKUP)) {
        std::lock_guard<std::mutex> g(m_shared->lock);
        if (!m_shared->lines.empty()) m_shared->lines.pop_back();
        CSuperLog::WriteLog(L"CProdCheckStockDlg::OnScanLine() no thread: " + line, 1, true);
    }
}

CString CProdCheckStockDlg::LookupLine(const CString& strLine)
{
    CString line = strLine;
    line.Trim();
    if (line.IsEmpty()) return CString();
    const int blank = line.Find(L' ');
    // The first blank parts code from count: "A1 5" gives "A1" and "5". What follows it belongs to
    // the count, so "A1 5 x" keeps "5 x", which CheckStockNumber refuses later.
    if (blank <= 0) return CString(); // a bare code counts nothing
    CString code = line.Left(blank), count = line.Mid(blank + 1);
    code.Trim();
    count.Trim();
    if (code.IsEmpty()) return CString();
    CString record;
    // The worker and the user-interface thread share the connection: the
    // query and the reading of its row follow each other undisturbed.
    auto hold = CDBAdapter::GetInstance()->Lock();
    // bll and q are declared after hold and so destroyed before it, also when an exception leaves
    // here: the connection stays locked until the query is gone.
    CProductBLL bll;
    CppSQLite3Query q = bll.GetProdByCode(code);
    if (q.numFields() > 0 && !q.eof()) {
        auto f = [&](const wchar_t* name) { return q.getStringField(name, L""); };
        // The order is what AddRecord indexes: 0 code, 1 product id, 2 item id, 7 stock, 8 count,
        // 9 picture. The temporary strings live until Format returns, so their pointers hold.
        record.Format(L"%s|%s|%s|%s|%s|%s|%s|%s|%s|%s", f(L"ProdCode").GetString(), f(L"ProdID").GetString(),
                      f(L"ProdItemID").GetString(), f(L"ProdName").GetString(), f(L"SKUVal").GetString(),
                      f(L"ProdTypeFullName").GetString(), f(L"UnitName").GetString(), f(L"CurStock").GetString(),
                      count.GetString(), f(L"Img").GetString());
    } else {
        // Just the code is filled; the empty product id in field 1 is what marks an unknown code
        // for AddRecord.
        record.Format(L"%s|||||||||", code.GetString());
    }
    q.finalize();
    return record;
}

void CProdCheckStockDlg::Run(int nThreadType)
{
    if (nThreadType != RUN_LOOKUP) return;
    // This copy keeps the shared block alive for the whole run.
    const std::shared_ptr<Shared> shared = m_shared;
    CString line;
    unsigned long long scan = 0;
    {
        std::lock_guard<std::mutex> g(shared->lock);
        if (shared->lines.empty() || !shared->hWnd) return;
        scan = shared->lines.front().first;
        line = shared->lines.front().second;
        shared->lines.pop_front();
    }
    CSuperLog::WriteLog(line, 1, true);
    CString record;
    try {
        record = LookupLine(line);
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"CProdCheckStockDlg::Run() ERR:") + e.errorMessage(), 1, true);
        return;
    } catch (std::exception&) {
        CSuperLog::WriteLog(L"CProdCheckStockDlg::Run() ERROR!", 1, true);
        return;
    }
    if (record.IsEmpty()) return;
    // The row goes into the queue and the window is only told: the worker
    // never waits for the user-interface thread. Under the lock the window
    // cannot go away between the look and the post.
    std::lock_guard<std::mutex> g(shared->lock);
    if (!shared->hWnd) return;
    shared->records.emplace_back(scan, record);
    ::PostMessage(shared->hWnd, MSG_SCANNED, 0, kFromWorkers);
}

LRESULT CProdCheckStockDlg::OnScannedProd(WPARAM wParam, LPARAM lParam)
{
    if (wParam) {
        AddRecord(reinterpret_cast<const wchar_t*>(wParam));
        return 0;
    }
    if (lParam != kFromWorkers) return 0;
    std::deque<std::pair<unsigned long long, CString>> records;
    {
        std::lock_guard<std::mutex> g(m_shared->lock);
        // Swapping empties the queue in one step, so workers are not held up while the rows are
        // built. One message may take several records, and a later one then finds none.
        records.swap(m_shared->records);
    }
    for (const auto& [scan, r] : records) AddRecord(r, scan);
    if (!records.empty()) m_list.Invalidate();
    return 0;
}

void CProdCheckStockDlg::AddRecord(const CString& strRecord, unsigned long long nScan)
{
    CStringArray f;
    CUtil::splitString(strRecord, '|', f);
    if (f.GetSize() < 2) return;
    while (f.GetSize() < 10) f.Add(CString());
    // A fresh number is higher than those of the rows present, so the record lands at the end.
    if (nScan == 0) nScan = ++m_nNextScan;
    // The row goes where its line was scanned, whenever its lookup ended.
    const auto at = std::upper_bound(m_rowScan.begin(), m_rowScan.end(), nScan);
    // With rows of scans 1, 3 and 4, scan 2 finds its place at index 1; m_rowScan becomes 1, 2, 3,
    // 4 and the rows below are renumbered. List and m_rowScan must change together, as index i
    // means the same row in both.
    const int row = static_cast<int>(at - m_rowScan.begin());
    m_rowScan.insert(at, nScan);
    CString no;
    no.Format(L"%d", row + 1);
    m_list.InsertItem(row, no);
    m_list.SetItemText(row, COL_NO, no);
    for (int r = row + 1; r < m_list.GetItemCount(); ++r) {
        no.Format(L"%d", r + 1);
        m_list.SetItemText(r, COL_NO, no);
    }
    // An unknown code keeps COL_PROD empty, which lets OnApplyCounts remove the row without
    // touching stock.
    if (f[1].IsEmpty()) {
        m_list.SetItemText(row, COL_PROP, f[0]);
        m_list.SetItemText(row, COL_STATE, kCheckStockUnknown);
        m_list.SetColSpan(row, COL_NAME, COL_PROP);
        m_list.SetItemColor(row, kCheckStockOrange, static_cast<COLORREF>(-1));
        return;
    }
    const int dot = CUtil::GetCountDecimalDot();
    if (!m_pictures) m_pictures = std::make_unique<PictureFolder>();
    m_list.SetItemImage(row, COL_PIC, L"", m_pictures->PictureOf(f[9]));
    m_list.SetItemText(row, COL_NAME, f[3]);
    const CString sku = f[4].IsEmpty() ? CString() : CUtil::GetProdSKUValSpeed(f[4]);
    m_list.SetItemText(row, COL_PROP, sku.IsEmpty() ? f[0] : sku + L" " + f[0]);
    m_list.SetColSpan(row, COL_NAME, COL_PROP);
    m_list.SetItemText(row, COL_TYPE, f[5]);
    m_list.SetItemText(row, COL_STOCK, f[7] + L" " + f[6]);
    m_list.SetItemText(row, COL_COUNTED, f[8]);
    m_list.SetItemText(row, COL_PROD, f[1]);
    m_list.SetItemText(row, COL_ITEM, f[2]);
    double counted = 0;
    if (!CheckStockNumber(f[8], counted)) {
        m_list.SetItemText(row, COL_STATE, kCheckStockBadCount);
        m_list.SetItemColor(row, kCheckStockOrange, static_cast<COLORREF>(-1));
        return;
    }
    const double stock = std::wcstod(f[7].GetString(), nullptr);
    // The state is the difference: counted 8 with stock 10 gives -2. An empty stock text has been
    // read as 0.
    m_list.SetItemText(row, COL_STATE, CUtil::GetFormatString(counted - stock, dot));
    // Compared as formatted text with 2 as digit count, so tiny binary differences do not colour a
    // row.
    if (CUtil::GetFormatString(counted, 2) != CUtil::GetFormatString(stock, 2))
        m_list.SetItemColor(row, kCheckStockDiffers, static_cast<COLORREF>(-1));
}

void CProdCheckStockDlg::ResetEdit()
{
    m_edit.SetWindowText(L"");
    m_edit.SetFocus();
    m_edit.SetSel(0, 0);
}

void CProdCheckStockDlg::OnApplyCounts()
{
    if (m_list.GetItemCount() == 0) {
        ToolTip(this, L"请先用盘点枪扫描货品盘点，然后进行库存更新！");
        return;
    }
    int left = 0;
    {
        WaitCursor wait;
        CProductBLL bll;
        // Rows that could not be applied stay in the list for the user.
        // The rows stand in scan order: a code counted twice ends at its
        // last count, as a count scanned again corrects the one before
        // (the counts of one code are not summed).
        for (int row = 0; row < m_list.GetItemCount();) {
            const CString prod = m_list.GetItemText(row, COL_PROD);
            double counted = 0;
            bool applied = prod.IsEmpty();
            if (!applied && CheckStockNumber(m_list.GetItemText(row, COL_COUNTED), counted)) {
                const CString item = m_list.GetItemText(row, COL_ITEM);
                // Each row has its own transaction: one that fails leaves the rows before it
                // stored.
                applied = vel::db::InTransaction([&] { return bll.SetProdCurStock(prod, item, 1, counted) != FALSE; });
            }
            if (applied) {
                m_list.DeleteItem(row);
                m_rowScan.erase(m_rowScan.begin() + row);
                // The next row has moved up to this index, so row is not advanced.
                continue;
            }
            ++left;
            CString no;
            no.Format(L"%d", row + 1);
            m_list.SetItemText(row, COL_NO, no);
            m_list.SetItemText(row, COL_STATE, m_list.GetItemText(row, COL_STATE) == kCheckStockBadCount
                                                   ? CString(kCheckStockBadCount)
                                                   : CString(L"库存更新失败"));
            m_list.SetItemColor(row, kCheckStockOrange, static_cast<COLORREF>(-1));
            ++row;
        }
    }
    ResetEdit();
    m_list.Invalidate();
    if (left == 0) {
        ToolTip(this, L"盘点完成，有效货品的库存已经更新！");
        return;
    }
    CString text;
    text.Format(L"有%d行货品的库存没有更新（盘点数量无效或保存失败），请核对后重新扫描！", left);
    Inform(this, text);
}

void CProdCheckStockDlg::OnClear()
{
    m_list.DeleteAllItems();
    // m_nNextScan runs on, so a line still being looked up keeps a number no later line shares.
    m_rowScan.clear();
    ResetEdit();
    m_list.Invalidate();
}
