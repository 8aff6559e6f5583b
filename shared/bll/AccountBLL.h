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
};
