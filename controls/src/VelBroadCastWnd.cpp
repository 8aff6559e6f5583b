#include "VelBroadCastWnd.h"

#include "BroadCastFile.h"

#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MemDC.h"
#include "SuperLog.h"
#include "Util.h"

#include <cwchar>

namespace {
constexpr UINT_PTR kTimerNext = 1;
constexpr UINT_PTR kTimerStep = 2;
constexpr UINT kNextMs = 30000;
constexpr UINT kStepMs = 10;

} // namespace

CVelBroadCastWnd::CVelBroadCastWnd()
{
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

CVelBroadCastWnd::~CVelBroadCastWnd()
{
    if (::IsWindow(m_hWnd)) DestroyWindow();
    DeleteAllItem();
}

BOOL CVelBroadCastWnd::Create(CWnd* pParent, UINT nID)
{
    return CWnd::Create(nullptr, L"VELBROADCAST", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), pParent, nID);
}

void CVelBroadCastWnd::DeleteAllItem()
{
    for (BROADCASTITEM* p : m_items) delete p;
    m_items.clear();
}

BROADCASTITEM* CVelBroadCastWnd::GetItem(int index)
{
    if (m_items.empty()) return nullptr;
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[index];
}

int CVelBroadCastWnd::GetData()
{
    if (m_items.size() >= 2) return 1;
    const std::vector<vel::broadcast::Message> messages =
        vel::broadcast::ReadFile(CUtil::GetCurrentPath() + L"\\BroadCast.txt");
    if (messages.empty()) return 0;
    DeleteAllItem();
    m_nCurrent = 0;
    m_nOffset = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const vel::broadcast::Message& m = messages[i];
        auto* item = new BROADCASTITEM;
        item->strTitle = m.title;
        item->strContent = m.content;
        item->strUrl = m.url;
        item->strPhone = m.phone;
        item->strQQ = m.qq;
        item->strMessageType = m.messageType;
        item->nGotoUrl = m.gotoUrl;
        item->rcItem = m_rcClient;
        if (m_nDirection == 0)
            item->rcItem.OffsetRect(static_cast<int>(i) * m_rcClient.Width(), 0);
        else
            item->rcItem.OffsetRect(0, static_cast<int>(i) * m_rcClient.Height());
        m_items.push_back(item);
    }
    return 1;
}

void CVelBroadCastWnd::ShowOrHide(bool bShow)
{
    if (!::IsWindow(m_hWnd)) return;
    if (bShow) {
        ShowWindow(SW_SHOW);
        KillTimer(kTimerNext);
        SetTimer(kTimerNext, kNextMs);
        Invalidate();
    } else {
        ShowWindow(SW_HIDE);
    }
}

void CVelBroadCastWnd::Refresh()
{
    DeleteAllItem();
    ShowOrHide(GetData() && !m_items.empty());
}

int CVelBroadCastWnd::StartBC()
{
    if (m_items.size() < 2) GetData();
    const bool any = !m_items.empty();
    ShowOrHide(any);
    return any ? 1 : 0;
}

void CVelBroadCastWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    GetClientRect(&m_rcClient);
    if (m_rcClient.IsRectEmpty()) return;
    ShowOrHide(GetData() && !m_items.empty());
}

void CVelBroadCastWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kTimerNext) {
        SetTimer(kTimerStep, kStepMs);
        return;
    }
    if (nIDEvent != kTimerStep) return CWnd::OnTimer(nIDEvent);
    const int count = GetCount();
    if (count < 2) return;
    const bool horizontal = m_nDirection == 0;
    const int span = horizontal ? m_rcClient.Width() : m_rcClient.Height();
    const int step = horizontal ? 10 : 2;
    m_bScrolling = true;
    m_nOffset += step;
    if (m_nCurrent == count - 1) {
        // The first message follows the last, so the strip always scrolls one way.
        for (BROADCASTITEM* p : m_items) {
            if (horizontal)
                p->rcItem.OffsetRect(count * span, 0);
            else
                p->rcItem.OffsetRect(0, count * span);
        }
        m_nCurrent = -1;
    }
    if (m_nOffset > span) {
        m_bScrolling = false;
        m_nOffset = 0;
        KillTimer(kTimerStep);
        ++m_nCurrent;
        Invalidate();
        return;
    }
    for (BROADCASTITEM* p : m_items) {
        if (horizontal)
            p->rcItem.OffsetRect(-step, 0);
        else
            p->rcItem.OffsetRect(0, -step);
    }
    Invalidate();
}

BOOL CVelBroadCastWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelBroadCastWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    for (BROADCASTITEM* p : m_items) {
        const bool marked = p->nGotoUrl == 4 || p->strMessageType == L"2";
        COLORREF plain = RGB(60, 60, 60), lit = RGB(74, 154, 227);
        if (marked) std::swap(plain, lit);
        dc.SetTextColor(m_bHover ? lit : plain);
        CRect r = p->rcItem;
        dc.DrawText(p->strTitle, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    dc.SelectObject(old);
}

void CVelBroadCastWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bHover) {
        TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&t);
        m_bHover = true;
    }
    Invalidate();
    CWnd::OnMouseMove(nFlags, point);
}

void CVelBroadCastWnd::OnMouseLeave()
{
    m_bHover = false;
    Invalidate();
}

BOOL CVelBroadCastWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CVelBroadCastWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    if (m_bScrolling) return;
    BROADCASTITEM* item = GetItem(m_nCurrent);
    if (!item) return;
    CWnd* parent = GetParent();
    auto send = [&](WPARAM code, const CString& text) {
        if (parent) parent->SendMessage(kClickMessage, code, reinterpret_cast<LPARAM>(text.GetString()));
    };
    switch (item->nGotoUrl) {
    // Only web addresses open; OpenUrl refuses files and programs.
    case 0: CHttpHelper::OpenUrl(item->strUrl); break;
    case 1: send(107, item->strUrl); break;
    case 2: send(500, item->strUrl); break;
    case 3: send(501, item->strUrl); break;
    case 5: send(503, item->strUrl); break;
    default: send(502, item->strTitle); break;
    }
}

void CVelBroadCastWnd::OnDestroy()
{
    KillTimer(kTimerNext);
    KillTimer(kTimerStep);
    CWnd::OnDestroy();
}
