// Layout and painting of the sale-bill editor page.
#include "SaleBillDlg.h"

#include <algorithm>

#include "BillPage.h"
#include "BillSheet.h"
#include "MemDC.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "salebill/CustAccountEditDlg.h"
#include "salebill/VelBillEditDLg.h"

namespace {

// Shares of the list width, matched to the columns by position, so a column added in the middle of
// the enum needs its entry at the same place here. The shares that are not zero add up to 0.998;
// widening one means taking from another.
const double kSblWidths[vel::saleeditor::COL_COUNT_ALL] = {0.058, 0.06, 0.2, 0,    0,    0.1,  0, 0.04, 0,
                                                           0,     0.14, 0,   0.07, 0.11, 0.1,  0.04, 0.04, 0.04,
                                                           0,     0,    0,   0,    0,    0,    0,    0};

// Skips a control that is null or has no window yet, so OnSize can name controls a page may lack.
// Widths come from subtractions and turn negative in a narrow window, hence the floor of 1;
// heights are passed on as they are.
void SblMove(CWnd* w, int x, int y, int cx, int cy)
{
    if (w && w->m_hWnd) w->MoveWindow(x, y, cx > 0 ? cx : 1, cy);
}

} // namespace

void CSaleBillDlg::OnSize(UINT nType, int cx, int cy)
{
    CCustPluginDlg::OnSize(nType, cx, cy);
    // WM_SIZE can arrive while the dialog is still being created, before the list has its window,
    // and a minimized window has no useful size. Both leave the layout alone.
    if (nType == SIZE_MINIMIZED || !m_pAccounts || !m_list.m_hWnd) return;
    const int W = cx, left = 0, top = 0, right = cx, bottom = cy;
    m_toolBar.MoveWindow(left + 65, top + 12, W - 130, 40);
    m_nav.PreviousButton().MoveWindow(left + 8, top + 12, 49, bottom - 27);
    m_nav.NextButton().MoveWindow(right - 57, top + 12, 49, bottom - 27);
    // The head rows have three groups of width d: at W = 1000, (1000 - 140) / 3 gives 286. The
    // first two groups are placed from the left edge and the third from the right, so the pixels
    // lost in the division fall in the gap between them.
    const int d = (W - 140) / 3;
    // First row: title, currency, rate, number.
    int y = top + 65;
    SblMove(&m_title, left + 85, y, 80, 26);
    SblMove(GetDlgItem(2113), left + 85 + d - 40, y + 4, 40, 18);
    SblMove(&m_currency, left + 85 + d, y, d / 2 - 10, 24);
    SblMove(&m_exRate, left + 85 + d + d / 2, y + 3, 60, 20);
    SblMove(&m_exRateEdit, left + 85 + d + d / 2, y, 60, 20);
    SblMove(&m_billNo, right - 85 - d, y + 2, d - 34, 24);
    SblMove(&m_textBtn, right - 85 - 30, y, 28, 20);
    // Second row: customer, owed, date.
    y = top + 97;
    SblMove(GetDlgItem(2101), left + 100, y + 3, 40, 18);
    SblMove(&m_cust, left + 140, y, d - 40, 23);
    SblMove(GetDlgItem(2103), left + 100 + d + 10, y + 3, 40, 18);
    SblMove(&m_owed, left + 150 + d + 10, y + 3, d - 150, 18);
    SblMove(GetDlgItem(2104), right - 85 - d + 20, y + 3, 40, 18);
    SblMove(&m_date, right - 85 - d + 60, y, d - 100, 23);
    SblMove(&m_dateBtn, right - 85 - 30, y, 28, 23);
    // The list.
    const int listTop = y + 33, listBottom = bottom - 110;
    // The list takes the height left between the head and the bottom rows: in a client area 600
    // high it runs from 130 to 490. Its client rectangle is read only after this move, since the
    // column widths depend on it.
    m_list.MoveWindow(left + 65, listTop, W - 130, listBottom - listTop);
    CRect lc;
    m_list.GetClientRect(&lc);
    const int lw = lc.Width() - 16;
    // The rate ("100.00%") shows whole in the smallest main window too.
    const std::vector<int> widths = vel::billedit::GridColumnWidths(
        m_list, kSblWidths, vel::saleeditor::COL_COUNT_ALL, lw, vel::saleeditor::COL_NAME, {{vel::saleeditor::COL_DISCRATE, L"100.00%"}});
    for (int c = 0; c < vel::saleeditor::COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, widths[c]);
    // Centred in the list's client area, so the coordinates are the list's, not the dialog's.
    m_addLine.MoveWindow((lc.Width() - 152) / 2, (lc.Height() - 53) / 2, 152, 53);
    // Bottom rows in four columns.
    const int col = (W - 180) / 4, x0 = left + 90, rowH = 22;
    const bool clinic = m_strIndustry == L"ZHY";
    int by = bottom - 84;
    // The rate keeps six decimals ("100.000000"): its label gives it room.
    SblMove(GetDlgItem(2108), x0, by + 3, 62, 18);
    SblMove(&m_rate, x0 + 62, by, col - 92, 20);
    SblMove(GetDlgItem(2109), x0 + col - 28, by + 3, 14, 18);
    SblMove(GetDlgItem(2110), x0 + col, by + 3, 70, 18);
    SblMove(&m_discAmt, x0 + col + 70, by, col - 80, 20);
    SblMove(GetDlgItem(2102), x0 + 2 * col, by + 3, 70, 18);
    SblMove(&m_received, x0 + 2 * col + 70, by, col - 105, 20);
    SblMove(&m_balBtn, x0 + 3 * col - 32, by, 24, 20);
    SblMove(GetDlgItem(2114), x0 + 3 * col, by + 3, 40, 18);
    // The account text ("收款账户：现金（默认）") runs on to the sheet's inner
    // edge, so the smallest main window shows it whole.
    SblMove(&m_accBtn, x0 + 3 * col + 40, by, std::max(col - 40, right - 72 - (x0 + 3 * col + 40)), 20);
    by += rowH;
    SblMove(GetDlgItem(2105), x0, by + 3, 70, 18);
    SblMove(&m_remark, x0 + 70, by, 2 * col - 80, 20);
    SblMove(GetDlgItem(2107), x0 + 2 * col, by + 3, 70, 18);
    SblMove(&m_user, x0 + 2 * col + 70, by, col - 80, 20);
    SblMove(GetDlgItem(2215), x0 + 3 * col, by + 3, 40, 18);
    SblMove(&m_feeBtn, x0 + 3 * col + 40, by, col - 120, 20);
    SblMove(&m_info, x0 + 4 * col - 75, by, 72, 20);
    by += rowH;
    // The last row differs by industry: ZHY has doses and doctor, the others have a double-width
    // address and then doses. This only places the controls; showing or hiding them is not done
    // here.
    if (clinic) {
        SblMove(GetDlgItem(2111), x0, by + 3, 70, 18);
        SblMove(&m_doses, x0 + 70, by, col - 80, 20);
        SblMove(GetDlgItem(2112), x0 + col, by + 3, 70, 18);
        SblMove(&m_doctor, x0 + col + 70, by, col - 80, 20);
    } else {
        SblMove(GetDlgItem(2106), x0, by + 3, 70, 18);
        SblMove(&m_addr, x0 + 70, by, 2 * col - 80, 20);
        SblMove(GetDlgItem(2111), x0 + 2 * col, by + 3, 70, 18);
        SblMove(&m_doses, x0 + 2 * col + 70, by, col - 80, 20);
    }
    // Sent, not posted, and after the list has moved, so an open line editor is handled against
    // the new list geometry before this method returns.
    if (m_pEditor && m_panel.m_hWnd && m_panel.IsWindowVisible()) SendMessage(MSG_HEIGHT, 0, 0);
    // No background erase is asked for, because OnPaint redraws the client area through a memory
    // DC and an erase would only add flicker.
    Invalidate(FALSE);
}

void CSaleBillDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Declared after dc and therefore destroyed before it, while the paint DC is still valid.
    // Later drawing covers earlier: the sheet first, then the stamp, then the totals.
    CMemDC mem(&dc, rc);
    vel::billedit::DrawSheet(mem, rc, 65);
    // The stamp: draft, owing or paid.
    if (m_strIndustry != L"ZHY") {
        const CRect stamp = StampRect();
        static const wchar_t* const kStampText[] = {L"草稿", L"欠款", L"已付"};
        static const COLORREF kStampColour[] = {RGB(150, 150, 150), RGB(201, 93, 55), RGB(30, 131, 53)};
        // The modulo keeps large values inside the three entries, but a negative value would stay
        // negative, so m_nStamp has to be zero or more. Texts and colours share this index and
        // must keep the same order.
        const COLORREF c = kStampColour[m_nStamp % 3];
        CPen pen(PS_SOLID, 2, c);
        CPen* op = mem.SelectObject(&pen);
        mem.SelectStockObject(NULL_BRUSH);
        mem.RoundRect(CRect(stamp.left + 8, stamp.top + 12, stamp.right - 8, stamp.bottom - 12), CPoint(8, 8));
        // The old pen goes back before the local one is destroyed, as GDI does not delete an
        // object that is still selected.
        mem.SelectObject(op);
        CFont* of = mem.SelectObject(&m_fontBillNo);
        mem.SetBkMode(TRANSPARENT);
        mem.SetTextColor(c);
        CRect tr = stamp;
        mem.DrawText(kStampText[m_nStamp % 3], -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        mem.SelectObject(of);
    }
    // The totals row; its sums are cut at their places rather than shortened.
    vel::billedit::DrawTotals(mem, vel::billedit::TotalsBand(rc, 65), rc.Width() - 16, m_fontBillNo, m_strTotalCount,
                              m_strTotalAmount, {0.32, 0.44, 0.7, 0.84}, true);
}
