// The wait cursor while a report runs, the earlier one back afterwards.
#pragma once

#include "AfxWin.h"

class CRptWaitCursor {
public:
    CRptWaitCursor() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~CRptWaitCursor() { ::SetCursor(m_old); }
    CRptWaitCursor(const CRptWaitCursor&) = delete;
    CRptWaitCursor& operator=(const CRptWaitCursor&) = delete;

private:
    HCURSOR m_old;
};
