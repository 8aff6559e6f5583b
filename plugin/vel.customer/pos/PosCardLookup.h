// A member card missing here, asked of the mobile service by the cashiers'
// payment dialogs and stored with its owner when the service knows it.
#pragma once

#include "afx.h"

class CWnd;

namespace vel::pos {

// szWho names the dialog in the log lines ("CSalePosReceiveDlg"); tips go
// over pTipOwner. Always 1: the caller looks the card up again.
int FetchServerVipCard(const CString& strCardNo, LPCTSTR szWho, CWnd* pTipOwner);

// A member card as the cashiers' payment dialogs check it.
struct PosVipCard {
    bool found = false;
    CString id, password, balance; // balance: two decimals, no symbol
    int type = 0, status = 0;
};

// The card of a number; missing here, it is asked of the mobile service once.
PosVipCard LookupPosVipCard(const CString& strCardNo, LPCTSTR szWho, CWnd* pTipOwner);
// The tool tip that refuses a found card at the cashier (not a stored-value
// card, not opened, returned), or null when it can pay.
const wchar_t* PosVipCardRefusal(const PosVipCard& card);
// The card's consumption password in clear; empty when it has none.
CString PosVipCardPassword(const PosVipCard& card);

} // namespace vel::pos
