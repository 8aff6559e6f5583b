// CProductBLL: products, SKU items, units, categories, stock and cost
// ledgers, assembly, transfers and serials. Stateless, like the other
// business classes: created on the stack, works through CDBAdapter.
#pragma once

#include "afx.h"

class CProductBLL {
public:
    CProductBLL() = default;
    virtual ~CProductBLL() = default;
};
