/*
 * Paints strips of cells in popup windows and keeps them in step with the main window through one
 * shared hook. CreateFor enters the window in g_sums and installs the hook if there is none;
 * HookProc turns the main window's move and show messages into MSG_PLACE and MSG_SHOW for the
 * listed windows, and WindowProc acts on them. Unregister takes the window out again.
 */
#include "VelListSumCtrl.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "Sync.h"
#include "Util.h"

#include <algorithm>
#include <vector>

namespace {

const wchar_t kClass[] = L"CVelListSum";
// Used without a lock: the hook is set for the thread that calls CreateFor, so the strips have to
// be created and destroyed on that one thread.
std::vector<HWND> g_sums;
HHOOK g_velListSumCtrlHook = nullptr;

} // namespace

CVelListSumCtrl::CVelListSumCtrl()
{
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, kClass, &wc)) {
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kClass;
        RegisterClass(&wc);
    }
    m_font.CreateFont(12, 0, 0, 0, 600, FALSE, FALSE, 0, GB2312_CHARSET, 0, 0, 0, 0, L"宋体");
}

CVelListSumCtrl::~CVelListSumCtrl()
{
    // Done here while this class's overrides still apply, so that OnDestroy is reached; in the
    // base destructor it no longer would be.
    if (m_hWnd) DestroyWindow();
    Unregister();
    m_font.DeleteObject();
}

bool CVelListSumCtrl::HookInstalled() { return g_velListSumCtrlHook != nullptr; }

BOOL CVelListSumCtrl::CreateFor(CWnd* list)
{
    // Starts hidden and with no size; MSG_SHOW makes it visible later.
    if (!list || !CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClass, L"", WS_POPUP, 0, 0, 0, 0, list->m_hWnd, nullptr))
        return FALSE;
    m_hList = list->m_hWnd;
    if (!g_velListSumCtrlHook) g_velListSumCtrlHook = SetWindowsHookEx(WH_CALLWNDPROC, &CVelListSumCtrl::HookProc, nullptr, GetCurrentThreadId());
    g_sums.push_back(m_hWnd);
    return TRUE;
}

void CVelListSumCtrl::ReplaceCells(const std::list<Cell>& cells)
{
    // Unlike AddCell and RemoveAllCells, this also asks for a repaint.
    m_cells = cells;
    if (m_hWnd) Invalidate();
}

void CVelListSumCtrl::SetSumFont(CFont* font)
{
    LOGFONT lf{};
    if (!font || !font->GetLogFont(&lf)) return;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&lf);
}

void CVelListSumCtrl::Unregister()
{
    // The hook goes with the last totals row.
    const HWND me = m_hWnd;
    // Tested before the erase below, hence the comparison with a single remaining entry that is
    // this window.
    if (g_velListSumCtrlHook && (g_sums.empty() || (g_sums.size() == 1 && g_sums[0] == me))) {
        UnhookWindowsHookEx(g_velListSumCtrlHook);
        g_velListSumCtrlHook = nullptr;
    }
    g_sums.erase(std::remove(g_sums.begin(), g_sums.end(), me), g_sums.end());
}

void CVelListSumCtrl::OnDestroy()
{
    Unregister();
    CWnd::OnDestroy();
}

LRESULT CVelListSumCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_SHOW: {
        const bool show = m_hList && ::IsWindowVisible(m_hList) && m_bVisible;
        ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
        return 1;
    }
    case MSG_PLACE:
        // No position is worked out here. The list gets a WM_SIZE with zeros, so its handler
        // cannot take the real size from the message.
        if (m_hList) ::SendMessage(m_hList, WM_SIZE, 0, 0);
        return 1;
    case WM_HELP: return TRUE;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// A WH_CALLWNDPROC hook sees sent messages, not posted ones, and sees them before the main window
// handles them.
LRESULT CALLBACK CVelListSumCtrl::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
    const HWND main = CUtil::GetVelMainDlgHwnd();
    if (code >= 0 && cwp && main && cwp->hwnd == main) {
        UINT forward = 0;
        if (cwp->message == WM_MOVE) forward = MSG_PLACE;
        else if (cwp->message == MSG_SHOW || cwp->message == MSG_TABSHOW) forward = MSG_SHOW;
        if (forward) {
            // Walks a copy, because a handler may destroy a strip and so erase from g_sums during
            // the loop; IsWindow skips those already gone.
            const std::vector<HWND> sums = g_sums;
            for (HWND h : sums)
                if (::IsWindow(h)) ::SendMessage(h, forward, cwp->wParam, cwp->lParam);
        }
    }
    return CallNextHookEx(g_velListSumCtrlHook, code, wParam, lParam);
}

void CVelListSumCtrl::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CRect area = paint.m_ps.rcPaint;
    if (area.IsRectEmpty()) area = client;
    CMemDC dc(&paint, area, 1);
    dc->FillSolidRect(&client, m_crBorder);
    CRect inner = client;
    inner.DeflateRect(1, 1);
    dc->FillSolidRect(&inner, m_crBack);
    CFont* oldFont = dc->SelectObject(&m_font);
    dc->SetTextColor(RGB(60, 60, 60));
    CPen grid(PS_SOLID, 1, RGB(202, 207, 213)), white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&grid);
    for (const Cell& cell : m_cells) {
        CRect text(client.left + cell.nLeft, inner.top, client.left + cell.nLeft + cell.nWidth, inner.bottom);
        dc->SetTextColor(cell.crText);
        dc->DrawText(cell.strText, &text, cell.nFormat | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        // Each edge gets a grey line with a white one beside it: a cell at 0 with width 50 has
        // grey at 1 and 51, white at 2 and 52.
        for (int x : {text.left, text.right}) {
            dc->SelectObject(&grid);
            dc->MoveTo(x + 1, inner.top);
            dc->LineTo(x + 1, inner.bottom);
            dc->SelectObject(&white);
            dc->MoveTo(x + 2, inner.top + 1);
            dc->LineTo(x + 2, inner.bottom - 1);
        }
    }
    // The pens must be out of the DC before they are destroyed at the end of this method.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
}
