/*
 * Receives the box's events in a hidden window and runs one line's calls with them. BriWndProc
 * finds the object through the window's user data and calls the virtual OnBriMessage; a positive
 * result ends the message, anything else goes to Windows. In CSwitchChannel an incoming call
 * starts the prompt tone, a digit pressed during it rings a free extension and links the two
 * lines, and HangUp undoes this and returns to idle. Init and CreateBriWnd must come first, since
 * status texts need the owner and event registration needs the window.
 */
#include "BriWnd.h"

#include "CodePage.h"
#include "PhoneBox.h"
#include "ShellUi.h"

CBriWnd::~CBriWnd()
{
    // DestroyWindow sends messages to the window procedure before it returns. Clearing the user
    // data first keeps them from reaching an object whose derived part is already destroyed.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
}

void CBriWnd::Init(HWND hOwner, UINT nOwnerMsg)
{
    m_hOwner = hOwner;
    m_nOwnerMsg = nOwnerMsg;
}

// The caller's id is set to zero as well, so a second call with the same variable does nothing.
void CBriWnd::KillTimerId(UINT_PTR& nTimerId)
{
    if (nTimerId == 0) return;
    if (m_hWnd) ::KillTimer(m_hWnd, nTimerId);
    nTimerId = 0;
}

int CBriWnd::OnBriMessage(UINT, WPARAM, LPARAM) { return 0; }

// SendMessage waits for the owner, so lParam may point to data of the sender. With PostToOwner the
// call returns first, and such data would have to live on until the owner reads it.
LRESULT CBriWnd::SendToOwner(WPARAM wParam, LPARAM lParam)
{
    return m_hOwner ? ::SendMessage(m_hOwner, m_nOwnerMsg, wParam, lParam) : 0;
}

BOOL CBriWnd::PostToOwner(WPARAM wParam, LPARAM lParam)
{
    return m_hOwner ? ::PostMessage(m_hOwner, m_nOwnerMsg, wParam, lParam) : FALSE;
}

// The object is stored before the procedure is replaced, so BriWndProc finds it from its first
// message on.
BOOL CBriWnd::CreateBriWnd()
{
    m_hWnd = ::CreateWindowEx(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!m_hWnd) return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CBriWnd::BriWndProc));
    return TRUE;
}

LRESULT CBriWnd::BriWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* self = reinterpret_cast<CBriWnd*>(::GetWindowLongPtr(hWnd, GWLP_USERDATA))) {
        const int r = self->OnBriMessage(message, wParam, lParam);
        if (r > 0) return r;
    }
    return ::DefWindowProc(hWnd, message, wParam, lParam);
}

// ---------------------------------------------------------------- switchboard

CSwitchChannel::CSwitchChannel(short nChannel) : m_nChannel(nChannel) {}

CSwitchChannel::~CSwitchChannel()
{
    m_strStatus.Empty();
    m_strCaller.Empty();
}

// The owner gets a pointer into m_strStatus, which the next status replaces; an owner that wants
// to keep the text must copy it.
void CSwitchChannel::SetStatus(const CString& strText)
{
    m_strStatus = strText;
    SendToOwner(STATUS_TEXT, reinterpret_cast<LPARAM>(m_strStatus.GetString()));
}

int CSwitchChannel::OnBriMessage(UINT message, WPARAM, LPARAM lParam)
{
    if (message != BRI_EVENT_MESSAGE || !lParam) return 0;
    const auto* ev = reinterpret_cast<const BRI_EVENT*>(lParam);
    const CString data = vel::FromGbk(ev->szData);
    switch (ev->lEventType) {
    // RingInternal registers this window for the extension's events too, so the channel comes from
    // the event. The tone is stopped on the outside line whichever set was lifted.
    case 1:
        // The phone set of this line or of the extension it rings went off hook.
        QNV_General(ev->uChannelID, 11, 0, nullptr);
        StopPlay();
        break;
    case 2:
    case 12:
    case 17:
    case 18: HangUp(); break;
    // A call can start without a number here and get it from event 4 later. ReadyToAnswer then
    // runs again, stops the first tone and starts anew with the caller known.
    case 3:
        if (ev->lResult == 2 && data.Left(1) == L"1") ReadyToAnswer(CString());
        break;
    case 4: ReadyToAnswer(data); break;
    case 15:
        // Digits count only while the prompt state lasts. Once an extension rings, further keys
        // are ignored; if none was free, the state is unchanged and the caller can press again.
        if (m_nState == STATE_PROMPT && !data.IsEmpty()) RingInternal(data[0]);
        break;
    default: break;
    }
    return 1;
}

// Returns 1 if a tone was stopped and 0 if none was playing. A handle of zero or less counts as
// none, which also covers a failed start.
int CSwitchChannel::StopPlay()
{
    if (m_nPlay <= 0) {
        m_nPlay = -1;
        return 0;
    }
    QNV_PlayFile(m_nChannel, 22, m_nPlay, 0, nullptr);
    m_nPlay = -1;
    return 1;
}

void CSwitchChannel::PlayBackground()
{
    StopPlay();
    m_nPlay = QNV_PlayFile(m_nChannel, 1, 0, 1, "wave\\rings.wav");
    if (m_nPlay <= 0) vel::client::ShowBox(nullptr, L"播放背景音失败", 96, 0);
    m_nState = STATE_RINGING;
    CString s;
    // Channels count from 0 but are shown from 1, so channel 0 reads as 1.
    s.Format(L"通道%d:开始播放背景音...", m_nChannel + 1);
    SetStatus(s);
}

void CSwitchChannel::ReadyToAnswer(const CString& strCaller)
{
    m_strCaller = strCaller;
    CString s;
    s.Format(L"通道%d:准备接听...", m_nChannel + 1);
    SetStatus(s);
    StopPlay();
    QNV_SetParam(m_nChannel, 2, 1);
    m_nPlay = QNV_PlayFile(m_nChannel, 1, 0, 1, "wave\\tooltip.wav");
    if (m_nPlay <= 0) vel::client::ShowBox(nullptr, L"播放提示音失败", 96, 0);
    m_nState = STATE_PROMPT;
    s.Format(L"通道%d:开始播放提示音...", m_nChannel + 1);
    SetStatus(s);
}

short CSwitchChannel::FindFreeInternalChannel()
{
    for (int32_t ch = 0; ch < QNV_DevInfo(-1, QNV_DEVINFO_GETCHANNELS); ++ch) {
        if (QNV_General(ch, 92, 0, "") == 1) continue;
        if (QNV_DevInfo(ch, QNV_DEVINFO_ISINTERNAL) != 1) continue;
        if (QNV_GetDevCtrl(ch, 30) < 1) return static_cast<short>(ch);
    }
    // As a short this is -32768. Channel numbers from 0 up leave that bit clear, so the caller can
    // test it alone.
    return static_cast<short>(0x8000);
}

void CSwitchChannel::RingInternal(wchar_t cKey)
{
    if (cKey < L'0' || cKey > L'9') return;
    const short internal = FindFreeInternalChannel();
    CString s;
    if (internal & 0x8000) {
        s.Format(L"通道%d:获取空闲内线通道失败...", m_nChannel + 1);
        SetStatus(s);
        return;
    }
    // Stored before the extension is used, because HangUp releases the extension through this
    // field.
    m_nInternal = internal;
    QNV_General(m_nInternal, 90, 1, nullptr);
    PlayBackground();
    QNV_SetParam(m_nInternal, 3, 0);
    QNV_SetDevCtrl(m_nInternal, 19, 0);
    QNV_General(m_nInternal, 10, 0, nullptr);
    QNV_Event(m_nInternal, QNV_EVENT_REGWND, m_hWnd, 0, 0, 0);
    // The first call creates the link and returns its handle; the next two calls work on that
    // handle, and HangUp releases the link with it.
    m_nLink = QNV_Link(m_nChannel, 0, 1, 0, 0);
    QNV_Link(m_nInternal, m_nLink, 2, 0, 0);
    QNV_Link(m_nChannel, m_nLink, 6, 500, 0);
    s.Format(L"通道%d:给内线通道%d模拟震铃...", m_nChannel + 1, m_nInternal + 1);
    SetStatus(s);
}

// The guards let this run in any state, even when no extension was rung. Channel 0 is valid, so -1
// marks an unused field. m_nInternal is reset after the last step that needs it, while the
// caller's number is kept.
void CSwitchChannel::HangUp()
{
    StopPlay();
    if (m_nInternal >= 0) QNV_General(m_nInternal, 11, 0, nullptr);
    QNV_SetParam(m_nChannel, 2, 0);
    if (m_nInternal >= 0) QNV_Event(m_nInternal, QNV_EVENT_UNREGWND, m_hWnd, 0, 0, 0);
    if (m_nLink >= 0) QNV_Link(0, m_nLink, 18, 0, 0);
    m_nLink = -1;
    if (m_nInternal >= 0) QNV_General(m_nInternal, 90, 0, nullptr);
    m_nInternal = -1;
    m_nState = STATE_IDLE;
    m_strStatus.Empty();
}
