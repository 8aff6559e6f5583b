/*
 * Gives the administration dialogs their shared tips, close button, font and painting.
 * PaintSkinnedDialog composes a dialog in a memory DC, in ShellFont, and lets the caller add its
 * own text through a callback. The list of shown tips and the font live in function statics, so
 * all callers in the process share them.
 */
#include "AdminUi.h"

#include "MemDC.h"
#include "ShellUi.h"
#include "Util.h"
#include "VelBtn.h"
#include "VelControlApi.h"
#include "VelImage.h"

namespace vel::admin {

std::vector<CString>& ShownPopupTips()
{
    // Returned by reference: a caller that clears or changes the list does so for everyone.
    static std::vector<CString> tips;
    return tips;
}

void ShowPopupTip(CWnd* pAnchor, const CString& strText, int nMilliseconds)
{
    // Recorded before the window check, so a tip without a live anchor is still listed although no
    // bubble appears.
    ShownPopupTips().push_back(strText);
    if (!pAnchor || !pAnchor->IsWindow()) return;
    CRect rc;
    pAnchor->GetWindowRect(&rc);
    // To the right of the control, so that it covers none of the dialog's buttons.
    ::ShowPopupTips(strText, pAnchor->GetParent() ? pAnchor->GetParent() : pAnchor, rc.right, rc.CenterPoint().y,
                    ARROW_LEFT_CENTER, L"", nMilliseconds);
}

void ShowTip(CWnd* pOwner, const CString& strText) { vel::client::ShowToolTip(pOwner, strText); }

void SkinCloseButton(CVelBtn& btn)
{
    btn.SetBackgroundImage(L"\\mainframe\\skin\\dialog\\close_normal.png", L"\\mainframe\\skin\\dialog\\close_on.png",
                           L"\\mainframe\\skin\\dialog\\close_press.png");
}

void PlaceCloseButton(CVelBtn& btn, int cx)
{
    // The check lets a dialog call this from OnSize before its button exists. For cx 400 the
    // button spans x 370 to 394.
    if (btn.IsWindow()) btn.MoveWindow(cx - 30, 1, 24, 24);
}

CFont* ShellFont()
{
    static CFont font;
    // Created on first use and then reused, so callers must not delete the font.
    if (!font.GetSafeHandle())
        font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
    return &font;
}

void PaintSkinnedDialog(CWnd* pWnd, CDC* pDC, CVelImage* pBack, CVelImage* pTop, CVelImage* pLogo, CPoint ptLogo,
                        CRect rcTitle, const CString& strTitle,
                        const std::function<void(CDC& mem, const CRect& rc)>& drawBody)
{
    CRect rc;
    pWnd->GetClientRect(&rc);
    {
        CMemDC mem(pDC, rc);
        // White goes down first, so a missing or invalid background still leaves a fully painted
        // client area.
        mem.FillSolidRect(&rc, RGB(255, 255, 255));
        if (pBack && pBack->IsValid()) pBack->Draw9grid(mem.GetSafeHdc(), rc, CRect(5, 5, 5, 5));
        if (pTop && pTop->IsValid())
            pTop->Draw9grid(mem.GetSafeHdc(), CRect(0, 0, rc.right, pTop->GetHeight()), CRect(5, 5, 5, 5));
        if (pLogo && pLogo->IsValid()) pLogo->Draw(mem.GetSafeHdc(), ptLogo.x, ptLogo.y, pLogo->GetWidth(), pLogo->GetHeight());
        CFont* old = mem.SelectObject(ShellFont());
        mem.SetBkMode(TRANSPARENT);
        mem.SetTextColor(RGB(255, 255, 255));
        mem.DrawText(strTitle, &rcTitle, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT);
        // The body is drawn last, over the skin, with the title's white still set as text colour;
        // a caller wanting another must set it.
        if (drawBody) drawBody(mem, rc);
        // The shared font must leave the DC before the DC is destroyed.
        mem.SelectObject(old);
    }
}

} // namespace vel::admin
