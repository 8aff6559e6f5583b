// What the administration windows share: the pop-up tip at a control (kept
// in a list the tests read), the main program's tool tip, and the common
// painting of the skinned login-style dialogs.
#pragma once

#include <functional>

#include "AfxWin.h"

#include <vector>

class CVelBtn;
class CVelImage;

namespace vel::admin {

// A tip bubble under the control for the given time.
void ShowPopupTip(CWnd* pAnchor, const CString& strText, int nMilliseconds);
// Every pop-up tip shown in this process, oldest first.
std::vector<CString>& ShownPopupTips();

// A tool tip of the main program (icon 96, 1000 ms, 380 by 32).
void ShowTip(CWnd* pOwner, const CString& strText);

// The close button of a dialog's title band: the cross picture at its own
// size (stretched over a wider button it could not be read), at the right
// edge of a client area cx wide.
void SkinCloseButton(CVelBtn& btn);
void PlaceCloseButton(CVelBtn& btn, int cx);

// The 12-pixel "宋体" the dialogs of the shell write their titles in.
CFont* ShellFont();

// Background in nine parts over the client area, the title band over the top
// strip of its own height, the logo, the title in white. The rounded corners
// are set when the size changes (setting a region repaints). drawBody, when
// given, writes the dialog's own texts into the same picture in the shell font.
void PaintSkinnedDialog(CWnd* pWnd, CDC* pDC, CVelImage* pBack, CVelImage* pTop, CVelImage* pLogo, CPoint ptLogo,
                        CRect rcTitle, const CString& strTitle,
                        const std::function<void(CDC& mem, const CRect& rc)>& drawBody = {});

} // namespace vel::admin
