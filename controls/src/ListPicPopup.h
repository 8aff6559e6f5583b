// The product-picture pop-up that both report lists own.
#pragma once

#include "AfxWin.h"

#include <memory>

namespace vel::lists {

// The pop-up's window object (its window is made by CreatePicPopup).
std::unique_ptr<CWnd> MakePicPopup();
BOOL CreatePicPopup(CWnd* popup, CWnd* owner);
// Shows the picture 520 x 390 from pt: ending there (direction 0) or starting there (1).
void ShowPicPopup(CWnd* popup, const CString& path, CPoint pt, int direction);

} // namespace vel::lists
