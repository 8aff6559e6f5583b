// The issuing dialog that the card window's "开卡" and "资料修改" open comes
// with "Member card windows: issuing, member card list, operation records and
// daily business report"; until it is wired here the window reaches nothing
// and the dialog counts as cancelled.
#pragma once

#include "AfxWin.h"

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

// Runs the dialog modally; IDOK when it saved.
using NewCardDialog = std::function<INT_PTR(CWnd* pParent, const NewCardRequest& request)>;

inline NewCardDialog& NewCardDialogSeam()
{
    static NewCardDialog run;
    return run;
}

inline INT_PTR RunNewCardDialog(CWnd* pParent, const NewCardRequest& request)
{
    const NewCardDialog& run = NewCardDialogSeam();
    return run ? run(pParent, request) : IDCANCEL;
}

} // namespace vel::vipcard
