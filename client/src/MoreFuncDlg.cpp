/*
 * Offers the further functions of one module in a small topmost list and opens the one clicked.
 * OnInitDialog fills the list from CVelMainBLL and keeps the function codes in m_codes by row
 * number; a click leads through OnRowClicked to OpenRow, which hands the code to the main window.
 * After a choice or a cancel the dialog is only hidden, so it can be shown again with its rows.
 */
#include "MoreFuncDlg.h"

#include "PluginMain.h"
#include "ShellUi.h"
#include "VelSubClassWnd.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"

#include <json/json.h>

CMoreFuncDlg::CMoreFuncDlg(CString strModule, CWnd* pParent)
    : CDialog(IDD, pParent), m_strModule(strModule), m_pMainWnd(pParent)
{
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CMoreFuncDlg::OnRowClicked);
}

DialogTemplate CMoreFuncDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 250, 400);
    t.inPixels = true;
    t.style = WS_POPUP | WS_BORDER;
    t.exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    return t;
}

BOOL CMoreFuncDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    SetWindowText(L"");
    CRect rc;
    GetClientRect(&rc);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER, CRect(5, 28, rc.Width() - 5, rc.Height() - 8),
                  this, IDC_LIST);
    m_list.InsertColumn(0, L"ICO", LVCFMT_LEFT, 0);
    m_list.InsertColumn(1, L"TEXT", LVCFMT_LEFT, 0);
    m_list.InsertColumn(2, L"CODE", LVCFMT_LEFT, 0);
    m_list.SetItemHeight(40);
    const Json::Value rows = CVelMainBLL::GetSubFuncsByStyles(m_strModule, 1);
    // Only what the operator may open is offered.
    const auto* main = dynamic_cast<CVelMainDlg*>(m_pMainWnd);
    if (rows.isArray())
        for (const Json::Value& r : rows) {
            if (main && !main->MayOpenFunction(CString(r["FuncCode"].asString().c_str()))) continue;
            const CString ico(r["SmallIco"].asString().c_str());
            const int i = m_list.InsertItem(m_nRows, L"");
            m_list.SetItemImage(i, 0, L"", L"\\" + ico);
            m_list.SetItemText(i, 1, L"  " + CString(r["FuncName"].asString().c_str()));
            // Codes and m_nRows grow together, and skipped functions add to neither, so a row
            // number always finds its own code.
            m_codes.push_back(CString(r["FuncCode"].asString().c_str()));
            m_list.SetItemText(i, 2, m_codes.back());
            ++m_nRows;
        }
    // With nothing to offer the window destroys itself during creation, so the creator must check
    // that it still exists.
    if (m_nRows == 0) {
        vel::client::ShowToolTip(m_pMainWnd, L"暂无更多功能！");
        DestroyWindow();
        return FALSE;
    }
    // The columns were inserted with width 0 and get their real widths here.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

void CMoreFuncDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive before the list is created.
    if (!m_list.IsWindow()) return;
    const int w = cx - 10;
    m_list.MoveWindow(5, 28, w, cy - 36);
    // For cx = 250, w is 240 and the columns get 48 and 188, leaving 4 pixels spare; the code
    // column stays at 0, out of sight.
    m_list.SetColumnWidth(0, static_cast<int>(w * 0.2));
    m_list.SetColumnWidth(1, static_cast<int>(w * 0.785));
    m_list.SetColumnWidth(2, 0);
}

CString CMoreFuncDlg::RowCode(int nRow) const { return nRow >= 0 && nRow < static_cast<int>(m_codes.size()) ? m_codes[static_cast<size_t>(nRow)] : CString(); }

void CMoreFuncDlg::OpenRow(int nRow)
{
    if (nRow < 0 || nRow >= m_nRows) return;
    // The local copy keeps the string alive for the call, which receives only a pointer to it.
    const CString code = RowCode(nRow);
    if (auto* main = dynamic_cast<CVelMainDlg*>(m_pMainWnd))
        main->OnPluginCommand(100, reinterpret_cast<INT_PTR>(code.GetString()), 0, 0, 0);
    ShowWindow(SW_HIDE);
}

LRESULT CMoreFuncDlg::OnRowClicked(WPARAM wParam, LPARAM)
{
    OpenRow(static_cast<int>(wParam));
    return 0;
}

void CMoreFuncDlg::OnCancel() { ShowWindow(SW_HIDE); }
