// A member card missing here, asked of the mobile service by the cashiers'
// payment dialogs and stored with its owner when the service knows it.
#pragma once

#include "PosLabel.h"
#include "VelNumberEdit.h"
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

// A payment dialog's fields of the card that pays: its id, the amount it
// pays and its balance as shown.
struct PayCardFields {
    CString& cardID;
    CVelNumberEdit& cardPay;
    CPosLabel& balance;
};
// A refused card pays nothing: neither its id nor an amount stays.
void RefusePayCard(const PayCardFields& fields);
// An accepted card pays the amount due (the text of due) from its balance.
void AcceptPayCard(const PayCardFields& fields, const PosVipCard& card, const CVelNumberEdit& due);

} // namespace vel::pos
