// The issuing dialog that the card window's "开卡" and "资料修改" open
// (CVipCardNewDlg); tests put a stand-in in its place.
#pragma once

#include "AfxWin.h"
#include "vipcard/VipCardNewDlg.h"

#include <functional>

class CPluginMain;
class CWnd;

namespace vel::vipcard {

struct NewCardRequest {
    int mode = 0;        // 0 issuing a card, 1 the member's data
    CString cardNo;      // the card to issue or whose member is edited
    CString custCode;    // the member edited; empty when issuing
    CPluginMain* host = nullptr;
};

// Runs the dialog modally; IDOK when it saved. Empty: the real dialog.
using NewCardDialog = std::function<INT_PTR(CWnd* pParent, const NewCardRequest& request)>;

inline NewCardDialog& NewCardDialogSeam()
{
    static NewCardDialog run;
    return run;
}

inline INT_PTR RunNewCardDialog(CWnd* pParent, const NewCardRequest& request)
{
    const NewCardDialog& run = NewCardDialogSeam();
    if (run) return run(pParent, request);
    return ShowVipCardNewDlg(request.host, request.mode, request.cardNo, request.custCode) ? IDOK : IDCANCEL;
}

} // namespace vel::vipcard
