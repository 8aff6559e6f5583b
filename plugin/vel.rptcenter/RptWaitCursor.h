// The wait cursor while a report's statistics run.
#pragma once

#include "AfxWin.h"

class CRptWaitCursor {
public:
    CRptWaitCursor() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~CRptWaitCursor() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }
    CRptWaitCursor(const CRptWaitCursor&) = delete;
    CRptWaitCursor& operator=(const CRptWaitCursor&) = delete;

private:
    HCURSOR m_old;
};
