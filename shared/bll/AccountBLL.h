// CAccountBLL: accounts, money records (receipts, payments, transfers, other
// income and expenses), income and expense items and currencies. Stateless,
// like the other business classes: created on the stack, works through
// CDBAdapter.
#pragma once

#include "afx.h"

class CAccountBLL {
public:
    CAccountBLL() = default;
    virtual ~CAccountBLL() = default;

    // ---- Money records used by every module: removal by code and by the
    //      client bill code of another machine ----
    // (shared/bll/AccountBLLRecPay*.cpp)

    // The sign with which a money line of that kind moved its account: +1
    // for money in (the adjustments 7 and 8 carry their own sign in the
    // amount), -1 for money out.
    static int AccountSign(int nBillType);
    // What a money line moved on its account before the sign: a deposit line
    // (17, 18) holds its amount negated in BalanceAmount, every other line
    // in RecAmount.
    static double LineAmount(int nBillType, double dRecAmount, double dBalanceAmount);

    // Removes the money record of that code: every line's amount leaves or
    // returns to its account, then the header and lines are deleted. FALSE
    // for an empty code or a code without lines. Database errors pass to the
    // caller.
    BOOL DeleteRecPayRecord(LPCTSTR szRecCode);
    // Removes the local copy of another machine's money record, found by its
    // client bill code and that machine's number, and tells the mobile report
    // it is gone. FALSE for an empty client bill code, else TRUE (also when
    // there is no such record). Database errors pass to the caller.
    BOOL DeleteRecPayByClientBillCode(LPCTSTR szClientBillCode, LPCTSTR szClientNo);

    // ---- end of money records ----


    // ---- Funds module: accounts, transfers, items, currencies ----
    // (shared/bll/AccountBLLFunds*.cpp)

    // ---- end of funds module ----

    // ---- applying downloaded packets: accounts and income and expense
    //      items kept by their ids (shared/bll/AccountBLLSyncFunds.cpp).
    //      Non-zero on success; database errors pass to the caller. ----
    // Inserts the account (with its opening row in T_AccInit) or updates the
    // row of that id. A changed amount is booked here as an adjustment record
    // (type 8 opening, type 7 current), so the balance stays the sum of the
    // account's lines; a new name reaches its money lines.
    BOOL SaveAccount(LPCTSTR szAccID, LPCTSTR szName, LPCTSTR szBankNo, LPCTSTR szBankName, LPCTSTR szCurName,
                     int nIsDefault, int nIsPOS, double dInitAmount, double dCurAmount);
    // Removes the account with its adjustment records and opening rows;
    // FALSE when other money records still name the account.
    BOOL DeleteAccount(LPCTSTR szAccID);
    BOOL SaveProject(LPCTSTR szID, LPCTSTR szName, LPCTSTR szAccountType);
    BOOL DeleteProject(LPCTSTR szID);
    // ---- end of applying downloaded packets ----
};
