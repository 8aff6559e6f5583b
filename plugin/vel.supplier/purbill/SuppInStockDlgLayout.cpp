// Layout and painting of the purchase bill editor page.
#include "SuppInStockDlg.h"

#include "PurBillFrame.h"
#include "VelAccountEditDlg.h"

namespace {

const double kSlWidths[vel::purbill::COL_COUNT_ALL] = {0.06, 0.06, 0.2, 0, 0, 0.1, 0, 0.04, 0, 0, 0.14, 0,
                                                       0.07, 0.11, 0.1, 0.04, 0.04, 0.04, 0, 0, 0, 0, 0, 0};

void SlMove(CWnd* w, int x, int y, int cx, int cy)
{
    if (w && w->m_hWnd) w->MoveWindow(x, y, cx > 0 ? cx : 1, cy);
}

} // namespace

void CSuppInStockDlg::OnSize(UINT nType, int cx, int cy)
{
    CSuppPluginDlg::OnSize(nType, cx, cy);
    if (nType == SIZE_MINIMIZED || !m_pAccounts || !m_list.m_hWnd) return;
    const int W = cx, right = cx, bottom = cy;
    m_toolBar.MoveWindow(65, 12, W - 130, 40);
    m_nav.PreviousButton().MoveWindow(8, 12, 49, bottom - 27);
    m_nav.NextButton().MoveWindow(right - 57, 12, 49, bottom - 27);
    const int d = (W - 140) / 3;
    // Title, currency and rate, number.
    int y = 65;
    SlMove(&m_title, 85, y, 90, 30);
    SlMove(GetDlgItem(IDC_CUR_LABEL), 85 + d - 40, y + 6, 40, 18);
    SlMove(&m_currency, 85 + d, y + 2, d / 2 - 10, 24);
    SlMove(&m_exRate, 85 + d + d / 2, y + 5, 60, 20);
    SlMove(&m_exRateEdit, 85 + d + d / 2, y + 2, 60, 22);
    SlMove(&m_billNo, right - 85 - d, y + 2, d - 34, 28);
    SlMove(&m_textBtn, right - 85 - 30, y + 2, 28, 22);
    // Supplier, owed, date.
    y = 101;
    SlMove(GetDlgItem(IDC_SUPP_LABEL), 100, y + 3, 55, 18);
    SlMove(&m_supp, 155, y, d - 55, 23);
    SlMove(GetDlgItem(IDC_OWED_LABEL), 110 + d, y + 3, 40, 18);
    SlMove(&m_owed, 150 + d, y + 3, d - 150, 18);
    SlMove(GetDlgItem(IDC_DATE_LABEL), right - 85 - d + 20, y + 3, 40, 18);
    SlMove(&m_date, right - 85 - d + 60, y, d - 100, 23);
    SlMove(&m_dateBtn, right - 85 - 30, y, 28, 23);
    // The grid, with the edit panel over its lower part when it is open.
    const int gridTop = y + 33, gridBottom = bottom - 110;
    m_list.MoveWindow(65, gridTop, W - 130, gridBottom - gridTop);
    CRect lc;
    m_list.GetClientRect(&lc);
    const int lw = lc.Width() - 16;
    for (int c = 0; c < vel::purbill::COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(lw * kSlWidths[c]));
    m_addLine.MoveWindow((lc.Width() - 152) / 2, (lc.Height() - 53) / 2, 152, 53);
    if (m_panel.m_hWnd) {
        const int top = std::max(0, std::min(m_nPanelTop, gridBottom - gridTop - 170));
        m_panel.SetWindowPos(nullptr, 65 + (W - 130) / 4, gridTop + top, (W - 130) - (W - 130) / 4, 170,
                             SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // Bottom rows, four columns.
    const int col = (W - 180) / 4, x0 = 90;
    int by = bottom - 80;
    SlMove(GetDlgItem(IDC_RATE_LABEL), x0, by + 3, 80, 18);
    SlMove(&m_rate, x0 + 80, by, col - 90, 20);
    SlMove(GetDlgItem(IDC_DISC_LABEL), x0 + col, by + 3, 70, 18);
    SlMove(&m_discAmt, x0 + col + 70, by, col - 80, 20);
    SlMove(&m_paidLabel, x0 + 2 * col, by + 3, 70, 18);
    SlMove(&m_paid, x0 + 2 * col + 70, by, col - 105, 20);
    SlMove(&m_balBtn, x0 + 3 * col - 32, by, 24, 20);
    SlMove(&m_accBtn, x0 + 3 * col, by, col, 22);
    by += 24;
    SlMove(GetDlgItem(IDC_REMARK_LABEL), x0, by + 3, 70, 18);
    SlMove(&m_remark, x0 + 70, by, 2 * col - 80, 20);
    SlMove(GetDlgItem(IDC_USER_LABEL), x0 + 2 * col, by + 3, 70, 18);
    SlMove(&m_user, x0 + 2 * col + 70, by, col - 80, 20);
    SlMove(GetDlgItem(IDC_FEE_LABEL), x0 + 3 * col, by + 3, 60, 18);
    SlMove(&m_feeBtn, x0 + 3 * col + 60, by, col - 60, 20);
    by += 24;
    SlMove(GetDlgItem(IDC_ADDR_LABEL), x0, by + 3, 70, 18);
    SlMove(&m_addr, x0 + 70, by, 2 * col - 80, 20);
    Invalidate(FALSE);
}

void CSuppInStockDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    vel::purbill::DrawBillSheet(dc, rc, m_fontTotals, m_strTotalCount, m_strTotalAmount, {0.32, 0.44, 0.7, 0.84});
}
