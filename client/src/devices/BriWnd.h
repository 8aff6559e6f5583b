// The hidden windows that receive the caller-ID box's events: CBriWnd
// forwards notifications to an owner window; CSwitchChannel is the small
// switchboard of one channel (answer with a prompt tone, ring a free
// extension on a digit, link the two, release all on hang-up).
#pragma once

#include "AfxWin.h"

#include <cstdint>

class CBriWnd {
public:
    CBriWnd() = default;
    virtual ~CBriWnd();
    CBriWnd(const CBriWnd&) = delete;
    CBriWnd& operator=(const CBriWnd&) = delete;

    virtual void Init(HWND hOwner, UINT nOwnerMsg);
    virtual void KillTimerId(UINT_PTR& nTimerId);
    virtual int OnBriMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT SendToOwner(WPARAM wParam, LPARAM lParam);
    virtual BOOL PostToOwner(WPARAM wParam, LPARAM lParam);

    // A hidden "STATIC" window at (0, 0), 1 by 1, whose user data is this
    // object and whose window procedure is BriWndProc.
    BOOL CreateBriWnd();
    HWND GetSafeHwnd() const { return m_hWnd; }

    static LRESULT BriWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    HWND m_hWnd = nullptr;
    HWND m_hOwner = nullptr;
    UINT m_nOwnerMsg = 0;
};

class CSwitchChannel : public CBriWnd {
public:
    enum { STATE_IDLE = 0, STATE_PROMPT = 1, STATE_RINGING = 2 };
    // Status texts go to the owner with this wParam.
    enum { STATUS_TEXT = 3 };

    explicit CSwitchChannel(short nChannel);
    ~CSwitchChannel() override;

    int OnBriMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    int StopPlay();
    void PlayBackground();
    void ReadyToAnswer(const CString& strCaller);
    // The first free extension channel; bit 0x8000 set when there is none.
    short FindFreeInternalChannel();
    void RingInternal(wchar_t cKey);
    void HangUp();

    short Channel() const { return m_nChannel; }
    int State() const { return m_nState; }
    int32_t LinkHandle() const { return m_nLink; }
    short InternalChannel() const { return m_nInternal; }
    const CString& Status() const { return m_strStatus; }
    const CString& Caller() const { return m_strCaller; }

private:
    void SetStatus(const CString& strText);

    short m_nChannel;
    int32_t m_nPlay = -1;
    int m_nState = STATE_IDLE;
    int32_t m_nLink = -1;
    short m_nInternal = -1;
    CString m_strStatus;
    CString m_strCaller;
};
