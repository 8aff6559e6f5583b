/*
 * Gives the report windows a child template of 900 by 600 pixels and paints their client area in
 * one flat colour.
 */
#include "SuppRptDlg.h"

#include "MemDC.h"
#include "PaintDC.h"

DialogTemplate CSuppRptDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 900, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    return t;
}

void CSuppRptDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, kBackground);
}
