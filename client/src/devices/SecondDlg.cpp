/*
 * Shows a borderless topmost window that turns through a folder's pictures and lists sale lines
 * received as JSON text. The slide show runs on three timers: 1 steps forward, 2 steps back, and
 * both hand over to 3, which repaints and arms 1 again for a full period. OnSaleLines empties the
 * list and totals and rebuilds them from each message it accepts. OnInitDialog loads the pictures
 * before the first layout, because the place of the next button depends on their number.
 */
#include "SecondDlg.h"

#include "FileSystem.h"
#include "JsonHelper.h"
#include "Util.h"

namespace {
// Lies in the WM_APP range, so it cannot collide with a system message.
constexpr UINT kShowAgain = 0x8000 + 0x293;
} // namespace

CSecondDlg::CSecondDlg(CString strFolder, CWnd* pParent) : CDialog(IDD, pParent), m_strFolder(strFolder)
{
    m_fontCaption.CreateFont(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"微软雅黑");
    m_nPeriod = static_cast<int>(
        std::wcstol(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SECONDSCREENTIME", L"60000").GetString(), nullptr, 10));
    // Text without a leading number parses to 0 and so falls back to one minute, as zero and
    // negative values do.
    if (m_nPeriod < 1) m_nPeriod = 60000;
    MapMessage(MSG_SALELINES, &CSecondDlg::OnSaleLines);
    MapMessage(kShowAgain, &CSecondDlg::OnShowAgain);
    MapCommand(IDC_PREV, &CSecondDlg::OnPrev);
    MapCommand(IDC_NEXT, &CSecondDlg::OnNext);
}

CSecondDlg::~CSecondDlg() { m_fontCaption.DeleteObject(); }

DialogTemplate CSecondDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"Brenmora";
    t.rect = CRect(0, 0, 1024, 768);
    t.inPixels = true;
    t.style = WS_POPUP;
    return t;
}

BOOL CSecondDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ModifyStyleEx(0, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    m_caption.Create(L"您已点的商品", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, IDC_CAPTION);
    m_caption.SetTextFont(&m_fontCaption);
    m_caption.SetTextColor(RGB(0, 0, 255));
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_SALELIST);
    const wchar_t* titles[] = {L"行号", L"货品", L"货品", L"数量", L"单价", L"金额"};
    // The width of 10 only holds the place; OnSize sets the real widths.
    for (int i = 0; i < 6; ++i)
        m_list.InsertColumn(i, titles[i], i >= 3 ? LVCFMT_RIGHT : i == 0 ? LVCFMT_CENTER : LVCFMT_LEFT, 10);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(35);
    m_list.SetSumShow(1, 24);
    const CString pics = L"\\images\\btn\\public\\";
    m_btnPrev.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 28, 26), this, IDC_PREV);
    m_btnPrev.SetBackgroundImage(pics + L"l_normal.png", pics + L"l_press.png", pics + L"l_down.png");
    m_btnNext.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 28, 26), this, IDC_NEXT);
    m_btnNext.SetBackgroundImage(pics + L"r_normal.png", pics + L"r_press.png", pics + L"r_down.png");
    LoadPictures();
    // Without pictures there is no slide show; the sale lines still show.
    if (m_nCount > 0) SetTimer(1, static_cast<UINT>(m_nPeriod), nullptr);
    CRect rc;
    GetClientRect(&rc);
    // The controls were created with placeholder rectangles, and OnSize returns early while the
    // buttons do not exist, so the layout is run by hand once everything is there.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

void CSecondDlg::LoadPictures()
{
    m_nCount = 0;
    CFileFind find;
    BOOL more = find.FindFile(CUtil::GetCurrentPath() + L"\\" + m_strFolder + L"\\*.png");
    while (more && m_nCount < MAX_PICTURES) {
        // FindFile only opens the search. FindNextFile must run before the getters, and its result
        // says whether another file follows this one, so the last file is still handled.
        more = find.FindNextFile();
        const CString name = find.GetFileName();
        if (find.IsDirectory() || name.IsEmpty() || name[0] == L'.') continue;
        // A picture that does not load leaves its slot empty.
        m_images[m_nCount].Load(find.GetFilePath(), CXIMAGE_FORMAT_PNG);
        ++m_nCount;
    }
    find.Close();
}

void CSecondDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive before OnInitDialog has created the buttons.
    if (!m_btnPrev.IsWindow() || IsIconic()) return;
    m_rcPicture = CRect(10, 10, cx - 310, cy - 10);
    m_btnPrev.MoveWindow(300, cy - 28, 28, 26);
    // The gap between the two buttons grows with the pictures: with 5 of them this one starts at
    // 345 + 90 = 435.
    m_btnNext.MoveWindow(345 + 18 * m_nCount, cy - 28, 28, 26);
    m_caption.MoveWindow(cx - 300, 30, 290, 20);
    m_list.MoveWindow(cx - 300, 55, 290, cy - 35 - 55);
    const double w = 290 - 16;
    // Shares of 274 pixels, cut to whole ones: 38, 95, 0, 41, 41 and 54. Column 2 gets no width of
    // its own.
    const double share[] = {0.14, 0.35, 0, 0.15, 0.15, 0.2};
    for (int i = 0; i < 6; ++i) m_list.SetColumnWidth(i, static_cast<int>(w * share[i]));
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
}

CSize CSecondDlg::FitPicture(int nWidth, int nHeight, int nRectWidth, int nRectHeight)
{
    if (nWidth <= 0 || nHeight <= 0) return CSize(0, 0);
    if (nWidth < nRectWidth && nHeight < nRectHeight) return CSize(nWidth, nHeight);
    int h = nHeight;
    int w = nWidth;
    // A 1000x800 picture in a 704x748 rectangle ends at 700x560. The width is worked out from the
    // original size each time, so rounding does not add up, and h > 5 stops the loop before the
    // height reaches zero.
    while ((w > nRectWidth || h > nRectHeight) && h > 5) {
        h -= 5;
        w = static_cast<int>(static_cast<double>(h) * nWidth / nHeight);
    }
    return CSize(w, h);
}

void CSecondDlg::DrawPicture(CDC* pDC)
{
    // The first picture stands in when the current slot is empty; if that one is not valid either,
    // the area stays white.
    CxImage* pic = &m_images[0];
    if (m_nCurrent < m_nCount && m_images[m_nCurrent].IsValid()) pic = &m_images[m_nCurrent];
    if (!pic->IsValid()) return;
    const CSize size = FitPicture(static_cast<int>(pic->GetWidth()), static_cast<int>(pic->GetHeight()),
                                  m_rcPicture.Width(), m_rcPicture.Height());
    const int x = m_rcPicture.left + (m_rcPicture.Width() - size.cx) / 2;
    const int y = m_rcPicture.top + (m_rcPicture.Height() - size.cy) / 2;
    pic->Draw(pDC->GetSafeHdc(), x, y, size.cx, size.cy, nullptr, true);
}

// The frame is composed in memory and copied in one go. OnEraseBkgnd erases nothing, so the white
// fill here is the only background.
void CSecondDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height());
    CBitmap* old = mem.SelectObject(&bmp);
    mem.FillSolidRect(rc, RGB(255, 255, 255));
    DrawPicture(&mem);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
    // bmp is destroyed before mem, and GDI does not delete a bitmap that is still selected into a
    // device context.
    mem.SelectObject(old);
}

// A Windows timer repeats until it is killed, so each step first kills its own.
void CSecondDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case 1:
        KillTimer(1);
        m_nPrevious = m_nCurrent;
        // Wraps round: three pictures run 0, 1, 2, 0.
        if (++m_nCurrent >= m_nCount) m_nCurrent = 0;
        SetTimer(3, 25, nullptr);
        break;
    case 2:
        KillTimer(2);
        m_nPrevious = m_nCurrent;
        // Stepping back stops at the first picture instead of wrapping to the last.
        if (--m_nCurrent < 0) m_nCurrent = 0;
        SetTimer(3, 10, nullptr);
        break;
    case 3:
        KillTimer(3);
        SetTimer(1, static_cast<UINT>(m_nPeriod), nullptr);
        InvalidateRect(nullptr, FALSE);
        break;
    default: break;
    }
    CDialog::OnTimer(nIDEvent);
}

void CSecondDlg::OnPrev() { SetTimer(2, 10, nullptr); }

// Setting timer 1 again replaces the running period, so the step comes after 10 ms and not at the
// end of the wait.
void CSecondDlg::OnNext() { SetTimer(1, 10, nullptr); }

// Returns 0 only for a foreign wParam. Empty or unreadable text still returns 1 and leaves the
// list cleared, so a sender can blank the display with it. The text behind lParam must stay valid
// until the call returns.
LRESULT CSecondDlg::OnSaleLines(WPARAM wParam, LPARAM lParam)
{
    if (wParam != SALELINES_WPARAM) return 0;
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    m_strCountTotal.Empty();
    m_strAmountTotal.Empty();
    const CString text = lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString();
    if (text.IsEmpty()) return 1;
    const Json::Value lines = CJsonHelper::ParseJsonData(text);
    if (!lines.isArray()) return 1;
    double count = 0, amount = 0;
    int row = 0;
    for (const Json::Value& e : lines) {
        // Only JSON strings are taken: a quantity sent as the number 2 shows blank and adds
        // nothing to the total.
        auto member = [&](const char* name) { return e[name].isString() ? CString(e[name].asString().c_str()) : CString(); };
        m_list.InsertItem(row, L"");
        m_list.SetColSpan(row, 1, 2);
        m_list.SetItemFont(row, 1, L"宋体", 13, 500, 0, 0);
        m_list.SetItemFont(row, 2, L"宋体", 11, 400, 0, 0);
        const CString qty = member("SaleItemCount"), lineAmount = member("SaleAmount");
        m_list.SetItemText(row, 1, member("SaleName"));
        m_list.SetItemText(row, 2, member("SaleProperty"));
        m_list.SetItemText(row, 3, qty);
        m_list.SetItemText(row, 4, member("SaleDisPrice"));
        m_list.SetItemText(row, 5, lineAmount);
        count += std::wcstod(qty.GetString(), nullptr);
        amount += std::wcstod(lineAmount.GetString(), nullptr);
        ++row;
    }
    const COLORREF grey = RGB(60, 60, 60);
    m_list.SetSumText(0, L"合计", grey, 0, DT_CENTER);
    m_strCountTotal = CUtil::GetFormatString(count, CUtil::GetCountDecimalDot(), 0);
    m_strAmountTotal = CUtil::GetFormatString(amount, 2, 0);
    m_list.SetSumText(3, m_strCountTotal, grey, 0, DT_RIGHT);
    m_list.SetSumText(5, m_strAmountTotal, grey, 0, DT_RIGHT);
    if (IsWindowVisible()) m_list.HideSumCtrl(0);
    return 1;
}

void CSecondDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    // The display stays on screen while the program runs.
    if (!bShow) PostMessage(kShowAgain, 0, 0);
}

LRESULT CSecondDlg::OnShowAgain(WPARAM, LPARAM)
{
    // Checked again because the window may have been destroyed or shown since the message was
    // posted. It comes back without taking the focus from the window in use.
    if (IsWindow() && !IsWindowVisible()) ShowWindow(SW_SHOWNOACTIVATE);
    return 0;
}
