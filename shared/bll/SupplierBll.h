// CSupplierBll: suppliers, payables, payments and purchase bills. Stateless,
// like the other business classes: created on the stack, works through
// CDBAdapter.
#pragma once

#include "afx.h"

class CSupplierBll {
public:
    CSupplierBll() = default;
    virtual ~CSupplierBll() = default;

    // ---- Purchase bills and payments: removal, and look-ups by the client
    //      bill code of another machine ----
    // (shared/bll/SupplierBllPur*.cpp)

    // Removes a purchase bill with its payments (accounts given back, the
    // prepaid balance they used back in the deposits), its effect on the
    // supplier's amounts, its stock, the received counts of the purchase
    // orders it received against, its cost and price rows, lines, serial
    // numbers and extension. With bKeepLaterPayments the later payments
    // (kind 4) stay whole. FALSE when the latest purchase-period lock covers
    // the bill (unless bSkipLockCheck, or while another machine's data is
    // applied) or a cost row cannot be removed; the caller rolls back. TRUE
    // also when there is no such bill. Database errors pass to the caller.
    BOOL DeletePurBill(LPCTSTR szPurID, int bKeepLaterPayments, int bSkipLockCheck);
    // Removes the payment or deposit that the T_Receipts row of that ID
    // belongs to and reverses it on the paid bills or order, the accounts,
    // the deposits it used and the supplier. FALSE
    // when there is no such row.
    BOOL DeleteReceipt(LPCTSTR szRecLineID);

    CString GetPurIDByClientBillCode(LPCTSTR szClientBillCode, LPCTSTR szClientNo);
    CString GetPurIDByCode(LPCTSTR szBillCode);
    BOOL DeletePurBillByClientCode(LPCTSTR szCode, LPCTSTR szClientNo, int bKeepLaterPayments, int bSkipLockCheck);
    BOOL DeletePaymentByClientCode(LPCTSTR szCode, LPCTSTR szClientNo);

    // ---- end of purchase bills and payments ----


    // ---- Supplier module: suppliers, categories, price policies, payables ----
    // (shared/bll/SupplierBllSup*.cpp)

    // ---- end of supplier module ----
};
