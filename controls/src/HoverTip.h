// The tool tip of a strip of hoverable parts (tool bar items, tabs): made for
// the hovered part when a message passes with none shown, fed every message
// while shown, and dropped shortly after the hovered part changes.
#pragma once

#include "AfxWin.h"
#include "ToolTipCtrl.h"

#include <memory>

namespace vel::skin {

class HoverTip {
public:
    enum { TIMER_DROP = 1 };
    // From the owner's PreTranslateMessage; tip is the hovered part's text, or null.
    void Relay(CWnd* owner, MSG* pMsg, const CString* tip)
    {
        if (m_pTip && ::IsWindow(m_pTip->m_hWnd)) {
            m_pTip->RelayEvent(pMsg);
        } else if (tip) {
            m_pTip = std::make_unique<CToolTipCtrl>();
            if (m_pTip->Create(owner, 0)) {
                m_pTip->AddTool(owner, *tip);
                m_pTip->Activate(TRUE);
            }
        }
    }
    // The hovered part changed or the pointer left: the tip goes soon.
    void Schedule(CWnd* owner) { owner->SetTimer(TIMER_DROP, 10, nullptr); }
    // From the owner's OnTimer; true when the timer was the tip's.
    bool OnTimer(CWnd* owner, UINT_PTR nIDEvent)
    {
        if (nIDEvent != TIMER_DROP) return false;
        owner->KillTimer(TIMER_DROP);
        if (m_pTip && ::IsWindow(m_pTip->m_hWnd)) m_pTip->DestroyWindow();
        m_pTip.reset();
        return true;
    }

private:
    std::unique_ptr<CToolTipCtrl> m_pTip;
};

} // namespace vel::skin
