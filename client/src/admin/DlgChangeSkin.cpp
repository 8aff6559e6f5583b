/*
 * Shows a pop-up of nine picture tiles for a main window and passes the chosen one on to it.
 * Toggle builds the dialog on first use, records it in a map keyed by main window and places it by
 * the skin button. A tile turns a mouse release into a command to the dialog, and OnSkin converts
 * its id to a picture index. Losing activation or focus only hides the window, so the same object
 * serves the next click until PostNcDestroy unregisters and deletes it.
 */
#include "DlgChangeSkin.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelMainDlg.h"

#include <map>

namespace {

std::map<CVelMainDlg*, CDlgChangeSkin*>& Choosers()
{
    static std::map<CVelMainDlg*, CDlgChangeSkin*> choosers;
    return choosers;
}

} // namespace

void CSkinTile::OnLButtonUp(UINT nFlags, CPoint point)
{
    CRect rc;
    GetClientRect(&rc);
    // Read before the base handler, which may end the pressed state. A press dragged off the tile
    // and released outside sends no command.
    const bool inside = IsPressed() && rc.PtInRect(point);
    CVelToolRadio::OnLButtonUp(nFlags, point);
    if (inside && GetParent())
        GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

CDlgChangeSkin::CDlgChangeSkin(CVelMainDlg* pMain) : CDialog(IDD, pMain), m_pMain(pMain)
{
    m_pBack = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\change_skin\\MainBkg.bmp");
    MapCommandRange(IDC_SKIN_FIRST, IDC_SKIN_LAST, &CDlgChangeSkin::OnSkin);
}

DialogTemplate CDlgChangeSkin::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 219, 144);
    t.inPixels = true;
    t.style = WS_POPUP;
    return t;
}

BOOL CDlgChangeSkin::Create(CWnd* pOwner) { return CDialog::Create(IDD, pOwner); }

BOOL CDlgChangeSkin::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Named whole, so the skin build can see every tile picture the chooser needs.
    static const wchar_t* const kTilePictures[9] = {
        L"\\mainframe\\skin\\change_skin\\0.png", L"\\mainframe\\skin\\change_skin\\1.png",
        L"\\mainframe\\skin\\change_skin\\2.png", L"\\mainframe\\skin\\change_skin\\3.png",
        L"\\mainframe\\skin\\change_skin\\4.png", L"\\mainframe\\skin\\change_skin\\5.png",
        L"\\mainframe\\skin\\change_skin\\6.png", L"\\mainframe\\skin\\change_skin\\7.png",
        L"\\mainframe\\skin\\change_skin\\8.png"};
    const int xs[3] = {5, 74, 143};
    const int ys[3] = {5, 49, 93};
    for (int i = 0; i < 9; ++i) {
        CVelToolRadio& tile = m_tiles[i];
        // Tiles run row by row: i = 5 takes column 2 and row 1, so its corner is (143, 49) and its
        // id 1009.
        tile.Create(L"", WS_CHILD | WS_VISIBLE, CRect(xs[i % 3], ys[i / 3], xs[i % 3] + 68, ys[i / 3] + 43), this,
                    IDC_SKIN_FIRST + i);
        tile.SetCheck(BST_UNCHECKED);
        tile.SetItemImage(kTilePictures[i]);
        tile.SetBackImage(L"\\mainframe\\skin\\change_skin\\shading_highlight.png",
                          L"\\mainframe\\skin\\change_skin\\pic_check.png");
        tile.SetTextVisable(0);
        tile.SetYPos(43);
    }
    return TRUE;
}

void CDlgChangeSkin::ShowAt(const CRect& rcButton)
{
    // The pop-up's right edge meets the button's left edge: a button at left 800, bottom 40 gives
    // x from 581 to 800 and top 40.
    SetWindowPos(nullptr, rcButton.left - 219, rcButton.bottom, 219, 144, SWP_NOZORDER | SWP_SHOWWINDOW);
    CUtil::SetWindowRgnByPixel(m_hWnd, 3, 3);
}

void CDlgChangeSkin::OnSkin(UINT nID)
{
    if (m_pMain) m_pMain->SelectTitleBackground(static_cast<int>(nID - IDC_SKIN_FIRST));
}

void CDlgChangeSkin::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    if (nState == WA_INACTIVE) ShowWindow(SW_HIDE);
}

void CDlgChangeSkin::OnKillFocus(CWnd* pNewWnd)
{
    CDialog::OnKillFocus(pNewWnd);
    // Focus moving to one of the tiles keeps the pop-up.
    if (pNewWnd && pNewWnd->GetParent() == this) return;
    ShowWindow(SW_HIDE);
}

// Reports the background as erased, because OnPaint fills the whole client area itself.
BOOL CDlgChangeSkin::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgChangeSkin::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    // This plain colour is what shows when the background picture is absent or invalid.
    mem.FillSolidRect(&rc, RGB(248, 249, 254));
    if (m_pBack && m_pBack->IsValid()) m_pBack->Draw9grid(mem.GetSafeHdc(), rc, CRect(5, 5, 5, 5));
}

void CDlgChangeSkin::PostNcDestroy()
{
    // The entry must go before the delete, or Of would hand out a dangling pointer. The loop stops
    // at once because erase invalidates the iterator.
    for (auto it = Choosers().begin(); it != Choosers().end(); ++it)
        if (it->second == this) {
            Choosers().erase(it);
            break;
        }
    delete this;
}

CDlgChangeSkin* CDlgChangeSkin::Of(CVelMainDlg* pMain)
{
    // Looks up with find, since operator[] would insert a null entry for an unknown window.
    auto it = Choosers().find(pMain);
    return it == Choosers().end() ? nullptr : it->second;
}

void CDlgChangeSkin::Toggle(CVelMainDlg* pMain)
{
    CDlgChangeSkin* dlg = Of(pMain);
    if (!dlg) {
        dlg = new CDlgChangeSkin(pMain);
        if (!dlg->Create(pMain)) {
            delete dlg;
            return;
        }
        // Registered only once the window exists, so after a failed Create the next click tries
        // again.
        Choosers()[pMain] = dlg;
    }
    CRect rc;
    if (CWnd* btn = pMain->GetDlgItem(IDC_MAIN_SKIN)) btn->GetWindowRect(&rc);
    dlg->ShowAt(rc);
}
