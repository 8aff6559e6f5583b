#include "ListPicPopup.h"

#if __has_include("VelPicPopupDlg.h")
#include "VelPicPopupDlg.h"
#define VEL_HAS_PIC_POPUP 1
#endif

namespace vel::lists {

#ifdef VEL_HAS_PIC_POPUP
std::unique_ptr<CWnd> MakePicPopup() { return std::make_unique<CVelPicPopupDlg>(); }

BOOL CreatePicPopup(CWnd* popup, CWnd* owner)
{
    if (!popup || !owner) return FALSE;
    return popup->CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"CVelPicPopupDlg", L"", WS_POPUP, 0, 0, 0, 0,
                           owner->m_hWnd, nullptr);
}

void ShowPicPopup(CWnd* popup, const CString& path, CPoint pt, int direction)
{
    auto* dlg = dynamic_cast<CVelPicPopupDlg*>(popup);
    if (!dlg || !dlg->m_hWnd) return;
    dlg->SetDirection(direction);
    dlg->ShowPicture(path, pt, 520, 390);
}
#else
// SEAM: the pop-up window class comes with CVelPicPopupDlg (its own header);
// until it is built the lists keep a window object without a window, and
// never show a picture.
std::unique_ptr<CWnd> MakePicPopup() { return std::make_unique<CWnd>(); }
BOOL CreatePicPopup(CWnd*, CWnd*) { return FALSE; }
void ShowPicPopup(CWnd*, const CString&, CPoint, int) {}
#endif

} // namespace vel::lists
