// Layout and painting of the purchase bill editor page.
#include "SuppInStockDlg.h"

#include "PurBillFrame.h"
#include "VelAccountEditDlg.h"

namespace {

// Shares of the list width by column index, adding up to 1. A zero gives that column no share, and
// a new column needs its entry at the matching position.
const double kSlWidths[vel::purbill::COL_COUNT_ALL] = {0.06, 0.06, 0.2, 0, 0, 0.1, 0, 0.04, 0, 0, 0.14, 0,
                                                       0.07, 0.11, 0.1, 0.04, 0.04, 0.04, 0, 0, 0, 0, 0, 0};

using vel::purbill::MoveIfMade;

} // namespace

void CSuppInStockDlg::OnSize(UINT nType, int cx, int cy)
{
    CSuppPluginDlg::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before the child windows exist, and a minimized page has no useful size.
    if (nType == SIZE_MINIMIZED || !m_pAccounts || !m_list.m_hWnd) return;
    // The bar keeps 8 pixels clear of both step buttons: at cx = 1000 it spans 65 to 935, between
    // buttons ending at 57 and starting at 943.
    m_toolBar.MoveWindow(65, 12, cx - 130, 40);
    m_nav.PreviousButton().MoveWindow(8, 12, 49, cy - 27);
    m_nav.NextButton().MoveWindow(cx - 57, 12, 49, cy - 27);
    // The parts are matched by position, so their order has to follow the members of PageParts.
    const vel::purbill::PageParts parts{
        &m_title, GetDlgItem(IDC_CUR_LABEL), &m_currency, &m_exRate, &m_exRateEdit, &m_billNo, &m_textBtn,
        GetDlgItem(IDC_SUPP_LABEL), &m_supp, GetDlgItem(IDC_OWED_LABEL), &m_owed, GetDlgItem(IDC_DATE_LABEL), &m_date,
        &m_dateBtn, &m_list, &m_addLine, &m_panel, GetDlgItem(IDC_REMARK_LABEL), &m_remark, GetDlgItem(IDC_USER_LABEL),
        &m_user, GetDlgItem(IDC_ADDR_LABEL), &m_addr};
    const auto rows = vel::purbill::LayoutPage(parts, cx, cy, 90, kSlWidths, vel::purbill::COL_COUNT_ALL, m_nPanelTop);
    // The first lower row: rate, discounted amount, paid with its buttons; the fee beside the salesman.
    const int col = rows.col, x0 = rows.x0, by = rows.top;
    MoveIfMade(GetDlgItem(IDC_RATE_LABEL), x0, by + 3, 80, 18);
    MoveIfMade(&m_rate, x0 + 80, by, col - 90, 20);
    MoveIfMade(GetDlgItem(IDC_DISC_LABEL), x0 + col, by + 3, 70, 18);
    MoveIfMade(&m_discAmt, x0 + col + 70, by, col - 80, 20);
    MoveIfMade(&m_paidLabel, x0 + 2 * col, by + 3, 70, 18);
    // The width leaves room for the balance button: with x0 = 70 and col = 250, the edit ends at
    // 785, the button spans 788 to 812 and the account button starts at 820.
    MoveIfMade(&m_paid, x0 + 2 * col + 70, by, col - 105, 20);
    MoveIfMade(&m_balBtn, x0 + 3 * col - 32, by, 24, 20);
    MoveIfMade(&m_accBtn, x0 + 3 * col, by, col, 22);
    MoveIfMade(GetDlgItem(IDC_FEE_LABEL), x0 + 3 * col, by + 27, 60, 18);
    MoveIfMade(&m_feeBtn, x0 + 3 * col + 60, by + 24, col - 60, 20);
    // The totals are painted on the page itself from the client size, so a resize needs a repaint.
    Invalidate(FALSE);
}

void CSuppInStockDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    m_sheet.Draw(dc, rc, m_fontTotals, m_strTotalCount, m_strTotalAmount, {0.32, 0.44, 0.7, 0.84});
}
