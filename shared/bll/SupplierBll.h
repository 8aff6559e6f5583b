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

    // Removes a purchase bill with its payments (accounts given back), its
    // effect on the supplier's amounts, its stock, lines, serial numbers and
    // extension. With bKeepLaterPayments the later payments (kind 4) stay.
    // The purchase module adds its period-lock check for bSkipLockCheck = 0;
    // nothing here is locked. TRUE also when there is no such bill. Database
    // errors pass to the caller.
    BOOL DeletePurBill(LPCTSTR szPurID, int bKeepLaterPayments, int bSkipLockCheck);
    // Removes the payment that the T_Receipts row of that ID belongs to and
    // reverses it on the paid bills, the accounts and the supplier. FALSE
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
