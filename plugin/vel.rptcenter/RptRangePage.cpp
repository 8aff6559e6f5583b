/*
 * Builds and runs a report page: a title, a row with the dates and a query button, and a list with
 * a totals line. The dialog template is made in memory, while the date pickers and the list are
 * created in OnInitDialog, which finishes by calling OnSize so that the first layout takes the
 * same path as later ones. Commands from the main dialog arrive as a window message and end in an
 * export, a notice or the emptying of the list.
 */
#include "RptRangePage.h"

#include "DBAdapter.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "RptCenterApp.h"
#include "RptCenterBLL.h"
#include "RptCenterMainDlg.h"
#include "Util.h"

#include <algorithm>

CRptRangePage::CRptRangePage(UINT nIDD, const wchar_t* szTitle, int nTopHeight, bool bRange, const wchar_t* szQuery,
                             const wchar_t* szPrintPriv)
    : CDialog(nIDD), m_strTitle(szTitle), m_strQuery(szQuery), m_szPrintPriv(szPrintPriv), m_nTopHeight(nTopHeight),
      m_bRange(bRange)
{
    MapMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, &CRptRangePage::OnPageCommand);
    MapCommand(IDC_QUERY, &CRptRangePage::OnBnClickedQuery);
}

DialogTemplate CRptRangePage::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 800, 500);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.items.push_back({L"STATIC", m_strTitle, IDC_TITLE, CRect(10, 6, 400, 28), WS_CHILD | WS_VISIBLE});
    if (m_bRange)
        t.items.push_back({L"STATIC", L"日期范围", IDC_DATE_LABEL, CRect(0, kRowTop, 60, kRowTop + kRowHeight),
                           WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE});
    // Made even without a range, only hidden, because OnInitDialog subclasses it and PlaceDates
    // moves it in both cases.
    t.items.push_back({L"STATIC", L"至", IDC_TO_LABEL, CRect(0, kRowTop, 18, kRowTop + kRowHeight),
                       static_cast<DWORD>(WS_CHILD | (m_bRange ? WS_VISIBLE : 0) | SS_CENTERIMAGE | SS_CENTER)});
    t.items.push_back({L"BUTTON", m_strQuery, IDC_QUERY, CRect(0, kRowTop, 80, kRowTop + kRowHeight),
                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW});
    AddItems(t);
    return t;
}

BOOL CRptRangePage::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetTextFont(CVelRptCenterApp::Get().TitleFont());
    if (m_bRange) m_lblDate.SubclassDlgItem(IDC_DATE_LABEL, this);
    m_lblTo.SubclassDlgItem(IDC_TO_LABEL, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);

    const COleDateTime now = COleDateTime::GetCurrentTime();
    // Without a range this picker is hidden but still created, since the code below sets its
    // format and time regardless.
    m_from.Create(WS_CHILD | (m_bRange ? WS_VISIBLE : 0) | WS_TABSTOP, CRect(0, kRowTop, 100, kRowTop + kRowHeight),
                  this, IDC_FROM);
    m_to.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, kRowTop, 100, kRowTop + kRowHeight), this, IDC_TO);
    m_from.SetFormat(L"yyyy-MM-dd");
    m_to.SetFormat(L"yyyy-MM-dd");
    // The range starts as the month to date: opened on 17 May, it runs from 1 May to 17 May.
    m_from.SetTime(COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0));
    m_to.SetTime(now);

    // With LVS_OWNERDATA the list keeps only a row count and asks its parent for the texts as it
    // draws.
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, CRect(0, ListTop(), 800, 470), this,
                  IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    const std::vector<Column>& cols = Columns();
    // Width 0 is a placeholder; ApplyWidths gives the real widths once the list has its size.
    for (size_t c = 0; c < cols.size(); ++c) m_list.InsertColumn(static_cast<int>(c), cols[c].title, cols[c].format, 0);
    m_list.SetItemHeight(35);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    InitControls();

    CRect rc;
    GetClientRect(&rc);
    // Comes last because OnSize returns early while the list has no window, and the controls from
    // InitControls must exist before they are placed.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

BOOL CRptRangePage::PreTranslateMessage(MSG* pMsg)
{
    // Both keys are swallowed here: CDialog would turn them into OK and Cancel, which by default
    // end the dialog.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        if (pMsg->wParam == VK_RETURN) OnBnClickedQuery();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// x is the left edge on entry and the next free position on return. From x = 10 with widths 60,
// 100 and 100, the controls start at 10, 74, 176 and 196, and x becomes 302.
void CRptRangePage::PlaceDates(int& x, int nLabelWidth, int nFromWidth, int nToWidth)
{
    m_lblDate.MoveWindow(x, kRowTop, nLabelWidth, kRowHeight);
    x += nLabelWidth + 4;
    m_from.MoveWindow(x, kRowTop, nFromWidth, kRowHeight);
    x += nFromWidth + 2;
    m_lblTo.MoveWindow(x, kRowTop, 18, kRowHeight);
    x += 20;
    m_to.MoveWindow(x, kRowTop, nToWidth, kRowHeight);
    x += nToWidth + 6;
}

void CRptRangePage::PlaceQuery(int& x, int nWidth)
{
    m_btnQuery.MoveWindow(x, kRowTop, nWidth, kRowHeight);
    x += nWidth + 6;
}

void CRptRangePage::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.GetSafeHwnd() || nType == SIZE_MINIMIZED) return;
    int x = 10;
    LayoutRow(x);
    // The clamp keeps the height from going negative when the page is shorter than the space kept
    // above and below the list.
    m_list.MoveWindow(0, ListTop(), cx, std::max(0, cy - ListTop() - ListBottomGap()));
    ApplyWidths();
    Invalidate(FALSE);
}

// Column widths are fractions of the list's client width, so this must follow the list's move. The
// cast rounds down: 0.15 of 790 gives 118.
void CRptRangePage::ApplyWidths()
{
    CRect rc;
    m_list.GetClientRect(&rc);
    const std::vector<Column>& cols = Columns();
    for (size_t c = 0; c < cols.size(); ++c)
        m_list.SetColumnWidth(static_cast<int>(c), static_cast<int>(rc.Width() * cols[c].width));
}

void CRptRangePage::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Declared after dc and so destroyed before it, while the target it was given still exists.
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CRptCenterBLL::PaintPageTop(mem, rc, m_nTopHeight);
}

CString CRptRangePage::DayText(CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

void CRptRangePage::SetTotals(const std::vector<Sum>& sums)
{
    const COLORREF text = RGB(60, 60, 60);
    m_list.ClearSumList();
    m_list.SetSumText(0, L"合计", text, 0, DT_CENTER);
    // A negative last means the sum stays in its own column: col 3 with last -1 is passed as 3 and
    // 3.
    for (const Sum& s : sums) m_list.SetSumText(s.col, s.text, text, s.last < 0 ? s.col : s.last, DT_RIGHT);
}

void CRptRangePage::NotReady(bool bPreview, const wchar_t* szPrivCode)
{
    if (bPreview)
        if (CPluginMain* host = CRptCenterBLL::HostOf(this))
            host->OnPluginCommand(106, reinterpret_cast<INT_PTR>(szPrivCode), 0, 0, 0);
    CRptCenterBLL::ToolTip(this, L"该功能正在开发中...");
    if (!CDBAdapter::GetInstance()->CheckPrivilege(szPrivCode))
        CRptCenterBLL::ToolTip(this, L"您没有权限，请联系管理员！");
}

void CRptRangePage::OnReportCommand(WPARAM nCmd)
{
    if (nCmd == CRptCenterMainDlg::CMD_EXPORT) Export();
    else if ((nCmd == CRptCenterMainDlg::CMD_PRINT || nCmd == CRptCenterMainDlg::CMD_PREVIEW) && m_szPrintPriv)
        NotReady(nCmd == CRptCenterMainDlg::CMD_PREVIEW, m_szPrintPriv);
}

LRESULT CRptRangePage::OnPageCommand(WPARAM wParam, LPARAM)
{
    // Handled before the parent check, so a hidden page drops its rows whether or not it has a
    // parent.
    if (wParam == CRptCenterMainDlg::CMD_HIDDEN) ReleaseRows();
    else if (GetParent()) OnReportCommand(wParam);
    return 0;
}

void CRptRangePage::ReleaseRows()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    m_list.Invalidate();
}
