// CProductBLL: products, SKU items, units, categories, stock and cost
// ledgers, assembly, transfers and serials. Stateless, like the other
// business classes: created on the stack, works through CDBAdapter.
#pragma once

#include "afx.h"

class CProductBLL {
public:
    CProductBLL() = default;
    virtual ~CProductBLL() = default;

    // ---- Products and SKU items: saving, costs, deleting, queries, units,
    //      stock ledger, categories, batch changes, attribute values ----
    // (shared/bll/ProductBLLProd*.cpp)

    // ---- end of products ----


    // ---- Assembly, transfer bills, batch prices, templates and card rules,
    //      received transfers, serial numbers, other stock in/out ----
    // (shared/bll/ProductBLLStock*.cpp)

    // ---- end of stock operations ----
};
