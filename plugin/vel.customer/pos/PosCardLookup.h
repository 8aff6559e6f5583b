// A member card missing here, asked of the mobile service by the cashiers'
// payment dialogs and stored with its owner when the service knows it.
#pragma once

#include "afx.h"

class CWnd;

namespace vel::pos {

// szWho names the dialog in the log lines ("CSalePosReceiveDlg"); tips go
// over pTipOwner. Always 1: the caller looks the card up again.
int FetchServerVipCard(const CString& strCardNo, LPCTSTR szWho, CWnd* pTipOwner);

} // namespace vel::pos
