/*
 * Provides a bare 800 by 600 child page and paints it through a memory DC; the quotation page just
 * forwards to these two helpers.
 */
#include "CustQuoteDlg.h"

#include "MemDC.h"
#include "PaintDC.h"

DialogTemplate EmptyPageTemplate()
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 800, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    return t;
}

void PaintEmptyPage(CWnd* pWnd)
{
    CPaintDC dc(pWnd);
    CRect rc;
    pWnd->GetClientRect(&rc);
    CMemDC mem(&dc, rc);
}

DialogTemplate CCustQuoteDlg::GetTemplate() const { return EmptyPageTemplate(); }

void CCustQuoteDlg::OnPaint() { PaintEmptyPage(this); }
