// The cloud-order store an order editor reads a received cloud order from
// and reports its acceptance to: by default the shop's own store
// (CVelDataCommon) and the server; tests put their own in.
#pragma once

#include "AfxWin.h"

#include <json/json.h>

#include <functional>

namespace vel::order {

struct CloudOrderStore {
    // Header (CompanyName, Remark, SendAddr) of the cloud order with that key;
    // null when there is none.
    std::function<Json::Value(const CString& key)> main;
    // Its lines with their local products (LProdName, LProdCode, LSKUVal,
    // LUnitName, LSalePrice, LProdItemID, LProdID, ProdProperty, ProdCount,
    // ItemRemark, TypeFlag, SKUVal0..7, StartDate, EndDate).
    std::function<Json::Value(const CString& key)> items;
    // Sets the stored status; true when done.
    std::function<bool(const CString& key, int status)> setStatus;
    // Tells the server; true when done.
    std::function<bool(const CString& key, int status)> sendStatus;
};

// The store in use; tests put their own in.
CloudOrderStore& CloudOrders();

} // namespace vel::order
