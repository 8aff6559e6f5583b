// CCustomerBLL: customer, receivable, receipt and sale-bill operations. A
// stateless class: callers create it on the stack; every operation builds its
// statements and runs them through the process's CDBAdapter.
#pragma once

#include "afx.h"

class CCustomerBLL {
public:
    CCustomerBLL() = default;
    virtual ~CCustomerBLL() = default;

    // ---- Receipts, accounts and points used by every bill road ----
    // (shared/bll/CustomerBLLReceipt*.cpp)

    // ---- end of receipts ----


    // ---- Main program builds: sale-bill rows, stock roll-back, service
    //      records, quotation and sale-order rows ----
    // (shared/bll/CustomerBLLMain*.cpp)

    // ---- end of main program builds ----


    // ---- Customers, contacts, categories, deposits, receivables,
    //      sale-bill deletion ----
    // (shared/bll/CustomerBLLCust*.cpp)

    // ---- end of customers ----


    // ---- Sale bills: save, lines, queries, print data, checks, locks ----
    // (shared/bll/CustomerBLLSale*.cpp)

    // ---- end of sale bills ----
};
