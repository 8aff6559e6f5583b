/*
 * Draws and runs a borderless pop-up that shows one of three pages chosen by the public m_nKind:
 * short-cut cells, the telephone text, or the service offer with its chat rows. CreatePopup comes
 * first, then ShowAt places the window and shows it without activating it. OnPaint stores the item
 * rectangles in rcItem, HitItem reads them for OnMouseMove, and m_pHover carries the hit on to the
 * highlight and to OnLButtonUp. Hiding is delayed by TIMER_HIDE, which StartHideTimer and
 * OnMouseLeave start and which ShowAt and OnMouseMove cancel.
 */
#include "PopupShortCut.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "Process.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"

namespace {
const wchar_t kBack[] = L"\\mainframe\\skin\\mainBottom\\selected.png";
// The deployment's support numbers and address.
const wchar_t kMakerTel[] = L"400-000-0000";
const wchar_t kMakerQQ[] = L"800000000";
const wchar_t kPopupShortCutMakerSite[] = L"https://www.brenmora.example";
const int kMsgOpenFunc = 1224;
} // namespace

CPopupShortCut::CPopupShortCut()
{
    Item chat;
    chat.strName = kMakerQQ;
    chat.strCode.Format(L"%d", 0);
    chat.strThird = kMakerQQ;
    chat.strPicture = L"\\mainframe\\skin\\dialog\\qq_logo.png";
    m_chats.push_back(chat);
}

CPopupShortCut::~CPopupShortCut()
{
    // Destroyed here, while the members still exist, because destruction sends messages to this
    // object's handlers.
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CPopupShortCut::GetTemplate() const
{
    DialogTemplate t;
    // The height of 280 is provisional: ShowAt sets the real one.
    t.rect = CRect(0, 0, WIDTH, 280);
    t.inPixels = true;
    t.style = WS_POPUP;
    // Keeps the pop-up out of the taskbar and lets a click on it leave the active window as it is.
    t.exStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    return t;
}

BOOL CPopupShortCut::CreatePopup(CWnd* pMainWnd)
{
    m_pMainWnd = pMainWnd;
    // The dialog gets no parent, so the main window is kept in m_pMainWnd as the source of the
    // font and the target of the open message.
    return Create(IDD, nullptr);
}

BOOL CPopupShortCut::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The layered style must be set before the next call, which fails without it; 235 of 255 is
    // about 92 percent opaque.
    ModifyStyleEx(0, WS_EX_LAYERED);
    SetLayeredWindowAttributes(0, 235, LWA_ALPHA);
    return TRUE;
}

void CPopupShortCut::AddShortCut(CString strName, CString strCode, CString strThird, CString strPicture)
{
    m_shortCuts.push_back(Item{strName, strCode, strThird, strPicture, CRect()});
}

void CPopupShortCut::ShowAt(int nHeight, int x, int y)
{
    // Opens to the left of x, or to the right when that would cross 0. With x = 400 it spans 235
    // to 400; with x = 100 it spans 131 to 296, again 165 wide.
    CRect target = x - WIDTH < 0 ? CRect(x + 31, y, x + 196, y + nHeight) : CRect(x - WIDTH, y, x, y + nHeight);
    CRect now;
    GetWindowRect(&now);
    if (now != target || !IsWindowVisible()) {
        // Moved while hidden, so the pop-up does not appear to jump; ShowWindow below brings it
        // back.
        SetWindowPos(nullptr, target.left, target.top, target.Width(), target.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        Invalidate(FALSE);
    }
    // A hide still pending from an earlier leave would otherwise close the pop-up just after it is
    // shown.
    KillTimer(TIMER_HIDE);
    ShowWindow(SW_SHOWNA);
}

void CPopupShortCut::StartHideTimer() { SetTimer(TIMER_HIDE, HIDE_DELAY, nullptr); }

// Fills rows from the left and wraps when the next cell would reach the client's right edge. At
// width 165 the cells start at 5 and 85; a third would end at 240, so it goes to left 5, one row
// (87 pixels) down. The first cell is (5, 15, 80, 90), the third (5, 102, 80, 177).
std::vector<CRect> CPopupShortCut::LayoutCells(size_t nCount, int nClientWidth)
{
    std::vector<CRect> cells;
    int left = 5, row = 20;
    for (size_t i = 0; i < nCount; ++i) {
        if (i > 0) {
            left += 80;
            if (left + 75 >= nClientWidth) {
                left = 5;
                row += 87;
            }
        }
        cells.emplace_back(left, row - 5, left + 75, row + 70);
    }
    return cells;
}

// OnPaint fills the whole client area itself, so erasing first would only add flicker.
BOOL CPopupShortCut::OnEraseBkgnd(CDC*) { return TRUE; }

void CPopupShortCut::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    const HDC hdc = mem.GetSafeHdc();
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CVelImage* back = CVelImageMgr::GetInstance()->GetImage(kBack);
    if (back && back->IsValid()) back->Draw9grid(hdc, rc, CRect(5, 5, 5, 5));
    CFont* font = m_pMainWnd ? m_pMainWnd->GetFont() : nullptr;
    CFont* old = font ? mem.SelectObject(font) : nullptr;
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(60, 60, 60));
    if (m_nKind == 0) {
        const std::vector<CRect> cells = LayoutCells(m_shortCuts.size(), rc.Width());
        for (size_t i = 0; i < m_shortCuts.size(); ++i) {
            Item& it = m_shortCuts[i];
            // Hit testing depends on this: until a page has been painted its items have empty
            // rectangles and cannot be hit.
            it.rcItem = cells[i];
            if (&it == m_pHover && back && back->IsValid()) back->Draw9grid(hdc, it.rcItem, CRect(5, 5, 5, 5));
            if (CVelImage* img = CVelImageMgr::GetInstance()->GetImage(it.strPicture); img && img->IsValid())
                img->Draw(hdc, it.rcItem.left + 10, it.rcItem.top + 5, img->GetWidth(), img->GetHeight());
            CRect text = it.rcItem;
            mem.DrawText(it.strName, &text, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
    } else if (m_nKind == 1) {
        CString tel = kMakerTel;
        // The configured telephone replaces the built-in one only when the switch reads exactly 1.
        if (CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"1")
            tel = CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERTEL", kMakerTel);
        CRect a(35, 15, 155, 33), b(35, 38, 155, 56);
        mem.DrawText(CString(L"客服电话："), &a, DT_SINGLELINE | DT_END_ELLIPSIS);
        mem.DrawText(tel, &b, DT_SINGLELINE | DT_END_ELLIPSIS);
    } else if (m_nKind == 2) {
        // Created on the first paint of this page and kept for later ones.
        if (!m_fontBold.GetSafeHandle())
            m_fontBold.CreateFont(14, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
        CFont* prev = mem.SelectObject(&m_fontBold);
        CRect t1(0, 5, rc.Width(), 30), t2(0, 30, rc.Width(), 48), t3(0, 48, rc.Width(), 66);
        mem.DrawText(CString(L"上门服务 150元/次"), &t1, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        mem.SelectObject(prev);
        mem.DrawText(CString(L"安装、培训、数据初始化"), &t2, DT_CENTER | DT_SINGLELINE);
        mem.DrawText(CString(L"修改打印模板、硬件调试等"), &t3, DT_CENTER | DT_SINGLELINE);
        int g = 80;
        for (Item& it : m_chats) {
            // Rows are 30 pixels apart: the first covers 75 to 100, a second would cover 105 to
            // 130.
            it.rcItem = CRect(30, g - 5, 130, g + 20);
            if (&it == m_pHover && back && back->IsValid()) back->Draw9grid(hdc, it.rcItem, CRect(5, 5, 5, 5));
            mem.SetTextColor(&it == m_pHover ? RGB(14, 149, 217) : RGB(60, 60, 60));
            if (CVelImage* img = CVelImageMgr::GetInstance()->GetImage(it.strPicture); img && img->IsValid())
                img->Draw(hdc, 40, g, img->GetWidth(), img->GetHeight());
            CRect text(it.rcItem.left + 30, it.rcItem.top, it.rcItem.right, it.rcItem.bottom);
            mem.DrawText(CString(L"立即预约"), &text, DT_SINGLELINE | DT_VCENTER);
            g += 30;
        }
        CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
    }
    if (old) mem.SelectObject(old);
}

CPopupShortCut::Item* CPopupShortCut::HitItem(CPoint pt)
{
    // The telephone page (kind 1) has no items, so nothing on it can be hit.
    std::vector<Item>* list = m_nKind == 0 ? &m_shortCuts : (m_nKind == 2 ? &m_chats : nullptr);
    if (!list) return nullptr;
    for (Item& it : *list)
        if (it.rcItem.PtInRect(pt)) return &it;
    return nullptr;
}

void CPopupShortCut::OnMouseMove(UINT nFlags, CPoint point)
{
    // Reaching the pop-up within the 500 ms delay keeps it open.
    KillTimer(TIMER_HIDE);
    // A leave request is used up by the WM_MOUSELEAVE it produces, so it is made once per visit
    // and again after OnMouseLeave clears the flag.
    if (!m_bTracking) {
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&t);
        m_bTracking = 1;
    }
    Item* hit = HitItem(point);
    ::SetCursor(::LoadCursor(nullptr, hit ? IDC_HAND : IDC_ARROW));
    if (hit != m_pHover) {
        m_pHover = hit;
        Invalidate(FALSE);
    }
    CDialog::OnMouseMove(nFlags, point);
}

void CPopupShortCut::OnMouseLeave()
{
    SetTimer(TIMER_HIDE, HIDE_DELAY, nullptr);
    m_pHover = nullptr;
    m_bTracking = 0;
    Invalidate(FALSE);
}

void CPopupShortCut::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_pHover) {
        if (m_nKind == 0 && m_pMainWnd) {
            // A local copy keeps the text behind the WPARAM pointer alive until SendMessage
            // returns, whatever the receiver does to the items.
            const CString code = m_pHover->strCode;
            m_pMainWnd->SendMessage(kMsgOpenFunc, reinterpret_cast<WPARAM>(code.GetString()), 0);
        } else if (m_nKind == 2) {
            CString link;
            link.Format(L"tencent://message/?uin=%s&Site=%s&Menu=yes", m_pHover->strThird.GetString(), kPopupShortCutMakerSite);
            ::ShellExecute(m_hWnd, L"open", link, nullptr, nullptr, SW_SHOWNORMAL);
        }
    }
    CDialog::OnLButtonUp(nFlags, point);
}

void CPopupShortCut::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_HIDE) {
        // Windows timers repeat, so this one is stopped at its first tick.
        KillTimer(TIMER_HIDE);
        ShowWindow(SW_HIDE);
    } else if (nIDEvent == TIMER_HIDENOW) {
        ShowWindow(SW_HIDE);
    }
    CDialog::OnTimer(nIDEvent);
}
